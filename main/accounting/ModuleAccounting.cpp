#include "ModuleAccounting.h"

#include "CustomerTotals.h"
#include "Database.h"
#include "DbError.h"
#include "JournalVoucher.h"
#include "ModuleSequencer.h"
#include "NativeRow.h"
#include "RowBatch.h"
#include "Texts.h"

#include <QSqlQuery>
#include <algorithm>
#include <utility>
#include <vector>

namespace ModuleAccounting {

namespace {

const QString kCustomer = QStringLiteral("CUSTOMER");
const QString kTotalsPlace = QStringLiteral("Update_Customer_Totals()");

using Voucher_Line = JournalVoucher::Line;

void deleteVoucher(Database& db, long voucher)
{
    db.queue(QStringLiteral("DELETE FROM VOUCHERS WHERE VCH_Sequence = ?"), {qlonglong(voucher)});
}

// The first `columns` values of the first row of a read, empty when it has none. A kept
// statement: the reads of a save cost one round trip each on the server.
QVariantList firstRow(Database& db, const QString& sql, const QVariantList& binds, int columns)
{
    QVariantList out;
    db.forEachRow(sql, binds, [&](const QSqlQuery& q) {
        if (!out.isEmpty())
            return;
        for (int i = 0; i < columns; ++i)
            out << q.value(i);
    });
    return out;
}

void deleteFiche(Database& db, long fiche)
{
    db.queue(QStringLiteral("DELETE FROM STOCKS_H WHERE STH_Sequence = ?"), {qlonglong(fiche)});
    db.queue(QStringLiteral("DELETE FROM STOCKS_D WHERE STD_Sequence = ?"), {qlonglong(fiche)});
}

// Whether the order of the ORDERS_H row read has a line whose item exists, as 1 or 0.
const QString kHasLines = QStringLiteral("CASE WHEN EXISTS (SELECT 1 FROM ORDERS_D INNER JOIN ITEMS ON "
                                         "ITEMS.ITM_Sequence = ORDERS_D.ORD_Item_Sequence WHERE "
                                         "ORDERS_D.ORD_Sequence = ORDERS_H.ORH_Sequence) THEN 1 ELSE 0 END");

// A save that delivers nothing: the stored voucher goes, and its customer's totals follow.
void removeVoucher(Database& db, const Environment& env, const QVariant& customer, const QVariant& voucher)
{
    const long old = long(voucher.toLongLong());
    if (old == 0)
        return;
    deleteVoucher(db, old);
    Update_Customer_Totals(db, env, long(customer.toLongLong()));
}

// The same for the stock fiche; the fiche number that the order keeps: -1 while it has lines
// whose item exists, else 0.
long removeFiche(Database& db, const QVariant& fiche, const QVariant& hasLines)
{
    const long old = long(fiche.toLongLong());
    if (old > 0)
        deleteFiche(db, old);
    return hasLines.toInt() != 0 ? -1 : 0;
}

QString nameOf(const auto& names, int index)
{
    return index >= 0 && index < int(names.size()) ? names[size_t(index)] : QString();
}

// What the postings of a delivered order read, in one statement for the voucher and the fiche
// alike: the header, its courier's warehouse, its lines (with their item's container columns
// when the item exists) and its payments.
struct Delivered_Order {
    struct Line {
        long item;
        QVariant code, qty6, unitPrice, vatRatio, vatIncluded, totalVat, totalPrice, unique;
        double qty2;
        int depositType;
        long mirror;
        bool itemExists;
    };
    struct Payment {
        int type;
        Money amount;
    };
    bool found = false;
    long customer = 0, courier = 0, voucher = 0, fiche = 0, associatedWarehouse = 0;
    // The action date as stored, ready to bind again (parsed once for both postings).
    QVariant day;
    QVariant orderTotal, orderVat, grandTotal, tollCollected, totalCollected;
    std::vector<Line> lines;
    std::vector<Payment> paid;
};

// A value of a read as the reads through QtSql hand it on to be bound again: NULL as NULL.
QVariant wholeOf(const NativeRow& r, int column)
{
    return r.isNull(column) ? QVariant() : QVariant(r.integer(column));
}
QVariant realOf(const NativeRow& r, int column)
{
    return r.isNull(column) ? QVariant() : QVariant(r.real(column));
}
QVariant moneyOf(const NativeRow& r, int column)
{
    return r.isNull(column) ? QVariant() : r.money(column).toVariant();
}

// First the header's rows, one per line in line order (one whose line columns are NULL when it
// has none), then the payments by their type. On the server the read goes with the writes held
// before it (the order's lines, header and payments), in their round trip.
Delivered_Order readDelivered(Database& db, long order)
{
    Delivered_Order o;
    QVariant actionDate;
    db.forEachNativeRow(
        QStringLiteral("SELECT 0, ORH_Customer, ORH_Action_Date, ORH_Order_Total, ORH_Order_VAT, ORH_Grand_Total, "
                       "ORH_Toll_Collected, ORH_Total_Collected, ORH_Porter_Employee, ORH_Voucher_Sequence, "
                       "ORH_Stock_Fiche, EMP_Associated_Warehouse, ORD_Sequence, ORD_Item_Sequence, ORD_Item_Code, "
                       "ORD_Qty_2, ORD_Qty_6, ORD_Unit_Price, ORD_VAT_Ratio, ORD_VAT_Included, ORD_Total_VAT, "
                       "ORD_Total_Price, ORD_Unique_Identifier, ITM_Deposit_Type, ITM_Deposit_Mirror, ITM_Sequence, "
                       "ORD_Sub_Sequence FROM ((ORDERS_H LEFT JOIN ORDERS_D ON ORDERS_D.ORD_Sequence = "
                       "ORDERS_H.ORH_Sequence) LEFT JOIN ITEMS ON ITEMS.ITM_Sequence = ORDERS_D.ORD_Item_Sequence) "
                       "LEFT JOIN EMPLOYEES ON EMPLOYEES.EMP_Sequence = ORDERS_H.ORH_Porter_Employee "
                       "WHERE ORDERS_H.ORH_Sequence = ? UNION ALL SELECT 1, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
                       "NULL, NULL, NULL, NULL, OPY_Order_Sequence, OPY_PayType, NULL, NULL, NULL, NULL, NULL, NULL, "
                       "NULL, OPY_Payment, NULL, NULL, NULL, NULL, OPY_PayType FROM OPAYMENTS "
                       "WHERE OPY_Order_Sequence = ? ORDER BY 1, 27"),
        {qlonglong(order), qlonglong(order)}, [&](const NativeRow& q) {
            if (q.integer(0) == 1) {
                o.paid.push_back({int(q.integer(13)), q.money(21)});
                return;
            }
            if (!o.found) {
                o.found = true;
                o.customer = long(q.integer(1));
                // The engines' text of a time has up to six decimals; the date reads three.
                if (!q.isNull(2))
                    actionDate = q.string(2).left(23);
                o.orderTotal = moneyOf(q, 3);
                o.orderVat = moneyOf(q, 4);
                o.grandTotal = moneyOf(q, 5);
                o.tollCollected = wholeOf(q, 6);
                o.totalCollected = moneyOf(q, 7);
                o.courier = long(q.integer(8));
                o.voucher = long(q.integer(9));
                o.fiche = long(q.integer(10));
                o.associatedWarehouse = long(q.integer(11));
            }
            if (q.isNull(12))
                return;
            o.lines.push_back({long(q.integer(13)), q.isNull(14) ? QVariant() : QVariant(q.string(14)), realOf(q, 16),
                               moneyOf(q, 17), realOf(q, 18), wholeOf(q, 19), moneyOf(q, 20), moneyOf(q, 21),
                               wholeOf(q, 22), q.real(15), int(q.integer(23)), long(q.integer(24)), !q.isNull(25)});
        });
    if (o.found)
        o.day = JournalVoucher::Same_Date(db, actionDate);
    return o;
}

// The voucher of a delivered order from what readDelivered gave; see Post_Order_Vouchers.
// `newVoucher`: the key a new voucher takes, 0 to take one here.
long postDelivered(Database& db, const Environment& env, long order, const Delivered_Order& o, Money collected,
                   long newVoucher = 0)
{
    if (!o.found)
        return 0;
    const long customer = o.customer;
    const Money vat = Money::fromVariant(o.orderVat);
    const Money grand = Money::fromVariant(o.grandTotal);
    bool isCollected = SqlDialect::readBool(o.tollCollected);
    Money collectedAmount = Money::fromVariant(o.totalCollected);
    const long old = o.voucher;
    if (collected != Money::fromInt(-1)) {
        isCollected = collected > Money();
        collectedAmount = collected;
    }

    bool changed = false;
    if (old != 0) {
        deleteVoucher(db, old);
        changed = true;
    }
    long result = old;
    if (old < 1) {
        result = newVoucher > 0 ? newVoucher : ModuleSequencer::Get_Sequence(db, QStringLiteral("VCH_Sequence"));
        changed = true;
    }
    // Every line, its item gone or not.
    std::vector<JournalVoucher::Sold_Line> sold;
    sold.reserve(o.lines.size());
    for (const Delivered_Order::Line& l : o.lines)
        sold.push_back({l.item, Money::fromVariant(l.totalPrice), Money::fromVariant(l.totalVat)});
    std::vector<Voucher_Line> lines = JournalVoucher::Order_Delivery_Lines(customer, grand, vat, sold);
    if (isCollected) {
        Money discount;
        for (const Delivered_Order::Payment& p : o.paid)
            if (p.type == JournalVoucher::kDiscountPayType && p.amount > Money())
                discount += p.amount;
        for (Voucher_Line& l : JournalVoucher::Customer_Credit_Lines(customer, collectedAmount, discount))
            lines.push_back(std::move(l));
        // Rows of 0 or less take no line and no number; courier 0 is the central cash box.
        for (const Delivered_Order::Payment& p : o.paid) {
            if (p.amount <= Money())
                continue;
            lines.push_back(JournalVoucher::Order_Payment_Line(QStringLiteral("100"), order, p.type,
                                                              nameOf(env.Pay_Type_Names, p.type), p.amount, o.courier));
        }
    }
    JournalVoucher::Write(db, {result, o.day, QStringLiteral("ORDER_REALIZATION"), QStringLiteral("ORDERS"), order}, lines);
    if (changed)
        Update_Customer_Totals(db, env, customer);
    return result;
}

// The stock fiche of a delivered order from what readDelivered gave; see Create_Order_Stock_Fiche.
// `newFiche`: the key a new fiche takes, 0 to take one here.
long ficheDelivered(Database& db, long order, const Delivered_Order& o, long voucher, long newFiche = 0)
{
    if (!o.found)
        return 0;
    const long courier = o.courier;
    const long old = o.fiche;

    // Lines whose item no longer exists take no fiche line; an order left without any keeps
    // no fiche that would still count in stock.
    std::vector<const Delivered_Order::Line*> rows;
    for (const Delivered_Order::Line& l : o.lines)
        if (l.itemExists)
            rows.push_back(&l);
    if (rows.empty()) {
        if (old > 0)
            deleteFiche(db, old);
        return 0;
    }

    const QVariantList header = {qlonglong(o.customer), o.day, o.orderTotal, o.orderVat, o.grandTotal};
    // As Get_Courier_Warehouse gives it.
    const long warehouse = o.associatedWarehouse > 0 ? o.associatedWarehouse : kMainWarehouse;
    const QVariantList values = header + QVariantList{qlonglong(courier), qlonglong(voucher), qlonglong(order), qlonglong(warehouse)};
    // A fiche that stays is rewritten in place and its waybill and invoice numbers are left as
    // they are: the wizard may write one from another workstation meanwhile, and it waits for
    // this row; a deleted and inserted row would leave its write nothing to change.
    bool rewritten = false;
    if (old > 0) {
        rewritten = db.execute(QStringLiteral("UPDATE STOCKS_H SET STH_Type = 0, "
                                              "STH_WayBill_Number = COALESCE(STH_WayBill_Number, ''), "
                                              "STH_Invoice_Number = COALESCE(STH_Invoice_Number, ''), STH_Account = ?, "
                                              "STH_Action_Date = ?, STH_Total_Net = ?, STH_Total_VAT = ?, "
                                              "STH_Grand_Total = ?, STH_Porter_Employee = ?, STH_Voucher_Sequence = ?, "
                                              "STH_Source_Order = ?, STH_Inlet_WareHouse = 0, STH_Outlet_WareHouse = ? "
                                              "WHERE STH_Sequence = ?"),
                               values + QVariantList{qlonglong(old)})
                    > 0;
        db.queue(QStringLiteral("DELETE FROM STOCKS_D WHERE STD_Sequence = ?"), {qlonglong(old)});
    }
    const long fiche = old > 0 ? old
                       : newFiche > 0 ? newFiche
                                      : ModuleSequencer::Get_Sequence(db, QStringLiteral("STH_Sequence"));
    if (!rewritten)
        db.queue(QStringLiteral("INSERT INTO STOCKS_H (STH_Sequence, STH_Type, STH_WayBill_Number, STH_Invoice_Number, "
                                  "STH_Account, STH_Action_Date, STH_Total_Net, STH_Total_VAT, STH_Grand_Total, "
                                  "STH_Porter_Employee, STH_Voucher_Sequence, STH_Source_Order, STH_Inlet_WareHouse, "
                                  "STH_Outlet_WareHouse) VALUES (?, 0, '', '', ?, ?, ?, ?, ?, ?, ?, ?, 0, ?)"),
                   QVariantList{qlonglong(fiche)} + values);

    RowBatch lines(QStringLiteral("INSERT INTO STOCKS_D (STD_Sequence, STD_Sub_Sequence, STD_Item_Sequence, STD_Item_Code, "
                                  "STD_Quantity, STD_Unit_Price, STD_VAT_Ratio, STD_VAT_Included, STD_Total_VAT, "
                                  "STD_Total_Price, STD_Unique_Identifier, STD_Operand, STD_WareHouse, STD_IsMirror)"),
                   QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"));
    int k = 0;
    for (const Delivered_Order::Line* r : rows) {
        lines.add({qlonglong(fiche), ++k, qlonglong(r->item), r->code, r->qty6, r->unitPrice, r->vatRatio, r->vatIncluded,
                   r->totalVat, r->totalPrice, r->unique, -1, qlonglong(warehouse)});
        if (r->depositType != 1 || r->mirror <= 0 || r->qty2 <= 0)
            continue;
        QSqlQuery c = db.query(QStringLiteral("SELECT ITM_User_Code, ITM_Price_Rank_1, ITM_VAT_Ratio, ITM_VAT_Included "
                                              "FROM ITEMS WHERE ITM_Sequence = ?"),
                               {qlonglong(r->mirror)});
        if (!c.next())
            continue;
        const Money price = Money::fromVariant(c.value(1));
        const double ratio = c.value(2).toDouble();
        const bool included = SqlDialect::readBool(c.value(3));
        const QVariant code = c.value(0);
        c.finish();
        // Priced by the effective quantity of the order line, while the line shows the containers.
        const Container_Amounts a = Container_Line_Amounts(price * r->qty6.toDouble(), ratio, included);
        lines.add({qlonglong(fiche), ++k, qlonglong(r->mirror), code, r->qty2, price.toVariant(), ratio,
                   SqlDialect::bindBool(included), a.Total_VAT.toVariant(), a.Total_Price.toVariant(), r->unique, 1,
                   qlonglong(warehouse)});
    }
    lines.queue(db);
    return fiche;
}

// The keys of a delivered order's new voucher and new fiche, taken together when it needs both
// (one round trip on the server instead of two); 0 where it needs none or only one.
std::pair<long, long> newDeliveredKeys(Database& db, const Delivered_Order& o)
{
    const bool fiche = o.fiche <= 0 && std::any_of(o.lines.begin(), o.lines.end(), [](const Delivered_Order::Line& l) {
                           return l.itemExists;
                       });
    if (!o.found || o.voucher >= 1 || !fiche)
        return {0, 0};
    const QString columns[] = {QStringLiteral("VCH_Sequence"), QStringLiteral("STH_Sequence")};
    const std::vector<long> keys = ModuleSequencer::Get_Sequences(db, columns);
    return {keys[0], keys[1]};
}

} // namespace

// ---- Journal postings ------------------------------------------------------------------------

long Post_Order_Vouchers(Database& db, const Environment& env, long order, int status, Money collected)
{
    if (status != kDelivered) {
        // Most saves: no voucher, only an old one to remove; two columns to read.
        const QVariantList stored = firstRow(db,
                                             QStringLiteral("SELECT ORH_Customer, ORH_Voucher_Sequence FROM ORDERS_H "
                                                            "WHERE ORH_Sequence = ?"),
                                             {qlonglong(order)}, 2);
        if (!stored.isEmpty())
            removeVoucher(db, env, stored[0], stored[1]);
        return 0;
    }
    return postDelivered(db, env, order, readDelivered(db, order), collected);
}

long Post_Stock_Fiche_Vouchers(Database& db, const Environment& env, long fiche)
{
    QSqlQuery h = db.query(QStringLiteral("SELECT STH_Account, STH_Type, STH_Action_Date, STH_Total_VAT, STH_Grand_Total, "
                                          "STH_Voucher_Sequence FROM STOCKS_H WHERE STH_Sequence = ?"),
                           {qlonglong(fiche)});
    long account = 0, result = 0;
    if (h.next()) {
        account = long(h.value(0).toLongLong());
        const int type = h.value(1).toInt();
        const QVariant day = JournalVoucher::Same_Date(db, h.value(2));
        const Money vat = Money::fromVariant(h.value(3));
        const Money grand = Money::fromVariant(h.value(4));
        result = long(h.value(5).toLongLong());
        h.finish();
        if (result != 0)
            deleteVoucher(db, result);
        else
            result = ModuleSequencer::Get_Sequence(db, QStringLiteral("VCH_Sequence"));

        const bool out = type == 1 || type == 3;
        // Debit on the out side, credit on the in side, or the other way round.
        auto sided = [out](Money amount, bool debitWhenOut) {
            return debitWhenOut == out ? std::pair{amount, Money()} : std::pair{Money(), amount};
        };
        const QString text = QStringLiteral("%1  (%2)").arg(Texts::rightTrimmed(nameOf(env.Stock_Type_Names, type))).arg(fiche);
        std::vector<Voucher_Line> lines;
        auto add = [&](const QString& account, std::pair<Money, Money> sides, const QString& statement,
                       const QString& lineType, const QString& relevantType, long relevantId) {
            lines.push_back({account, sides.first, sides.second, statement, lineType, relevantType, relevantId});
        };
        add(QStringLiteral("120"), sided(grand, true), text,
            out ? QStringLiteral("CUSTOMER_DEBIT") : QStringLiteral("CUSTOMER_CREDIT"), kCustomer, account);
        add(QStringLiteral("360"), sided(vat, false), out ? QStringLiteral("Hesaplanan KDV") : QStringLiteral("İndirilecek KDV"),
            out ? QStringLiteral("VAT_TO_PAY") : QStringLiteral("VAT_TO_DISCOUNT"), QStringLiteral("TAX_ACCOUNT"), 1);
        QSqlQuery d = db.query(QStringLiteral("SELECT STD_Item_Sequence, STD_Total_Price, STD_Total_VAT FROM STOCKS_D "
                                              "WHERE STD_Sequence = ? ORDER BY STD_Sub_Sequence"),
                               {qlonglong(fiche)});
        while (d.next())
            add(out ? QStringLiteral("600") : QStringLiteral("153"),
                sided(Money::fromVariant(d.value(1)) - Money::fromVariant(d.value(2)), false), text,
                QStringLiteral("FIRM_SALES"), QStringLiteral("ITEM"), long(d.value(0).toLongLong()));
        d.finish();
        JournalVoucher::Write(db, {result, day, QStringLiteral("STOCK_REALIZATION"), QStringLiteral("STOCKS"), fiche}, lines);
    }
    Update_Customer_Totals(db, env, account);
    return result;
}

// ---- The sales stock fiche of an order -------------------------------------------------------

long Get_Courier_Warehouse(Database& db, long employee, long defaultWarehouse)
{
    const QVariant w = db.scalar(QStringLiteral("SELECT EMP_Associated_Warehouse FROM EMPLOYEES WHERE EMP_Sequence = ?"),
                                 {qlonglong(employee)});
    const long warehouse = long(w.toLongLong());
    return warehouse > 0 ? warehouse : defaultWarehouse;
}

Container_Amounts Container_Line_Amounts(Money amount, double vatRatio, bool vatIncluded)
{
    if (vatIncluded) {
        const Money net = (amount * (1.0 / (1.0 + vatRatio / 100.0))).roundHalfEven2();
        return {amount - net, amount};
    }
    const Money vat = (amount * (vatRatio / 100.0)).roundHalfEven2();
    return {vat, amount + vat};
}

long Create_Order_Stock_Fiche(Database& db, const Environment& env, long order, int status, long voucher)
{
    if (env.Is_Console_Mode)
        return 0;
    if (status != kDelivered) {
        // No fiche to write: the old one goes, and only whether a line with an existing item
        // is left decides the result; the lines read whole would cost several times more.
        const QVariantList state = firstRow(db, QStringLiteral("SELECT ORH_Stock_Fiche, ") + kHasLines
                                                    + QStringLiteral(" FROM ORDERS_H WHERE ORH_Sequence = ?"),
                                            {qlonglong(order)}, 2);
        return state.isEmpty() ? 0 : removeFiche(db, state[0], state[1]);
    }
    return ficheDelivered(db, order, readDelivered(db, order), voucher);
}

long Stock_Fiche_To_Store(long posted, long stored)
{
    return posted > 0 ? posted : stored;
}

Posted_Order Post_Order(Database& db, const Environment& env, long order, int status, Money collected,
                        const std::function<void()>& beforeFiche)
{
    const auto between = [&] {
        if (beforeFiche)
            beforeFiche();
    };
    if (env.Is_Console_Mode) {
        const long voucher = Post_Order_Vouchers(db, env, order, status, collected);
        between();
        return {voucher, Create_Order_Stock_Fiche(db, env, order, status, voucher)};
    }
    if (status == kDelivered) {
        // One read serves both: the voucher's writes leave the order's rows as they were.
        const Delivered_Order o = readDelivered(db, order);
        const auto [newVoucher, newFiche] = newDeliveredKeys(db, o);
        const long voucher = postDelivered(db, env, order, o, collected, newVoucher);
        between();
        return {voucher, ficheDelivered(db, order, o, voucher, newFiche)};
    }
    const QVariantList stored = firstRow(db, QStringLiteral("SELECT ORH_Customer, ORH_Voucher_Sequence, ORH_Stock_Fiche, ")
                                                 + kHasLines + QStringLiteral(" FROM ORDERS_H WHERE ORH_Sequence = ?"),
                                         {qlonglong(order)}, 4);
    if (stored.isEmpty())
        return {};
    removeVoucher(db, env, stored[0], stored[1]);
    return {0, removeFiche(db, stored[2], stored[3])};
}

// ---- Customer totals and ordering trends ----------------------------------------------------

Ordering_Trend Get_Ordering_Trend(Database& db, long customer)
{
    return CustomerTotals::Get_Ordering_Trend(db, customer);
}

void Update_Customer_Totals(Database& db, const Environment& env, long customer)
{
    bool written = false;
    try {
        written = CustomerTotals::Update_Customer_Totals(db, customer);
    } catch (const DbError& e) {
        // The server rolled the caller's whole transaction back: the caller runs its save again.
        // A failure that left it unusable (one of the caller's held writes, sent with the
        // savepoint) is the caller's.
        if (Sql::conflict(e) || db.transactionFailed())
            throw;
        // Totals built from a failed sum would show the carried values alone as the balance;
        // the row keeps its last good figures instead.
        if (env.Write_Log)
            env.Write_Log(kTotalsPlace, 0, e.message());
    }
    if (written && env.Message_Routing)
        env.Message_Routing(kCustomerChanged, customer, 0, 0);
}

void Update_Ordering_Trends(Database& db)
{
    CustomerTotals::Update_Ordering_Trends(db);
}

// ---- The recovery pass -------------------------------------------------------------------------

void Books::Update_Customer_Totals(Database& db, long customer)
{
    ModuleAccounting::Update_Customer_Totals(db, m_env, customer);
}

} // namespace ModuleAccounting
