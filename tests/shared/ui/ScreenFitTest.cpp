#include "ScreenFit.h"

#include <QApplication>
#include <QDialog>
#include <QScreen>
#include <QWidget>
#include <memory>

#include <gtest/gtest.h>

namespace {

bool within(const QRect& inner, const QMargins& frame, const QRect& area)
{
    return area.contains(inner.marginsAdded(frame));
}

// The windows that opened past the bottom of a 768-pixel screen, as they asked to be placed,
// on the two screens a restaurant has: each ends whole within the free area, keeps its size
// where it fits and its place where one was given.
TEST(ScreenFit, TheWindowsThatLeftTheScreenFitAt1024And1366)
{
    const QMargins titled(4, 26, 4, 4), none;
    const struct Case {
        const char* window;
        QRect asked;
        QMargins frame;
        bool placed;
    } cases[] = {
        {"print designer", QRect(12, 40, 1000, 760), titled, true},
        {"Toplu Sevkiyat Oluşturma", QRect(2, 183, 900, 600), titled, true},
        {"Sipariş Fişi", QRect(2, 417, 700, 560), titled, true},
        {"call bar", QRect(0, 578, 1364, 205), none, true},
        {"an unplaced dialog", QRect(0, 0, 640, 480), titled, false},
        {"an oversized unplaced window", QRect(0, 0, 1600, 1200), titled, false},
    };
    for (const QRect& area : {QRect(0, 0, 1024, 768), QRect(0, 0, 1366, 768), QRect(0, 0, 1024, 740)}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.window) + " on " + std::to_string(area.width()) + "x" + std::to_string(area.height()));
            const QRect fitted = ScreenFit::Fitted_Geometry(c.asked, c.frame, area, c.placed);
            EXPECT_TRUE(within(fitted, c.frame, area)) << fitted.x() << "," << fitted.y() << " " << fitted.width() << "x"
                                                       << fitted.height();
            const QSize room = area.marginsRemoved(c.frame).size();
            EXPECT_EQ(fitted.size(), c.asked.size().boundedTo(room));
            if (!c.placed)
                EXPECT_EQ(fitted.center(), area.marginsRemoved(c.frame).center());
            else if (within(c.asked, c.frame, area))
                EXPECT_EQ(fitted, c.asked);
        }
    }
}

// Real windows shown on the test's screen: a placed window past the bottom, a fixed-size one
// larger than the screen and an unplaced dialog all open within the free area; a menu-like
// popup is left where it was put.
TEST(ScreenFit, ShownWindowsOpenWithinTheScreen)
{
    std::unique_ptr<ScreenFit> fit(ScreenFit::Install());
    EXPECT_EQ(ScreenFit::Install(), fit.get()); // once is enough
    EXPECT_EQ(qApp->findChildren<ScreenFit*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_TRUE(area.isValid());

    QWidget placed;
    placed.setGeometry(area.left() + 10, area.bottom() - 100, 400, 300);
    QWidget fixed;
    fixed.setFixedSize(area.width() + 200, area.height() + 150);
    QWidget unplaced;
    unplaced.resize(300, 200);
    // A dialog goes over its owner, as Qt puts it, and is shrunk when it is too large.
    QDialog dialog(&placed);
    dialog.resize(300, 200);
    QDialog large(&placed);
    large.resize(area.width() + 100, 200);
    for (QWidget* w : {&placed, &fixed, &unplaced, static_cast<QWidget*>(&dialog), static_cast<QWidget*>(&large)}) {
        w->show();
        EXPECT_TRUE(area.contains(w->geometry())) << w->x() << "," << w->y() << " " << w->width() << "x" << w->height();
    }
    EXPECT_EQ(placed.size(), QSize(400, 300));
    EXPECT_LE(fixed.width(), area.width());
    EXPECT_LE(fixed.height(), area.height());
    EXPECT_EQ(unplaced.size(), QSize(300, 200));
    EXPECT_LE(std::abs(unplaced.geometry().center().x() - area.center().x()), 4);
    EXPECT_EQ(dialog.size(), QSize(300, 200));
    EXPECT_LE(std::abs(dialog.geometry().center().x() - placed.geometry().center().x()), 8);
    EXPECT_LT(large.width(), area.width());

    QWidget popup(nullptr, Qt::Popup);
    popup.setGeometry(area.right() - 20, area.bottom() - 20, 100, 100);
    popup.show();
    EXPECT_EQ(popup.pos(), QPoint(area.right() - 20, area.bottom() - 20));
}

} // namespace
