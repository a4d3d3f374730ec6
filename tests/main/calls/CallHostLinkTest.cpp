// The host link against a caller-ID host on 127.0.0.1 that speaks the host's protocol.
#include "CallHostLink.h"
#include "CallsFixture.h"
#include "TestCallerIdHost.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

using namespace CallerIdProtocol;

namespace {

// Keeps what the link hands on.
class RecordingIntake : public CallIntake
{
public:
    // Nothing is filtered here, so the size and order of the list show exactly what the link let
    // through.
    bool Take_Call(const Call_Record& record) override
    {
        calls.append(record);
        return true;
    }
    void Take_Line_Event(const Line_Event_Record& event) override { events.append(event); }

    QList<Call_Record> calls;
    QList<Line_Event_Record> events;
};

// Serial and number are padded with blanks to 16 and 25 characters, which is why the tests trim
// them before comparing. Port A and the date 05/17 are fixed; only the time can be chosen.
QString fixedRecord(const QString& serial, const QString& number, const QString& hour = QStringLiteral("09"),
                    const QString& minute = QStringLiteral("07"))
{
    return QStringLiteral("_PV:3_") + serial.leftJustified(16, u' ') + QStringLiteral("_A_05_17_") + hour
        + QStringLiteral("_") + minute + QStringLiteral("_") + number.leftJustified(25, u' ')
        + QStringLiteral("_");
}

// Pairs are separated by a lone CR, while a line on the wire ends in CR LF, so the link must not
// take the CR inside a record for a line end. The caller comes last: a record cut short would lose
// its number.
QString v4Call(const QString& number, const QString& callId, const QString& callee = QStringLiteral("DEV01"))
{
    return QStringList{QStringLiteral("version:'4'"), QStringLiteral("content:'callinfo'"),
                       QStringLiteral("callee:'") + callee + QStringLiteral("'"),
                       QStringLiteral("callid:'") + callId + QStringLiteral("'"),
                       QStringLiteral("port:'B'"), QStringLiteral("month:'05'"),
                       QStringLiteral("day:'17'"), QStringLiteral("hour:'10'"),
                       QStringLiteral("minute:'30'"), QStringLiteral("laststatus:'RING'"),
                       QStringLiteral("duration:'0'"),
                       QStringLiteral("caller:'") + number + QStringLiteral("'")}
        .join(u'\r');
}

// Same layout as a call, but found by its call id and without a number. Values are put between the
// quotes as they are, so a test can pass text that itself contains quotes.
QString v4Event(const QString& callId, const QString& event, int duration)
{
    return QStringList{QStringLiteral("version:'4'"), QStringLiteral("content:'lineevent'"),
                       QStringLiteral("callee:'DEV01'"),
                       QStringLiteral("callid:'") + callId + QStringLiteral("'"),
                       QStringLiteral("port:'B'"),
                       QStringLiteral("event:'") + event + QStringLiteral("'"),
                       QStringLiteral("duration:'") + QString::number(duration) + QStringLiteral("'")}
        .join(u'\r');
}

// Builds the bytes of several lines for one sendRaw call, which lets a test decide what arrives
// together.
QByteArray encodeLines(const QStringList& lines)
{
    QByteArray out;
    for (const QString& l : lines)
        out += Encode_Host_Text(l) + "\r\n";
    return out;
}

CallHostLink::Timing fastTiming()
{
    CallHostLink::Timing t;
    // ClosedForGoodDoesNotReconnect waits 500 ms for a reconnect that must not come; raising this
    // value near that would make its check empty.
    t.reconnectMs = 100;
    t.replyTimeoutMs = 60000; // the host answers; the silent case shortens it
    t.recordPauseMs = 5;
    t.newCallPauseMs = 5;
    return t;
}

// Trims, because numbers from fixed records arrive padded to 25 characters.
QStringList numbers(const QList<Call_Record>& calls)
{
    QStringList out;
    for (const Call_Record& c : calls)
        out << c.callerNumber.trimmed();
    return out;
}

// The trailing blank belongs to the request and is compared too. A drain asks for index 0 until
// the answer is empty, so n records cost n + 1 requests.
int killRequests(const TestCallerIdHost& host)
{
    return int(host.requests.count(QStringLiteral("KILL 0 ")));
}

// Waits until the link has ended its conversation with the host, a drain that a "NEWCALL="
// line queued included, instead of for a fixed time.
void settle(const CallHostLink& link)
{
    // ASSERT returns from this function only. On a timeout the failure is recorded, but the
    // calling test goes on.
    ASSERT_TRUE(waitUntil([&link] { return !link.isConversing(); }, 60000)) << "the link ending its drain";
}

class CallHostLinkTest : public testing::Test
{
protected:
    // Timing and logger are set before any test opens the port, so they already hold for the first
    // attempt.
    void SetUp() override
    {
        ASSERT_NE(host.port(), 0);
        link.setTiming(fastTiming());
        link.setLogger([this](const QString& text) { logged << text; });
    }
    // Connects and waits until the greeting and the first drain are over.
    void connectAndSettle()
    {
        link.OpenClientPort(QStringLiteral("127.0.0.1"), host.port());
        // An empty buffer shows that the host has given out its last record, not that the link has
        // dealt with the answer; the settle call after it covers that gap.
        ASSERT_TRUE(waitUntil([this] {
            return link.isConnected() && !host.requests.isEmpty()
                && host.requests.last() == u"KILL 0 " && host.buffer.isEmpty();
        }));
        settle(link);
    }

