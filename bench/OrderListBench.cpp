// The order list on a database of 1,000,000 orders (1,000 a day over 1,000 days, half of them
// with a call): the list of one day and of the last 30 days against the same statements run
// bare through Qt with every column read, and text searches against a hand-written LIKE over
// the same texts (customer name, the address and its description, courier, region, the call's
// number; newest first, 201 at most) through the engine's own C interface (sqlite3, libpq),
// with no index behind it; on SQLite also against an FTS5 trigram index of those texts, one
// row per order in a side table the benchmark builds, matched as a phrase through sqlite3 and
// joined to the same columns. Both sides' orders are compared before every turn; a search
// whose sides differ or that finds nothing gets no ratio, and the program then ends with 1.
// Both take turns round by round on one database; each ratio is own / bare, median [min-max].
//
//   bench_order_list [sqlite|postgres|both] [--rounds N] [--orders N] [--no-search] [--folder DIR]
//
// SQLite runs in a temporary folder (or DIR); PostgreSQL in a schema of its own on the server
// that the PG* variables name (run it under pg_virtualenv).
#include "BenchDatabase.h"
#include "CBare.h"
#include "Interleaved.h"
#include "ModuleDBConvert.h"
#include "OrderListLogic.h"
#include "SchemaBuilder.h"
#include "TextIndexes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr long kPerDay = 1000;
constexpr long kCustomers = 20000;
const QDate kFirstDay(2022, 1, 1);

using benchdb::out;

// Regions, customers and couriers, then the orders day by day with a call for every other one.
QDate generate(Database& db, long orders)
{
    for (const LiveTable& t : db.dialect().readAllTables(db.qdb()))
        for (const LiveIndex& i : t.indexes)
            db.execute(QStringLiteral("DROP INDEX ") + i.name);
    // The folded-text indexes are made once over the rows, not row by row by their triggers.
    benchdb::Drop_Text_Indexes(db);
    const QString series = QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) ");
    TransactionScope tx(db);
    db.execute(series.arg(20)
               + QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Level, RGN_Description) "
                                "SELECT 'R' || CAST(i AS VARCHAR(10)), 0, 'Bölge ' || CAST(i AS VARCHAR(10)) FROM n"));
    db.execute(series.arg(kCustomers)
               + QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name, CST_Region_Code, "
                                "CST_Total_Debit, CST_Total_Credit) SELECT i, 'M.' || CAST(i AS VARCHAR(20)), "
                                "'Müşteri ' || CAST(i AS VARCHAR(20)), 'R' || CAST(1 + i % 20 AS VARCHAR(10)), 0, 0 FROM n"));
    db.execute(series.arg(10)
               + QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_Is_Porter) "
                                "SELECT i, 'Kurye ' || CAST(i AS VARCHAR(10)), 1 FROM n"));
    const long days = (orders + kPerDay - 1) / kPerDay;
    for (long d = 0; d < days; ++d) {
        const QVariant day = db.dialect().bindDate(kFirstDay.addDays(d));
        const long base = d * kPerDay;
        db.execute(series.arg(kPerDay)
                       + QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Type, ORH_Status, ORH_Action_Date, "
                                        "ORH_Order_Hour, ORH_Order_Minute, ORH_Target_Date, ORH_Target_Hour, "
                                        "ORH_Target_Minute, ORH_Customer, ORH_Porter_Employee, ORH_Grand_Total, "
                                        "ORH_Total_Collected, ORH_Total_Pieces, ORH_Delivery_Address, "
                                        "ORH_Address_Description, ORH_MDP_Group) "
                                        "SELECT %1 + i, 0, i % 10, ?, (i * 23) / %2, i % 60, ?, (i * 23) / %2, i % 60, "
                                        "1 + (%1 + i) % %3, i % 11, 25, 10, 1, 'Cadde ' || CAST(i AS VARCHAR(10)), "
                                        "'Kapı ' || CAST(i AS VARCHAR(10)), 0 FROM n")
                             .arg(base)
                             .arg(kPerDay)
                             .arg(kCustomers),
                   {day, day});
        db.execute(series.arg(kPerDay / 2)
                   + QStringLiteral("INSERT INTO CALLS (CAL_Sequence, CAL_Order_Sequence, CAL_Telekom_ID, CAL_Call_Type) "
                                    "SELECT %1 + 2 * i, %1 + 2 * i, '532' || CAST(1000000 + %1 + 2 * i AS VARCHAR(20)), 1 "
                                    "FROM n")
                       .arg(base));
    }
    tx.commit();
    ModuleDBConvert::Check_Table_Layouts(db, QDate::currentDate());
    TextIndexes::ensure(db);
    if (db.engine() == Engine::Postgres)
        db.execute(QStringLiteral("VACUUM ANALYZE"));
    return kFirstDay.addDays(days - 1);
}

