// A write whose answer is lost after its commit, a server that stops answering, and a database
// file replaced under the path, on both engines.
#include "Database.h"
#include "DbError.h"
#include "QueueRowWriter.h"
#include "ServerWaitNotice.h"
#include "SqliteDialect.h"
#include "StopRequest.h"
#include "TcpProxy.h"
#include "TestDatabase.h"
#include "UnchangeableFiles.h"
#include "Worker.h"
#include "WriterTurn.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <future>
#include <optional>
#include <sqlite3.h>
#include <set>
#include <thread>
#include <unistd.h>

namespace {

// On SQLite the commit's own hook reports a failure once after the commit was carried out.
std::atomic<bool> g_failAfterCommit{false};

int failingWalHook(void*, sqlite3*, const char*, int)
{
    return g_failAfterCommit.exchange(false) ? SQLITE_IOERR : SQLITE_OK;
}

// The notice of a window's wait, as a shell that notes each start ("pid seconds what program")
// in a file and then waits to be ended, or answers "İptal" at once.
class NoticeStandIn
{
public:
    enum Answer { Waits, Cancels };
    explicit NoticeStandIn(Answer answer) : m_answer(answer) {}
    ~NoticeStandIn() { stop(); }
    // Statements begun from now on may show it; those begun after stop() may not.
    void use()
    {
        const std::string then = m_answer == Waits ? "exec sleep 600" : "exit " + std::to_string(ServerWaitNotice::kCancelExit);
        ServerWaitNotice::Use_Command(
            {"/bin/sh", "-c", "echo \"$$ $1 $3 $2\" >> \"$0\"; " + then, QFile::encodeName(m_file).toStdString()});
    }
    void stop() { ServerWaitNotice::Use_Command({}); }
    NoticeStandIn(const NoticeStandIn&) = delete;
    NoticeStandIn& operator=(const NoticeStandIn&) = delete;

    struct Start {
        pid_t pid;
        int seconds;
        QByteArray what;    // ServerWaitNotice::Word
        QByteArray program; // its name on the notice
    };
    // Each start: the process and what it was given.
    std::vector<Start> starts() const
    {
        std::vector<Start> out;
        QFile file(m_file);
        if (!file.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : file.readAll().split('\n')) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() >= 3)
                out.push_back({words[0].toInt(), words[1].toInt(), words[2], words.mid(3).join(' ')});
        }
        return out;
    }
    bool gone(pid_t pid) const { return ::kill(pid, 0) != 0 && errno == ESRCH; }

private:
    Answer m_answer;
    QTemporaryDir m_folder;
    QString m_file = m_folder.filePath(QStringLiteral("starts"));
};

