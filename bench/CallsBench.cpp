// The drain of the caller-ID host's buffer: 50 buffered calls fetched one "KILL 0 " at a time
// by the host link (framing, prefix matching, record parsing, hand-over to an intake that keeps
// nothing), against a bare client that only sends "KILL 0 " for every reply line until the
// empty answer. Both talk to a host on 127.0.0.1 in the same thread; rounds interleave.
//
// The link pauses 0.25 s after every fetched record (the host's pace it was built for); the
// comparison runs without that pause, and a few rounds with it show the floor it sets
// (50 x 0.25 s = 12.5 s). Run from the release build:  bench_calls [rounds]

#include "BareCallerIdClient.h"
#include "CallHostLink.h"
#include "Interleaved.h"
#include "TestCallerIdHost.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdio>

namespace {

constexpr int kCalls = 50;

class CountingIntake : public CallIntake
{
public:
    bool Take_Call(const CallerIdProtocol::Call_Record& r) override
    {
        calls += r.callerNumber.isEmpty() ? 0 : 1;
        return false;
    }
    void Take_Line_Event(const CallerIdProtocol::Line_Event_Record&) override {}
    int calls = 0;
};

QList<QString> records()
{
    QList<QString> out;
    for (int i = 0; i < kCalls; ++i) {
        const QString number = QStringLiteral("53212%1").arg(i, 5, 10, QLatin1Char('0'));
        if (i % 2)
            out << QStringLiteral("_PV:3_TESTCALL        _A_05_17_09_07_") + number.leftJustified(25, u' ')
                    + QStringLiteral("_");
        else
            out << QStringList{QStringLiteral("version:'4'"), QStringLiteral("content:'callinfo'"),
                               QStringLiteral("caller:'") + number + QStringLiteral("'"),
                               QStringLiteral("callee:'DEV01'"),
                               QStringLiteral("callid:'C-%1'").arg(i), QStringLiteral("port:'B'"),
                               QStringLiteral("month:'05'"), QStringLiteral("day:'17'"),
                               QStringLiteral("hour:'10'"), QStringLiteral("minute:'30'"),
                               QStringLiteral("laststatus:'RING'"), QStringLiteral("duration:'0'")}
                       .join(u'\r');
    }
    return out;
}

// One drain: the host buffers the calls and announces them; the round ends when the client
// asks once more after the last record (it handled every reply before that request).
void drainRound(TestCallerIdHost& host, const QList<QString>& buffer)
{
    QEventLoop loop;
    host.onRequest = [&](const QString& request) {
        if (request.startsWith(u"KILL") && host.buffer.isEmpty())
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
        return false;
    };
    host.buffer = buffer;
    host.sendLine(QStringLiteral("NEWCALL=[%1]").arg(kCalls - 1));
    loop.exec();
    host.onRequest = nullptr;
}

void settle()
{
    QEventLoop loop;
    QTimer::singleShot(50, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(3, std::atoi(argv[1])) : 31;
    bench::Pin_To_One_Core();
    const QList<QString> buffer = records();

    TestCallerIdHost ownHost, refHost;
    CountingIntake intake;
    CallHostLink link(intake);
    CallHostLink::Timing fast;
    fast.recordPauseMs = 0;
    fast.newCallPauseMs = 0;
    link.setTiming(fast);
    link.OpenClientPort(QStringLiteral("127.0.0.1"), ownHost.port());
    while (!link.isConnected() || ownHost.requests.size() < 3)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    BareCallerIdClient bare(refHost.port(), true);
    settle();

    bench::RatioTable table;
    table.add(bench::Compare("drain of 50 buffered calls, no pause", rounds,
                             [&] { drainRound(ownHost, buffer); },
                             [&] { drainRound(refHost, buffer); }, 2, [] { settle(); }));
    table.print("Caller-ID host link", "link", "bare client");
    std::printf("  calls handed to the intake: %d (%d per round)\n", intake.calls, kCalls);

    // With the pause after each record, as the link runs against the host.
    CallHostLink::Timing paced = fast;
    paced.recordPauseMs = 250;
    link.setTiming(paced);
    std::vector<double> times;
    for (int i = 0; i < 3; ++i) {
        settle();
        times.push_back(bench::Time_Once([&] { drainRound(ownHost, buffer); }));
    }
    const bench::Spread s = bench::Summarise(times);
    std::printf("  drain of 50 with the 0.25 s pause per record: %.3f s median [%.3f-%.3f] over %zu runs "
                "(floor %.2f s)\n",
                s.median, s.min, s.max, times.size(), kCalls * 0.25);
    return 0;
}
