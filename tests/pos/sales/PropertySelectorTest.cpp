/*
 * Checks the options panel of an order line in two stages: first the plain functions of
 * PropertySelectorLogic, fed from tables of cases, then the UCPropertySelector widget on a
 * database filled by the fixture. In the widget tests Set_Item hands over a line's values, taps
 * flip options and send the flags out through ExportPropertiesSet, and SetOperation ends the edit
 * with a result through Receive_IProperties, or with none when the quantity can't be taken. The
 * operator must be logged on and the item tree loaded before a panel gets its item. Clock and
 * glide interval are replaced for the whole process, so the tests set them back.
 */
#include "ModuleOrderHandler.h"
#include "PropertySelectorLogic.h"
#include "MoneyOf.h"
#include "SalesFixture.h"
#include "TavloPreferences.h"
#include "TouchGlide.h"
#include "UCPropertySelector.h"
#include "UCWButton.h"

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace PropertySelectorLogic;

namespace {

// The procedure picks the effect: 1 adds an amount, 2 takes one off, 3 adds a percentage and 4
// takes one off; 0 changes nothing. An option with the default empty group excludes no other
// option.
ModuleItemTree::Tree_Property Prop(const char* name, int procedure, float value, const char* group = "",
                                   bool preselected = false)
{
    ModuleItemTree::Tree_Property p;
    p.Description = QString::fromUtf8(name);
    p.Procedure = quint8(procedure);
    p.Price_Or_Ratio = value;
    p.Group = QString::fromUtf8(group);
    p.PreSelected = preselected;
    return p;
}

// One digit per option, in list order, so a failed comparison prints the whole selection: the
// second of two chosen gives "01".
std::string Chosen(const std::vector<Option_Entry>& options)
{
    std::string s;
    for (const Option_Entry& o : options)
        s += o.Chosen ? '1' : '0';
    return s;
}

// Written like Chosen, so the caller's flags can be held against the options on show. The length
// counts too: an empty array gives "" and not a row of zeros.
std::string Flags(const std::vector<bool>& flags)
{
    std::string s;
    for (bool f : flags)
        s += f ? '1' : '0';
    return s;
}

// ---- Option effects -----------------------------------------------------------------------------

TEST(PropertySelectorLogic, EffectAmountsFloorPercentsToCents)
{
    // The cut to whole cents is made before the sign is set: 15 % off 10.55 is 158.25 cents and
    // gives -1.58, where flooring the negative number would give -1.59.
    struct Case {
        int procedure;
        float value;
        const char* price;
        const char* effect;
    } cases[] = {
        {1, 2.5f, "10", "2.50"},
        {2, 1.5f, "10", "-1.50"},
        {1, 2.3f, "10", "2.30"},       // the single is read to four decimals first
        {3, 15, "10.55", "1.58"},      // 158.25 -> 158 cents
        {4, 15, "10.55", "-1.58"},
        {3, 10, "9.99", "0.99"},       // 99.9 -> 99
        {3, 33, "3.03", "0.99"},       // 99.99 -> 99, where rounding would give 1.00
        {3, 12.5f, "8", "1.00"},
        {3, 0.5f, "1.99", "0.00"},
        {3, 10, "0", "0.00"},
        {0, 5, "10", "0.00"},
        {7, 5, "10", "0.00"},          // an unknown effect does nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(Effect_Amount(quint8(c.procedure), c.value, M(c.price)), M(c.effect))
            << c.procedure << " " << c.value << " " << c.price;
}

TEST(PropertySelectorLogic, EffectTexts)
{
    ModuleItemTree::Tree_Item item;
    item.Properties = {Prop("Peynir", 1, 2.5f), Prop("Sade", 2, 1), Prop("Büyük", 3, 10), Prop("Küçük", 4, 15),
                       Prop("Not", 0, 0)};
    // The price of 15.55 makes both percentages fall between cents: 10 % is 155.5 cents and reads
    // 1,55, while 15 % is 233.25 cents and reads 2,33.
    const auto options = Build_Options(item, M("15.55"), {});
    const char* expected[] = {"+ 2,50 TL", "- 1,00 TL", "+ %10   (+1,55 TL)", "- %15   (-2,33 TL)", ""};
    // Stops the test here on a wrong count, because the loop uses the same index for the expected
    // texts and would read past them.
    ASSERT_EQ(options.size(), 5u);
    for (size_t i = 0; i < options.size(); ++i)
        EXPECT_EQ(Effect_Text(options[i], QStringLiteral("TL")).toStdString(), expected[i]) << i;
}

// ---- Choosing -----------------------------------------------------------------------------------

TEST(PropertySelectorLogic, GroupsExcludeEachOther)
{
    ModuleItemTree::Tree_Item item;
    // Positions matter in the cases below: 0 and 1 share "Boy", 3 and 4 share "Sos", 2 stands
    // alone, and 1 is the preselected one.
    item.Properties = {Prop("Küçük", 0, 0, "Boy"), Prop("Büyük", 0, 0, "Boy", true), Prop("Acılı", 0, 0),
                       Prop("Ketçap", 0, 0, "Sos"), Prop("Mayonez", 0, 0, "Sos")};
    // Two results are compared because they can differ: "shown" is the state of the options on the
    // panel, "handedBack" the caller's array, which keeps the length it was given with.
    struct Case {
        const char* name;
        std::vector<bool> given;
        std::vector<int> taps;
        const char* shown;
        const char* handedBack;
    } cases[] = {
        {"preselected without a given array", {}, {}, "01000", ""},
        {"the given flags win over preselection", {true, false, false, false, false}, {}, "10000", "10000"},
        {"choosing the second of a group un-chooses the first", {false, true, false, false, false}, {0}, "10000", "10000"},
        {"tapping the chosen one leaves the group empty", {false, true, false, false, false}, {1}, "00000", "00000"},
        {"an option without a group is free", {false, false, false, false, false}, {2, 3, 0}, "10110", "10110"},
        {"groups are apart", {false, false, false, false, false}, {3, 4, 0}, "10001", "10001"},
        {"a tap past the list changes nothing", {false, false, false, false, false}, {5, -1}, "00000", "00000"},
        // Options past the given array keep their preselection on show; their taps are not reported.
        {"a shorter array", {false, false}, {3, 1}, "01010", "01"},
    };
    for (const Case& c : cases) {
        auto options = Build_Options(item, M("10"), c.given);
        // A copy that carries over from tap to tap, as the options do. With the taps 3, 4, 0 the
        // second tap has to clear what the first one set, which leaves 10001.
        std::vector<bool> selection = c.given;
        for (int tap : c.taps)
            Toggle_Option(options, tap, selection);
        EXPECT_EQ(Chosen(options), c.shown) << c.name;
        EXPECT_EQ(Flags(selection), c.handedBack) << c.name;
    }
}

// ---- Boxes --------------------------------------------------------------------------------------

TEST(PropertySelectorLogic, AcceptReadsTheBoxes)
{
    // In the rows with "kept" set, the expected numbers after it are fillers, since the loop moves
    // on before comparing them. In the others a discount ends up as an amount or as a ratio: "2,5"
    // gives 2.50 and ratio 0, "10%" gives amount 0 and ratio 10. Half a percent goes to the even
    // number, so 12,5 becomes 12 while 12,6 becomes 13.
    struct Case {
        const char* name;
        bool buttons;
        const char* quantity;
        const char* price;
        const char* discount;
        bool kept; // the panel stays open
        float resultQuantity;
        float resultPortion;
        const char* unitPrice;
        const char* discountAmount;
        int ratio;
    } cases[] = {
        {"comma as point, percent as ratio", true, "1,5", "12,50", "10%", false, 1.5f, 2, "12.50", "0", 10},
        {"amount discount", true, "2", "12.5", "2,5", false, 2, 2, "12.50", "2.50", 0},
        {"letters in the discount", true, "2", "12", "abc", false, 2, 2, "12", "0", 0},
        {"letters with a percent", true, "2", "12", "%abc", false, 2, 2, "12", "0", 0},
        {"percent anywhere, rounded to even", true, "2", "12", "12,5 %", false, 2, 2, "12", "0", 12},
        {"percent rounded", true, "2", "12", "%12,6", false, 2, 2, "12", "0", 13},
        {"letters in the price", true, "2", "on iki", "0", false, 2, 2, "0", "0", 0},
        {"blanks around", true, " 3 ", " 7,25 ", " 1 ", false, 3, 2, "7.25", "1", 0},
        {"zero quantity is taken", true, "0", "5", "0", false, 0, 2, "5", "0", 0},
        {"measured unit: portion 1", false, "1,25", "5", "0,00", false, 1.25f, 1, "5", "0", 0},
        {"negative quantity", true, "-1", "5", "0", true, 0, 0, "0", "0", 0},
        {"letters in the quantity", true, "bir", "5", "0", true, 0, 0, "0", "0", 0},
        {"empty quantity", false, "", "5", "0", true, 0, 0, "0", "0", 0},
        {"two points", true, "1,5,1", "5", "0", true, 0, 0, "0", "0", 0},
    };
    for (const Case& c : cases) {
        Shown_Line shown;
        shown.Category_Index = 2;
        shown.Item_Index = 7;
        shown.Selection = {true, false};
        // A unit with buttons keeps this portion in the result; a measured unit gets portion 1
        // instead, with the typed number as its quantity.
        shown.Portion = 2;
        // No row types 9, so a result that took the quantity from the shown line and not from the
        // box would fail.
        shown.Quantity = 9;
        shown.Unit_Has_Buttons = c.buttons;
        const auto r = Accept(shown, QString::fromUtf8(c.quantity), QString::fromUtf8(c.price),
                              QString::fromUtf8(c.discount));
        // An empty result is the sign that the panel stays open. A quantity that is negative,
        // empty or unreadable causes it, while an unreadable price or discount counts as 0 and
        // lets the result through.
        ASSERT_EQ(!r.has_value(), c.kept) << c.name;
        if (!r)
            continue;
        EXPECT_FALSE(r->Cancelled) << c.name;
        EXPECT_EQ(Flags(r->Option_Flags), "10") << c.name;
        EXPECT_EQ(r->Category_Index, 2) << c.name;
        EXPECT_EQ(r->Item_Index, 7) << c.name;
        EXPECT_FLOAT_EQ(r->Quantity, c.resultQuantity) << c.name;
        EXPECT_FLOAT_EQ(r->Portion, c.resultPortion) << c.name;
        EXPECT_EQ(r->Unit_Price, M(c.unitPrice)) << c.name;
        EXPECT_EQ(r->Discount_Amount, M(c.discountAmount)) << c.name;
        EXPECT_EQ(r->Discount_Ratio, c.ratio) << c.name;
    }
}

// The quantity of 3 doesn't come back, the flags do. A receiver must therefore look at Cancelled
// before it uses any of the numbers.
TEST(PropertySelectorLogic, CancelHandsBackOnlyTheFlags)
{
    Shown_Line shown;
    shown.Selection = {false, true};
    shown.Quantity = 3;
    const OptionsPanelResult r = Cancel(shown);
    EXPECT_TRUE(r.Cancelled);
    EXPECT_EQ(Flags(r.Option_Flags), "01");
    EXPECT_EQ(r.Quantity, 0);
}

TEST(PropertySelectorLogic, BoxTextsReadBackUnchanged)
{
    ModuleLocalization::Localization profile = Sales_Profile();
    // Three decimals make the unit's own format visible: a portion of 1.25 has to read 1,250.
    profile.Units[2].FORMAT = QStringLiteral("#0.000");
    // Units 0 and 1 write the quantity into the box, units 2 and 9 the portion: quantity 4 with
    // portion 1.25 in unit 2 gives 1,250, and the 4 doesn't appear.
    struct Case {
        int unit;
        float quantity;
        float portion;
        const char* text;
    } quantities[] = {
        {0, 2, 1, "2"}, {0, 1.5f, 1, "1,5"}, {1, 3, 0.5f, "3"}, {2, 4, 1.25f, "1,250"}, {9, 4, 2, "2,000"},
    };
    for (const Case& c : quantities)
        EXPECT_EQ(Quantity_Text(profile, c.unit, c.quantity, c.portion).toStdString(), c.text) << c.unit;

    // A ratio is written with its percent sign, and without one the amount is written with two
    // decimals, so 1.005 reads 1,01. The sign is what lets Accept tell the two apart later.
    struct Money_Case {
        const char* discount;
        int ratio;
        const char* text;
    } discounts[] = {{"0", 10, "10%"}, {"2.5", 0, "2,50"}, {"0", 0, "0,00"}, {"1.005", 0, "1,01"}};
    for (const Money_Case& c : discounts)
        EXPECT_EQ(Discount_Text(M(c.discount), c.ratio).toStdString(), c.text) << c.text;
    // No separator for the thousands, since the text has to be readable as a number again.
    EXPECT_EQ(Price_Text(M("1234.5")).toStdString(), "1234,50");

    // What the panel writes, it reads back.
    Shown_Line shown;
    shown.Unit_Has_Buttons = true;
    for (const char* price : {"0", "7.25", "1234.5", "0.01"}) {
        // The quantity must be a valid one, or there would be no result to compare. The same
        // amount goes through both boxes, with ratio 0 so that the discount is written as money.
        const auto r = Accept(shown, QStringLiteral("1"), Price_Text(M(price)), Discount_Text(M(price), 0));
        ASSERT_TRUE(r);
        EXPECT_EQ(r->Unit_Price, M(price));
        EXPECT_EQ(r->Discount_Amount, M(price));
    }
    const auto r = Accept(shown, QStringLiteral("1"), Price_Text(M("5")), Discount_Text(Money(), 15));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Discount_Ratio, 15);
}

// ---- Geometry and glide ---------------------------------------------------------------------------

TEST(PropertySelectorLogic, ListGeometry)
{
    // With the price panel the list ends at x 680 and the panel takes 690 to 1000. Without it the
    // list runs to 996, which leaves the same 4 pixels free on both sides.
    EXPECT_EQ(List_Rect(1000, 600, true), QRect(4, 84, 676, 430));
    EXPECT_EQ(List_Rect(1000, 600, false), QRect(4, 84, 992, 430));
    EXPECT_EQ(Price_Panel_Rect(QRect(4, 84, 676, 430)), QRect(690, 82, 310, 432));
    // Rows are 54 apart: seven need 378 pixels, an eighth would need 432.
    EXPECT_EQ(Rows_For(430), 7);
    EXPECT_EQ(Rows_For(54), 1); // too low for a row: still one

    // Options fill a column from top to bottom before the next one starts, with columns 254 apart.
    // Index 7 in three rows is column 2, row 1: x is 2 × 254 - 100 = 408 and y is 54.
    struct Place {
        int index, rows, offset;
        QPoint at;
    } places[] = {{0, 3, 0, {0, 0}}, {2, 3, 0, {0, 108}}, {3, 3, 0, {254, 0}}, {7, 3, -100, {408, 54}}};
    for (const Place& p : places)
        EXPECT_EQ(Option_Position(p.index, p.rows, p.offset), p.at) << p.index;

    // The limits are not symmetrical: a row is dropped at the top once it lies a full 54 pixels
    // above the list, at the bottom already when fewer than 5 pixels of the height remain.
    struct Visible {
        int y, height;
        bool drawn;
    } visible[] = {{-54, 200, false}, {-53, 200, true}, {195, 200, true}, {196, 200, false}};
    for (const Visible& v : visible)
        EXPECT_EQ(Option_Visible(v.y, v.height), v.drawn) << v.y;

    // The offset is taken off the point first: x 10 at offset -254 is 264 in the list, so column 1
    // and index 3. A column begins to answer two pixels before its drawn left edge, at 252 and not
    // 254. An index at or past the count gives -1.
    struct Hit {
        QPoint at;
        int offset, rows, count, index;
    } hits[] = {
        {{10, 10}, 0, 3, 8, 0},  {{10, 60}, 0, 3, 8, 1},   {{260, 10}, 0, 3, 8, 3},  {{251, 10}, 0, 3, 8, 0},
        {{252, 10}, 0, 3, 8, 3}, {{10, 10}, -254, 3, 8, 3}, {{520, 120}, 0, 3, 8, -1}, // 8 is past the last
        {{10, 170}, 0, 3, 8, 3}, // below the last row the count runs on into the next column
    };
    for (const Hit& h : hits)
        EXPECT_EQ(Option_At(h.at, h.offset, h.rows, h.count), h.index) << h.at.x() << "," << h.at.y();
}

TEST(PropertySelectorLogic, DragAndGlide)
{
    // Last_X follows the pointer even while the threshold holds the list still. The move from 90
    // to 80 therefore shifts it by 10 and not 20, and at 40 the offset is -50 after 60 pixels of
    // travel.
    Drag_State drag;
    drag.Down = {100, 10};
    drag.Last_X = 100;
    int offset = 0;
    Drag_Move(drag, 90, offset); // within the threshold: no move
    EXPECT_EQ(offset, 0);
    EXPECT_EQ(drag.Direction, 0);
    EXPECT_FALSE(Is_Swipe(drag));
    Drag_Move(drag, 80, offset);
    EXPECT_EQ(offset, -10);
    EXPECT_EQ(drag.Direction, -1);
    EXPECT_FALSE(Is_Swipe(drag)); // exactly 20 moves the list but is still a tap
    Drag_Move(drag, 40, offset);
    EXPECT_EQ(offset, -50);
    EXPECT_TRUE(Is_Swipe(drag));

    // The speed is 12000 divided by the milliseconds, cut to a whole number: 5000 ms gives 2.4 and
    // so 2. At 0 ms there is nothing to divide by and the speed is 1 in the drag's direction;
    // without a direction it is 0.
    struct Speed {
        int direction;
        qint64 ms;
        int speed;
    } speeds[] = {{-1, 0, -1}, {1, 0, 1}, {-1, 100, -120}, {1, 1000, 12}, {1, 5000, 2}, {0, 100, 0}};
    for (const Speed& s : speeds)
        EXPECT_EQ(Glide_Speed(s.direction, s.ms), s.speed) << s.direction << " " << s.ms;

    // A fling left glides until the speed falls to 1, and ends.
    int speed = -120, at = -50, steps = 0;
    // Glide_Step changes speed and offset in place, and its false return is the only way out of
    // this loop.
    while (Glide_Step(speed, at))
        ++steps;
    EXPECT_EQ(std::abs(speed), 1);
    EXPECT_LT(at, -50 - 500);
    EXPECT_LT(steps, 60);
    // A fling right stops at the first option.
    speed = 120;
    // Offset 0 puts the first option at the left edge. At speed 120 a start from -30 would run
    // past it, so the step has to hold the offset at 0 and end the glide.
    at = -30;
    while (Glide_Step(speed, at)) {
    }
    EXPECT_EQ(at, 0);
    // -2 ends too: cut toward zero.
    speed = -2;
    at = -10;
    EXPECT_FALSE(Glide_Step(speed, at));
    EXPECT_EQ(speed, -1);
    // The last step still moves the list, by the speed after the cut: -10 plus -1.
    EXPECT_EQ(at, -11);
}

// ---- On the point of sale's database ---------------------------------------------------------------

class PropertySelectorTest : public SalesTest
{
protected:
    // A skip in the base SetUp returns only from that function, so it is asked for again here
    // before the database is touched. The item tree is loaded last because it is read from the
    // rows written above it.
    void SetUp() override
    {
        SalesTest::SetUp();
        if (IsSkipped())
            return;
        category(QStringLiteral(".002"), QStringLiteral("B"));
        // This item is index 0 of the category and the one below index 1; the tests address them
        // by these places in Set_Item.
        item({.sequence = 10, .code = QStringLiteral("PIZZA"), .category = QStringLiteral(".002"), .price1 = 20, .unit = 1});
        item({.sequence = 11, .code = QStringLiteral("SU"), .category = QStringLiteral(".002"), .price1 = 5, .price2 = 5});
        option(10, 1, QStringLiteral("Küçük"), 4, 10);
        option(10, 2, QStringLiteral("Büyük"), 3, 25);
        option(10, 3, QStringLiteral("Acılı"), 1, 1.5);
        // Only the two sizes get the group, so "Acılı" can be chosen together with either of them.
        db().execute(QStringLiteral("UPDATE IPROPERTIES SET IPR_Tandem_Group = ? WHERE IPR_Item_Sequence = 10 AND "
                                    "IPR_Sub_Sequence IN (1, 2)"),
                     {QStringLiteral("Boy")});
        // Employee 0 comes with the schema.
        db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_Is_User, EMP_Can_Toll_Collect) "
                                    "VALUES (1, ?, 1, 1)"),
                     {QStringLiteral("Çalışan")});
        ModuleItemTree::Load_Settings s;
        s.Profile = &ctx->Profile;
        ctx->Tree = ModuleItemTree::Load_Item_Tree(ctx->db(), s);
        TouchGlide::Set_Interval_For_Tests(0);
    }
    void TearDown() override
    {
        // The interval is static and would outlast this test. googletest calls TearDown even after
        // a skipped SetUp, so the value is set back in that case too.
        TouchGlide::Set_Interval_For_Tests(-1);
        SalesTest::TearDown();
    }
    // Call it before building the panel, as the tests here do: employee and setting together
    // decide whether the price panel is shown.
    void logOn(int employee, bool pref135)
    {
        ctx->Current_Operator = TavloPreferences::Operator_Logged_On(ctx->db(), employee, pref135);
    }
    // A tap on option i of the panel's list.
    static void tap(UCPropertySelector& panel, int i)
    {
        // The layout is worked out again from the list's height, so the click follows the panel's
        // size and scroll position. In a panel of 1000 × 600, option 1 of an unscrolled list is
        // clicked at (24, 158): the list's corner (4, 84), one row of 54, and 20 pixels inwards.
        const int rows = Rows_For(panel.listRect().height());
        const QPoint at = panel.listRect().topLeft() + Option_Position(i, rows, panel.scrollOffset()) + QPoint(20, 20);
        QTest::mouseClick(&panel, Qt::LeftButton, {}, at);
    }
};

