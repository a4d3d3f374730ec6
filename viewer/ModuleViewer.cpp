/*
 * Turns text into values and values into text for the viewer: stored settings, the numbers in
 * report cells, and amounts shown under a column's pattern. Cell text first passes through
 * canonicalNumber, which replaces the regional separators by C-locale ones; Parse_Amount then
 * builds exact units from it, and Parse_Number a double. On the way out Format_Field parses the
 * text and hands the amount to Format_Amount, which splits the pattern with parseSection and
 * writes the digits with formatMagnitude. The QLocale overloads build a NumberSyntax on each call
 * and forward to the others. Results depend on the arguments and the settings store, as no
 * function here keeps state between calls.
 */
#include "ModuleViewer.h"

#include "Regional.h"
#include "SettingsStore.h"

#include <cmath>
#include <limits>

namespace ModuleViewer {

namespace {

const QString kGroup = QString::fromUtf8(kSettingsGroup);

// readBool compares with exactly this "True", so the two must change together.
QString boolText(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

// A whole number read from the settings; the default when the value is missing or holds no
// number, or when `usable` refuses it.
int readNumber(const SettingsStore& store, const char* name, int fallback, bool (*usable)(qint64))
{
    const QString key = QLatin1String(name);
    if (!store.contains(kGroup, key))
        return fallback;
    const auto n = Leading_Number(store.value(kGroup, key));
    // Checked before the narrowing to int: a stored "99999999999" takes the default instead of
    // wrapping round.
    if (!n || std::fabs(*n) > double(std::numeric_limits<int>::max()))
        return fallback;
    // `usable` sees the rounded value, so under a minimum of 1 the text "0.6" passes as 1, while
    // "0.5" rounds to 0 and is refused.
    const qint64 v = Round_Half_Even(*n);
    return usable(v) ? int(v) : fallback;
}

// The fallback serves a missing key only. A value that is present but not exactly "True", such as
// "true" or "1", reads as false even where the default is true.
bool readBool(const SettingsStore& store, const char* name, bool fallback)
{
    const QString key = QLatin1String(name);
    if (!store.contains(kGroup, key))
        return fallback;
    return store.value(kGroup, key) == QLatin1String("True");
}

// A pattern section split into the literal text around the digits and the rules for the digits.
// "(#,##0.00)" gives prefix "(", suffix ")", grouping, 2 decimals and at least 1 whole digit.
struct NumberPattern {
    QString prefix;
    QString suffix;
    bool grouping = false;
    int decimals = 0;
    int minimumWhole = 0;
};

// One section of a pattern such as "#,##0.00" or "(#,##0.00)".
NumberPattern parseSection(const QString& section)
{
    NumberPattern p;
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar ch = section.at(i);
        if (ch == u'#' || ch == u'0' || ch == u',' || ch == u'.') {
            if (first < 0)
                first = i;
            last = i;
        }
    }
    if (first < 0) {
        p.prefix = section;
        return p;
    }
    p.prefix = section.left(first);
    p.suffix = section.mid(last + 1);
    const QString body = section.mid(first, last - first + 1);
    const qsizetype dot = body.indexOf(u'.');
    const QString whole = dot < 0 ? body : body.left(dot);
    p.grouping = whole.contains(u',');
    // Only zeros force a digit: "#,##0" asks for one, so a zero amount shows "0", while "#,#" asks
    // for none and leaves the whole part of zero empty.
    p.minimumWhole = int(whole.count(u'0'));
    if (dot >= 0)
        p.decimals = qMin(4, int(body.mid(dot + 1).count(u'0')));
    return p;
}

// Writes the digits without any sign; the caller adds the minus or the pattern's own brackets.
// With group "." and point ",", 1234.5 under "#,##0.00" goes from "1234.50" to whole "1234" and
// fraction "50", then to "1.234,50".
QString formatMagnitude(Money amount, const NumberPattern& p, const NumberSyntax& syntax)
{
    // Money::toString(d) rounds half away from zero, as number formats do.
    QString digits = amount.toString(p.decimals);
    if (digits.startsWith(u'-'))
        digits.remove(0, 1);
    const qsizetype dot = digits.indexOf(u'.');
    QString whole = dot < 0 ? digits : digits.left(dot);
    const QString frac = dot < 0 ? QString() : digits.mid(dot + 1);
    // Leading zeros only as far as the pattern asks for them.
    while (whole.size() > p.minimumWhole && whole.startsWith(u'0'))
        whole.remove(0, 1);
    while (whole.size() < p.minimumWhole)
        whole.prepend(u'0');
    if (p.grouping && whole.size() > 3) {
        // Works from the right, so an insertion does not shift the positions still to come:
        // "1234567" takes a separator at 4, then at 1, and becomes "1.234.567".
        for (qsizetype i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, syntax.group);
    }
    QString out = whole;
    if (p.decimals > 0)
        out += syntax.point + frac;
    return out;
}

// An empty format is not a zero mask; callers test for it separately.
bool isZeroMask(const QString& format)
{
    if (format.isEmpty())
        return false;
    for (QChar ch : format)
        if (ch != u'0')
            return false;
    return true;
}

} // namespace

// An orientation other than 2 counts as portrait. The sizes stay those of a portrait page even for
// 2, until Apply_Orientation_Rule swaps them.
ViewerSettings Default_Settings(int printerOrientation)
{
    ViewerSettings s;
    s.PageOrient = printerOrientation == 2 ? 2 : 1;
    return s;
}

// Orientations other than 1 are treated as landscape. With 2, a page of 11906 by 16838 becomes
// 16838 by 11906; a second call changes nothing, and the margins stay with their sides.
void Apply_Orientation_Rule(ViewerSettings& s)
{
    if ((s.PageOrient != 1 && s.PageSizeY > s.PageSizeX) || (s.PageOrient == 1 && s.PageSizeX > s.PageSizeY))
        std::swap(s.PageSizeX, s.PageSizeY);
}

ViewerSettings Load_Settings(SettingsStore& store, int printerOrientation)
{
    const ViewerSettings d = Default_Settings(printerOrientation);
    ViewerSettings s = d;
    if (!store.groupExists(kGroup)) {
        // The defaults are written before the orientation rule runs, so a landscape printer's
        // group holds portrait sizes beside PageOrient 2. The rule at the end of each load brings
        // them into line.
        Save_Settings(store, d);
    } else {
        auto positive = [](qint64 v) { return v >= 1; };
        auto notNegative = [](qint64 v) { return v >= 0; };
        // PageOrient has no range check, since the orientation rule gives a meaning to every whole
        // number.
        auto any = [](qint64) { return true; };
        s.PageSizeX = readNumber(store, "PageSizeX", d.PageSizeX, positive);
        s.PageSizeY = readNumber(store, "PageSizeY", d.PageSizeY, positive);
        s.PageOrient = readNumber(store, "PageOrient", d.PageOrient, any);
        s.SpaceX1 = readNumber(store, "SpaceX1", d.SpaceX1, notNegative);
        s.SpaceX2 = readNumber(store, "SpaceX2", d.SpaceX2, notNegative);
        s.SpaceY1 = readNumber(store, "SpaceY1", d.SpaceY1, notNegative);
        s.SpaceY2 = readNumber(store, "SpaceY2", d.SpaceY2, notNegative);
        const QString font = store.value(kGroup, QStringLiteral("FontName"));
        // Trimming serves only the blank test; a usable name is kept exactly as stored.
        s.FontName = font.trimmed().isEmpty() ? d.FontName : font;
        s.FontSize = Parse_Font_Size(store.value(kGroup, QStringLiteral("FontSize"))).value_or(d.FontSize);
        s.pTotals = readBool(store, "pTotals", d.pTotals);
        s.aTotals = readBool(store, "aTotals", d.aTotals);
        s.pNumbers = readBool(store, "pNumbers", d.pNumbers);
    }
    Apply_Orientation_Rule(s);
    return s;
}

bool Save_Settings(SettingsStore& store, const ViewerSettings& s)
{
    // The array order is the order of writing. The names must match those Load_Settings reads.
    const std::pair<const char*, QString> values[] = {
        {"PageSizeX", QString::number(s.PageSizeX)}, {"PageSizeY", QString::number(s.PageSizeY)},
        {"PageOrient", QString::number(s.PageOrient)}, {"SpaceX1", QString::number(s.SpaceX1)},
        {"SpaceX2", QString::number(s.SpaceX2)},     {"SpaceY1", QString::number(s.SpaceY1)},
        {"SpaceY2", QString::number(s.SpaceY2)},     {"FontName", s.FontName},
        {"FontSize", QString::number(s.FontSize)},   {"pTotals", boolText(s.pTotals)},
        {"aTotals", boolText(s.aTotals)},            {"pNumbers", boolText(s.pNumbers)},
    };
    bool ok = true;
    // setValue stands left of the && so that it still runs after an earlier failure: one value
    // that cannot be written does not keep the others from being tried.
    for (const auto& [name, text] : values)
        ok = store.setValue(kGroup, QLatin1String(name), text) && ok;
    return ok;
}

// Stops at the first character that does not fit and ignores the rest, so "12.5 pt" gives 12.5.
// The decimal sign is a point whatever the regional settings, so "12,5" gives 12.
std::optional<double> Leading_Number(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    QString number;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        number += text[i++];
    bool digits = false;
    while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
        number += text[i++];
        digits = true;
    }
    if (i < text.size() && text[i] == u'.') {
        number += text[i++];
        while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') {
            number += text[i++];
            digits = true;
        }
    }
    // A sign or a point alone is no number; digits on one side of the point are enough.
    if (!digits)
        return std::nullopt;
    bool ok = false;
    const double v = number.toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

