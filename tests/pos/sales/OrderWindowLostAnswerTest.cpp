// A till's save whose commit answer is lost, by a cut and by a hang: the stored bill is shown,
// never "nothing saved", the operator's redo stores nothing twice, and the kitchen's sheet goes
// out once, only for what was stored.
#include "OrderWindowFixture.h"

#include "Database.h"
#include "DbError.h"
#include "KitchenCooked.h"
#include "KitchenWorkList.h"
#include "LostCommitAnswer.h"
#include "MoneyOf.h"
#include "TemplatePrinting.h"

#include <QTest>
#include <gtest/gtest.h>
#include <map>

namespace {

using Outcome = OrderWindowLogic::Outcome;
using Known = OrderWindowLogic::Commit_Known;
using How = LostCommitAnswer::How;

// The till's printing with the kitchen's own work list: each save's comparison is the one a till
// stores, owed with it; a printer takes each sheet handed to the printing as the work list takes
// it (an owed one once), and without a sheet the order's owed sheets, then what it changed since.
class KitchenRecording : public RecordingPrinting
{
public:
    explicit KitchenRecording(TavloContext& ctx)
        : ctx(ctx), list(ctx, engine, [] {
              KitchenWorkList::Settings s;
              s.Style = 1;
              s.Printer = QStringLiteral("Mutfak");
              return s;
          })
    {
    }
    std::shared_ptr<const Prepared_Work_Orders> Prepare_Work_Orders(qint32 order, bool cancelled) override
    {
        RecordingPrinting::Prepare_Work_Orders(order, cancelled);
        return list.Prepare_Work_Orders(order, cancelled);
    }
    void Print_Work_Orders(qint32 order, bool cancelled, bool showNotice, const Prepared_Work_Orders* prepared) override
    {
        RecordingPrinting::Print_Work_Orders(order, cancelled, showNotice, prepared);
        try {
            if (const auto* sheet = dynamic_cast<const Work_Order_Sheet*>(prepared)) {
                Kitchen_Take(list, ctx.db(), *sheet, sheets);
                return;
            }
            Kitchen_Take_Owed(list, ctx.db(), order, sheets);
            if (const auto sheet = list.Prepare_Work_Orders(order, cancelled))
                Kitchen_Take(list, ctx.db(), *sheet, sheets);
        } catch (const DbError&) {
            ++failures; // the sheet stays owed
        }
    }
    // What the kitchen was told to make, per line identifier: new lines and changed counts.
    std::map<int, float> cooked() const
    {
        return Kitchen_Cooked(sheets);
    }

    TavloContext& ctx;
    TemplatePrinting engine;
    KitchenWorkList list;
    std::vector<Work_Order_Sheet> sheets;
    int failures = 0;
};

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
        ConnectionSettings through = lost->through();
        // A COMMIT kept from the server is given up soon.
        through.windowStatementMs = 1500;
        till.ctx->DB_Connection = Database::open(through);
        tillPrinting = std::make_unique<KitchenRecording>(*till.ctx);
        till.ctx->Order_Printing = tillPrinting.get();
        till.ctx->Send_Order_Message = [this](qint32 order, qint32, int, int) { tillSent << order; };
    }
    void TearDown() override
    {
        till = {};
        tillPrinting.reset();
        lost.reset();
        OrderWindowTest::TearDown();
    }
    int printedCount(const QString& what) const
    {
        int n = 0;
        for (const QString& c : tillPrinting->printed())
            n += c.startsWith(what) ? 1 : 0;
        return n;
    }
    // The stored count of each line, by identifier.
    std::map<int, float> storedCounts(qint32 order)
    {
        return Stored_Counts(db(), order);
    }
    // The items of the lines the sheets list as changed, in the order printed.
    std::vector<int> sheetItems() const
    {
        std::vector<int> items;
        for (const Work_Order_Sheet& sheet : tillPrinting->sheets)
            for (const Work_Order_Sheet::Row& r : sheet.Rows)
                if (r.Added || r.Qty_Changed || r.Canceled || r.Property_Changed)
                    items.push_back(r.Item_Sequence);
        return items;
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
    std::unique_ptr<KitchenRecording> tillPrinting;
    QList<qint32> tillSent;
};

