/*
 * Sends orders to the web ordering service and writes the outcome back to ORDERS_H.
 * OperasteRequestOrder drives one queue entry: Get_Order_Record builds the header request, the
 * reply is graded, Send_Order_Details sends the lines one by one, and Set_Order_State stores the
 * result. Read_Ahead may load a batch of orders beforehand; orderRow and detailRequests use up
 * that store and query the database when an order is not in it. m_read carries the customer and
 * courier names from building the request to the sent list, so it belongs to the last order built.
 * Trace_Unsended_Datas separately warns about orders left waiting.
 */
#include "ZestroOrders.h"

#include "Database.h"
#include "DbError.h"
#include "ModuleGeneral.h"
#include "ModuleZestro.h"
#include "Money.h"
#include "ZestroDetailRequests.h"
#include "ZestroUploadedLines.h"
#include "ZestroWire.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <algorithm>
#include <array>
#include <vector>

using ZestroWire::Exclude_Special_Characters;
using ZestroWire::Append_Field;
using ZestroWire::Field;

namespace {

// The length limit applies after the special characters are handled, so it counts the characters
// that are really sent. A negative limit means no limit.
QString cleaned(const QVariant& value, int firstCharacters = -1)
{
    const QString text = Exclude_Special_Characters(value.toString());
    return firstCharacters < 0 ? text : text.left(firstCharacters);
}

// A coordinate as text with a point; "0.00" when the column is empty.
QString coordinate(const QVariant& value)
{
    if (value.isNull() || value.toString().trimmed().isEmpty())
        return QStringLiteral("0.00");
    // Up to 15 significant digits and no padding, so 41.25 goes out as "41.25" and 41 as "41".
    return cleaned(QString::number(value.toDouble(), 'g', 15).replace(u',', u'.'));
}

QString twoDecimals(const QVariant& value)
{
    return ZestroOrders::Two_Decimals(Money::fromVariant(value));
}

// The order with its customer, courier, region and first call; a WHERE clause follows.
const QString kOrderQuery = QStringLiteral(
    "SELECT ORH_Sequence, ORH_Common_Sequence, ORH_Status, ORH_Porter_Employee, ORH_Customer, "
    "CST_Subscriber_Code, CST_Name, ORH_Action_Date, ORH_Order_Hour, ORH_Order_Minute, "
    "ORH_Target_Date, ORH_Target_Hour, ORH_Target_Minute, ORH_Delivery_Date, ORH_Delivery_Hour, "
    "ORH_Delivery_Minute, ORH_Delivery_Address, ORH_Address_Description, RGN_Code, RGN_Description, "
    "ORH_Grand_Total, ORH_PayMethod, ORH_Toll_Collected, ORH_Total_Collected, ORH_WayBill_Number, "
    "ORH_Invoice_Number, CST_Total_Debit, CST_Total_Credit, ORH_Note, ORH_Cancel_Reason, "
    "ORH_Note_Complaint, ORH_Lat, ORH_Lon, CST_Discount_Ratio_1, CAL_Telekom_ID, EMP_Sequence, EMP_LiveID, "
    "EMP_Name "
    "FROM ORDERS_H INNER JOIN CUSTOMERS ON CUSTOMERS.CST_Sequence = ORDERS_H.ORH_Customer "
    "LEFT OUTER JOIN EMPLOYEES ON EMPLOYEES.EMP_Sequence = ORDERS_H.ORH_Porter_Employee "
    "LEFT OUTER JOIN REGIONS ON REGIONS.RGN_Code = CUSTOMERS.CST_Region_Code "
    "LEFT OUTER JOIN CALLS ON CALLS.CAL_Order_Sequence = ORDERS_H.ORH_Sequence ");

// Copies the current row, because the query's values are gone once it moves on. The positions stay
// those of the SELECT in kOrderQuery, which Get_Order_Record reads by number.
std::vector<QVariant> rowValues(const QSqlQuery& q)
{
    const int columns = q.record().count();
    std::vector<QVariant> row;
    row.reserve(size_t(columns));
    for (int i = 0; i < columns; ++i)
        row.push_back(q.value(i));
    return row;
}

} // namespace

ZestroOrders::ZestroOrders(Environment env)
    : m_env(std::move(env))
{
}

