/*
 * Checks how an order's list of lines merges, prices, reorders, locks, saves and reloads what is
 * on it. Lines reach the list as a till would send them, through add, AddByShortCut or
 * Receive_IProperties, or as rows written by storedLine and then loaded. The results are read back
 * through line, Line_Count and the totals. Tests built on a table run their cases on one shared
 * list, so each case first discards or loads an order to drop what the case before it left.
 */
#include "MoneyOf.h"
#include "OrderLinesFixture.h"
#include "OrderLinesLogic.h"

#include <gtest/gtest.h>
#include <functional>
#include <set>

using ModuleOrderHandler::Order_Line;

namespace {

// Adds the list under test to the base fixture. The list is built on the base's ctx, so it is
// created after the base has set up and destroyed before the base tears down.
class OrderLinesLogicTest : public OrderLinesTest
{
public:
    void SetUp() override
    {
        OrderLinesTest::SetUp();
        // A skip raised in the base SetUp returns only from that function. Without this check the
        // code would go on to dereference ctx and build a list for a test that will not run.
        if (IsSkipped())
            return;
        list = std::make_unique<OrderLinesLogic>(*ctx);
        // The clock stands still at noon on 4 March 2024, so nothing that depends on the time can
        // vary with the hour the tests run.
        list->Set_Clock([] { return QDateTime(QDate(2024, 3, 4), QTime(12, 0)); });
        list->SetStatus(0, true);
    }
    void TearDown() override
    {
        // The list must go while ctx still exists. TearDown also runs after a skipped SetUp; the
        // pointer is then empty and reset does nothing.
        list.reset();
        OrderLinesTest::TearDown();
    }
    // Adds an item by its sequence alone, looking up its category and index. Quantity comes before
    // portion: add(11, 1, 2) is one piece of portion 2.
    void add(int sequence, float quantity = 1, float portion = 1)
    {
        list->AddToOrderList(cat(sequence), idx(sequence), quantity, portion);
    }
    // The index is not checked. The vector also holds the empty record at its end, so
    // line(Line_Count()) reads that record and not an order line; tests assert the count first.
    const Order_Line& line(int i) { return list->lines()[size_t(i)]; }
    // Ticks line i as a finger does: a press right of x 300, then the release.
    void tick(int i)
    {
        list->Press(350, 16 + i * 60 + 20, 16);
        list->Apply_Tick();
        // Totals are worked out again after the tick, so a test can read SelectedTotal at once.
        list->CalculateTotals();
    }

