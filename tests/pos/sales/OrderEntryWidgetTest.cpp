/*
 * Drives the item grid, the order lines list and the options panel through clicks and signals,
 * then checks the state of the list's logic. One test hands the tapped category and item index
 * from the grid to the list; the other opens the panel from a selected line's request and lets the
 * panel's signal carry the answer back. Both build their widgets on the shared ctx, whose item
 * tree must be loaded first.
 */
#include "OrderLinesFixture.h"
#include "PropertySelectorLogic.h"
#include "TavloPreferences.h"
#include "TouchGlide.h"
#include "UCItemSelector.h"
#include "UCOrderDetail.h"
#include "UCPropertySelector.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

// The order window's pieces wired as the window wires them: the item grid chooses, the lines
// list adds, the options panel answers the list.
namespace {

class OrderEntryWidgetTest : public OrderLinesTest
{
protected:
    void SetUp() override
    {
        OrderLinesTest::SetUp();
        // A skip in the base SetUp ends only that function, so it has to be checked again here
        // before ctx is used.
        if (IsSkipped())
            return;
        ModuleItemTree::Load_Settings s;
        s.Draw_Buttons = true;
        s.Profile = &ctx->Profile;
        ctx->Tree = ModuleItemTree::Load_Item_Tree(ctx->db(), s);
        // The interval is set through a static call and outlives the test object, which is why
        // TearDown puts -1 back.
        TouchGlide::Set_Interval_For_Tests(0);
    }
    void TearDown() override
    {
        TouchGlide::Set_Interval_For_Tests(-1);
        OrderLinesTest::TearDown();
    }
};

TEST_P(OrderEntryWidgetTest, GridTapThenQuickAddAddsALine)
{
    UCItemSelector grid(*ctx);
    grid.resize(300, 240);
    grid.show();
    UCOrderDetail detail(*ctx);
    detail.resize(402, 600);
    detail.show();
    detail.SetStatus(0, true);
    // The window keeps the tapped item; its quick-add button adds it.
    int current[2] = {-1, -1};
    QObject::connect(&grid, &UCItemSelector::ItemSelected, [&](int c, int i) {
        current[0] = c;
        current[1] = i;
    });
    grid.Set_Category(cat(11));
    // Item 1 of the category stands at column 0, row 1 of a grid two rows high.
    const int tapped = ctx->Tree.Categories[size_t(cat(11))].Items[1].Sequence;
    // Two rows share 240 pixels, so y = 150 lies in the lower one, which starts at 120.
    QTest::mouseClick(&grid, Qt::LeftButton, {}, QPoint(30, 150));
    ASSERT_EQ(current[0], cat(11));
    ASSERT_EQ(current[1], 1);
    detail.AddToOrderList(current[0], current[1], 1, 1);
    ASSERT_EQ(detail.logic().Line_Count(), 1);
    EXPECT_EQ(detail.logic().lines()[0].Item.Sequence, tapped);
    EXPECT_EQ(detail.PiecesCount(), 1);
    EXPECT_TRUE(TouchGlide::Run_Until_For_Tests([&] { return !detail.isGliding(); }));
}

TEST_P(OrderEntryWidgetTest, UygulaUpdatesTheSelectedLine)
{
    ctx->Current_Operator = TavloPreferences::Operator_Logged_On(ctx->db(), 1, true);
    UCOrderDetail detail(*ctx);
    detail.resize(402, 600);
    detail.show();
    detail.SetStatus(0, true);
    detail.AddToOrderList(cat(10), idx(10), 1, 1);
    ASSERT_EQ(detail.logic().Line_Count(), 1);
    EXPECT_TRUE(TouchGlide::Run_Until_For_Tests([&] { return !detail.isGliding(); }));
    // A copy, so it still holds the unedited line after the panel's answer has changed the list.
    const ModuleOrderHandler::Order_Line before = detail.logic().lines()[0];

    UCPropertySelector panel(*ctx);
    panel.resize(1000, 600);
    panel.show();
    QObject::connect(&panel, &UCPropertySelector::Receive_IProperties, &detail,
                     qOverload<const OptionsPanelResult&>(&UCOrderDetail::Receive_IProperties));
    // The list asks the window for the panel on its selected line.
    detail.logic().Select_Line(0);
    const auto request = detail.logic().Open_Options_For_Line();
    ASSERT_TRUE(request);
    panel.Set_Item(request->Category_Index, request->Item_Index, request->Unit_Price, request->Discount_Amount,
                   request->Discount_Ratio, request->Option_Flags, request->Qty_1, request->Qty_2);
    // "Acılı" and "Peynirli", two pieces.
    const int rows = PropertySelectorLogic::Rows_For(panel.listRect().height());
    for (int option : {1, 2})
        QTest::mouseClick(&panel, Qt::LeftButton, {},
                          panel.listRect().topLeft() +
                              PropertySelectorLogic::Option_Position(option, rows, panel.scrollOffset()) +
                              QPoint(20, 20));
    panel.quantityBox()->setText(QStringLiteral("2"));
    // The connection above is the only way from the panel to the list, so the checks below also
    // prove the signal arrived.
    panel.SetOperation(true); // "Uygula"

    ASSERT_EQ(detail.logic().Line_Count(), 1);
    const ModuleOrderHandler::Order_Line& line = detail.logic().lines()[0];
    EXPECT_EQ(line.Option_Flags, (std::vector<bool>{false, true, true}));
    EXPECT_FLOAT_EQ(line.Qty_2, 2);
    // The line is updated in place: an unchanged count with the old identifier rules out a remove
    // followed by an add.
    EXPECT_EQ(line.Unique_Identifier, before.Unique_Identifier);
    // The same line priced by the shared rule: (price + 1.50 + 2) × 2.
    ModuleOrderHandler::Order_Line expected = before;
    expected.Option_Flags = {false, true, true};
    expected.Qty_2 = 2;
    ModuleOrderHandler::Calculate_Order_Line(expected, ctx->Profile);
    EXPECT_EQ(line.Gross_Amount, expected.Gross_Amount);
    EXPECT_GT(line.Gross_Amount, before.Gross_Amount);
    EXPECT_EQ(detail.GrandTotal(), line.Gross_Amount);

    // "Vazgeç" changes nothing.
    const Money kept = line.Gross_Amount;
    // These flags differ from the line's {false, true, true}, so a cancel that still sent its
    // answer would show up in the last check.
    panel.Set_Item(request->Category_Index, request->Item_Index, request->Unit_Price, request->Discount_Amount,
                   request->Discount_Ratio, {true, false, false}, request->Qty_1, request->Qty_2);
    panel.SetOperation(false);
    EXPECT_EQ(detail.logic().lines()[0].Gross_Amount, kept);
    EXPECT_EQ(detail.logic().lines()[0].Option_Flags, (std::vector<bool>{false, true, true}));
}

// TEST_P bodies run only for an instantiated suite, so a new fixture needs such a line of its own.
ORDOLIN_ENGINE_TESTS(OrderEntryWidgetTest);

} // namespace
