/*
 * Exercises the dine-in floor window, and the table operations window opened from it, by clicks,
 * emitted signals and direct calls, and checks the database, the shared context and the widgets
 * afterwards. The fixture builds a lounge of three tables, a shell and the floor; tests add bills,
 * point table rows at them and log an operator on. Timer ticks and the clock belong to the test. A
 * modal box blocks the call that opens it, so its answer is queued beforehand and runs in the
 * box's own event loop. Other terminals are played by changing rows directly or over a second
 * connection.
 */
#include "FloorFixture.h"
#include "FormDialog.h"
#include "FormDineIn.h"
#include "FormOrderManager.h"
#include "FormTableOperations.h"
#include "TavloShell.h"
#include "TickByHand.h"
#include "TouchGlide.h"
#include "TouchMessageAnswer.h"
#include "UCButton.h"
#include "UCLogControl.h"
#include "UCOpTableSelector.h"
#include "UCTableSelector.h"
#include "UCWButton.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The dine-in floor window over a lounge of three tables, shown offscreen.
class FormDineInTest : public FloorTest
{
protected:
    // Rows come first, then the load into the context, then the shell and the floor that work on
    // that context.
    void SetUp() override
    {
        FloorTest::SetUp();
        // A skip in the base class returns only from the base class's function, so it has to be
        // noticed here before the database is used.
        if (IsSkipped())
            return;
        salon({QStringLiteral("Masa 1"), QStringLiteral("Masa 2"), QStringLiteral("Masa 3")});
        // Customer 7 is an ordinary one with record type 0; customer 8 has type 1, the kind that
        // stands for a table, for which fewer actions are offered.
        customer(7, 0, QStringLiteral("C7"), QStringLiteral("Ayşe"));
        customer(8, 1, QStringLiteral("001.002"), QStringLiteral("Masa 2"));
        employee(2, QStringLiteral("Garson 2"));
        // Nobody is logged on, which makes the floor lock itself once it is shown.
        ctx->Current_Operator = {};
        ModuleLounges::Load_Lounges(ctx->db(), ctx->Lounges, {});
        m_shell = std::make_unique<TavloShell>(*ctx);
        m_in = new FormDineIn(*m_shell);
        // Ticks come from the test: a real one in a modal loop would refresh the floor and set
        // the window's opacity by the pointer.
        Tick_By_Hand(m_in->timer());
        // Bills opened from the floor take their time from here; a test reads back hour 12.
        m_in->Set_Clock([] { return QDateTime(QDate(2026, 3, 14), QTime(12, 30)); });
        m_in->Set_Beep([this] { ++m_beeps; });
    }
    // The floor was built on the shell and the order windows were opened from it, so they go
    // before the shell does. Order slots without a window are harmless, as deleting null does
    // nothing.
    void TearDown() override
    {
        delete m_in.data();
        if (ctx)
            for (const auto& slot : ctx->Order_Slots)
                delete slot.window;
        m_shell.reset();
        FloorTest::TearDown();
    }
    // Shown with nobody logged on, the window queues its lock for the event loop's next turn.
    static void lockAfterShow() { QCoreApplication::processEvents(); }
    // Shown, locked, and then the operator logs on.
    void logOn(qint32 employee = 2)
    {
        // The lock must be in place before the logon, which lifts it. A failing ASSERT here leaves
        // only this helper, and the calling test runs on.
        m_in->show();
        lockAfterShow();
        ASSERT_TRUE(m_shell->isLocked());
        m_shell->Operator_Logged_On(employee);
        ASSERT_TRUE(m_in->isEnabled());
    }
    // Speaks for the selector: lounge 0 and a table counted from 0, with -1 for none.
    void select(int table) { emit m_in->selector()->TableSelected(0, table); }
    std::vector<int> shownActions() const
    {
        // isHidden() tells a button's own state, so the answer does not depend on the window being
        // on screen, as isVisible() would.
        std::vector<int> on;
        for (int i = 1; i <= 6; ++i)
            if (!m_in->actionButton(i)->isHidden())
                on.push_back(i);
        return on;
    }

    std::unique_ptr<TavloShell> m_shell;
    // Goes null by itself if the window is destroyed early, which keeps the delete in TearDown()
    // valid.
    QPointer<FormDineIn> m_in;
    int m_beeps = 0;
};

