// The cash book and the cash and VAT reports on a generated book: 300,000 orders of two lines
// and 1,500,000 journal lines over a year, of which the central cash box holds about 10,000 a
// month (collections of orders, customer payments, advances, other movements). A month of
// the central box in the cash book against its two statements (the carried sums and the lines
// joined to their counterparts), and reports 401 (the central box and every box) and 412 for a
// month against hand-written statements of the same result; the reference runs through the
// engine's C interface (sqlite3, libpq), every value of every row read. Both sides' results are
// compared before every turn (lines listed; per row its key and amount, each side's time
// including the reduction of its result to those keys); a case without rows or
// whose sides differ gets no ratio, and the program then ends with 1. Own and reference take
// turns round by round; each ratio is own / reference, median [min-max].
//
//   bench_cash_book [sqlite|postgres|both] [--orders N] [--journal N] [--rounds N]
//
// SQLite runs in a temporary folder; PostgreSQL in a schema of its own on the server that the
// PG* variables name (run it under pg_virtualenv).
#include "BenchDatabase.h"
#include "CBare.h"
#include "CaseListLogic.h"
#include "Database.h"
#include "Interleaved.h"
#include "ReportKeys.h"
#include "ReportCentreLogic.h"
#include "SchemaBuilder.h"

#include <QCoreApplication>
#include <QDate>

namespace {

using benchdb::out;
using namespace reportkeys;

struct Options {
    long orders = 300000;
    long journal = 1500000;
    int rounds = 7;
};

constexpr int kDays = 365;
constexpr long kCustomers = 20000;
constexpr long kItems = 500;
constexpr long kEmployees = 50;
const QDate kFirstDay(2025, 1, 1);

void generate(Database& db, const Options& o)
{
    benchdb::Begin_Bulk_Rows(db);
    const QString series = benchdb::Series();
    TransactionScope tx(db);
    db.execute(series.arg(kCustomers)
               + QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name, CST_Record_Type, "
                                "CST_Total_Debit, CST_Total_Credit) SELECT i, 'M.' || CAST(i AS VARCHAR(20)), "
                                "'Müşteri ' || CAST(i AS VARCHAR(20)), 0, 0, 0 FROM n"));
    // Employee 0, the central box, comes with the new database.
    db.execute(series.arg(kEmployees)
               + QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_Is_Porter) "
                                "SELECT i, 'Kurye ' || CAST(i AS VARCHAR(10)), 1 FROM n"));
    // Four VAT ratios: 1, 8 and 18 as first ratios, 10 as some items' second one.
    db.execute(series.arg(kItems)
               + QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_VAT_Ratio, ITM_Vat_Ratio2) "
                                "SELECT i, 'S' || CAST(i AS VARCHAR(10)), 'Ürün ' || CAST(i AS VARCHAR(10)), "
                                "CASE i % 3 WHEN 0 THEN 1 WHEN 1 THEN 8 ELSE 18 END, "
                                "CASE WHEN i % 7 = 0 THEN 10 ELSE 8 END FROM n"));
    const long ordersPerDay = (o.orders + kDays - 1) / kDays;
    const long linesPerDay = (o.journal + kDays - 1) / kDays;
    for (int d = 0; d < kDays; ++d) {
        const QVariant day = db.dialect().bindDate(kFirstDay.addDays(d));
        const long order = d * ordersPerDay;
        db.execute(series.arg(ordersPerDay)
                       + QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Type, ORH_Status, ORH_Action_Date, ORH_Customer, "
                                        "ORH_Porter_Employee, ORH_Grand_Total) SELECT %1 + i, 0, CASE WHEN i % 10 < 7 THEN 8 "
                                        "ELSE i % 10 END, ?, 1 + (%1 + i) % %2, i % %3, 25 FROM n")
                             .arg(order)
                             .arg(kCustomers)
                             .arg(kEmployees + 1),
                       {day});
        db.execute(series.arg(ordersPerDay * 2)
                   + QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Qty_1, "
                                    "ORD_VAT_Ratio, ORD_Total_Price, ORD_Total_VAT) SELECT %1 + (i + 1) / 2, 1 + i % 2, "
                                    "1 + (%1 + i) * 7 % %2, 1, CASE i % 4 WHEN 0 THEN 1 WHEN 1 THEN 8 WHEN 2 THEN 18 ELSE 10 END, "
                                    "10 + i % 50, 1 FROM n")
                       .arg(order)
                       .arg(kItems));
        // Every twelfth line is the central box's and every twelfth from the sixth another
        // box's; the rest are customers'. Voucher types follow one another within each.
        const long line = d * linesPerDay;
        db.execute(series.arg(linesPerDay)
                       + QStringLiteral(
                           "INSERT INTO VOUCHERS (VCH_Sequence, VCH_Sub_Sequence, VCH_Date, VCH_GL_Account, VCH_Statement, "
                           "VCH_Voucher_Type, VCH_Line_Type, VCH_Relevant_Type, VCH_Relevant_ID, VCH_Source_Record_Type, "
                           "VCH_Source_Record_Sequence, VCH_Case_Operation_ID, VCH_Payment_Type, VCH_Debit, VCH_Credit) "
                           "SELECT %1 + (i + 1) / 2, 1 + i % 2, ?, CASE WHEN i % 6 = 0 THEN '100' ELSE '120' END, "
                           "'Hareket ' || CAST(i AS VARCHAR(10)), "
                           "CASE i / 12 % 4 WHEN 0 THEN 'ORDER_REALIZATION' WHEN 1 THEN 'PAY_FROM_CUSTOMER' "
                           "WHEN 2 THEN 'PAY_TO_EMPLOYEE' ELSE 'CASE_DEBIT' END, 'N', "
                           "CASE WHEN i % 6 = 0 THEN 'EMPLOYEE' ELSE 'CUSTOMER' END, "
                           "CASE WHEN i % 12 = 0 THEN 0 WHEN i % 12 = 6 THEN 1 + i % %3 ELSE 1 + (%1 + i) % %2 END, "
                           "'CASE', CASE i / 12 % 4 WHEN 0 THEN 1 + (%1 + i) % %4 WHEN 1 THEN 1 + i % %2 "
                           "WHEN 2 THEN 1 + i % %3 ELSE 0 END, "
                           "CASE i / 12 % 4 WHEN 0 THEN 1 WHEN 1 THEN 1 WHEN 2 THEN 3 ELSE 7 END, i / 12 % 3, "
                           "(i % 2) * 25, (1 - i % 2) * 20 FROM n")
                             .arg(line)
                             .arg(kCustomers)
                             .arg(kEmployees)
                             .arg(o.orders),
                       {day});
    }
    tx.commit();
    benchdb::End_Bulk_Rows(db);
}

