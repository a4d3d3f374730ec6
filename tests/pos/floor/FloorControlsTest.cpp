/*
 * Drives two floor widgets as real windows and judges them by the signals they emit and the pixels
 * they paint. The first test clicks the buttons of the log control and compares the indexes a
 * signal spy collected. The second pictures a small form, has it dimmed under a black glass, and
 * compares chosen pixels of the cover with the earlier picture. Both use a temporary directory as
 * the picture folder.
 */
#include "ModuleScreenCapture.h"
#include "TouchPicture.h"
#include "UCButton.h"
#include "UCLogControl.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

TEST(FloorControls, LogControlReportsTheButtonIndex)
{
    // Left empty: captions, clicks and frame are checked with no icon file to load.
    QTemporaryDir icons;
    UCLogControl log(icons.path() + QLatin1Char('/'));
    log.show();
    QSignalSpy clicked(&log, &UCLogControl::ButtonClicked);
    const char* const captions[] = {"Programı Kapat", "Askıya Al", "Kullanıcı Çıkışı"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(log.button(i)->caption(), QString::fromUtf8(captions[i]));
        QTest::mouseClick(log.button(i), Qt::LeftButton, {}, QPoint(5, 5));
    }
    // Asserted, not expected, because the loop below indexes the recorded signals.
    ASSERT_EQ(clicked.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(clicked[i].at(0).toInt(), i);
    // Framed in grey 240 on black.
    const QImage face = log.grab().toImage();
    // Along row 20, x = 3 is still grey and x = 6 already black, which puts the left frame at four
    // to six pixels wide.
    EXPECT_EQ(face.pixelColor(0, 20), QColor(240, 240, 240));
    EXPECT_EQ(face.pixelColor(3, 20), QColor(240, 240, 240));
    EXPECT_EQ(face.pixelColor(6, 20), QColor(0, 0, 0));
}

// A window with coloured regions under a cover; the glass is pure black.
TEST(FloorControls, DimmedCoverShowsTheClientAreaUnderTheGlass)
{
    QTemporaryDir icons;
    QImage glass(8, 8, QImage::Format_ARGB32);
    glass.fill(Qt::black);
    ASSERT_TRUE(glass.save(icons.filePath(QStringLiteral("black_glass.png"))));
    TouchPicture dim;
    ASSERT_TRUE(dim.Load(icons.path() + QLatin1Char('/'), QStringLiteral("black_glass.png")));

    QWidget form;
    form.setWindowTitle(QStringLiteral("Salon"));
    form.resize(300, 200);
    // The selector goes by object name, which keeps the orange off the panel and the cover;
    // without the name set below it would match nothing.
    form.setStyleSheet(QStringLiteral("QWidget#form { background: rgb(250, 100, 0); }"));
    form.setObjectName(QStringLiteral("form"));
    QWidget panel(&form);
    panel.setStyleSheet(QStringLiteral("background: rgb(0, 200, 100);"));
    panel.setAttribute(Qt::WA_StyledBackground);
    panel.setGeometry(50, 40, 100, 60);
    QLabel cover(&form);
    cover.setFrameShape(QFrame::Box);
    // Starts small and over probe (15, 15), to show that dimming stretches the cover and leaves
    // its old frame out.
    cover.setGeometry(10, 10, 20, 20);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form, 60000)) << "the window system exposing the form";

    // Must be taken before the dimming, while the form still shows its own colours.
    const QImage client = form.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ModuleScreenCapture::Dim_Form(form, cover, dim);
    EXPECT_TRUE(cover.isVisible());
    EXPECT_EQ(cover.geometry(), QRect(0, 0, 300, 200));
    const QImage shown = cover.pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), client.size());
    // 40 % of the window's own pixels at the cover's (0,0), corner to corner.
    auto dimmed = [](QColor c) { return QColor(c.red() * 4 / 10, c.green() * 4 / 10, c.blue() * 4 / 10); };
    // Opposite corners of the form, a point under the old cover, and the panel's edge: the panel
    // spans x 50 to 149 and y 40 to 99, so (149, 99) is its last pixel and (150, 100) lies
    // outside. A shift by one pixel would show there.
    const QPoint probes[] = {{0, 0}, {15, 15}, {60, 50}, {149, 99}, {150, 100}, {299, 199}};
    for (const QPoint& p : probes) {
        const QColor want = dimmed(client.pixelColor(p));
        const QColor got = shown.pixelColor(p);
        // The blend may round differently from the integer sum here, hence a tolerance of 2.
        EXPECT_NEAR(got.red(), want.red(), 2) << p.x() << "," << p.y();
        EXPECT_NEAR(got.green(), want.green(), 2) << p.x() << "," << p.y();
        EXPECT_NEAR(got.blue(), want.blue(), 2) << p.x() << "," << p.y();
    }
    EXPECT_EQ(client.pixelColor(60, 50), QColor(0, 200, 100));
    EXPECT_EQ(client.pixelColor(15, 15), QColor(250, 100, 0)); // the old cover is not in the picture
    // Dimming again takes the window without the cover on it.
    ModuleScreenCapture::Dim_Form(form, cover, dim);
    // 200 * 4 / 10 = 80. Had the first dimmed cover been captured too, this would be near 32.
    const QColor again = cover.pixmap().toImage().pixelColor(60, 50);
    EXPECT_NEAR(again.green(), 80, 2);
}

} // namespace
