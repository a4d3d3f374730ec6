/*
 * Checks on which days scheduled order lines fall due and what orders and money they turn into,
 * against a test database. A run has two steps that share a Scheduler_State: Get_Due_Schedules
 * fills its due list for a day, then Create_Scheduled_Orders makes the orders from that list and
 * stamps the lines with order and day. The stamp keeps a second run from repeating the work, so
 * several tests run the same day twice or run a list that has gone stale. The date shift at the
 * top is tested apart from this and needs no database.
 */
#include "ModulePreferences.h"
#include "ModuleSequencer.h"
#include "ModuleScheduler.h"
#include "OrderFixture.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>
#include <map>

using namespace ModuleScheduler;

namespace {

// Last action of a line that has not run yet: so far back that the minimum gap since the last run
// cannot hold the line back.
const QDate kNever(1900, 1, 1);

TEST(ShiftBusinessDate, AddsDaysThenHoursThenMinutes)
{
    // The cases cross month ends on purpose. In the third, 28 February 00:01 plus one day is 29
    // February 00:01, and 23:59 more gives 1 March 00:00. Negative parts go backwards: 1 March
    // 00:30 less a day and 50 minutes is 28 February 23:40. A disabled offset returns its input
    // unchanged.
    struct Case {
        bool enabled;
        int days, hours, minutes;
        QDateTime from, to;
    } cases[] = {
        {true, 0, 1, 30, {QDate(2024, 3, 1), QTime(10, 45)}, {QDate(2024, 3, 1), QTime(12, 15)}},
        {false, 0, 1, 30, {QDate(2024, 3, 1), QTime(10, 45)}, {QDate(2024, 3, 1), QTime(10, 45)}},
        {true, 1, 23, 59, {QDate(2024, 2, 28), QTime(0, 1)}, {QDate(2024, 3, 1), QTime(0, 0)}},
        {true, -1, 0, -50, {QDate(2024, 3, 1), QTime(0, 30)}, {QDate(2024, 2, 28), QTime(23, 40)}},
        // A night when the clocks move still counts whole hours on the wall clock.
        {true, 0, 1, 0, {QDate(2024, 3, 31), QTime(2, 30)}, {QDate(2024, 3, 31), QTime(3, 30)}},
    };
    for (const Case& c : cases) {
        ModulePreferences::Target_Time_Offset_Record offset;
        offset.Enabled = c.enabled;
        offset.Days = c.days;
        offset.Hours = c.hours;
        offset.Minutes = c.minutes;
        EXPECT_EQ(Shift_Business_Date(offset, c.from), c.to) << c.from.toString().toStdString();
    }
}

// Drives both steps of a run with fixed clock values, so that expected hours and days do not
// depend on when the tests run.
class SchedulerTest : public OrdersDatabaseTest
{
protected:
    // Runs the scheduled orders of `day` with `today` as the clock's day; the orders' customers.
    std::map<long, long> runDay(const QDate& day, const QDate& today, long courier = 0, bool console = false)
    {
        // The context's day must follow the simulated clock, since the orders are made through ctx
        // and not from the list alone.
        ctx.Today = today;
        Get_Due_Schedules(db(), state, day, today);
        Run_Parameters run;
        run.Order_Time = QDateTime(day, QTime(9, 30));
        run.Target_Time = QDateTime(day, QTime(11, 0));
        run.Courier = courier;
        run.Console_Mode = console;
        run.Now = QDateTime(today, QTime(8, 5));
        // Two orders for one customer would collapse into one entry here, so a test that must
        // exclude this also counts the rows of ORDERS_H.
        std::map<long, long> byCustomer; // customer -> order
        for (long order : Create_Scheduled_Orders(ctx, state, run))
            byCustomer[db().scalar(QStringLiteral("SELECT ORH_Customer FROM ORDERS_H WHERE ORH_Sequence = ?"),
                                   {qlonglong(order)})
                           .toLongLong()] = order;
        return byCustomer;
    }
    // The map is sorted by key, so the result is in ascending customer order and expected lists
    // must be written that way.
    static std::vector<long> customers(const std::map<long, long>& m)
    {
        std::vector<long> out;
        for (const auto& [c, o] : m)
            out.push_back(c);
        return out;
    }

