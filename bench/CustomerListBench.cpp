// The customers page on 200,000 generated customers with one to three numbers each: the list
// of all, of one region subtree, a text search and special list 0, each against the same
// statement run bare (rows stepped through, nothing built); text searches of the page and of
// the customer picker against their own statements run bare through the engine's C interface
// (sqlite3, libpq); and the card's five history
// lists over one customer's 10,000 delivered orders against their statements run bare. Own
// and reference take turns round by round; each ratio is own / reference, median [min-max].
//
//   bench_customer_list [sqlite|postgres|both] [--customers N] [--orders N] [--rounds N]
//
// SQLite runs in a temporary folder; PostgreSQL in a schema of its own on the server that the
// PG* variables name (run it under pg_virtualenv).
#include "BenchDatabase.h"
#include "CBare.h"
#include "CustomerHistoryLogic.h"
#include "CustomerListLogic.h"
#include "CustomerSelectorLogic.h"
#include "Database.h"
#include "Interleaved.h"
#include "SchemaBuilder.h"
#include "TextIndexes.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSqlQuery>
#include <cstdio>
#include <set>
#include <stdexcept>

namespace {

// Sizes and rounds of a run; the command line may replace each default. The order count also fixes
// how many lines, vouchers and calls customer 1 gets: 10,000 orders bring 20,000 order lines,
// 10,000 vouchers and 10,000 calls.
struct Options {
    // The search terms in runEngine name customers 12345, 77777 and 123456 by their numbers, so
    // with fewer than 123,456 customers some of them no longer have their customer in the data.
    long customers = 200000;
    long orders = 10000; // of customer 1, delivered
    int rounds = 9;
};

using benchdb::out;

// Fills a freshly created database by set-based inserts, so that the engine makes the rows itself.
// Every value follows from the row number i, except two dates counted back from today; the same
// options therefore give the same rows on both engines.
void generate(Database& db, const Options& o)
{
    // Prefix for an insert that selects from n: i runs from 1 to the number put in for %1, and a
    // count of 0 still gives the row 1. The number is filled in before the rest of the statement
    // is appended, so the modulo signs there are never taken for place markers.
    const QString series = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
    const SqlDialect& d = db.dialect();
    // The folded-text indexes are made once over the rows, not row by row.
    benchdb::Drop_Text_Indexes(db);
    // One transaction around all the inserts, so that no statement pays for a commit of its own.
    TransactionScope tx(db);
    // Twenty regions under the root, each with one sub-region.
    for (int r = 0; r < 20; ++r) {
        // Codes run from .001.100 to .001.119, and each sub-region appends .001 to its parent's
        // code. The customers' codes below are computed by the same rule and must stay in step
        // with it.
        const QString code = QStringLiteral(".001.%1").arg(100 + r);
        db.execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Level, RGN_Owner_Code, RGN_Description, RGN_Fix) VALUES (?, 2, '.001', ?, 0)"),
                   {code, QStringLiteral("Bölge %1").arg(r)});
        db.execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Level, RGN_Owner_Code, RGN_Description, RGN_Fix) VALUES (?, 3, ?, ?, 0)"),
                   {code + QStringLiteral(".001"), code, QStringLiteral("Alt Bölge %1").arg(r)});
    }
    // The remainder by 20 picks the region and an even i moves the customer to its sub-region:
    // customer 7 gets .001.107, customer 8 gets .001.108.001. Every fiftieth name is the one that
    // the search for "öz kardeş" looks for, 4,000 among 200,000 customers.
    db.execute(series.arg(o.customers)
                   + QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name, CST_Region_Code, "
                                    "CST_Distinc_Address, CST_Record_Type, CST_Total_Debit, CST_Total_Credit, CST_Last_Action_Date, "
                                    "CST_Avg_Ordering_Trend) "
                                    "SELECT i, 'M.' || CAST(i AS VARCHAR(20)), "
                                    "CASE WHEN i % 50 = 0 THEN 'Öz Kardeşler Gıda ' ELSE 'Müşteri ' END || CAST(i AS VARCHAR(20)), "
                                    "'.001.' || CAST(100 + i % 20 AS VARCHAR(10)) || CASE WHEN i % 2 = 0 THEN '.001' ELSE '' END, "
                                    "'Atatürk Cad. No ' || CAST(i AS VARCHAR(20)), 0, i % 97, i % 89, "
                                    "?, 0 FROM n"),
               {d.bindDate(QDate(1900, 1, 1))});
    // A quarter never ordered, a quarter 45 days ago, the rest 5 days ago.
    db.execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Last_Action_Date = ? WHERE CST_Sequence % 4 = 1"),
               {d.bindDate(QDate::currentDate().addDays(-45))});
    // Remainders 2 and 3 are the recent half; customers whose number divides by 4 are touched by
    // neither update and keep 1900-01-01 from the insert.
    db.execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Last_Action_Date = ? WHERE CST_Sequence % 4 > 1"),
               {d.bindDate(QDate::currentDate().addDays(-5))});
    // Pass 0 gives every customer a number, pass 1 those with remainder 1 or 2 by three, pass 2
    // those with remainder 2: customer 3 has one, customer 4 two, customer 5 three. The pass is
    // also the number's third digit, so customer 5 has 05010000005, 05110000005 and 05210000005.
    for (int sub = 0; sub < 3; ++sub)
        db.execute(series.arg(o.customers)
                       + QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number) "
                                        "SELECT i, %1, '05%1' || CAST(10000000 + i AS VARCHAR(20)) FROM n WHERE i % 3 >= %1")
                           .arg(sub));
    // Customer 1's history.
    db.execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Deposit_Type, ITM_Unit) "
                              "VALUES (1, 'DAM', 'Damacana', 1, 0), (2, 'SU', 'Su', 0, 0), (3, 'TUP', 'Tüp', 1, 0)"));
    db.execute(QStringLiteral("INSERT INTO IDEPOSITS (IDP_Customer_Sequence, IDP_Item_Sequence, IDP_Carried_Deposit, IDP_Sold_Deposit) "
                              "VALUES (1, 1, 5, 0)"));
    // Every order belongs to customer 1 and has the same date and status, so each history list has
    // the whole set to read.
    db.execute(series.arg(o.orders)
                   + QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Type, ORH_Status, ORH_Action_Date, ORH_Customer, "
                                    "ORH_Order_Total, ORH_Order_VAT, ORH_Grand_Total, ORH_Total_Collected, ORH_Toll_Collected) "
                                    "SELECT i, 0, 8, ?, 1, 20, 5, 25, 25, 1 FROM n"),
               {d.bindDate(QDate(2025, 6, 1))});
    // Two lines per order through integer division: i = 1 and i = 2 both give order 1, the first
    // with sub-sequence 1 and item 2, the second with sub-sequence 0 and item 1. Their prices,
    // 12.5 each, add up to the order's grand total of 25.
    db.execute(series.arg(o.orders * 2)
                   + QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Qty_1, ORD_Qty_2, "
                                    "ORD_Qty_6, ORD_Total_Price) SELECT (i + 1) / 2, i % 2, 1 + i % 2, 2, 1, 2, 12.5 FROM n"));
    // One debit of 25 per order, equal to its grand total and pointing back to it by the order's
    // number.
    db.execute(series.arg(o.orders)
                   + QStringLiteral("INSERT INTO VOUCHERS (VCH_Sequence, VCH_Sub_Sequence, VCH_Date, VCH_Statement, VCH_Relevant_Type, "
                                    "VCH_Relevant_ID, VCH_Source_Record_Type, VCH_Source_Record_Sequence, VCH_Debit, VCH_Credit) "
                                    "SELECT i, 1, ?, 'Satış', 'CUSTOMER', 1, 'ORDERS', i, 25, 0 FROM n"),
               {d.bindDate(QDate(2025, 6, 1))});
    db.execute(series.arg(o.orders)
                   + QStringLiteral("INSERT INTO CALLS (CAL_Sequence, CAL_Caller_Customer, CAL_Call_Type, CAL_Day, CAL_Month, CAL_Year, "
                                    "CAL_Hour, CAL_Minute, CAL_Telekom_ID, CAL_Order_Sequence) "
                                    "SELECT i, 1, 0, 1, 6, 2025, 12, 30, '05100000001', i FROM n"));
    // The commit has to come before the maintenance below: PostgreSQL refuses VACUUM inside a
    // transaction block.
    tx.commit();
    // Makes the indexes dropped at the start again, ahead of the statistics, so that these are
    // gathered with the indexes in place.
    TextIndexes::ensure(db);
    // Without fresh statistics after such a bulk load the planner could choose its plans from
    // wrong row counts, and both sides' times would depend on that.
    if (db.engine() == Engine::Postgres)
        db.execute(QStringLiteral("VACUUM ANALYZE"));
    else
        db.execute(QStringLiteral("ANALYZE"));
}

