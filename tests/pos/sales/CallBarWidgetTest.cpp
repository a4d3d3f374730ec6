// The dine-out call bar on both engines, offscreen: new calls, its buttons, the caller-ID
// link's icon, dimming and closing.
#include "CallStripView.h"
#include "FormCustomerManager.h"
#include "FormDineOut.h"
#include "FormOrderManager.h"
#include "HRConnector.h"
#include "HRConnectorView.h"
#include "SalesFixture.h"
#include "ScreenFit.h"
#include "TavloShell.h"
#include "TestCallerIdHost.h"
#include "TickByHand.h"
#include "TouchMessageAnswer.h"
#include "UCButton.h"
#include "UCLogControl.h"

#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QScreen>
#include <gtest/gtest.h>
#include <memory>

namespace {
constexpr int kHotSaleAccount = 900;
constexpr int kCaller = 7;
// The link's two icons as the tests draw them: plain squares of one colour.
const QColor kGood(0, 200, 0);
const QColor kBad(220, 0, 0);

void solidPicture(const QString& path, QColor colour)
{
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(colour);
    image.save(path);
}

template <typename W>
QList<W*> shownWindows()
{
    QList<W*> out;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* w = qobject_cast<W*>(top); w && w->isVisible())
            out << w;
    return out;
}
} // namespace

class CallBarWidgetTest : public SalesTest
{
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        if (IsSkipped())
            return;
        ctx->Fast_Sale_Customer = kHotSaleAccount;
        account(kHotSaleAccount, 2, QStringLiteral("HIZLI SATIŞ"));
        account(kCaller, 0, QStringLiteral("Ayşe Çelik"));
        solidPicture(ctx->Icon_Folder + QStringLiteral("aGood.png"), kGood);
        solidPicture(ctx->Icon_Folder + QStringLiteral("aBad.png"), kBad);
        solidPicture(ctx->Icon_Folder + QStringLiteral("black_glass.png"), Qt::black);
        shell.emplace(*ctx);
        shell->Load_Dim_Picture();
        bar = new FormDineOut(*shell);
        // The test steps the bar: a real tick while it waits for the host or a modal message
        // would fold or show the bar and poll the host.
        Tick_By_Hand(bar->showHideTimer());
        Tick_By_Hand(bar->hostTimer());
        Tick_By_Hand(bar->followTimer());
    }
    void closeWindows()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<FormOrderManager*>(w) || qobject_cast<FormCustomerManager*>(w))
                delete w;
    }
    void TearDown() override
    {
        closeWindows();
        delete bar;
        shell.reset();
        SalesTest::TearDown();
    }
    void account(int sequence, int recordType, const QString& name)
    {
        db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Record_Type, CST_Subscriber_Code, CST_Name) "
                                    "VALUES (?, ?, ?, ?)"),
                     {sequence, recordType, QStringLiteral("K%1").arg(sequence), name});
    }
    // A call of right now, as the host or the simulator stores it.
    void call(int sequence, int customer, int type = 0, int order = 0)
    {
        const QDateTime now = QDateTime::currentDateTime();
        db().execute(QStringLiteral("INSERT INTO CALLS (CAL_Sequence, CAL_Valid_Date, CAL_Hour, CAL_Minute, CAL_Telekom_ID, "
                                    "CAL_Order_Sequence, CAL_Caller_Customer, CAL_Call_Type, CAL_New_Added) "
                                    "VALUES (?, ?, ?, ?, '05321112233', ?, ?, ?, ?)"),
                     {sequence, db().dialect().bindDate(now.date()), now.time().hour(), now.time().minute(), order,
                      customer, type, SqlDialect::bindBool(true)});
    }
    QVariant callValue(const char* column, int call)
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM CALLS WHERE CAL_Sequence = ?").arg(QLatin1String(column)), {call});
    }
    QList<int> actionButtons()
    {
        QList<int> shown;
        for (int i = 3; i < 12; ++i)
            if (!bar->actionButton(i)->isHidden())
                shown << i;
        return shown;
    }

    // A touch on the strip at x (the strip's own pixels) at the test clock's time.
    void touch(QEvent::Type type, int x)
    {
        QMouseEvent e(type, QPointF(x, 70), QPointF(x, 70), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(bar->strip(), &e);
    }

    std::optional<TavloShell> shell;
    FormDineOut* bar = nullptr;
    qint64 clockMs = 0;
};

