/*
 * Turns call-bar events into database writes and tells the window what to do next through small
 * result values; it opens no window itself. A new call reloads the shared list, settles who the
 * caller is, links or creates an order in one transaction, then reloads so that the returned index
 * fits the fresh list. Closing an order window and the periodic check share one path that compares
 * the list before and after a reload. The button choice and the close question are pure functions
 * of their arguments.
 */
#include "CallBarLogic.h"

#include "PlatformPanel.h"

#include "Database.h"
#include "ModuleOrderHandler.h"
#include "ModuleTavloRecords.h"
#include "TavloContext.h"

#include <QSqlQuery>

// Keeps references to the context and the call list, so both must outlive this object. All times
// used here come from the clock passed in.
CallBarLogic::CallBarLogic(TavloContext& ctx, ModuleCalls& calls, std::function<QDateTime()> clock)
    : m_ctx(ctx), m_calls(calls), m_clock(std::move(clock))
{
}

namespace {
int listedIndex(const ModuleCalls& calls, qint32 call)
{
    const int i = calls.Find_Call_Index(call);
    // The empty last slot is no entry.
    return i >= 0 && i < calls.Recent_Calls.size() - 1 ? i : -1;
}
} // namespace

CallBarLogic::New_Call_Result CallBarLogic::New_Call_Arrived(qint32 call)
{
    New_Call_Result result;
    m_calls.Load_Recent_Calls();
    // Nobody logged on: the call is only stored and listed.
    if (m_ctx.Current_Operator.EMP_Sequence != -1 && listedIndex(m_calls, call) >= 0) {
        Database& db = m_ctx.db();
        TransactionScope tx(db);
        // A missing row or a NULL caller reads as 0 and so counts as unknown, like a negative
        // number.
        qint32 caller = db.scalar(QStringLiteral("SELECT CAL_Caller_Customer FROM CALLS WHERE CAL_Sequence = ?"), {call})
                            .toInt();
        // Remembered before the switch, because case 2 may replace the caller and the open-order
        // link below depends on what was stored at first.
        const bool firstSeenUnknown = caller <= 0;
        if (firstSeenUnknown) {
            switch (m_ctx.POS.Call_Definition_Behavior) {
            case 1:
                result.openCustomerWindow = true;
                break;
            // Without a fast-sale account the caller stays unknown, and the call gets no order.
            case 2:
                if (m_ctx.Fast_Sale_Customer > 0) {
                    db.execute(QStringLiteral("UPDATE CALLS SET CAL_Caller_Customer = ? WHERE CAL_Sequence = ?"),
                               {m_ctx.Fast_Sale_Customer, call});
                    caller = m_ctx.Fast_Sale_Customer;
                }
                break;
            default:
                break;
            }
        }
        // A caller still unknown gets no order: it would belong to nobody.
        if (caller > 0) {
            // A call just booked on the fast-sale account skips the link: unknown callers share
            // that account, so its newest open order may belong to someone else. The link is
            // written even when automatic orders are off; that setting only decides whether an
            // order is created and opened.
            qint32 order = firstSeenUnknown ? -1 : Link_Open_Order(call, caller);
            if (m_ctx.POS.Auto_Start_Order) {
                if (order <= 0)
                    order = Create_Call_Order(call);
                result.openOrder = order;
            }
        }
        tx.commit();
        // The writes above may change the list; without them the first load stands.
        m_calls.Load_Recent_Calls();
    }
    // Looked up again because the reload may have moved the call or dropped it from the list.
    result.index = listedIndex(m_calls, call);
    return result;
}

// Example: call 12 of a customer with open order 70 is stored with order 70, and calls below 12 on
// order 70 become further calls. Without an open order, the customer's calls below 12 that have
// order 0 are marked instead. The strict comparison keeps call 12 itself unmarked.
qint32 CallBarLogic::Link_Open_Order(qint32 call, qint32 customer)
{
    Database& db = m_ctx.db();
    const qint32 order = Find_Open_Order(customer);
    if (order > 0) {
        db.execute(QStringLiteral("UPDATE CALLS SET CAL_Order_Sequence = ? WHERE CAL_Sequence = ?"), {order, call});
        db.execute(QStringLiteral("UPDATE CALLS SET CAL_Call_Type = ? WHERE CAL_Order_Sequence = ? AND CAL_Sequence < ?"),
                   {kFurtherCallType, order, call});
    }
    else
        db.execute(QStringLiteral("UPDATE CALLS SET CAL_Call_Type = ? WHERE CAL_Caller_Customer = ? "
                                  "AND CAL_Order_Sequence = 0 AND CAL_Sequence < ?"),
                   {kFurtherCallType, customer, call});
    return order;
}

