#include "CheckoutStore.h"
#include "Database.h"
#include "DbError.h"
#include "LockWaits.h"
#include "ModuleTavloRecords.h"
#include "MoneyOf.h"
#include "SalesFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using State = CheckoutStore::Lock_State;
using Rows = std::vector<std::pair<int, Money>>;
using Boxes = std::vector<std::pair<int, const char*>>; // box, typed text

const QDateTime kNow(QDate(2024, 3, 4), QTime(18, 25));

// The payments of the point of sale's checkout as stored, on both engines, with a second
// workstation on a connection of its own.
class CheckoutStoreTest : public SalesTest
{
protected:
    qint32 tableOrder()
    {
        const ModuleTavlo::Manual_Order made = ModuleTavlo::Create_Manual_Order(*ctx, 1, 0, QStringLiteral("M3"), kNow);
        EXPECT_GT(made.Order, 0);
        return made.Order;
    }
    void pay(qint32 order, int type, const char* amount)
    {
        db().execute(QStringLiteral("INSERT INTO OPAYMENTS (OPY_Order_Sequence, OPY_PayType, OPY_Payment) VALUES (?, ?, ?)"),
                     {order, type, M(amount).toVariant()});
    }
    Rows stored(qint32 order)
    {
        Rows rows;
        QSqlQuery q = db().query(QStringLiteral("SELECT OPY_PayType, OPY_Payment FROM OPAYMENTS WHERE OPY_Order_Sequence = ? "
                                                "ORDER BY OPY_PayType"),
                                 {order});
        while (q.next())
            rows.emplace_back(q.value(0).toInt(), Money::fromVariant(q.value(1)));
        return rows;
    }
    // A checkout of the order as a panel on `connection` starts it, with what is typed.
    static CheckoutLogic checkout(Database& connection, qint32 order, const char* grand,
                                  const Boxes& boxes,
                                  CheckoutLogic::Option option = CheckoutLogic::Option::None)
    {
        CheckoutLogic c;
        c.Set_Order(order, M(grand), 0, 0, Money(), CheckoutStore::Read_Payments(connection, order));
        for (const auto& [box, text] : boxes)
            c.Set_Box_Text(box, QString::fromLatin1(text));
        if (option != CheckoutLogic::Option::None) {
            EXPECT_TRUE(c.Choose_Option(option));
        }
        EXPECT_EQ(c.Accept(), CheckoutLogic::Accept_Status::Accepted);
        return c;
    }
};

TEST_P(CheckoutStoreTest, StoredPaymentsAreReadPerType)
{
    const qint32 order = tableOrder();
    pay(order, 0, "50");
    pay(order, 2, "12.25");
    pay(order, 8, "1.5");
    pay(order, 9, "99"); // no pay type of the system: ignored
    pay(order + 1, 0, "7");
    CheckoutLogic::Payments expected{};
    expected[0] = M("50");
    expected[2] = M("12.25");
    expected[8] = M("1.5");
    EXPECT_EQ(CheckoutStore::Read_Payments(db(), order), expected);
    EXPECT_EQ(CheckoutStore::Read_Payments(db(), order + 2), CheckoutLogic::Payments{});
}

