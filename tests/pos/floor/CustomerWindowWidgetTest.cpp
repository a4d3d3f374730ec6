/*
 * Drives the customer window, and the customer card by itself, as live widgets over a test
 * database, then checks the stored rows, the panels shown and what the window reports on closing.
 * The fixture seeds customer 7, and open() builds a window whose closing callback appends to a
 * list. A window test opens in some mode, calls the form's methods in place of button presses,
 * confirms or cancels, lets the event queue run and then reads that list. Other tests build a card
 * without the window and work on its boxes and its sliding strip directly.
 */
#include "SalesFixture.h"

#include "CustomerCardLogic.h"
#include "CustomerListLogic.h"
#include "FormCustomerManager.h"
#include "ModuleTavloRecords.h"
#include "TavloShell.h"
#include "TouchGlide.h"
#include "TouchMessageAnswer.h"
#include "DbError.h"
#include "UCCustomerEdit.h"
#include "UCCustomerSelector.h"
#include "UCListSelector.h"
#include "UCPorterSelector.h"
#include "UCWButton.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

using Mode = CustomerWindowLogic::Mode;
using Opener = CustomerWindowLogic::Opener;

// The customer window shown offscreen over a small set of customers.
class CustomerWindowWidgetTest : public SalesTest
{
protected:
    // The base fixture comes first because ctx and db() are used right after it. Customer 7 owns
    // 02125556677, the number the common number tests open with, and customers saved later are
    // expected to get a higher sequence.
    void SetUp() override
    {
        SalesTest::SetUp();
        // A skip raised inside the base SetUp only ends that function, so this one has to stop by
        // itself before it uses ctx or the database.
        if (IsSkipped())
            return;
        shell = std::make_unique<TavloShell>(*ctx);
        db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Name, CST_Record_Type, CST_Discount_Ratio_1) "
                                    "VALUES (7, 'Ayşe Yılmaz', 0, 0)"));
        db().execute(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number) "
                                    "VALUES (7, 0, '02125556677')"));
    }
    void TearDown() override
    {
        // The window was built on *shell, so it goes first, then the shell, then the base fixture
        // with its context. Deleting a null pointer does nothing, which covers a test that opened
        // no window or whose window is already gone.
        delete form.data();
        shell.reset();
        SalesTest::TearDown();
    }
    // The meaning of node depends on the mode: the tests pass a call's sequence for the number
    // modes and an order for Assign_Table_Customer. The fixture deletes the window in TearDown, so
    // the returned pointer is only for use.
    FormCustomerManager* open(int mode, qint32 node, const QString& number = {}, const QString& address = {},
                              qint32 callOrder = 0)
    {
        form = new FormCustomerManager(*shell, [this](const FormCustomerManager::Closing& c) { told.push_back(c); });
        // The 3 is the call index, which comes back unchanged as Call_Index in the closing report.
        form->Set_Form_Parameters(mode, node, 3, QString(), 0, number, address, callOrder);
        form->show();
        return form;
    }
    // Expected texts come from the program's own formatter, so the tests do not fix how a number
    // looks. The formatter gets the copy n, which keeps the caller's number out of its reach.
    QString formatted(const QString& number)
    {
        QString n = number, f;
        ModuleTavlo::Format_Phone_Number(*ctx, n, f);
        return f;
    }
    // Whatever is not a QLineEdit is taken for a QPlainTextEdit without a check, so box must be
    // one of the two. Box 1 of the card, the address, is of the second kind.
    static void setText(QWidget* box, const QString& text)
    {
        if (auto* t = qobject_cast<QLineEdit*>(box))
            t->setText(text);
        else
            static_cast<QPlainTextEdit*>(box)->setPlainText(text);
    }

    std::unique_ptr<TavloShell> shell;
    // A QPointer turns null when the window is destroyed elsewhere, so TearDown cannot delete it
    // twice.
    QPointer<FormCustomerManager> form;
    // Closing reports in the order they came. Tests that open windows in a loop clear it first, so
    // that index 0 belongs to the current round.
    std::vector<FormCustomerManager::Closing> told;
};