// A lock of the server's held by a connection of its own on another thread until told.
class HeldServerLock
{
public:
    HeldServerLock(const ConnectionSettings& settings, int key)
    {
        std::promise<void> taken;
        std::future<void> ready = taken.get_future();
        m_thread = std::thread([this, settings, key, &taken] {
            std::unique_ptr<Database> holder;
            try {
                holder = Database::open(settings);
                holder->scalar(QStringLiteral("SELECT pg_advisory_lock(?)"), {key});
            } catch (...) {
                taken.set_exception(std::current_exception());
                return;
            }
            taken.set_value();
            m_release.get_future().wait();
            // Its connection's end gives the lock back in any case.
            holder.reset();
        });
        try {
            ready.get();
        } catch (...) {
            m_thread.join();
            throw;
        }
    }
    ~HeldServerLock()
    {
        release();
        if (m_until.joinable())
            m_until.join();
        m_thread.join();
    }
    HeldServerLock(const HeldServerLock&) = delete;
    HeldServerLock& operator=(const HeldServerLock&) = delete;
    // Released once `until` holds (what another process did, looked at every 10 ms for a minute
    // at most), or when the lock ends.
    void releaseWhen(std::function<bool()> until)
    {
        m_until = std::thread([this, until = std::move(until)] {
            for (int i = 0; i < 6000 && !until(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            release();
        });
    }

private:
    void release()
    {
        const std::lock_guard lock(m_mutex);
        if (!m_released) {
            m_released = true;
            m_release.set_value();
        }
    }

    std::mutex m_mutex;
    bool m_released = false;
    std::promise<void> m_release;
    std::thread m_thread;
    std::thread m_until;
};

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

// A commit whose answer never comes (the server hung right after it committed) is given up within
// the bound and said to be unknown, never "nothing saved"; a read meanwhile says that it could not
// read, nothing of what was stored; once the server answers again the row is there, once.
TEST_P(LostConnectionTest, ACommitWhoseAnswerHangsIsSaidUnknownAndAReadMeanwhileSaysItCouldNotRead)
{
    if (!server())
        GTEST_SKIP() << "a server's hang";
    std::unique_ptr<Database> d = Database::open(through(1000));
    const QString count = QStringLiteral("SELECT COUNT(*) FROM LC_ROWS WHERE LC_Key = ?");
    EXPECT_EQ(d->scalar(count, {7}).toInt(), 0);
    m_proxy->loseNextCommitAnswer(TcpProxy::AfterCommit::Hang);
    try {
        d->runTransaction(
            [&] { d->queue(QStringLiteral("INSERT INTO LC_ROWS (LC_Key, LC_Text) VALUES (?, ?)"), {7, QStringLiteral("yedi")}); });
        ADD_FAILURE() << "a commit whose answer never came passed";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8(Sql::kWriteUnknownDownText));
        EXPECT_TRUE(Sql::connectionLost(e)) << e.code().toStdString();
    }
    EXPECT_EQ(m_proxy->commitAnswersLost(), 1);
    EXPECT_EQ(d->statementsGivenUp(), 1);
    EXPECT_FALSE(d->inTransaction());
    try {
        d->scalar(count, {7});
        ADD_FAILURE() << "a read passed while the server did not answer";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8(Sql::kReadDownText));
        EXPECT_FALSE(e.message().contains(QStringLiteral("kaydedilmedi")));
    }
    m_proxy->resume();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            try {
                return d->scalar(count, {7}).toInt() == 1;
            } catch (const DbError&) {
                return false;
            }
        },
        60000))
        << "the committed row, read once the server answers";
    EXPECT_EQ(stored(7), 1);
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

