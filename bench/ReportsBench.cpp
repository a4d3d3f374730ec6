// The report centre on a generated order book (by default 1,000,000 orders of two lines over
// two years, 2,000 items, 20,000 customers in 200 regions, 50 couriers, mixed statuses): each
// report from the button to the filled grid model against one hand-written statement of the
// same result run through the engine's C interface (sqlite3, libpq), every value of every row
// read. Both sides' results are compared (per row its key and its amount, in the report's
// order; each side's time includes reducing its result to those keys) before every turn; a report whose sides differ or that has no rows gets no ratio, and
// the program then ends with 1. Customer lists and deposits read 1,500,000 journal lines; the
// warehouse status of 2,000 items and the dashboard's stock page read 1,000,000 stock lines in
// ten warehouses against one bare grouped statement over every item. Also the grid's header
// sort of 150,000 rows against std::stable_sort of the same keys. Both sides take turns round by round; each ratio is
// own / reference, median [min-max].
//
//   bench_reports [sqlite|postgres|both] [--rounds N] [--orders N] [--journal N] [--stock N]
//                 [--folder DIR] [--sort-only] [--only NAMES] [--reuse]
//
// SQLite runs in a temporary folder (or DIR); PostgreSQL in a schema of its own on the server
// that the PG* variables name (run it under pg_virtualenv). --only runs the reports whose names
// hold one of the comma-separated words (no dashboard, no sort); --reuse keeps the book for the
// next run (the SQLite file in --folder, the schema "reports_kept" on the server) and uses it
// when there, so that old and new binaries take turns on one book.
#include "BenchDatabase.h"
#include "CBare.h"
#include "Interleaved.h"
#include "ReportKeys.h"
#include "MonitorLogic.h"
#include "PravikContext.h"
#include "ReportCentreLogic.h"
#include "ReportGridModel.h"
#include "ReportTable.h"
#include "SchemaBuilder.h"
#include "UCMonitor.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

using ReportTable::Kind;
using ReportTable::Table;

namespace {

using namespace reportkeys;

// Makes the table for the header sort: `rows` data rows and one totals row behind them, so the
// table holds rows + 1. The seed is fixed, so the same count gives the same table in every run,
// and timings of different runs sort the same data.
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
        // 5,000 possible amounts over 150,000 rows leave about 30 rows to each, so the sort must
        // often go on to the name in column 3 to decide.
        r.cells[2].value = qint64(random.bounded(5000)) * 100; // many equal amounts
        r.cells[3].value = QStringLiteral("Ürün %1").arg(random.bounded(2000));
        t.rows.push_back(std::move(r));
    }
    // The totals row has to stay the last one: main collects its reference keys by index from the
    // rows before it.
    ReportTable::Row totals;
    totals.role = ReportTable::RowRole::Totals;
    totals.exported = false;
    totals.cells.resize(5);
    t.rows.push_back(std::move(totals));
    return t;
}

// Day d of the book is kFirstDay + d, with d from 0 to kDays - 1. runEngine works out its last day
// from the same two constants, so every report period ends on the last day that has rows.
const QDate kFirstDay(2024, 1, 1);
constexpr int kDays = 730;

using benchdb::out;

constexpr int kWarehouses = 10;

