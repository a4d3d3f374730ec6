#include "Money.h"

#include "MoneyText.h"

#include <QLocale>
#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace {

// Rounds a scaled value to a whole number, ties to even.
std::int64_t roundEven(double scaled)
{
    if (!std::isfinite(scaled))
        return 0;
    const double lim = double(std::numeric_limits<std::int64_t>::max() / 2);
    if (scaled > lim)
        scaled = lim;
    if (scaled < -lim)
        scaled = -lim;
    return std::int64_t(std::nearbyint(scaled)); // default rounding mode: to nearest, ties to even
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

} // namespace

Money Money::fromDouble(double value)
{
    // Round the shortest decimal text of the double, so that a value typed as 1.00015
    // counts as a tie even though its binary form lies a hair below it.
    if (!std::isfinite(value) || std::fabs(value) > 9.0e14)
        return fromUnits(roundEven(value * double(kScale)));
    // Most stored amounts are the double nearest an amount of four decimals; below 10^11 no
    // other such amount shares that double, so it is the shortest text's value, found without
    // the text (every till reads hundreds of them every few seconds).
    if (std::fabs(value) < 1.0e11) {
        const double units = std::nearbyint(value * double(kScale));
        if (units / double(kScale) == value)
            return fromUnits(std::int64_t(units));
    }
    const QString text = QString::number(value, 'f', QLocale::FloatingPointShortest);
    const bool negative = text.startsWith(QLatin1Char('-'));
    const QString body = negative ? text.mid(1) : text;
    const qsizetype dot = body.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? body : body.left(dot);
    QString frac = dot < 0 ? QString() : body.mid(dot + 1);
    std::int64_t units = whole.toLongLong() * kScale;
    const QString kept = frac.left(4).leftJustified(4, QLatin1Char('0'));
    units += kept.toLongLong();
    const QString rest = frac.mid(4);
    if (!rest.isEmpty()) {
        const int first = rest[0].digitValue();
        const bool beyondHalf = first > 5 || (first == 5 && rest.size() > 1
                                              && rest.mid(1).contains(QRegularExpression(QStringLiteral("[1-9]"))));
        const bool tie = first == 5 && !beyondHalf;
        if (beyondHalf || (tie && (units % 2 != 0)))
            ++units;
    }
    return fromUnits(negative ? -units : units);
}

Money Money::fromString(const QString& text, bool* ok)
{
    const std::optional<Money> read = MoneyText::Parse(text, MoneyText::Exact());
    if (ok)
        *ok = read.has_value();
    return read.value_or(Money());
}

Money Money::fromVariant(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return {};
    switch (value.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        bool ok = false;
        Money m = fromString(value.toString(), &ok);
        if (ok)
            return m;
        return fromDouble(value.toDouble());
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return fromInt(value.toLongLong());
    default:
        return fromDouble(value.toDouble());
    }
}

QString Money::toString() const
{
    return toString(4);
}

QString Money::toString(int decimals) const
{
    if (decimals < 0)
        decimals = 0;
    if (decimals > 4)
        decimals = 4;
    std::int64_t div = 1;
    for (int k = decimals; k < 4; ++k)
        div *= 10;
    std::int64_t u = m_units;
    const bool negative = u < 0;
    std::uint64_t a = negative ? std::uint64_t(-(u + 1)) + 1 : std::uint64_t(u);
    a = (a + std::uint64_t(div / 2)) / std::uint64_t(div);
    std::uint64_t scale = 1;
    for (int k = 0; k < decimals; ++k)
        scale *= 10;
    // Written from the right in one buffer: pages print thousands of amounts.
    char text[32];
    char* at = text + sizeof text;
    std::uint64_t fraction = a % scale;
    for (int k = 0; k < decimals; ++k) {
        *--at = char('0' + fraction % 10);
        fraction /= 10;
    }
    if (decimals > 0)
        *--at = '.';
    std::uint64_t whole = a / scale;
    do {
        *--at = char('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    if (negative && a != 0)
        *--at = '-';
    return QString::fromLatin1(at, text + sizeof text - at);
}

Money Money::roundHalfUp2() const
{
    // floor((x + 0.005) * 100) / 100, in units of 0.0001.
    return fromUnits(floorDiv(m_units + 50, 100) * 100);
}

Money Money::roundHalfEven2() const
{
    const std::int64_t q = floorDiv(m_units, 100);
    const std::int64_t r = m_units - q * 100; // 0..99
    std::int64_t out = q;
    if (r > 50 || (r == 50 && (q % 2 != 0)))
        ++out;
    return fromUnits(out * 100);
}

Money Money::truncate2() const
{
    return fromUnits((m_units / 100) * 100);
}

Money Money::floor2() const
{
    return fromUnits(floorDiv(m_units, 100) * 100);
}

Money Money::operator*(double factor) const
{
    return fromUnits(roundEven(double(m_units) * factor));
}

Money Money::operator/(double divisor) const
{
    if (divisor == 0.0)
        return {};
    return fromUnits(roundEven(double(m_units) / divisor));
}
