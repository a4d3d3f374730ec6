// The call bar's caller-ID connector against a caller-ID host on 127.0.0.1.
#include "HRConnector.h"
#include "ModuleHRTest.h"
#include "TestCallerIdHost.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// One CallArrived signal, kept by value. The quint8 time fields are widened to int so they compare
// and print as numbers, and the member order must match the braced list appended in Events.
struct Arrived {
    QString port;
    int month, day, hour, minute;
    QString number, serial;
};

// Keeps every event the connector raised.
struct Events {
    // The lambdas hold this, so the object has to stay where it was built. It must exist before
    // Connect is called, or early signals go uncounted.
    explicit Events(HRConnector& c)
    {
        QObject::connect(&c, &HRConnector::CallArrived,
                         [this](const QString& port, quint8 mo, quint8 d, quint8 h, quint8 mi,
                                const QString& number, const QString& serial) {
                             calls.append({port, mo, d, h, mi, number, serial});
                         });
        QObject::connect(&c, &HRConnector::Connected, [this] { ++connected; });
        QObject::connect(&c, &HRConnector::Disconnected, [this] { ++disconnected; });
        QObject::connect(&c, &HRConnector::ConnectionError, [this](qint16, const QString&) { ++errors; });
        QObject::connect(&c, &HRConnector::DevicePluggedIn, [this] { ++pluggedIn; });
        QObject::connect(&c, &HRConnector::DeviceUnplugged, [this] { ++unplugged; });
    }
    QList<Arrived> calls;
    int connected = 0, disconnected = 0, errors = 0, pluggedIn = 0, unplugged = 0;
};

// Shortens the retry and fetch pauses to a few milliseconds. Tests that want the greeting to time
// out pass their own greetingMs, such as 50.
HRConnector::Timing fast(int greetingMs = 60000)
{
    HRConnector::Timing t;
    t.greetingMs = greetingMs; // a minute: never runs out on a slow machine while the host answers
    t.reconnectMs = 20;
    t.firstFetchMs = 5;
    t.fetchPauseMs = 5;
    return t;
}

// The record is read by position: the serial is padded to 16 characters and the number to 25.
// Month and minute are pasted in unchecked so a test can send bad ones, but they must stay two
// characters wide or the later fields would shift.
QString fixedRecord(const QString& month = QStringLiteral("05"), const QString& minute = QStringLiteral("07"))
{
    return QStringLiteral("_PV:3_") + QStringLiteral("SERIAL01").leftJustified(16, u' ') + QStringLiteral("_A_")
        + month + QStringLiteral("_17_09_") + minute + QStringLiteral("_")
        + QStringLiteral("05321234567").leftJustified(25, u' ') + QStringLiteral("_");
}

// Fields are separated by a lone CR inside the brackets of one RPTCALL line, so a CR without LF
// must not end a line. The caller field carries spaces outside its quotes, which must not reach
// the reported number.
QString v4Record(const QString& number, const QString& hour = QStringLiteral("10"))
{
    return QStringList{QStringLiteral("version:'4'"), QStringLiteral("content:'callinfo'"),
                       QStringLiteral("callee:'DEV01'"), QStringLiteral("port:'B'"),
                       QStringLiteral("month:'12'"), QStringLiteral("day:'3'"),
                       QStringLiteral("hour:'") + hour + QStringLiteral("'"), QStringLiteral("minute:'30'"),
                       QStringLiteral(" caller:'") + number + QStringLiteral("' ")}
        .join(u'\r');
}

// Matches whole requests only: "KILL 1" does not count a "KILL 12".
int countOf(const QStringList& requests, const QString& word)
{
    return int(requests.count(word));
}

