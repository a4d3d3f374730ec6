/*
 * Turns report records into lines of the hand-off file and back. On the way out, Writer cleans and
 * formats each record, gathers the lines in memory and puts the finished file in place on
 * commit(). On the way in, LineReader cuts a device into lines; Record_Type and Split_Fields then
 * take a line apart without copying its text. Failures stick on both sides: a failed Writer drops
 * further records until commit() returns false, and a failed LineReader hands out no more lines.
 */
#include "ReportFile.h"

#include <QIODevice>
#include <QSaveFile>

#include <algorithm>
#include <cstring>

namespace ReportFile {

int Record_Type(QByteArrayView line)
{
    if (line.isEmpty())
        return Unknown;
    const char c = line.front();
    // A digit that has no enumerator, such as '7', comes back as 7 and not as Unknown, so callers
    // must expect such values.
    return (c >= '0' && c <= '9') ? c - '0' : Unknown;
}

QString Clean_Text(const QString& text)
{
    QString out = text;
    for (QChar& ch : out)
        if (ch.unicode() < 0x20)
            ch = QLatin1Char(' ');
    return out;
}

QByteArray Format_Record(RecordType type, const QStringList& fields)
{
    QByteArray line;
    // One character holds the type, so this works only for the values 0 to 9.
    line += char('0' + int(type));
    for (const QString& f : fields) {
        line += Clean_Text(f).toUtf8();
        line += '\t';
    }
    return line;
}

QByteArray Format_Title(const QString& title)
{
    return QByteArray(1, char('0' + int(Title))) + Clean_Text(title).toUtf8();
}

void Split_Fields(QByteArrayView text, QList<QByteArrayView>& fields)
{
    fields.clear();
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        const char* tab = static_cast<const char*>(std::memchr(p, '\t', size_t(end - p)));
        if (!tab)
            break; // text after the last TAB is no field
        // The trim stops at the field's start, so a field of blanks stays in the list as an empty
        // one and later fields keep their column: "ab  \t \tc" gives "ab" and "".
        const char* e = tab;
        while (e > p && e[-1] == ' ')
            --e;
        fields.append(QByteArrayView(p, e - p));
        p = tab + 1;
    }
}

QStringList Split_Fields(QByteArrayView text)
{
    QList<QByteArrayView> views;
    Split_Fields(text, views);
    QStringList out;
    out.reserve(views.size());
    for (QByteArrayView v : views)
        out << QString::fromUtf8(v);
    return out;
}

