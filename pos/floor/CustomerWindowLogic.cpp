/*
 * Carries out the customer window's choices on calls, orders and tables. Set_Form_Parameters comes
 * first: it sets the mode and the node that later methods read, the node being a call for some of
 * them and an order for others. Link_Call and Assign_Order change rows without a transaction of
 * their own, so the methods that use them open one and commit afterwards. New orders come from
 * DineInLogic for a table and from ModuleTavlo otherwise, and their keys are kept in members for
 * the window to read.
 */
#include "CustomerWindowLogic.h"

#include "Database.h"
#include "DineInLogic.h"
#include "ModuleOrderHandler.h"
#include "TavloContext.h"
#include "Texts.h"

#include <QSqlQuery>
#include <cmath>

// Prices and new orders take their time from m_now, which Set_Clock can replace.
CustomerWindowLogic::CustomerWindowLogic(TavloContext& ctx) : m_ctx(ctx), m_now([] { return QDateTime::currentDateTime(); })
{
}

void CustomerWindowLogic::Hook() const
{
    if (Statement_Hook)
        Statement_Hook();
}

void CustomerWindowLogic::Set_Form_Parameters(int mode, qint32 node, int callIndex, const QString& tableCode,
                                              const QString& callerNumber, const QString& deliveryAddress,
                                              qint32 callOrder)
{
    m_mode = mode;
    // Both modes start equal, so Restore_Mode changes nothing when New_Pressed was not called.
    m_keptMode = mode;
    m_node = node;
    m_callIndex = callIndex;
    m_tableCode = tableCode;
    // Values that do not belong to the mode are cleared, so binding again in another mode leaves
    // no number, address or order of an earlier call behind.
    m_number = (mode == Unknown_Number || mode == Common_Number) ? callerNumber : QString();
    m_address = mode == Unknown_Number ? deliveryAddress : QString();
    m_callOrder = mode == Unknown_Number ? callOrder : 0;
    m_owner = -1;
    if (mode == Unknown_Number) {
        const QVariant v = m_ctx.db().scalar(QStringLiteral("SELECT CLI_Customer_Sequence FROM CLIDATA "
                                                            "WHERE CLI_Phone_Number = ? ORDER BY CLI_Customer_Sequence, "
                                                            "CLI_Sub_Sequence"),
                                             {m_number});
        // A number held by several customers gives the one with the lowest key, by the query's
        // order; -1 stands for no owner.
        m_owner = v.isValid() ? v.toInt() : -1;
    }
}

void CustomerWindowLogic::New_Pressed(const QString& tag)
{
    // Restore_Mode has to come before another press, or the working mode itself becomes the kept
    // one. An unknown tag leaves the working mode as it is.
    m_keptMode = m_mode;
    if (tag == QLatin1String("AddNewCustomer"))
        m_mode = New_For_Order;
    else if (tag == QLatin1String("CommonNumber"))
        m_mode = New_For_Common;
}

bool CustomerWindowLogic::Link_Known_Owner()
{
    if (m_mode != Unknown_Number)
        return false;
    // Read again: another terminal may have given the number a customer since the window opened.
    const QVariant v = m_ctx.db().scalar(QStringLiteral("SELECT CLI_Customer_Sequence FROM CLIDATA "
                                                        "WHERE CLI_Phone_Number = ? ORDER BY CLI_Customer_Sequence, "
                                                        "CLI_Sub_Sequence"),
                                         {m_number});
    // Without a row now, the owner read by Set_Form_Parameters stays in force.
    if (v.isValid())
        m_owner = v.toInt();
    if (m_owner < 0)
        return false;
    // The node is the call's key in this mode. Only the call row is linked; the customer of its
    // order is not touched here.
    Link_Call_To_Customer(m_node, m_owner);
    return true;
}

// Needs the caller's transaction, since the row lock must last from the read to the commit. Gives
// the call's order key, 0 when the call has no order and -1 when there is no such call.
qint32 CustomerWindowLogic::Link_Call(qint32 call, qint32 customer)
{
    Database& db = m_ctx.db();
    Hook();
    QSqlQuery q = db.query(QStringLiteral("SELECT CAL_Order_Sequence FROM CALLS WHERE CAL_Sequence = ?")
                               + db.dialect().rowLockClause(),
                           {qlonglong(call)});
    if (!q.next())
        return -1;
    const qint32 order = q.value(0).toInt();
    // Ends the read before the update runs on the same connection.
    q.finish();
    Hook();
    db.execute(QStringLiteral("UPDATE CALLS SET CAL_Caller_Customer = ? WHERE CAL_Sequence = ?"),
               {qlonglong(customer), qlonglong(call)});
    return order;
}