// A number of one customer: the header offers a new common number; "Yeni" saves a customer
// with the number and gives it the call and its order.
TEST_P(CustomerWindowWidgetTest, CommonNumberWithOneOwnerMakesANewCustomer)
{
    // The window is told only about call 500, since callOrder stays 0. The call's
    // CAL_Order_Sequence names this order, whose customer has to change together with the caller.
    const qint32 order = ModuleTavlo::Create_Manual_Order(*ctx, 6, 7, QString(), QDateTime(QDate(2026, 5, 4), QTime(12, 0))).Order;
    db().execute(QStringLiteral("INSERT INTO CALLS (CAL_Sequence, CAL_Telekom_ID, CAL_Order_Sequence, CAL_Caller_Customer) "
                                "VALUES (500, '02125556677', ?, 7)"),
                 {order});
    open(Mode::Common_Number, 500, QStringLiteral("02125556677"));
    EXPECT_EQ(form->headerTitle(), QStringLiteral("Yeni Ortak Numara Oluştur : ") + formatted(QStringLiteral("02125556677")));
    // Unlike isVisible(), isHidden() on a child widget does not depend on its parents being shown.
    EXPECT_FALSE(form->newButton()->isHidden());
    EXPECT_TRUE(form->customerSearch()->isHidden());
    // This moves the window from Common_Number to New_For_Common, yet the closing report at the
    // end still names Common_Number as its target.
    form->New_Pressed();
    EXPECT_EQ(form->logic().mode(), int(Mode::New_For_Common));
    EXPECT_EQ(static_cast<QLineEdit*>(form->card()->box(4))->text(), formatted(QStringLiteral("02125556677")));
    setText(form->card()->box(0), QStringLiteral("Mehmet Öz"));
    ASSERT_TRUE(form->Confirm_Choice());
    // count() hands back the query's single value, so here it gives the new customer's sequence
    // and not a number of rows.
    const qint32 made = count(QStringLiteral("SELECT CST_Sequence FROM CUSTOMERS WHERE CST_Name = 'Mehmet Öz'"));
    ASSERT_GT(made, 7);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CLIDATA WHERE CLI_Customer_Sequence = ? AND "
                                   "CLI_Phone_Number = '02125556677'"),
                    {made}),
              1);
    EXPECT_EQ(count(QStringLiteral("SELECT CAL_Caller_Customer FROM CALLS WHERE CAL_Sequence = 500")), made);
    EXPECT_EQ(count(QStringLiteral("SELECT ORH_Customer FROM ORDERS_H WHERE ORH_Sequence = ?"), {order}), made);
    // A report that waits in the event queue is delivered before the check, and exactly one is
    // accepted.
    QApplication::processEvents();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].Target, Opener::Common_Number);
    EXPECT_EQ(told[0].Call_Index, 3);
}

