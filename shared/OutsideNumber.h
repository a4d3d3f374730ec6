#pragma once

#include "Money.h"

#include <QString>
#include <QStringView>

#include <optional>

// Numbers that come from outside the program (a terminal's query, a peer's reply, an imported
// cell) checked before they are stored: finite, inside the range of the column they go to,
// with no more decimals than that column keeps. Every reader of outside numbers calls this,
// so that "nan", "inf", "1e30" or a negative count never reach a table. Pure; any thread.
namespace OutsideNumber {

// What a column takes.
struct Column {
    double Low = 0;            // the smallest value taken
    double High = 0;           // the largest value taken
    int Decimals = 0;          // digits after the decimal mark the column keeps (0..9)
    bool Low_Excluded = false; // Low itself is refused (a count: above zero)
};

// A line's quantity or count: above 0 and below 10,000, three decimals. The quantity columns
// are single precision; seven digits stay exact there, and a count times any price the Money
// type holds stays far inside it.
inline constexpr Column Quantity{0, 9999.999, 3, true};
// A whole percent, 0 to 100 (discount ratios).
inline constexpr Column Percent{0, 100, 0, false};
// A unit price or an amount of one line: 0 to 99,999,999.9999 (Money keeps four decimals;
// a line of 9,999.999 of them stays below its limit).
inline constexpr Column Price{0, 99999999.9999, 4, false};
// The same for a peer's line, which may carry a discount as a negative price.
inline constexpr Column Signed_Price{-99999999.9999, 99999999.9999, 4, false};

enum class Refusal {
    None,
    Empty,             // nothing but blanks
    Not_A_Number,      // "abc", "nan", "inf", "1e3", "1.2.3", "+1", a thousands mark
    Out_Of_Range,      // outside [Low, High], or Low where it is excluded
    Too_Many_Decimals, // more digits after the mark than the column keeps (trailing zeros allowed)
};

struct Reading {
    Refusal refusal = Refusal::Empty;
    double value = 0; // 0 unless refusal is None
    bool ok() const { return refusal == Refusal::None; }
};

// Reads a plain decimal: blanks around it, an optional minus, digits, and at most one decimal
// mark (point or comma) followed by digits. Nothing else is a number here.
Reading Read(QStringView text, const Column& column);

// Checks a number already read as a double (a peer's field, a spreadsheet cell): finite, in
// range, and equal to itself rounded to the column's decimals (within the double's own error).
Reading Check(double value, const Column& column);

// An amount a peer writes as it likes (a delivery platform's menu prices): the exact form of
// Money ("12.5", "-2,5", "+3", zeros beyond four decimals), else a number as QString::toDouble
// reads it ("1e3"), kept only when `column` takes it; nothing otherwise. The exact form keeps
// its amount; a number read as a double is rounded to four decimals.
std::optional<Money> Read_Money(const QString& text, const Column& column);

// A short Turkish reason for a refusal, for the pages and messages that report it.
QString Refusal_Text(Refusal refusal);

} // namespace OutsideNumber
