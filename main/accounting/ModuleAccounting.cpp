#include "ModuleAccounting.h"

#include "Database.h"
#include "DbError.h"

#include <QSqlQuery>

namespace ModuleAccounting {

namespace {

const QString kCustomer = QStringLiteral("CUSTOMER");
const QString kTotalsPlace = QStringLiteral("Update_Customer_Totals()");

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

} // namespace

// ---- Customer totals and ordering trends ----------------------------------------------------

Ordering_Trend Get_Ordering_Trend(Database& db, long customer)
{
    Ordering_Trend trend;
    QSqlQuery q = db.query(QStringLiteral("SELECT ") + kLastDateColumn + QStringLiteral(", ") + intervalColumn(db.dialect())
                               + kTrendOrders.arg(QLatin1Char('?')),
                           {qlonglong(customer)});
    if (q.next() && !q.value(0).isNull()) {
        trend.Last_Date = db.dialect().readDateTime(q.value(0)).date();
        trend.Interval = q.value(1).toDouble();
    }
    return trend;
}

void Update_Customer_Totals(Database& db, const Environment& env, long customer)
{
    bool written = false;
    try {
        // A savepoint of the caller's transaction: a failed statement takes back only this
        // routine's work and leaves the caller's save usable.
        TransactionScope tx(db);
        Money carriedDebit, carriedCredit;
        {
            QSqlQuery q = db.query(QStringLiteral("SELECT CST_Carried_Debit, CST_Carried_Credit FROM CUSTOMERS "
                                                  "WHERE CST_Sequence = ?"),
                                   {qlonglong(customer)});
            if (!q.next())
                return;
            carriedDebit = Money::fromVariant(q.value(0));
            carriedCredit = Money::fromVariant(q.value(1));
        }
        Money debit, credit;
        {
            QSqlQuery q = db.query(QStringLiteral("SELECT SUM(VCH_Debit), SUM(VCH_Credit) FROM VOUCHERS "
                                                  "WHERE VCH_Relevant_Type = ? AND VCH_Relevant_ID = ?"),
                                   {kCustomer, qlonglong(customer)});
            if (q.next()) {
                debit = Money::fromVariant(q.value(0));
                credit = Money::fromVariant(q.value(1));
            }
        }
        const Ordering_Trend trend = Get_Ordering_Trend(db, customer);
        db.execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Total_Debit = ?, CST_Total_Credit = ?, CST_Last_Action_Date = ?, "
                                  "CST_Avg_Ordering_Trend = ?, CST_Live_Status = 0 WHERE CST_Sequence = ?"),
                   {(carriedDebit + debit).toVariant(), (carriedCredit + credit).toVariant(),
                    db.dialect().bindDate(trend.Last_Date), trend.Interval, qlonglong(customer)});
        tx.commit();
        written = true;
    } catch (const DbError& e) {
        // Totals built from a failed sum would show the carried values alone as the balance;
        // the row keeps its last good figures instead.
        if (env.Write_Log)
            env.Write_Log(kTotalsPlace, 0, e.message());
    }
    if (written && env.Message_Routing)
        env.Message_Routing(kCustomerChanged, customer, 0, 0);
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

// ---- The recovery pass -------------------------------------------------------------------------

void Books::Update_Customer_Totals(Database& db, long customer)
{
    ModuleAccounting::Update_Customer_Totals(db, m_env, customer);
}

} // namespace ModuleAccounting
