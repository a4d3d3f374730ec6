/*
 * Drives the floor windows, the lock with its PIN panel, the order window slots and the touch
 * controls by simulated clicks and keys. The fixture builds the context, then the shell on it,
 * then the two windows on the shell, and takes them down in reverse. Showing the windows only
 * queues the lock, so cases run a turn of the event loop with afterTurn before they look, and log
 * on through the panel before they use the floor. The plain cases exercise frame arithmetic,
 * message box, button and keyboard without a database.
 */
#include "Database.h"
#include "FormDineIn.h"
#include "FormDebuger.h"
#include "FormDineOut.h"
#include "FormDialog.h"
#include "FormSplash.h"
#include "FramePlacement.h"
#include "PasswordHash.h"
#include "PinPadLogic.h"
#include "PosHome.h"
#include "TavloShell.h"
#include "TickByHand.h"
#include "UCButton.h"
#include "UCKeyboard.h"
#include "UCLogControl.h"
#include "UCPinPad.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace {

// The point of sale started as its entry does, on a new database, with both floor windows.
class PosWidgetTest : public PosHomeTest
{
protected:
    void SetUp() override
    {
        PosHomeTest::SetUp();
        // GTEST_SKIP in the base's SetUp returns from that function only, so the skip has to be
        // noticed here before anything is built.
        if (IsSkipped())
            return;
        m_ctx = startedContext();
        // In the same way a failed check inside startedContext() does not end SetUp; going on
        // could use a context that never started.
        if (HasFailure())
            return;
        // Inserted before the windows are shown, because the lock reads the employees when it
        // comes up. Employees 2 and 3 share a PIN on purpose, and all three may collect but are
        // given no right to set prices.
        for (auto [sequence, pin] : {std::pair{1, "1111"}, {2, "2468"}, {3, "2468"}})
            db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_Is_User, EMP_Can_Toll_Collect, "
                                        "EMP_Program_Password) VALUES (?, ?, 1, 1, ?)"),
                         {sequence, QStringLiteral("Garson %1").arg(sequence), PasswordHash::hash(QString::fromLatin1(pin), 1000)});
        m_shell = std::make_unique<TavloShell>(*m_ctx);
        m_out = new FormDineOut(*m_shell);
        m_in = new FormDineIn(*m_shell);
        // The windows' own timers tick only by hand: real ticks while the test waits for the
        // window system would fold the bar and refresh the floor.
        Tick_By_Hand(m_out->showHideTimer());
        Tick_By_Hand(m_out->hostTimer());
        Tick_By_Hand(m_out->followTimer());
        Tick_By_Hand(m_in->timer());
        m_out->show();
        m_in->show();
    }
    // The windows use the shell and the shell uses the context, so they go in that order. After a
    // skipped or failed SetUp the pointers are null and each step does nothing.
    void TearDown() override
    {
        delete m_out.data();
        delete m_in.data();
        m_shell.reset();
        m_ctx.reset();
        EngineTest::TearDown();
    }

    // One turn of the event loop does what the windows queued for it (the lock after being
    // shown, the deletion of a closed window); then `holds` is read.
    static bool afterTurn(const std::function<bool()>& holds)
    {
        QCoreApplication::processEvents();
        // processEvents() does not by itself run the deletions queued here with deleteLater(), so
        // they are sent explicitly. Otherwise a closed window would still exist when `holds` is
        // read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return holds();
    }
    // The lock's PIN panel with its slide run to the end.
    FormSplash* readyPanel()
    {
        FormSplash* s = m_shell->splash();
        // An EXPECT, since ASSERT can stand only in functions that return void. The result may
        // therefore be null, and callers check it.
        EXPECT_TRUE(s);
        if (s) {
            s->Finish_Slide_For_Tests();
            EXPECT_TRUE(s->isPinPanelReady());
        }
        return s;
    }
    // Replaces whatever the box holds and presses the login button. The effect on the windows may
    // come with the next turn of the event loop, so callers follow with afterTurn or
    // processEvents.
    void typePin(const QString& pin)
    {
        FormSplash* s = readyPanel();
        ASSERT_TRUE(s);
        s->pinBox()->setText(pin);
        QTest::mouseClick(s->loginButton(), Qt::LeftButton);
    }
    // Touches the pad's keys by their captions, as a finger on a till without a keyboard.
    void tapKeys(const QStringList& captions)
    {
        FormSplash* s = readyPanel();
        ASSERT_TRUE(s);
        ASSERT_TRUE(s->pinPad()->isVisible());
        const auto& keys = PinPadLogic::Keys();
        for (const QString& caption : captions) {
            // The position of a key in Keys() is also the index Key_Centre expects, so the
            // iterator's distance from the start picks the point to touch. An unknown caption
            // fails the test here instead of clicking somewhere else.
            const auto it = std::find_if(keys.begin(), keys.end(), [&](const auto& k) { return k.caption == caption; });
            ASSERT_NE(it, keys.end()) << caption.toStdString();
            QTest::mouseClick(s->pinPad(), Qt::LeftButton, {}, UCPinPad::Key_Centre(int(it - keys.begin())));
        }
    }
    // All three must agree: a window left usable while the shell reports a lock counts as not
    // locked.
    bool locked() const { return !m_out->isEnabled() && !m_in->isEnabled() && m_shell->isLocked(); }
    // A log-control button pressed as the operator does: the close button dims the window first.
    static void pressLogControl(FloorWindow* w, int button)
    {
        // The close button does not close the window; it covers it and offers the log-control
        // buttons. Choosing one takes the cover away again.
        QTest::mouseClick(w->closeButton(), Qt::LeftButton);
        ASSERT_TRUE(w->cover()->isVisible());
        QTest::mouseClick(w->logControl()->button(button), Qt::LeftButton);
        EXPECT_FALSE(w->cover()->isVisible());
    }

    // Declared in the order they are built, so that even without TearDown the shell would be
    // destroyed before its context.
    std::unique_ptr<TavloContext> m_ctx;
    std::unique_ptr<TavloShell> m_shell;
    // QPointers turn null when a window is destroyed elsewhere, which keeps the delete in TearDown
    // from running twice on one window.
    QPointer<FormDineOut> m_out;
    QPointer<FormDineIn> m_in;
};