QString ZestroOrders::Format_Service_Date(const QDate& date)
{
    // An invalid date gives an empty text, so a time built from it starts with the space that
    // follows the date.
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// Picks the most telling text there is: with no reply, the transport's last failure; otherwise
// what the service said; and when it said nothing, the start of the raw reply.
QString ZestroOrders::Refusal_Text(const QString& reply, const QString& said) const
{
    if (reply.isEmpty()) {
        const QString why = m_env.lastFailure ? m_env.lastFailure() : QString();
        return QStringLiteral("Web sipariş servisinden yanıt alınamadı") + (why.isEmpty() ? QString() : QStringLiteral(": ") + why);
    }
    if (!said.trimmed().isEmpty())
        return said;
    // A short piece of what came, without control characters; a password it echoed is masked.
    QString shown = ZestroWire::Masked_For_Log(reply.left(60));
    for (QChar& c : shown)
        if (!c.isPrint())
            c = u'?';
    return QStringLiteral("Web sipariş servisinin yanıtı bir kabul değil: ") + shown;
}

QString ZestroOrders::Two_Decimals(const Money& value)
{
    return ZestroDetailRequests::Two_Decimals(value);
}

qint64 ZestroOrders::Wire_Order_Id(qint64 sequence, qint64 commonSequence)
{
    return ZestroDetailRequests::Wire_Order_Id(sequence, commonSequence);
}

void ZestroOrders::log(const QString& place, const QString& text) const
{
    if (m_env.log)
        m_env.log(place, 0, text);
}

// Answers true only for an order with a courier whose service account number is above 0. Database
// errors are logged and count as no.
bool ZestroOrders::Is_Suitable_For_Send(qint32 order)
{
    try {
        const QVariant courierValue
            = m_env.db->scalar(QStringLiteral("SELECT ORH_Porter_Employee FROM ORDERS_H WHERE ORH_Sequence = ?"), {order});
        // An order that is not there ends here without an entry in the error list; the entries
        // below are for orders that exist.
        if (!courierValue.isValid())
            return false;
        const qint32 courier = courierValue.toInt();
        if (courier <= 0) {
            // In mass dispatch mode a missing courier is passed over silently; a courier without
            // an account is still listed below.
            if (!m_env.massDispatchMode && m_env.setErrorList)
                m_env.setErrorList(QStringLiteral("E.1202-Sipariş kaydında teslimatçı bilgisi yok. ORD_Seq=")
                                   + QString::number(order) + QStringLiteral(" Sipariş Yönlendirilemedi..."));
            return false;
        }
        QString name;
        if (ModuleZestro::Get_Employee_Service_Account(*m_env.db, courier, &name) > 0)
            return true;
        if (m_env.setErrorList)
            m_env.setErrorList(QStringLiteral("E.1203-(") + name
                               + QStringLiteral(") Bu teslimatçı için Zestro servis hesabı kayıtlı değil. ORD_Seq=")
                               + QString::number(order));
    } catch (const DbError& e) {
        log(QStringLiteral("Is_Suitable_For_Send()"), e.message());
    }
    return false;
}

// Builds the header request: type 3 creates, 4 updates, 5 deletes. An order that is not stored is
// put in the error list and answered with kErrorListed, which the caller must not send. DbError
// passes to the caller.
QString ZestroOrders::Get_Order_Record(qint32 order, int messageType, int tryCount)
{
    // Cleared first, so that a deletion or an early return does not leave the names of the order
    // built before it.
    m_read.reset();
    QString request = messageType == 3 ? QStringLiteral("ORDCRT$$")
                    : messageType == 4 ? QStringLiteral("ORDUPT$$")
                                       : QStringLiteral("ORDDEL$$");
    const QString member = QString::number(ModuleZestro::Service_Accounts().value(0).Sequence);
    // A deletion needs only the two numbers and reads nothing from the database, so it can be
    // built after the order's row is gone.
    if (messageType == 5)
        return request + Field(QStringLiteral("sx_orh_member_sequence"), member)
               + Field(QStringLiteral("sx_orh_sequence"), QString::number(order));

    Database& db = *m_env.db;
    const std::vector<QVariant> row = orderRow(order);
    if (row.empty()) {
        // Try_Count starts from 0 in this text: a count of 0 is shown as attempt 1.
        if (m_env.setErrorList)
            m_env.setErrorList(QStringLiteral("E.1201-Sipariş Kaydı Mevcut Değil. ORD_Seq=") + QString::number(order)
                               + QStringLiteral(" (Gönderim Denemesi:") + QString::number(tryCount + 1) + u')');
        return kErrorListed;
    }
    const auto value = [&row](int i) { return row[size_t(i)]; };
    const SqlDialect& dialect = db.dialect();
    // Joins a date column and two number columns into one time, padded to two digits: hour 9 and
    // minute 5 give "09:05:00". An empty hour or minute reads as 0.
    const auto serviceTime = [&](int date, int hour, int minute) {
        return Format_Service_Date(dialect.readDate(value(date))) + u' '
               + QStringLiteral("%1:%2:00").arg(value(hour).toInt(), 2, 10, QLatin1Char('0'))
                     .arg(value(minute).toInt(), 2, 10, QLatin1Char('0'));
    };
    const qint64 sequence = value(0).toLongLong();
    const qint64 wireId = Wire_Order_Id(sequence, value(1).toLongLong());
    const int status = value(2).toInt();
    // No such employee: -1, as Get_Employee_Service_Account answers.
    const qint16 courierAccount
        = value(35).isNull() ? qint16(-1)
                             : ModuleZestro::Live_Id_Service_Account(ModuleZestro::Service_Accounts(), value(36).toString());
    // Without an account only the message prefix goes back, with no fields, and m_read stays
    // unset.
    if (courierAccount < 0)
        return request;
    // Kept for the sent list on the screen, so these texts are neither cleaned nor shortened as
    // the request's fields are.
    m_read = Read_Order{order, value(5).toString() + QStringLiteral(" - ") + value(6).toString(), value(37).toString()};

    QString caller = value(34).toString();
    // A number that fits none of the masks is sent as it was stored; an order without a call sends
    // an empty caller.
    if (!value(34).isNull()) {
        QString formatted;
        if (ModuleGeneral::Format_Phone_Number(caller, formatted, m_env.phoneDisplayMask, m_env.phoneValidMasks))
            caller = formatted;
    }
    // The bounds check guards the array of eight names; a number outside 0 to 7 sends an empty
    // name.
    const int payMethod = value(21).toInt();
    const QString payName = payMethod >= 0 && payMethod <= 7 ? m_env.payTypeNames[size_t(payMethod)] : QString();
    // Debit less credit: a debit of 150 and a credit of 120 give 30, and the reverse gives -30.
    const Money balance = Money::fromVariant(value(26)) - Money::fromVariant(value(27));

    // The two order numbers swap roles here: sx_orh_sequence carries the wire number, which may be
    // the service's own, and sx_orh_common_Sequence always carries the local one. A status of 0 or
    // 1 is sent as 2, higher ones as they are. The numbers given to value() are column positions
    // in kOrderQuery.
    const QList<QPair<const char16_t*, QString>> fields = {
        {u"sx_orh_member_sequence", member},
        {u"sx_orh_sequence", QString::number(wireId)},
        {u"sx_orh_common_Sequence", QString::number(sequence)},
        {u"sx_orh_status", QString::number(status < 2 ? 2 : status)},
        {u"sx_orh_porter_employee", QString::number(courierAccount)},
        {u"sx_orh_caller_id", Exclude_Special_Characters(caller)},
        {u"sx_orh_customer", QString::number(value(4).toLongLong())},
        {u"sx_orh_customer_id", cleaned(value(5), 25)},
        {u"sx_orh_customer_name", cleaned(value(6), 50)},
        {u"sx_orh_action_time", serviceTime(7, 8, 9)},
        {u"sx_orh_target_time", serviceTime(10, 11, 12)},
        {u"sx_orh_delivery_time", serviceTime(13, 14, 15)},
        {u"sx_orh_delivery_address", cleaned(value(16))},
        {u"sx_orh_address_description", cleaned(value(17))},
        {u"sx_orh_region_code", cleaned(value(18), 32)},
        {u"sx_orh_region_description", cleaned(value(19), 64)},
        {u"sx_orh_order_total", twoDecimals(value(20))},
        {u"sx_orh_paymethod", Exclude_Special_Characters(payName)},
        // The real collected flag: the service shows whether the courier has to collect.
        {u"sx_orh_toll_collected", value(22).toInt() != 0 ? QStringLiteral("1") : QStringLiteral("0")},
        {u"sx_orh_total_collected", twoDecimals(value(23))},
        {u"sx_orh_waybill_number", cleaned(value(24))},
        {u"sx_orh_invoice_number", cleaned(value(25))},
        {u"sx_orh_active_balance", Exclude_Special_Characters(balance.toString(2).replace(u',', u'.'))},
        {u"sx_orh_order_note", cleaned(value(28))},
        {u"sx_orh_cancel_reason", cleaned(value(29))},
        {u"sx_orh_note_complaint", cleaned(value(30))},
        {u"sx_orh_lat", coordinate(value(31))},
        {u"sx_orh_lon", coordinate(value(32))},
        {u"sx_orh_discount_ratio", cleaned(QString::number(value(33).toInt()))},
        {u"sx_orh_islisted", QStringLiteral("0")},
        {u"sx_orh_ischanged", QStringLiteral("0")},
    };
    request.reserve(request.size() + 1024);
    for (const auto& [name, value] : fields)
        Append_Field(request, name, value);
    return request;
}

// The order's row in kOrderQuery's columns, empty when there is none. An order that Read_Ahead
// looked for and did not find is answered as empty from the store, without a query.
std::vector<QVariant> ZestroOrders::orderRow(qint32 order)
{
    // Taken, not copied: a second send of the order in the same pass reads it again.
    if (const auto ahead = m_aheadRows.find(order); ahead != m_aheadRows.end()) {
        std::vector<QVariant> row = std::move(*ahead);
        m_aheadRows.erase(ahead);
        return row;
    }
    // Read again: its lines are read again too.
    m_aheadDetails.remove(order);
    std::vector<QVariant> row;
    // The join gives one row per call of the order. Sorting by CAL_Sequence and keeping the first
    // row takes the caller from the lowest numbered call and ignores the rest.
    m_env.db->forEachRow(kOrderQuery + QStringLiteral("WHERE ORH_Sequence = ? ORDER BY CAL_Sequence"), {order},
                         [&](const QSqlQuery& q) {
                             if (row.empty())
                                 row = rowValues(q);
                         });
    return row;
}

// The ORDDTL texts of the order, taken out of the store when read ahead. Call it after orderRow:
// when that had to query the row, it has dropped the stored lines, so header and lines are both
// fresh.
QStringList ZestroOrders::detailRequests(qint32 order)
{
    if (const auto ahead = m_aheadDetails.find(order); ahead != m_aheadDetails.end()) {
        QStringList requests = std::move(*ahead);
        m_aheadDetails.erase(ahead);
        return requests;
    }
    const QString member = QString::number(ModuleZestro::Service_Accounts().value(0).Sequence);
    return ZestroDetailRequests::Stored(*m_env.db, order, member);
}

// Loads the headers and lines of many orders with two queries per batch instead of two per order.
// The stored values are those of this moment; a change made afterwards is not seen until the entry
// is used up or forgotten. An empty list only clears the store.
void ZestroOrders::Read_Ahead(const QList<qint32>& orders)
{
    Forget_Read_Ahead();
    const QString member = QString::number(ModuleZestro::Service_Accounts().value(0).Sequence);
    QHash<qint32, std::vector<QVariant>> rows;
    QHash<qint32, QStringList> details;
    try {
        for (qsizetype first = 0; first < orders.size(); first += kReadAhead) {
            // Always kReadAhead values, the last repeated: one statement text whatever the count.
            QVariantList binds;
            // With a batch of 4 and 6 orders, the second round binds the 5th, 6th, 6th and 6th. A
            // value repeated inside IN does not repeat its rows.
            for (qsizetype i = first; i < first + kReadAhead; ++i)
                binds << orders.at(std::min(i, orders.size() - 1));
            // Empty entries are made first, so an order with no row or no lines counts as read and
            // is not queried again. The bound leaves out the repeated values of the last batch.
            for (qsizetype i = first; i < std::min(first + kReadAhead, orders.size()); ++i) {
                rows.insert(orders.at(i), {});
                details.insert(orders.at(i), {});
            }
            const QString in = QStringLiteral("WHERE ORH_Sequence IN (") + ModuleZestro::Placeholders(kReadAhead) + u')';
            m_env.db->forEachRow(kOrderQuery + in + QStringLiteral(" ORDER BY ORH_Sequence, CAL_Sequence"), binds,
                                 [&](const QSqlQuery& q) {
                                     std::vector<QVariant>& row = rows[q.value(0).toInt()];
                                     // As in orderRow, the first row wins: the sort puts the
                                     // lowest numbered call of each order first.
                                     if (row.empty())
                                         row = rowValues(q);
                                 });
            m_env.db->forEachRow(ZestroDetailRequests::Select() + in + QStringLiteral(" ORDER BY ORH_Sequence, ORD_Sub_Sequence"),
                                 binds, [&](const QSqlQuery& q) {
                                     details[q.value(0).toInt()].append(ZestroDetailRequests::Request(member, q));
                                 });
        }
    } catch (const DbError& e) {
        // Nothing read so far is kept. The store was cleared at the start, so each send falls back
        // to its own queries.
        log(QStringLiteral("Read_Ahead()"), e.message());
        return;
    }
    // Moved in only after all batches succeeded, so the store never holds half of a list.
    m_aheadRows = std::move(rows);
    m_aheadDetails = std::move(details);
}

void ZestroOrders::Forget_Read_Ahead()
{
    m_aheadRows.clear();
    m_aheadDetails.clear();
}

// True when the service accepted every line, and also when the order has none. The first refusal
// ends the loop: later lines are not sent, and the record of uploaded lines is left alone because
// the service does not hold the full set.
bool ZestroOrders::Send_Order_Details(qint32 order)
{
    QStringList lines;
    try {
        lines = detailRequests(order);
    } catch (const DbError& e) {
        log(QStringLiteral("Send_Order_Details()"), e.message());
        return false;
    }
    for (const QString& line : lines) {
        // One request and one reply per line; the next line waits until this one was accepted.
        const QString reply = m_env.send(line);
        const ZestroWire::Result<QString> graded = ZestroWire::Grade_Detail_Reply(reply);
        if (!graded.ok()) {
            if (m_env.setErrorList)
                m_env.setErrorList(Refusal_Text(reply, graded.value));
            return false;
        }
    }
    // What the service holds now: a change it sends later applies only to these lines.
    try {
        ZestroUploadedLines::Record_Uploaded(*m_env.db, order, lines);
    } catch (const DbError& e) {
        // A failure to record does not undo the upload: the service has accepted the lines, so the
        // answer stays true.
        log(QStringLiteral("Send_Order_Details()"), e.message());
    }
    return true;
}

// True only when the header was accepted and, except for a deletion, all the lines too. The result
// describes the sending alone: a failure to store the state afterwards is logged and does not
// change it.
bool ZestroOrders::OperasteRequestOrder(const Entry& entry)
{
    const qint32 order = entry.Node_Sequence;
    QString request;
    try {
        request = Get_Order_Record(order, entry.Message_Type, entry.Try_Count);
    } catch (const DbError& e) {
        // Returning here skips Set_Order_State, so the stored live status stays as it was and
        // nothing was sent.
        log(QStringLiteral("Get_Order_Record()"), e.message());
        return false;
    }
    bool linesAccepted = false;
    // The live status stored at the end: 1 accepted, 2 header or lines refused or unanswered, 3
    // when the order was not found and nothing was sent.
    int liveStatus = 3;
    if (request != kErrorListed) {
        const QString reply = m_env.send(request);
        const ZestroWire::Result<QString> graded = ZestroWire::Grade_Order_Reply(reply);
        if (graded.ok()) {
            // A deletion has no lines to send, so an accepted header is enough for it.
            linesAccepted = entry.Message_Type == 5 || Send_Order_Details(order);
            // Refused lines leave the order unsent on the service's side: not shown as sent.
            liveStatus = linesAccepted ? 1 : 2;
        } else {
            if (m_env.setErrorList)
                m_env.setErrorList(Refusal_Text(reply, graded.value));
            liveStatus = 2;
        }
    }
    bool done = false;
    if (linesAccepted) {
        const QString text = entry.Message_Type == 3   ? QStringLiteral(">>> Sipariş Yönlendirildi")
                             : entry.Message_Type == 4 ? QStringLiteral(">>> Sipariş Güncellendi")
                                                       : QStringLiteral(">>> Sipariş Silindi");
        if (m_env.setList) {
            // A deletion reads no order and leaves m_read unset, so its entry has no customer and
            // no courier.
            if (m_read && m_read->order == order)
                m_env.setList(text, order, m_read->customer, &m_read->courier);
            else
                m_env.setList(text, order, QString(), nullptr);
        }
        done = true;
    }
    Set_Order_State(order, linesAccepted, liveStatus);
    return done;
}

// Stores the live status and, for an accepted order, raises an ORH_Status below 2 to 1. The change
// from 0 to 1 is announced once it is stored, not when the write fails.
void ZestroOrders::Set_Order_State(qint32 order, bool linesAccepted, int liveStatus)
{
    Database& db = *m_env.db;
    bool announced = false;
    try {
        // The usual outcomes write with one conditional statement, which is the state's whole
        // short transaction: no locked read, and no BEGIN and COMMIT round trips around it. A
        // status never set counts as 0.
        if (!linesAccepted) {
            // The order's own status is kept after a refusal; only an unset one becomes 0, so that
            // a later test for 0 finds it.
            db.execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Live_Status = ?, ORH_Status = COALESCE(ORH_Status, 0) "
                                      "WHERE ORH_Sequence = ?"),
                       {liveStatus, order});
        } else if (db.execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Live_Status = ?, ORH_Status = 1 "
                                             "WHERE ORH_Sequence = ? AND COALESCE(ORH_Status, 0) = 0"),
                              {liveStatus, order})
                   > 0) {
            announced = true;
        } else {
            // Sent again, or moved on meanwhile: the status is read under its lock, so that a
            // status that went back to 0 meanwhile is still announced.
            db.runTransaction([&] {
                // Reset inside the transaction, so the outcome comes from this run of the body and
                // not from an earlier one.
                announced = false;
                const QVariant status = db.scalar(QStringLiteral("SELECT ORH_Status FROM ORDERS_H WHERE ORH_Sequence = ?")
                                                      + db.dialect().rowLockClause(),
                                                  {order});
                // The order's row is gone, as it can be after a deletion: nothing to store or
                // announce.
                if (!status.isValid())
                    return;
                const int oldStatus = status.toInt();
                // A status that moved on is never pulled back: 0 and 1 become 1, while 4 stays 4.
                db.execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Live_Status = ?, ORH_Status = ? WHERE ORH_Sequence = ?"),
                           {liveStatus, oldStatus < 2 ? 1 : oldStatus, order});
                announced = oldStatus == 0;
            });
        }
    } catch (const DbError& e) {
        log(QStringLiteral("Set_Order_State()"), e.message());
        // Set inside the transaction before the commit; if that fails, the new status was not
        // stored and must not be announced.
        announced = false;
    }
    // Raised outside the transaction, so a listener finds the new status stored and no row lock is
    // held while it runs.
    if (announced && m_env.orderStatusChanged)
        m_env.orderStatusChanged(order, 0, 1);
    if (liveStatus != 0 && m_env.stateStored)
        m_env.stateStored(liveStatus);
}

