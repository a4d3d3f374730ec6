#pragma once

#include "BillLines.h"
#include "HeldTransaction.h"
#include "ModuleAccounting.h"
#include "ModuleMDGroups.h"
#include "ModulePreferences.h"
#include "Money.h"
#include "OrderEditLines.h"
#include "Prepared_Work_Orders.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Database;

// Where the order editor's saves and deletions are announced: the main window's routing entry
// (event code, record, old status, new status). Events are handed over only after the change
// committed, in the order they arose.
class Order_Routing_Sink
{
public:
    virtual ~Order_Routing_Sink() = default;
    virtual void Message_Routing(int code, long record, int oldStatus, int newStatus) = 0;
};

// The print preview's entry for an order slip (the print templates subsystem).
class Order_Print_Handoff
{
public:
    virtual ~Order_Print_Handoff() = default;
    virtual void Order_Fiche_Selector(long order, int templateIndex) = 0;
};

// The header fields of the order editor as values.
struct Order_Header {
    long Customer = 0;             // the picker's value; below 1: the auto-assigned account
    QString Delivery_Address;
    QString Address_Description;
    QString Pieces_Text;
    QDate Action_Date;             // invalid: the column is left as it is
    QString Order_Time_Text;       // "hh:mm"; stored only when valid
    QDate Target_Date;             // invalid: left as it is
    QString Target_Window_Text;    // two hours joined by "-", always stored
    QString Note;
    QString Cancel_Reason;
    QString Complaint_Note;
    int Status = 0;
    long Courier = 0;
    long Dispatch_Group = 0;
    int Pay_Method = 0;
    bool Collected = false;
    std::array<Money, 9> Payments{};  // boxes 0 to 8, never negative
    double Latitude = 0;
    double Longitude = 0;
};

// The order editor without its window: load, save, deliver and delete one order, the payment
// boxes and the balance, the field checks and the customer's effects on the lines. QtCore and
// QtSql only; used on the connection's thread. Saves and deletions run in one database
// transaction together with their journal rows, so that a failure at any statement leaves the
// order as it was; database errors are returned as texts, never thrown to the window.
//
// Several workstations may show and save one order. A save locks the order's header first, so
// that saves of one order follow each other; the lines are merged with what is stored
// (OrderEditLines), and a save of an order that another workstation delivered or cancelled
// since it was loaded here is refused (kClosedElsewhereText) with nothing written. The header
// follows the lines' rule: only the fields changed here since the load are written, a field
// changed here and by another writer meanwhile refuses the save (naming the field and the
// writer) and the stored order is shown again, and a save that changed nothing writes nothing. A save that
// the server rolled back for a deadlock runs again.
class OrderEditLogic
{
public:
    struct Environment {
        Database* Db = nullptr;
        // The books' environment; its routing entry is replaced by the editor's own, which
        // holds events until the change commits.
        ModuleAccounting::Environment Books;
        Order_Routing_Sink* Router = nullptr;
        QString Terminal_ID;
        long Auto_Assigned_Account = 0;
        int Operator_Sequence = 0;       // the logged-in employee
        bool Scan_Pieces = false;        // "Enable Scan Pieces"
        bool MassDispatch_Mode = false;
        ModulePreferences::Target_Time_Offset_Record Target_Time_Offset; // the automatic target time
        const ModuleMDGroups::MDGroups_Caches* MDGroups = nullptr;       // dispatch groups; may be null
        OrderEditLines::Settings Lines;
        std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
        // The kitchen's part of a save, after its commit (order, cancelled): the change sheet of
        // an order the kitchen was sent, as a till's save prints it. Unset: none.
        std::function<void(long order, bool cancelled)> Kitchen_Changes;
        // When set, the kitchen's part is compared inside the save's transaction (its sheet is
        // owed with the save, and a DbError rolls the save back), and Print_Kitchen prints that
        // sheet after the commit; Kitchen_Changes then serves a save whose answer was lost.
        std::function<std::shared_ptr<const Prepared_Work_Orders>(long order, bool cancelled)> Prepare_Kitchen;
        std::function<void(const Prepared_Work_Orders& sheet)> Print_Kitchen;
        // Called before each statement of a save or deletion with its running number (tests
        // break a save there).
        std::function<void(int statement)> Statement_Hook;
    };