TEST(FramePlacement, TheFrameComesOffTheOuterRectangle)
{
    // Left 1, right 1, title bar 20, bottom 5, as the window manager's frame of the floor.
    EXPECT_EQ(FramePlacement::Client_Rect(QRect(0, 538, 1366, 230), QMargins(1, 20, 1, 5)), QRect(1, 558, 1364, 205));
    // The title bar moves the window down by 20; the height loses 20 and 1, 538 to 517, and the
    // width 1 on each side, 1366 to 1364.
    EXPECT_EQ(FramePlacement::Client_Rect(QRect(0, 0, 1366, 538), QMargins(1, 20, 1, 1)), QRect(1, 20, 1364, 517));
    EXPECT_EQ(FramePlacement::Client_Rect(QRect(10, 10, 300, 200), QMargins()), QRect(10, 10, 300, 200));
    // A frame larger than the rectangle leaves a window of one pixel, never an empty one.
    EXPECT_EQ(FramePlacement::Client_Rect(QRect(0, 0, 10, 10), QMargins(6, 20, 6, 5)).size(), QSize(1, 1));

    // A fixed-size window keeps its size fixed at the new size.
    QWidget w;
    // setFixedSize pins minimum and maximum to 200 by 100, and a plain resize would be held to
    // that. Place() therefore has to move both limits along with the geometry.
    w.setFixedSize(200, 100);
    auto* p = new FramePlacement(&w);
    p->Place(QRect(20, 30, 400, 300));
    EXPECT_EQ(w.geometry(), QRect(20, 30, 400, 300));
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    EXPECT_EQ(p->outer(), QRect(20, 30, 400, 300));
}

