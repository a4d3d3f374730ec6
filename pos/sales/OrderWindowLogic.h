#pragma once

#include "CheckoutLogic.h"
#include "ModuleOrderHandler.h"
#include "Prepared_Work_Orders.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

struct TavloContext;
class OrderLinesLogic;

// The order window without its widgets: the order it shows (header, customer, the window's
// own Current_Order and marks), the rules that enable its buttons and move its status, and
// the writes: save, cancel, paid close and the removal of a never-saved bill.
//
// Every write runs in one transaction that first locks the order's header row, so that two
// terminals saving one order take turns: the lines are merged by identifier with what the
// order stores (OrderLinesLogic::Write_Merged), and an order that another terminal closed
// (status 8 or 9) since the load is not written at all. A failing statement throws DbError
// inside and comes back as Outcome::Failed with the database as it was. Printing, the SMS and
// the platform's status go out only after the commit, through the context's hooks. When the
// answer to the commit is lost, they wait until the server tells whether it committed (never
// twice, never for a save it did not store). UI thread, the context's connection.
class OrderWindowLogic
{
public:
    enum class Source { Dine_In, Dine_Out, Search };

    OrderWindowLogic(TavloContext& ctx, OrderLinesLogic& lines);

    // The clock of the delivery stamp; tests set their own.
    void Set_Clock(std::function<QDateTime()> now) { m_now = std::move(now); }

    // The header fields the window edits.
    struct Fields {
        QString Delivery_Address;
        QString Address_Description;
        QString Note;
        QString Loyalty_Id;
        QDate Target_Date;
        int Target_Hour = 0;
        int Target_Minute = 0;
        qint32 Courier = 0;
        int Pay_Method = 0;
        int Service = 0; // 2 or 6 for a hot sale, else 0
    };

    // Binds the window to an order (nothing read yet).
    void Set_Form_Parameters(int slot, qint32 order, qint32 call, bool autoPrint, Source source);
    // Reads the order's header with its customer and call, the payments' sum and, for a table
    // bill, the table's name, then the lines. False when the order or its customer has no row:
    // the window's order is then cleared (no order, no lines), so nothing of the order shown
    // before can be written under this number. Throws DbError.
    bool Load_Order();
    // Forgets the order: order -1, no lines, nothing loaded.
    void Clear();

    int slot() const { return m_slot; }
    qint32 order() const { return m_order; }
    qint32 call() const { return m_call; }
    bool autoPrint() const { return m_autoPrint; }
    Source source() const { return m_source; }
    bool loaded() const { return m_loaded; }
    qint32 customer() const { return m_customer; }
    int customerType() const { return m_customerType; }
    Money customerBalance() const { return m_debit - m_credit; }
    bool sharedNumber() const { return m_shared; }
    const QString& headerText() const { return m_headerText; }
    const QString& customerText() const { return m_customerText; }
    const QString& port() const { return m_port; }
    int vatIndex() const { return m_vatIndex; }
    float discountRatio() const { return m_discount; }
    const ModuleOrderHandler::Current_Order& current() const { return m_current; }
    Fields& fields() { return m_fields; }
    const Fields& fields() const { return m_fields; }

    // The changed mark: a header field was edited.
    bool changed() const { return m_changed; }
    void Set_Changed(bool changed) { m_changed = changed; }
    // This window's order got default lines when it was made; printed once, by the first save.
    void Set_Default_Lines_Added(bool added) { m_defaultLines = added; }
    bool defaultLinesAdded() const { return m_defaultLines; }

    static bool Editable_Status(int status) { return status <= 4; }
    // "Hesap Kapat": an open order with a total above 0, for an operator who may collect.
    bool Checkout_Enabled(Money grandTotal) const;
    // "Sipariş İptali": an open order.
    bool Cancel_Enabled() const { return m_current.Status < 8; }

    // A courier chosen on the info panel: a delivery order below status 4 goes to 4.
    void Courier_Changed(qint32 courier);
    // The hot sale's service chosen (2 take-away, 6 eat-in): the VAT index for the lines.
    int Service_Changed(int service);

