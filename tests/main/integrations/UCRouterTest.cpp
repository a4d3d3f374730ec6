#include "RouterFixture.h"
#include "FormOrderServices.h"
#include "ModulePreferences.h"
#include "UCRouter.h"
#include "UCRouterFTP.h"

#include <QApplication>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <QVBoxLayout>

namespace {

class UCRouterTest : public RouterFixture
{
};

// Tabs: a page without a router keeps its button disabled and cannot be opened.
TEST_P(UCRouterTest, TabsOpenOnlyHostedRouters)
{
    UCRouter router(environment(services(true, true, false)));
    router.show();
    EXPECT_EQ(router.tabButton(UCRouter::MailPage)->text(), QStringLiteral("E-Mail Sip.Yön."));
    EXPECT_EQ(router.shownPage(), 0);
    router.OpenService(UCRouter::SmsPage);
    EXPECT_EQ(router.shownPage(), 0);

    Recording_Service sms;
    router.Host_Router(UCRouter::SmsPage, new QLabel(QStringLiteral("SMS")), &sms);
    EXPECT_TRUE(router.tabButton(UCRouter::SmsPage)->isEnabled());
    router.tabButton(UCRouter::SmsPage)->click();
    EXPECT_EQ(router.shownPage(), UCRouter::SmsPage);
    router.OpenService(UCRouter::FtpPage);
    EXPECT_EQ(router.shownPage(), UCRouter::SmsPage);
}

// The window's entry writes rows, Start runs the timer only on the services workstation, and
// the hosted routers take the rows on the pass.
TEST_P(UCRouterTest, StartTimerAndDispatch)
{
    UCRouter elsewhere(environment(services(true, true, false, QStringLiteral("KASA-1"))));
    Message_Router& entry = elsewhere;
    entry.Message_Routing(11, 5, 1, 2);
    entry.Start();
    EXPECT_FALSE(elsewhere.timer()->isActive());

    UCRouter router(environment(services(true, true, false)));
    Recording_Service web, sms;
    web.connected = false;
    router.Host_Router(UCRouter::WebPage, new QLabel, &web);
    router.Host_Router(UCRouter::SmsPage, new QLabel, &sms);
    EXPECT_FALSE(router.IsZestroConnected());
    router.Start();
    EXPECT_TRUE(router.timer()->isActive());
    EXPECT_EQ(router.timer()->interval(), 1000);
    EXPECT_EQ(web.started, 1);
    EXPECT_EQ(sms.started, 1);
    web.connected = true;
    EXPECT_TRUE(router.IsZestroConnected());
    for (int t = 0; t < 16; ++t)
        router.host().Tick();
    ASSERT_EQ(sms.events.size(), 1u);
    EXPECT_EQ(sms.events[0].Record, 5);
    EXPECT_TRUE(queue().empty());
}

TEST_P(UCRouterTest, WebStatusChangeReachesTheHost)
{
    UCRouter router(environment(services(true, false, false)));
    std::vector<long> handled;
    router.Set_Order_Changed_Handler([&](long order) { handled.push_back(order); });
    QSignalSpy spy(&router, &UCRouter::OrderStatusChanged);
    router.host().Web_Status_Changed(31, 1, 8);
    EXPECT_EQ(handled, std::vector<long>{31});
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0][0].toLongLong(), 31);
    EXPECT_TRUE(queue().empty());
}

// The order-services window: its first activation starts the host and hides it; later ones
// do not start it again.
TEST_P(UCRouterTest, ServicesWindowStartsTheHostOnce)
{
    auto* router = new UCRouter(environment(services(true, false, false)));
    Recording_Service web;
    router->Host_Router(UCRouter::WebPage, new QLabel, &web);
    FormOrderServices window(router);
    window.Set_Tray_Available_For_Tests(true);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("PRV/Tavlo - Sipariş Servisleri"));
    EXPECT_TRUE(window.flashTimer()->isActive());
    window.show();
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&window, &activate);
    QApplication::processEvents();
    EXPECT_EQ(web.started, 1);
    EXPECT_TRUE(router->timer()->isActive());
    EXPECT_FALSE(window.isVisible());
    window.show();
    QApplication::sendEvent(&window, &activate);
    QApplication::processEvents();
    EXPECT_EQ(web.started, 1);
}

