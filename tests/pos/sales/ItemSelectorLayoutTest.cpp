#include "ItemSearchText.h"
#include "ItemSelectorLayout.h"

#include <gtest/gtest.h>

namespace L = ItemSelectorLayout;

namespace {

TEST(ItemSearchText, BarcodesFlagsWordsAndQuantities)
{
    const QString weighed = QStringLiteral("29"), counted = QStringLiteral("28");
    struct Case {
        const char* text;
        int kind;
        const char* word;
        const char* quantityText;
        float quantity;
    } cases[] = {
        {"KOLA 2", -1, "KOLA", "", 0},
        {" KOLA", -1, "", "", 0},               // a leading blank: the empty word
        {"", -1, "", "", 0},
        {"4006381333931", 0, "4006381333931", "1", 1},
        {"4006381333932", -1, "4006381333932", "", 0}, // wrong check digit
        {"96385074", 0, "96385074", "1", 1},          // EAN-8
        {"96385075", -1, "96385075", "", 0},
        {"8690000000050", 0, "8690000000050", "1", 1}, // weighted sum a multiple of 10: check digit 0
        {"2900123004504", 1, "00123", "00450", 450},   // weighed item, 450 g
        {"2800123004507", 2, "00123", "00450", 450},   // counted item
        {"290012300A452", 1, "00123", "00A45", 0},     // quantity that is no number
        {"AB000000", 0, "AB000000", "1", 1},           // letters count 0 and happen to pass
        {"29ABCDE5", 1, "ABCDE", "5", 5},              // an 8-character weighed code
        {"123456789012", -1, "123456789012", "", 0},   // 12 characters: no barcode
        {"4006381333931 ", -1, "4006381333931", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ItemSearchText::Parsed p = ItemSearchText::Parse(QString::fromUtf8(c.text), weighed, counted);
        EXPECT_EQ(p.Kind, c.kind);
        EXPECT_EQ(p.Word, QString::fromUtf8(c.word));
        EXPECT_EQ(p.Quantity_Text, QString::fromUtf8(c.quantityText));
        EXPECT_EQ(p.Quantity, c.quantity);
    }
    // The counted-item flag is tried first; flags are the settings', not fixed.
    EXPECT_EQ(ItemSearchText::Parse(QStringLiteral("2900123004504"), weighed, weighed).Kind, 2);
    EXPECT_EQ(ItemSearchText::Parse(QStringLiteral("2900123004504"), QStringLiteral("21"), counted).Kind, 0);
}

TEST(ItemSelectorLayout, StripPressAndMove)
{
    EXPECT_EQ(L::Strip_Button_X(0, -8), 8);
    EXPECT_EQ(L::Strip_Button_X(3, 100), 236);
    EXPECT_FALSE(L::Strip_Button_Shows(-112, 500));
    EXPECT_TRUE(L::Strip_Button_Shows(-111, 500));
    EXPECT_FALSE(L::Strip_Button_Shows(500, 500));
    struct Press {
        int offset, x, index;
    } presses[] = {{-8, 0, 0}, {-8, 111, 0}, {-8, 112, 1}, {100, 20, 1}, {-8, 1000, 8}};
    for (const Press& p : presses)
        EXPECT_EQ(L::Strip_Index_At(p.offset, p.x), p.index) << p.offset << " " << p.x;
    struct Move {
        int offset, lastX, x, newOffset, direction;
    } moves[] = {{100, 50, 30, 120, -1}, {100, 30, 50, 80, 1}, {100, 40, 40, 100, 0}, {0, 10, 100, -8, 1}};
    for (const Move& m : moves) {
        const L::Drag d = L::Strip_Move(m.offset, m.lastX, m.x);
        EXPECT_EQ(d.offset, m.newOffset);
        EXPECT_EQ(d.direction, m.direction);
    }
}

// Runs a glide to its end: the offset it stops at and the number of redraws.
template <typename StepFn>
std::pair<int, int> Run_Glide(int speed, int offset, StepFn step)
{
    int steps = 0;
    for (bool more = true; more; ++steps) {
        const L::Glide g = step(speed, offset);
        speed = g.speed;
        offset = g.offset;
        more = g.more;
    }
    return {offset, steps};
}

TEST(ItemSelectorLayout, StripGlideBounds)
{
    EXPECT_EQ(L::Strip_Glide_Speed(1), 30);
    EXPECT_FALSE(L::Strip_Glides(L::Strip_Glide_Speed(0)));
    // One step: 30 / 1.05 = 28.57, its whole part.
    const L::Glide first = L::Strip_Glide(-30, 100);
    EXPECT_EQ(first.speed, -28);
    EXPECT_EQ(first.offset, 128);
    EXPECT_TRUE(first.more);
    // Both ways the speed falls to 3 in 22 redraws, 307 pixels in all; rightwards it stops at rest.
    EXPECT_EQ(Run_Glide(-30, 100, L::Strip_Glide), std::make_pair(407, 22));
    EXPECT_EQ(Run_Glide(30, 1000, L::Strip_Glide), std::make_pair(693, 22));
    EXPECT_EQ(Run_Glide(30, 50, L::Strip_Glide).first, -8);
    const L::Glide clamped = L::Strip_Glide(30, 0);
    EXPECT_EQ(clamped.offset, -8);
    EXPECT_FALSE(clamped.more);

    EXPECT_EQ(L::Strip_Scroll_Limit(1), 0);
    EXPECT_EQ(L::Strip_Scroll_Limit(10), 1350);
    struct Settle {
        int offset, limit, width, kept;
    } settles[] = {
        {-20, 1350, 500, -8}, {400, 1350, 500, 400}, {900, 1350, 500, 850}, {200, 300, 500, -8}, {-8, 0, 500, -8}};
    for (const Settle& s : settles)
        EXPECT_EQ(L::Strip_Settle(s.offset, s.limit, s.width), s.kept) << s.offset << " " << s.limit;
}

TEST(ItemSelectorLayout, GridShapePositionsAndPresses)
{
    struct Fit {
        int w, h, rows, columns;
    } fits[] = {{300, 240, 2, 2}, {123, 113, 1, 1}, {0, 0, 1, 1}, {620, 342, 3, 5}};
    for (const Fit& f : fits) {
        const L::Shape s = L::Grid_Fit(f.w, f.h);
        EXPECT_EQ(s.rows, f.rows);
        EXPECT_EQ(s.columns, f.columns);
    }
    // Column by column.
    EXPECT_EQ(L::Grid_Item_Position(0, 2, -8), QPoint(12, 10));
    EXPECT_EQ(L::Grid_Item_Position(1, 2, -8), QPoint(12, 124));
    EXPECT_EQ(L::Grid_Item_Position(4, 2, 72), QPoint(180, 10));
    EXPECT_TRUE(L::Grid_Press_Taken(239, 2));
    EXPECT_FALSE(L::Grid_Press_Taken(240, 2));
    struct Press {
        int x, y, rows, offset, index;
    } presses[] = {{30, 150, 2, -8, 1}, {130, 20, 2, -8, 2}, {0, 0, 2, -8, 0}, {200, 20, 2, 72, 4},
                   {30, 230, 2, -8, 2}}; // below the last row but above rows x 120: the next column's first
    for (const Press& p : presses)
        EXPECT_EQ(L::Grid_Index_At(p.x, p.y, p.rows, p.offset), p.index) << p.x << "," << p.y;
}

TEST(ItemSelectorLayout, GridDragAndGlideBounds)
{
    // Within 20 pixels of the touch-down nothing scrolls.
    struct Move {
        int offset, downX, lastX, x, newOffset, direction;
    } moves[] = {{-8, 100, 100, 81, -8, 0},
                 {-8, 100, 81, 80, -7, -1},
                 {50, 100, 110, 120, 40, 1},
                 {50, 100, 119, 119, 50, 0}};
    for (const Move& m : moves) {
        const L::Drag d = L::Grid_Move(m.offset, m.downX, m.lastX, m.x);
        EXPECT_EQ(d.offset, m.newOffset) << m.x;
        EXPECT_EQ(d.direction, m.direction) << m.x;
    }
    struct Speed {
        int direction;
        qint64 heldMs;
        int speed;
    } speeds[] = {{-1, 500, -20}, {1, 100, 100}, {1, 0, 1}, {1, 10000, 1}, {0, 100, 0}, {1, 400, 25}};
    for (const Speed& s : speeds)
        EXPECT_EQ(L::Grid_Glide_Speed(s.direction, s.heldMs), s.speed) << s.heldMs;
    EXPECT_FALSE(L::Grid_Glides(1));
    EXPECT_TRUE(L::Grid_Glides(-2));

    const L::Glide first = L::Grid_Glide(-100, 0, 1000, 300);
    EXPECT_EQ(first.speed, -83);
    EXPECT_EQ(first.offset, 83);
    EXPECT_TRUE(first.more);
    // Past the rest position: back to it, the glide ends.
    const L::Glide rest = L::Grid_Glide(100, 0, 1000, 300);
    EXPECT_EQ(rest.offset, -8);
    EXPECT_FALSE(rest.more);
    // Past the previous release's limit: that limit less the width.
    const L::Glide far = L::Grid_Glide(-100, 950, 1000, 300);
    EXPECT_EQ(far.offset, 700);
    EXPECT_FALSE(far.more);
    // Before the first release the limit is 0.
    EXPECT_EQ(L::Grid_Glide(-100, 0, 0, 300).offset, -300);
    const auto leftward = Run_Glide(-100, 0, [](int v, int o) { return L::Grid_Glide(v, o, 100000, 300); });
    EXPECT_GT(leftward.first, 0);
    EXPECT_GT(leftward.second, 5);
}

TEST(ItemSelectorLayout, GridLimitsAndSettling)
{
    // Five items on two rows use three columns.
    EXPECT_EQ(L::Grid_Scroll_Limit(5, 2), 372);
    EXPECT_EQ(L::Grid_Scroll_Limit(4, 2), 248);
    EXPECT_EQ(L::Grid_Scroll_Limit(0, 2), 0);
    const L::Shape twoByTwo{2, 2};
    struct Settle {
        int offset, items, limit, width, kept;
    } settles[] = {
        {252, 5, 372, 300, 72},  // the third column shows: 248 - 72 + 4 + 118 < 300
        {40, 5, 372, 300, 40},
        {-30, 5, 372, 300, -8},
        {-7, 3, 248, 300, -8},   // a list that fits goes back to rest
        {-8, 3, 248, 300, -8},
        {100, 0, 0, 300, -8},
    };
    for (const Settle& s : settles)
        EXPECT_EQ(L::Grid_Settle(s.offset, s.items, twoByTwo, s.limit, s.width), s.kept) << s.offset;
    EXPECT_EQ(L::Blink_Next(0), 1);
    EXPECT_EQ(L::Blink_Next(999999), 1000000);
    EXPECT_EQ(L::Blink_Next(1000000), 0);
    EXPECT_EQ(L::Blink_Picture(1), 2);
    EXPECT_EQ(L::Blink_Picture(2), 1);
}

} // namespace