// Besides the orders: customer journal lines, deposit items with carried deposits, ten
// warehouses and stock lines spread over them with a count fiche every 50th fiche.
void generate(Database& db, long orders, long journalLines, long stockLines)
{
    // The rows are made inside the engine: the series text put before an INSERT supplies n, whose
    // i the expressions take as counting from 1. Values are spread with remainders of i and not
    // with random numbers, so the same arguments give the same book on both engines.
    benchdb::Begin_Bulk_Rows(db);
    const QString series = benchdb::Series();
    TransactionScope tx(db);
    db.execute(series.arg(200)
               + QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_User_Code, RGN_Level, RGN_Description) "
                                "SELECT '.' || CAST(i AS VARCHAR(10)), CAST(i AS VARCHAR(10)), 0, "
                                "'Bölge ' || CAST(i AS VARCHAR(10)) FROM n"));
    db.execute(series.arg(20)
               + QStringLiteral("INSERT INTO CATEGORIES (CAT_Code, CAT_User_Code, CAT_Description) "
                                "SELECT 'C' || CAST(i AS VARCHAR(10)), CAST(i AS VARCHAR(10)), "
                                "'Departman ' || CAST(i AS VARCHAR(10)) FROM n"));
    db.execute(series.arg(2000)
               + QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Category_Code, ITM_Unit) "
                                "SELECT i, 'S' || CAST(i AS VARCHAR(10)), 'Ürün ' || CAST(i AS VARCHAR(10)), "
                                "'C' || CAST(1 + i % 20 AS VARCHAR(10)), 0 FROM n"));
    // 20,000 customers over 200 regions make 100 to a region. Record type 0 is the one the
    // reference statements of reports 201 and 203 select.
    db.execute(series.arg(20000)
               + QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name, CST_Region_Code, "
                                "CST_Record_Type, CST_Total_Debit, CST_Total_Credit) SELECT i, 'M.' || CAST(i AS VARCHAR(20)), "
                                "'Müşteri ' || CAST(i AS VARCHAR(20)), '.' || CAST(1 + i % 200 AS VARCHAR(10)), 0, 0, 0 FROM n"));
    db.execute(series.arg(50)
               + QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_Is_Porter) "
                                "SELECT i, 'Kurye ' || CAST(i AS VARCHAR(10)), 1 FROM n"));
    // Items 1 to 3 are the deposit items, the same three the next statement gives to each
    // customer: i = 1, 2, 3 are customer 1 with items 1, 2, 3, and i = 4 starts customer 2.
    db.execute(QStringLiteral("UPDATE ITEMS SET ITM_Deposit_Type = 1 WHERE ITM_Sequence <= 3"));
    db.execute(series.arg(20000 * 3)
               + QStringLiteral("INSERT INTO IDEPOSITS (IDP_Customer_Sequence, IDP_Item_Sequence, IDP_Carried_Deposit, "
                                "IDP_Sold_Deposit) SELECT 1 + (i - 1) / 3, 1 + (i - 1) % 3, i % 4, 0 FROM n"));
    // In place of the warehouses a new database starts with.
    db.execute(QStringLiteral("DELETE FROM WAREHOUSES"));
    // The warehouses are numbered 1 to kWarehouses without a gap; the stock rows below pick theirs
    // as 1 + x % kWarehouses and rely on that.
    db.execute(series.arg(kWarehouses)
               + QStringLiteral("INSERT INTO WAREHOUSES (WRH_Sequence, WRH_Description, WRH_Associated_Employee) "
                                "SELECT i, 'Depo ' || CAST(i AS VARCHAR(10)), 0 FROM n"));
    // Rounded up, so the book holds at least what was asked for: 1,000,000 orders over 730 days
    // become 1,370 a day, 1,000,100 in all. Journal lines and fiches are rounded the same way.
    const long perDay = (orders + kDays - 1) / kDays;
    const long journalPerDay = (journalLines + kDays - 1) / kDays;
    const long linesPerFiche = 10;
    const long fichesPerDay = (stockLines / linesPerFiche + kDays - 1) / kDays;
    for (int d = 0; d < kDays; ++d) {
        const QVariant day = db.dialect().bindDate(kFirstDay.addDays(d));
        // Day d numbers its orders from base + 1 to base + perDay, so the days never share a
        // number and a higher number is never an earlier day.
        const long base = d * perDay;
        // The SQL remainder is written with a space after its percent sign, because arg() would
        // take a percent sign followed by a digit as a place to fill. Both dates of an order are
        // the same day, so reports filtering by action date and by target date find the same
        // orders.
        db.execute(series.arg(perDay)
                       + QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Type, ORH_Status, ORH_Action_Date, "
                                        "ORH_Target_Date, ORH_Customer, ORH_Porter_Employee, ORH_Grand_Total, ORH_Note, "
                                        "ORH_Delivery_Address) SELECT %1 + i, i % 5, i % 10, ?, ?, 1 + (%1 + i) % 20000, "
                                        "i % 51, 25, 'Not', 'Cadde' FROM n")
                             .arg(base),
                       {day, day});
        // Rows i = 1 and 2 belong to order base + 1, rows 3 and 4 to base + 2. With 1,370 orders a
        // day, row 916 of the second day belongs to order 1370 + 458 = 1828, which has status 458
        // % 10 = 8, and sells item 1 + 2286 * 7 % 2000 = 3. Row 1775 of that day gives item 16 in
        // the same way; report 302 needs both in delivered orders, so a change here can empty it.
        db.execute(series.arg(perDay * 2)
                   + QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Item_Code, "
                                    "ORD_Qty_1, ORD_Qty_6, ORD_Total_Price, ORD_Total_VAT) "
                                    "SELECT %1 + (i + 1) / 2, 1 + i % 2, 1 + (%1 + i) * 7 % 2000, 'S', 1 + i % 3, "
                                    "1 + i % 3, 10 + i % 50, 1 FROM n")
                       .arg(base));
        const long journal = d * journalPerDay;
        // Two lines make a voucher: an odd i debits 25, an even i credits 20. Neighbouring lines
        // go to neighbouring customers, so the lines spread evenly over all 20,000. The voucher
        // numbers use only the first half of the day's range, which keeps them unique.
        db.execute(series.arg(journalPerDay)
                       + QStringLiteral("INSERT INTO VOUCHERS (VCH_Sequence, VCH_Sub_Sequence, VCH_Date, VCH_GL_Account, "
                                        "VCH_Statement, VCH_Voucher_Type, VCH_Line_Type, VCH_Relevant_Type, VCH_Relevant_ID, "
                                        "VCH_Debit, VCH_Credit) SELECT %1 + (i + 1) / 2, 1 + i % 2, ?, '120', 'Satış', "
                                        "'SATIS', 'N', 'CUSTOMER', 1 + (%1 + i) % 20000, (i % 2) * 25, (1 - i % 2) * 20 "
                                        "FROM n")
                             .arg(journal),
                       {day});
        const long fiche = d * fichesPerDay;
        // Fiche 50 has type 8, a count, and so has each further multiple of 50; the others
        // alternate between types 1 and 2. Bare_Balances looks for type 8 to find where its sums
        // start.
        db.execute(series.arg(fichesPerDay)
                       + QStringLiteral("INSERT INTO STOCKS_H (STH_Sequence, STH_Type, STH_Action_Date, STH_Inlet_WareHouse, "
                                        "STH_Outlet_WareHouse) SELECT %1 + i, CASE WHEN (%1 + i) % 50 = 0 THEN 8 "
                                        "ELSE 1 + (%1 + i) % 2 END, ?, 1 + i % %2, 1 + i % %2 FROM n")
                             .arg(fiche)
                             .arg(kWarehouses),
                       {day});
        // Rows 1 to 10 belong to the day's first fiche, 11 to 20 to the second. The warehouse is
        // worked out from the fiche's number in the day, as in the header row, so a line and its
        // header name the same one. The operand is -1 when i % 3 is 2 and 1 otherwise, so a third
        // of the lines go out.
        db.execute(series.arg(fichesPerDay * linesPerFiche)
                   + QStringLiteral("INSERT INTO STOCKS_D (STD_Sequence, STD_Sub_Sequence, STD_Item_Sequence, STD_Item_Code, "
                                    "STD_Quantity, STD_Operand, STD_WareHouse) SELECT %1 + (i + %3 - 1) / %3, "
                                    "1 + i % %3, 1 + (%1 * %3 + i * 13) % 2000, 'S', 1 + i % 5, 1 - 2 * (i % 3 / 2), "
                                    "1 + ((i + %3 - 1) / %3) % %2 FROM n")
                       .arg(fiche)
                       .arg(kWarehouses)
                       .arg(linesPerFiche));
    }
    tx.commit();
    benchdb::End_Bulk_Rows(db);
}

