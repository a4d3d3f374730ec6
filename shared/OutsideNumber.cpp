/*
 * Turns numbers from outside into values a column can hold, or into a reason for refusing them.
 * Read parses text strictly, Check tests a number that is already a double, and Read_Money accepts
 * looser text but passes its result through Check. They share inRange, so a Column's limits mean
 * the same on each path.
 */
#include "OutsideNumber.h"

#include <cmath>

namespace OutsideNumber {

namespace {

Reading refused(Refusal why)
{
    return {why, 0};
}

bool inRange(double value, const Column& column)
{
    // NaN compares false with both limits and would pass them, hence the separate test for finite
    // values.
    if (!std::isfinite(value) || value < column.Low || value > column.High)
        return false;
    return !(column.Low_Excluded && value == column.Low);
}

} // namespace

Reading Read(QStringView text, const Column& column)
{
    const QStringView t = text.trimmed();
    if (t.isEmpty())
        return refused(Refusal::Empty);
    qsizetype i = 0;
    const bool negative = t[0] == u'-';
    if (negative)
        ++i;
    // Digits only, ASCII: QString::toDouble would take exponents, "nan", "inf" and other scripts.
    QString plain = negative ? QStringLiteral("-") : QString();
    int whole = 0;
    int decimals = 0;
    int significantDecimals = 0;
    bool mark = false;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c >= u'0' && c <= u'9') {
            plain += QChar(c);
            // Only the position of the last nonzero decimal counts against the column: "12,3400"
            // has four decimals but two significant ones, so Quantity with its three takes it.
            if (mark) {
                ++decimals;
                if (c != u'0')
                    significantDecimals = decimals;
            } else {
                ++whole;
            }
        } else if ((c == u'.' || c == u',') && !mark) {
            mark = true;
            plain += QLatin1Char('.');
        } else {
            return refused(Refusal::Not_A_Number);
        }
    }
    // Catches a lone "-", "." or "-."; a digit on either side of the mark is enough.
    if (whole == 0 && decimals == 0)
        return refused(Refusal::Not_A_Number);
    // A long run of digits is no quantity or price; refused before it is read as a double.
    if (whole > 15)
        return refused(Refusal::Out_Of_Range);
    // Decimals are judged before the range here, while Check does it the other way round: for
    // Quantity, 12345.6789 is Too_Many_Decimals from Read and Out_Of_Range from Check.
    if (significantDecimals > column.Decimals)
        return refused(Refusal::Too_Many_Decimals);
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok)
        return refused(Refusal::Not_A_Number);
    if (!inRange(value, column))
        return refused(Refusal::Out_Of_Range);
    return {Refusal::None, value == 0 ? 0.0 : value}; // "-0" is 0
}

Reading Check(double value, const Column& column)
{
    if (!std::isfinite(value))
        return refused(Refusal::Not_A_Number);
    if (!inRange(value, column))
        return refused(Refusal::Out_Of_Range);
    // Scaling makes the last kept digit the units place: with three decimals 0.125 becomes 125 and
    // passes, while 0.0125 becomes 12.5 and is refused.
    const double scale = std::pow(10.0, column.Decimals);
    const double scaled = value * scale;
    // Within the double's own error of a whole number of the column's last digit: a double read
    // from "0.3" is not exactly 0.3.
    if (std::fabs(scaled - std::nearbyint(scaled)) > 1e-7 + std::fabs(scaled) * 1e-14)
        return refused(Refusal::Too_Many_Decimals);
    return {Refusal::None, value == 0 ? 0.0 : value};
}

std::optional<Money> Read_Money(const QString& text, const Column& column)
{
    bool exact = false;
    const Money amount = Money::fromString(text, &exact);
    bool ok = exact;
    // Text that is not exact Money gets a second chance as a double, so "1e3" becomes 1000. Either
    // way the value must still pass Check, which refuses "nan" and "inf".
    const double value = exact ? amount.toDouble() : text.trimmed().toDouble(&ok);
    if (!ok || !Check(value, column).ok())
        return std::nullopt;
    return exact ? amount : Money::fromDouble(value);
}

QString Refusal_Text(Refusal refusal)
{
    // Without a default label, a compiler with switch warnings can point out a new Refusal that
    // has no text; the return below covers values outside the list.
    switch (refusal) {
    case Refusal::None:
        return {};
    case Refusal::Empty:
        return QStringLiteral("Değer girilmemiş.");
    case Refusal::Not_A_Number:
        return QStringLiteral("Geçerli bir sayı değil.");
    case Refusal::Out_Of_Range:
        return QStringLiteral("Değer izin verilen aralığın dışında.");
    case Refusal::Too_Many_Decimals:
        return QStringLiteral("Değerin ondalık basamağı fazla.");
    }
    return {};
}

} // namespace OutsideNumber