TEST_P(PropertySelectorTest, PricePanelOnlyForEmployeeZeroWithTheSetting)
{
    struct Case {
        int employee;
        bool pref135;
        bool shown;
    } cases[] = {{0, true, true}, {1, true, false}, {0, false, false}, {1, false, false}};
    for (const Case& c : cases) {
        logOn(c.employee, c.pref135);
        UCPropertySelector panel(*ctx);
        panel.resize(1000, 600);
        // The price differs from the item's own 20, so a result of 22.50 can only be the value
        // handed in here.
        panel.Set_Item(0, 0, M("22.50"), M("1.25"), 0, {false, false, false}, 1, 2);
        EXPECT_EQ(panel.pricePanelShown(), c.shown) << c.employee << c.pref135;
        EXPECT_EQ(panel.listRect().width(), c.shown ? 676 : 992);
        // The panel itself is never shown in this test, so isVisible() would be false in each
        // case. isVisibleTo asks whether the box would appear along with the panel.
        EXPECT_EQ(panel.priceBox()->isVisibleTo(&panel), c.shown);
        // Typed over the boxes: only a shown panel takes the operator's price and discount.
        if (c.shown) {
            panel.priceBox()->setText(QStringLiteral("19,90"));
            panel.discountBox()->setText(QStringLiteral("5%"));
        }
        OptionsPanelResult got;
        QObject::connect(&panel, &UCPropertySelector::Receive_IProperties, [&](const OptionsPanelResult& r) { got = r; });
        panel.SetOperation(true);
        ASSERT_FALSE(got.Cancelled);
        EXPECT_EQ(got.Unit_Price, c.shown ? M("19.90") : M("22.50"));
        // The typed 5% replaces the given amount of 1.25: the amount becomes zero and the ratio 5.
        // With the panel hidden, the given discount comes back untouched.
        EXPECT_EQ(got.Discount_Amount, c.shown ? Money() : M("1.25"));
        EXPECT_EQ(got.Discount_Ratio, c.shown ? 5 : 0);
        EXPECT_FLOAT_EQ(got.Quantity, 2);
        EXPECT_FLOAT_EQ(got.Portion, 1);
    }
}