// A table bill, three of one item, "Kaydet" while the commit's answer is lost: stored once, the
// window reads the stored bill again and says the outcome is unknown; once the server tells that
// the save committed, the kitchen gets the sheet that save prepared, and the fiche and the
// message follow as after a save. "Kaydet" again, as the text invites, and a line added
// afterwards store nothing twice; the kitchen hears each line once, and the checkout collects
// what is stored.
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
        tillPrinting->calls.clear();
        tillPrinting->sheets.clear();
        tillSent.clear();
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

        if (c.how == How::Hang) {
            // The bound gave the server up: nothing could be read, and until it can, "Kaydet" only
            // reads and writes nothing; the sheet waits for the server to tell.
            EXPECT_FALSE(r.Stored_Shown);
            EXPECT_TRUE(till.window->Outcome_Pending());
            EXPECT_EQ(r.Commit, Known::Not_Known);
            EXPECT_TRUE(r.Kitchen_Owed);
            EXPECT_TRUE(till.window->Commit_Unsettled());
            EXPECT_TRUE(tillPrinting->printed().isEmpty()) << "nothing printed before the server tells";
            EXPECT_TRUE(tillSent.isEmpty());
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
        if (lost->server()) {
            // The server told that the save committed: what a save does after its commit, once.
            EXPECT_EQ(r.Commit, Known::Stored);
            EXPECT_TRUE(r.Kitchen_Sent);
            EXPECT_FALSE(till.window->Commit_Unsettled());
            EXPECT_EQ(tillPrinting->sheets.size(), 1u);
            EXPECT_EQ(tillPrinting->cooked(), storedCounts(order)) << "the kitchen makes what is stored";
            EXPECT_EQ(printedCount(QStringLiteral("fiche")), 1);
            EXPECT_EQ(tillSent, QList<qint32>{order});
        } else {
            // The embedded engine gives no mark (its file loses no answer; the hook only stands in
            // for one): nothing of an unknown outcome is printed.
            EXPECT_EQ(r.Commit, Known::Not_Known);
            EXPECT_TRUE(tillPrinting->printed().isEmpty());
            EXPECT_TRUE(tillSent.isEmpty());
        }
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
        if (lost->server()) {
            EXPECT_EQ(tillPrinting->cooked(), storedCounts(order)) << "collected = stored = cooked";
            EXPECT_EQ(sheetItems(), (std::vector<int>{10, 11})) << "each line once";
        }

        const Money grand = till.lines->GrandTotal();
        EXPECT_EQ(grand, storedGrand(order));
        const auto close = checkout(*till.ctx->DB_Connection, order, grand, {{0, grand.toString(0)}});
        ASSERT_EQ(till.window->Close_Paid_Order(close).Status, Outcome::Saved);
        EXPECT_EQ(status(order), 8);
        EXPECT_EQ(collected(order), linesGrand(order));
        EXPECT_EQ(paid(order), linesGrand(order));
        EXPECT_EQ(storedGrand(order), linesGrand(order));
        if (lost->server())
            EXPECT_EQ(tillPrinting->cooked(), storedCounts(order));
    }
}

// "Kaydet" whose COMMIT was answered, then the server hung at once: the save stands, its sheet
// could not be taken and stays owed; once the server answers, the sweep of any program sends
// it, nobody touching the bill, and the next save sends only its own line: the kitchen's sheets
// summed per line are the bill, no line twice.
TEST_P(OrderWindowLostAnswerTest, ASaveAnsweredBeforeTheServerHungSendsItsSheetOnceItAnswers)
{
    if (!lost->server())
        GTEST_SKIP() << "only a server hangs after its answer";
    const qint32 order = newOrder(1, 0, QStringLiteral("M3"));
    open(*till.window, order);
    add(*till.lines, 10, 3);
    lost->arm(*till.ctx->DB_Connection, How::Answered_Then_Hang);
    const OrderWindowLogic::Result r = till.window->Save_Order(false, false);
    EXPECT_EQ(r.Status, Outcome::Saved) << r.Error.toStdString();
    EXPECT_TRUE(tillPrinting->sheets.empty());
    EXPECT_EQ(tillPrinting->failures, 1);
    EXPECT_EQ(storedItems(order), std::vector<int>{10});
    lost->resume();

    // Another program's sweep, on its own connection.
    TavloContext other;
    other.DB_Connection = testDb().openAnother();
    KitchenRecording sweeper(other);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            try {
                Kitchen_Take_Owed(sweeper.list, other.db(), 0, tillPrinting->sheets);
            } catch (const DbError&) {
            }
            return !tillPrinting->sheets.empty();
        },
        60000));
    EXPECT_EQ(tillPrinting->sheets.size(), 1u);
    EXPECT_EQ(tillPrinting->cooked(), storedCounts(order));

    // The next save, again until the till's own connection is back.
    add(*till.lines, 11);
    EXPECT_TRUE(QTest::qWaitFor([&] { return till.window->Save_Order(false, false).Status == Outcome::Saved; }, 60000));
    EXPECT_EQ(tillPrinting->cooked(), storedCounts(order));
    EXPECT_EQ(sheetItems(), (std::vector<int>{10, 11})) << "each line once";
}

