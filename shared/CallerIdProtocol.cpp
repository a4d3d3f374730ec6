/*
 * Turns the caller-ID host's bytes into typed values, and request text into bytes.
 * HostLineSplitter::feed() cuts the stream at CR LF and decodes each line, Parse_Host_Line() sorts
 * a line by its prefix and takes out the payload, and Parse_Call_Record() or Parse_Line_Event()
 * read a record's text. Only the splitter keeps state between calls; the parsers depend on their
 * arguments alone. A lone CR has to survive the splitting, because version-4 records separate
 * their keys with it.
 */
#include "CallerIdProtocol.h"

#include <QStringList>
#include <array>
#include <limits>

namespace CallerIdProtocol {

namespace {

// The fixed-column record, 1-based columns as the host writes them.
constexpr qsizetype kSerialCol = 7, kSerialLen = 16;
constexpr qsizetype kPortCol = 24;
// Two characters each with one column passed over between them: month 26-27, day 29-30, hour
// 32-33, minute 35-36.
constexpr qsizetype kMonthCol = 26, kDayCol = 29, kHourCol = 32, kMinuteCol = 35;
constexpr qsizetype kNumberCol = 38, kNumberLen = 25;

// Column 24 is index 23 for mid(), which returns a shorter or empty text when the record ends
// early, so callers need no length check.
QString columns(const QString& text, qsizetype col, qsizetype len)
{
    return text.mid(col - 1, len);
}

const QString kPv3 = QStringLiteral("PV:3");
const QString kCallInfoMark = QStringLiteral("content:'callinfo'");
const QString kLineEventMark = QStringLiteral("content:'lineevent'");
const QString kVersion4Mark = QStringLiteral("version:'4'");
const QString kKeySeparator = QStringLiteral(":'");

// Splits one key line of a version-4 record: trimmed of blanks, cut at the first ":'", the
// value losing its last character (the closing quote). False without ":'".
bool keyLine(const QString& raw, QString& key, QString& value)
{
    // Blanks only: a tab or other white space belongs to the line.
    qsizetype from = 0, to = raw.size();
    while (from < to && raw.at(from) == u' ')
        ++from;
    while (to > from && raw.at(to - 1) == u' ')
        --to;
    const QString line = raw.mid(from, to - from);
    // For port:'2' the separator is at 4, the key is "port", the rest is 2' and the chop leaves
    // "2".
    const qsizetype at = line.indexOf(kKeySeparator);
    if (at < 0)
        return false;
    key = line.left(at);
    value = line.mid(at + kKeySeparator.size());
    value.chop(1);
    return true;
}

// The key lines of a version-4 record: the parts after the two marks, split at lone CR.
template <typename Apply>
void forEachKey(const QString& text, Apply apply)
{
    const QStringList lines = text.split(u'\r');
    // Parts 0 and 1 are passed over, so a key standing there is not read, and a record of fewer
    // than three parts applies nothing.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        QString key, value;
        if (keyLine(lines.at(i), key, value))
            apply(key, value);
    }
}

// Windows-1254 bytes 0x80..0x9F; bytes the code page leaves undefined keep their C1 code.
constexpr std::array<char16_t, 32> kHigh80 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x008E, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x009E, 0x0178,
};

char16_t fromByte(unsigned char b)
{
    if (b < 0x80)
        return b;
    if (b < 0xA0)
        return kHigh80[b - 0x80];
    switch (b) { // where the code page differs from ISO-8859-1 above 0x9F
    case 0xD0: return 0x011E; // Ğ
    case 0xDD: return 0x0130; // İ
    case 0xDE: return 0x015E; // Ş
    case 0xF0: return 0x011F; // ğ
    case 0xFD: return 0x0131; // ı
    case 0xFE: return 0x015F; // ş
    default: return b;
    }
}

// The reverse of fromByte(), giving -1 for a character that has no byte.
int toByte(char16_t c)
{
    if (c < 0x80)
        return c;
    switch (c) {
    case 0x011E: return 0xD0;
    case 0x0130: return 0xDD;
    case 0x015E: return 0xDE;
    case 0x011F: return 0xF0;
    case 0x0131: return 0xFD;
    case 0x015F: return 0xFE;
    // These must be caught before the range test below: U+00D0 would otherwise go out as byte
    // 0xD0, which fromByte() reads back as U+011E.
    case 0x00D0: case 0x00DD: case 0x00DE: case 0x00F0: case 0x00FD: case 0x00FE:
        return -1; // replaced by the Turkish letters in this code page
    default: break;
    }
    if (c >= 0xA0 && c <= 0xFF)
        return c;
    // The position in the table is the byte's offset from 0x80, so one table serves both
    // directions.
    for (int i = 0; i < int(kHigh80.size()); ++i)
        if (kHigh80[i] == c)
            return 0x80 + i;
    return -1;
}

} // namespace

