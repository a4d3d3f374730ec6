// A write whose answer is lost after its commit, a server that stops answering, and a database
// file replaced under the path, on both engines.
#include "Database.h"
#include "DbError.h"
#include "QueueRowWriter.h"
#include "SqliteDialect.h"
#include "TcpProxy.h"
#include "TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <atomic>
#include <cstdio>
#include <functional>
#include <sqlite3.h>

namespace {

// On SQLite the commit's own hook reports a failure once after the commit was carried out.
std::atomic<bool> g_failAfterCommit{false};

int failingWalHook(void*, sqlite3*, const char*, int)
{
    return g_failAfterCommit.exchange(false) ? SQLITE_IOERR : SQLITE_OK;
}

class LostConnectionTest : public NewDatabaseTest
{
protected:
    void SetUp() override
    {
        g_failAfterCommit = false;
        NewDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        db().execute(QStringLiteral("CREATE TABLE LC_ROWS (LC_Key INTEGER NOT NULL, LC_Text VARCHAR(40), "
                                    "PRIMARY KEY (LC_Key))"));
        if (server()) {
            m_proxy = std::make_unique<TcpProxy>();
            m_through = Database::open(through(4000));
        }
    }
    void TearDown() override
    {
        m_through.reset();
        m_proxy.reset();
        NewDatabaseTest::TearDown();
    }
    bool server() const { return GetParam() == Engine::Postgres; }
    // The connection under test: through the proxy on the server.
    Database& writer() { return server() ? *m_through : db(); }
    ConnectionSettings through(int silenceMs) const
    {
        ConnectionSettings s = const_cast<LostConnectionTest*>(this)->testDb().settings();
        s.host = QStringLiteral("127.0.0.1");
        s.port = m_proxy->port();
        s.serverSilenceMs = silenceMs;
        return s;
    }
    // The answer to the next statement that writes is lost after the engine committed it.
    void loseNextAnswer()
    {
        if (server()) {
            m_proxy->loseNextAnswer();
            return;
        }
        sqlite3_wal_hook(SqliteDialect::engineHandle(db().qdb()), failingWalHook, nullptr);
        g_failAfterCommit = true;
    }
    int stored(int key)
    {
        auto other = testDb().openAnother();
        return other->scalar(QStringLiteral("SELECT COUNT(*) FROM LC_ROWS WHERE LC_Key = ?"), {key}).toInt();
    }

    std::unique_ptr<TcpProxy> m_proxy;
    std::unique_ptr<Database> m_through;
};

// A write outside a transaction and a transaction's commit, whose answers are lost after the
// engine stored them: stored once, never run again, and said to be unknown rather than unsaved
// or saved; the connection serves the next write.
TEST_P(LostConnectionTest, AWriteWhoseAnswerIsLostAfterItsCommitIsStoredOnceAndSaidUnknown)
{
    const QString insert = QStringLiteral("INSERT INTO LC_ROWS (LC_Key, LC_Text) VALUES (?, ?)");
    struct Case {
        const char* name;
        std::function<void(Database&, int)> write;
    };
    const std::vector<Case> cases = {
        {"execute", [&](Database& d, int key) { d.execute(insert, {key, QStringLiteral("tek")}); }},
        {"transaction",
         [&](Database& d, int key) {
             // Held on the server until the commit, which sends them in its round trip.
             d.runTransaction([&] {
                 d.queue(insert, {key, QStringLiteral("işlem")});
                 d.queue(QStringLiteral("UPDATE LC_ROWS SET LC_Text = ? WHERE LC_Key = ?"), {QStringLiteral("son"), key});
             });
         }},
    };
    int key = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Database& d = writer();
        // Once as usual, so that the statements are kept, then with the answer lost.
        c.write(d, ++key);
        const int reconnects = d.reconnects();
        loseNextAnswer();
        ++key;
        try {
            c.write(d, key);
            ADD_FAILURE() << "a write whose answer was lost passed";
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(Sql::kWriteUnknownText));
            EXPECT_TRUE(Sql::connectionLost(e)) << e.code().toStdString();
        }
        if (server())
            EXPECT_EQ(m_proxy->answersLost(), int(&c - cases.data()) + 1);
        EXPECT_EQ(stored(key), 1) << "stored once, not again";
        EXPECT_EQ(d.reconnects(), reconnects + 1);
        EXPECT_FALSE(d.inTransaction());
        c.write(d, ++key);
        EXPECT_EQ(stored(key), 1);
    }
}

