/*
 * Checks the drawing and text-measuring helpers of ScreenRoutines. The panel tests paint on small
 * in-memory images and read pixels back, to pin down which belong to the outline, the corners, the
 * inside and the surroundings. The fitting tests pass in a Measure, a function from text to width,
 * so that the results of Fit_Text and Remaining_Width can be worked out by hand without a font.
 * The last test uses real fonts and compares Kept_Measure_With with QFontMetricsF.
 */
#include "ScreenRoutines.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <gtest/gtest.h>

using namespace ScreenRoutines;

namespace {

// Every character 10 pixels wide.
const Measure tenEach = [](const QString& s) { return 10.0 * s.size(); };

// A 10 x 10 frame at 0,0 covers pixels 1 to 9 in both directions; rows and columns 0 and 10 stay
// untouched. The four corner pixels are left out and pixels diagonally inside them, such as 2,2
// and 8,8, take the border colour, which rounds the corners.
TEST(PanelFrame, TenByTenAtTheOrigin)
{
    QImage img(12, 12, QImage::Format_RGB32);
    const QRgb old = qRgb(1, 2, 3);
    img.fill(old);
    const QColor border(154, 154, 154), fill(70, 70, 70);
    Draw_Panel_Frame(img, 0, 0, 10, 10, border, fill);
    for (auto [x, y] : {std::pair{1, 1}, {9, 1}, {1, 9}, {9, 9}})
        EXPECT_EQ(img.pixel(x, y), old) << x << "," << y;
    for (auto [x, y] : {std::pair{2, 2}, {2, 1}, {1, 2}, {8, 8}, {8, 9}, {9, 8}, {5, 1}, {1, 5}, {9, 5}, {5, 9}})
        EXPECT_EQ(img.pixel(x, y), border.rgb()) << x << "," << y;
    for (auto [x, y] : {std::pair{3, 3}, {5, 5}, {7, 3}})
        EXPECT_EQ(img.pixel(x, y), fill.rgb()) << x << "," << y;
    for (auto [x, y] : {std::pair{0, 0}, {10, 10}, {0, 5}, {5, 10}})
        EXPECT_EQ(img.pixel(x, y), old) << x << "," << y;
}

TEST(PanelFrame, BorderAloneAndOffTheEdge)
{
    QImage img(12, 12, QImage::Format_RGB32);
    img.fill(qRgb(9, 9, 9));
    // Here the last colour goes to the corner pixels, which Draw_Panel_Frame leaves alone, and the
    // inside keeps its old colour.
    Draw_Panel_Border(img, 0, 0, 10, 10, Qt::white, Qt::black);
    EXPECT_EQ(img.pixel(1, 1), QColor(Qt::black).rgb());
    EXPECT_EQ(img.pixel(2, 2), QColor(Qt::white).rgb());
    EXPECT_EQ(img.pixel(5, 5), qRgb(9, 9, 9));
    // A whole control face: the outline runs along the edges, pixels outside are skipped.
    QImage face(20, 10, QImage::Format_RGB32);
    face.fill(Qt::black);
    // Covers -1 + 1 = 0 to -1 + 21 - 1 = 19 across and 0 to 9 down, exactly the 20 x 10 image.
    Draw_Panel_Frame(face, -1, -1, 21, 11, Qt::gray, Qt::blue);
    EXPECT_EQ(face.pixel(0, 0), QColor(Qt::black).rgb());
    EXPECT_EQ(face.pixel(10, 0), QColor(Qt::gray).rgb());
    EXPECT_EQ(face.pixel(10, 5), QColor(Qt::blue).rgb());
}

TEST(PanelFrame, RowsWrittenDirectlyMatchPixelByPixel)
{
    // 32-bit images take the fast path, 24-bit ones the pixel-by-pixel one: the same pixels.
    struct Box {
        int left, top, width, height;
    } boxes[] = {{0, 0, 10, 10}, {-1, -1, 21, 11}, {5, 3, 30, 12}, {-6, 4, 8, 3}, {15, -3, 12, 40}, {2, 2, 2, 2}};
    // The boxes lie inside the image, run over one or more of its edges, or shrink to almost
    // nothing: {2, 2, 2, 2} spans the single pixel 3,3.
    for (const Box& b : boxes) {
        for (bool filled : {true, false}) {
            QImage fast(20, 16, QImage::Format_ARGB32_Premultiplied);
            fast.fill(QColor(0, 255, 0));
            QImage slow(20, 16, QImage::Format_RGB888);
            slow.fill(QColor(0, 255, 0));
            if (filled) {
                Draw_Panel_Frame(fast, b.left, b.top, b.width, b.height, Qt::red, Qt::blue);
                Draw_Panel_Frame(slow, b.left, b.top, b.width, b.height, Qt::red, Qt::blue);
            } else {
                Draw_Panel_Border(fast, b.left, b.top, b.width, b.height, Qt::red, Qt::white);
                Draw_Panel_Border(slow, b.left, b.top, b.width, b.height, Qt::red, Qt::white);
            }
            // The colours are opaque, so converting the premultiplied image to 24 bits loses
            // nothing and the two can be compared whole.
            EXPECT_EQ(fast.convertToFormat(QImage::Format_RGB888), slow) << b.left << "," << b.top << " " << filled;
        }
    }
}

TEST(FitText, Cases)
{
    struct Case {
        const char* text;
        int width;
        const char* result;
        const char* kept;
    } cases[] = {
        {"", 100, "", ""},
        {"abc", 0, "", ""},
        {"abc", 30, "abc", "abc"},
        {"abcdef", 50, "ab...", "ab"},
        {"abcdef", 20, "...", ""},
    };
    for (const Case& c : cases) {
        QString text = QString::fromLatin1(c.text);
        // Fit_Text also shortens its argument to the part kept, without the dots, so the check of
        // `text` has to follow the call. At width 50 "abcdef" returns "ab..." and leaves "ab". The
        // dots are not cut themselves: width 20 still returns three of them, 30 wide.
        EXPECT_EQ(Fit_Text(text, tenEach, c.width), QString::fromLatin1(c.result)) << c.text << " " << c.width;
        EXPECT_EQ(text, QString::fromLatin1(c.kept)) << c.text << " " << c.width;
    }
}

TEST(RemainingWidth, Cases)
{
    EXPECT_EQ(Remaining_Width(QStringLiteral("abc"), tenEach, 30), 0);
    // 25 - 30 would be -5; the result stops at 0.
    EXPECT_EQ(Remaining_Width(QStringLiteral("abc"), tenEach, 25), 0);
    EXPECT_EQ(Remaining_Width(QStringLiteral("abc"), tenEach, 45), 15);
    const Measure halves = [](const QString& s) { return 2.5 * s.size(); };
    EXPECT_EQ(Remaining_Width(QStringLiteral("a"), halves, 5), 2);  // 2.5 to even
    EXPECT_EQ(Remaining_Width(QStringLiteral("a"), halves, 6), 4);  // 3.5 to even
}

} // namespace

