// The order editor's save whose commit answer is lost, by a cut and by a hang: the stored order
// is shown, header and lines, never "nothing saved", and the redo stores nothing twice.
#include "OrderEditFixture.h"

#include "LostCommitAnswer.h"

#include <QTest>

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
        through = Database::open(lost->through());
        editor = makeEditor(0, [this](OrderEditLogic::Environment& e) { e.Db = through.get(); });
    }
    void TearDown() override
    {
        editor.reset();
        through.reset();
        lost.reset();
        OrderEditFixture::TearDown();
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

    std::unique_ptr<LostCommitAnswer> lost;
    std::unique_ptr<Database> through;
};

// A new order, an address typed, a count 2 -> 5 and a new line, each saved while the commit's
// answer is lost: stored once; the editor shows the stored order and announces it once; its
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
            if (!isNew) {
                enterTypicalOrder();
                ASSERT_TRUE(editor->Save_Order().ok());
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

            // The redo as the person makes it: save again, then change one more thing.
            const QString before = snapshot();
            const OrderEditLogic::Result redo = editor->Save_Order();
            EXPECT_TRUE(redo.ok()) << redo.Message.toStdString();
            EXPECT_EQ(snapshot(), before) << "the redo writes nothing";
            editor->Header.Note = QStringLiteral("Kapıda ödeme");
            editor->Mark_Changed();
            ASSERT_TRUE(editor->Save_Order().ok());
            EXPECT_EQ(rows("ORDERS_H"), ordersBefore + (isNew ? 1 : 0));
            expectShowsStored(order);
            EXPECT_EQ(money(QStringLiteral("SELECT SUM(ORD_Total_Price) FROM ORDERS_D WHERE ORD_Sequence = ?"),
                            {qlonglong(order)}),
                      shown);
        }
    }
}

// A new order said to be unknown that is found not stored (its transaction rolled back after
// its key was taken) keeps what was typed, under the key the save took, and the next save
// stores it once.
TEST_P(OrderEditLostAnswerTest, ANewOrderFoundNotStoredIsKeptAndSavedOnce)
{
    bool unknown = true;
    editor = makeEditor(0, [&](OrderEditLogic::Environment& e) {
        e.Db = through.get();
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