qsizetype Text_Length(QByteArrayView utf8)
{
    qsizetype n = 0;
    // Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): "ş" is C5 9F and counts
    // as 1.
    for (char c : utf8)
        n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// ---- Writer -------------------------------------------------------------------------------

struct Writer::Impl {
    QSaveFile file;
    QByteArray pending;
    bool failed = false;

    void put(const QByteArray& line)
    {
        pending += line;
        pending += "\r\n";
        // Lines collect until they reach 1 MiB, which spares a write per record; commit() flushes
        // the remainder.
        if (pending.size() >= (1 << 20))
            flush();
    }
    void flush()
    {
        // A short write counts as a failure too. Once `failed` is set nothing more is written, but
        // `pending` is still emptied, so it cannot grow without bound.
        if (!failed && !pending.isEmpty() && file.write(pending) != pending.size())
            failed = true;
        pending.clear();
    }
};

Writer::Writer(const QString& path) : d(std::make_unique<Impl>())
{
    d->file.setFileName(path);
    d->failed = !d->file.open(QIODevice::WriteOnly);
}

Writer::~Writer()
{
    // A successful commit() has closed the file, so this discards only one that was never
    // committed.
    if (d->file.isOpen())
        d->file.cancelWriting();
}

bool Writer::isOpen() const
{
    return d->file.isOpen() && !d->failed;
}

void Writer::writeTitle(const QString& title)
{
    d->put(Format_Title(title));
}

void Writer::writeRecord(RecordType type, const QStringList& fields)
{
    d->put(Format_Record(type, fields));
}

bool Writer::commit()
{
    // Must come before the check below, since writing the last block can itself set `failed`.
    d->flush();
    if (d->failed || !d->file.isOpen()) {
        if (d->file.isOpen())
            d->file.cancelWriting();
        d->failed = true;
        return false;
    }
    return d->file.commit();
}

QString Writer::errorString() const
{
    return d->file.errorString();
}

bool Write_Report_File(const QString& path, const Report& report, QString* error)
{
    // A failed open needs no test here: the records are dropped and commit() returns false.
    Writer w(path);
    for (const QString& t : report.titles)
        w.writeTitle(t);
    w.writeRecord(Headers, report.headers);
    w.writeRecord(Widths, report.widths);
    w.writeRecord(Totals, report.totals);
    w.writeRecord(Kinds, report.kinds);
    for (const QStringList& row : report.rows)
        w.writeRecord(Data, row);
    if (w.commit())
        return true;
    if (error)
        *error = w.errorString();
    return false;
}

// ---- LineReader ---------------------------------------------------------------------------

LineReader::LineReader(QIODevice& device, const Limits& limits, qint64 chunkBytes)
    : m_device(device), m_limits(limits), m_chunk(std::max<qint64>(chunkBytes, 64)), m_bufferOffset(device.pos())
{
}

// Returns false at the end of the device as well as on an error; m_status stays Ok only in the
// first case.
bool LineReader::fill()
{
    // Keep the unread tail, then read one more chunk behind it.
    if (m_begin > 0) {
        const qsizetype tail = m_end - m_begin;
        if (tail > 0)
            std::memmove(m_buffer.data(), m_buffer.constData() + m_begin, size_t(tail));
        // Keeps m_bufferOffset + m_begin, the device offset of the next line, unchanged by the
        // move: 1000 + 40 becomes 1040 + 0.
        m_bufferOffset += m_begin;
        m_end = tail;
        m_begin = 0;
    }
    // Growing to at least double the size keeps the repeated copying of a very long line in
    // proportion to its length.
    if (m_buffer.size() < m_end + m_chunk)
        m_buffer.resize(std::max<qint64>(m_end + m_chunk, 2 * qint64(m_buffer.size())));
    const qint64 got = m_device.read(m_buffer.data() + m_end, m_chunk);
    if (got < 0) {
        m_status = ReadStatus::ReadError;
        return false;
    }
    if (got == 0) {
        m_eof = true;
        return false;
    }
    // m_end has not moved yet, so a NUL rejects the whole new chunk, including complete lines that
    // stand before it.
    if (std::memchr(m_buffer.constData() + m_end, '\0', size_t(got))) {
        m_status = ReadStatus::NotText;
        return false;
    }
    m_end += got;
    return true;
}

bool LineReader::take(Line& line, qsizetype end, bool ended)
{
    qsizetype len = end - m_begin;
    if (len > 0 && m_buffer.at(end - 1) == '\r')
        --len;
    // Measured after the CR is dropped, so a line of exactly maxLineBytes passes with either line
    // end.
    if (len > m_limits.maxLineBytes) {
        m_status = ReadStatus::LineTooLong;
        return false;
    }
    line.offset = m_bufferOffset + m_begin;
    line.bytes = QByteArrayView(m_buffer.constData() + m_begin, len);
    line.ended = ended;
    // Steps over the LF; an unended last line has none, and leaving m_begin at m_end makes the
    // following next() return false.
    m_begin = ended ? end + 1 : end;
    return true;
}

bool LineReader::next(Line& line)
{
    if (m_status != ReadStatus::Ok)
        return false;
    qsizetype searchFrom = m_begin;
    for (;;) {
        const char* nl = m_end > searchFrom ? static_cast<const char*>(std::memchr(
                                                  m_buffer.constData() + searchFrom, '\n', size_t(m_end - searchFrom)))
                                            : nullptr;
        if (nl)
            return take(line, nl - m_buffer.constData(), true);
        // Checked before reading on, so that input without line breaks cannot fill the memory.
        // With a limit of 100, 101 unread bytes may still be a full line and its CR, 102 cannot.
        if (m_end - m_begin > m_limits.maxLineBytes + 1) { // room for a CR before the LF
            m_status = ReadStatus::LineTooLong;
            return false;
        }
        const qsizetype scanned = m_end - m_begin;
        if (m_eof || !fill()) {
            // The last line has no line end.
            if (m_status != ReadStatus::Ok || m_end == m_begin)
                return false;
            return take(line, m_end, false);
        }
        // The first `scanned` bytes are known to hold no LF, so the search resumes behind them
        // instead of rereading a long line for each chunk.
        searchFrom = m_begin + scanned; // fill() moved the unread bytes to the front
    }
}

} // namespace ReportFile