// "Kaydet" whose outcome was left unknown (the server hung before answering), then the till
// ended before the server was back: what it held in memory is gone, but the save's sheet was
// owed with it, and the next program's sweep sends it once, nobody touching the bill.
TEST_P(OrderWindowLostAnswerTest, ASaveLeftUnknownWhenTheTillEndedIsSentByTheNextProgramOnce)
{
    if (!lost->server())
        GTEST_SKIP() << "only a server hangs";
    const qint32 order = newOrder(1, 0, QStringLiteral("M3"));
    open(*till.window, order);
    add(*till.lines, 10, 3);
    lost->arm(*till.ctx->DB_Connection, How::Hang);
    const OrderWindowLogic::Result r = till.window->Save_Order(false, false);
    ASSERT_EQ(r.Status, Outcome::Unknown) << r.Error.toStdString();
    EXPECT_TRUE(tillPrinting->sheets.empty());
    till = {}; // the till ended
    lost->resume();

    TavloContext next;
    next.DB_Connection = testDb().openAnother();
    KitchenRecording started(next);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            try {
                Kitchen_Take_Owed(started.list, next.db(), 0, started.sheets);
            } catch (const DbError&) {
            }
            return !started.sheets.empty();
        },
        60000));
    EXPECT_EQ(started.cooked(), storedCounts(order));
    Kitchen_Take_Owed(started.list, next.db(), 0, started.sheets);
    EXPECT_EQ(started.sheets.size(), 1u) << "once";
}

// A COMMIT that never reached the server: the outcome is unknown while its session still holds
// the transaction (the sheet waits); once the server ended it, the prepared sheet is dropped, as
// it lists lines nobody stored. The redo stores the bill once and the kitchen makes what is
// stored.
TEST_P(OrderWindowLostAnswerTest, ACommitThatNeverLandedPrintsNoSheet)
{
    if (!lost->server())
        GTEST_SKIP() << "only a server's COMMIT can be kept from it";
    const qint32 order = newOrder(1, 0, QStringLiteral("M3"));
    open(*till.window, order);
    add(*till.lines, 10, 2);
    ASSERT_EQ(till.window->Save_Order(false, false).Status, Outcome::Saved);
    ASSERT_EQ(tillPrinting->sheets.size(), 1u);

    add(*till.lines, 11);
    lost->arm(*till.ctx->DB_Connection, How::Withheld);
    const OrderWindowLogic::Result r = till.window->Save_Order(false, false);
    ASSERT_EQ(r.Status, Outcome::Unknown) << r.Error.toStdString();
    EXPECT_FALSE(r.Error.contains(QStringLiteral("hiçbir şey kaydedilmedi"))) << r.Error.toStdString();
    EXPECT_EQ(r.Commit, Known::Not_Known) << "the server still holds the transaction open";
    EXPECT_TRUE(r.Kitchen_Owed);
    EXPECT_TRUE(till.window->Commit_Unsettled());
    EXPECT_TRUE(r.Stored_Shown);
    EXPECT_EQ(till.lines->Line_Count(), 1) << "the window shows the stored bill, without the line";
    EXPECT_EQ(storedItems(order), std::vector<int>{10});
    EXPECT_EQ(tillPrinting->sheets.size(), 1u);

    // The session left inside the transaction is ended, as the server's own bound would.
    db().execute(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                                "current_database() AND state LIKE 'idle in transaction%' AND pid <> pg_backend_pid()"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return count(QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname = current_database() "
                                        "AND state LIKE 'idle in transaction%' AND pid <> pg_backend_pid()"))
                   == 0;
        },
        60000))
        << "the server ends the session";

    // The redo: the line added again and saved. The sheet of the save that never landed is
    // dropped first, and this save's own sheet lists the line once.
    add(*till.lines, 11);
    ASSERT_EQ(till.window->Save_Order(false, false).Status, Outcome::Saved);
    EXPECT_FALSE(till.window->Commit_Unsettled());
    EXPECT_EQ((storedItems(order)), (std::vector<int>{10, 11}));
    EXPECT_EQ(tillPrinting->sheets.size(), 2u);
    EXPECT_EQ(sheetItems(), (std::vector<int>{10, 11}));
    EXPECT_EQ(tillPrinting->cooked(), storedCounts(order));
    EXPECT_EQ(storedGrand(order), linesGrand(order));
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
