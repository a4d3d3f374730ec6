/*
 * Posts an order to the books: a journal voucher for the sale and its payments, and a stock fiche
 * for the goods. Post_Order reads the order's status and old numbers, has Post_Order_Vouchers and
 * Create_Order_Stock_Fiche remove the earlier postings and, for a delivered order, write new ones,
 * and stores the resulting numbers in the order header. Environment carries the settings and the
 * warehouse cache, so the procedures need no context object. The voucher has to come first, since
 * the fiche copies its number from the header.
 */
#include "TavloAccounting.h"

#include "CustomerTotals.h"
#include "Database.h"
#include "JournalVoucher.h"
#include "ModuleSequencer.h"
#include "Money.h"
#include "RowBatch.h"
#include "TavloContext.h"

#include <QSqlQuery>

namespace TavloAccounting {

namespace {

constexpr int kPayTypes = 9;

// Inside an open transaction the caller's save owns it; alone, a procedure is one transaction.
void inTransaction(Database& db, const std::function<void()>& body)
{
    // Post_Order relies on this: the procedures it calls join its transaction, so voucher, fiche
    // and header numbers are kept or dropped together.
    if (db.inTransaction())
        body();
    else
        db.runTransaction(body);
}

void step(const Environment& env)
{
    // The hook is optional. It runs ahead of the statement that follows, so an exception from it
    // stops the work before that statement.
    if (env.Statement_Hook)
        env.Statement_Hook();
}

} // namespace

Environment Environment_Of(const TavloContext& ctx)
{
    Environment env;
    // Only the address is kept: the context must outlive the environment, and a later
    // Load_Warehouses into that cache is seen through it.
    env.Warehouses_Cache = &ctx.Courier_Warehouses;
    for (int i = 0; i < kPayTypes; ++i)
        env.Pay_Type_Names[size_t(i)] = ctx.POS.Pay_Type_List[size_t(i)].Name;
    env.Porter_Debit_Dine_Out = ctx.POS.Porter_Debit_Dine_Out;
    env.Porter_Debit_Dine_In = ctx.POS.Porter_Debit_Dine_In;
    return env;
}

void Load_Warehouses(Database* db, Warehouses& cache)
{
    // Cleared before the check, so a closed database leaves an empty cache rather than old rows,
    // and Courier_Warehouse then answers 1.
    cache.clear();
    if (!db || !db->qdb().isOpen())
        return;
    // The order matters when an employee has several warehouses: Courier_Warehouse takes the first
    // match, hence the lowest number.
    db->forEachRow(QStringLiteral("SELECT WRH_Sequence, WRH_Description, WRH_Associated_Employee FROM WAREHOUSES "
                                  "ORDER BY WRH_Sequence"),
                   {}, [&cache](const QSqlQuery& q) {
                       cache.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toInt()});
                   });
}

qint32 Courier_Warehouse(const Warehouses& cache, qint32 employee)
{
    // Zero is compared like other numbers: employee 0 matches the first warehouse whose column
    // holds 0 or NULL.
    for (const Warehouse_Record& w : cache)
        if (w.WRH_Associated_Employee == employee)
            return w.WRH_Sequence;
    return 1;
}

qint32 Collecting_Employee(const Environment& env, int orderType, qint32 courier)
{
    bool toCourier = false;
    // Type 1 follows the dine-in setting, 0 and 2 to 6 the dine-out one. Other types, negative
    // ones included, give 0 whatever the settings say.
    if (orderType == 1)
        toCourier = env.Porter_Debit_Dine_In;
    else if (orderType == 0 || (orderType >= 2 && orderType <= 6))
        toCourier = env.Porter_Debit_Dine_Out;
    return toCourier ? courier : 0;
}