qint64 Round_Half_Even(double value)
{
    // NaN and infinity have no nearest whole number and become 0, which callers with a minimum of
    // 1 then refuse.
    if (!std::isfinite(value))
        return 0;
    const double limit = 9.0e18;
    // The bound keeps the cast inside the qint64 range, outside of which its result is undefined.
    // nearbyint follows the current rounding mode; under the default one 2.5 gives 2 and 3.5 gives
    // 4.
    return qint64(std::nearbyint(qBound(-limit, value, limit)));
}

std::optional<int> Parse_Font_Size(QStringView text)
{
    const auto number = Leading_Number(text);
    if (!number)
        return std::nullopt;
    const qint64 points = Round_Half_Even(*number);
    // The range is tested after rounding: "0.6" is accepted as 1 and "1000.5" as 1000, while "0.5"
    // becomes 0 and is refused.
    if (points < 1 || points > 1000)
        return std::nullopt;
    return int(points);
}

namespace {

// The number of a cell as C-locale text ("-1234.5"), by the separators of the settings.
std::optional<QString> canonicalNumber(QStringView text, const NumberSyntax& syntax)
{
    QStringView t = text.trimmed();
    bool negative = false;
    // Brackets mean a negative amount, and blanks just inside them are dropped too: "( 5 )" reads
    // as -5.
    if (t.size() >= 2 && t.front() == u'(' && t.back() == u')') {
        negative = true;
        t = t.mid(1, t.size() - 2).trimmed();
    }
    // Both the plain hyphen and the locale's own minus are accepted, as they can be different
    // characters. A minus inside brackets, as in "(-5)", would negate twice and makes the text no
    // number.
    if (t.startsWith(u'-') || (!syntax.minus.isEmpty() && t.startsWith(syntax.minus))) {
        if (negative)
            return std::nullopt;
        negative = true;
        t = t.mid(t.startsWith(u'-') ? 1 : syntax.minus.size());
    } else if (t.startsWith(u'+') || (!syntax.plus.isEmpty() && t.startsWith(syntax.plus))) {
        t = t.mid(t.startsWith(u'+') ? 1 : syntax.plus.size());
    }
    QString canonical;
    canonical.reserve(t.size() + 2);
    if (negative)
        canonical += u'-';
    bool seenPoint = false;
    int digits = 0;
    for (qsizetype i = 0; i < t.size();) {
        const QChar ch = t[i];
        if (ch >= u'0' && ch <= u'9') {
            canonical += ch;
            ++digits;
            ++i;
        } else if (!seenPoint && !syntax.point.isEmpty() && t.mid(i).startsWith(syntax.point)) {
            canonical += u'.';
            seenPoint = true;
            i += syntax.point.size();
        } else if (!seenPoint && !syntax.group.isEmpty() && digits > 0 && t.mid(i).startsWith(syntax.group)) {
            // A group separator is skipped wherever it follows a digit in the whole part, without
            // counting groups of three. With group "." and point ",", "1.234,5" becomes "1234.5",
            // but "15.12.2026" also becomes "15122026".
            i += syntax.group.size();
        } else {
            // A second decimal separator, or a group separator after the first, also ends up here,
            // because both branches above need `seenPoint` to be false.
            return std::nullopt;
        }
    }
    if (digits == 0)
        return std::nullopt;
    return canonical;
}

} // namespace