// The last count per item and warehouse and the sums after it, over the items `items` selects.
QString Bare_Balances(const QString& items)
{
    // The inner select finds the highest count fiche c.g of an item in a warehouse, and the outer
    // one sums the lines from that fiche on, its own lines included. With a count at fiche 50, a
    // line of fiche 49 is left out and lines of 50 and 60 are summed; without a count the COALESCE
    // gives 0 and all lines are. A fiche's number stands for its time here. One arg() call fills
    // both places of the item list.
    return QStringLiteral(
               "SELECT d.STD_Item_Sequence AS i, d.STD_WareHouse AS w, SUM(CASE WHEN d.STD_Operand = 1 THEN d.STD_Quantity "
    "ELSE 0 END) AS gi, SUM(CASE WHEN d.STD_Operand = -1 THEN d.STD_Quantity ELSE 0 END) AS go FROM STOCKS_D d LEFT JOIN "
    "(SELECT STOCKS_D.STD_Item_Sequence AS i, STOCKS_D.STD_WareHouse AS w, MAX(STOCKS_D.STD_Sequence) AS g "
    "FROM STOCKS_D JOIN STOCKS_H ON STOCKS_H.STH_Sequence = STOCKS_D.STD_Sequence WHERE STOCKS_H.STH_Type = 8 "
    "AND STOCKS_D.STD_Item_Sequence IN (%1) GROUP BY STOCKS_D.STD_Item_Sequence, STOCKS_D.STD_WareHouse) c "
    "ON c.i = d.STD_Item_Sequence AND c.w = d.STD_WareHouse WHERE d.STD_Item_Sequence IN (%1) "
    "AND d.STD_Sequence >= COALESCE(c.g, 0) GROUP BY d.STD_Item_Sequence, d.STD_WareHouse").arg(items);
}

// Builds by hand what a typed stock code would be parsed into. runEngine uses type 0 with a single
// code and type 1 with the two ends of a range.
StockCodeExpression::Result code(int type, const QStringList& nodes)
{
    StockCodeExpression::Result r;
    r.type = type;
    r.nodes = nodes;
    r.error = false;
    return r;
}

// The delivery plan: per order its number and the total under its lines.
constexpr int kPlanTotalColumn = 8; // one quantity column
// Walks the grid from top to bottom: a filled first column opens an order with amount 0, and the
// total row further down sets the amount of the order opened last. An order without a total row
// keeps 0 and so shows up as a difference if the reference has an amount.
Keys Plan_Orders(const Table& t)
{
    Keys keys;
    // Through the grid's own reading: a row holds cells only up to the last it fills.
    for (int r = 0; r < int(t.rows.size()); ++r) {
        const QString number = ReportTable::Cell_Text(t, r, 0);
        if (!number.isEmpty())
            keys.push_back({number, 0});
        // The total row is known only by this caption, so a changed caption in the report leaves
        // all amounts at 0. A shown total of "1.234,50" becomes 123450 hundredths.
        if (ReportTable::Cell_Text(t, r, 6) == QStringLiteral("SİPARİŞ TOPLAMI") && !keys.empty())
            keys.back().second = Hundredths(Turkish_Number(ReportTable::Cell_Text(t, r, kPlanTotalColumn)));
    }
    return keys;
}

// The statement gives one row per order line, so the lines are added up to set one amount against
// the plan's total row. Two lines of 11 and 12 give the order 1100 + 1200 = 2300 hundredths.
Keys Plan_Reference(const CBare::Rows& rows)
{
    Keys keys;
    for (const auto& r : rows) {
        const QString order = Text_Of(r[0]);
        // Only the previous key is looked at, so the lines of an order must follow each other; the
        // statement's ORDER BY sees to that. An order without lines comes as one row with a NULL
        // price, which adds 0.
        if (keys.empty() || keys.back().first != order)
            keys.push_back({order, 0});
        keys.back().second += Hundredths(Text_Of(r[8]).toDouble());
    }
    return keys;
}

