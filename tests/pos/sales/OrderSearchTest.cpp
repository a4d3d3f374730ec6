/*
 * Checks the search for orders by number, date, customer name and phone, and the touch list that
 * shows the result. Tests write customers and orders to the database, call Load with a day, then
 * Search with a field and the typed text, and compare the rows. Search returns false when the text
 * cannot be used, and the rows and selection then stay as they were. The list is driven by Press,
 * Move, Release and Glide_Step in that order, with times passed in as numbers, so no test has to
 * wait. The last test covers the text parsing alone and needs no database.
 */
#include "FormSearchOrderLogic.h"
#include "ModuleTavloRecords.h"
#include "Regional.h"
#include "SalesFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// Serves both as the day given to Load and as the default day of new orders, so the dates written
// out as 04.03.2024 depend on it.
const QDate kDay(2024, 3, 4);

using Logic = FormSearchOrderLogic;

// Writes customers and orders into the base fixture's database and reduces a search result to
// plain numbers that can be compared in one line.
class OrderSearchTest : public SalesTest
{
protected:
    // Without a phone no number is stored at all, which lets a test check that such a customer's
    // orders are still listed.
    void customer(int sequence, const QString& name, const QString& phone = {})
    {
        db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name) VALUES (?, ?, ?)"),
                     {sequence, QStringLiteral("M%1").arg(sequence), name});
        if (!phone.isEmpty())
            ModuleTavlo::Add_Customer_Phone(*ctx, sequence, phone);
    }
    // A take-away order started by hand at noon of `day`.
    qint32 order(int customerSequence, const QDate& day = kDay)
    {
        const qint32 o = ModuleTavlo::Create_Manual_Order(*ctx, 2, customerSequence, QString(), QDateTime(day, QTime(12, 0))).Order;
        // An ASSERT macro returns without a value and so cannot be used in a function that returns
        // one. A failure is reported here and the test carries on.
        EXPECT_GT(o, 0);
        return o;
    }
    // Keeps the order of the rows, so comparing the result checks the sorting as well as the
    // content.
    static std::vector<qint32> orders(const Logic& logic)
    {
        std::vector<qint32> out;
        for (const auto& r : logic.rows())
            out.push_back(r.Order_Sequence);
        return out;
    }
    static std::vector<int> customers(const Logic& logic)
    {
        std::vector<int> out;
        for (const auto& r : logic.rows())
            out.push_back(r.Customer_Sequence);
        // Sorting comes first because unique removes only neighbouring duplicates. The result says
        // who was found, regardless of how the rows were sorted.
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }
};

TEST_P(OrderSearchTest, NamesWithWildcardsQuotesAndTurkishLettersFindExactlyTheirOrders)
{
    // The names come in near pairs. "%100 ET" and "100 ETLİ" show whether a typed % is taken
    // literally, "A_B KAFE" and "ABBA KAFE" do the same for _, and others hold a quote or a
    // backslash. If % acted as a wildcard, typing it would list all nine.
    const std::map<int, QString> names{{1, QStringLiteral("AHMET YILMAZ")}, {2, QStringLiteral("%100 ET")},
                                       {3, QStringLiteral("A_B KAFE")},     {4, QStringLiteral("O'NEIL PUB")},
                                       {5, QStringLiteral("İNCİ BÜFE")},    {6, QStringLiteral("ABBA KAFE")},
                                       {7, QStringLiteral("100 ETLİ")},     {8, QStringLiteral("inci hanım")},
                                       {9, QStringLiteral("BACK\\SLASH")}};
    for (const auto& [sequence, name] : names) {
        customer(sequence, name);
        // One order for each customer, so the number of rows equals the number of customers found.
        order(sequence);
    }
    struct Case {
        const char* typed;
        std::vector<int> found;
    };
    // Short terms go through the plain LIKE, longer ones through the folded-text index.
    const Case cases[] = {
        {"%", {2}},          {"%1", {2}},       {"%10", {2}},      {"_", {3}},           {"A_B", {3}},
        {"'", {4}},          {"O'N", {4}},      {"İ", {5, 7, 8}},  {"inci", {5, 8}},     {"İNCİ", {5, 8}},
        {"ı", {1, 4, 8}},    {"büf", {5}},      {"\\", {9}},       {"K\\S", {9}},        {"kafe", {3, 6}},
        {"' OR 1=1 --", {}}, {"YOK", {}},
    };
    Logic logic(*ctx);
    logic.Load(kDay);
    for (const Case& c : cases) {
        const QString typed = QString::fromUtf8(c.typed);
        ASSERT_TRUE(logic.Search(Logic::Customer_Name, typed));
        EXPECT_EQ(customers(logic), c.found) << c.typed;
        // An empty result is reported as -1 and not as 0.
        EXPECT_EQ(logic.Row_Count(), c.found.empty() ? -1 : int(c.found.size())) << c.typed;
    }
    // An empty name lists every order, the newest first.
    ASSERT_TRUE(logic.Search(Logic::Customer_Name, QString()));
    const std::vector<qint32> all = orders(logic);
    ASSERT_EQ(all.size(), names.size());
    // Walking from the back in rising order means the list falls from the front: the highest order
    // number, the newest, comes first.
    EXPECT_TRUE(std::is_sorted(all.rbegin(), all.rend()));
}

