// The order editor's save of a new 20-line order with two options per line and three payments,
// against inserting the same header, lines, options and payment rows in one transaction through
// the engine's C interface (sqlite3, libpq) with kept prepared statements, and on PostgreSQL
// also against the same rows sent as one pipeline (libpq pipeline mode). Each is measured with
// the commit flushed to disk and without the flush. Both take turns round by round on one
// database; each ratio is own / reference, median [min-max]. A second row saves the order
// delivered: the save then also posts the journal voucher, writes the stock fiche and updates
// the customer's totals, and the reference writes the same rows too (the voucher lines, the
// fiche header and lines, the header's links to both and one UPDATE of the customer's totals),
// copied from what an untimed save wrote, under keys of its own. On the server each row also
// names the round trips of one save, counted on the wire (RoundTripProxy) in an untimed save on
// a connection of its own; the pipeline makes one.
//
//   bench_order_save [sqlite|postgres|both] [--rounds N] [--folder DIR]
//
// SQLite runs in a temporary folder (or DIR); PostgreSQL in a schema of its own on the server
// that the PG* variables name (run it under pg_virtualenv).
#include "BenchDatabase.h"
#include "Interleaved.h"
#include "OrderEditLogic.h"
#include "RawConnection.h"
#include "RoundTripProxy.h"
#include "SchemaBuilder.h"

#include <QCoreApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kLines = 20;
constexpr int kItems = 20;

using benchdb::out;

void seed(Database& db)
{
    TransactionScope tx(db);
    db.execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Level, RGN_Price_Range, RGN_Default_Item, "
                              "RGN_Owner_Employee) VALUES ('R1', 0, 1, 0, 3)"));
    db.execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Name, CST_Region_Code, CST_Discount_Ratio_1, "
                              "CST_Carried_Debit, CST_Carried_Credit, CST_Total_Debit, CST_Total_Credit, CST_Live_Status) "
                              "VALUES (5, 'Müşteri', 'R1', 10, 0, 0, 0, 0, 1)"));
    db.execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_Is_Porter, EMP_Associated_Warehouse) "
                              "VALUES (3, 'Kurye', 1, 1)"));
    for (int i = 1; i <= kItems; ++i) {
        db.execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Price_Rank_1, "
                                  "ITM_Price_Rank_2, ITM_VAT_Ratio, ITM_VAT_Included, ITM_Unit, ITM_Order_Default) "
                                  "VALUES (?, ?, ?, ?, ?, 8, ?, 0, 0)"),
                   {i, QStringLiteral("U%1").arg(i), QStringLiteral("Ürün %1").arg(i), 10.0 + i, 11.0 + i, i % 2});
        for (int k = 1; k <= 3; ++k)
            db.execute(QStringLiteral("INSERT INTO IPROPERTIES (IPR_Item_Sequence, IPR_Sub_Sequence, IPR_Description, "
                                      "IPR_Procedure, IPR_PriceOrRatio, IPR_Stock_Link) VALUES (?, ?, ?, ?, ?, 0)"),
                       {i, k, QStringLiteral("Seçenek %1").arg(k), k, 1.5 * k});
    }
    tx.commit();
}

// The editor holding a new order of customer 5 with 20 lines, options 1 and 2 on each, collected
// in three payments.
void prepare(OrderEditLogic& editor, int status)
{
    QString mask(32, QLatin1Char('0'));
    mask[0] = mask[1] = QLatin1Char('1');
    editor.Start_New_Order();
    editor.Header.Customer = 5;
    editor.Customer_Selected(5);
    for (int i = 0; i < kLines; ++i)
        editor.Lines.Item_Selected(editor.Lines.Count(), QStringLiteral("U%1").arg(1 + i % kItems), mask);
    editor.Header.Courier = 3;
    editor.Header.Status = status;
    editor.Header.Target_Window_Text = QStringLiteral("12-13");
    editor.Set_Collected(true);
    const Money third = Money::fromUnits(editor.Lines.Total().units() / 3);
    editor.Set_Payment(1, third);
    editor.Set_Payment(2, third);
    editor.Set_Payment(0, editor.Lines.Total() - third - third);
}

// The columns a delivered save writes besides the order's own rows, read back from an untimed
// save and inserted again by the reference.
const char* const kVoucherColumns =
    "VCH_Sequence, VCH_Sub_Sequence, VCH_Date, VCH_GL_Account, VCH_Statement, VCH_Voucher_Type, VCH_Line_Type, "
    "VCH_Relevant_Type, VCH_Relevant_ID, VCH_Source_Record_Type, VCH_Source_Record_Sequence, VCH_Case_Operation_ID, "
    "VCH_Debit, VCH_Credit, VCH_Payment_Type";
