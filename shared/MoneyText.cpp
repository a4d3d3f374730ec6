/*
 * Turns amounts of money into text and text back into amounts, under rules held in two settings
 * structs that the short functions here fill in. Writing goes through Text, which rounds on
 * integer units, or through Double_Text when the format rounds as a double does; both give the
 * whole part to appendWhole. Reading goes through Parse, which trims the text, has plainParts or
 * localeParts split it into a sign and digit strings, and passes these to assemble for the
 * decimals, the rounding and the overflow test.
 */
#include "MoneyText.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace MoneyText {

Format Plain()
{
    return {};
}

Format Grouped()
{
    Format f;
    f.Grouped = true;
    return f;
}

Format Window()
{
    Format f = Grouped();
    f.Round = Rounding::Half_Even;
    return f;
}

Format Grouped_Half_Up()
{
    Format f = Grouped();
    f.Round = Rounding::Half_Up;
    return f;
}

Format Fiche(bool leadingZero)
{
    Format f;
    f.Leading_Zero = leadingZero;
    return f;
}

Format Locale_Format(const QLocale& locale)
{
    Format f;
    f.Grouped = !(locale.numberOptions() & QLocale::OmitGroupSeparator);
    f.Decimal_Point = locale.decimalPoint();
    f.Group_Mark = locale.groupSeparator();
    f.Minus = locale.negativeSign();
    return f;
}

Format Handheld()
{
    Format f;
    // Only the decimal mark follows the locale here; the minus and the missing groups stay the
    // defaults of Format.
    f.Decimal_Point = QLocale().decimalPoint();
    return f;
}

// `decimals` is stored as given; Double_Text clamps it to 0..4 when the text is made.
Format Locale_As_Double(const QLocale& locale, int decimals)
{
    Format f = Locale_Format(locale);
    f.Round = Rounding::As_Double;
    f.Decimals = decimals;
    return f;
}

namespace {

// Indexed by a count of decimals: kTens[4 - d] is how many units one step at d decimals holds,
// kTens[d] splits the rounded count into whole and fraction. Both indexes stay in range only
// because Text clamps d first.
constexpr std::uint64_t kTens[] = {1, 10, 100, 1000, 10000};

// The digits of a whole part with the format's group marks; a lone zero only where the format
// keeps it or the amount is zero (",00" on a slip read as a cut-off figure).
void appendWhole(QString& out, QStringView digits, const Format& format, bool zeroAmount)
{
    if (!format.Leading_Zero && digits == u"0" && !zeroAmount)
        return;
    const qsizetype n = digits.size();
    if (!format.Grouped || n <= 3) {
        out += digits;
        return;
    }
    // The first group takes what is left over from threes, but never nothing: 4 digits give 1, 6
    // give 3, 7 give 1. So no mark is written before the first digit.
    const qsizetype head = (n - 1) % 3 + 1;
    out += digits.left(head);
    for (qsizetype k = head; k < n; k += 3) {
        out += format.Group_Mark;
        out += digits.mid(k, 3);
    }
}

} // namespace

