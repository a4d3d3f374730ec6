// The handheld server in front of a database server that hangs: the terminals are answered
// while it lasts.
#include "BlockingExchange.h"
#include "HandheldFixture.h"
#include "TcpProxy.h"
#include "TerminalHttpServer.h"

#include <QTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

class HandheldHangTest : public HandheldLoginTest
{
protected:
    struct Answer {
        QByteArray target;
        Steady::time_point sent;
        Steady::time_point came;
        QByteArray reply;
    };
    static qint64 Ms(Steady::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }
};

// Every process of the server stops for 20 s (the proxy passes nothing and serves no new
// connection): the login page is answered at every poll, each second, and every page that needs
// the database (the tables and statuses pages, an execution) gets its busy or problem page, all
// while the hang lasts (the proxy lets go only
// once every terminal has its answers). The login page comes while a database page waits. How
// long each answer took is reported, not asserted.
TEST_P(HandheldHangTest, TheTerminalsAreAnsweredWhileTheServerHangs)
{
    if (GetParam() != Engine::Postgres)
        GTEST_SKIP() << "a server's silence";
    addTwoTables();
    TcpProxy proxy;
    ConnectionSettings through = testDb().settings();
    through.host = QStringLiteral("127.0.0.1");
    through.port = proxy.port();
    std::unique_ptr<Database> station = Database::open(through);
    ModuleTerminalServer pages(*station, lounges, tree, profile, pos, icons.path() + QLatin1Char('/'),
                               icons.filePath(QStringLiteral("logs")),
                               [this](const QString& client, const QString& message) {
                                   log << client + QStringLiteral(" - ") + message;
                               },
                               [this] { return now; });
    pages.InitializeServer();
    TerminalHttpServer http(
        icons.path() + QLatin1Char('/'),
        [&pages](const HttpRequestRoute::Route& route, const TerminalHttpServer::Client_Request& request) {
            return pages.Handle_Wire(route, request);
        },
        [this](const QString& client, const QString& message) { log << client + QStringLiteral(" - ") + message; });
    http.setFixedPages(pages.Fixed_Pages());
    TerminalHttpServer::Limits limits;
    limits.port = 0;
    ASSERT_TRUE(http.start(limits));
    const quint16 port = http.port();
    const QByteArray cookie =
        pages.Handle(HttpRequestRoute::Route_Request("GET", "HTTP/1.1", "/CHECKLOGIN?UNAME=ali&UPASS=x"),
                     TerminalHttpServer::Client_Request{QStringLiteral("127.0.0.1"), {}})
            .setCookie;
    ASSERT_FALSE(cookie.isEmpty());
    const QByteArray head = " HTTP/1.1\r\nCookie: TVTLOGIN=" + cookie + "\r\n\r\n";
    const QByteArray tables = "GET /TABLESELECT?USER=" + key(3);
    const QByteArray statuses = "GET /GETTABLESTATUSES";
    const QByteArray execute = "GET /EXECUTEORDER?USER=" + key(3) + "&TABLE=000.000";
    const QByteArray login = "GET /TVT HTTP/1.1\r\n\r\n";
    const QByteArray tablesPage = TerminalHttpServer::Page_Bytes(QStringLiteral("Masa 1"));
    // Run from a thread of its own while this one serves the pages.
    const auto exchange = [&](const QByteArray& request) {
        std::future<QByteArray> reply = std::async(std::launch::async, [&] { return Blocking_Exchange(port, request); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return reply.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
                                    120000))
            << "the answer to " << request.left(40).toStdString();
        return reply.get();
    };
    ASSERT_TRUE(exchange(tables + head).contains(tablesPage)) << "served before the hang";

    proxy.stall();
    const Steady::time_point hangStart = Steady::now();
    constexpr int Hang_Seconds = 20;
    std::mutex m;
    std::vector<Answer> logins, database;
    std::atomic<int> finished{0};
    std::thread poller([&] {
        for (int i = 0; i < Hang_Seconds; ++i) {
            std::this_thread::sleep_until(hangStart + std::chrono::seconds(i));
            Answer a{login, Steady::now(), {}, {}};
            a.reply = Blocking_Exchange(port, login);
            a.came = Steady::now();
            const std::lock_guard lock(m);
            logins.push_back(a);
        }
        ++finished;
    });
    std::vector<std::thread> terminals;
    for (const QByteArray& asked : {tables + head, statuses + head, execute + head}) {
        terminals.emplace_back([&, asked] {
            while (Steady::now() < hangStart + std::chrono::seconds(Hang_Seconds - 1)) {
                Answer a{asked, Steady::now(), {}, {}};
                a.reply = Blocking_Exchange(port, asked);
                a.came = Steady::now();
                {
                    const std::lock_guard lock(m);
                    database.push_back(a);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
            ++finished;
        });
    }
    const bool allAnswered = QTest::qWaitFor([&] { return finished == 4; }, 180000);
    // Whatever is still waiting is answered only now.
    proxy.resume();
    poller.join();
    for (std::thread& t : terminals)
        t.join();
    ASSERT_TRUE(allAnswered) << "the terminals' answers while the server hung";

    qint64 longestLogin = 0, longestPage = 0;
    for (const Answer& a : logins) {
        EXPECT_TRUE(a.reply.startsWith("HTTP/1.0 200 OK")) << a.reply.left(200).toStdString();
        EXPECT_TRUE(a.reply.contains("action='/CHECKLOGIN'")) << a.reply.left(400).toStdString();
        longestLogin = std::max(longestLogin, Ms(a.came - a.sent));
    }
    EXPECT_EQ(logins.size(), size_t(Hang_Seconds));
    ASSERT_FALSE(database.empty());
    bool loginWhilePageWaited = false;
    for (const Answer& a : database) {
        const bool busy = a.reply.contains(TerminalHttpServer::Page_Bytes(QStringLiteral("Sistem meşgul")));
        const bool problem = a.reply.contains("PROBLEM");
        // A page built before the hang reached its statements may still be whole; the execution
        // of a table without a bill has a page of its own.
        const bool whole = a.target.startsWith(tables)     ? a.reply.contains(tablesPage)
                           : a.target.startsWith(execute) ? a.reply.contains("<BODY")
                                                          : !a.reply.contains("<body>");
        EXPECT_TRUE(a.reply.startsWith("HTTP/1.0 200 OK") && (busy || problem || whole))
            << a.target.left(40).toStdString() << ": " << a.reply.left(400).toStdString();
        longestPage = std::max(longestPage, Ms(a.came - a.sent));
        for (const Answer& l : logins)
            loginWhilePageWaited = loginWhilePageWaited || (l.sent > a.sent && l.came < a.came);
    }
    EXPECT_TRUE(loginWhilePageWaited) << "a login page answered while a database page waited";
    std::cout << "longest login page " << longestLogin << " ms, longest database page " << longestPage << " ms, "
              << database.size() << " database pages" << std::endl;
    RecordProperty("longest_login_ms", std::to_string(longestLogin));
    RecordProperty("longest_database_page_ms", std::to_string(longestPage));

    // The server back: the pages are whole again.
    EXPECT_TRUE(QTest::qWaitFor([&] { return exchange(tables + head).contains(tablesPage); }, 60000))
        << "the tables page after the hang";
}

ORDOLIN_ENGINE_TESTS(HandheldHangTest);

} // namespace
