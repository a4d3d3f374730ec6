#include "CustomerTotals.h"

#include "Database.h"
#include "Money.h"
#include "NativeRow.h"

#include <QSqlQuery>

#include <cmath>
#include <vector>

namespace CustomerTotals {

namespace {

// The date and interval columns of the ordering figures over the orders that are not
// cancelled. The days between the oldest and the newest order equal the sum of the gaps
// between neighbouring orders; the interval divides them by the number of orders (a customer
// with one order, or with all on one day, gets 0).
const QString kLastDateColumn = QStringLiteral("MAX(ORH_Action_Date)");
QString intervalColumn(const SqlDialect& dialect)
{
    return QStringLiteral("CAST(%1 AS DOUBLE PRECISION) / NULLIF(COUNT(*), 0)")
        .arg(dialect.daysBetween(QStringLiteral("MIN(ORH_Action_Date)"), kLastDateColumn));
}

// The record types of the system accounts (hot sale, auto-assigned).
constexpr int kHotSaleAccount = 2;
constexpr int kAutoAssignedAccount = 3;

const QString kTrendOrders = QStringLiteral(" FROM ORDERS_H WHERE ORH_Customer = %1 AND ORH_Status < 9");

// The figures from the date and interval columns, at `column` and the one after it.
void readTrend(const Database& db, const QSqlQuery& q, int column, Ordering_Trend& trend)
{
    if (!q.value(column).isNull()) {
        trend.Last_Date = db.dialect().readDateTime(q.value(column)).date();
        trend.Interval = q.value(column + 1).toDouble();
    }
}

} // namespace

Ordering_Trend Get_Ordering_Trend(Database& db, long customer)
{
    Ordering_Trend trend;
    db.forEachRow(QStringLiteral("SELECT ") + kLastDateColumn + QStringLiteral(", ") + intervalColumn(db.dialect())
                      + kTrendOrders.arg(QLatin1Char('?')),
                  {qlonglong(customer)}, [&](const QSqlQuery& q) { readTrend(db, q, 0, trend); });
    return trend;
}

bool Update_Customer_Totals(Database& db, long customer, const std::function<void()>& beforeStatement)
{
    auto step = [&] {
        if (beforeStatement)
            beforeStatement();
    };
    // A savepoint of the caller's transaction: a failed statement takes back only this
    // routine's work, and a caller that logs the failure can still commit its save. On the
    // server it goes with the writes held before it, the lock and the read, in one round trip.
    TransactionScope tx(db, TransactionScope::Savepoint::WithNext);
    // The customer row is locked before the journal is summed: a second workstation posting
    // for the same customer sums only after this save committed, and so sees its lines.
    // (Summing in the locking statement, it would sum what was committed when that statement
    // began.) The lock's row is not read: the read after it gives the carried values.
    step();
    if (const QString lock = db.dialect().rowLockClause(); !lock.isEmpty())
        db.queue(QStringLiteral("SELECT CST_Sequence FROM CUSTOMERS WHERE CST_Sequence = ?") + lock, {qlonglong(customer)});
    // The carried values, the journal's sums and the ordering figures in one read (each side is
    // one row).
    Money carriedDebit, carriedCredit, debit, credit;
    Ordering_Trend trend;
    step();
    const int found = db.forEachNativeRow(
        QStringLiteral("SELECT C.CST_Carried_Debit, C.CST_Carried_Credit, SUMS.D, SUMS.C, TREND.L, TREND.I FROM CUSTOMERS C "
                       "CROSS JOIN (SELECT SUM(VCH_Debit) AS D, SUM(VCH_Credit) AS C FROM VOUCHERS WHERE "
                       "VCH_Relevant_Type = 'CUSTOMER' AND VCH_Relevant_ID = ?) SUMS CROSS JOIN (SELECT ")
            + kLastDateColumn + QStringLiteral(" AS L, ") + intervalColumn(db.dialect()) + QStringLiteral(" AS I")
            + kTrendOrders.arg(QLatin1Char('?')) + QStringLiteral(") TREND WHERE C.CST_Sequence = ?"),
        {qlonglong(customer), qlonglong(customer), qlonglong(customer)}, [&](const NativeRow& q) {
            carriedDebit = q.money(0);
            carriedCredit = q.money(1);
            debit = q.money(2);
            credit = q.money(3);
            if (!q.isNull(4)) {
                trend.Last_Date = q.day(4);
                trend.Interval = q.real(5);
            }
        });
    if (found == 0)
        return false;
    step();
    db.queue(QStringLiteral("UPDATE CUSTOMERS SET CST_Total_Debit = ?, CST_Total_Credit = ?, CST_Last_Action_Date = ?, "
                              "CST_Avg_Ordering_Trend = ?, CST_Live_Status = 0 WHERE CST_Sequence = ?"),
               {(carriedDebit + debit).toVariant(), (carriedCredit + credit).toVariant(),
                db.dialect().bindDate(trend.Last_Date), trend.Interval, qlonglong(customer)});
    tx.commit();
    return true;
}

void Update_Ordering_Trends(Database& db)
{
    // Only the rows whose figures change are written: the special list that calls this would
    // otherwise rewrite (and on the server lock) every customer row each time it is opened. The
    // system accounts keep the date they were given when they were made.
    const SqlDialect& dialect = db.dialect();
    const QDateTime never(Ordering_Trend().Last_Date, QTime(0, 0));
    // Compared to the second: a stored time may have lost its milliseconds.
    auto seconds = [](const QDateTime& t) { return t.addMSecs(-t.time().msec()); };
    struct Change {
        qlonglong key;
        QDateTime last;
        double interval;
    };
    std::vector<Change> changes;
    TransactionScope tx(db);
    db.forEachRow(QStringLiteral("SELECT C.CST_Sequence, C.CST_Last_Action_Date, C.CST_Avg_Ordering_Trend, T.TREND_LAST, "
                                 "T.TREND_INTERVAL FROM CUSTOMERS C LEFT JOIN (")
                      + Ordering_Trends_Query(dialect)
                      + QStringLiteral(") T ON T.TREND_CUSTOMER = C.CST_Sequence WHERE C.CST_Record_Type IS NULL OR "
                                       "C.CST_Record_Type NOT IN (?, ?) ORDER BY C.CST_Sequence"),
                  {kHotSaleAccount, kAutoAssignedAccount}, [&](const QSqlQuery& q) {
                      const QDateTime last = q.value(3).isNull() ? never : dialect.readDateTime(q.value(3));
                      const double interval = q.value(4).isNull() ? 0 : q.value(4).toDouble();
                      const bool same = !q.value(1).isNull() && seconds(dialect.readDateTime(q.value(1))) == seconds(last)
                          && !q.value(2).isNull() && std::abs(q.value(2).toDouble() - interval) < 1e-9;
                      if (!same)
                          changes.push_back({q.value(0).toLongLong(), last, interval});
                  });
    for (const Change& c : changes)
        db.queue(QStringLiteral("UPDATE CUSTOMERS SET CST_Last_Action_Date = ?, CST_Avg_Ordering_Trend = ? WHERE CST_Sequence = ?"),
                 {dialect.bindDateTime(c.last), c.interval, c.key});
    tx.commit();
}

QString Ordering_Trends_Query(const SqlDialect& dialect)
{
    return QStringLiteral("SELECT ORH_Customer AS TREND_CUSTOMER, %1 AS TREND_LAST, %2 AS TREND_INTERVAL "
                          "FROM ORDERS_H WHERE ORH_Status < 9 GROUP BY ORH_Customer")
        .arg(kLastDateColumn, intervalColumn(dialect));
}

} // namespace CustomerTotals