// Follows one bill from the locked floor to the freed table. While the order window is open the
// floor is disabled, and closing that window must enable it again.
TEST_P(FormDineInTest, StartsLockedThenOpensABillAndFreesTheFloorOnClose)
{
    m_in->show();
    lockAfterShow();
    ASSERT_TRUE(m_shell->isLocked());
    EXPECT_FALSE(m_in->isEnabled());
    EXPECT_TRUE(m_in->timerRunning());
    m_in->Timer_Tick();
    EXPECT_EQ(m_in->statusText(), QStringLiteral("Login bekleniyor"));
    m_shell->Operator_Logged_On(2);
    ASSERT_TRUE(m_in->isEnabled());
    EXPECT_EQ(m_in->statusText(), QStringLiteral("Aktif Kullanıcı : Garson 2"));

    select(0);
    // A free table offers just button 3, "Adisyon Aç".
    EXPECT_EQ(shownActions(), std::vector<int>{3});
    QTest::mouseClick(m_in->actionButton(3), Qt::LeftButton);
    const qint32 order = activeOrder(QStringLiteral("001.001"));
    ASSERT_GT(order, 0);
    // Made at the floor's clock.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ORH_Order_Hour FROM ORDERS_H WHERE ORH_Sequence = ?"), {order}).toInt(), 12);
    // The first order window takes slot 0 of the context, where its order number is kept beside
    // it.
    auto* window = qobject_cast<FormOrderManager*>(ctx->Order_Slots[0].window);
    ASSERT_TRUE(window);
    EXPECT_EQ(ctx->Order_Slots[0].Order_Sequence, order);
    EXPECT_FALSE(m_in->isEnabled());
    EXPECT_TRUE(ctx->Lounges[0].Tables[0].Occupied());

    // The bill is closed elsewhere meanwhile; "Kapat" frees its table and the floor.
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 8 WHERE ORH_Sequence = ?"), {order});
    // Closing brings up a message that holds up the click, so the click runs inside the helper
    // that answers it.
    Answer_Touch_Message([&] { QTest::mouseClick(window->operationButton(0), Qt::LeftButton); });
    EXPECT_TRUE(m_in->isEnabled());
    EXPECT_EQ(activeOrder(QStringLiteral("001.001")), 0);
    EXPECT_FALSE(ctx->Lounges[0].Tables[0].Occupied());
    // The table is still the selected one, and its buttons are worked out anew for a free table.
    EXPECT_EQ(shownActions(), std::vector<int>{3});
}

TEST_P(FormDineInTest, ActionButtonsFollowTheSelectedTable)
{
    // Bills 50 and 51 are open, with an ordinary customer and a table's customer. Bill 52 is
    // closed, for the stale case.
    bill({.sequence = 50, .table = QStringLiteral("001.002"), .customer = 7});
    bill({.sequence = 51, .table = QStringLiteral("001.003"), .customer = 8});
    bill({.sequence = 52, .table = QStringLiteral("001.001"), .status = 8});
    logOn();
    struct Case {
        const char* name;
        int table;
        int stored; // TBL_Active_Order of the table's row
        std::vector<int> shown;
    };
    // Both stale rows must look like a free table: what counts is an open bill, not a number left
    // in the table's row. For a table's own customer button 2 is missing.
    const Case cases[] = {
        {"free", 0, 0, {3}},
        {"open bill of a real customer", 1, 50, {1, 2, 4, 5}},
        {"open bill of the table's customer", 2, 51, {1, 4, 5}},
        {"stale: the bill was closed", 0, 52, {3}},
        {"stale: no such order", 0, 999, {3}},
        {"nothing selected", -1, 0, {}},
    };
    // The rows are not reset between cases. Table 0 is simply given a new order number each time
    // it comes up.
    for (const Case& c : cases) {
        if (c.table >= 0)
            db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = ? WHERE TBL_Code = ?"),
                         {c.stored, QStringLiteral("001.00%1").arg(c.table + 1)});
        // As the floor holds it: loaded, then refreshed by its timer.
        ModuleLounges::Load_Lounges(ctx->db(), ctx->Lounges, {});
        ModuleLounges::Refresh_Table_States(ctx->db(), ctx->Lounges);
        select(c.table);
        EXPECT_EQ(shownActions(), c.shown) << c.name;
        // Visible ones stand side by side from 286.
        int x = 286;
        // A button is 150 wide with a gap of 8, hence steps of 158: buttons 1, 2, 4 and 5 stand at
        // 286, 444, 602 and 760, with no hole left for the hidden 3.
        for (int i : c.shown) {
            EXPECT_EQ(m_in->actionButton(i)->geometry(), QRect(x, 12, 150, 44)) << c.name;
            x += 158;
        }
    }
    // The customer windows open from these.
    EXPECT_FALSE(m_in->actionButton(1)->isDisabledFlag());
    EXPECT_FALSE(m_in->actionButton(2)->isDisabledFlag());
    EXPECT_FALSE(m_in->newCustomerButton()->isDisabledFlag());
}