TEST_P(CallBarWidgetTest, UnknownNumberRuleOnANewCall)
{
    struct Case {
        const char* name;
        int behavior;
        int caller;
        bool customerWindow;
        bool orderWindow;
        QList<int> buttons;
    };
    const Case cases[] = {
        {"NONE", 0, 0, false, false, {7, 8}},
        {"USER", 1, 0, true, false, {7, 8}},
        {"AUTO", 2, kHotSaleAccount, false, true, {6, 7}},
    };
    ctx->POS.Auto_Start_Order = true;
    QStringList sounds;
    bar->Set_Sound_Player([&sounds](const QString& file) { sounds << file; });
    int sequence = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ctx->POS.Call_Definition_Behavior = c.behavior;
        call(++sequence, 0);
        bar->New_Call_Arrived_Procedure(sequence);
        EXPECT_EQ(bar->selectedCall(), 0);
        EXPECT_EQ(callValue("CAL_Caller_Customer", sequence).toInt(), c.caller);
        EXPECT_EQ(!shownWindows<FormCustomerManager>().isEmpty(), c.customerWindow);
        EXPECT_EQ(!shownWindows<FormOrderManager>().isEmpty(), c.orderWindow);
        EXPECT_EQ(actionButtons(), c.buttons);
        EXPECT_TRUE(sounds.last().endsWith(QStringLiteral("Ding.Wav")));
        closeWindows();
    }
}

TEST_P(CallBarWidgetTest, NobodyLoggedOnStoresAndListsOnly)
{
    ctx->Current_Operator.EMP_Sequence = -1;
    ctx->POS.Call_Definition_Behavior = 2;
    ctx->POS.Auto_Start_Order = true;
    call(11, 0);
    bar->New_Call_Arrived_Procedure(11);
    EXPECT_EQ(bar->selectedCall(), 0);
    EXPECT_EQ(callValue("CAL_Caller_Customer", 11).toInt(), 0);
    EXPECT_TRUE(shownWindows<FormOrderManager>().isEmpty());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H")).toInt(), 0);
}

TEST_P(CallBarWidgetTest, AFailedNewCallWriteLeavesTheCallAsStored)
{
    ctx->POS.Call_Definition_Behavior = 2;
    ctx->POS.Auto_Start_Order = true;
    call(11, 0);
    db().execute(QStringLiteral("DROP TABLE ORDERS_H"));
    bar->New_Call_Arrived_Procedure(11);
    EXPECT_EQ(callValue("CAL_Caller_Customer", 11).toInt(), 0);
    EXPECT_EQ(callValue("CAL_Order_Sequence", 11).toInt(), 0);
    EXPECT_TRUE(shownWindows<FormOrderManager>().isEmpty());
}

TEST_P(CallBarWidgetTest, HotSaleMakesATypeSixOrderAndOpensIt)
{
    QTest::mouseClick(bar->actionButton(2), Qt::LeftButton);
    const QVariant type = db().scalar(QStringLiteral("SELECT ORH_Type FROM ORDERS_H WHERE ORH_Customer = ?"), {kHotSaleAccount});
    ASSERT_TRUE(type.isValid());
    EXPECT_EQ(type.toInt(), 6);
    EXPECT_EQ(shownWindows<FormOrderManager>().size(), 1);
}

// As in the program: the bar docked on its screen, the order window of a hot sale and that of a
// caller's order, all open whole within the screen's free area.
TEST_P(CallBarWidgetTest, TheTillsWindowsOpenWithinTheScreen)
{
    std::unique_ptr<ScreenFit> fit(ScreenFit::Install());
    const auto outside = [] {
        QStringList out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowType() != Qt::Popup && w->windowType() != Qt::ToolTip
                && !w->screen()->availableGeometry().contains(w->frameGeometry()))
                out << QString::fromLatin1(w->metaObject()->className());
        return out.join(QStringLiteral(", ")).toStdString();
    };
    bar->show();
    bar->CalcFormPositions();
    EXPECT_EQ(outside(), "");
    QTest::mouseClick(bar->actionButton(2), Qt::LeftButton); // hot sale
    ASSERT_EQ(shownWindows<FormOrderManager>().size(), 1);
    EXPECT_EQ(outside(), "");
    closeWindows();
    call(11, kCaller);
    bar->Flush_Call_List();
    bar->Select_Call(0);
    QTest::mouseClick(bar->actionButton(5), Qt::LeftButton); // the caller's order
    ASSERT_EQ(shownWindows<FormOrderManager>().size(), 1);
    EXPECT_EQ(outside(), "");
}