TEST_P(OrderSearchTest, RowsCarryTheOrderAndTheCustomersFirstNumber)
{
    customer(10, QStringLiteral("ŞÜKRÜ ÇAĞLAR"), QStringLiteral("05321112233"));
    // A second number for the same customer. The row must show the one added first and must not
    // appear twice because of the other.
    ModuleTavlo::Add_Customer_Phone(*ctx, 10, QStringLiteral("02125556677"));
    customer(11, QStringLiteral("NUMARASIZ"));
    const qint32 first = order(10);
    // These columns are written directly so that each has a value the row can be checked against.
    // The date goes through the dialect so that it is stored in the form the engine in use
    // expects.
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Delivery_Address = ?, ORH_Order_Total = ?, ORH_Target_Date = ? "
                                "WHERE ORH_Sequence = ?"),
                 {QStringLiteral("Gül sok. 5"), 87.5, db().dialect().bindDate(kDay.addDays(1)), first});
    const qint32 second = order(11);
    Logic logic(*ctx);
    logic.Load(kDay);
    // A number search lists upwards, so the order made first is row 0.
    ASSERT_TRUE(logic.Search(Logic::Order_No, QStringLiteral("0")));
    ASSERT_EQ(logic.Row_Count(), 2);
    const auto& r = logic.rows()[0];
    EXPECT_EQ(r.Order_Sequence, first);
    EXPECT_EQ(r.Customer_Sequence, 10);
    EXPECT_EQ(r.Subscriber_Code, QStringLiteral("M10"));
    EXPECT_EQ(r.Name, QStringLiteral("ŞÜKRÜ ÇAĞLAR"));
    EXPECT_EQ(r.Delivery_Address, QStringLiteral("Gül sok. 5"));
    EXPECT_EQ(r.Phone_Number, QStringLiteral("05321112233"));
    EXPECT_EQ(r.Action_Date, kDay);
    EXPECT_EQ(r.Target_Date, kDay.addDays(1));
    // Written as the floating-point 87.5, the total must come back as exactly 87.50.
    EXPECT_EQ(r.Order_Total, Money::fromString(QStringLiteral("87.50")));
    EXPECT_EQ(logic.rows()[1].Order_Sequence, second);
    // A customer without a phone keeps the row and shows an empty number.
    EXPECT_EQ(logic.rows()[1].Phone_Number, QString());
}

TEST_P(OrderSearchTest, OrderNumberListsFromTheNumberUpFiftyAtMost)
{
    customer(1, QStringLiteral("ALİ"));
    std::vector<qint32> made;
    // Sixty orders exceed the limit of kMaxRows, so a search from the start has to cut the list.
    for (int i = 0; i < 60; ++i)
        made.push_back(order(1));
    const qint32 base = made.front();
    // Works out the expected rows from the numbers really given out: those from n upwards, in the
    // order made, cut at kMaxRows. The expectations thus hold whatever number the first order
    // gets.
    auto from = [&](qint32 n) {
        std::vector<qint32> out;
        for (qint32 o : made)
            if (o >= n && out.size() < size_t(Logic::kMaxRows))
                out.push_back(o);
        return out;
    };
    struct Case {
        QString typed;
        std::vector<qint32> found;
    };
    // Only the leading digits count, so "abc" after a number changes nothing and spaces before it
    // are skipped. Text without a leading number counts as 0 and lists from the start. A number
    // too large for 64 bits finds no rows and does not fail.
    const Case cases[] = {
        // Typing "12": after the first digit the orders from 1, after the second from 12.
        {QStringLiteral("1"), from(1)},
        {QStringLiteral("12"), from(12)},
        {QString::number(base + 55), from(base + 55)},
        {QString::number(base + 55) + QStringLiteral("abc"), from(base + 55)},
        {QStringLiteral("  ") + QString::number(base + 58), from(base + 58)},
        {QStringLiteral("abc"), from(0)},
        {QString(), from(0)},
        // A number with no row.
        {QString::number(made.back() + 1), {}},
        {QStringLiteral("99999999999999999999999"), {}},
    };
    Logic logic(*ctx);
    logic.Load(kDay);
    for (const Case& c : cases) {
        ASSERT_TRUE(logic.Search(Logic::Order_No, c.typed));
        EXPECT_EQ(orders(logic), c.found) << c.typed.toStdString();
        EXPECT_EQ(logic.Row_Count(), c.found.empty() ? -1 : int(c.found.size())) << c.typed.toStdString();
    }
}