qint32 CustomerWindowLogic::Link_Call_To_Customer(qint32 call, qint32 customer)
{
    TransactionScope tx(m_ctx.db());
    const qint32 order = Link_Call(call, customer);
    tx.commit();
    return order;
}

void CustomerWindowLogic::Define_Number(qint32 customer, bool numberOnCard)
{
    if (customer <= 0)
        return;
    // Unlike the other scopes in this class, this one names a lock. It covers the added number,
    // the link and the order, which are committed together or not at all.
    TransactionScope tx(m_ctx.db(), QLatin1String(ModuleTavlo::kRecordsLock));
    if (!numberOnCard) {
        Hook();
        ModuleTavlo::Add_Customer_Phone(m_ctx, customer, m_number);
    }
    Link_Call(m_node, customer);
    // The order is the one bound when the window opened, not the one Link_Call returns; 0 means
    // that the call came without an order.
    if (m_callOrder > 0)
        Assign_Order(m_callOrder, customer);
    tx.commit();
}

void CustomerWindowLogic::Assign_To_Call_Order(qint32 customer)
{
    if (customer <= 0)
        return;
    TransactionScope tx(m_ctx.db());
    // The order comes from the locked call row, so one that the call got after the window opened
    // is found too.
    const qint32 order = Link_Call(m_node, customer);
    // A call without an order (0) or without a row (-1) has nothing to give the customer.
    if (order > 0)
        Assign_Order(order, customer);
    tx.commit();
}

void CustomerWindowLogic::Assign_To_Table_Bill(qint32 customer)
{
    if (customer <= 0)
        return;
    // In this mode the node is the order's key, not a call's.
    Assign_Customer_To_Order(m_node, customer);
}

void CustomerWindowLogic::Assign_Customer_To_Order(qint32 order, qint32 customer)
{
    TransactionScope tx(m_ctx.db());
    Assign_Order(order, customer);
    tx.commit();
}

// Runs inside the caller's transaction. A missing customer or order makes it return quietly, so
// the caller still commits its other work, such as the link of the call.
void CustomerWindowLogic::Assign_Order(qint32 order, qint32 customer)
{
    Database& db = m_ctx.db();
    Hook();
    QSqlQuery c = db.query(QStringLiteral("SELECT CST_Discount_Ratio_1, CST_LoyalityId FROM CUSTOMERS WHERE CST_Sequence = ?"),
                           {qlonglong(customer)});
    if (!c.next())
        return;
    const double ratio = c.value(0).toDouble();
    const QString loyalty = c.value(1).toString();
    c.finish();
    // The header's lock first: an order window saving the same bill waits, and then merges
    // the lines written here with its own by identifier.
    Hook();
    // The value read is not used: the statement locks the header and shows that it exists. The
    // lock outlives the query and lasts until the transaction ends.
    if (!db.query(QStringLiteral("SELECT ORH_Sequence FROM ORDERS_H WHERE ORH_Sequence = ?") + db.dialect().rowLockClause(),
                  {qlonglong(order)})
             .next())
        return;
    ModuleOrderHandler::Order_Lines lines;
    Hook();
    ModuleOrderHandler::Load_Order_Lines(m_ctx, order, lines, m_now());
    for (ModuleOrderHandler::Order_Line& line : lines) {
        // The line holds whole percentages, rounded half away from zero: 12.5 becomes 13 and 12.4
        // becomes 12. Clearing the amount lets the ratio replace an earlier discount, and the line
        // must be calculated after both are set.
        line.Discount_Ratio = qint16(std::lround(ratio));
        line.Discount_Amount = Money();
        ModuleOrderHandler::Calculate_Order_Line(line, m_ctx.Profile);
    }
    Hook();
    // The header takes the totals returned by the save rather than a sum of the lines loaded
    // above, because saving merges them with what the order stores.
    const ModuleOrderHandler::Saved_Totals totals = ModuleOrderHandler::Save_Order_Lines(m_ctx, order, lines);
    Hook();
    db.execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Customer = ?, ORH_LoyalityId = ?, ORH_Order_Total = ?, "
                              "ORH_Order_VAT = ?, ORH_Grand_Total = ? WHERE ORH_Sequence = ?"),
               {qlonglong(customer), Texts::bound(loyalty), totals.Net.toVariant(), totals.VAT.toVariant(),
                totals.Grand.toVariant(), qlonglong(order)});
}