// The floor's customer buttons, and "Adisyon Aç" with the table customer choice on, open the
// customer window in their mode; the same button again brings that window back.
TEST_P(FormDineInTest, CustomerButtonsOpenTheCustomerWindow)
{
    bill({.sequence = 50, .table = QStringLiteral("001.002"), .customer = 7});
    db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 50 WHERE TBL_Code = '001.002'"));
    ModuleLounges::Load_Lounges(ctx->db(), ctx->Lounges, {});
    ModuleLounges::Refresh_Table_States(ctx->db(), ctx->Lounges);
    // With this preference on, opening a bill asks for the customer first, so the last press opens
    // a customer window instead of an order.
    ctx->POS.Addition_Customer_Selection = true;
    // The mode and node of each slot that has a window, in slot order.
    auto opened = [&] {
        std::vector<std::pair<int, qint64>> keys;
        for (const auto& slot : ctx->Customer_Slots)
            if (slot.window)
                keys.emplace_back(slot.Key.Mode, slot.Key.Node);
        return keys;
    };
    emit m_in->newCustomerButton()->Clicked();
    select(1);
    m_in->Action_Button(DineInLogic::Change_Customer);
    m_in->Action_Button(DineInLogic::Edit_Customer);
    m_in->Action_Button(DineInLogic::Change_Customer);
    select(0);
    m_in->Action_Button(DineInLogic::Open_Bill);
    // Five presses leave four windows, because the second "change" finds the one keyed {6, 50}.
    // The node is the bill when changing a customer, the customer when editing one, and -1 for a
    // table that has no bill yet.
    EXPECT_EQ(opened(), (std::vector<std::pair<int, qint64>>{{1, 0}, {6, 50}, {2, 7}, {5, -1}}));
    for (auto& slot : ctx->Customer_Slots)
        if (slot.window)
            static_cast<QWidget*>(slot.window)->close();
    // Lets whatever closing has left to the event loop finish before the slots are looked at.
    QApplication::processEvents();
    EXPECT_TRUE(opened().empty());
}

// The edit action looks at the bill before it opens anything: an open one goes to its window, a
// finished one frees the table instead.
TEST_P(FormDineInTest, EditingAnOpenBillOpensItsWindowAndAClosedOneFreesTheTable)
{
    bill({.sequence = 50, .table = QStringLiteral("001.002"), .customer = 7});
    bill({.sequence = 52, .table = QStringLiteral("001.001"), .status = 9});
    db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 50 WHERE TBL_Code = '001.002'"));
    db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 52 WHERE TBL_Code = '001.001'"));
    ModuleLounges::Load_Lounges(ctx->db(), ctx->Lounges, {});
    std::vector<qint32> opened;
    // Stands in for the real order window, so the test sees which order was asked for and the
    // floor is not blocked by a window.
    m_in->Set_Order_Window_Opener([&](qint32 order, bool) { opened.push_back(order); });
    logOn();
    select(1);
    m_in->Action_Button(4);
    EXPECT_EQ(opened, std::vector<qint32>{50});
    // A double-click on a table with a bill acts as "Adisyonu Düzenle".
    emit m_in->selector()->TableDoubleClicked(0, 1);
    EXPECT_EQ(opened, (std::vector<qint32>{50, 50}));
    select(0);
    ctx->Lounges[0].Tables[0].Active_Order = 52; // as the floor last saw it
    m_in->Action_Button(4);
    // Still two: bill 52 has status 9, so no window was asked for and its table's row went back to
    // 0.
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(activeOrder(QStringLiteral("001.001")), 0);
}

// Table 0 is selected while the closing orders belong to the other two. The table must be found by
// the order, not by the selection, and the selection must not move.
TEST_P(FormDineInTest, AnOrderWindowClosingOnAClosedBillFreesItsOwnTable)
{
    bill({.sequence = 50, .table = QStringLiteral("001.002"), .status = 8});
    bill({.sequence = 51, .table = QStringLiteral("001.003")});
    db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 50 WHERE TBL_Code = '001.002'"));
    db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 51 WHERE TBL_Code = '001.003'"));
    logOn();
    select(0);
    m_in->Order_Form_Closed(-1, 50);
    // Bill 51 is still open, so closing its window leaves the table occupied.
    m_in->Order_Form_Closed(-1, 51);
    EXPECT_EQ(activeOrder(QStringLiteral("001.002")), 0);
    EXPECT_EQ(activeOrder(QStringLiteral("001.003")), 51);
    EXPECT_EQ(m_in->selectedTable(), 0);
}

