/*
 * Exercises a checkout's arithmetic and its accept or refuse decisions with plain values, without
 * a window or a database. Text typed into a box is parsed to an amount, the boxes add up to
 * Entered, and the amount left open or paid over is Rest, which decides between the change view
 * and the balance options. Accept turns that state into a result, which Payment_Rows lists as
 * pairs of type and amount. The order of calls matters: typing comes before Choose_Option, because
 * new text clears the choice, and Accept comes last. The tests share no state; Checkout builds a
 * fresh object wherever one is needed.
 */
#include "CheckoutLayout.h"
#include "CheckoutLogic.h"
#include "MoneyOf.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

namespace {

using Option = CheckoutLogic::Option;
using View = CheckoutLogic::View;
using Status = CheckoutLogic::Accept_Status;
using Rows = std::vector<std::pair<int, Money>>;

// Expands a short list into the full per-type array. Types that are not listed stay zero through
// the value initialisation, and a type listed twice keeps its last amount. The type itself is the
// index, so it must lie within Payments.
CheckoutLogic::Payments Stored(std::initializer_list<std::pair<int, const char*>> rows)
{
    CheckoutLogic::Payments p{};
    for (const auto& [type, amount] : rows)
        p[size_t(type)] = M(amount);
    return p;
}

// A checkout of order 7 for a grand total, with an ordinary customer unless told.
CheckoutLogic Checkout(const char* grand, const CheckoutLogic::Payments& stored = {}, quint8 customerType = 0,
                       int preferred = 0)
{
    CheckoutLogic c;
    // Set_Order puts the amount still open into the box of the preferred pay type. With the
    // defaults that is box 0, so a test that pays by card alone has to set box 0 to "0" first.
    c.Set_Order(7, M(grand), customerType, preferred, M("12.5"), stored);
    return c;
}

std::string Text(const QString& s)
{
    return s.toStdString();
}

} // namespace

TEST(CheckoutLogicTest, AmountBoxesTakeKurusAndRefuseTheRest)
{
    struct Case {
        const char* text;
        std::optional<const char*> amount; // nullopt: not an amount
        const char* afterLeaving;          // the box's text when the focus leaves it
    };
    const Case cases[] = {
        {"12,5", "12.5", "12,50"},
        {"12.5", "12.5", "12,50"},
        {" 7 ", "7", "7,00"},
        {",5", "0.5", "0,50"},
        {"12,", "12", "12,00"},
        {"0", "0", "0,00"},
        {"99999999", "99999999", "99999999,00"},
        {"abc", std::nullopt, "0,00"},
        // A third decimal is refused, not rounded: "1.005" may as well mean 1005.
        {"1.005", std::nullopt, "0,00"},
        {"1.000", std::nullopt, "0,00"},
        {"1.234,50", std::nullopt, "0,00"},
        {"-5", std::nullopt, "0,00"},
        {"+5", std::nullopt, "0,00"},
        {"", std::nullopt, "0,00"},
        {",", std::nullopt, "0,00"},
        {"1e3", std::nullopt, "0,00"},
        {"5'; DELETE", std::nullopt, "0,00"},
    };
    for (const Case& c : cases) {
        const std::optional<Money> parsed = CheckoutLogic::Parse_Amount(QString::fromUtf8(c.text));
        // Has to stop the test rather than go on: the comparison below dereferences parsed, which
        // is only allowed once both sides are known to hold a value.
        ASSERT_EQ(parsed.has_value(), c.amount.has_value()) << c.text;
        if (c.amount) {
            EXPECT_EQ(*parsed, M(*c.amount)) << c.text;
        }

        // In a box: a refused text counts as 0 and is rewritten as 0 when the box is left.
        CheckoutLogic checkout = Checkout("87.50");
        // Box 1 is typed into because box 0 already holds the 87.50. "12,5" therefore makes
        // Entered 100, while "abc" adds nothing and leaves it at 87.50.
        checkout.Set_Box_Text(1, QString::fromUtf8(c.text));
        EXPECT_EQ(checkout.Entered(), M("87.50") + parsed.value_or(Money())) << c.text;
        EXPECT_EQ(Text(checkout.Box_Focus_Out(1)), c.afterLeaving) << c.text;
    }
}