// Warns the operator, in one notice, of today's orders that have a courier but were neither sent
// nor refused yet. It reads only; calling it again repeats the notice while orders still wait.
void ZestroOrders::Trace_Unsended_Datas()
{
    QString waiting;
    try {
        const QDateTime now = m_env.now();
        // Both times are compared as minutes since midnight, which works because the query takes
        // only orders dated today. An order from just before midnight is no longer found after it.
        const int nowMinutes = 60 * now.time().hour() + now.time().minute();
        m_env.db->forEachRow(
            QStringLiteral("SELECT ORH_Sequence, ORH_Porter_Employee, ORH_Order_Hour, ORH_Order_Minute FROM ORDERS_H "
                           "WHERE ORH_Action_Date = ? AND ORH_Porter_Employee > 0 AND ORH_Status = 0 "
                           "AND ORH_Live_Status = 0 ORDER BY ORH_Sequence"),
            {m_env.db->dialect().bindDate(now.date())}, [&](const QSqlQuery& q) {
                // Couriers that are not porter accounts are left out here, since the query sees
                // only the employee number.
                if (!ModuleZestro::Is_Porter_Account(q.value(1).toInt()))
                    return;
                // Seconds are not counted, so 16 makes sure that 15 full minutes have passed: an
                // order of 10:00 (600) is not listed at 10:15 (615), but is at 10:16 (616).
                if (nowMinutes - (60 * q.value(2).toInt() + q.value(3).toInt()) >= 16)
                    waiting += QString::number(q.value(0).toLongLong()) + QStringLiteral(" ,");
            });
    } catch (const DbError& e) {
        // Orders gathered before the failure are still reported below.
        log(QStringLiteral("Trace_Unsended_Datas()"), e.message());
    }
    if (waiting.isEmpty())
        return;
    // Each number was added with " ," after it; this takes off the last comma, so "12 ,15 ,"
    // becomes "12 ,15 ".
    waiting.chop(1);
    if (m_env.notice)
        m_env.notice(0, QStringLiteral("VERI GÖNDERİM HATASI ! Sonexa bazı siparişleri 15 dakikadır on-line servive "
                                       "gönderemiyor. Lütfen internet bağlantılarınızı kontrol edin. Bekleyen "
                                       "Siparişler : ")
                            + waiting);
}