// A search strips separators from the typed card number and opens the matching open order. It
// beeps if nothing matches, and stays silent if the box was blank.
TEST_P(FormDineInTest, LoyaltySearch)
{
    bill({.sequence = 50, .table = QStringLiteral("001.002")});
    bill({.sequence = 51, .table = QStringLiteral("001.003"), .status = 8});
    // An open order with an empty card number: a search that let an empty key through would find
    // this one.
    bill({.sequence = 53, .table = QString()});
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_LoyalityId = '123456' WHERE ORH_Sequence = 50"));
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_LoyalityId = '777' WHERE ORH_Sequence = 51"));
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_LoyalityId = '' WHERE ORH_Sequence = 53"));
    std::vector<qint32> opened;
    m_in->Set_Order_Window_Opener([&](qint32 order, bool) { opened.push_back(order); });
    logOn();
    struct Case {
        const char* text;
        qint32 opens; // 0: nothing
        int beeps;
        bool enter;   // Enter in the box instead of the button
    };
    // "12 34-56" becomes 123456 and finds order 50. "-- --" is not blank but leaves no key, so it
    // beeps instead of being ignored.
    const Case cases[] = {
        {"12 34-56", 50, 0, false},
        {"123456", 50, 0, true},
        {"   ", 0, 0, false},
        {"", 0, 0, true},
        {"777", 0, 1, false},       // closed orders are not found
        {"-- --", 0, 1, false},     // no key: never the orders without a card
        {"1' OR '1'='1", 0, 1, false},
    };
    for (const Case& c : cases) {
        opened.clear();
        m_beeps = 0;
        // The strip was hidden by the previous search, so a single click on the toggle shows it
        // again for each case.
        QTest::mouseClick(m_in->searchToggle(), Qt::LeftButton);
        ASSERT_FALSE(m_in->searchStrip()->isHidden()) << c.text;
        m_in->searchBox()->setText(QString::fromUtf8(c.text));
        if (c.enter)
            QTest::keyClick(m_in->searchBox(), Qt::Key_Return);
        else
            QTest::mouseClick(m_in->searchGo(), Qt::LeftButton);
        EXPECT_EQ(opened, c.opens ? std::vector<qint32>{c.opens} : std::vector<qint32>{}) << c.text;
        EXPECT_EQ(m_beeps, c.beeps) << c.text;
        EXPECT_TRUE(m_in->searchStrip()->isHidden()) << c.text;
        // A number that led nowhere is wiped, ready for the next try.
        if (!c.opens)
            EXPECT_TRUE(m_in->searchBox()->text().isEmpty()) << c.text;
    }
    EXPECT_EQ(DineInLogic::Loyalty_Key(QStringLiteral("12 34-56")), QStringLiteral("123456"));
}

// The right to set prices needs both employee 0 and the preference; neither is enough alone.
TEST_P(FormDineInTest, PricesOnlyForTheAdministratorWithThePreference)
{
    m_in->show();
    lockAfterShow();
    ASSERT_TRUE(m_shell->isLocked());
    struct Case {
        qint32 employee;
        bool preference;
        bool prices;
    };
    for (const Case c : {Case{0, true, true}, Case{0, false, false}, Case{2, true, false}, Case{2, false, false}}) {
        ctx->POS.User_Sets_Price = c.preference;
        // Called on the floor directly, not through the shell, so the operators can follow one
        // another without a lock in between.
        m_in->Operator_Logged_On(c.employee);
        EXPECT_EQ(ctx->Current_Operator.May_Set_Price, c.prices) << c.employee << c.preference;
        // By its use here the flag is true for employee 0 and false for others.
        EXPECT_EQ(ctx->Current_Operator.Is_User, c.employee == 0) << c.employee;
    }
}