TEST_P(PosWidgetTest, WindowsLockAtStartAndEmployeeTwoLogsBothIn)
{
    ASSERT_TRUE(afterTurn([&] { return locked(); }));
    // The timer stands still while nobody is logged on; it is seen running again after the logon
    // below.
    EXPECT_FALSE(m_out->timerRunning());
    EXPECT_TRUE(readyPanel()->isVisible());
    typePin(QStringLiteral("2468")); // shared with employee 3: the lower sequence
    ASSERT_TRUE(afterTurn([&] { return m_out->isEnabled() && m_in->isEnabled(); }));
    EXPECT_EQ(m_ctx->Current_Operator.EMP_Sequence, 2);
    EXPECT_EQ(m_ctx->Current_Operator.Name, QStringLiteral("Garson 2"));
    // The two rights follow the employee's row: collecting was set at the insert, setting prices
    // was not.
    EXPECT_TRUE(m_ctx->Current_Operator.May_Collect);
    EXPECT_FALSE(m_ctx->Current_Operator.May_Set_Price);
    EXPECT_TRUE(m_out->operatorLabel()->text().contains(QStringLiteral("Garson 2")));
    EXPECT_TRUE(m_in->operatorLabel()->text().contains(QStringLiteral("Garson 2")));
    EXPECT_TRUE(m_out->timerRunning());
    EXPECT_FALSE(m_shell->isLocked());

    // Log-out locks again, with a fresh PIN panel.
    pressLogControl(m_in, UCLogControl::Log_Out);
    ASSERT_TRUE(afterTurn([&] { return locked(); }));
    // Logging out clears the operator as well as locking, so nothing can be booked on the person
    // who left.
    EXPECT_EQ(m_ctx->Current_Operator.EMP_Sequence, -1);
    typePin(QStringLiteral("1111"));
    ASSERT_TRUE(afterTurn([&] { return m_out->isEnabled(); }));
    EXPECT_EQ(m_ctx->Current_Operator.EMP_Sequence, 1);
}

TEST_P(PosWidgetTest, WrongPinsLogNobodyOn)
{
    ASSERT_TRUE(afterTurn([&] { return locked(); }));
    // An unknown PIN, a text that would alter an SQL statement if pasted into it, and an empty
    // one. Each must leave the lock and the empty operator as they were.
    for (const QString& pin : {QStringLiteral("9999"), QStringLiteral("' OR '1'='1"), QString()}) {
        typePin(pin);
        QCoreApplication::processEvents();
        EXPECT_TRUE(locked()) << pin.toStdString();
        EXPECT_EQ(m_ctx->Current_Operator.EMP_Sequence, -1) << pin.toStdString();
        // The refused PIN stays in the box fully selected, so the next key typed replaces it.
        EXPECT_EQ(m_shell->splash()->pinBox()->selectedText(), pin) << pin.toStdString();
    }
}

TEST_P(PosWidgetTest, PinKeysEnterThePinAndLogOn)
{
    ASSERT_TRUE(afterTurn([&] { return locked(); }));
    // The caption of the key that takes back one digit, U+232B.
    const QString erase(QChar(0x232B));
    const QString ok = QStringLiteral("Giriş");
    FormSplash* s = readyPanel();
    ASSERT_TRUE(s);
    EXPECT_LT(s->pinPad()->geometry().right(), 255); // left of the logo
    // 5 and 5 are wiped by C, then 1, 1, 1, 9 is cut back to 111 by the erase key, and the last 1
    // makes 1111.
    tapKeys({QStringLiteral("5"), QStringLiteral("5"), QStringLiteral("C"), QStringLiteral("1"), QStringLiteral("1"),
             QStringLiteral("1"), QStringLiteral("9"), erase, QStringLiteral("1")});
    EXPECT_EQ(s->pinBox()->text(), QStringLiteral("1111"));
    tapKeys({ok});
    ASSERT_TRUE(afterTurn([&] { return m_out->isEnabled() && m_in->isEnabled(); }));
    EXPECT_EQ(m_ctx->Current_Operator.EMP_Sequence, 1);
}