// The cases as stored: a bill paid with change, one written off in part, and an open
// bill paid in two checkouts.
TEST_P(CheckoutStoreTest, AcceptedCheckoutsAreStored)
{
    using O = CheckoutLogic::Option;
    struct Step {
        Boxes boxes;
        O option;
        bool closesBill;
        Rows rows;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"cash 100 for 87.50", {{{{0, "100"}}, O::None, true, {{0, M("87.50")}}}}},
        {"cash 50, iskonto", {{{{0, "50"}}, O::Discount, true, {{0, M("50")}, {8, M("37.50")}}}}},
        {"cash 50, on the customer", {{{{0, "50"}}, O::Customer_Debt, true, {{0, M("50")}}}}},
        {"partial, then the rest",
         {{{{0, "50"}}, O::Partial_Payment, false, {{0, M("50")}}},
          {{{0, "37,50"}}, O::None, true, {{0, M("87.50")}}}}},
        {"partial in cash, the rest by card",
         {{{{0, "12,5"}}, O::Partial_Payment, false, {{0, M("12.50")}}},
          {{{0, "0"}, {1, "75"}}, O::None, true, {{0, M("12.50")}, {1, M("75")}}}}},
    };
    for (const Case& c : cases) {
        const qint32 order = tableOrder();
        for (const Step& s : c.steps) {
            const CheckoutLogic k = checkout(db(), order, "87.50", s.boxes, s.option);
            EXPECT_EQ(k.Result().Closes_Bill, s.closesBill) << c.name;
            const CheckoutStore::Lock_Result r = CheckoutStore::Collect(db(), order, k.Result());
            EXPECT_EQ(r.State, State::Unchanged) << c.name;
            EXPECT_EQ(stored(order), s.rows) << c.name;
        }
    }
}

// Two workstations check out one bill, one after the other, each from what it read before
// the other accepted: the second is refused, writes nothing, and starts again from the first's
// payments.
TEST_P(CheckoutStoreTest, SecondWorkstationCollectingMeanwhileIsRefused)
{
    using O = CheckoutLogic::Option;
    struct Case {
        const char* name;
        Boxes first, second;
        O firstOption, secondOption;
        Rows rows;
        const char* remainingAfter; // what the refused panel shows open when it starts again
    };
    const Case cases[] = {
        {"both in full", {{0, "87,50"}}, {{0, "0"}, {1, "87,50"}}, O::None, O::None, {{0, M("87.50")}}, "0"},
        {"both in part", {{0, "50"}}, {{0, "30"}}, O::Partial_Payment, O::Partial_Payment, {{0, M("50")}}, "37.50"},
        {"a discount against a payment", {{0, "20"}}, {{0, "87,50"}}, O::Discount, O::None,
         {{0, M("20")}, {8, M("67.50")}}, "0"},
    };
    auto other = testDb().openAnother();
    for (const Case& c : cases) {
        const qint32 order = tableOrder();
        pay(order, 2, "10"); // an earlier partial payment both have read
        const CheckoutLogic mine = checkout(db(), order, "97.50", c.first, c.firstOption);
        const CheckoutLogic theirs = checkout(*other, order, "97.50", c.second, c.secondOption);
        EXPECT_EQ(CheckoutStore::Collect(db(), order, mine.Result()).State, State::Unchanged) << c.name;
        const CheckoutStore::Lock_Result refused = CheckoutStore::Collect(*other, order, theirs.Result());
        EXPECT_EQ(refused.State, State::Collected_Elsewhere) << c.name;
        Rows expected = c.rows;
        expected.insert(expected.begin() + (expected.front().first == 0 ? 1 : 0), {2, M("10")});
        EXPECT_EQ(stored(order), expected) << c.name;
        EXPECT_EQ(refused.Stored, CheckoutStore::Read_Payments(db(), order)) << c.name;
        CheckoutLogic again;
        again.Set_Order(order, M("97.50"), 0, 0, Money(), refused.Stored);
        EXPECT_EQ(again.Remaining(), M(c.remainingAfter)) << c.name;
    }
}

