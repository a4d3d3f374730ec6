#include "ModuleGeneralUi.h"
#include "ModuleWindowsUi.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

TEST(SharedUi, PanelFrameShrinksAndDraws)
{
    QImage img(20, 20, QImage::Format_RGB32);
    img.fill(Qt::black);
    int left = 2, top = 3, width = 10, height = 8;
    {
        QPainter p(&img);
        ModuleGeneral::Draw_Panel_Frame(p, left, top, width, height, QColor(0x9a, 0x9a, 0x9a), Qt::white);
    }
    EXPECT_EQ(left, 3);
    EXPECT_EQ(top, 4);
    EXPECT_EQ(width, 8);
    EXPECT_EQ(height, 6);
    EXPECT_EQ(img.pixelColor(3, 4), QColor(0x9a, 0x9a, 0x9a)); // outline
    EXPECT_EQ(img.pixelColor(6, 7), QColor(Qt::white));        // inside
    EXPECT_EQ(img.pixelColor(2, 3), QColor(Qt::black));        // outside the shrunk box
}

// A window painted half blue and half red keeps only its red half once blue is transparent.
class TwoColours : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(0, 0, width() / 2, height(), QColor(0, 0, 255));
        p.fillRect(width() / 2, 0, width() - width() / 2, height(), Qt::red);
    }
};

TEST(SharedUi, TopmostAndTransparentColour)
{
    TwoColours w;
    w.resize(40, 20);
    w.show();
    ModuleWindows::Make_Topmost(&w);
    EXPECT_TRUE(w.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(w.isVisible());
    ModuleWindows::Set_Transparent_Color(&w, QColor(0, 0, 255));
    EXPECT_FALSE(w.mask().contains(QPoint(5, 10)));
    EXPECT_TRUE(w.mask().contains(QPoint(30, 10)));
}

// A window is centred on its owner, or on the screen without one shown, and kept inside the
// screen's free area when the owner stands at its edge.
TEST(SharedUi, CentreOnOwnerInsideTheScreen)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect middle(area.left() + 100, area.top() + 80, 400, 300);
    const QRect corner(area.right() - 150, area.bottom() - 100, 200, 150);
    struct Case {
        QRect owner;
        bool shown;
        QRect expected;
    };
    const auto around = [](QPoint centre) {
        QRect r(0, 0, 200, 100);
        r.moveCenter(centre);
        return r;
    };
    const Case cases[] = {
        {middle, true, around(middle.center())},
        {middle, false, around(area.center())},
        {corner, true, QRect(area.right() - 199, area.bottom() - 99, 200, 100)},
    };
    for (const Case& c : cases) {
        QWidget owner;
        owner.setGeometry(c.owner);
        owner.setVisible(c.shown);
        QWidget w;
        w.resize(200, 100);
        ModuleWindows::Centre_On(&w, &owner);
        EXPECT_EQ(w.geometry(), c.expected) << c.shown << " " << c.owner.x();
    }
    // A window taller and wider than the screen's free area fits into it.
    QWidget owner;
    owner.setGeometry(middle);
    owner.show();
    QWidget tall;
    tall.resize(area.width() + 400, area.height() + 320);
    ModuleWindows::Centre_On(&tall, &owner);
    EXPECT_EQ(tall.geometry(), area);
}
