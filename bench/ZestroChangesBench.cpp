// The web ordering client's changes: 500 changed order lines from the service (new status and
// five replaced order lines each) applied one transaction per line with their journal rows and
// postings, against the same header updates, line deletes, line inserts and totals written
// raw through the engine's C interface in one transaction. Both take turns round by round on
// one database, each on its own copy of the orders (raw writes to the program's orders would
// leave them other than the lines last uploaded, as ZestroUploadedLines records them, and the
// program would rightly refuse the next changes);
// each ratio is own / reference, median [min-max]. Measured with the commits flushed to disk
// and without the flush. Every change must be applied: the program ends with status 1 when one
// was not.
//
//   bench_zestro_changes [sqlite|postgres|both] [--rounds N] [--folder DIR] [--own-only]
//
// --own-only applies the changes alone, not flushed, for the rounds given and compares
// nothing: a run to profile.
// SQLite runs in a temporary folder (or DIR); PostgreSQL in a schema of its own on the server
// that the PG* variables name (run it under pg_virtualenv).
#include "BenchDatabase.h"
#include "Interleaved.h"
#include "RawConnection.h"
#include "SchemaBuilder.h"
#include "ZestroChanges.h"
#include "ZestroUploadedLines.h"

#include <QCoreApplication>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kOrders = 500;
constexpr int kLines = 5;

using benchdb::out;

bool ownOnly = false;

void seed(Database& db)
{
    TransactionScope tx(db);
    db.execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Level, RGN_Price_Range, RGN_Owner_Employee) "
                              "VALUES ('R1', 0, 1, 3)"));
    db.execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Name, CST_Region_Code, CST_Total_Debit, "
                              "CST_Total_Credit, CST_Live_Status) VALUES (5, 'Müşteri', 'R1', 0, 0, 1)"));
    for (int i = 1; i <= kLines; ++i)
        db.execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Price_Rank_1, "
                                  "ITM_VAT_Ratio, ITM_VAT_Included) VALUES (?, ?, ?, 10, 8, 1)"),
                   {i, QStringLiteral("U%1").arg(i), QStringLiteral("Ürün %1").arg(i)});
    // Orders 1 .. kOrders for the program, the next kOrders for the raw writes.
    for (int order = 1; order <= 2 * kOrders; ++order) {
        db.execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Type, ORH_Status, ORH_Customer, "
                                  "ORH_Action_Date, ORH_Target_Date, ORH_Target_Hour, ORH_Target_Minute, "
                                  "ORH_Order_Total, ORH_Order_VAT, ORH_Grand_Total, ORH_Toll_Collected, "
                                  "ORH_Total_Collected, ORH_Porter_Employee, ORH_Voucher_Sequence, ORH_Stock_Fiche) "
                                  "VALUES (?, 7, 1, 5, ?, ?, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0)"),
                   {order, db.dialect().bindDate(QDate::currentDate()), db.dialect().bindDate(QDate::currentDate())});
        for (int line = 1; line <= kLines; ++line)
            db.execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, "
                                      "ORD_Total_Price, ORD_Total_VAT, ORD_Qty_1, ORD_Unique_Identifier) "
                                      "VALUES (?, ?, ?, 10, 0.74, 1, ?)"),
                       {order, line, line, order * 10 + line});
        // The lines as the upload gave them to the service.
        ZestroUploadedLines::Record_Stored(db, order);
    }
    tx.commit();
}

// The service's line for an order: status and five lines of `quantity` each.
QString changeLine(int order, int status, int quantity)
{
    QString details;
    for (int line = 1; line <= kLines; ++line)
        details += QStringLiteral("[%1,%1,%2,%3,%4,0,0,0,0]").arg(line).arg(0.74 * quantity).arg(10 * quantity).arg(quantity);
    return QStringLiteral("{CHANGED-ORDER:(%1)&NEW-STATUS:(%2)&ORD-CUSTOMER:(5)&DET-CHANGED:(1)&TOLL-COLLECTED:(0)"
                          "&PORTER:()&MESS-ONOTE:(kapıda)&ADDR-DLVR:(Moda Cd. 5)&ORD-DTLS:(%3)}")
        .arg(order)
        .arg(status)
        .arg(details);
}

struct RawStatements {
    int header, clear, line, totals;
    explicit RawStatements(RawConnection& c)
        : header(c.prepare("UPDATE ORDERS_H SET ORH_Customer = ?, ORH_Status = ?, ORH_Toll_Collected = 0, "
                           "ORH_Total_Collected = 0, ORH_Porter_Employee = -1, ORH_Note = ?, ORH_Cancel_Reason = '', "
                           "ORH_Note_Complaint = '', ORH_Delivery_Address = ?, ORH_Address_Description = '', "
                           "ORH_Target_Date = ? WHERE ORH_Sequence = ?")),
          clear(c.prepare("DELETE FROM ORDERS_D WHERE ORD_Sequence = ?")),
          line(c.prepare("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Item_Code, "
                         "ORD_Unit_Price, ORD_Price_In_Parameter, ORD_VAT_Ratio, ORD_VAT_Included, ORD_Total_VAT, "
                         "ORD_Total_Price, ORD_Total_Discount, ORD_Discount_Ratio, ORD_Qty_1, ORD_Qty_2, ORD_Qty_3, "
                         "ORD_Qty_6, ORD_Unique_Identifier) VALUES (?, ?, ?, ?, 10, 10, 8, 1, ?, ?, 0, 0, ?, 0, 0, ?, ?)")),
          totals(c.prepare("UPDATE ORDERS_H SET ORH_Order_VAT = ?, ORH_Grand_Total = ?, ORH_Order_Total = ? "
                           "WHERE ORH_Sequence = ?"))
    {
    }
};