TEST_P(FormDineInTest, SuspendAndLogOutLockACancelledCloseKeepsTheWindow)
{
    logOn();
    // Both buttons must end alike: cover gone, nobody logged on, screen locked.
    for (int button : {UCLogControl::Suspend, UCLogControl::Log_Out}) {
        QTest::mouseClick(m_in->floorCloseButton(), Qt::LeftButton);
        ASSERT_TRUE(m_in->cover()->isVisible());
        // The timer rests while the cover is up and runs again as soon as it is lifted.
        EXPECT_FALSE(m_in->timerRunning());
        QTest::mouseClick(m_in->logControl()->button(button), Qt::LeftButton);
        EXPECT_FALSE(m_in->cover()->isVisible());
        EXPECT_TRUE(m_in->timerRunning());
        // -1 means nobody. 0 would be the administrator.
        EXPECT_EQ(ctx->Current_Operator.EMP_Sequence, -1) << button;
        // The lock is queued, not immediate, so the event loop has to turn once before it can be
        // checked.
        QCoreApplication::processEvents();
        EXPECT_TRUE(m_shell->isLocked() && !m_in->isEnabled()) << button;
        m_in->Timer_Tick();
        EXPECT_EQ(m_in->statusText(), QStringLiteral("Login bekleniyor"));
        m_shell->Operator_Logged_On(2);
        EXPECT_TRUE(m_in->isEnabled());
        // 250 of 255 is about 0.98, the floor's normal opacity; the tolerance allows for coarser
        // steps in the window system.
        EXPECT_NEAR(m_in->windowOpacity(), 250 / 255.0, 0.01);
    }
    // "Hayır" to the close question: the window stays, opaque again.
    QString asked;
    // Queued before the close is asked for, because that call does not return until its box is
    // answered.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<FormDialog*>(QApplication::activeModalWidget())) {
            asked = box->label()->text();
            QTest::mouseClick(box->button(1), Qt::LeftButton);
        }
    });
    m_in->Close_Operation(UCLogControl::Close_Program);
    // Also proves that the box came up; otherwise the text would still be empty.
    EXPECT_EQ(asked, QStringLiteral("Program sonlandırılacaktır.\n\nOnaylıyor musunuz?"));
    EXPECT_TRUE(m_in->isVisible());
    EXPECT_NEAR(m_in->windowOpacity(), 250 / 255.0, 0.01);
    // A click on the cover only lifts it.
    QTest::mouseClick(m_in->floorCloseButton(), Qt::LeftButton);
    QTest::mouseClick(m_in->cover(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(m_in->cover()->isVisible());
    // Lifting the cover with a click logs nobody off.
    EXPECT_EQ(ctx->Current_Operator.EMP_Sequence, 2);
}

TEST_P(FormDineInTest, TimerTicksTurnTheSpinnerAndRefreshEveryTenth)
{
    logOn();
    m_in->Timer_Tick();
    // Another terminal opens a bill; the floor sees it on its next tenth tick only.
    bill({.sequence = 50, .table = QStringLiteral("001.002"), .customer = 7});
    db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 50 WHERE TBL_Code = '001.002'"));
    // Stops when the coming tick is a tenth: at a count of 9 the loop ends, and the tick after it
    // is the one that refreshes. Until then the new bill must stay unseen.
    while ((m_in->tickCount() + 1) % 10 != 0) {
        const int angle = m_in->spinnerAngle();
        m_in->Timer_Tick();
        // Steps by 5 and wraps after 360, not at it: 355, 360, then 5.
        EXPECT_EQ(m_in->spinnerAngle(), angle >= 360 ? 5 : angle + 5);
        EXPECT_FALSE(ctx->Lounges[0].Tables[1].Occupied());
    }
    m_in->Timer_Tick();
    EXPECT_TRUE(ctx->Lounges[0].Tables[1].Occupied());
    EXPECT_TRUE(m_in->statusText().startsWith(QStringLiteral("Aktif Kullanıcı")));
}

// The operations window reached from "Masa İşlemleri": a card tapped, "Masa Seç", "Evet".
class TableOperationsWindowTest : public FormDineInTest
{
protected:
    // The window's choice of `code`: the question is answered "Evet"; every later box is read
    // and closed with "Tamam". The texts shown, in order.
    static QStringList chosen(FormTableOperations& w, const QString& code, const QString& description)
    {
        QStringList shown;
        QTimer answer;
        // Fires whenever the event loop is idle, so one timer serves a whole series of boxes,
        // where a single shot would answer just the first.
        answer.setInterval(0);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<FormDialog*>(QApplication::activeModalWidget());
            // No box on screen yet; the next timeout looks again.
            if (!box || !box->isVisible())
                return;
            shown << box->label()->text();
            // The text was added just above, so a size of 1 means the first box, the question,
            // answered with button 0. Later boxes carry a message and are closed with button 2.
            QTest::mouseClick(box->button(shown.size() == 1 ? 0 : 2), Qt::LeftButton);
        });
        answer.start();
        // Returns after the last box is closed, by which time the texts are complete.
        w.Table_Chosen(code, description);
        return shown;
    }
    // Runs the floor's "Masa İşlemleri" on `table`; the window's `mode` button, the card of
    // `target` and the question answered with `answer` (1 yes, 2 no).
    QStringList operate(int table, int mode, const QString& target, int answer)
    {
        QStringList seen;
        // Queued first, because the action at the end runs the operations window modally and
        // returns only when it has closed.
        QTimer::singleShot(0, [&] {
            auto* w = qobject_cast<FormTableOperations*>(QApplication::activeModalWidget());
            if (!w)
                return;
            QTest::mouseClick(w->modeButton(mode), Qt::LeftButton);
            // The list returned holds the title, the prompt, the codes on offer in card order, and
            // last the question if one was asked.
            seen << w->title()->text() << w->prompt()->text();
            UCOpTableSelector* picker = w->picker();
            int card = -1;
            for (int i = 0; i < picker->tables().size(); ++i) {
                seen << picker->tables()[i].Code;
                if (picker->tables()[i].Code == target)
                    card = i;
            }
            // The target is not on offer. Without the reject the modal window would never end and
            // the test would hang.
            if (card < 0) {
                w->reject();
                return;
            }
            const QPoint at = picker->cardRect(card).center();
            QTest::mousePress(picker, Qt::LeftButton, {}, at);
            QTest::mouseRelease(picker, Qt::LeftButton, {}, at);
            // The same trick one level deeper: the click on "Masa Seç" opens the question and
            // waits for its answer.
            QTimer::singleShot(0, [&] {
                if (auto* box = qobject_cast<FormDialog*>(QApplication::activeModalWidget())) {
                    seen << box->label()->text();
                    QTest::mouseClick(box->button(answer == 1 ? 0 : 1), Qt::LeftButton);
                }
            });
            QTest::mouseClick(picker->selectButton(), Qt::LeftButton);
        });
        select(table);
        m_in->Action_Button(5);
        return seen;
    }
};