    // Region .900 (price rank 0, `courier` its courier), item 601 at 1.00 with 8 % VAT in it,
    // and a daily line of that item for each (customer, quantity), numbered per customer.
    void dailyLines(const std::vector<std::pair<int, double>>& lines, int courier = 0)
    {
        f.region(QStringLiteral(".900"), 0, courier);
        f.item(601, QStringLiteral("SU"), "1.00", 1, 8, true);
        std::map<int, int> subs;
        for (const auto& [customer, quantity] : lines) {
            if (!subs.count(customer))
                f.customer(customer, QStringLiteral(".900"));
            f.schedule(customer, ++subs[customer], 601, quantity, Every_Day, 0, kNever);
        }
    }

    // Holds the due list of the latest Get_Due_Schedules call; tests read it after runDay, and the
    // next runDay replaces it.
    Scheduler_State state;
};

// A week of runs over customers with lines of every period; each day is run twice.
TEST_P(SchedulerTest, AWeekOfRunsMakesTheOrdersTheRulesGive)
{
    // The region counts price ranks from 0 while the item calls below count from 1, so 1 here
    // selects the prices stored under 2.
    f.region(QStringLiteral(".900"), 1); // prices of rank 2
    f.item(601, QStringLiteral("YOĞURT"), "12.35", 2, 8, true);
    f.item(602, QStringLiteral("SÜT"), "10.00", 2, 18, false);
    f.item(603, QStringLiteral("EKMEK"), "2.50", 2, 8, false);
    // 1: daily, weekly on Wednesday and an every-order line; 10 % discount.
    f.customer(1, QStringLiteral(".900"), 10);
    f.schedule(1, 1, 601, 2, Every_Day, 0, kNever);
    f.schedule(1, 2, 602, 1, Every_Week, 2, kNever);
    // This line does not make an order due by itself; it joins whatever order customer 1 gets, and
    // comes first in it.
    f.schedule(1, 3, 603, 3, Every_Order, 0, kNever);
    // 2: fortnightly on Monday (last run long ago), monthly on the 31st, yearly on 1 March.
    f.customer(2, QStringLiteral(".900"));
    // 10 to 26 February is 16 days, which is enough for a fortnightly line; the run on the 26th is
    // the Monday it asks for.
    f.schedule(2, 1, 601, 1, Every_Second_Week, 0, QDate(2024, 2, 10));
    f.schedule(2, 2, 602, 1, Every_Month, 31, kNever);
    // The yearly timing is month × 31 + day, so 1 March is 3 × 31 + 1 = 94.
    f.schedule(2, 3, 601, 1, Every_Year, 94, QDate(2023, 3, 1));
    // 3: daily, suspended until Wednesday.
    f.customer(3, QStringLiteral(".900"));
    // The suspension ends on the 28th itself, so the first order of customer 3 is made on that
    // Wednesday.
    f.schedule(3, 1, 602, 2, Every_Day, 0, kNever, true, QDate(2024, 2, 28));
    // 4: a customer whose region row is missing; 5: a monthly line outside the week.
    f.customer(4, QStringLiteral(".999"));
    // Without the region row this line makes no order on any day of the week, and the log stays
    // empty as well.
    f.schedule(4, 1, 601, 1, Every_Day, 0, kNever);
    f.customer(5, QStringLiteral(".900"));
    f.schedule(5, 1, 601, 1, Every_Month, 15, kNever);

    // 3 × 2.50 = 7.50, less 10 % is 6.75; VAT of 8 % comes on top as 0.54, giving 7.29.
    const QString c1 = QStringLiteral("1 603 x3 7.29 0.54");  // every-order line, rounded half up
    // For a price with VAT inside, the net amount is rounded down and the VAT is the remainder:
    // 22.23 / 1.08 = 20.583 gives 20.58 and 1.65. With 12.35 the difference shows: net 11.43
    // leaves 0.92, where rounding the VAT itself would give 0.91.
    const QString c1Daily = QStringLiteral("2 601 x2 22.23 1.65"); // 24.70 less 2.47, VAT in it, floored
    // The customers are compared in full each day, but lines and totals are checked just for those
    // named, so an empty map means unchecked and not an empty order. Totals read net / VAT /
    // grand: on Monday 20.58 + 6.75 = 27.33, 1.65 + 0.54 = 2.19, together 29.52.
    struct Day {
        QDate day;
        std::vector<long> customers;
        std::map<long, QStringList> lines;
        std::map<long, QString> totals;
    } week[] = {
        {QDate(2024, 2, 26), {1, 2}, {{1, {c1, c1Daily}}, {2, {QStringLiteral("1 601 x1 12.35 0.92")}}},
         {{1, QStringLiteral("27.33 / 2.19 / 29.52")}, {2, QStringLiteral("11.43 / 0.92 / 12.35")}}},
        {QDate(2024, 2, 27), {1}, {{1, {c1, c1Daily}}}, {}},
        {QDate(2024, 2, 28), {1, 3},
         {{1, {c1, c1Daily, QStringLiteral("3 602 x1 10.62 1.62")}}, {3, {QStringLiteral("1 602 x2 23.60 3.60")}}},
         {{1, QStringLiteral("36.33 / 3.81 / 40.14")}, {3, QStringLiteral("20.00 / 3.60 / 23.60")}}},
        // The last day of a leap February brings the line for the 31st.
        {QDate(2024, 2, 29), {1, 2, 3}, {{2, {QStringLiteral("1 602 x1 11.80 1.80")}}}, {}},
        {QDate(2024, 3, 1), {1, 2, 3}, {{2, {QStringLiteral("1 601 x1 12.35 0.92")}}}, {}},
        {QDate(2024, 3, 2), {1, 3}, {}, {}},
        {QDate(2024, 3, 3), {1, 3}, {}, {}},
    };
    int orders = 0;
    for (const Day& d : week) {
        const std::string day = d.day.toString(Qt::ISODate).toStdString();
        // This run's due list stays in state and the stamp check below counts it per customer, so
        // that check has to come before the second run of the day.
        const std::map<long, long> made = runDay(d.day, d.day);
        EXPECT_EQ(customers(made), d.customers) << day;
        orders += int(made.size());
        for (const auto& [customer, expected] : d.lines) {
            // Stops the test here, because at() below would throw for a customer without an order.
            ASSERT_TRUE(made.count(customer)) << day;
            EXPECT_EQ(f.lines(made.at(customer)), expected) << day << " customer " << customer << ": "
                                                            << f.lines(made.at(customer)).join(QLatin1Char('|')).toStdString();
        }
        for (const auto& [customer, expected] : d.totals)
            EXPECT_EQ(f.totals(made.at(customer)), expected) << day << " customer " << customer;
        // The lines are stamped with the order and the day.
        for (const auto& [customer, order] : made)
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM SCHEDULES WHERE SCH_Customer = ? AND "
                                                 "SCH_Last_Order = ? AND SCH_Last_Action = ?"),
                                  {qlonglong(customer), qlonglong(order), db().dialect().bindDate(d.day)})
                          .toInt(),
                      int(std::count_if(state.Due_Schedules.begin(), state.Due_Schedules.end(),
                                        [customer = customer](const Due_Schedule& s) { return s.Customer == customer; })))
                << day;
        // The same day again: nothing is due any more.
        EXPECT_TRUE(runDay(d.day, d.day).empty()) << day;
        EXPECT_EQ(state.Due_Schedules.size(), 0u) << day;
    }
    // 2 + 1 + 2 + 3 + 3 + 2 + 2 orders from Monday to Sunday.
    EXPECT_EQ(orders, 15);
    // The table agrees with the sum, so the repeated runs added no rows and no customer got a
    // second order that the map would hide.
    EXPECT_EQ(f.count(QStringLiteral("ORDERS_H")), 15);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H WHERE ORH_Type = 4 AND ORH_Status = 0")).toInt(), 15);
    EXPECT_TRUE(log.isEmpty()) << log.join(QLatin1Char('\n')).toStdString();
}