TEST_P(PosWidgetTest, AWrongPinTappedIsRefusedAsATypedOne)
{
    ASSERT_TRUE(afterTurn([&] { return locked(); }));
    // The login key on the pad has to go the same way as the button beside the box, with the same
    // refusal.
    tapKeys({QStringLiteral("9"), QStringLiteral("9"), QStringLiteral("9"), QStringLiteral("9"), QStringLiteral("Giriş")});
    QCoreApplication::processEvents();
    EXPECT_TRUE(locked());
    EXPECT_EQ(m_ctx->Current_Operator.EMP_Sequence, -1);
    FormSplash* s = m_shell->splash();
    EXPECT_EQ(s->pinBox()->selectedText(), QStringLiteral("9999"));
    // One press of the login key counts as one failure, however many digits were tapped.
    EXPECT_EQ(s->logic().Failures(), 1);
    // The next digit replaces the refused PIN, as a typed one would.
    tapKeys({QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("6"), QStringLiteral("8")});
    EXPECT_EQ(s->pinBox()->text(), QStringLiteral("2468"));
    tapKeys({QStringLiteral("Giriş")});
    ASSERT_TRUE(afterTurn([&] { return !m_shell->isLocked(); }));
    EXPECT_EQ(m_ctx->Current_Operator.EMP_Sequence, 2);
}

TEST_P(PosWidgetTest, OtherWindowsAreLockedToo)
{
    ASSERT_TRUE(afterTurn([&] { return locked(); }));
    typePin(QStringLiteral("1111"));
    ASSERT_TRUE(afterTurn([&] { return !m_shell->isLocked(); }));
    // An order window stand-in opened from the call bar.
    QPointer<QWidget> order;
    const int slot = m_shell->Open_Order_Window(m_out, 42, 7, [&] { return order = new QWidget; });
    ASSERT_EQ(slot, 0);
    // The same pair of numbers again gives slot 0 again; an order does not take up a second slot.
    EXPECT_EQ(m_shell->Open_Order_Window(m_out, 42, 7, [] { return new QWidget; }), 0);
    pressLogControl(m_out, UCLogControl::Suspend);
    ASSERT_TRUE(afterTurn([&] { return locked(); }));
    // The lock reaches every window held in a slot, not just the two floor windows, and the next
    // logon enables them together.
    EXPECT_FALSE(order->isEnabled());
    typePin(QStringLiteral("1111"));
    ASSERT_TRUE(afterTurn([&] { return order->isEnabled(); }));
    // Releasing the slot hides the window. The delete that follows goes through the QPointer, so
    // it does nothing if the window is already gone.
    m_shell->Release_Order_Window(slot);
    EXPECT_FALSE(order->isVisible());
    delete order.data();
}

TEST_P(PosWidgetTest, FullOrderTableGivesATouchMessage)
{
    ASSERT_TRUE(afterTurn([&] { return locked(); }));
    typePin(QStringLiteral("1111"));
    ASSERT_TRUE(afterTurn([&] { return !m_shell->isLocked(); }));
    // Plain objects are enough to occupy the table. Their numbers run from 100 upwards, so the 999
    // asked for below matches none of them as long as the table is smaller than 900.
    QObject windows[WindowSlots::kOrderSlots];
    for (int i = 0; i < WindowSlots::kOrderSlots; ++i)
        WindowSlots::Take_Order_Slot(m_ctx->Order_Slots, i, &windows[i], 100 + i, -1, m_in);
    QString shown;
    // Queued beforehand because the message box blocks Open_Order_Window in an event loop of its
    // own. The timer fires inside that loop, reads the box and presses its button, which lets the
    // call return.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<FormDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        shown = box->label()->text();
        EXPECT_FALSE(box->button(2)->isHidden()); // "Tamam" alone
        EXPECT_TRUE(box->button(0)->isHidden());
        QTest::mouseClick(box->button(2), Qt::LeftButton);
    });
    bool created = false;
    EXPECT_EQ(m_shell->Open_Order_Window(m_in, 999, -1, [&] { created = true; return new QWidget; }), -1);
    // The window must not be made before a slot is found, or it would be left without an owner.
    EXPECT_FALSE(created);
    EXPECT_EQ(shown, WindowSlots::Full_Message(true));
    // The lone button(2) answers 4, and the busy flag has to be cleared so that the next message
    // can open.
    EXPECT_EQ(m_ctx->Dialog_Result, 4);
    EXPECT_FALSE(m_ctx->Dialog_Busy);
}

