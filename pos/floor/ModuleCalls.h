#pragma once
// The call bar's list of recent calls: the 50 newest calls that still need attention, each
// with its order, customer and the order's courier, newest first. Reads CALLS, ORDERS_H,
// CUSTOMERS, EMPLOYEES and CLIDATA; writes nothing.
//
// A failing statement throws DbError (the bar catches it). Used on the thread of the database
// connection; the clock is injectable so that the one-hour rule can be tested.

#include "Money.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class Database;
class QSqlQuery;

struct Recent_Call_Record
{
    qint32 callSequence = 0;
    QDate callDate;
    quint8 hour = 0, minute = 0;
    QString callerNumber;
    quint8 callType = 0;
    QDateTime targetTime;          // invalid until an order gives a valid one
    qint32 callerCustomer = 0;
    QString customerCode;
    QString customerName;
    QString customerNotes;
    quint8 customerRecordType = 0;
    qint32 orderSequence = 0;      // -1 when no order row joins
    qint16 orderStatus = 0;        // -1 when no order row joins
    QString deliveryAddress;
    QString addressDescription;
    Money grandTotal;
    Money totalCollected;
    bool isNew = false;            // not touched on the bar yet
    float cardPosition = 0;        // left edge on the strip, set by the bar
    bool commonNumber = false;
    qint32 courierSequence = 0;
    QString courierName;
};

class ModuleCalls
{
public:
    static constexpr int kMostCalls = 50;

    explicit ModuleCalls(Database& db, std::function<QDateTime()> clock = &QDateTime::currentDateTime);

    // Entries 0..n-1 are the active calls, newest first; one empty slot follows them.
    QList<Recent_Call_Record> Recent_Calls{Recent_Call_Record{}};

    // Index -1 and call sequence -1: the whole list. An index refreshes that entry; a call
    // sequence the entry holding it, or the whole list when none does. An entry whose call is
    // no longer active keeps its old contents until the next whole load. An index outside
    // the list does nothing.
    void Load_Recent_Calls(int index = -1, qint32 callSequence = -1);
    // The first index holding that call, the empty last slot included; -1 when none.
    int Find_Call_Index(qint32 callSequence) const;
    // With an order: while its status is below 8. Without: for an hour after the call, and a
    // call between 23:00 and midnight until midnight.
    static bool Is_Call_Active(std::optional<int> orderStatus, const QDate& callDate, int hour, int minute,
                               const QDateTime& now);
    // The statement of the whole list, which binds no values; the entries are the active ones
    // among its rows.
    static QString Whole_List_Statement();
    // Whether the orders of the listed cards are stored otherwise than the last load read them:
    // another stage, amount, collection or courier, or the order gone; or a card without a
    // customer or an order whose call has one now (a number registered, an order taken
    // elsewhere). Any program may have written them. One statement by the orders' keys and one
    // by such calls' keys, however large the tables.
    bool Listed_Orders_Changed();
    // Whether a listed card without a customer or an order has one stored now.
    bool Listed_Calls_Linked();
    // A known caller's call (type 0) from a number that another customer has too.
    bool Is_Common_Number(qint32 customerSequence, int callType, const QString& number);

private:
    void readRow(const QSqlQuery& q, Recent_Call_Record& r);
    void markCommonNumbers(QList<Recent_Call_Record>& entries);

    Database& m_db;
    std::function<QDateTime()> m_clock;
};
