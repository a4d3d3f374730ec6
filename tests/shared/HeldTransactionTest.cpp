#include "Database.h"
#include "HeldTransaction.h"
#include "LockWaits.h"
#include "TestDatabase.h"

#include <atomic>
#include <thread>
#include <tuple>

namespace {

using Event = std::tuple<int, long, int, int>;

class HeldTransactionTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        db().execute(QStringLiteral("CREATE TABLE HTEST (HT_Key INTEGER NOT NULL, PRIMARY KEY (HT_Key))"));
    }
    int rows() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM HTEST")).toInt(); }
    void add(int key) { db().execute(QStringLiteral("INSERT INTO HTEST (HT_Key) VALUES (?)"), {key}); }

    std::vector<int> numbers; // the statement numbers the hook saw
    int breakAt = 0;
    Held_Transaction tx{[this](int statement) {
        numbers.push_back(statement);
        if (statement == breakAt)
            throw DbError(QStringLiteral("kesildi"));
    }};
    std::vector<Event> routed;
    Held_Transaction::Routing route = [this](int code, long record, int oldStatus, int newStatus) {
        routed.emplace_back(code, record, oldStatus, newStatus);
    };
};

// A committed change: its statements numbered from 1 (one more before the commit), its events
// handed on in their order only when flushed; the next change counts from 1 again.
TEST_P(HeldTransactionTest, EventsOfACommittedChangeAreHandedOnInOrder)
{
    const Held_Transaction::Routing holder = tx.Holder();
    const std::optional<QString> failure = tx.Run(db(), [&] {
        tx.Statement();
        add(1);
        holder(21, 5, 0, 0);
        tx.Statement();
        add(2);
        tx.Hold(11, 7, 2, 8);
        EXPECT_TRUE(routed.empty());
    });
    EXPECT_FALSE(failure.has_value());
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(tx.Held(), 2u);
    tx.Flush(route);
    EXPECT_EQ(routed, (std::vector<Event>{{21, 5, 0, 0}, {11, 7, 2, 8}}));
    EXPECT_EQ(tx.Held(), 0u);
    tx.Flush(route);
    EXPECT_EQ(routed.size(), 2u);

    numbers.clear();
    EXPECT_FALSE(tx.Run(db(), [&] { tx.Statement(); }).has_value());
    EXPECT_EQ(numbers, (std::vector<int>{1, 2}));
    // Flushed without a routing, the events are dropped.
    tx.Hold(3, 1);
    tx.Flush({});
    EXPECT_EQ(tx.Held(), 0u);
}

// A break at any statement, the last one before the commit included, rolls everything back,
// comes back as its message and announces nothing; events held before a change are not
// carried into it.
TEST_P(HeldTransactionTest, ABreakAtAnyStatementRollsBackAndAnnouncesNothing)
{
    for (breakAt = 1; breakAt <= 3; ++breakAt) {
        numbers.clear();
        tx.Hold(99, 99);
        const std::optional<QString> failure = tx.Run(db(), [&] {
            EXPECT_EQ(tx.Held(), 0u);
            tx.Statement();
            add(1);
            tx.Hold(21, 5);
            tx.Statement();
            add(2);
        });
        ASSERT_TRUE(failure.has_value()) << breakAt;
        EXPECT_EQ(*failure, QStringLiteral("kesildi"));
        EXPECT_EQ(rows(), 0) << breakAt;
        EXPECT_EQ(tx.Held(), 0u);
        tx.Flush(route);
        EXPECT_TRUE(routed.empty());
    }
    // A statement the engine refuses fails the same way.
    breakAt = 0;
    add(1);
    const std::optional<QString> failure = tx.Run(db(), [&] {
        add(2);
        tx.Hold(21, 5);
        add(1);
    });
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->isEmpty());
    EXPECT_EQ(rows(), 1);
    tx.Flush(route);
    EXPECT_TRUE(routed.empty());
}