qint32 CallBarLogic::Find_Open_Order(qint32 customer)
{
    Database& db = m_ctx.db();
    const QDateTime now = m_clock();
    const QVariant today = db.dialect().bindDate(now.date());
    // Minutes since midnight: at 14:30 the limit is 870 - 120 = 750, so an order taken at 12:31
    // counts and one at 12:30 does not. Before 02:00 the limit is negative and every order of
    // today passes, but yesterday's late orders are still excluded by the date.
    const int since = now.time().hour() * 60 + now.time().minute() - kOpenOrderMinutes;
    qint32 found = -1;
    db.forEachRow(QStringLiteral("SELECT ORH_Sequence, ORH_Order_Hour, ORH_Order_Minute FROM ORDERS_H "
                                 "WHERE ORH_Customer = ? AND ORH_Status < 4 AND ORH_Action_Date = ? "
                                 "AND ORH_Target_Date = ? ORDER BY ORH_Sequence DESC"),
                  {customer, today, today}, [&](const QSqlQuery& q) {
                      // Rows come newest first, so the first one inside the limit is kept and the
                      // rest are passed over.
                      if (found < 0 && q.value(1).toInt() * 60 + q.value(2).toInt() > since)
                          found = q.value(0).toInt();
                  });
    return found;
}

qint32 CallBarLogic::Create_Call_Order(qint32 call)
{
    Database& db = m_ctx.db();
    const QVariant found = db.scalar(QStringLiteral("SELECT CAL_Caller_Customer FROM CALLS WHERE CAL_Sequence = ?"), {call});
    if (!found.isValid())
        return -1;
    const qint32 caller = found.toInt();
    // Read once, so that date, hour and minute belong to the same moment even around midnight.
    const QDateTime now = m_clock();
    // Header and link are committed together, so no order is left without its call.
    // New_Call_Arrived calls this inside its own transaction scope.
    TransactionScope tx(db);
    const qint32 order = ModuleOrderHandler::Create_Order_Header(m_ctx, caller, now.date(), now.time().hour(),
                                                                 now.time().minute(), 0,
                                                                 QLatin1String(ModuleOrderHandler::kFastSaleOrDineOut),
                                                                 now.date())
                             .Sequence;
    if (order > 0)
        db.execute(QStringLiteral("UPDATE CALLS SET CAL_Order_Sequence = ? WHERE CAL_Sequence = ?"), {order, call});
    tx.commit();
    return order;
}

// Changes only the stored type; the row and its order stay, and the list in memory is unchanged
// until the next load.
void CallBarLogic::Remove_Call(qint32 call)
{
    m_ctx.db().execute(QStringLiteral("UPDATE CALLS SET CAL_Call_Type = ? WHERE CAL_Sequence = ?"),
                       {kRemovedCallType, call});
}

int CallBarLogic::Order_Window_Closed()
{
    // The sequences are copied first because the load replaces the list. With 31, 30, 28 before
    // and 31, 28 after, the result is 1, an index into the old list. If several cards left, only
    // the first is reported.
    QList<qint32> before;
    for (int i = 0; i < m_calls.Recent_Calls.size() - 1; ++i)
        before << m_calls.Recent_Calls.at(i).callSequence;
    m_calls.Load_Recent_Calls();
    for (int i = 0; i < before.size(); ++i)
        if (listedIndex(m_calls, before.at(i)) < 0)
            return i;
    return -1;
}

std::optional<int> CallBarLogic::Follow_Stored_Orders()
{
    // nullopt means nothing was reloaded, while -1 means the list was reloaded and no card left;
    // callers must keep the two apart.
    if (!m_calls.Listed_Orders_Changed())
        return std::nullopt;
    return Order_Window_Closed();
}

