/*
 * Drives the order list and the split bill panel through real mouse events on top of stored or
 * added order lines, then reads their logic, totals and button states. Touches are aimed with
 * Row_Point, which assumes the list rests at its top offset unless told otherwise. Adding a line,
 * swiping and flashing all keep isGliding true for a while, so tests run the event loop until it
 * turns false before they measure the offset or the picture. The split panel tests build on the
 * same fixture and move lines between a left and a right list, which share nothing with the
 * database until the split is applied.
 */
#include "MoneyOf.h"
#include "OrderLinesFixture.h"
#include "TouchGlide.h"
#include "UCOrderDetail.h"
#include "UCSeperateOrder.h"
#include "UCWButton.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using ModuleOrderHandler::Order_Line;

namespace {

// The list area's point of row i, left or right of the tick column.
QPoint Row_Point(int row, bool tickColumn = false, int offset = 16)
{
    // Rows are 60 pixels high, and 20 pixels down lies well inside the row. The x of 350 hits the
    // tick column, 100 the text.
    return QPoint(tickColumn ? 350 : 100, OrderDetailLayout::kListTop + offset + row * 60 + 20);
}

class OrderDetailWidgetTest : public OrderLinesTest
{
protected:
    void SetUp() override
    {
        OrderLinesTest::SetUp();
        if (IsSkipped())
            return;
        TouchGlide::Set_Interval_For_Tests(0);
    }
    void TearDown() override
    {
        // Both resets run even for a skipped test. The clock must go as well, since one test gives
        // it a lambda that refers to its own local variable.
        TouchGlide::Set_Interval_For_Tests(-1);
        TouchClock::Set_For_Tests({});
        OrderLinesTest::TearDown();
    }
};

// The order window's grid tap and its quick-add box both reach the list.
TEST_P(OrderDetailWidgetTest, GridTapThenQuickAddAddsALine)
{
    for (bool merge : {false, true}) {
        SCOPED_TRACE(merge);
        ctx->POS.Merge_Order_Items = merge;
        UCOrderDetail detail(*ctx);
        detail.resize(402, 600);
        detail.show();
        detail.SetStatus(0, true);
        QSignalSpy totals(&detail, &UCOrderDetail::TotalsChanged);
        // The same item comes in three times, twice plain and once with an option. With merging
        // the two plain ones share a line, so 2 lines remain instead of 3, while pieces and total
        // stay the same: 10.00 + 10.00 + 11.50 = 31.50.
        detail.AddToOrderList(cat(10), idx(10), 1, 1); // the grid's tap
        EXPECT_TRUE(detail.AddByShortCut(cat(10), idx(10), QStringLiteral("PZ")));
        EXPECT_TRUE(detail.AddByShortCut(cat(10), idx(10), QStringLiteral("PZ A")));
        EXPECT_EQ(detail.logic().Line_Count(), merge ? 2 : 3);
        EXPECT_EQ(detail.GrandTotal(), M("31.50"));
        EXPECT_EQ(detail.PiecesCount(), 3);
        EXPECT_GE(totals.count(), 3);
        EXPECT_TRUE(detail.Changed());
        // A wrong code adds nothing (no shell: the message is not shown).
        EXPECT_FALSE(detail.AddByShortCut(cat(10), idx(10), QStringLiteral("PZ Q")));
        EXPECT_EQ(detail.PiecesCount(), 3);
        EXPECT_TRUE(TouchGlide::Run_Until_For_Tests([&] { return !detail.isGliding(); })); // the flash ends
    }
}

TEST_P(OrderDetailWidgetTest, TimerPostedDuringAGlideFiresBeforeItEnds)
{
    // Declared before detail, so it outlives the widget that reads the clock.
    qint64 now = 1000;
    TouchClock::Set_For_Tests([&] { return now; });
    UCOrderDetail detail(*ctx);
    detail.resize(402, 600);
    detail.show();
    detail.SetStatus(0, true);
    for (int i = 0; i < 30; ++i)
        detail.AddToOrderList(cat(11), idx(11), 1, 1);
    ASSERT_TRUE(TouchGlide::Run_Until_For_Tests([&] { return !detail.isGliding(); }));
    detail.Load_Order_Detail(0, true); // nothing stored: back to the top with no lines
    for (int i = 0; i < 30; ++i)
        detail.AddToOrderList(cat(11), idx(11), 1, 1);
    ASSERT_TRUE(TouchGlide::Run_Until_For_Tests([&] { return !detail.isGliding(); }));
    // Read only after the glide has ended; while lines are being added the offset may still be
    // moving.
    const int start = detail.scrollOffset();
    // A quick upward swipe of 100 pixels in 100 ms.
    QSignalSpy selected(&detail, &UCOrderDetail::LineSelected);
    const QPoint from(100, 300);
    QTest::mousePress(&detail, Qt::LeftButton, {}, from);
    // The time passes before the move and the release, which makes the swipe last 100 ms.
    now += 100;
    QTest::mouseMove(&detail, from - QPoint(0, 100));
    QTest::mouseRelease(&detail, Qt::LeftButton, {}, from - QPoint(0, 100));
    ASSERT_TRUE(detail.isGliding());
    bool fired = false, firedWhileGliding = false;
    QTimer::singleShot(0, [&] {
        fired = true;
        firedWhileGliding = detail.isGliding();
    });
    // One turn of the event loop gives the posted timer its turn; then the glide runs out.
    QCoreApplication::processEvents();
    ASSERT_TRUE(TouchGlide::Run_Until_For_Tests([&] { return !detail.isGliding(); }));
    EXPECT_TRUE(fired);
    EXPECT_TRUE(firedWhileGliding);
    // The drag itself accounts for 100 pixels; anything beyond that comes from the glide.
    EXPECT_LT(detail.scrollOffset(), start - 100);
    EXPECT_GE(detail.scrollOffset(), OrderDetailLayout::Lowest_Offset(30));
    EXPECT_EQ(selected.count(), 1); // the touched line, once the glide ended
    // Swiping down from anywhere never leaves the first row lower than 16.
    for (int i = 0; i < 6; ++i) {
        // Each swipe goes 300 pixels down in 50 ms, and its glide is run out before the next
        // press. Six of them are enough to bring the list back to the top.
        QTest::mousePress(&detail, Qt::LeftButton, {}, QPoint(100, 100));
        now += 50;
        QTest::mouseMove(&detail, QPoint(100, 400));
        QTest::mouseRelease(&detail, Qt::LeftButton, {}, QPoint(100, 400));
        ASSERT_TRUE(TouchGlide::Run_Until_For_Tests([&] { return !detail.isGliding(); }));
        EXPECT_LE(detail.scrollOffset(), 16);
    }
    EXPECT_EQ(detail.scrollOffset(), 16);
}

TEST_P(OrderDetailWidgetTest, TicksAreAndedIntoTheRow)
{
    UCOrderDetail detail(*ctx);
    detail.resize(402, 600);
    detail.show();
    detail.SetStatus(0, true);
    detail.AddToOrderList(cat(10), idx(10), 1, 1);
    ASSERT_TRUE(TouchGlide::Run_Until_For_Tests([&] { return !detail.isGliding(); }));
    // A touch in the tick column marks the line for SelectedTotal; other tests touch the text to
    // select the line itself.
    QTest::mouseClick(&detail, Qt::LeftButton, {}, Row_Point(0, true));
    ASSERT_TRUE(detail.logic().lines()[0].Selected);
    EXPECT_EQ(detail.SelectedTotal(), M("10.00"));
    // The tick square is white: ANDed into the selected row's grey box it leaves the grey.
    const QRgb under = detail.listImage().pixel(351, 16 + 15);
    EXPECT_EQ(under, qRgb(240, 240, 240));
    // Hidden buttons draw no ticks.
    detail.HideButtons();
    EXPECT_TRUE(detail.buttonsHidden());
    EXPECT_FALSE(detail.button(0)->isVisible());
}

TEST_P(OrderDetailWidgetTest, ButtonsFollowTheSelectedLine)
{
    // The trailing 5 is the only difference between the two lines, and it is what keeps all six
    // buttons disabled for the first.
    storedLine(9, 1, 10, 1, "10.00", 5);
    storedLine(9, 2, 10, 1, "10.00");
    UCOrderDetail detail(*ctx);
    detail.resize(402, 600);
    detail.show();
    detail.Load_Order_Detail(9, true);
    detail.SetStatus(0, true);
    QSignalSpy selected(&detail, &UCOrderDetail::LineSelected);
    QTest::mouseClick(&detail, Qt::LeftButton, {}, Row_Point(0));
    ASSERT_EQ(selected.count(), 1);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(detail.button(i)->isDisabledFlag()) << i;
    QTest::mouseClick(&detail, Qt::LeftButton, {}, Row_Point(1));
    for (int i = 0; i < 6; ++i)
        EXPECT_FALSE(detail.button(i)->isDisabledFlag()) << i;
    QTest::mouseClick(detail.button(0), Qt::LeftButton, {}, QPoint(5, 5)); // "+1 Adet"
    EXPECT_EQ(detail.logic().lines()[1].Qty_2, 2);
    // The first line's 10.00 still counts in the total, next to 2 * 10.00 for the second.
    EXPECT_EQ(detail.GrandTotal(), M("30.00"));
    EXPECT_TRUE(detail.Changed());
    // A disabled list selects nothing.
    detail.Disable();
    QTest::mouseClick(&detail, Qt::LeftButton, {}, Row_Point(1));
    EXPECT_EQ(detail.logic().selected(), -1);
}

// ---- Split bill panel ---------------------------------------------------------------------------

class SplitPanelTest : public OrderDetailWidgetTest
{
protected:
    void SetUp() override
    {
        OrderDetailWidgetTest::SetUp();
        // The return in the base SetUp leaves only that method, so the skip has to be tested again
        // here before the database is used.
        if (IsSkipped())
            return;
        storedLine(50, 1, 10, 3, "30.00");          // PIZZA, count 3
        storedLine(50, 2, 13, 1, "75.00", 0, 0.75f); // PEYNIR, 0.75 kg
        storedLine(50, 3, 11, 1, "20.00", 0, 2);     // KEBAP, portion 2
        panel = std::make_unique<UCSeperateOrder>(*ctx);
        panel->show();
        panel->Initialize_Component(50, 0, true);
    }
    void TearDown() override
    {
        // The panel holds on to the context it was built with, so it goes before the base class
        // takes the fixture down.
        panel.reset();
        OrderDetailWidgetTest::TearDown();
    }
    void pick(UCOrderDetail* list, int row) { QTest::mouseClick(list, Qt::LeftButton, {}, Row_Point(row)); }
    void press(UCWButton* b) { QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(5, 5)); }
    // The index is not checked, so a test asserts Line_Count first. The reference should not be
    // kept across a move, which changes the lines.
    const Order_Line& left(int i) { return panel->left()->logic().lines()[size_t(i)]; }
    const Order_Line& right(int i) { return panel->right()->logic().lines()[size_t(i)]; }

