#pragma once

#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>

// Money: a signed 64-bit fixed-point amount with four decimals (1 unit = 0.0001).
// Never built from or kept as a double except at the database boundary, where the
// double is rounded to four decimals with ties to even.
class Money
{
public:
    static constexpr std::int64_t kScale = 10000;

    constexpr Money() = default;
    static constexpr Money fromUnits(std::int64_t units) { Money m; m.m_units = units; return m; }
    static constexpr Money fromInt(std::int64_t whole) { return fromUnits(whole * kScale); }
    // Rounds to four decimals, ties to even. NaN and infinities give 0.
    static Money fromDouble(double value);
    // Parses "-123.4567", "12,5" (comma or point), surrounding blanks allowed. ok=false on anything else
    // or on more than four decimals that are not zeros (MoneyText::Exact; other forms are read there).
    static Money fromString(const QString& text, bool* ok = nullptr);
    // Reads a database value: numbers come as double (SQLite, PostgreSQL's default) or as
    // exact text (PostgreSQL's high-precision mode); NULL gives 0.
    static Money fromVariant(const QVariant& value);

    constexpr std::int64_t units() const { return m_units; }
    double toDouble() const { return double(m_units) / kScale; }
    // Exact decimal text with four decimals and a point ("12.3400").
    QString toString() const;
    // Text with the given number of decimals (0..4), rounding half away from zero.
    QString toString(int decimals) const;
    // The value to bind: exact text on PostgreSQL is not needed, a double with four
    // decimals round-trips exactly for amounts below 10^11.
    QVariant toVariant() const { return QVariant(toDouble()); }

    // Half up to two decimals: add 0.005, scale by 100, take the largest whole number
    // not above the result, scale back (order and stock lines of the main program).
    Money roundHalfUp2() const;
    // Two decimals with ties to even (the point of sale, discounts).
    Money roundHalfEven2() const;
    // Cut to two decimals toward zero.
    Money truncate2() const;
    // The largest cent not above the value.
    Money floor2() const;

    constexpr Money operator-() const { return fromUnits(-m_units); }
    constexpr Money operator+(Money o) const { return fromUnits(m_units + o.m_units); }
    constexpr Money operator-(Money o) const { return fromUnits(m_units - o.m_units); }
    Money& operator+=(Money o) { m_units += o.m_units; return *this; }
    Money& operator-=(Money o) { m_units -= o.m_units; return *this; }
    // Money times a quantity or ratio; the product is rounded to four decimals, ties to even.
    Money operator*(double factor) const;
    // Money divided by a quantity or ratio, rounded to four decimals, ties to even; a zero
    // divisor gives 0.
    Money operator/(double divisor) const;
    constexpr auto operator<=>(const Money&) const = default;
    constexpr bool isZero() const { return m_units == 0; }

private:
    std::int64_t m_units = 0;
};