TEST_P(PosWidgetTest, NoPinSetTellsToSetOneInTheMainProgram)
{
    // Without a PIN on any employee nobody could ever log on, so the panel has to say where to set
    // one.
    db().execute(QStringLiteral("UPDATE EMPLOYEES SET EMP_Program_Password = NULL"));
    m_in->Log_Out(); // a fresh lock reads the employees again
    ASSERT_TRUE(afterTurn([&] { return locked(); }));
    EXPECT_TRUE(m_shell->splash()->notice()->isVisible() || !m_shell->splash()->notice()->text().isEmpty());
    EXPECT_TRUE(m_shell->splash()->notice()->text().contains(QStringLiteral("Pravik")));
}

TEST_P(PosWidgetTest, PinPanelCaptionsAreTurkish)
{
    ASSERT_TRUE(afterTurn([&] { return locked(); }));
    FormSplash* s = readyPanel();
    ASSERT_TRUE(s);
    // The captions are compared letter by letter, so the source has to be read as UTF-8 for the
    // Turkish letters to match.
    EXPECT_EQ(s->loginButton()->caption(), QStringLiteral("Giriş"));
    EXPECT_EQ(s->exitButton()->caption(), QStringLiteral("Çıkış"));
}

TEST_P(PosWidgetTest, CallSimulatorOpensAboveThePinPanel)
{
    ASSERT_TRUE(afterTurn([&] { return locked(); }));
    FormSplash* panel = readyPanel();
    ASSERT_TRUE(panel);
    // Looks the simulator up among the top-level windows after asking the floor window to open it;
    // null means it did not appear.
    auto openSimulator = [&]() -> FormDebuger* {
        m_out->Open_Call_Simulator();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<FormDebuger*>(top))
                return f;
        return nullptr;
    };
    // A QPointer, because Escape below is expected to delete the window, and the pointer turning
    // null is the proof.
    QPointer<FormDebuger> sim = openSimulator();
    ASSERT_TRUE(sim);
    // Both stay on top; the one shown and activated last is the upper one.
    EXPECT_TRUE(panel->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(sim->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // Activation is granted by the window system in its own time. The wait ends as soon as it
    // happens; the 60 seconds are only the limit.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == sim; }, 60000))
        << "the window system activating the call simulator";
    EXPECT_TRUE(sim->isVisible());
    // Opened while the floor is already locked, the simulator stays usable; only one that was open
    // before the lock is disabled with the rest.
    EXPECT_TRUE(sim->isEnabled());
    EXPECT_TRUE(panel->isVisible());
    QTest::keyClick(sim->field(FormDebugerLogic::Number), Qt::Key_Escape);
    ASSERT_TRUE(afterTurn([&] { return sim.isNull(); }));
    EXPECT_TRUE(locked());

    // Open beside the floor windows, it locks with them and the panel comes up over it.
    typePin(QStringLiteral("1111"));
    ASSERT_TRUE(afterTurn([&] { return !m_shell->isLocked(); }));
    sim = openSimulator();
    ASSERT_TRUE(sim);
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == sim; }, 60000))
        << "the window system activating the call simulator";
    pressLogControl(m_out, UCLogControl::Suspend);
    ASSERT_TRUE(afterTurn([&] { return locked(); }));
    EXPECT_FALSE(sim->isEnabled());
    // Both windows stay on top, so the panel has to be the one activated last or the simulator
    // would cover the PIN keys.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == m_shell->splash(); }, 60000))
        << "the window system activating the PIN panel";
    typePin(QStringLiteral("1111"));
    ASSERT_TRUE(afterTurn([&] { return !m_shell->isLocked(); }));
    EXPECT_TRUE(sim->isEnabled());
    EXPECT_TRUE(sim->isVisible());
    delete sim.data();
}

// Runs the cases above on the engines; the ones below need neither a database nor a logon.
ORDOLIN_ENGINE_TESTS(PosWidgetTest);

