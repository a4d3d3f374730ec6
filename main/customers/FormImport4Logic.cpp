#include "FormImport4Logic.h"

#include "CustomerCardLogic.h"
#include "Database.h"
#include "FormImport1Logic.h"
#include "ModuleGeneral.h"
#include "ModuleSequencer.h"

#include <QLocale>
#include <QStringDecoder>
#include <cctype>

namespace {

// UTF-8 when the bytes are valid UTF-8 (a leading BOM dropped), else Windows-1254.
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
QStringList unfold(const QString& text)
{
    QStringList lines;
    const QStringList raw = text.split(QLatin1Char('\n'));
    for (QString line : raw) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const bool continuation = !lines.isEmpty() && (line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t')));
        if (continuation) {
            lines.last() += line.mid(1);
            continue;
        }
        if (!lines.isEmpty() && lines.last().endsWith(QLatin1Char('='))
            && lines.last().contains(QLatin1String("QUOTED-PRINTABLE"), Qt::CaseInsensitive)) {
            lines.last().chop(1);
            lines.last() += line;
            continue;
        }
        lines << line;
    }
    return lines;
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

std::optional<QList<FormImport4Logic::Card>> FormImport4Logic::Read_VCard(const QByteArray& bytes)
{
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    QList<Card> cards;
    QList<Line> pending;
    bool open = false;
    for (const QString& raw : unfold(decodeText(bytes))) {
        const Line line = parseLine(raw);
        if (line.name == QLatin1String("BEGIN"))
            open = true;
        if (line.name != QLatin1String("END") || Clean_VCard_Value(line.text).toUpper() != QLatin1String("VCARD")) {
            pending << line;
            continue;
        }
        Card card;
        bool nameLine = false;
        for (const Line& l : pending) {
            const QString value = Clean_VCard_Value(l.text);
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
        }
        card.include = nameLine || !card.addresses.isEmpty();
        cards << card;
        pending.clear();
        open = false;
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
