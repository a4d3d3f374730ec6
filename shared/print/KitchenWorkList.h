#pragma once

#include "Prepared_Work_Orders.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

struct AppContext;
class Database;
class TemplatePrinting;

// The lines one preparation found for the kitchen, as WORKSHOPLIST held them at the end of its
// transaction, with each line's item and options: what the sheets of that save print, whatever
// another workstation stores afterwards.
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
        QString Was_Property_String; // before this preparation: what the kitchen had
    };
    qint32 Order = 0;
    bool Cancelled = false;
    // Made by a preparation, whose stored comparison a failed print gives back.
    bool Prepared = false;
    std::vector<Row> Rows;
};

// Kitchen work orders, the one routine of every program that changes a bill. Per order,
// WORKSHOPLIST keeps the lines as last sent to the kitchen; a preparation compares the order's
// lines with it by ORD_Unique_Identifier and stores the changes (new, cancelled, quantity,
// options) with a revision per line; printing draws the changed lines through the template
// engine on the work-order printer (style 1) or on a printer per item category (style 2). Style
// 0 or less does nothing.
//
// WORKSHOPLIST holds what the kitchen was sent: a prepared sheet that a printer did not take
// gives its lines back (the comparison it stored is undone for them), so they go out with the
// order's next sheet, and nothing reaches the kitchen twice.
//
// One instance per program run, on the UI thread, over the context's connection; it holds one
// order's snapshot at a time. Database errors throw DbError to the caller. Print failures, with
// the printers' names, go to the Write_Log hook and to the Show_Message hook, only to the log
// when the settings say the program serves without a window.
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
    };

    static constexpr int kPropertyCount = 64;
    static const QString kNoCategoryFilter; // "NO-CAT-FILTER"

    // `engine` draws the sheets; both outlive this object.
    KitchenWorkList(AppContext& ctx, TemplatePrinting& engine, std::function<Settings()> settings, Hooks hooks = {});
    virtual ~KitchenWorkList() = default;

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
    // The lines of a prepared sheet that no printer took are given back (Give_Back). Throws
    // DbError.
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
    // Undoes, under the order's lock, what the prepared sheet stored for its changed lines of
    // the categories `missed` names (every category when it is empty), so that the next
    // comparison finds them again: a new line is forgotten, a cancelled one restored, a count
    // and options set back by this sheet's change. Changes stored since by another workstation
    // stay. Nothing for a sheet that no preparation stored. Throws DbError.
    void Give_Back(const Work_Order_Sheet& sheet, const QStringList& missed);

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
    void Compare_And_Store(qint32 order, bool cancelled);
    void Report(const QString& icon, const QString& text);
    void Statement();

    AppContext& m_ctx;
    TemplatePrinting& m_engine;
    std::function<Settings()> m_settings;
    Hooks m_hooks;
    std::vector<Snapshot_Entry> m_snapshot;
    qint32 m_snapshotOrder = 0;
    std::vector<Category_Printer> m_categoryPrinters;
    int m_statement = 0;
};
