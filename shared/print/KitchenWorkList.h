#pragma once

#include "Prepared_Work_Orders.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

struct AppContext;
class Database;
class TemplatePrinting;
class QTimer;

// The lines one preparation found for the kitchen, as WORKSHOPLIST held them at the end of its
// transaction, with each line's item and options: what the sheets of that save print, whatever
// another workstation stores afterwards. An owed sheet (WORKSHOPOWED) holds these rows as written.
struct Work_Order_Sheet : Prepared_Work_Orders {
    struct Row {
        qint32 Unique_Identifier = 0;
        qint32 Item_Sequence = 0;
        QString User_Code, Description, Category;
        int Unit = 0;
        int Revision = 0;
        float Quantity = 0, Portion = 0;
        bool Added = false, Canceled = false, Property_Changed = false, Qty_Changed = false;
        float Change = 0;
        QStringList Options;
        QString Property_String;
    };
    qint32 Order = 0;
    bool Cancelled = false;
    std::vector<Row> Rows;
    // The owed row the preparation wrote (WSO_Sub_Sequence); 0 when it wrote none (nothing to
    // print, or no printer chosen).
    int Owed = 0;
    // The sheets still owed: category codes (style 2), or kPrinterMark and the printer's name
    // (one printer: the writer's own setting, which another program's may not share).
    QStringList Filters;
    // Their printers as the preparation found them, for the words when the database is gone.
    QStringList Printers;
    // Printed again after a program that had taken it stopped: the queue may have taken it.
    bool Repeat = false;
};

// Kitchen work orders, the one routine of every program that changes a bill. Per order,
// WORKSHOPLIST keeps the lines as last sent to the kitchen; a preparation compares the order's
// lines with it by ORD_Unique_Identifier and stores the changes (new, cancelled, quantity,
// options) with a revision per line; printing draws the changed lines through the template
// engine on the work-order printer (style 1) or on a printer per item category (style 2). Style
// 0 or less does nothing.
//
// WORKSHOPLIST holds what the kitchen was sent or is owed: the preparation writes, in the
// save's transaction, an owed row per sheet (WORKSHOPOWED) beside it. After the commit the
// writer takes its row (one UPDATE that only one program wins), prints, and deletes the row;
// a printer that refused leaves its part owed, said once with the printer's name. Every
// program that prints to the kitchen sweeps the owed rows on a timer (Start_Sweep): rows
// nobody holds, and rows held by a program that is gone, which print with "TEKRAR" since the
// queue may have taken them before that program stopped. So a sheet goes out once the
// database and the printer answer again, after a restart too, and once across programs.
//
// One instance per program run, on the UI thread, over the context's connection; it holds one
// order's snapshot at a time. Database errors throw DbError to the caller, except in the
// printing of an owed sheet, which keeps it owed. Print failures, with the printers' names, go
// to the Write_Log hook and to the Show_Message hook, only to the log when the settings say
// the program serves without a window.
class KitchenWorkList
{
public:
    // The printing settings, read at each preparation and print (the programs reload them).
    struct Settings {
        int Style = 0;           // 708: 0 or less none, 2 per category, else one printer
        QString Printer;         // 707
        QString Template;        // the template file of slot 308
        quint8 Copies = 1;       // of slot 308
        QString Orientation;     // of slot 308
        std::array<QString, 8> Pay_Type_Names; // pay types 0 to 7
        bool Server_Mode = false; // failures are logged, never shown
    };
    struct Snapshot_Entry {
        qint32 Order_Sequence = 0;
        int Sub_Sequence = 0;
        int Order_Sub_Sequence = 0;
        qint32 Unique_Identifier = 0;
        int Revision_Index = 0;
        qint32 Item_Sequence = -1; // -1: an empty slot
        QString Category_Code;
        float Portion = 0;
        float Quantity = 0;
        QString Property_String;
        bool Qty_Changed = false;
        float Qty_Change_Value = 0;
        bool Item_Canceled = false;
        bool Item_New_Added = false;
        bool Property_Changed = false;
    };
    struct Category_Printer {
        QString Code;
        QString Printer;
    };
    struct Hooks {
        // The touch message box: icon file, text, button mask.
        std::function<void(const QString& icon, const QString& text, int buttons)> Show_Message;
        // The progress window ("printing ...") shown and closed around a print.
        std::function<void()> Show_Progress;
        std::function<void()> Hide_Progress;
        // One line of the program's log (place, text), for failures in server mode.
        std::function<void(const QString& place, const QString& text)> Write_Log;
    };
    struct Print_Result {
        bool Template_Failed = false;
        int Sheets_Printed = 0;
        QStringList Failed_Printers; // in the order they were tried
        // The sheet, or part of it, stays owed (a printer refused, the template or the database
        // failed); Owed_Printers names where it goes once they answer.
        bool Owed = false;
        QStringList Owed_Printers;
        bool Database_Failed = false;
        // Another program had taken the owed sheet: it prints it.
        bool Taken_Elsewhere = false;
    };
    // Who holds an owed sheet while printing it: the machine (host name, boot and process
    // namespace), the process and its start.
    struct Claimant {
        QString Host;
        qint64 Pid = 0;
        QString Start;
        bool operator==(const Claimant&) const = default;
    };
    // An owed row as stored.
    struct Owed_Sheet {
        Work_Order_Sheet Sheet;
        int State = 0; // 0 owed, 1 being printed
        Claimant Held_By;
        QDateTime Claimed;
        bool Told = false;
    };