// The stamp has to be the day the run was for. Stamped with today, 6 May, the daily line would be
// due again for 7 May and the second run would make another order.
TEST_P(SchedulerTest, RunsForTomorrowDoNotRepeat)
{
    dailyLines({{1, 1}});
    const QDate today(2024, 5, 6);
    EXPECT_EQ(runDay(today.addDays(1), today).size(), 1u);
    EXPECT_EQ(runDay(today.addDays(1), today).size(), 0u);
    EXPECT_EQ(runDay(today.addDays(2), today).size(), 1u);
}

// Two workstations that read the list before either ran it: the second makes nothing.
TEST_P(SchedulerTest, AListReadBeforeAnotherRunMakesNothingTwice)
{
    dailyLines({{1, 1}, {1, 2}, {2, 1}});
    const QDate day(2024, 5, 6);
    ctx.Today = day;
    ASSERT_EQ(Get_Due_Schedules(db(), state, day, day), 3);
    // The copy plays the second workstation's list, read before either of them made an order.
    Scheduler_State other = state;
    // One line of customer 1 was run elsewhere meanwhile.
    auto second = testDb().openAnother();
    // Same settings but a connection of its own, so the two runs meet in the database and not in
    // shared memory.
    ModuleOrderManuplate::Order_Creation_Context elsewhere = ctx;
    elsewhere.db = second.get();
    other.Due_Schedules.erase(other.Due_Schedules.begin() + 1, other.Due_Schedules.end());
    EXPECT_EQ(Create_Scheduled_Orders(elsewhere, other, {QDateTime(day, QTime(9, 0)), QDateTime(day, QTime(9, 0))}).size(),
              1u);
    Run_Parameters run{QDateTime(day, QTime(9, 30)), QDateTime(day, QTime(9, 30))};
    const std::vector<long> made = Create_Scheduled_Orders(ctx, state, run);
    ASSERT_EQ(made.size(), 2u);
    // Customer 1's order holds only the line not run elsewhere.
    EXPECT_EQ(f.lines(made[0]), QStringList({QStringLiteral("1 601 x2 2.00 0.15")}));
    EXPECT_TRUE(Create_Scheduled_Orders(ctx, state, run).empty());
    // One order from elsewhere and two from here, with one line each.
    EXPECT_EQ(f.count(QStringLiteral("ORDERS_H")), 3);
    EXPECT_EQ(f.count(QStringLiteral("ORDERS_D")), 3);
}