// The panel says what a tap on the item's tile charges: a portion unit's one portion, any other
// unit's first price.
TEST_P(PropertySelectorTest, PanelShowsWhatATapCharges)
{
    // Has the highest sequence but comes first in the category, which moves PIZZA to index 1 and
    // SU to index 2 in the cases below. Its two prices differ, so the caption reveals which one
    // was used.
    item({.sequence = 12, .code = QStringLiteral("K01"), .category = QStringLiteral(".002"), .price1 = 100,
          .price2 = 110, .unit = 1});
    ModuleItemTree::Load_Settings s;
    s.Profile = &ctx->Profile;
    // The tree from SetUp doesn't know the new item and has to be loaded again.
    ctx->Tree = ModuleItemTree::Load_Item_Tree(ctx->db(), s);
    logOn(1, false);
    struct Case {
        int item;
        const char* caption;
    } cases[] = {{0, "110,00 TL / Porsiyon"}, {1, "20,00 TL / Porsiyon"}, {2, "5,00 TL / Adet"}};
    for (const Case& c : cases) {
        UCPropertySelector panel(*ctx);
        panel.resize(1000, 600);
        EXPECT_EQ(panel.priceCaption(), QString());
        // The line's price of 1 must not turn up in the caption, which goes by the item's price
        // and unit.
        panel.Set_Item(0, c.item, M("1"), Money(), 0, {}, 1, 1);
        EXPECT_EQ(panel.priceCaption(), QString::fromUtf8(c.caption)) << c.item;
    }
}