    TestCallerIdHost host;
    RecordingIntake intake;
    // Built with a reference to intake, so intake has to be declared above it. Members are
    // destroyed in reverse order, which ends the link before the intake it reports to.
    CallHostLink link{intake};
    QStringList logged;
};

} // namespace

TEST_F(CallHostLinkTest, GreetingThenStatusThenDrain)
{
    connectAndSettle();
    // The full list checks the order as well: no drain before the status is known, and a single
    // request because the buffer is empty.
    EXPECT_EQ(host.requests, (QStringList{"HALO", "STATUS", "KILL 0 "}));
    EXPECT_TRUE(link.isConnected());
    EXPECT_TRUE(link.isDevicePlugged());
    EXPECT_FALSE(link.isReconnectPending());
    EXPECT_TRUE(intake.calls.isEmpty());
}

TEST_F(CallHostLinkTest, StatusOtherThanPluggedMeansNotPlugged)
{
    // The lower-case text shows that the state is compared with case, and the empty one that a
    // missing state counts as not plugged.
    for (const QString& state : {QStringLiteral("[DEVICE UNPLUGGED]"), QString(),
                                 QStringLiteral("[device plugged]")}) {
        // A host, intake and link of its own for each state, so nothing carries over from the
        // previous round.
        TestCallerIdHost other;
        other.status = state;
        RecordingIntake in;
        CallHostLink l(in);
        l.setTiming(fastTiming());
        l.OpenClientPort(QStringLiteral("127.0.0.1"), other.port());
        ASSERT_TRUE(waitUntil([&] { return other.requests.contains(QStringLiteral("KILL 0 ")); }));
        settle(l);
        // Connected and plugged are separate: the link stays up and drains even when the device is
        // not there.
        EXPECT_TRUE(l.isConnected()) << state.toStdString();
        EXPECT_FALSE(l.isDevicePlugged()) << state.toStdString();
    }
}

TEST_F(CallHostLinkTest, DrainsBufferedRecordsOldestFirst)
{
    // Both record formats mixed in one buffer, with midnight as "00" and "00" and Turkish letters
    // in either format.
    host.buffer = {fixedRecord("TESTCALL", "2121111111"), v4Call("5322222222", "C-2"),
                   fixedRecord("ÇAĞRI", "2123333333", "00", "00"), v4Call("5324444444", "C-4", "İŞYERİ")};
    connectAndSettle();
    ASSERT_EQ(numbers(intake.calls),
              (QStringList{"2121111111", "5322222222", "2123333333", "5324444444"}));
    EXPECT_EQ(killRequests(host), 5); // four records and the empty answer
    EXPECT_TRUE(host.buffer.isEmpty());

    // Date and time stay two-digit text with their leading zeros.
    const Call_Record& fixed = intake.calls.at(0);
    EXPECT_EQ(fixed.deviceSerial.trimmed(), "TESTCALL");
    EXPECT_EQ(fixed.port, "A");
    EXPECT_EQ(fixed.month, "05");
    EXPECT_EQ(fixed.day, "17");
    EXPECT_EQ(fixed.hour, "09");
    EXPECT_EQ(fixed.minute, "07");
    EXPECT_EQ(intake.calls.at(1).uniqueCallId, "C-2");
    EXPECT_EQ(intake.calls.at(1).port, "B");
    // Windows-1254 on the wire, Turkish letters in the record.
    EXPECT_EQ(intake.calls.at(2).deviceSerial.trimmed(), QStringLiteral("ÇAĞRI"));
    EXPECT_EQ(intake.calls.at(2).hour, "00");
    EXPECT_EQ(intake.calls.at(3).deviceSerial, QStringLiteral("İŞYERİ"));
}

