#pragma once
// What changed at the web ordering service (GETCHANGES) applied to the database, and the
// acknowledgement of exactly the applied changes (SETCHANGES). Each order line is applied in
// one transaction with its journal rows 2001 and 2008; its routing event is raised after the
// commit. A line that fails at any statement leaves the order as it was and is not
// acknowledged, so the service sends it again. Every value of a line that reaches SQL is
// parsed strictly and bound. Used on the thread that owns the connection.

#include "ModuleAccounting.h"
#include "ModuleLocalization.h"
#include "ModuleOrderManuplate.h"
#include "Prepared_Work_Orders.h"
#include "ZestroWire.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Database;
class ZestroTransport;

namespace ZestroChanges {

// Ids above this are the service's own numbers (common sequences).
inline constexpr qint64 kServiceNumbers = 2000000000;

struct Context {
    Database* db = nullptr;
    ZestroTransport* transport = nullptr;
    qint32 Member = 0; // the member number: sequence of service account 0
    QList<ZestroWire::Service_Account_Record> Service_Accounts;
    bool Migrate_Mode = false;
    std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
    // Order creation (its db is this connection) and the books of delivered orders. The books'
    // routing (customer totals) is held with the order's events until the commit.
    ModuleOrderManuplate::Order_Creation_Context Orders;
    ModuleAccounting::Environment Books;
    QString Quantity_Formula;      // of the application style in use
    // The units of the items (portions, the units the tills sell): a received line is read as a
    // stored line of its item. Null: every line follows the formula.
    const ModuleLocalization::Localization* Profile = nullptr;
    // The order statuses of the application style in use (0 to 9); a status with no name there
    // is refused like any bad number. All empty: every status 0 to 9 is taken.
    std::array<QString, 10> Status_Names;
    QString Undefined_Call_Region; // preference 114: the region of customers the service made
    QString Terminal_ID;
    // The program log (place, text).
    std::function<void(const QString& place, const QString& text)> Log;
    // The status screen: sent list (text, order or -1, customer text), status text, the
    // received counter (one per reply line), the statistics to refresh.
    std::function<void(const QString& text, long order, const QString& customer)> Set_List;
    std::function<void(const QString& text)> Status_Text;
    std::function<void()> Line_Received;
    std::function<void()> Statistics_Changed;
    // Raised after the change committed: an order made by a line, else a changed status.
    std::function<void(long order)> New_Order_Received;
    std::function<void(long order, int oldStatus, int newStatus)> Order_Status_Changed;
    // Raised after a change of an order's lines (or its cancellation) committed: the kitchen's
    // change sheet of an order it was sent, as a save in the order editor prints it.
    std::function<void(long order, bool cancelled)> Kitchen_Changes;
    // When set, the change's kitchen sheet is compared inside its transaction (owed with it;
    // a DbError rolls the change back) and Print_Kitchen prints it after the commit, in place
    // of Kitchen_Changes.
    std::function<std::shared_ptr<const Prepared_Work_Orders>(long order, bool cancelled)> Prepare_Kitchen;
    std::function<void(const Prepared_Work_Orders& sheet)> Print_Kitchen;
    // A notice for the operator (a change refused for an order closed here).
    std::function<void(const QString& text)> Notice;
    // The changes whose refusal was logged, kept by the caller across passes, so that a change
    // the service sends again at every pass is logged once. Null: logged at each refusal.
    QSet<QByteArray>* Refusals_Logged = nullptr;
    // Called before every write of a change with its running number (tests break it there).
    std::function<void(int statement)> Statement_Hook;
};

// One cycle: GETCHANGES, every line applied, SETCHANGES with the records of the applied ones.
struct Poll_Result {
    bool Answered = false;      // a reply came
    bool Nothing_Changed = false;
    int Lines = 0;
    int Orders_Applied = 0;
    int Customers_Applied = 0;
    int Positions = 0;
    int Refused = 0;            // lines neither applied nor acknowledged (logged)
    int Closed_Here = 0;        // changes to orders closed, or whose lines were changed, here: acknowledged,
                                // not applied (logged)
    bool Acknowledged = false;  // SETCHANGES was sent
    QStringList Acknowledgements;
};
Poll_Result Poll_Changes(const Context& ctx);

// One received order line, its numbers checked.
struct Received_Line {
    qint32 sub, item;
    Money vat, total, discount;
    double q1, q2, q3, ratio;
};

// A "{CHANGED-ORDER:…}" line as read, before anything is written. A tag the line does not carry
// is unset (its column stays as stored); a tag sent empty keeps its meaning.
struct Order_Change {
    qint32 Order = 0; // as the service numbers it
    std::optional<qint32> Status;
    std::optional<qint32> Customer;
    std::optional<qint32> Order_Type;
    std::optional<bool> Collected;
    std::optional<Money> Amount; // collected and sent
    std::optional<double> Latitude, Longitude;
    std::optional<std::vector<Received_Line>> Details; // when the lines changed
    std::optional<QString> Porter;                     // the courier's account name; empty: taken off
    // Texts fitted to their ORDERS_H columns, on one line.
    struct Text_Column {
        const char* Column;
        std::optional<QString> Value;
    };
    std::vector<Text_Column> Texts;
    std::optional<QString> Target_Text; // sent: the date is written, today when unreadable
    QDateTime Target;                   // invalid when unreadable or empty
    bool Target_Time = false;           // a time came with the date
    QString Caller;
};
// Reading a change line: the change, or the log line that refuses it.
struct Order_Change_Reading {
    std::optional<Order_Change> Change;
    QString Refusal;
};
// Pure: no database, no log. `statusNames` as Context::Status_Names.
Order_Change_Reading Read_Order_Change(const QString& line, const std::array<QString, 10>& statusNames = {});

// What became of one "{CHANGED-ORDER:…}" line.
struct Order_Change_Outcome {
    enum Status {
        Applied,
        Refused,     // not readable or not written: not acknowledged, the service sends it again
        Closed_Here, // the order was delivered, collected or cancelled here, or the change brings
                     // lines and the stored ones are not those the service was last given: nothing
                     // written, one log line and one notice; acknowledged all the same, since the
                     // service's protocol has no refusal and would otherwise send it forever
    } Status = Refused;
    QString Record; // the acknowledgement record; empty when Refused
    long Order = 0; // the local order
};
Order_Change_Outcome Apply_Order_Change(const Context& ctx, const QString& line);
// Apply_Order_Change's acknowledgement record.
QString Manuplate_Order_String(const Context& ctx, const QString& line);

// What a change is checked against, as stored.
struct Stored_Order {
    int Status = 0;
    bool Collected = false;
    Money Amount; // ORH_Total_Collected
    long Customer = 0;
    Money Grand_Total;
};
// Why a change may not touch the stored order: delivered (8) or cancelled (9), or collected
// and the change would take the collection back, change its amount, its customer or the
// bill's total (`receivedTotal`: the grand total of the change's lines, when it has lines),
// or cancel it. Empty when the change may be applied. Pure.
QString Closed_Order_Refusal(const Order_Change& change, const Stored_Order& stored, long changedCustomer,
                             std::optional<Money> receivedTotal);
// One "{CHANGED-CUSTOMER:…}" line; the acknowledgement record, empty when not applied.
QString Manuplate_Customer_String(const Context& ctx, const QString& line);
// One "{VEHICLE-POSITION:…}" line; true when a courier's position was stored.
bool Save_Vehicle_Position(const Context& ctx, const QString& line);

// The local order carrying that service number, made (type 7, hot-sale customer) when none
// does; `created` tells which. DbError passes to the caller; -1 when the order could not be
// made.
long Locate_Order_From_Common_Sequence(const Context& ctx, qint64 serviceNumber, bool& created);
// The local customer carrying that service number; the hot-sale system customer when none
// does. DbError passes to the caller.
long Locate_Customer_From_Common_Sequence(Database& db, qint64 serviceNumber);
// RGN_Owner_Employee of the customer's region, 0 when there is none.
long Get_Region_Owner_Employee(Database& db, long customer);
// The employee of the last service account with that user name; -1 when none.
long Service_Account_Employee(const Context& ctx, const QString& userName);

} // namespace ZestroChanges