// Counts the different customers in the full statement's result, whose first column must be the
// customer's key. The set makes a customer that comes back in several rows count once.
long customersOf(Database& db, const CustomerListLogic::Query& query)
{
    std::set<qlonglong> seen;
    QSqlQuery q = db.query(query.Sql, query.Binds);
    while (q.next())
        seen.insert(q.value(0).toLongLong());
    return long(seen.size());
}

// Measures one engine from an empty database to the last ratio: the page's lists, its searches,
// the picker's searches, then the history tabs. Ratios go into the caller's table, which the
// engines share; a wrong count throws and ends the run.
void runEngine(const benchdb::Place& place, const Options& o, bench::RatioTable& table, const QString& engine)
{
    auto db = benchdb::open(place.location());
    SchemaBuilder::createDatabase(*db);
    // Has to be finished and committed before the C interface reads the same database further
    // down.
    generate(*db, o);
    const QLocale locale(QLocale::Turkish, QLocale::Turkey);
    CustomerListLogic::Environment env;
    env.Phone_Display_Mask = QStringLiteral("0XXX XXX XX XX");
    env.Phone_Valid_Masks = {QStringLiteral("0XXXXXXXXXX")};
    env.Locale = locale;
    CustomerListLogic list(*db, env);
    // The statements are built once here, so the timed Load calls below run a ready query and
    // their times leave out its construction.
    const struct {
        const char* name;
        CustomerListLogic::Query query;
    } requests[] = {
        {"all customers", list.Statement(CustomerListLogic::Kind_All, QString())},
        {"region subtree", list.Statement(CustomerListLogic::Kind_Region, QStringLiteral(".001.107"))},
        {"text search \"öz kardeş\"", list.Statement(CustomerListLogic::Kind_Search, QStringLiteral("öz kardeş"))},
        {"special list 0", list.Special_Statement(0)},
    };
    // An untimed load comes first and its row count is checked against the full statement, cut at
    // the page's limit: 4,000 matching customers must give exactly kLimit rows. The timed rounds
    // are not checked again.
    for (const auto& r : requests) {
        list.Load(r.query);
        const long expected = std::min<long>(CustomerListLogic::kLimit, customersOf(*db, r.query));
        if (long(list.Rows.size()) != expected)
            throw std::runtime_error(std::string("wrong number of rows: ") + r.name);
        out(QStringLiteral("%1: %2 lists %3 of %4").arg(engine, QString::fromUtf8(r.name)).arg(list.Rows.size()).arg(list.Label_Text));
        table.add(bench::Compare((engine + QStringLiteral(": ") + QString::fromUtf8(r.name)).toStdString(), o.rounds,
                                 [&] { list.Load(r.query); },
                                 [&] {
                                     // A search runs its statement of the first customers.
                                     if (r.query.Cut_Sql.isEmpty())
                                         benchdb::Step_Rows(*db, r.query.Sql, r.query.Binds);
                                     else
                                         benchdb::Step_Rows(*db, r.query.Cut_Sql, r.query.Cut_Binds);
                                 }));
    }
    // The searches through the folded-text indexes against their own statements run bare
    // through the C interface: the page's (up to 201 customers) and the picker's (up to 50).
    CBare cbare(db->engine(), place.path());
    // In the default data the first term fits 4,000 names, while the others each point at one
    // customer: by name, by address, and by the phone number 05010012345 of customer 12345.
    const char* const terms[] = {"öz kardeş", "müşteri 123456", "cad. no 77777", "10012345"};
    for (const char* term : terms) {
        const CustomerListLogic::Query query = list.Statement(CustomerListLogic::Kind_Search, QString::fromUtf8(term));
        // Set anew in every round, so the last one's count is left for the line below. There it is
        // only printed beside the page's count, not compared.
        long bareRows = 0;
        table.add(bench::Compare((engine + QStringLiteral(": search \"%1\"").arg(QString::fromUtf8(term))).toStdString(), o.rounds,
                                 [&] { list.Load(query); }, [&] { bareRows = cbare.run(query.Cut_Sql, query.Cut_Binds); }));
        out(QStringLiteral("%1: search \"%2\" lists %3 (bare %4 rows), %5")
                .arg(engine, QString::fromUtf8(term))
                .arg(list.Rows.size())
                .arg(bareRows)
                .arg(list.Label_Text));
    }
    CustomerSelectorLogic picker(*db, env.Phone_Display_Mask, env.Phone_Valid_Masks);
    for (const char* term : terms) {
        // Built outside the timing for the bare side only; picker.Search takes the term itself, so
        // its time covers everything from the term to the finished list.
        const CustomerSelectorLogic::Statement statement = picker.Search_Statement(QString::fromUtf8(term));
        size_t found = 0;
        long bareRows = 0;
        table.add(bench::Compare((engine + QStringLiteral(": picker \"%1\"").arg(QString::fromUtf8(term))).toStdString(), o.rounds,
                                 [&] { found = picker.Search(QString::fromUtf8(term)).size(); },
                                 [&] { bareRows = cbare.run(statement.Sql, statement.Binds); }));
        // Compared after the rounds, at no cost to the times; a ratio between different results
        // would mean nothing.
        if (long(found) != bareRows)
            throw std::runtime_error(std::string("picker and bare differ: ") + term);
        out(QStringLiteral("%1: picker \"%2\" finds %3").arg(engine, QString::fromUtf8(term)).arg(found));
    }

    CustomerHistoryLogic history(*db, {nullptr, 0, locale});
    // The position is the tab number handed to both Load and Statements, so the names must keep
    // the order of the logic's tabs.
    const char* const tabs[5] = {"calls", "orders", "statement", "item totals", "deposit tracking"};
    for (int tab = 0; tab < 5; ++tab) {
        const QStringList statements = CustomerHistoryLogic::Statements(tab);
        out(QStringLiteral("%1: %2 has %3 rows").arg(engine, QString::fromUtf8(tabs[tab])).arg(history.Load(tab, 1).Rows.size()));
        table.add(bench::Compare(
            (engine + QStringLiteral(": history, ") + QString::fromUtf8(tabs[tab])).toStdString(), o.rounds,
            [&] { history.Load(tab, 1); },
            [&] {
                // A tab may need several statements; the reference runs them all in turn, each
                // with customer 1 as its single bound value.
                for (const QString& sql : statements)
                    benchdb::Step_Rows(*db, sql, {1LL});
            }));
    }
}

} // namespace

// Reads the options, pins the process before anything is timed, and runs the chosen engines one
// after the other into one table.
int main(int argc, char** argv)
{
    // Qt's SQL drivers need an application object, so it is made before any database is opened.
    QCoreApplication app(argc, argv);
    Options o;
    const QString which = benchdb::Read_Command_Line(app.arguments().mid(1),
                                                     {{QStringLiteral("--customers"), benchdb::Into(o.customers)},
                                                      {QStringLiteral("--orders"), benchdb::Into(o.orders)},
                                                      {QStringLiteral("--rounds"), benchdb::Into(o.rounds)}});
    bench::Pin_To_One_Core();
    bench::RatioTable table;
    const int code = benchdb::Exit_Code_Of([&] {
        benchdb::Run_On_Places(which, QStringLiteral("customers.db"),
                               [&](benchdb::Place& place, const QString& engine) { runEngine(place, o, table, engine); });
    });
    // The table is printed once, after the last engine; a run that fails on the second engine
    // therefore shows no ratios of the first either.
    if (code == 0)
        table.print("Customers page", "page", "bare statement");
    return code;
}