// The orders of report 111, as the list shows them.
QString Order_List()
{
    // Column 0, the order number, and column 8, the grand total, are what the cases compare. The
    // order number at the end of the ORDER BY leaves no ties, so the rows can be compared in
    // sequence.
    return QStringLiteral("SELECT h.ORH_Sequence, h.ORH_Action_Date, h.ORH_Target_Date, h.ORH_Type, c.CST_Subscriber_Code "
                          "|| ' ' || c.CST_Name, c.CST_Distinc_Address, c.CST_Total_Debit - c.CST_Total_Credit, h.ORH_Note, "
                          "h.ORH_Grand_Total FROM ORDERS_H h JOIN CUSTOMERS c ON c.CST_Sequence = h.ORH_Customer "
                          "WHERE h.ORH_Action_Date >= ? AND h.ORH_Action_Date <= ? "
                          "ORDER BY c.CST_Region_Code, h.ORH_Action_Date, h.ORH_Sequence");
}

// Two items sold in delivered orders (status 8) of the generated book.
constexpr int kCrossItems[2] = {3, 16};

// Words match anywhere in a case's name, with case respected: "111,203" runs both the month and
// the year of 111, and 203. The engine's name is not part of what is searched.
struct Selection {
    QStringList only; // report names holding one of these words; empty: every report
    bool reuse = false;
    bool wants(const QString& what) const
    {
        return only.isEmpty()
            || std::any_of(only.begin(), only.end(), [&](const QString& w) { return what.contains(w); });
    }
};