// The services window hides the host's title band above its edge and nothing more: a page's
// top row stays in sight.
TEST_P(UCRouterTest, ServicesWindowKeepsThePagesTopRowInSight)
{
    auto* router = new UCRouter(environment(services(true, false, false)));
    auto* page = new QWidget;
    auto* rows = new QVBoxLayout(page);
    auto* top = new QLabel(QStringLiteral("E-Posta Adresi :"));
    rows->addWidget(top);
    rows->addStretch();
    router->Host_Router(UCRouter::MailPage, page);
    router->OpenService(UCRouter::MailPage);
    FormOrderServices window(router);
    window.resize(1092, 614);
    window.show();
    router->layout()->activate();
    page->layout()->activate();
    ASSERT_TRUE(top->isVisible());
    EXPECT_GE(top->mapTo(&window, QPoint(0, 0)).y(), 0);
    QLabel* title = nullptr;
    for (QLabel* l : router->findChildren<QLabel*>())
        if (l->text() == QStringLiteral("Otomasyon Servisleri"))
            title = l;
    ASSERT_NE(title, nullptr);
    EXPECT_LE(title->mapTo(&window, QPoint(0, title->height())).y(), 0);
    // The tab buttons stand below the edge too.
    EXPECT_GE(router->tabButton(UCRouter::WebPage)->mapTo(&window, QPoint(0, 0)).y(), 0);
}

// The log lists the newest line first and keeps a bounded number of lines; the tooltip is
// 64 characters.
TEST_P(UCRouterTest, ServicesLogAndTooltip)
{
    FormOrderServices window(new UCRouter(environment(services(false, false, false))));
    window.ShowMessage(QStringLiteral("Zestro"), QStringLiteral("bir"));
    window.ShowMessage(QStringLiteral("Zestro"), QStringLiteral("iki"));
    window.ShowMessage(QStringLiteral("SMS"), QStringLiteral("üç"));
    EXPECT_EQ(window.logText(), QStringLiteral("SMS : üç\r\nZestro : iki\r\nZestro : bir"));
    for (int i = 0; i < FormOrderServices::kLogLines + 20; ++i)
        window.ShowMessage(QStringLiteral("Zestro"), QString::number(i));
    const QStringList lines = window.logText().split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines.size(), FormOrderServices::kLogLines);
    EXPECT_EQ(lines.first(), QStringLiteral("Zestro : %1").arg(FormOrderServices::kLogLines + 19));

    EXPECT_EQ(window.Tooltip(), QStringLiteral("PRV/Tavlo - Sipariş Servisleri").leftJustified(64, QLatin1Char(' ')));
    window.setTooltip(QString(70, QLatin1Char('x')));
    EXPECT_EQ(window.Tooltip(), QString(64, QLatin1Char('x')));
}

// Only a double click on the tray icon shows or hides the window; its close box hides it; the
// window hides on the tenth tick once the mouse is above or left of it; the icon flashes.
TEST_P(UCRouterTest, ServicesWindowShowsAndHides)
{
    FormOrderServices window(new UCRouter(environment(services(false, false, false))));
    window.Set_Tray_Available_For_Tests(true);
    window.flashTimer()->stop(); // the test ticks
    QPoint cursor(5000, 5000);
    window.setCursorSource([&] { return cursor; });
    QSystemTrayIcon* tray = window.trayIcon();
    for (auto reason : {QSystemTrayIcon::Trigger, QSystemTrayIcon::Context, QSystemTrayIcon::MiddleClick})
        emit tray->activated(reason);
    EXPECT_FALSE(window.isVisible());
    emit tray->activated(QSystemTrayIcon::DoubleClick);
    EXPECT_TRUE(window.isVisible());
    window.close();
    EXPECT_FALSE(window.isVisible());
    emit tray->activated(QSystemTrayIcon::DoubleClick);
    ASSERT_TRUE(window.isVisible());

    window.Flash_Tick();
    const qint64 odd = tray->icon().cacheKey();
    window.Flash_Tick();
    EXPECT_NE(tray->icon().cacheKey(), odd);
    window.Flash_Tick();
    EXPECT_EQ(tray->icon().cacheKey(), odd);
    for (int t = 4; t <= 10; ++t)
        window.Flash_Tick();
    EXPECT_TRUE(window.isVisible()); // the mouse is inside (below and right of the corner)
    cursor = window.frameGeometry().topLeft() - QPoint(10, 10);
    for (int t = 0; t < 9; ++t)
        window.Flash_Tick();
    EXPECT_TRUE(window.isVisible());
    window.Flash_Tick();
    EXPECT_FALSE(window.isVisible());
}