TEST_F(CallHostLinkTest, RecordsWithoutACallerAreNotHandedOn)
{
    // A caller without digits, plain text, and a prefix shifted by one underscore. Only the third
    // entry is a call.
    host.buffer = {fixedRecord("DEV", "PRIVATE"), QStringLiteral("not a record"),
                   v4Call("5321112233", "C-1"), QStringLiteral("__PV:3_misplaced")};
    connectAndSettle();
    EXPECT_EQ(numbers(intake.calls), QStringList{"5321112233"});
    EXPECT_EQ(killRequests(host), 5); // the drain goes on past records that are no calls
}

TEST_F(CallHostLinkTest, NewCallDuringADrainIsFetchedByThatDrain)
{
    host.buffer = {fixedRecord("D", "2120000001"), fixedRecord("D", "2120000002"),
                   fixedRecord("D", "2120000003")};
    int kills = 0;
    // The hook sees a request before the host answers it. Returning false leaves the usual answer
    // to the host; returning true means the hook has answered itself.
    host.onRequest = [&](const QString& request) {
        // At the second request the first record is already gone, so the buffer holds two; the new
        // one makes three and is announced as index 2. The announcement reaches the link ahead of
        // the answer it is waiting for.
        if (request == u"KILL 0 " && ++kills == 2) {
            // A call comes in while the client drains: buffered, announced, then the answer.
            host.buffer.append(fixedRecord("D", "2120000004"));
            host.sendLine(QStringLiteral("NEWCALL=[") + QString::number(host.buffer.size() - 1)
                          + QStringLiteral("]"));
        }
        return false;
    };
    connectAndSettle();
    EXPECT_EQ(numbers(intake.calls),
              (QStringList{"2120000001", "2120000002", "2120000003", "2120000004"}));
    EXPECT_EQ(killRequests(host), 5); // one drain: four records and the empty answer
}

TEST_F(CallHostLinkTest, NewCallRightAfterTheEmptyAnswerIsNotLost)
{
    host.buffer = {fixedRecord("D", "2120000001")};
    bool pushed = false;
    host.onRequest = [&](const QString& request) {
        // Fires once, on the first request that finds the buffer empty. The flag keeps the later
        // empty answer from announcing another call.
        if (request == u"KILL 0 " && host.buffer.isEmpty() && !pushed) {
            pushed = true;
            // The empty answer and the announcement of a new call in one write.
            host.sendRaw(encodeLines({TestCallerIdHost::killedLine(0, QStringLiteral("NO DATA/INVALID INDEX")),
                                      QStringLiteral("NEWCALL=[0]")}));
            host.buffer.append(fixedRecord("D", "2120000002"));
            return true;
        }
        return false;
    };
    link.OpenClientPort(QStringLiteral("127.0.0.1"), host.port());
    // connectAndSettle would not do here: its condition can already hold when the first record has
    // left the buffer, before the second call exists.
    ASSERT_TRUE(waitUntil([&] { return intake.calls.size() == 2 && host.buffer.isEmpty(); }));
    settle(link);
    EXPECT_EQ(numbers(intake.calls), (QStringList{"2120000001", "2120000002"}));
    // The first record, the empty answer with the announcement, the second record, and a last
    // empty answer.
    EXPECT_EQ(killRequests(host), 4);
}

