/*
 * Turns the XML of the profile into a Localization and answers lookups on it. Load_Localization
 * reads the file and hands the bytes to Parse_Localization, which takes the sections in a fixed
 * order and stops at the first one that rules the profile out; that status then leaves as a
 * ProgramEnd. Most numbers go through Numeric_Value, which falls back to 0, and whole ones then
 * through Round_Whole, which may refuse them. The lookups and the quantity formula work only on
 * their arguments, so ctx.Profile is the one state written here.
 */
#include "ModuleLocalization.h"

#include "AppContext.h"
#include "BoundedXmlReader.h"
#include "ProgramEnd.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QLocale>
#include <cmath>
#include <limits>

namespace ModuleLocalization {

namespace {

// A missing element is a null QDomElement whose text is empty, so callers need no test of their
// own unless absent and empty must differ.
QString textOf(const QDomElement& e)
{
    return e.text().trimmed();
}

// Child elements in document order (comments and processing instructions are no children
// of the profile's structure).
template <typename F>
void forEachChild(const QDomElement& parent, F&& f)
{
    // The index counts every child element whatever its tag, so position alone decides the slot
    // for callers that store by index. A null parent has no children, which makes an absent
    // section a loop of no steps.
    int i = 0;
    for (QDomElement c = parent.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        f(c, i++);
}

bool isNumeric(const QString& part)
{
    bool ok = false;
    QLocale::c().toDouble(part, &ok);
    return ok;
}

// Refuses anything but a plain, well-formed document: a document type declaration could
// declare entities (expansion bombs, outside files), and the profile needs none. A document
// nested too deep is refused too, before the tree is built.
bool isPlainDocument(const QByteArray& bytes)
{
    BoundedXmlReader reader(bytes);
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType t = reader.readNext();
        if (t == QXmlStreamReader::DTD || t == QXmlStreamReader::EntityReference)
            return false;
    }
    // A parse error ends the loop just as the end of the document does; only this test tells the
    // two apart.
    return !reader.hasError();
}

void readUnit(const QDomElement& node, Unit_Record& unit)
{
    unit.DESC = textOf(node.firstChildElement(QStringLiteral("DESC")));
    unit.FORMAT = textOf(node.firstChildElement(QStringLiteral("FORMAT")));
    unit.RANGE = textOf(node.firstChildElement(QStringLiteral("RANGE")));
    unit.Depending_Price = textOf(node.firstChildElement(QStringLiteral("DEPENDINGPRICE"))).toUpper() == QLatin1String("TRUE");
    const QDomElement buttons = node.firstChildElement(QStringLiteral("BUTTONS"));
    if (buttons.isNull())
        return;
    std::vector<Unit_Button> list;
    forEachChild(buttons, [&](const QDomElement& b, int) {
        list.push_back({textOf(b.firstChildElement(QStringLiteral("CAPTION"))),
                        Numeric_Value(textOf(b.firstChildElement(QStringLiteral("VALUE"))))});
    });
    // A BUTTONS element without children leaves the default single button of value -1 in place, so
    // Buttons is never empty.
    unit.Has_Buttons = !list.empty();
    if (unit.Has_Buttons)
        unit.Buttons = std::move(list);
}

void readStyle(const QDomElement& node, App_Style_Record& style)
{
    style.DESC = textOf(node.firstChildElement(QStringLiteral("DESC")));
    forEachChild(node.firstChildElement(QStringLiteral("OSTDESCS")), [&](const QDomElement& s, int i) {
        if (i < kStatusCount)
            style.OSTDESCS[i] = textOf(s);
    });
    // METHOD may stand among the captions but uses up a position like any other child: the
    // captions fill slots 0 to 2 only when it comes after them.
    forEachChild(node.firstChildElement(QStringLiteral("QTYDESCS")), [&](const QDomElement& q, int j) {
        if (q.tagName() == QLatin1String("METHOD")) {
            style.METHOD = textOf(q);
        } else if (j < int(style.QTYDESCS.size())) {
            style.QTYDESCS[j] = textOf(q);
            if (!style.QTYDESCS[j].isEmpty())
                ++style.Caption_Count;
        }
    });
}

quint8 vatIndex(const QDomElement& e, quint8 fallback)
{
    // The fallback serves only numbers outside 0 to 255 after rounding: "300" keeps it, while an
    // empty or non-numeric text reads as 0 and is stored as index 0.
    const std::optional<qint64> v = Round_Whole(Numeric_Value(textOf(e)), 0, 255);
    return v ? quint8(*v) : fallback;
}

} // namespace

double Numeric_Value(const QString& text)
{
    QString s;
    for (QChar ch : text) {
        if (ch == QLatin1Char(' ') || ch == QLatin1Char('\t') || ch == QLatin1Char('\n'))
            continue;
        s += ch;
    }
    auto isDigit = [&](qsizetype i) { return i < s.size() && s[i] >= QLatin1Char('0') && s[i] <= QLatin1Char('9'); };
    qsizetype i = 0;
    if (i < s.size() && (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    while (isDigit(i)) {
        ++i;
        ++digits;
    }
    if (i < s.size() && s[i] == QLatin1Char('.')) {
        ++i;
        while (isDigit(i)) {
            ++i;
            ++digits;
        }
    }
    // A sign or a point alone is no number; at least one digit must stand before or after the
    // point.
    if (digits == 0)
        return 0;
    QString number = s.left(i);
    // The exponent letter may also be "d" and is rewritten as "e", so "1d3" gives 1000. A letter
    // without digits behind it is left out: "5e" gives 5.
    if (i < s.size() && QStringLiteral("eEdD").contains(s[i])) {
        qsizetype j = i + 1;
        if (j < s.size() && (s[j] == QLatin1Char('+') || s[j] == QLatin1Char('-')))
            ++j;
        if (isDigit(j)) {
            while (isDigit(j))
                ++j;
            number += QLatin1Char('e') + s.mid(i + 1, j - i - 1);
        }
    }
    bool ok = false;
    const double v = QLocale::c().toDouble(number, &ok);
    // A number too large for a double gives 0 as well, so callers never meet an infinity.
    return ok && std::isfinite(v) ? v : 0;
}

std::optional<qint64> Round_Whole(double value, qint64 low, qint64 high)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // Rounding comes before the range test, so with a high of 255 the value 255.4 passes as 255
    // and 255.5 becomes 256 and is refused. The cast below relies on that test, as converting a
    // double outside the target type is undefined.
    const double r = std::nearbyint(value); // the default rounding mode: ties to even
    if (r < double(low) || r > double(high))
        return std::nullopt;
    return qint64(r);
}

bool Parse_Unit_Range(Unit_Record& unit)
{
    // Fifteen parts can be closed by a separator and the text after the last one makes the
    // sixteenth, which matches the size of Range_Values.
    constexpr int kMaxClosed = kRangeValueCount - 1;
    QStringList parts;
    QString current;
    QChar lastSeparator;
    bool full = false; // the list holds all it can: the rest of the text is dropped
    for (QChar ch : unit.RANGE) {
        if ((ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || ch == QLatin1Char('.')) {
            if (!full)
                current += ch;
        } else if (ch == QLatin1Char('-') || ch == QLatin1Char(',')) {
            if (parts.size() < kMaxClosed) {
                parts << current;
                current.clear();
                lastSeparator = ch;
            } else {
                full = true;
            }
        } else {
            // This holds for the dropped rest too: an unexpected character after the sixteenth
            // value still fails the unit, and so does a blank inside the text, as in "1 - 5".
            return false;
        }
    }
    parts << current;
    // Without a separator the text is empty or a single value; the unit keeps its defaults and
    // counts as valid.
    if (lastSeparator.isNull())
        return true;
    // The last separator kept decides between list and range. Parts that are no number leave their
    // slot at -1, so "1,,3" gives 1, -1, 3.
    if (lastSeparator == QLatin1Char(',')) {
        for (int i = 0; i < parts.size() && i < kRangeValueCount; ++i)
            if (isNumeric(parts[i]))
                unit.Range_Values[i] = QLocale::c().toDouble(parts[i]);
        unit.Range_Low = -999;
        unit.Range_High = -999;
        unit.Is_Range = false;
        return true;
    }
    // A separator was seen, so there are at least two parts and both indexes exist. "1-5" gives
    // low 1 and high 5; "-5" has an empty first part, so low stays -1 and high is 5.
    if (isNumeric(parts[0]))
        unit.Range_Low = QLocale::c().toDouble(parts[0]);
    if (isNumeric(parts[1]))
        unit.Range_High = QLocale::c().toDouble(parts[1]);
    unit.Is_Range = true;
    return true;
}

Load_Result Parse_Localization(const QByteArray& bytes, qint64 maxBytes)
{
    // The status starts as Not_Loaded, which the early returns below hand back as it is. On any
    // status but Ok the value may be half filled and must not be used.
    Load_Result result;
    if (bytes.size() > maxBytes || !isPlainDocument(bytes))
        return result;
    QDomDocument doc;
    if (!doc.setContent(bytes, false))
        return result;
    const QDomElement root = doc.documentElement();
    // With another root element every lookup gives a null element, so such a document ends as
    // Old_Version at the test below.
    auto child = [&](const char* name) {
        return root.tagName() == QLatin1String("LOCALIZATION") ? root.firstChildElement(QLatin1String(name)) : QDomElement();
    };
    Localization& p = result.value;

    const QDomElement version = child("VERSION");
    if (version.isNull() || textOf(version) != QLatin1String("1.2")) {
        result.status = Load_Status::Old_Version;
        return result;
    }

    p.Profile_Country = textOf(child("COUNTRY"));
    const QString symbols = textOf(child("CURR_SYMBOLS"));
    const qsizetype comma = symbols.indexOf(QLatin1Char(','));
    // Only the first comma splits: "A,B,C" gives "A" and "B,C". The second symbol is cut to 10
    // characters and keeps a blank that follows the comma.
    if (comma >= 0) {
        p.Currency_Symbol = symbols.left(comma);
        p.Currency_Symbol_2 = symbols.mid(comma + 1, 10);
    } else {
        p.Currency_Symbol = symbols;
    }
    if (const std::optional<qint64> t = Round_Whole(Numeric_Value(textOf(child("SEARCH_TIMEOUT"))),
                                                    std::numeric_limits<qint32>::min(),
                                                    std::numeric_limits<qint32>::max()))
        p.Search_Timeout = long(*t);
    // The current value is passed as the fallback, so an unusable number changes nothing; of
    // repeated elements the last usable one wins.
    forEachChild(child("VAT_INDEXES"), [&](const QDomElement& e, int) {
        if (e.tagName() == QLatin1String("ON_BUY"))
            p.VAT_Index_On_Buy = vatIndex(e, p.VAT_Index_On_Buy);
        else if (e.tagName() == QLatin1String("ON_SALE_OUTER"))
            p.VAT_Index_On_Sale_Outer = vatIndex(e, p.VAT_Index_On_Sale_Outer);
        else if (e.tagName() == QLatin1String("ON_SALE_INNER"))
            p.VAT_Index_On_Sale_Inner = vatIndex(e, p.VAT_Index_On_Sale_Inner);
    });

    const QDomElement rules = child("CLI_RULES");
    if (rules.isNull()) {
        result.status = Load_Status::No_Cli_Rules;
        return result;
    }
    p.Phone_Display_Mask = textOf(rules.firstChildElement(QStringLiteral("FORMAT")));
    forEachChild(rules.firstChildElement(QStringLiteral("REGULAR_CLIS")),
                 [&](const QDomElement& e, int) { p.Phone_Valid_Masks << textOf(e); });

    std::vector<Unit_Record> units;
    // The index in both texts is the unit's position in Units, so the three must grow together.
    // DESC is appended after arg() has run, so a "%1" in a name is not taken for a placeholder.
    forEachChild(child("UNITS"), [&](const QDomElement& e, int i) {
        if (i >= kMaxUnits)
            return;
        Unit_Record unit;
        readUnit(e, unit);
        if (i > 0)
            p.Units_List_Source += QLatin1Char('\t');
        p.Units_List_Source += QStringLiteral("%1|").arg(i, 2, 10, QLatin1Char('0')) + unit.DESC;
        p.Units_Legend += QString::number(i) + QLatin1Char('=') + unit.DESC + QStringLiteral(", ");
        units.push_back(std::move(unit));
    });
    // Without units the default empty one stays; its blank RANGE passes the loop below.
    if (!units.empty())
        p.Units = std::move(units);
    for (Unit_Record& unit : p.Units) {
        if (!Parse_Unit_Range(unit)) {
            result.status = Load_Status::Corrupt;
            return result;
        }
    }

    forEachChild(child("APPSTYLES"), [&](const QDomElement& e, int i) {
        if (i < kMaxStyles)
            readStyle(e, p.App_Styles[i]);
    });

    const QDomElement printer = child("LABEL_PRINTER");
    // The element's presence is tested, not its text: a missing one keeps "NONE", an empty one
    // gives an empty name.
    if (!printer.firstChildElement(QStringLiteral("PRINTER_NAME")).isNull())
        p.Label_Printer_Name = textOf(printer.firstChildElement(QStringLiteral("PRINTER_NAME")));
    if (!printer.firstChildElement(QStringLiteral("PRINTER_PORT")).isNull())
        p.Label_Printer_Port = textOf(printer.firstChildElement(QStringLiteral("PRINTER_PORT")));

    forEachChild(child("ACCOUNT_TYPES"), [&](const QDomElement& e, int i) {
        if (i > 0)
            p.Account_Types_List_Source += QLatin1Char('\t');
        p.Account_Types_List_Source += QStringLiteral("%1|").arg(i, 2, 10, QLatin1Char('0')) + textOf(e);
    });

    result.status = Load_Status::Ok;
    return result;
}

QString Profile_Failure_Title(Load_Status status)
{
    return status == Load_Status::Old_Version || status == Load_Status::No_Cli_Rules ? QStringLiteral("PRV")
                                                                                      : QStringLiteral("Ordolin");
}

QString Profile_Failure_Text(Load_Status status)
{
    const QString crlf = QStringLiteral("\r\n");
    switch (status) {
    case Load_Status::Ok:
        return {};
    case Load_Status::Not_Loaded:
        return QStringLiteral("Yerel Ayarlar Dosyası \"LOCAL.XML\" Bulunamadı.");
    case Load_Status::Old_Version:
        return QStringLiteral("Dizinde eski versiyon bir LOCAL.XML dosyası mevcut.") + crlf
            + QStringLiteral("Lütfen lokalizasyon dosyasını güncelleyin") + crlf + crlf
            + QStringLiteral("Program Sonlandırılıyor");
    case Load_Status::No_Cli_Rules:
        return QStringLiteral("Bu program versiyon 1.1 LOCAL.XML dosyası gerektirir.") + crlf
            + QStringLiteral("Dosya içinde CLI kuralları (CLI_RULES) düğümü bulunamadı") + crlf + crlf
            + QStringLiteral("Program Sonlandırılıyor");
    case Load_Status::Corrupt:
        return QStringLiteral("Lokalizasyon Dosyası (LOCAL.XML) Bozulmuş.");
    }
    // Reached only by a value outside the enumerators, as each case above returns.
    return {};
}

// The profile is reset first, so after a throw ctx.Profile holds defaults and not an earlier
// profile. A file that does not open leaves the status at Not_Loaded. One byte more than the limit
// is asked for, so that a file that grew after the size check is still refused by
// Parse_Localization.
void Load_Localization(AppContext& ctx, qint64 maxBytes)
{
    ctx.Profile = Localization();
    Load_Result result;
    QFile file(QDir(ctx.Program_Folder).filePath(QStringLiteral("LOCAL.XML")));
    // The size is checked before anything is read.
    if (file.open(QIODevice::ReadOnly) && file.size() <= maxBytes)
        result = Parse_Localization(file.read(maxBytes + 1), maxBytes);
    if (result.status != Load_Status::Ok)
        throw ProgramEnd(Profile_Failure_Title(result.status), Profile_Failure_Text(result.status));
    ctx.Profile = std::move(result.value);
}

QString Unit_Name(const Localization& profile, int unitIndex)
{
    // Every unit of the profile is readable, the last one included.
    if (unitIndex >= 0 && unitIndex < int(profile.Units.size()))
        return profile.Units[unitIndex].DESC;
    return QStringLiteral("--");
}

QString Unit_Format(const Localization& profile, int unitIndex)
{
    if (unitIndex >= 0 && unitIndex < int(profile.Units.size()))
        return profile.Units[unitIndex].FORMAT;
    return QStringLiteral("#0.000");
}

QString Order_Status_List(const Localization& profile, int styleIndex)
{
    if (styleIndex < 0 || styleIndex >= kMaxStyles)
        return {};
    const App_Style_Record& style = profile.App_Styles[styleIndex];
    QString out;
    // Blank statuses are skipped but the others keep their own number. The TAB depends on the
    // status number, not on what follows: texts at 0 and 2 alone give "0|a", TAB, "2|b", TAB.
    for (int i = 0; i < kStatusCount; ++i) {
        const QString text = style.OSTDESCS[i];
        if (text.trimmed().isEmpty())
            continue;
        out += QString::number(i) + QLatin1Char('|') + text;
        if (i != kStatusCount - 1)
            out += QLatin1Char('\t');
    }
    return out;
}

std::optional<float> Apply_Quantity_Operator(QChar op, float left, float right)
{
    float r = 0;
    switch (op.unicode()) {
    case '?': r = right; break;
    case '*': r = left * right; break;
    case '+': r = left + right; break;
    case '-': r = left - right; break;
    case '/':
        if (right == 0)
            return std::nullopt;
        r = left / right;
        break;
    default: return 0.0f;
    }
    // Catches a result beyond the range of a float, and operands that were not finite to begin
    // with.
    if (!std::isfinite(r))
        return std::nullopt;
    return r;
}

QString Style_Quantity_Formula(const Localization& profile, int style)
{
    if (style >= 0 && style < int(profile.App_Styles.size()) && !profile.App_Styles[size_t(style)].METHOD.isEmpty())
        return profile.App_Styles[size_t(style)].METHOD;
    return QStringLiteral("Q=1*2");
}

std::optional<float> Evaluate_Quantity_Formula(const QString& formula, float quantity1, float quantity2,
                                               float quantity3)
{
    // '?' makes the first digit load its quantity instead of combining it with the 0 in the
    // accumulator. There is no precedence: with 2, 3 and 4, "1+2*3" gives (2+3)*4 = 20. An
    // operator stays pending after its digit, so "1*23" multiplies by quantity 2 and then by
    // quantity 3. One written before the first digit works on the 0, so "-1" gives minus quantity
    // 1.
    QChar pending = QLatin1Char('?');
    float accumulator = 0;
    for (QChar ch : formula) {
        switch (ch.unicode()) {
        case '1':
        case '2':
        case '3': {
            const float operand = ch == QLatin1Char('1') ? quantity1 : ch == QLatin1Char('2') ? quantity2 : quantity3;
            const std::optional<float> next = Apply_Quantity_Operator(pending, accumulator, operand);
            if (!next)
                return std::nullopt;
            accumulator = *next;
            break;
        }
        case '*':
        case '/':
        case '+':
        case '-': pending = ch; break;
        default: break;
        }
    }
    return accumulator;
}

} // namespace ModuleLocalization