QString Text(Money amount, const Format& format)
{
    if (format.Round == Rounding::As_Double)
        return Double_Text(amount.toDouble(), format);
    const int decimals = std::clamp(format.Decimals, 0, 4);
    const std::uint64_t step = kTens[4 - decimals];
    const std::int64_t units = amount.units();
    // The magnitude, also of the smallest amount, whose negation does not fit.
    const std::uint64_t a = units < 0 ? std::uint64_t(-(units + 1)) + 1 : std::uint64_t(units);
    // For 1,005 at two decimals, units are 10050 and step is 100: kept is 100, rest is 50, and
    // twice the rest equals the step, which makes it a tie.
    std::uint64_t kept = a / step;
    const std::uint64_t rest = a % step;
    bool up = 2 * rest > step;
    if (step > 1 && 2 * rest == step) {
        // Works on the magnitude, so Half_Up has to look at the sign: a positive tie grows, while
        // a negative one stays, which is the larger value. Half_Even goes up only from an odd last
        // digit.
        switch (format.Round) {
        case Rounding::Half_Away_From_Zero: up = true; break;
        case Rounding::Half_Even: up = kept % 2 != 0; break;
        case Rounding::Half_Up: up = units > 0; break;
        case Rounding::As_Double: break;
        }
    }
    if (up)
        ++kept;
    // Split only after rounding, so that a carry reaches the whole part: 0,995 rounded up gives
    // kept 100, hence whole 1 and fraction 0.
    std::uint64_t whole = kept / kTens[decimals];
    std::uint64_t fraction = kept % kTens[decimals];

    // Digits written from the right into buffers: a report prints thousands of amounts.
    char16_t digits[24];
    char16_t* at = digits + std::size(digits);
    // Runs at least once, so a whole part of zero still yields the single "0" that appendWhole
    // tests for.
    do {
        *--at = char16_t(u'0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    QString out;
    out.reserve(32);
    // Tests the rounded figure, not the units: -0,001 at two decimals has kept 0 and is written
    // without a minus.
    if (units < 0 && kept != 0)
        out += format.Minus;
    appendWhole(out, QStringView(at, digits + std::size(digits)), format, kept == 0);
    if (decimals > 0) {
        char16_t decimalDigits[4];
        // Fills every place from the right, so leading zeros survive: a fraction of 5 at two
        // decimals becomes "05".
        for (int k = decimals - 1; k >= 0; --k) {
            decimalDigits[k] = char16_t(u'0' + fraction % 10);
            fraction /= 10;
        }
        out += format.Decimal_Point;
        out += QStringView(decimalDigits, decimals);
    }
    return out;
}

QString Double_Text(double value, const Format& format)
{
    // Qt's own digits of the double; only the marks and groups are the format's.
    const QString plain = QString::number(value, 'f', std::clamp(format.Decimals, 0, 4));
    QStringView digits(plain);
    QString out;
    out.reserve(32);
    // The sign is taken from the text and not from the value, so a small negative that shows only
    // zeros keeps its minus.
    if (digits.startsWith(u'-')) {
        out += format.Minus;
        digits = digits.mid(1);
    }
    if (!std::isfinite(value)) {
        out += digits;
        return out;
    }
    const qsizetype point = digits.indexOf(u'.');
    // Judged by the digits shown: 0.001 at two decimals counts as zero and keeps its whole "0"
    // even where Leading_Zero is off.
    const bool zero = std::all_of(digits.begin(), digits.end(), [](QChar c) { return c == u'0' || c == u'.'; });
    appendWhole(out, point < 0 ? digits : digits.left(point), format, zero);
    if (point >= 0) {
        out += format.Decimal_Point;
        out += digits.mid(point + 1);
    }
    return out;
}

Reading Exact()
{
    return {};
}

Reading Typed(bool emptyIsZero)
{
    // Beyond stays Zeros_Only, so a fifth decimal other than zero makes the typed text no amount
    // instead of being rounded.
    Reading r;
    r.Groups = Grouping::Before_Comma;
    r.Empty_Is_Zero = emptyIsZero;
    return r;
}

Reading Received()
{
    // With Signed off a leading "+" or "-" is not skipped, so plainParts stops at it and the text
    // is refused.
    Reading r;
    r.Signed = false;
    r.Decimals = 2;
    r.Beyond = Extra_Decimals::Refused;
    r.Any_Script_Digits = false;
    return r;
}

Reading Locale_Reading(const QLocale& locale)
{
    // These settings hold for text that localeParts accepts; Parse reads the rest under Exact()
    // and its own settings.
    Reading r;
    r.Groups = Grouping::Locale;
    r.Beyond = Extra_Decimals::Rounded;
    r.Locale = locale;
    return r;
}

Reading Keypad()
{
    Reading r;
    r.Beyond = Extra_Decimals::Rounded;
    r.Any_Script_Digits = false;
    return r;
}

namespace {

// A number taken apart: its sign and the digits on either side of the decimal mark.
struct Parts {
    bool negative = false;
    QString whole;
    QString fraction;
};

bool isDigit(QChar c, bool anyScript)
{
    return anyScript ? c.isDigit() : (c >= u'0' && c <= u'9');
}

// Sign, digits, at most one decimal mark ("," or "."), digits; at least one digit.
std::optional<Parts> plainParts(QStringView s, const Reading& r)
{
    Parts p;
    qsizetype i = 0;
    if (r.Signed && !s.isEmpty() && (s[0] == u'-' || s[0] == u'+')) {
        p.negative = s[0] == u'-';
        ++i;
    }
    // Digits are stored as '0' to '9' whatever their script, since assemble compares them with
    // u'0' and u'5'.
    for (; i < s.size() && isDigit(s[i], r.Any_Script_Digits); ++i)
        p.whole += QChar(u'0' + char16_t(s[i].digitValue()));
    if (i < s.size() && (s[i] == u'.' || s[i] == u',')) {
        for (++i; i < s.size() && isDigit(s[i], r.Any_Script_Digits); ++i)
            p.fraction += QChar(u'0' + char16_t(s[i].digitValue()));
    }
    // Text left over, such as a second mark or a blank inside, fails here. One empty side is
    // accepted, so "5," and ",5" are amounts while "," is not.
    if (i != s.size() || (p.whole.isEmpty() && p.fraction.isEmpty()))
        return std::nullopt;
    return p;
}

// As Qt reads a number in a locale: its signs, its decimal mark, its group mark only between
// groups of three digits after a first group of one to three. No exponent: an amount has none.
std::optional<Parts> localeParts(QStringView s, const QLocale& locale)
{
    Parts p;
    const QString minus = locale.negativeSign();
    const QString plus = locale.positiveSign();
    const QString point = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    if (!minus.isEmpty() && s.startsWith(minus)) {
        p.negative = true;
        s = s.mid(minus.size());
    } else if (!plus.isEmpty() && s.startsWith(plus)) {
        s = s.mid(plus.size());
    }
    const auto ascii = [](QChar c) { return c >= u'0' && c <= u'9'; };
    qsizetype i = 0;
    int run = 0;       // digits since the start or the last group mark
    bool grouped = false;
    for (;;) {
        if (i < s.size() && ascii(s[i])) {
            p.whole += s[i++];
            ++run;
        } else if (!group.isEmpty() && s.mid(i).startsWith(group)) {
            // A mark needs digits before it: one to three before the first mark, exactly three
            // before a later one. In Turkish "1.234.567" the runs are 1 and 3; "1234.567" fails
            // with a first run of 4.
            if (run == 0 || (grouped ? run != 3 : run > 3))
                return std::nullopt;
            grouped = true;
            run = 0;
            i += group.size();
        } else {
            break;
        }
    }
    // The last group has no mark after it to trigger the test above, so it is checked here.
    // Turkish "1.5" fails with a run of 1, and Parse then reads it as one and a half.
    if (grouped && run != 3)
        return std::nullopt;
    if (!point.isEmpty() && s.mid(i).startsWith(point)) {
        for (i += point.size(); i < s.size() && ascii(s[i]); ++i)
            p.fraction += s[i];
    }
    if (i != s.size() || (p.whole.isEmpty() && p.fraction.isEmpty()))
        return std::nullopt;
    return p;
}

// The parts as an amount with the reading's decimals; nothing when it does not fit Money.
std::optional<Money> assemble(const Parts& p, const Reading& r)
{
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    const int decimals = std::clamp(r.Decimals, 0, 4);
    std::int64_t whole = 0;
    for (QChar c : p.whole) {
        // Keeps the multiplication below from overflowing on a long row of digits; the exact
        // limit, which needs the fraction, is tested at the end.
        if (whole > (kMax / Money::kScale) / 10)
            return std::nullopt;
        whole = whole * 10 + c.digitValue();
    }
    std::int64_t kept = 0;
    // Missing decimals count as zeros: "1,5" at four decimals gives kept 5000.
    for (int k = 0; k < decimals; ++k)
        kept = kept * 10 + (k < p.fraction.size() ? p.fraction[k].digitValue() : 0);
    const QStringView beyond = QStringView(p.fraction).mid(std::min<qsizetype>(decimals, p.fraction.size()));
    const auto nonZero = [](QStringView digits) {
        return std::any_of(digits.begin(), digits.end(), [](QChar c) { return c != u'0'; });
    };
    // Refused turns away even surplus zeros, so "1,500" is no amount at two decimals, while
    // Zeros_Only takes it.
    if (!beyond.isEmpty()) {
        switch (r.Beyond) {
        case Extra_Decimals::Refused:
            return std::nullopt;
        case Extra_Decimals::Zeros_Only:
            if (nonZero(beyond))
                return std::nullopt;
            break;
        case Extra_Decimals::Rounded: {
            const QChar first = beyond[0];
            // A tie is a 5 followed by nothing but zeros. "12,34565" keeps 3456, which is even,
            // and stays; "12,34575" keeps 3457 and becomes 3458.
            const bool tie = first == u'5' && !nonZero(beyond.mid(1));
            if (first > u'5' || (first == u'5' && !tie) || (tie && kept % 2 != 0))
                ++kept; // may carry into the whole part below
            break;
        }
        }
    }
    // Brings the kept decimals up to four-decimal units: 50 at two decimals times 100 is 5000.
    std::int64_t step = 1;
    for (int k = decimals; k < 4; ++k)
        step *= 10;
    const std::int64_t fraction = kept * step;
    // The limit is divided instead of the whole part multiplied, so the test itself cannot
    // overflow.
    if (whole > (kMax - fraction) / Money::kScale)
        return std::nullopt;
    const std::int64_t units = whole * Money::kScale + fraction;
    return Money::fromUnits(p.negative ? -units : units);
}

} // namespace

std::optional<Money> Parse(QStringView text, const Reading& reading)
{
    const QStringView s = text.trimmed();
    // Tested after trimming, so a text of blanks counts as empty, and before the grouping is
    // looked at, so it holds for every Grouping.
    if (s.isEmpty())
        return reading.Empty_Is_Zero ? std::optional<Money>(Money()) : std::nullopt;
    if (reading.Groups == Grouping::Locale) {
        if (const std::optional<Parts> p = localeParts(s, reading.Locale))
            return assemble(*p, reading);
        // Exact() has Grouping::None, so this call cannot come back here and the recursion is one
        // level deep.
        return Parse(s, Exact());
    }
    // Needs a comma in the text: "1.234,50" loses its point and is 1234,50, but "1.234" goes on to
    // the plain form, where the point is the decimal mark.
    if (reading.Groups == Grouping::Before_Comma && s.contains(u',')) {
        QString dropped = s.toString();
        dropped.remove(u'.');
        if (const std::optional<Parts> p = plainParts(dropped, reading))
            return assemble(*p, reading);
        return std::nullopt;
    }
    if (const std::optional<Parts> p = plainParts(s, reading))
        return assemble(*p, reading);
    return std::nullopt;
}

} // namespace MoneyText
