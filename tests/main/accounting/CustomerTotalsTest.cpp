/*
 * Checks how a customer's stored totals and ordering figures are worked out from the journal and
 * the orders. customerLine() and the fixture's order() write the input, Update_Customer_Totals
 * refreshes one customer, Update_Ordering_Trends refreshes the ordering figures of many at once,
 * and stored() reads back what was saved. The fixture's routes and logged lists record what the
 * code under test reported through env, so several tests compare them too. Update_Customer_Totals
 * sets the live status to 0 while Update_Ordering_Trends leaves it at 1, which also tells a
 * customer whose totals were written from an untouched one.
 */
#include "BooksFixture.h"

#include "Database.h"

namespace {

using namespace ModuleAccounting;

class CustomerTotalsTest : public BooksFixture
{
protected:
    // A journal line of a customer, outside any voucher the tests look at.
    void customerLine(long voucher, int sub, long customerKey, Money debit, Money credit)
    {
        db().execute(QStringLiteral("INSERT INTO VOUCHERS (VCH_Sequence, VCH_Sub_Sequence, VCH_Date, VCH_GL_Account, "
                                    "VCH_Relevant_Type, VCH_Relevant_ID, VCH_Debit, VCH_Credit) "
                                    "VALUES (?, ?, ?, '120', 'CUSTOMER', ?, ?, ?)"),
                     {qlonglong(voucher), sub, date(QDate(2026, 1, 5)), qlonglong(customerKey), debit.toVariant(),
                      credit.toVariant()});
    }
    struct Stored {
        Money debit, credit;
        QDate last;
        double interval;
        int live;
    };
    Stored stored(long customerKey)
    {
        QSqlQuery q = db().query(QStringLiteral("SELECT CST_Total_Debit, CST_Total_Credit, CST_Last_Action_Date, "
                                                "CST_Avg_Ordering_Trend, CST_Live_Status FROM CUSTOMERS WHERE CST_Sequence = ?"),
                                 {qlonglong(customerKey)});
        EXPECT_TRUE(q.next());
        return {Money::fromVariant(q.value(0)), Money::fromVariant(q.value(1)),
                db().dialect().readDateTime(q.value(2)).date(), q.value(3).toDouble(), q.value(4).toInt()};
    }
};

TEST_P(CustomerTotalsTest, TotalsAreTheCarriedValuesPlusTheCustomersLines)
{
    customer(7, M("100.5"), M("20"));
    customer(8);
    customerLine(1, 1, 7, M("118"), {});
    customerLine(1, 2, 8, {}, M("118")); // another customer's line
    customerLine(2, 1, 7, {}, M("50.25"));
    customerLine(3, 1, 7, M("0.0001"), {});
    // A cash line of the same key is no customer line.
    db().execute(QStringLiteral("INSERT INTO VOUCHERS (VCH_Sequence, VCH_Sub_Sequence, VCH_Relevant_Type, VCH_Relevant_ID, "
                                "VCH_Debit, VCH_Credit) VALUES (4, 1, 'EMPLOYEE', 7, 999, 0)"));

    Update_Customer_Totals(db(), env, 7);

    const Stored s = stored(7);
    // 100.5 carried + 118 + 0.0001 = 218.5001, and 20 + 50.25 = 70.25. The 0.0001 shows that four
    // decimals survive the sum, and the 999 above would appear here if lines were matched by
    // number alone.
    EXPECT_EQ(s.debit, M("218.5001"));
    EXPECT_EQ(s.credit, M("70.25"));
    EXPECT_EQ(s.live, 0);
    EXPECT_EQ(routes, (std::vector<Route>{{21, 7}}));
    EXPECT_TRUE(logged.empty());
    EXPECT_EQ(stored(8).live, 1); // untouched
}

// A long journal: the customer's lines among the lines of other accounts under the same number
// and of other customers. The sums are read from their own index (on SQLite from it alone)
// and store the same figures as without it, at the first posting and after more lines.
TEST_P(CustomerTotalsTest, ALongJournalSumsTheSameFromItsIndex)
{
    customer(7, M("100.5"), M("20"));
    customer(8);
    Money debit = M("100.5"), credit = M("20");
    long voucher = 0;
    // voucher lives outside the lambda, so a later call goes on with new numbers. debit and credit
    // grow along with the rows and hold what the stored totals must be once the update at the end
    // of the call has run.
    const auto post = [&](int lines) {
        for (int i = 0; i < lines; ++i) {
            ++voucher;
            // Voucher 1 gives 12345 units and the last one, 551, gives 6802095. That stays below
            // the modulus, so the amounts all differ and a skipped or doubled line changes the
            // sum.
            const Money amount = Money::fromUnits(qint64(voucher) * 12345 % 9999991);
            // A sale, a payment on some, a return now and then.
            customerLine(voucher, 1, 7, amount, {});
            debit += amount;
            if (voucher % 3 == 0) {
                customerLine(voucher, 2, 7, {}, amount);
                credit += amount;
            }
            if (voucher % 17 == 0) {
                customerLine(voucher, 3, 7, {}, M("0.0001"));
                credit += M("0.0001");
            }
            // The lines of customer 8, and the ITEM and EMPLOYEE lines under number 7, must stay
            // out of the sums; a lookup by type alone or by number alone would add them.
            customerLine(voucher, 4, 8, amount, amount);
            db().execute(QStringLiteral("INSERT INTO VOUCHERS (VCH_Sequence, VCH_Sub_Sequence, VCH_Relevant_Type, "
                                        "VCH_Relevant_ID, VCH_Debit, VCH_Credit) VALUES (?, 5, 'ITEM', 7, ?, 0), "
                                        "(?, 6, 'EMPLOYEE', 7, 0, ?)"),
                         {qlonglong(voucher), amount.toVariant(), qlonglong(voucher), amount.toVariant()});
        }
        Update_Customer_Totals(db(), env, 7);
    };
    const auto figures = [&] {
        const Stored s = stored(7);
        return std::pair{s.debit, s.credit};
    };
    const QString sums = QStringLiteral("VOUCHERS");
    ASSERT_TRUE(db().indexExists(sums, QStringLiteral("IDX_VCH_Relevant_Sums")));
    // Only SQLite is asked for its plan. Column 3 of EXPLAIN QUERY PLAN holds the description, and
    // COVERING INDEX there means the table rows are not read, which needs both amounts to be in
    // the index.
    if (db().engine() == Engine::Sqlite) {
        QStringList plan;
        db().forEachRow(QStringLiteral("EXPLAIN QUERY PLAN SELECT SUM(VCH_Debit), SUM(VCH_Credit) FROM VOUCHERS "
                                       "WHERE VCH_Relevant_Type = 'CUSTOMER' AND VCH_Relevant_ID = ?"),
                        {7}, [&](const QSqlQuery& q) { plan << q.value(3).toString(); });
        EXPECT_TRUE(plan.join(QLatin1Char(' ')).contains(QLatin1String("COVERING INDEX IDX_VCH_Relevant_Sums")))
            << plan.join(QLatin1Char(' ')).toStdString();
    }
    // The totals are compared after 400, 401 and 551 vouchers, so one added voucher is checked as
    // well as a large batch.
    for (int lines : {400, 1, 150}) {
        post(lines);
        EXPECT_EQ(figures(), std::pair(debit, credit)) << voucher;
    }
    // A database upgraded without the index yet sums the same.
    db().execute(QStringLiteral("DROP INDEX IDX_VCH_Relevant_Sums"));
    // Zeroed first, since the figures of the last round would otherwise still be there and pass
    // even if the update wrote nothing.
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Total_Debit = 0, CST_Total_Credit = 0 WHERE CST_Sequence = ?"), {7});
    Update_Customer_Totals(db(), env, 7);
    EXPECT_EQ(figures(), std::pair(debit, credit));
}

TEST_P(CustomerTotalsTest, WithoutLinesTheTotalsAreTheCarriedValues)
{
    customer(7, M("12.34"), M("5"));
    Update_Customer_Totals(db(), env, 7);
    const Stored s = stored(7);
    EXPECT_EQ(s.debit, M("12.34"));
    EXPECT_EQ(s.credit, M("5"));
    // 1 January 1900 stands for a customer without any order, and the interval is then 0.
    EXPECT_EQ(s.last, QDate(1900, 1, 1));
    EXPECT_EQ(s.interval, 0);
}

TEST_P(CustomerTotalsTest, AMissingCustomerChangesNothingAndRaisesNothing)
{
    customer(7);
    // There is a line to sum but no customer 99 to store the sum in. That counts as nothing to do,
    // not as an error.
    customerLine(1, 1, 99, M("10"), {});
    Update_Customer_Totals(db(), env, 99);
    EXPECT_TRUE(routes.empty());
    EXPECT_TRUE(logged.empty());
    EXPECT_EQ(stored(7).debit, Money());
    EXPECT_EQ(stored(7).live, 1);
}

TEST_P(CustomerTotalsTest, AFailedSumIsLoggedAndWritesNothingInsideTheCallersTransaction)
{
    customer(7, M("100"), {});
    // 250 differs from the carried 100, so storing the carried value alone after the failed sum
    // would show up below.
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Total_Debit = 250 WHERE CST_Sequence = 7"));
    TransactionScope tx(db());
    db().execute(QStringLiteral("DROP TABLE VOUCHERS"));
    // After an error PostgreSQL refuses further statements in a transaction until it is rolled
    // back to a savepoint. The UPDATE and the commit below therefore pass only if the failed sum
    // is contained inside this call.
    Update_Customer_Totals(db(), env, 7);
    EXPECT_EQ(logged, (std::vector<QString>{QStringLiteral("Update_Customer_Totals()")}));
    EXPECT_TRUE(routes.empty());
    // The caller's save goes on and commits.
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Name = 'Sonra' WHERE CST_Sequence = 7"));
    tx.commit();
    EXPECT_EQ(stored(7).debit, M("250"));
    EXPECT_EQ(stored(7).live, 1);
    EXPECT_EQ(value(QStringLiteral("SELECT CST_Name FROM CUSTOMERS WHERE CST_Sequence = 7")).toString(),
              QStringLiteral("Sonra"));
}

// Orders of one customer as (days after 1 March 2026, status), and the figures they give.
struct TrendCase {
    const char* name;
    std::vector<std::pair<int, int>> orders;
    int lastDay; // -1: 1 January 1900
    // The days from the first to the last order divided by the number of orders, not by the gaps
    // between them: five orders over 20 days give 4, and three over 7 days give 7 / 3.
    double interval;
};

const QDate kStart(2026, 3, 1);

TEST_P(CustomerTotalsTest, OrderingFiguresFollowTheOrdersThatAreNotCancelled)
{
    // Status 9 is the cancelled one. In the five-order case the order on day 30 has it, so the
    // last day stays 20 and the count stays 5.
    const std::vector<TrendCase> cases = {
        {"none", {}, -1, 0},
        {"only cancelled", {{3, 9}, {8, 9}}, -1, 0},
        {"one order", {{4, 8}}, 4, 0},
        {"two on one day", {{6, 8}, {6, 1}}, 6, 0},
        {"five over twenty days", {{0, 8}, {5, 8}, {9, 2}, {15, 8}, {20, 8}, {30, 9}}, 20, 4},
        {"three over seven days", {{0, 8}, {3, 0}, {7, 8}}, 7, 7.0 / 3},
    };
    long key = 100, orderKey = 1000;
    for (const TrendCase& c : cases) {
        SCOPED_TRACE(c.name);
        customer(++key);
        for (const auto& [day, status] : c.orders)
            order(++orderKey, key, kStart.addDays(day), status);
        const Ordering_Trend trend = Get_Ordering_Trend(db(), key);
        const QDate last = c.lastDay < 0 ? QDate(1900, 1, 1) : kStart.addDays(c.lastDay);
        EXPECT_EQ(trend.Last_Date, last);
        EXPECT_DOUBLE_EQ(trend.Interval, c.interval);
        Update_Customer_Totals(db(), env, key);
        EXPECT_EQ(stored(key).last, last);
        EXPECT_DOUBLE_EQ(stored(key).interval, c.interval);
    }
    // One route per update, also for the customers that have no order to count.
    EXPECT_EQ(routes.size(), cases.size());
}

TEST_P(CustomerTotalsTest, OrderingTrendsOfEveryCustomerMatchTheOneCustomerFigures)
{
    customer(1);
    customer(2);
    // The carried 5 is not yet in the stored total. The total is expected to stay zero below,
    // which shows that Update_Ordering_Trends does not recompute totals.
    customer(3, M("5"), {});
    order(11, 1, kStart, 8);
    order(12, 1, kStart.addDays(10), 8);
    order(13, 1, kStart.addDays(11), 8);
    order(21, 2, kStart.addDays(2), 9);
    order(31, 3, kStart.addDays(1), 0);
    // Figures from before, to be replaced.
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Avg_Ordering_Trend = 55, CST_Last_Action_Date = ?"),
                 {date(QDate(2020, 1, 1))});