// The separators are kept as strings because a sign can take more than one character; the parser
// therefore advances by their size.
NumberSyntax::NumberSyntax(const QLocale& locale)
    : group(locale.groupSeparator()), point(locale.decimalPoint()), minus(locale.negativeSign()),
      plus(locale.positiveSign())
{
}

// Builds the amount in integer ten-thousandths, so that up to four decimals never pass through a
// double. "1234.5" gives 1234 from the whole part, and the decimals 5, 0, 0, 0 extend it to
// 12345000 units.
std::optional<Money> Parse_Amount(QStringView text, const NumberSyntax& syntax)
{
    const auto canonical = canonicalNumber(text, syntax);
    if (!canonical)
        return std::nullopt;
    const QStringView c = *canonical;
    const bool negative = c.startsWith(u'-');
    const QStringView body = negative ? c.mid(1) : c;
    const qsizetype point = body.indexOf(u'.');
    const QStringView whole = point < 0 ? body : body.left(point);
    const QStringView fraction = point < 0 ? QStringView() : body.mid(point + 1);
    if (whole.size() > 14) // beyond the money range (9.2e14)
        return std::nullopt;
    // At most 14 whole digits get this far; with four decimals the value stays below 1e18 and fits
    // into 64 bits.
    std::int64_t units = 0;
    for (QChar d : whole)
        units = units * 10 + (d.unicode() - u'0');
    for (qsizetype i = 0; i < 4; ++i)
        units = units * 10 + (i < fraction.size() ? fraction[i].unicode() - u'0' : 0);
    // Further decimals that are all zero leave the exact result standing; the first other digit
    // switches to the double.
    for (qsizetype i = 4; i < fraction.size(); ++i) {
        if (fraction[i] != u'0') {
            // More than four decimals: round them to four, ties to even.
            bool ok = false;
            // The canonical text still carries its minus, so the sign is not applied again on this
            // path.
            const double d = canonical->toDouble(&ok);
            if (!ok)
                return std::nullopt;
            return Money::fromDouble(d);
        }
    }
    return Money::fromUnits(negative ? -units : units);
}

