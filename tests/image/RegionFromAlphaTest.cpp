#include "DrawingReference.h"
#include "RegionFromAlpha.h"
#include "c32bppDIB.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace DrawRef;

namespace {

// A picture from rows of '#' (visible) and '.' (clear).
Picture FromRows(std::initializer_list<const char*> rows)
{
    const int h = static_cast<int>(rows.size()), w = static_cast<int>(std::strlen(*rows.begin()));
    Picture p(w, h);
    int y = 0;
    for (const char* row : rows) {
        for (int x = 0; x < w; ++x)
            if (row[x] == '#')
                p.at(x, y) = {5, 5, 5, 200};
        ++y;
    }
    return p;
}

std::vector<RegionRect> RegionOf(const Picture& p, int style)
{
    c32bppDIB dib;
    ToDIB(p, dib);
    return RegionFromAlpha(dib, style);
}

} // namespace

TEST(RegionFromAlpha, Styles)
{
    const Picture p = FromRows({
        "......",
        ".#.#..",
        "......",
        "..###.",
    });
    EXPECT_EQ(RegionOf(p, 0), (std::vector<RegionRect>{{1, 1, 5, 4}}));
    EXPECT_EQ(RegionOf(p, 1), (std::vector<RegionRect>{{1, 1, 4, 2}, {2, 3, 5, 4}}));
    EXPECT_EQ(RegionOf(p, 2), (std::vector<RegionRect>{{1, 1, 2, 2}, {3, 1, 4, 2}, {2, 3, 5, 4}}));
    EXPECT_TRUE(RegionOf(p, 3).empty());
    EXPECT_TRUE(RegionOf(p, -1).empty());
    // A run reaching the right edge ends at the width.
    EXPECT_EQ(RegionOf(FromRows({"..##"}), 2), (std::vector<RegionRect>{{2, 0, 4, 1}}));
    // Visible, clear, visible: two one-pixel rectangles, or one of three pixels.
    EXPECT_EQ(RegionOf(FromRows({"#.#"}), 2), (std::vector<RegionRect>{{0, 0, 1, 1}, {2, 0, 3, 1}}));
    EXPECT_EQ(RegionOf(FromRows({"#.#"}), 1), (std::vector<RegionRect>{{0, 0, 3, 1}}));
    // A single visible column: a one-pixel-wide box.
    EXPECT_EQ(RegionOf(FromRows({"..#.", "..#.", "..#."}), 0), (std::vector<RegionRect>{{2, 0, 3, 3}}));
}

TEST(RegionFromAlpha, ClearAndOpaquePictures)
{
    const Picture clear = FromRows({"....", "...."});
    for (int style = 0; style <= 2; ++style)
        EXPECT_TRUE(RegionOf(clear, style).empty()) << style;
    // Without alpha the whole rectangle, whatever the alpha bytes hold.
    c32bppDIB dib;
    ToDIB(clear, dib);
    dib.setAlpha(false);
    for (int style = 0; style <= 2; ++style)
        EXPECT_EQ(RegionFromAlpha(dib, style), (std::vector<RegionRect>{{0, 0, 4, 2}})) << style;
    // Moved by the offsets.
    EXPECT_EQ(dib.CreateRegion(1, 10, -3), (std::vector<RegionRect>{{10, -3, 14, -1}}));
    c32bppDIB empty;
    EXPECT_TRUE(empty.CreateRegion(0).empty());
    EXPECT_TRUE(dib.CreateRegion(5).empty());
}
