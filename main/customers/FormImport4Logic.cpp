#include "FormImport4Logic.h"

#include "CustomerCardLogic.h"
#include "Database.h"
#include "FormImport1Logic.h"
#include "ModuleGeneral.h"
#include "ModuleSequencer.h"

#include <QLocale>
#include <QStringDecoder>
#include <algorithm>
#include <cctype>
#include <utility>
#include <vector>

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
        value = FormImport1Logic::Without_Nul(decodeText(decodeQuotedPrintable(value)));
    line.text = head + QLatin1Char(':') + value;
    return line;
}

// The first `size` characters of a text, a pair of surrogates kept whole or left out.
void cutTo(QString& text, qsizetype size)
{
    if (text.size() <= size)
        return;
    if (size > 0 && text[size - 1].isHighSurrogate())
        --size;
    text.truncate(size);
}

// The content lines of a file, folded lines joined; quoted-printable soft breaks joined too.
// Fed one line at a time (without its line feed); hands each whole content line on, at most
// FormImport4Logic::kMaxLineChars characters of it, with whether more were dropped.
class Unfolder
{
public:
    explicit Unfolder(std::function<void(const QString&, bool)> sink) : m_sink(std::move(sink)) {}

    void add(QStringView line, bool cut)
    {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const bool continuation = m_have && (line.startsWith(QLatin1Char(' ')) || line.startsWith(QLatin1Char('\t')));
        if (continuation) {
            append(QStringView(line).mid(1), cut);
            return;
        }
        if (m_have && m_last.endsWith(QLatin1Char('=')) && m_last.contains(QLatin1String("QUOTED-PRINTABLE"), Qt::CaseInsensitive)) {
            m_last.chop(1);
            append(line, cut);
            return;
        }
        finish();
        m_last.append(line);
        m_cut = cut;
        m_have = true;
    }
    void finish()
    {
        if (m_have)
            m_sink(m_last, m_cut);
        m_have = false;
        m_cut = false;
        m_last.resize(0); // keeps its room for the next line
    }

private:
    void append(QStringView more, bool cut)
    {
        const qsizetype room = FormImport4Logic::kMaxLineChars - m_last.size();
        m_cut = m_cut || cut || more.size() > room;
        if (room > 0)
            m_last += more.first(std::min(room, more.size()));
        cutTo(m_last, FormImport4Logic::kMaxLineChars);
    }

    std::function<void(const QString&, bool)> m_sink;
    QString m_last;
    bool m_cut = false;
    bool m_have = false;
};

// Whether the whole device is valid UTF-8, read in pieces from its start into one buffer and
// decoded into another, so that no piece is allocated anew.
bool isUtf8(QIODevice& device)
{
    constexpr qint64 kPiece = qint64(1) << 16;
    QStringDecoder utf8(QStringDecoder::Utf8);
    std::vector<char> bytes(size_t(kPiece), '\0');
    std::vector<QChar> text(size_t(utf8.requiredSpace(kPiece)));
    while (!device.atEnd()) {
        const qint64 got = device.read(bytes.data(), kPiece);
        if (got <= 0)
            break;
        utf8.appendToBuffer(text.data(), QByteArrayView(bytes.data(), got));
        if (utf8.hasError())
            return false;
    }
    utf8.appendToBuffer(text.data(), QByteArrayView());
    return !utf8.hasError();
}

} // namespace

bool FormImport4Logic::Named(const Card& card)
{
    return !QStringView(card.name).trimmed().isEmpty();
}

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
    bool open = false;
    bool tooMany = false;
    // A value longer than its column is cut to it and the card notes which field was cut.
    const auto fitted = [&card](QString value, qsizetype column, int field, bool lineCut) {
        if (lineCut || value.size() > column)
            card.cut |= field;
        cutTo(value, column);
        return value;
    };
    const auto take = [&](const QString& raw, bool lineCut) {
        if (tooMany)
            return;
        // NULs are dropped as the spreadsheet import drops them, before the line is read.
        const Line l = parseLine(FormImport1Logic::Without_Nul(raw));
        if (l.name == QLatin1String("BEGIN"))
            open = true;
        const QString value = Clean_VCard_Value(l.text);
        if (l.name != QLatin1String("END") || value.toUpper() != QLatin1String("VCARD")) {
            if (l.name == QLatin1String("FN") && !l.hasParameters) {
                card.cut &= ~Cut_Name;
                card.name = fitted(turkish.toUpper(value), kNameChars, Cut_Name, lineCut);
            } else if (l.name == QLatin1String("ADR") && card.addresses.size() < kAddresses) {
                const int field = card.addresses.isEmpty() ? Cut_Address : Cut_Directions;
                card.addresses << fitted(turkish.toUpper(Address_Text(l.text)), kAddressChars, field, lineCut);
            } else if (l.name == QLatin1String("TEL") && card.numbers.size() < kNumbers) {
                const QString number = ModuleGeneral::Normalize_Phone_Number(value);
                if (!number.isEmpty())
                    card.numbers << number;
            } else if (l.name.startsWith(QLatin1String("EMAIL"))) {
                card.cut &= ~Cut_EMail;
                card.email = fitted(value, kEMailChars, Cut_EMail, lineCut);
            } else if (l.name.startsWith(QLatin1String("NOTE"))) {
                card.cut &= ~Cut_Note;
                card.note = fitted(value, kNoteChars, Cut_Note, lineCut);
            }
            return;
        }
        if (cards.size() >= ImportLimits::kMaxRecords) {
            tooMany = true;
            return;
        }
        card.include = Named(card);
        cards << std::exchange(card, Card());
        open = false;
    };
    Unfolder unfolder(take);
    // Lines end at a line feed; the text after the last one (empty when the file ends with
    // one) is a line too. A line is read in pieces and only its first kMaxLineChars
    // characters are kept, however long it is.
    constexpr qint64 kPiece = qint64(64) << 10;
    // One piece of bytes, its text and the line are reused from line to line.
    QByteArray buffer(kPiece, Qt::Uninitialized);
    std::vector<QChar> text(size_t(decoder.requiredSpace(kPiece)));
    QString line;
    bool endedWithFeed = true;
    while (!device.atEnd() && !tooMany) {
        line.resize(0);
        bool cut = false;
        bool read = false;
        while (true) {
            const qint64 got = device.readLine(buffer.data(), buffer.size());
            if (got <= 0)
                break;
            const QByteArrayView piece(buffer.constData(), got);
            read = true;
            endedWithFeed = piece.endsWith('\n');
            const QChar* end = decoder.appendToBuffer(text.data(), endedWithFeed ? piece.chopped(1) : piece);
            const qsizetype decoded = end - text.data();
            const qsizetype room = kMaxLineChars - line.size();
            if (decoded > room)
                cut = true;
            if (room > 0)
                line.append(text.data(), std::min(room, decoded));
            if (endedWithFeed || device.atEnd())
                break;
        }
        if (!read)
            break;
        cutTo(line, kMaxLineChars);
        unfolder.add(line, cut);
    }
    if (endedWithFeed)
        unfolder.add(QString(), false);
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
            if (!Named(card))
                continue;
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