// The race itself: the second workstation accepts while the first holds the order locked in
// its save; it waits, then finds the first's payments and writes nothing.
TEST_P(CheckoutStoreTest, AcceptingWhileAnotherHoldsTheOrderWaitsAndIsRefused)
{
    const qint32 order = tableOrder();
    auto observer = testDb().openAnother();
    const CheckoutLogic mine = checkout(db(), order, "87.50", {{0, "100"}});
    std::atomic<bool> opened{false}, go{false}, done{false};
    std::atomic<qint64> backend{0};
    CheckoutStore::Lock_Result theirs;
    std::string failure;
    // The other workstation opens its connection and starts its checkout before this one locks
    // the order (on the embedded engine opening a connection waits for a writer too).
    std::thread other([&] {
        try {
            auto connection = testDb().openAnother();
            backend = LockWaits::backendOf(*connection);
            CheckoutLogic k;
            k.Set_Order(order, M("87.50"), 0, 0, Money(), CheckoutStore::Read_Payments(*connection, order));
            k.Set_Box_Text(0, QStringLiteral("0"));
            k.Set_Box_Text(1, QStringLiteral("87,50"));
            if (k.Accept() != CheckoutLogic::Accept_Status::Accepted)
                failure = "not accepted";
            opened = true;
            LockWaits::waitUntil([&] { return go.load(); }, [] { return false; });
            theirs = CheckoutStore::Collect(*connection, order, k.Result());
        } catch (const std::exception& e) {
            failure = e.what();
        }
        opened = true;
        done = true;
    });
    LockWaits::waitUntil([&] { return opened.load(); }, [] { return false; });
    {
        TransactionScope tx(db());
        EXPECT_EQ(CheckoutStore::Lock_Payments(db(), order, mine.Result().Loaded).State, State::Unchanged);
        go = true;
        const bool sqlite = testDb().engine() == Engine::Sqlite;
        EXPECT_TRUE(LockWaits::waitUntil(
            [&] { return (sqlite || backend != 0) && LockWaits::waiting(testDb(), *observer, backend); },
            [&] { return done.load(); }));
        CheckoutStore::Write_Payments(db(), order, mine.Result());
        tx.commit();
    }
    go = true;
    other.join();
    EXPECT_EQ(failure, "");
    EXPECT_EQ(theirs.State, State::Collected_Elsewhere);
    EXPECT_EQ(theirs.Stored[0], M("87.50"));
    EXPECT_EQ(stored(order), (Rows{{0, M("87.50")}}));
}

TEST_P(CheckoutStoreTest, PaymentsAreWrittenInTheCallersTransaction)
{
    const qint32 order = tableOrder();
    pay(order, 1, "5");
    CheckoutLogic k = checkout(db(), order, "87.50", {{0, "82,50"}});
    {
        TransactionScope tx(db());
        ASSERT_EQ(CheckoutStore::Lock_Payments(db(), order, k.Result().Loaded).State, State::Unchanged);
        CheckoutStore::Write_Payments(db(), order, k.Result());
        EXPECT_EQ(stored(order), (Rows{{0, M("82.50")}, {1, M("5")}}));
        // The caller's save fails after it: nothing of the checkout stays.
    }
    EXPECT_EQ(stored(order), (Rows{{1, M("5")}}));
}

TEST_P(CheckoutStoreTest, OrderWithoutHeaderIsNotCollected)
{
    const qint32 order = tableOrder();
    CheckoutLogic k = checkout(db(), order, "87.50", {{0, "100"}});
    db().execute(QStringLiteral("DELETE FROM ORDERS_H WHERE ORH_Sequence = ?"), {order});
    EXPECT_EQ(CheckoutStore::Collect(db(), order, k.Result()).State, State::Order_Missing);
    EXPECT_EQ(stored(order), Rows{});
}

TEST_P(CheckoutStoreTest, FailingStatementIsPassedOnAndEndsTheTransaction)
{
    const qint32 order = tableOrder();
    pay(order, 0, "50");
    CheckoutLogic k = checkout(db(), order, "87.50", {{0, "37,50"}});
    db().execute(QStringLiteral("DROP TABLE OPAYMENTS"));
    EXPECT_THROW(CheckoutStore::Collect(db(), order, k.Result()), DbError);
    EXPECT_FALSE(db().inTransaction());
}

} // namespace

ORDOLIN_ENGINE_TESTS(CheckoutStoreTest);
