// The connection's life on its own: opened, found closed and opened again, given up while the
// server is silent, a file replaced under the path, an index that turned read-only.
#include "DatabaseConnection.h"
#include "DbError.h"
#include "FileModes.h"
#include "SqlErrors.h"
#include "TcpProxy.h"
#include "TestDatabase.h"
#include "UnchangeableFiles.h"
#include "WriterTurn.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTest>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

namespace {

// The role as its owner uses it: every opening runs the engine's session settings, and what
// the owner is told to forget and set up is counted.
class Connection
{
public:
    explicit Connection(const ConnectionSettings& settings)
        : m_dialect(SqlDialect::create(settings.kind == ConnectionSettings::Kind::Server ? Engine::Postgres : Engine::Sqlite)),
          m_connection(std::make_unique<DatabaseConnection>(settings, 300,
                                                            DatabaseConnection::Session{[this] { ++forgets; },
                                                                                        [this] {
                                                                                            ++setUps;
                                                                                            setUp();
                                                                                        }}))
    {
        setUp();
    }
    DatabaseConnection& operator*() { return *m_connection; }
    DatabaseConnection* operator->() { return m_connection.get(); }
    // The first column of the first row.
    QVariant value(const QString& sql)
    {
        QSqlQuery q = Sql::exec(m_connection->db(), sql);
        return q.next() ? q.value(0) : QVariant();
    }