std::vector<RawConnection::Row> rawRows(const RawStatements& st, bool server, int status, int quantity)
{
    using V = RawConnection::Value;
    const std::string day = QDate::currentDate().toString(server ? QStringLiteral("yyyy-MM-dd")
                                                                 : QStringLiteral("yyyy-MM-dd 00:00:00")).toStdString();
    std::vector<RawConnection::Row> rows;
    const double vat = 0.74 * quantity, total = 10.0 * quantity;
    for (int order = kOrders + 1; order <= 2 * kOrders; ++order) {
        rows.push_back({st.header, {V::of(5), V::of(status), V::text("kapıda"), V::text("Moda Cd. 5"), V::text(day),
                                    V::of(order)}});
        rows.push_back({st.clear, {V::of(order)}});
        for (int line = 1; line <= kLines; ++line)
            rows.push_back({st.line,
                            {V::of(order), V::of(line), V::of(line), V::text(QStringLiteral("U%1").arg(line).toStdString()), V::real(vat),
                             V::real(total), V::real(quantity), V::real(quantity), V::of(order * 100 + line)}});
        rows.push_back({st.totals, {V::real(vat * kLines), V::real(total * kLines), V::real((total - vat) * kLines),
                                    V::of(order)}});
    }
    return rows;
}

void runEngine(Engine engine, const QString& folder, int rounds, bench::RatioTable& table)
{
    benchdb::Place place(engine, folder, QStringLiteral("zestro_changes.db"));
    auto db = benchdb::open(place.location());
    SchemaBuilder::createDatabase(*db);
    seed(*db);
    const QString name = benchdb::Engine_Name(engine);
    RawConnection raw(place);
    const RawStatements statements(raw);

    ZestroChanges::Context ctx;
    ctx.db = db.get();
    ctx.Orders.db = db.get();
    ctx.Orders.Terminal_ID = QStringLiteral("BENCH");
    ctx.Quantity_Formula = QStringLiteral("1");
    int failures = 0;
    // Each round changes every order again: the status and quantity alternate.
    int round = 0;
    int ownRound = 0;
    const auto applyAll = [&] {
        ++ownRound;
        for (int order = 1; order <= kOrders; ++order)
            if (ZestroChanges::Apply_Order_Change(ctx, changeLine(order, 2 + ownRound % 2, 1 + ownRound % 3)).Status
                != ZestroChanges::Order_Change_Outcome::Applied)
                ++failures;
    };

    if (ownOnly) {
        db->execute(QString::fromLatin1(benchdb::No_Flush(engine)));
        for (int r = 0; r < rounds; ++r)
            applyAll();
        if (failures > 0)
            throw std::runtime_error(std::to_string(failures) + " changes failed");
        return;
    }
    for (const bool flushed : {true, false}) {
        if (!flushed) {
            const char* off = benchdb::No_Flush(engine);
            db->execute(QString::fromLatin1(off));
            raw.run(off);
        }
        out(name + QStringLiteral(": ") + benchdb::durability(*db));
        const QString what = name + QStringLiteral(", %1: apply 500 changed orders of 5 lines")
                                        .arg(flushed ? QStringLiteral("flushed") : QStringLiteral("no flush"));
        table.add(bench::Compare(
            what.toStdString(), rounds,
            applyAll,
            [&] {
                ++round;
                raw.transaction(rawRows(statements, raw.server(), 2 + round % 2, 1 + round % 3));
            },
            1));
        // The engine's own floor: the same raw rows committed one transaction per order, as
        // the program must, against the one transaction.
        table.add(bench::Compare(
            (name + QStringLiteral(", %1: raw rows, one transaction per order")
                        .arg(flushed ? QStringLiteral("flushed") : QStringLiteral("no flush")))
                .toStdString(),
            rounds,
            [&] {
                ++round;
                const std::vector<RawConnection::Row> rows
                    = rawRows(statements, raw.server(), 2 + round % 2, 1 + round % 3);
                const size_t perOrder = rows.size() / kOrders;
                for (size_t first = 0; first < rows.size(); first += perOrder)
                    raw.transaction({rows.begin() + qsizetype(first), rows.begin() + qsizetype(first + perOrder)});
            },
            [&] {
                ++round;
                raw.transaction(rawRows(statements, raw.server(), 2 + round % 2, 1 + round % 3));
            },
            1));
    }
    if (failures > 0)
        throw std::runtime_error(std::to_string(failures) + " changes failed");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    ownOnly = args.removeAll(QStringLiteral("--own-only")) > 0;
    return benchdb::Run_On_Engines(args, 5, "Web ordering changes", "changes applied",
                                   "C interface", runEngine);
}