TEST_F(CallHostLinkTest, NewCallWhileIdleStartsADrain)
{
    connectAndSettle();
    host.buffer = {v4Call("5320000001", "C-1"), v4Call("5320000002", "C-2")};
    // Index 1 is announced, but the drain starts at 0 and runs until empty, so both records come
    // and in order. With the request from connecting, that makes 1 + 3 = 4.
    host.sendLine(QStringLiteral("NEWCALL=[1]"));
    ASSERT_TRUE(waitUntil([&] { return intake.calls.size() == 2 && killRequests(host) == 4; }));
    settle(link);
    EXPECT_EQ(numbers(intake.calls), (QStringList{"5320000001", "5320000002"}));
    EXPECT_EQ(killRequests(host), 4);
}

TEST_F(CallHostLinkTest, PushedRecordLongerThan99CharactersArrivesWhole)
{
    connectAndSettle();
    // The long call id pushes the number, which stands last, towards the end; a line cut at 99
    // characters would arrive without it.
    const QString record = v4Call("5329876543", QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
    ASSERT_GT(record.size(), 99);
    host.sendLine(QStringLiteral("RPTCALL=[") + record + QStringLiteral("]"));
    ASSERT_TRUE(waitUntil([&] { return intake.calls.size() == 1; }));
    EXPECT_EQ(intake.calls.at(0).callerNumber, "5329876543"); // the last key of the record
    EXPECT_EQ(intake.calls.at(0).uniqueCallId, "{6F9619FF-8B86-D011-B42D-00C04FC964FF}");
    EXPECT_EQ(killRequests(host), 1); // nothing to fetch for a pushed record
}

TEST_F(CallHostLinkTest, LinesSplitOverWritesAndSeveralInOneWrite)
{
    connectAndSettle();
    // Cut after 40 characters, inside the record. The first write holds no line end, so the link
    // must keep the part until the rest arrives.
    host.sendLineSplit(QStringLiteral("RPTCALL=[") + v4Call("5321000001", "S-1") + QStringLiteral("]"), 40);
    ASSERT_TRUE(waitUntil([&] { return intake.calls.size() == 1; }));
    EXPECT_EQ(intake.calls.at(0).callerNumber, "5321000001");
    EXPECT_EQ(intake.calls.at(0).uniqueCallId, "S-1");

    // The CR LF itself split between two writes.
    const QString line = QStringLiteral("RPTCALL=[") + v4Call("5321000002", "S-2") + QStringLiteral("]");
    // The text is plain ASCII, one byte per character, so size() + 1 puts the CR in the first
    // write and the LF in the second.
    host.sendLineSplit(line, line.size() + 1);
    ASSERT_TRUE(waitUntil([&] { return intake.calls.size() == 2; }));
    EXPECT_EQ(intake.calls.at(1).uniqueCallId, "S-2");

    host.sendRaw(encodeLines({QStringLiteral("RPTCALL=[") + v4Call("5321000003", "S-3") + QStringLiteral("]"),
                              QStringLiteral("LINEEVENT=[") + v4Event("S-3", "ANSWER", 4) + QStringLiteral("]"),
                              QStringLiteral("RPTCALL=[") + fixedRecord("D", "2121000004") + QStringLiteral("]")}));
    ASSERT_TRUE(waitUntil([&] { return intake.calls.size() == 4 && intake.events.size() == 1; }));
    // The first two calls come from the split writes above. The event standing between the two
    // pushed calls must not disturb either of them.
    EXPECT_EQ(numbers(intake.calls).mid(2), (QStringList{"5321000003", "2121000004"}));
    EXPECT_EQ(intake.events.at(0).event, "ANSWER");
    EXPECT_EQ(intake.events.at(0).uniqueCallId, "S-3");
    EXPECT_EQ(intake.events.at(0).duration, 4);
}

TEST_F(CallHostLinkTest, GarbageIsIgnored)
{
    connectAndSettle();
    // Near misses of the protocol: a leading blank, a missing "=", a lower-case keyword, blank
    // lines, control bytes, and proper frames around text that is no record. The bare NEWCALL must
    // not start a drain, which the request count at the end checks.
    host.sendRaw(QByteArray("garbage\r\n HALO=leading blank\r\nDATA[1]\r\nQUERY[2]\r\n\x01\x02\xff\r\n"
                            "\r\n   \r\nrptcall=[x]\r\nLINEEVENT=[not a record]\r\nCOUNT=3\r\n"
                            "RPTCALL=[not a record either]\r\nNEWCALL\r\n"));
    // Lines are handled in order, so once this good record has arrived all the garbage before it
    // has been dealt with.
    host.sendLine(QStringLiteral("RPTCALL=[") + fixedRecord("D", "2125550000") + QStringLiteral("]"));
    ASSERT_TRUE(waitUntil([&] { return intake.calls.size() == 1; }));
    settle(link);
    EXPECT_EQ(numbers(intake.calls), QStringList{"2125550000"});
    EXPECT_TRUE(intake.events.isEmpty());
    EXPECT_TRUE(link.isConnected());
    EXPECT_EQ(killRequests(host), 1);
}

TEST_F(CallHostLinkTest, OversizeLineRefusedLoggedAndTheLinkGoesOn)
{
    // The good line below is 73 characters long, a record of 63 inside "RPTCALL=[" and "]", and
    // fits; the one with 1000 nines does not.
    link.setLineLimit(256);
    connectAndSettle();
    host.sendLine(QStringLiteral("RPTCALL=[") + QString(1000, u'9') + QStringLiteral("]"));
    host.sendLine(QStringLiteral("RPTCALL=[") + fixedRecord("D", "2126660000") + QStringLiteral("]"));
    ASSERT_TRUE(waitUntil([&] { return intake.calls.size() == 1; }));
    EXPECT_EQ(numbers(intake.calls), QStringList{"2126660000"});
    EXPECT_EQ(link.refusedLines(), 1);
    // One entry for the whole line, however many pieces it arrived in.
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.at(0).contains(QStringLiteral("refused")));
    EXPECT_TRUE(link.isConnected());
}

