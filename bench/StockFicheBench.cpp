// Stock fiches: the editor's save of a new 200-line posted fiche (type 1, with its voucher) and
// of a new 200-line transfer (400 rows), against the same header and line rows inserted in one
// transaction through the engine's C interface with kept prepared statements, and on
// PostgreSQL also sent as one libpq pipeline, each with the commit flushed and without; loading
// a 200-line fiche into the editor, and listing one month among 500,000 fiches, against the bare SELECT statements read row by row (goal 1.5×).
// Both sides take turns round by round on one database; each ratio is own / reference,
// median [min-max].
//
//   bench_stock [sqlite|postgres|both] [--rounds N] [--folder DIR]
//
// SQLite runs in a temporary folder (or DIR); PostgreSQL in a schema of its own on the server
// that the PG* variables name (run it under pg_virtualenv).
#include "BenchDatabase.h"
#include "Interleaved.h"
#include "RawConnection.h"
#include "SchemaBuilder.h"
#include "StockEditLogic.h"
#include "StockListLogic.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kLines = 200;
constexpr long kFiches = 500000;
const QDate kFirstDay(2016, 1, 1);
const QDate kMonthFrom(2020, 3, 1);
const QDate kMonthTo(2020, 3, 31);

using benchdb::out;

void seed(Database& db)
{
    TransactionScope tx(db);
    db.execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Name, CST_Carried_Debit, CST_Carried_Credit, "
                              "CST_Total_Debit, CST_Total_Credit, CST_Live_Status) VALUES (5, 'Tedarikçi', 0, 0, 0, 0, 1)"));
    db.execute(QStringLiteral("INSERT INTO WAREHOUSES (WRH_Sequence, WRH_Description) VALUES (2, 'Mutfak')"));
    for (int i = 1; i <= kLines; ++i)
        db.execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Price_Rank_1, "
                                  "ITM_VAT_Ratio, ITM_Vat_Ratio2, ITM_VAT_Included, ITM_Unit) VALUES (?, ?, ?, ?, 18, 8, 0, 0)"),
                   {i, QStringLiteral("U%1").arg(i), QStringLiteral("Ürün %1").arg(i), 1.25 + i});
    // Fiches spread over ten years, about 4,000 a month, written by the engine itself from a
    // table of the days.
    db.execute(QStringLiteral("CREATE TABLE BENCH_DAYS (DAY_No INTEGER PRIMARY KEY, DAY_Date TIMESTAMP)"));
    for (int d = 0; d < 3650; ++d)
        db.execute(QStringLiteral("INSERT INTO BENCH_DAYS (DAY_No, DAY_Date) VALUES (?, ?)"),
                   {d, db.dialect().bindDate(kFirstDay.addDays(d))});
    db.execute(QStringLiteral("INSERT INTO STOCKS_H (STH_Sequence, STH_Type, STH_Account, STH_Action_Date, "
                              "STH_WayBill_Number, STH_Invoice_Number, STH_Total_Net, STH_Total_VAT, STH_Grand_Total, "
                              "STH_Porter_Employee, STH_Voucher_Sequence, STH_Source_Order, STH_Inlet_WareHouse, "
                              "STH_Outlet_WareHouse) "
                              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                              "SELECT 5000000 + i, 1 + i % 4, 5, DAY_Date, 'IRS', '', 10, 1.8, 11.8, 0, 0, 0, 0, 1 "
                              "FROM n JOIN BENCH_DAYS ON DAY_No = i % 3650"),
               {qlonglong(kFiches)});
    tx.commit();
    if (db.engine() == Engine::Postgres)
        db.execute(QStringLiteral("ANALYZE"));
}

// The editor holding a new fiche of `type` with 200 lines of quantity 2.
void prepare(StockEditLogic& editor, int type)
{
    editor.Start_New_Fiche();
    editor.Apply_Fiche_Type(type);
    editor.Header.Account = 5;
    editor.Header.Warehouse_1 = 1;
    editor.Header.Warehouse_2 = 2;
    for (int i = 0; i < kLines; ++i) {
        editor.Lines.Enter_Item(i, QStringLiteral("U%1").arg(i + 1));
        editor.Lines.Set_Quantity(i, 2);
    }
    editor.Mark_Changed();
}