// A backup moved over the file while two programs write to it: a program that finds the file
// replaced while the other still uses the old file's log leaves that log alone and writes
// nothing until it is started again; one left alone on it goes on with the file at the path.
// The last to leave the old file empties its log there, and nothing of it is left beside the
// path. Whatever was confirmed after the restore is in the file at the path, which reads as the
// copy put there, whole. The same where the programs cannot see each other in /proc/locks (the
// list unreadable or empty, or each program in a PID namespace of its own): the kernel is asked.
TEST_P(LostConnectionTest, ARestoreUnderTwoWritingProgramsLosesNothingConfirmed)
{
    if (server())
        GTEST_SKIP() << "a file of the embedded engine";
    // How the programs see each other's locks in /proc/locks.
    enum class Sight { Together, ListUnreadable, ListEmpty, OwnNamespaces };
    struct Case {
        const char* name;
        bool firstEndsBeforeItWrites; // else both write after the restore
        Sight sight;
    };
    const Case cases[] = {
        {"both write", false, Sight::Together},
        {"one ends first", true, Sight::Together},
        {"both write, the lock list unreadable", false, Sight::ListUnreadable},
        {"both write, the lock list empty", false, Sight::ListEmpty},
        {"one ends first, the lock list empty", true, Sight::ListEmpty},
        {"both write, each in a PID namespace of its own", false, Sight::OwnNamespaces},
        {"one ends first, each in a PID namespace of its own", true, Sight::OwnNamespaces},
    };
    const QString emptyList = QDir(testDb().folder()).filePath(QStringLiteral("EMPTY-LOCKS"));
    QFile(emptyList).open(QIODevice::WriteOnly);
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Sight sight = c.sight;
        if (sight == Sight::OwnNamespaces && QProcess::execute(QStringLiteral("unshare"),
                                                               {QStringLiteral("--pid"), QStringLiteral("--fork"),
                                                                QStringLiteral("--mount-proc"), QStringLiteral("true")})
                                                 != 0) {
            ADD_FAILURE() << "no PID namespace of its own could be made (unshare --pid needs root)";
            continue;
        }
        const QString path = QDir(testDb().folder()).filePath(QStringLiteral("R%1.MDB").arg(++made));
        const QString copy = path + QStringLiteral(".copy");
        Database::open(ConnectionSettings::embedded(path))
            ->execute(QStringLiteral("CREATE TABLE LC_ROWS (LC_Key INTEGER NOT NULL, PRIMARY KEY (LC_Key))"));
        const auto start = [&] {
            QStringList args{QStringLiteral("writer"), QStringLiteral("sqlite:") + path};
            if (sight == Sight::ListUnreadable)
                args << QDir(testDb().folder()).filePath(QStringLiteral("NO-SUCH-LIST"));
            else if (sight == Sight::ListEmpty)
                args << emptyList;
            auto p = sight == Sight::OwnNamespaces
                ? Worker::startProgram(QStringLiteral("unshare"), QStringList{QStringLiteral("--pid"), QStringLiteral("--fork"),
                                                                              QStringLiteral("--mount-proc"),
                                                                              QStringLiteral(SHARED_WORKER)}
                                                                      + args)
                : Worker::start(args);
            EXPECT_TRUE(Worker::waitForLine(*p, "READY")) << p->readAllStandardError().toStdString();
            return p;
        };
        std::set<int> confirmed; // after the restore
        bool restored = false;
        const auto write = [&](QProcess& p, int key) -> QString {
            p.write(QByteArray::number(key) + '\n');
            while (!p.canReadLine())
                if (!p.waitForReadyRead(60000))
                    return QStringLiteral("no answer from the writer");
            const QString line = QString::fromUtf8(p.readLine()).trimmed();
            if (line == QStringLiteral("OK %1").arg(key)) {
                if (restored)
                    confirmed.insert(key);
                return {};
            }
            return line.section(QLatin1Char(' '), 2);
        };
        const auto end = [](QProcess& p) {
            p.closeWriteChannel();
            EXPECT_TRUE(p.waitForFinished(60000)) << "the writer ends at its input's end";
            EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        };
        const auto keys = [&] {
            std::set<int> out;
            auto d = Database::open(ConnectionSettings::embedded(path));
            EXPECT_EQ(d->scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
            d->forEachRow(QStringLiteral("SELECT LC_Key FROM LC_ROWS"), {}, [&](const QSqlQuery& q) { out.insert(q.value(0).toInt()); });
            return out;
        };

        auto first = start(), second = start();
        ASSERT_EQ(write(*first, 1), QString());
        ASSERT_EQ(write(*second, 2), QString());
        // The backup, as the engine copies a file in use.
        {
            sqlite3 *from = nullptr, *to = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &from), SQLITE_OK);
            ASSERT_EQ(sqlite3_open(QFile::encodeName(copy).constData(), &to), SQLITE_OK);
            sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(sqlite3_backup_step(b, -1), SQLITE_DONE);
            sqlite3_backup_finish(b);
            sqlite3_close(to);
            sqlite3_close(from);
        }
        // Stored after the copy: the restore takes these back.
        ASSERT_EQ(write(*first, 3), QString());
        ASSERT_EQ(write(*second, 4), QString());
        ASSERT_EQ(std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()), 0);
        restored = true;

        if (c.firstEndsBeforeItWrites) {
            end(*first);
            EXPECT_EQ(write(*second, 10), QString::fromUtf8(Sql::kConnectionLostText)) << "the file is opened again";
            EXPECT_EQ(write(*second, 11), QString());
            EXPECT_EQ(write(*second, 12), QString());
            end(*second);
        } else {
            for (int round = 0; round < 2; ++round) {
                EXPECT_EQ(write(*first, 20 + round), QString::fromUtf8(Sql::kFileReplacedText));
                EXPECT_EQ(write(*second, 30 + round), QString::fromUtf8(Sql::kFileReplacedText));
            }
            end(*first);
            EXPECT_EQ(write(*second, 40), QString::fromUtf8(Sql::kFileReplacedText)) << "until it is started again";
            end(*second);
            // Started again, both write to the file at the path.
            first = start();
            second = start();
            EXPECT_EQ(write(*first, 50), QString());
            EXPECT_EQ(write(*second, 51), QString());
            end(*first);
            end(*second);
        }
        for (const char* suffix : {"-wal", "-shm"})
            EXPECT_FALSE(QFile::exists(path + QLatin1String(suffix))) << "left beside the restored file: " << suffix;
        const std::set<int> stored = keys();
        for (int key : confirmed)
            EXPECT_EQ(stored.count(key), 1u) << "confirmed after the restore: " << key;
        EXPECT_EQ(stored.count(1), 1u);
        EXPECT_EQ(stored.count(2), 1u);
        EXPECT_EQ(stored.count(3) + stored.count(4), 0u) << "the old file's log is not read by the restored one";
        EXPECT_EQ(stored.size(), 2 + confirmed.size());
    }
}

