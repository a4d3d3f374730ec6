#include "Database.h"
#include "DbError.h"
#include "EndBackend.h"
#include "NativeRow.h"
#include "TestDatabase.h"

#include <QSqlQuery>
#include <QTest>
#include <atomic>
#include <chrono>
#include <functional>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <thread>

namespace {

// A file system under SQLite that fails when told to: the next `failures` calls that read,
// write or lock a file, or every one of them while `unreadable` is set, give SQLITE_IOERR
// (a disk or share that stops answering).
struct FailingFiles {
    static inline std::atomic<int> failures{0};
    static inline std::atomic<bool> unreadable{false};

    static bool fail()
    {
        if (unreadable)
            return true;
        int left = failures.load();
        while (left > 0)
            if (failures.compare_exchange_weak(left, left - 1))
                return true;
        return false;
    }

    struct File {
        sqlite3_file base;
        sqlite3_file* real() { return reinterpret_cast<sqlite3_file*>(this + 1); }
    };
    static File* file(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
    static const sqlite3_io_methods* real(sqlite3_file* f) { return file(f)->real()->pMethods; }

    static sqlite3_vfs* underlying() { return static_cast<sqlite3_vfs*>(vfs().pAppData); }

    static sqlite3_io_methods& methods()
    {
        static sqlite3_io_methods m = [] {
            sqlite3_io_methods out{};
            out.iVersion = 3;
            out.xClose = [](sqlite3_file* f) { return real(f)->xClose(file(f)->real()); };
            out.xRead = [](sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
                return fail() ? SQLITE_IOERR_READ : real(f)->xRead(file(f)->real(), buffer, amount, offset);
            };
            out.xWrite = [](sqlite3_file* f, const void* buffer, int amount, sqlite3_int64 offset) {
                return fail() ? SQLITE_IOERR_WRITE : real(f)->xWrite(file(f)->real(), buffer, amount, offset);
            };
            out.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
                return fail() ? SQLITE_IOERR_TRUNCATE : real(f)->xTruncate(file(f)->real(), size);
            };
            out.xSync = [](sqlite3_file* f, int flags) {
                return fail() ? SQLITE_IOERR_FSYNC : real(f)->xSync(file(f)->real(), flags);
            };
            out.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
                return fail() ? SQLITE_IOERR_FSTAT : real(f)->xFileSize(file(f)->real(), size);
            };
            out.xLock = [](sqlite3_file* f, int lock) {
                return fail() ? SQLITE_IOERR_LOCK : real(f)->xLock(file(f)->real(), lock);
            };
            out.xUnlock = [](sqlite3_file* f, int lock) { return real(f)->xUnlock(file(f)->real(), lock); };
            out.xCheckReservedLock = [](sqlite3_file* f, int* out) {
                return real(f)->xCheckReservedLock(file(f)->real(), out);
            };
            out.xFileControl = [](sqlite3_file* f, int op, void* arg) {
                return real(f)->xFileControl(file(f)->real(), op, arg);
            };
            out.xSectorSize = [](sqlite3_file* f) { return real(f)->xSectorSize(file(f)->real()); };
            out.xDeviceCharacteristics = [](sqlite3_file* f) {
                return real(f)->xDeviceCharacteristics(file(f)->real());
            };
            out.xShmMap = [](sqlite3_file* f, int region, int size, int extend, void volatile** p) {
                return fail() ? SQLITE_IOERR_SHMMAP : real(f)->xShmMap(file(f)->real(), region, size, extend, p);
            };
            out.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
                // Giving a lock back never fails, as the real file system's does not.
                return (flags & SQLITE_SHM_LOCK) && fail() ? SQLITE_IOERR_SHMLOCK
                                                           : real(f)->xShmLock(file(f)->real(), offset, n, flags);
            };
            out.xShmBarrier = [](sqlite3_file* f) { real(f)->xShmBarrier(file(f)->real()); };
            out.xShmUnmap = [](sqlite3_file* f, int deleteFlag) { return real(f)->xShmUnmap(file(f)->real(), deleteFlag); };
            out.xFetch = [](sqlite3_file* f, sqlite3_int64 offset, int amount, void** p) {
                return real(f)->xFetch(file(f)->real(), offset, amount, p);
            };
            out.xUnfetch = [](sqlite3_file* f, sqlite3_int64 offset, void* p) {
                return real(f)->xUnfetch(file(f)->real(), offset, p);
            };
            return out;
        }();
        return m;
    }

    static sqlite3_vfs& vfs()
    {
        static sqlite3_vfs v = [] {
            sqlite3_vfs* base = sqlite3_vfs_find(nullptr);
            sqlite3_vfs out = *base;
            out.zName = "failing-files";
            out.szOsFile = int(sizeof(File)) + base->szOsFile;
            out.pAppData = base;
            out.pNext = nullptr;
            out.xOpen = [](sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
                File* shim = file(f);
                shim->base.pMethods = nullptr;
                const int rc = underlying()->xOpen(underlying(), name, shim->real(), flags, outFlags);
                if (shim->real()->pMethods)
                    shim->base.pMethods = &methods();
                return rc;
            };
            return out;
        }();
        return v;
    }
};