// The statements of a list run bare: every row read, every column taken.
long bare(Database& db, const OrderListLogic::Condition& c, bool counted)
{
    long n = 0;
    if (counted)
        n += db.scalar(QStringLiteral("SELECT COUNT(ORH_Sequence) AS CNT ") + OrderListLogic::List_Source() + c.sql,
                       c.binds)
                 .toLongLong();
    QSqlQuery q = db.query(OrderListLogic::List_Columns() + OrderListLogic::List_Source() + c.sql
                               + QStringLiteral(" ORDER BY ORH_Sequence DESC"),
                           c.binds);
    while (q.next()) {
        for (int i = 0; i < 20; ++i)
            (void)q.value(i);
        ++n;
    }
    return n;
}

// The columns of a found order and the tables they come from, as both bare searches read them.
const QString kShownColumns =
    QStringLiteral("SELECT h.ORH_Sequence, h.ORH_Status, h.ORH_Action_Date, h.ORH_Grand_Total, c.CST_Name, "
                   "h.ORH_Delivery_Address, h.ORH_Address_Description, e.EMP_Name, r.RGN_Description ");
const QString kShownJoins =
    QStringLiteral("LEFT JOIN CUSTOMERS c ON c.CST_Sequence = h.ORH_Customer LEFT JOIN REGIONS r ON r.RGN_Code = "
                   "c.CST_Region_Code LEFT JOIN EMPLOYEES e ON e.EMP_Sequence = h.ORH_Porter_Employee ");

// A side table the benchmark alone uses: one row per order (its key as rowid) holding the
// searched texts, indexed by trigrams. Contentless: only the index is kept.
void buildTrigramIndex(Database& db)
{
    QElapsedTimer t;
    t.start();
    db.execute(QStringLiteral("DROP TABLE IF EXISTS ORDER_TEXTS_TRIGRAM"));
    db.execute(QStringLiteral("CREATE VIRTUAL TABLE ORDER_TEXTS_TRIGRAM USING fts5(CUSTOMER, ADDRESS, DESCRIPTION, "
                              "COURIER, REGION, CALLER, content='', tokenize='trigram')"));
    TransactionScope tx(db);
    db.execute(QStringLiteral("INSERT INTO ORDER_TEXTS_TRIGRAM (rowid, CUSTOMER, ADDRESS, DESCRIPTION, COURIER, REGION, "
                              "CALLER) SELECT h.ORH_Sequence, c.CST_Name, h.ORH_Delivery_Address, "
                              "h.ORH_Address_Description, e.EMP_Name, r.RGN_Description, k.N FROM ORDERS_H h ")
               + kShownJoins
               + QStringLiteral("LEFT JOIN (SELECT CAL_Order_Sequence AS O, group_concat(CAL_Telekom_ID, ' ') AS N "
                                "FROM CALLS GROUP BY CAL_Order_Sequence) k ON k.O = h.ORH_Sequence "
                                "WHERE h.ORH_Sequence > 0"));
    tx.commit();
    out(QStringLiteral("  trigram index of the order texts built in %1 s").arg(t.nsecsElapsed() / 1e9, 0, 'f', 1));
}

// The list's search against one bare search: both sides' orders compared before every turn.
void compareSearch(const QString& label, CBare& cbare, const QString& sql, const QVariantList& binds,
                   std::vector<long>& own, const std::function<void()>& search, int rounds, bench::RatioTable& table,
                   int& refused)
{
    std::vector<long> reference;
    const auto bareSearch = [&] {
        reference.clear();
        for (const auto& row : cbare.rows(sql, binds))
            reference.push_back(std::stol(row[0].value_or("0")));
    };
    // The list shows the first of the orders found; the rest it only counts.
    const auto agree = [&] {
        return !own.empty() && own.size() <= reference.size() && std::equal(own.begin(), own.end(), reference.begin());
    };
    search();
    bareSearch();
    if (!agree()) {
        out(QStringLiteral("  %1: %2 orders against %3 of the reference, not the same: no ratio")
                .arg(label)
                .arg(own.size())
                .arg(reference.size()));
        ++refused;
        return;
    }
    int failures = 0;
    table.add(bench::Compare(label.toStdString(), rounds, search, bareSearch, 2, [&] {
        if (!agree())
            ++failures;
    }));
    out(QStringLiteral("  %1 rows (bare %2); %3 failures").arg(own.size()).arg(reference.size()).arg(failures));
    refused += failures;
}