// The same rows through the C interface, prepared once: the header and one row per line (two
// for a transfer).
struct RawStatements {
    int header, line;
    explicit RawStatements(RawConnection& c)
        : header(c.prepare("INSERT INTO STOCKS_H (STH_Sequence, STH_Type, STH_Account, STH_Action_Date, "
                           "STH_WayBill_Number, STH_Invoice_Number, STH_Total_Net, STH_Total_VAT, STH_Grand_Total, "
                           "STH_Porter_Employee, STH_Voucher_Sequence, STH_Source_Order, STH_Inlet_WareHouse, "
                           "STH_Outlet_WareHouse) VALUES (?, ?, 5, ?, '', '', ?, ?, ?, 0, 0, 0, ?, 1)")),
          line(c.prepare("INSERT INTO STOCKS_D (STD_Sequence, STD_Sub_Sequence, STD_Item_Sequence, STD_Item_Code, "
                         "STD_Quantity, STD_Unit_Price, STD_VAT_Ratio, STD_VAT_Included, STD_Total_VAT, STD_Total_Price, "
                         "STD_Operand, STD_WareHouse, STD_IsMirror, STD_Unique_Identifier) "
                         "VALUES (?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?)"))
    {
    }
};

std::vector<RawConnection::Row> rawRows(const RawStatements& st, bool server, const StockEditLogic& editor, long key,
                                        bool transfer)
{
    using V = RawConnection::Value;
    const auto money = [](Money m) { return V::real(m.toVariant().toDouble()); };
    const Stock_Totals t = editor.Lines.Totals();
    const std::string day = QDate::currentDate().toString(server ? QStringLiteral("yyyy-MM-dd")
                                                                 : QStringLiteral("yyyy-MM-dd 00:00:00")).toStdString();
    std::vector<RawConnection::Row> rows;
    rows.push_back({st.header, {V::of(key), V::of(transfer ? 9 : 1), V::text(day), money(t.Net), money(t.VAT),
                                money(t.Grand), V::of(transfer ? 2 : 0)}});
    int sub = 0;
    for (const Stock_Line& l : editor.Lines.Lines()) {
        const auto row = [&](int operand, int warehouse, int mirror) {
            return RawConnection::Row{st.line,
                                      {V::of(key), V::of(++sub), V::of(l.Item), V::text(l.Item_Code.toStdString()),
                                       V::real(l.Quantity), money(l.Unit_Price), V::real(l.VAT_Ratio), money(l.VAT),
                                       money(l.Total), V::of(operand), V::of(warehouse), V::of(mirror), V::of(l.Identifier)}};
        };
        rows.push_back(row(-1, 1, 0));
        if (transfer)
            rows.push_back(row(1, 2, 1));
    }
    return rows;
}

// The bare reads of a fiche: its header, then its lines, every column of every row touched.
long bareLoad(Database& db, long key)
{
    long touched = 0;
    QSqlQuery h = db.query(QStringLiteral("SELECT STH_Account, STH_Type, STH_Action_Date, STH_WayBill_Number, "
                                          "STH_Invoice_Number, STH_Inlet_WareHouse, STH_Outlet_WareHouse "
                                          "FROM STOCKS_H WHERE STH_Sequence = ?"),
                           {qlonglong(key)});
    while (h.next())
        for (int c = 0; c < 7; ++c)
            touched += h.value(c).isValid();
    QSqlQuery q = db.query(QStringLiteral("SELECT * FROM STOCKS_D WHERE STD_Sequence = ? ORDER BY STD_Sub_Sequence"),
                           {qlonglong(key)});
    while (q.next())
        for (int c = 0; c < 14; ++c)
            touched += q.value(c).isValid();
    return touched;
}