bool Is_Known_Event(const QString& event)
{
    return event == u"RING" || event == u"ANSWER" || event == u"BYE" || event == u"REJECT"
        || event == u"CANCEL";
}

qint32 Leading_Number(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == u' ' || text.at(i) == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        value = value * 10 + (text.at(i).unicode() - u'0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the text is:
        // 2147483648 returns 0 at its tenth digit.
        if (value > std::numeric_limits<qint32>::max())
            return 0;
    }
    return negative ? qint32(-value) : qint32(value);
}

bool Starts_With_Positive_Number(const QString& text)
{
    // A caller number may have more digits than 32 bits hold: look for a non-zero digit
    // instead of computing the value.
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == u' ' || text.at(i) == u'\t'))
        ++i;
    if (i < text.size() && text.at(i) == u'-')
        return false;
    if (i < text.size() && text.at(i) == u'+')
        ++i;
    // Stops at the first character that is not a digit: "0532" is true at the 5, while "000",
    // "0-5" and an empty text are false.
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i)
        if (text.at(i) != u'0')
            return true;
    return false;
}

CallParse Parse_Call_Record(const QString& text)
{
    CallParse result;
    if (!text.contains(kPv3) && !text.contains(kCallInfoMark))
        return result;
    Call_Record& r = result.record;
    // The version mark alone picks the form, so a text holding both it and "PV:3" is read by keys.
    if (text.contains(kVersion4Mark)) {
        // Key order does not matter: unknown keys are ignored, a repeated key keeps its last
        // value, and an absent one leaves the field's default.
        forEachKey(text, [&r](const QString& key, const QString& value) {
            if (key == u"caller") r.callerNumber = value;
            else if (key == u"callee") r.deviceSerial = value;
            else if (key == u"callid") r.uniqueCallId = value;
            else if (key == u"port") r.port = value;
            else if (key == u"month") r.month = value;
            else if (key == u"day") r.day = value;
            else if (key == u"hour") r.hour = value;
            else if (key == u"minute") r.minute = value;
            else if (key == u"laststatus") r.lastStatus = value;
            else if (key == u"duration") r.duration = Leading_Number(value);
        });
    } else {
        if (text.mid(1, 4) != kPv3) {
            result.status = RecordStatus::Malformed;
            return result;
        }
        r.deviceSerial = columns(text, kSerialCol, kSerialLen);
        r.port = columns(text, kPortCol, 1);
        r.month = columns(text, kMonthCol, 2);
        r.day = columns(text, kDayCol, 2);
        r.hour = columns(text, kHourCol, 2);
        r.minute = columns(text, kMinuteCol, 2);
        r.callerNumber = columns(text, kNumberCol, kNumberLen);
    }
    // The test skips leading blanks itself, so the number may stay padded as it was sent.
    result.status = Starts_With_Positive_Number(r.callerNumber) ? RecordStatus::Call
                                                                : RecordStatus::NoCaller;
    return result;
}

bool Parse_Line_Event(const QString& text, Line_Event_Record& out)
{
    if (!text.contains(kVersion4Mark) || !text.contains(kLineEventMark))
        return false;
    // Cleared first so that no field of an earlier record survives in a reused `out`; on a false
    // return `out` is left untouched.
    out = Line_Event_Record{};
    forEachKey(text, [&out](const QString& key, const QString& value) {
        if (key == u"callee") out.deviceSerial = value;
        else if (key == u"callid") out.uniqueCallId = value;
        else if (key == u"port") out.port = value;
        else if (key == u"event") out.event = value;
        else if (key == u"duration") out.duration = Leading_Number(value);
    });
    return true;
}