// A failure at any statement of the logic's writes, after the card was saved, takes the card
// back too: the OK is one transaction. The window stays open with its working mode.
TEST_P(CustomerWindowWidgetTest, FailedOkAfterYeniWritesNothing)
{
    const qint32 order = ModuleTavlo::Create_Manual_Order(*ctx, 6, 7, QString(), QDateTime(QDate(2026, 5, 4), QTime(12, 0))).Order;
    db().execute(QStringLiteral("INSERT INTO CALLS (CAL_Sequence, CAL_Telekom_ID, CAL_Order_Sequence, CAL_Caller_Customer) "
                                "VALUES (502, '02125556677', ?, 7)"),
                 {order});
    // Takes a value from each of the four tables that a successful OK changes. The last two
    // queries read whichever row comes first, so the test keeps to one call and one order.
    auto state = [&] {
        return QStringList{row(QStringLiteral("SELECT COUNT(*), MAX(CST_Sequence) FROM CUSTOMERS")).value(0).toString(),
                           row(QStringLiteral("SELECT COUNT(*) FROM CLIDATA")).value(0).toString(),
                           row(QStringLiteral("SELECT CAL_Caller_Customer FROM CALLS")).value(0).toString(),
                           row(QStringLiteral("SELECT ORH_Customer, ORH_Grand_Total FROM ORDERS_H")).value(0).toString()};
    };
    const QStringList before = state();
    // Each round breaks one statement further on, over the same unchanged rows. Since every round
    // must fail, the logic has to run at least three statements.
    for (int failAt = 1; failAt <= 3; ++failAt) {
        told.clear();
        open(Mode::Common_Number, 502, QStringLiteral("02125556677"));
        form->New_Pressed();
        setText(form->card()->box(0), QStringLiteral("Mehmet Öz"));
        int n = 0;
        // With failAt 2 the first statement passes (n is 1) and the second throws (n is 2). The
        // hook refers to n, so the window holding it is deleted inside the same round.
        form->logic().Statement_Hook = [&] {
            if (++n == failAt)
                throw DbError(QStringLiteral("disk dolu"));
        };
        // Starting from true means that the check fails if Confirm_Choice never ran.
        bool ok = true;
        const QString shown = Answer_Touch_Message([&] { ok = form->Confirm_Choice(); });
        EXPECT_FALSE(ok) << failAt;
        EXPECT_TRUE(shown.contains(QStringLiteral("disk dolu"))) << failAt;
        EXPECT_EQ(state(), before) << failAt;
        EXPECT_EQ(form->logic().mode(), int(Mode::New_For_Common));
        // The card had been saved before the failure, but its row was rolled back. It must drop
        // that sequence and count as new again.
        EXPECT_EQ(form->card()->customer(), -1);
        EXPECT_TRUE(told.empty());
        delete form.data();
    }
}

// "Yeni" on a bill's customer choice: OK saves the new card and makes it the bill's customer.
TEST_P(CustomerWindowWidgetTest, NewCustomerForATableBillIsSavedAndAssigned)
{
    const qint32 order = ModuleTavlo::Create_Manual_Order(*ctx, 6, 7, QString(), QDateTime(QDate(2026, 5, 4), QTime(12, 0))).Order;
    open(Mode::Assign_Table_Customer, order);
    EXPECT_EQ(form->headerTitle(), QStringLiteral("Adisyon Müşterisi atama / değiştirme"));
    form->New_Pressed();
    // Here the mode stays as it was, unlike the common number case; only the edit panel shows that
    // a new card is being filled in.
    EXPECT_EQ(form->logic().mode(), int(Mode::Assign_Table_Customer));
    EXPECT_FALSE(form->editPanel(1)->isHidden());
    setText(form->card()->box(0), QStringLiteral("Zehra Ak"));
    ASSERT_TRUE(form->Confirm_Choice());
    const qint32 made = count(QStringLiteral("SELECT CST_Sequence FROM CUSTOMERS WHERE CST_Name = 'Zehra Ak'"));
    ASSERT_GT(made, 7);
    EXPECT_EQ(count(QStringLiteral("SELECT ORH_Customer FROM ORDERS_H WHERE ORH_Sequence = ?"), {order}), made);
    QApplication::processEvents();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].Target, Opener::None);
}