// The data folder and its files made unchangeable under two running programs (as a file
// system turned read-only): neither ends, reads are served, writes are refused with the
// read-only text and nothing written; once they can be written again, writes go on.
TEST_P(LostConnectionTest, AFolderTurnedReadOnlyUnderRunningProgramsKeepsServingReads)
{
    if (server())
        GTEST_SKIP() << "a file of the embedded engine";
    const QString path = testDb().settings().embeddedPath;
    const QString folder = QFileInfo(path).absolutePath();
    QStringList files{folder};
    for (const char* suffix : {"", "-wal", "-shm"})
        files << path + QLatin1String(suffix);
    UnchangeableFiles unchangeable(files);
    db().execute(QStringLiteral("INSERT INTO LC_ROWS (LC_Key) VALUES (?)"), {1});
    auto other = Worker::start({QStringLiteral("writer"), Worker::databaseArg(testDb())});
    ASSERT_TRUE(Worker::waitForLine(*other, "READY")) << other->readAllStandardError().toStdString();
    const auto otherWrites = [&](int key) -> QString {
        other->write(QByteArray::number(key) + '\n');
        while (!other->canReadLine())
            if (!other->waitForReadyRead(60000))
                return QStringLiteral("no answer from the other program");
        const QString line = QString::fromUtf8(other->readLine()).trimmed();
        return line == QStringLiteral("OK %1").arg(key) ? QString() : line.section(QLatin1Char(' '), 2);
    };
    ASSERT_EQ(otherWrites(2), QString());
    if (!unchangeable.lock())
        GTEST_SKIP() << UnchangeableFiles::kCannot;

    const QString readOnly = QString::fromUtf8(Sql::kReadOnlyText);
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM LC_ROWS WHERE LC_Key > ?"), {0}).toInt(), 2);
        try {
            db().execute(QStringLiteral("INSERT INTO LC_ROWS (LC_Key) VALUES (?)"), {10 + round});
            ADD_FAILURE() << "a write passed on an unchangeable folder";
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), readOnly);
        }
        try {
            db().runTransaction([&] { db().queue(QStringLiteral("DELETE FROM LC_ROWS WHERE LC_Key = ?"), {1}); });
            ADD_FAILURE() << "a transaction passed on an unchangeable folder";
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), readOnly);
        }
        EXPECT_EQ(otherWrites(20 + round), readOnly);
    }
    EXPECT_EQ(other->state(), QProcess::Running) << "the other program goes on";

    ASSERT_TRUE(unchangeable.unlock());
    db().execute(QStringLiteral("INSERT INTO LC_ROWS (LC_Key) VALUES (?)"), {30});
    EXPECT_EQ(otherWrites(31), QString());
    other->closeWriteChannel();
    ASSERT_TRUE(other->waitForFinished(60000));
    EXPECT_EQ(other->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(other->exitCode(), 0) << other->readAllStandardError().toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM LC_ROWS WHERE LC_Key > ?"), {0}).toInt(), 4);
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

// A statement of the window thread that waits on the server shows the notice after its delay,
// with the seconds left of the bound, and the notice is ended as soon as the statement ends:
// by the server's answer, or by the bound on a server that stopped answering.
TEST_P(LostConnectionTest, AWaitOfTheWindowThreadShowsTheNoticeUntilTheStatementEnds)
{
    if (!server())
        GTEST_SKIP() << "a server's silence";
    const int key = 93000 + int(::getpid() % 1000);
    struct Case {
        const char* name;
        bool answers; // the server answers once the notice is up; otherwise it stops answering
    };
    for (const Case& c : {Case{"answered", true}, Case{"bound", false}}) {
        SCOPED_TRACE(c.name);
        NoticeStandIn notice(NoticeStandIn::Waits);
        ConnectionSettings settings = through(1000);
        settings.serverNoticeMs = 50;
        std::unique_ptr<Database> d = Database::open(settings);
        if (c.answers) {
            HeldServerLock lock(testDb().settings(), key);
            lock.releaseWhen([&] { return !notice.starts().empty(); });
            notice.use();
            EXPECT_EQ(d->scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT pg_advisory_lock(?)) AS t"), {key}).toInt(), 1);
            notice.stop();
            d->scalar(QStringLiteral("SELECT pg_advisory_unlock(?)"), {key});
        } else {
            m_proxy->stall();
            notice.use();
            EXPECT_THROW(d->execute(QStringLiteral("INSERT INTO LC_ROWS (LC_Key) VALUES (?)"), {7}), DbError);
            notice.stop();
            EXPECT_EQ(d->statementsGivenUp(), 1);
        }
        const auto starts = notice.starts();
        ASSERT_EQ(starts.size(), 1u) << "one notice for the statement";
        // The silence (1 s, rounded up) and the ping's 2 s.
        EXPECT_GE(starts[0].seconds, 2);
        EXPECT_LE(starts[0].seconds, 3);
        EXPECT_EQ(starts[0].what, ServerWaitNotice::Word(ServerWaitNotice::Wait::Server));
        EXPECT_TRUE(QTest::qWaitFor([&] { return notice.gone(starts[0].pid); }, 60000)) << "the notice is ended";
        d.reset();
        m_proxy->resume();
        EXPECT_EQ(stored(7), 0);
    }
}

// "İptal" on the notice gives the statement up as the bound does, on a server that would have
// answered: the save it was part of is refused whole, nothing of it stored, and it is not run
// again.
TEST_P(LostConnectionTest, IptalOnTheNoticeGivesTheStatementUpAndTheSaveIsRefusedWhole)
{
    if (!server())
        GTEST_SKIP() << "a server's silence";
    const int key = 93500 + int(::getpid() % 1000);
    NoticeStandIn notice(NoticeStandIn::Cancels);
    ConnectionSettings settings = through(1000);
    settings.serverNoticeMs = 0;
    std::unique_ptr<Database> d = Database::open(settings);
    const HeldServerLock lock(testDb().settings(), key);
    try {
        d->runTransaction([&] {
            d->execute(QStringLiteral("INSERT INTO LC_ROWS (LC_Key) VALUES (?)"), {7});
            // A broken "İptal" fails here after a minute rather than hanging the test.
            d->scalar(QStringLiteral("SELECT set_config('lock_timeout', '60s', true)"));
            notice.use();
            d->scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT pg_advisory_xact_lock(?)) AS t"), {key});
        });
        ADD_FAILURE() << "the save passed";
    } catch (const DbError& e) {
        notice.stop();
        EXPECT_TRUE(Sql::connectionLost(e)) << e.code().toStdString() << " " << e.detail().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("hiçbir şey kaydedilmedi"))) << e.message().toStdString();
    }
    EXPECT_EQ(d->statementsGivenUp(), 1);
    EXPECT_EQ(notice.starts().size(), 1u);
    EXPECT_FALSE(d->inTransaction());
    EXPECT_EQ(stored(7), 0);
}

