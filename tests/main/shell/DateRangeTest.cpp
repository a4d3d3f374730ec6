/*
 * Checks a date range control from its date arithmetic up to real mouse events. The first tests
 * drive the button logic and the year grid without widgets; the later ones click the control and
 * drag over the calendar it opens, found through FormCalendar::Current. In the grid, row 0 holds
 * the year and its arrows, rows 1 to 12 the months, and the days start at column 3. A press and a
 * release pick a period, and accepting it passes the dates to the control that opened the
 * calendar, which then raises DateChanged.
 */
#include "CalendarLogic.h"
#include "DateRangeLogic.h"
#include "FormCalendar.h"
#include "UCDateRange.h"

#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

using Range = DateRangeLogic::Range;
using Cell = CalendarLogic::Cell;

// ---- Buttons ----------------------------------------------------------------------------

TEST(DateRangeLogic, ButtonsMoveBothDatesOrSetBothToToday)
{
    // Today is handed in as an argument, so the results don't depend on the clock.
    const QDate today(2024, 6, 15);
    // The moves cross a leap February, an ordinary February and a year's end: a day back from 1
    // March gives 29 February in 2024 but 28 February in 2023. The calendar button and the unknown
    // number 7 must leave the range as it is.
    const struct {
        int button;
        Range before;
        Range after;
    } cases[] = {
        {DateRangeLogic::Day_Back, {QDate(2024, 3, 1), QDate(2024, 3, 5)}, {QDate(2024, 2, 29), QDate(2024, 3, 4)}},
        {DateRangeLogic::Day_Back, {QDate(2023, 3, 1), QDate(2023, 3, 1)}, {QDate(2023, 2, 28), QDate(2023, 2, 28)}},
        {DateRangeLogic::Day_Forward, {QDate(2024, 12, 31), QDate(2025, 1, 2)}, {QDate(2025, 1, 1), QDate(2025, 1, 3)}},
        {DateRangeLogic::Today, {QDate(2020, 1, 1), QDate(2020, 2, 1)}, {today, today}},
        {DateRangeLogic::Calendar, {QDate(2024, 3, 1), QDate(2024, 3, 5)}, {QDate(2024, 3, 1), QDate(2024, 3, 5)}},
        {7, {QDate(2024, 3, 1), QDate(2024, 3, 5)}, {QDate(2024, 3, 1), QDate(2024, 3, 5)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DateRangeLogic::After_Button(c.button, c.before, today), c.after) << c.button;
}

TEST(DateRangeLogic, WeekdayNamesStartOnMonday)
{
    const QStringList names = {QStringLiteral("Pazartesi"), QStringLiteral("Salı"),      QStringLiteral("Çarşamba"),
                               QStringLiteral("Perşembe"),  QStringLiteral("Cuma"),      QStringLiteral("Cumartesi"),
                               QStringLiteral("Pazar")};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(DateRangeLogic::Weekday_Name(QDate(2024, 3, 4).addDays(i)), names[i]); // 4 March 2024 a Monday
    // An invalid date gives an empty text instead of some day's name.
    EXPECT_TRUE(DateRangeLogic::Weekday_Name(QDate()).isEmpty());
}

// ---- The year grid ----------------------------------------------------------------------

int dayCells(const CalendarLogic& cal, int month)
{
    // Day_At gives 0 for a cell without a day. Counting starts at column 0, so a day wrongly
    // placed in the name columns would make the total too high.
    int n = 0;
    for (int c = 0; c < CalendarLogic::kColumns; ++c)
        n += cal.Day_At(month, c) ? 1 : 0;
    return n;
}

// The column of a day of the shown year.
int columnOf(const CalendarLogic& cal, int month, int day)
{
    for (int c = CalendarLogic::kFirstDayColumn; c < CalendarLogic::kColumns; ++c)
        if (cal.Day_At(month, c) == day)
            return c;
    // A day the month does not have gives -1, which is no column of the grid.
    return -1;
}

TEST(CalendarLogic, DaysStandUnderTheirWeekdaysAndFebruaryHasItsLeapDay)
{
    // February has 29 day cells in 2024 and 28 in 2023; the loop then compares each month of 2024
    // with Qt's calendar.
    const CalendarLogic leap(2024);
    EXPECT_EQ(dayCells(leap, 2), 29);
    EXPECT_EQ(dayCells(CalendarLogic(2023), 2), 28);
    for (int month = 1; month <= 12; ++month)
        EXPECT_EQ(dayCells(leap, month), QDate(2024, month, 1).daysInMonth()) << month;

    // The week of the columns starts on Sunday.
    const QStringList week = {QStringLiteral("P"), QStringLiteral("Pt"), QStringLiteral("S"), QStringLiteral("Ç"),
                              QStringLiteral("P"), QStringLiteral("C"),  QStringLiteral("Ct")};
    // Column 3 is a Sunday, so (c - 3) % 7 gives the place in the Sunday-first list: column 4
    // gives 1, Monday, and column 10 is a Sunday again.
    for (int c = CalendarLogic::kFirstDayColumn; c < CalendarLogic::kColumns; ++c)
        EXPECT_EQ(CalendarLogic::Weekday_Initial(c), week[(c - 3) % 7]);
    // 1 January 2024 a Monday, 1 September 2024 a Sunday, 1 June 2024 a Saturday.
    EXPECT_EQ(columnOf(leap, 1, 1), 4);
    EXPECT_EQ(columnOf(leap, 9, 1), 3);
    EXPECT_EQ(columnOf(leap, 6, 1), 9);
    // A month runs on in one row without wrapping: 1 June stands in column 9, so the 30th stands
    // 29 columns further, in 38.
    EXPECT_EQ(columnOf(leap, 6, 30), 38);
    // Qt counts Monday as 1 and Sunday as 7; the remainder by 7 turns Sunday into 0, the first
    // place in week. Sunday and Thursday share the initial P, so the fixed columns above are
    // needed to tell those two apart.
    for (int month = 1; month <= 12; ++month)
        for (int day = 1; day <= QDate(2024, month, 1).daysInMonth(); ++day)
            EXPECT_EQ(CalendarLogic::Weekday_Initial(columnOf(leap, month, day)),
                      week[QDate(2024, month, day).dayOfWeek() % 7]);
    EXPECT_EQ(leap.Day_At(0, 5), 0);  // header
    EXPECT_EQ(leap.Day_At(1, 3), 0);  // before the first
    EXPECT_EQ(leap.Day_At(1, 1), 0);  // the month's name

    // The two leading spaces belong to the name; the grid cell shows the same text.
    EXPECT_EQ(CalendarLogic::Month_Name(1), QStringLiteral("  Ocak"));
    EXPECT_EQ(CalendarLogic::Month_Name(2), QStringLiteral("  Şubat"));
    EXPECT_EQ(CalendarLogic::Month_Name(8), QStringLiteral("  Ağustos"));
    EXPECT_EQ(CalendarLogic::Month_Name(12), QStringLiteral("  Aralık"));
}

// One press and release with the selection expected from it. An empty text on a valid selection
// means that the text is not compared, while for an invalid one the calendar's text must be empty.
struct SelectCase {
    const char* name;
    Cell pressed;
    Cell released;
    QDate start; // invalid: no valid selection
    QDate end;
    QString text;
};

TEST(CalendarLogic, AClickOrADragSelectsTheYearAMonthOrDays)
{
    // All cases share one calendar, so those without a valid selection also show that the choice
    // of an earlier case is dropped.
    CalendarLogic cal(2024);
    // 1 March 2024 is a Friday and stands in column 8, so the 20th is in column 27 and the 3rd in
    // column 10.
    const int mar20 = columnOf(cal, 3, 20);
    const int mar3 = columnOf(cal, 3, 3);
    // Cells are given as row and column. Column 1 picks the whole year or month, and if the
    // release falls on another month's name the pressed row counts: 4 to 7 gives April. Days may
    // be dragged backwards or across months; if either end is not a day, nothing is selected.
    const SelectCase cases[] = {
        {"year cell", {0, 1}, {0, 1}, QDate(2024, 1, 1), QDate(2024, 12, 31), QStringLiteral("01.01.2024 - 31.12.2024")},
        {"  Şubat", {2, 1}, {2, 1}, QDate(2024, 2, 1), QDate(2024, 2, 29), QStringLiteral("01.02.2024 - 29.02.2024")},
        {"month of the pressed row", {4, 1}, {7, 1}, QDate(2024, 4, 1), QDate(2024, 4, 30), {}},
        {"drag back", {3, mar20}, {3, mar3}, QDate(2024, 3, 3), QDate(2024, 3, 20), QStringLiteral("03.03.2024 - 20.03.2024")},
        {"one day", {3, mar3}, {3, mar3}, QDate(2024, 3, 3), QDate(2024, 3, 3), QStringLiteral("03.03.2024")},
        {"across months", {1, columnOf(cal, 1, 30)}, {2, columnOf(cal, 2, 2)}, QDate(2024, 1, 30), QDate(2024, 2, 2), {}},
        {"empty cell pressed", {1, 3}, {3, mar3}, {}, {}, {}},
        {"empty cell released", {3, mar3}, {1, 42}, {}, {}, {}},
        {"month number", {5, 0}, {5, 0}, {}, {}, {}},
        {"weekday header", {0, 6}, {0, 6}, {}, {}, {}},
        {"outside the grid", {3, mar3}, {-1, -1}, {}, {}, {}},
    };
    for (const SelectCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The outcome is the same for a failed selection, so a caller must ask Selection_Valid to
        // learn whether there is one.
        EXPECT_EQ(cal.Release(c.pressed, c.released), CalendarLogic::Outcome::Selection_Changed);
        EXPECT_EQ(cal.Selection_Valid(), c.start.isValid());
        if (c.start.isValid()) {
            EXPECT_EQ(cal.Selection_Start(), c.start);
            EXPECT_EQ(cal.Selection_End(), c.end);
            if (!c.text.isEmpty()) {
                EXPECT_EQ(cal.Result_Text(), c.text);
            }
        } else {
            EXPECT_TRUE(cal.Result_Text().isEmpty());
        }
    }
}

// The cells on either side of the year act as arrows, column 0 back and column 2 forward. The
// selection must go with the old year, since its dates no longer belong to the grid shown.
TEST(CalendarLogic, TheArrowsChangeTheYearAndClearTheSelection)
{
    CalendarLogic cal(2024);
    cal.Release({0, 1}, {0, 1});
    ASSERT_TRUE(cal.Selection_Valid());
    EXPECT_EQ(cal.Release({0, 0}, {0, 0}), CalendarLogic::Outcome::Year_Changed);
    EXPECT_EQ(cal.year(), 2023);
    EXPECT_FALSE(cal.Selection_Valid());
    EXPECT_EQ(dayCells(cal, 2), 28);
    // Two steps forward from 2023 give 2025, so each release counts once.
    cal.Release({0, 2}, {0, 2});
    cal.Release({0, 2}, {0, 2});
    EXPECT_EQ(cal.year(), 2025);
}

// Accept refuses without a selection and leaves the result unaccepted, so a caller can rely on the
// accepted flag before it reads the dates.
TEST(CalendarLogic, OnlyAValidSelectionIsAccepted)
{
    CalendarLogic cal(2024);
    EXPECT_FALSE(cal.Accept());
    EXPECT_FALSE(cal.result().accepted);
    cal.Release({2, 1}, {2, 1});
    ASSERT_TRUE(cal.Accept());
    EXPECT_TRUE(cal.result().accepted);
    EXPECT_EQ(cal.result().start, QDate(2024, 2, 1));
    EXPECT_EQ(cal.result().end, QDate(2024, 2, 29));
}

// ---- The control and its calendar, offscreen --------------------------------------------

class DateRangeWidget : public testing::Test
{
protected:
    // The open calendar is shared state, so one left by a failed test would reach the next.
    // Objects handed to deleteLater go only when their event is delivered, and with no event loop
    // running here that has to be done by hand.
    void TearDown() override
    {
        if (FormCalendar* open = FormCalendar::Current())
            open->Cancel();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    static void setRange(UCDateRange& range, const QDate& min, const QDate& max)
    {
        range.Set_Min(min);
        range.Set_Max(max);
    }

    // Presses and releases over two cells of the open calendar's grid.
    static void drag(FormCalendar* cal, const Cell& from, const Cell& to)
    {
        // An item view takes its mouse events on the viewport, and visualRect gives positions in
        // the viewport's coordinates. No move is sent in between, so the selection has to come
        // from the pressed and the released cell alone.
        QTableWidget* grid = cal->grid();
        const QPoint a = grid->visualRect(grid->model()->index(from.row, from.column)).center();
        const QPoint b = grid->visualRect(grid->model()->index(to.row, to.column)).center();
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, a);
        QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, b);
    }
};

TEST_F(DateRangeWidget, ADayBackRaisesDateChangedOnceWithTheNewRange)
{
    UCDateRange range;
    // The spy is attached before the dates are set, so that a signal raised by the setters would
    // be counted.
    QSignalSpy spy(&range, &UCDateRange::DateChanged);
    setRange(range, QDate(2024, 3, 1), QDate(2024, 3, 5));
    EXPECT_EQ(spy.count(), 0); // setting the dates raises nothing

    QTest::mouseClick(range.button(DateRangeLogic::Day_Back), Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toDate(), QDate(2024, 2, 29));
    EXPECT_EQ(spy[0][1].toDate(), QDate(2024, 3, 4));
    EXPECT_EQ(range.Min(), QDate(2024, 2, 29));
    EXPECT_EQ(range.Max(), QDate(2024, 3, 4));
    // The label follows the start of the range: 29 February 2024 is a Thursday, while the end, 4
    // March, is a Monday.
    EXPECT_EQ(range.weekdayLabel()->text(), QStringLiteral("Perşembe"));

    QTest::mouseClick(range.button(DateRangeLogic::Today), Qt::LeftButton);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(range.Min(), QDate::currentDate());
    EXPECT_EQ(range.Max(), QDate::currentDate());
}

TEST_F(DateRangeWidget, DisablingGreysTheSeparatorAndLocksBoxesAndButtons)
{
    // Goes from disabled back to enabled, so that the second colour check proves the separator
    // returns to white and does not stay grey.
    UCDateRange range;
    range.Set_Enabled(false);
    EXPECT_FALSE(range.Enabled());
    EXPECT_FALSE(range.button(0)->isEnabled());
    EXPECT_EQ(range.separator()->palette().color(QPalette::Window), QColor(0xFA, 0xFA, 0xFA));
    range.Set_Enabled(true);
    EXPECT_TRUE(range.button(3)->isEnabled());
    EXPECT_EQ(range.separator()->palette().color(QPalette::Window), QColor(Qt::white));

    // Size and family are set one after the other; neither may undo the other or take the bold
    // face from the separator.
    range.Set_Fontsize(11);
    range.Set_FontName(QStringLiteral("Sans Serif"));
    EXPECT_EQ(range.Fontsize(), 11);
    EXPECT_TRUE(range.separator()->font().bold());
}

TEST_F(DateRangeWidget, TheCalendarRaisesAtOnceAndTamamOnAMonthSetsTheRange)
{
    UCDateRange range;
    setRange(range, QDate(2024, 3, 1), QDate(2024, 3, 5));
    QSignalSpy spy(&range, &UCDateRange::DateChanged);
    // The button raises the signal at once with the unchanged range, before anything is picked, so
    // the counts below start from 1.
    range.Click_Button(DateRangeLogic::Calendar);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toDate(), QDate(2024, 3, 1));
    EXPECT_EQ(spy[0][1].toDate(), QDate(2024, 3, 5));

    FormCalendar* cal = FormCalendar::Current();
    ASSERT_NE(cal, nullptr);
    // The calendar opens on the current year and not on that of the range, so tests with fixed
    // dates must call Show_Year before they drag.
    EXPECT_EQ(cal->logic().year(), QDate::currentDate().year());
    EXPECT_FALSE(cal->okButton()->isEnabled());
    cal->Show_Year(2024);
    EXPECT_EQ(cal->grid()->item(2, 1)->text(), QStringLiteral("  Şubat"));

    drag(cal, {2, 1}, {2, 1});
    EXPECT_TRUE(cal->okButton()->isEnabled());
    EXPECT_EQ(cal->resultLabel()->text(), QStringLiteral("01.02.2024 - 29.02.2024"));
    EXPECT_TRUE(cal->hintLabel()->isHidden());

    // Accepting sets both dates, raises the second signal and closes the calendar, after which
    // Current gives null.
    QTest::mouseClick(cal->okButton(), Qt::LeftButton);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(range.Min(), QDate(2024, 2, 1));
    EXPECT_EQ(range.Max(), QDate(2024, 2, 29));
    EXPECT_EQ(FormCalendar::Current(), nullptr);
}

