// The caller-ID host's wire format: records, host lines, the code page and line framing.
#include "CallerIdProtocol.h"

#include <gtest/gtest.h>
#include <QStringDecoder>

using namespace CallerIdProtocol;

namespace {

// Fills on the right only: leftJustified does not cut here, so a value longer than `width` comes
// back whole and pushes every later column of the record out of place.
QString padded(const QString& s, int width)
{
    return s.leftJustified(width, u' ');
}

// "_PV:3_" serial(16) "_" port "_" MM "_" DD "_" hh "_" mm "_" number(25) "_"
QString fixedRecord(const QString& serial, const QString& port, const QString& month,
                    const QString& day, const QString& hour, const QString& minute,
                    const QString& number)
{
    // Only the serial and the number are padded. The port must come as one character and each date
    // or time part as two, or the columns after it shift.
    return QStringLiteral("_PV:3_") + padded(serial, 16) + QStringLiteral("_") + port + QStringLiteral("_") + month + QStringLiteral("_") + day + QStringLiteral("_") + hour
        + QStringLiteral("_") + minute + QStringLiteral("_") + padded(number, 25) + QStringLiteral("_");
}

// Builds a version-4 record: the version and content lines first, then the key lines, joined by
// lone CRs. The order matters because the parser never reads the first two lines as keys.
QString v4(const QStringList& keyLines, const QString& content = QStringLiteral("callinfo"))
{
    return (QStringList{QStringLiteral("version:'4'"), QStringLiteral("content:'") + content + QStringLiteral("'")} + keyLines)
        .join(u'\r');
}

} // namespace

TEST(CallerIdRecords, FixedColumnRecordReadsEveryField)
{
    const QString text = fixedRecord("TESTCALL", "A", "05", "17", "09", "07", "05321234567");
    // Guards the helper before the parser is judged: 6 for the mark, 16 serial, 1 port, four parts
    // of 2, 25 for the number and 7 separators make 63.
    ASSERT_EQ(text.size(), 63);
    const CallParse p = Parse_Call_Record(text);
    ASSERT_EQ(p.status, RecordStatus::Call);
    EXPECT_EQ(p.record.deviceSerial, padded("TESTCALL", 16));
    EXPECT_EQ(p.record.deviceSerial.trimmed(), "TESTCALL");
    EXPECT_EQ(p.record.port, "A");
    EXPECT_EQ(p.record.month, "05");
    EXPECT_EQ(p.record.day, "17");
    EXPECT_EQ(p.record.hour, "09");
    EXPECT_EQ(p.record.minute, "07");
    // Taken as the columns stand; cleaning the number is the intake's business.
    EXPECT_EQ(p.record.callerNumber, padded("05321234567", 25));
    // The fixed columns have no place for a call identifier, a status or a duration, so these keep
    // their empty values and 0.
    EXPECT_TRUE(p.record.uniqueCallId.isEmpty());
    EXPECT_TRUE(p.record.lastStatus.isEmpty());
    EXPECT_EQ(p.record.duration, 0);
}

// The text ends after the month, at 27 characters. What the columns still cover is read, what lies
// past the end comes back empty, and the missing number makes it NoCaller rather than Malformed.
TEST(CallerIdRecords, ShortFixedColumnRecordGivesEmptyTailFields)
{
    const CallParse p = Parse_Call_Record(QStringLiteral("_PV:3_TESTCALL        _B_05"));
    EXPECT_EQ(p.status, RecordStatus::NoCaller);
    EXPECT_EQ(p.record.port, "B");
    EXPECT_EQ(p.record.month, "05");
    EXPECT_TRUE(p.record.day.isEmpty());
    EXPECT_TRUE(p.record.callerNumber.isEmpty());
}

