// The books on a generated database: the totals of one customer with 10,000 past orders
// against the bare SUM of its journal lines, and the ordering figures of 200,000 customers
// against one UPDATE … FROM over the grouped orders. Own and reference take turns round by
// round; each ratio is own / reference, median [min-max].
//
//   bench_books [sqlite|postgres|both] [--customers N] [--orders N] [--rounds N]
//
// SQLite runs in a temporary folder; PostgreSQL in a schema of its own on the server that the
// PG* variables name (run it under pg_virtualenv).
#include "BenchDatabase.h"
#include "Database.h"
#include "Interleaved.h"
#include "ModuleAccounting.h"
#include "SchemaBuilder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <memory>

namespace {

struct Options {
    long customers = 200000;
    long orders = 600000;     // spread over all customers
    long ownOrders = 10000;   // of customer 1
    int rounds = 15;
    int trendRounds = 5;
};

using benchdb::out;

// Numbers 1..n as a row source, the same text on both engines.
QString series(long n)
{
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ").arg(n);
}

void generate(Database& db, const Options& o)
{
    QElapsedTimer t;
    t.start();
    const SqlDialect& d = db.dialect();
    const QVariant start = d.bindDate(QDate(2024, 1, 1));
    TransactionScope tx(db);
    db.execute(series(o.customers) + QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Name, CST_Carried_Debit, "
                                                    "CST_Carried_Credit, CST_Total_Debit, CST_Total_Credit) "
                                                    "SELECT i, 'Müşteri', 0, 0, 0, 0 FROM n"));
    // Every tenth order cancelled; two years of dates.
    db.execute(series(o.orders) + QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Customer, ORH_Status, ORH_Action_Date) "
                                                 "SELECT i, 2 + i % %1, CASE WHEN i % 10 = 0 THEN 9 ELSE 8 END, ? FROM n")
                                      .arg(o.customers - 1),
               {start});
    db.execute(series(o.ownOrders) + QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Customer, ORH_Status, ORH_Action_Date) "
                                                    "SELECT %1 + i, 1, 8, ? FROM n")
                                         .arg(o.orders),
               {start});
    db.execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Action_Date = %1")
                   .arg(d.addDays(QStringLiteral("ORH_Action_Date"), QStringLiteral("ORH_Sequence % 700"))));
    // Delivery and collection lines of each order: customer, tax and cash lines.
    const long all = o.orders + o.ownOrders;
    db.execute(series(all) + QStringLiteral(
                   "INSERT INTO VOUCHERS (VCH_Sequence, VCH_Sub_Sequence, VCH_GL_Account, VCH_Relevant_Type, VCH_Relevant_ID, "
                   "VCH_Debit, VCH_Credit) SELECT i, s.k, CASE s.k WHEN 1 THEN '120' WHEN 2 THEN '360' WHEN 3 THEN '120' "
                   "ELSE '100' END, CASE WHEN s.k IN (1, 3) THEN 'CUSTOMER' WHEN s.k = 2 THEN 'TAX_ACCOUNT' ELSE 'EMPLOYEE' END, "
                   "CASE WHEN s.k IN (1, 3) THEN (CASE WHEN i > %1 THEN 1 ELSE 2 + i % %2 END) ELSE 1 END, "
                   "CASE WHEN s.k IN (1, 4) THEN 118.25 ELSE 0 END, CASE WHEN s.k IN (2, 3) THEN 118.25 ELSE 0 END "
                   "FROM n, (SELECT 1 AS k UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4) s")
                   .arg(o.orders)
                   .arg(o.customers - 1));
    tx.commit();
    out(QStringLiteral("  generated %1 customers, %2 orders, %3 journal lines in %4 s")
            .arg(o.customers).arg(all).arg(all * 4).arg(double(t.nsecsElapsed()) / 1e9, 0, 'f', 1));
}

void runEngine(Database& db, const Options& o, bench::RatioTable& table, const QString& engine)
{
    SchemaBuilder::createDatabase(db);
    generate(db, o);

    ModuleAccounting::Environment env;
    long events = 0;
    env.Message_Routing = [&](int, long, int, int) { ++events; };
    table.add(bench::Compare(
        (engine + QStringLiteral(": customer totals, 10,000 orders")).toStdString(), o.rounds,
        [&] {
            TransactionScope tx(db);
            ModuleAccounting::Update_Customer_Totals(db, env, 1);
            tx.commit();
        },
        [&] {
            QSqlQuery q = db.query(QStringLiteral("SELECT SUM(VCH_Debit), SUM(VCH_Credit) FROM VOUCHERS "
                                                  "WHERE VCH_Relevant_Type = ? AND VCH_Relevant_ID = ?"),
                                   {QStringLiteral("CUSTOMER"), 1});
            q.next();
        }));

    const QString reference = QStringLiteral(
        "UPDATE CUSTOMERS SET CST_Last_Action_Date = t.last_date, CST_Avg_Ordering_Trend = t.interval_days FROM "
        "(SELECT ORH_Customer, MAX(ORH_Action_Date) AS last_date, CAST(%1 AS DOUBLE PRECISION) / COUNT(*) AS interval_days "
        "FROM ORDERS_H WHERE ORH_Status < 9 GROUP BY ORH_Customer) t WHERE CUSTOMERS.CST_Sequence = t.ORH_Customer")
                                  .arg(db.dialect().daysBetween(QStringLiteral("MIN(ORH_Action_Date)"),
                                                                QStringLiteral("MAX(ORH_Action_Date)")));
    table.add(bench::Compare(
        (engine + QStringLiteral(": ordering trends, %1 customers").arg(o.customers)).toStdString(), o.trendRounds,
        [&] { ModuleAccounting::Update_Ordering_Trends(db); },
        [&] {
            TransactionScope tx(db);
            db.execute(reference);
            tx.commit();
        }));
    if (events == 0)
        out(QStringLiteral("  no customer event was raised"));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    const QString which = benchdb::Read_Command_Line(app.arguments().mid(1),
                                                     {{QStringLiteral("--customers"), benchdb::Into(o.customers)},
                                                      {QStringLiteral("--orders"), benchdb::Into(o.orders)},
                                                      {QStringLiteral("--rounds"), benchdb::Into(o.rounds)}});
    bench::RatioTable table;
    const int code = benchdb::Exit_Code_Of([&] {
        benchdb::Run_On_Places(which, QStringLiteral("books.db"), [&](benchdb::Place& place, const QString& engine) {
            auto db = benchdb::open(place.location());
            runEngine(*db, o, table, engine);
        });
    });
    if (code == 0)
        table.print("Books", "own", "reference");
    return code;
}