TEST(CheckoutLogicTest, AmountsAreShownInTurkishForm)
{
    // Without the second argument there are no thousands separators. The 0.005 shows that display
    // rounds this tie up to 0,01, unlike Remaining, which takes ties to even.
    const std::pair<const char*, const char*> plain[] = {
        {"0", "0,00"}, {"87.5", "87,50"}, {"-12.5", "-12,50"}, {"1234567.5", "1234567,50"}, {"0.005", "0,01"}};
    for (const auto& [amount, text] : plain)
        EXPECT_EQ(Text(CheckoutLogic::Format_Amount(M(amount))), text) << amount;
    // With grouping, the dot first appears at 1000; 999.99 stays as it is. The minus sign stays in
    // front of the groups and is not counted as a digit.
    const std::pair<const char*, const char*> grouped[] = {
        {"0", "0,00"}, {"999.99", "999,99"}, {"1000", "1.000,00"}, {"-1234567.5", "-1.234.567,50"}};
    for (const auto& [amount, text] : grouped)
        EXPECT_EQ(Text(CheckoutLogic::Format_Amount(M(amount), true)), text) << amount;
}

TEST(CheckoutLogicTest, ChangeIsBrokenDownLargestFirst)
{
    struct Case {
        const char* change;
        std::vector<std::pair<const char*, qint64>> lines;
    };
    // Each value is taken as often as it fits before the next smaller one is tried. For 388.88 the
    // notes and the 1s use up 388, then 0.5, 0.25 and 0.1 take 0.85 of the 0.88, and the last 0.03
    // becomes three of 0.01. Values that do not fit get no line, so 400 is a single line of two
    // 200s.
    const Case cases[] = {
        {"12.5", {{"10", 1}, {"1", 2}, {"0.5", 1}}},
        {"388.88", {{"200", 1}, {"100", 1}, {"50", 1}, {"20", 1}, {"10", 1}, {"5", 1}, {"1", 3},
                    {"0.5", 1}, {"0.25", 1}, {"0.1", 1}, {"0.01", 3}}},
        {"400", {{"200", 2}}},
        {"0.01", {{"0.01", 1}}},
        // Below the smallest coin (a three-decimal amount): no line at all.
        {"0.005", {}},
        {"0", {}},
    };
    for (const Case& c : cases) {
        // Both sides become vectors of pairs so that one comparison covers values, counts and
        // order; a correct set of lines in the wrong order fails too.
        std::vector<std::pair<Money, qint64>> expected;
        for (const auto& [value, count] : c.lines)
            expected.emplace_back(M(value), count);
        std::vector<std::pair<Money, qint64>> got;
        for (const CheckoutLogic::Change_Line& line : CheckoutLogic::Break_Down_Change(M(c.change)))
            got.emplace_back(line.Value, line.Count);
        EXPECT_EQ(got, expected) << c.change;
    }
}

TEST(CheckoutLogicTest, CashOverTheBillGivesChangeAndStoresTheBill)
{
    CheckoutLogic c = Checkout("87.50");
    EXPECT_EQ(Text(c.Box_Text(0)), "87,50");
    EXPECT_EQ(c.Remaining(), M("87.50"));
    // The untouched box covers the bill exactly, so Rest is zero. That already counts as covered:
    // the change view is shown and Accept is enabled without an option.
    EXPECT_EQ(c.Info_View(), View::Change);
    EXPECT_TRUE(c.Accept_Enabled());
    c.Set_Box_Text(0, QStringLiteral("100"));
    // Rest is what is open minus what was entered, 87.50 - 100, so a negative value is the change
    // to hand back.
    EXPECT_EQ(c.Rest(), M("-12.50"));
    std::vector<std::pair<Money, qint64>> lines;
    for (const CheckoutLogic::Change_Line& line : c.Change_Lines())
        lines.emplace_back(line.Value, line.Count);
    EXPECT_EQ(lines, (std::vector<std::pair<Money, qint64>>{{M("10"), 1}, {M("1"), 2}, {M("0.5"), 1}}));
    ASSERT_EQ(c.Accept(), Status::Accepted);
    const CheckoutLogic::Close_Result& r = c.Result();
    EXPECT_TRUE(r.Closed);
    EXPECT_TRUE(r.Closes_Bill);
    // First_Pay_Type counts from one, so box 0 gives 1, and 0 is left to mean that nothing was
    // accepted. The amount stored is the 87.50 kept, not the 100 handed over.
    EXPECT_EQ(r.First_Pay_Type, 1);
    EXPECT_EQ(r.Collected_Total, M("87.50"));
    EXPECT_EQ(CheckoutLogic::Payment_Rows(r), (Rows{{0, M("87.50")}}));
}