qint32 Post_Order_Vouchers(Database& db, const Environment& env, qint32 order, qint32 existingVoucher, quint8 status)
{
    qint32 result = existingVoucher;
    inTransaction(db, [&] {
        result = existingVoucher;
        const bool deleted = existingVoucher != 0;
        // The old voucher goes whatever the new status is, so an order that is no longer delivered
        // ends up without one.
        if (deleted) {
            step(env);
            db.execute(QStringLiteral("DELETE FROM VOUCHERS WHERE VCH_Sequence = ?"), {existingVoucher});
        }
        step(env);
        QSqlQuery h = db.query(QStringLiteral("SELECT ORH_Customer, ORH_Type, ORH_Action_Date, ORH_Order_VAT, "
                                              "ORH_Grand_Total, ORH_Toll_Collected, ORH_Porter_Employee, "
                                              "ORH_Voucher_Sequence FROM ORDERS_H WHERE ORH_Sequence = ?"),
                               {order});
        if (!h.next())
            return;
        const qint32 customer = h.value(0).toInt();
        const int orderType = h.value(1).toInt();
        const QVariant day = JournalVoucher::Same_Date(db, h.value(2));
        const Money vat = Money::fromVariant(h.value(3));
        const Money grand = Money::fromVariant(h.value(4));
        const bool collected = SqlDialect::readBool(h.value(5));
        const qint32 courier = h.value(6).toInt();
        const qint32 stored = h.value(7).toInt();
        // Ends the read so that no open cursor stands in the way of the writes below; the values
        // were copied out above.
        h.finish();

        if (status == kDelivered) {
            // The number in the header is used again, so a reposted order keeps its voucher
            // number; below 1 a new one is drawn. For another status existingVoucher is returned
            // although its rows are gone, so Post_Order keeps the number in the header for a later
            // delivery.
            result = stored;
            if (result < 1) {
                step(env);
                result = qint32(ModuleSequencer::Get_Sequence(db, QStringLiteral("VCH_Sequence")));
            }
            step(env);
            // Rows left under the number (another order's, a half-removed voucher) are not
            // overwritten.
            if (!db.exists(QStringLiteral("SELECT 1 FROM VOUCHERS WHERE VCH_Sequence = ?"), {result})) {
                std::vector<JournalVoucher::Sold_Line> sold;
                step(env);
                db.forEachRow(QStringLiteral("SELECT ORD_Item_Sequence, ORD_Total_Price, ORD_Total_VAT FROM ORDERS_D "
                                             "WHERE ORD_Sequence = ? ORDER BY ORD_Sub_Sequence"),
                              {order}, [&](const QSqlQuery& d) {
                                  sold.push_back({d.value(0).toInt(), Money::fromVariant(d.value(1)),
                                                  Money::fromVariant(d.value(2))});
                              });
                std::vector<JournalVoucher::Line> lines = JournalVoucher::Order_Delivery_Lines(customer, grand, vat, sold);
                if (collected) {
                    // The amounts are the order's own payments, whichever window or terminal
                    // took them, so the voucher balances; the 120 credit is their sum.
                    std::array<Money, kPayTypes> paid{};
                    step(env);
                    db.forEachRow(QStringLiteral("SELECT OPY_PayType, OPY_Payment FROM OPAYMENTS "
                                                 "WHERE OPY_Order_Sequence = ?"),
                                  {order}, [&paid](const QSqlQuery& p) {
                                      const int type = p.value(0).toInt();
                                      // A type outside 0 to 8 is skipped, as it would index past
                                      // the array. Payments of one type are summed: 10 and 5 of
                                      // type 0 make one line of 15.
                                      if (type >= 0 && type < kPayTypes)
                                          paid[size_t(type)] += Money::fromVariant(p.value(1));
                                  });
                    Money total;
                    std::vector<JournalVoucher::Line> cash;
                    const qint32 employee = Collecting_Employee(env, orderType, courier);
                    for (int type = 0; type < kPayTypes; ++type) {
                        const Money amount = paid[size_t(type)];
                        // Skipping a type here leaves it out of the total and of the payment lines
                        // alike, which keeps the two equal.
                        if (amount <= Money())
                            continue;
                        total += amount;
                        cash.push_back(JournalVoucher::Order_Payment_Line(
                            QStringLiteral("330"), order, type, env.Pay_Type_Names[size_t(type)], amount, employee));
                    }
                    // The customer lines need the finished total but stand ahead of the payment
                    // lines, which is why those wait in cash.
                    for (JournalVoucher::Line& l : JournalVoucher::Customer_Credit_Lines(
                             customer, total, paid[size_t(JournalVoucher::kDiscountPayType)]))
                        lines.push_back(std::move(l));
                    lines.insert(lines.end(), cash.begin(), cash.end());
                }
                JournalVoucher::Write(db, {result, day, QStringLiteral("ORDER_REALIZATION"), QStringLiteral("ORDERS"), order},
                                      lines, env.Statement_Hook);
            }
        }
        // Runs after a removal as well as after a posting, as the last step of the same
        // transaction, so it sees the rows as they now stand.
        if (deleted || status == kDelivered)
            Update_Customer_Totals(db, env, customer);
    });
    return result;
}