TEST_P(CallBarWidgetTest, CreateOrderThenRemoveTheCard)
{
    call(11, kCaller);
    bar->Flush_Call_List();
    bar->Select_Call(0);
    EXPECT_EQ(actionButtons(), (QList<int>{4, 5, 8}));
    QTest::mouseClick(bar->actionButton(5), Qt::LeftButton);
    const qint32 order = callValue("CAL_Order_Sequence", 11).toInt();
    EXPECT_GT(order, 0);
    EXPECT_EQ(shownWindows<FormOrderManager>().size(), 1);
    EXPECT_EQ(actionButtons(), (QList<int>{4, 6}));

    call(12, kCaller);
    bar->Flush_Call_List();
    bar->Select_Call(bar->recentCalls().Find_Call_Index(12));
    EXPECT_EQ(actionButtons(), (QList<int>{4, 5, 8}));
    QTest::mouseClick(bar->actionButton(8), Qt::LeftButton);
    EXPECT_EQ(callValue("CAL_Call_Type", 12).toInt(), 6);
    EXPECT_EQ(bar->recentCalls().Find_Call_Index(12), -1);
    EXPECT_GE(bar->recentCalls().Find_Call_Index(11), 0);
    EXPECT_EQ(bar->selectedCall(), -1);
    EXPECT_TRUE(actionButtons().isEmpty());
}

TEST_P(CallBarWidgetTest, ConfirmButtonStaysHiddenWithoutThePlatformPanel)
{
    db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Type, ORH_Customer, ORH_Status) VALUES (50, 2, ?, 0)"),
                 {kCaller});
    call(11, kCaller, 3, 50);
    bar->Flush_Call_List();
    bar->Select_Call(0);
    EXPECT_EQ(actionButtons(), (QList<int>{4, 6}));
}

TEST_P(CallBarWidgetTest, CloseAsksOnlyWhileTheHostIsLinked)
{
    bool linked = true;
    bar->Set_Host_Linked([&linked] { return linked; });
    const QString asked = Answer_Touch_Message([&] { EXPECT_FALSE(bar->Ask_To_Close()); });
    EXPECT_TRUE(asked.startsWith(QStringLiteral("Ordolin Caller Id Sistemi bağlı"))) << asked.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("bu servis de durdurulacaktır.")));
    linked = false;
    EXPECT_EQ(Answer_Touch_Message([&] { EXPECT_TRUE(bar->Ask_To_Close()); }), QString());
}

TEST_P(CallBarWidgetTest, NewCallsAreCardsOnTheStripAndATouchSelectsAndSeesOne)
{
    CallStripView* strip = bar->strip();
    EXPECT_TRUE(strip->isHidden()); // an empty list shows no strip
    call(11, kCaller);
    call(12, 0); // an unknown caller
    bar->New_Call_Arrived_Procedure(12);
    EXPECT_FALSE(strip->isHidden());
    EXPECT_EQ(strip->cards(), 2);
    EXPECT_EQ(strip->image().width(), 2 * CallStrip::kCardWidth);
    EXPECT_EQ(strip->selected(), 0);

    strip->Set_Clock([this] { return clockMs; });
    const int index = bar->recentCalls().Find_Call_Index(11);
    ASSERT_EQ(index, 1);
    touch(QEvent::MouseButtonPress, CallStrip::kCardWidth + 30);
    touch(QEvent::MouseButtonRelease, CallStrip::kCardWidth + 30);
    EXPECT_EQ(bar->selectedCall(), 1);
    EXPECT_EQ(strip->previous(), 0);
    EXPECT_EQ(actionButtons(), (QList<int>{4, 5, 8}));
    // The touched call stops blinking, here and in the database.
    EXPECT_FALSE(bar->recentCalls().Recent_Calls.at(1).isNew);
    EXPECT_FALSE(callValue("CAL_New_Added", 11).toBool());
    EXPECT_TRUE(callValue("CAL_New_Added", 12).toBool());

    // Right of the last card: the selection stays.
    touch(QEvent::MouseButtonPress, 2 * CallStrip::kCardWidth + 10);
    touch(QEvent::MouseButtonRelease, 2 * CallStrip::kCardWidth + 10);
    EXPECT_EQ(bar->selectedCall(), 1);
}

