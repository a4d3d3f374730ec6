/*
 * Turns the picker's dates and times into text and back, steps a time by half hours and computes
 * the control's geometry. The functions keep no state: a caller passes a value in and gets a new
 * one back. Parsing answers nullopt for text it cannot take, so a caller must test the result
 * before using it.
 */
#include "DateScannerLogic.h"

#include "Regional.h"

namespace DateScannerLogic {

namespace {

constexpr char kLongDateFormat[] = "d MMMM yyyy dddd";

// Two characters that are both digits.
std::optional<int> Read_Two_Digits(QStringView text)
{
    // isDigit() also accepts digits of other scripts, which all lie above '9'; the upper bound
    // drops them, since the subtraction below works only for '0' to '9'.
    if (text.size() != 2 || !text[0].isDigit() || !text[1].isDigit() || text[0].unicode() > '9' ||
        text[1].unicode() > '9')
        return std::nullopt;
    return (text[0].unicode() - '0') * 10 + (text[1].unicode() - '0');
}

} // namespace

QString Long_Date(const QDate& date)
{
    return Regional::Turkish().toString(date, QString::fromLatin1(kLongDateFormat));
}

std::optional<QDate> Parse_Date(const QString& text)
{
    const QString t = text.trimmed();
    const QLocale turkish = Regional::Turkish();
    // The first format that gives a valid date wins. Every attempt uses the Turkish locale, which
    // the month and day names of the long form need.
    for (const char* format : {Regional::kShortDateFormat, "d.M.yyyy", kLongDateFormat}) {
        const QDate d = turkish.toDate(t, QString::fromLatin1(format));
        if (d.isValid())
            return d;
    }
    return std::nullopt;
}

std::optional<Time_Of_Day> Parse_Time(const QString& text)
{
    if (text.size() != 5 || text[2] != QLatin1Char(':'))
        return std::nullopt;
    // Position 2 is known to be the colon, so the hour is characters 0 and 1 and the minute
    // characters 3 and 4.
    const auto hour = Read_Two_Digits(QStringView(text).first(2));
    const auto minute = Read_Two_Digits(QStringView(text).sliced(3));
    if (!hour || !minute || *hour > 24 || *minute > 59)
        return std::nullopt;
    return Time_Of_Day{*hour, *minute};
}

QString Time_Text(Time_Of_Day time)
{
    // Pads both numbers with zeros to two places: hour 9 and minute 5 give "09:05".
    return QStringLiteral("%1:%2").arg(time.Hour, 2, 10, QLatin1Char('0')).arg(time.Minute, 2, 10, QLatin1Char('0'));
}

Time_Of_Day Time_Forward(Time_Of_Day time)
{
    // 23:45 gives 24:00, 24:10 gives 24:30 and 24:30 gives 0:00, so midnight is passed under both
    // of its names.
    if (time.Minute >= 30)
        return {time.Hour >= 24 ? 0 : time.Hour + 1, 0};
    return {time.Hour, 30};
}

Time_Of_Day Time_Back(Time_Of_Day time)
{
    // 0:30 gives 24:00, while 0:45 gives 0:30.
    if (time.Minute <= 30)
        return {time.Hour <= 0 ? 24 : time.Hour - 1, 0};
    return {time.Hour, 30};
}

Layout Arrange(int width)
{
    Layout l;
    // The 124 pixels are the left margin 8, the gap 12, two buttons of 50 and the 4 between them,
    // so Day_Forward ends exactly at the control's width. For width 400 the box spans 8 to 284,
    // Day_Back starts at 296 and Day_Forward at 350.
    l.Date_Box = QRect(8, 15, width - 124, 30);
    l.Date_Frame = QRect(l.Date_Box.left() - 9, -1, l.Date_Box.width() + 16, 51);
    l.Day_Back = QRect(l.Date_Box.left() + l.Date_Box.width() + 12, 0, 50, 50);
    l.Day_Forward = QRect(l.Day_Back.left() + 50 + 4, 0, 50, 50);
    // Lies over the right end of the date box, ending 3 pixels before its edge.
    l.Date_Confirm = QRect(l.Date_Box.left() + l.Date_Box.width() - 53, 4, 50, 50);
    l.Time_Box = QRect(46, 70, 50, 30);
    l.Time_Frame = QRect(l.Date_Box.left() - 9, l.Time_Box.top() - 16, l.Date_Box.width() + 16, 51);
    l.Clock = QRect(8, 63, 32, 32);
    l.Time_Back = QRect(l.Day_Back.left(), l.Time_Box.top() - 15, 50, 50);
    l.Time_Forward = QRect(l.Day_Forward.left(), l.Time_Box.top() - 15, 50, 50);
    // In the time row, in front of the time box: a top of 4 would put it over the date box.
    l.Time_Confirm = QRect(l.Time_Box.left() + l.Time_Box.width() - 7, l.Time_Box.top() - 12, 50, 42);
    return l;
}

} // namespace DateScannerLogic