    // The questions a save and a deletion may ask; an unset question is answered No.
    struct Questions {
        std::function<bool()> Save_Closed_Order;               // the stored order is delivered or cancelled
        std::function<bool()> Mark_Delivered;                  // collected but not delivered
        std::function<bool(const QString& text)> Confirm_Delete;
        std::function<bool()> Delete_Closed_Order;
    };

    // Unknown: the answer to a save's commit was lost, so it may have been stored; Message is
    // the database's text. The stored order is then read again (Reloaded); a new order found not
    // stored keeps what the window shows, under the key the save took; when nothing can be read
    // (Pending), the next save reads it first.
    enum class Outcome { Done, Declined, Refused, Failed, Unknown };
    struct Result {
        Outcome Status = Outcome::Done;
        QString Message; // the refusal or the database's text
        // The stored order, header and lines, was loaded again (a refusal of a change made
        // elsewhere too): the window shows it.
        bool Reloaded = false;
        // Unknown: the stored order could not be read again yet.
        bool Pending = false;
        bool ok() const { return Status == Outcome::Done; }
    };

    explicit OrderEditLogic(Environment env);
    // The books and the lines call back into this object: it stays where it was made.
    OrderEditLogic(const OrderEditLogic&) = delete;
    OrderEditLogic& operator=(const OrderEditLogic&) = delete;

    Order_Header Header;
    OrderEditLines Lines;
    Questions Ask;

    long Current_Order() const { return m_order; }
    int Loaded_Status() const { return m_loadedStatus; }
    int Order_Type() const { return m_type; }
    long Shown_Customer() const { return m_shownCustomer; }
    // 0 empty, 1 shown and unchanged, 2 changed.
    int Edit_State() const { return m_editState; }
    // Whether the person may change the lines: not in the console, not on a closed order.
    bool Lines_Editable() const { return !Lines.settings().Console_Mode && m_editState != 0; }
    void Mark_Changed();
    // The pending changes are no longer tracked (saved or dropped by the caller's choice).
    void Forget_Changes() { m_editState = 0; }
    bool New_Order_In_Progress() const { return m_newInProgress; }
    void End_New_Order() { m_newInProgress = false; }
    // The delivery text of the loaded or saved order ("" when not delivered).
    QString Delivery_Text() const { return m_deliveryText; }

    // The stage selector's entries ("key|text" joined by TAB) for an order of this status and
    // cancel reason: a bill merged into another reads its merge reason where the list names the
    // cancelled status, as it is no cancellation; any other order gets the list as it is.
    static QString Stage_List(const QString& statusList, int status, const QString& cancelReason);

    // ---- Operations ------------------------------------------------------------------------------
    // Shows a stored order; false (and the empty view) when it does not exist.
    bool Load_Order(long order);
    // An empty editor for a new order with the order-default lines (type 3).
    void Start_New_Order();
    // Empties the editor (edit state 0, no order): today's date and the time now with the
    // proposed target, one piece; the pay method keeps its value.
    void Clear_Fields();
    // Refused with kClosedElsewhereText when the order was open when loaded and is stored
    // delivered or cancelled now. After the save the lines are what is stored, with the lines
    // that other workstations stored meanwhile.
    Result Save_Order();
    // Sets the status to delivered (8) and saves.
    Result Deliver();
    // Deletes the current order; only the built-in administrator may.
    Result Delete_Order_Record();
    // A customer was chosen: address, courier, price rank and discount; for a new order the
    // automatic lines are replaced and the target proposed; the lines are repriced, each at the
    // customer's ratio of its new amount. A bill served at the till keeps its waiter and target.
    void Customer_Selected(long customer);
    // An order of a type the tills serve (table bill, hot sale): its "courier" is its waiter.
    bool Served_At_The_Till() const;
    // Whether line `line` can become the shown customer's default item: an item line while a
    // customer is shown.
    bool Can_Set_Customer_Default(int line) const;
    // The item of line `line` becomes the shown customer's CST_Default_Item, which the
    // customer's new orders then get; nothing is written when it cannot (above).
    Result Set_Customer_Default(int line);

    // The target date and window proposed for the action date and order time: the moment moved
    // by the automatic target time, the window its hour and the next ("23-24" at 23). Nothing
    // when the action date or order time is not valid.
    void Propose_Target();
    // Whether the target no longer matches the proposal (the automatic target time on, both
    // fields valid): the target date or the window's first hour differs.
    bool Target_Is_Stale() const;
    // A courier chosen in the selector: an order at status 0 or 1 becomes 0.
    void Courier_Chosen(long courier);
    // The courier selector is open for an order below status 8, and in dispatch-group mode only
    // while the group is 0 (immediate dispatch); the group selector for an order below 8.
    bool Courier_Selector_Enabled() const;
    bool Dispatch_Selector_Enabled() const;