// Makes or finds the book of one engine, then measures the report cases and, without --only, the
// two dashboard pages. Ratios are added to `table` and failed comparisons to `refused`; both
// belong to main and collect over the engines, so neither is cleared here.
void runEngine(Engine engine, const QString& folder, int rounds, long orders, long journalLines, long stockLines,
               const Selection& selection, bench::RatioTable& table, int& refused)
{
    // A kept book: the SQLite file in --folder, or the schema "reports_kept" on the server (for
    // runs inside one pg_virtualenv), generated when missing.
    const QString kept = engine == Engine::Sqlite ? QDir(folder).filePath(QStringLiteral("reports.db"))
                                                  : QStringLiteral("options='-c search_path=reports_kept'");
    // SQLite can keep a book only in a folder the user names; without --folder, --reuse has no
    // effect there.
    const bool keep = selection.reuse && (engine == Engine::Postgres || !folder.isEmpty());
    bool reused = false;
    std::optional<benchdb::Place> place;
    if (keep && engine == Engine::Postgres) {
        auto admin = benchdb::open(QStringLiteral("pg:"));
        // The table's presence alone decides that a book is there. Its size is not compared with
        // --orders, --journal or --stock, so a kept book is used as it was generated.
        reused = admin->exists(QStringLiteral("SELECT 1 FROM information_schema.tables WHERE table_schema = 'reports_kept' "
                                              "AND lower(table_name) = 'orders_h'"));
        if (!reused)
            admin->execute(QStringLiteral("CREATE SCHEMA IF NOT EXISTS reports_kept"));
    } else if (keep) {
        reused = QFile::exists(kept);
    }
    // A kept schema on the server needs no Place, its path is the options text above. SQLite needs
    // one while the file is missing; it gets the same folder and file name, so the next run finds
    // the book.
    if (!keep || (engine == Engine::Sqlite && !reused))
        place.emplace(engine, folder, QStringLiteral("reports.db"));
    // Both sides must read the same book: benchdb::open takes this path with the engine's prefix,
    // CBare the bare path.
    const QString path = place ? place->path() : kept;
    const QString location = (engine == Engine::Sqlite ? QStringLiteral("sqlite:") : QStringLiteral("pg:")) + path;
    auto db = benchdb::open(location);
    const QString name = benchdb::Engine_Name(engine);
    if (reused) {
        out(name + QStringLiteral(": the book of an earlier run in ") + kept);
    } else {
        SchemaBuilder::createDatabase(*db);
        generate(*db, orders, journalLines, stockLines);
        out(name + QStringLiteral(": %1 orders, %2 journal lines, %3 stock lines over %4 days")
                       .arg(orders)
                       .arg(journalLines)
                       .arg(stockLines)
                       .arg(kDays));
    }

    const QDate last = kFirstDay.addDays(kDays - 1);
    CBare bare(engine, path);
    // SQLite sorts NULL before all values and PostgreSQL after them. Turning it into an empty text
    // gives customers without a region the same place on both.
    const QString region = QStringLiteral("COALESCE(CST_Region_Code, '')");
    // The period's bounds as the reports bind them: the first day and the last.
    const auto period = [&db, last](int days) {
        // Both ends are included, so 7 days run from last - 6 to last.
        return QVariantList{db->dialect().bindDate(last.addDays(1 - days)), db->dialect().bindDate(last)};
    };
    // One report and the statement it is measured against. `days` sets the filter's range while
    // `binds` carries the reference's, so period() must be given the same number, or the two sides
    // read different days.
    struct Case {
        const char* what;
        int code, option, days;
        bool periodic;
        // The hand-written statement, run through sqlite3 / libpq, and the binds it takes.
        QString reference;
        QVariantList binds;
        // The result both sides must agree on, from the grid and from the reference's rows.
        std::function<Keys(const Table&)> fromGrid;
        // Column numbers count from 0 on both sides but mean different things: grid columns for
        // fromGrid, places in the SELECT list for fromReference. Changing either layout means
        // changing its numbers here.
        std::function<Keys(const CBare::Rows&)> fromReference;
        bool sorted = false; // compared as sets (the report's order has ties)
    };
    // In the first case the grid's key is column 1 and its amount column 4, while the statement
    // has them in columns 0 and 2. Grid_Keys compares the typed values and Text_Keys the shown
    // texts. In 302 only the first item's quantity is compared, though the second is read as well.
    // The statement of 501 has no ORDER BY, so that case alone is compared sorted.
    const std::vector<Case> cases{
        {"106 per item, a year", 106, 0, 365, false,
         // Summed by the item first, its texts joined to the 2,000 sums after.
         QStringLiteral("SELECT s.k, s.q, s.t, i.ITM_User_Code, i.ITM_Description, i.ITM_Unit FROM (SELECT "
                        "d.ORD_Item_Sequence AS k, SUM(d.ORD_Qty_6) AS q, SUM(d.ORD_Total_Price) AS t FROM ORDERS_H h "
                        "JOIN ORDERS_D d ON d.ORD_Sequence = h.ORH_Sequence WHERE h.ORH_Action_Date >= ? "
                        "AND h.ORH_Action_Date <= ? GROUP BY d.ORD_Item_Sequence) s JOIN ITEMS i "
                        "ON i.ITM_Sequence = s.k ORDER BY s.k"),
         period(365), Grid_Keys({1}, 4), Reference_Keys({0}, 2)},
        {"106 per customer, a year", 106, 3, 365, false,
         QStringLiteral("SELECT s.c, s.n, s.q, s.t, c.CST_Subscriber_Code, c.CST_Name FROM (SELECT h.ORH_Customer AS c, "
                        "i.ITM_Description AS n, SUM(d.ORD_Qty_6) AS q, SUM(d.ORD_Total_Price) AS t FROM ORDERS_H h "
                        "JOIN ORDERS_D d ON d.ORD_Sequence = h.ORH_Sequence JOIN ITEMS i ON i.ITM_Sequence = "
                        "d.ORD_Item_Sequence WHERE h.ORH_Action_Date >= ? AND h.ORH_Action_Date <= ? "
                        "GROUP BY h.ORH_Customer, i.ITM_Description) s LEFT JOIN CUSTOMERS c ON c.CST_Sequence = s.c "
                        "ORDER BY s.c, s.n"),
         period(365), Grid_Keys({1, 3}, 5), Reference_Keys({0, 1}, 3)},
        {"107 per region, a year", 107, 0, 365, false,
         QStringLiteral("SELECT r.RGN_Code, COUNT(*), SUM(h.ORH_Grand_Total), r.RGN_User_Code, r.RGN_Description "
                        "FROM ORDERS_H h JOIN CUSTOMERS c ON c.CST_Sequence = h.ORH_Customer JOIN REGIONS r "
                        "ON r.RGN_Code = c.CST_Region_Code WHERE h.ORH_Action_Date >= ? AND h.ORH_Action_Date <= ? "
                        "GROUP BY r.RGN_Code, r.RGN_User_Code, r.RGN_Description ORDER BY r.RGN_Code"),
         period(365), Grid_Keys({1}, 4), Reference_Keys({0}, 2)},
        {"111, a month", 111, 0, 30, false, Order_List(), period(30), Grid_Keys({1}, 9), Reference_Keys({0}, 8)},
        {"111, a year", 111, 0, 365, false, Order_List(), period(365), Grid_Keys({1}, 9), Reference_Keys({0}, 8)},
        {"150, a week", 150, 0, 7, false,
         QStringLiteral("SELECT h.ORH_Sequence, h.ORH_Action_Date, h.ORH_Target_Date, c.CST_Subscriber_Code || ' ' || "
                        "c.CST_Name, c.CST_Total_Debit - c.CST_Total_Credit, d.ORD_Sub_Sequence, i.ITM_User_Code || ' ' "
                        "|| i.ITM_Description, d.ORD_Qty_1, d.ORD_Total_Price, h.ORH_Delivery_Address, h.ORH_Note "
                        "FROM ORDERS_H h LEFT JOIN ORDERS_D d ON d.ORD_Sequence = h.ORH_Sequence LEFT JOIN CUSTOMERS c "
                        "ON c.CST_Sequence = h.ORH_Customer LEFT JOIN ITEMS i ON i.ITM_Sequence = d.ORD_Item_Sequence "
                        "WHERE h.ORH_Target_Date >= ? AND h.ORH_Target_Date <= ? ORDER BY ")
             + region + QStringLiteral(", h.ORH_Action_Date, h.ORH_Sequence, d.ORD_Sub_Sequence"),
         period(7), Plan_Orders, Plan_Reference},
        {"151, a month", 151, 0, 30, false,
         QStringLiteral("SELECT d.ORD_Item_Sequence, SUM(d.ORD_Qty_6), SUM(d.ORD_Total_Price), i.ITM_User_Code, "
                        "i.ITM_Description, i.ITM_Unit FROM ORDERS_H h JOIN ORDERS_D d ON d.ORD_Sequence = h.ORH_Sequence "
                        "JOIN ITEMS i ON i.ITM_Sequence = d.ORD_Item_Sequence JOIN CUSTOMERS c ON c.CST_Sequence = "
                        "h.ORH_Customer WHERE h.ORH_Target_Date >= ? AND h.ORH_Target_Date <= ? "
                        "GROUP BY d.ORD_Item_Sequence, i.ITM_User_Code, i.ITM_Description, i.ITM_Unit "
                        "ORDER BY d.ORD_Item_Sequence"),
         period(30), Grid_Keys({1}, 4), Reference_Keys({0}, 2)},
        {"201 periodic, a year", 201, 0, 365, true,
         QStringLiteral("SELECT c.CST_Subscriber_Code, c.CST_Name, COALESCE(SUM(v.VCH_Debit), 0), "
                        "COALESCE(SUM(v.VCH_Credit), 0) FROM CUSTOMERS c LEFT JOIN VOUCHERS v ON v.VCH_Relevant_ID = "
                        "c.CST_Sequence AND v.VCH_Relevant_Type = 'CUSTOMER' "
                        "AND v.VCH_Date >= ? AND v.VCH_Date <= ? GROUP BY c.CST_Sequence, c.CST_Subscriber_Code, "
                        "c.CST_Name, c.CST_Record_Type HAVING c.CST_Record_Type = 0 ORDER BY c.CST_Sequence"),
         period(365), Text_Keys({1}, 3), Reference_Keys({0}, 2)},
        {"203", 203, 0, 365, false,
         QStringLiteral("SELECT c.CST_Subscriber_Code || ' ' || c.CST_Name, c.CST_Total_Debit - c.CST_Total_Credit, "
                        "(SELECT p.CLI_Phone_Number FROM CLIDATA p WHERE p.CLI_Customer_Sequence = c.CST_Sequence "
                        "ORDER BY p.CLI_Sub_Sequence LIMIT 1), c.CST_Distinc_Address, s.q FROM CUSTOMERS c LEFT JOIN "
                        "(SELECT h.c, SUM(h.q) AS q FROM (SELECT IDP_Customer_Sequence AS c, IDP_Item_Sequence AS i, "
                        "COALESCE(IDP_Carried_Deposit, 0) AS q FROM IDEPOSITS UNION ALL SELECT h.ORH_Customer, "
                        "d.ORD_Item_Sequence, COALESCE(d.ORD_Qty_1, 0) - COALESCE(d.ORD_Qty_2, 0) FROM ORDERS_H h "
                        "JOIN ORDERS_D d ON d.ORD_Sequence = h.ORH_Sequence WHERE h.ORH_Status = 8) h "
                        "JOIN ITEMS i ON i.ITM_Sequence = h.i AND i.ITM_Deposit_Type = 1 GROUP BY h.c) s "
                        "ON s.c = c.CST_Sequence WHERE c.CST_Record_Type = 0 ORDER BY c.CST_Sequence"),
         {}, Text_Keys({0}, 3), Reference_Keys({0}, 1)},
        {"302 quantities, a year", 302, 1, 365, false,
         QStringLiteral("SELECT g.c, c.CST_Subscriber_Code, c.CST_Name, c.CST_Distinc_Address, g.m1, g.m2 FROM "
                        "(SELECT h.ORH_Customer AS c, SUM(CASE WHEN d.ORD_Item_Sequence = ? THEN d.ORD_Qty_6 END) AS m1, "
                        "SUM(CASE WHEN d.ORD_Item_Sequence = ? THEN d.ORD_Qty_6 END) AS m2 FROM ORDERS_H h JOIN ORDERS_D d "
                        "ON d.ORD_Sequence = h.ORH_Sequence WHERE h.ORH_Status = 8 AND h.ORH_Action_Date >= ? "
                        "AND h.ORH_Action_Date <= ? GROUP BY h.ORH_Customer) g LEFT JOIN CUSTOMERS c ON c.CST_Sequence = g.c "
                        "WHERE g.m1 IS NOT NULL ORDER BY g.c"),
         QVariantList{kCrossItems[0], kCrossItems[1]} + period(365), Text_Keys({1}, 5), Reference_Keys({1}, 4)},
        {"501, 2,000 items", 501, 0, 365, false,
         QStringLiteral("SELECT i.ITM_User_Code || ' ' || i.ITM_Description, COALESCE(SUM(b.gi - b.go), 0) FROM ITEMS i LEFT JOIN (")
             + Bare_Balances(QStringLiteral("SELECT ITM_Sequence FROM ITEMS WHERE ITM_User_Code >= 'S1' "
                                            "AND ITM_User_Code <= 'S999'"))
             + QStringLiteral(") b ON b.i = i.ITM_Sequence WHERE i.ITM_User_Code >= 'S1' AND i.ITM_User_Code <= 'S999' "
                              "GROUP BY i.ITM_Sequence, i.ITM_User_Code, i.ITM_Description"),
         {}, Text_Keys({1}, 3 * kWarehouses + 2), Reference_Keys({0}, 1), true}};
    for (const Case& c : cases) {
        if (!selection.wants(QLatin1String(c.what)))
            continue;
        // "Today" is the book's last day and not the clock's, so a kept book gives the same report
        // whenever it is run. The second range repeats the first.
        ReportFilters f;
        f.code = c.code;
        f.option = c.option;
        f.min = last.addDays(1 - c.days);
        f.max = last;
        f.quantityCaptions = QStringList{"Adet"};
        f.periodic = c.periodic;
        f.min2 = f.min;
        f.max2 = f.max;
        f.today = last;
        // The two items go in the order of the statement's first two binds, since the compared
        // column belongs to the first of them.
        if (c.code == 302) {
            f.item = code(0, {QStringLiteral("S%1").arg(kCrossItems[0])});
            f.moreItems[0] = code(0, {QStringLiteral("S%1").arg(kCrossItems[1])});
        } else if (c.code == 501) {
            // The statement compares the codes as text, so this range takes in all 2,000 items:
            // S2000 comes before S999.
            f.item = code(1, {QStringLiteral("S1"), QStringLiteral("S999")});
        }
        ReportCentreLogic logic;
        const QString what = name + QStringLiteral(": ") + QLatin1String(c.what);
        Keys own, reference;
        int failures = 0;
        const auto agree = [&] { return Agree(own, reference, c.sorted); };
        // The timed own side: running the report, moving its table into the grid model and
        // reducing it to keys. When no table comes back the keys are cleared, because those of an
        // earlier round would otherwise still pass as equal.
        const auto runOwn = [&] {
            auto r = logic.Run_Report(*db, f);
            if (!r.table) {
                own.clear();
                return;
            }
            ReportGridModel model(std::move(*r.table));
            own = c.fromGrid(model.table());
        };
        // The reference's turn reduces its rows to keys too, so that both sides carry that cost.
        const auto runReference = [&] { reference = c.fromReference(bare.rows(c.reference, c.binds)); };
        // One untimed run of each side fills both key lists, so there is something to compare
        // before the first measured round.
        runOwn();
        runReference();
        // Two empty results would count as equal, so emptiness is tested by itself. A refused case
        // is reported and counted once, and the loop goes on with the next one.
        if (own.empty() || reference.empty() || !agree()) {
            out(QStringLiteral("  %1: %2 rows against %3 of the reference%4: no ratio")
                    .arg(what)
                    .arg(own.size())
                    .arg(reference.size())
                    .arg(own.empty() || reference.empty() ? QString() : QStringLiteral(", not the same")));
            Print_Difference(own, reference);
            ++refused;
            continue;
        }
        // The results are compared before each side's turn, untimed.
        table.add(bench::Compare(
            what.toStdString(), rounds,
            runOwn, runReference, 1, [&] {
                // Each call judges what the turns before it left in the two key lists; a
                // difference is counted and the measuring continues.
                if (!agree())
                    ++failures;
            }));
        // The check inside Compare comes before a turn, so the result of the last turn is still to
        // be judged here.
        if (!agree())
            ++failures;
        out(QStringLiteral("  %1 rows, equal in every round; %2 failures").arg(own.size()).arg(failures));
        // One report can add several failures, so `refused` may be larger than the number of
        // reports. main only needs to know whether it is above 0.
        refused += failures;
    }

    if (!selection.only.isEmpty())
        return;
    // The dashboard's stock page: its 250 items, the warehouses and their figures.
    MonitorLogic::Environment env;
    // monitor works through this borrowed pointer, so db has to outlive it.
    env.Db = db.get();
    env.Today = [last] { return last; };
    MonitorLogic monitor(env);
    size_t figures = 0;
    // The reference takes its items with the same order and limit as the page, so the figures
    // cover the same items and not just as many. The results are read and dropped: unlike the
    // reports, this pair is not compared.
    const std::vector<std::pair<QString, QVariantList>> stockPage{
        {QStringLiteral("SELECT ITM_Sequence, ITM_Unit, ITM_User_Code, ITM_Description FROM ITEMS "
                        "ORDER BY ITM_User_Code, ITM_Sequence"),
         {}},
        {QStringLiteral("SELECT WRH_Sequence, WRH_Description FROM WAREHOUSES ORDER BY WRH_Sequence"), {}},
        {Bare_Balances(QStringLiteral("SELECT ITM_Sequence FROM ITEMS ORDER BY ITM_User_Code, ITM_Sequence LIMIT %1")
                           .arg(MonitorLogic::kMaxStockItems)),
         {}}};
    table.add(bench::Compare(
        (name + QStringLiteral(": dashboard stock page")).toStdString(), rounds,
        [&] {
            // The items are needed for the figures, so they are loaded first. The warehouses are
            // loaded only because the page pays for them too.
            const auto items = monitor.Load_Stock_Items();
            (void)monitor.Load_Warehouses();
            figures = monitor.Load_Stock_Figures(items).size();
        },
        [&] {
            for (const auto& [sql, binds] : stockPage)
                (void)bare.run(sql, binds);
        },
        1));
    out(QStringLiteral("  %1 item and warehouse figures").arg(figures));

    // Page 0 for 60 days, from the button to the painted charts, offscreen.
    PravikContext ctx;
    // The window gets a connection of its own to the same book, apart from the one used above.
    ctx.DB_Connection = benchdb::open(location);
    UCMonitor::Services services;
    services.Today = [last] { return last; };
    UCMonitor window(ctx, services);
    // Showing the window, building its controls and handling the pending events all happen before
    // the measurement, so the rounds hold only the click and the painting.
    window.resize(1000, 700);
    window.show();
    window.BuildControls();
    QApplication::processEvents();
    // The range is half open: from last - 59 up to but not including the day after last, which
    // makes 60 days. The statements below therefore use < for the upper bound, where those of the
    // reports use <=.
    const QVariant from = db->dialect().bindDate(last.addDays(-59));
    const QVariant to = db->dialect().bindDate(last.addDays(1));
    // Three groupings of the same period, by day, by item and by region, run one after the other
    // as the reference for a single click.
    const std::vector<std::pair<QString, QVariantList>> pageZero{
        {QStringLiteral("SELECT ORH_Action_Date, COUNT(ORH_Sequence), SUM(ORH_Grand_Total) FROM ORDERS_H "
                        "WHERE ORH_Action_Date >= ? AND ORH_Action_Date < ? GROUP BY ORH_Action_Date"),
         {from, to}},
        {QStringLiteral("SELECT ORD_Item_Sequence, COUNT(ORD_Sub_Sequence), SUM(ORD_Total_Price) FROM ORDERS_D, ORDERS_H "
                        "WHERE ORDERS_H.ORH_Sequence = ORDERS_D.ORD_Sequence AND ORH_Action_Date >= ? "
                        "AND ORH_Action_Date < ? GROUP BY ORD_Item_Sequence ORDER BY ORD_Item_Sequence"),
         {from, to}},
        {QStringLiteral("SELECT CST_Region_Code, COUNT(ORD_Sub_Sequence), SUM(ORD_Total_Price) "
                        "FROM ORDERS_D, ORDERS_H, CUSTOMERS WHERE ORDERS_H.ORH_Sequence = ORDERS_D.ORD_Sequence "
                        "AND ORDERS_H.ORH_Customer = CUSTOMERS.CST_Sequence AND ORH_Action_Date >= ? "
                        "AND ORH_Action_Date < ? GROUP BY CST_Region_Code ORDER BY CST_Region_Code"),
         {from, to}}};
    table.add(bench::Compare(
        (name + QStringLiteral(": dashboard page 0, 60 days")).toStdString(), rounds,
        [&] {
            // grab() paints the window into a pixmap before it returns, so the drawing falls
            // within the measured time; a click alone would leave it to a later event.
            window.orderPeriodButton(3)->click();
            (void)window.grab();
        },
        [&] {
            for (const auto& [sql, binds] : pageZero)
                (void)bare.run(sql, binds);
        },
        1));
    out(QStringLiteral("  %1 days drawn").arg(window.graph(0).entries.size()));
}

} // namespace

