#pragma once

#include <QDate>
#include <QString>
#include <array>

// The year calendar without its window: the grid of twelve month rows with the days under
// weekday columns, the selection a click or a drag makes, and the accepted result.
// Grid rows: 0 the header (previous-year arrow, year, next-year arrow), 1 to 12 the months.
// Grid columns: 0 the month number, 1 the month name, 2 empty, 3 to 42 the days, in a
// repeating week that starts on Sunday. Pure.
class CalendarLogic
{
public:
    static constexpr int kRows = 13;
    static constexpr int kColumns = 43;
    static constexpr int kFirstDayColumn = 3;
    static constexpr int kYearColumn = 1;
    static constexpr int kPreviousYearColumn = 0;
    static constexpr int kNextYearColumn = 2;

    explicit CalendarLogic(int year);

    int year() const { return m_year; }
    // Shows another year; the selection is cleared.
    void Set_Year(int year);

    static int Month_Length(int year, int month);
    // "  Ocak" ... "  Aralık" (two leading blanks), for months 1 to 12.
    static QString Month_Name(int month);
    // The weekday initial over a day column ("P", "Pt", "S", "Ç", "P", "C", "Ct").
    static QString Weekday_Initial(int column);
    // The day shown in a cell of a month row; 0 for an empty cell or a cell that is no day.
    int Day_At(int row, int column) const;

    struct Cell {
        int row = -1;
        int column = -1;
    };
    enum class Outcome { Nothing, Year_Changed, Selection_Changed };
    // Mouse up over the grid, with the cell where the button went down: a year arrow shows
    // the other year; the year cell selects the year, a month name the month of the pressed
    // row, and two day cells the days between them (across months, in order). Every release
    // that does not change the year clears the selection first.
    Outcome Release(const Cell& pressed, const Cell& released);

    // Both ends of the selection are dates: "Tamam" is enabled.
    bool Selection_Valid() const { return m_start.isValid() && m_end.isValid(); }
    QDate Selection_Start() const { return m_start; }
    QDate Selection_End() const { return m_end; }
    // "start - end" in the short date form, the one date when both are the same, "" without
    // a valid selection.
    QString Result_Text() const;

    // "Tamam": takes a valid selection as the result; false (nothing taken) otherwise.
    bool Accept();

    struct Result {
        bool accepted = false;
        QDate start;
        QDate end;
    };
    const Result& result() const { return m_result; }

private:
    void build();
    void setSelection(const QDate& start, const QDate& end);

    int m_year;
    // For each month row, the day shown in each grid column (0 for none).
    std::array<std::array<int, kColumns>, kRows> m_days{};
    QDate m_start;
    QDate m_end;
    Result m_result;
};
