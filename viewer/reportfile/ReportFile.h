#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QIODevice;

// The report hand-off file: the main program writes a report into it ("RAPTEMP.TXT" in its
// private temporary folder) and the report viewer reads it. Text in UTF-8, one record per
// line, every line ended by CR LF. The first character of a line is the record type, a digit;
// the record's fields follow, each one terminated by a TAB, the last one too. Text after the
// last TAB of a line is no field; readers remove trailing blanks from each field.
//
// Both the writers and the viewer use this one description of the format. Everything here
// runs on the caller's thread and keeps no shared state.
namespace ReportFile {

inline constexpr char kFileName[] = "RAPTEMP.TXT";

// Record types, by the digit that starts the line.
enum RecordType : int {
    Unknown = 0, // any other first character, and an empty line: readers skip the line
    Title = 1,   // the rest of the line is one title line
    Headers = 2, // one field per column: its caption
    Widths = 3,  // one field per column: a width in characters
    Totals = 4,  // one field per column: "++" when the viewer sums the column
    Kinds = 5,   // one field per column: the column type code ("T", "N", "F", "1", "2", "3", "C", "Z")
    Data = 9,    // one field per column: the cell text as the program shows it
};

// The type of a record line (without its line end).
int Record_Type(QByteArrayView line);

// The text as it goes into the file: every character below U+0020 (TAB, CR, LF and the other
// control characters) becomes one blank, so that no cell text can end a field or a record.
QString Clean_Text(const QString& text);

// One record line without its line end: the type digit, then every field (cleaned) followed by
// a TAB. A title record holds its cleaned text and no TAB.
QByteArray Format_Record(RecordType type, const QStringList& fields);
QByteArray Format_Title(const QString& title);

// The fields of a record's text (the line after its type character): the text before each TAB
// with trailing blanks removed (leading blanks stay); text after the last TAB is no field.
// The views point into `text`; `fields` is reused and cleared first.
void Split_Fields(QByteArrayView text, QList<QByteArrayView>& fields);
QStringList Split_Fields(QByteArrayView text);

// Length of UTF-8 text in characters (code points).
qsizetype Text_Length(QByteArrayView utf8);

// A whole report, as the writers hand it over.
struct Report {
    QStringList titles;
    QStringList headers;
    QStringList widths;
    QStringList totals;
    QStringList kinds;
    QList<QStringList> rows;
};

// Writes a report file record by record. The file is built under a temporary name beside
// `path` and takes the place of `path` only on commit(), in one rename: a viewer that still
// has the previous file open keeps reading the previous report, and a failed write leaves no
// half-written report behind. The records must come in the order of the format: titles, the
// four column records, then the data rows.
class Writer
{
public:
    explicit Writer(const QString& path);
    ~Writer(); // abandons the file when commit() was not reached
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    bool isOpen() const;
    void writeTitle(const QString& title);
    void writeRecord(RecordType type, const QStringList& fields);
    // True when every record reached the disk and the file is in place; otherwise the reason
    // is in errorString().
    bool commit();
    QString errorString() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Writes a whole report with the Writer. False, with the reason in `error`, on failure.
bool Write_Report_File(const QString& path, const Report& report, QString* error = nullptr);

// ---- Reading --------------------------------------------------------------------------------

// Limits that a reader checks before it allocates.
struct Limits {
    qint64 maxFileBytes = qint64(4) * 1024 * 1024 * 1024; // larger files are refused
    qint64 maxLineBytes = qint64(64) * 1024 * 1024;        // a longer line is refused
};

enum class ReadStatus {
    Ok,
    LineTooLong, // a line over Limits::maxLineBytes
    NotText,     // a NUL byte: the file is no text
    ReadError,   // the device failed
};

// Reads the lines of a device in large chunks, from its current position. Each line comes
// without its line end (LF, or CR LF) together with its offset in the device. The last line
// of a device that does not end with a line break comes with `ended` false.
class LineReader
{
public:
    explicit LineReader(QIODevice& device, const Limits& limits = {}, qint64 chunkBytes = 1 << 20);

    struct Line {
        qint64 offset = 0;   // of the line's first byte
        QByteArrayView bytes; // valid until the next call of next()
        bool ended = true;
    };
    // The next line; false at the end of the device or after an error (see status()).
    bool next(Line& line);
    ReadStatus status() const { return m_status; }

private:
    bool fill();
    // Hands out the line from m_begin to `end` (the LF, or the end of the data).
    bool take(Line& line, qsizetype end, bool ended);

    QIODevice& m_device;
    Limits m_limits;
    qint64 m_chunk;
    QByteArray m_buffer;
    qsizetype m_begin = 0; // first unread byte in m_buffer
    qsizetype m_end = 0;   // end of valid bytes in m_buffer
    qint64 m_bufferOffset; // device offset of m_buffer[0]
    bool m_eof = false;
    ReadStatus m_status = ReadStatus::Ok;
};

} // namespace ReportFile