    std::unique_ptr<UCSeperateOrder> panel;
};

TEST_P(SplitPanelTest, Moves)
{
    struct Case {
        const char* name;
        int row;
        int button;
        std::vector<float> leftCounts;  // PIZZA, PEYNIR, KEBAP that stay, by count
        int rightSequence;
        float rightQty1, rightQty2;
    };
    // Button 0 moves one piece and button 1 the whole line. One piece of the count of 3 leaves 2
    // behind, whereas a line of count 1 disappears from the left and takes its portion or weight
    // along in Qty_1.
    const Case cases[] = {
        {"one piece of count 3", 0, 0, {2, 1, 1}, 10, 1, 1},
        {"the line of count 3", 0, 1, {1, 1}, 10, 1, 3},
        {"one piece of count 1 (portion 2)", 2, 0, {3, 1}, 11, 2, 1},
        {"one piece of 0.75 kg", 1, 0, {3, 1}, 13, 0.75f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reloads the stored order, so each case starts from the same three lines. It relies on
        // moves not being stored, which the last check confirms.
        panel->Initialize_Component(50, 0, true);
        EXPECT_TRUE(panel->moveButton(c.button)->isDisabledFlag());
        EXPECT_TRUE(panel->applyButton()->isDisabledFlag());
        pick(panel->left(), c.row);
        // A line picked on the left enables only the two buttons that move to the right.
        EXPECT_FALSE(panel->moveButton(0)->isDisabledFlag());
        EXPECT_FALSE(panel->moveButton(1)->isDisabledFlag());
        EXPECT_TRUE(panel->moveButton(2)->isDisabledFlag());
        EXPECT_TRUE(panel->moveButton(3)->isDisabledFlag());
        press(panel->moveButton(c.button));
        ASSERT_EQ(panel->left()->logic().Line_Count(), int(c.leftCounts.size()));
        for (size_t i = 0; i < c.leftCounts.size(); ++i)
            EXPECT_EQ(left(int(i)).Qty_2, c.leftCounts[i]) << i;
        ASSERT_EQ(panel->right()->logic().Line_Count(), 1);
        EXPECT_EQ(right(0).Item.Sequence, c.rightSequence);
        EXPECT_EQ(right(0).Qty_1, c.rightQty1);
        EXPECT_EQ(right(0).Qty_2, c.rightQty2);
        EXPECT_FALSE(panel->applyButton()->isDisabledFlag());
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = 50")), 3); // nothing stored
}

TEST_P(SplitPanelTest, MovingTheOnlyRightLineBackDisablesApply)
{
    pick(panel->left(), 1);
    press(panel->moveButton(0)); // the 0.75 kg piece
    ASSERT_EQ(panel->right()->logic().Line_Count(), 1);
    pick(panel->right(), 0);
    EXPECT_TRUE(panel->moveButton(0)->isDisabledFlag());
    EXPECT_FALSE(panel->moveButton(3)->isDisabledFlag());
    press(panel->moveButton(3));
    EXPECT_EQ(panel->right()->logic().Line_Count(), 0);
    EXPECT_TRUE(panel->applyButton()->isDisabledFlag());
    ASSERT_EQ(panel->left()->logic().Line_Count(), 3);
    // The returned line is appended at the end, at index 2, and not put back in its old place at
    // index 1.
    EXPECT_EQ(left(2).Item.Sequence, 13);
    EXPECT_EQ(left(2).Qty_1, 0.75f); // back with its weight
}

// Pieces moved one after another never outnumber the line.
TEST_P(SplitPanelTest, RepeatedPieceMovesStopWithTheLine)
{
    ctx->POS.Merge_Order_Items = true;
    pick(panel->left(), 0);
    // Five presses on a count of 3: three move a piece, the last two find the button disabled. The
    // line is picked only once, so the selection has to survive each move.
    for (int i = 0; i < 5; ++i)
        press(panel->moveButton(0));
    EXPECT_EQ(panel->left()->logic().Line_Count(), 2);
    ASSERT_EQ(panel->right()->logic().Line_Count(), 1);
    EXPECT_EQ(right(0).Qty_2, 3);
    EXPECT_EQ(panel->right()->GrandTotal(), M("30.00"));
    EXPECT_TRUE(panel->moveButton(0)->isDisabledFlag());
}

// A weight stored as the till's buttons store it (1 and the weight in the count) moves with its
// weight: one piece of 0,75 kg is the 0,75 kg, one piece of 1,5 kg is 1 kg and leaves 0,5 kg.
TEST_P(SplitPanelTest, AWeightMovesWithItsWeight)
{
    ctx->Profile.Units[3].Has_Buttons = true;
    // Here the weight is in the count, Qty_2, and Qty_1 is 1, the reverse of the 0.75 kg line in
    // the fixture. A piece is then at most 1: of 0.75 all goes, of 1.5 one goes and 0.5 stays.
    struct Case {
        const char* name;
        float weight;
        float moved;
        std::vector<float> left; // the weight left, none when the line moved whole
    };
    const Case cases[] = {{"0,75 kg", 0.75f, 0.75f, {}}, {"1,5 kg", 1.5f, 1, {0.5f}}};
    int order = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new order number for each case keeps the lines apart, so the panel loads exactly one.
        storedLine(++order, 1, 13, c.weight, "10.00");
        panel->Initialize_Component(order, 0, true);
        pick(panel->left(), 0);
        press(panel->moveButton(0));
        ASSERT_EQ(panel->right()->logic().Line_Count(), 1);
        EXPECT_EQ(right(0).Qty_1, 1);
        EXPECT_EQ(right(0).Qty_2, c.moved);
        ASSERT_EQ(panel->left()->logic().Line_Count(), int(c.left.size()));
        for (size_t i = 0; i < c.left.size(); ++i)
            EXPECT_EQ(left(int(i)).Qty_2, c.left[i]);
    }
}

TEST_P(SplitPanelTest, ApplyAndCancelRaiseTheOneEvent)
{
    QSignalSpy closed(panel.get(), &UCSeperateOrder::Closed);
    press(panel->applyButton()); // disabled: nothing
    EXPECT_EQ(closed.count(), 0);
    press(panel->cancelButton());
    EXPECT_EQ(closed.count(), 1);
    // Cancelling raises the signal but leaves the panel usable, so the same one can go on to
    // apply.
    pick(panel->left(), 0);
    press(panel->moveButton(1));
    press(panel->applyButton());
    EXPECT_EQ(closed.count(), 2);
}

TEST_P(SplitPanelTest, PaidLinesStayWhereTheyAre)
{
    storedLine(51, 1, 10, 2, "20.00", 5);
    panel->Initialize_Component(51, 0, true);
    // The touch on the line must not enable any move, neither by piece nor whole.
    pick(panel->left(), 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(panel->moveButton(i)->isDisabledFlag()) << i;
}

ORDOLIN_ENGINE_TESTS(OrderDetailWidgetTest);
// Needs its own line although the fixture is derived: parameterized tests are instantiated per
// suite and are not inherited.
ORDOLIN_ENGINE_TESTS(SplitPanelTest);

} // namespace
