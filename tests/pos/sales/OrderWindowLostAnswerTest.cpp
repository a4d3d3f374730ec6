// A till's save whose commit answer is lost, by a cut and by a hang: the stored bill is shown,
// never "nothing saved", and the operator's redo stores nothing twice.
#include "OrderWindowFixture.h"

#include "Database.h"
#include "LostCommitAnswer.h"
#include "MoneyOf.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

using Outcome = OrderWindowLogic::Outcome;
using How = LostCommitAnswer::How;

class OrderWindowLostAnswerTest : public OrderWindowTest
{
protected:
    void SetUp() override
    {
        OrderWindowTest::SetUp();
        if (IsSkipped())
            return;
        ctx->POS.Work_Order_Printing_Style = 1;
        lost = std::make_unique<LostCommitAnswer>(testDb().settings());
        till = second();
        till.ctx->DB_Connection = Database::open(lost->through());
        till.ctx->Order_Printing = &tillPrinting;
    }
    void TearDown() override
    {
        till = {};
        lost.reset();
        OrderWindowTest::TearDown();
    }
    int printedCount(const QString& what) const
    {
        int n = 0;
        for (const QString& c : tillPrinting.printed())
            n += c.startsWith(what) ? 1 : 0;
        return n;
    }
    Money collected(qint32 order)
    {
        return Money::fromVariant(
            db().scalar(QStringLiteral("SELECT ORH_Total_Collected FROM ORDERS_H WHERE ORH_Sequence = ?"), {order}));
    }
    Money paid(qint32 order)
    {
        return Money::fromVariant(db().scalar(
            QStringLiteral("SELECT COALESCE(SUM(OPY_Payment), 0) FROM OPAYMENTS WHERE OPY_Order_Sequence = ?"), {order}));
    }

    std::unique_ptr<LostCommitAnswer> lost;
    Workstation till;
    RecordingPrinting tillPrinting;
};

