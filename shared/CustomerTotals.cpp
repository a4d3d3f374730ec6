#include "CustomerTotals.h"

#include "Database.h"
#include "Money.h"

#include <QSqlQuery>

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
    // routine's work, and a caller that logs the failure can still commit its save.
    TransactionScope tx(db);
    // The reads are kept statements: on the server one round trip each instead of three.
    Money carriedDebit, carriedCredit;
    // The customer row is locked before the journal is summed: a second workstation posting
    // for the same customer sums only after this save committed, and so sees its lines.
    // (Summing first, it would store a sum without them.)
    step();
    const int found = db.forEachRow(QStringLiteral("SELECT CST_Carried_Debit, CST_Carried_Credit FROM CUSTOMERS "
                                                   "WHERE CST_Sequence = ?")
                                        + db.dialect().rowLockClause(),
                                    {qlonglong(customer)}, [&](const QSqlQuery& q) {
                                        carriedDebit = Money::fromVariant(q.value(0));
                                        carriedCredit = Money::fromVariant(q.value(1));
                                    });
    if (found == 0)
        return false;
    // The journal's sums and the ordering figures in one read (each side is one row).
    Money debit, credit;
    Ordering_Trend trend;
    step();
    db.forEachRow(QStringLiteral("SELECT SUMS.D, SUMS.C, TREND.L, TREND.I FROM (SELECT SUM(VCH_Debit) AS D, "
                                 "SUM(VCH_Credit) AS C FROM VOUCHERS WHERE VCH_Relevant_Type = 'CUSTOMER' AND "
                                 "VCH_Relevant_ID = ?) SUMS CROSS JOIN (SELECT ")
                      + kLastDateColumn + QStringLiteral(" AS L, ") + intervalColumn(db.dialect())
                      + QStringLiteral(" AS I") + kTrendOrders.arg(QLatin1Char('?')) + QStringLiteral(") TREND"),
                  {qlonglong(customer), qlonglong(customer)}, [&](const QSqlQuery& q) {
                      debit = Money::fromVariant(q.value(0));
                      credit = Money::fromVariant(q.value(1));
                      readTrend(db, q, 2, trend);
                  });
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
    // One statement in one transaction: the figures of every customer change together, and
    // the engine walks the orders once per customer through its customer index.
    const QString orders = kTrendOrders.arg(QStringLiteral("CUSTOMERS.CST_Sequence"));
    TransactionScope tx(db);
    db.execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Last_Action_Date = COALESCE((SELECT %1%3), ?), "
                              "CST_Avg_Ordering_Trend = COALESCE((SELECT %2%3), 0)")
                   .arg(kLastDateColumn, intervalColumn(db.dialect()), orders),
               {db.dialect().bindDate(Ordering_Trend().Last_Date)});
    tx.commit();
}

QString Ordering_Trends_Query(const SqlDialect& dialect)
{
    return QStringLiteral("SELECT ORH_Customer AS TREND_CUSTOMER, %1 AS TREND_LAST, %2 AS TREND_INTERVAL "
                          "FROM ORDERS_H WHERE ORH_Status < 9 GROUP BY ORH_Customer")
        .arg(kLastDateColumn, intervalColumn(dialect));
}

} // namespace CustomerTotals