TEST(CallerIdRecords, VersionFourCallInfo)
{
    const QString text = v4({"caller:'5321234567'", "callee:'DEV01'", "callid:'C-0001'", "port:'A'",
                             "month:'05'", "day:'17'", "hour:'09'", "minute:'07'",
                             "laststatus:'RING'", "duration:'42'"});
    const CallParse p = Parse_Call_Record(text);
    ASSERT_EQ(p.status, RecordStatus::Call);
    EXPECT_EQ(p.record.callerNumber, "5321234567");
    EXPECT_EQ(p.record.deviceSerial, "DEV01");
    EXPECT_EQ(p.record.uniqueCallId, "C-0001");
    EXPECT_EQ(p.record.port, "A");
    EXPECT_EQ(p.record.month, "05");
    EXPECT_EQ(p.record.day, "17");
    EXPECT_EQ(p.record.hour, "09");
    EXPECT_EQ(p.record.minute, "07");
    EXPECT_EQ(p.record.lastStatus, "RING");
    EXPECT_EQ(p.record.duration, 42);
}

TEST(CallerIdRecords, VersionFourKeyLineRules)
{
    // Blanks around a line are trimmed; the value is cut at the first ":'" and loses its last
    // character; a line without ":'" sets nothing; unknown and upper-case keys are skipped;
    // the first two lines are never keys, and the marks count wherever they stand.
    const QString text = QStringList{
        "caller:'111'", "version:'4' content:'callinfo'", "  caller:'0212:'5'  ",
        "callee", "CALLID:'X'", "colour:'red'", "duration:'17 s'", "port:''"}.join(u'\r');
    // The first line's 111 is passed over and both marks are found on the second line. The third
    // line is trimmed, cut after its first ":'" to 0212:'5' and then loses the closing quote,
    // which leaves 0212:'5 with the inner ":'" intact.
    const CallParse p = Parse_Call_Record(text);
    ASSERT_EQ(p.status, RecordStatus::Call);
    EXPECT_EQ(p.record.callerNumber, "0212:'5");
    EXPECT_TRUE(p.record.deviceSerial.isEmpty());
    EXPECT_TRUE(p.record.uniqueCallId.isEmpty());
    EXPECT_EQ(p.record.duration, 17);
    EXPECT_TRUE(p.record.port.isEmpty());
}

// Two separate decisions are pinned here. The PV:3 mark or the callinfo content makes a text a
// call record at all; version 4 then chooses key lines over columns. A text that has a mark but
// fits neither layout is Malformed, while one without a mark is NotACall.
TEST(CallerIdRecords, Recognition)
{
    struct Case {
        const char* name;
        QString text;
        RecordStatus status;
    };
    // A caller counts only when its text reads as a number above zero, so PRIVATE, blanks, 0000
    // and a minus sign all give NoCaller. Numbers such as 5321234567 are larger than a qint32 can
    // hold and must still be calls, so this check cannot rest on Leading_Number, which gives 0 for
    // them.
    const Case cases[] = {
        {"plain text", "HELLO WORLD", RecordStatus::NotACall},
        {"empty", "", RecordStatus::NotACall},
        {"line event is no call", v4({"caller:'5321234567'"}, "lineevent"), RecordStatus::NotACall},
        {"PV:3 off its columns", QStringLiteral("__") + fixedRecord("X", "A", "05", "17", "09", "07", "5321234567"),
         RecordStatus::Malformed},
        {"callinfo without version 4 is read by columns",
         "content:'callinfo' caller:'5321234567'", RecordStatus::Malformed},
        {"withheld number", fixedRecord("X", "A", "05", "17", "09", "07", "PRIVATE"), RecordStatus::NoCaller},
        {"blank number", fixedRecord("X", "A", "05", "17", "09", "07", ""), RecordStatus::NoCaller},
        {"zero number", fixedRecord("X", "A", "05", "17", "09", "07", "0000"), RecordStatus::NoCaller},
        {"negative number", v4({"caller:'-5321234567'"}), RecordStatus::NoCaller},
        {"v4 without caller", v4({"callee:'DEV'"}), RecordStatus::NoCaller},
        {"leading zero", v4({"caller:'05321234567'"}), RecordStatus::Call},
        {"plus sign", v4({"caller:'+905321234567'"}), RecordStatus::Call},
        {"leading blanks", fixedRecord("X", "A", "05", "17", "09", "07", "  2121234567"), RecordStatus::Call},
        {"v4 wins over columns", QStringLiteral("_PV:3_\rversion:'4'\rcaller:'42'"), RecordStatus::Call},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse_Call_Record(c.text).status, c.status) << c.name;
}