// Runs each database test of the engine with a connection whose loss the test causes: the
// server ends the backend, or SQLite's file stops answering for a while.
class ReconnectTest : public EngineTest
{
protected:
    void SetUp() override
    {
        if (GetParam() == Engine::Sqlite)
            sqlite3_vfs_register(&FailingFiles::vfs(), 1);
        FailingFiles::failures = 0;
        FailingFiles::unreadable = false;
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        db().execute(QStringLiteral("CREATE TABLE RC_ROWS (RC_Key INTEGER NOT NULL, RC_Text VARCHAR(40), "
                                    "PRIMARY KEY (RC_Key))"));
        db().execute(QStringLiteral("INSERT INTO RC_ROWS (RC_Key, RC_Text) VALUES (1, 'bir')"));
        db().execute(QStringLiteral("INSERT INTO RC_ROWS (RC_Key, RC_Text) VALUES (2, 'iki')"));
    }
    void TearDown() override
    {
        FailingFiles::failures = 0;
        FailingFiles::unreadable = false;
        EngineTest::TearDown();
        if (GetParam() == Engine::Sqlite)
            sqlite3_vfs_unregister(&FailingFiles::vfs());
    }
    bool server() const { return GetParam() == Engine::Postgres; }
    int storedRows()
    {
        auto other = testDb().openAnother();
        return other->scalar(QStringLiteral("SELECT COUNT(*) FROM RC_ROWS")).toInt();
    }

    // The server ends this connection's backend from a second connection, and the test waits
    // until it is gone; on SQLite the next call on the file fails.
    void cut()
    {
        if (!server()) {
            FailingFiles::failures = 1;
            return;
        }
        End_Backend(db(), testDb());
    }

