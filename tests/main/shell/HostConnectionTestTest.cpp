/*
 * Runs the connection test of the preferences page against a small host in the same process and
 * checks how each way of answering is reported. Each row prepares the host, starts the test and
 * waits for its callback, then compares the outcome with the requests the host has received. A
 * good run sends HALO and then STATUS; a failure cuts that list short or leaves it empty. Time
 * limits are ended by hand, so the silent host does not cost a real wait.
 */
#include "HostConnectionTest.h"
#include "StallLimit.h"
#include "TestCallerIdHost.h"

#include <QAbstractSocket>
#include <optional>
#include <gtest/gtest.h>

namespace {

// The preferences page's host test against a host on 127.0.0.1.
TEST(HostConnectionTest, SuccessSilenceRefusalAndClose)
{
    struct Case {
        const char* name;
        std::function<void(TestCallerIdHost&)> arrange;
        HostConnectionTest::Outcome outcome;
        QStringList requests;
    } cases[] = {
        {"answers", [](TestCallerIdHost&) {}, HostConnectionTest::Outcome::Success,
         {QStringLiteral("HALO"), QStringLiteral("STATUS")}},
        {"silent on STATUS", [](TestCallerIdHost& h) { h.silentFor << QStringLiteral("STATUS"); },
         HostConnectionTest::Outcome::Timeout, {QStringLiteral("HALO"), QStringLiteral("STATUS")}},
        {"closes on HALO",
         [](TestCallerIdHost& h) {
             h.onRequest = [&h](const QString&) {
                 h.closeClient();
                 return true;
             };
         },
         HostConnectionTest::Outcome::Closed, {QStringLiteral("HALO")}},
        {"refuses", [](TestCallerIdHost& h) { h.stopListening(); }, HostConnectionTest::Outcome::Error, {}},
    };
    for (Case& c : cases) {
        TestCallerIdHost host;
        // Read before arrange runs, because the refusing host stops listening and the test still
        // needs a port to dial.
        const quint16 port = host.port();
        c.arrange(host);
        HostConnectionTest test;
        // Half a minute for every reply, however slow the machine; a host that stays silent
        // lets the limit run out as soon as it has read the request.
        Stall_Limit limit;
        test.limitStarted = limit.started();
        // Installed only for a silent host, so the handler of the closing case is not replaced.
        // HALO is still answered; the limit runs out once STATUS has arrived.
        if (!host.silentFor.isEmpty())
            host.onRequest = [&limit, silent = host.silentFor](const QString& request) {
                if (silent.contains(request))
                    limit.runOut()();
                return false;
            };
        // Stays empty until the callback fires, which must happen later from the event loop and
        // not inside start().
        std::optional<HostConnectionTest::Result> result;
        test.start(QStringLiteral("127.0.0.1"), port, [&](const HostConnectionTest::Result& r) { result = r; }, 30000);
        EXPECT_FALSE(result.has_value()) << c.name << ": answered from within the call";
        // The wait is twice the limit given to start(), so a real timeout would be reported before
        // this gives up.
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 60000)) << c.name;
        const HostConnectionTest::Result r = *result;
        EXPECT_FALSE(test.running()) << c.name;
        EXPECT_EQ(r.outcome, c.outcome) << c.name;
        // The result can arrive before the host has noted the last request. The return value is
        // not needed, as the comparison below reports a shortfall.
        waitUntil([&] { return host.requests.size() >= c.requests.size(); }, 60000);
        EXPECT_EQ(host.requests, c.requests) << c.name;
        if (c.outcome == HostConnectionTest::Outcome::Error) {
            EXPECT_EQ(r.errorNumber, int(QAbstractSocket::ConnectionRefusedError)) << c.name;
            EXPECT_FALSE(r.errorText.isEmpty()) << c.name;
        }
    }
    EXPECT_EQ(HostConnectionTest::Outcome_Text(HostConnectionTest::Outcome::Success), QStringLiteral("Soket başarı ile bağlandı."));
}

} // namespace