qint32 Create_Order_Stock_Fiche(Database& db, const Environment& env, qint32 order, qint32 existingFiche,
                                quint8 status)
{
    qint32 result = existingFiche;
    inTransaction(db, [&] {
        result = existingFiche;
        // Both tables must be cleared: lines left behind would share the number with the ones
        // written later.
        auto removeFiche = [&](qint32 fiche) {
            step(env);
            db.execute(QStringLiteral("DELETE FROM STOCKS_H WHERE STH_Sequence = ?"), {fiche});
            step(env);
            db.execute(QStringLiteral("DELETE FROM STOCKS_D WHERE STD_Sequence = ?"), {fiche});
        };
        // Ahead of the status test, as with the voucher; for an undelivered order the number is
        // still returned.
        if (existingFiche > 0)
            removeFiche(existingFiche);
        if (status != kDelivered)
            return;

        // Filled by position in the row callback, so a member added or moved here must be matched
        // there. The voucher is fourth in the struct but column 7 in the query.
        struct Header {
            qint32 courier = 0, fiche = 0, customer = 0, voucher = 0;
            QVariant day;
            Money net, vat, grand;
        } head;
        // Twelve values are bound per row; the operand -1 and the mirror flag 0 are fixed in the
        // text. Rows added below must keep this column order.
        RowBatch lines(QStringLiteral("INSERT INTO STOCKS_D (STD_Sequence, STD_Sub_Sequence, STD_Item_Sequence, "
                                      "STD_Item_Code, STD_Quantity, STD_Unit_Price, STD_VAT_Ratio, STD_VAT_Included, "
                                      "STD_Total_VAT, STD_Total_Price, STD_Unique_Identifier, STD_Operand, "
                                      "STD_WareHouse, STD_IsMirror)"),
                       QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, -1, ?, 0)"));
        // The line values wait for the fiche key and the warehouse, known after the first row.
        std::vector<QVariantList> orderLines;
        step(env);
        // One join serves header and lines: the header columns repeat on each row and are taken
        // from the first. An order without lines yields no row at all.
        db.forEachRow(QStringLiteral("SELECT ORH_Porter_Employee, ORH_Stock_Fiche, ORH_Customer, ORH_Action_Date, "
                                     "ORH_Order_Total, ORH_Order_VAT, ORH_Grand_Total, ORH_Voucher_Sequence, "
                                     "ORD_Item_Sequence, ORD_Item_Code, ORD_Qty_6, ORD_Unit_Price, ORD_VAT_Ratio, "
                                     "ORD_VAT_Included, ORD_Total_VAT, ORD_Total_Price, ORD_Unique_Identifier "
                                     "FROM ORDERS_H, ORDERS_D WHERE ORDERS_H.ORH_Sequence = ORDERS_D.ORD_Sequence "
                                     "AND ORDERS_H.ORH_Sequence = ? ORDER BY ORDERS_D.ORD_Sub_Sequence"),
                      {order}, [&](const QSqlQuery& q) {
                          if (orderLines.empty())
                              head = {q.value(0).toInt(),
                                      q.value(1).toInt(),
                                      q.value(2).toInt(),
                                      q.value(7).toInt(),
                                      JournalVoucher::Same_Date(db, q.value(3)),
                                      Money::fromVariant(q.value(4)),
                                      Money::fromVariant(q.value(5)),
                                      Money::fromVariant(q.value(6))};
                          orderLines.push_back({q.value(8).toInt(), q.value(9).toString(), q.value(10).toDouble(),
                                                Money::fromVariant(q.value(11)).toVariant(), q.value(12).toDouble(),
                                                SqlDialect::bindBool(SqlDialect::readBool(q.value(13))),
                                                Money::fromVariant(q.value(14)).toVariant(),
                                                Money::fromVariant(q.value(15)).toVariant(), q.value(16).toInt()});
                      });
        // No lines means no fiche, and the 0 ends up in the header through Post_Order.
        if (orderLines.empty()) {
            result = 0;
            return;
        }
        // Without a cache an empty list is searched, which gives warehouse 1.
        const qint32 warehouse =
            Courier_Warehouse(env.Warehouses_Cache ? *env.Warehouses_Cache : Warehouses(), head.courier);
        result = head.fiche;
        // With existingFiche 40, a header holding 40 reuses it, its rows already removed above; a
        // header holding 41 has 41 cleared first; a header holding 0 draws a new number.
        if (result < 1) {
            step(env);
            result = qint32(ModuleSequencer::Get_Sequence(db, QStringLiteral("STH_Sequence")));
        } else if (result != existingFiche) {
            // The header's fiche is this order's: rows of an earlier posting under its number
            // would block the new ones.
            removeFiche(result);
        }
        step(env);
        // The order total goes in as the net amount. The goods leave from the courier's warehouse,
        // so it is the outlet and the inlet is 0.
        db.execute(QStringLiteral("INSERT INTO STOCKS_H (STH_Sequence, STH_Type, STH_WayBill_Number, STH_Invoice_Number, "
                                  "STH_Account, STH_Action_Date, STH_Total_Net, STH_Total_VAT, STH_Grand_Total, "
                                  "STH_Porter_Employee, STH_Voucher_Sequence, STH_Source_Order, STH_Inlet_WareHouse, "
                                  "STH_Outlet_WareHouse) VALUES (?, 0, '', '', ?, ?, ?, ?, ?, ?, ?, ?, 0, ?)"),
                   {result, head.customer, head.day, head.net.toVariant(), head.vat.toVariant(), head.grand.toVariant(),
                    head.courier, head.voucher, order, warehouse});
        // One counter for both kinds of row: three order lines take 1 to 3 and the first option
        // row gets 4, so the numbers stay unique within the fiche.
        int sub = 0;
        for (const QVariantList& l : orderLines)
            lines.add(QVariantList{result, ++sub} + l + QVariantList{warehouse});
        // One unit of the linked item per chosen option, whatever the line's quantity: stock
        // figures already booked rely on it.
        step(env);
        db.forEachRow(QStringLiteral("SELECT ITM_Sequence, ITM_User_Code, ITM_Price_Rank_1, ITM_VAT_Ratio, "
                                     "ITM_VAT_Included FROM OPROPERTIES, ITEMS "
                                     "WHERE OPROPERTIES.OPR_Stock_Link = ITEMS.ITM_Sequence "
                                     "AND OPROPERTIES.OPR_Order_Sequence = ? AND OPROPERTIES.OPR_Stock_Link > 0 "
                                     "ORDER BY OPROPERTIES.OPR_OrdLine_Sequence, OPROPERTIES.OPR_Sub_Sequence"),
                      {order}, [&](const QSqlQuery& o) {
                          // Option rows carry zero totals, so the line totals of the fiche remain
                          // those of the order lines.
                          lines.add({result, ++sub, o.value(0).toInt(), o.value(1).toString(), 1.0,
                                     Money::fromVariant(o.value(2)).toVariant(), o.value(3).toDouble(),
                                     SqlDialect::bindBool(SqlDialect::readBool(o.value(4))), Money().toVariant(),
                                     Money().toVariant(), 0, warehouse});
                      });
        lines.write(db, env.Statement_Hook);
    });
    return result;
}