    int forgets = 0;
    int setUps = 0;

private:
    void setUp()
    {
        for (const QString& statement : m_dialect->sessionSetup(300))
            Sql::exec(m_connection->db(), statement);
    }
    std::unique_ptr<SqlDialect> m_dialect;
    std::unique_ptr<DatabaseConnection> m_connection;
};

// The message of the DbError `call` throws; empty when it throws none.
QString thrown(const std::function<void()>& call)
{
    try {
        call();
    } catch (const DbError& e) {
        return e.message();
    }
    return {};
}

QString text(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

class DatabaseConnectionTest : public EngineTest
{
protected:
    bool server() const { return GetParam() == Engine::Postgres; }
    QString path() { return testDb().settings().embeddedPath; }
    // A table `table` (ROW_Key INTEGER) holding `key`.
    static void fill(Connection& c, const QString& table, int key)
    {
        c.value(QStringLiteral("CREATE TABLE %1 (ROW_Key INTEGER)").arg(table));
        c.value(QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(table).arg(key));
    }
    // The settings of the test's database, through `proxy` on the server.
    ConnectionSettings through(const TcpProxy& proxy, int silenceMs = 4000)
    {
        ConnectionSettings s = testDb().settings();
        s.host = QStringLiteral("127.0.0.1");
        s.port = proxy.port();
        s.serverSilenceMs = silenceMs;
        return s;
    }
};

// Opened, it serves statements and has set nothing up by itself; closed, it has forgotten the
// session once and stays closed. The embedded file is made readable by its owner only.
TEST_P(DatabaseConnectionTest, OpensServesAndCloses)
{
    const FileModes::UsualUmask umask;
    ConnectionSettings settings = testDb().settings();
    if (!server())
        settings.embeddedPath = QDir(testDb().folder()).filePath(QStringLiteral("NEW.MDB"));
    Connection c(settings);
    EXPECT_EQ(c->engine(), GetParam());
    EXPECT_FALSE(c->closed());
    EXPECT_EQ(c.value(QStringLiteral("SELECT 1")).toInt(), 1);
    EXPECT_EQ(c.setUps, 0) << "the owner sets up the first session";
    if (!server())
        EXPECT_EQ(FileModes::mode(settings.embeddedPath), 0600);

    c->close(false);
    EXPECT_TRUE(c->closed());
    EXPECT_EQ(c.forgets, 1);
    EXPECT_FALSE(c->db().isOpen());
    c->close(false);
    EXPECT_EQ(c.forgets, 1) << "closed once";
    EXPECT_NO_THROW(c->check(QStringLiteral("SELECT 1"), true, false)) << "a closed connection checks nothing";
}

// What cannot be opened says why, with the driver's words, and leaves nothing behind.
TEST_P(DatabaseConnectionTest, WhatCannotBeOpenedSaysWhy)
{
    if (!server()) {
        const QString missing = QDir(testDb().folder()).filePath(QStringLiteral("NO-SUCH-FOLDER/ORDOLIN.MDB"));
        EXPECT_EQ(thrown([&] { Connection c(ConnectionSettings::embedded(missing)); }),
                  QStringLiteral("Veri tabanı dosyasının klasörü bulunamadı."));
        EXPECT_EQ(thrown([&] { Connection c(ConnectionSettings::embedded(QStringLiteral("  "))); }),
                  QStringLiteral("Veri tabanı dosyasının klasörü bulunamadı."));
        return;
    }
    TcpProxy proxy;
    proxy.down();
    ConnectionSettings settings = through(proxy);
    settings.password = QStringLiteral("gizli-parola");
    const QString message = thrown([&] { Connection c(settings); });
    EXPECT_FALSE(message.isEmpty()) << "a server that closes every connection is not opened";
    EXPECT_FALSE(message.contains(QStringLiteral("gizli-parola"))) << message.toStdString();
    proxy.up();
    Connection c(through(proxy));
    EXPECT_EQ(c.value(QStringLiteral("SELECT 1")).toInt(), 1);
}

// A connection cut while idle is found before the next statement and opened again, with its
// session set up anew; while it cannot be, each check refuses, a read with its own text.
TEST_P(DatabaseConnectionTest, ACutConnectionIsOpenedAgainBeforeTheNextStatement)
{
    if (!server()) {
        // The embedded file is opened again in place; a path that names no file is not made anew.
        Connection c(testDb().settings());
        ASSERT_TRUE(c->reopen());
        EXPECT_EQ(c->reconnects(), 1);
        EXPECT_EQ(c.setUps, 1);
        EXPECT_EQ(c.value(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
        const QString away = QDir(testDb().folder()).filePath(QStringLiteral("AWAY.MDB"));
        ASSERT_EQ(std::rename(QFile::encodeName(path()).constData(), QFile::encodeName(away).constData()), 0);
        EXPECT_FALSE(c->reopen());
        EXPECT_FALSE(QFile::exists(path()));
        EXPECT_EQ(c->reconnects(), 1);
        return;
    }
    TcpProxy proxy;
    Connection c(through(proxy));
    EXPECT_NO_THROW(c->check(QStringLiteral("SELECT 1"), false, true)) << "an open connection goes on";
    EXPECT_EQ(c->reconnects(), 0);

    proxy.down();
    QString refused;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            refused = thrown([&] { c->check(QStringLiteral("SELECT 1"), false, true); });
            return !refused.isEmpty();
        },
        60000))
        << "waiting for the proxy to cut the connection";
    EXPECT_EQ(refused, text(Sql::kReadDownText));
    EXPECT_EQ(thrown([&] { c->check(QStringLiteral("UPDATE T SET A = 1"), true, false); }), text(Sql::kConnectionDownText));

    proxy.up();
    EXPECT_EQ(thrown([&] { c->check(QStringLiteral("SELECT 1"), false, true); }), QString());
    EXPECT_EQ(c->reconnects(), 1);
    EXPECT_GE(c.forgets, 1);
    EXPECT_EQ(c.setUps, 1);
    EXPECT_EQ(c.value(QStringLiteral("SELECT 1")).toInt(), 1);
}

// After a loss, what the caller is told: a write may have been stored, a read stored nothing,
// and only a read that may run again returns; when the file cannot be opened again, each says
// that it could not be.
TEST_P(DatabaseConnectionTest, ALossTellsEachKindOfCallWhatHappened)
{
    if (server())
        GTEST_SKIP() << "opened again or not at will on the embedded file";
    using Call = DatabaseConnection::Call;
    const DbError loss(text(Sql::kConnectionCutText), QStringLiteral("SQL"), QStringLiteral("disk I/O error"),
                       QStringLiteral("10"));
    struct Case {
        Call call;
        bool mayRunAgain;
        const char* reopened; // nullptr: it runs again
        const char* notReopened;
    };
    const Case cases[] = {
        {Call::Write, true, Sql::kWriteUnknownText, Sql::kWriteUnknownDownText},
        {Call::Read, true, nullptr, Sql::kReadDownText},
        {Call::Read, false, Sql::kReadLostText, Sql::kReadDownText},
        {Call::Other, true, nullptr, Sql::kConnectionDownText},
        {Call::Other, false, Sql::kConnectionLostText, Sql::kConnectionDownText},
    };
    Connection c(testDb().settings());
    const QString away = QDir(testDb().folder()).filePath(QStringLiteral("AWAY.MDB"));
    int reconnects = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << int(k.call) << " may run again " << k.mayRunAgain);
        const auto recover = [&] {
            try {
                c->recover(loss, QStringLiteral("SQL"), c->mark(), k.call, k.mayRunAgain);
            } catch (const DbError& e) {
                EXPECT_EQ(e.detail(), QStringLiteral("disk I/O error"));
                EXPECT_EQ(e.code(), QStringLiteral("10"));
                EXPECT_EQ(e.sql(), QStringLiteral("SQL"));
                return e.message();
            }
            return QString();
        };
        EXPECT_EQ(recover(), k.reopened ? text(k.reopened) : QString());
        EXPECT_EQ(c->reconnects(), ++reconnects);