// Runs the reports on the chosen engines, then the header sort, which needs no database. The
// result is 1 when a report was refused or differed in a round, and a failure in the engines' part
// ends the program early with its own code.
int main(int argc, char** argv)
{
    // The dashboard's charts paint without a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int rounds = 5;
    long orders = 1000000;
    long journalLines = 1500000;
    long stockLines = 1000000;
    QString folder;
    bool sortOnly = false;
    QString only;
    Selection selection;
    const QString which = benchdb::Read_Command_Line(app.arguments().mid(1),
                                                     {{QStringLiteral("--rounds"), benchdb::Into(rounds)},
                                                      {QStringLiteral("--orders"), benchdb::Into(orders)},
                                                      {QStringLiteral("--journal"), benchdb::Into(journalLines)},
                                                      {QStringLiteral("--stock"), benchdb::Into(stockLines)},
                                                      {QStringLiteral("--folder"), benchdb::Into(folder)},
                                                      {QStringLiteral("--only"), benchdb::Into(only)}},
                                                     {{QStringLiteral("--sort-only"), [&] { sortOnly = true; }},
                                                      {QStringLiteral("--reuse"), [&] { selection.reuse = true; }}});
    // Empty parts must go, because an empty word is contained in every name and would select all
    // reports. Given only commas, the list stays empty, which also means every report.
    if (!only.isEmpty())
        selection.only = only.split(QLatin1Char(','), Qt::SkipEmptyParts);
    bench::Pin_To_One_Core();
    // One table and one counter serve all engines, so the ratios are printed together after the
    // last engine.
    bench::RatioTable reports;
    int refused = 0;
    if (!sortOnly) {
        const int code = benchdb::Exit_Code_Of([&] {
            benchdb::Run_Engines(which, [&](Engine engine) { runEngine(engine, folder, rounds, orders, journalLines, stockLines, selection, reports, refused); });
        });
        // Nothing is printed from the table when the engines' part failed, not even the ratios
        // already measured.
        if (code != 0)
            return code;
        reports.print("Report centre", "button to grid", "hand-written statement through sqlite3 / libpq");
        if (refused > 0)
            out(QStringLiteral("%1 reports without a ratio or with differing rounds").arg(refused));
    }
    // With --only the sort is left out. Given together with --sort-only, neither part runs and the
    // result is 0.
    if (!selection.only.isEmpty())
        return refused > 0 ? 1 : 0;
    const Table source = generated(150000);

    // The reference: the same keys, taken out beforehand, sorted with their tie-breaker.
    struct Key {
        qint64 amount;
        QString name;
        // Not compared by the sort below; it is moved along with its key, so that the sorted keys
        // still tell which row each came from.
        int row;
    };
    std::vector<Key> sourceKeys;
    // The count must be the one given to generated(); the totals row behind these rows stays out
    // of the keys.
    for (int i = 0; i < 150000; ++i)
        sourceKeys.push_back({source.rows[size_t(i)].cells[2].value.toLongLong(),
                              source.rows[size_t(i)].cells[3].value.toString(), i});

    // Both are empty until the last function given to Compare fills them.
    Table table;
    std::vector<Key> keys;
    bench::RatioTable results;
    results.add(bench::Compare(
        "header sort of 150,000 rows", std::max(rounds, 11), [&] { ReportTable::Sort_Rows(table, 2, false); },
        [&] {
            // Amount first, then the name by its character codes and not by the language's rules.
            // Rows equal in both keep their order, because the sort is stable.
            std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
                if (a.amount != b.amount)
                    return a.amount < b.amount;
                return a.name.compare(b.name, Qt::CaseSensitive) < 0;
            });
        },
        1,
        [&] {
            // Each turn has to start from unsorted data. Without the fresh copies, all rounds
            // after the first would sort what is already in order.
            table = source;
            keys = sourceKeys;
        }));
    results.print("Report grid sort", "header sort", "std::stable_sort");
    // Only the reports decide the result; the sort adds a ratio but cannot fail the run.
    return refused > 0 ? 1 : 0;
}