TEST_P(PropertySelectorTest, HiddenPanelGivesBackTheGivenRatio)
{
    logOn(1, true);
    UCPropertySelector panel(*ctx);
    panel.resize(1000, 600);
    panel.Set_Item(0, 0, M("20"), Money(), 15, {}, 1, 1);
    // The box is filled although this operator doesn't see it.
    EXPECT_EQ(panel.discountBox()->text(), QStringLiteral("15%"));
    OptionsPanelResult got;
    QObject::connect(&panel, &UCPropertySelector::Receive_IProperties, [&](const OptionsPanelResult& r) { got = r; });
    panel.SetOperation(true);
    EXPECT_EQ(got.Unit_Price, M("20"));
    EXPECT_EQ(got.Discount_Ratio, 15);
    EXPECT_EQ(got.Discount_Amount, Money());
}

TEST_P(PropertySelectorTest, ItemWithoutOptionsStillHandsBackQuantityAndPrice)
{
    logOn(0, true);
    UCPropertySelector panel(*ctx);
    panel.resize(1000, 600);
    panel.Set_Item(0, 1, M("5"), Money(), 0, {}, 1, 3);
    EXPECT_TRUE(panel.options().empty());
    // Counts the signals, because the stored result alone couldn't show that a refused quantity
    // sent nothing.
    int results = 0;
    OptionsPanelResult got;
    QObject::connect(&panel, &UCPropertySelector::Receive_IProperties, [&](const OptionsPanelResult& r) {
        got = r;
        ++results;
    });
    panel.quantityBox()->setText(QStringLiteral("-2"));
    panel.SetOperation(true);
    EXPECT_EQ(results, 0); // kept open
    // The refused text stays in the box, selected as a whole, so that typing replaces it.
    EXPECT_EQ(panel.quantityBox()->selectedText(), QStringLiteral("-2"));
    panel.quantityBox()->setText(QStringLiteral("4"));
    panel.SetOperation(true);
    ASSERT_EQ(results, 1);
    EXPECT_FLOAT_EQ(got.Quantity, 4);
    EXPECT_EQ(got.Unit_Price, M("5"));
    EXPECT_TRUE(got.Option_Flags.empty());
    // The panel still answers after an accepted result: cancelling sends a second one.
    panel.SetOperation(false);
    ASSERT_EQ(results, 2);
    EXPECT_TRUE(got.Cancelled);
}