// Panel 1 of an unknown number opens the card with the number formatted and the address.
TEST_P(CustomerWindowWidgetTest, UnknownNumberNewPersonCardPrefilled)
{
    db().execute(QStringLiteral("INSERT INTO CALLS (CAL_Sequence, CAL_Telekom_ID, CAL_Order_Sequence, CAL_Caller_Customer) "
                                "VALUES (501, '05321112233', 0, 0)"));
    open(Mode::Unknown_Number, 501, QStringLiteral("05321112233"), QStringLiteral("Gül sok. 3"));
    EXPECT_EQ(form->headerTitle(), QStringLiteral("Tanımsız Telefon Numarası : ") + formatted(QStringLiteral("05321112233")));
    // This mode offers three panels: 0 to 2 are shown, 3 to 5 are hidden.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(form->choicePanel(i)->isHidden(), i >= 3) << i;
    form->Choose_Panel(1);
    EXPECT_EQ(static_cast<QLineEdit*>(form->card()->box(4))->text(), formatted(QStringLiteral("05321112233")));
    EXPECT_EQ(static_cast<QPlainTextEdit*>(form->card()->box(1))->toPlainText(), QStringLiteral("Gül sok. 3"));
    EXPECT_FALSE(form->backButton()->isDisabledFlag());
    // "Geri" goes back to the panels.
    form->Back_Pressed();
    EXPECT_FALSE(form->choicePanel(0)->isHidden());
    EXPECT_TRUE(form->editPanel(1)->isHidden());
    // The card is opened a second time after going back, to show that the round trip leaves the
    // window able to save.
    form->Choose_Panel(1);
    setText(form->card()->box(0), QStringLiteral("Yeni Kişi"));
    ASSERT_TRUE(form->Confirm_Choice());
    const qint32 made = count(QStringLiteral("SELECT CST_Sequence FROM CUSTOMERS WHERE CST_Name = 'Yeni Kişi'"));
    EXPECT_EQ(count(QStringLiteral("SELECT CAL_Caller_Customer FROM CALLS WHERE CAL_Sequence = 501")), made);
    // Nobody owned this number before, so one row means that opening the card twice did not store
    // it twice.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CLIDATA WHERE CLI_Phone_Number = '05321112233'")), 1);
    QApplication::processEvents();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].Target, Opener::Define_Number);
}

// Typing before the first activation searches nothing; afterwards the search waits for the timer.
TEST_P(CustomerWindowWidgetTest, SearchWaitsForActivationAndTheTimer)
{
    db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Name, CST_Record_Type) VALUES (8, 'Işıl', 0)"));
    open(Mode::Assign_Table_Customer, 99);
    EXPECT_EQ(form->customers()->ListLength(), 2);
    form->customerSearch()->setText(QStringLiteral("ışıl"));
    EXPECT_FALSE(form->searchPending());
    form->Activated();
    form->customerSearch()->setText(QStringLiteral("IŞIL"));
    EXPECT_TRUE(form->searchPending());
    EXPECT_EQ(form->customers()->ListLength(), 2);
    // Stands in for the timer running out, so the test needs no real waiting. Until this call the
    // list still holds both customers.
    form->Run_Search();
    EXPECT_FALSE(form->searchPending());
    ASSERT_EQ(form->customers()->ListLength(), 1);
    EXPECT_EQ(form->customers()->entries()[0].Sequence, 8);
}

// Cancelling tells the opener by the mode in force: the order -1 in modes 4 and 5, nobody
// after "Yeni".
TEST_P(CustomerWindowWidgetTest, CancelTellsByTheModeInForce)
{
    struct Case {
        int mode;
        bool pressNew;
        std::vector<Opener> told;
    };
    const Case cases[] = {
        {Mode::Fast_Sale, false, {Opener::Dine_Out_Order}},
        {Mode::Table_Bill, false, {Opener::Dine_In_Order}},
        {Mode::Fast_Sale, true, {Opener::None}},
        {Mode::New_Customer, false, {Opener::None}},
    };
    for (const Case& c : cases) {
        told.clear();
        open(c.mode, -1);
        if (c.pressNew) {
            // Fast_Sale alone reports Dine_Out_Order on cancel. Going through panel 4 and then
            // "Yeni" changes the mode, and the report becomes None.
            form->Choose_Panel(4);
            form->New_Pressed();
        }
        // Raising the signal by hand runs the connected slots without needing a mouse event at the
        // button's position.
        emit form->cancelButton()->Clicked();
        QApplication::processEvents();
        ASSERT_EQ(told.size(), 1u) << c.mode;
        EXPECT_EQ(told[0].Target, c.told[0]) << c.mode;
        EXPECT_EQ(told[0].Order, -1);
    }
}