// Calls stored before the program started are cards from the bar's first showing on.
TEST_P(CallBarWidgetTest, TheFirstShowingListsTheStoredCalls)
{
    call(11, kCaller);
    call(12, 0);
    bar->show();
    EXPECT_FALSE(bar->strip()->isHidden());
    EXPECT_EQ(bar->strip()->cards(), 2);
    EXPECT_EQ(bar->selectedCall(), -1);
}

TEST_P(CallBarWidgetTest, StripDragsBeyondTwentyPixelsAndGlidesToItsEnd)
{
    for (int i = 0; i < 10; ++i)
        call(11 + i, kCaller);
    bar->Flush_Call_List();
    CallStripView* strip = bar->strip();
    strip->Set_Clock([this] { return clockMs; });
    strip->resize(1000, CallStripView::kFrameHeight);
    ASSERT_EQ(strip->cards(), 10);

    // 20 pixels hold still, 21 move; a release without time passing does not glide.
    touch(QEvent::MouseButtonPress, 600);
    touch(QEvent::MouseMove, 580);
    EXPECT_EQ(strip->stripLeft(), 0);
    touch(QEvent::MouseMove, 579);
    EXPECT_EQ(strip->stripLeft(), -21);
    touch(QEvent::MouseButtonRelease, 579);
    EXPECT_EQ(strip->stripLeft(), -21);

    // A fast swipe left glides until the last card's right edge meets the frame's.
    touch(QEvent::MouseButtonPress, 600);
    touch(QEvent::MouseMove, 100);
    clockMs += 100;
    touch(QEvent::MouseButtonRelease, 100);
    EXPECT_EQ(strip->stripLeft(), 1000 - 10 * CallStrip::kCardWidth);

    // A swipe right never leaves the strip right of 0.
    touch(QEvent::MouseButtonPress, 100);
    touch(QEvent::MouseMove, 900);
    clockMs += 50;
    touch(QEvent::MouseButtonRelease, 900);
    EXPECT_EQ(strip->stripLeft(), 0);
}

TEST_P(CallBarWidgetTest, DoubleTouchOpensTheSelectedCallsOrder)
{
    db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Type, ORH_Customer, ORH_Status) VALUES (50, 0, ?, 0)"),
                 {kCaller});
    call(11, kCaller, 0, 50);
    bar->Flush_Call_List();
    touch(QEvent::MouseButtonPress, 30);
    touch(QEvent::MouseButtonRelease, 30);
    ASSERT_EQ(actionButtons(), (QList<int>{4, 6}));
    touch(QEvent::MouseButtonDblClick, 30);
    EXPECT_EQ(shownWindows<FormOrderManager>().size(), 1);
    EXPECT_TRUE(bar->isEnabled());
}

TEST_P(CallBarWidgetTest, RemovingACardClosesItsGap)
{
    call(11, kCaller);
    call(12, 0);
    call(13, 0);
    bar->Flush_Call_List();
    ASSERT_EQ(bar->strip()->cards(), 3);
    bar->Select_Call(1);
    QTest::mouseClick(bar->actionButton(8), Qt::LeftButton);
    EXPECT_EQ(bar->strip()->cards(), 2);
    EXPECT_EQ(bar->strip()->image().width(), 2 * CallStrip::kCardWidth);
    EXPECT_EQ(bar->strip()->selected(), -1);
}

TEST_P(CallBarWidgetTest, DocksOnItsScreenAndFoldsWhenIdle)
{
    const QScreen* screen = bar->screen();
    ASSERT_NE(screen, nullptr);
    bar->CalcFormPositions();
    const CallBarPlacement::Dock_Result dock = CallBarPlacement::Dock(
        screen->geometry(), screen->availableGeometry(),
        CallBarPlacement::Bar_Height(CallBarPlacement::Small_Screen(screen->geometry())));
    // The dock is the window's outer rectangle: its frame and title bar stay on the screen too.
    EXPECT_EQ(bar->frameGeometry(), dock.window);
    EXPECT_TRUE(screen->geometry().contains(bar->frameGeometry()));

    call(11, kCaller);
    bar->Flush_Call_List();
    bar->Select_Call(0);
    const QPoint away = bar->geometry().topLeft() - QPoint(10, 10);
    for (int i = 0; i < 10; ++i)
        bar->Show_Hide_Step(away);
    EXPECT_FALSE(bar->collapsed());
    bar->Show_Hide_Step(away);
    EXPECT_TRUE(bar->collapsed());
    EXPECT_EQ(bar->frameGeometry().height(), CallBarPlacement::kCollapsedHeight);
    EXPECT_EQ(bar->frameGeometry().bottom(), dock.window.bottom());
    EXPECT_TRUE(actionButtons().isEmpty());

    // The pointer over the folded bar opens it again.
    bar->Show_Hide_Step(bar->geometry().topLeft() + QPoint(5, 5));
    EXPECT_FALSE(bar->collapsed());
    EXPECT_EQ(bar->frameGeometry(), dock.window);

    // Pinned, it only dims.
    bar->Set_Pinned(true);
    for (int i = 0; i < 12; ++i)
        bar->Show_Hide_Step(away);
    EXPECT_FALSE(bar->collapsed());
}