// A connector linked to the host, its first fetch answered.
struct Linked {
    // Members are built in this order and destroyed in reverse, so the host is there before the
    // connector and is still there when the connector goes.
    TestCallerIdHost host;
    HRConnector connector;
    // Hooked up by the member initializer, which runs before the constructor body calls Connect,
    // so no signal of the first link is missed.
    Events events{connector};
    explicit Linked(int greetingMs = 60000)
    {
        // Set before Connect so that the first attempt already runs on the short pauses.
        connector.setTiming(fast(greetingMs));
        connector.Connect(QStringLiteral("127.0.0.1"), host.port());
    }
    // Status 1 alone is not enough, because the first COUNT follows only after firstFetchMs.
    // Waiting for both gives the tests a known start: HALO, STATUS and COUNT have been sent.
    bool linkUp()
    {
        return waitUntil([this] { return connector.ConnectionStatus() == 1 && host.requests.contains(QStringLiteral("COUNT")); });
    }
    QTcpSocket* socket() { return connector.findChild<QTcpSocket*>(); }
};

} // namespace

TEST(HRConnector, GreetingLinksAndShowsTheGoodIcon)
{
    Linked l;
    ASSERT_TRUE(l.linkUp());
    // Only the first two requests are compared, since linkUp has already let a COUNT follow them.
    EXPECT_EQ(l.host.requests.mid(0, 2), (QStringList{QStringLiteral("HALO"), QStringLiteral("STATUS")}));
    EXPECT_EQ(l.events.connected, 1);
    EXPECT_TRUE(l.connector.DevicePlugged());
    EXPECT_EQ(l.events.pluggedIn, 1);
    EXPECT_EQ(l.connector.iconShown(), HRConnector::Icon::Good);
    // A healthy link does not blink.
    l.connector.TimedOperations();
    EXPECT_EQ(l.connector.iconShown(), HRConnector::Icon::Good);
}

TEST(HRConnector, UnpluggedDeviceBlinksTheBadIcon)
{
    TestCallerIdHost host;
    host.status = QStringLiteral("[DEVICE UNPLUGGED]");
    HRConnector c;
    Events e(c);
    c.setTiming(fast());
    c.Connect(QStringLiteral("127.0.0.1"), host.port());
    // The link counts as up although the device is unplugged: link state and device state are
    // separate.
    ASSERT_TRUE(waitUntil([&] { return c.ConnectionStatus() == 1; }));
    EXPECT_FALSE(c.DevicePlugged());
    EXPECT_EQ(e.unplugged, 1);
    EXPECT_EQ(e.pluggedIn, 0);
    c.TimedOperations(); // odd tick: nothing drawn
    EXPECT_EQ(c.iconShown(), HRConnector::Icon::None);
    c.TimedOperations();
    EXPECT_EQ(c.iconShown(), HRConnector::Icon::Bad);

    // The state follows every later STATUS line; text after the state is allowed.
    host.sendLine(QStringLiteral("STATUS=[DEVICE PLUGGED] 2"));
    ASSERT_TRUE(waitUntil([&] { return c.DevicePlugged(); }));
    EXPECT_EQ(e.pluggedIn, 1);
    // No tick is run between the STATUS line and this check, so the good icon does not wait for
    // the next blink.
    EXPECT_EQ(c.iconShown(), HRConnector::Icon::Good);
}

TEST(HRConnector, GreetingWithoutStatusDisconnectsOnceThenReconnects)
{
    TestCallerIdHost host;
    host.silentFor << QStringLiteral("STATUS");
    HRConnector c;
    Events e(c);
    // The -1 marks that no second HALO was seen, which cannot be mistaken for a real count.
    int disconnectsAtSecondHalo = -1, halos = 0;
    host.onRequest = [&](const QString& r) {
        // The short circuit keeps halos from counting other requests. The disconnect count is
        // taken at the very moment of the second HALO, because further failed attempts could raise
        // it before the wait below returns.
        if (r == u"HALO" && ++halos == 2)
            disconnectsAtSecondHalo = e.disconnected;
        return false;
    };
    // The greeting gives up after 50 ms and the retry waits 20 ms more, so the second HALO comes
    // about 70 ms after the first.
    c.setTiming(fast(50));
    c.Connect(QStringLiteral("127.0.0.1"), host.port());
    ASSERT_TRUE(waitUntil([&] { return halos >= 2; }));
    EXPECT_EQ(disconnectsAtSecondHalo, 1);
    // An open socket is not yet a connection to the user: Connected needs the STATUS answer.
    EXPECT_EQ(e.connected, 0);
    // At least two, not exactly two, as another attempt may start before this line is reached.
    EXPECT_GE(host.connections(), 2);
    EXPECT_NE(c.ConnectionStatus(), 1);
}

