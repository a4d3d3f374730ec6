#pragma once

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class Database;

namespace ModuleLocalization {
struct Localization;
}

// The periodic orders of one customer (table SCHEDULES) as the schedule editor of the
// customer card shows them: one Line per grid row below the header, the empty entry row last.
// The widget UCScheduleDefs draws the lines, forwards the cell events here and raises
// ScheduleChanged whenever a call returns true. QtCore/QtSql only; used on the thread that
// owns the connection. Database errors throw DbError to the caller.
class ScheduleDefsLogic
{
public:
    // Grid columns; 0 is hidden.
    enum Column {
        Col_Delete = 1,
        Col_Item = 2,
        Col_Unit = 3,
        Col_Quantity = 4,
        Col_Period = 5,
        Col_Timing = 6,
        Col_Description = 7,
        Col_Last_Order = 8,
        Col_Last_Action = 9,
        Col_Count = 10,
    };

    struct Line {
        long Item = 0;          // ITM_Sequence; 0 while the row has none
        QString Item_Text;      // user code, a blank and description
        QString Unit_Text;
        QString Quantity_Text;
        QString Period_Text;    // a period caption, or empty
        QString Timing_Text;    // empty, a weekday caption, " 5" or " 31/03"; " ??" when typed wrong
        QString Description;
        long Last_Order = 0;    // the last order made from the line, 0 when none
        QDateTime Last_Action;  // the day of that run; invalid when never ordered
        bool Entry = false;     // the empty entry row at the end
        bool Invalid = false;   // checked and found wanting

        QString Last_Order_Text() const;
        QString Last_Action_Text() const;
    };

    // What entering a cell opens.
    enum class Cell_Action { None, Delete_Question, Edit_Box, Period_List, Day_List };

    struct Environment {
        const ModuleLocalization::Localization* Profile = nullptr; // units; none gives "--"
        QLocale Locale;                                            // quantity format
        std::function<QDate()> Today = [] { return QDate::currentDate(); };
    };

    ScheduleDefsLogic(Database& db, Environment env);

    // ---- State ---------------------------------------------------------------------------------
    std::vector<Line> Lines;
    bool Editing = true;          // handlers react only while set
    bool Grid_Enabled = true;
    bool Suspend = false;         // one suspension for all lines of the customer
    QString Suspend_Date_Text;    // the date box, "Short Date"
    bool Suspend_Box_Enabled = false;

    // ---- Members the card drives -----------------------------------------------------------------
    // Shows the customer's lines in SCH_Sub_Sequence order (lines whose item is gone are left
    // out) and the entry row; -1 shows none. The suspension comes from the rows read.
    void Load_Schedule_Data(long customer);
    // Replaces the customer's SCHEDULES rows by the lines that have an item and a valid period
    // and timing, numbered 1, 2, ... in grid order; in one transaction (a savepoint of the
    // card's save when it runs inside it).
    void Save_Schedule_Data(long customer);
    // Empties the grid to its header row: no entry row until the next load.
    void Discard_Schedule_Data();

    // ---- Cell events (row = index into Lines) ----------------------------------------------------
    bool Is_Line(int row) const;  // a stored or added line, not the entry row
    bool Has_Item(int row) const;
    // The line's period from its caption; -1 when none.
    int Period_Of(int row) const;
    Cell_Action Enter_Cell(int row, int column) const;
    // The text the edit box takes when it covers the cell.
    QString Edit_Text(int row, int column) const;

    struct Item_Match {
        QString Text;      // user code, a blank and description
        long Sequence = 0;
        QString Unit_Text;
    };
    // The item a typed text names by its user code; nothing for a blank text or no match.
    std::optional<Item_Match> Look_Up_Item(const QString& text);
    // Typing in the item box found an item: the unit cell shows its unit at once.
    void Show_Unit(int row, const QString& unitText);

    // Leaving the item cell with the box's text and tag (the item it names, or the row's
    // previous item). A last row that now has an item becomes a line and a new entry row is
    // added. True when the cell text changed.
    bool Leave_Item(int row, const QString& text, long tag);
    bool Leave_Quantity(int row, const QString& text);
    // Leaving the timing cell: the typed text of a monthly or yearly line (nothing when the
    // box was not over the cell), then the description. True when the timing cell changed.
    bool Leave_Timing(int row, const std::optional<QString>& typed);
    // A period or weekday chosen from the lists; a new period empties the timing.
    bool Choose_Period(int row, int period);
    bool Choose_Day(int row, int weekday);
    bool Delete_Line(int row);
    // Checks a line the cursor left: needs an item, its text and a period with a timing that
    // fits it. Marks the line; never blocks a save.
    bool Check_Line(int row);

    bool Set_Suspend(bool on);
    bool Set_Suspend_Date(const QString& text);
    bool Suspend_Date_Valid() const;

    // ---- Texts and formats -------------------------------------------------------------------------
    static QString Delete_Question();
    static QString Invalid_Text();
    // A date typed in the short form (or with "/" or "-"); nothing when it is no date.
    static std::optional<QDate> Parse_Date(const QString& text);
    // A quantity in a unit's number format ("#0.000": three decimals).
    static QString Format_Quantity(double value, const QString& format, const QLocale& locale);
    // A typed quantity, "," or "." as decimal mark; 0 when it is not a number.
    static double Parse_Quantity(const QString& text);

private:
    QString unitName(int unit) const;
    QString unitFormat(int unit) const;
    void addEntryRow();
    // Puts a chosen caption into a cell of a line with an item; true when it differs.
    bool takeCaption(int row, QString Line::*cell, const QString& caption);
    QDate today() const { return m_env.Today ? m_env.Today() : QDate::currentDate(); }

    Database& m_db;
    Environment m_env;
};