TEST_F(CallHostLinkTest, HostClosingTheLinkThenReconnect)
{
    host.buffer = {fixedRecord("D", "2120000001")};
    connectAndSettle();
    QList<std::pair<bool, bool>> states;
    // Connected after the first link is up, so the list starts with the change caused by closing.
    QObject::connect(&link, &CallHostLink::linkStateChanged,
                     [&](bool up, bool plugged) { states.append({up, plugged}); });
    host.closeClient();
    ASSERT_TRUE(waitUntil([&] { return !link.isConnected(); }));
    EXPECT_FALSE(link.isDevicePlugged());
    EXPECT_TRUE(link.isReconnectPending());
    ASSERT_FALSE(states.isEmpty());
    // Down and unplugged are reported in one signal; nobody gets to see a plugged device on a dead
    // link.
    EXPECT_EQ(states.at(0), std::make_pair(false, false));

    // Buffered while the link was down; fetched after the reconnect.
    host.buffer = {fixedRecord("D", "2120000002")};
    ASSERT_TRUE(waitUntil([&] { return host.connections() == 2 && link.isConnected() && intake.calls.size() == 2; }));
    settle(link);
    EXPECT_FALSE(link.isReconnectPending());
    EXPECT_TRUE(link.isDevicePlugged());
    // The first connection made four requests: greeting, status, one record and the empty answer.
    // The rest belongs to the second, which runs the whole opening again.
    EXPECT_EQ(host.requests.mid(4), (QStringList{"HALO", "STATUS", "KILL 0 ", "KILL 0 "}));
    EXPECT_EQ(numbers(intake.calls), (QStringList{"2120000001", "2120000002"}));
}

TEST_F(CallHostLinkTest, NoHostListeningThenItComes)
{
    // Stopped before the link opens, so that its very first attempt is refused.
    host.stopListening();
    link.OpenClientPort(QStringLiteral("127.0.0.1"), host.port());
    // The refused attempt has put the timer on: nothing was logged for it.
    ASSERT_TRUE(waitUntil([&] { return link.isReconnectPending(); }));
    EXPECT_FALSE(link.isConnected());
    // The link was told its port once, so the host has to come back where the link keeps trying.
    ASSERT_TRUE(host.listenAgain());
    ASSERT_TRUE(waitUntil([&] { return link.isConnected() && host.requests.contains(QStringLiteral("KILL 0 ")); }));
    EXPECT_TRUE(logged.isEmpty()); // failed connections show and log nothing
}