// A change that the server rolled back for a conflict runs again from the start, with nothing
// of the failed run kept (its rows, statement numbers and events); other failures, and a
// conflict that stays, end it. Inside another transaction nothing runs again.
TEST_P(HeldTransactionTest, AChangeRolledBackForAConflictRunsAgain)
{
    struct Case {
        const char* name;
        const char* code;
        int failingRuns;
        int runs;
        bool committed;
    };
    const Case cases[] = {
        {"deadlock once", "40P01", 1, 2, true},
        {"serialization failure twice", "40001", 2, 3, true},
        {"deadlock every time", "40P01", 99, Database::kTransactionTries, false},
        {"a violated key", "23505", 1, 1, false},
    };
    for (const Case& c : cases) {
        db().execute(QStringLiteral("DELETE FROM HTEST"));
        numbers.clear();
        const int retriedBefore = db().transactionsRetried();
        int runs = 0;
        const std::optional<QString> failure = tx.Run(db(), [&] {
            ++runs;
            EXPECT_EQ(tx.Held(), 0u) << c.name;
            tx.Statement();
            add(1);
            tx.Hold(21, runs);
            if (runs <= c.failingRuns)
                throw DbError(QStringLiteral("çakışma"), {}, {}, QLatin1StringView(c.code));
        });
        EXPECT_EQ(runs, c.runs) << c.name;
        EXPECT_EQ(failure.has_value(), !c.committed) << c.name;
        EXPECT_EQ(rows(), c.committed ? 1 : 0) << c.name;
        const bool conflict = QLatin1StringView(c.code).startsWith(QLatin1String("40"));
        EXPECT_EQ(db().transactionsRetried() - retriedBefore, conflict ? c.runs - 1 : 0) << c.name;
        if (c.committed) {
            // Each run counts from 1 again; the last one reaches the commit.
            std::vector<int> expected(size_t(c.runs), 1);
            expected.push_back(2);
            EXPECT_EQ(numbers, expected) << c.name;
            tx.Flush(route);
            EXPECT_EQ(routed, (std::vector<Event>{{21, c.runs, 0, 0}})) << c.name;
            routed.clear();
        } else {
            EXPECT_EQ(*failure, QStringLiteral("çakışma")) << c.name;
            EXPECT_EQ(tx.Held(), 0u) << c.name;
        }
    }

    TransactionScope outer(db());
    int runs = 0;
    EXPECT_THROW(db().runTransaction([&] {
        ++runs;
        throw DbError(QStringLiteral("çakışma"), {}, {}, QStringLiteral("40P01"));
    }),
                 DbError);
    EXPECT_EQ(runs, 1);
}

// Two connections that lock two rows in opposite orders: on the server one of them is rolled
// back for the deadlock and runs again, and both changes commit; SQLite lets one writer in at a
// time, so neither meets the other.
TEST_P(HeldTransactionTest, TwoConnectionsLockingInOppositeOrdersBothCommit)
{
    add(1);
    add(2);
    const bool together = !db().dialect().oneWriterAtATime();
    std::atomic<bool> firstLocked{false}, secondLocked{false}, firstEnded{false}, secondEnded{false};
    const QString touch = QStringLiteral("UPDATE HTEST SET HT_Key = HT_Key WHERE HT_Key = ?");
    // Each run locks its first row, waits (on its first run only) until the other holds its
    // own first row, then locks its second.
    auto change = [&](Database& own, int first, int second, std::atomic<bool>& mine, std::atomic<bool>& theirs,
                      std::atomic<bool>& theyEnded, int& runs) {
        own.runTransaction([&] {
            own.execute(touch, {first});
            if (together && ++runs == 1) {
                mine = true;
                LockWaits::waitUntil([&] { return theirs.load(); }, [&] { return theyEnded.load(); });
            }
            own.execute(touch, {second});
        });
    };
    int otherRetried = 0;
    QString otherFailure;
    std::thread other([&] {
        try {
            std::unique_ptr<Database> own = testDb().openAnother();
            int runs = 0;
            change(*own, 2, 1, secondLocked, firstLocked, firstEnded, runs);
            otherRetried = own->transactionsRetried();
        } catch (const DbError& e) {
            otherFailure = e.message();
        }
        secondEnded = true;
    });
    int runs = 0;
    QString failure;
    try {
        change(db(), 1, 2, firstLocked, secondLocked, secondEnded, runs);
    } catch (const DbError& e) {
        failure = e.message();
    }
    firstEnded = true;
    other.join();
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_TRUE(otherFailure.isEmpty()) << otherFailure.toStdString();
    // The server may pick both as victims when their deadlock checks run at once; what counts
    // is that both commit.
    if (together)
        EXPECT_GE(db().transactionsRetried() + otherRetried, 1);
    else
        EXPECT_EQ(db().transactionsRetried() + otherRetried, 0);
    EXPECT_EQ(rows(), 2);
}

ORDOLIN_ENGINE_TESTS(HeldTransactionTest);

} // namespace
