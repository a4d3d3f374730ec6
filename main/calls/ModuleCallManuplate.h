#pragma once

#include "CallIntake.h"
#include "Money.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <array>
#include <functional>

class Database;
struct PravikContext;

// The call intake: turns a call reported by the caller-ID host into a CALLS row, looks the
// caller up among the customers' numbers, creates the automatic order or customer the settings
// ask for, reports to the main window's routing entry and opens the call windows. Needs
// QtCore/QtSql only; the windows, the order creation and the routing are reached through the
// services below. Used on the thread that owns the connection.
namespace ModuleCallManuplate {

// A call and a line event as the host link parsed them.
using Call_Record = CallerIdProtocol::Call_Record;
using Line_Event_Record = CallerIdProtocol::Line_Event_Record;

// Call types of CAL_Call_Type.
enum Call_Type { Ordinary_Call = 0, Scheduled_Call = 4, Repeat_Call = 5, Web_Order_Call = 6 };

// Routing codes of the main window that the intake raises.
enum Routing_Code { Route_Unknown_Number = 1, Route_Order_Created = 3, Route_Customer_Changed = 21 };

// The number as stored and looked up: digits and "+" only, so that a fixed-column number with
// its blank padding, or a number typed with separators, meets the same CLIDATA row.
QString Clean_Number(const QString& number);

// Order creation of the order routines, reached through this interface so that the intake
// does not depend on how orders are made.
class Order_Creation
{
public:
    virtual ~Order_Creation() = default;
    // A new order of the customer; its ORH_Sequence, or 0 or less when none was made.
    virtual long Global_Add_New_Order(long customer, const QDate& actionDate, const QDateTime& targetDate, int hour,
                                      int minute, int courier, int orderType, const QString& tableCode,
                                      long commonSequence, bool defaultLines) = 0;
    // The target delivery time proposed for an order made at `when`.
    virtual QDateTime Shift_Business_Date(const QDateTime& when) = 0;
};

// What the new-call window is given.
struct Popup_Data {
    QString Number;
    long Customer = 0;
    long Order = 0;
    long Call = 0;
    int Call_Type = 0;
    QString Unique_Id;
    QString Time_Text;
    QString Last_Status;
    long Duration = 0;
};

// The windows of the calls, made by the program's window layer (or a test).
class Call_Windows
{
public:
    virtual ~Call_Windows() = default;
    // Makes and shows a new-call window in that registry slot; nullptr when none was made.
    virtual QObject* Open_New_Call(int slot, const Popup_Data& data) = 0;
    // Makes and shows the unknown-number window for a call in that slot; nullptr when none.
    virtual QObject* Open_Define_Number(int slot, long call, bool duplicated) = 0;
    // Makes and shows the window of a call that waits to be stored, from what is known without
    // the database (number, time, line status); nullptr when none was made.
    virtual QObject* Open_Waiting_Call(int slot, const Popup_Data& data) = 0;
    // Closes a window made here (a waiting call's, once the call is stored).
    virtual void Close_Window(QObject* window) = 0;
    // Hands a line event to the new-call window of that slot.
    virtual void Line_Event(QObject* window, const QString& event, long duration) = 0;
    // The call list of today is rebuilt.
    virtual void Build_CallList() = 0;
};

// The open call windows: 512 slots, each a window and the call identifier it shows. A slot is
// free while it holds no window (a window that was destroyed frees its slot as well).
class Call_Popup_Registry
{
public:
    static constexpr int kSlots = 512;
    // The lowest free slot, -1 when all are taken.
    int First_Free() const;
    void Take(int slot, QObject* window, const QString& uniqueId);
    void ReleasePopupSlot(int slot);
    // The window of the first slot showing that call identifier; nullptr when none.
    QObject* Find(const QString& uniqueId) const;
    QObject* Window(int slot) const;
    int Open_Count() const;

private:
    struct Slot {
        QPointer<QObject> window;
        QString uniqueId;
    };
    std::array<Slot, kSlots> m_slots;
};

// What the intake needs of the program.
struct Environment {
    QString Call_Definition_Behavior = QStringLiteral("NONE"); // preference 102: "NONE", "USER", "AUTO"
    bool Auto_Order_On_Call = false;                          // preference 150
    bool Defined_Call_Popup = false;                          // preference 105
    QString Auto_Customer_Region;                              // preference 114
    QString Terminal_ID;
    Order_Creation* Orders = nullptr;
    Call_Windows* Windows = nullptr;
    // The main window's routing entry (code, record, old and new status).
    std::function<void(int code, long record, int oldStatus, int newStatus)> Message_Routing;
    // The log line of a failed step (place, error number, text).
    std::function<void(const QString& place, long number, const QString& text)> Log;
    // Recounts the customers after one was made.
    std::function<void()> Refresh_Customer_Count;
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
};

// The intake's settings in the running program: the call preferences, the terminal, the
// program log and the customer count of `ctx`, which outlives the environment. The routing
// entry, the clock, the order creation and the windows are the host's to set.
Environment Environment_Of(PravikContext& ctx);

// The values about the last caller that the new-call window shows.
struct Last_Caller {
    long Sequence = 0;
    QString Name;
    QString Address;
    Money Balance; // debit less credit
};

} // namespace ModuleCallManuplate