TEST_P(CallBarWidgetTest, HostIconFollowsTheLinkDownAndBack)
{
    TestCallerIdHost host;
    ctx->Caches.Host_IP_Address = QStringLiteral("127.0.0.1");
    ctx->Caches.Host_Port_Number = host.port();
    HRConnector* link = bar->hostConnector();
    // The host answers long before any interval ends; the test steps the reconnection itself.
    HRConnector::Timing timing;
    timing.greetingMs = timing.reconnectMs = timing.firstFetchMs = timing.fetchPauseMs = 3600000;
    link->setTiming(timing);
    const HRConnectorView* icon = bar->hostIcon();
    ASSERT_TRUE(icon->isVisibleTo(bar));
    EXPECT_EQ(icon->size(), QSize(52, 50));
    EXPECT_EQ(icon->toolTip(), QStringLiteral("Ordolin ve Hostrel Bağlantısı"));
    auto drawn = [&] { return icon->image().pixelColor(HRConnectorView::kIconRect.center()); };
    // What two ticks of the bar draw, in their order.
    auto twoTicks = [&] {
        QList<QColor> seen;
        for (int i = 0; i < 2; ++i) {
            bar->Blink_Tick();
            seen << drawn();
        }
        return seen;
    };
    auto blinksBad = [&] {
        const QList<QColor> seen = twoTicks();
        return seen.contains(kBad) && seen.contains(QColor(Qt::black));
    };

    // Nothing linked yet: the bad icon blinks.
    EXPECT_TRUE(blinksBad());
    bar->show(); // the first activation connects
    ASSERT_TRUE(QTest::qWaitFor([&] { return link->ConnectionStatus() == 1; }, 60000))
        << "the bar linking to the caller-ID host";
    EXPECT_EQ(drawn(), kGood);
    EXPECT_EQ(twoTicks(), (QList<QColor>{kGood, kGood}));

    // The host stops: the link is down, then the host refuses every new attempt.
    host.closeClient();
    host.stopListening();
    ASSERT_TRUE(QTest::qWaitFor([&] { return link->ConnectionStatus() != 1; }, 60000))
        << "the bar seeing the host close the link";
    EXPECT_EQ(link->ConnectionStatus(), 0);
    EXPECT_TRUE(blinksBad());
    ASSERT_TRUE(link->Run_Pending_Step_For_Tests());
    ASSERT_TRUE(QTest::qWaitFor([&] { return link->ConnectionStatus() == -1; }, 60000))
        << "the stopped host refusing the bar's connection";
    EXPECT_TRUE(blinksBad());

    // The host again: the next attempt links and the good icon stands still.
    ASSERT_TRUE(host.listenAgain());
    ASSERT_TRUE(link->Run_Pending_Step_For_Tests());
    ASSERT_TRUE(QTest::qWaitFor([&] { return link->ConnectionStatus() == 1; }, 60000))
        << "the bar linking to the restarted host";
    EXPECT_EQ(twoTicks(), (QList<QColor>{kGood, kGood}));
    EXPECT_EQ(host.connections(), 2);
}