TEST(HRConnector, FetchCycleDrainsTheBufferThenStops)
{
    struct Case {
        int buffered;
    };
    // With 0 records the cycle is a single COUNT. With 5 it is COUNT and KILL 0 five times, then a
    // sixth COUNT that is answered with 0.
    for (const Case k : {Case{0}, Case{5}}) {
        SCOPED_TRACE(k.buffered);
        TestCallerIdHost host;
        for (int i = 0; i < k.buffered; ++i)
            host.buffer.append(fixedRecord());
        HRConnector c;
        Events e(c);
        c.setTiming(fast());
        c.Connect(QStringLiteral("127.0.0.1"), host.port());
        ASSERT_TRUE(waitUntil([&] { return e.calls.size() == k.buffered && countOf(host.requests, QStringLiteral("COUNT")) == k.buffered + 1; }));
        // Each record is fetched with the same index 0, so five records give five equal requests.
        EXPECT_EQ(countOf(host.requests, QStringLiteral("KILL 0")), k.buffered);
        EXPECT_EQ(c.CallCountInQueue(), k.buffered);
        // Every "KILL 0" follows a "COUNT".
        for (qsizetype i = 0; i < host.requests.size(); ++i) {
            if (host.requests.at(i) == u"KILL 0") {
                // The index i - 1 stays in range because request 0 is HALO.
                EXPECT_EQ(host.requests.at(i - 1), u"COUNT");
            }
        }
        // A count of 0 ends the cycle: the next request is the answer to a pushed call.
        host.sendLine(QStringLiteral("NEWCALL=[12]"));
        ASSERT_TRUE(waitUntil([&] { return host.requests.contains(QStringLiteral("KILL 12")); }));
        // Had the cycle gone on, a COUNT could stand here instead of the answer to the pushed
        // call.
        EXPECT_EQ(host.requests.last(), u"KILL 12");
        EXPECT_EQ(countOf(host.requests, QStringLiteral("COUNT")), k.buffered + 1);
    }
}

TEST(HRConnector, BothRecordFormsRaiseOneCallEach)
{
    Linked l;
    ASSERT_TRUE(l.linkUp());
    l.host.sendLine(TestCallerIdHost::killedLine(0, fixedRecord()));
    l.host.sendLine(QStringLiteral("RPTCALL=[") + v4Record(QStringLiteral("02161234567")) + QStringLiteral("]"));
    ASSERT_TRUE(waitUntil([&] { return l.events.calls.size() == 2; }));
    // These are references into the list, so they are used up before the event loop runs again: an
    // appended call could move the elements.
    const Arrived& f = l.events.calls.at(0);
    EXPECT_EQ(f.port, u"A");
    EXPECT_EQ((QList<int>{f.month, f.day, f.hour, f.minute}), (QList<int>{5, 17, 9, 7}));
    // The fixed form keeps its padding in number and serial, while version 4 below yields the bare
    // text.
    EXPECT_EQ(f.number, QStringLiteral("05321234567").leftJustified(25, u' '));
    EXPECT_EQ(f.serial, QStringLiteral("SERIAL01").leftJustified(16, u' '));
    const Arrived& v = l.events.calls.at(1);
    EXPECT_EQ(v.port, u"B");
    EXPECT_EQ((QList<int>{v.month, v.day, v.hour, v.minute}), (QList<int>{12, 3, 10, 30}));
    EXPECT_EQ(v.number, u"02161234567");
    EXPECT_EQ(v.serial, u"DEV01");
    // The empty buffer's answer and lines that are no record raise nothing.
    l.host.sendLine(TestCallerIdHost::killedLine(0, QStringLiteral("NO DATA/INVALID INDEX")));
    l.host.sendLine(QStringLiteral("RPTCALL=[hello]"));
    // Lines are handled in order, so once KILL 3 arrives the two lines before it have been dealt
    // with. Without this marker the count of 2 would prove nothing, as it could be read too early.
    l.host.sendLine(QStringLiteral("NEWCALL=[3]"));
    ASSERT_TRUE(waitUntil([&] { return l.host.requests.contains(QStringLiteral("KILL 3")); }));
    EXPECT_EQ(l.events.calls.size(), 2);
}