    static constexpr int kPropertyCount = 64;
    static const QString kNoCategoryFilter; // "NO-CAT-FILTER"
    static const QString kPrinterMark;      // "=" before a printer's name among owed filters

    // `engine` draws the sheets; both outlive this object.
    KitchenWorkList(AppContext& ctx, TemplatePrinting& engine, std::function<Settings()> settings, Hooks hooks = {});
    virtual ~KitchenWorkList();

    // Compares the order's lines with what was last sent and stores the result, in one
    // transaction that first locks the order row and then reads the stored rows, so two
    // workstations preparing one order take turns; inside a save's transaction it joins it. A
    // cancelled order marks the snapshot in memory only. Gives the sheet of this comparison
    // (none unless the style is above 0). Throws DbError (nothing stored).
    std::shared_ptr<const Work_Order_Sheet> Prepare_Work_Orders(qint32 order, bool cancelled);
    // The same for a change made by a program that prints no first sheet (the main program's
    // editor): only an order the kitchen was sent (it has stored rows) is compared, else nothing
    // is stored and none is given.
    std::shared_ptr<const Work_Order_Sheet> Prepare_Sent_Changes(qint32 order, bool cancelled);
    // Prints the sheets of a preparation's changed lines. Nothing unless the style is above 0.
    // A sheet with an owed row is taken first (nothing when another program took it), and
    // what no printer took stays owed; a database failure keeps it owed and is said with the
    // printers' names, never thrown. A sheet without one throws DbError.
    Print_Result Print_Work_Orders(const Work_Order_Sheet& sheet, bool showProgress);
    // The same for the order's changes as last stored, for a print with no preparation of its own.
    Print_Result Print_Work_Orders(qint32 order, bool cancelled, bool showProgress);

    // The steps, for the callers above and the tests.
    void Load_Snapshot(qint32 order);
    Work_Order_Sheet Read_Sheet(qint32 order, bool cancelled);
    void Collect_Category_Printers(const Work_Order_Sheet& sheet);
    // Fills the engine's values for one sheet (`filter`: a category code or kNoCategoryFilter).
    // True when the sheet lists at least one line: a changed line of the filter, or any stored
    // line of the filter when the order is cancelled (status 9). The template must be loaded.
    bool Fill_Work_Order(const Work_Order_Sheet& sheet, const QString& filter);
    bool Fill_Work_Order(qint32 order, const QString& filter);