TEST_P(CallBarWidgetTest, CloseButtonDimsTheBarUnderTheLogControl)
{
    bar->show();
    bar->Operator_Logged_On(4);
    ASSERT_TRUE(bar->timerRunning());
    UCButton* close = bar->closeButton();
    EXPECT_EQ(close->property("tag").toString(), QStringLiteral("OFF"));
    const QImage before = bar->grab().toImage();
    const QPoint probe = bar->hostIcon()->mapTo(bar, HRConnectorView::kIconRect.center());

    QTest::mouseClick(close, Qt::LeftButton);
    QLabel* cover = bar->cover();
    ASSERT_TRUE(cover->isVisible());
    EXPECT_EQ(cover->geometry(), bar->rect());
    EXPECT_FALSE(bar->timerRunning());
    // The bar's own picture under the black glass at 60 %.
    const QColor under = before.pixelColor(probe), shown = cover->pixmap().toImage().pixelColor(probe);
    EXPECT_NEAR(shown.red(), under.red() * 4 / 10, 2);
    EXPECT_NEAR(shown.green(), under.green() * 4 / 10, 2);
    // The log control just left of the close button.
    const UCLogControl* log = bar->logControl();
    ASSERT_TRUE(log->isVisible());
    const QPoint closeAt = close->mapTo(bar, QPoint(0, 0));
    EXPECT_EQ(log->mapTo(bar, QPoint(log->width() + 4, 0)), closeAt);

    // A touch on the cover lifts it and the bar runs on.
    QTest::mouseClick(cover, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(cover->isVisible());
    EXPECT_TRUE(bar->timerRunning());

    // Closing with the host linked, answered with anything but "Evet": the bar stays, faded.
    bar->Set_Host_Linked([] { return true; });
    QTest::mouseClick(close, Qt::LeftButton);
    const QString asked = Answer_Touch_Message(
        [&] { QTest::mouseClick(log->button(UCLogControl::Close_Program), Qt::LeftButton); });
    EXPECT_TRUE(asked.startsWith(QStringLiteral("Ordolin Caller Id Sistemi bağlı"))) << asked.toStdString();
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(cover->isVisible());
    EXPECT_NEAR(bar->windowOpacity(), 200 / 255.0, 0.01);
    EXPECT_TRUE(bar->timerRunning());

    // Suspend: nobody is logged on, the screen locks and the bar waits for a log-on.
    QTest::mouseClick(close, Qt::LeftButton);
    QTest::mouseClick(log->button(UCLogControl::Suspend), Qt::LeftButton);
    EXPECT_FALSE(cover->isVisible());
    EXPECT_EQ(ctx->Current_Operator.EMP_Sequence, -1);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shell->isLocked());
    EXPECT_FALSE(bar->isEnabled());
    EXPECT_FALSE(bar->timerRunning());
    EXPECT_NEAR(bar->windowOpacity(), 200 / 255.0, 0.01);
}

TEST_P(CallBarWidgetTest, SelectingACardBringsItsOrderWindowToTheFront)
{
    for (int order : {50, 51})
        db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Type, ORH_Customer, ORH_Status) VALUES (?, 0, ?, 0)"),
                     {order, kCaller});
    call(11, kCaller, 0, 50);
    call(12, kCaller, 0, 51);
    call(13, 0); // an unknown caller, no order
    bar->Flush_Call_List();
    for (int c : {11, 12}) {
        bar->Select_Call(bar->recentCalls().Find_Call_Index(c));
        QTest::mouseClick(bar->actionButton(6), Qt::LeftButton);
    }
    ASSERT_EQ(shownWindows<FormOrderManager>().size(), 2);
    ASSERT_EQ(ctx->Order_Slots[0].Order_Sequence, 50);
    ASSERT_EQ(ctx->Order_Slots[1].Order_Sequence, 51);
    QWidget* first = qobject_cast<QWidget*>(ctx->Order_Slots[0].window);
    QWidget* second = qobject_cast<QWidget*>(ctx->Order_Slots[1].window);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == second; }, 60000))
        << "the window system activating the second order window";

    struct Case {
        int call;
        QWidget* active; // the window in front after the card's touch
    };
    const Case cases[] = {{11, first}, {13, first}, {12, second}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        const int x = bar->recentCalls().Find_Call_Index(c.call) * CallStrip::kCardWidth + 30;
        touch(QEvent::MouseButtonPress, x);
        touch(QEvent::MouseButtonRelease, x);
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == c.active; }, 60000))
            << "the window system activating the card's order window";
    }
}