    Update_Ordering_Trends(db());

    for (long key : {1, 2, 3}) {
        SCOPED_TRACE(key);
        const Ordering_Trend trend = Get_Ordering_Trend(db(), key);
        EXPECT_EQ(stored(key).last, trend.Last_Date);
        EXPECT_DOUBLE_EQ(stored(key).interval, trend.Interval);
        EXPECT_EQ(stored(key).live, 1);
        EXPECT_EQ(stored(key).debit, Money());
    }
    EXPECT_DOUBLE_EQ(stored(1).interval, 11.0 / 3);
    EXPECT_EQ(stored(2).last, QDate(1900, 1, 1));
    EXPECT_TRUE(routes.empty());
}

TEST_P(CustomerTotalsTest, OrderingTrendsWriteOnlyChangedFiguresAndLeaveTheSystemAccounts)
{
    customer(1);
    customer(2);
    customer(3);
    customer(4);
    customer(5);
    order(11, 1, kStart, 8);
    order(12, 1, kStart.addDays(4), 8);
    order(51, 5, kStart, 8);
    // The hot-sale and the auto-assigned account, made with the day of their first use.
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Record_Type = CASE CST_Sequence WHEN 3 THEN 2 ELSE 3 END, "
                                "CST_Last_Action_Date = ? WHERE CST_Sequence IN (3, 4)"),
                 {date(QDate(2026, 2, 20))});
    // Brings customers 1 and 2 up to date, so the second run has nothing to change there. Order 52
    // then gives new figures to customer 5 alone.
    Update_Ordering_Trends(db());
    order(52, 5, kStart.addDays(6), 8);

    // From here on a write to customers 1 to 4 fails the statement.
    if (GetParam() == Engine::Sqlite) {
        db().execute(QStringLiteral("CREATE TRIGGER KEEP_FIGURES BEFORE UPDATE ON CUSTOMERS WHEN OLD.CST_Sequence < 5 "
                                    "BEGIN SELECT RAISE(ABORT, 'written'); END"));
    } else {
        db().execute(QStringLiteral("CREATE FUNCTION keep_figures() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'written'; "
                                    "END $$ LANGUAGE plpgsql"));
        db().execute(QStringLiteral("CREATE TRIGGER KEEP_FIGURES BEFORE UPDATE ON CUSTOMERS FOR EACH ROW "
                                    "WHEN (OLD.CST_Sequence < 5) EXECUTE FUNCTION keep_figures()"));
    }
    // Shows that the trigger works; without this the next check could pass for the wrong reason.
    EXPECT_THROW(db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Avg_Ordering_Trend = 1 WHERE CST_Sequence = 2")), DbError);

    EXPECT_NO_THROW(Update_Ordering_Trends(db()));

    EXPECT_EQ(stored(1).last, kStart.addDays(4));
    EXPECT_DOUBLE_EQ(stored(1).interval, 2.0);
    EXPECT_EQ(stored(2).last, QDate(1900, 1, 1));
    // These two have no orders either, yet their date must not fall back to 1 January 1900 as
    // customer 2's does.
    for (long system : {3, 4}) {
        EXPECT_EQ(stored(system).last, QDate(2026, 2, 20)) << system;
        EXPECT_EQ(stored(system).interval, 0) << system;
    }
    EXPECT_EQ(stored(5).last, kStart.addDays(6));
    // Two orders six days apart: 6 / 2 = 3.
    EXPECT_DOUBLE_EQ(stored(5).interval, 3.0);
}

ORDOLIN_ENGINE_TESTS(CustomerTotalsTest);

} // namespace