// A stop signal gives up a save that waits (on a server whose lock is held, for the embedded
// file's write turn) as "İptal" does, on the window's thread and on another, with no notice
// needed: the save is refused whole and nothing is written.
TEST_P(LostConnectionTest, AStopSignalGivesUpAWaitingSaveWhole)
{
    const int key = 94500 + int(::getpid() % 1000);
    const QString insert = QStringLiteral("INSERT INTO LC_ROWS (LC_Key) VALUES (?)");
    const ConnectionSettings settings = server() ? through(1000) : testDb().settings();
    // A connection for each, opened before anyone waits.
    std::unique_ptr<Database> connections[] = {Database::open(settings), Database::open(settings)};
    std::optional<HeldServerLock> lock;
    std::unique_ptr<Database> holder;
    std::optional<TransactionScope> held;
    if (server()) {
        lock.emplace(testDb().settings(), key);
    } else {
        holder = testDb().openAnother();
        held.emplace(*holder);
        holder->execute(insert, {1});
    }
    StopRequest::Note();
    struct Forget {
        ~Forget() { StopRequest::Clear_For_Tests(); }
    } forget;
    for (const bool otherThread : {false, true}) {
        SCOPED_TRACE(otherThread ? "another thread" : "the window's thread");
        const int first = otherThread ? 20 : 10;
        Database* d = connections[otherThread ? 1 : 0].get();
        QString refusal;
        const auto save = [&] {
            try {
                d->runTransaction([&] {
                    d->execute(insert, {first});
                    if (server()) {
                        // Without the stop this fails only after a minute, and not as given up.
                        d->scalar(QStringLiteral("SELECT set_config('lock_timeout', '60s', true)"));
                        d->scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT pg_advisory_xact_lock(?)) AS t"), {key});
                    }
                    d->execute(insert, {first + 1});
                });
            } catch (const DbError& e) {
                refusal = e.message();
            }
        };
        if (otherThread)
            std::thread(save).join();
        else
            save();
        EXPECT_TRUE(refusal.contains(QStringLiteral("hiçbir şey kaydedilmedi"))) << refusal.toStdString();
        if (server()) {
            EXPECT_EQ(d->statementsGivenUp(), 1);
            EXPECT_EQ(d->statementsEnded(), 0) << "given up for the stop, not at its end";
        } else {
            EXPECT_EQ(refusal, QString::fromUtf8(Sql::kWaitCancelledText)) << "given up, not waited out";
        }
        EXPECT_FALSE(d->inTransaction());
    }
    held.reset();
    holder.reset();
    lock.reset();
    for (const int first : {10, 20}) {
        EXPECT_EQ(stored(first), 0);
        EXPECT_EQ(stored(first + 1), 0);
    }
}

