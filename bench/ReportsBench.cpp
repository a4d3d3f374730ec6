// The report centre on a generated order book (by default 1,000,000 orders of two lines over
// two years, 2,000 items, 20,000 customers in 200 regions, 50 couriers, mixed statuses): each
// report from the button to the filled grid model against the same statements run bare (rows
// stepped, every value read), and the grid's header sort of 150,000 rows against
// std::stable_sort of the same keys. Both sides take turns round by round; each ratio is
// own / reference, median [min-max].
//
//   bench_reports [sqlite|postgres|both] [--rounds N] [--orders N] [--folder DIR] [--sort-only]
//
// SQLite runs in a temporary folder (or DIR); PostgreSQL in a schema of its own on the server
// that the PG* variables name (run it under pg_virtualenv).
#include "BenchDatabase.h"
#include "Interleaved.h"
#include "ReportCentreLogic.h"
#include "ReportGridModel.h"
#include "ReportTable.h"
#include "SchemaBuilder.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlRecord>

using ReportTable::Kind;
using ReportTable::Table;

namespace {

Table generated(int rows)
{
    Table t;
    t.captions = QStringList{"Sıra No", "Müşteri", "Tutar", "Ad", ""};
    t.types = QStringLiteral("NTCTT");
    t.sumFlags = QStringList(5, QStringLiteral("??"));
    t.kinds = {Kind::Whole, Kind::Text, Kind::Money, Kind::Text, Kind::Text};
    QRandomGenerator random(46);
    t.rows.reserve(size_t(rows) + 1);
    for (int i = 0; i < rows; ++i) {
        ReportTable::Row r;
        r.cells.resize(5);
        r.cells[0].value = qint64(i + 1);
        r.cells[1].value = QStringLiteral("M%1").arg(random.bounded(20000));
        r.cells[2].value = qint64(random.bounded(5000)) * 100; // many equal amounts
        r.cells[3].value = QStringLiteral("Ürün %1").arg(random.bounded(2000));
        t.rows.push_back(std::move(r));
    }
    ReportTable::Row totals;
    totals.role = ReportTable::RowRole::Totals;
    totals.exported = false;
    totals.cells.resize(5);
    t.rows.push_back(std::move(totals));
    return t;
}

const QDate kFirstDay(2024, 1, 1);
constexpr int kDays = 730;

using benchdb::out;

void generate(Database& db, long orders)
{
    benchdb::Begin_Bulk_Rows(db);
    const QString series = benchdb::Series();
    TransactionScope tx(db);
    db.execute(series.arg(200)
               + QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_User_Code, RGN_Level, RGN_Description) "
                                "SELECT 'R' || CAST(i AS VARCHAR(10)), CAST(i AS VARCHAR(10)), 0, "
                                "'Bölge ' || CAST(i AS VARCHAR(10)) FROM n"));
    db.execute(series.arg(20)
               + QStringLiteral("INSERT INTO CATEGORIES (CAT_Code, CAT_User_Code, CAT_Description) "
                                "SELECT 'C' || CAST(i AS VARCHAR(10)), CAST(i AS VARCHAR(10)), "
                                "'Departman ' || CAST(i AS VARCHAR(10)) FROM n"));
    db.execute(series.arg(2000)
               + QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Category_Code, ITM_Unit) "
                                "SELECT i, 'S' || CAST(i AS VARCHAR(10)), 'Ürün ' || CAST(i AS VARCHAR(10)), "
                                "'C' || CAST(1 + i % 20 AS VARCHAR(10)), 0 FROM n"));
    db.execute(series.arg(20000)
               + QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name, CST_Region_Code, "
                                "CST_Total_Debit, CST_Total_Credit) SELECT i, 'M.' || CAST(i AS VARCHAR(20)), "
                                "'Müşteri ' || CAST(i AS VARCHAR(20)), 'R' || CAST(1 + i % 200 AS VARCHAR(10)), 0, 0 FROM n"));
    db.execute(series.arg(50)
               + QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_Is_Porter) "
                                "SELECT i, 'Kurye ' || CAST(i AS VARCHAR(10)), 1 FROM n"));
    const long perDay = (orders + kDays - 1) / kDays;
    for (int d = 0; d < kDays; ++d) {
        const QVariant day = db.dialect().bindDate(kFirstDay.addDays(d));
        const long base = d * perDay;
        db.execute(series.arg(perDay)
                       + QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Type, ORH_Status, ORH_Action_Date, "
                                        "ORH_Target_Date, ORH_Customer, ORH_Porter_Employee, ORH_Grand_Total, ORH_Note, "
                                        "ORH_Delivery_Address) SELECT %1 + i, i % 5, i % 10, ?, ?, 1 + (%1 + i) % 20000, "
                                        "i % 51, 25, 'Not', 'Cadde' FROM n")
                             .arg(base),
                       {day, day});
        db.execute(series.arg(perDay * 2)
                   + QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Item_Code, "
                                    "ORD_Qty_1, ORD_Qty_6, ORD_Total_Price, ORD_Total_VAT) "
                                    "SELECT %1 + (i + 1) / 2, 1 + i % 2, 1 + (%1 + i) * 7 % 2000, 'S', 1 + i % 3, "
                                    "1 + i % 3, 10 + i % 50, 1 FROM n")
                       .arg(base));
    }
    tx.commit();
    benchdb::End_Bulk_Rows(db);
}