// The cases of an amount left open or paid other than in cash, as a table: what is typed
// into which box, the option touched, and what is accepted and stored.
TEST(CheckoutLogicTest, EdgeCasesOfThePanel)
{
    // Here rows is the whole set of payments after the checkout, including those stored before it.
    // For a refused case it is empty, with closesBill false and firstPayType 0.
    struct Case {
        const char* name;
        const char* grand;
        CheckoutLogic::Payments stored;
        quint8 customerType;
        std::vector<std::pair<int, const char*>> boxes;
        Option option;
        Status status;
        bool closesBill;
        Rows rows;
        int firstPayType;
    };
    // Change can only come out of the cash box. Card 80 and cash 20 make 100, so 12.50 goes back
    // and 7.50 of the cash is stored; card 100 with no cash has nothing to give the 12.50 from and
    // is refused. A discount gets a row of type 8, whereas a debt of the customer closes the bill
    // without any row for the 37.50. In the second checkout of an open bill nothing is typed: box
    // 0 starts with the remaining 37.50, which is added to the stored 50.
    const Case cases[] = {
        {"card over the bill without cash", "87.50", {}, 0, {{0, "0"}, {1, "100"}}, Option::None,
         Status::Cash_Below_Change, false, {}, 0},
        {"card and cash covering the change", "87.50", {}, 0, {{0, "20"}, {1, "80"}}, Option::None,
         Status::Accepted, true, {{0, M("7.50")}, {1, M("80")}}, 1},
        {"card exactly", "87.50", {}, 0, {{0, "0"}, {1, "87,50"}}, Option::None, Status::Accepted, true,
         {{1, M("87.50")}}, 2},
        {"cash 50, the rest as iskonto", "87.50", {}, 0, {{0, "50"}}, Option::Discount, Status::Accepted, true,
         {{0, M("50")}, {8, M("37.50")}}, 1},
        {"cash 50, partial payment", "87.50", {}, 0, {{0, "50"}}, Option::Partial_Payment, Status::Accepted, false,
         {{0, M("50")}}, 1},
        {"cash 50, the rest on the customer", "87.50", {}, 0, {{0, "50"}}, Option::Customer_Debt, Status::Accepted,
         true, {{0, M("50")}}, 1},
        {"the open bill's second checkout", "87.50", Stored({{0, "50"}}), 0, {}, Option::None, Status::Accepted, true,
         {{0, M("87.50")}}, 1},
        {"nothing at all, written off", "87.50", {}, 0, {{0, "0"}}, Option::Discount, Status::Accepted, true,
         {{8, M("87.50")}}, 1},
        {"a table's pseudo-customer cannot owe", "87.50", {}, 1, {{0, "50"}}, Option::Customer_Debt,
         Status::Not_Allowed, false, {}, 0},
        {"open and no option touched", "87.50", {}, 0, {{0, "50"}}, Option::None, Status::Not_Allowed, false, {}, 0},
        {"nothing entered cannot be a partial payment", "87.50", {}, 0, {{0, "0"}}, Option::Partial_Payment,
         Status::Not_Allowed, false, {}, 0},
    };
    for (const Case& c : cases) {
        CheckoutLogic k = Checkout(c.grand, c.stored, c.customerType);
        // The boxes are filled before the option is touched, since typing afterwards would reset
        // the choice to None and turn the accepted cases into refusals.
        for (const auto& [box, text] : c.boxes)
            k.Set_Box_Text(box, QString::fromUtf8(text));
        // The return value is left unread on purpose: a choice that is not permitted shows up in
        // the status of Accept, which the table states for each case.
        if (c.option != Option::None)
            k.Choose_Option(c.option);
        EXPECT_EQ(k.Accept(), c.status) << c.name;
        const CheckoutLogic::Close_Result& r = k.Result();
        EXPECT_EQ(r.Closed, c.status == Status::Accepted) << c.name;
        EXPECT_EQ(r.Closes_Bill, c.closesBill) << c.name;
        EXPECT_EQ(r.First_Pay_Type, c.firstPayType) << c.name;
        EXPECT_EQ(CheckoutLogic::Payment_Rows(r), c.rows) << c.name;
        // Loaded carries the payments the checkout started from, and only an accepted result has
        // them. A refusal must leave it empty like the other fields.
        EXPECT_EQ(r.Loaded, c.status == Status::Accepted ? c.stored : CheckoutLogic::Payments{}) << c.name;
        if (c.status == Status::Accepted) {
            // Collected_Total is checked against the rows themselves, so it includes earlier
            // payments and the discount: cash 50 with 37.50 of iskonto gives 87.50.
            Money sum;
            for (const auto& [type, amount] : c.rows)
                sum += amount;
            EXPECT_EQ(r.Collected_Total, sum) << c.name;
        }
    }
}