// Report 412's rows: the item, and its sales and VAT over every ratio added up.
Keys Vat_Rows(const Table& t)
{
    Keys keys;
    for (const ReportTable::Row& r : t.rows) {
        if (r.role != ReportTable::RowRole::Data)
            continue;
        qint64 amount = 0;
        for (size_t c = 2; c + 1 < r.cells.size(); ++c)
            amount += Hundredths(Turkish_Number(r.cells[c].text));
        keys.push_back({r.cells[1].text + QLatin1Char('|'), amount});
    }
    return keys;
}

Keys Vat_Reference(const CBare::Rows& rows)
{
    Keys keys;
    for (const auto& r : rows)
        keys.push_back({Text_Of(r[0]) + QLatin1Char('|'),
                        Hundredths(Text_Of(r[1]).toDouble()) + Hundredths(Text_Of(r[2]).toDouble())});
    return keys;
}

void runEngine(const benchdb::Place& place, const Options& o, bench::RatioTable& table, const QString& engine,
               int& refused)
{
    auto db = benchdb::open(place.location());
    SchemaBuilder::createDatabase(*db);
    generate(*db, o);
    const QDate from = kFirstDay.addDays(180), to = from.addDays(29);
    const QVariant boxMonth = db->scalar(QStringLiteral("SELECT COUNT(*) FROM VOUCHERS WHERE VCH_Relevant_Type = 'EMPLOYEE' "
                                                        "AND VCH_Relevant_ID = 0 AND VCH_Date >= ? AND VCH_Date <= ?"),
                                         {db->dialect().bindDate(from), db->dialect().bindDate(to)});
    out(QStringLiteral("%1: %2 orders, %3 journal lines, %4 of the central box in the month")
            .arg(engine)
            .arg(db->scalar(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H")).toLongLong())
            .arg(db->scalar(QStringLiteral("SELECT COUNT(*) FROM VOUCHERS")).toLongLong())
            .arg(boxMonth.toLongLong()));

    // The cash book's month of the central box: its carried sums and its lines with their
    // counterparts, as the bare statements read them.
    const QString box = QStringLiteral(" WHERE V.VCH_Relevant_Type = 'EMPLOYEE' AND V.VCH_Relevant_ID = ?");
    const benchdb::Statements book{
        {QStringLiteral("SELECT SUM(V.VCH_Debit), SUM(V.VCH_Credit) FROM VOUCHERS V") + box + QStringLiteral(" AND V.VCH_Date < ?"),
         {0, db->dialect().bindDate(from)}},
        {QStringLiteral("SELECT V.VCH_Date, V.VCH_Sequence, V.VCH_Sub_Sequence, V.VCH_Voucher_Type, V.VCH_Statement, V.VCH_Debit, "
                        "V.VCH_Credit, OC.CST_Sequence, OC.CST_Subscriber_Code, OC.CST_Name, C.CST_Sequence, C.CST_Subscriber_Code, "
                        "C.CST_Name, E.EMP_Sequence, E.EMP_Name FROM VOUCHERS V LEFT JOIN ORDERS_H O ON V.VCH_Voucher_Type = "
                        "'ORDER_REALIZATION' AND O.ORH_Sequence = V.VCH_Source_Record_Sequence LEFT JOIN CUSTOMERS OC ON "
                        "OC.CST_Sequence = O.ORH_Customer LEFT JOIN CUSTOMERS C ON V.VCH_Voucher_Type IN ('PAY_FROM_CUSTOMER', "
                        "'PAY_TO_CUSTOMER') AND C.CST_Sequence = V.VCH_Source_Record_Sequence LEFT JOIN EMPLOYEES E ON "
                        "V.VCH_Voucher_Type IN ('PAY_TO_EMPLOYEE', 'PAY_FROM_EMPLOYEE') AND E.EMP_Sequence = "
                        "V.VCH_Source_Record_Sequence")
             + box + QStringLiteral(" AND V.VCH_Date >= ? AND V.VCH_Date < ? ORDER BY V.VCH_Date, V.VCH_Sequence, V.VCH_Sub_Sequence"),
         {0, db->dialect().bindDate(from), db->dialect().bindDate(to.addDays(1))}}};
    CBare bare(place.engine(), place.path());
    long lines = 0, referenceLines = 0;
    int failures = 0;
    const auto listBook = [&] {
        lines = long(CaseListLogic::Load_Case_List(*db, CaseListLogic::kListRange, 0, from, to, QStringLiteral("X")).lines);
    };
    const auto readBook = [&] {
        (void)bare.run(book[0].first, book[0].second);
        referenceLines = bare.run(book[1].first, book[1].second);
    };
    listBook();
    readBook();
    if (lines == 0 || lines != referenceLines) {
        out(QStringLiteral("  %1: cash book, %2 lines against %3 of the reference: no ratio").arg(engine).arg(lines).arg(referenceLines));
        ++refused;
    } else {
        table.add(bench::Compare((engine + QStringLiteral(": cash book, a month of the central box")).toStdString(), o.rounds,
                                 listBook, readBook, 1, [&] {
                                     if (lines != referenceLines)
                                         ++failures;
                                 }));
        out(QStringLiteral("  %1 lines listed; %2 failures").arg(lines).arg(failures));
        refused += failures;
    }

    // The box's lines in the month as report 401 lists them, and the carried sums before it.
    const auto boxLines = [&](bool oneBox) {
        return QStringLiteral("SELECT V.VCH_Sequence, V.VCH_Sub_Sequence, V.VCH_Date, V.VCH_Statement, V.VCH_Debit, "
                              "V.VCH_Credit, V.VCH_Voucher_Type, V.VCH_Payment_Type, V.VCH_Source_Record_Sequence, "
                              "V.VCH_Source_Record_Type, OC.CST_Subscriber_Code || ' ' || OC.CST_Name, E.EMP_Name "
                              "FROM VOUCHERS V LEFT JOIN ORDERS_H O ON O.ORH_Sequence = V.VCH_Source_Record_Sequence "
                              "AND V.VCH_Voucher_Type = 'ORDER_REALIZATION' LEFT JOIN CUSTOMERS OC ON OC.CST_Sequence = "
                              "O.ORH_Customer LEFT JOIN EMPLOYEES E ON E.EMP_Sequence = V.VCH_Source_Record_Sequence "
                              "AND V.VCH_Voucher_Type IN ('PAY_FROM_EMPLOYEE', 'PAY_TO_EMPLOYEE') "
                              "WHERE V.VCH_Relevant_Type = 'EMPLOYEE' ")
            + (oneBox ? QStringLiteral("AND V.VCH_Relevant_ID = 0 ") : QString())
            + QStringLiteral("AND V.VCH_Date >= ? AND V.VCH_Date <= ? ORDER BY V.VCH_Date, V.VCH_Sequence, V.VCH_Sub_Sequence");
    };
    const auto carried = [&](bool oneBox) {
        return QStringLiteral("SELECT SUM(V.VCH_Debit), SUM(V.VCH_Credit) FROM VOUCHERS V WHERE V.VCH_Relevant_Type = "
                              "'EMPLOYEE' AND V.VCH_Date < ?")
            + (oneBox ? QStringLiteral(" AND V.VCH_Relevant_ID = 0") : QString());
    };
    const QVariantList month{db->dialect().bindDate(from), db->dialect().bindDate(to)};
    const QVariantList before{db->dialect().bindDate(from)};
    struct Case {
        const char* what;
        int code;
        const char* box;
        // The hand-written statements; the first one's rows are compared.
        benchdb::Statements reference;
        std::function<Keys(const Table&)> fromGrid;
        std::function<Keys(const CBare::Rows&)> fromReference;
    };
    const std::vector<Case> cases{
        {"401, the central box, a month", 401, "00", {{boxLines(true), month}, {carried(true), before}},
         Grid_Keys({2, 3}, 5), Reference_Keys({0, 1}, 4)},
        {"401, every box, a month", 401, "XX", {{boxLines(false), month}, {carried(false), before}},
         Grid_Keys({2, 3}, 5), Reference_Keys({0, 1}, 4)},
        {"412, a month", 412, "XX",
         {{QStringLiteral("SELECT i.ITM_User_Code || ' ' || i.ITM_Description, SUM(d.ORD_Total_Price), "
                          "SUM(d.ORD_Total_VAT) FROM ITEMS i JOIN ORDERS_D d ON d.ORD_Item_Sequence = i.ITM_Sequence "
                          "JOIN ORDERS_H h ON h.ORH_Sequence = d.ORD_Sequence WHERE h.ORH_Status = 8 "
                          "AND h.ORH_Action_Date >= ? AND h.ORH_Action_Date < ? "
                          "GROUP BY i.ITM_Sequence, i.ITM_User_Code, i.ITM_Description ORDER BY i.ITM_User_Code"),
           {db->dialect().bindDate(from), db->dialect().bindDate(to.addDays(1))}}},
         Vat_Rows, Vat_Reference}};
    for (const Case& c : cases) {
        ReportFilters f;
        f.code = c.code;
        f.min = from;
        f.max = to;
        f.cashBoxKey = QString::fromLatin1(c.box);
        f.payTypeNames = {QStringLiteral("Nakit"), QStringLiteral("Kredi Kartı"), QStringLiteral("Yemek Çeki")};
        f.checks = {true, true, true};
        ReportCentreLogic logic;
        Keys own, reference;
        int failed = 0;
        const auto runOwn = [&] {
            auto r = logic.Run_Report(*db, f);
            own = r.table ? c.fromGrid(*r.table) : Keys{};
        };
        const auto runReference = [&] {
            reference = c.fromReference(bare.rows(c.reference[0].first, c.reference[0].second));
            for (size_t k = 1; k < c.reference.size(); ++k)
                (void)bare.run(c.reference[k].first, c.reference[k].second);
        };
        const QString what = engine + QStringLiteral(": ") + QLatin1String(c.what);
        runOwn();
        runReference();
        if (own.empty() || !Agree(own, reference)) {
            out(QStringLiteral("  %1: %2 rows against %3 of the reference: no ratio").arg(what).arg(own.size()).arg(reference.size()));
            Print_Difference(own, reference);
            ++refused;
            continue;
        }
        table.add(bench::Compare(what.toStdString(), o.rounds, runOwn, runReference, 1, [&] {
            if (!Agree(own, reference))
                ++failed;
        }));
        out(QStringLiteral("  %1 rows, equal; %2 failures").arg(own.size()).arg(failed));
        refused += failed;
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    const QString which = benchdb::Read_Command_Line(app.arguments().mid(1),
                                                     {{QStringLiteral("--orders"), benchdb::Into(o.orders)},
                                                      {QStringLiteral("--journal"), benchdb::Into(o.journal)},
                                                      {QStringLiteral("--rounds"), benchdb::Into(o.rounds)}});
    bench::Pin_To_One_Core();
    bench::RatioTable table;
    int refused = 0;
    const int code = benchdb::Exit_Code_Of([&] {
        benchdb::Run_On_Places(which, QStringLiteral("cash_book.db"),
                               [&](benchdb::Place& place, const QString& engine) { runEngine(place, o, table, engine, refused); });
    });
    if (code != 0)
        return code;
    table.print("Cash book and cash reports", "own", "statements through sqlite3 / libpq");
    if (refused > 0) {
        out(QStringLiteral("%1 cases without a ratio or with differing rounds").arg(refused));
        return 1;
    }
    return 0;
}
