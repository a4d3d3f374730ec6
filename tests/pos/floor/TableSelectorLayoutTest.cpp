/*
 * Pins the arithmetic behind a table selector to exact values: where tiles sit and what a press
 * hits, hits on a sketch, drags, glides, scroll limits, and the counts and texts shown. The
 * functions get plain numbers or records filled in by the test, so no widget, event loop or clock
 * takes part and the tests share no state. Cases tend to come in pairs on either side of a limit.
 * Glide decay is checked by feeding a speed back into its step function until the stop condition
 * holds.
 */
#include "TableSelectorLayout.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace TableSelectorLayout;
using ModuleLounges::Lounge_Record;

namespace {

TEST(TableSelectorLayout, TileRowsAndPositions)
{
    // The expected rows fit (height - 8) / 92 in whole numbers: 191 leaves 183, one row; 192
    // leaves 184, two.
    for (auto [height, rows] : std::vector<std::pair<int, int>>{{0, 0}, {7, 0}, {99, 0}, {100, 1}, {191, 1}, {192, 2}, {392, 4}})
        EXPECT_EQ(Tile_Rows(height), rows) << height;
    EXPECT_EQ(Tile_Position(0, 4, -8), QPoint(8, 8));
    // Tiles fill a column downwards before starting the next: index 5 on 4 rows is column 1, row
    // 1, so x = 246 + 8 and y = 92 + 8. The offset is subtracted from x, which is why -8 shows as
    // a left margin.
    EXPECT_EQ(Tile_Position(5, 4, -8), QPoint(254, 100));
    EXPECT_EQ(Tile_Position(5, 4, 300), QPoint(-54, 100));
    EXPECT_EQ(Tile_Position(3, 0, 0), QPoint(0, 284)); // no rows: one column
    // Both limits are exclusive: a tile at -350 has just left the view, one at 800 has not yet
    // entered it.
    EXPECT_FALSE(Tile_Visible(-350, 800));
    EXPECT_TRUE(Tile_Visible(-349, 800));
    EXPECT_TRUE(Tile_Visible(799, 800));
    EXPECT_FALSE(Tile_Visible(800, 800));
}

TEST(TableSelectorLayout, TilePress)
{
    // Accepted and Table are separate answers: a press can be accepted and still hit no table,
    // giving -1.
    struct Case {
        int x, y, rows, offset, last;
        bool accepted;
        int table;
    };
    // Row is y / 92 and the index is column * rows + row. At x = 748, y = 100 that is column 3,
    // row 1, so 3 * 3 + 1 = 10, the last table; y = 200 would make 11, hence -1. Column 1 begins
    // to take presses at x = 252, two pixels before the 254 where Tile_Position puts it.
    const Case cases[] = {
        {10, 10, 3, -8, 10, true, 0},
        {10, 275, 3, -8, 10, true, 2},         // the last row's bottom pixel
        {10, 276, 3, -8, 10, false, -1},       // below the last row: no press at all
        {10, 500, 3, -8, 10, false, -1},
        {252, 10, 3, -8, 10, true, 3},         // second column
        {251, 10, 3, -8, 10, true, 0},
        {4 * 246 + 10, 10, 3, -8, 10, true, -1}, // past the last table, still a press
        {3 * 246 + 10, 100, 3, -8, 10, true, 10},
        {3 * 246 + 10, 200, 3, -8, 10, true, -1},
        {0, 10, 3, 246, 10, true, 3},          // scrolled by one column
        {2, 10, 3, -8, 10, true, -1},          // the margin left of the first column
        {10, 10, 0, -8, 10, false, -1},        // a view without rows takes no press
        {10, 10, 3, -8, -1, true, -1},         // a lounge without tables
    };
    for (const Case& c : cases) {
        const Tile_Press p = Hit_Tile(c.x, c.y, c.rows, c.offset, c.last);
        EXPECT_EQ(p.Accepted, c.accepted) << c.x << "," << c.y;
        EXPECT_EQ(p.Table, c.table) << c.x << "," << c.y;
    }
}

TEST(TableSelectorLayout, SketchPressNeedsStrictContainmentAndTheLastWins)
{
    Lounge_Record l;
    l.Code = QStringLiteral("001");
    l.Last_Table_Index = 2;
    auto rect = [&](int i, int left, int top, int right, int bottom) {
        auto& t = l.Tables[size_t(i)];
        t.Left = left, t.Top = top, t.Right = right, t.Bottom = bottom;
    };
    rect(0, 10, 10, 100, 100);
    rect(1, 50, 50, 150, 150);
    rect(2, 300, 300, 400, 400);
    l.Tables[3].Left = 0, l.Tables[3].Right = 1000, l.Tables[3].Top = 0, l.Tables[3].Bottom = 1000; // not loaded
    // (500, 500) lies inside table 3's rectangle but must miss, because the search ends at
    // Last_Table_Index.
    const std::pair<QPoint, int> cases[] = {
        {{20, 20}, 0},  {{10, 20}, -1}, {{100, 20}, -1}, {{20, 10}, -1}, {{20, 100}, -1}, {{11, 11}, 0},
        {{60, 60}, 1},  // both contain it: the later one
        {{120, 120}, 1}, {{200, 200}, -1}, {{399, 399}, 2}, {{500, 500}, -1},
    };
    for (const auto& [p, table] : cases)
        EXPECT_EQ(Hit_Sketch(l, p), table) << p.x() << "," << p.y();
    l.Last_Table_Index = 0; // one table
    EXPECT_EQ(Hit_Sketch(l, {60, 60}), 0);
    l.Last_Table_Index = -1;
    EXPECT_EQ(Hit_Sketch(l, {20, 20}), -1);
}

TEST(TableSelectorLayout, DragNeverScrollsLeftOfMinusEight)
{
    // The new offset is the start minus the distance moved, held at -8 or more: 100 - 50 = 50, -8
    // + 100 = 92.
    EXPECT_EQ(Dragged_Offset(-8, 500), -8);
    EXPECT_EQ(Dragged_Offset(100, 50), 50);
    EXPECT_EQ(Dragged_Offset(0, 8), -8);
    EXPECT_EQ(Dragged_Offset(0, 9), -8);
    EXPECT_EQ(Dragged_Offset(-8, -100), 92);
    // A direction needs a move of at least 30 pixels; 29 either way still counts as standing
    // still.
    for (auto [origin, x, direction] : std::vector<std::tuple<int, int, int>>{
             {500, 471, 0}, {500, 470, -1}, {500, 529, 0}, {500, 530, 1}, {500, 500, 0}})
        EXPECT_EQ(Drag_Direction(origin, x), direction) << x;
}

TEST(TableSelectorLayout, TileGlideAndRightHandLimit)
{
    // The speeds fit 120 / (elapsed / 200), signed by the direction: 1000 gives 120 / 5 = 24. For
    // 0 the divisor becomes 120, leaving 1.
    EXPECT_EQ(Tile_Glide_Start(-1, 200), -120);
    EXPECT_EQ(Tile_Glide_Start(1, 1000), 24);
    EXPECT_EQ(Tile_Glide_Start(1, 0), 1); // no time taken counts as 120
    EXPECT_EQ(Tile_Glide_Start(0, 200), 0);
    std::vector<int> speeds;
    // Each step keeps five sixths, cut toward zero, and the glide ends once the speed is down to
    // 2: 3 * 5 / 6 is 2, so 3 is the last one listed.
    for (int v = 120; Tile_Glide_Runs(v); v = Tile_Glide_Step(v))
        speeds.push_back(v);
    EXPECT_EQ(speeds, (std::vector<int>{120, 100, 83, 69, 57, 47, 39, 32, 26, 21, 17, 14, 11, 9, 7, 5, 4, 3}));
    EXPECT_EQ(Tile_Glide_Step(-7), -5);
    struct Case {
        int offset, last, rows, width, expected;
    };
    // The right limit is d - width, with n = (last + 5) / rows rounded and d = 270 * n: (10 + 5) /
    // 3 = 5, d = 1350, limit 550. Halves round to the even number, so 3.5 goes up and 2.5 goes
    // down. The -8 limit wins when d - width falls below it.
    const Case cases[] = {
        {700, 10, 3, 800, 550},  // n = 5, d = 1350
        {550, 10, 3, 800, 550},
        {100, 10, 3, 800, 100},
        {700, 10, 3, 1400, -8},  // the list is narrower than the view
        {-20, 10, 3, 800, -8},
        {1000, 2, 2, 800, 280},  // (2 + 5) / 2 = 3.5 goes to 4: d = 1080
        {1000, 0, 2, 300, 240},  // 2.5 goes to 2: d = 540
        {1000, 10, 0, 800, 1000}, // no rows: only the left limit
    };
    for (const Case& c : cases)
        EXPECT_EQ(Clamp_Tile_Offset(c.offset, c.last, c.rows, c.width), c.expected) << c.offset << " " << c.last;
}

TEST(TableSelectorLayout, SketchGlideAndBringingBack)
{
    // Each axis keeps nine tenths, cut toward zero, so 2 becomes 1 and the glide can end.
    EXPECT_EQ(Sketch_Glide_Step({90, -90}), QPoint(81, -81));
    EXPECT_EQ(Sketch_Glide_Step({2, 2}), QPoint(1, 1));
    EXPECT_TRUE(Sketch_Glide_Runs({2, -2}));
    EXPECT_FALSE(Sketch_Glide_Runs({90, 0})); // one still axis stops it
    EXPECT_FALSE(Sketch_Glide_Runs({1, 90}));
    const QSize border(800, 600);
    // The lower limit is border minus sketch, here 800 - 1000 = -200 and 600 - 1000 = -400. For
    // the smaller sketch that limit is positive and beats the upper limit of 0, so it must be
    // applied last.
    const std::tuple<QPoint, QSize, QPoint> cases[] = {
        {{50, 20}, {1000, 1000}, {0, 0}},
        {{-300, -500}, {1000, 1000}, {-200, -400}},
        {{-100, -100}, {1000, 1000}, {-100, -100}},
        {{-50, 30}, {400, 300}, {400, 300}}, // a smaller sketch goes to the far corner
    };
    for (const auto& [position, view, expected] : cases)
        EXPECT_EQ(Clamp_Sketch(position, border, view), expected);
    ModuleLounges::Table_Record t;
    t.Left = 10, t.Right = 100, t.Top = 10, t.Bottom = 400;
    // The width of 90 is raised to the least 240; the height, 390, stays as it is.
    EXPECT_EQ(Tint_Size(t), QSize(240, 390));
}

TEST(TableSelectorLayout, CountsAndTexts)
{
    Lounge_Record l;
    EXPECT_EQ(Count_Tables(l).Total, 0); // an empty slot
    l.Code = QStringLiteral("001");
    l.Last_Table_Index = 3;
    // Only an order above 0 occupies a table, so both -1 and 0 count as free.
    l.Tables[0].Active_Order = -1;
    l.Tables[1].Active_Order = 0;
    l.Tables[2].Active_Order = 7;
    l.Tables[3].Active_Order = 9;
    l.Tables[4].Active_Order = 9; // not loaded
    const Lounge_Counts c = Count_Tables(l);
    EXPECT_EQ(c.Total, 4);
    EXPECT_EQ(c.Free, 2);
    EXPECT_EQ(c.Occupied, 2);
    l.Last_Table_Index = -1;
    EXPECT_EQ(Count_Tables(l).Total, 0);

    ModuleLounges::Table_Record t;
    t.Customer_Code = QStringLiteral("C-1234567890");
    t.Customer_Name = QStringLiteral("Çağla Şükrüoğlu Öztürkmen Yıldırım");
    t.Customer_Record_Type = 1;
    EXPECT_EQ(Customer_Text(t, 26), QStringLiteral("Müşteri seçimi yapılmadı."));
    t.Customer_Record_Type = 0;
    // The limit covers the whole text, not just the name: 12 characters of code, a space and 13 of
    // the name make 26.
    EXPECT_EQ(Customer_Text(t, 26), QStringLiteral("C-1234567890 Çağla Şükrüoğ"));
    EXPECT_EQ(Customer_Text(t, 30), QStringLiteral("C-1234567890 Çağla Şükrüoğlu Ö"));
    const std::pair<int, const char*> statuses[] = {
        {0, "Yeni sipariş"}, {1, "Sipariş anons edildi"}, {2, "Sipariş mutfağa sevk edildi"}, {3, "Servise hazır"},
        {4, "Sipariş Garsonda"}, {5, ""}, {6, ""}, {7, ""}, {8, "Sipariş teslim edildi"}, {9, "Sipariş iptal edildi"}};
    for (const auto& [status, text] : statuses)
        EXPECT_EQ(Status_Text(status), QString::fromUtf8(text)) << status;
}

TEST(TableSelectorLayout, OperationsStripGlide)
{
    struct Start {
        int moved;
        qint64 elapsed;
        int speed;
    };
    // Speed is moved * 200 / elapsed, held within 2000 either way: -300 * 200 / 100 = -600. Zero
    // elapsed must give 0 instead of dividing, and -1 over 1000 is cut to 0.
    for (const Start& s : {Start{-300, 100, -600}, Start{50, 200, 50}, Start{-5000, 10, -2000}, Start{9000, 1, 2000},
                           Start{-300, 0, 0}, Start{-1, 1000, 0}})
        EXPECT_EQ(Picker_Glide_Start(s.moved, s.elapsed), s.speed) << s.moved << " " << s.elapsed;
    std::vector<int> speeds;
    // Dividing by 1.8 and cutting toward zero slows this far faster than the tile glide: 600, 333,
    // 185.
    for (int v = -600; std::abs(v) > 1; v = Picker_Glide_Step(v))
        speeds.push_back(v);
    EXPECT_EQ(speeds, (std::vector<int>{-600, -333, -185, -102, -56, -31, -17, -9, -5, -2}));
    struct Left {
        int left, speed, strip, view, expected;
    };
    // The strip moves by speed only while its left is below 0 and its right edge is beyond the
    // view. From -499 the edge is at 601, so one step may overshoot to -549; a further call would
    // return 600 - 1100 = -500.
    const Left cases[] = {
        {0, -50, 1100, 600, 0},      // at the start it stays
        {40, -50, 1100, 600, 0},     // pulled right: back to 0
        {-100, -50, 1100, 600, -150},
        {-499, -50, 1100, 600, -549}, // its end still past the view's right edge
        {-500, -50, 1100, 600, -500}, // its end in: the last full position
        {-900, 30, 1100, 600, -500},
        {-10, -50, 440, 600, -(440 - 600)}, // narrower than the view
    };
    for (const Left& c : cases)
        EXPECT_EQ(Picker_Strip_Left(c.left, c.speed, c.strip, c.view), c.expected) << c.left << " " << c.speed;
}

} // namespace