TEST(HRConnector, TimeFieldsThatAreNoByteRaiseNoCall)
{
    struct Case {
        const char* month;
        const char* minute;
        bool call;
    };
    // The limit is a byte, not a calendar: "00" for month and minute passes. Signs, blanks and
    // letters are refused even where a lenient conversion might take part of the text.
    const Case cases[] = {
        {"05", "07", true}, {"00", "00", true}, {"1x", "07", false}, {"05", "-1", false},
        {"  ", "07", false}, {"05", "++", false},
    };
    Linked l;
    ASSERT_TRUE(l.linkUp());
    int expected = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.month + std::string("/") + k.minute);
        l.host.sendLine(QStringLiteral("RPTCALL=[") + fixedRecord(QString::fromLatin1(k.month), QString::fromLatin1(k.minute)) + QStringLiteral("]"));
        l.host.sendLine(QStringLiteral("NEWCALL=[9]"));
        // KILL 9 is sent again for each case, so the wait is for one more than before; a plain
        // contains would be true at once from the second case on.
        const int kills = countOf(l.host.requests, QStringLiteral("KILL 9"));
        ASSERT_TRUE(waitUntil([&] { return countOf(l.host.requests, QStringLiteral("KILL 9")) == kills + 1; }));
        // Running total over both loops: 1, 2, 2, 2, 2, 2 for the fixed records, then 3 and 3 for
        // version 4.
        expected += k.call ? 1 : 0;
        EXPECT_EQ(l.events.calls.size(), expected);
    }
    // Version 4 sends numbers of any width: 255 is a byte, 256 is not.
    for (const auto& [hour, call] : {std::pair{QStringLiteral("255"), true}, std::pair{QStringLiteral("256"), false}}) {
        l.host.sendLine(QStringLiteral("RPTCALL=[") + v4Record(QStringLiteral("0212"), hour) + QStringLiteral("]"));
        l.host.sendLine(QStringLiteral("NEWCALL=[8]"));
        const int kills = countOf(l.host.requests, QStringLiteral("KILL 8"));
        ASSERT_TRUE(waitUntil([&] { return countOf(l.host.requests, QStringLiteral("KILL 8")) == kills + 1; }));
        expected += call ? 1 : 0;
        EXPECT_EQ(l.events.calls.size(), expected);
    }
    // The 256 was dropped, not cut to a byte, which would have shown here as hour 0.
    EXPECT_EQ(l.events.calls.last().hour, 255);
}