    std::unique_ptr<OrderLinesLogic> list;
};

// Raises one line, then a second that is equal or differs in one respect. Either the second folds
// into the first, giving one line with count 2, or it stands alone, giving two lines with the last
// at count 1.
TEST_P(OrderLinesLogicTest, Merging)
{
    struct Case {
        const char* name;
        bool merge;
        std::function<void(OrderLinesLogicTest&)> first, second;
        // Ticks and saves the first line before the second is added. That gives it status 5, and a
        // locked line must not take up further pieces.
        bool lockFirst;
        int lines;
        float lastCount;
    };
    auto pizza = [](OrderLinesLogicTest& t) { t.add(10); };
    auto pizzaHot = [](OrderLinesLogicTest& t) { t.list->AddByShortCut(t.cat(10), t.idx(10), QStringLiteral("PZ A")); };
    auto pizzaDiscounted = [](OrderLinesLogicTest& t) {
        // Receive_IProperties changes the selected line if there is one. With the selection
        // cleared it has to raise a new line, which is what this case is about.
        t.list->Clear_Selection();
        t.list->Receive_IProperties(false, {false, false, false}, t.cat(10), t.idx(10), 1, 1, Money(), M("1.00"), 0);
    };
    auto kebap = [](float portion) { return [portion](OrderLinesLogicTest& t) { t.add(11, 1, portion); }; };
    auto pasta = [](OrderLinesLogicTest& t) { t.add(12, 1, 1); };
    // Each row that expects two lines differs from a merging one in a single respect: the setting,
    // the options, the lock, the discount, the portion or the unit. Options count by their flags,
    // however they were entered. Item 12 stays apart even when both additions are identical.
    const Case cases[] = {
        {"same item and options", true, pizza, pizza, false, 1, 2},
        {"merging off", false, pizza, pizza, false, 2, 1},
        {"other options", true, pizza, pizzaHot, false, 2, 1},
        {"same options by short-cut", true, pizzaHot, pizzaHot, false, 1, 2},
        {"locked line", true, pizza, pizza, true, 2, 1},
        {"given discount amount", true, pizza, pizzaDiscounted, false, 2, 1},
        {"same portion", true, kebap(2), kebap(2), false, 1, 2},
        {"other portion", true, kebap(2), kebap(1), false, 2, 1},
        {"unit without buttons", true, pasta, pasta, false, 2, 1},
    };
    int order = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->Discard_Order_Detail();
        // The setting changes while the list already exists, so the list has to read it when a
        // line is added and not once at construction.
        ctx->POS.Merge_Order_Items = c.merge;
        c.first(*this);
        const qint32 firstId = line(0).Unique_Identifier;
        if (c.lockFirst) {
            tick(0);
            // The number is raised before use, so a saved case never writes into an order another
            // case has used.
            list->Save_Selections(++order);
            ASSERT_EQ(line(0).Detail_Status, 5);
        }
        c.second(*this);
        ASSERT_EQ(list->Line_Count(), c.lines);
        EXPECT_EQ(list->lines().size(), size_t(c.lines + 1)); // the empty record stays last
        EXPECT_EQ(list->lines().back().Line_No, 0);
        const Order_Line& last = line(c.lines - 1);
        EXPECT_EQ(last.Qty_2, c.lastCount);
        // The line touched last is selected: index 0 after a merge, index 1 when a second line was
        // raised.
        EXPECT_EQ(list->selected(), c.lines - 1);
        EXPECT_TRUE(list->Changed);
        // A merged line is the first one raised and keeps its identifier; another line has its own.
        if (c.lines == 1)
            EXPECT_EQ(last.Unique_Identifier, firstId);
        else
            EXPECT_NE(last.Unique_Identifier, firstId);
        EXPECT_NE(last.Unique_Identifier, 0);
    }
}

// A merge has to price the whole line again: three pieces at 10.00 give one line of 30.00. Raising
// only the count would leave 10.00.
TEST_P(OrderLinesLogicTest, MergedLineIsPricedForItsCount)
{
    ctx->POS.Merge_Order_Items = true;
    add(10);
    add(10);
    add(10);
    ASSERT_EQ(list->Line_Count(), 1);
    EXPECT_EQ(line(0).Qty_2, 3);
    EXPECT_EQ(line(0).Gross_Amount, M("30.00"));
    EXPECT_EQ(list->GrandTotal(), M("30.00"));
    EXPECT_EQ(list->PiecesCount(), 3);
}