TEST(CallerIdRecords, LineEvent)
{
    Line_Event_Record e;
    // The caller line is an extra key that a line event has no use for; it must not disturb the
    // others.
    ASSERT_TRUE(Parse_Line_Event(v4({"callee:'DEV01'", "callid:'C-7'", "port:'B'", "event:'BYE'",
                                     "duration:'125'", "caller:'999'"}, "lineevent"), e));
    EXPECT_EQ(e.deviceSerial, "DEV01");
    EXPECT_EQ(e.uniqueCallId, "C-7");
    EXPECT_EQ(e.port, "B");
    EXPECT_EQ(e.event, "BYE");
    EXPECT_EQ(e.duration, 125);

    // Both marks are required: the first text has version 4 but the wrong content, the second has
    // the right content but no version.
    EXPECT_FALSE(Parse_Line_Event(v4({"event:'RING'"}, "callinfo"), e));
    EXPECT_FALSE(Parse_Line_Event(QStringLiteral("content:'lineevent'\revent:'RING'"), e));
}

// The match is on the whole word, in upper case and without trimming. A trailing blank is enough
// to refuse a word, and so is a known word followed by more text.
TEST(CallerIdRecords, KnownEvents)
{
    for (const char* w : {"RING", "ANSWER", "BYE", "REJECT", "CANCEL"})
        EXPECT_TRUE(Is_Known_Event(QString::fromUtf8(w))) << w;
    for (const char* w : {"", "ring", "BYE ", "HANGUP", "RING'; DROP TABLE CALLS; --"})
        EXPECT_FALSE(Is_Known_Event(QString::fromUtf8(w))) << w;
}