// Checks the card without its window: the starting region and price rank, the marking of bad phone
// numbers, and which text of a number gets saved. The regions are replaced first, so that the
// expected fallback is known.
TEST_P(CustomerWindowWidgetTest, CardMarksNumbersAndStartsOnThePreferredRegion)
{
    db().execute(QStringLiteral("DELETE FROM REGIONS"));
    db().execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Owner_Code, RGN_Description) VALUES ('.001', '', 'Merkez')"));
    db().execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Owner_Code, RGN_Description) VALUES ('.002', '', 'Moda')"));
    // NOPREFEREDREGION matches no stored code, and the card then starts on .001; a code that
    // exists, .002, is taken as it is.
    for (const auto& [preferred, region] : {std::pair{"NOPREFEREDREGION", ".001"}, std::pair{".002", ".002"}}) {
        ctx->Prefered_Region_Code = QString::fromLatin1(preferred);
        UCCustomerEdit card(*ctx);
        card.resize(800, 350);
        card.Start_Edit();
        EXPECT_EQ(card.regionSelector()->Value(), QString::fromLatin1(region));
        EXPECT_EQ(card.priceRankSelector()->Value(), QStringLiteral("1"));
    }
    UCCustomerEdit card(*ctx);
    card.Start_Edit();
    int changes = 0;
    // Adding the bool counts only the signals that carry true.
    QObject::connect(&card, &UCCustomerEdit::FieldsChanged, [&](bool on) { changes += on; });
    auto* box = static_cast<QLineEdit*>(card.box(5));
    // The order matters: a good number, then a marked one, then an empty box, which shows that the
    // mark goes away again and that an empty number is allowed.
    const std::pair<const char*, bool> numbers[] = {{"0532 111 22 33", false}, {"12", true}, {"", false}};
    for (const auto& [typed, marked] : numbers) {
        box->setText(QString::fromLatin1(typed));
        // QLineEdit does not send editingFinished on setText(), so the end of typing has to be
        // signalled here.
        emit box->editingFinished();
        EXPECT_EQ(card.numberMarked(5), marked) << typed;
    }
    EXPECT_GT(changes, 0);
    // A number shown shorter by the display mask is saved whole; an edited one as typed.
    static_cast<QLineEdit*>(card.box(0))->setText(QStringLiteral("Ali"));
    // Box 4 is left untouched after this, so the full number given here is stored. Box 5 counts as
    // edited, and "0212 555 66 77" is stored without its blanks as 02125556677.
    card.SetPreferedNumber(QStringLiteral("05321112233"));
    box->setText(QStringLiteral("0212 555 66 77"));
    emit box->editingFinished();
    const qint32 saved = card.Save_Changes();
    EXPECT_EQ(CustomerCardLogic::Load(db(), saved)->Phones[0], QStringLiteral("05321112233"));
    EXPECT_EQ(CustomerCardLogic::Load(db(), saved)->Phones[1], QStringLiteral("02125556677"));
}