// Runs the line buttons where they have least room: count 1, first line, last line, only line. The
// numbers are 0 for one more, 1 for one less, 2 for up, 3 for down and 5 for delete.
TEST_P(OrderLinesLogicTest, ButtonsAtTheEdges)
{
    struct Case {
        const char* name;
        int lines;
        int select;
        int button;
        int expectSelected;
        std::vector<int> expectOrder; // item sequences after the action
        std::vector<float> expectCounts;
    };
    const Case cases[] = {
        {"-1 Adet at 1 stays 1", 1, 0, 1, 0, {10}, {1}},
        {"+1 Adet", 1, 0, 0, 0, {10}, {2}},
        {"Üste Taşı on the first line", 2, 0, 2, 0, {10, 11}, {1, 1}},
        {"Alta Taşı on the last line", 2, 1, 3, 1, {10, 11}, {1, 1}},
        {"Alta Taşı on the first line", 2, 0, 3, 1, {11, 10}, {1, 1}},
        {"Üste Taşı on the last line", 2, 1, 2, 0, {11, 10}, {1, 1}},
        {"Satır Sil on the only line", 1, 0, 5, -1, {}, {}},
        {"Satır Sil on the first of two", 2, 0, 5, -1, {11}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->Discard_Order_Detail();
        add(10);
        if (c.lines > 1)
            add(11, 1, 1);
        list->Select_Line(c.select);
        // Adding lines has already set Changed. It is cleared here so that the check below sees
        // only the button's effect; the flag is expected even where the button altered nothing, as
        // with one less at count 1.
        list->Changed = false;
        list->Button_Action(c.button);
        EXPECT_TRUE(list->Changed);
        EXPECT_EQ(list->selected(), c.expectSelected);
        ASSERT_EQ(list->Line_Count(), int(c.expectOrder.size()));
        for (size_t i = 0; i < c.expectOrder.size(); ++i) {
            EXPECT_EQ(line(int(i)).Item.Sequence, c.expectOrder[i]);
            EXPECT_EQ(line(int(i)).Qty_2, c.expectCounts[i]);
        }
        EXPECT_EQ(list->lines().back().Line_No, 0);
        if (c.button == 5 && c.lines == 2) {
            EXPECT_EQ(line(0).Line_No, 2); // the others keep their numbers
        }
    }
}

TEST_P(OrderLinesLogicTest, LockedLinesCannotBeChangedMovedDeletedOrTicked)
{
    storedLine(7, 1, 10, 2, "20.00", 5);
    storedLine(7, 2, 11, 1, "10.00");
    list->Load_Order_Detail(7, true);
    ASSERT_EQ(list->Line_Count(), 2);
    EXPECT_EQ(list->Select_Line(0), (std::array<bool, 6>{false, false, false, false, false, false}));
    EXPECT_EQ(list->Select_Line(1), (std::array<bool, 6>{true, true, true, true, true, true}));
    list->Select_Line(0);
    // Button 2, which moves up, could show nothing here because the locked line is already first.
    for (int button : {0, 1, 3, 5}) {
        list->Select_Line(0);
        // The button is called although Select_Line has just returned false for all six flags. The
        // refusal must therefore come from Button_Action itself and not only from a caller that
        // heeds the flags.
        list->Button_Action(button);
        EXPECT_EQ(list->Line_Count(), 2);
        EXPECT_EQ(line(0).Item.Sequence, 10);
        EXPECT_EQ(line(0).Qty_2, 2);
    }
    EXPECT_FALSE(list->Open_Options_For_Line().has_value());
    // A tap right of x 300 on the locked line sets Changed but does not tick it.
    list->Changed = false;
    tick(0);
    EXPECT_TRUE(list->Changed);
    EXPECT_FALSE(line(0).Selected);
    EXPECT_EQ(list->SelectedTotal(), Money());
    // The open line ticks and unticks; left of x 300 nothing is ticked.
    tick(1);
    EXPECT_TRUE(line(1).Selected);
    EXPECT_EQ(list->SelectedTotal(), line(1).Gross_Amount);
    list->Press(299, 16 + 60 + 20, 16);
    list->Apply_Tick();
    EXPECT_TRUE(line(1).Selected);
    tick(1);
    EXPECT_FALSE(line(1).Selected);
}

// A unit of quick buttons over a range (pieces, or a weight as PEYNİR's here) keeps the line's
// amount in its count, whether a button, a scale's barcode or a counting barcode gave it: the
// scanned amount is not lost. The list shows the amount under "Mikt." and counts a weighed
// line as one piece.
TEST_P(OrderLinesLogicTest, AnAmountFromAButtonOrABarcodeIsTheLinesAmount)
{
    // The unit's format decides how many decimals are shown: 0.25 becomes "0,250" with "#0.000",
    // while 3 stays "3" with "#0".
    ctx->Profile.Units[3].Has_Buttons = true;
    ctx->Profile.Units[3].FORMAT = QStringLiteral("#0.000");
    ctx->Profile.Units[0].FORMAT = QStringLiteral("#0");
    struct Case {
        const char* name;
        int item;
        float quantity, portion;
        // A button passes its amount as quantity with portion 1; a barcode passes it as portion
        // with quantity 1. This flag marks the second form, so that 0.75 still ends up in Qty_2
        // and Qty_1 stays 1.
        bool scanned;
        float qty2;
        const char* shown;
        int pieces;
    };
    const Case cases[] = {
        {"250 g button", 13, 0.25f, 1, false, 0.25f, "0,250", 1},
        {"750 g from the scale", 13, 1, 0.75f, true, 0.75f, "0,750", 1},
        {"three pieces' button", 10, 3, 1, false, 3, "3", 3},
        {"three pieces from a counting barcode", 10, 1, 3, true, 3, "3", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        list->Discard_Order_Detail();
        list->AddToOrderList(cat(c.item), idx(c.item), c.quantity, c.portion, c.scanned);
        ASSERT_EQ(list->Line_Count(), 1);
        EXPECT_FLOAT_EQ(line(0).Qty_1, 1);
        EXPECT_FLOAT_EQ(line(0).Qty_2, c.qty2);
        EXPECT_FLOAT_EQ(line(0).Effective_Qty, c.qty2);
        const OrderQuantities::Shown_Columns shown = list->Quantity_Texts(line(0));
        // With the amount held in the count, the portion is 1 and its column stays blank.
        EXPECT_EQ(shown.Portion, QString());
        EXPECT_EQ(shown.Quantity, QString::fromUtf8(c.shown));
        EXPECT_EQ(list->PiecesCount(), c.pieces);
    }
}

TEST_P(OrderLinesLogicTest, PiecesCountRoundsAfterEveryLine)
{
    struct Case {
        std::vector<float> counts;
        int pieces;
    };
    // Each addition rounds half to even: 0.5 -> 0, 0 + 0.5 -> 0, 0 + 1 -> 1.
    const Case cases[] = {{{0.5f, 0.5f, 1}, 1}, {{1.5f}, 2}, {{0.5f, 1.5f}, 2}, {{2.5f}, 2}, {{1, 2, 3}, 6}, {{}, 0}};
    int order = 20;
    for (const Case& c : cases) {
        ++order;
        for (size_t i = 0; i < c.counts.size(); ++i)
            storedLine(order, int(i) + 1, 12, c.counts[i], "5.00");
        // The last case stores no rows, so an order without lines must load with a count and a
        // total of zero.
        list->Load_Order_Detail(order, false);
        EXPECT_EQ(list->PiecesCount(), c.pieces) << order;
        // The orders are loaded as not editable, so each line keeps its stored 5.00 whatever its
        // count: three lines make 15.00, even with counts of 0.5, 0.5 and 1.
        EXPECT_EQ(list->GrandTotal(), M("5.00") * double(c.counts.size()));
    }
}

// The words after the item's code pick its options. Extra spaces are ignored, case matters and the
// order typed does not: the flags follow the item's own order B, A, P, so "P B" gives true, false,
// true. One unknown word refuses the whole entry, and the message names only the unknown ones.
TEST_P(OrderLinesLogicTest, ShortCuts)
{
    const QString wrongA = QStringLiteral("Hatalı özellik kodu : \"a\"\r\nÜrün özellik tanımları içince bu "
                                          "kısayol(lar) bulunamadı!\r\nKullanılabilir özellikler :\"B\", \"A\", \"P\"");
    struct Case {
        const char* text;
        bool added;
        std::vector<bool> flags;
        QString message;
    };
    const Case cases[] = {
        {"PZ", true, {false, false, false}, {}},
        {"PZ A", true, {false, true, false}, {}},
        {"PZ  P   B ", true, {true, false, true}, {}},
        {"PZ a", false, {}, wrongA},
        {"PZ A X Y", false, {},
         QStringLiteral("Hatalı özellik kodu : \"X\", \"Y\"\r\nÜrün özellik tanımları içince bu kısayol(lar) "
                        "bulunamadı!\r\nKullanılabilir özellikler :\"B\", \"A\", \"P\"")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        list->Discard_Order_Detail();
        const auto r = list->AddByShortCut(cat(10), idx(10), QString::fromUtf8(c.text));
        EXPECT_EQ(r.Added, c.added);
        EXPECT_EQ(r.Message, c.message);
        ASSERT_EQ(list->Line_Count(), c.added ? 1 : 0);
        if (c.added) {
            EXPECT_EQ(line(0).Option_Flags, c.flags);
            EXPECT_EQ(line(0).Qty_2, 1);
        }
    }
    // An item without short-cut options lists none.
    const auto r = list->AddByShortCut(cat(11), idx(11), QStringLiteral("KB Z"));
    EXPECT_FALSE(r.Added);
    EXPECT_TRUE(r.Message.endsWith(QStringLiteral("Kullanılabilir özellikler :")));
}

// A list used again for another order prices by that order's own flag.
TEST_P(OrderLinesLogicTest, ReusedListPricesByTheLoadedOrdersFlag)
{
    storedLine(1, 1, 10, 2, "99.00");      // open: priced again to 2 x 10.00
    storedLine(2, 1, 10, 2, "77.00", 8);   // closed: keeps what it was stored with
    struct Step {
        int order;
        bool editable;
        Money gross;
    };
    // The two orders alternate so that each load follows one with the other flag. A flag left over
    // from the load before would show up, for instance as the stored 99.00 for order 1.
    const Step steps[] = {{1, true, M("20.00")}, {2, false, M("77.00")}, {1, true, M("20.00")}, {2, false, M("77.00")}};
    for (const Step& s : steps) {
        list->Load_Order_Detail(s.order, s.editable);
        ASSERT_EQ(list->Line_Count(), 1);
        EXPECT_EQ(line(0).Gross_Amount, s.gross) << s.order;
        EXPECT_EQ(list->GrandTotal(), s.gross);
        // Loading is not an edit: it leaves Changed off and nothing selected.
        EXPECT_FALSE(list->Changed);
        EXPECT_EQ(list->selected(), -1);
    }
}

TEST_P(OrderLinesLogicTest, SavedLinesComeBackWithDistinctIdentifiers)
{
    // Thirty separate lines are needed. With Merge_Order_Items on, repeats of an item would fold
    // together and the counts below would fail.
    for (int i = 0; i < 30; ++i)
        add(i % 2 ? 10 : 11, 1, 1);
    std::set<qint32> ids;
    for (int i = 0; i < list->Line_Count(); ++i)
        ids.insert(line(i).Unique_Identifier);
    // A set drops duplicates, so a size of 30 proves that the identifiers differ.
    EXPECT_EQ(ids.size(), 30u);
    EXPECT_EQ(ids.count(0), 0u);
    const auto totals = list->Save_Order_Detail(40);
    EXPECT_FALSE(list->Changed);
    EXPECT_EQ(totals.Grand, list->GrandTotal());
    // Taken before the reload, which replaces the lines and the totals worked out from them.
    const Money grand = list->GrandTotal();
    list->Load_Order_Detail(40, true);
    ASSERT_EQ(list->Line_Count(), 30);
    std::set<qint32> loaded;
    for (int i = 0; i < 30; ++i)
        loaded.insert(line(i).Unique_Identifier);
    EXPECT_EQ(loaded, ids);
    EXPECT_EQ(list->GrandTotal(), grand);
    // Paying the ticked lines locks them in the store.
    tick(0);
    tick(2);
    list->Save_Selections(40);
    // Read from the table itself, so this proves the lock was stored and not merely set in memory.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = 40 AND ORD_Detail_Status = 5")), 2);
    EXPECT_EQ(list->SelectedTotal(), Money());
}

// The steps build on one another: request, cancel, accept, edit, then further items. Each relies
// on the lines and the selection left by the step before.
TEST_P(OrderLinesLogicTest, OptionsPanel)
{
    // With this on, AddToOrderList may return a request for the options panel and add nothing. The
    // line then comes only with Receive_IProperties.
    ctx->POS.Auto_Open_Properties = true;
    treeItem(10).Properties[1].PreSelected = true;
    // An item with options asks for the panel with its preselected options.
    auto request = list->AddToOrderList(cat(10), idx(10), 1, 1);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->Option_Flags, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(request->Unit_Price, M("10.00"));
    EXPECT_EQ(list->Line_Count(), 0);
    // Cancelled: nothing changes.
    list->Receive_IProperties(true, {}, cat(10), idx(10), 1, 1, Money(), Money(), 0);
    EXPECT_TRUE(list->optionsCancelled());
    EXPECT_EQ(list->Line_Count(), 0);
    // Accepted: the line with the chosen options, priced: 10.00 + 10 % + 1.50.
    list->Receive_IProperties(false, {true, true, false}, cat(10), idx(10), 2, 1, Money(), Money(), 0);
    EXPECT_FALSE(list->optionsCancelled());
    ASSERT_EQ(list->Line_Count(), 1);
    EXPECT_EQ(line(0).Option_Flags, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(line(0).Qty_2, 2);
    // One piece costs 10.00 + 1.00 + 1.50 = 12.50, and two make 25.00.
    EXPECT_EQ(line(0).Gross_Amount, M("25.00"));
    EXPECT_EQ(OrderLinesLogic::Options_Text(line(0)), QStringLiteral("Büyük | Acılı"));
    // Editing the selected line: count 3 at a given price 12.00, the options as given.
    const auto edit = list->Open_Options_For_Line();
    ASSERT_TRUE(edit.has_value());
    EXPECT_EQ(edit->Qty_2, 2);
    // The accepted line is still selected, so this changes it and adds no second one. The given
    // price replaces the item's own: 3 x 12.00 = 36.00.
    list->Receive_IProperties(false, {false, false, false}, cat(10), idx(10), 3, 1, M("12.00"), Money(), 0);
    ASSERT_EQ(list->Line_Count(), 1);
    EXPECT_EQ(line(0).Qty_2, 3);
    EXPECT_EQ(line(0).Gross_Amount, M("36.00"));
    // A portion item without options and with buttons is added at once, at its portion's price.
    list->Clear_Selection();
    EXPECT_FALSE(list->AddToOrderList(cat(11), idx(11), 1, 1).has_value());
    EXPECT_EQ(line(1).Gross_Amount, M("20.00")); // portion 1 is the list's second value
    // A unit without buttons opens the panel; its price is the portion's rank of the list.
    request = list->AddToOrderList(cat(12), idx(12), 1, 2);
    ASSERT_TRUE(request.has_value());
    EXPECT_EQ(request->Unit_Price, M("20.00"));
    EXPECT_EQ(request->Qty_1, 2);
}

TEST_P(OrderLinesLogicTest, WeighedAndDiscountedLines)
{
    add(13, 1, 0.75f);
    ASSERT_EQ(list->Line_Count(), 1);
    // Added without the scanned flag, the weight stays in the portion and the count is 1; the
    // price follows the weight all the same.
    EXPECT_EQ(line(0).Qty_1, 0.75f);
    EXPECT_EQ(line(0).Qty_2, 1);
    EXPECT_EQ(line(0).Gross_Amount, M("75.00"));
    list->SetDiscount(12.5f); // whole percent, ties to even
    EXPECT_EQ(list->discountRatio(), 12);
    add(10);
    // The ratio set on the list is taken over by a line added afterwards.
    EXPECT_EQ(line(1).Discount_Ratio, 12);
    EXPECT_EQ(OrderLinesLogic::Line_Remarks(line(1)), QStringLiteral("-%12  "));
    list->Clear_Selection();
    list->Receive_IProperties(false, {false, false, false}, cat(10), idx(10), 1, 1, Money(), M("1.50"), 0);
    EXPECT_EQ(OrderLinesLogic::Line_Remarks(line(2)), QStringLiteral("-(1,50)  "));
    // VAT index 2 prices every line with the item's second ratio.
    list->SetVatIndex(2, true);
    EXPECT_EQ(line(1).VAT_Ratio, 18.0f);
}

// TEST_P only defines tests; they run once the suite is instantiated with parameters, which is
// this macro's part. A new TEST_P suite needs its own entry.
ORDOLIN_ENGINE_TESTS(OrderLinesLogicTest);

} // namespace