// No notice for a statement that answers within the delay, one of another thread (the handheld
// server's), one of a program without a display (no command), nor a file of the embedded engine.
TEST_P(LostConnectionTest, NoNoticeOutsideAWindowThreadsWaitOnTheServer)
{
    struct Case {
        const char* name;
        int noticeMs;
        bool otherThread;
        bool command;
    };
    const Case cases[] = {
        {"answers within the delay", 60000, false, true},
        {"another thread", 0, true, true},
        {"no display", 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NoticeStandIn notice(NoticeStandIn::Waits);
        if (c.command)
            notice.use();
        ConnectionSettings settings = server() ? through(1000) : testDb().settings();
        settings.serverNoticeMs = c.noticeMs;
        const auto work = [&] {
            std::unique_ptr<Database> d = Database::open(settings);
            d->execute(QStringLiteral("INSERT INTO LC_ROWS (LC_Key) VALUES (?)"), {int(&c - cases) + 1});
            if (server())
                d->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_sleep(0.3)"));
        };
        if (c.otherThread)
            std::thread(work).join();
        else
            work();
        EXPECT_TRUE(notice.starts().empty());
        EXPECT_EQ(stored(int(&c - cases) + 1), 1);
    }
}

// A connection that stalls while the server answers others (a stuck path, a pooler that hangs on
// its sessions) passes every ping: a window's statement is given up at its own end, a handheld
// request's at its short wait and a second; the save is refused whole, the connection is opened
// again at once and the next statement is served.
TEST_P(LostConnectionTest, AConnectionThatStallsWhileTheServerAnswersOthersIsGivenUpAtItsEnd)
{
    if (!server())
        GTEST_SKIP() << "a server's connection";
    struct Case {
        const char* name;
        int windowMs;
        int shortWaitMs; // negative: none
    };
    const Case cases[] = {{"window statement", 1500, -1}, {"handheld request", 600000, 1000}};
    const QString insert = QStringLiteral("INSERT INTO LC_ROWS (LC_Key) VALUES (?)");
    int key = 500;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectionSettings settings = through(1000);
        settings.windowStatementMs = c.windowMs;
        std::unique_ptr<Database> d = Database::open(settings);
        std::optional<ShortTurnWait> wait;
        if (c.shortWaitMs >= 0)
            wait.emplace(std::chrono::milliseconds(c.shortWaitMs));
        const int refused = ++key;
        m_proxy->stallOpen();
        try {
            d->runTransaction([&] {
                d->execute(insert, {refused});
                d->scalar(QStringLiteral("SELECT COUNT(*) FROM LC_ROWS WHERE LC_Key > ?"), {0});
            });
            ADD_FAILURE() << "the save passed over a stalled connection";
        } catch (const DbError& e) {
            EXPECT_TRUE(Sql::connectionLost(e)) << e.code().toStdString();
            EXPECT_EQ(e.message(), QString::fromUtf8(Sql::kConnectionLostText));
        }
        EXPECT_EQ(d->statementsEnded(), 1);
        EXPECT_EQ(d->statementsGivenUp(), 1) << "given up at its end only: the pings were answered";
        EXPECT_FALSE(d->inTransaction());
        // The stalled connection stays stalled: a new one serves.
        EXPECT_EQ(d->scalar(QStringLiteral("SELECT COUNT(*) FROM LC_ROWS WHERE LC_Key = ?"), {refused}).toInt(), 0);
        d->execute(insert, {++key});
        EXPECT_EQ(stored(key), 1);
        EXPECT_EQ(stored(refused), 0);
        m_proxy->resumeOpen();
    }
}