    enum class Outcome {
        Saved,
        Address_Missing,  // written; the telephone order has no delivery address
        Order_Missing,    // no header row: nothing written
        Empty_Bill,       // a table's bill never saved has no line: nothing written (closing the
                          // window removes it and frees its table)
        Closed_Elsewhere, // another terminal closed the order since the load: nothing written, the
                          // stored bill shown again (read-only), Error says where it went
        Collected_Elsewhere, // another terminal took payments since the checkout began
        Partial,          // payments written, the bill stays open
        Changed_Elsewhere, // another terminal added, changed or removed lines since the checkout began:
                           // nothing written
        Line_Conflict,     // a line changed here was changed or removed elsewhere: nothing written, the
                           // stored bill shown again, Error names the line
        Failed,           // a statement failed: nothing written
        Unknown,          // the answer to the commit was lost: the save may have been stored; the
                          // window shows the bill as stored (Stored_Shown), Error says so
    };
    // What the server told of a save whose outcome is unknown.
    enum class Commit_Known {
        Not_Known, // not told yet (it did not answer, or still runs the commit)
        Stored,    // committed: what a save does after its commit was done now
        Not_Stored // rolled back: nothing of the save was stored
    };
    struct Result {
        Outcome Status = Outcome::Failed;
        QString Error; // the database's text for Failed and Unknown, the refusal's for Line_Conflict
        // Unknown: the stored bill was read again and is shown; when it could not be read, the
        // next write reads it first and writes nothing.
        bool Stored_Shown = false;
        // Written at a kitchen stage while no kitchen printer is chosen, told the first time of
        // the program's run only: the stage stays, the kitchen got no sheet.
        bool No_Kitchen_Printer = false;
        // Unknown: what the server told of the commit. Stored: Kitchen_Sent when the kitchen's
        // sheet of the save went to its printing. Not_Known: Kitchen_Owed when a kitchen sheet
        // waits for the answer (printed at the next save, reading or closing that finds it stored).
        Commit_Known Commit = Commit_Known::Not_Known;
        bool Kitchen_Sent = false;
        bool Kitchen_Owed = false;
        bool Written() const { return Status == Outcome::Saved || Status == Outcome::Address_Missing; }
    };
    // Whether a save's outcome is still unknown and the stored bill not yet read again.
    bool Outcome_Pending() const { return !m_unknownText.isEmpty(); }
    // Whether a save whose commit answer was lost still waits for the server to tell its fate.
    bool Commit_Unsettled() const { return !m_unsettled.empty(); }

    // "Kaydet" with check address; the print buttons skip printing.
    Result Save_Order(bool checkAddress, bool skipPrinting);
    // After the operator confirmed: saved as cancelled (status 9, collected 0, payments kept).
    // The save's own result comes back.
    Result Cancel_Order();
    // An accepted checkout: its payments, the paid ticks and, when it closes the bill, the
    // delivery (status 8) with the postings, in one transaction. Payments another terminal took
    // since the checkout began write nothing (Collected_Elsewhere).
    Result Close_Paid_Order(const CheckoutLogic::Close_Result& close);
    // "Fiş Yazdır" after any save it asked for: the preview; status 0 or 1 becomes 2 in memory.
    void Fiche_Preview();
    // "Etiket Dök" after any save it asked for.
    void Print_Labels();

    // What closing the window does once the operator agreed (or nothing was changed).
    // Reports a platform order's new status (not for "Kapat"); deletes a never-saved table bill
    // or hot sale (with its call, and clearing a table that names it) in one transaction.
    // Throws DbError (nothing deleted).
    // `discarded`: the operator agreed to lose the changes; only a hot sale never saved is
    // deleted then, a table bill stays.
    void Close_Window(bool byCloseButton, bool discarded);
    // Whether closing must ask first: lines or header fields changed.
    bool Close_Needs_Question() const;
    // A table or take-away bill made here that was never saved (status 0): closing removes it.
    bool Never_Saved() const;

    // Called before each of the writes' own statements; tests make one of them throw.
    std::function<void()> Statement_Hook;