std::optional<Money> Parse_Amount(QStringView text, const QLocale& locale)
{
    return Parse_Amount(text, NumberSyntax(locale));
}

std::optional<double> Parse_Number(QStringView text, const QLocale& locale)
{
    return Parse_Number(text, NumberSyntax(locale));
}

std::optional<double> Parse_Number(QStringView text, const NumberSyntax& syntax)
{
    const auto canonical = canonicalNumber(text, syntax);
    if (!canonical)
        return std::nullopt;
    bool ok = false;
    const double d = canonical->toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

Money To_Currency(QStringView text, const QLocale& locale)
{
    return Parse_Amount(text, locale).value_or(Money());
}

// A cell that reads 0 and one that cannot be read give the same result; Parse_Amount tells them
// apart.
Money To_Currency(QStringView text, const NumberSyntax& syntax)
{
    return Parse_Amount(text, syntax).value_or(Money());
}

// The caller does the counting, from 1 and in steps of one: a count that jumps over 21 would lose
// the closing notice. Long texts are cut to 64 characters in the log.
void Log_Unreadable_Number(qint64 count, qint64 row, int column, QStringView text)
{
    if (count <= kLoggedUnreadable)
        qWarning("Raporix: %lld. satır, %d. sütun: \"%s\" sayı olarak okunamadı; olduğu gibi gösterilir, toplamlara "
                 "katılmaz.",
                 row, column, qUtf8Printable(text.left(64).toString()));
    else if (count == kLoggedUnreadable + 1)
        qWarning("Raporix: sayı olarak okunamayan başka alanlar da var; bundan sonrakiler yazılmıyor.");
}

// Tests only the start of the pattern: "#,##0.00;(#,##0.00)" qualifies, "0.00" does not.
bool Is_Number_Format(const QString& format)
{
    return format.startsWith(QLatin1String("#,#"));
}

QString Format_Amount(Money amount, const QString& format, const NumberSyntax& syntax)
{
    if (format.isEmpty() || format == u"@" || isZeroMask(format) || format == QLatin1StringView(Regional::kShortDateFormat)) {
        // As the amount converts to text: only the decimals it needs.
        QString s = amount.toString();
        // Zeros are stripped only behind a point; without this test 100 could shrink to 1.
        if (s.contains(u'.')) {
            while (s.endsWith(u'0'))
                s.chop(1);
            if (s.endsWith(u'.'))
                s.chop(1);
        }
        return s.replace(u'.', syntax.point).replace(u'-', syntax.minus);
    }
    const qsizetype semi = format.indexOf(u';');
    const NumberPattern positive = parseSection(semi < 0 ? format : format.left(semi));
    if (amount.units() < 0) {
        // With a second section, the sign is shown by that section's own literal text: with group
        // "." and point ",", -1234.5 under "#,##0.00;(#,##0.00)" gives "(1.234,50)". Under
        // "#,##0.00" alone the minus goes in front of the prefix, giving "-1.234,50". Zero takes
        // the first section.
        if (semi >= 0) {
            const NumberPattern negative = parseSection(format.mid(semi + 1));
            return negative.prefix + formatMagnitude(-amount, negative, syntax) + negative.suffix;
        }
        return syntax.minus + positive.prefix + formatMagnitude(-amount, positive, syntax) + positive.suffix;
    }
    return positive.prefix + formatMagnitude(amount, positive, syntax) + positive.suffix;
}

QString Format_Amount(Money amount, const QString& format, const QLocale& locale)
{
    return Format_Amount(amount, format, NumberSyntax(locale));
}

// Returns early for the same formats that Format_Amount treats as plain, but before any parsing,
// so "00123" under a zero mask keeps its leading zeros.
QString Format_Field(const QString& text, const QString& format, const NumberSyntax& syntax)
{
    // A date format shows the day as written: read as an amount, 15.12.2026 became 15.122.026.
    if (format.isEmpty() || format == u"@" || isZeroMask(format) || format == QLatin1StringView(Regional::kShortDateFormat))
        return text;
    const auto amount = Parse_Amount(text, syntax);
    return amount ? Format_Amount(*amount, format, syntax) : text;
}

QString Format_Field(const QString& text, const QString& format, const QLocale& locale)
{
    return Format_Field(text, format, NumberSyntax(locale));
}

QString Trim_Right(const QString& text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == u' ')
        --n;
    return text.left(n);
}

void Apply_Titles(std::array<QString, 10>& titles, const std::array<QString, 3>& boxes)
{
    // Cleared first, so that fewer filled boxes leave no old title behind. Boxes "", "B " and "C"
    // give the titles "B", "C" and "".
    for (int i = 0; i < 3; ++i)
        titles[i].clear();
    int next = 0;
    for (const QString& box : boxes)
        if (!box.trimmed().isEmpty())
            titles[next++] = Trim_Right(box);
}

} // namespace ModuleViewer
