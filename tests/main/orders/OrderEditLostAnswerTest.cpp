// The order editor's save whose commit answer is lost, by a cut and by a hang: the stored order
// is shown, header and lines, never "nothing saved", the redo stores nothing twice, and the
// kitchen gets the change of what was stored once.
#include "OrderEditFixture.h"

#include "AppContext.h"
#include "KitchenCooked.h"
#include "KitchenWorkList.h"
#include "LostCommitAnswer.h"
#include "TemplatePrinting.h"

#include <QTest>
#include <map>

namespace {

using Outcome = OrderEditLogic::Outcome;
using How = LostCommitAnswer::How;

class OrderEditLostAnswerTest : public OrderEditFixture
{
protected:
    void SetUp() override
    {
        OrderEditFixture::SetUp();
        if (IsSkipped())
            return;
        lost = std::make_unique<LostCommitAnswer>(testDb().settings());
        ConnectionSettings settings = lost->through();
        // A COMMIT kept from the server, or a lock its session holds, is given up soon.
        settings.windowStatementMs = 1500;
        kitchenCtx.DB_Connection = Database::open(settings);
        through = kitchenCtx.DB_Connection.get();
        kitchen = std::make_unique<KitchenWorkList>(kitchenCtx, engine, One_Kitchen_Printer);
        editor = makeEditor(0, [this](OrderEditLogic::Environment& e) { withKitchen(e); });
    }
    void TearDown() override
    {
        editor.reset();
        kitchen.reset();
        kitchenCtx.DB_Connection.reset();
        lost.reset();
        OrderEditFixture::TearDown();
    }
    // The editor on the connection through the proxy, its kitchen sheets wired as the main
    // program wires them: compared in the save's transaction (owed with it), taken by a printer
    // after the commit; after a lost answer the order's owed sheets go out, then what it changed
    // since (a failure logged there, kept here).
    void withKitchen(OrderEditLogic::Environment& e)
    {
        e.Db = through;
        e.Prepare_Kitchen = [this](long order, bool cancelled) -> std::shared_ptr<const Prepared_Work_Orders> {
            return kitchen->Prepare_Sent_Changes(qint32(order), cancelled);
        };
        e.Print_Kitchen = [this](const Prepared_Work_Orders& sheet) {
            try {
                Kitchen_Take(*kitchen, *through, dynamic_cast<const Work_Order_Sheet&>(sheet), sheets);
            } catch (const DbError& failure) {
                kitchenFailures << failure.message();
            }
        };
        e.Kitchen_Changes = [this](long order, bool cancelled) {
            try {
                Kitchen_Take_Owed(*kitchen, *through, qint32(order), sheets);
                if (const auto sheet = kitchen->Prepare_Sent_Changes(qint32(order), cancelled))
                    Kitchen_Take(*kitchen, *through, *sheet, sheets);
            } catch (const DbError& failure) {
                kitchenFailures << failure.message();
            }
        };
    }

    // A till's first sheet of the order: every line sent to the kitchen.
    void sendToKitchen(long order)
    {
        const auto sheet = kitchen->Prepare_Work_Orders(qint32(order), false);
        ASSERT_TRUE(sheet);
        Kitchen_Take(*kitchen, *through, *sheet, sheets);
    }
    // What the kitchen was told to make, per line identifier, and what is stored.
    std::map<int, float> cooked() const
    {
        return Kitchen_Cooked(sheets);
    }
    std::map<int, float> storedCounts(long order)
    {
        return Stored_Counts(db(), qint32(order));
    }
    // What the editor shows against what is stored: the header's address and total, the lines.
    void expectShowsStored(long order)
    {
        const QVariant key = qlonglong(order);
        EXPECT_EQ(editor->Current_Order(), order);
        EXPECT_EQ(editor->Header.Delivery_Address,
                  value(QStringLiteral("SELECT ORH_Delivery_Address FROM ORDERS_H WHERE ORH_Sequence = ?"), {key}).toString());
        EXPECT_EQ(editor->Lines.Total(), money(QStringLiteral("SELECT ORH_Grand_Total FROM ORDERS_H WHERE ORH_Sequence = ?"), {key}));
        EXPECT_EQ(editor->Loaded_Status(), count(QStringLiteral("SELECT ORH_Status FROM ORDERS_H WHERE ORH_Sequence = ?"), {key}));
        EXPECT_EQ(editor->Lines.Count(), rows("ORDERS_D", "ORD_Sequence = ?", {qlonglong(order)}));
        EXPECT_EQ(editor->Edit_State(), 1);
    }
    int eventsOf(int code, long order) const
    {
        return int(std::count_if(events.begin(), events.end(),
                                 [&](const Event& e) { return e.code == code && e.record == order; }));
    }