// Fortnightly, monthly and yearly lines need more than ten days since the last run: 11 days are
// due, 10 are not. A weekly line has no such gap and is due even if it ran the day before.
TEST_P(SchedulerTest, DueRulesByPeriodAndDay)
{
    f.region(QStringLiteral(".900"), 0);
    f.item(601, QStringLiteral("SU"), "1.00", 1, 8, true);
    f.customer(1, QStringLiteral(".900"));
    struct Case {
        int period;
        // Its meaning depends on the period: weekday from 0 for Monday, day of the month, or month
        // × 31 + day for a year, so 29 February is 2 × 31 + 29 = 91. A day past the end of the
        // month falls on the month's last day: 30 is due on 28 February 2025, but 31 is not due on
        // 28 February 2024, which has a 29th.
        int timing;
        QDate lastAction;
        QDate day;
        bool due;
    } cases[] = {
        {Every_Day, 0, QDate(2024, 2, 27), QDate(2024, 2, 28), true},
        {Every_Day, 0, QDate(2024, 2, 28), QDate(2024, 2, 28), false},
        {Every_Week, 2, QDate(2024, 2, 27), QDate(2024, 2, 28), true}, // Wednesday
        {Every_Week, 3, kNever, QDate(2024, 2, 28), false},
        {Every_Second_Week, 2, QDate(2024, 2, 17), QDate(2024, 2, 28), true}, // 11 days ago
        {Every_Second_Week, 2, QDate(2024, 2, 18), QDate(2024, 2, 28), false}, // 10 days ago
        {Every_Month, 31, kNever, QDate(2024, 1, 31), true},
        {Every_Month, 31, kNever, QDate(2024, 3, 31), true},
        {Every_Month, 31, kNever, QDate(2024, 4, 30), true}, // the month's last day
        {Every_Month, 31, kNever, QDate(2024, 4, 29), false},
        {Every_Month, 31, kNever, QDate(2024, 2, 28), false},
        {Every_Month, 30, kNever, QDate(2025, 2, 28), true},
        {Every_Month, 29, kNever, QDate(2024, 2, 29), true},
        {Every_Month, 28, kNever, QDate(2024, 2, 29), false},
        {Every_Month, 15, QDate(2024, 3, 5), QDate(2024, 3, 15), false}, // within ten days
        {Every_Year, 108, QDate(2023, 3, 15), QDate(2024, 3, 15), true}, // 15 March
        {Every_Year, 108, QDate(2024, 3, 4), QDate(2024, 3, 15), true},
        {Every_Year, 108, QDate(2024, 3, 5), QDate(2024, 3, 15), false},
        {Every_Year, 403, kNever, QDate(2024, 12, 31), true},
        {Every_Year, 91, kNever, QDate(2024, 2, 29), true}, // 29 February
        {Every_Year, 91, kNever, QDate(2024, 2, 28), false},
        {Every_Year, 91, kNever, QDate(2025, 2, 28), true}, // its last day in other years
        {Every_Order, 0, kNever, QDate(2024, 2, 28), false},
    };
    for (const Case& c : cases) {
        // Leaves a single line in the table, so the returned count is 1 or 0 for exactly this
        // case.
        db().execute(QStringLiteral("DELETE FROM SCHEDULES"));
        f.schedule(1, 1, 601, 1, c.period, c.timing, c.lastAction);
        EXPECT_EQ(Get_Due_Schedules(db(), state, c.day, c.day), c.due ? 1 : 0)
            << c.period << " " << c.timing << " on " << c.day.toString(Qt::ISODate).toStdString();
    }
    EXPECT_EQ(Get_Due_Schedules(db(), state, QDate(), QDate(2024, 2, 28)), 0);
}

