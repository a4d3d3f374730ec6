#pragma once
// The call list of the calls panel: which stored calls a list shows, what each cell holds,
// the limit label, and what a click on a call that has no customer leads to. QtCore/QtSql
// only; the connection's thread. Database errors throw DbError.

#include "CallIntake.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Database;

namespace CallList {

inline constexpr int kLastHour = 0;
inline constexpr int kLastFourHours = 1;
inline constexpr int kPeriod = 2;        // 2 to 9: the calls from one date to another
inline constexpr int kDefaultLimit = 50;  // also the limit the limit link compares with
inline constexpr int kAllLimit = 32767;   // what the limit link lists

// The text of the customer cells of a call without a customer.
QString Undefined_Number_Text();

// The text of the customer cells of a call that waits to be stored.
QString Waiting_Call_Text();

// Phone number display (from the localisation profile).
struct Environment {
    QString Phone_Display_Mask;
    QStringList Phone_Valid_Masks;
};

struct Row {
    qint64 sequence = 0;
    QDate date;
    int hour = 0;
    int minute = 0;
    QString port;
    QString number;          // as stored
    QString formattedNumber; // as shown
    qint64 customer = -1;    // 0 or less: nobody has the number (or several customers have it)
    qint64 order = -1;       // 0 or less: no order
    bool isNew = false;      // not looked at yet: shown bold
    QString subscriberCode;
    QString name;
    QString address;

    bool hasCustomer() const { return customer > 0; }
    bool hasOrder() const { return order > 0; }
    QString timeText() const;   // "HH:MM"
    QString orderText() const;  // the order number, or "-"
};

struct Result {
    int listType = kPeriod;
    QDate from;
    QDate to;
    int limit = kDefaultLimit;
    int total = 0;           // every call the list type selects
    QList<Row> rows;         // the newest `limit` of them, newest first
    QString label;           // the limit label
    bool labelIsLink = false; // the label lists every call when clicked
};

// The row of a call that waits to be stored: no sequence, the day it was taken, the record's
// time and port, the number; no customer and no order.
Row Waiting_Row(const Environment& env, const CallIntake::Waiting_Call& call);

// The label under the list for `total` selected calls shown with `limit`.
QString Limit_Label(int total, int limit, bool* isLink = nullptr);

// Selects the calls of a list type, newest first. Last hour: from the start of the previous
// hour on, across midnight (at 00:20 the calls from yesterday 23:00 on); last four hours: today
// from four hours back, or all of today before 05:00; 2 to 9: from `from` to `to`, whole days.
// A limit of 0 or less takes the default.
Result Build_CallList(Database& db, const Environment& env, int listType, const QDate& from,
                      const QDate& to, int limit, const QDateTime& now);

// The periods of the call-history pop-up's buttons: 0 the last hour, 1 the last four hours,
// 2 today, 3 yesterday and today. None for any other button.
struct Period {
    int listType = kPeriod;
    QDate from;
    QDate to;
};
std::optional<Period> History_Period(int button, const QDate& today);
// The pop-up's button whose period a list shows; -1 when none does.
int History_Button(const Result& list, const QDate& today);

// A call row has been looked at: no longer new. False when the call does not exist.
bool Mark_Seen(Database& db, qint64 call);

// A click on the undefined-number text of a call.
struct Resolution {
    enum Kind {
        NoCall,      // the call no longer exists
        Bound,       // the number has since been given to one customer: the call now has it
        Shared,      // several customers have the number: pick one (duplicated mode)
        Unknown,     // nobody has the number: define it
    } kind = NoCall;
    Row row;         // Bound: the call as it reads now, with its customer
};
// Looks the call's number up among the customers' numbers. With exactly one customer the
// still unbound calls of the number are given to that customer.
Resolution Resolve_Undefined_Number(Database& db, const Environment& env, qint64 call);

} // namespace CallList