// What the order lines list does with an accepted result for its selected line (the edit of an
// existing line): options, count, price and discount, then the line is priced again.
void Apply_To_Selected_Line(ModuleOrderHandler::Order_Line& line, const OptionsPanelResult& r, bool buttons,
                            const ModuleLocalization::Localization& profile)
{
    if (line.Item.Option_Count() > 0)
        line.Option_Flags = r.Option_Flags;
    // With buttons the number is a count and goes to Qty_2, while the portion in Qty_1 stays as it
    // was. For a measured unit the number is the amount itself, in Qty_1, taken once.
    if (buttons) {
        line.Qty_2 = r.Quantity;
    } else {
        line.Qty_1 = r.Quantity;
        line.Qty_2 = 1;
    }
    line.Unit_Price = r.Unit_Price;
    if (r.Discount_Amount >= Money() && r.Discount_Amount != line.Discount_Amount) {
        line.Discount_Amount = r.Discount_Amount;
        line.Discount_Ratio = r.Discount_Ratio;
    }
    // Has to come last, since it works the line's amounts out from the fields set above.
    ModuleOrderHandler::Calculate_Order_Line(line, profile);
}

TEST_P(PropertySelectorTest, UygulaUpdatesTheSelectedLine)
{
    logOn(1, true);
    const ModuleItemTree::Tree_Item& pizza = ctx->Tree.Categories[0].Items[0];
    ASSERT_EQ(pizza.Option_Count(), 3);
    ModuleOrderHandler::New_Line_Request request;
    request.Qty_1 = 1; // portion 1: price rank 2
    request.Qty_2 = 1;
    ModuleOrderHandler::Order_Line line = ModuleOrderHandler::New_Line(pizza, request, QDateTime(), ctx->Profile);
    line.Option_Flags = {true, false, false}; // "Küçük": 10 % off
    // The flags were set after New_Line had built the line, so it must be priced again before its
    // amount is noted for the comparison at the end.
    ModuleOrderHandler::Calculate_Order_Line(line, ctx->Profile);
    const Money before = line.Gross_Amount;

    // The order window's panel: the selector and its "Uygula" button.
    QWidget window;
    window.resize(1100, 700);
    auto* panel = new UCPropertySelector(*ctx, &window);
    panel->setGeometry(0, 0, 1000, 600);
    auto* uygula = new UCWButton(&window);
    uygula->SetCaption(QStringLiteral("Uygula"));
    uygula->setGeometry(1000, 600, 100, 60);
    // The connections call straight through, so one click on the button runs SetOperation, the
    // result signal and the change of the line before mouseClick returns.
    QObject::connect(uygula, &UCWButton::Clicked, panel, [panel] { panel->SetOperation(true); });
    QObject::connect(panel, &UCPropertySelector::Receive_IProperties, panel, [&](const OptionsPanelResult& r) {
        // Leaves only the lambda when it fails; the test itself goes on with an unchanged line.
        ASSERT_FALSE(r.Cancelled);
        Apply_To_Selected_Line(line, r, true, ctx->Profile);
    });
    std::vector<std::vector<bool>> exported;
    QObject::connect(panel, &UCPropertySelector::ExportPropertiesSet, panel,
                     [&](const std::vector<bool>& f) { exported.push_back(f); });
    window.show();
    panel->Set_Item(0, 0, line.Unit_Price, line.Discount_Amount, line.Discount_Ratio, line.Option_Flags, line.Qty_1,
                    line.Qty_2);
    EXPECT_EQ(Chosen(panel->options()), "100");

    tap(*panel, 1); // "Büyük" (+25 %) takes the place of "Küçük" in their group
    tap(*panel, 2); // "Acılı" +1.50
    // One export per tap, each with the complete flags. The check must stop the test because the
    // next two lines index into the list.
    ASSERT_EQ(exported.size(), 2u);
    EXPECT_EQ(Flags(exported[0]), "010");
    EXPECT_EQ(Flags(exported[1]), "011");
    panel->quantityBox()->setText(QStringLiteral("2"));
    QTest::mouseClick(uygula, Qt::LeftButton);

    EXPECT_EQ(Flags(line.Option_Flags), "011");
    EXPECT_FLOAT_EQ(line.Qty_2, 2);
    EXPECT_FLOAT_EQ(line.Qty_1, 1);
    EXPECT_EQ(line.Unit_Price, M("20")); // operator 1: the given price comes back
    // Price rank 2 is 20: (20 + 5 + 1.50) × 2.
    EXPECT_EQ(line.Gross_Amount, M("53.00"));
    EXPECT_NE(line.Gross_Amount, before);
}

