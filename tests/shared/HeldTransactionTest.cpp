#include "Database.h"
#include "HeldTransaction.h"
#include "TestDatabase.h"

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

ORDOLIN_ENGINE_TESTS(HeldTransactionTest);

} // namespace
