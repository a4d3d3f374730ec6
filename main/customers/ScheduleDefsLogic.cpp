/*
 * Holds the periodic orders of one customer as editable text lines and moves them between the
 * SCHEDULES table and a grid. Loading turns stored numbers into captions and formatted texts, the
 * cell handlers change those texts, and saving parses them back and replaces the customer's rows
 * as a whole. Handlers identify a line by its index in Lines and refuse to work while Editing is
 * off, which is how loading and saving keep their own changes from counting as edits. A last line
 * marked as Entry takes new input and becomes an ordinary line once it has an item. The suspension
 * belongs to the customer but is stored in each of the rows.
 */
#include "ScheduleDefsLogic.h"

#include "Database.h"
#include "ModuleLocalization.h"
#include "ModuleOrderManuplate.h"
#include "Regional.h"
#include "ScheduleTexts.h"
#include "SqlDialect.h"

using namespace ScheduleTexts;

namespace {

// Stands for "no date" in the table: written as the due date when nothing is suspended and as the
// last action of a line without an order. Loading checks the flag or the order number before it
// shows a date, so this one does not reach the screen.
const QDate kNever(1900, 1, 1);

// The size is cast to int so that a row of -1 fails the test instead of being compared as a huge
// unsigned number.
bool inRange(const std::vector<ScheduleDefsLogic::Line>& lines, int row)
{
    return row >= 0 && row < int(lines.size());
}

} // namespace

QString ScheduleDefsLogic::Line::Last_Order_Text() const
{
    return Last_Order > 0 ? QString::number(Last_Order) : QString();
}

QString ScheduleDefsLogic::Line::Last_Action_Text() const
{
    // The order number decides as well as the date: a line without an order shows a blank even if
    // a date is set.
    return Last_Order > 0 && Last_Action.isValid() ? Regional::Short_Date(Last_Action.date()) : QString();
}

// today() goes through m_env, so it may be called in the body, where the members are already
// built, with the clock the caller supplied.
ScheduleDefsLogic::ScheduleDefsLogic(Database& db, Environment env) : m_db(db), m_env(std::move(env))
{
    Suspend_Date_Text = Regional::Short_Date(today());
}

QString ScheduleDefsLogic::unitName(int unit) const
{
    // An empty profile takes the place of a missing one. It is static, so it is built once and the
    // name lookup needs no null test.
    static const ModuleLocalization::Localization kNone;
    return ModuleLocalization::Unit_Name(m_env.Profile ? *m_env.Profile : kNone, unit);
}

QString ScheduleDefsLogic::unitFormat(int unit) const
{
    static const ModuleLocalization::Localization kNone;
    return ModuleLocalization::Unit_Format(m_env.Profile ? *m_env.Profile : kNone, unit);
}

void ScheduleDefsLogic::addEntryRow()
{
    Line entry;
    entry.Entry = true;
    Lines.push_back(entry);
}

// ---- Loading and saving ----------------------------------------------------------------------------

void ScheduleDefsLogic::Load_Schedule_Data(long customer)
{
    // Handlers and the suspension setters look at Editing, so it stays off until the lines and the
    // suspension are complete.
    Editing = false;
    Grid_Enabled = false;
    Lines.clear();
    Suspend = false;
    Suspend_Date_Text = Regional::Short_Date(today());
    Suspend_Box_Enabled = false;

    if (customer != -1) {
        QSqlQuery q = m_db.query(
            QStringLiteral("SELECT SCH_Quantity, SCH_Period, SCH_Timing, SCH_Last_Order, SCH_Last_Action, SCH_Suspend, "
                           "SCH_Suspend_Due, ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Unit "
                           "FROM SCHEDULES, ITEMS WHERE ITEMS.ITM_Sequence = SCHEDULES.SCH_Item "
                           "AND SCHEDULES.SCH_Customer = ? ORDER BY SCH_Sub_Sequence"),
            {qlonglong(customer)});
        const SqlDialect& dialect = m_db.dialect();
        while (q.next()) {
            Line line;
            const int period = q.value(1).toInt();
            const int timing = q.value(2).toInt();
            const int unit = q.value(10).toInt();
            line.Item = long(q.value(7).toLongLong());
            line.Item_Text = q.value(8).toString() + QLatin1Char(' ') + q.value(9).toString();
            line.Unit_Text = unitName(unit);
            // Save_Schedule_Data has no other source for the quantity than this text, so what the
            // unit's format shows is what a later save parses.
            line.Quantity_Text = Format_Quantity(q.value(0).toDouble(), unitFormat(unit), m_env.Locale);
            // A period without a caption shows empty period, timing and description.
            line.Period_Text = Period_Caption(period);
            if (!line.Period_Text.isEmpty()) {
                // The timing text must come first, because the description is derived from it and
                // not from the stored number.
                line.Timing_Text = Timing_Cell_Text(period, timing);
                line.Description = Describe_Cell(period, line.Timing_Text);
            }
            line.Last_Order = long(q.value(3).toLongLong());
            // Any stored order number of zero or less is brought to 0, and the date is then left
            // invalid.
            if (line.Last_Order > 0)
                line.Last_Action = dialect.readDateTime(q.value(4));
            else
                line.Last_Order = 0;
            Lines.push_back(line);
            // One suspension for the customer: the last row read decides.
            Suspend = SqlDialect::readBool(q.value(5));
            const QDateTime due = dialect.readDateTime(q.value(6));
            // The date box needs a usable date even when nothing is suspended or the stored due
            // date is invalid; it then shows today.
            Suspend_Date_Text = Suspend && due.isValid() ? Regional::Short_Date(due.date()) : Regional::Short_Date(today());
            Suspend_Box_Enabled = Suspend;
        }
    }
    // Runs for -1 and for a customer without rows too, so the grid offers at least one row to type
    // in.
    addEntryRow();
    Grid_Enabled = true;
    Editing = true;
}