// The card's strip glides after a flick on the touch kit's timer: a fast one runs to the end
// of the strip, a slow one only settles it inside the frame, a press stops it.
TEST_P(CustomerWindowWidgetTest, CardStripGlides)
{
    qint64 now = 0;
    // The clock reads the local variable now, so time passes only where drag() adds to it. It has
    // to be reset before this function ends and now is gone.
    TouchClock::Set_For_Tests([&] { return now; });
    TouchGlide::Set_Interval_For_Tests(0);
    UCCustomerEdit card(*ctx);
    card.setFixedSize(800, 350); // a shown window keeps it
    card.show();
    card.Start_Edit();
    // The expected positions rest on this height: the strip is 850 high, so its lowest top is 350
    // - 850 = -500.
    ASSERT_EQ(card.height(), 350);
    // The first box takes the focus (which stops a glide) before the gestures.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QWidget* strip = card.box(0)->parentWidget();
    // `y` in the card's coordinates, where the finger is.
    auto send = [&](QEvent::Type type, int y) {
        // The strip moves under the finger, so its current y is taken off each time. With the
        // strip at -200, a finger at 100 in the card is at 300 in the strip.
        const QPointF at(400, y - strip->y());
        QMouseEvent e(type, at, strip->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(strip, &e);
    };
    // The finger's time passes between the move and the release, so ms sets the speed: -200 in 100
    // ms is 2 pixels per ms. With 0 ms the strip is expected to stay where it was dragged.
    auto drag = [&](int from, int to, qint64 ms) {
        send(QEvent::MouseButtonPress, from);
        send(QEvent::MouseMove, to);
        now += ms;
        send(QEvent::MouseButtonRelease, to);
    };
    struct Case {
        int top, moved;
        qint64 ms;
        int end;
    };
    // The drag itself gives top + moved, and the rest is the glide: 0 - 200 runs on to -500 or
    // only to -223, 0 + 100 returns to 0, -300 - 400 = -700 returns to -500, and -100 - 1 stays at
    // -101.
    const Case cases[] = {
        {0, -200, 100, -500},   // fast: to the strip's end
        {0, -200, 600, -223},   // slow: one step
        {0, 100, 2000, 0},      // past the top: back
        {-300, -400, 2000, -500}, // past the bottom: back
        {-100, -1, 2000, -101}, // at rest inside
    };
    for (const Case& c : cases) {
        // The travel is the wanted top less the present one: from -500 to 0 the finger goes from
        // 200 to 700. That is outside the card, which does no harm as the events go straight to
        // the strip.
        drag(200, 200 + c.top - card.sliderTop(), 0); // puts the strip at c.top
        ASSERT_TRUE(TouchGlide::Run_Until_For_Tests([&] { return !card.gliding(); }));
        ASSERT_EQ(card.sliderTop(), c.top);
        drag(300, 300 + c.moved, c.ms);
        ASSERT_TRUE(TouchGlide::Run_Until_For_Tests([&] { return !card.gliding(); }));
        EXPECT_EQ(card.sliderTop(), c.end) << c.moved << " " << c.ms;
    }
    // A press while it glides stops it where it is.
    drag(100, 100 - card.sliderTop(), 0);
    ASSERT_TRUE(TouchGlide::Run_Until_For_Tests([&] { return !card.gliding(); }));
    drag(300, 100, 100);
    EXPECT_TRUE(card.gliding());
    // No events are processed since the release, so the timer has not moved the strip yet and it
    // must stop at exactly -200.
    send(QEvent::MouseButtonPress, 100);
    EXPECT_FALSE(card.gliding());
    EXPECT_EQ(card.sliderTop(), -200);
    send(QEvent::MouseButtonRelease, 100);
    QCoreApplication::processEvents();
    EXPECT_EQ(card.sliderTop(), -200);
    TouchGlide::Set_Interval_For_Tests(-1);
    TouchClock::Set_For_Tests({});
}

// Every box of the card can be reached in its frame: a box taking the focus comes wholly into
// view, and the wheel moves the strip to its ends and no further.
TEST_P(CustomerWindowWidgetTest, EveryBoxOfTheCardCanBeReached)
{
    UCCustomerEdit card(*ctx);
    card.setFixedSize(800, 350);
    card.show();
    card.Start_Edit();
    QCoreApplication::processEvents();
    for (int i = 0; i < UCCustomerEdit::kBoxes; ++i) {
        SCOPED_TRACE(i);
        QWidget* box = card.box(i);
        box->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        // The box's y counts from the strip and sliderTop() from the card, so the sum is the box's
        // top within the frame.
        const int top = card.sliderTop() + box->y();
        EXPECT_GE(top, 0);
        EXPECT_LE(top + box->height(), card.height());
    }
    auto wheel = [&](int notches) {
        // An angle of 120 is one notch of a common wheel; positive notches move the strip down
        // towards its top end.
        const QPointF at(400, 100);
        QWheelEvent e(at, card.mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&card, &e);
    };
    wheel(20);
    EXPECT_EQ(card.sliderTop(), 0);
    wheel(-1);
    EXPECT_EQ(card.sliderTop(), -60);
    // At 60 pixels a notch this asks for -60 - 1200 = -1260, and the strip must stop at its lower
    // limit.
    wheel(-20);
    EXPECT_EQ(card.sliderTop(), 350 - 850); // the strip's bottom at the frame's
}

ORDOLIN_ENGINE_TESTS(CustomerWindowWidgetTest);

} // namespace
