#include "OrderDetailLayout.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace OrderDetailLayout;

namespace {

TEST(OrderDetailLayout, TouchedLine)
{
    struct Case {
        int y, offset, lines, expected;
    };
    const Case cases[] = {
        {16, 16, 3, 0},    {75, 16, 3, 0},   {76, 16, 3, 1},  {195, 16, 3, 2},
        {196, 16, 3, -1},  // the empty record
        {0, 16, 3, 0},     // up to 59 pixels above row 0 still touch it
        {-44, 16, 3, -1},  // a whole row above: negative
        {10, -104, 3, 1},  // scrolled two rows less 16
        {16, 16, 0, -1},   // no lines
    };
    for (const Case& c : cases)
        EXPECT_EQ(Touched_Line(c.y, c.offset, c.lines), c.expected) << c.y << " " << c.offset;
}

TEST(OrderDetailLayout, RowsDrawn)
{
    EXPECT_EQ(Row_Top(3, 16), 196);
    EXPECT_TRUE(Row_Drawn(0, 16, 400));
    EXPECT_FALSE(Row_Drawn(0, -60, 400)); // entirely above
    EXPECT_TRUE(Row_Drawn(0, -59, 400));
    EXPECT_TRUE(Row_Drawn(6, 16, 400));   // top 376
    EXPECT_FALSE(Row_Drawn(7, 16, 400));  // top 436, below
}

TEST(OrderDetailLayout, DragFollowsAfterTenPixels)
{
    Drag_State d{16, 100, 100, 0};
    EXPECT_FALSE(Drag_To(d, 110));
    EXPECT_EQ(d.offset, 16);
    ASSERT_TRUE(Drag_To(d, 89));
    EXPECT_EQ(d.offset, 5);
    EXPECT_EQ(d.direction, -1);
    EXPECT_EQ(d.lastY, 89);
    ASSERT_TRUE(Drag_To(d, 150)); // 5 + 61 = 66 > 30: back to the top
    EXPECT_EQ(d.offset, 16);
    EXPECT_EQ(d.direction, 1);
    Drag_State level{-200, 89, 100, 0};
    ASSERT_TRUE(Drag_To(level, 100));
    EXPECT_EQ(level.direction, 0);
    EXPECT_EQ(level.offset, -189);
}

TEST(OrderDetailLayout, GlideSpeed)
{
    struct Case {
        int direction;
        qint64 ms;
        int speed;
    };
    const Case cases[] = {{-1, 100, -150}, {1, 100, 150}, {1, 0, 1}, {0, 50, 0}, {1, 3000, 5}, {-1, 4000, -4}};
    for (const Case& c : cases)
        EXPECT_EQ(Glide_Speed(c.direction, c.ms), c.speed) << c.ms;
}

// Runs a glide to its end and gives the offsets it passed.
std::vector<int> Glide(int offset, int speed, int lines)
{
    Glide_State g{offset, speed};
    std::vector<int> out;
    for (bool more = std::abs(g.speed) > 2; more;) {
        more = Glide_Step(g, lines);
        out.push_back(g.offset);
    }
    return out;
}

TEST(OrderDetailLayout, GlideStepsAndBounds)
{
    // Speeds 43, 37, 32, 27, 23, 20, 17, 14, 12, 10, 8, 6, 5, 4, 3, 2 upwards.
    const std::vector<int> up = Glide(16, -50, 40);
    EXPECT_EQ(up, (std::vector<int>{-27, -64, -96, -123, -146, -166, -183, -197, -209, -219, -227, -233, -238,
                                    -242, -245, -247}));
    // Downwards the first row never comes lower than 16.
    for (int start : {16, -30, -600}) {
        const std::vector<int> down = Glide(start, 150, 20);
        ASSERT_FALSE(down.empty());
        EXPECT_EQ(down.back(), 16);
        for (int o : down)
            EXPECT_LE(o, 16);
    }
    // Upwards it stops with the last row one row below the top.
    const std::vector<int> end = Glide(-100, -300, 5);
    EXPECT_EQ(end.back(), Lowest_Offset(5));
    EXPECT_EQ(Lowest_Offset(5), -240);
    // A slow release does not glide.
    Glide_State slow{16, 2};
    EXPECT_FALSE(Glide_Step(slow, 5));
    EXPECT_EQ(slow.offset, 16);
}

TEST(OrderDetailLayout, ScrollToSelected)
{
    // Row 10 (top 616) in a 400-pixel area: steps of a fifteenth of the rest, at least 10.
    int offset = 16;
    std::vector<int> offsets;
    for (int s = 0; Scroll_Step(offset, 10, 400, s); ++s)
        offsets.push_back(offset);
    ASSERT_FALSE(offsets.empty());
    EXPECT_EQ(offsets.front(), 16 - 18); // (616 + 60 - 400) / 15 = 18
    EXPECT_LE(Row_Top(10, offset) + 60, 400);
    EXPECT_EQ(Scroll_Final(offset, 10), offset);
    // A row above the area comes down until it shows; the top row snaps to 16.
    int above = -500;
    for (int s = 0; Scroll_Step(above, 0, 400, s); ++s) {
    }
    EXPECT_GE(Row_Top(0, above), 0);
    EXPECT_EQ(Scroll_Final(above, 0), 16);
    // Row 5 above the top offset: 44 - 300.
    EXPECT_EQ(Scroll_Final(-290, 5), -256);
    int visible = 16;
    EXPECT_FALSE(Scroll_Step(visible, 2, 400, 0));
    int capped = -100000;
    EXPECT_FALSE(Scroll_Step(capped, 0, 400, 500)); // 500 steps at most
}

TEST(OrderDetailLayout, FlashLevels)
{
    const std::vector<int> levels = Flash_Levels();
    ASSERT_EQ(levels.size(), 18u);
    EXPECT_EQ(levels.front(), 80);
    EXPECT_EQ(levels[16], 240);
    EXPECT_EQ(levels.back(), 240);
}

} // namespace