TEST_P(OrderSearchTest, DatesSearchWholeDaysAndOtherTextKeepsTheList)
{
    customer(1, QStringLiteral("ALİ"));
    const qint32 early = order(1, kDay);
    const qint32 late = order(1, kDay);
    const qint32 next = order(1, kDay.addDays(1));
    // Stored with a time of day: still that day's order.
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Action_Date = ?, ORH_Target_Date = ? WHERE ORH_Sequence = ?"),
                 {db().dialect().bindDateTime(QDateTime(kDay, QTime(23, 59, 59))),
                  db().dialect().bindDateTime(QDateTime(kDay.addDays(2), QTime(0, 30))), late});
    // One Logic runs all the cases in turn, so their order matters. The last three do not search
    // and expect the row left by the one before them; a case inserted in between would change what
    // they see.
    struct Case {
        Logic::Field field;
        QString typed;
        bool runs;
        std::vector<qint32> found;
    };
    // The order stored at 23:59:59 must still belong to its day, and the target stored at 00:30 to
    // the day two days later. Comparing for equality with the bare date would miss both. Within a
    // day the newest order comes first, and days and months may be typed without leading zeros or
    // with slashes.
    const Case cases[] = {
        {Logic::Order_Date, Regional::Short_Date(kDay), true, {late, early}},
        {Logic::Order_Date, QStringLiteral("5.3.2024"), true, {next}},
        {Logic::Order_Date, QStringLiteral("6.3.2024"), true, {}},
        {Logic::Target_Date, QStringLiteral("04.03.2024"), true, {early}},
        {Logic::Target_Date, QStringLiteral("06/03/2024"), true, {late}},
        // Not a date: no search, the list stays.
        {Logic::Target_Date, QStringLiteral("32.03.2024"), false, {late}},
        {Logic::Order_Date, QStringLiteral("04.03."), false, {late}},
        {Logic::Order_Date, QStringLiteral("' OR 1=1 --"), false, {late}},
    };
    Logic logic(*ctx);
    logic.Load(kDay);
    // Load fills both date fields with the day it is given and leaves the order number empty.
    EXPECT_EQ(logic.Stored_Text(Logic::Order_Date), QStringLiteral("04.03.2024"));
    EXPECT_EQ(logic.Stored_Text(Logic::Target_Date), QStringLiteral("04.03.2024"));
    EXPECT_EQ(logic.Stored_Text(Logic::Order_No), QString());
    for (const Case& c : cases) {
        EXPECT_EQ(logic.Search(c.field, c.typed), c.runs) << c.typed.toStdString();
        EXPECT_EQ(orders(logic), c.found) << c.typed.toStdString();
    }
}

TEST_P(OrderSearchTest, PhoneFindsTheFirstOwnerOfExactlyThatNumber)
{
    customer(20, QStringLiteral("BİRİNCİ"), QStringLiteral("05320000001"));
    customer(21, QStringLiteral("İKİNCİ"), QStringLiteral("05320000001"));
    customer(22, QStringLiteral("ÜÇÜNCÜ"), QStringLiteral("05320000002"));
    const qint32 a = order(20);
    // The number is not kept because no case expects it. The order has to exist all the same: a
    // search that took in every owner of the shared number would list it.
    order(21);
    const qint32 c = order(22);
    struct Case {
        QString typed;
        std::vector<qint32> found;
    };
    const Case cases[] = {
        {QStringLiteral("05320000001"), {a}}, // shared: only the first customer's orders
        {QStringLiteral("05320000002"), {c}},
        {QStringLiteral("0532000000"), {}},   // no partial match
        {QStringLiteral("05320000009"), {}},
        {QStringLiteral("' OR '1'='1"), {}},
        {QStringLiteral("%"), {}},
    };
    Logic logic(*ctx);
    logic.Load(kDay);
    for (const Case& k : cases) {
        ASSERT_TRUE(logic.Search(Logic::Phone, k.typed));
        EXPECT_EQ(orders(logic), k.found) << k.typed.toStdString();
        // Each customer has one order, so a hit is one row; a miss reads as -1.
        EXPECT_EQ(logic.Row_Count(), k.found.empty() ? -1 : 1) << k.typed.toStdString();
    }
}

