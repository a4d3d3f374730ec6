#include "WriterTurn.h"

#include "Database.h"
#include "LockWaits.h"
#include "TestDatabase.h"
#include "Worker.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <thread>

using namespace std::chrono_literals;

namespace {

const QString kBusy = QString::fromUtf8(Sql::kBusyText);

using LockWaits::byteHeld;
using LockWaits::waitUntil;

// The writer that waits at the entrance is the next one: the writer that just gave the turn
// back cannot take it again ahead of it, however quickly it asks.
TEST(WriterTurn, TheWriterAtTheEntranceGoesNext)
{
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("ORDOLIN.MDB"));
    const QString side = WriterTurn::sideFile(database);
    WriterTurn first(database), second(database), third(database);
    ASSERT_TRUE(first.active());
    ASSERT_TRUE(first.acquire(0ms));
    EXPECT_TRUE(first.held());
    // Two turns of one program are rivals like two programs.
    EXPECT_FALSE(second.acquire(1ms));
    EXPECT_FALSE(second.held());
    EXPECT_FALSE(byteHeld(side, 0)) << "a writer that gave up left the entrance taken";

    std::atomic<bool> secondHas{false}, secondDone{false}, letGo{false};
    std::thread waiter([&] {
        secondHas = second.acquire(60000ms);
        secondDone = true;
        while (!letGo)
            QThread::usleep(200);
        second.release();
    });
    const bool queued = waitUntil([&] { return byteHeld(side, 0); }, [&] { return secondDone.load(); });
    first.release();
    // The second writer holds the entrance, then the turn: the first waits behind it.
    EXPECT_FALSE(first.acquire(50ms));
    EXPECT_FALSE(first.held());
    letGo = true;
    waiter.join();
    ASSERT_TRUE(queued) << "the second writer never stood at the entrance";
    EXPECT_TRUE(secondHas);
    // Nothing was left taken by the refused attempt.
    EXPECT_TRUE(third.acquire(0ms));
    third.release();

    // A turn closed while held (a program that dies) takes its lock with it.
    {
        WriterTurn gone(database);
        ASSERT_TRUE(gone.acquire(0ms));
    }
    EXPECT_TRUE(first.acquire(0ms));
    first.release();
}

// Without its side file (a folder that cannot be written) the turn stands aside.
TEST(WriterTurn, WithoutItsSideFileItStandsAside)
{
    QTemporaryDir dir;
    const QString database = dir.filePath(QStringLiteral("missing/ORDOLIN.MDB"));
    WriterTurn one(database), other(database);
    EXPECT_FALSE(one.active());
    EXPECT_TRUE(one.acquire(0ms));
    EXPECT_TRUE(other.acquire(0ms));
    EXPECT_FALSE(QFileInfo::exists(WriterTurn::sideFile(database)));
}

class EmbeddedWriters : public testing::Test
{
protected:
    void SetUp() override
    {
        m_db.db().execute(QStringLiteral("CREATE TABLE WTEST (WT_Key INTEGER NOT NULL, WT_Name VARCHAR(20), "
                                         "WT_Count INTEGER, PRIMARY KEY (WT_Key))"));
        m_db.db().execute(QStringLiteral("INSERT INTO WTEST (WT_Key, WT_Name, WT_Count) VALUES (1, 'bir', 0)"));
    }
    Database& db() { return m_db.db(); }
    int rows() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM WTEST")).toInt(); }
    // Whether the write turn of the test's database is free now.
    bool turnFree()
    {
        WriterTurn probe(QFileInfo(m_db.settings().embeddedPath).canonicalFilePath());
        const bool had = probe.acquire(0ms);
        probe.release();
        return had;
    }
    // The message a write gives, empty when it went through.
    static QString refusal(const std::function<void()>& write)
    {
        try {
            write();
        } catch (const DbError& e) {
            return e.message();
        }
        return {};
    }

    TestDatabase m_db{Engine::Sqlite};
};

// A second connection meets a write transaction of the first: its writes, whole transactions
// and single statements, are refused with the Turkish message and leave nothing; its reads go
// on; once the first commits it writes as usual.
TEST_F(EmbeddedWriters, AWriteThatFindsTheDatabaseBusyIsRefusedWhole)
{
    ConnectionSettings s = m_db.settings();
    s.busyTimeoutMs = 300;
    std::unique_ptr<Database> second = Database::open(s);
    const QString insert = QStringLiteral("INSERT INTO WTEST (WT_Key, WT_Name) VALUES (?, ?)");
    auto transaction = [&] {
        TransactionScope tx(*second);
        second->execute(insert, {3, QStringLiteral("üç")});
        second->execute(insert, {4, QStringLiteral("dört")});
        tx.commit();
    };
    {
        TransactionScope tx(db());
        db().execute(insert, {2, QStringLiteral("iki")});
        EXPECT_EQ(refusal(transaction), kBusy);
        EXPECT_FALSE(second->inTransaction());
        EXPECT_EQ(refusal([&] { second->execute(insert, {5, QStringLiteral("beş")}); }), kBusy);
        EXPECT_EQ(refusal([&] { second->execute(QStringLiteral("UPDATE WTEST SET WT_Name = 'x'")); }), kBusy);
        // Reading does not wait, and sees what was committed.
        EXPECT_EQ(second->scalar(QStringLiteral("SELECT COUNT(*) FROM WTEST")).toInt(), 1);
        EXPECT_EQ(second->scalar(QStringLiteral("SELECT WT_Name FROM WTEST WHERE WT_Key = ?"), {1}).toString(),
                  QStringLiteral("bir"));
        tx.commit();
    }
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT WT_Name FROM WTEST WHERE WT_Key = ?"), {1}).toString(), QStringLiteral("bir"));
    EXPECT_TRUE(turnFree());

    // SQLite's lock held without the turn (a transaction begun as text): refused the same way,
    // the driver's words kept for the log, and the turn given back.
    db().execute(QStringLiteral("BEGIN IMMEDIATE"));
    db().execute(insert, {9, QStringLiteral("dokuz")});
    try {
        transaction();
        ADD_FAILURE() << "wrote into a locked database";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), kBusy);
        EXPECT_TRUE(e.detail().contains(QStringLiteral("locked"))) << e.detail().toStdString();
    }
    EXPECT_FALSE(second->inTransaction());
    EXPECT_TRUE(turnFree());
    db().execute(QStringLiteral("ROLLBACK"));

    transaction();
    second->execute(insert, {5, QStringLiteral("beş")});
    EXPECT_EQ(rows(), 5);
    EXPECT_TRUE(turnFree());
}