// One bill is moved to the free table and another is then merged into it, each time through the
// window, with the rows and the floor's memory checked after both.
TEST_P(TableOperationsWindowTest, MovesAndMergesThroughTheWindow)
{
    bill({.sequence = 50, .table = QStringLiteral("001.001"), .customer = 7});
    bill({.sequence = 51, .table = QStringLiteral("001.003"), .customer = 8});
    db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 50 WHERE TBL_Code = '001.001'"));
    db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 51 WHERE TBL_Code = '001.003'"));
    ModuleLounges::Load_Lounges(ctx->db(), ctx->Lounges, {});
    logOn();

    // "Hayır" changes nothing.
    QStringList seen = operate(0, FormTableOperations::Move, QStringLiteral("001.002"), 2);
    EXPECT_EQ(activeOrder(QStringLiteral("001.001")), 50);

    seen = operate(0, FormTableOperations::Move, QStringLiteral("001.002"), 1);
    // Title, prompt, one card and the question: a fourth entry in that place means exactly one
    // table was offered.
    ASSERT_EQ(seen.size(), 4) << seen.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(seen[0], QStringLiteral("Masa Değiştirme"));
    EXPECT_EQ(seen[1], QStringLiteral("Masa 1 hesabının taşınacağı boş masayı seçin."));
    EXPECT_EQ(seen[2], QStringLiteral("001.002")); // the free one, never the source
    EXPECT_EQ(seen[3], QStringLiteral("<Masa 1> masasında açık bulunan adisyon <Masa 2> masasına taşınacaktır\n\n"
                                      "Onaylıyor musunuz?"));
    EXPECT_EQ(activeOrder(QStringLiteral("001.001")), 0);
    EXPECT_EQ(activeOrder(QStringLiteral("001.002")), 50);
    // The floor reloaded and offers nothing until a table is chosen again.
    EXPECT_TRUE(ctx->Lounges[0].Tables[1].Occupied());
    EXPECT_TRUE(shownActions().empty());

    // The source is now table 1, which received bill 50 in the move.
    seen = operate(1, FormTableOperations::Merge, QStringLiteral("001.003"), 1);
    ASSERT_EQ(seen.size(), 4) << seen.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(seen[0], QStringLiteral("Masa/Adisyon Birleştirme"));
    EXPECT_EQ(seen[1], QStringLiteral("Masa 2 hesabına eklenecek olan açık adisyonu seçin."));
    EXPECT_EQ(seen[2], QStringLiteral("001.003"));
    EXPECT_EQ(seen[3], QStringLiteral("<Masa 3> masasında açık bulunan adisyon <Masa 2> masası hesabına eklenecektir\n\n"
                                      "Onaylıyor musunuz?"));
    EXPECT_EQ(activeOrder(QStringLiteral("001.003")), 0);
    EXPECT_EQ(activeOrder(QStringLiteral("001.002")), 50);
    // The merged bill is cancelled with status 9, and its table becomes free. Bill 50 lives on at
    // the receiving table.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ORH_Status FROM ORDERS_H WHERE ORH_Sequence = 51")).toInt(), 9);
    EXPECT_FALSE(ctx->Lounges[0].Tables[2].Occupied());
}