// The queue row written after an order's save has a key of its own (its time): when the answer
// to it was lost, it is looked for, found, and not written a second time.
TEST_P(LostConnectionTest, AQueueRowWhoseAnswerWasLostIsLookedForBeforeItIsWrittenAgain)
{
    Database& d = writer();
    const QDateTime first(QDate(2026, 3, 1), QTime(12, 0, 0));
    const Queue_Event event{.Code = 1, .Record = 42, .Old_Status = 0, .New_Status = 1};
    EXPECT_EQ(QueueRowWriter::Insert_Row(d, first, QueueRowWriter::Sms, event), QString());
    loseNextAnswer();
    const QDateTime second = first.addSecs(1);
    EXPECT_EQ(QueueRowWriter::Insert_Row(d, second, QueueRowWriter::Sms, event), QString());
    EXPECT_EQ(d.reconnects(), 1);
    auto other = testDb().openAnother();
    EXPECT_EQ(other->scalar(QStringLiteral("SELECT COUNT(*) FROM MSGQUEUE WHERE MSQ_Node_Sequence = 42")).toInt(), 2);
    EXPECT_EQ(other->scalar(QStringLiteral("SELECT COUNT(*) FROM MSGQUEUE WHERE MSQ_Message_Time = ?"),
                            {other->dialect().bindDateTime(second)})
                  .toInt(),
              1);
}

// A server that stops answering (its processes stopped: the sockets stay open, nothing comes
// back) is given up as a lost connection, meanwhile every statement is refused, and once it
// answers again the connection serves without a restart. A statement the server is merely slow
// with is not given up.
TEST_P(LostConnectionTest, AServerThatStopsAnsweringIsGivenUpAndServesAgain)
{
    if (!server())
        GTEST_SKIP() << "a server's silence";
    std::unique_ptr<Database> d = Database::open(through(1000));
    EXPECT_EQ(d->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_sleep(2.5)")).toInt(), 1);
    EXPECT_EQ(d->statementsGivenUp(), 0) << "a slow statement of an answering server goes on";

    m_proxy->stall();
    for (const char* statement : {"SELECT COUNT(*) FROM LC_ROWS WHERE LC_Key > ?", "INSERT INTO LC_ROWS (LC_Key) VALUES (?)"}) {
        try {
            d->execute(QString::fromLatin1(statement), {7});
            ADD_FAILURE() << statement << " passed while the server did not answer";
        } catch (const DbError& e) {
            EXPECT_TRUE(Sql::connectionLost(e)) << e.code().toStdString();
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Veri tabanı bağlantısı koptu"))) << e.message().toStdString();
        }
    }
    EXPECT_EQ(d->statementsGivenUp(), 1);

    m_proxy->resume();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            try {
                return d->scalar(QStringLiteral("SELECT COUNT(*) FROM LC_ROWS WHERE LC_Key > ?"), {0}).toInt() == 0;
            } catch (const DbError&) {
                return false;
            }
        },
        60000));
    d->execute(QStringLiteral("INSERT INTO LC_ROWS (LC_Key) VALUES (?)"), {8});
    EXPECT_EQ(stored(8), 1);
    EXPECT_EQ(stored(7), 0);
}

