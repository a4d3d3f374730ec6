#pragma once

#include "ModuleOrderManuplate.h"
#include "Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

class Database;
namespace ModulePreferences {
struct Target_Time_Offset_Record;
}

// Periodic orders: which schedule lines (SCHEDULES) are due on a day, the orders made from
// them, and the target-delivery offset of new orders. QtCore/QtSql only; used on the thread
// that owns the connection. Failing statements throw DbError, except in the run, which logs a
// failed customer and goes on with the next.
namespace ModuleScheduler {

// SCH_Period values.
enum Period { Every_Day = 0, Every_Week = 1, Every_Second_Week = 2, Every_Month = 3, Every_Year = 4, Every_Order = 5 };

// One due schedule line, with what the due list shows and the order line needs.
struct Due_Schedule {
    long Customer = 0;
    int Sub_Sequence = 0;
    int Period = 0;
    long Timing = 0;
    long Item = 0;
    float Quantity = 0;
    QString Subscriber_Code;
    QString Customer_Name;
    QString Region_Code;
    QString Item_Code;
    QString Item_Description;
    int Item_Unit = 0;
    Money Unit_Price; // of the region's price rank; 0 for a rank outside 0 to 5
    float VAT_Ratio = 0;
    bool VAT_Included = false;
    long Last_Order = 0;  // the last order made from the line, 0 when none
    QDate Last_Action;    // the day the line was last ordered for
    QString Sort_Key;     // customer as "0000000000" and sub-sequence as "000"
};

// The due list of the last Get_Due_Schedules call and the day it was made for.
struct Scheduler_State {
    std::vector<Due_Schedule> Due_Schedules;
    QDate Processing_Date;
};

// Lifts the suspensions that end on or before `today`, then fills `state` with the lines due
// on `date`, customer by customer in sub-sequence order, and returns their number. An invalid
// `date` gives an empty list and 0. Lines of customers, items or regions that are missing are
// never due. A monthly line for a day the month lacks (29 to 31) falls on the month's last
// day; so does a yearly line for 29 February in other years.
long Get_Due_Schedules(Database& db, Scheduler_State& state, const QDate& date, const QDate& today);

// The amounts of a scheduled line: discount cut to two decimals; with VAT included the amount
// without VAT is floored to two decimals and the VAT is the rest, with VAT added the VAT is
// floored to two decimals.
struct Scheduled_Line_Amounts {
    Money Gross;
    Money Discount;
    Money Net;
    Money Without_VAT;
    Money VAT;
    Money Total;
};
Scheduled_Line_Amounts Price_Scheduled_Line(Money unitPrice, float quantity, int discountRatio, float vatRatio,
                                            bool vatIncluded);

// What a run reports while it goes: the progress (value of maximum) after each line, and each
// order once it is stored.
struct Run_Callbacks {
    std::function<void(int value, int maximum)> Progress;
    std::function<void(long order)> Order_Created;
};

struct Run_Parameters {
    QDateTime Order_Time;  // action date, order hour and minute
    QDateTime Target_Time; // target date
    long Courier = 0;      // 0 none, -1 each customer's own, else a courier (or dispatch group)
    bool Console_Mode = false; // the point-of-sale console: table code and a call record
    QDateTime Now = QDateTime::currentDateTime(); // the call record's time
};

inline constexpr char kConsoleTableCode[] = "FASTSALEORDINEOUT";

// Makes one order of type 4 per customer of the due list, with one line per due line, in one
// transaction per customer: the order, its lines, the call record (console mode) and the
// stamps of the lines (last order, and the processing date as last action, so that running a
// day again makes nothing new; a line already stamped for the day by another run since the
// list was read is left out). The header's totals are those of all its stored lines, default
// lines included. A customer whose order fails is logged and left unstamped. Returns the
// created orders in creation order.
std::vector<long> Create_Scheduled_Orders(const ModuleOrderManuplate::Order_Creation_Context& ctx,
                                          const Scheduler_State& state, const Run_Parameters& run,
                                          const Run_Callbacks& callbacks = {});

// The proposed target time of a new order: `when` moved by the configured days, then hours,
// then minutes when the offset is enabled; unchanged otherwise.
QDateTime Shift_Business_Date(const ModulePreferences::Target_Time_Offset_Record& offset, const QDateTime& when);

} // namespace ModuleScheduler