// Another terminal acted on the tables after the window showed them: the choice is refused
// with its reason, nothing changes, and the tables are read again.
TEST_P(TableOperationsWindowTest, AnOperationThatLostTheRaceSaysWhyAndShowsTheTablesAgain)
{
    bill({.sequence = 50, .table = QStringLiteral("001.001"), .customer = 7});
    bill({.sequence = 51, .table = QStringLiteral("001.003"), .customer = 7});
    db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 50 WHERE TBL_Code = '001.001'"));
    db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 51 WHERE TBL_Code = '001.003'"));
    // A second connection plays the other till, and its changes reach the database without the
    // window hearing of them.
    auto other = testDb().openAnother();
    FormTableOperations w(*m_shell);
    w.Set_Source_Table(QStringLiteral("001.001"), QStringLiteral("Masa 1"));
    w.show();
    const auto offered = [&] {
        QStringList codes;
        for (const auto& t : w.picker()->tables())
            codes << t.Code;
        return codes;
    };
    const auto choose = [&](const QString& code, const QString& description) { return chosen(w, code, description); };

    // Moving to Masa 2, which another till took meanwhile.
    ASSERT_EQ(offered(), QStringList{QStringLiteral("001.002")});
    // The window still shows Masa 2 as free while it is being taken.
    other->execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Type, ORH_Table_Code, ORH_Status, ORH_Customer) "
                                  "VALUES (52, 1, '001.002', 1, 7)"));
    other->execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 52 WHERE TBL_Code = '001.002'"));
    QStringList shown = choose(QStringLiteral("001.002"), QStringLiteral("Masa 2"));
    // The question and one refusal; the window must not try anything further.
    ASSERT_EQ(shown.size(), 2) << shown.join(u'|').toStdString();
    EXPECT_EQ(shown[1], QStringLiteral("<Masa 2> masasına başka bir terminalden adisyon açıldı ya da taşındı. Hesap "
                                       "taşınmadı; boş bir masa seçin."));
    EXPECT_TRUE(w.isVisible());
    // The list was read again after the refusal: bills 50, 52 and 51 now hold all three tables.
    EXPECT_TRUE(offered().isEmpty()); // no free table left
    EXPECT_EQ(activeOrder(QStringLiteral("001.001")), 50);
    EXPECT_EQ(activeOrder(QStringLiteral("001.002")), 52);

    // Adding Masa 3's bill, which another till closed meanwhile.
    w.Mode_Button(FormTableOperations::Merge);
    // Changing the mode offers the tables with open bills, among them the one the other till has
    // just opened, but not the source.
    ASSERT_EQ(offered(), (QStringList{QStringLiteral("001.002"), QStringLiteral("001.003")}));
    other->execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 8 WHERE ORH_Sequence = 51"));
    other->execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 0 WHERE TBL_Code = '001.003'"));
    shown = choose(QStringLiteral("001.003"), QStringLiteral("Masa 3"));
    ASSERT_EQ(shown.size(), 2) << shown.join(u'|').toStdString();
    EXPECT_EQ(shown[1], QStringLiteral("<Masa 3> masası: Adisyon bu arada başka bir terminalde kapatıldı. "
                                       "Birleştirme yapılmadı; açık bir adisyon seçin."));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(offered(), QStringList{QStringLiteral("001.002")});
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ORH_Status FROM ORDERS_H WHERE ORH_Sequence = 51")).toInt(), 8);

    // Masa 1's own bill closed meanwhile: nothing is left to do here, the window closes.
    other->execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 8 WHERE ORH_Sequence = 50"));
    other->execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 0 WHERE TBL_Code = '001.001'"));
    // Here the source's own bill is gone, not the target's, so another choice could not help. That
    // is why the window closes this time.
    shown = choose(QStringLiteral("001.002"), QStringLiteral("Masa 2"));
    ASSERT_EQ(shown.size(), 2) << shown.join(u'|').toStdString();
    EXPECT_EQ(shown[1], QStringLiteral("<Masa 1> masası: Adisyon bu arada başka bir terminalde kapatıldı. "
                                       "İşlem yapılmadı."));
    EXPECT_FALSE(w.isVisible());
    // Bill 52 was the target and must be left as it was.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ORH_Status FROM ORDERS_H WHERE ORH_Sequence = 52")).toInt(), 1);
    EXPECT_EQ(activeOrder(QStringLiteral("001.002")), 52);
}

// The source's bill went elsewhere meanwhile: the refusal says where, whichever way it went.
TEST_P(TableOperationsWindowTest, ALostRaceSaysWhetherTheBillWasClosedMovedOrMerged)
{
    struct Case {
        const char* name;
        const char* elsewhere; // what another till did to bill 50 of Masa 1
        QString sentence;
    };
    // The sentence follows from the bill's row alone: status 8 reads as closed, another table code
    // as moved, and status 9 with a merge text as its reason as merged, with that text repeated to
    // the user.
    const Case cases[] = {
        {"closed", "UPDATE ORDERS_H SET ORH_Status = 8 WHERE ORH_Sequence = 50",
         QStringLiteral("Adisyon bu arada başka bir terminalde kapatıldı.")},
        {"moved", "UPDATE ORDERS_H SET ORH_Table_Code = '001.003' WHERE ORH_Sequence = 50",
         QStringLiteral("Adisyon bu arada Masa 3 masasına taşındı.")},
        {"merged",
         "UPDATE ORDERS_H SET ORH_Status = 9, ORH_Cancel_Reason = 'Masa 3 adisyonuna birleştirildi' "
         "WHERE ORH_Sequence = 50",
         QStringLiteral("Adisyon bu arada Masa 3 adisyonuna birleştirildi.")},
    };
    bill({.sequence = 50, .table = QStringLiteral("001.001"), .customer = 7});
    auto other = testDb().openAnother();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share bill 50, so it is put back on its table before each one.
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 1, ORH_Table_Code = '001.001', "
                                    "ORH_Cancel_Reason = '' WHERE ORH_Sequence = 50"));
        db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 50 WHERE TBL_Code = '001.001'"));
        // A window for each case, since the refusal closes it.
        FormTableOperations w(*m_shell);
        w.Set_Source_Table(QStringLiteral("001.001"), QStringLiteral("Masa 1"));
        w.show();
        other->execute(QString::fromUtf8(c.elsewhere));
        // Identical in all cases: the table's row just says it is free, and cannot tell what
        // became of the bill.
        other->execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 0 WHERE TBL_Code = '001.001'"));
        const QStringList shown = chosen(w, QStringLiteral("001.002"), QStringLiteral("Masa 2"));
        ASSERT_EQ(shown.size(), 2) << shown.join(u'|').toStdString();
        EXPECT_EQ(shown[1], QStringLiteral("<Masa 1> masası: ") + c.sentence + QStringLiteral(" İşlem yapılmadı."));
        EXPECT_FALSE(w.isVisible());
    }
}