const char* const kFicheColumns =
    "STH_Sequence, STH_Type, STH_WayBill_Number, STH_Invoice_Number, STH_Account, STH_Action_Date, STH_Total_Net, "
    "STH_Total_VAT, STH_Grand_Total, STH_Porter_Employee, STH_Voucher_Sequence, STH_Source_Order, STH_Inlet_WareHouse, "
    "STH_Outlet_WareHouse";
const char* const kFicheLineColumns =
    "STD_Sequence, STD_Sub_Sequence, STD_Item_Sequence, STD_Item_Code, STD_Quantity, STD_Unit_Price, STD_VAT_Ratio, "
    "STD_VAT_Included, STD_Total_VAT, STD_Total_Price, STD_Operand, STD_WareHouse, STD_IsMirror, STD_Unique_Identifier";
// Which of those columns hold the order's, the voucher's or the fiche's key: the reference puts
// its own key there.
const std::vector<size_t> kVoucherKeys = {0, 10};
const std::vector<size_t> kFicheKeys = {0, 10, 11};
const std::vector<size_t> kFicheLineKeys = {0};

std::string insertInto(const char* table, const std::string& columns)
{
    std::string marks = "?";
    for (char c : columns)
        if (c == ',')
            marks += ", ?";
    return std::string("INSERT INTO ") + table + " (" + columns + ") VALUES (" + marks + ")";
}

std::string headerInsert(bool delivered)
{
    return std::string("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Type, ORH_Status, ORH_Customer, ORH_Action_Date, "
                       "ORH_Target_Date, ORH_Order_Hour, ORH_Order_Minute, ORH_Target_Hour, ORH_Target_Minute, "
                       "ORH_Porter_Employee, ORH_Toll_Collected, ORH_Total_Collected, ORH_Order_Total, "
                       "ORH_Grand_Total, ORH_Terminal, ORH_Live_Status")
        + (delivered ? ", ORH_Voucher_Sequence, ORH_Stock_Fiche) VALUES (?, 3, 8, 5, ?, ?, 12, 0, 12, 13, 3, 1, ?, ?, "
                       "?, 'BENCH', 0, ?, ?)"
                     : ") VALUES (?, 3, 0, 5, ?, ?, 12, 0, 12, 13, 3, 1, ?, ?, ?, 'BENCH', 0)");
}

// The statements of the raw rows, prepared once on the C interface.
struct RawStatements {
    int header, line, option, payment;
    int deliveredHeader, voucher, fiche, ficheLine, totals;
    explicit RawStatements(RawConnection& c)
        : header(c.prepare(headerInsert(false))),
          line(c.prepare("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Item_Code, "
                         "ORD_Unit_Price, ORD_Price_In_Parameter, ORD_Total_Price, ORD_VAT_Ratio, ORD_VAT_Included, "
                         "ORD_Total_Discount, ORD_Discount_Ratio, ORD_Total_VAT, ORD_Qty_1, ORD_Qty_2, ORD_Qty_3, "
                         "ORD_Qty_6, ORD_Unique_Identifier) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")),
          option(c.prepare("INSERT INTO OPROPERTIES (OPR_Order_Sequence, OPR_OrdLine_Sequence, OPR_Sub_Sequence, "
                           "OPR_Property_Index, OPR_Description, OPR_Procedure, OPR_PriceOrRatio, OPR_Stock_Link) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, 0)")),
          payment(c.prepare("INSERT INTO OPAYMENTS (OPY_Order_Sequence, OPY_PayType, OPY_Payment) VALUES (?, ?, ?)")),
          deliveredHeader(c.prepare(headerInsert(true))),
          voucher(c.prepare(insertInto("VOUCHERS", kVoucherColumns))),
          fiche(c.prepare(insertInto("STOCKS_H", kFicheColumns))),
          ficheLine(c.prepare(insertInto("STOCKS_D", kFicheLineColumns))),
          totals(c.prepare("UPDATE CUSTOMERS SET CST_Total_Debit = ?, CST_Total_Credit = ?, CST_Last_Action_Date = ?, "
                           "CST_Avg_Ordering_Trend = ?, CST_Live_Status = 0 WHERE CST_Sequence = ?"))
    {
    }
};

// A value as read through Qt, for the C interface: the server takes every value as text, SQLite
// keeps the stored type.
RawConnection::Value rawValue(const QVariant& v, bool server)
{
    using V = RawConnection::Value;
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDateTime:
        return V::text(v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toStdString());
    case QMetaType::QDate:
        return V::text(v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toStdString());
    case QMetaType::Bool:
        return V::of(v.toBool() ? 1 : 0);
    default:
        break;
    }
    if (server)
        return V::text(v.toString().toStdString());
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return V::of(v.toLongLong());
    case QMetaType::Double:
        return V::real(v.toDouble());
    default:
        return V::text(v.toString().toStdString());
    }
}

