// Render onto painters: the table of cases against the stored expected pictures, and the ways a
// painter's surface is drawn on.
#include "DrawingReference.h"
#include "PainterSurface.h"
#include "RenderCases.h"
#include "c32bppDIB.h"
#include "cGDIPlus.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace DrawRef;

namespace {

QImage Fixture(const std::string& name)
{
    return QImage(QString::fromStdString(std::string(ORDOLIN_RENDER_FIXTURES_DIR) + "/" + name + ".png"));
}

} // namespace

// The expected pictures were made once from the reference (make_render_fixtures); the
// reference must still make them, and Render must draw them.
TEST(PainterSurface, RenderTableMatchesTheStoredPictures)
{
    for (const RenderCases::Case& c : RenderCases::Cases()) {
        const QImage stored = Fixture(c.name);
        ASSERT_FALSE(stored.isNull()) << c.name;
        const Picture expected = RenderCases::FromImage(stored);
        EXPECT_EQ(FirstDifference(expected, RenderCases::FromImage(RenderCases::ExpectedImage(c))), "")
            << c.name << ": the reference";
        // The two-by-two sampler may differ by one step where its sums sit on a whole number.
        EXPECT_EQ(FirstDifference(expected, RenderCases::FromImage(RenderCases::RenderedImage(c)), c.linear ? 1 : 0),
                  "")
            << c.name;
    }
    // Opacity 0 draws nothing.
    EXPECT_EQ(Fixture("opacity-0"), RenderCases::ToImage(RenderCases::BackgroundPicture()));
}

TEST(PainterSurface, ShiftedPainterDrawsDirectly)
{
    const Picture source = TestPicture(10, 8, 60);
    c32bppDIB dib;
    ToDIB(source, dib);
    QImage shifted = RenderCases::ToImage(Background(30, 30));
    {
        QPainter painter(&shifted);
        painter.translate(3, 2);
        PainterSurface surface(painter);
        ASSERT_TRUE(dib.Render(&surface, 4, 5, 0, 0, 0, 0, 0, 0, 60));
    }
    Picture expected = Background(30, 30);
    Blend(expected, false, nullptr, source, 0, 0, 7, 7, 10, 8, 60 * 255 / 100, -1, 0);
    EXPECT_EQ(FirstDifference(expected, RenderCases::FromImage(shifted)), "");
}

// A painter whose pixels cannot be read (an image with alpha, clipping, scaling) gets the
// drawing as a layer, composed by the toolkit: the same picture within its rounding.
TEST(PainterSurface, OtherDevicesTakeALayer)
{
    const Picture source = TestPicture(12, 9, 61);
    c32bppDIB dib;
    ToDIB(source, dib);
    const Picture start = TestPicture(20, 16, 62);

    QImage withAlpha(20, 16, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x) {
            const Px& p = start.at(x, y);
            withAlpha.setPixel(x, y, qRgba(p.r, p.g, p.b, p.a));
        }
    {
        QPainter painter(&withAlpha);
        PainterSurface surface(painter);
        ASSERT_TRUE(dib.Render(&surface, 3, 4));
    }
    Picture expected = start;
    Blend(expected, true, nullptr, source, 0, 0, 3, 4, 12, 9, 255, -1, 0);
    Picture actual(20, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x) {
            const QRgb c = withAlpha.pixel(x, y);
            actual.at(x, y) = {qBlue(c), qGreen(c), qRed(c), qAlpha(c)};
        }
    EXPECT_EQ(FirstDifference(expected, actual, 1), "");

    // Clipped: only the clip is drawn on.
    QImage clipped = RenderCases::ToImage(Background(20, 16));
    {
        QPainter painter(&clipped);
        painter.setClipRect(0, 0, 8, 16);
        PainterSurface surface(painter);
        ASSERT_TRUE(dib.Render(&surface, 3, 4));
    }
    Picture drawn = Background(20, 16);
    Blend(drawn, false, nullptr, source, 0, 0, 3, 4, 12, 9, 255, -1, 0);
    Picture inClip = Background(20, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            inClip.at(x, y) = drawn.at(x, y);
    const Picture got = RenderCases::FromImage(clipped);
    EXPECT_EQ(FirstDifference(inClip, got, 1), "");
    for (int y = 0; y < 16; ++y)
        for (int x = 8; x < 20; ++x)
            EXPECT_EQ(got.at(x, y), inClip.at(x, y)) << x << "," << y;
}

// With the bridge installed, smooth scaling and turning are drawn by the painter itself.
TEST(PainterSurface, BridgeDrawsWithThePainter)
{
    cGDIPlus::Install();
    Picture red(4, 4);
    for (Px& p : red.px)
        p = {0, 0, 255, 255};
    c32bppDIB dib;
    ToDIB(red, dib);
    dib.setAlpha(false);
    ASSERT_TRUE(dib.isGDIplusEnabled());
    ASSERT_TRUE(dib.HighQualityInterpolation());
    QImage image = RenderCases::ToImage(Background(30, 30));
    {
        QPainter painter(&image);
        PainterSurface surface(painter);
        EXPECT_TRUE(dib.Render(&surface, 5, 5, 12, 8));
        EXPECT_TRUE(dib.Render(&surface, 20, 20, 4, 4, 0, 0, 0, 0, 100, true, true, nullptr, -1, 0, 90));
    }
    SetDrawingBridgeFactory(nullptr);
    const Picture got = RenderCases::FromImage(image);
    const Picture background = Background(30, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const bool scaled = x >= 5 && x < 17 && y >= 5 && y < 13;
            const bool turned = x >= 21 && x < 23 && y >= 21 && y < 23;
            if (scaled || turned)
                EXPECT_EQ(got.at(x, y), red.at(0, 0)) << x << "," << y;
            else if (x < 19 || y < 19)
                EXPECT_EQ(got.at(x, y), background.at(x, y)) << x << "," << y;
        }
}