    // ---- Payments ---------------------------------------------------------------------------------
    // Sets payment box 0 to 8; a negative amount is refused with a message and changes nothing.
    bool Set_Payment(int box, Money amount, QString* message = nullptr);
    // Ticking fills box 0 with the lines' total when it is 0; unticking zeroes every box.
    void Set_Collected(bool collected);
    // What the save stores as collected: the sum of the boxes that become payment rows, 0 when
    // the order is not ticked collected.
    Money Collected_Total() const;
    Money Balance() const { return Lines.Total() - Collected_Total(); }

    // ---- Checks and texts ---------------------------------------------------------------------
    // Whether the fields allow a save (a valid order time).
    bool Can_Save(QString* message = nullptr) const;
    // "hh:mm": five characters, ":" third, hour 00 to 23, minute 00 to 59.
    static bool Time_Text_Valid(const QString& text);
    // The pieces to store: the value of the first four characters when scanning pieces, else -1;
    // an empty text is -1 either way.
    static int Pieces_Value(const QString& text, bool scanPieces);
    // The pieces field for a stored value: empty for -1 (not counted).
    static QString Pieces_Field_Text(int pieces);
    // Whole minutes from the order time to the delivery time, 0 when the delivery is earlier.
    static long Delivery_Minutes(const QDate& deliveryDate, int deliveryHour, int deliveryMinute,
                                 const QDate& actionDate, int orderHour, int orderMinute);
    // "1 g, 2 s, 5 dk." with each part only when above 0.
    static QString Format_Duration(long minutes);
    // Prints the order's slip with a template (0 to 2) through the print preview; unsaved changes
    // are saved first, so that the slip shows what is stored. A failed save prints nothing.
    Result Print_Order_Slip(int templateIndex, Order_Print_Handoff& preview);
    // The order-slip templates that count (indexes 0 to 2 of the three template paths).
    static std::vector<int> Print_Templates(const std::array<QString, 3>& templatePaths);

