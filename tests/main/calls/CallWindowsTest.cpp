/*
 * Drives the windows that an incoming call opens as an operator would. Most tests hand a call
 * record to the intake, take the window from its pop-up slot, cast it to the expected form and
 * click or type, then check the database, the recorded routes and the freed slot. The behaviour
 * setting has to be in place before makeWindows builds the intake and its windows, so tests that
 * need another one set it and build again. A window that closes itself is deleted later, which is
 * why deferred deletions are sent before a guard pointer is checked. Other tests cover the
 * customer picker, the placement arithmetic and the settings passed on from the program.
 */
#include "CallWindowShow.h"
#include "CallWindows.h"
#include "ModuleWindowsUi.h"
#include "IntakeFixture.h"
#include "PravikContext.h"
#include "UCCustomerEdit.h"
#include "UCCustomerList.h"
#include "UCCustomerSelector.h"
#include "UCDBTreeSelector.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QWindow>
#include <QtTest/QTest>

#include "TypeText.h"

namespace {

using namespace ModuleCallManuplate;

// The intake with the program's real windows.
class CallWindowsTest : public IntakeFixture
{
protected:
    void SetUp() override
    {
        IntakeFixture::SetUp();
        // A skip in the base SetUp returns from that function alone, so without this check the
        // lines below would run on a fixture that was not fully set up.
        if (IsSkipped())
            return;
        ModuleDBTreeSelector::Load_Code_Trees(caches, &db());
        makeWindows({});
        // The customer most tests call from. The name is long enough to be shortened in the
        // pop-up, and the balance of 12.5 is what its balance label shows.
        storeCustomer(1001, QStringLiteral("Ayşe Yılmaz Çok Uzun Adlı Müşteri"), {QStringLiteral("5321234567")}, 0, 12.5);
    }

    // The program's windows for the intake; `behavior` and the other settings as set.
    void makeWindows(std::function<void(int, long, int, int)> cardRouting)
    {
        // The order matters: the windows are constructed on the intake, so it has to exist first,
        // and Set_Windows at the end gives the intake its way back to them.
        makeIntake();
        FormNewCall::Host popupHost;
        popupHost.Format_Number = [](const QString& n) { return QStringLiteral("0") + n; };
        // Records the order instead of opening it, so a test can see which order a window asked
        // for.
        popupHost.Open_Order = [this](long order) { located.push_back(order); };
        FormDefineNumber::Setup setup;
        setup.Card.Phone_Display_Mask = QStringLiteral("0XXX XXX XX XX");
        setup.Card.Phone_Valid_Masks = {QStringLiteral("0XXXXXXXXXX"), QStringLiteral("XXXXXXXXXX")};
        setup.Card.Locale = QLocale(QLocale::Turkish, QLocale::Turkey);
        setup.Card.Message_Routing = std::move(cardRouting);
        setup.Code_Trees = &caches;
        setup.Host.Build_CallList = [this] { ++callListBuilds; };
        // The pop-up's and the unknown-number window's requests to rebuild the call list both land
        // in the same counter.
        real = std::make_unique<CallWindows>(*intake, popupHost, setup, [this] { ++callListBuilds; });
        intake->Set_Windows(real.get());
    }

    // Deletes every open window (they hold the intake).
    static void closeWindows()
    {
        // Deleting one window can delete another that it owns. The guarded pointer then reads
        // null, and deleting null does nothing, so no window is deleted twice.
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            windows << w;
        for (const QPointer<QWidget>& w : windows)
            delete w.data();
    }

    void TearDown() override
    {
        // Has to come before the base teardown, while the intake that the windows refer to is
        // still there.
        closeWindows();
        IntakeFixture::TearDown();
    }