// A selection belongs to the rows shown. After a search that ran, both the order and the touched
// row go back to -1, so a later action cannot apply to an order that is no longer listed.
TEST_P(OrderSearchTest, ANewSearchClearsTheSelection)
{
    customer(1, QStringLiteral("ALİ"));
    customer(2, QStringLiteral("VELİ"));
    const qint32 first = order(1);
    const qint32 second = order(2);
    Logic logic(*ctx);
    logic.Load(kDay);
    ASSERT_TRUE(logic.Search(Logic::Order_No, QString()));
    // Row 1 spans 68 to 135 of the list.
    EXPECT_TRUE(logic.Press(70, 0));
    // Ends the touch without any movement, which makes it a tap: the selection stays.
    logic.Release(0);
    EXPECT_EQ(logic.Selected_Order(), second);
    EXPECT_EQ(logic.Touched_Row(), 1);
    // The order chosen before need not be listed any more: nothing stays selected.
    ASSERT_TRUE(logic.Search(Logic::Customer_Name, QStringLiteral("ALİ")));
    EXPECT_EQ(orders(logic), (std::vector<qint32>{first}));
    EXPECT_EQ(logic.Selected_Order(), -1);
    EXPECT_EQ(logic.Touched_Row(), -1);
    // A date box that holds no date does not search, and keeps the selection made since.
    EXPECT_TRUE(logic.Press(10, 0));
    logic.Release(0);
    // The text is turned down as no date before anything is cleared, so the order tapped above is
    // still selected.
    EXPECT_FALSE(logic.Search(Logic::Order_Date, QStringLiteral("yarın")));
    EXPECT_EQ(logic.Selected_Order(), first);
    // A press below the last row selects nothing.
    EXPECT_FALSE(logic.Press(68 + 5, 0));
    // With one row listed, 68 + 5 = 73 falls where a second row would be. The touch finds no row
    // there and also drops the selection held before.
    logic.Release(0);
    EXPECT_EQ(logic.Selected_Order(), -1);
}

