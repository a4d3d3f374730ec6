// Mass dispatch on both engines: ticking all of 500 open orders (1,000 lines) against one bare
// grouped SELECT of their lines; "Uygula" over them against the same rows written raw in one
// transaction; the list of 1,000 dispatches of 100 orders each against its bare grouped count;
// and the route list of the 500 orders against its bare SELECT plus a bare report-file pass.
// Own and reference take turns round by round; each ratio is own / reference, median [min-max].
//
//   bench_dispatch [sqlite|postgres|both] [--rounds N]
//
// SQLite runs in a temporary folder; PostgreSQL in a schema of its own on the server that the
// PG* variables name (run it under pg_virtualenv).
#include "BenchDatabase.h"
#include "Database.h"
#include "Interleaved.h"
#include "MDispatchCreateLogic.h"
#include "MassDispatchsLogic.h"
#include "ReportFile.h"
#include "SchemaBuilder.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <memory>

namespace {

using benchdb::out;

// Changing this means changing the raw stock lines in runEngine too, whose quantity of 200 per
// item is worked out from 500 orders.
constexpr long kOrders = 500;        // two lines each, dispatched together
constexpr long kDispatches = 1000;   // of the list
constexpr long kListOrders = 100;    // per listed dispatch
// The orders of the list are numbered from here plus 1, so 100001 to 200000. They must stay above
// kOrders, because reset tells the two sets of orders apart by number alone.
constexpr long kListFirst = 100000;  // first order number of the list's orders
const QDate kToday(2026, 3, 10);

struct Options {
    int rounds = 15;
};

// Gives the head of a statement that an INSERT ... SELECT ... FROM n is appended to, with i
// running from 1 to n. Because the first row is selected without a condition, an n below 1 would
// still yield the row 1.
QString series(long n)
{
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ").arg(n);
}

// Fills an empty schema with figures that agree with one another: a line is 2 pieces at 5, so 10,
// of which 8 percent VAT included is 0.74, and an order of two lines comes to 20.
void generate(Database& db)
{
    const QVariant today = db.dialect().bindDate(kToday);
    TransactionScope tx(db);
    db.execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Level, RGN_Owner_Code, RGN_User_Code, RGN_Description) "
                              "VALUES ('001', 1, '', 'K', 'Kadıköy'), ('002', 1, '', 'M', 'Moda')"));
    // Even customers fall in region 001 and odd ones in 002. Both regions exist, so the inner join
    // of the route list's reference loses no customer. Their balance is 10 - 4 = 6.
    db.execute(series(100) + QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name, "
                                            "CST_Region_Code, CST_Total_Debit, CST_Total_Credit, CST_Record_Type) "
                                            "SELECT i, 'M', 'Müşteri', CASE WHEN i % 2 = 0 THEN '001' ELSE '002' END, "
                                            "10, 4, 0 FROM n"));
    db.execute(series(100) + QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number) "
                                            "SELECT i, 1, '2165550000' FROM n"));
    db.execute(series(10) + QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Unit, "
                                           "ITM_Price_Rank_1, ITM_VAT_Ratio, ITM_VAT_Included, ITM_IsPassive) "
                                           "SELECT i, 'S', 'Ürün', 0, 5, 8, 1, 0 FROM n"));
    db.execute(QStringLiteral("INSERT INTO MDGROUPS (MDG_Sequence, MDG_Description, MDG_Routing_Day, MDG_Routing_Regions) "
                              "VALUES (1, 'Kuzey', 1, '')"));
    // The courier and warehouse here are the ones the Apply request and the raw rows in runEngine
    // use: employee 7, warehouse 3 as the inlet.
    db.execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_Associated_Warehouse) VALUES (7, 'Can', 3)"));
    // Status 0 and dispatch 0 are what the raw UPDATE in runEngine looks for, and what reset puts
    // back. Customers are 1 + i % 100, so each of the 100 gets five orders.
    db.execute(series(kOrders) + QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Customer, ORH_Action_Date, "
                                                "ORH_Status, ORH_Grand_Total, ORH_Porter_Employee, ORH_MDP_Group, "
                                                "ORH_MDP_Sequence, ORH_Delivery_Address, ORH_Note) "
                                                "SELECT i, 1 + i % 100, ?, 0, 20, 0, 1, 0, 'Adres', 'Not' FROM n"),
               {today});
    // The items rotate: order 500 gets items 1 + 501 % 10 = 2 and 1 + 502 % 10 = 3. Over 500
    // orders each of the 10 items has 100 lines of 2 pieces, 200 in all.
    db.execute(series(kOrders) + QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, "
                                                "ORD_Unit_Price, ORD_Qty_1, ORD_Qty_2, ORD_Total_VAT, ORD_Total_Price) "
                                                "SELECT i, s.k, 1 + (i + s.k) % 10, 5, 2, 1, 0.74, 10 FROM n, "
                                                "(SELECT 1 AS k UNION ALL SELECT 2) s"));
    db.execute(series(kDispatches) + QStringLiteral("INSERT INTO MASSDISPATCHS (MDP_Sequence, MDP_Status, MDP_Creation_Time, "
                                                    "MDP_Creator_Operator, MDP_Stock_Fiche, MDP_Target_Porter, "
                                                    "MDP_Inlet_WareHouse, MDP_Outlet_WareHouse) "
                                                    "SELECT i, 0, ?, 7, 0, 7, 3, 1 FROM n"),
               {today});
    // 1 + i % 1000 deals the 100,000 orders out evenly, 100 to a dispatch. Every seventh has
    // status 8, which makes 14 or 15 per dispatch. The two arg calls fill only this literal, since
    // series has already filled its own marker.
    db.execute(series(kDispatches * kListOrders)
                   + QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Customer, ORH_Action_Date, ORH_Status, "
                                    "ORH_Grand_Total, ORH_MDP_Group, ORH_MDP_Sequence) "
                                    "SELECT %1 + i, 1, ?, CASE WHEN i % 7 = 0 THEN 8 ELSE 0 END, 20, 1, 1 + i % %2 FROM n")
                         .arg(kListFirst)
                         .arg(kDispatches),
               {today});
    tx.commit();
    // Built after the load, so that the inserts above need not maintain it row by row. The queries
    // that pick orders by dispatch number can use it.
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS BENCH_ORH_MDP ON ORDERS_H (ORH_MDP_Sequence)"));
}

