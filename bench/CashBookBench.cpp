// The cash book and the cash and VAT reports on a generated book: 300,000 orders of two lines
// and 1,500,000 journal lines over a year, of which the central cash box holds about 10,000 a
// month (collections of orders, customer payments, advances, other movements). A month of
// the central box in the cash book against its two statements run bare (the carried sums and
// the lines joined to their counterparts), and reports 401 (the central box and every box) and
// 412 for a month against the statements each run read, run bare. Every row is stepped and
// every value read on the bare side. Own and reference take turns round by round; each ratio
// is own / reference, median [min-max].
//
//   bench_cash_book [sqlite|postgres|both] [--orders N] [--journal N] [--rounds N]
//
// SQLite runs in a temporary folder; PostgreSQL in a schema of its own on the server that the
// PG* variables name (run it under pg_virtualenv).
#include "BenchDatabase.h"
#include "CaseListLogic.h"
#include "Database.h"
#include "Interleaved.h"
#include "ReportCentreLogic.h"
#include "SchemaBuilder.h"

#include <QCoreApplication>
#include <QDate>

namespace {

using benchdb::out;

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

void runEngine(const benchdb::Place& place, const Options& o, bench::RatioTable& table, const QString& engine)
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
    int lines = 0;
    table.add(bench::Compare((engine + QStringLiteral(": cash book, a month of the central box")).toStdString(), o.rounds,
                             [&] { lines = CaseListLogic::Load_Case_List(*db, CaseListLogic::kListRange, 0, from, to,
                                                                         QStringLiteral("X")).lines; },
                             [&] { benchdb::Step_All_Values(*db, book); }));
    out(QStringLiteral("  %1 lines listed").arg(lines));

    struct Case {
        const char* what;
        int code;
        const char* box;
    };
    for (const Case& c : {Case{"401, the central box, a month", 401, "00"}, Case{"401, every box, a month", 401, "XX"},
                          Case{"412, a month", 412, "XX"}}) {
        ReportFilters f;
        f.code = c.code;
        f.min = from;
        f.max = to;
        f.cashBoxKey = QString::fromLatin1(c.box);
        f.payTypeNames = {QStringLiteral("Nakit"), QStringLiteral("Kredi Kartı"), QStringLiteral("Yemek Çeki")};
        f.checks = {true, true, true};
        benchdb::Statements statements;
        f.watch = [&statements](const QString& sql, const QVariantList& binds) { statements.push_back({sql, binds}); };
        ReportCentreLogic logic;
        (void)logic.Run_Report(*db, f);
        f.watch = nullptr;
        size_t rows = 0;
        table.add(bench::Compare((engine + QStringLiteral(": ") + QLatin1String(c.what)).toStdString(), o.rounds,
                                 [&] { rows = logic.Run_Report(*db, f).table->rows.size(); },
                                 [&] { benchdb::Step_All_Values(*db, statements); }));
        out(QStringLiteral("  %1 grid rows, %2 statements").arg(rows).arg(statements.size()));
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
    const int code = benchdb::Exit_Code_Of([&] {
        benchdb::Run_On_Places(which, QStringLiteral("cash_book.db"),
                               [&](benchdb::Place& place, const QString& engine) { runEngine(place, o, table, engine); });
    });
    if (code == 0)
        table.print("Cash book and cash reports", "own", "bare statements");
    return code;
}
