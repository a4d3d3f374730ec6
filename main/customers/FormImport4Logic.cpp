#include "FormImport4Logic.h"

#include "CustomerCardLogic.h"
#include "Database.h"
#include "FormImport1Logic.h"
#include "ModuleGeneral.h"
#include "ModuleSequencer.h"

#include <QLocale>
#include <QStringDecoder>
#include <cctype>
#include <utility>

namespace {

// A quoted-printable value's bytes: UTF-8 when they are valid UTF-8, else Windows-1254.
QString decodeText(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder turkish("windows-1254");
    return turkish(bytes);
}

QByteArray decodeQuotedPrintable(const QString& value)
{
    const QByteArray in = value.toUtf8();
    QByteArray out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '=' && i + 2 < in.size() && std::isxdigit(uchar(in[i + 1])) && std::isxdigit(uchar(in[i + 2]))) {
            out += QByteArray::fromHex(in.mid(i + 1, 2));
            i += 2;
        } else {
            out += in[i];
        }
    }
    return out;
}

struct Line {
    QString name;   // upper-cased, without group prefix
    bool hasParameters = false;
    QString text;   // "NAME;PARAMS:value", the value decoded
};

// Splits a content line into its name, parameters and value; decodes a quoted-printable value.
Line parseLine(const QString& raw)
{
    Line line;
    const qsizetype colon = raw.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return line;
    QString head = raw.left(colon);
    const qsizetype semicolon = head.indexOf(QLatin1Char(';'));
    QString name = semicolon < 0 ? head : head.left(semicolon);
    const QString parameters = semicolon < 0 ? QString() : head.mid(semicolon + 1);
    name = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1).toUpper();
    line.name = name;
    line.hasParameters = semicolon >= 0;
    QString value = raw.mid(colon + 1);
    if (parameters.contains(QLatin1String("QUOTED-PRINTABLE"), Qt::CaseInsensitive))
        value = decodeText(decodeQuotedPrintable(value));
    line.text = head + QLatin1Char(':') + value;
    return line;
}

// The content lines of a file, folded lines joined; quoted-printable soft breaks joined too.
// Fed one line at a time (without its line feed); hands each whole content line on.
class Unfolder
{
public:
    explicit Unfolder(std::function<void(const QString&)> sink) : m_sink(std::move(sink)) {}

    void add(QString line)
    {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const bool continuation = m_have && (line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t')));
        if (continuation) {
            m_last += QStringView(line).mid(1);
            return;
        }
        if (m_have && m_last.endsWith(QLatin1Char('=')) && m_last.contains(QLatin1String("QUOTED-PRINTABLE"), Qt::CaseInsensitive)) {
            m_last.chop(1);
            m_last += line;
            return;
        }
        finish();
        m_last = std::move(line);
        m_have = true;
    }
    void finish()
    {
        if (m_have)
            m_sink(m_last);
        m_have = false;
        m_last.clear();
    }

private:
    std::function<void(const QString&)> m_sink;
    QString m_last;
    bool m_have = false;
};

// Whether the whole device is valid UTF-8, read in pieces from its start.
bool isUtf8(QIODevice& device)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QByteArray chunk;
    while (!device.atEnd()) {
        chunk = device.read(qint64(1) << 16);
        if (chunk.isEmpty())
            break;
        (void)QString(utf8(chunk));
        if (utf8.hasError())
            return false;
    }
    (void)QString(utf8(QByteArray()));
    return !utf8.hasError();
}

} // namespace

QString FormImport4Logic::Clean_VCard_Value(const QString& text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return text;
    return text.mid(colon + 1).remove(QLatin1Char(';')).trimmed();
}

QString FormImport4Logic::Address_Text(const QString& text)
{
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return text;
    // The parts in their order: post box, extended, street, locality, region, postal code, country.
    QStringList parts{QString()};
    const QString value = text.mid(colon + 1);
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar ch = value[i];
        if (ch == QLatin1Char('\\') && i + 1 < value.size()) {
            const QChar next = value[++i];
            parts.last() += next == QLatin1Char('n') || next == QLatin1Char('N') ? QChar(QLatin1Char(' ')) : next;
        } else if (ch == QLatin1Char(';')) {
            parts << QString();
        } else {
            parts.last() += ch;
        }
    }
    for (QString& part : parts)
        part = part.simplified();
    const QString place = QStringList{parts.value(5), parts.value(3)}.join(QLatin1Char(' ')).trimmed();
    QStringList shown;
    for (const QString& part : {parts.value(2), parts.value(1), parts.value(0), place, parts.value(4), parts.value(6)})
        if (!part.isEmpty())
            shown << part;
    return shown.join(QStringLiteral(", "));
}

std::optional<QList<FormImport4Logic::Card>> FormImport4Logic::Read_VCard(const QByteArray& bytes,
                                                                           ImportLimits::Refusal* refusal)
{
    return ImportLimits::From_Bytes(bytes, [refusal](QIODevice& device) { return Read_VCard(device, refusal); });
}

