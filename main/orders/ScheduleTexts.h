#pragma once

#include <QString>
#include <QStringList>

// The texts of schedule lines, shared by the customer's schedule editor and the periodic-order
// dialog: period and weekday captions, the description of a line, and the timing cell text
// and its code. Pure functions, no database.
//
// Periods: 0 every day (timing 0), 1 weekly and 2 every second week (timing = weekday,
// 0 Monday to 6 Sunday), 3 monthly (timing = day of month 1 to 31), 4 yearly
// (timing = 31 x month + day; 1 January = 32, 31 December = 403), 5 added to every order of
// the customer (timing 0).
namespace ScheduleTexts {

constexpr int kEveryDay = 0;
constexpr int kWeekly = 1;
constexpr int kFortnightly = 2;
constexpr int kMonthly = 3;
constexpr int kYearly = 4;
constexpr int kEveryOrder = 5;

// The editor's period list, index = period, each caption beginning with a blank.
const QStringList& Period_Captions();
// Empty for a period outside the list.
QString Period_Caption(int period);
// The period whose caption equals the text exactly; -1 when none.
int Period_Of_Caption(const QString& caption);

// The editor's weekday list, index = weekday (0 Monday), each beginning with a blank.
const QStringList& Day_Captions();
QString Day_Caption(int weekday);
int Day_Of_Caption(const QString& caption);

// Plain names: weekday 0 Monday to 6 Sunday, month 1 to 12; empty outside.
QString Weekday_Name(int weekday);
QString Month_Name(int month);

// The yearly timing split as the stored code reads: month = (timing - 1) div 31,
// day = (timing - 1) mod 31 + 1.
int Year_Month(int timing);
int Year_Day(int timing);
// Day and month as "dd/mm" ("31/03" for 124); empty for a timing below 1.
QString Year_Timing_Text(int timing);
// "dd/mm" (or "d/m", "d.m") parsed directly, 29/02 included; -1 when no such day.
int Year_Timing_Of_Text(const QString& text);

// The description of a line, as the periodic-order list shows it: "Her gün",
// "Her Hafta Salı günleri", "İki haftada bir Salı günleri", "Her ayın 5. günü",
// "Her yıl 31.Aralık"; the period-5 caption for period 5; empty for an unknown period or
// a timing that names no weekday, day or month.
QString Describe(int period, int timing);

// The timing cell of the editor: empty (periods 0 and 5), the weekday caption, a blank and
// the day of month, or a blank and "dd/mm". Empty when the timing does not fit the period.
QString Timing_Cell_Text(int period, int timing);
// The timing of a cell for that period; -1 when the text is no valid timing for it.
int Timing_Of_Cell(int period, const QString& cell);

// The editor's description, built from the timing cell without its leading blank:
// "Her Hafta " + weekday + " günleri", "Her ayın " + day + ". günü", "Her yıl " + "dd/mm".
QString Describe_Cell(int period, const QString& cell);

// The invalid mark of a timing cell.
QString Invalid_Timing_Cell();

} // namespace ScheduleTexts
