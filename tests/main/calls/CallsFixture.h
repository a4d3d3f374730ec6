/*
 * Puts call and customer rows straight into the test database and offers a small intake that fills
 * the same table. insertCall turns a StoredCall into one CALLS row; StoringIntake builds a
 * StoredCall from a caller record and hands it to insertCall. Line events are applied to the
 * database through CallLineEvents. The intake holds a reference to the Database, which must
 * outlive it.
 */
#pragma once
// Stored calls for the tests of the call list and the host link.

#include "CallIntake.h"
#include "CallLineEvents.h"
#include "Database.h"

#include <QDate>
#include <QList>

struct StoredCall {
    qint64 sequence = 0;
    QString number;
    QDate date;
    int hour = 0;
    int minute = 0;
    QString port = QStringLiteral("A");
    qint64 customer = 0;
    qint64 order = 0;
    bool isNew = true;
    QString uniqueId;
    QString lastEvent = QStringLiteral("RING");
    qint32 duration = 0;
};

inline void insertCall(Database& db, const StoredCall& c)
{
    // The binds follow the column list and not the struct, so order comes before customer. Type,
    // operator, terminal and device are fixed literals in the middle of the value list.
    db.execute(QStringLiteral(
                   "INSERT INTO CALLS (CAL_Sequence, CAL_Year, CAL_Month, CAL_Day, CAL_Hour, "
                   "CAL_Minute, CAL_Telekom_ID, CAL_Valid_Date, CAL_Order_Sequence, "
                   "CAL_Caller_Customer, CAL_New_Added, CAL_Port_Number, CAL_Call_Type, "
                   "CAL_Operator, CAL_Terminal, CAL_Device_Serial, CAL_IVR_Encoded_Items, "
                   "CAL_Unique_Id, CAL_Last_Event, CAL_Duration) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, 'T1', 'DEV', '', ?, ?, ?)"),
               {c.sequence, c.date.year(), c.date.month(), c.date.day(), c.hour, c.minute, c.number,
                db.dialect().bindDate(c.date), c.order, c.customer, c.isNew ? 1 : 0, c.port,
                c.uniqueId, c.lastEvent, c.duration});
}

inline void insertCustomer(Database& db, qint64 sequence, const QString& code, const QString& name,
                           const QString& address)
{
    db.execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name, "
                              "CST_Distinc_Address) VALUES (?, ?, ?, ?)"),
               {sequence, code, name, address});
}

// Stands in for the call intake: stores each call as it came (number, port, time, call id) and
// applies line events.
class StoringIntake : public CallIntake
{
public:
    explicit StoringIntake(Database& db, QDate day) : m_db(db), m_day(day) {}

    bool Take_Call(const CallerIdProtocol::Call_Record& r) override
    {
        StoredCall c;
        // Numbering starts at 1 for each intake object, so rows a test inserts itself need
        // sequences outside that run.
        c.sequence = ++m_last;
        c.number = r.callerNumber;
        // The day comes from the constructor; the record gives just hour and minute, and text that
        // is no number becomes 0.
        c.date = m_day;
        c.hour = r.hour.toInt();
        c.minute = r.minute.toInt();
        c.port = r.port.left(1);
        c.uniqueId = r.uniqueCallId;
        c.lastEvent = r.lastStatus.left(8);
        c.duration = r.duration;
        insertCall(m_db, c);
        return true;
    }
    void Take_Line_Event(const CallerIdProtocol::Line_Event_Record& e) override
    {
        changed += CallLineEvents::Apply_Line_Event(m_db, e);
    }

    // Running sum of what Apply_Line_Event returned.
    int changed = 0;

private:
    Database& m_db;
    QDate m_day;
    qint64 m_last = 0;
};