TEST(PosTouch, MessageBoxButtonsAndResult)
{
    QTemporaryDir icons;
    FormDialog box(icons.path());
    // The last argument selects the buttons: 3 shows button(0) and button(1), while 4 further down
    // shows button(2) alone.
    box.Set_Parameters(QStringLiteral("Needle.Png"), QStringLiteral("Çıkmak istiyor musunuz?"), 3);
    // It blocks every window, so none that stays on top may cover it.
    EXPECT_TRUE(box.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(box.button(0)->isHidden());
    EXPECT_FALSE(box.button(1)->isHidden());
    EXPECT_TRUE(box.button(2)->isHidden());
    EXPECT_TRUE(box.button(3)->isHidden());
    EXPECT_EQ(box.button(1)->caption(), QStringLiteral("    Hayır"));
    // Placed by the box's own arithmetic: (657 - (2 × 100 - 30)) / 2, then a button and 30 on.
    EXPECT_EQ(box.button(0)->x(), 243);
    EXPECT_EQ(box.button(1)->x(), 378);
    // Queued before exec(), which blocks until the box closes; the click is delivered by the box's
    // own event loop.
    QTimer::singleShot(0, &box, [&] { QTest::mouseClick(box.button(1), Qt::LeftButton); });
    box.exec();
    EXPECT_EQ(box.Dialog_Result(), 2);

    FormDialog tall(icons.path());
    QString words;
    // A hundred words cannot stand on one line, so the box has to grow with the wrapped text. The
    // one-word box shows the lower limit, a label at least 100 high.
    for (int i = 0; i < 100; ++i)
        words += QStringLiteral("kelime ");
    tall.Set_Parameters(QString(), words, 4);
    FormDialog small(icons.path());
    small.Set_Parameters(QString(), QStringLiteral("Tamam"), 4);
    EXPECT_GT(tall.height(), small.height());
    EXPECT_GE(small.label()->height(), 100);
    EXPECT_FALSE(small.button(2)->isHidden());
    EXPECT_TRUE(small.button(0)->isHidden());
}

TEST(PosTouch, DisabledButtonTakesNoClicks)
{
    UCButton b;
    b.resize(100, 40);
    int clicks = 0;
    QObject::connect(&b, &UCButton::Clicked, [&] { ++clicks; });
    // The caption is changed after disabling on purpose: setting it must not make the button
    // clickable again.
    b.Disable();
    b.SetCaption(QStringLiteral("Yeni Çağrı"));
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);
    b.Enable();
    QTest::mouseClick(&b, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

TEST(PosTouch, KeyboardGapSendsNothingAndPlusDeliversPlus)
{
    QWidget host;
    QLineEdit target(&host);
    UCKeyboard keyboard(&host);
    // Moved below the text field so the two do not overlap. The clicks are given in the keyboard's
    // own coordinates, so the move does not shift them.
    keyboard.move(0, 40);
    keyboard.SetTargetObject(&target);
    host.show();
    QTest::mouseClick(&keyboard, Qt::LeftButton, Qt::NoModifier, QPoint(64, 30)); // between Q and W
    // Keys may be delivered through the event queue. Reading the field before a turn of the loop
    // could miss a character that the gap did send.
    QCoreApplication::processEvents();
    EXPECT_EQ(target.text(), QString());
    const auto& keys = keyboard.keys();
    // Finds a key by its caption, so the test does not depend on the layout. An unknown caption
    // gives the corner point 0, 0, and the text compared below would then differ.
    auto centreOf = [&](const QString& caption) {
        for (const auto& k : keys)
            if (k.caption == caption)
                return k.rect.center();
        return QPoint();
    };
    for (const QString& c : {QStringLiteral("+"), QStringLiteral("A"), QStringLiteral("Ş"), QStringLiteral("7")})
        QTest::mouseClick(&keyboard, Qt::LeftButton, Qt::NoModifier, centreOf(c));
    QCoreApplication::processEvents();
    EXPECT_EQ(target.text(), QStringLiteral("+AŞ7"));
    // -1 means no key is held down; the release after the last click has to reset it.
    EXPECT_EQ(keyboard.pressedKey(), -1);
}

} // namespace