// Cards follow what another program stores for their orders, without a click: an order
// delivered or cancelled there leaves the bar, a repriced one shows its stored stage and amount,
// and the selection stays on its call. The look is driven here as the follow timer drives it.
TEST_P(CallBarWidgetTest, CardsFollowOrdersChangedByAnotherProgram)
{
    for (int order : {50, 51, 52})
        db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Type, ORH_Customer, ORH_Status, "
                                    "ORH_Grand_Total, ORH_Total_Collected) VALUES (?, 0, ?, 2, 100, 0)"),
                     {order, kCaller});
    call(11, kCaller, 0, 50);
    call(12, kCaller, 0, 51);
    call(13, kCaller, 0, 52);
    bar->Operator_Logged_On(0);
    bar->Flush_Call_List();
    bar->Select_Call(bar->recentCalls().Find_Call_Index(11));
    const QList<int> buttons = actionButtons();
    ASSERT_TRUE(buttons.contains(6));
    ModuleCalls& calls = bar->recentCalls();
    ASSERT_EQ(calls.Recent_Calls.size(), 4);

    // Nothing written elsewhere: the list stays as it was read.
    calls.Recent_Calls[0].customerNotes = QStringLiteral("kept");
    bar->Follow_Stored_Orders();
    EXPECT_EQ(calls.Recent_Calls[0].customerNotes, QStringLiteral("kept"));

    // The main program, through a connection of its own.
    const std::unique_ptr<Database> main = testDb().openAnother();
    const struct {
        const char* name;
        const char* change;
        int call;
        bool leaves;
        int status;
        const char* open; // the card's open amount
    } cases[] = {
        {"repriced and on the road", "UPDATE ORDERS_H SET ORH_Status = 4, ORH_Grand_Total = 120 WHERE ORH_Sequence = 52",
         13, false, 4, "120"},
        {"collected in part", "UPDATE ORDERS_H SET ORH_Total_Collected = 20 WHERE ORH_Sequence = 52", 13, false, 4,
         "100"},
        {"delivered", "UPDATE ORDERS_H SET ORH_Status = 8, ORH_Total_Collected = 100 WHERE ORH_Sequence = 51", 12, true,
         8, ""},
        {"cancelled", "UPDATE ORDERS_H SET ORH_Status = 9 WHERE ORH_Sequence = 52", 13, true, 9, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        main->execute(QString::fromLatin1(c.change));
        bar->Follow_Stored_Orders();
        const int index = calls.Find_Call_Index(c.call);
        if (c.leaves) {
            EXPECT_LT(index, 0);
        } else {
            ASSERT_GE(index, 0);
            const Recent_Call_Record& r = calls.Recent_Calls.at(index);
            EXPECT_EQ(r.orderStatus, c.status);
            EXPECT_EQ(r.grandTotal - r.totalCollected, Money::fromString(QString::fromLatin1(c.open)));
        }
        // The operator's card stays selected, its order's buttons with it.
        ASSERT_GE(bar->selectedCall(), 0);
        EXPECT_EQ(calls.Recent_Calls.at(bar->selectedCall()).callSequence, 11);
        EXPECT_EQ(bar->strip()->selected(), bar->selectedCall());
        EXPECT_EQ(actionButtons(), buttons);
    }
    EXPECT_EQ(bar->strip()->cards(), 1);

    // A hot sale another till removed with its call takes its card along; while the bar's own
    // timer rests (a button works, nobody is logged on) the look waits.
    main->execute(QStringLiteral("DELETE FROM CALLS WHERE CAL_Sequence = 11"));
    main->execute(QStringLiteral("DELETE FROM ORDERS_H WHERE ORH_Sequence = 50"));
    bar->showHideTimer().stop();
    bar->Follow_Stored_Orders();
    EXPECT_GE(calls.Find_Call_Index(11), 0);
    bar->showHideTimer().start();
    bar->Follow_Stored_Orders();
    EXPECT_LT(calls.Find_Call_Index(11), 0);
    EXPECT_EQ(bar->selectedCall(), -1);
}

TEST_P(CallBarWidgetTest, SearchButtonOnlyWithPreference167)
{
    ctx->POS.Console_Search_Button = false;
    bar->show();
    bar->layout()->activate();
    UCButton* search = bar->searchButton();
    UCButton* refresh = bar->refreshButton();
    EXPECT_TRUE(search->isHidden());
    const int alone = refresh->x();
    // The layout step of every resize reads it again.
    ctx->POS.Console_Search_Button = true;
    bar->resize(bar->width() - 10, bar->height());
    bar->layout()->activate();
    EXPECT_FALSE(search->isHidden());
    EXPECT_EQ(search->x(), alone);
    EXPECT_GT(refresh->x(), search->x() + search->width());
}

ORDOLIN_ENGINE_TESTS(CallBarWidgetTest);