// A row lock held by an outside session: under a short wait (the handheld server's) a write
// waits for it no longer than that wait and is refused busy with nothing written, while reads go
// on; outside the scope the lock is waited for as before.
TEST_P(LostConnectionTest, AnOutsideRowLockRefusesAShortWaitsWriteBusyWhileReadsAreServed)
{
    if (!server())
        GTEST_SKIP() << "the server's row locks";
    db().execute(QStringLiteral("INSERT INTO LC_ROWS (LC_Key, LC_Text) VALUES (?, ?)"), {1, QStringLiteral("stored")});
    std::unique_ptr<Database> outside = testDb().openAnother();
    std::unique_ptr<Database> d = Database::open(testDb().settings());
    const QString update = QStringLiteral("UPDATE LC_ROWS SET LC_Text = ? WHERE LC_Key = ?");
    const std::vector<std::pair<const char*, std::function<void()>>> writes = {
        {"transaction", [&] { d->runTransaction([&] { d->queue(update, {QStringLiteral("here"), 1}); }); }},
        {"statement", [&] { d->execute(update, {QStringLiteral("here"), 1}); }},
    };
    {
        TransactionScope held(*outside);
        outside->execute(update, {QStringLiteral("outside"), 1});
        for (const auto& [name, write] : writes) {
            SCOPED_TRACE(name);
            const ShortTurnWait wait(std::chrono::milliseconds(500));
            try {
                write();
                ADD_FAILURE() << "the write passed a held row lock";
            } catch (const DbError& e) {
                EXPECT_EQ(e.message(), QString::fromUtf8(Sql::kBusyText)) << e.detail().toStdString();
                EXPECT_EQ(e.code(), QStringLiteral("55P03"));
            }
            EXPECT_TRUE(wait.refused());
            EXPECT_FALSE(d->inTransaction());
            EXPECT_EQ(d->scalar(QStringLiteral("SELECT LC_Text FROM LC_ROWS WHERE LC_Key = ?"), {1}).toString(),
                      QStringLiteral("stored"))
                << "a read goes on";
        }
        EXPECT_EQ(d->statementsGivenUp(), 0) << "the server answered within the end";
    }
    EXPECT_EQ(d->scalar(QStringLiteral("SHOW lock_timeout")).toString(), QStringLiteral("0"));
    writes[1].second();
    EXPECT_EQ(d->scalar(QStringLiteral("SELECT LC_Text FROM LC_ROWS WHERE LC_Key = ?"), {1}).toString(), QStringLiteral("here"));
}

// A session the program leaves idle inside a transaction (a program stalled in a save, a path
// that swallows the close) is ended by the server after the bound set at connection: its locks
// go with it, the save is refused whole and the connection serves again.
TEST_P(LostConnectionTest, ATransactionLeftIdleIsEndedByTheServer)
{
    if (!server())
        GTEST_SKIP() << "a server's session";
    ConnectionSettings settings = testDb().settings();
    settings.idleInTransactionMs = 200;
    std::unique_ptr<Database> d = Database::open(settings);
    EXPECT_EQ(d->scalar(QStringLiteral("SHOW idle_in_transaction_session_timeout")).toString(), QStringLiteral("200ms"));
    std::unique_ptr<Database> observer = testDb().openAnother();
    const QString insert = QStringLiteral("INSERT INTO LC_ROWS (LC_Key) VALUES (?)");
    try {
        TransactionScope tx(*d);
        d->execute(insert, {41});
        const qint64 backend = d->scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
        // The server's process of the session ends on its own.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return observer->scalar(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE pid = ?"), {backend}).toInt()
                    == 0;
            },
            60000))
            << "the server ends the idle session";
        d->execute(insert, {42});
        tx.commit();
        ADD_FAILURE() << "the save passed";
    } catch (const DbError& e) {
        EXPECT_TRUE(Sql::connectionLost(e)) << e.code().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("hiçbir şey kaydedilmedi"))) << e.message().toStdString();
    }
    EXPECT_EQ(stored(41), 0);
    EXPECT_EQ(stored(42), 0);
    d->execute(insert, {43});
    EXPECT_EQ(stored(43), 1);
}