        ASSERT_EQ(std::rename(QFile::encodeName(path()).constData(), QFile::encodeName(away).constData()), 0);
        EXPECT_EQ(recover(), text(k.notReopened));
        EXPECT_EQ(c->reconnects(), reconnects);
        ASSERT_EQ(std::rename(QFile::encodeName(away).constData(), QFile::encodeName(path()).constData()), 0);
        EXPECT_EQ(thrown([&] { c->check(QStringLiteral("SELECT 1"), false, true); }), QString()) << "opened again at the next";
        EXPECT_EQ(c->reconnects(), ++reconnects);
    }
}

// A statement on a server that stops answering is given up within the silence: the caller is
// told it could not be opened again, and later statements are refused at once, without a wait,
// until the server is tried again after two silences.
TEST_P(DatabaseConnectionTest, ASilentServerIsGivenUpAndTriedAgainLater)
{
    if (!server())
        GTEST_SKIP() << "a server's silence";
    TcpProxy proxy;
    Connection c(through(proxy, 1000));
    proxy.stall();
    const DatabaseConnection::Mark before = c->mark();
    QString message;
    try {
        const DatabaseConnection::Watch watch(*c);
        c.value(QStringLiteral("SELECT 1"));
        ADD_FAILURE() << "a statement passed while the server did not answer";
    } catch (const DbError& e) {
        EXPECT_TRUE(Sql::connectionLost(e)) << e.code().toStdString();
        message = thrown([&] { c->recover(e, QStringLiteral("SELECT 1"), before, DatabaseConnection::Call::Read, true); });
    }
    EXPECT_EQ(message, text(Sql::kReadDownText));
    EXPECT_EQ(c->statementsGivenUp(), 1);
    EXPECT_EQ(c->statementsEnded(), 0) << "given up for the silence, not at its own end";
    EXPECT_EQ(c->reconnects(), 0);

    // Refused from the program's own note, not after another wait on the server.
    const auto refusal = [&](bool reads) {
        try {
            c->check(QStringLiteral("SELECT 1"), false, reads);
        } catch (const DbError& e) {
            return e.message() + QLatin1Char('|') + e.detail();
        }
        return QString();
    };
    EXPECT_EQ(refusal(true), text(Sql::kReadDownText) + QStringLiteral("|Sunucu yanıt vermedi."));
    EXPECT_EQ(refusal(false), text(Sql::kConnectionDownText) + QStringLiteral("|Sunucu yanıt vermedi."));

    proxy.resume();
    EXPECT_TRUE(QTest::qWaitFor([&] { return refusal(true).isEmpty(); }, 60000)) << "waiting for the server to be tried again";
    EXPECT_EQ(c->reconnects(), 1);
    EXPECT_EQ(c.value(QStringLiteral("SELECT 1")).toInt(), 1);
}

// Each statement's end on the program's clock: under a ShortTurnWait its wait and a second;
// on the window thread the window's bound when it is shorter; elsewhere the statement time-out
// and one silence.
TEST_P(DatabaseConnectionTest, AStatementsEndFollowsItsThreadAndWait)
{
    if (server())
        GTEST_SKIP() << "the same arithmetic on both engines";
    struct Case {
        const char* name;
        int windowMs;
        int shortWaitMs; // negative: none
        bool windowThread;
        qint64 endMs;
    };
    const Case cases[] = {
        {"window thread", 60000, -1, true, 60000},
        {"window thread, no bound of its own", 0, -1, true, 304000},
        {"window bound longer than the time-out", 400000, -1, true, 304000},
        {"another thread", 60000, -1, false, 304000},
        {"short wait", 60000, 250, true, 1250},
        {"short wait on another thread", 60000, 250, false, 1250},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ConnectionSettings settings = testDb().settings();
        settings.windowStatementMs = k.windowMs;
        Connection c(settings);
        qint64 end = -1;
        const auto measure = [&] {
            std::unique_ptr<ShortTurnWait> wait;
            if (k.shortWaitMs >= 0)
                wait = std::make_unique<ShortTurnWait>(std::chrono::milliseconds(k.shortWaitMs));
            end = c->statementEnd().count();
        };
        if (k.windowThread)
            measure();
        else
            std::thread(measure).join();
        EXPECT_EQ(end, k.endMs);
    }
}