TEST_P(PropertySelectorTest, SwipeGlidesAndTakesNoTap)
{
    // Enough options for several columns.
    for (int sub = 4; sub <= 30; ++sub)
        option(10, sub, QStringLiteral("Ek %1").arg(sub), 1, 1);
    ModuleItemTree::Load_Settings s;
    s.Profile = &ctx->Profile;
    ctx->Tree = ModuleItemTree::Load_Item_Tree(ctx->db(), s);
    qint64 now = 1000;
    // The clock now moves only when the test changes "now", so the swipe lasts exactly 100 ms. By
    // the rule of Glide_Speed that is a start at -120.
    TouchClock::Set_For_Tests([&] { return now; });
    logOn(1, false);
    UCPropertySelector panel(*ctx);
    panel.resize(800, 400);
    panel.show();
    panel.Set_Item(0, 0, M("20"), Money(), 0, {}, 1, 1);
    int exports = 0;
    QObject::connect(&panel, &UCPropertySelector::ExportPropertiesSet, [&] { ++exports; });
    const QPoint start = panel.listRect().topLeft() + QPoint(600, 30);
    QTest::mousePress(&panel, Qt::LeftButton, {}, start);
    // 100 pixels are far beyond the 20 that still pass for a tap.
    QTest::mouseMove(&panel, start - QPoint(100, 0));
    now += 100;
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, start - QPoint(100, 0));
    EXPECT_EQ(exports, 0);
    EXPECT_TRUE(panel.gliding());
    // A tap during the glide is not taken.
    QTest::mouseClick(&panel, Qt::LeftButton, {}, panel.listRect().topLeft() + QPoint(20, 20));
    // The glide runs its course step by step, not on the machine's timer.
    EXPECT_TRUE(TouchGlide::Run_Until_For_Tests([&] { return !panel.gliding(); }));
    EXPECT_EQ(exports, 0);
    // The drag alone accounts for -100; the rest has to come from the glide.
    EXPECT_LT(panel.scrollOffset(), -100 - 500);
    // The clock's function refers to the local "now" and must be gone before the test returns. The
    // checks above are EXPECTs, which don't leave the test early and so can't skip this line.
    TouchClock::Set_For_Tests({});
}

ORDOLIN_ENGINE_TESTS(PropertySelectorTest);

} // namespace