    // Declared before the windows object, which is given a pointer to it. Members are destroyed in
    // reverse order, so the caches outlive it.
    ModuleDBTreeSelector::Code_Tree_Caches caches;
    std::unique_ptr<CallWindows> real;
    std::vector<long> located;
};

TEST_P(CallWindowsTest, AKnownNumberOpensTheNewCallWindowForItsCustomer)
{
    // The number arrives padded to 25 characters; the lookup has to find the customer stored with
    // the bare ten digits.
    auto r = record(QStringLiteral("5321234567") + QString(15, QLatin1Char(' ')));
    // The line events further down name this id, and that is how they find the window of this
    // call.
    r.uniqueCallId = QStringLiteral("C-9");
    const long call = intake->Lookup_And_Store_Call(r, false, 0);
    auto* form = qobject_cast<FormNewCall*>(intake->Popups.Window(0));
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->logic().Customer, 1001);
    EXPECT_EQ(form->logic().Call, call);
    // Names are cut after 20 characters and three dots are added.
    EXPECT_EQ(form->logic().Name_Text, QStringLiteral("Ayşe Yılmaz Çok Uzun..."));
    EXPECT_EQ(form->balanceLabel()->text(), QStringLiteral(" 12,50 (A)"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Yeni Arama"));
    EXPECT_FALSE(form->openButton()->isVisible());
    EXPECT_EQ(form->createButton()->text(), QStringLiteral("Yeni Sipariş Oluştur"));

    // Answering stops the window's timer, and the end of the call starts it again.
    intake->Apply_Line_Event({QString(), QStringLiteral("C-9"), QStringLiteral("A"), QStringLiteral("ANSWER"), 0});
    EXPECT_EQ(form->statusLabel()->text(), QStringLiteral("CEVAPLANDI"));
    EXPECT_FALSE(form->timer()->isActive());
    // The duration is in seconds: 125 is 2 * 60 + 5, shown as 02:05.
    intake->Apply_Line_Event({QString(), QStringLiteral("C-9"), QStringLiteral("A"), QStringLiteral("BYE"), 125});
    EXPECT_EQ(form->statusLabel()->text(), QStringLiteral("TAMAMLANDI (02:05)"));
    EXPECT_TRUE(form->timer()->isActive());

    // The create button makes the order through the binding and opens it; the window goes.
    QPointer<FormNewCall> guard(form);
    QTest::mouseClick(form->createButton(), Qt::LeftButton);
    EXPECT_EQ(located, std::vector<long>{9001});
    EXPECT_EQ(callValue(call, "CAL_Order_Sequence").toLongLong(), 9001);
    // The window is deleted through a posted event, which does not run by itself while the test
    // body has control. Sent here, it empties the guard and frees the slot.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(intake->Popups.First_Free(), 0);

    // Escape closes a pop-up and frees its slot; another key leaves it open.
    r.uniqueCallId = QStringLiteral("C-10");
    intake->Lookup_And_Store_Call(r, false, 0);
    QPointer<FormNewCall> second(qobject_cast<FormNewCall*>(intake->Popups.Window(0)));
    ASSERT_FALSE(second.isNull());
    QTest::keyClick(second.data(), Qt::Key_A);
    EXPECT_TRUE(second->isVisible());
    QTest::keyClick(second.data(), Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
    EXPECT_EQ(intake->Popups.First_Free(), 0);
}

TEST_P(CallWindowsTest, AnUnknownNumberOpensTheUnknownNumberWindow)
{
    // With this setting an unknown number asks the operator. The windows from SetUp were built
    // without it, so they are built again.
    behavior = QStringLiteral("USER");
    makeWindows({});

    const long call = intake->Lookup_And_Store_Call(record(QStringLiteral("5550000000")), false, 0);
    auto* form = qobject_cast<FormDefineNumber*>(intake->Popups.Window(0));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Tanımsız Numara : 5550000000"));
    EXPECT_EQ(form->headingLabel()->text(), QStringLiteral("Tanımsız Telefon Numarası :"));
    ASSERT_EQ(form->rows().size(), 3u);
    // Page 0 holds the choices and has nothing to go back to. The rows are, in order, add to an
    // existing customer, make a new customer, and do not save.
    EXPECT_FALSE(form->backButton()->isEnabled());

    // Adding the number to an existing customer through the picker.
    QTest::mouseClick(form->rows()[0], Qt::LeftButton);
    EXPECT_EQ(form->page(), 1);
    EXPECT_TRUE(form->backButton()->isEnabled());
    QTest::mouseClick(form->backButton(), Qt::LeftButton);
    EXPECT_EQ(form->page(), 0);
    QTest::mouseClick(form->rows()[0], Qt::LeftButton);
    // Sets the customer directly; searching and picking by keyboard have their own tests below.
    form->picker()->setValue(1001);
    QPointer<FormDefineNumber> guard(form);
    // Forgets what the lookup routed, so that the comparison below sees just what saving sends.
    routes.clear();
    QTest::mouseClick(form->saveExistingButton(), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_EQ(callValue(call, "CAL_Caller_Customer").toLongLong(), 1001);
    // Exactly one message goes out, and it carries the customer's sequence rather than the call's.
    EXPECT_EQ(routes, (std::vector<Route>{{21, 1001}}));
    EXPECT_EQ(intake->Popups.First_Free(), 0);
}

TEST_P(CallWindowsTest, ASharedNumberListsItsCustomersAndDoNotSaveClosesWithRoutingOne)
{
    // Six customers, 2001 to 2006, own the same number, so the window gets one row for each in
    // place of the three choices.
    for (long k = 1; k <= 6; ++k)
        storeCustomer(2000 + k, QStringLiteral("Ortak %1").arg(k), {QStringLiteral("5559876543")});
    const long shared = intake->Lookup_And_Store_Call(record(QStringLiteral("5559876543")), false, 0);
    auto* common = qobject_cast<FormDefineNumber*>(intake->Popups.Window(0));
    ASSERT_NE(common, nullptr);
    EXPECT_EQ(common->headingLabel()->text(), QStringLiteral("Mükerrer Telefon Numarası :"));
    ASSERT_EQ(common->rows().size(), 6u);
    EXPECT_TRUE(common->rows()[5]->text().startsWith(QStringLiteral("K2006 Ortak 6")));
    // Row 1 is the second customer, 2002.
    QTest::mouseClick(common->rows()[1], Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(callValue(shared, "CAL_Caller_Customer").toLongLong(), 2002);
    // The shared-number window still held slot 0 when the chosen customer's pop-up opened, so that
    // one went to slot 1. Slot 0 is free again once the first window is gone.
    ASSERT_NE(qobject_cast<FormNewCall*>(intake->Popups.Window(1)), nullptr); // the chosen customer's pop-up
    EXPECT_EQ(intake->Popups.First_Free(), 0);

    // The pop-up left in slot 1 belongs to the present intake and has to go before another intake
    // is made.
    closeWindows();
    behavior = QStringLiteral("USER");
    makeWindows({});
    routes.clear();
    const long unknown = intake->Lookup_And_Store_Call(record(QStringLiteral("5550000000")), false, 0);
    auto* form = qobject_cast<FormDefineNumber*>(intake->Popups.Window(0));
    ASSERT_NE(form, nullptr);
    QPointer<FormDefineNumber> guard(form);
    QTest::mouseClick(form->rows()[2], Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    // Declining to save sends code 1 with the sequence of the call, as there is no customer to
    // name.
    EXPECT_EQ(routes, (std::vector<Route>{{1, unknown}}));
}

TEST_P(CallWindowsTest, ThePickerSearchesAfterTypingAndTheKeysWalkToTheLastRow)
{
    // The last two values are the two sides of the balance: customer 3 has 100 and 150, which
    // gives the 50,00 A expected below.
    for (int k = 1; k <= 5; ++k)
        storeCustomer(k, QStringLiteral("Deniz %1").arg(k), {}, k == 3 ? 100 : 0, k == 3 ? 150 : 0);
    UCCustomerSelector picker(db(), QStringLiteral("0XXX XXX XX XX"), {QStringLiteral("XXXXXXXXXX")});
    picker.resize(600, 30);
    picker.show();
    QApplication::setActiveWindow(&picker);
    QSignalSpy changed(&picker, &UCCustomerSelector::CustomerChanged);
    EXPECT_TRUE(picker.hint()->isVisible());
    QTest::mouseClick(picker.hint(), Qt::LeftButton);
    EXPECT_TRUE(picker.box()->isVisible());
    Type_Text(picker.box(), QStringLiteral("deniz"));
    // Runs the search at once instead of waiting for the pause after typing.
    picker.searchNow();
    ASSERT_TRUE(picker.isOpened());
    ASSERT_EQ(picker.list()->topLevelItemCount(), 5);
    EXPECT_EQ(picker.list()->topLevelItem(2)->text(3), QStringLiteral("(50,00) A"));
    EXPECT_EQ(picker.list()->topLevelItem(2)->foreground(3).color(), QColor(Qt::red));
    // Nothing is highlighted until Down moves onto the first row.
    EXPECT_EQ(picker.list()->currentItem(), nullptr);
    QTest::keyClick(picker.box(), Qt::Key_Down);
    EXPECT_EQ(picker.list()->currentItem(), picker.list()->topLevelItem(0));
    // One Down has already reached row 0, so six more would pass the end of five rows. The
    // highlight has to stop at index 4 and not wrap round.
    for (int k = 0; k < 6; ++k)
        QTest::keyClick(picker.box(), Qt::Key_Down);
    EXPECT_EQ(picker.list()->indexOfTopLevelItem(picker.list()->currentItem()), 4);
    // Two steps up from index 4 lead to index 2, which is customer 3.
    QTest::keyClick(picker.box(), Qt::Key_Up);
    QTest::keyClick(picker.box(), Qt::Key_Up);
    QTest::keyClick(picker.box(), Qt::Key_Return);
    EXPECT_EQ(picker.Value(), 3);
    EXPECT_EQ(picker.box()->text(), QStringLiteral("K3 Deniz 3"));
    EXPECT_EQ(picker.balanceLabel()->text(), QStringLiteral("50,00A"));
    EXPECT_FALSE(picker.isOpened()); // Enter closes the list, as a click on a row does
    // Moving the highlight is silent; the one signal comes from taking the row.
    ASSERT_EQ(changed.size(), 1);
    EXPECT_EQ(changed[0][0].toLongLong(), 3);
}

// The keys as the window system hands them on while the list is open: the pop-up takes them.
// Only a moved-onto row is taken, and taking it closes the list.
TEST_P(CallWindowsTest, ThePickerTakesOnlyTheRowTheKeysMovedOntoAndClosesOnThePick)
{
    for (int k = 1; k <= 5; ++k)
        storeCustomer(k, QStringLiteral("Deniz %1").arg(k), {}, 0, 0);
    struct Case {
        const char* name;
        std::vector<Qt::Key> keys;
        long picked;   // 0: nothing taken
        bool openAfter;
    };
    // Return needs a row that the keys have reached. Up with nothing highlighted reaches none, so
    // the list stays open and the value stays 0. Three Downs and one Up end on the second row,
    // customer 2. Escape closes the list without taking the highlighted row.
    const Case cases[] = {
        {"Return alone", {Qt::Key_Return}, 0, true},
        {"Up from none", {Qt::Key_Up, Qt::Key_Return}, 0, true},
        {"Down, Return", {Qt::Key_Down, Qt::Key_Return}, 1, false},
        {"Down, Down, Return", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Return}, 2, false},
        {"Enter of the keypad", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Enter}, 2, false},
        {"Down three times, Up", {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Return}, 2, false},
        {"Escape", {Qt::Key_Down, Qt::Key_Escape}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        // The picker and the field below belong to the host, which deletes them at the end of each
        // case.
        auto* picker = new UCCustomerSelector(db(), QStringLiteral("0XXX XXX XX XX"), {QStringLiteral("XXXXXXXXXX")}, &host);
        auto* below = new QLineEdit(&host);
        picker->setGeometry(0, 0, 600, UCCustomerSelector::kClosedHeight);
        // Placed just under the closed picker, where the open list drops over it, so that a list
        // that stayed behind would be found at this spot.
        below->setGeometry(0, 40, 600, 23);
        host.resize(600, 300);
        host.show();
        QApplication::setActiveWindow(&host);
        QSignalSpy changed(picker, &UCCustomerSelector::CustomerChanged);
        QTest::mouseClick(picker->hint(), Qt::LeftButton);
        Type_Text(picker->box(), QStringLiteral("deniz"));
        picker->searchNow();
        ASSERT_TRUE(picker->isOpened());
        ASSERT_EQ(QApplication::activePopupWidget(), picker->list());
        // The keys go to the host's native window and not to the search box, so Qt itself has to
        // pass them to the active pop-up.
        for (Qt::Key key : c.keys)
            QTest::keyClick(host.windowHandle(), key);
        EXPECT_EQ(picker->Value(), c.picked);
        // A case that takes nothing must not signal a change either.
        EXPECT_EQ(changed.size(), c.picked ? 1 : 0);
        EXPECT_EQ(picker->isOpened(), c.openAfter);
        if (!c.openAfter) {
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
            // The field below the picker is free again.
            EXPECT_EQ(QApplication::widgetAt(below->mapToGlobal(below->rect().center())), below);
        }
        if (c.picked)
            EXPECT_EQ(picker->box()->text(), QStringLiteral("K%1 Deniz %1").arg(c.picked));
        host.hide(); // closes a list still open before the next case
    }
}

// The call windows open in the middle of the main window, and in the middle of the screen while
// no main window shows; always inside the screen's free area.
TEST_P(CallWindowsTest, CallWindowsOpenCentredOnTheMainWindow)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QMainWindow main;
    // Placed near the top left corner so that, on screens of ordinary size, the middle of this
    // window differs from the middle of the screen and the two rules can be told apart.
    main.setGeometry(area.left() + 40, area.top() + 30, 600, 520);
    main.show();
    QApplication::setActiveWindow(&main);
    ASSERT_EQ(ModuleWindows::Main_Window(), &main);

    // Allows a distance of two pixels over both axes together, since halving odd sizes rounds.
    const auto nearly = [](QPoint a, QPoint b) { return (a - b).manhattanLength() <= 2; };
    // The inner area: a frame is known only once the window shows.
    const auto inside = [&area](QWidget* w) {
        // A window wider than the screen cannot lie inside it. It then has to start at the left
        // edge, so that its beginning can be seen.
        return w->width() > area.width() ? w->geometry().left() == area.left() : area.contains(w->geometry());
    };
    intake->Lookup_And_Store_Call(record(QStringLiteral("5321234567")), false, 0);
    auto* known = qobject_cast<FormNewCall*>(intake->Popups.Window(0));
    ASSERT_NE(known, nullptr);
    EXPECT_TRUE(nearly(known->frameGeometry().center(), main.frameGeometry().center()))
        << known->frameGeometry().center().x() << "," << known->frameGeometry().center().y();
    EXPECT_TRUE(inside(known));
    delete known; // the main window stays; closeWindows would take it too

    behavior = QStringLiteral("USER");
    makeWindows({});
    intake->Lookup_And_Store_Call(record(QStringLiteral("5550000000")), false, 0);
    auto* unknown = qobject_cast<FormDefineNumber*>(intake->Popups.Window(0));
    ASSERT_NE(unknown, nullptr);
    EXPECT_NEAR(unknown->frameGeometry().center().y(), main.frameGeometry().center().y(), 2);
    // A window wider than the main one may be pushed sideways to stay on the screen, so its
    // horizontal centre is compared only when it is not wider.
    if (unknown->frameGeometry().width() <= main.frameGeometry().width())
        EXPECT_NEAR(unknown->frameGeometry().center().x(), main.frameGeometry().center().x(), 2);
    EXPECT_TRUE(inside(unknown));
    delete unknown;

    // No main window on the screen: the middle of the screen.
    main.hide();
    ASSERT_EQ(ModuleWindows::Main_Window(), nullptr);
    intake->Lookup_And_Store_Call(record(QStringLiteral("5321234567")), false, 0);
    auto* alone = qobject_cast<FormNewCall*>(intake->Popups.Window(0));
    ASSERT_NE(alone, nullptr);
    EXPECT_TRUE(nearly(alone->frameGeometry().center(), area.center()));
}

// A call that comes while a question box is open (the restart question after a new
// department, say) leaves the box in view with the keyboard: Return answers the question the
// operator sees. The window opens beside the box where the screen has room there, else beneath
// it with the box kept above; once the box is answered it comes to the front, top-most, the
// unknown-number window with the keyboard.
TEST_P(CallWindowsTest, ACallDuringAQuestionLeavesTheQuestionInViewWithTheKeyboard)
{
    struct Case {
        const char* name;
        const char* behavior;
        QString number;
        bool boxInTheCorner;
        bool beside;
        bool takesTheKeyboard;
    };
    const Case cases[] = {
        {"a customer's call beside a box in the corner", "NONE", QStringLiteral("5321234567"), true, true, false},
        {"an unknown number beneath a box in the middle", "USER", QStringLiteral("5550000000"), false, false, true},
        {"a customer's call beside a box in the middle", "NONE", QStringLiteral("5321234567"), false, true, false},
    };
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    for (const Case& c : cases) {
        // Each case needs its own behaviour setting, so the intake and its windows are built anew.
        behavior = QString::fromLatin1(c.behavior);
        makeWindows({});
        QMainWindow main;
        main.setGeometry(area);
        main.show();
        QApplication::setActiveWindow(&main);
        QMessageBox box(QMessageBox::Question, QStringLiteral("Pravik Sipariş Takibi"),
                        QStringLiteral("Programı şimdi yeniden başlatmak ister misiniz?"),
                        QMessageBox::Yes | QMessageBox::No, &main);
        box.setDefaultButton(QMessageBox::Yes);
        // Shown modally without exec(), which would block here; the test has to go on and let a
        // call arrive while the question is open.
        box.setWindowModality(Qt::ApplicationModal);
        // Stays -1 until the box is finished, so a box that was never answered cannot pass for
        // Yes.
        int answer = -1;
        QObject::connect(&box, &QMessageBox::finished, [&answer](int result) { answer = result; });
        box.show();
        if (c.boxInTheCorner)
            box.move(area.topLeft());
        QApplication::setActiveWindow(&box);
        QApplication::processEvents();
        ASSERT_EQ(QApplication::activeModalWidget(), &box) << c.name;

        intake->Lookup_And_Store_Call(record(c.number), false, 0);
        // Guarded, because the window has to survive the answer below and a plain pointer could
        // not show that it was gone.
        QPointer<QWidget> call = qobject_cast<QWidget*>(intake->Popups.Window(0));
        ASSERT_NE(call, nullptr) << c.name;
        QApplication::processEvents();
        EXPECT_TRUE(call->isVisible()) << c.name;
        EXPECT_EQ(QApplication::activeWindow(), &box) << c.name;
        // Beside and beneath exclude each other: a window with room next to the box must not touch
        // it, and one without room has to overlap it.
        EXPECT_EQ(call->frameGeometry().intersects(box.frameGeometry()), !c.beside) << c.name;
        EXPECT_TRUE(call->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << c.name;
        // Beneath the box, the box joins the top-most windows while it is open.
        ASSERT_NE(box.windowHandle(), nullptr) << c.name;
        // The call window is top-most from the start. A box that overlaps it would be covered
        // unless it became top-most too; a box with the window beside it keeps its flags.
        EXPECT_EQ(box.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint), !c.beside) << c.name;
        if (c.beside)
            EXPECT_TRUE(area.contains(call->frameGeometry())) << c.name;

        // The keys go to the box the operator sees.
        QWidget* keys = QApplication::focusWidget();
        ASSERT_NE(keys, nullptr) << c.name;
        EXPECT_EQ(keys->window(), &box) << c.name;
        // Sent to whichever widget has the focus. Yes is the default button, so Return gives that
        // answer if the box really kept the keyboard.
        QTest::keyClick(keys, Qt::Key_Return);
        EXPECT_EQ(answer, QMessageBox::Yes) << c.name;
        EXPECT_FALSE(box.isVisible()) << c.name;
        EXPECT_FALSE(box.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint)) << c.name;

        // Answered: the call window in front, as it opens without a box.
        QApplication::processEvents();
        ASSERT_FALSE(call.isNull()) << c.name;
        EXPECT_TRUE(call->isVisible()) << c.name;
        EXPECT_TRUE(call->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << c.name;
        // Once the question is gone nothing may hold the window back from being activated when it
        // is shown.
        EXPECT_FALSE(call->testAttribute(Qt::WA_ShowWithoutActivating)) << c.name;
        if (c.takesTheKeyboard)
            EXPECT_EQ(QApplication::activeWindow(), call.data()) << c.name;
        // Frees slot 0 for the next case and removes the window before this case's box and main
        // window are destroyed.
        delete call.data();
    }

    // A call window closed before the box is answered leaves the box as it was.
    behavior = QStringLiteral("USER");
    makeWindows({});
    QMainWindow main;
    main.setGeometry(area);
    main.show();
    QMessageBox box(QMessageBox::Question, QStringLiteral("Pravik Sipariş Takibi"), QStringLiteral("Devam edilsin mi?"),
                    QMessageBox::Yes | QMessageBox::No, &main);
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    QApplication::processEvents();
    // The unknown-number window finds no room beside a box in the middle, so it opens beneath it
    // and the box becomes top-most, which the next checks rely on.
    intake->Lookup_And_Store_Call(record(QStringLiteral("5550000002")), false, 0);
    QWidget* call = qobject_cast<QWidget*>(intake->Popups.Window(0));
    ASSERT_NE(call, nullptr);
    ASSERT_TRUE(box.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    // The question is still open here, so the flag has to be taken back by the closing of the call
    // window and not by an answer.
    delete call;
    QApplication::processEvents();
    EXPECT_FALSE(box.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(box.isVisible());
}

// Where a call window finds room beside a box: right, left, below, above, inside the screen.
TEST(CallWindowShowPlacement, BesideTheBoxWhereTheScreenHasRoom)
{
    const QRect screen(0, 0, 1366, 768);
    struct Case {
        const char* name;
        QRect area;
        QRect box;
        QSize frame;
        std::optional<QRect> placed;
    };
    // The sides are tried in order with a gap of 8 pixels. Right: the box ends at 431 + 502 = 933,
    // so the window starts at 941 and ends at 1357, within 1366; its top is the box's centre 361
    // less half of 326, which is 198. Left: 900 - 8 - 416 = 476. Below: 20 + 163 + 8 = 191,
    // centred on the box at 681 - 411 = 270. Above: 560 - 8 - 470 = 82. In the fifth case neither
    // the sides nor the height have room, and an empty screen gives no place either.
    const Case cases[] = {
        {"right of it", screen, QRect(431, 280, 502, 163), QSize(416, 326), QRect(941, 198, 416, 326)},
        {"left of it at the right edge", screen, QRect(900, 100, 400, 200), QSize(416, 326), QRect(476, 36, 416, 326)},
        {"below it, wider than the sides", screen, QRect(431, 20, 502, 163), QSize(823, 470), QRect(270, 191, 823, 470)},
        {"above it", screen, QRect(431, 560, 502, 163), QSize(823, 470), QRect(270, 82, 823, 470)},
        {"nowhere", screen, QRect(431, 280, 502, 163), QSize(823, 470), std::nullopt},
        {"no screen", QRect(), QRect(431, 280, 502, 163), QSize(100, 100), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CallWindowShow::Beside(c.box, c.frame, c.area), c.placed) << c.name;
}

// Customers made from calls are in the customers page at once: one saved in the unknown-number
// window while the page is shown, through the main window's routing of code 21, and one that the
// intake makes while another page is shown, when the page is shown again.
// What the main window hands the intake and the unknown-number window from the running program.
TEST_P(CallWindowsTest, TheProgramsSettingsReachTheIntakeAndTheCard)
{
    QTemporaryDir dir;
    PravikContext ctx;
    ctx.DB_Connection = testDb().openAnother();
    ctx.Executable_Name = QStringLiteral("Pravik");
    ctx.Data_Folder = dir.path();
    ctx.Terminal_ID = QStringLiteral("KASA-2");
    ctx.Decoded.Call_Definition_Behavior = QStringLiteral("AUTO");
    ctx.Decoded.Auto_Order_On_Call = true;
    ctx.Decoded.Defined_Call_Popup = true;
    ctx.Decoded.Address_Completion = true;
    // Two neighbouring preferences with different values show that the region is read from entry
    // 114 and not from 113.
    ctx.Prefs.Preferences_Cache = {{113, QString(), QStringLiteral("Batı")}, {114, QString(), QStringLiteral("Merkez")}};
    ctx.Profile.Phone_Display_Mask = QStringLiteral("0XXX XXX XX XX");
    ctx.Profile.Phone_Valid_Masks = {QStringLiteral("0XXXXXXXXXX")};

    const Environment env = Environment_Of(ctx);
    EXPECT_EQ(env.Call_Definition_Behavior, QStringLiteral("AUTO"));
    EXPECT_TRUE(env.Auto_Order_On_Call);
    EXPECT_TRUE(env.Defined_Call_Popup);
    EXPECT_EQ(env.Auto_Customer_Region, QStringLiteral("Merkez"));
    EXPECT_EQ(env.Terminal_ID, QStringLiteral("KASA-2"));
    // The host's own: nothing set for it.
    EXPECT_FALSE(env.Message_Routing);
    EXPECT_EQ(env.Orders, nullptr);
    EXPECT_EQ(env.Windows, nullptr);
    // A failed step goes to the program's log; a customer made leaves the count to be redone.
    ASSERT_TRUE(env.Log);
    env.Log(QStringLiteral("Lookup_And_Store_Call()"), 7, QStringLiteral("bağlantı yok"));
    QFile log(dir.filePath(QStringLiteral("PRAVIK.LOG")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Read back from the data folder, which is a temporary one, so the text can come from this
    // test alone.
    const QString written = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(written.contains(QStringLiteral("Lookup_And_Store_Call()"))) << written.toStdString();
    EXPECT_TRUE(written.contains(QStringLiteral("bağlantı yok"))) << written.toStdString();
    // Any count other than -1 will do; it makes the reset visible.
    ctx.Customer_Count = 12;
    ASSERT_TRUE(env.Refresh_Customer_Count);
    env.Refresh_Customer_Count();
    EXPECT_EQ(ctx.Customer_Count, -1);

    const FormDefineNumber::Setup setup = FormDefineNumber::Setup_Of(ctx);
    EXPECT_EQ(setup.Card.Phone_Display_Mask, QStringLiteral("0XXX XXX XX XX"));
    EXPECT_EQ(setup.Card.Phone_Valid_Masks, ctx.Profile.Phone_Valid_Masks);
    EXPECT_TRUE(setup.Card.Address_Completion);
    EXPECT_EQ(setup.Card.Locale, QLocale(QLocale::Turkish, QLocale::Turkey));
    // The setup points into the context instead of copying from it, so the context has to outlive
    // the windows made from this setup.
    EXPECT_EQ(setup.Card.Profile, &ctx.Profile);
    EXPECT_EQ(setup.Code_Trees, &ctx.Code_Trees);
    EXPECT_FALSE(setup.Card.Message_Routing);
    // Set again, because the -1 left by the first callback would let the next check pass without
    // the second one doing anything.
    ctx.Customer_Count = 12;
    ASSERT_TRUE(setup.Card.Refresh_Customer_Count);
    setup.Card.Refresh_Customer_Count();
    EXPECT_EQ(ctx.Customer_Count, -1);
    ctx.DB_Connection.reset();
}

TEST_P(CallWindowsTest, CustomersMadeFromCallsAreInTheCustomersPageAtOnce)
{
    behavior = QStringLiteral("USER");
    makeWindows({});
    PravikContext ctx;
    // The page has a connection of its own, so it can learn of a new customer just through the
    // database and the message routed to it.
    ctx.DB_Connection = testDb().openAnother();
    ctx.Profile.Phone_Display_Mask = QStringLiteral("0XXX XXX XX XX");
    ctx.Profile.Phone_Valid_Masks = {QStringLiteral("0XXXXXXXXXX"), QStringLiteral("XXXXXXXXXX")};
    ModuleDBTreeSelector::Load_Code_Trees(ctx.Code_Trees, ctx.DB_Connection.get());
    auto page = std::make_unique<UCCustomerList>(ctx);
    page->resize(1100, 800);
    page->BuildControls();
    page->show();
    QPointer<UCCustomerList> shown(page.get());
    // Stands in for the main window: passes a changed customer on to the page. The guarded pointer
    // turns the hook into a no-op once the page is gone.
    routed = [shown](int code, long record) {
        if (code == Route_Customer_Changed && shown)
            shown->Customer_Changed(record);
    };
    auto names = [&page] {
        QStringList out;
        for (const auto& r : page->logic().Rows)
            out << r.Name;
        return out;
    };
    ASSERT_EQ(names(), QStringList{QStringLiteral("Ayşe Yılmaz Çok Uzun Adlı Müşteri")});
    // The card opens on the only customer there is; the later check that it still shows 1001
    // depends on this.
    EXPECT_EQ(page->card()->logic().Current_Sequence, 1001);

    intake->Lookup_And_Store_Call(record(QStringLiteral("5550001122")), false, 0);
    auto* form = qobject_cast<FormDefineNumber*>(intake->Popups.Window(0));
    ASSERT_NE(form, nullptr);
    QTest::mouseClick(form->rows()[1], Qt::LeftButton); // a new customer
    auto* name = qobject_cast<QLineEdit*>(form->card()->box(CustomerCardLogic::Box_Name));
    ASSERT_NE(name, nullptr);
    name->setFocus();
    // Typed as keystrokes into the focused box, so the card takes the name the way it does from an
    // operator.
    Type_Text(name, QStringLiteral("Deniz Kaya"));
    QTreeWidgetItem* merkez = form->card()->regionSelector()->tree()->findItems(
        QStringLiteral("Merkez"), Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_NE(merkez, nullptr);
    // Emits the tree's click signal directly, which picks the region without opening the selector
    // or scrolling to the item.
    emit form->card()->regionSelector()->tree()->itemClicked(merkez, 0);
    QTest::mouseClick(form->saveNewButton(), Qt::LeftButton);
    // Nothing in the test asks the page to reload between the save and this check; the routed
    // message alone has to bring in the new row.
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Ayşe Yılmaz Çok Uzun Adlı Müşteri"), QStringLiteral("Deniz Kaya")}));
    EXPECT_EQ(page->listView()->model()->rowCount(), 2);
    EXPECT_EQ(page->recordCountLabel()->text(), QStringLiteral("2 Kayıt Listelendi."));
    EXPECT_EQ(page->card()->logic().Current_Sequence, 1001); // the card keeps its customer

    page->hide(); // another page of the main window
    const long made = intake->Create_Customer_For_Number(QStringLiteral("5559998877"));
    ASSERT_GT(made, 0);
    page->show();
    // The name given to a customer made without the operator contains the number, and the row
    // comes third, after the two already listed.
    EXPECT_EQ(names().value(2), QStringLiteral("BİLİNMEYEN MÜŞTERİ / YENİ NUMARA (5559998877)"));
    EXPECT_EQ(page->logic().Rows.at(2).Sequence, made);
    EXPECT_EQ(page->listView()->model()->rowCount(), 3);
    EXPECT_EQ(page->recordCountLabel()->text(), QStringLiteral("3 Kayıt Listelendi."));
    // Drops the hook, so that nothing the fixture does afterwards calls into this test's page.
    routed = {};
}

ORDOLIN_ENGINE_TESTS(CallWindowsTest);

} // namespace