TEST(CheckoutLogicTest, OpenAmountOffersTheBalanceOptions)
{
    CheckoutLogic c = Checkout("87.50");
    c.Set_Box_Text(0, QStringLiteral("50"));
    EXPECT_EQ(c.Info_View(), View::Balance_Options);
    EXPECT_EQ(c.Rest(), M("37.50"));
    // An open amount alone is not enough to accept; one of the three options has to say what
    // happens to the 37.50.
    EXPECT_FALSE(c.Accept_Enabled());
    for (Option o : {Option::Partial_Payment, Option::Discount, Option::Customer_Debt}) {
        EXPECT_TRUE(c.Option_Shown(o));
        EXPECT_TRUE(c.Option_Selectable(o));
    }
    EXPECT_TRUE(c.Choose_Option(Option::Discount));
    EXPECT_TRUE(c.Accept_Enabled());
    // Typing again clears the choice.
    c.Set_Box_Text(0, QStringLiteral("40"));
    EXPECT_EQ(c.Chosen(), Option::None);
    EXPECT_FALSE(c.Accept_Enabled());

    // Nothing entered: the partial payment is shown grey and cannot be chosen.
    c.Set_Box_Text(0, QStringLiteral("0"));
    EXPECT_TRUE(c.Option_Shown(Option::Partial_Payment));
    EXPECT_FALSE(c.Option_Selectable(Option::Partial_Payment));
    EXPECT_FALSE(c.Choose_Option(Option::Partial_Payment));
    EXPECT_FALSE(c.Accept_Enabled());

    // A table's pseudo-customer: no debt option.
    CheckoutLogic table = Checkout("87.50", {}, 1);
    table.Set_Box_Text(0, QStringLiteral("50"));
    EXPECT_FALSE(table.Option_Shown(Option::Customer_Debt));
    EXPECT_TRUE(table.Option_Shown(Option::Discount));

    // Covered: no options at all.
    c.Set_Box_Text(0, QStringLiteral("87,50"));
    EXPECT_EQ(c.Info_View(), View::Change);
    EXPECT_FALSE(c.Option_Shown(Option::Discount));
    EXPECT_TRUE(c.Change_Lines().empty());
}

