// The handheld server while another program holds the embedded database's write turn, or a lock
// on the server: pages that write nothing are served meanwhile, and a write is refused soon with
// the busy page.
#include "HandheldFixture.h"
#include "TerminalHttpServer.h"
#include "WriterTurn.h"

#include <QFileInfo>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTest>
#include <chrono>
#include <sqlite3.h>

using namespace std::chrono_literals;

namespace {

class HandheldBusyTest : public HandheldLoginTest
{
protected:
    void SetUp() override
    {
        HandheldLoginTest::SetUp();
        if (IsSkipped())
            return;
        addTwoTables();
        cookie = get("/CHECKLOGIN?UNAME=ali&UPASS=x", {}, QStringLiteral("127.0.0.5")).setCookie;
        ASSERT_FALSE(cookie.isEmpty());
        http = std::make_unique<TerminalHttpServer>(
            icons.path() + QLatin1Char('/'),
            [this](const HttpRequestRoute::Route& route, const TerminalHttpServer::Client_Request& request) {
                return server->Handle_Wire(route, request);
            },
            [this](const QString& client, const QString& message) { log << client + QStringLiteral(" - ") + message; });
        TerminalHttpServer::Limits limits;
        limits.port = 0;
        ASSERT_TRUE(http->start(limits));
    }
    void TearDown() override
    {
        http.reset();
        HandheldLoginTest::TearDown();
    }

    // Requests sent together, each from its own address; their bodies once every reply has
    // come (an empty body for one not answered within a minute).
    QList<QByteArray> together(const QList<std::pair<QString, QByteArray>>& requests)
    {
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        for (const auto& r : requests) {
            auto s = std::make_unique<QTcpSocket>();
            s->bind(QHostAddress(r.first), 0);
            QTcpSocket* socket = s.get();
            QObject::connect(socket, &QTcpSocket::connected, [socket, bytes = r.second] { socket->write(bytes); });
            s->connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), http->port());
            sockets.push_back(std::move(s));
        }
        QList<QByteArray> received(qsizetype(sockets.size()));
        // Waits up to a minute for the server to answer and close every connection.
        QTest::qWaitFor(
            [&] {
                bool all = true;
                for (size_t i = 0; i < sockets.size(); ++i) {
                    received[qsizetype(i)] += sockets[i]->readAll();
                    all = all && sockets[i]->state() == QAbstractSocket::UnconnectedState;
                }
                return all;
            },
            60000);
        QList<QByteArray> bodies;
        for (QByteArray& r : received) {
            const qsizetype end = r.indexOf("\r\n\r\n");
            bodies << (end < 0 ? QByteArray() : r.mid(end + 4));
        }
        return bodies;
    }
    QByteArray request(const QByteArray& target) const
    {
        return "GET " + target + " HTTP/1.1\r\nCookie: " + TerminalHttpServer::Cookie_Name + '=' + cookie + "\r\n\r\n";
    }
    // Opening a table, which loads its basket in a transaction: a write.
    QByteArray openTable() { return "/ORDEREDIT?USER=" + key(3) + "&TABLE=000.000&PEEKORDER=1"; }
    // The busy page as it answers `target`.
    QByteArray busyPage(const QByteArray& target) const
    {
        return TerminalHttpServer::Page_Bytes(
            TerminalHttpServer::Busy_Page(QStringLiteral("127.0.0.1"), http->port(), QString::fromLatin1(target)));
    }
    bool embedded() const { return GetParam() == Engine::Sqlite; }
    QString turnFile() { return QFileInfo(testDb().settings().embeddedPath).canonicalFilePath(); }
    int basketRows() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM TBLBASKET")).toInt(); }

    QByteArray cookie;
    std::unique_ptr<TerminalHttpServer> http;
};

TEST_P(HandheldBusyTest, PagesAreServedWhileAnotherProgramHoldsTheWriteTurn)
{
    if (!embedded())
        GTEST_SKIP() << "the embedded file's write turn";
    const QByteArray open = openTable();
    const QString local = QStringLiteral("127.0.0.5");
    const QByteArray busy = busyPage(open);

    WriterTurn other(turnFile());
    ASSERT_TRUE(other.acquire(0ms));
    // A write (opening a table loads its basket in a transaction) comes first; the login page,
    // the table statuses and the kitchen display, which write nothing, come with it.
    const QList<QByteArray> held = together({{local, request(open)},
                                             {QStringLiteral("127.0.0.6"), request("/TVT")},
                                             {local, request("/GETTABLESTATUSES")},
                                             {QStringLiteral("127.0.0.7"), request("/WSL")}});
    ASSERT_EQ(held.size(), 4);
    EXPECT_EQ(held[0], busy);
    EXPECT_TRUE(held[1].contains("action='/CHECKLOGIN'")) << held[1].left(200).toStdString();
    EXPECT_FALSE(held[2].isEmpty());
    EXPECT_NE(held[2], busy);
    EXPECT_FALSE(held[2].contains("PROBLEM"));
    EXPECT_TRUE(held[3].contains("<table")) << held[3].left(200).toStdString();
    EXPECT_FALSE(held[3].contains("PROBLEM"));
    EXPECT_TRUE(log.contains(local + QStringLiteral(" - /ORDEREDIT : veri tabanı başka bir programın yazması yüzünden meşgul")))
        << log.join(QLatin1Char('\n')).toStdString();
    // The held turn is left as it was: the refused write began nothing.
    EXPECT_TRUE(other.held());

    other.release();
    const QList<QByteArray> after = together({{local, request(open)}});
    ASSERT_EQ(after.size(), 1);
    EXPECT_NE(after[0], busy);
    EXPECT_FALSE(after[0].contains("PROBLEM"));
    EXPECT_TRUE(after[0].contains("000.000")) << after[0].left(200).toStdString();
}

