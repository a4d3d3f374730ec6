/*
 * Keeps Recent_Calls, the list behind the call cards, in step with the database. Load_Recent_Calls
 * reads either the whole list or one entry, filters by Is_Call_Active and fills records through
 * readRow; the list ends with an empty slot. Listed_Orders_Changed is the cheap check to make
 * between loads: it compares the listed cards with the current rows and reports whether a reload
 * is due, without altering the list. Both sides must read missing orders, customers and couriers
 * the same way, or the check would report changes forever.
 */
#include "ModuleCalls.h"

#include "Database.h"
#include "NativeRow.h"

#include <QHash>
#include <QMultiHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <functional>

namespace {

// The column order must match enum Col below, since rows are read by position. The outer joins
// keep calls that have no order, customer or courier. The text ends inside its WHERE clause, so a
// caller can append an "AND ..." condition before kOrder.
const QString kSelect = QStringLiteral(
    "SELECT CAL_Sequence, CAL_Valid_Date, CAL_Hour, CAL_Minute, CAL_Telekom_ID, CAL_New_Added, "
    "CAL_Order_Sequence, CAL_Caller_Customer, CAL_Call_Type, ORH_Sequence, ORH_Status, ORH_Target_Date, "
    "ORH_Target_Hour, ORH_Target_Minute, ORH_Delivery_Address, ORH_Address_Description, ORH_Grand_Total, "
    "ORH_Total_Collected, CST_Subscriber_Code, CST_Name, CST_Notes, CST_Record_Type, EMP_Sequence, EMP_Name "
    "FROM CALLS LEFT JOIN ORDERS_H ON CALLS.CAL_Order_Sequence = ORDERS_H.ORH_Sequence "
    "LEFT JOIN CUSTOMERS ON CALLS.CAL_Caller_Customer = CUSTOMERS.CST_Sequence "
    "LEFT JOIN EMPLOYEES ON ORDERS_H.ORH_Porter_Employee = EMPLOYEES.EMP_Sequence "
    "WHERE CAL_Call_Type <> 5 AND CAL_Call_Type <> 6 ");
// The limit applies before inactive calls are filtered out, so a load may list fewer than 50 even
// when older active calls exist.
const QString kOrder = QStringLiteral("ORDER BY CAL_Sequence DESC LIMIT 50");

// Positions in kSelect's column list; a column added there needs its name at the same place here.
enum Col {
    cSequence, cDate, cHour, cMinute, cNumber, cNew, cOrder, cCustomer, cType, cOrhSequence, cStatus,
    cTargetDate, cTargetHour, cTargetMinute, cAddress, cDescription, cGrand, cCollected, cCode, cName,
    cNotes, cRecordType, cEmpSequence, cEmpName,
};

QString dotsWhenBlank(const QString& text)
{
    return text.trimmed().isEmpty() ? QStringLiteral("...") : text;
}

} // namespace

ModuleCalls::ModuleCalls(Database& db, std::function<QDateTime()> clock) : m_db(db), m_clock(std::move(clock)) {}

