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

// The values about the last caller that the new-call window shows.
struct Last_Caller {
    long Sequence = 0;
    QString Name;
    QString Address;
    Money Balance; // debit less credit
};

class Intake : public CallIntake
{
public:
    Intake(Database& db, Environment env);

    // The host link's calls and line events.
    bool Take_Call(const Call_Record& record) override { return Lookup_And_Store_Call(record, false, 0) > 0; }
    void Take_Line_Event(const Line_Event_Record& event) override { Apply_Line_Event(event); }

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
    // The date of the call: the month and day of the record in this year, or last year when
    // that lies after today; invalid when they form no date.
    QDate callDate(const Call_Record& record, const QDate& today) const;
    long newOrder(long customer, const QDate& date, int hour, int minute);
    void log(const QString& place, const QString& text);
    void route(int code, long record);
    void readLastCaller(long customer);

    Database& m_db;
    Environment m_env;
};

} // namespace ModuleCallManuplate