void runEngine(Engine engine, const QString& folder, int rounds, long orders, bool search, bench::RatioTable& table,
               int& refused)
{
    benchdb::Place place(engine, folder, QStringLiteral("order_list.db"));
    auto db = benchdb::open(place.location());
    SchemaBuilder::createDatabase(*db);
    const QString name = benchdb::Engine_Name(engine);
    const QDate last = generate(*db, orders);
    out(name + QStringLiteral(": %1 orders up to %2").arg(orders).arg(last.toString(Qt::ISODate)));

    OrderListLogic::Environment env;
    env.Db = db.get();
    env.Now = [last] { return QDateTime(last, QTime(23, 30)); };
    OrderListLogic list(env);
    const QDateTime now = env.Now();
    const SqlDialect& d = db->dialect();

    auto window = [&](int type, const char* what) {
        const auto c = OrderListLogic::Window_Condition(type, OrderListLogic::kOrderTimeList, last, now, d);
        table.add(bench::Compare(
            (name + QStringLiteral(": ") + QLatin1String(what)).toStdString(), rounds,
            [&] { list.Prepare_Order_List(type); }, [&] { bare(*db, c, false); }, 2));
        out(QStringLiteral("  %1 rows").arg(list.rows().size()));
    };
    window(OrderListLogic::Today, "one day");
    window(OrderListLogic::Last_30_Days, "30 days");

    if (!search)
        return;
    const bool trigram = engine == Engine::Sqlite;
    if (trigram)
        buildTrigramIndex(*db);
    // The search written by hand: every order's texts matched with LIKE (the engine folds the
    // case of the searched words' letters), newest first, as many as the list asks for.
    CBare cbare(engine, place.path());
    const QString like = engine == Engine::Postgres ? QStringLiteral("ILIKE") : QStringLiteral("LIKE");
    const QString sql =
        kShownColumns
        + QStringLiteral("FROM ORDERS_H h ") + kShownJoins
        + QStringLiteral("WHERE h.ORH_Sequence > 0 AND (c.CST_Name %1 ? OR h.ORH_Delivery_Address %1 ? "
                         "OR h.ORH_Address_Description %1 ? OR e.EMP_Name %1 ? OR r.RGN_Description %1 ? "
                         "OR EXISTS (SELECT 1 FROM CALLS l WHERE l.CAL_Order_Sequence = h.ORH_Sequence "
                         "AND l.CAL_Telekom_ID %1 ?)) ORDER BY h.ORH_Sequence DESC LIMIT ?")
              .arg(like);
    // The same through the trigram index: the newest orders whose texts hold the phrase, then
    // their columns.
    const QString trigramSql =
        kShownColumns
        + QStringLiteral("FROM (SELECT rowid AS K FROM ORDER_TEXTS_TRIGRAM WHERE ORDER_TEXTS_TRIGRAM MATCH ? "
                         "ORDER BY rowid DESC LIMIT ?) f INNER JOIN ORDERS_H h ON h.ORH_Sequence = f.K ")
        + kShownJoins + QStringLiteral("ORDER BY h.ORH_Sequence DESC");
    for (const char* what : {"müşteri 1234", "cadde 777", "5321000"}) {
        const QString term = QString::fromUtf8(what);
        list.Set_Search_Term(term);
        const QString pattern = QLatin1Char('%') + term + QLatin1Char('%');
        const QVariant limit = OrderListLogic::kShownLimit + 1;
        const QVariantList binds{pattern, pattern, pattern, pattern, pattern, pattern, limit};
        const QString phrase = QLatin1Char('"') + QString(term).replace(QLatin1Char('"'), QStringLiteral("\"\""))
                               + QLatin1Char('"');
        std::vector<long> own;
        const auto search = [&] {
            list.Prepare_Order_List(OrderListLogic::Text_Search);
            own.clear();
            for (const OrderListLogic::Row& r : list.rows())
                own.push_back(r.Order);
        };
        const QString label = name + QStringLiteral(": text search \"%1\"").arg(term);
        compareSearch(label + QStringLiteral(" / LIKE"), cbare, sql, binds, own, search, rounds, table, refused);
        if (trigram)
            compareSearch(label + QStringLiteral(" / FTS5 trigram"), cbare, trigramSql, {phrase, limit}, own, search,
                          rounds, table, refused);
        out(QStringLiteral("  %1").arg(list.Count_Label()));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString folder;
    int rounds = 20;
    long orders = 1000000;
    bool search = true;
    const QString which = benchdb::Read_Command_Line(app.arguments().mid(1),
                                                     {{QStringLiteral("--rounds"), benchdb::Into(rounds)},
                                                      {QStringLiteral("--orders"), benchdb::Into(orders)},
                                                      {QStringLiteral("--folder"), benchdb::Into(folder)}},
                                                     {{QStringLiteral("--no-search"), [&] { search = false; }}});
    bench::Pin_To_One_Core();
    bench::RatioTable table;
    int refused = 0;
    const int code = benchdb::Exit_Code_Of([&] {
        benchdb::Run_Engines(which, [&](Engine engine) { runEngine(engine, folder, rounds, orders, search, table, refused); });
    });
    if (code != 0)
        return code;
    table.print("Order list", "list", "bare statements");
    if (refused > 0) {
        out(QStringLiteral("%1 searches without a ratio or with differing rounds").arg(refused));
        return 1;
    }
    return 0;
}