// A connection that commits in a tight loop does not starve another writer: nearly every
// write of the other gets in right after the loop's current commit, counted in the database
// itself. (SQLite's busy handler alone lets it wait for tens to thousands of them.)
TEST_F(EmbeddedWriters, ATightLoopOfCommitsDoesNotStarveAnotherWriter)
{
    constexpr int kLoopCap = 20000;
    constexpr int kRounds = 20;
    constexpr qlonglong kFewCommits = 10;
    constexpr int kLateRoundsAllowed = 2; // a writer put off the processor at a bad moment
    std::atomic<bool> stop{false}, loopFailed{false};
    std::atomic<int> loopCommits{0};
    QString loopError; // read once the loop has ended
    std::thread loop([&] {
        try {
            std::unique_ptr<Database> own = m_db.openAnother();
            while (!stop && loopCommits < kLoopCap) {
                TransactionScope tx(*own);
                own->execute(QStringLiteral("UPDATE WTEST SET WT_Count = WT_Count + 1 WHERE WT_Key = ?"), {1});
                tx.commit();
                ++loopCommits;
            }
        } catch (const DbError& e) {
            loopError = e.message();
            loopFailed = true;
        }
    });
    auto loopGoesOn = [&](int commits) {
        const int from = loopCommits;
        return waitUntil([&] { return loopCommits >= from + commits; }, [&] { return loopFailed || loopCommits >= kLoopCap; });
    };
    std::vector<qlonglong> waits;
    try {
        const QString write = QStringLiteral("UPDATE WTEST SET WT_Name = ? WHERE WT_Key = ? RETURNING WT_Count");
        // Each round starts while the loop is busy committing, and alternates a transaction
        // with a single statement.
        for (int round = 0; round < kRounds && loopGoesOn(5); ++round) {
            const qlonglong before = db().scalar(QStringLiteral("SELECT WT_Count FROM WTEST WHERE WT_Key = ?"), {1}).toLongLong();
            qlonglong entered = 0;
            if (round % 2 == 0) {
                TransactionScope tx(db());
                entered = db().scalar(write, {QStringLiteral("tur %1").arg(round), 1}).toLongLong();
                tx.commit();
            } else {
                entered = db().scalar(write, {QStringLiteral("tek %1").arg(round), 1}).toLongLong();
            }
            waits.push_back(entered - before);
        }
    } catch (const DbError& e) {
        ADD_FAILURE() << e.message().toStdString();
    }
    stop = true;
    loop.join();
    EXPECT_TRUE(loopError.isEmpty()) << loopError.toStdString();
    EXPECT_LT(loopCommits, kLoopCap) << "the other writer got in only once the loop stopped";
    ASSERT_EQ(waits.size(), size_t(kRounds));
    QStringList seen;
    int late = 0;
    for (qlonglong w : waits) {
        seen << QString::number(w);
        late += w > kFewCommits ? 1 : 0;
    }
    EXPECT_LE(late, kLateRoundsAllowed) << "commits of the loop waited for, round by round: "
                                        << seen.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT WT_Name FROM WTEST WHERE WT_Key = ?"), {1}).toString(),
              QStringLiteral("tek %1").arg(kRounds - 1));
}

// A program killed in the middle of a save leaves neither the turn nor SQLite's lock behind:
// the next writer goes on at once and the half-done save is gone.
TEST_F(EmbeddedWriters, AProgramKilledInTheMiddleOfASaveDoesNotHoldTheOthersUp)
{
    SchemaBuilder::createDatabase(db());
    auto holder = Worker::start({QStringLiteral("hold"), Worker::databaseArg(m_db), QStringLiteral("77")});
    ASSERT_TRUE(Worker::waitForLine(*holder, "LINES"));
    EXPECT_FALSE(turnFree());
    holder->kill();
    ASSERT_TRUE(holder->waitForFinished(60000));
    // A bound only so that a lock left behind fails the test rather than stalls it.
    ConnectionSettings s = m_db.settings();
    s.busyTimeoutMs = 60000;
    std::unique_ptr<Database> next = Database::open(s);
    {
        TransactionScope tx(*next);
        next->execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Status) VALUES (?, 0)"), {78});
        tx.commit();
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = ?"), {77}).toInt(), 0);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H")).toInt(), 1);
}

} // namespace