// A table bill, three of one item, "Kaydet" while the commit's answer is lost: stored once, the
// window reads the stored bill again and says the outcome is unknown; "Kaydet" again, as the
// text invites, and a line added afterwards store nothing twice; the kitchen hears once, and the
// checkout collects what is stored.
TEST_P(OrderWindowLostAnswerTest, AnUnknownSaveShowsTheStoredBillAndTheRedoStoresNothingTwice)
{
    struct Case {
        const char* name;
        How how;
    };
    for (const Case& c : {Case{"cut", How::Cut}, Case{"hang", How::Hang}}) {
        SCOPED_TRACE(c.name);
        if (c.how == How::Hang && !lost->server())
            continue; // the embedded engine has no server to hang
        tillPrinting.calls.clear();
        const qint32 order = newOrder(1, 0, QStringLiteral("M3"));
        open(*till.window, order);
        add(*till.lines, 10, 3);
        const int lostBefore = lost->lost();
        lost->arm(*till.ctx->DB_Connection, c.how);
        OrderWindowLogic::Result r = till.window->Save_Order(false, false);
        EXPECT_EQ(lost->lost(), lostBefore + 1);
        ASSERT_EQ(r.Status, Outcome::Unknown) << r.Error.toStdString();
        EXPECT_TRUE(Sql::writeUnknown(r.Error)) << r.Error.toStdString();
        EXPECT_FALSE(r.Error.contains(QStringLiteral("hiçbir şey kaydedilmedi"))) << r.Error.toStdString();
        EXPECT_FALSE(r.Written());
        EXPECT_EQ(storedItems(order), std::vector<int>{10}) << "stored once";
        EXPECT_EQ(linesGrand(order), M("30"));
        EXPECT_TRUE(tillPrinting.printed().isEmpty()) << "nothing of an unknown outcome is printed";
        EXPECT_TRUE(sent.isEmpty());

        if (c.how == How::Hang) {
            // The bound gave the server up: nothing could be read, and until it can, "Kaydet" only
            // reads and writes nothing.
            EXPECT_FALSE(r.Stored_Shown);
            EXPECT_TRUE(till.window->Outcome_Pending());
            lost->resume();
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    r = till.window->Save_Order(false, false);
                    return r.Stored_Shown;
                },
                60000))
                << "the stored bill is read once the server answers";
            EXPECT_EQ(r.Status, Outcome::Unknown);
            EXPECT_EQ(storedItems(order), std::vector<int>{10});
        }
        EXPECT_TRUE(r.Stored_Shown);
        EXPECT_FALSE(till.window->Outcome_Pending());
        // The window shows what is stored, as read again.
        ASSERT_EQ(till.lines->Line_Count(), 1);
        EXPECT_EQ(till.lines->GrandTotal(), linesGrand(order));
        EXPECT_EQ(till.window->current().Status, status(order));
        EXPECT_FALSE(till.window->Close_Needs_Question());

        // The redo as the operator makes it.
        ASSERT_EQ(till.window->Save_Order(false, false).Status, Outcome::Saved);
        EXPECT_EQ(storedItems(order), std::vector<int>{10});
        EXPECT_EQ(linesGrand(order), M("30"));
        add(*till.lines, 11);
        ASSERT_EQ(till.window->Save_Order(false, false).Status, Outcome::Saved);
        EXPECT_EQ((storedItems(order)), (std::vector<int>{10, 11}));
        EXPECT_EQ(storedGrand(order), linesGrand(order));
        EXPECT_LE(printedCount(QStringLiteral("fiche")), 1);

        const Money grand = till.lines->GrandTotal();
        EXPECT_EQ(grand, storedGrand(order));
        const auto close = checkout(*till.ctx->DB_Connection, order, grand, {{0, grand.toString(0)}});
        ASSERT_EQ(till.window->Close_Paid_Order(close).Status, Outcome::Saved);
        EXPECT_EQ(status(order), 8);
        EXPECT_EQ(collected(order), linesGrand(order));
        EXPECT_EQ(paid(order), linesGrand(order));
        EXPECT_EQ(storedGrand(order), linesGrand(order));
    }
}

// A cancel and a checkout whose answers are lost: the stored bill is shown (closed, read-only),
// and neither the checkout nor the cancel is written a second time by a redo.
TEST_P(OrderWindowLostAnswerTest, AnUnknownCheckoutOrCancelIsNotWrittenTwice)
{
    for (const bool checkoutCase : {true, false}) {
        SCOPED_TRACE(checkoutCase ? "checkout" : "cancel");
        const qint32 order = newOrder(1, 0, QStringLiteral("M3"));
        open(*till.window, order);
        add(*till.lines, 10, 2);
        ASSERT_EQ(till.window->Save_Order(false, false).Status, Outcome::Saved);
        const Money grand = till.lines->GrandTotal();
        lost->arm(*till.ctx->DB_Connection, How::Cut);
        const OrderWindowLogic::Result r =
            checkoutCase ? till.window->Close_Paid_Order(checkout(*till.ctx->DB_Connection, order, grand,
                                                                  {{0, grand.toString(0)}}))
                         : till.window->Cancel_Order();
        ASSERT_EQ(r.Status, Outcome::Unknown) << r.Error.toStdString();
        EXPECT_TRUE(r.Stored_Shown);
        EXPECT_EQ(status(order), checkoutCase ? 8 : 9);
        EXPECT_EQ(till.window->current().Status, status(order)) << "the window shows the stored status";
        EXPECT_FALSE(till.window->current().Editable);
        EXPECT_FALSE(till.window->Checkout_Enabled(grand)) << "no second checkout is offered";
        EXPECT_EQ(paid(order), checkoutCase ? grand : Money());
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OPAYMENTS WHERE OPY_Order_Sequence = ?"), {order}),
                  checkoutCase ? 1 : 0);
    }
}

ORDOLIN_ENGINE_TESTS(OrderWindowLostAnswerTest);

} // namespace