std::optional<QList<FormImport4Logic::Card>> FormImport4Logic::Read_VCard(QIODevice& device, ImportLimits::Refusal* refusal)
{
    if (refusal)
        *refusal = ImportLimits::Refusal::None;
    // UTF-8 when the whole file is valid UTF-8 (a leading BOM dropped), else Windows-1254.
    if (!device.seek(0))
        return std::nullopt;
    const bool utf8 = isUtf8(device);
    if (!device.seek(0))
        return std::nullopt;
    QStringDecoder decoder = utf8 ? QStringDecoder(QStringDecoder::Utf8) : QStringDecoder("windows-1254");

    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    QList<Card> cards;
    // The card being read takes each line as it comes, so that memory follows the cards
    // and not the lines; lines after the last END:VCARD make a card that is never kept.
    Card card;
    bool nameLine = false;
    bool open = false;
    bool tooMany = false;
    const auto take = [&](const QString& raw) {
        if (tooMany)
            return;
        const Line l = parseLine(raw);
        if (l.name == QLatin1String("BEGIN"))
            open = true;
        const QString value = Clean_VCard_Value(l.text);
        if (l.name != QLatin1String("END") || value.toUpper() != QLatin1String("VCARD")) {
            if (l.name == QLatin1String("FN") && !l.hasParameters) {
                card.name = turkish.toUpper(value);
                nameLine = true;
            } else if (l.name == QLatin1String("ADR") && card.addresses.size() < kAddresses) {
                card.addresses << turkish.toUpper(Address_Text(l.text));
            } else if (l.name == QLatin1String("TEL") && card.numbers.size() < kNumbers) {
                const QString number = ModuleGeneral::Normalize_Phone_Number(value);
                if (!number.isEmpty())
                    card.numbers << number;
            } else if (l.name.startsWith(QLatin1String("EMAIL"))) {
                card.email = value;
            } else if (l.name.startsWith(QLatin1String("NOTE"))) {
                card.note = value;
            }
            return;
        }
        if (cards.size() >= ImportLimits::kMaxRecords) {
            tooMany = true;
            return;
        }
        card.include = nameLine || !card.addresses.isEmpty();
        cards << std::exchange(card, Card());
        nameLine = false;
        open = false;
    };
    Unfolder unfolder(take);
    // Lines end at a line feed; the text after the last one (empty when the file ends with
    // one) is a line too.
    bool endedWithFeed = true;
    while (!device.atEnd() && !tooMany) {
        const QByteArray raw = device.readLine();
        if (raw.isEmpty())
            break;
        endedWithFeed = raw.endsWith('\n');
        QString line = decoder(endedWithFeed ? QByteArrayView(raw).chopped(1) : QByteArrayView(raw));
        unfolder.add(std::move(line));
    }
    if (endedWithFeed)
        unfolder.add(QString());
    unfolder.finish();
    if (tooMany) {
        if (refusal)
            *refusal = ImportLimits::Refusal::Too_Large;
        return std::nullopt;
    }
    if (cards.isEmpty() || open)
        return std::nullopt;
    return cards;
}

void FormImport4Logic::write()
{
    if (m_beforeWrite)
        m_beforeWrite();
}

FormImport4Logic::Import_Result FormImport4Logic::Import_Records(const QList<Card>& cards)
{
    Import_Result result;
    try {
        TransactionScope tx(m_db, QStringLiteral("CUSTOMER_IMPORT"));
        const QString region = FormImport1Logic::Import_Region(m_db);
        for (const Card& card : cards) {
            const long key = ModuleSequencer::Get_Sequence(m_db, QStringLiteral("CST_Sequence"));
            if (m_db.exists(QStringLiteral("SELECT 1 FROM CUSTOMERS WHERE CST_Sequence = ?"), {qlonglong(key)}))
                continue;
            FormImport1Logic::New_Customer c;
            c.code = CustomerCardLogic::Proposed_Code(ModuleSequencer::Get_Sequence(m_db, QStringLiteral("CST_Subscriber_Code")));
            c.name = card.name;
            c.email = card.email;
            c.address = card.addresses.value(0);
            c.directions = card.addresses.value(1);
            c.notes = card.note;
            write();
            FormImport1Logic::Insert_Customer(m_db, key, region, c);
            ++result.customers;
            QStringList stored;
            for (const QString& number : card.numbers) {
                if (stored.contains(number.left(25)))
                    continue;
                write();
                FormImport1Logic::Insert_Number(m_db, key, int(stored.size()), number);
                stored << number.left(25);
                ++result.numbers;
            }
        }
        tx.commit();
        result.ok = true;
    } catch (const DbError& e) {
        result = {};
        result.detail = e.message();
    }
    return result;
}