    static constexpr int kAddressSize = 255;
    static constexpr int kNoteSize = 4096;
    static constexpr int kLoyaltySize = 20;

private:
    // The body of every save inside its transaction; `close` writes a checkout's payments too.
    Result Write(const ModuleOrderHandler::Current_Order& next, bool checkAddress, bool skipPrinting,
                 const CheckoutLogic::Close_Result* close);
    // Write's steps. What one run of its transaction read and wrote.
    struct Write_Run;
    void Write_In_Transaction(const ModuleOrderHandler::Current_Order& next, const CheckoutLogic::Close_Result* close,
                              Write_Run& run);
    // Locks the header; false (the outcome set) when it is gone or was closed elsewhere.
    bool Lock_For_Write(const ModuleOrderHandler::Current_Order& next, Write_Run& run);
    // The checkout's payments; false (the outcome set) when lines or payments changed elsewhere.
    bool Write_Checkout(const CheckoutLogic::Close_Result& close, Write_Run& run);
    void Write_Header(const ModuleOrderHandler::Current_Order& next, const Write_Run& run);
    // The service chosen on the window for a take-away or eat-in order, else the order's type.
    int Type_To_Store(const ModuleOrderHandler::Current_Order& next) const;
    // After the commit: the window takes what was written, then prints and sends its message.
    Result Adopt_Written(const ModuleOrderHandler::Current_Order& next, Write_Run& run, bool checkAddress,
                         bool skipPrinting, bool wasChanged);
    Result Show_Closed_Elsewhere(Result result);
    // Whether a save at a kitchen stage (2 to 7) with lines is the first of the run to find no
    // kitchen printer chosen; marks it told.
    bool Tell_No_Kitchen_Printer(bool skipPrinting);
    // While this till has no kitchen printer, reads the printer settings again.
    void Take_Kitchen_Printer_Choice();
    // After a save whose outcome is unknown (its text given): the stored bill is read again, so
    // that a redo writes only what is not stored. Until it could be read, every write reads it
    // first and writes nothing.
    Result Show_Stored_After_Unknown(QString unknownText);
    // A save whose commit answer was lost, with what a saved save does after its commit.
    struct Unsettled_Commit {
        QVariant Mark; // the transaction's own mark (SqlDialect::transactionMark)
        qint32 Order = 0;
        bool Cancelled = false;
        bool Prints_Kitchen = false; // its sheets are owed in the database until printed
        bool Fiche = false;
        bool Message = false;
        qint32 Customer = 0;
        int Status = 0, Previous_Status = 0;
    };
    // Keeps a save that reached its commit, when the transaction gave a mark to ask about.
    void Hold_Unsettled(const ModuleOrderHandler::Current_Order& next, const Write_Run& run, bool checkAddress,
                        bool skipPrinting, bool wasChanged);
    // Asks the server of every save kept, oldest first: a stored one prints and sends what it
    // owes, one rolled back is dropped, the others stay. Fills what is known of the last one.
    void Settle_Commits(Result& result);
    void Hook() const;

    TavloContext& m_ctx;
    OrderLinesLogic& m_lines;
    std::function<QDateTime()> m_now;

    int m_slot = -1;
    qint32 m_order = -1;
    qint32 m_call = -1;
    bool m_autoPrint = false;
    Source m_source = Source::Search;
    bool m_loaded = false;
    qint32 m_customer = 0;
    int m_customerType = 0;
    Money m_debit, m_credit;
    bool m_shared = false;
    int m_orderHour = 0, m_orderMinute = 0;
    QString m_headerText, m_customerText, m_port;
    int m_vatIndex = 0;
    float m_discount = 0;
    ModuleOrderHandler::Current_Order m_current;
    quint8 m_storedStatus = 0; // as this window last read or wrote it
    // Where the bill went when a write found it closed elsewhere; not empty: read-only until the
    // next load.
    QString m_closedElsewhere;
    // The text of a save whose outcome is unknown, while the stored bill could not be read again.
    QString m_unknownText;
    // Saves whose commit answer was lost and whose fate the server did not tell yet.
    std::vector<Unsettled_Commit> m_unsettled;
    // What the server told of them while the stored bill could not be read again.
    Commit_Known m_toldBefore = Commit_Known::Not_Known;
    bool m_toldKitchenBefore = false;
    Fields m_fields;
    bool m_changed = false;
    bool m_defaultLines = false;
};
