#include "DrawingReference.h"
#include "RegionFromRects.h"
#include "c32bppDIB.h"

#include <gtest/gtest.h>

using namespace DrawRef;

namespace {

// Visible where (x, y) passes the test.
template <class Visible>
Picture Shape(int w, int h, Visible visible)
{
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (visible(x, y))
                p.at(x, y) = {1, 1, 1, 100};
    return p;
}

void ExpectCovers(const QRegion& region, const Picture& p, int dx = 0, int dy = 0)
{
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x)
            ASSERT_EQ(region.contains(QPoint(x + dx, y + dy)), p.at(x, y).a != 0) << x << "," << y;
}

} // namespace

TEST(RegionFromRects, ExactRunsMakeTheVisiblePart)
{
    const Picture disc = Shape(40, 30, [](int x, int y) { return (x - 20) * (x - 20) + (y - 15) * (y - 15) < 140; });
    c32bppDIB dib;
    ToDIB(disc, dib);
    ExpectCovers(CreateRegion(dib, 2), disc);
    ExpectCovers(CreateRegion(dib, 2, 7, -3), disc, 7, -3);
    // Spans per row of a convex shape are its runs; the box covers all of it.
    ExpectCovers(CreateRegion(dib, 1), disc);
    const QRegion box = CreateRegion(dib, 0);
    EXPECT_EQ(box.rectCount(), 1);
    EXPECT_EQ(box.boundingRect(), CreateRegion(dib, 2).boundingRect());
    EXPECT_TRUE(CreateRegion(dib, 9).isEmpty());
}

TEST(RegionFromRects, EqualRowsBecomeOneBand)
{
    // Two columns of bars: every row has the same two runs, so the region is two rectangles.
    const Picture bars = Shape(10, 50, [](int x, int) { return x == 1 || x == 2 || x == 6; });
    c32bppDIB dib;
    ToDIB(bars, dib);
    const QRegion region = CreateRegion(dib, 2);
    EXPECT_EQ(region.rectCount(), 2);
    EXPECT_EQ(region, QRegion(1, 0, 2, 50).united(QRegion(6, 0, 1, 50)));
    ExpectCovers(region, bars);
}

TEST(RegionFromRects, ManyRectanglesInOneRegion)
{
    // A checkerboard of single pixels: 5,000 rectangles, more than the platform's single call
    // was trusted with, still one region.
    const Picture checks = Shape(100, 100, [](int x, int y) { return (x + y) % 2 == 0; });
    c32bppDIB dib;
    ToDIB(checks, dib);
    ASSERT_EQ(dib.CreateRegion(2).size(), 5000u);
    const QRegion region = CreateRegion(dib, 2);
    EXPECT_EQ(region.rectCount(), 5000);
    ExpectCovers(region, checks);
    EXPECT_TRUE(RegionFromRects({}).isEmpty());
}
