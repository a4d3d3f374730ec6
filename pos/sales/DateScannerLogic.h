#pragma once

#include <QDate>
#include <QRect>
#include <QString>
#include <optional>

// The touch date picker's rules (UCDateScanner) as plain functions: the texts it shows, what
// it takes from typed text, the half-hour steps and its layout. Pure; any thread.
namespace DateScannerLogic {

struct Time_Of_Day {
    int Hour = 0;   // 0 to 24: the day's last hour is written 24 as well as 0
    int Minute = 0; // 0 to 59
    bool operator==(const Time_Of_Day&) const = default;
};

// The date as the picker shows it at rest: Turkish long date ("14 Aralık 2026 Pazartesi").
QString Long_Date(const QDate& date);
// A typed date: the short form "dd.MM.yyyy" (also without leading zeros) or the long form
// shown at rest; nothing for any other text or a day that does not exist.
std::optional<QDate> Parse_Date(const QString& text);

// A typed time: exactly five characters, ":" as the third, two digits of hour 0 to 24 and two
// of minute 0 to 59 ("24:59" is taken, "25:00" and "9:30" are not).
std::optional<Time_Of_Day> Parse_Time(const QString& text);
// "HH:MM".
QString Time_Text(Time_Of_Day time);

// Forward to the next half hour: a minute of 30 or more goes to the next hour's 0 (24 wraps
// to 0), a smaller one to 30.
Time_Of_Day Time_Forward(Time_Of_Day time);
// Back: a minute of 30 or less goes to the previous hour's 0 (0 wraps to 24), a larger one
// to 30. So 14:30 and 14:15 give 13:00, 14:45 gives 14:30.
Time_Of_Day Time_Back(Time_Of_Day time);

// ---- Layout (pixels) -----------------------------------------------------------------------

constexpr int kHeight = 105;

struct Layout {
    QRect Date_Box, Date_Frame, Day_Back, Day_Forward, Date_Confirm;
    QRect Time_Box, Time_Frame, Clock, Time_Back, Time_Forward, Time_Confirm;
};
// The picker's parts for a control of that width. The time confirm button is placed in the
// time row, in front of the time box, like every other element of that row.
Layout Arrange(int width);

} // namespace DateScannerLogic