// A box that gains the focus while it is empty of money takes over the open amount, so 50 in cash
// puts 37,50 into box 2. That brings Rest to zero, and box 1 then has nothing to take. Box 0 still
// reads "50" because the two-decimal form is written when the focus leaves a box, not when it
// enters.
TEST(CheckoutLogicTest, BoxTakingTheFocusGetsWhatIsOpen)
{
    CheckoutLogic c = Checkout("87.50");
    c.Set_Box_Text(0, QStringLiteral("50"));
    EXPECT_EQ(Text(c.Box_Focus_In(2)), "37,50");
    EXPECT_EQ(c.Rest(), Money());
    EXPECT_EQ(c.Info_View(), View::Change);
    // Nothing open, or a box holding an amount: left alone.
    EXPECT_EQ(Text(c.Box_Focus_In(1)), "0,00");
    EXPECT_EQ(Text(c.Box_Focus_In(0)), "50");
}

TEST(CheckoutLogicTest, TickedLinesAreCollectedExactly)
{
    CheckoutLogic c = Checkout("87.50");
    // The second amount is the total of the ticked lines. It replaces the box text and chooses the
    // partial payment by itself, so Accept is ready without a call to Choose_Option.
    c.Update_Grand_Total(M("87.50"), M("30"));
    EXPECT_EQ(Text(c.Box_Text(0)), "30,00");
    EXPECT_EQ(c.Info_View(), View::Selection);
    EXPECT_TRUE(c.Accept_Enabled());
    EXPECT_EQ(c.Chosen(), Option::Partial_Payment);
    EXPECT_FALSE(c.Selection_Mismatch());
    c.Set_Box_Text(0, QStringLiteral("25"));
    EXPECT_FALSE(c.Accept_Enabled());
    EXPECT_TRUE(c.Selection_Mismatch());
    EXPECT_EQ(c.Accept(), Status::Not_Allowed);
    EXPECT_FALSE(c.Choose_Option(Option::Discount)); // the information area is disabled
    // Going back to the exact amount is enough to accept again; the option needs no new touch. The
    // bill stays open, because 30 of 87.50 is a part of it.
    c.Set_Box_Text(0, QStringLiteral("30,00"));
    ASSERT_EQ(c.Accept(), Status::Accepted);
    EXPECT_TRUE(c.Result().Closed);
    EXPECT_FALSE(c.Result().Closes_Bill);
    EXPECT_EQ(CheckoutLogic::Payment_Rows(c.Result()), (Rows{{0, M("30")}}));

    // Ticked lines of fractional quantities: the box holds the total as shown.
    c.Update_Grand_Total(M("87.50"), M("4.9995"));
    EXPECT_EQ(Text(c.Box_Text(0)), "5,00");
    EXPECT_TRUE(c.Accept_Enabled());
}

// Kept as the panel has always done it: a type-8 amount stored by an earlier checkout is
// replaced by the discount, not added to, and dropped by the customer-debt option.
TEST(CheckoutLogicTest, StoredDiscountIsReplacedOrDropped)
{
    const CheckoutLogic::Payments stored = Stored({{0, "20"}, {8, "5"}});
    struct Case {
        Option option;
        Rows rows;
        const char* collected;
    };
    // Of 100, 25 is stored already and 50 is paid now, which leaves 25 open; cash becomes 20 + 50
    // = 70 in each case. The discount sets type 8 to 25 in place of the 5, the debt removes the 5,
    // and the partial payment keeps it, hence the totals 95, 70 and 75.
    const Case cases[] = {
        {Option::Discount, {{0, M("70")}, {8, M("25")}}, "95"},
        {Option::Customer_Debt, {{0, M("70")}}, "70"},
        {Option::Partial_Payment, {{0, M("70")}, {8, M("5")}}, "75"},
    };
    for (const Case& c : cases) {
        CheckoutLogic k = Checkout("100", stored);
        EXPECT_EQ(k.Paid_So_Far(), M("25"));
        EXPECT_EQ(k.Remaining(), M("75"));
        k.Set_Box_Text(0, QStringLiteral("50"));
        ASSERT_TRUE(k.Choose_Option(c.option));
        ASSERT_EQ(k.Accept(), Status::Accepted);
        EXPECT_EQ(CheckoutLogic::Payment_Rows(k.Result()), c.rows);
        EXPECT_EQ(k.Result().Collected_Total, M(c.collected));
        EXPECT_EQ(k.Result().Loaded, stored); // what the accepting write compares with
    }
}