TEST_F(CallHostLinkTest, ReplyThatNeverComesClosesTheLinkAndTheTimerTakesOver)
{
    CallHostLink::Timing t = fastTiming();
    // Shortened from 60000, so that the missing answer is noticed within the test.
    t.replyTimeoutMs = 200;
    link.setTiming(t);
    host.silentFor = {QStringLiteral("STATUS")};
    link.OpenClientPort(QStringLiteral("127.0.0.1"), host.port());
    // At least two, not exactly two: as long as the host stays silent, each new connection can end
    // in the same timeout.
    ASSERT_TRUE(waitUntil([&] { return host.connections() >= 2; }));
    EXPECT_FALSE(host.requests.contains(QStringLiteral("KILL 0 "))); // no request before the reply
    ASSERT_FALSE(logged.isEmpty());
    // The log entry names the request that went unanswered.
    EXPECT_TRUE(logged.at(0).contains(QStringLiteral("STATUS")));

    // Once the host answers again the link comes up for good.
    host.silentFor.clear();
    ASSERT_TRUE(waitUntil([&] { return link.isConnected() && host.requests.contains(QStringLiteral("KILL 0 ")); }));
}

TEST_F(CallHostLinkTest, RepliesAreMatchedByPrefix)
{
    // Another line before the real answer does not count as the answer.
    host.onRequest = [&](const QString& request) {
        // "HALO=late" is a proper reply, but to the question before. Taking it as the answer would
        // leave the device state wrong.
        if (request == u"STATUS") {
            host.sendLine(QStringLiteral("HALO=late"));
            host.sendLine(QStringLiteral("DATA[x]"));
            host.sendLine(QStringLiteral("STATUS=[DEVICE PLUGGED]"));
            return true;
        }
        // The current request is already last in host.requests, so everything before it is
        // searched: the condition holds for the first drain request only. The second goes to the
        // host, whose buffer is empty, and ends the drain.
        if (request == u"KILL 0 " && !host.requests.mid(0, host.requests.size() - 1).contains(request)) {
            host.sendLine(QStringLiteral("COUNT=1"));
            host.sendLine(TestCallerIdHost::killedLine(0, fixedRecord("D", "2127770000")));
            return true;
        }
        return false;
    };
    connectAndSettle();
    EXPECT_TRUE(link.isDevicePlugged());
    EXPECT_EQ(numbers(intake.calls), QStringList{"2127770000"});
    EXPECT_EQ(host.requests, (QStringList{"HALO", "STATUS", "KILL 0 ", "KILL 0 "}));
}

TEST_F(CallHostLinkTest, ClosedForGoodDoesNotReconnect)
{
    connectAndSettle();
    link.closeLink();
    EXPECT_FALSE(link.isConnected());
    EXPECT_FALSE(link.isReconnectPending());
    // The condition never holds, so this runs the full 500 ms while the reconnect interval is 100
    // ms. The result is of no interest, only the time passed.
    waitUntil([] { return false; }, 500); // several reconnect intervals
    EXPECT_EQ(host.connections(), 1);
    EXPECT_FALSE(link.isConnected());
}

// The link with calls stored in the database: line events reach the stored call, and what the
// network sends stays data.
class CallHostLinkStoreTest : public NewDatabaseTest
{
};

