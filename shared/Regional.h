#pragma once

#include "Money.h"

#include <QDate>
#include <QLocale>
#include <QString>

// The regional settings of every program: numbers, money and dates are written and read in
// Turkish form (decimal comma, thousands point, day.month.year) and Qt's own texts (standard
// buttons, file dialogs, system error texts) are Turkish, whatever LANG or LC_ALL say. The
// restaurants' data and reports are Turkish; a machine left at the C locale must not read
// "240,00" as 24000.
namespace Regional {

// The short date of the programs ("05.01.2024"); Qt's Turkish short form drops the leading
// zero of the day.
inline constexpr char kShortDateFormat[] = "dd.MM.yyyy";

QLocale Turkish();

// Makes Turkish the default locale: every QLocale() made afterwards, and every widget that
// formats numbers or dates, uses it. QLocale::system() still tells the machine's own.
void Use_Turkish_Formats();

// Loads Qt's Turkish translations (qtbase) from Qt's translation folder into the running
// application, once. False, with a warning on the log, when there is no application object
// or the files are missing (the package of Qt's translations is not installed): Qt's texts
// then stay English and the program goes on.
bool Install_Qt_Translations();

// The start of every program, right after its application object is made: both of the above.
void Apply();

// A date in the short form.
QString Short_Date(const QDate& date);

// "#0.00" with the decimal comma, of the absolute value rounded half up.
QString Plain_Amount(Money amount);

// An amount as the windows show money: "#,##0.00" with the decimal comma and the thousands
// point, rounded to the cent with ties to even as the point of sale rounds, a minus before a
// negative amount ("1.510,00", "-0,50").
QString Money_Text(Money amount);

// A quantity with `decimals` places (0..6): rounded half away from zero, the decimal comma and no
// thousands mark, which a Turkish reader could take for a decimal point ("4,000", "-2,500",
// "1234,568"); a value that rounds to zero has no minus sign.
QString Quantity_Text(double quantity, int decimals = 3);

// A quantity of the back office's lists and reports: in its unit's display format (see
// Pattern_Number), or, when it has decimals that the format does not show, as Quantity_Text
// writes it with three: 2,5 of a unit shown "#0" is "2,500" (neither 3 nor "2,5"), so that a
// column reads one way beside "0,900" of a unit shown "#0.000".
QString Unit_Quantity_Text(double quantity, const QString& unitFormat);

// A quantity in its unit's display format (see Pattern_Number), keeping the decimals of a value
// that has more than the format shows, up to three: 2,5 of a unit shown "#0" is "2,5", not 3.
QString Kept_Quantity_Text(double quantity, const QString& unitFormat);

// A percentage as the programs write a rate: "%" before it, up to two decimals with the decimal
// comma, no trailing zeros ("%18", "%12,5").
QString Percent_Text(double percent);

// A number in a display format such as a unit's "#0.000": as many decimals as zeros after the
// point, plus the "#" decimals when they are not zero; the locale's decimal mark, no grouping.
QString Pattern_Number(double value, const QString& format, const QLocale& locale = Turkish());

} // namespace Regional