TEST(CheckoutLogicTest, RemainingIsRoundedAndCancelClearsTheResult)
{
    // 10.0050 less the stored 5 is 5.0050, a tie that goes to the even 5.00. The preferred type 2
    // puts it into box 2, and First_Pay_Type becomes 3.
    CheckoutLogic c = Checkout("10.0050", Stored({{1, "5"}}), 0, 2);
    EXPECT_EQ(c.Remaining(), M("5")); // ties to even
    EXPECT_EQ(Text(c.Box_Text(2)), "5,00");
    EXPECT_EQ(Text(c.Box_Text(0)), "0,00");
    ASSERT_EQ(c.Accept(), Status::Accepted);
    EXPECT_EQ(c.Result().First_Pay_Type, 3);
    // Cancelling after an accepted checkout must wipe its result, or a caller reading it later
    // would still find a closed bill.
    c.Cancel();
    EXPECT_FALSE(c.Result().Closed);
    EXPECT_EQ(c.Result().First_Pay_Type, 0);
    EXPECT_EQ(c.Result().Collected_Total, Money());
    // A preferred pay type without a box falls back to cash.
    CheckoutLogic odd = Checkout("10", {}, 0, 8);
    EXPECT_EQ(Text(odd.Box_Text(0)), "10,00");
}

TEST(CheckoutLogicTest, LayoutOfLabelsOptionsAndChange)
{
    // Adding half of the third argument to each result gives 70, 178 and 394, which is 70 plus 108
    // for each index. Labels are thus placed by their middle, whatever their width.
    EXPECT_EQ(CheckoutLayout::Total_Label_Left(650, 0, 40), 50);
    EXPECT_EQ(CheckoutLayout::Total_Label_Left(650, 1, 40), 158);
    EXPECT_EQ(CheckoutLayout::Total_Label_Left(650, 3, 100), 344);
    // The first four points probe two opposite corners of the partial payment's area, just outside
    // and just inside. Later ones do the same at the discount's edges and in the gap between the
    // two, at y 105, where a touch must choose nothing.
    const std::pair<QPoint, Option> touches[] = {
        {{18, 58}, Option::None},     {{19, 59}, Option::Partial_Payment}, {{58, 98}, Option::Partial_Payment},
        {{59, 99}, Option::None},     {{17, 117}, Option::Discount},       {{59, 159}, Option::Discount},
        {{16, 130}, Option::None},    {{30, 200}, Option::Customer_Debt},  {{30, 220}, Option::None},
        {{100, 80}, Option::None},    {{30, 105}, Option::None},
    };
    for (const auto& [point, option] : touches)
        EXPECT_EQ(CheckoutLayout::Option_At(point), option) << point.x() << "," << point.y();
    // Ties the drawn boxes to the touch areas: if one is moved without the other, the middle of a
    // box no longer selects its own option.
    for (Option o : {Option::Partial_Payment, Option::Discount, Option::Customer_Debt}) {
        const QRect box = CheckoutLayout::Option_Box(o);
        EXPECT_EQ(CheckoutLayout::Option_At(box.center()), o);
        EXPECT_EQ(box.size(), QSize(48, 48));
    }
    const CheckoutLayout::Change_Position note = CheckoutLayout::Change_Line_At(false, 1);
    EXPECT_EQ((std::vector<int>{note.valueX, note.symbolX, note.countX, note.y}), (std::vector<int>{10, 55, 105, 100}));
    const CheckoutLayout::Change_Position coin = CheckoutLayout::Change_Line_At(true, 0);
    EXPECT_EQ((std::vector<int>{coin.valueX, coin.symbolX, coin.countX, coin.y}), (std::vector<int>{175, 215, 255, 70}));
}
