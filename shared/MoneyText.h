#pragma once

#include "Money.h"

#include <QLocale>
#include <QString>
#include <QStringView>

#include <optional>

// Money to text and back, the one rule of every window, report, printed form and page of both
// programs. The texts differ only in the few ways named below; the reading never goes through a
// double, so what is typed is what is kept.
namespace MoneyText {

enum class Rounding {
    Half_Away_From_Zero, // 0,005 is 0,01 and -0,005 is -0,01 (forms, reports, the checkout)
    Half_Even,           // 0,005 is 0,00 and 0,015 is 0,02 (the point of sale's windows)
    Half_Up,             // toward the larger: 0,005 is 0,01 and -0,005 is 0,00 (Money::roundHalfUp2;
                         // stock totals, the customer selector, the order search)
    As_Double,           // as Qt's 'f' writes the amount's nearest double: a tie goes the side the
                         // double lies on (0,025 is 0,03, 1,005 is 1,00), and a negative amount
                         // keeps its minus even when it shows as zero ("-0,00")
};

// How an amount is written: a fixed count of decimals (two unless said), after rounding the
// four-decimal amount. A minus comes only before an amount that is not zero once rounded
// ("-0,00" is never written), except under As_Double.
struct Format {
    bool Grouped = false;     // "#,##0.00" ("1.234,50") instead of "#0.00" ("1234,50")
    bool Leading_Zero = true; // false drops a lone zero before the decimals as "#.00" does (",50");
                              // a zero amount still reads "0,00"
    Rounding Round = Rounding::Half_Away_From_Zero;
    QString Decimal_Point = QStringLiteral(",");
    QString Group_Mark = QStringLiteral("."); // between groups of three digits
    QString Minus = QStringLiteral("-");
    int Decimals = 2; // 0..4; none writes no decimal mark
};

// "#0.00" in Turkish form: "1234,50", "-0,50" (reports, forms, option prices).
Format Plain();
// "#,##0.00" in Turkish form: "1.234,50" (accounts, the checkout's totals).
Format Grouped();
// The point of sale's windows: grouped, rounded to the cent with ties to even.
Format Window();
// Grouped, rounded as Money::roundHalfUp2 rounds (stock documents, lists of the back office).
Format Grouped_Half_Up();
// A kitchen or order fiche: "#0.00", or "#.00" (",50") where the template drops the zero.
Format Fiche(bool leadingZero);
// "#,##0.00" (or "#0.00" when the locale omits its group mark) in a locale's marks and minus;
// groups are of three digits.
Format Locale_Format(const QLocale& locale);
// The handheld's pages: "#0.00" with the decimal mark of the default locale, read when called.
Format Handheld();
// A locale's form as Locale_Format, with `decimals` decimals and the digits of the amount's
// nearest double, as QLocale::toString(double, 'f', decimals) writes them (the stock document's
// lines, the courier monitor, the promotions, the handheld's option prices).
Format Locale_As_Double(const QLocale& locale, int decimals = 2);

QString Text(Money amount, const Format& format = Plain());
// A figure that is held as a double (a promotion's value, an option's price): its own digits,
// rounded as As_Double rounds whatever the format's Round, in the format's marks and groups.
// "inf", "-inf" and "nan" are written as Qt writes them.
QString Double_Text(double value, const Format& format);

// What a reading accepts besides digits with one decimal mark ("," or "."): leading and
// trailing blanks are always allowed, blanks inside never; "," alone, "-" alone and an empty
// text are no amount unless Empty_Is_Zero.
enum class Grouping {
    None,          // no group marks: "1.234" is one point two three four
    Before_Comma,  // when a comma is the decimal mark, every point is a group mark and dropped
                   // ("1.234,50", even "1.23.4,5"), as typed amounts were read
    Locale,        // the locale's marks as Qt reads them: the group mark between groups of three
                   // ("1.234.567,5" in Turkish); a text that fails that is read as None
};

enum class Extra_Decimals {
    Zeros_Only, // beyond Decimals only zeros ("1,23450" is 1,2345; "1,23456" is no amount)
    Refused,    // nothing beyond Decimals ("1.005" is no amount at two)
    Rounded,    // rounded to Decimals with ties to even, as a typed number read through a
                // double was ("12,34565" is 12,3456)
};

struct Reading {
    bool Signed = true; // a leading "+" or "-"
    int Decimals = 4;   // 0..4 kept
    Extra_Decimals Beyond = Extra_Decimals::Zeros_Only;
    Grouping Groups = Grouping::None;
    bool Empty_Is_Zero = false;
    // Digits of other scripts ("٣") count as Unicode reads them; the exact form always took them.
    bool Any_Script_Digits = true;
    QLocale Locale = QLocale::c(); // only for Grouping::Locale, whose digits are always 0-9
};

// The exact form of stored and exchanged amounts: sign, "," or "." as decimal mark, four
// decimals (Money::fromString).
Reading Exact();
// An amount typed in a box of the back office: Exact, with the points before a decimal comma
// taken as group marks; `emptyIsZero` for boxes where nothing typed means 0.
Reading Typed(bool emptyIsZero);
// An amount received at the checkout: no sign, no groups, at most two decimals.
Reading Received();
// A locale's form ("1.234,50" in Turkish), else the exact form; more decimals are rounded.
Reading Locale_Reading(const QLocale& locale);
// The touch keypad of a line's price or discount: sign, "," or "." as decimal mark, more than
// four decimals rounded.
Reading Keypad();

// The amount, or nothing when the text is not one under the reading or does not fit Money.
std::optional<Money> Parse(QStringView text, const Reading& reading = Exact());

} // namespace MoneyText