std::vector<long> openOrders()
{
    std::vector<long> out;
    // Counts down, so the orders are handed over from 500 to 1, not in the order they were
    // inserted.
    for (long i = kOrders; i >= 1; --i)
        out.push_back(i);
    return out;
}

// Back to 500 open orders and no dispatch of them.
void reset(Database& db)
{
    TransactionScope tx(db);
    // Dispatches 1 to 1000 belong to the list and must survive. Whatever was written above them
    // goes, including the raw ones from 900001 on.
    db.execute(QStringLiteral("DELETE FROM MASSDISPATCHS WHERE MDP_Sequence > ?"), {qlonglong(kDispatches)});
    // Both stock tables can be emptied whole because generate puts nothing in them.
    db.execute(QStringLiteral("DELETE FROM STOCKS_H"));
    db.execute(QStringLiteral("DELETE FROM STOCKS_D"));
    // The bound on the order number keeps the list's orders attached to their dispatches.
    db.execute(QStringLiteral("UPDATE ORDERS_H SET ORH_MDP_Sequence = 0, ORH_Porter_Employee = 0 WHERE ORH_Sequence <= ?"),
               {qlonglong(kOrders)});
    tx.commit();
}

// The comparisons share one database, so their order matters: ticking needs the orders as
// generated, "Uygula" changes them and resets through its set-up, and the route list needs a reset
// and one fresh dispatch.
void runEngine(Database& db, const Options& o, bench::RatioTable& table, const QString& engine)
{
    SchemaBuilder::createDatabase(db, kToday);
    generate(db);
    const std::vector<long> orders = openOrders();
    // One bind and one question mark per order, built together so that their counts match in the
    // IN list.
    QVariantList binds;
    QStringList marks;
    for (long n : orders) {
        binds << qlonglong(n);
        marks << QStringLiteral("?");
    }
    const QString in = marks.join(QStringLiteral(", "));

    MDispatchCreateLogic create(db);
    // Done once before the comparison, so that loading the items is not part of the timed rounds.
    create.Load_Items();
    table.add(bench::Compare(
        (engine + QStringLiteral(": ticking 500 orders")).toStdString(), o.rounds, [&] { create.Recount(orders); },
        [&] {
            // Comes to 10 rows, one per item, each with a quantity of 200 and a total price of
            // 1000.
            benchdb::Step_Rows(db,
                               QStringLiteral("SELECT ORD_Item_Sequence, SUM(ORD_Qty_1), SUM(ORD_Total_VAT), SUM(ORD_Total_Price) "
                                              "FROM ORDERS_D WHERE ORD_Sequence IN (%1) GROUP BY ORD_Item_Sequence")
                                   .arg(in),
                               binds);
        }));

    MDispatchCreateLogic::Apply_Request r;
    r.Courier = 7;
    r.Inlet_WareHouse = 3;
    r.Outlet_WareHouse = 1;
    r.Today = kToday;
    r.Orders = orders;
    // Raised before each raw write, so the first is 900001 and no number is used twice. It lies
    // above kDispatches, which lets reset delete these rows.
    long raw = 900000;
    table.add(bench::Compare(
        (engine + QStringLiteral(": \"Uygula\" over 500 orders")).toStdString(), o.rounds,
        [&] {
            // A dispatch that was refused would be quick and spoil the ratio, so it raises an
            // error instead.
            if (create.Apply(r).Status != MDispatchCreateLogic::Outcome::Applied)
                throw DbError(QStringLiteral("the dispatch was not written"));
        },
        [&] {
            ++raw;
            TransactionScope tx(db);
            db.execute(QStringLiteral("INSERT INTO STOCKS_H (STH_Sequence, STH_Type, STH_WayBill_Number, STH_Action_Date, "
                                      "STH_Inlet_WareHouse, STH_Outlet_WareHouse) VALUES (?, 9, 'TOPLU-SEVK', ?, 3, 1)"),
                       {qlonglong(raw), db.dialect().bindDate(kToday)});
            for (int k = 0; k < 10; ++k)
                db.execute(QStringLiteral("INSERT INTO STOCKS_D (STD_Sequence, STD_Sub_Sequence, STD_Item_Sequence, "
                                          "STD_Quantity, STD_Operand, STD_WareHouse) VALUES (?, ?, ?, 200, -1, 1), "
                                          "(?, ?, ?, 200, 1, 3)"),
                           {qlonglong(raw), 2 * k + 1, k + 1, qlonglong(raw), 2 * k + 2, k + 1});
            db.execute(QStringLiteral("INSERT INTO MASSDISPATCHS (MDP_Sequence, MDP_Status, MDP_Stock_Fiche) VALUES (?, 3, ?)"),
                       {qlonglong(raw), qlonglong(raw)});
            // The UPDATE matches only orders with dispatch 0, and this write leaves them at the
            // raw number. Without the reset given as set-up below, a later raw write would change
            // no order.
            for (long n : orders)
                db.execute(QStringLiteral("UPDATE ORDERS_H SET ORH_MDP_Sequence = ?, ORH_Porter_Employee = 7, "
                                          "ORH_Live_Status = 0 WHERE ORH_Sequence = ? AND ORH_Status = 0 "
                                          "AND ORH_MDP_Sequence = 0"),
                           {qlonglong(raw), qlonglong(n)});
            tx.commit();
        },
        1, [&] { reset(db); }));

    MassDispatchsLogic list(db);
    table.add(bench::Compare(
        (engine + QStringLiteral(": list of 1,000 dispatches")).toStdString(), o.rounds,
        [&] { list.Prepare_Dispatchs_List(kToday, kToday); },
        [&] {
            // Gives 1,000 rows of 100 orders each. Starting at 1 leaves out orders with dispatch
            // 0, which are in no dispatch.
            benchdb::Step_Rows(db,
                               QStringLiteral("SELECT ORH_MDP_Sequence, COUNT(*), SUM(CASE WHEN ORH_Status = 8 THEN 1 ELSE 0 END), "
                                              "SUM(CASE WHEN ORH_Status = 9 THEN 1 ELSE 0 END) FROM ORDERS_H "
                                              "WHERE ORH_MDP_Sequence BETWEEN 1 AND ? GROUP BY ORH_MDP_Sequence"),
                               {qlonglong(kDispatches)});
        }));

    // The comparison of "Uygula" can leave the orders in a dispatch, so they are opened again
    // first. The one made here then stays, and both sides below read it by its number.
    reset(db);
    const MDispatchCreateLogic::Apply_Result made = create.Apply(r);
    // Both sides write the same path in turn. The folder and the file in it are removed when this
    // object goes out of scope.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/RAPTEMP.TXT");
    table.add(bench::Compare(
        (engine + QStringLiteral(": route list of 500 orders")).toStdString(), o.rounds,
        [&] {
            const ReportFile::Report report =
                list.Route_List_Report(made.Dispatch, QStringLiteral("Can"), QStringLiteral("#1"), {});
            if (!ReportFile::Write_Report_File(path, report))
                throw DbError(QStringLiteral("the report file was not written"));
        },
        [&] {
            // One row per order line, so 1,000 rows, sorted by region, address, date and line.
            QSqlQuery q = db.query(QStringLiteral("SELECT CST_Sequence, CST_Subscriber_Code, CST_Name, "
                                                  "CST_Total_Debit - CST_Total_Credit, ORH_Delivery_Address, ORH_Note, "
                                                  "ITM_User_Code, ITM_Description, ORD_Qty_1, RGN_Code, RGN_User_Code, "
                                                  "RGN_Description FROM ORDERS_H, ORDERS_D, ITEMS, CUSTOMERS, REGIONS "
                                                  "WHERE ORDERS_H.ORH_Sequence = ORDERS_D.ORD_Sequence "
                                                  "AND ORDERS_D.ORD_Item_Sequence = ITEMS.ITM_Sequence "
                                                  "AND ORDERS_H.ORH_Customer = CUSTOMERS.CST_Sequence "
                                                  "AND CUSTOMERS.CST_Region_Code = REGIONS.RGN_Code "
                                                  "AND ORDERS_H.ORH_MDP_Sequence = ? ORDER BY CST_Region_Code, "
                                                  "ORH_Delivery_Address, ORH_Action_Date, ORD_Sequence, ORD_Sub_Sequence"),
                                   {qlonglong(made.Dispatch)});
            ReportFile::Writer w(path);
            w.writeTitle(QStringLiteral("DETAYLI TOPLU SEVK LİSTESI"));
            // The values are taken by their place in the SELECT: 2 name, 3 balance, 4 address, 7
            // item description, 8 quantity. Reordering its columns would change the file without
            // any error.
            while (q.next())
                w.writeRecord(ReportFile::Data, {q.value(2).toString(), QString(), q.value(3).toString(),
                                                 q.value(4).toString(), q.value(7).toString(), q.value(8).toString()});
            if (!w.commit())
                throw DbError(QStringLiteral("the report file was not written"));
        }));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    const QString which =
        benchdb::Read_Command_Line(app.arguments().mid(1), {{QStringLiteral("--rounds"), benchdb::Into(o.rounds)}});
    // Must come before the first comparison, so that own and reference are timed on the same core.
    bench::Pin_To_One_Core();
    bench::RatioTable table;
    const int code = benchdb::Exit_Code_Of([&] {
        benchdb::Run_On_Places(which, QStringLiteral("dispatch.db"), [&](benchdb::Place& place, const QString& engine) {
            // Owned by this callback, so the connection closes before control returns to the
            // caller that holds the place.
            auto db = benchdb::open(place.location());
            runEngine(*db, o, table, engine);
        });
    });
    // One table gathers the ratios of the engines that were run, and a run that failed prints none
    // of them.
    if (code == 0)
        table.print("Mass dispatch", "own", "reference");
    return code;
}
