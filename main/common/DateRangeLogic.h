#pragma once

#include <QDate>
#include <QString>

// The date-range control without its widget: what its four buttons do to the range and the
// weekday shown in single-date mode. Pure.
namespace DateRangeLogic {

struct Range {
    QDate min;
    QDate max;
    bool operator==(const Range&) const = default;
};

// The buttons under the two date boxes.
enum Button { Calendar = 0, Day_Back = 1, Day_Forward = 2, Today = 3 };

// The range after a button: both dates one day back or forward, or both today. The calendar
// button leaves the range as it is (its result comes later); so does any other index.
Range After_Button(int button, const Range& range, const QDate& today);

// The Turkish name of the date's weekday ("Pazartesi" ... "Pazar"); "" for an invalid date.
QString Weekday_Name(const QDate& date);

} // namespace DateRangeLogic