// Without a notification area nothing could show the window again: it starts the host and
// stays, the mouse leaving it hides nothing, and its close box minimises it.
TEST_P(UCRouterTest, ServicesWindowWithoutATrayNeverHides)
{
    auto* router = new UCRouter(environment(services(true, false, false)));
    Recording_Service web;
    router->Host_Router(UCRouter::WebPage, new QLabel, &web);
    FormOrderServices window(router);
    window.Set_Tray_Available_For_Tests(false);
    window.flashTimer()->stop();
    QPoint cursor(-5000, -5000);
    window.setCursorSource([&] { return cursor; });
    window.show();
    QEvent activate(QEvent::WindowActivate);
    QApplication::sendEvent(&window, &activate);
    QApplication::processEvents();
    QApplication::processEvents();
    EXPECT_EQ(web.started, 1);
    EXPECT_TRUE(window.isVisible());
    for (int t = 0; t < 10; ++t)
        window.Flash_Tick();
    EXPECT_TRUE(window.isVisible());
    window.close();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isMinimized());
}

// The FTP page stores its settings on Start (an empty address too) and locks them while
// started; the password is never shown.
TEST_P(UCRouterTest, FtpPageStoresItsSettings)
{
    auto stored = [&](int number) {
        return db().scalar(QStringLiteral("SELECT PRF_Value FROM PREFERENCES WHERE PRF_Sequence = ?"), {number})
            .toString()
            .trimmed();
    };
    db().execute(QStringLiteral("DELETE FROM PREFERENCES WHERE PRF_Sequence BETWEEN 213 AND 216"));
    for (int number = 213; number <= 216; ++number)
        db().execute(QStringLiteral("INSERT INTO PREFERENCES (PRF_Sequence, PRF_Description, PRF_Value) VALUES (?, ?, ?)"),
                     {number, QStringLiteral("FTP"), QStringLiteral("eski")});
    UCRouterFTP page(&db(), {QStringLiteral("ftp.ornek.com"), QStringLiteral("ali"), QStringLiteral("gizli"), true});
    EXPECT_EQ(page.field(2)->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(page.autostartBox()->isHidden());
    EXPECT_TRUE(page.messagesPane()->isHidden());
    EXPECT_FALSE(page.stopButton()->isEnabled());

    page.field(0)->clear();
    page.field(2)->setText(QStringLiteral("yeni şifre"));
    page.startButton()->click();
    EXPECT_TRUE(page.Connected());
    EXPECT_EQ(stored(213), QString());
    EXPECT_EQ(stored(214), QStringLiteral("ali"));
    EXPECT_EQ(stored(215), QStringLiteral("yeni şifre"));
    EXPECT_EQ(stored(216), QStringLiteral("TRUE"));
    EXPECT_FALSE(page.messagesPane()->isHidden());
    EXPECT_EQ(page.listButton(0)->text(), QStringLiteral("Gönderim Listesi (0)"));
    EXPECT_FALSE(page.field(0)->isEnabled());
    EXPECT_FALSE(page.startButton()->isEnabled());

    page.stopButton()->click();
    EXPECT_FALSE(page.Connected());
    EXPECT_TRUE(page.messagesPane()->isHidden());
    EXPECT_TRUE(page.field(0)->isEnabled());
}

ORDOLIN_ENGINE_TESTS(UCRouterTest);

} // namespace
