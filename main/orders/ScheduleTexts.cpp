/*
 * Converts a schedule line between its stored form, a period with a timing number, and the Turkish
 * texts shown for it. Going out, Describe and Timing_Cell_Text give an empty text for a timing
 * that does not fit the period; coming back, text that fits no timing gives -1. The captions carry
 * a leading blank that is part of the match, and the plain names are made by stripping it. The
 * only state is constant tables.
 */
#include "ScheduleTexts.h"

#include <QDate>
#include <QRegularExpression>

namespace ScheduleTexts {

namespace {

// Turns an index out of range into an empty text, which lets callers pass -1 or month - 1
// unchecked.
QString atOrEmpty(const QStringList& list, int index)
{
    return index >= 0 && index < list.size() ? list.at(index) : QString();
}

int indexOrMinus(const QStringList& list, const QString& text)
{
    return int(list.indexOf(text));
}

bool isWeekday(int t)
{
    return t >= 0 && t <= 6;
}

bool isMonthDay(int t)
{
    return t >= 1 && t <= 31;
}

// February counts 29 days because a yearly timing carries no year. A month outside 1 to 12 has 0
// days, so every day of 1 or more fails against it.
int daysInMonth(int month)
{
    static const int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month >= 1 && month <= 12 ? kDays[month - 1] : 0;
}

// Timings 1 to 31 split into month 0 and are refused through its 0 days; 92 splits into 30
// February and is refused because 30 > 29.
bool isYearTiming(int t)
{
    const int day = Year_Day(t);
    return t >= 1 && day <= daysInMonth(Year_Month(t));
}

QString stripLeadingBlank(const QString& cell)
{
    return cell.startsWith(QLatin1Char(' ')) ? cell.mid(1) : cell;
}

} // namespace

const QStringList& Period_Captions()
{
    static const QStringList kCaptions{
        QStringLiteral(" Her gün"),
        QStringLiteral(" Haftada bir gün"),
        QStringLiteral(" İki haftada bir gün"),
        QStringLiteral(" Her ayın bir günü"),
        QStringLiteral(" Her yılın bir günü"),
        QStringLiteral(" Her Siparişte / Varsayılan"),
    };
    return kCaptions;
}

QString Period_Caption(int period)
{
    return atOrEmpty(Period_Captions(), period);
}

int Period_Of_Caption(const QString& caption)
{
    return indexOrMinus(Period_Captions(), caption);
}

const QStringList& Day_Captions()
{
    static const QStringList kCaptions{
        QStringLiteral(" Pazartesi"), QStringLiteral(" Salı"), QStringLiteral(" Çarşamba"), QStringLiteral(" Perşembe"),
        QStringLiteral(" Cuma"),      QStringLiteral(" Cumartesi"), QStringLiteral(" Pazar"),
    };
    return kCaptions;
}

QString Day_Caption(int weekday)
{
    return atOrEmpty(Day_Captions(), weekday);
}

int Day_Of_Caption(const QString& caption)
{
    return indexOrMinus(Day_Captions(), caption);
}

QString Weekday_Name(int weekday)
{
    return stripLeadingBlank(Day_Caption(weekday));
}

QString Month_Name(int month)
{
    static const QStringList kMonths{
        QStringLiteral("Ocak"),   QStringLiteral("Şubat"),   QStringLiteral("Mart"),  QStringLiteral("Nisan"),
        QStringLiteral("Mayıs"),  QStringLiteral("Haziran"), QStringLiteral("Temmuz"), QStringLiteral("Ağustos"),
        QStringLiteral("Eylül"),  QStringLiteral("Ekim"),    QStringLiteral("Kasım"), QStringLiteral("Aralık"),
    };
    return atOrEmpty(kMonths, month - 1);
}

// One is taken off first so that day 31 stays in its month: 124 (31 March) gives 123 / 31 = 3,
// where 124 / 31 would give 4.
int Year_Month(int timing)
{
    return (timing - 1) / 31;
}

int Year_Day(int timing)
{
    // For 124 this is 123 % 31 + 1 = 31; a plain remainder would give 0.
    return (timing - 1) % 31 + 1;
}

QString Year_Timing_Text(int timing)
{
    // Only the lower bound is tested here; Timing_Cell_Text runs isYearTiming first.
    if (timing < 1)
        return {};
    return QStringLiteral("%1/%2").arg(Year_Day(timing), 2, 10, QLatin1Char('0')).arg(Year_Month(timing), 2, 10,
                                                                                           QLatin1Char('0'));
}

int Year_Timing_Of_Text(const QString& text)
{
    // Parsed as day and month, never as a date of some year: 29/02 must stay a valid line.
    // A full date is taken for its day and month.
    static const QRegularExpression kDayMonth(
        QStringLiteral("^\\s*(\\d{1,2})\\s*[/.\\-]\\s*(\\d{1,2})\\s*(?:[/.\\-]\\s*(\\d{4})\\s*)?$"));
    const QRegularExpressionMatch m = kDayMonth.match(text);
    if (!m.hasMatch())
        return -1;
    const int day = m.captured(1).toInt();
    const int month = m.captured(2).toInt();
    if (day < 1 || day > daysInMonth(month))
        return -1;
    // A given year serves only to check the day: 29.02.2023 gives -1, while 29.02.2024 gives the
    // same 91 as 29/02.
    if (m.hasCaptured(3) && !QDate(m.captured(3).toInt(), month, day).isValid())
        return -1;
    return 31 * month + day;
}

QString Describe(int period, int timing)
{
    switch (period) {
    case kEveryDay:
        return QStringLiteral("Her gün");
    case kWeekly:
        return isWeekday(timing) ? QStringLiteral("Her Hafta %1 günleri").arg(Weekday_Name(timing)) : QString();
    case kFortnightly:
        return isWeekday(timing) ? QStringLiteral("İki haftada bir %1 günleri").arg(Weekday_Name(timing)) : QString();
    case kMonthly:
        return isMonthDay(timing) ? QStringLiteral("Her ayın %1. günü").arg(timing) : QString();
    case kYearly:
        return isYearTiming(timing)
                   ? QStringLiteral("Her yıl %1.%2").arg(Year_Day(timing)).arg(Month_Name(Year_Month(timing)))
                   : QString();
    case kEveryOrder:
        return stripLeadingBlank(Period_Caption(kEveryOrder));
    default:
        return {};
    }
}

QString Timing_Cell_Text(int period, int timing)
{
    switch (period) {
    case kWeekly:
    case kFortnightly:
        // No range check is needed: Day_Caption returns an empty text outside 0 to 6.
        return Day_Caption(timing);
    case kMonthly:
        return isMonthDay(timing) ? QStringLiteral(" %1").arg(timing) : QString();
    case kYearly:
        return isYearTiming(timing) ? QLatin1Char(' ') + Year_Timing_Text(timing) : QString();
    default:
        return {};
    }
}

int Timing_Of_Cell(int period, const QString& cell)
{
    switch (period) {
    case kEveryDay:
    case kEveryOrder:
        return 0;
    case kWeekly:
    case kFortnightly:
        // The match is exact, leading blank included: " Salı" gives 1, "Salı" gives -1.
        return Day_Of_Caption(cell);
    case kMonthly: {
        bool ok = false;
        const int day = cell.trimmed().toInt(&ok);
        return ok && isMonthDay(day) ? day : -1;
    }
    case kYearly:
        return Year_Timing_Of_Text(cell);
    default:
        return -1;
    }
}

QString Describe_Cell(int period, const QString& cell)
{
    const QString text = stripLeadingBlank(cell);
    switch (period) {
    case kEveryDay:
        return QStringLiteral("Her gün");
    case kWeekly:
        return QStringLiteral("Her Hafta ") + text + QStringLiteral(" günleri");
    case kFortnightly:
        return QStringLiteral("İki haftada bir ") + text + QStringLiteral(" günleri");
    case kMonthly:
        return QStringLiteral("Her ayın ") + text + QStringLiteral(". günü");
    case kYearly:
        // Keeps the cell's dd/mm form, while Describe spells out the month.
        return QStringLiteral("Her yıl ") + text;
    case kEveryOrder:
        return stripLeadingBlank(Period_Caption(kEveryOrder));
    default:
        return {};
    }
}

// Timing_Of_Cell gives -1 for this mark in periods 1 to 4, so a marked cell cannot pass as a
// timing there.
QString Invalid_Timing_Cell()
{
    return QStringLiteral(" ??");
}

} // namespace ScheduleTexts