// What a delivered save wrote besides the order's rows: its voucher lines, its stock fiche and
// lines, and the customer's totals.
struct Delivered {
    std::vector<std::vector<RawConnection::Value>> vouchers, fiche, ficheLines;
    std::vector<RawConnection::Value> totals;
};

Delivered readBack(Database& db, bool server, long order)
{
    long voucher = 0, fiche = 0;
    db.forEachRow(QStringLiteral("SELECT ORH_Voucher_Sequence, ORH_Stock_Fiche FROM ORDERS_H WHERE ORH_Sequence = ?"),
                  {qlonglong(order)}, [&](const QSqlQuery& q) {
                      voucher = long(q.value(0).toLongLong());
                      fiche = long(q.value(1).toLongLong());
                  });
    Delivered d;
    const auto read = [&](const char* columns, const char* table, const char* key, long value,
                          std::vector<std::vector<RawConnection::Value>>& into) {
        db.forEachRow(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                          .arg(QString::fromLatin1(columns), QString::fromLatin1(table), QString::fromLatin1(key)),
                      {qlonglong(value)}, [&](const QSqlQuery& q) {
                          std::vector<RawConnection::Value> row;
                          for (int i = 0; i < q.record().count(); ++i)
                              row.push_back(rawValue(q.value(i), server));
                          into.push_back(std::move(row));
                      });
    };
    read(kVoucherColumns, "VOUCHERS", "VCH_Sequence", voucher, d.vouchers);
    read(kFicheColumns, "STOCKS_H", "STH_Sequence", fiche, d.fiche);
    read(kFicheLineColumns, "STOCKS_D", "STD_Sequence", fiche, d.ficheLines);
    std::vector<std::vector<RawConnection::Value>> customer;
    read("CST_Total_Debit, CST_Total_Credit, CST_Last_Action_Date, CST_Avg_Ordering_Trend", "CUSTOMERS", "CST_Sequence",
         5, customer);
    if (d.vouchers.empty() || d.fiche.size() != 1 || d.ficheLines.empty() || customer.size() != 1)
        throw std::runtime_error("the delivered save wrote no voucher, stock fiche or totals to copy");
    d.totals = customer.front();
    d.totals.push_back(RawConnection::Value::of(5));
    return d;
}

// The same rows raw: one header, the lines, their options and the payments; for a delivered
// order also the voucher, the stock fiche and the customer's totals.
std::vector<RawConnection::Row> rawRows(const RawStatements& st, bool server, const OrderEditLogic& editor, long order,
                                        const Delivered* delivered = nullptr)
{
    using V = RawConnection::Value;
    const auto money = [](Money m) { return V::real(m.toVariant().toDouble()); };
    const std::string day = QDate::currentDate().toString(server ? QStringLiteral("yyyy-MM-dd")
                                                                 : QStringLiteral("yyyy-MM-dd 00:00:00")).toStdString();
    const Money total = editor.Lines.Total();
    std::vector<RawConnection::Row> rows;
    if (delivered)
        rows.push_back({st.deliveredHeader, {V::of(order), V::text(day), V::text(day), money(total), money(total),
                                             money(total), V::of(order), V::of(order)}});
    else
        rows.push_back({st.header, {V::of(order), V::text(day), V::text(day), money(total), money(total), money(total)}});
    int sub = 0;
    for (const Order_Line& l : editor.Lines.Lines()) {
        ++sub;
        rows.push_back({st.line,
                        {V::of(order), V::of(sub), V::of(l.Item), V::text(l.Item_Code.toStdString()), money(l.Unit_Price),
                         money(l.Base_Price), money(l.Total), V::real(l.VAT_Ratio), V::of(l.VAT_Included ? 1 : 0),
                         money(l.Discount), V::real(10.0), money(l.VAT), V::real(1.0), V::real(1.0), V::real(0.0),
                         V::real(1.0), V::of(l.Identifier)}});
        for (int k = 1; k <= 2; ++k)
            rows.push_back({st.option,
                            {V::of(order), V::of(sub), V::of(k), V::of(k),
                             V::text(QStringLiteral("Seçenek %1").arg(k).toStdString()), V::of(k), V::real(1.5 * k)}});
    }
    for (int box = 0; box < 9; ++box)
        if (editor.Header.Payments[size_t(box)] > Money())
            rows.push_back({st.payment, {V::of(order), V::of(box), money(editor.Header.Payments[size_t(box)])}});
    if (!delivered)
        return rows;
    // The voucher, the fiche and its lines under this order's key (each of the three counters
    // has its own table, so one number serves all).
    const auto keyed = [&](int statement, const std::vector<std::vector<V>>& copied, const std::vector<size_t>& keys) {
        for (std::vector<V> values : copied) {
            for (size_t k : keys)
                values[k] = V::of(order);
            rows.push_back({statement, std::move(values)});
        }
    };
    keyed(st.voucher, delivered->vouchers, kVoucherKeys);
    keyed(st.fiche, delivered->fiche, kFicheKeys);
    keyed(st.ficheLine, delivered->ficheLines, kFicheLineKeys);
    rows.push_back({st.totals, delivered->totals});
    return rows;
}