void CustomerWindowLogic::Create_Order_For_Choice(int choice, qint32 customer)
{
    if (choice < 0 || choice > 2)
        return;
    // After New_Pressed the working mode is New_For_Order, and only the kept mode still tells that
    // the window was opened for a table.
    const bool table = m_mode == Table_Bill || (m_mode == New_For_Order && m_keptMode == Table_Bill);
    const int type = table ? 1 : 6;
    const QString code = table ? m_tableCode : QString();
    // Choice 0 replaces the customer passed in, so the check for a key above 0 applies to choices
    // 1 and 2 only.
    if (choice == 0)
        customer = table ? ModuleTavlo::Get_Table_Customer(m_ctx, m_tableCode, m_now().date()) : m_ctx.Fast_Sale_Customer;
    else if (customer <= 0)
        return;
    if (table) {
        // Stored on its table with the bill, as the floor expects; a table taken meanwhile
        // gives its open bill.
        const DineInLogic::Opened_Bill bill =
            DineInLogic::Open_Customer_Bill(m_ctx, code, customer, m_now(), [this] { Hook(); });
        // This may be a bill that another terminal opened, not a new one. Order 0 (no such table)
        // becomes -1, the value for no order; the call is 0 because a table bill has none.
        m_createdOrder = bill.Order > 0 ? bill.Order : -1;
        m_createdCall = 0;
        m_defaultLines = bill.Created && bill.Default_Lines_Added;
        return;
    }
    const ModuleTavlo::Manual_Order made = ModuleTavlo::Create_Manual_Order(m_ctx, type, customer, code, m_now());
    m_createdOrder = made.Order;
    m_createdCall = made.Call;
    m_defaultLines = made.Default_Lines_Added;
}

qint32 CustomerWindowLogic::Find_Customer_By_Card(const QString& code)
{
    const QVariant v = m_ctx.db().scalar(
        QStringLiteral("SELECT CST_Sequence FROM CUSTOMERS WHERE CST_LoyalityId = ? ORDER BY CST_Sequence"), {code});
    return v.isValid() ? v.toInt() : -1;
}

void CustomerWindowLogic::Assign_Courier(qint32 employee)
{
    if (employee <= 0)
        return;
    Database& db = m_ctx.db();
    int old = 0;
    qint32 customer = 0;
    {
        TransactionScope tx(db);
        Hook();
        // The row is locked so that the status read here is the very one the update replaces; it
        // is passed on as the old status below.
        QSqlQuery q = db.query(QStringLiteral("SELECT ORH_Status, ORH_Customer FROM ORDERS_H WHERE ORH_Sequence = ?")
                                   + db.dialect().rowLockClause(),
                               {qlonglong(m_node)});
        // Leaves without a commit and sends no message.
        if (!q.next())
            return;
        old = q.value(0).toInt();
        customer = q.value(1).toInt();
        q.finish();
        Hook();
        db.execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Porter_Employee = ?, ORH_Status = 4 WHERE ORH_Sequence = ?"),
                   {qlonglong(employee), qlonglong(m_node)});
        tx.commit();
    }
    // The scope has closed by now, and a failed write has already left by its exception. The new
    // status goes before the old one.
    if (m_ctx.Send_Order_Message)
        m_ctx.Send_Order_Message(m_node, customer, 4, old);
}

CustomerWindowLogic::Opener CustomerWindowLogic::Notify_Target() const
{
    // The mode in force counts: after New_Pressed it is 9 or 10 and gives None, so Restore_Mode
    // must run first if the opener is to be told.
    switch (m_mode) {
    case Unknown_Number:
        return Opener::Define_Number;
    case Update_Customer:
        return Opener::Edit_Customer;
    case Common_Number:
        return Opener::Common_Number;
    case Fast_Sale:
        return Opener::Dine_Out_Order;
    case Table_Bill:
        return Opener::Dine_In_Order;
    default:
        return Opener::None;
    }
}