// A program that is not of this system (the sqlite3 shell, a backup tool) holds SQLite's write
// lock without the turn: a write waits at most the server's short wait for it, then gets the
// busy page, while the login page is served; once the lock is given back the write is served.
TEST_P(HandheldBusyTest, AWriteLockHeldByAnOutsideProgramIsWaitedForBriefly)
{
    if (!embedded())
        GTEST_SKIP() << "the embedded file's write turn";
    const QByteArray open = openTable();
    const QString local = QStringLiteral("127.0.0.5");
    const QByteArray busy = busyPage(open);

    sqlite3* outside = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(testDb().settings().embeddedPath).constData(), &outside,
                              SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(outside, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const QList<QByteArray> held = together({{local, request(open)}, {QStringLiteral("127.0.0.6"), request("/TVT")}});
    ASSERT_EQ(held.size(), 2);
    EXPECT_EQ(held[0], busy);
    EXPECT_TRUE(held[1].contains("action='/CHECKLOGIN'")) << held[1].left(200).toStdString();
    EXPECT_TRUE(log.contains(local + QStringLiteral(" - /ORDEREDIT : veri tabanı başka bir programın yazması yüzünden meşgul")))
        << log.join(QLatin1Char('\n')).toStdString();

    ASSERT_EQ(sqlite3_exec(outside, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(outside);
    const QList<QByteArray> after = together({{local, request(open)}});
    ASSERT_EQ(after.size(), 1);
    EXPECT_NE(after[0], busy);
    EXPECT_TRUE(after[0].contains("000.000")) << after[0].left(200).toStdString();
}

// Without a rival the wait is not felt, and a wait lowered for the handheld server ends with the
// scope: the program's other writes wait as long as before.
TEST_P(HandheldBusyTest, TheShortWaitHoldsOnlyWithinItsScope)
{
    if (!embedded())
        GTEST_SKIP() << "the embedded file's write turn";
    WriterTurn other(turnFile());
    ASSERT_TRUE(other.acquire(0ms));
    {
        const ShortTurnWait wait(0ms);
        EXPECT_THROW(db().execute(QStringLiteral("DELETE FROM TBLBASKET")), DbError);
        EXPECT_TRUE(wait.refused());
        {
            const ShortTurnWait inner(0ms);
            EXPECT_FALSE(inner.refused());
        }
        EXPECT_TRUE(wait.refused());
    }
    other.release();
    const ShortTurnWait wait(0ms);
    EXPECT_NO_THROW(db().execute(QStringLiteral("DELETE FROM TBLBASKET")));
    EXPECT_FALSE(wait.refused());
}

// On the server another program's save holds a lock the handheld's write needs: the write waits
// for it no longer than the short wait and gets the busy page with nothing begun, while the login
// page and the table statuses are served; once the lock is given back the write is served.
TEST_P(HandheldBusyTest, AnOutsideLockOnTheServerIsWaitedForBriefly)
{
    if (embedded())
        GTEST_SKIP() << "the server's locks";
    const QByteArray open = openTable();
    const QString local = QStringLiteral("127.0.0.5");
    const QByteArray busy = busyPage(open);
    std::unique_ptr<Database> outside = testDb().openAnother();
    {
        TransactionScope held(*outside);
        outside->execute(QStringLiteral("LOCK TABLE TBLBASKET IN SHARE MODE"));
        const QList<QByteArray> during = together(
            {{local, request(open)}, {QStringLiteral("127.0.0.6"), request("/TVT")}, {local, request("/GETTABLESTATUSES")}});
        ASSERT_EQ(during.size(), 3);
        EXPECT_EQ(during[0], busy);
        EXPECT_TRUE(during[1].contains("action='/CHECKLOGIN'")) << during[1].left(200).toStdString();
        EXPECT_FALSE(during[2].isEmpty());
        EXPECT_NE(during[2], busy);
        EXPECT_FALSE(during[2].contains("PROBLEM"));
        EXPECT_TRUE(log.contains(local + QStringLiteral(" - /ORDEREDIT : veri tabanı başka bir programın yazması yüzünden meşgul")))
            << log.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(db().statementsGivenUp(), 0) << "the server answered within the request's end";
    }
    const QList<QByteArray> after = together({{local, request(open)}});
    ASSERT_EQ(after.size(), 1);
    EXPECT_NE(after[0], busy);
    EXPECT_FALSE(after[0].contains("PROBLEM"));
    EXPECT_TRUE(after[0].contains("000.000")) << after[0].left(200).toStdString();
}

ORDOLIN_ENGINE_TESTS(HandheldBusyTest);

} // namespace