// Goes through three ways to end a calendar: accepting, a loss of focus with the mouse outside,
// and the cancel button. Only the first may change dates, and only those of the control that
// opened it.
TEST_F(DateRangeWidget, VazgecOrAClickElsewhereLeavesTheDates)
{
    UCDateRange first;
    UCDateRange second;
    setRange(first, QDate(2024, 3, 1), QDate(2024, 3, 5));
    setRange(second, QDate(2023, 1, 1), QDate(2023, 1, 2));

    // "Tamam" on the first control.
    first.Click_Button(DateRangeLogic::Calendar);
    FormCalendar::Current()->Show_Year(2024);
    drag(FormCalendar::Current(), {0, 1}, {0, 1});
    FormCalendar::Current()->Accept();
    EXPECT_EQ(first.Min(), QDate(2024, 1, 1));

    // The second's calendar closed by a click outside it: nothing changes.
    QSignalSpy spy(&second, &UCDateRange::DateChanged);
    second.Click_Button(DateRangeLogic::Calendar);
    FormCalendar* cal = FormCalendar::Current();
    cal->Show_Year(2024);
    drag(cal, {3, 1}, {3, 1});
    // The point lies 50 pixels beyond the window's lower right corner, so the loss of focus counts
    // as a click elsewhere and closes the calendar, although March was validly selected.
    cal->Focus_Lost(cal->frameGeometry().bottomRight() + QPoint(50, 50));
    EXPECT_EQ(FormCalendar::Current(), nullptr);
    // The one signal comes from opening the calendar; closing it adds none.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(second.Min(), QDate(2023, 1, 1));
    EXPECT_EQ(second.Max(), QDate(2023, 1, 2));

    // Losing the focus with the mouse over the window keeps it open; "Vazgeç" closes it.
    second.Click_Button(DateRangeLogic::Calendar);
    cal = FormCalendar::Current();
    cal->Focus_Lost(cal->frameGeometry().center());
    ASSERT_EQ(FormCalendar::Current(), cal);
    // A whole month is picked first, so cancelling has a valid selection to throw away.
    drag(cal, {1, 1}, {1, 1});
    QTest::mouseClick(cal->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(FormCalendar::Current(), nullptr);
    // Two openings give two signals, and the cancel adds none.
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(second.Min(), QDate(2023, 1, 1));
}

// The release falls on a real day, 3 March in column 10, so it is the empty pressed cell alone
// that prevents a selection. The hint then stays in view and no result text appears.
TEST_F(DateRangeWidget, PressingOnAnEmptyCellKeepsTamamDisabled)
{
    UCDateRange range;
    range.Click_Button(DateRangeLogic::Calendar);
    FormCalendar* cal = FormCalendar::Current();
    cal->Show_Year(2024);
    drag(cal, {1, 3}, {3, 10}); // 1 January 2024 is a Monday: column 3 of January is empty
    EXPECT_FALSE(cal->okButton()->isEnabled());
    EXPECT_FALSE(cal->hintLabel()->isHidden());
    EXPECT_TRUE(cal->resultLabel()->text().isEmpty());
}

TEST_F(DateRangeWidget, OpeningASecondCalendarClosesTheFirstWithoutAccepting)
{
    UCDateRange first;
    UCDateRange second;
    setRange(first, QDate(2024, 3, 1), QDate(2024, 3, 5));
    first.Click_Button(DateRangeLogic::Calendar);
    FormCalendar* one = FormCalendar::Current();
    one->Show_Year(2024);
    // February is validly selected on the first calendar, so a close that accepted it would move
    // the first control's dates.
    drag(one, {2, 1}, {2, 1});
    // Attached after the first calendar was opened, so the signal of that opening is not counted
    // and 0 is the right number below.
    QSignalSpy spy(&first, &UCDateRange::DateChanged);
    second.Click_Button(DateRangeLogic::Calendar);
    // Only the pointers are compared; the first calendar must not be used any more once the second
    // has opened.
    EXPECT_NE(FormCalendar::Current(), one);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(first.Min(), QDate(2024, 3, 1));
}

} // namespace