TEST_P(SchedulerTest, TheDueListCarriesWhatTheDialogShows)
{
    f.region(QStringLiteral(".900"), 3); // rank 4
    f.region(QStringLiteral(".901"), 9); // no such rank
    f.item(601, QStringLiteral("SU"), "4.75", 4, 8, true);
    f.customer(12, QStringLiteral(".900"));
    f.customer(3, QStringLiteral(".901"));
    f.schedule(12, 2, 601, 1.5, Every_Day, 0, QDate(2024, 2, 1));
    // Has no WHERE clause and so must run while the table holds this one line; the lines added
    // after it keep their own last order.
    db().execute(QStringLiteral("UPDATE SCHEDULES SET SCH_Last_Order = 88"));
    f.schedule(12, 1, 601, 2, Every_Week, 2, kNever);
    f.schedule(3, 1, 601, 1, Every_Day, 0, kNever, true, QDate(2024, 2, 29)); // still suspended
    f.schedule(3, 2, 601, 1, Every_Day, 0, kNever);
    // Four lines are stored; the suspended one is left out.
    ASSERT_EQ(Get_Due_Schedules(db(), state, QDate(2024, 2, 28), QDate(2024, 2, 28)), 3);
    const auto& d = state.Due_Schedules;
    // Customer in ten digits, then the line number in three. The zero padding makes text order
    // equal number order, so customer 3 comes before 12.
    EXPECT_EQ(d[0].Sort_Key, QStringLiteral("0000000003002"));
    // A region that points to a missing price rank still has its line listed, with a price of
    // zero.
    EXPECT_TRUE(d[0].Unit_Price.isZero());
    EXPECT_EQ(d[1].Sort_Key, QStringLiteral("0000000012001"));
    EXPECT_EQ(d[1].Period, Every_Week);
    EXPECT_EQ(d[2].Sub_Sequence, 2);
    EXPECT_EQ(d[2].Unit_Price.toString(), QStringLiteral("4.7500"));
    EXPECT_FLOAT_EQ(d[2].Quantity, 1.5f);
    EXPECT_EQ(d[2].Last_Order, 88);
    EXPECT_EQ(d[2].Last_Action, QDate(2024, 2, 1));
    EXPECT_EQ(d[2].Customer_Name, QStringLiteral("Müşteri Ğ12"));
    EXPECT_EQ(d[2].Item_Description, QStringLiteral("Ürün SU"));
    EXPECT_EQ(state.Processing_Date, QDate(2024, 2, 28));
    // Suspensions end on their due day, whatever day the list is made for.
    EXPECT_EQ(Get_Due_Schedules(db(), state, QDate(), QDate(2024, 2, 29)), 0);
    // The call above passes no day to list but does pass 29 February as today, and that second
    // date is what ends the suspension.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM SCHEDULES WHERE SCH_Suspend = 1")).toInt(), 0);
}