CallBarLogic::Hot_Sale_Result CallBarLogic::Hot_Sale()
{
    Hot_Sale_Result r;
    if (m_ctx.POS.Fast_Sale_Customer_Selection) {
        r.chooseCustomer = true;
        return r;
    }
    ModuleTavlo::Create_Manual_Order(m_ctx, 6, m_ctx.Fast_Sale_Customer, QString(), m_clock());
    // Create_Manual_Order leaves its results in the context, so they are read at once, before
    // another manual order replaces them.
    r.order = m_ctx.Manual_Created_Order;
    r.call = m_ctx.Manual_Created_Call;
    return r;
}

QList<int> CallBarLogic::Action_Buttons(const TavloContext& ctx, const Recent_Call_Record* entry, bool platformPanel)
{
    QList<int> shown;
    if (!entry)
        return shown;
    const Recent_Call_Record& e = *entry;
    if (e.callerCustomer <= 0)
        return {7, 8};
    bool common = e.callType == 0 && ctx.POS.Common_Numbers_Enabled && e.callSequence > 0;
    bool edit = e.customerRecordType == 0;
    bool saveNumber = false;
    QList<int> rest;
    if (e.orderSequence <= 0)
        rest << 5 << 8;
    else {
        // A phone call booked on the fast-sale account offers 7 in place of 3 and 4.
        if (e.callType == 0 && e.callerCustomer == ctx.Fast_Sale_Customer) {
            saveNumber = true;
            common = edit = false;
        }
        rest << 6;
        if (platformPanel && e.orderStatus < 2 && e.callType == 3)
            rest << 9;
        // Needs status 2 to 7, an unpaid rest and the operator's right to collect; button 9 needs
        // a status below 2, so the two never appear together.
        if (e.orderStatus >= 2 && e.orderStatus < 8 && e.grandTotal - e.totalCollected > Money()
            && ctx.Current_Operator.May_Collect)
            rest << 11;
    }
    if (common)
        shown << 3;
    if (edit)
        shown << 4;
    shown << rest;
    if (saveNumber)
        shown << 7;
    // Button 7 is appended after the rest, so 6, 11, 7 has to become 6, 7, 11.
    std::sort(shown.begin(), shown.end());
    return shown;
}

CallBarLogic::Confirm_Result CallBarLogic::Confirm_Platform_Order(qint32 order,
                                                                 const std::function<int(const QString&, int)>& send)
{
    Database& db = m_ctx.db();
    QSqlQuery q = db.query(QStringLiteral("SELECT ORH_Status, ORH_ysOrderId FROM ORDERS_H WHERE ORH_Sequence = ?"), {order});
    if (!q.next() || q.value(0).toInt() >= 2)
        return Confirm_Result::Nothing_To_Do;
    const QString platformId = q.value(1).toString().trimmed();
    // The id is copied out first; the query is then released so that it does not stay open while
    // send waits for its answer.
    q.finish();
    // Without a send function the answer counts as 0, and the order is not written.
    const int sent = send ? send(platformId, 2) : 0;
    if (sent == PlatformPanel::kNoAnswer)
        return Confirm_Result::Unanswered;
    if (sent != 1)
        return Confirm_Result::Not_Confirmed;
    // The status is tested again in the statement because another program may have moved the order
    // on while send was waiting; a later status is not set back.
    db.execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 2 WHERE ORH_Sequence = ? AND ORH_Status < 2"), {order});
    return Confirm_Result::Confirmed;
}

std::optional<QString> CallBarLogic::Close_Question(bool hostLinked, bool platformConnected)
{
    if (!hostLinked && !platformConnected)
        return std::nullopt;
    QString services;
    if (hostLinked)
        services += QStringLiteral("Ordolin Caller Id Sistemi ");
    if (hostLinked && platformConnected)
        services += QStringLiteral("ve ");
    if (platformConnected)
        services += QStringLiteral("YemekSepeti entegrasyonu ");
    // Turns "servis" into the plural "servisler" when both services are named.
    const QString suffix = hostLinked && platformConnected ? QStringLiteral("ler") : QString();
    return services + QStringLiteral("bağlı ve çalışır durumda \r\n\r\nProgramı kapatmanız durumunda bu servis") + suffix
           + QStringLiteral(" de durdurulacaktır.\r\n\r\nProgramı kapatmak istiyor musunuz?");
}