TEST_P(TableOperationsWindowTest, TheCardStripGlidesAndStaysWithinItsCards)
{
    // With the three from the fixture this makes 40 tables. None has a bill, so all but the source
    // are offered, 39 cards.
    for (int i = 4; i <= 40; ++i)
        table(QStringLiteral("001"), QStringLiteral("001.%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Masa %1").arg(i));
    // Time stands still unless a swipe moves it on, which makes the speed of a swipe exact.
    qint64 now = 1000;
    TouchClock::Set_For_Tests([&] { return now; });
    TouchGlide::Set_Interval_For_Tests(0);
    FormTableOperations w(*m_shell);
    w.resize(1000, 600);
    w.show();
    w.Set_Source_Table(QStringLiteral("001.001"), QStringLiteral("Masa 1"));
    UCOpTableSelector* picker = w.picker();
    ASSERT_EQ(picker->tables().size(), 39);
    // Cards fill columns of 220 pixels. With 4 rows, 39 cards need 39 / 4 = 9 full columns and one
    // begun: 9 * 220 + 220 = 2200.
    const int strip = int(39 / picker->rows()) * 220 + 220;
    const QPoint at = picker->cardRect(0).center();
    auto swipe = [&](int dx, qint64 ms) {
        QTest::mousePress(picker, Qt::LeftButton, {}, at);
        // Built by hand so that the move carries the held left button and counts as a drag.
        QMouseEvent move(QEvent::MouseMove, at + QPoint(dx, 0), picker->mapToGlobal(at + QPoint(dx, 0)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(picker, &move);
        // The time passes between the move and the release: 300 pixels in 100 ms are 3 pixels per
        // ms.
        now += ms;
        QTest::mouseRelease(picker, Qt::LeftButton, {}, at + QPoint(dx, 0));
    };
    // A fast swipe left glides towards the end but never past the last full position.
    swipe(-300, 100);
    // The press also chose the card under it, the first one on offer.
    EXPECT_EQ(picker->SelectedTable(), QStringLiteral("001.002"));
    EXPECT_FALSE(picker->selectButton()->isDisabledFlag());
    ASSERT_TRUE(TouchGlide::Run_Until_For_Tests([&] { return !picker->gliding(); }));
    // The strip does not get the full width of the picker; 212 pixels are taken off.
    const int view = picker->width() - 212;
    // Beyond -300 the strip went further than the finger, so it did glide. The next check holds it
    // at the point where its last card meets the edge of the view.
    EXPECT_LT(picker->stripLeft(), -300);
    EXPECT_GE(picker->stripLeft(), -(strip - view));
    // Pulled right past the start, it comes back to 0.
    for (int i = 0; i < 6; ++i)
        swipe(400, 50);
    ASSERT_TRUE(TouchGlide::Run_Until_For_Tests([&] { return !picker->gliding(); }));
    EXPECT_EQ(picker->stripLeft(), 0);
    // Both settings outlive the window, and the clock's function refers to a local variable, so
    // they are taken back before the test ends.
    TouchGlide::Set_Interval_For_Tests(-1);
    TouchClock::Set_For_Tests({});
}

TEST_P(FormDineInTest, WithTheCallBarTheFloorLeavesRoomBelow)
{
    // Set before the window is shown and the operator logs on, so the floor takes its size with
    // the call bar in mind.
    ctx->Dine_Out_Mode = true;
    logOn();
    const QRect screen = QApplication::primaryScreen()->geometry();
    // The height is the window's with its frame, so the call bar's own frame fits below.
    EXPECT_EQ(m_in->frameGeometry().size(), QSize(screen.width(), screen.height() - 230 - TavloShell::Taskbar_Height()));
    // Equal limits make the size fixed.
    EXPECT_EQ(m_in->minimumSize(), m_in->maximumSize());
}

TEST_P(FormDineInTest, AloneTheFloorKeepsItsSize)
{
    // Taken before the first show, to prove that neither showing the window nor the logon resizes
    // it.
    const QSize before = m_in->size();
    logOn();
    EXPECT_EQ(m_in->size(), before);
}

TEST_P(TableOperationsWindowTest, SplitIsNotOffered)
{
    FormTableOperations w(*m_shell);
    w.Set_Source_Table(QStringLiteral("001.001"), QStringLiteral("Masa 1"));
    EXPECT_TRUE(w.modeButton(FormTableOperations::Split)->isHidden());
    EXPECT_EQ(w.mode(), FormTableOperations::Move);
    // The text "-1" stands for no table chosen; a new window starts in move mode without a choice.
    EXPECT_EQ(w.picker()->SelectedTable(), QStringLiteral("-1"));
}

ORDOLIN_ENGINE_TESTS(FormDineInTest);
// Needed although the base fixture has its own line: a derived suite of parameterised tests does
// not run unless it is instantiated itself.
ORDOLIN_ENGINE_TESTS(TableOperationsWindowTest);

} // namespace