// Runs whole drags with given times and checks direction, offset, starting speed and each glide
// step. Moving up gives negative values. The starting speed is 150 / t and ignores the distance,
// and t shrinks with a longer hold, so the slow drag glides faster than the quick one.
TEST_P(OrderSearchTest, ListFollowsTheFingerAndGlides)
{
    customer(1, QStringLiteral("ALİ"));
    for (int i = 0; i < 10; ++i)
        order(1);
    struct Case {
        const char* name;
        int down, to;       // press and last move (y)
        qint64 downMs, upMs;
        int direction, offsetAfterMove, speed;
        // For "quick up" the speed 5 falls to 5 / 1.15 = 4.3, cut to 4, then to 3 and 2, which
        // takes the offset from -50 to -54, -57 and -59. The next speed would be 1; the glide ends
        // there without moving.
        std::vector<int> glide; // the offset after each step
    };
    const Case cases[] = {
        // Up within the same second: t = 30, speed 150 / 30 = 5, slowed by 1.15 and cut to whole pixels.
        {"quick up", 300, 250, 500, 900, -1, -50, -5, {-54, -57, -59}},
        // Held two seconds: t = 4, speed 150 / 4 = 37.5, rounded to even 38.
        {"slow up", 300, 200, 0, 2500, -1, -100, -38, {-133, -161, -185, -205, -222, -236, -248, -258, -266, -272,
                                                          -277, -281, -284, -286}},
        // Down at the top: any offset above 0 becomes 16 and the glide ends.
        {"down at the top", 100, 110, 0, 100, 1, 10, 5, {16}},
        // Pulled down more than 30: 8.
        {"pulled far", 100, 140, 0, 100, 1, 8, 5, {16}},
        // Back to where it was pressed: no direction, no glide.
        {"no move", 100, 100, 0, 100, 0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        // A new Logic for every case, because the offset and direction left by one drag would
        // carry into the next.
        Logic logic(*ctx);
        logic.Load(kDay);
        ASSERT_TRUE(logic.Search(Logic::Order_No, QString()));
        logic.Press(c.down, c.downMs);
        logic.Move(c.to);
        EXPECT_EQ(logic.Direction(), c.direction) << c.name;
        EXPECT_EQ(logic.Offset(), c.offsetAfterMove) << c.name;
        int speed = logic.Release(c.upMs);
        EXPECT_FALSE(logic.Dragging()) << c.name;
        EXPECT_EQ(speed, c.speed) << c.name;
        std::vector<int> steps;
        bool more = true;
        // The limit of 100 steps keeps a glide that never ends from hanging the test; the
        // comparison below then fails instead.
        while (more && steps.size() < 100) {
            const int before = logic.Offset();
            more = logic.Glide_Step(speed);
            // The last step can move the list and report the end at once, as when 10 jumps to 16
            // at the top. It is recorded if the offset changed, and left out if the step only
            // reported the end.
            if (more || logic.Offset() != before)
                steps.push_back(logic.Offset());
        }
        EXPECT_EQ(steps, c.glide) << c.name;
    }
    // At the bottom the offset stops at 90 - 68 x (rows - 1).
    Logic logic(*ctx);
    logic.Load(kDay);
    ASSERT_TRUE(logic.Search(Logic::Order_No, QString()));
    logic.Press(400, 0);
    // Drags 600 up, beyond the limit of 90 - 68 x 9 = -522 for ten rows. The first glide step puts
    // the offset on the limit and ends.
    logic.Move(-200);
    int speed = logic.Release(0);
    EXPECT_FALSE(logic.Glide_Step(speed));
    EXPECT_EQ(logic.Offset(), 90 - 68 * 9);
    // The direction outlives the last step and is cleared only by Glide_Done, so whoever runs the
    // glide has to call it at the end.
    EXPECT_EQ(logic.Direction(), -1);
    logic.Glide_Done();
    EXPECT_EQ(logic.Direction(), 0);
    // A press now touches by the scrolled offset: the last row, drawn from 94.
    EXPECT_TRUE(logic.Press(100, 0));
    // The offset is added to the touch: 100 + 522 = 622 lies between 612 and 679, the span of row
    // 9.
    EXPECT_EQ(logic.Touched_Row(), 9);
    EXPECT_EQ(logic.Selected_Order(), logic.rows()[9].Order_Sequence);
}

// Has a suite name of its own because GoogleTest does not let TEST and TEST_P share a suite. The
// functions are static, so no Logic is needed.
TEST(OrderSearchText, LeadingNumbersAndTypedDates)
{
    struct NumberCase {
        const char* text;
        qint64 value;
    };
    // Reading stops at the first character that is not a plain digit: "1 2" gives 1, and a minus
    // sign or an Arabic-Indic digit gives 0. A value beyond 64 bits is held at the largest one and
    // does not wrap round to a small number that would match orders.
    const NumberCase numbers[] = {{"", 0},        {"12", 12},   {"12abc", 12}, {"  7", 7},
                                  {"abc", 0},     {"-5", 0},    {"1 2", 1},    {"٣", 0},
                                  {"9223372036854775807", std::numeric_limits<qint64>::max()},
                                  {"99999999999999999999", std::numeric_limits<qint64>::max()}};
    for (const NumberCase& c : numbers)
        EXPECT_EQ(FormSearchOrderLogic::Leading_Number(QString::fromUtf8(c.text)), c.value) << c.text;
    struct DateCase {
        const char* text;
        QDate date;
    };
    // Day, month and full year are required, in that order. Spaces around the text are accepted.
    // An impossible day such as 29.02.2023, a date that starts with the year, or a missing year
    // gives an invalid QDate, the sign that no search should run.
    const DateCase dates[] = {{"04.03.2024", QDate(2024, 3, 4)}, {"4.3.2024", QDate(2024, 3, 4)},
                              {" 29.02.2024 ", QDate(2024, 2, 29)}, {"29.02.2023", QDate()},
                              {"04/03/2024", QDate(2024, 3, 4)}, {"2024-03-04", QDate()},
                              {"04.03", QDate()},                 {"", QDate()}};
    for (const DateCase& c : dates)
        EXPECT_EQ(FormSearchOrderLogic::Typed_Date(QString::fromUtf8(c.text)), c.date) << c.text;
    EXPECT_EQ(FormSearchOrderLogic::Caption(0), QStringLiteral("Sipariş No :"));
    EXPECT_EQ(FormSearchOrderLogic::Caption(4), QStringLiteral("Telefonu :"));
}

// Gives the TEST_P suite its parameters. The plain TEST above runs without it.
ORDOLIN_ENGINE_TESTS(OrderSearchTest);

} // namespace