// Kept widths are the widths the font's metrics give, each font on its own, also past the
// number of texts kept.
TEST(KeptMeasure, SameWidthsAsTheFontMetrics)
{
    // Qt needs a QGuiApplication before fonts can be used, so the test program has to create one
    // first.
    QFont regular;
    regular.setPointSize(8);
    QFont bold(regular);
    bold.setBold(true);
    QFont big(regular);
    big.setPointSize(14);
    QStringList texts{QStringLiteral("Müşteri Ayşe Çelik"), QStringLiteral("Atatürk Cad. Gül Sok. No 7 Kadıköy"),
                      QStringLiteral("İĞÜŞÖÇ ığüşöç"), QStringLiteral("..."), QString()};
    for (int i = 0; i < 5000; ++i)
        texts << QStringLiteral("Sokak %1").arg(i);
    // The second pass asks for the same texts after the other fonts were measured in between, so a
    // width kept under the wrong font would show. The comparison is exact, without a tolerance.
    for (int pass = 0; pass < 2; ++pass)
        for (const QFont& font : {regular, bold, big}) {
            const Measure kept = Kept_Measure_With(font);
            const QFontMetricsF metrics(font);
            for (const QString& t : texts)
                ASSERT_EQ(kept(t), metrics.horizontalAdvance(t)) << t.toStdString() << " " << font.key().toStdString();
        }
    EXPECT_LT(Kept_Measure_With(regular)(texts.first()), Kept_Measure_With(big)(texts.first()));
}