long bareList(Database& db)
{
    long touched = 0;
    QSqlQuery q = db.query(QStringLiteral("SELECT STH_Sequence, STH_Action_Date, STH_Type, STH_WayBill_Number, "
                                          "STH_Invoice_Number, STH_Grand_Total, STH_Inlet_WareHouse, STH_Outlet_WareHouse, "
                                          "STH_Source_Order, CST_Name FROM STOCKS_H LEFT JOIN CUSTOMERS "
                                          "ON CUSTOMERS.CST_Sequence = STOCKS_H.STH_Account "
                                          "WHERE STH_Action_Date >= ? AND STH_Action_Date < ? "
                                          "ORDER BY STH_Action_Date DESC, STH_Sequence DESC"),
                           {db.dialect().bindDate(kMonthFrom), db.dialect().bindDate(kMonthTo.addDays(1))});
    while (q.next())
        for (int c = 0; c < 10; ++c)
            touched += q.value(c).isValid();
    return touched;
}

void runEngine(Engine engine, const QString& folder, int rounds, bench::RatioTable& table)
{
    benchdb::Place place(engine, folder, QStringLiteral("stock.db"));
    auto db = benchdb::open(place.location());
    SchemaBuilder::createDatabase(*db);
    seed(*db);
    const QString name = benchdb::Engine_Name(engine);
    RawConnection raw(place);
    const RawStatements statements(raw);

    StockEditLogic::Environment env;
    env.Db = db.get();
    env.Auto_Assigned_Account = 5;
    env.Books.Stock_Type_Names[1] = QStringLiteral("Stok Çıkış fişi");
    StockEditLogic editor(env);
    long rawKey = 20000000;
    int failures = 0;

    // With the commits flushed to disk as the engine is set up, then without the flush on
    // both sides.
    for (const bool flushed : {true, false}) {
        if (!flushed) {
            const char* off = benchdb::No_Flush(engine);
            db->execute(QString::fromLatin1(off));
            raw.run(off);
        }
        out(name + QStringLiteral(": ") + benchdb::durability(*db));
        const QString flush = flushed ? QStringLiteral("flushed") : QStringLiteral("no flush");
        for (int type : {1, 9}) {
            const QString what = name + QStringLiteral(", ") + flush + QStringLiteral(": ")
                                 + (type == 1 ? QStringLiteral("save a 200-line posted fiche")
                                              : QStringLiteral("save a 200-line transfer"));
            const auto save = [&] {
                if (!editor.Save_Stock().ok())
                    ++failures;
            };
            table.add(bench::Compare(
                (what + QStringLiteral(" / C prepared")).toStdString(), rounds, save,
                [&] { raw.transaction(rawRows(statements, raw.server(), editor, ++rawKey, type == 9)); }, 3,
                [&] { prepare(editor, type); }));
            if (raw.server())
                table.add(bench::Compare(
                    (what + QStringLiteral(" / pipelined")).toStdString(), rounds, save,
                    [&] { raw.pipelined(rawRows(statements, true, editor, ++rawKey, type == 9)); }, 3,
                    [&] { prepare(editor, type); }));
        }
    }
    if (failures > 0)
        throw std::runtime_error(std::to_string(failures) + " saves failed");

    prepare(editor, 1);
    editor.Save_Stock();
    const long fiche = editor.Current_Key();
    long sink = 0;
    table.add(bench::Compare(
        (name + QStringLiteral(": load a 200-line fiche")).toStdString(), rounds,
        [&] {
            editor.Load_Stock(fiche);
            editor.Apply_Fiche_Type(editor.Header.Type);
            sink += editor.Lines.Count();
        },
        [&] { sink += bareLoad(*db, fiche); }, 3));

    StockListLogic::Environment listEnv;
    listEnv.Db = db.get();
    listEnv.Warehouses = {{1, QStringLiteral("ANA DEPO")}, {2, QStringLiteral("Mutfak")}};
    StockListLogic list(listEnv);
    table.add(bench::Compare(
        (name + QStringLiteral(": list a month of 500,000 fiches")).toStdString(), rounds,
        [&] { sink += list.Prepare_Stock_List(StockListLogic::kDateRange, kMonthFrom, kMonthTo); },
        [&] { sink += bareList(*db); }, 3));
    out(QStringLiteral("  %1 fiches listed for the month").arg(list.Rows().size()));
    if (sink == 42)
        out(QStringLiteral(" "));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return benchdb::Run_On_Engines(app.arguments().mid(1), 30, "Stock fiches", "editor/list", "C interface or bare SQL", runEngine);
}