TEST_P(CallHostLinkStoreTest, LineEventUpdatesTheStoredCall)
{
    TestCallerIdHost host;
    // The day matches the 05/17 in the test records, which carry no year.
    StoringIntake intake(db(), QDate(2026, 5, 17));
    CallHostLink link(intake);
    link.setTiming(fastTiming());
    host.buffer = {v4Call("5321234567", "C-1"), v4Call("5327654321", "C-2")};
    link.OpenClientPort(QStringLiteral("127.0.0.1"), host.port());
    ASSERT_TRUE(waitUntil([&] { return host.buffer.isEmpty() && killRequests(host) == 3; }));
    // Both calls must be stored before the events go out, because an event updates a row that is
    // already there.
    ASSERT_TRUE(waitUntil([&] { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM CALLS")).toInt() == 2; }));

    host.sendLine(QStringLiteral("LINEEVENT=[") + v4Event("C-2", "ANSWER", 3) + QStringLiteral("]"));
    host.sendLine(QStringLiteral("LINEEVENT=[") + v4Event("C-2", "BYE", 125) + QStringLiteral("]"));
    ASSERT_TRUE(waitUntil([&] { return intake.changed == 2; }));
    QSqlQuery q = db().query(QStringLiteral("SELECT CAL_Unique_Id, CAL_Last_Event, CAL_Duration FROM CALLS "
                                            "ORDER BY CAL_Sequence"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "C-1");
    // The neighbouring call keeps its state, so the update went by call id and not to all rows.
    EXPECT_EQ(q.value(1).toString(), "RING");
    EXPECT_EQ(q.value(2).toInt(), 0);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "C-2");
    EXPECT_EQ(q.value(1).toString(), "BYE");
    EXPECT_EQ(q.value(2).toInt(), 125);
    // 125 seconds are 2 minutes and 5 seconds.
    EXPECT_EQ(CallLineEvents::Status_Text(q.value(1).toString(), q.value(2).toInt()),
              QStringLiteral("TAMAMLANDI (02:05)"));
}

TEST_P(CallHostLinkStoreTest, NetworkTextStaysData)
{
    TestCallerIdHost host;
    StoringIntake intake(db(), QDate(2026, 5, 17));
    CallHostLink link(intake);
    link.setTiming(fastTiming());
    // A quote and a second statement inside the number. The column has to give back exactly this
    // text, which works only if it was stored as a value.
    const QString evilNumber = QStringLiteral("5321'); DELETE FROM CALLS; --");
    host.buffer = {v4Call(evilNumber, "C-1"), v4Call("5320000002", "C-2")};
    link.OpenClientPort(QStringLiteral("127.0.0.1"), host.port());
    ASSERT_TRUE(waitUntil([&] { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM CALLS")).toInt() == 2; }));

    // A call id that would match every row, an event word that would run a second statement.
    for (const QString& record : {v4Event("x' OR '1'='1", "BYE", 9),
                                  v4Event("C-1", "BYE'; DELETE FROM CALLS; --", 9),
                                  v4Event("C-1", "HANGUP", 9), v4Event("", "BYE", 9)})
        host.sendLine(QStringLiteral("LINEEVENT=[") + record + QStringLiteral("]"));
    // The one valid event comes last. Events are handled in order, so when it has been counted the
    // four before it are done as well.
    host.sendLine(QStringLiteral("LINEEVENT=[") + v4Event("C-2", "REJECT", 1) + QStringLiteral("]"));
    ASSERT_TRUE(waitUntil([&] { return intake.changed == 1; }));
    settle(link);
    // Checked again after settling: an unknown id, two unknown event words and an empty id must
    // not have added to the count.
    EXPECT_EQ(intake.changed, 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM CALLS")).toInt(), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CAL_Telekom_ID FROM CALLS WHERE CAL_Sequence = 1")).toString(),
              evilNumber);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CAL_Last_Event FROM CALLS WHERE CAL_Sequence = 1")).toString(),
              "RING");
    // The valid event reached its own row, while call 1 above still reads RING.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CAL_Last_Event FROM CALLS WHERE CAL_Sequence = 2")).toString(),
              "REJECT");
}

ORDOLIN_ENGINE_TESTS(CallHostLinkStoreTest);

TEST(CallStatusText, EventWords)
{
    struct Case {
        const char* event;
        int duration;
        QString text;
    };
    // The duration shows for BYE only. Minutes do not roll over into hours, so 6000 seconds read
    // 100:00. Words are compared with case, and an unknown or empty one gives an empty text.
    const Case cases[] = {
        {"RING", 0, QStringLiteral("ÇALIYOR")},
        {"ANSWER", 7, QStringLiteral("CEVAPLANDI")},
        {"BYE", 125, QStringLiteral("TAMAMLANDI (02:05)")},
        {"BYE", 0, QStringLiteral("TAMAMLANDI (00:00)")},
        {"BYE", 6000, QStringLiteral("TAMAMLANDI (100:00)")},
        {"REJECT", 0, QStringLiteral("CEVAPSIZ")},
        {"CANCEL", 0, QStringLiteral("CEVAPSIZ")},
        {"", 0, QString()},
        {"bye", 5, QString()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CallLineEvents::Status_Text(QString::fromUtf8(c.event), c.duration), c.text) << c.event;
}