// A database file replaced under the path (a restore, a copy from another machine) refuses the
// next write or transaction with nothing written, and the path is opened again: the write after
// it goes to the file that is there, and nothing goes to the one that is gone. A path that names
// no file any more refuses until one is there.
TEST_P(LostConnectionTest, AReplacedFileRefusesTheNextWriteAndThePathIsOpenedAgain)
{
    if (server())
        GTEST_SKIP() << "a file of the embedded engine";
    const QString path = testDb().settings().embeddedPath;
    int replacement = 0;
    const auto replace = [&](int key) {
        const QString made = QDir(testDb().folder()).filePath(QStringLiteral("RESTORED%1.MDB").arg(++replacement));
        {
            auto other = Database::open(ConnectionSettings::embedded(made));
            other->execute(QStringLiteral("CREATE TABLE LC_ROWS (LC_Key INTEGER NOT NULL, LC_Text VARCHAR(40), "
                                          "PRIMARY KEY (LC_Key))"));
            other->execute(QStringLiteral("INSERT INTO LC_ROWS (LC_Key) VALUES (?)"), {key});
        }
        ASSERT_EQ(std::rename(QFile::encodeName(made).constData(), QFile::encodeName(path).constData()), 0);
    };
    const QString insert = QStringLiteral("INSERT INTO LC_ROWS (LC_Key) VALUES (?)");
    const std::vector<std::pair<const char*, std::function<void(int)>>> writes = {
        {"execute", [&](int key) { db().execute(insert, {key}); }},
        {"transaction", [&](int key) { db().runTransaction([&] { db().queue(insert, {key}); }); }},
    };
    int key = 100;
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        write(++key);
        const int restored = 1000 + key;
        replace(restored);
        const int refused = ++key;
        try {
            write(refused);
            ADD_FAILURE() << "a write to the replaced file passed";
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(Sql::kConnectionLostText));
            EXPECT_TRUE(Sql::connectionLost(e)) << e.code().toStdString();
        }
        write(++key);
        auto other = testDb().openAnother();
        EXPECT_EQ(other->scalar(QStringLiteral("SELECT COUNT(*) FROM LC_ROWS")).toInt(), 2) << "the file's row and the last write";
        EXPECT_EQ(stored(restored), 1) << "the file at the path is read as it was put there";
        EXPECT_EQ(stored(key), 1);
        EXPECT_EQ(stored(refused), 0);
    }
    // Moved away: nothing at the path.
    const QString away = QDir(testDb().folder()).filePath(QStringLiteral("AWAY.MDB"));
    ASSERT_EQ(std::rename(QFile::encodeName(path).constData(), QFile::encodeName(away).constData()), 0);
    try {
        db().execute(insert, {999});
        ADD_FAILURE() << "a write with no file at the path passed";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8(Sql::kConnectionDownText));
    }
    EXPECT_FALSE(QFile::exists(path)) << "no empty file made in its place";
}

// A database that may only be read (a read-only data folder, a server in read-only mode) refuses
// a write with a Turkish message and nothing written, and goes on serving reads.
TEST_P(LostConnectionTest, AReadOnlyDatabaseSaysSoAndKeepsServingReads)
{
    db().execute(QStringLiteral("INSERT INTO LC_ROWS (LC_Key) VALUES (?)"), {1});
    db().execute(server() ? QStringLiteral("SET default_transaction_read_only = on") : QStringLiteral("PRAGMA query_only = ON"));
    const std::vector<std::pair<const char*, std::function<void()>>> writes = {
        {"execute", [&] { db().execute(QStringLiteral("INSERT INTO LC_ROWS (LC_Key) VALUES (?)"), {2}); }},
        {"transaction",
         [&] { db().runTransaction([&] { db().queue(QStringLiteral("DELETE FROM LC_ROWS WHERE LC_Key = ?"), {1}); }); }},
    };
    for (const auto& [name, write] : writes) {
        try {
            write();
            ADD_FAILURE() << name << " passed on a read-only database";
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(Sql::kReadOnlyText)) << name;
            EXPECT_FALSE(e.detail().isEmpty()) << name;
        }
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM LC_ROWS WHERE LC_Key > ?"), {0}).toInt(), 1) << name;
    }
    EXPECT_EQ(db().reconnects(), 0);
}

ORDOLIN_ENGINE_TESTS(LostConnectionTest);

} // namespace