// A window's save that waits for the embedded database's write turn, or for SQLite's lock held by
// a program outside the system, shows the notice after its delay, naming the program and the
// write turn; "İptal" refuses the save whole, and a lock given back meanwhile lets it pass and
// ends the notice.
TEST_P(LostConnectionTest, AWindowsWaitForTheWriteTurnShowsTheNoticeAndIptalRefusesTheSaveWhole)
{
    if (server())
        GTEST_SKIP() << "the embedded file's write turn";
    struct Case {
        const char* name;
        bool outsideLock; // SQLite's lock held without the turn; otherwise the turn
        NoticeStandIn::Answer answer;
    };
    const Case cases[] = {
        {"turn, İptal", false, NoticeStandIn::Cancels},
        {"engine's lock, İptal", true, NoticeStandIn::Cancels},
        {"engine's lock, given back", true, NoticeStandIn::Waits},
    };
    const QString path = testDb().settings().embeddedPath;
    const QString insert = QStringLiteral("INSERT INTO LC_ROWS (LC_Key) VALUES (?)");
    ServerWaitNotice::Use_Program_Name("Pravik");
    int key = 700;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NoticeStandIn notice(c.answer);
        ConnectionSettings settings = testDb().settings();
        settings.serverNoticeMs = 0;
        std::unique_ptr<Database> d = Database::open(settings);
        std::unique_ptr<Database> holder;
        std::optional<TransactionScope> held;
        sqlite3* outside = nullptr;
        if (c.outsideLock) {
            ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path).constData(), &outside, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
            ASSERT_EQ(sqlite3_exec(outside, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        } else {
            holder = testDb().openAnother();
            held.emplace(*holder);
            holder->execute(insert, {++key});
        }
        // The outside program gives its lock back once the notice is up.
        std::thread giver;
        if (c.answer == NoticeStandIn::Waits)
            giver = std::thread([&] {
                for (int i = 0; i < 6000 && notice.starts().empty(); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                sqlite3_exec(outside, "ROLLBACK", nullptr, nullptr, nullptr);
            });
        notice.use();
        const int first = ++key;
        const int second = ++key;
        const auto save = [&] {
            d->runTransaction([&] {
                d->execute(insert, {first});
                d->execute(insert, {second});
            });
        };
        if (c.answer == NoticeStandIn::Cancels) {
            try {
                save();
                ADD_FAILURE() << "the save passed";
            } catch (const DbError& e) {
                EXPECT_EQ(e.message(), QString::fromUtf8(Sql::kWaitCancelledText));
            }
        } else {
            EXPECT_NO_THROW(save());
        }
        notice.stop();
        if (giver.joinable())
            giver.join();
        EXPECT_FALSE(d->inTransaction());
        const auto starts = notice.starts();
        ASSERT_EQ(starts.size(), 1u) << "one notice for the wait";
        EXPECT_EQ(starts[0].what, ServerWaitNotice::Word(ServerWaitNotice::Wait::WriteTurn));
        EXPECT_EQ(starts[0].program, "Pravik");
        EXPECT_TRUE(QTest::qWaitFor([&] { return notice.gone(starts[0].pid); }, 60000)) << "the notice is ended";
        held.reset();
        holder.reset();
        if (outside) {
            sqlite3_exec(outside, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(outside);
        }
        const int kept = c.answer == NoticeStandIn::Waits ? 1 : 0;
        EXPECT_EQ(stored(first), kept);
        EXPECT_EQ(stored(second), kept);
    }
}

ORDOLIN_ENGINE_TESTS(LostConnectionTest);

} // namespace
