/*
 * Works out the date range after a button and a date's Turkish weekday name, keeping no state.
 */
#include "DateRangeLogic.h"

namespace DateRangeLogic {

Range After_Button(int button, const Range& range, const QDate& today)
{
    switch (button) {
    case Day_Back:
        return {range.min.addDays(-1), range.max.addDays(-1)};
    case Day_Forward:
        return {range.min.addDays(1), range.max.addDays(1)};
    case Today:
        return {today, today};
    default:
        return range;
    }
}

QString Weekday_Name(const QDate& date)
{
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday, hence the minus one.
    static const char* const kNames[] = {"Pazartesi", "Salı", "Çarşamba", "Perşembe", "Cuma", "Cumartesi", "Pazar"};
    return date.isValid() ? QString::fromUtf8(kNames[date.dayOfWeek() - 1]) : QString();
}

} // namespace DateRangeLogic