void Update_Customer_Totals(Database& db, const Environment& env, qint32 customer)
{
    CustomerTotals::Update_Customer_Totals(db, customer, env.Statement_Hook);
}

Posted Post_Order(Database& db, const Environment& env, qint32 order)
{
    Posted posted;
    inTransaction(db, [&] {
        // An order that is not found leaves this, the default Posted, as the answer.
        posted = {};
        step(env);
        QSqlQuery h = db.query(QStringLiteral("SELECT ORH_Status, ORH_Voucher_Sequence, ORH_Stock_Fiche FROM ORDERS_H "
                                              "WHERE ORH_Sequence = ?"),
                               {order});
        if (!h.next())
            return;
        const auto status = quint8(h.value(0).toInt());
        const qint32 voucher = h.value(1).toInt();
        const qint32 fiche = h.value(2).toInt();
        h.finish();
        posted.Voucher = Post_Order_Vouchers(db, env, order, voucher, status);
        // The fiche carries the voucher number, so the header holds it first.
        step(env);
        db.execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Voucher_Sequence = ? WHERE ORH_Sequence = ?"),
                   {posted.Voucher, order});
        posted.Fiche = Create_Order_Stock_Fiche(db, env, order, fiche, status);
        step(env);
        // Stored last because a new number is known only once the fiche is created.
        db.execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Stock_Fiche = ? WHERE ORH_Sequence = ?"), {posted.Fiche, order});
    });
    return posted;
}

} // namespace TavloAccounting