void ScheduleDefsLogic::Save_Schedule_Data(long customer)
{
    Editing = false;
    Grid_Enabled = false;
    const QVariant key = qlonglong(customer);
    const SqlDialect& dialect = m_db.dialect();

    // Without a suspension the date box is ignored. With one, a text that Parse_Date cannot read
    // is stored as today.
    QDate due = kNever;
    if (Suspend)
        due = Parse_Date(Suspend_Date_Text).value_or(today());

    // Editing again afterwards, also when the save fails.
    struct Reopen {
        // Declared before the transaction, so it is destroyed after it: when a statement throws,
        // the transaction ends first and editing opens again afterwards.
        ScheduleDefsLogic& l;
        ~Reopen()
        {
            l.Grid_Enabled = true;
            l.Editing = true;
        }
    } reopen{*this};
    TransactionScope tx(m_db);
    // The rows are replaced as a whole, not matched one by one. The delete and the inserts share
    // the transaction, so a failing insert does not cost the customer the old rows.
    m_db.execute(QStringLiteral("DELETE FROM SCHEDULES WHERE SCH_Customer = ?"), {key});
    int sub = 0;
    for (const Line& line : Lines) {
        // This also skips the entry row, whose item is 0.
        if (line.Item <= 0)
            continue;
        const int period = Period_Of_Caption(line.Period_Text);
        // The timing is worked out only for a known period, since the same text means different
        // things for different periods.
        const int timing = period < 0 ? -1 : Timing_Of_Cell(period, line.Timing_Text);
        // A skipped line takes no number. With a good, an incomplete and another good line, the
        // two rows written get 1 and 2.
        if (period < 0 || timing < 0)
            continue;
        // The date is kept only together with an order number, the same rule that Last_Action_Text
        // and the loading follow.
        const QDateTime lastAction =
            line.Last_Order > 0 && line.Last_Action.isValid() ? line.Last_Action : QDateTime(kNever, QTime(0, 0));
        m_db.execute(QStringLiteral("INSERT INTO SCHEDULES (SCH_Customer, SCH_Sub_Sequence, SCH_Item, SCH_Quantity, "
                                    "SCH_Period, SCH_Timing, SCH_Last_Order, SCH_Last_Action, SCH_Suspend, SCH_Suspend_Due) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {key, ++sub, qlonglong(line.Item), Parse_Quantity(line.Quantity_Text), period, timing,
                      qlonglong(line.Last_Order), dialect.bindDateTime(lastAction), SqlDialect::bindBool(Suspend),
                      dialect.bindDate(due)});
    }
    tx.commit();
}

void ScheduleDefsLogic::Discard_Schedule_Data()
{
    Lines.clear();
}

// ---- Cells ------------------------------------------------------------------------------------------

bool ScheduleDefsLogic::Is_Line(int row) const
{
    return inRange(Lines, row) && !Lines[size_t(row)].Entry;
}

bool ScheduleDefsLogic::Has_Item(int row) const
{
    return inRange(Lines, row) && Lines[size_t(row)].Item > 0;
}