// The round trips of one save of each status on the server, counted on the wire through a
// relay, after a save of the same status that opened the key connection and prepared the
// statements.
std::map<int, long> Count_Round_Trips(const benchdb::Place& place, const OrderEditLogic::Environment& env)
{
    RoundTripProxy relay(RoundTripProxy::Server_Host(), RoundTripProxy::Server_Port());
    auto db = benchdb::open(place.location() + QStringLiteral(" host=127.0.0.1 port=%1").arg(relay.port()));
    OrderEditLogic::Environment counted = env;
    counted.Db = db.get();
    OrderEditLogic editor(counted);
    std::map<int, long> trips;
    for (int status : {0, 8}) {
        long before = 0;
        for (int save = 0; save < 2; ++save) {
            prepare(editor, status);
            before = relay.roundTrips();
            if (!editor.Save_Order().ok())
                throw std::runtime_error("a save through the relay failed");
        }
        trips[status] = relay.roundTrips() - before;
    }
    return trips;
}

void runEngine(Engine engine, const QString& folder, int rounds, bench::RatioTable& table)
{
    benchdb::Place place(engine, folder, QStringLiteral("order_save.db"));
    auto db = benchdb::open(place.location());
    SchemaBuilder::createDatabase(*db);
    seed(*db);
    const QString name = benchdb::Engine_Name(engine);
    RawConnection raw(place);
    const RawStatements statements(raw);

    OrderEditLogic::Environment env;
    env.Db = db.get();
    env.Terminal_ID = QStringLiteral("BENCH");
    env.Auto_Assigned_Account = 5;
    env.Books.Pay_Type_Names = {QStringLiteral("Nakit"), QStringLiteral("Kredi Kartı"), QStringLiteral("Yemek Çeki")};
    OrderEditLogic editor(env);
    long rawKey = 10000000;
    int failures = 0;
    prepare(editor, 8);
    if (!editor.Save_Order().ok())
        throw std::runtime_error("the untimed delivered save failed");
    const Delivered delivered = readBack(*db, raw.server(), editor.Current_Order());
    const std::map<int, long> trips = raw.server() ? Count_Round_Trips(place, env) : std::map<int, long>{};

    // With the commits flushed to disk as the engine is set up, then without the flush on
    // both sides.
    for (const bool flushed : {true, false}) {
        if (!flushed) {
            const char* off = benchdb::No_Flush(engine);
            db->execute(QString::fromLatin1(off));
            raw.run(off);
        }
        const QString durability = benchdb::durability(*db);
        out(name + QStringLiteral(": ") + durability);
        const QString flush = flushed ? QStringLiteral("flushed") : QStringLiteral("no flush");
        for (int status : {0, 8}) {
            QString what = name + QStringLiteral(", %1: save a 20-line order, status %2").arg(flush).arg(status);
            if (trips.count(status))
                what += QStringLiteral(" (%1 round trips)").arg(trips.at(status));
            const auto save = [&] {
                if (!editor.Save_Order().ok())
                    ++failures;
            };
            table.add(bench::Compare((what + QStringLiteral(" / C prepared")).toStdString(), rounds, save,
                                     [&] {
                                         raw.transaction(rawRows(statements, raw.server(), editor, ++rawKey,
                                                                 status == 8 ? &delivered : nullptr));
                                     }, 3,
                                     [&] { prepare(editor, status); }));
            if (raw.server())
                table.add(bench::Compare((what + QStringLiteral(" / pipelined")).toStdString(), rounds, save,
                                         [&] {
                                             raw.pipelined(rawRows(statements, true, editor, ++rawKey,
                                                                   status == 8 ? &delivered : nullptr));
                                         }, 3,
                                         [&] { prepare(editor, status); }));
        }
    }
    if (failures > 0)
        throw std::runtime_error(std::to_string(failures) + " saves failed");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return benchdb::Run_On_Engines(app.arguments().mid(1), 40, "Order save", "editor save", "C interface", runEngine);
}