    // The sweep: prints every owed sheet (of `order`, or of every order for 0) that nobody
    // holds, or that a program gone holds (with "TEKRAR"). Never throws: a database failure
    // ends the sweep and the next one tries again. Gives the sheets printed.
    int Print_Owed(qint32 order = 0);
    // Runs Print_Owed every `ms` milliseconds on the UI thread's timer (0 stops it).
    void Start_Sweep(int ms = kSweepMs);
    // The owed rows as stored (of `order`, or all for 0). Throws DbError.
    std::vector<Owed_Sheet> Read_Owed(qint32 order = 0);
    // Takes an owed row as it was read: one statement, true only for the one program that
    // wins it. A stale one is marked to print with "TEKRAR". Throws DbError.
    bool Claim(const Owed_Sheet& owed, bool stale);
    // Whether a holder is gone: on this machine its process no longer runs (or another runs
    // under its number); on another, or when this machine cannot tell, its hold is older than
    // Foreign_Claim_Seconds.
    bool Holder_Gone(const Owed_Sheet& owed) const;
    // The words of a sheet that did not go out, with its printers.
    static QString Owed_Text(const QStringList& printers);
    static Claimant This_Process();
    // The start of a process on this machine ("" when it does not run or cannot be read).
    static QString Process_Start(qint64 pid);

    static constexpr int kSweepMs = 10000;
    // Who this program is when it takes a sheet (tests play other programs).
    Claimant Identity;
    int Foreign_Claim_Seconds = 120;

    const std::vector<Snapshot_Entry>& Snapshot() const { return m_snapshot; }
    int Snapshot_Count() const { return int(m_snapshot.size()); }
    // The order the snapshot in memory belongs to; 0 before the first load.
    qint32 Snapshot_Order() const { return m_snapshotOrder; }
    const std::vector<Category_Printer>& Category_Printers() const { return m_categoryPrinters; }

    // The name the sheets give as the order's waiter or courier: the employee of
    // ORH_Porter_Employee when that is a courier, or the waiter of a table bill; "" when the
    // order names nobody or someone who is neither. Throws DbError.
    static QString Porter_Name(Database& db, qint32 order);
    // "", "Seçilmedi", "Yok" and "Not Selected" (blanks trimmed) name no printer.
    static bool No_Printer(const QString& name);
    // Whether the settings send a sheet anywhere: style 1 with a printer, or style 2 with a
    // printer named on some item category (CATEGORIES). Style 0, a style without its printer,
    // or a new database print nothing. Throws DbError.
    static bool Printer_Chosen(Database& db, int style, const QString& printer);
    // The option mask of indexes 1 to 64 ("1" at position i - 1); other indexes are ignored.
    static QString Property_Mask(const std::vector<int>& indexes);

    // Called before each statement of a preparation's transaction with its number from 1
    // (tests stop a preparation there by throwing).
    std::function<void(int statement)> Statement_Hook;

private:
    std::shared_ptr<const Work_Order_Sheet> Prepare(qint32 order, bool cancelled, bool onlySent);
    // Writes the owed row of a prepared sheet, inside the preparation's transaction.
    void Store_Owed(Work_Order_Sheet& sheet);
    // Prints a sheet on the printers of its filters (all when `filters` is empty); `missed`
    // gets the filters no printer took. Throws DbError.
    Print_Result Print_Sheet(const Work_Order_Sheet& sheet, bool showProgress, const QStringList& filters,
                             QStringList* missed);
    // After a taken owed sheet was printed: deleted, or set back owed with what was missed,
    // said once. Kept in memory when the database does not answer.
    Print_Result Print_Taken(const Work_Order_Sheet& sheet, bool showProgress, bool told);
    void Settle(qint32 order, int sub, const QStringList& missed);
    void Settle_Kept();
    // The printers of owed filters, as the settings name them now. Throws DbError.
    QStringList Printers_Of(const QStringList& filters);
    void Compare_And_Store(qint32 order, bool cancelled);
    void Report(const QString& icon, const QString& text);
    void Show_Kept_Boxes();
    void Statement();

    AppContext& m_ctx;
    TemplatePrinting& m_engine;
    std::function<Settings()> m_settings;
    Hooks m_hooks;
    std::vector<Snapshot_Entry> m_snapshot;
    qint32 m_snapshotOrder = 0;
    std::vector<Category_Printer> m_categoryPrinters;
    int m_statement = 0;
    std::unique_ptr<QTimer> m_sweep;
    QStringList m_taken; // the filters whose sheet a queue took, in the print running
    bool m_quiet = false; // a failure of this sheet was said before
    std::vector<std::pair<QString, QString>> m_boxes; // icon and text, shown when the print ends
};