// Leading blanks and a sign are accepted, and reading stops at the first character that is no
// digit. A value past the qint32 range gives 0 instead of wrapping or stopping at the limit:
// 2147483647 is kept, 2147483648 becomes 0. A result of 0 therefore does not tell a real zero from
// unreadable text.
TEST(CallerIdRecords, LeadingNumber)
{
    struct Case {
        const char* text;
        qint32 value;
    };
    const Case cases[] = {{"125", 125}, {"  42abc", 42}, {"", 0}, {"abc", 0}, {"-7", -7},
                          {"+8", 8}, {"2147483647", 2147483647}, {"2147483648", 0},
                          {"99999999999999999999999", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Leading_Number(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(CallerIdHostLines, ClassifiesByPrefix)
{
    struct Case {
        QString line;
        HostLineKind kind;
        QString payload;
    };
    // Bracketed payloads end at the first "]", or at the end of the line when there is none, so
    // "[abc]trailing]" gives abc. STATUS is the exception and keeps its brackets. Prefixes are
    // matched from the first character and by case, and KILLED also needs the "=[" after its
    // index.
    const Case cases[] = {
        {"HALO=Hostrel 4.1", HostLineKind::Halo, "Hostrel 4.1"},
        {"STATUS=[DEVICE PLUGGED]", HostLineKind::Status, "[DEVICE PLUGGED]"},
        {"COUNT=12", HostLineKind::Count, "12"},
        {"NEWCALL=[3]", HostLineKind::NewCall, "3"},
        {"KILLED[0]=[NO DATA/INVALID INDEX]", HostLineKind::Killed, "NO DATA/INVALID INDEX"},
        {"KILLED[12]=[_PV:3_X]", HostLineKind::Killed, "_PV:3_X"},
        {"RPTCALL=[abc]", HostLineKind::RptCall, "abc"},
        {"LINEEVENT=[a\rb]", HostLineKind::LineEvent, "a\rb"},
        {"RPTCALL=[no closing bracket", HostLineKind::RptCall, "no closing bracket"},
        {"RPTCALL=[abc]trailing]", HostLineKind::RptCall, "abc"},
        {"DATA[whatever", HostLineKind::Data, ""},
        {"QUERY[whatever", HostLineKind::Query, ""},
        {" HALO=leading blank", HostLineKind::Ignored, ""},
        {"halo=lower case", HostLineKind::Ignored, ""},
        {"KILLED[0]NO BRACKET", HostLineKind::Ignored, ""},
        {"garbage \x01\x02", HostLineKind::Ignored, ""},
        {"", HostLineKind::Ignored, ""},
    };
    for (const Case& c : cases) {
        const HostLine h = Parse_Host_Line(c.line);
        EXPECT_EQ(h.kind, c.kind) << c.line.toStdString();
        EXPECT_EQ(h.payload, c.payload) << c.line.toStdString();
    }
}

TEST(CallerIdHostLines, StatusCountAndNoData)
{
    // The whole payload is compared, so one blank after the bracket already counts as not plugged.
    // A search for PLUGGED alone would also match UNPLUGGED.
    EXPECT_TRUE(Parse_Host_Line("STATUS=[DEVICE PLUGGED]").plugged);
    EXPECT_FALSE(Parse_Host_Line("STATUS=[DEVICE UNPLUGGED]").plugged);
    EXPECT_FALSE(Parse_Host_Line("STATUS=[DEVICE PLUGGED] ").plugged);
    EXPECT_FALSE(Parse_Host_Line("STATUS=").plugged);
    EXPECT_EQ(Parse_Host_Line("COUNT=37").count, 37);
    // An empty count reads as 0, the same as a reported zero.
    EXPECT_EQ(Parse_Host_Line("COUNT=").count, 0);
    // Both KILLED lines carry index 0; the text in the brackets alone decides noData.
    EXPECT_TRUE(Parse_Host_Line("KILLED[0]=[NO DATA/INVALID INDEX]").noData);
    EXPECT_FALSE(Parse_Host_Line("KILLED[0]=[_PV:3_]").noData);
}

TEST(CallerIdHostLines, LongRecordsArriveWhole)
{
    const QString record = v4({"callee:'DEVICE-SERIAL-0001'", "callid:'{6F9619FF-8B86-D011-B42D-00C04FC964FF}'",
                               "port:'A'", "month:'05'", "day:'17'", "hour:'09'", "minute:'07'",
                               "laststatus:'RING'", "duration:'0'", "caller:'5321234567'"});
    // Makes sure the record stays long enough for the test to mean something if its fields are
    // ever shortened.
    ASSERT_GT(record.size(), 99);
    const HostLine h = Parse_Host_Line(QStringLiteral("RPTCALL=[") + record + QStringLiteral("]"));
    ASSERT_EQ(h.kind, HostLineKind::RptCall);
    EXPECT_EQ(h.payload, record);
    EXPECT_EQ(Parse_Call_Record(h.payload).record.callerNumber, "5321234567");

    // The record's CRs and 600 more characters must pass through unchanged, since the payload is
    // bounded by its bracket and not by a length or a CR.
    const QString big = record + u'\r' + QString(600, u'x');
    EXPECT_EQ(Parse_Host_Line(QStringLiteral("KILLED[0]=[") + big + QStringLiteral("]")).payload, big);
    EXPECT_EQ(Parse_Host_Line(QStringLiteral("LINEEVENT=[") + big + QStringLiteral("]")).payload, big);
}

TEST(CallerIdCodePage, TurkishLettersBothWays)
{
    // The first six bytes are those where Latin-1 has other letters (0xD0 is Ð there), so a
    // Latin-1 conversion would fail on them; the last six are the same in both.
    const QByteArray bytes("\xD0\xDD\xDE\xF0\xFD\xFE\xC7\xE7\xD6\xF6\xDC\xFC", 12);
    const QString text = QString::fromUtf8("ĞİŞğışÇçÖöÜü");
    EXPECT_EQ(Decode_Host_Text(bytes), text);
    EXPECT_EQ(Encode_Host_Text(text), bytes);
    EXPECT_EQ(Encode_Host_Text(QString::fromUtf8("KILL 0 ")), QByteArray("KILL 0 "));
    // A character outside the code page becomes a single question mark, and its neighbours are
    // kept.
    EXPECT_EQ(Encode_Host_Text(QString::fromUtf8("a\u4E2Db")), QByteArray("a?b"));
}

TEST(CallerIdCodePage, AgreesWithTheSystemCodecWhereItHasOne)
{
    QStringDecoder system("windows-1254");
    // Qt itself promises only the Unicode encodings, Latin-1 and the system's own; further code
    // pages depend on how it was built.
    if (!system.isValid())
        GTEST_SKIP() << "no Windows-1254 codec in this Qt build";
    for (int b = 0; b < 256; ++b) {
        const QByteArray one(1, char(b));
        const QString ours = Decode_Host_Text(one);
        const QString theirs = system.decode(one);
        if (theirs != QString(QChar(0xFFFD))) // bytes the code page leaves undefined
            EXPECT_EQ(ours, theirs) << "byte " << b;
        // Runs for undefined bytes too: each of the 256 must decode to a character of its own that
        // encodes back to the same byte. Mapping the undefined ones to one shared replacement
        // character would lose them here.
        EXPECT_EQ(Encode_Host_Text(ours), one) << "byte " << b;
    }
}

TEST(CallerIdFraming, LinesAcrossAndWithinReads)
{
    HostLineSplitter s;
    EXPECT_TRUE(s.feed("HALO=x").isEmpty());
    EXPECT_EQ(s.feed("y\r\nSTATUS=[DEV"), QList<QString>{"HALO=xy"});
    // A CR at the end of a read may be half of a line end, so nothing is given out until the next
    // read brings the LF.
    EXPECT_EQ(s.feed("ICE PLUGGED]\r"), QList<QString>{});
    EXPECT_EQ(s.feed("\nNEWCALL=[0]\r\nNEWCALL=[1]\r\n"),
              (QList<QString>{"STATUS=[DEVICE PLUGGED]", "NEWCALL=[0]", "NEWCALL=[1]"}));
    EXPECT_EQ(s.buffered(), 0);
    // A lone CR stays inside the line: version-4 records carry their key lines that way.
    EXPECT_EQ(s.feed("RPTCALL=[version:'4'\rcontent:'callinfo']\r\n"),
              QList<QString>{"RPTCALL=[version:'4'\rcontent:'callinfo']"});
    // Only the CR directly before the LF belongs to the line end; the one before it is content. An
    // empty line is also given out, not swallowed.
    EXPECT_EQ(s.feed("\r\r\n"), QList<QString>{"\r"});
    EXPECT_EQ(s.feed("\r\n"), QList<QString>{""});
}

TEST(CallerIdFraming, OversizeLineRefusedAndTheNextKept)
{
    // With a limit of 32, the second read brings the unfinished line to 40 bytes. It is refused
    // and counted at that moment, without waiting for its end.
    HostLineSplitter s(32);
    EXPECT_TRUE(s.feed(QByteArray(20, 'a')).isEmpty());
    EXPECT_TRUE(s.feed(QByteArray(20, 'b')).isEmpty());
    EXPECT_EQ(s.refusedLines(), 1);
    EXPECT_EQ(s.buffered(), 0); // the refused line is not held
    EXPECT_TRUE(s.feed(QByteArray(5000, 'c')).isEmpty());
    EXPECT_EQ(s.buffered(), 0);
    // The first CR LF only ends the refused line. Everything up to it is discarded, the count
    // stays at 1 however much arrived, and reading resumes with the line after it.
    EXPECT_EQ(s.feed("c\r\nHALO=ok\r\n"), QList<QString>{"HALO=ok"});
    EXPECT_EQ(s.refusedLines(), 1);
    // Exactly at the limit is still a line.
    EXPECT_EQ(s.feed(QByteArray(32, 'd') + "\r\n"), QList<QString>{QString(32, u'd')});
    EXPECT_EQ(s.refusedLines(), 1);
}

// Without the reset the kept start would be joined to the next read and give "KILLED[0]=[_PVHALO="
// as one line.
TEST(CallerIdFraming, ResetDropsThePartialLine)
{
    HostLineSplitter s;
    s.feed("KILLED[0]=[_PV");
    s.reset();
    EXPECT_EQ(s.feed("HALO=\r\n"), QList<QString>{"HALO="});
}