// The statements a run read, run again bare: every row stepped, every value read.
long bare(Database& db, const std::vector<std::pair<QString, QVariantList>>& statements)
{
    long values = 0;
    for (const auto& [sql, binds] : statements) {
        QSqlQuery q = db.query(sql, binds);
        const int columns = q.record().count();
        while (q.next())
            for (int c = 0; c < columns; ++c, ++values)
                (void)q.value(c);
    }
    return values;
}

void runEngine(Engine engine, const QString& folder, int rounds, long orders, bench::RatioTable& table)
{
    benchdb::Place place(engine, folder, QStringLiteral("reports.db"));
    auto db = benchdb::open(place.location());
    SchemaBuilder::createDatabase(*db);
    const QString name = engine == Engine::Sqlite ? QStringLiteral("SQLite") : QStringLiteral("PostgreSQL");
    generate(*db, orders);
    out(name + QStringLiteral(": %1 orders over %2 days").arg(orders).arg(kDays));

    const QDate last = kFirstDay.addDays(kDays - 1);
    struct Case {
        const char* what;
        int code, option, days;
    };
    for (const Case& c : std::vector<Case>{{"106 per item, a year", 106, 0, 365},
                                           {"106 per customer, a year", 106, 3, 365},
                                           {"107 per region, a year", 107, 0, 365},
                                           {"111, a month", 111, 0, 30},
                                           {"111, a year", 111, 0, 365},
                                           {"150, a week", 150, 0, 7},
                                           {"151, a month", 151, 0, 30}}) {
        ReportFilters f;
        f.code = c.code;
        f.option = c.option;
        f.min = last.addDays(1 - c.days);
        f.max = last;
        f.quantityCaptions = QStringList{"Adet"};
        std::vector<std::pair<QString, QVariantList>> statements;
        f.watch = [&statements](const QString& sql, const QVariantList& binds) { statements.push_back({sql, binds}); };
        ReportCentreLogic logic;
        int rows = 0;
        (void)logic.Run_Report(*db, f);
        f.watch = nullptr;
        table.add(bench::Compare(
            (name + QStringLiteral(": ") + QLatin1String(c.what)).toStdString(), rounds,
            [&] {
                auto r = logic.Run_Report(*db, f);
                ReportGridModel model(std::move(*r.table));
                rows = model.rowCount();
            },
            [&] { bare(*db, statements); }, 1));
        out(QStringLiteral("  %1 grid rows, %2 statements").arg(rows).arg(statements.size()));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 5;
    long orders = 1000000;
    QString folder;
    bool sortOnly = false;
    const QString which = benchdb::Read_Command_Line(app.arguments().mid(1),
                                                     {{QStringLiteral("--rounds"), benchdb::Into(rounds)},
                                                      {QStringLiteral("--orders"), benchdb::Into(orders)},
                                                      {QStringLiteral("--folder"), benchdb::Into(folder)}},
                                                     {{QStringLiteral("--sort-only"), [&] { sortOnly = true; }}});
    bench::Pin_To_One_Core();
    bench::RatioTable reports;
    if (!sortOnly) {
        const int code = benchdb::Exit_Code_Of([&] {
            benchdb::Run_Engines(which, [&](Engine engine) { runEngine(engine, folder, rounds, orders, reports); });
        });
        if (code != 0)
            return code;
        reports.print("Report centre", "button to grid", "bare statements");
    }
    const Table source = generated(150000);

    // The reference: the same keys, taken out beforehand, sorted with their tie-breaker.
    struct Key {
        qint64 amount;
        QString name;
        int row;
    };
    std::vector<Key> sourceKeys;
    for (int i = 0; i < 150000; ++i)
        sourceKeys.push_back({source.rows[size_t(i)].cells[2].value.toLongLong(),
                              source.rows[size_t(i)].cells[3].value.toString(), i});

    Table table;
    std::vector<Key> keys;
    bench::RatioTable results;
    results.add(bench::Compare(
        "header sort of 150,000 rows", std::max(rounds, 11), [&] { ReportTable::Sort_Rows(table, 2, false); },
        [&] {
            std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
                if (a.amount != b.amount)
                    return a.amount < b.amount;
                return a.name.compare(b.name, Qt::CaseSensitive) < 0;
            });
        },
        1,
        [&] {
            table = source;
            keys = sourceKeys;
        }));
    results.print("Report grid sort", "header sort", "std::stable_sort");
    return 0;
}