    // A change to a sent order saved while the commit's answer is lost by `how`; a hang is then
    // taken as a restart (the editor made again). The sweep sends the change's sheet once.
    void expectOwedSheetSweptOnce(How how);

    std::unique_ptr<LostCommitAnswer> lost;
    AppContext kitchenCtx;
    Database* through = nullptr;
    TemplatePrinting engine;
    std::unique_ptr<KitchenWorkList> kitchen;
    std::vector<Work_Order_Sheet> sheets;
    QStringList kitchenFailures;
};

// A new order, an address typed, a portion 2 -> 5, a count 1 -> 3 and a new line, each saved
// while the commit's answer is lost: stored once; the editor shows the stored order and announces
// it once; the kitchen, which was sent the order, makes what is stored, each change once; the
// redo writes nothing, and the next change is stored as usual.
TEST_P(OrderEditLostAnswerTest, AnUnknownSaveShowsTheStoredOrderAndTheRedoStoresNothingTwice)
{
    struct Change {
        const char* name;
        std::function<void()> make;
    };
    const std::vector<Change> changes = {
        {"new order", [&] { enterTypicalOrder(); }},
        {"address typed",
         [&] {
             editor->Header.Delivery_Address = QStringLiteral("Lale Sokak 12");
             editor->Mark_Changed();
         }},
        {"count 2 -> 5",
         [&] {
             editor->Lines.Set_Quantity(0, 0, 5);
             editor->Mark_Changed();
         }},
        {"count 1 -> 3",
         [&] {
             editor->Lines.Set_Quantity(0, 1, 3);
             editor->Mark_Changed();
         }},
        {"new line",
         [&] {
             editor->Lines.Item_Selected(editor->Lines.Count(), QStringLiteral("S12"), mask({3}));
             editor->Mark_Changed();
         }},
    };
    for (const How how : {How::Cut, How::Hang}) {
        if (how == How::Hang && !lost->server())
            continue; // the embedded engine has no server to hang
        for (const Change& c : changes) {
            SCOPED_TRACE(std::string(how == How::Cut ? "cut, " : "hang, ") + c.name);
            const bool isNew = &c == &changes.front();
            sheets.clear();
            if (!isNew) {
                enterTypicalOrder();
                const OrderEditLogic::Result first = editor->Save_Order();
                ASSERT_TRUE(first.ok()) << first.Message.toStdString();
                sendToKitchen(editor->Current_Order());
                ASSERT_TRUE(editor->Load_Order(editor->Current_Order()));
            }
            c.make();
            const Money shown = editor->Lines.Total();
            const int ordersBefore = rows("ORDERS_H");
            events.clear();
            lost->arm(*through, how);
            OrderEditLogic::Result r = editor->Save_Order();
            ASSERT_EQ(r.Status, Outcome::Unknown) << r.Message.toStdString();
            EXPECT_TRUE(Sql::writeUnknown(r.Message)) << r.Message.toStdString();
            EXPECT_FALSE(r.Message.contains(QStringLiteral("hiçbir şey kaydedilmedi")));
            if (how == How::Hang) {
                EXPECT_TRUE(r.Pending);
                EXPECT_FALSE(r.Reloaded);
                EXPECT_TRUE(events.empty()) << "nothing announced before the stored order is read";
                EXPECT_EQ(sheets.size(), isNew ? 0u : 1u) << "no sheet before the stored order is read";
                lost->resume();
                EXPECT_TRUE(QTest::qWaitFor(
                    [&] {
                        r = editor->Save_Order();
                        return !r.Pending;
                    },
                    60000))
                    << "the stored order is read once the server answers";
                EXPECT_EQ(r.Status, Outcome::Unknown);
            }
            EXPECT_TRUE(r.Reloaded);
            EXPECT_FALSE(r.Pending);
            const long order = editor->Current_Order();
            ASSERT_GT(order, 0);
            EXPECT_EQ(rows("ORDERS_H"), ordersBefore + (isNew ? 1 : 0)) << "stored once";
            expectShowsStored(order);
            EXPECT_EQ(editor->Lines.Total(), shown) << "the change was stored";
            EXPECT_EQ(eventsOf(isNew ? 3 : 4, order), 1) << "announced once, as after a save";
            if (isNew)
                EXPECT_TRUE(sheets.empty()) << "an order the kitchen was never sent gets no sheet";
            else
                EXPECT_EQ(cooked(), storedCounts(order)) << "the kitchen makes what is stored";
            const size_t sheetsAfterUnknown = sheets.size();

            // The redo as the person makes it: save again, then change one more thing.
            const QString before = snapshot();
            const OrderEditLogic::Result redo = editor->Save_Order();
            EXPECT_TRUE(redo.ok()) << redo.Message.toStdString();
            EXPECT_EQ(snapshot(), before) << "the redo writes nothing";
            EXPECT_EQ(sheets.size(), sheetsAfterUnknown) << "and sends nothing";
            editor->Header.Note = QStringLiteral("Kapıda ödeme");
            editor->Mark_Changed();
            const OrderEditLogic::Result next = editor->Save_Order();
            ASSERT_TRUE(next.ok()) << next.Message.toStdString();
            EXPECT_EQ(rows("ORDERS_H"), ordersBefore + (isNew ? 1 : 0));
            expectShowsStored(order);
            EXPECT_EQ(money(QStringLiteral("SELECT SUM(ORD_Total_Price) FROM ORDERS_D WHERE ORD_Sequence = ?"),
                            {qlonglong(order)}),
                      shown);
            if (!isNew)
                EXPECT_EQ(cooked(), storedCounts(order));
            EXPECT_TRUE(kitchenFailures.isEmpty()) << kitchenFailures.join(QLatin1Char('\n')).toStdString();
        }
    }
}

// A change to a sent order whose COMMIT was answered, then the server hung at once (no sheet
// could be taken), and one whose outcome was left unknown when the program ended and started
// again: the change's sheet was owed with it, and a program's sweep sends it once the server
// answers, nobody touching the order; the kitchen makes what is stored, no line twice.
void OrderEditLostAnswerTest::expectOwedSheetSweptOnce(How how)
{
    enterTypicalOrder();
    ASSERT_TRUE(editor->Save_Order().ok());
    const long order = editor->Current_Order();
    sendToKitchen(order);
    ASSERT_TRUE(editor->Load_Order(order));
    editor->Lines.Set_Quantity(0, 1, 3);
    editor->Mark_Changed();
    lost->arm(*through, how);
    const OrderEditLogic::Result r = editor->Save_Order();
    EXPECT_FALSE(r.Message.contains(QStringLiteral("hiçbir şey kaydedilmedi"))) << r.Message.toStdString();
    EXPECT_EQ(sheets.size(), 1u) << "nothing taken while the server hangs";
    lost->resume();
    if (how == How::Hang)
        editor = makeEditor(0, [this](OrderEditLogic::Environment& e) { withKitchen(e); }); // memory gone

    // A sweep, on a connection of its own, nobody touching the order.
    AppContext sweeping;
    sweeping.DB_Connection = testDb().openAnother();
    KitchenWorkList sweeper(sweeping, engine, One_Kitchen_Printer);
    EXPECT_TRUE(Kitchen_Sweep_Until(sweeper, sweeping.db(), sheets, 2)) << "sent once the server answers";
    EXPECT_EQ(cooked(), storedCounts(order)) << "the kitchen makes what is stored";
    Kitchen_Take_Owed(sweeper, sweeping.db(), 0, sheets);
    EXPECT_EQ(sheets.size(), 2u) << "once";
}

TEST_P(OrderEditLostAnswerTest, AChangeStoredBeforeTheServerHungReachesTheKitchenOnceWithoutTheOrderTouched)
{
    if (!lost->server())
        GTEST_SKIP() << "only a server hangs";
    expectOwedSheetSweptOnce(How::Answered_Then_Hang);
}

TEST_P(OrderEditLostAnswerTest, AChangeStoredBeforeTheServerHungAndARestartReachesTheKitchenOnce)
{
    if (!lost->server())
        GTEST_SKIP() << "only a server hangs";
    expectOwedSheetSweptOnce(How::Hang);
}

// A count raised (1 -> 3) whose COMMIT never reached the server: the editor shows the order as
// stored, without the change, and the kitchen is sent nothing of it; once the server ended the session, the
// change made again is stored and sent once.
TEST_P(OrderEditLostAnswerTest, AChangeWhoseCommitNeverLandedSendsTheKitchenNothing)
{
    if (!lost->server())
        GTEST_SKIP() << "only a server's COMMIT can be kept from it";
    enterTypicalOrder();
    ASSERT_TRUE(editor->Save_Order().ok());
    const long order = editor->Current_Order();
    sendToKitchen(order);
    ASSERT_TRUE(editor->Load_Order(order));
    const std::map<int, float> before = storedCounts(order);
    ASSERT_EQ(cooked(), before);

    editor->Lines.Set_Quantity(0, 1, 3);
    editor->Mark_Changed();
    lost->arm(*through, How::Withheld);
    const OrderEditLogic::Result r = editor->Save_Order();
    ASSERT_EQ(r.Status, Outcome::Unknown) << r.Message.toStdString();
    EXPECT_FALSE(r.Message.contains(QStringLiteral("hiçbir şey kaydedilmedi")));
    EXPECT_TRUE(r.Reloaded);
    expectShowsStored(order);
    EXPECT_EQ(storedCounts(order), before) << "nothing of the change was stored";
    EXPECT_EQ(sheets.size(), 1u) << "the kitchen is sent nothing of it";

    // The sessions left behind are ended, as the server's own bound would.
    const QString stale = QStringLiteral("FROM pg_stat_activity WHERE datname = current_database() AND pid <> "
                                         "pg_backend_pid() AND (state LIKE 'idle in transaction%' OR wait_event_type = "
                                         "'Lock')");
    db().execute(QStringLiteral("SELECT pg_terminate_backend(pid) ") + stale);
    ASSERT_TRUE(QTest::qWaitFor([&] { return count(QStringLiteral("SELECT COUNT(*) ") + stale) == 0; }, 60000))
        << "the server ends the sessions";

    editor->Lines.Set_Quantity(0, 1, 3);
    editor->Mark_Changed();
    const OrderEditLogic::Result again = editor->Save_Order();
    ASSERT_TRUE(again.ok()) << again.Message.toStdString();
    EXPECT_EQ(sheets.size(), 2u);
    EXPECT_NE(storedCounts(order), before);
    EXPECT_EQ(cooked(), storedCounts(order)) << "stored = the kitchen's sheets summed per line";
}

// A new order said to be unknown that is found not stored (its transaction rolled back after
// its key was taken) keeps what was typed, under the key the save took, and the next save
// stores it once.
TEST_P(OrderEditLostAnswerTest, ANewOrderFoundNotStoredIsKeptAndSavedOnce)
{
    bool unknown = true;
    editor = makeEditor(0, [&](OrderEditLogic::Environment& e) {
        e.Db = through;
        e.Statement_Hook = [&](int statement) {
            if (unknown && statement >= 3)
                throw DbError(QString::fromUtf8(Sql::kWriteUnknownText), {}, {}, QStringLiteral("08006"));
        };
    });
    enterTypicalOrder();
    const Money shown = editor->Lines.Total();
    const OrderEditLogic::Result r = editor->Save_Order();
    ASSERT_EQ(r.Status, Outcome::Unknown) << r.Message.toStdString();
    EXPECT_FALSE(r.Reloaded);
    EXPECT_FALSE(r.Pending);
    EXPECT_EQ(rows("ORDERS_H"), 0);
    const long key = editor->Current_Order();
    EXPECT_GT(key, 0) << "kept under the key the save took";
    EXPECT_EQ(editor->Lines.Total(), shown) << "what was typed is kept";
    EXPECT_EQ(editor->Lines.Count(), 2);
    EXPECT_TRUE(events.empty());

    unknown = false;
    const OrderEditLogic::Result again = editor->Save_Order();
    ASSERT_TRUE(again.ok()) << again.Message.toStdString();
    EXPECT_EQ(editor->Current_Order(), key);
    EXPECT_EQ(rows("ORDERS_H"), 1);
    EXPECT_EQ(rows("ORDERS_D"), 2);
    EXPECT_EQ(eventsOf(3, key), 1);
    expectShowsStored(key);
}

ORDOLIN_ENGINE_TESTS(OrderEditLostAnswerTest);

} // namespace