bool ModuleCalls::Is_Call_Active(std::optional<int> orderStatus, const QDate& callDate, int hour, int minute,
                                 const QDateTime& now)
{
    // With an order, its status alone decides, whatever the call's date. Without one, the call
    // must be from today and less than an hour old by the minute: a call at 14:20 is active at
    // 15:19 and no longer at 15:20.
    if (orderStatus)
        return *orderStatus < 8;
    if (callDate != now.date())
        return false;
    // Compared as "hh:mm" texts, so a call after 23:00 ("24:mm") stays until midnight.
    const QString until = QStringLiteral("%1:%2").arg(hour + 1, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
    return until > now.toString(QStringLiteral("HH:mm"));
}

QString ModuleCalls::Whole_List_Statement()
{
    return kSelect + kOrder;
}

bool ModuleCalls::Is_Common_Number(qint32 customerSequence, int callType, const QString& number)
{
    // Only calls of type 0 with a known customer are asked about; for the rest the answer is false
    // without a query.
    if (callType != 0 || customerSequence <= 0)
        return false;
    return m_db.exists(QStringLiteral("SELECT 1 FROM CLIDATA WHERE CLI_Phone_Number = ? AND CLI_Customer_Sequence <> ?"),
                       {number.trimmed(), customerSequence});
}

void ModuleCalls::markCommonNumbers(QList<Recent_Call_Record>& entries)
{
    // Is_Common_Number for every entry in one statement: a round trip per card cost more than
    // the rest of the load.
    const auto asked = [](const Recent_Call_Record& r) { return r.callType == 0 && r.callerCustomer > 0; };
    QVariantList numbers;
    for (Recent_Call_Record& r : entries) {
        // Cleared for every entry first, so those not asked about, or all of them on the early
        // return below, end as false.
        r.commonNumber = false;
        // Two calls from the same number need one placeholder only.
        if (asked(r) && !numbers.contains(r.callerNumber.trimmed()))
            numbers << r.callerNumber.trimmed();
    }
    if (numbers.isEmpty())
        return;
    // Kept prepared per count of numbers: the bar shows about the same count call after call.
    QStringList marks(numbers.size(), QStringLiteral("?"));
    // A number may belong to several customers, so each holder is kept under it.
    QMultiHash<QString, qint32> holders;
    m_db.forEachRow(QStringLiteral("SELECT CLI_Phone_Number, CLI_Customer_Sequence FROM CLIDATA WHERE CLI_Phone_Number IN (")
                        + marks.join(QStringLiteral(", ")) + QStringLiteral(")"),
                    numbers, [&holders](const QSqlQuery& q) {
                        // A row without a customer is nobody's and does not make a number common;
                        // the single query's <> comparison skips such rows as well.
                        if (!q.value(1).isNull())
                            holders.insert(q.value(0).toString(), q.value(1).toInt());
                    });
    for (Recent_Call_Record& r : entries) {
        if (!asked(r))
            continue;
        const auto [first, last] = holders.equal_range(r.callerNumber.trimmed());
        // With holders 5 and 9, a call by customer 5 is marked because of 9; with 5 as the only
        // holder it is not.
        r.commonNumber = std::any_of(first, last, [&r](qint32 holder) { return holder != r.callerCustomer; });
    }
}

namespace {

// The listed cards (the empty slot left out) by a key of theirs, each key once, where `key`
// gives one (above 0).
struct Listed_By {
    // Points into the list passed to listedBy, so that list must not change while this is in use.
    QHash<qint32, const Recent_Call_Record*> cards;
    QVariantList keys;
};
Listed_By listedBy(const QList<Recent_Call_Record>& calls, const std::function<qint32(const Recent_Call_Record&)>& key)
{
    Listed_By out;
    // Stops before the last entry, the empty slot; an empty list gives no keys.
    for (int i = 0; i + 1 < calls.size(); ++i) {
        const qint32 k = key(calls.at(i));
        // Two cards on order 12 give the key 12 once, held by the upper card.
        // Listed_Orders_Changed relies on this when it compares the row count with the key count.
        if (k > 0 && !out.cards.contains(k)) {
            out.cards.insert(k, &calls.at(i));
            out.keys << k;
        }
    }
    return out;
}

} // namespace

bool ModuleCalls::Listed_Calls_Linked()
{
    // Picks the cards still lacking a customer or an order; returning 0 leaves a complete card
    // out. "Below 1" covers both markers set by readRow, 0 for no customer and -1 for no order.
    const Listed_By byCall = listedBy(Recent_Calls, [](const Recent_Call_Record& r) {
        return r.callerCustomer < 1 || r.orderSequence < 1 ? r.callSequence : 0;
    });
    const QHash<qint32, const Recent_Call_Record*>& listed = byCall.cards;
    const QVariantList& keys = byCall.keys;
    if (keys.isEmpty())
        return false;
    // Read as the load joins them, so that a link to a row that is gone reads alike.
    const QStringList marks(keys.size(), QStringLiteral("?"));
    bool linked = false;
    m_db.forEachNativeRow(QStringLiteral("SELECT CAL_Sequence, CST_Sequence, ORH_Sequence FROM CALLS "
                                         "LEFT JOIN CUSTOMERS ON CALLS.CAL_Caller_Customer = CUSTOMERS.CST_Sequence "
                                         "LEFT JOIN ORDERS_H ON CALLS.CAL_Order_Sequence = ORDERS_H.ORH_Sequence "
                                         "WHERE CAL_Sequence IN (")
                              + marks.join(QStringLiteral(", ")) + QStringLiteral(")"),
                          keys, [&](const NativeRow& row) {
                              const Recent_Call_Record* r = listed.value(qint32(row.integer(0)));
                              if (!r)
                                  return;
                              // Only a link gained counts: a card without an order becomes due
                              // once its call joins to an existing order, while a missing customer
                              // that is still missing changes nothing.
                              linked = linked || (r->callerCustomer < 1 && !row.isNull(1))
                                  || (r->orderSequence < 1 && !row.isNull(2));
                          });
    return linked;
}

bool ModuleCalls::Listed_Orders_Changed()
{
    const Listed_By byOrder = listedBy(Recent_Calls, [](const Recent_Call_Record& r) { return r.orderSequence; });
    const QHash<qint32, const Recent_Call_Record*>& listed = byOrder.cards;
    const QVariantList& keys = byOrder.keys;
    // Asked before the test for empty keys, because cards without an order have no key here yet
    // may have gained one.
    if (Listed_Calls_Linked())
        return true;
    if (keys.isEmpty())
        return false;
    // The courier as the load joins it, so that a courier with no employee row reads alike.
    const QStringList marks(keys.size(), QStringLiteral("?"));
    // Detects deleted orders: three keys answered by two rows mean a change, even if both rows
    // match their cards.
    qsizetype found = 0;
    bool changed = false;
    // Run every few seconds on every till: kept prepared on the engine, per count of orders.
    m_db.forEachNativeRow(QStringLiteral("SELECT ORH_Sequence, ORH_Status, ORH_Grand_Total, ORH_Total_Collected, "
                                         "EMP_Sequence FROM ORDERS_H LEFT JOIN EMPLOYEES ON ORDERS_H.ORH_Porter_Employee = "
                                         "EMPLOYEES.EMP_Sequence WHERE ORH_Sequence IN (")
                              + marks.join(QStringLiteral(", ")) + QStringLiteral(")"),
                          keys, [&](const NativeRow& row) {
                              const Recent_Call_Record* r = listed.value(qint32(row.integer(0)));
                              if (!r)
                                  return;
                              ++found;
                              // A missing courier reads as 0, the same value readRow stores for
                              // it.
                              const qint32 courier = row.isNull(4) ? 0 : qint32(row.integer(4));
                              changed = changed || r->orderStatus != qint16(row.integer(1))
                                  || r->grandTotal != row.money(2) || r->totalCollected != row.money(3)
                                  || r->courierSequence != courier;
                          });
    return changed || found != keys.size();
}

int ModuleCalls::Find_Call_Index(qint32 callSequence) const
{
    // The -1 for a call not listed is also the index by which Load_Recent_Calls reads the whole
    // list.
    for (int i = 0; i < Recent_Calls.size(); ++i)
        if (Recent_Calls.at(i).callSequence == callSequence)
            return i;
    return -1;
}

void ModuleCalls::readRow(const QSqlQuery& q, Recent_Call_Record& r)
{
    // Each column on its own: a null keeps what the entry had.
    const auto v = [&q](Col c) { return q.value(int(c)); };
    const SqlDialect& d = m_db.dialect();
    if (!v(cSequence).isNull()) r.callSequence = v(cSequence).toInt();
    if (!v(cDate).isNull()) r.callDate = d.readDate(v(cDate));
    if (!v(cHour).isNull()) r.hour = quint8(v(cHour).toInt());
    if (!v(cMinute).isNull()) r.minute = quint8(v(cMinute).toInt());
    if (!v(cNumber).isNull()) r.callerNumber = v(cNumber).toString();
    if (!v(cType).isNull()) r.callType = quint8(v(cType).toInt());
    if (!v(cNew).isNull()) r.isNew = SqlDialect::readBool(v(cNew));

    // Judged by the joined order row, not by the call's link, so a link to a deleted order counts
    // as no order.
    const bool hasOrder = !v(cOrhSequence).isNull();
    if (hasOrder) {
        const QDate day = v(cTargetDate).isNull() ? QDate() : d.readDate(v(cTargetDate));
        const QTime time(v(cTargetHour).toInt(), v(cTargetMinute).toInt());
        // Set only from a complete, valid date and time; otherwise the entry keeps the target time
        // it had.
        if (day.isValid() && !v(cTargetHour).isNull() && !v(cTargetMinute).isNull() && time.isValid())
            r.targetTime = QDateTime(day, time);
        r.orderSequence = v(cOrder).toInt();
        r.orderStatus = qint16(v(cStatus).toInt());
        r.deliveryAddress = dotsWhenBlank(v(cAddress).toString());
        r.grandTotal = Money::fromVariant(v(cGrand));
        r.totalCollected = Money::fromVariant(v(cCollected));
    } else {
        // Clears what an earlier read left, so a refreshed entry does not go on showing an order
        // it has lost.
        r.orderSequence = -1;
        r.orderStatus = -1;
        r.deliveryAddress.clear();
        r.grandTotal = Money();
        r.totalCollected = Money();
    }
    r.addressDescription = dotsWhenBlank(v(cDescription).toString());

    // The customer's own key is not among the selected columns, so any of these three being
    // present proves the joined row exists.
    const bool hasCustomer = !v(cRecordType).isNull() || !v(cName).isNull() || !v(cCode).isNull();
    r.callerCustomer = hasCustomer ? v(cCustomer).toInt() : 0;
    r.customerRecordType = quint8(v(cRecordType).toInt());
    // Null reads as 0, so a call without a customer takes the ordinary branch and gets an empty
    // code and name. In the other branch callerCustomer still holds the account's number.
    if (r.customerRecordType != 0) {
        // A table or fast-sale account: its own code and name mean nothing on a card.
        if (r.callType == 0) {
            r.customerCode.clear();
            r.customerName = QStringLiteral("*** Numara Kaydedilmedi ***");
        } else {
            r.customerCode = QStringLiteral("FASTSALE");
            r.customerName = QStringLiteral("*** Müşteri Seçilmedi ***");
        }
    } else {
        r.customerCode = v(cCode).toString();
        r.customerName = v(cName).toString();
        r.customerNotes = dotsWhenBlank(v(cNotes).toString());
    }
    r.courierSequence = v(cEmpSequence).toInt();
    r.courierName = v(cEmpName).toString();
}

void ModuleCalls::Load_Recent_Calls(int index, qint32 callSequence)
{
    // A call sequence overrides the index. One that is not listed gives -1 and so leads to a whole
    // load, which is how a new call gets in.
    if (callSequence != -1)
        index = Find_Call_Index(callSequence);
    if (index >= Recent_Calls.size() || index < -1)
        return;
    // Read once, so all rows are judged against the same moment.
    const QDateTime now = m_clock();
    auto active = [&now, this](const QSqlQuery& q) {
        // Mirrors readRow's test for an order, so a dangling link falls under the one-hour rule
        // instead of being judged by a null status.
        const QVariant status = q.value(int(cStatus));
        const bool hasOrder = !q.value(int(cOrhSequence)).isNull();
        return Is_Call_Active(hasOrder ? std::optional<int>(status.toInt()) : std::nullopt,
                              m_db.dialect().readDate(q.value(int(cDate))), q.value(int(cHour)).toInt(),
                              q.value(int(cMinute)).toInt(), now);
    };

    if (index >= 0) {
        QSqlQuery q = m_db.query(kSelect + QStringLiteral("AND CAL_Sequence = ? ") + kOrder,
                                 {Recent_Calls.at(index).callSequence});
        // If the row is gone or no longer active, the entry stays as it was; only a whole load
        // removes cards.
        if (q.next() && active(q)) {
            Recent_Call_Record& r = Recent_Calls[index];
            readRow(q, r);
            // Finished before Is_Common_Number puts another statement on the connection; r is
            // already filled by then.
            q.finish();
            r.commonNumber = Is_Common_Number(r.callerCustomer, r.callType, r.callerNumber);
        }
        return;
    }

    // The list holds just the empty slot while the query runs, so a failed read leaves no stale
    // cards.
    Recent_Calls = {Recent_Call_Record{}};
    QSqlQuery q = m_db.query(Whole_List_Statement());
    QList<Recent_Call_Record> loaded;
    while (q.next()) {
        if (!active(q))
            continue;
        // A fresh record per row: readRow keeps old values on null, so a reused one would carry
        // data from one call to the next.
        Recent_Call_Record r;
        readRow(q, r);
        loaded.append(r);
    }
    // Only after the rows are read: another statement on the connection would cut them short
    // on PostgreSQL.
    q.finish();
    markCommonNumbers(loaded);
    // Restores the trailing empty slot that listedBy skips; with no active calls it is the only
    // entry.
    loaded.append(Recent_Call_Record{});
    Recent_Calls = loaded;
}