// A database file replaced under the path: reads go on; a write is refused with nothing written
// and the path opened again, after which writes go to the file now there. A path that names no
// file refuses the write and is not made anew.
TEST_P(DatabaseConnectionTest, AReplacedFileRefusesTheWriteAndIsOpenedAgain)
{
    if (server())
        GTEST_SKIP() << "a file of the embedded engine";
    Connection c(testDb().settings());
    fill(c, QStringLiteral("SW_ROWS"), 1);
    const QString made = QDir(testDb().folder()).filePath(QStringLiteral("RESTORED.MDB"));
    {
        Connection other(ConnectionSettings::embedded(made));
        fill(other, QStringLiteral("SW_ROWS"), 7);
    }
    testDb().db().close(); // the fixture's connection is another program on the old file
    ASSERT_EQ(std::rename(QFile::encodeName(made).constData(), QFile::encodeName(path()).constData()), 0);

    const QString write = QStringLiteral("INSERT INTO SW_ROWS VALUES (?)");
    EXPECT_EQ(thrown([&] { c->check(QStringLiteral("SELECT 1"), false, true); }), QString()) << "a read goes on";
    EXPECT_EQ(c->reconnects(), 0);
    try {
        c->check(write, true, false);
        ADD_FAILURE() << "a write to the replaced file passed";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), text(Sql::kConnectionLostText));
        EXPECT_EQ(e.detail(), QStringLiteral("Veri tabanı dosyası değişti."));
        EXPECT_TRUE(Sql::connectionLost(e));
    }
    EXPECT_EQ(c->reconnects(), 1);
    EXPECT_NO_THROW(c->check(write, true, false)) << "the file now at the path takes writes";
    EXPECT_EQ(c.value(QStringLiteral("SELECT SUM(ROW_Key) FROM SW_ROWS")).toInt(), 7);

    const QString away = QDir(testDb().folder()).filePath(QStringLiteral("AWAY.MDB"));
    ASSERT_EQ(std::rename(QFile::encodeName(path()).constData(), QFile::encodeName(away).constData()), 0);
    EXPECT_EQ(thrown([&] { c->check(write, true, false); }), text(Sql::kConnectionDownText));
    EXPECT_FALSE(QFile::exists(path())) << "no empty file made in its place";
}

// A shared-memory index that can no longer be written opens the file for reading only before
// the engine could write it: reads go on, writes are refused; once it can be written again
// the file is opened for writing.
TEST_P(DatabaseConnectionTest, AnIndexThatCannotBeWrittenOpensTheFileForReadingOnly)
{
    if (server())
        GTEST_SKIP() << "a file of the embedded engine";
    Connection c(testDb().settings());
    fill(c, QStringLiteral("RO_ROWS"), 1);
    const QString index = path() + QStringLiteral("-shm");
    ASSERT_TRUE(QFile::exists(index));
    UnchangeableFiles unchangeable({index});
    if (!unchangeable.lock())
        GTEST_SKIP() << UnchangeableFiles::kCannot;

    EXPECT_NO_THROW(c->check(QStringLiteral("SELECT 1"), false, true));
    EXPECT_TRUE(c->readOnlyIndex());
    EXPECT_EQ(c->reconnects(), 1);
    EXPECT_EQ(c.value(QStringLiteral("SELECT COUNT(*) FROM RO_ROWS")).toInt(), 1);
    EXPECT_EQ(thrown([&] { c.value(QStringLiteral("INSERT INTO RO_ROWS VALUES (2)")); }), text(Sql::kReadOnlyText));
    EXPECT_NO_THROW(c->check(QStringLiteral("SELECT 1"), false, true)) << "stays so while the index is unchangeable";
    EXPECT_EQ(c->reconnects(), 1);

    ASSERT_TRUE(unchangeable.unlock());
    EXPECT_NO_THROW(c->check(QStringLiteral("INSERT INTO RO_ROWS VALUES (?)"), true, false));
    EXPECT_FALSE(c->readOnlyIndex());
    EXPECT_EQ(c->reconnects(), 2);
    c.value(QStringLiteral("INSERT INTO RO_ROWS VALUES (3)"));
    EXPECT_EQ(c.value(QStringLiteral("SELECT SUM(ROW_Key) FROM RO_ROWS")).toInt(), 4);
}

} // namespace

ORDOLIN_ENGINE_TESTS(DatabaseConnectionTest);