TEST(HRConnector, RecordOverThreeWritesIsOneCall)
{
    Linked l;
    ASSERT_TRUE(l.linkUp());
    int reads = 0;
    QObject::connect(l.socket(), &QTcpSocket::readyRead, [&reads] { ++reads; });
    const QByteArray bytes = CallerIdProtocol::Encode_Host_Text(TestCallerIdHost::killedLine(0, fixedRecord())) + "\r\n";
    // For a 90-byte line the parts are 30, 59 and 1 bytes, the last being the LF alone.
    const qsizetype third = bytes.size() / 3;
    // Each part is read before the next goes out; the second cut falls inside the CR LF.
    const QList<QByteArray> parts{bytes.left(third), bytes.mid(third, bytes.size() - 1 - third), bytes.right(1)};
    for (const QByteArray& part : parts) {
        const int before = reads;
        l.host.sendRaw(part);
        // Without this wait TCP could join the parts into one read and the test would no longer
        // cover split lines.
        ASSERT_TRUE(waitUntil([&] { return reads > before; }));
    }
    ASSERT_TRUE(waitUntil([&] { return !l.events.calls.isEmpty(); }));
    ASSERT_EQ(l.events.calls.size(), 1);
    EXPECT_EQ(l.events.calls.at(0).number, QStringLiteral("05321234567").leftJustified(25, u' '));
}

TEST(HRConnector, TwoLinesInOneBlockAreBothHandled)
{
    Linked l;
    ASSERT_TRUE(l.linkUp());
    l.host.sendRaw(CallerIdProtocol::Encode_Host_Text(QStringLiteral("NEWCALL=[4]\r\nNEWCALL=[5]\r\n")));
    // KILL 5 answers the second line, so the answer to the first must be there by then.
    ASSERT_TRUE(waitUntil([&] { return l.host.requests.contains(QStringLiteral("KILL 5")); }));
    EXPECT_TRUE(l.host.requests.contains(QStringLiteral("KILL 4")));
}

TEST(HRConnector, QueueCountStopsAt2047WhileCallsGoOn)
{
    Linked l;
    ASSERT_TRUE(l.linkUp());
    QByteArray block;
    const QString line = QStringLiteral("RPTCALL=[") + fixedRecord() + QStringLiteral("]");
    // Two more than the limit of 2047, so the counter has to hold still while calls are still
    // raised.
    for (int i = 0; i < 2049; ++i)
        block += CallerIdProtocol::Encode_Host_Text(line) + "\r\n";
    l.host.sendRaw(block);
    ASSERT_TRUE(waitUntil([&] { return l.events.calls.size() == 2049; }));
    EXPECT_EQ(l.connector.CallCountInQueue(), 2047);
}

TEST(HRConnector, QuietLinkAsksCountAfter600Ticks)
{
    Linked l;
    ASSERT_TRUE(l.linkUp());
    // The three requests are HALO, STATUS and COUNT; the empty buffer ends the cycle there, so
    // later COUNTs come from the ticks.
    ASSERT_TRUE(waitUntil([&] { return countOf(l.host.requests, QStringLiteral("COUNT")) == 1 && l.host.requests.size() == 3; }));
    // One tick short of the 600 that trigger a COUNT.
    for (int i = 0; i < 599; ++i)
        l.connector.TimedOperations();
    // Data from the host restarts the count; the answer marks where the requests stand.
    l.host.sendLine(QStringLiteral("NEWCALL=[1]"));
    ASSERT_TRUE(waitUntil([&] { return l.host.requests.contains(QStringLiteral("KILL 1")); }));
    EXPECT_EQ(countOf(l.host.requests, QStringLiteral("COUNT")), 1);
    for (int i = 0; i < 599; ++i)
        l.connector.TimedOperations();
    // The 600th tick since the host last sent data.
    l.connector.TimedOperations();
    ASSERT_TRUE(waitUntil([&] { return countOf(l.host.requests, QStringLiteral("COUNT")) == 2; }));
    // The answer to this line comes after anything the tick caused, so it shows that just one
    // COUNT was sent.
    l.host.sendLine(QStringLiteral("NEWCALL=[2]"));
    ASSERT_TRUE(waitUntil([&] { return l.host.requests.contains(QStringLiteral("KILL 2")); }));
    EXPECT_EQ(countOf(l.host.requests, QStringLiteral("COUNT")), 2);
}

