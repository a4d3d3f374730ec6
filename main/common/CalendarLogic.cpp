/*
 * Keeps a year's days in a grid and turns mouse releases on it into a date range. The constructor
 * and Set_Year fill m_days through build, and Release reads it back through Day_At to set m_start
 * and m_end. Accept copies a valid range into m_result, which later selections and year changes
 * leave alone until the next successful Accept.
 */
#include "CalendarLogic.h"

#include "Regional.h"

#include <utility>

CalendarLogic::CalendarLogic(int year) : m_year(year)
{
    build();
}

void CalendarLogic::Set_Year(int year)
{
    m_year = year;
    m_start = m_end = QDate();
    build();
}

int CalendarLogic::Month_Length(int year, int month)
{
    // An invalid year or month makes an invalid QDate, whose length is 0.
    return QDate(year, month, 1).daysInMonth();
}

QString CalendarLogic::Month_Name(int month)
{
    static const char* const kNames[] = {"  Ocak",   "  Şubat",  "  Mart",  "  Nisan", "  Mayıs", "  Haziran",
                                         "  Temmuz", "  Ağustos", "  Eylül", "  Ekim",  "  Kasım", "  Aralık"};
    return month >= 1 && month <= 12 ? QString::fromUtf8(kNames[month - 1]) : QString();
}

QString CalendarLogic::Weekday_Initial(int column)
{
    static const char* const kInitials[] = {"P", "Pt", "S", "Ç", "P", "C", "Ct"};
    if (column < kFirstDayColumn || column >= kColumns)
        return {};
    // The seven initials repeat from column 3, so columns 3 and 10 both show the Sunday "P".
    return QString::fromUtf8(kInitials[(column - kFirstDayColumn) % 7]);
}

void CalendarLogic::build()
{
    // Days move to other columns from year to year, so old entries must go first.
    for (auto& row : m_days)
        row.fill(0);
    // Qt counts Monday 1 to Sunday 7, hence the remainder. A month starting on Monday has w = 2,
    // so day 1 sits in column 4 and day 31 in column 34. The furthest case, a 31-day month
    // starting on Saturday, ends in column 39, inside the grid.
    for (int month = 1; month <= 12; ++month) {
        // Weekday of the first day, Sunday 1 to Saturday 7; day d sits in column w + 1 + d.
        const int w = QDate(m_year, month, 1).dayOfWeek() % 7 + 1;
        const int length = Month_Length(m_year, month);
        for (int d = 1; d <= length; ++d)
            m_days[month][w + 1 + d] = d;
    }
}

int CalendarLogic::Day_At(int row, int column) const
{
    if (row < 1 || row >= kRows || column < kFirstDayColumn || column >= kColumns)
        return 0;
    return m_days[row][column];
}

void CalendarLogic::setSelection(const QDate& start, const QDate& end)
{
    m_start = start;
    m_end = end;
    // Ends are put in order only when both are dates; a single valid end leaves the selection
    // invalid.
    if (Selection_Valid() && m_end < m_start)
        std::swap(m_start, m_end);
}

CalendarLogic::Outcome CalendarLogic::Release(const Cell& pressed, const Cell& released)
{
    m_start = m_end = QDate();
    const bool monthRow = released.row >= 1 && released.row < kRows;
    if (released.row == 0) {
        if (released.column == kPreviousYearColumn || released.column == kNextYearColumn) {
            Set_Year(m_year + (released.column == kPreviousYearColumn ? -1 : 1));
            return Outcome::Year_Changed;
        }
        if (released.column == kYearColumn)
            setSelection(QDate(m_year, 1, 1), QDate(m_year, 12, 31));
    } else if (monthRow && released.column == kYearColumn) {
        // The release cell only chooses month selection; the month comes from the press. Pressing
        // in row 3 and releasing on the name in row 5 selects March.
        if (pressed.row >= 1 && pressed.row < kRows)
            setSelection(QDate(m_year, pressed.row, 1), QDate(m_year, pressed.row, Month_Length(m_year, pressed.row)));
    } else if (monthRow && pressed.row >= 1 && pressed.row < kRows) {
        const int first = Day_At(pressed.row, pressed.column);
        const int last = Day_At(released.row, released.column);
        // An empty cell gives no date.
        setSelection(first ? QDate(m_year, pressed.row, first) : QDate(),
                     last ? QDate(m_year, released.row, last) : QDate());
    }
    // Also returned when nothing was selected, since the old selection has been cleared.
    return Outcome::Selection_Changed;
}

QString CalendarLogic::Result_Text() const
{
    if (!Selection_Valid())
        return {};
    if (m_start == m_end)
        return Regional::Short_Date(m_start);
    return Regional::Short_Date(m_start) + QStringLiteral(" - ") + Regional::Short_Date(m_end);
}

bool CalendarLogic::Accept()
{
    // A refused call leaves an earlier accepted result in place.
    if (!Selection_Valid())
        return false;
    m_result = {true, m_start, m_end};
    return true;
}