TEST_P(SchedulerTest, TheConsoleWritesACallRecordAndTheTableCode)
{
    dailyLines({{1, 1}}, 7);
    const QDate day(2024, 5, 6);
    // The courier -1 makes the order take the courier of its region, which is 7 here.
    const std::map<long, long> made = runDay(day, day, -1, true);
    ASSERT_EQ(made.size(), 1u);
    const long order = made.at(1);
    QSqlQuery h = db().query(QStringLiteral("SELECT ORH_Table_Code, ORH_Porter_Employee, ORH_Order_Hour, "
                                            "ORH_Order_Minute, ORH_Target_Hour FROM ORDERS_H WHERE ORH_Sequence = ?"),
                             {qlonglong(order)});
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.value(0).toString().trimmed(), QStringLiteral("FASTSALEORDINEOUT"));
    EXPECT_EQ(h.value(1).toInt(), 7);
    EXPECT_EQ(h.value(2).toInt(), 9);
    EXPECT_EQ(h.value(3).toInt(), 30);
    // The console order carries the hour of the order time, 9:30, although runDay passes a target
    // time of 11:00.
    EXPECT_EQ(h.value(4).toInt(), 9);
    QSqlQuery c = db().query(QStringLiteral("SELECT CAL_Telekom_ID, CAL_Order_Sequence, CAL_Caller_Customer, "
                                            "CAL_Call_Type, CAL_Operator, CAL_Port_Number, CAL_Hour, CAL_Minute, CAL_Day "
                                            "FROM CALLS"));
    ASSERT_TRUE(c.next());
    EXPECT_EQ(c.value(0).toString(), QStringLiteral("FASTSALE"));
    EXPECT_EQ(c.value(1).toLongLong(), order);
    EXPECT_EQ(c.value(2).toInt(), 1);
    EXPECT_EQ(c.value(3).toInt(), 4);
    EXPECT_EQ(c.value(4).toInt(), -1);
    EXPECT_EQ(c.value(5).toString(), QStringLiteral("X"));
    // The call is timed by the run's clock, 8:05, and not by the order time.
    EXPECT_EQ(c.value(6).toInt(), 8);
    EXPECT_EQ(c.value(7).toInt(), 5);
    EXPECT_EQ(c.value(8).toInt(), 6);
    EXPECT_FALSE(c.next());
}

TEST_P(SchedulerTest, AFailedCustomerIsLeftUnstampedAndTheRunGoesOn)
{
    dailyLines({{1, 1}, {2, 1}});
    // The order counter is behind: the next key is someone else's order.
    const long next = ModuleSequencer::Get_Sequence(db(), QStringLiteral("ORH_Sequence"));
    // Takes the key that the next order will ask for. Customer 1 is handled first, so its insert
    // is the one that collides.
    db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Customer) VALUES (?, 77)"), {qlonglong(next + 1)});
    const QDate day(2024, 5, 6);
    const std::map<long, long> made = runDay(day, day);
    EXPECT_EQ(customers(made), std::vector<long>({2}));
    // The counter has moved past the taken key, so the failure does not repeat for customer 2.
    EXPECT_GT(made.at(2), next + 1);
    EXPECT_EQ(log.size(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT SCH_Last_Order FROM SCHEDULES WHERE SCH_Customer = 1")).toInt(), 0);
    // The failed order left no lines behind under the key that belongs to the other order.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = ?"), {qlonglong(next + 1)}).toInt(), 0);
    // The next run takes the customer that failed.
    EXPECT_EQ(customers(runDay(day, day)), std::vector<long>({1}));
}

ORDOLIN_ENGINE_TESTS(SchedulerTest);

} // namespace