TEST(HRConnector, HostCloseReconnects)
{
    Linked l;
    ASSERT_TRUE(l.linkUp());
    l.host.closeClient();
    ASSERT_TRUE(waitUntil([&] { return l.events.connected == 2; }));
    EXPECT_EQ(l.events.disconnected, 1);
    // QTcpSocket reports a close by the other side as an error too, but the connector must pass it
    // on as a disconnect only.
    EXPECT_EQ(l.events.errors, 0);
    EXPECT_EQ(l.host.connections(), 2);
    EXPECT_EQ(l.connector.ConnectionStatus(), 1);
}

TEST(HRConnector, RefusedConnectionRetriesUntilTheHostListens)
{
    TestCallerIdHost host;
    host.stopListening();
    HRConnector c;
    Events e(c);
    c.setTiming(fast());
    c.Connect(QStringLiteral("127.0.0.1"), host.port());
    // A second error means that at least one retry took place.
    ASSERT_TRUE(waitUntil([&] { return e.errors >= 2; }));
    // A failed attempt leaves -1, unlike the 0 after DisConnect.
    EXPECT_EQ(c.ConnectionStatus(), -1);
    EXPECT_NE(c.iconShown(), HRConnector::Icon::Good);
    ASSERT_TRUE(host.listenAgain());
    ASSERT_TRUE(waitUntil([&] { return c.ConnectionStatus() == 1; }));
    EXPECT_EQ(e.connected, 1);
}

TEST(HRConnector, DisConnectClosesForGood)
{
    Linked l;
    ASSERT_TRUE(l.linkUp());
    l.connector.DisConnect();
    // Checked without running the event loop: Disconnected is raised before DisConnect returns.
    EXPECT_EQ(l.events.disconnected, 1);
    EXPECT_EQ(l.connector.ConnectionStatus(), 0);
    EXPECT_FALSE(l.connector.DevicePlugged());
    // The host learns of the close only when events are processed, hence a wait here.
    ASSERT_TRUE(waitUntil([&] { return !l.host.clientConnected(); }));
    // Connect works again afterwards.
    l.connector.Connect(QStringLiteral("127.0.0.1"), l.host.port());
    ASSERT_TRUE(waitUntil([&] { return l.events.connected == 2; }));
    // The first link and this one; a retry after DisConnect would make it more.
    EXPECT_EQ(l.host.connections(), 2);
}

TEST(ModuleHRTest, FindsAndEndsOnlyProcessesOfExactlyThatName)
{
    const QString sleepBinary = QStandardPaths::findExecutable(QStringLiteral("sleep"));
    ASSERT_FALSE(sleepBinary.isEmpty());
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A copy of sleep under this name gives a harmless process that the name search can find. The
    // test needs a machine where no other HOSTREL.EXE is running, or the counts below are off.
    const QString host = dir.filePath(QStringLiteral("HOSTREL.EXE"));
    ASSERT_TRUE(QFile::copy(sleepBinary, host));
    QFile::setPermissions(host, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcess p;
    // Sleeps for 600 seconds, far beyond the test, so it ends by being killed and not by itself.
    p.start(host, {QStringLiteral("600")});
    ASSERT_TRUE(p.waitForStarted());
    EXPECT_TRUE(ModuleHRTest::Is_Host_Running());
    // An empty name must match nothing, not every process.
    EXPECT_EQ(ModuleHRTest::Kill_Process(QString()), 0);
    EXPECT_EQ(ModuleHRTest::Kill_Process(QStringLiteral("REL.EXE")), 0);  // a suffix is not the name
    // The comparison is case-sensitive.
    EXPECT_EQ(ModuleHRTest::Kill_Process(QStringLiteral("hostrel.exe")), 0);
    EXPECT_EQ(p.state(), QProcess::Running);
    EXPECT_EQ(ModuleHRTest::Kill_Process(QStringLiteral("HOSTREL.EXE")), 1);
    // On Unix an ended child stays in the process table until its parent collects it, so this
    // comes before asking whether the host still runs.
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_FALSE(ModuleHRTest::Is_Host_Running());
}
