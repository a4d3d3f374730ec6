#include "ModuleAccounting.h"

#include "Database.h"
#include "DbError.h"
#include "ModuleSequencer.h"
#include "RowBatch.h"
#include "Texts.h"

#include <QSqlQuery>
#include <utility>
#include <vector>

namespace ModuleAccounting {

namespace {

const QString kCustomer = QStringLiteral("CUSTOMER");
const QString kTotalsPlace = QStringLiteral("Update_Customer_Totals()");

// The date and interval columns of the ordering figures over the orders that are not
// cancelled. The days between the oldest and the newest order equal the sum of the gaps
// between neighbouring orders; the interval divides them by the number of orders (a customer
// with one order, or with all on one day, gets 0).
const QString kLastDateColumn = QStringLiteral("MAX(ORH_Action_Date)");
QString intervalColumn(const SqlDialect& dialect)
{
    return QStringLiteral("CAST(%1 AS DOUBLE PRECISION) / NULLIF(COUNT(*), 0)")
        .arg(dialect.daysBetween(QStringLiteral("MIN(ORH_Action_Date)"), kLastDateColumn));
}

const QString kTrendOrders = QStringLiteral(" FROM ORDERS_H WHERE ORH_Customer = %1 AND ORH_Status < 9");

// One journal line; the other side of a line always holds 0.
struct Voucher_Line {
    QString Account;
    Money Debit;
    Money Credit;
    QString Statement;
    QString Line_Type;
    QString Relevant_Type;
    long Relevant_ID = 0;
    int Operation = 0;
    int Payment_Type = 0;
};

// What every line of one voucher shares.
struct Voucher_Head {
    long Sequence = 0;
    QVariant Date; // bound as read from the source record
    QString Voucher_Type;
    QString Source_Record_Type;
    long Source_Record_Sequence = 0;
};

void deleteVoucher(Database& db, long voucher)
{
    db.execute(QStringLiteral("DELETE FROM VOUCHERS WHERE VCH_Sequence = ?"), {qlonglong(voucher)});
}

// Appends the lines numbered from 1 without gaps.
void writeVoucher(Database& db, const Voucher_Head& head, const std::vector<Voucher_Line>& lines)
{
    RowBatch rows(QStringLiteral("INSERT INTO VOUCHERS (VCH_Sequence, VCH_Sub_Sequence, VCH_Date, VCH_GL_Account, "
                                 "VCH_Statement, VCH_Voucher_Type, VCH_Line_Type, VCH_Relevant_Type, VCH_Relevant_ID, "
                                 "VCH_Source_Record_Type, VCH_Source_Record_Sequence, VCH_Case_Operation_ID, VCH_Debit, "
                                 "VCH_Credit, VCH_Payment_Type)"),
                  QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    int sub = 0;
    for (const Voucher_Line& l : lines)
        rows.add({qlonglong(head.Sequence), ++sub, head.Date, l.Account, l.Statement, head.Voucher_Type, l.Line_Type,
                  l.Relevant_Type, qlonglong(l.Relevant_ID), head.Source_Record_Type,
                  qlonglong(head.Source_Record_Sequence), l.Operation, l.Debit.toVariant(), l.Credit.toVariant(),
                  l.Payment_Type});
    rows.write(db);
}

// A date column read back, ready to bind again.
QVariant sameDate(Database& db, const QVariant& stored)
{
    const QDateTime when = db.dialect().readDateTime(stored);
    return when.isValid() ? db.dialect().bindDateTime(when) : QVariant();
}

QString nameOf(const auto& names, int index)
{
    return index >= 0 && index < int(names.size()) ? names[size_t(index)] : QString();
}

} // namespace

// ---- Journal postings ------------------------------------------------------------------------

long Post_Order_Vouchers(Database& db, const Environment& env, long order, int status, Money collected)
{
    QSqlQuery h = db.query(QStringLiteral("SELECT ORH_Customer, ORH_Action_Date, ORH_Order_VAT, ORH_Grand_Total, "
                                          "ORH_Toll_Collected, ORH_Total_Collected, ORH_Porter_Employee, "
                                          "ORH_Voucher_Sequence FROM ORDERS_H WHERE ORH_Sequence = ?"),
                           {qlonglong(order)});
    if (!h.next())
        return 0;
    const long customer = long(h.value(0).toLongLong());
    const QVariant day = sameDate(db, h.value(1));
    const Money vat = Money::fromVariant(h.value(2));
    const Money grand = Money::fromVariant(h.value(3));
    bool isCollected = SqlDialect::readBool(h.value(4));
    Money collectedAmount = Money::fromVariant(h.value(5));
    const long courier = long(h.value(6).toLongLong());
    const long old = long(h.value(7).toLongLong());
    h.finish();
    if (collected != Money::fromInt(-1)) {
        isCollected = collected > Money();
        collectedAmount = collected;
    }

    bool changed = false;
    if (old != 0) {
        deleteVoucher(db, old);
        changed = true;
    }
    long result = 0;
    if (status == kDelivered) {
        result = old;
        if (old < 1) {
            result = ModuleSequencer::Get_Sequence(db, QStringLiteral("VCH_Sequence"));
            changed = true;
        }
        const QString delivery = QStringLiteral("Siparişin Teslimatı");
        const QString collection = QStringLiteral("Siparişin Tahsilatı");
        std::vector<Voucher_Line> lines = {
            {QStringLiteral("120"), grand, {}, delivery, QStringLiteral("CUSTOMER_DEBIT"), kCustomer, customer},
            {QStringLiteral("360"), {}, vat, QStringLiteral("Teslim Edilen Siparişe Ait KDV"), QStringLiteral("VAT_TO_PAY"),
             QStringLiteral("TAX_ACCOUNT"), 1},
        };
        QSqlQuery d = db.query(QStringLiteral("SELECT ORD_Item_Sequence, ORD_Total_Price, ORD_Total_VAT FROM ORDERS_D "
                                              "WHERE ORD_Sequence = ? ORDER BY ORD_Sub_Sequence"),
                               {qlonglong(order)});
        while (d.next())
            lines.push_back({QStringLiteral("600"), {}, Money::fromVariant(d.value(1)) - Money::fromVariant(d.value(2)),
                             delivery, QStringLiteral("FIRM_SALES"), QStringLiteral("ITEM"), long(d.value(0).toLongLong())});
        d.finish();
        if (isCollected) {
            lines.push_back({QStringLiteral("120"), {}, collectedAmount, collection, QStringLiteral("CUSTOMER_CREDIT"),
                             kCustomer, customer, 1});
            // Rows of 0 or less take no line and no number; courier 0 is the central cash box.
            QSqlQuery p = db.query(QStringLiteral("SELECT OPY_PayType, OPY_Payment FROM OPAYMENTS WHERE OPY_Order_Sequence = ? "
                                                  "ORDER BY OPY_PayType"),
                                   {qlonglong(order)});
            while (p.next()) {
                const Money paid = Money::fromVariant(p.value(1));
                if (paid <= Money())
                    continue;
                const int payType = p.value(0).toInt();
                lines.push_back({QStringLiteral("100"), paid, {},
                                 QStringLiteral("%1 (%2/%3)").arg(collection).arg(order).arg(nameOf(env.Pay_Type_Names, payType)),
                                 QStringLiteral("EMPLOYEE_DEBIT"), QStringLiteral("EMPLOYEE"), courier, 1, payType});
            }
        }
        writeVoucher(db, {result, day, QStringLiteral("ORDER_REALIZATION"), QStringLiteral("ORDERS"), order}, lines);
    }
    if (changed)
        Update_Customer_Totals(db, env, customer);
    return result;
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
        const QVariant day = sameDate(db, h.value(2));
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
        writeVoucher(db, {result, day, QStringLiteral("STOCK_REALIZATION"), QStringLiteral("STOCKS"), fiche}, lines);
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
    struct Row {
        long item;
        QVariant code, qty6, unitPrice, vatRatio, vatIncluded, totalVat, totalPrice, unique;
        double qty2;
        int depositType;
        long mirror;
    };
    std::vector<Row> rows;
    {
        QSqlQuery q = db.query(QStringLiteral("SELECT ORD_Item_Sequence, ORD_Item_Code, ORD_Qty_2, ORD_Qty_6, ORD_Unit_Price, "
                                              "ORD_VAT_Ratio, ORD_VAT_Included, ORD_Total_VAT, ORD_Total_Price, "
                                              "ORD_Unique_Identifier, ITM_Deposit_Type, ITM_Deposit_Mirror "
                                              "FROM ORDERS_D, ITEMS WHERE ORDERS_D.ORD_Item_Sequence = ITEMS.ITM_Sequence "
                                              "AND ORDERS_D.ORD_Sequence = ? ORDER BY ORD_Sub_Sequence"),
                               {qlonglong(order)});
        while (q.next())
            rows.push_back({long(q.value(0).toLongLong()), q.value(1), q.value(3), q.value(4), q.value(5), q.value(6),
                            q.value(7), q.value(8), q.value(9), q.value(2).toDouble(), q.value(10).toInt(),
                            long(q.value(11).toLongLong())});
    }
    QSqlQuery h = db.query(QStringLiteral("SELECT ORH_Porter_Employee, ORH_Stock_Fiche, ORH_Customer, ORH_Action_Date, "
                                          "ORH_Order_Total, ORH_Order_VAT, ORH_Grand_Total FROM ORDERS_H "
                                          "WHERE ORH_Sequence = ?"),
                           {qlonglong(order)});
    if (!h.next())
        return 0;
    const long courier = long(h.value(0).toLongLong());
    const long old = long(h.value(1).toLongLong());
    const QVariantList header = {qlonglong(h.value(2).toLongLong()), sameDate(db, h.value(3)), h.value(4), h.value(5),
                                 h.value(6)};
    h.finish();

    // Numbers that the invoice and waybill wizard printed on the fiche outlive its rewrite.
    QVariant waybill = QString(), invoice = QString();
    if (old > 0) {
        QSqlQuery n = db.query(QStringLiteral("SELECT STH_WayBill_Number, STH_Invoice_Number FROM STOCKS_H WHERE STH_Sequence = ?"),
                               {qlonglong(old)});
        if (n.next()) {
            waybill = n.value(0).isNull() ? QVariant(QString()) : n.value(0);
            invoice = n.value(1).isNull() ? QVariant(QString()) : n.value(1);
        }
        n.finish();
        db.execute(QStringLiteral("DELETE FROM STOCKS_H WHERE STH_Sequence = ?"), {qlonglong(old)});
        db.execute(QStringLiteral("DELETE FROM STOCKS_D WHERE STD_Sequence = ?"), {qlonglong(old)});
    }
    // An order left without lines keeps no fiche that would still count in stock.
    if (rows.empty())
        return 0;
    if (status != kDelivered)
        return -1;

    const long warehouse = Get_Courier_Warehouse(db, courier, kMainWarehouse);
    const long fiche = old > 0 ? old : ModuleSequencer::Get_Sequence(db, QStringLiteral("STH_Sequence"));
    db.execute(QStringLiteral("INSERT INTO STOCKS_H (STH_Sequence, STH_Type, STH_WayBill_Number, STH_Invoice_Number, "
                              "STH_Account, STH_Action_Date, STH_Total_Net, STH_Total_VAT, STH_Grand_Total, "
                              "STH_Porter_Employee, STH_Voucher_Sequence, STH_Source_Order, STH_Inlet_WareHouse, "
                              "STH_Outlet_WareHouse) VALUES (?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?)"),
               QVariantList{qlonglong(fiche), waybill, invoice} + header
                   + QVariantList{qlonglong(courier), qlonglong(voucher), qlonglong(order), qlonglong(warehouse)});

    RowBatch lines(QStringLiteral("INSERT INTO STOCKS_D (STD_Sequence, STD_Sub_Sequence, STD_Item_Sequence, STD_Item_Code, "
                                  "STD_Quantity, STD_Unit_Price, STD_VAT_Ratio, STD_VAT_Included, STD_Total_VAT, "
                                  "STD_Total_Price, STD_Unique_Identifier, STD_Operand, STD_WareHouse, STD_IsMirror)"),
                   QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"));
    int k = 0;
    for (const Row& r : rows) {
        lines.add({qlonglong(fiche), ++k, qlonglong(r.item), r.code, r.qty6, r.unitPrice, r.vatRatio, r.vatIncluded,
                   r.totalVat, r.totalPrice, r.unique, -1, qlonglong(warehouse)});
        if (r.depositType != 1 || r.mirror <= 0 || r.qty2 <= 0)
            continue;
        QSqlQuery c = db.query(QStringLiteral("SELECT ITM_User_Code, ITM_Price_Rank_1, ITM_VAT_Ratio, ITM_VAT_Included "
                                              "FROM ITEMS WHERE ITM_Sequence = ?"),
                               {qlonglong(r.mirror)});
        if (!c.next())
            continue;
        const Money price = Money::fromVariant(c.value(1));
        const double ratio = c.value(2).toDouble();
        const bool included = SqlDialect::readBool(c.value(3));
        const QVariant code = c.value(0);
        c.finish();
        // Priced by the effective quantity of the order line, while the line shows the containers.
        const Container_Amounts a = Container_Line_Amounts(price * r.qty6.toDouble(), ratio, included);
        lines.add({qlonglong(fiche), ++k, qlonglong(r.mirror), code, r.qty2, price.toVariant(), ratio,
                   SqlDialect::bindBool(included), a.Total_VAT.toVariant(), a.Total_Price.toVariant(), r.unique, 1,
                   qlonglong(warehouse)});
    }
    lines.write(db);
    return fiche;
}

// ---- Customer totals and ordering trends ----------------------------------------------------

Ordering_Trend Get_Ordering_Trend(Database& db, long customer)
{
    Ordering_Trend trend;
    QSqlQuery q = db.query(QStringLiteral("SELECT ") + kLastDateColumn + QStringLiteral(", ") + intervalColumn(db.dialect())
                               + kTrendOrders.arg(QLatin1Char('?')),
                           {qlonglong(customer)});
    if (q.next() && !q.value(0).isNull()) {
        trend.Last_Date = db.dialect().readDateTime(q.value(0)).date();
        trend.Interval = q.value(1).toDouble();
    }
    return trend;
}

void Update_Customer_Totals(Database& db, const Environment& env, long customer)
{
    bool written = false;
    try {
        // A savepoint of the caller's transaction: a failed statement takes back only this
        // routine's work and leaves the caller's save usable.
        TransactionScope tx(db);
        Money carriedDebit, carriedCredit;
        {
            // The customer row is locked before the journal is summed: a second workstation
            // posting for the same customer sums only after this save committed, and so sees
            // its lines. (Summing first, it would store a sum without them.)
            QSqlQuery q = db.query(QStringLiteral("SELECT CST_Carried_Debit, CST_Carried_Credit FROM CUSTOMERS "
                                                  "WHERE CST_Sequence = ?")
                                       + db.dialect().rowLockClause(),
                                   {qlonglong(customer)});
            if (!q.next())
                return;
            carriedDebit = Money::fromVariant(q.value(0));
            carriedCredit = Money::fromVariant(q.value(1));
        }
        Money debit, credit;
        {
            QSqlQuery q = db.query(QStringLiteral("SELECT SUM(VCH_Debit), SUM(VCH_Credit) FROM VOUCHERS "
                                                  "WHERE VCH_Relevant_Type = ? AND VCH_Relevant_ID = ?"),
                                   {kCustomer, qlonglong(customer)});
            if (q.next()) {
                debit = Money::fromVariant(q.value(0));
                credit = Money::fromVariant(q.value(1));
            }
        }
        const Ordering_Trend trend = Get_Ordering_Trend(db, customer);
        db.execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Total_Debit = ?, CST_Total_Credit = ?, CST_Last_Action_Date = ?, "
                                  "CST_Avg_Ordering_Trend = ?, CST_Live_Status = 0 WHERE CST_Sequence = ?"),
                   {(carriedDebit + debit).toVariant(), (carriedCredit + credit).toVariant(),
                    db.dialect().bindDate(trend.Last_Date), trend.Interval, qlonglong(customer)});
        tx.commit();
        written = true;
    } catch (const DbError& e) {
        // The server rolled the caller's whole transaction back: the caller runs its save again.
        if (Sql::conflict(e))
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
    // One statement in one transaction: the figures of every customer change together, and
    // the engine walks the orders once per customer through its customer index.
    const QString orders = kTrendOrders.arg(QStringLiteral("CUSTOMERS.CST_Sequence"));
    TransactionScope tx(db);
    db.execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Last_Action_Date = COALESCE((SELECT %1%3), ?), "
                              "CST_Avg_Ordering_Trend = COALESCE((SELECT %2%3), 0)")
                   .arg(kLastDateColumn, intervalColumn(db.dialect()), orders),
               {db.dialect().bindDate(Ordering_Trend().Last_Date)});
    tx.commit();
}

// ---- The recovery pass -------------------------------------------------------------------------

void Books::Update_Customer_Totals(Database& db, long customer)
{
    ModuleAccounting::Update_Customer_Totals(db, m_env, customer);
}

} // namespace ModuleAccounting