int ScheduleDefsLogic::Period_Of(int row) const
{
    return inRange(Lines, row) ? Period_Of_Caption(Lines[size_t(row)].Period_Text) : -1;
}

ScheduleDefsLogic::Cell_Action ScheduleDefsLogic::Enter_Cell(int row, int column) const
{
    // While a load or save runs, entering a cell opens nothing.
    if (!Editing || !inRange(Lines, row))
        return Cell_Action::None;
    switch (column) {
    case Col_Delete:
        return Is_Line(row) ? Cell_Action::Delete_Question : Cell_Action::None;
    case Col_Item:
    case Col_Quantity:
        return Cell_Action::Edit_Box;
    case Col_Period:
        // A period needs an item first, and a timing needs an item and a period, so a line is
        // filled from left to right.
        return Has_Item(row) ? Cell_Action::Period_List : Cell_Action::None;
    case Col_Timing:
        if (!Has_Item(row))
            return Cell_Action::None;
        // Weekly and fortnightly lines pick a weekday from a list, monthly and yearly ones type a
        // day or a date. A line without a period gets -1 here and falls to the default.
        switch (Period_Of(row)) {
        case kWeekly:
        case kFortnightly:
            return Cell_Action::Day_List;
        case kMonthly:
        case kYearly:
            return Cell_Action::Edit_Box;
        default:
            return Cell_Action::None;
        }
    default:
        return Cell_Action::None;
    }
}

QString ScheduleDefsLogic::Edit_Text(int row, int column) const
{
    if (!inRange(Lines, row))
        return {};
    const Line& line = Lines[size_t(row)];
    switch (column) {
    case Col_Item:
        return line.Item_Text;
    case Col_Quantity:
        return line.Quantity_Text;
    case Col_Timing:
        // The cell keeps a leading blank, as in " 5"; the box gets "5".
        return line.Timing_Text.trimmed();
    default:
        return {};
    }
}

std::optional<ScheduleDefsLogic::Item_Match> ScheduleDefsLogic::Look_Up_Item(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    const ModuleOrderManuplate::Item_Record item = ModuleOrderManuplate::Find_Item(&m_db, text, true, 0);
    if (item.Sequence <= 0)
        return std::nullopt;
    // The text is built as in Load_Schedule_Data, user code, blank, description, so a line looks
    // the same before and after it is stored.
    return Item_Match{item.User_Code + QLatin1Char(' ') + item.Description, item.Sequence, unitName(item.Unit)};
}

void ScheduleDefsLogic::Show_Unit(int row, const QString& unitText)
{
    if (inRange(Lines, row))
        Lines[size_t(row)].Unit_Text = unitText;
}

bool ScheduleDefsLogic::Leave_Item(int row, const QString& text, long tag)
{
    if (!Editing || !inRange(Lines, row))
        return false;
    Line& line = Lines[size_t(row)];
    const bool changed = line.Item_Text != text;
    line.Item_Text = text;
    // A tag of zero or less takes the item away. The line stays in the grid, but Check_Line marks
    // it and a save leaves it out.
    line.Item = tag > 0 ? tag : 0;
    // Only the last row can grow the grid. With three lines, giving row 2 an item makes it an
    // ordinary line and adds row 3 as the new entry row.
    if (line.Item > 0 && line.Entry && row == int(Lines.size()) - 1) {
        // Must come before addEntryRow(): adding to Lines can move its elements, after which
        // `line` no longer refers to anything valid.
        line.Entry = false;
        addEntryRow();
    }
    return changed;
}

bool ScheduleDefsLogic::Leave_Quantity(int row, const QString& text)
{
    if (!Editing || !inRange(Lines, row))
        return false;
    Line& line = Lines[size_t(row)];
    const bool changed = line.Quantity_Text != text;
    line.Quantity_Text = text;
    return changed;
}

bool ScheduleDefsLogic::Leave_Timing(int row, const std::optional<QString>& typed)
{
    if (!Editing || !Has_Item(row))
        return false;
    Line& line = Lines[size_t(row)];
    const int period = Period_Of(row);
    const QString before = line.Timing_Text;
    // Weekday periods ignore typed text, because their timing comes from Choose_Day.
    if (typed && (period == kMonthly || period == kYearly)) {
        const int timing = Timing_Of_Cell(period, *typed);
        // Shown in the form it loads in again: " 5", " 31/03".
        line.Timing_Text = timing >= 0 ? Timing_Cell_Text(period, timing) : Invalid_Timing_Cell();
    }
    // Refreshed even when nothing was typed, since a period or weekday chosen from a list changes
    // the cells without touching the description.
    line.Description = Describe_Cell(period, line.Timing_Text);
    return line.Timing_Text != before;
}