// The number given to mid() or bracketed() is the length of the matched prefix, so the two must
// change together. A line that matches no prefix keeps the default kind, Ignored.
HostLine Parse_Host_Line(const QString& line)
{
    HostLine h;
    // The bracketed part from `from` to its "]", or to the end of the line without one.
    auto bracketed = [&line](qsizetype from) {
        const qsizetype close = line.indexOf(u']', from);
        // A length of -1 makes mid() run to the end of the line. In RPTCALL=[abc] the start is 9
        // and the bracket is at 12, giving three characters.
        return line.mid(from, close < 0 ? -1 : close - from);
    };
    if (line.startsWith(u"HALO=")) {
        h.kind = HostLineKind::Halo;
        h.payload = line.mid(5);
    } else if (line.startsWith(u"STATUS=")) {
        h.kind = HostLineKind::Status;
        h.payload = line.mid(7);
        h.plugged = h.payload == u"[DEVICE PLUGGED]";
    } else if (line.startsWith(u"COUNT=")) {
        h.kind = HostLineKind::Count;
        h.payload = line.mid(6);
        h.count = Leading_Number(h.payload);
    } else if (line.startsWith(u"NEWCALL=[")) {
        h.kind = HostLineKind::NewCall;
        h.payload = bracketed(9);
    } else if (line.startsWith(u"KILLED[")) {
        // "KILLED[" index "]=[" record "]": the index may have several digits.
        const qsizetype open = line.indexOf(u"]=[", 7);
        if (open < 0)
            return h;
        h.kind = HostLineKind::Killed;
        h.payload = bracketed(open + 3);
        h.noData = h.payload.startsWith(QLatin1String(kNoData));
    } else if (line.startsWith(u"RPTCALL=[")) {
        h.kind = HostLineKind::RptCall;
        h.payload = bracketed(9);
    } else if (line.startsWith(u"LINEEVENT=[")) {
        h.kind = HostLineKind::LineEvent;
        h.payload = bracketed(11);
    } else if (line.startsWith(u"DATA[")) {
        h.kind = HostLineKind::Data;
    } else if (line.startsWith(u"QUERY[")) {
        h.kind = HostLineKind::Query;
    }
    return h;
}

QString Decode_Host_Text(const QByteArray& bytes)
{
    // One byte gives exactly one UTF-16 unit, so the size is known beforehand and the loop fills
    // every uninitialized place.
    QString out(bytes.size(), Qt::Uninitialized);
    QChar* d = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i)
        d[i] = QChar(fromByte(static_cast<unsigned char>(bytes.at(i))));
    return out;
}

QByteArray Encode_Host_Text(const QString& text)
{
    QByteArray out;
    out.reserve(text.size());
    // Goes by UTF-16 unit, so a character stored as a surrogate pair becomes two question marks.
    for (QChar c : text) {
        const int b = toByte(c.unicode());
        out.append(b < 0 ? '?' : char(b));
    }
    return out;
}

QList<QString> HostLineSplitter::feed(const QByteArray& bytes)
{
    QList<QString> lines;
    // Byte by byte: a CR LF may straddle two reads, and a lone CR belongs to the line.
    auto add = [this](char c) {
        if (m_skipping)
            return;
        // A line of exactly m_limit bytes still passes; the next byte refuses it. Skipping then
        // returns early above, so each refused line is counted once.
        if (m_buffer.size() >= m_limit) { // refused before it grows: never held whole
            m_skipping = true;
            ++m_refused;
            m_buffer.clear();
            return;
        }
        m_buffer.append(c);
    };
    for (char c : bytes) {
        // A CR is held back until the next byte tells what it was. "A\r" completes nothing and a
        // following "\n" returns "A"; any other byte first puts the CR into the line. In "\r\r\n"
        // the first CR is therefore data and the second ends the line.
        if (m_pendingCr) {
            m_pendingCr = false;
            if (c == '\n') {
                // The end of a refused line yields nothing, but it still clears the skipping so
                // that the next line is read normally.
                if (!m_skipping)
                    lines.append(Decode_Host_Text(m_buffer));
                m_buffer.clear();
                m_skipping = false;
                continue;
            }
            add('\r');
        }
        if (c == '\r')
            m_pendingCr = true;
        else
            add(c);
    }
    return lines;
}

// Skipping and the held CR must go as well, or the first line of a new connection could be dropped
// or gain a stray CR. The refused count is kept.
void HostLineSplitter::reset()
{
    m_buffer.clear();
    m_skipping = false;
    m_pendingCr = false;
}

} // namespace CallerIdProtocol
