#pragma once

#include "ModuleCallManuplate.h"

#include <QPointer>
#include <QTimer>
#include <deque>

class Database;

namespace ModuleCallManuplate {

// The call intake (ModuleCallManuplate.h tells what it does) over the connection it is given,
// and the services of its Environment. Used on the thread that owns the connection.
class Intake : public CallIntake
{
public:
    Intake(Database& db, Environment env);

    // The host link's calls and line events. A call taken is kept until it is stored: when the
    // database does not answer (lost, silent, busy past its bound) or its answer to the call's
    // commit was lost, the call waits, is shown at once (the call list's row and, when a stored
    // call could open one, a window from what is known without the database) and is stored
    // later, oldest first. A call whose commit may have landed is looked for before it is
    // written again. Once a call waits, the next ones are shown before anything is tried.
    bool Take_Call(const Call_Record& record) override;
    void Take_Line_Event(const Line_Event_Record& event) override { Apply_Line_Event(event); }
    QList<Waiting_Call> Waiting_Calls() const override;

    // Stores the waiting calls oldest first, until one cannot be stored yet; a call stored gets
    // its windows and routing as any stored call. Runs by itself every retry interval while calls
    // wait (the call list is then rebuilt). Returns how many were stored.
    int Store_Waiting_Calls();
    // Milliseconds between tries while calls wait (default 10,000).
    void Set_Retry_Interval(int ms) { m_retry.setInterval(ms); }
    // Keeps the waiting calls in `file` too (owner-only; written whole at each change, removed
    // when none waits), so that a program end loses none. The calls found there wait again and
    // are tried at the next retry; one whose store had begun (its key taken) is looked for first,
    // and when found only leaves the file: its windows belonged to the run that stored it.
    // Returns how many were read; a file that cannot be read is logged and left as it is.
    int Keep_Waiting_Calls_In(const QString& file);

    // Stores a call: the caller is looked up by the cleaned number; a number held by several
    // customers counts as duplicated (never for a call of type 6). Returns the new
    // CAL_Sequence; 0 when nothing was stored (no positive number, or no date).
    long Lookup_And_Store_Call(const Call_Record& record, bool automatic, int callType);

    // Writes the CALLS row of a call and what follows from it, in one transaction; routing and
    // windows come after it is committed. `customer` may come back as the new automatic
    // customer and `callType` as 5 (an open order of today). `order` -1 when the caller links
    // no order. Returns the CAL_Sequence, or 0 when month and day form no date of the past year.
    long Create_OCALSS_Record(const Call_Record& record, long& customer, bool allowAutomaticOrder, bool duplicated,
                              bool automaticCustomer, int& callType, long order);

    // A line event: the five event words update the stored call (last event and duration)
    // and the open new-call window of the call; any other word changes nothing. False when
    // the event was not applied.
    bool Apply_Line_Event(const Line_Event_Record& event);

    // Binds a stored call to a customer. `order` -1 lets the settings or `createOrder` decide;
    // `callType` -1 keeps the stored type. Returns the linked order, -1 when the call does not
    // exist.
    long AssignCallToCustomer(long call, long customer, bool createOrder, int callType, long order, bool forcePopup);

    // Opens a new-call window in the lowest free slot (nothing when `show` is false or all
    // slots are taken). True when one was opened.
    bool Show_Call_Popup(bool show, const Popup_Data& data);
    bool Open_Define_Number_Window(long call, bool duplicated);
    // The call list's click on the order cell of a customer's call without an order: the
    // caller's values are read and the call's pop-up opens again, whatever the pop-up setting,
    // with the customer's open order of today (call type 5) or none (type 0). True when a window
    // opened. Database errors throw DbError.
    bool Reopen_Call_Popup(long call, long customer, const QString& number);

    // Gives the calls of a number still without a customer to the customer.
    void Bind_Number_To_Customer(const QString& number, long customer);
    // The newest order of today with a status below 8, -1 when none.
    long Find_Open_Order_Today(long customer);
    // The automatic customer "BİLİNMEYEN MÜŞTERİ / YENİ NUMARA (n)" with the number; -1 when
    // the key handed out is taken already.
    long Create_Customer_For_Number(const QString& number);

    Call_Popup_Registry Popups;
    Last_Caller Caller;

    // The windows are made after the intake, which they need.
    void Set_Windows(Call_Windows* windows) { m_env.Windows = windows; }

    Database& db() { return m_db; }
    const Environment& environment() const { return m_env; }

private:
    // What became of the last try to store a call: stored; dropped (not a call, no date, or a
    // failure another try cannot mend); to be tried again (nothing was stored); unknown (the
    // answer to its commit was lost: it may be stored under `call`).
    enum class Outcome { Stored, Dropped, Later, Unknown };
    struct Attempt {
        Outcome outcome = Outcome::Dropped;
        long call = 0;
        long customer = 0;
        long linked = -1;
        int callType = 0;
        bool createdCustomer = false;
        bool duplicated = false;
        QString behavior;
        QString number;
        QString storedNumber; // as CAL_Telekom_ID holds it
        int hour = 0;
        int minute = 0;
    };
    struct Waiting {
        Call_Record record;
        QDateTime taken;
        Attempt unknown;            // call > 0: looked for before it is written again
        QPointer<QObject> window;   // shown while it waits
        bool shown = false;
        QString lastEvent;          // a line event that came while it waited
        long eventDuration = 0;
        Attempt begun;              // call > 0: its key was taken by a store that had not ended
        bool earlierRun = false;    // read from the file
    };
    // The key of the call being stored was taken: kept in the file until the store ends.
    void keyTaken(long call, const QString& storedNumber, int hour, int minute);
    void saveWaiting();
    Outcome storeWaiting(Waiting& w);
    void showWaiting(Waiting& w);
    // Windows and routing of a call whose row was committed (or found after an unknown commit).
    void afterStore(const Attempt& a, const Call_Record& record);

    // The date of the call: the month and day of the record in this year, or last year when
    // that lies after today; invalid when they form no date.
    QDate callDate(const Call_Record& record, const QDate& today) const;
    long newOrder(long customer, const QDate& date, int hour, int minute);
    void log(const QString& place, const QString& text);
    void route(int code, long record);
    void readLastCaller(long customer);

    Database& m_db;
    Environment m_env;
    Attempt m_attempt;
    std::deque<Waiting> m_waiting;
    bool m_storing = false;
    QPointer<QObject> m_replaces; // the waiting window the stored call's windows replace
    Waiting* m_current = nullptr;   // the waiting call being stored
    QString m_file;
    QTimer m_retry;
};

} // namespace ModuleCallManuplate