    static const QString kAdminOnlyText;
    static const QString kTableHoldsText;
    static const QString kNegativePaymentText;
    static const QString kInvalidTimeText;
    // A save refused because another workstation delivered or cancelled the order after it was
    // loaded here; nothing was written.
    static const QString kClosedElsewhereText;
    // The same for a table bill merged into another ("%1": that bill's table and number); the
    // stored order is shown.
    static const QString kMergedElsewhereText;

private:
    void Hook();
    int Execute(const QString& sql, const QVariantList& binds);
    // A write whose count is not read, held for the next round trip (Database::queue).
    void Queue(const QString& sql, const QVariantList& binds);
    // Runs the body in one transaction with the held events; a DbError rolls it back and
    // becomes the result.
    Result In_Transaction(const std::function<void()>& body);
    void Flush_Events();
    void Show_Empty();
    bool Target_Proposal(QDate& date, int& hour) const;
    bool No_Table_Holds_Order(long order);
    // The order was open when loaded here and is stored delivered or cancelled now.
    bool Closed_Elsewhere(int storedStatus) const;
    // The refusal of a save of an order closed elsewhere; one merged into another bill is shown
    // as stored.
    Result Closed_Elsewhere_Result();
    // The header's voucher and stock fiche numbers as stored (Known: both stored, not NULL).
    struct Stored_Links {
        long Voucher = 0, Fiche = 0;
        bool Known = false;
    };
    // What a header read gives besides the fields.
    struct Header_Row {
        int Type = 3;
        QDate Delivery_Date;
        int Delivery_Hour = 0, Delivery_Minute = 0, Order_Hour = 0, Order_Minute = 0;
        QVariant Price_Range, Discount_Ratio; // of the customer's region and card; NULL without one
        QString Terminal;                     // ORH_Terminal: the last workstation that saved it
        long Common = 0;                      // ORH_Common_Sequence: the web ordering's order
        int Live_Status = 0;                  // ORH_Live_Status: the web router's upload mark
        QString Last_Writer;                  // ORH_Last_Writer: the terminal of the last save
    };
    // Reads a stored header as the editor shows it; false when there is none.
    bool Read_Header(long order, Order_Header& h, Header_Row& row) const;
    // One header field as the save writes it: its caption, its SET part (empty: not written) and
    // binds, and what tells a change of it (the binds, with the payment boxes for the collection).
    struct Header_Field {
        QString Name;
        QString Set;
        QVariantList Binds;
        QVariantList Key;
    };
    enum Header_Field_Index { Field_Customer, Field_Address, Field_Address_Description, Field_Pieces, Field_Action_Date,
                              Field_Order_Time, Field_Target_Date, Field_Target_Window, Field_Note, Field_Cancel_Reason,
                              Field_Complaint, Field_Status, Field_Courier, Field_Dispatch_Group, Field_Pay_Method,
                              Field_Collection, Field_Location, Field_Count };
    // The header's fields in Header_Field_Index order.
    std::vector<Header_Field> Header_Fields(const Order_Header& h) const;
    static Money Collected_Of(const Order_Header& h);
    // Writes the fields marked in `write`, the lines' totals when they changed, the delivery stamp
    // when `stamp`, and this workstation's name. `links.Known` on entry: the header was inserted
    // by this save (nothing is read back); else the stored voucher and fiche come back in it.
    void Store_Header(long order, const std::vector<Header_Field>& fields, const std::vector<bool>& write, bool stamp,
                      int status, const QDateTime& now, Stored_Links& links);
    // Save_Order's steps. The refusal or the declined question before the transaction, if any.
    std::optional<Result> Refusal_Before_Save();
    // The header to save into, locked to the commit: inserted when new or vanished (Is_New),
    // else read locked (Closed: closed elsewhere meanwhile, nothing is to be written).
    struct Header_Lock {
        long Order = 0;
        bool Is_New = false;
        bool Closed = false;
    };
    Header_Lock Lock_Header(const QDateTime& now);
    // Inserts an empty header under this key; false when one is there already.
    bool Insert_Header(long order, const QDateTime& now);
    // The lines, header, payments, postings and held events of the locked order: only what this
    // window changed since it loaded the order. False when nothing was changed, and so nothing
    // written. A header field changed here and elsewhere throws DbError with m_headerRefusal.
    bool Write_Saved_Order(const Header_Lock& lock, long customer, int status, const QDateTime& now);
    // Reads the locked header: throws DbError with m_headerRefusal when a field marked in `write`
    // was changed by another writer since `loaded` to other than `window`; notes in m_othersMet
    // whether any field was.
    void Check_Header_Elsewhere(long order, const std::vector<Header_Field>& window,
                                const std::vector<Header_Field>& loaded, const std::vector<bool>& write);
    // Who the stored header tells changed the order since it was loaded here.
    BillLines::Writer Writer_Of(long order, const Header_Row& row) const;
    // Whether the stored stage is the web router's announcement of the loaded stage 0.
    bool Announced_By_Upload(int loaded, int stored, const Header_Row& row) const;
    void Queue_Payments(long order);
    void Post_Saved_Order(long order, int status, const Stored_Links& stored);
    // After a save of `order` whose outcome is unknown (`text`): the stored order is shown and
    // announced as after a save (its events held, of the status as stored) and the kitchen gets
    // the change of the stored lines it was not sent; a new order found not stored keeps the
    // window's fields under its key. Nothing when it cannot be read yet: then the next save calls
    // it again before it writes anything.
    Result Show_Stored_After_Unknown(long order, const QString& text, bool wasNew);
    void Send_Kitchen_Changes(long order, int status);
    // "date hh:mm / duration" of an order delivered now.
    QString Delivered_Text(const QDateTime& now) const;

    Environment m_env;
    ModuleAccounting::Environment m_books;
    Held_Transaction m_tx;

    long m_order = 0;
    int m_loadedStatus = -1;
    int m_type = 3;
    long m_shownCustomer = -1;
    int m_editState = 0;
    bool m_newInProgress = false;
    QString m_deliveryText;
    // The header as loaded or last saved, and the workstation that had stored it.
    Order_Header m_loadedHeader;
    QString m_loadedTerminal;
    bool m_headerLoaded = false;
    bool m_deliverCommand = false; // Deliver(): the delivery is stamped anew
    bool m_othersMet = false;      // the last save met header fields another writer changed
    QString m_headerRefusal;
    // A save whose outcome is unknown and whose order could not be read again yet.
    QString m_unknownText;
    bool m_unknownNew = false;
};