// Shared by the period and weekday lists; the member pointer names the cell to fill. An empty
// caption, as for a number without a caption, is refused, and choosing the present caption again
// is no change.
bool ScheduleDefsLogic::takeCaption(int row, QString Line::*cell, const QString& caption)
{
    if (!Editing || !Has_Item(row) || caption.isEmpty())
        return false;
    QString& text = Lines[size_t(row)].*cell;
    if (text == caption)
        return false;
    text = caption;
    return true;
}

bool ScheduleDefsLogic::Choose_Period(int row, int period)
{
    // Another period's timing means something else: it is typed or chosen again.
    const bool changed = takeCaption(row, &Line::Period_Text, Period_Caption(period));
    // Choosing the same period again keeps the timing.
    if (changed)
        Lines[size_t(row)].Timing_Text.clear();
    return changed;
}

bool ScheduleDefsLogic::Choose_Day(int row, int weekday)
{
    return takeCaption(row, &Line::Timing_Text, Day_Caption(weekday));
}

bool ScheduleDefsLogic::Delete_Line(int row)
{
    // Is_Line rejects the entry row, so the grid cannot lose its last input row. Rows below the
    // deleted one move up by one, and indexes held by the caller are out of date.
    if (!Editing || !Is_Line(row))
        return false;
    Lines.erase(Lines.begin() + row);
    return true;
}

bool ScheduleDefsLogic::Check_Line(int row)
{
    // The entry row and an index outside the grid pass as correct, so leaving an empty last row
    // raises no mark.
    if (!Is_Line(row))
        return true;
    Line& line = Lines[size_t(row)];
    const int period = Period_Of(row);
    // Every period's timing is checked, the yearly one too: a line that a save would drop
    // must show as wrong before it is dropped.
    const bool valid = line.Item > 0 && !line.Item_Text.trimmed().isEmpty() && period >= 0
        && Timing_Of_Cell(period, line.Timing_Text) >= 0;
    // Both results are written, so a corrected line loses its mark and gets its description back
    // in place of the error text.
    line.Invalid = !valid;
    line.Description = valid ? Describe_Cell(period, line.Timing_Text) : Invalid_Text();
    return valid;
}

bool ScheduleDefsLogic::Set_Suspend(bool on)
{
    // The date box follows the switch even when the value is unchanged. The result is Editing, so
    // a change made while loading is not reported as an edit.
    Suspend_Box_Enabled = on;
    if (Suspend == on)
        return false;
    Suspend = on;
    return Editing;
}

bool ScheduleDefsLogic::Set_Suspend_Date(const QString& text)
{
    if (Suspend_Date_Text == text)
        return false;
    Suspend_Date_Text = text;
    return Editing;
}

bool ScheduleDefsLogic::Suspend_Date_Valid() const
{
    return Parse_Date(Suspend_Date_Text).has_value();
}

// ---- Texts and formats -----------------------------------------------------------------------------

QString ScheduleDefsLogic::Delete_Question()
{
    return QStringLiteral("Satır silinecektir.\nOnaylıyor musunuz?");
}

QString ScheduleDefsLogic::Invalid_Text()
{
    return QStringLiteral("Hatalı Bilgi !");
}

std::optional<QDate> ScheduleDefsLogic::Parse_Date(const QString& text)
{
    const QString t = text.trimmed();
    // Tried in order until one fits, with the day before the month: "05.03.2024" is 5 March, and
    // "5.3.2024" fits the second form. A day that does not exist, such as 31.02.2024, fits none
    // and gives nothing.
    for (const char* format : {"dd.MM.yyyy", "d.M.yyyy", "dd/MM/yyyy", "d/M/yyyy", "dd-MM-yyyy", "d-M-yyyy", "yyyy-MM-dd"}) {
        const QDate d = QDate::fromString(t, QString::fromLatin1(format));
        if (d.isValid())
            return d;
    }
    return std::nullopt;
}

QString ScheduleDefsLogic::Format_Quantity(double value, const QString& format, const QLocale& locale)
{
    return Regional::Pattern_Number(value, format, locale);
}

double ScheduleDefsLogic::Parse_Quantity(const QString& text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = t.toDouble(&ok);
    return ok ? value : 0;
}