    // The server ends this connection's backend while `statement` runs on it: a thread of the
    // test waits for the backend to be busy in a statement that sleeps, and ends it once.
    void cutDuring(const std::function<void()>& statement)
    {
        const qint64 pid = db().scalar(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
        std::atomic<bool> ended{false};
        // Connected before the statement starts, however long that takes on a busy machine.
        PGconn* pg = PQconnectdb("");
        ASSERT_EQ(PQstatus(pg), CONNECTION_OK) << PQerrorMessage(pg);
        std::thread killer([pid, pg, &ended] {
            const QByteArray text = QByteArray::number(pid);
            const char* values[] = {text.constData()};
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (!ended && PQstatus(pg) == CONNECTION_OK && std::chrono::steady_clock::now() < deadline) {
                PGresult* r = PQexecParams(pg,
                                           "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid = $1::int "
                                           "AND state = 'active' AND wait_event = 'PgSleep'",
                                           1, nullptr, values, nullptr, nullptr, 0);
                ended = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
                PQclear(r);
                if (!ended)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            PQfinish(pg);
        });
        try {
            statement();
        } catch (...) {
            ended = true;
            killer.join();
            throw;
        }
        killer.join();
        EXPECT_TRUE(ended.load()) << "the backend was ended while the statement ran";
    }
    // A condition that holds and keeps the server busy long enough for the test to end the
    // backend meanwhile.
    QString slowly() const { return server() ? QStringLiteral("(SELECT COUNT(*) FROM pg_sleep(0.3)) = 1") : QStringLiteral("1 = 1"); }
};

// A read outside a transaction, cut once, opens the connection again and runs once more: it
// gives its rows, and the kept statements work after being prepared again on the new
// connection. A write runs on the new connection only when the loss was found before it was
// sent (the server ended the idle connection); one that met the loss while it ran may have been
// stored, so it is not run again and says so.
TEST_P(ReconnectTest, AReadOutsideATransactionRunsAgainAndAWriteOnlyWhenItWasNotSent)
{
    const QString where = QStringLiteral(" WHERE RC_Key >= ? AND ") + slowly();
    struct Case {
        const char* name;
        std::function<void(Database&)> run;
        bool kept = true; // through a kept statement
        bool write = false;
    };
    int next = 10;
    const std::vector<Case> cases = {
        {"scalar",
         [&](Database& d) { EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM RC_ROWS") + where, {1}).toInt(), 2); }},
        {"exists", [&](Database& d) { EXPECT_TRUE(d.exists(QStringLiteral("SELECT 1 FROM RC_ROWS") + where, {2})); }},
        {"forEachRow",
         [&](Database& d) {
             QStringList texts;
             d.forEachRow(QStringLiteral("SELECT RC_Text FROM RC_ROWS") + where + QStringLiteral(" ORDER BY RC_Key"), {1},
                          [&](const QSqlQuery& q) { texts << q.value(0).toString(); });
             EXPECT_EQ(texts, (QStringList{QStringLiteral("bir"), QStringLiteral("iki")}));
         }},
        {"forEachNativeRow",
         [&](Database& d) {
             QStringList texts;
             d.forEachNativeRow(QStringLiteral("SELECT RC_Text FROM RC_ROWS") + where + QStringLiteral(" ORDER BY RC_Key"),
                                {1}, [&](const NativeRow& r) { texts << r.string(0); });
             EXPECT_EQ(texts, (QStringList{QStringLiteral("bir"), QStringLiteral("iki")}));
         }},
        {"query",
         [&](Database& d) {
             QSqlQuery q = d.query(QStringLiteral("SELECT RC_Text FROM RC_ROWS") + where + QStringLiteral(" ORDER BY RC_Key"), {2});
             ASSERT_TRUE(q.next());
             EXPECT_EQ(q.value(0).toString(), QStringLiteral("iki"));
         },
         false},
        {"execute",
         [&](Database& d) {
             ++next;
             EXPECT_EQ(d.execute(QStringLiteral("INSERT INTO RC_ROWS (RC_Key, RC_Text) SELECT CAST(? AS INTEGER), 'yeni' WHERE ")
                                     + slowly(),
                                 {next}),
                       1);
             EXPECT_EQ(d.scalar(QStringLiteral("SELECT COUNT(*) FROM RC_ROWS WHERE RC_Key = ?"), {next}).toInt(), 1);
         },
         true, true},
        {"queue",
         [&](Database& d) {
             d.queue(QStringLiteral("UPDATE RC_ROWS SET RC_Text = ? WHERE RC_Key = ? AND ") + slowly(),
                     {QStringLiteral("değişti"), 1});
             EXPECT_EQ(d.scalar(QStringLiteral("SELECT RC_Text FROM RC_ROWS WHERE RC_Key = ?"), {1}).toString(),
                       QStringLiteral("değişti"));
             d.execute(QStringLiteral("UPDATE RC_ROWS SET RC_Text = 'bir' WHERE RC_Key = 1"));
         },
         true, true},
    };
    // A write that met the loss while it ran is refused with the text that says its fate is
    // not known, and the connection is open again for the next call.
    const auto refusedWrite = [&](const Case& c) {
        try {
            c.run(db());
            ADD_FAILURE() << "a write that met the loss ran again";
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(Sql::kWriteUnknownText));
            EXPECT_TRUE(Sql::connectionLost(e)) << e.code().toStdString();
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Once to keep the statements, then cut between two statements and during one.
        c.run(db());
        int reconnects = db().reconnects();
        const int prepared = db().statementsPrepared();
        cut();
        // On SQLite the failing file call is met while the statement runs.
        const bool refused = c.write && !server();
        if (refused)
            refusedWrite(c);
        else
            c.run(db());
        EXPECT_EQ(db().reconnects(), reconnects + 1);
        if (c.kept && !refused)
            EXPECT_GT(db().statementsPrepared(), prepared) << "kept statements prepared again";
        if (server()) {
            reconnects = db().reconnects();
            cutDuring([&] {
                if (c.write)
                    refusedWrite(c);
                else
                    c.run(db());
            });
            EXPECT_EQ(db().reconnects(), reconnects + 1);
        }
    }
    // The write was stored once for each of its runs that passed, and never for one refused.
    EXPECT_EQ(storedRows(), 2 + (server() ? 2 : 1));
}

// A transaction cut by the loss is refused whole: the statement that met it, every later one
// of it and its commit say so in Turkish, nothing of it is stored, and the connection serves the
// next transaction.
TEST_P(ReconnectTest, ATransactionCutByTheLossIsRefusedWholeAndStoresNothing)
{
    QStringList refused;
    {
        TransactionScope tx(db());
        db().execute(QStringLiteral("INSERT INTO RC_ROWS (RC_Key, RC_Text) VALUES (?, ?)"), {3, QStringLiteral("üç")});
        cut();
        for (int key : {4, 5}) {
            try {
                db().queue(QStringLiteral("INSERT INTO RC_ROWS (RC_Key, RC_Text) VALUES (?, ?)"), {key, QStringLiteral("x")});
                db().scalar(QStringLiteral("SELECT COUNT(*) FROM RC_ROWS WHERE RC_Key >= ?"), {0});
            } catch (const DbError& e) {
                refused << e.message();
                EXPECT_TRUE(Sql::connectionLost(e)) << e.code().toStdString();
            }
        }
        try {
            TransactionScope inner(db());
            db().execute(QStringLiteral("UPDATE RC_ROWS SET RC_Text = 'yarım' WHERE RC_Key = 1"));
            inner.commit();
        } catch (const DbError& e) {
            refused << e.message();
        }
        try {
            tx.commit();
            ADD_FAILURE() << "the commit of a cut transaction passed";
        } catch (const DbError& e) {
            refused << e.message();
        }
    }
    ASSERT_FALSE(refused.isEmpty());
    // SQLite may meet the loss only at the commit; the server at the first statement after it.
    if (server())
        EXPECT_EQ(refused.size(), 4);
    // A loss met by the commit itself leaves the commit's fate unknown, and says so.
    for (qsizetype i = 0; i < refused.size(); ++i)
        if (i + 1 < refused.size() || refused[i] != QString::fromUtf8(Sql::kWriteUnknownText))
            EXPECT_EQ(refused[i], QString::fromUtf8(Sql::kConnectionLostText)) << i;
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(storedRows(), 2);
    auto other = testDb().openAnother();
    EXPECT_EQ(other->scalar(QStringLiteral("SELECT RC_Text FROM RC_ROWS WHERE RC_Key = 1")).toString(), QStringLiteral("bir"));

    db().runTransaction([&] {
        db().queue(QStringLiteral("INSERT INTO RC_ROWS (RC_Key, RC_Text) VALUES (?, ?)"), {6, QStringLiteral("altı")});
    });
    EXPECT_EQ(storedRows(), 3);
}

// A transaction begun after the server ended the idle connection is not refused: the loss is
// found before its first statement, and the connection opened again first.
TEST_P(ReconnectTest, ATransactionBegunAfterTheIdleConnectionWasEndedRuns)
{
    if (!server())
        GTEST_SKIP() << "only the server ends a connection while it is idle";
    cut();
    db().runTransaction([&] {
        db().queue(QStringLiteral("INSERT INTO RC_ROWS (RC_Key, RC_Text) VALUES (?, ?)"), {7, QStringLiteral("yedi")});
    });
    EXPECT_EQ(db().reconnects(), 1);
    EXPECT_EQ(storedRows(), 3);
}

// A database file that cannot be read gives the Turkish message and stores nothing; each later
// statement tries to open it again, and the first after it can be read again works.
TEST_P(ReconnectTest, AFileThatCannotBeReadSaysSoUntilItCanBeReadAgain)
{
    if (server())
        GTEST_SKIP() << "a file of the embedded engine";
    FailingFiles::unreadable = true;
    const QString down = QString::fromUtf8(Sql::kConnectionDownText);
    // A read stores nothing, and says nothing of what was stored.
    const QString readDown = QString::fromUtf8(Sql::kReadDownText);
    struct Statement {
        const char* name;
        std::function<void()> run;
        const QString& text;
    };
    const std::vector<Statement> statements = {
        {"read", [&] { db().scalar(QStringLiteral("SELECT COUNT(*) FROM RC_ROWS WHERE RC_Key > ?"), {0}); }, readDown},
        {"write", [&] { db().execute(QStringLiteral("INSERT INTO RC_ROWS (RC_Key, RC_Text) VALUES (?, 'x')"), {8}); }, down},
        {"transaction", [&] { db().runTransaction([&] { db().execute(QStringLiteral("DELETE FROM RC_ROWS")); }); }, down},
    };
    for (const auto& [name, statement, text] : statements) {
        try {
            statement();
            ADD_FAILURE() << name << " passed while the file could not be read";
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), text) << name;
            EXPECT_TRUE(Sql::connectionLost(e)) << name;
        }
    }
    FailingFiles::unreadable = false;
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM RC_ROWS WHERE RC_Key > ?"), {0}).toInt(), 2);
    EXPECT_EQ(db().reconnects(), 1);
    EXPECT_EQ(storedRows(), 2);
}

ORDOLIN_ENGINE_TESTS(ReconnectTest);

} // namespace
