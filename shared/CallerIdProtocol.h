#pragma once
// The caller-ID host's wire format: host lines, the two call record forms and the line-event
// record. Pure functions from text to values; sockets only feed them (the main program's
// CallHostLink and the point of sale's HRConnector).
// QtCore only; callable from any thread.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

namespace CallerIdProtocol {

// One incoming call as the host reported it. Every field is text as sent (no trimming, no
// cleaning of the number: the fixed-column form pads serial and number with blanks) except the
// duration. Plain value type; the call intake consumes it.
struct Call_Record
{
    QString callerNumber;  // the caller's number as sent
    QString deviceSerial;  // the device that took the call ("callee")
    QString uniqueCallId;  // the host's call identifier; empty for fixed-column records
    QString port;          // the device line that rang, one character
    QString month;         // "01".."12" in the fixed-column form; text as sent in version 4
    QString day;
    QString hour;
    QString minute;
    QString lastStatus;    // the last line status the host knew; empty for fixed-column records
    qint32 duration = 0;   // seconds; 0 when not sent
};

// A line event of a call ("content:'lineevent'" version-4 record).
struct Line_Event_Record
{
    QString deviceSerial;
    QString uniqueCallId;
    QString port;
    QString event;         // as sent; the host sends "RING", "ANSWER", "BYE", "REJECT" or "CANCEL"
    qint32 duration = 0;   // seconds
};

// The five event words a line event may carry; anything else is no event.
bool Is_Known_Event(const QString& event);

// ---- records ----

enum class RecordStatus {
    Call,          // a call record with a caller number that starts with a positive number
    NotACall,      // neither "PV:3" nor "content:'callinfo'" in the text
    Malformed,     // "PV:3" not at columns 2 to 5 of a fixed-column record
    NoCaller,      // empty, withheld or non-positive caller number: not a call, dropped
};

struct CallParse
{
    RecordStatus status = RecordStatus::NotACall;
    Call_Record record;  // filled for Call (and for NoCaller, as far as it was read)
};

// Reads a call record (fixed-column "PV:3" form or version-4 "callinfo"). Never fails on odd
// input: short fixed-column texts give empty fields for the missing columns.
CallParse Parse_Call_Record(const QString& text);

// Reads a version-4 "lineevent" record; false when the text lacks either mark.
bool Parse_Line_Event(const QString& text, Line_Event_Record& out);

// The whole number at the start of a text: leading blanks and tabs skipped, an optional sign,
// then digits up to the first other character. 0 when there are none; values beyond 32 bits
// read as 0 (a duration that large is no duration, and the column is a 32-bit integer).
qint32 Leading_Number(const QString& text);

// True when the text starts with a number greater than zero (the caller test).
bool Starts_With_Positive_Number(const QString& text);

// ---- host lines ----

enum class HostLineKind {
    Ignored,    // unknown prefix, leading blanks, blank line
    Halo,       // "HALO="
    Status,     // "STATUS=": plugged tells whether the state is exactly "[DEVICE PLUGGED]"
    Count,      // "COUNT=": count holds the number
    NewCall,    // "NEWCALL=[index]": payload is the index text
    Killed,     // "KILLED[index]=[record]": payload is the record; noData for the empty buffer
    RptCall,    // "RPTCALL=[record]"
    LineEvent,  // "LINEEVENT=[record]"
    Data,       // "DATA[": ignored by clients
    Query,      // "QUERY[": ignored by clients
};

struct HostLine
{
    HostLineKind kind = HostLineKind::Ignored;
    QString payload;      // the bracketed part, up to its "]" (the end of the line without one)
    bool plugged = false; // Status only
    qint32 count = 0;     // Count only
    bool noData = false;  // Killed only: the record part starts with "NO DATA/INVALID INDEX"
};

// Classifies one host line (without its CR LF) by its prefix at column 1, case-sensitive.
// A record runs to its closing "]" whatever its length (records never hold "]"), so long
// records arrive whole; the line length itself is bounded by HostLineSplitter.
HostLine Parse_Host_Line(const QString& line);

// The reply text of an empty host buffer.
inline constexpr const char* kNoData = "NO DATA/INVALID INDEX";

// ---- bytes on the wire ----

// Host text is 8-bit Windows-1254 (Turkish ANSI). Decoding never fails: every byte maps.
QString Decode_Host_Text(const QByteArray& bytes);
// Encodes a request for the host; characters without a Windows-1254 byte become "?".
QByteArray Encode_Host_Text(const QString& text);

// Cuts a byte stream into CR LF lines. A line may arrive in pieces and several lines in one
// piece; the incomplete tail stays buffered until its CR LF comes. A lone CR is part of the
// line (version-4 records use it inside). A line longer than the limit is refused: its bytes are
// dropped up to the next CR LF without being kept, and refusedLines() counts it.
class HostLineSplitter
{
public:
    static constexpr qsizetype kDefaultLimit = 16 * 1024;  // bytes per line, without CR LF

    explicit HostLineSplitter(qsizetype limit = kDefaultLimit) : m_limit(limit) {}

    // Appends received bytes; returns the lines completed by them, decoded, without CR LF.
    QList<QString> feed(const QByteArray& bytes);
    // Drops a buffered partial line (after the link closes).
    void reset();
    qsizetype refusedLines() const { return m_refused; }
    qsizetype buffered() const { return m_buffer.size() + (m_pendingCr ? 1 : 0); }

private:
    qsizetype m_limit;
    QByteArray m_buffer;
    bool m_skipping = false;  // inside a refused line, until its CR LF
    bool m_pendingCr = false; // the last byte was a CR: a line end if an LF follows
    qsizetype m_refused = 0;
};

} // namespace CallerIdProtocol
