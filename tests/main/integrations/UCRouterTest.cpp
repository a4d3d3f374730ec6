#include "RouterFixture.h"
#include "FormOrderServices.h"
#include "MessagingFixture.h"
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
    const char* values[] = {"ftp.ornek.com", "ali", "gizli", "TRUE"};
    for (int number = 213; number <= 216; ++number)
        db().execute(QStringLiteral("INSERT INTO PREFERENCES (PRF_Sequence, PRF_Description, PRF_Value) VALUES (?, ?, ?)"),
                     {number, QStringLiteral("FTP"), QString::fromUtf8(values[number - 213])});
    UCRouterFTP page(&db(), {QStringLiteral("ftp.ornek.com"), QStringLiteral("ali"), QStringLiteral("gizli"), true});
    EXPECT_EQ(page.field(0)->text(), QStringLiteral("ftp.ornek.com"));
    EXPECT_TRUE(page.autostartBox()->isChecked());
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

// Two programs' FTP pages on one database: each Start, and the autostart box, writes only the
// rows changed on its page, so neither undoes what the other saved.
TEST_P(UCRouterTest, FtpPagesOfTwoProgramsLeaveEachOthersRows)
{
    Store_Preferences(db(), {{213, QStringLiteral("ftp.ornek.com")}, {214, QStringLiteral("ali")},
                             {215, QStringLiteral("gizli")}, {216, QStringLiteral("FALSE")}});
    const UCRouterFTP::Values startup{QStringLiteral("ftp.ornek.com"), QStringLiteral("ali"), QStringLiteral("gizli"), false};
    std::unique_ptr<Database> otherDb = testDb().openAnother();
    UCRouterFTP mine(&db(), startup);
    UCRouterFTP theirs(otherDb.get(), startup);
    QStringList told;
    for (UCRouterFTP* page : {&mine, &theirs})
        page->Tell = [&told](const QString& text) { told << text; };

    theirs.field(0)->setText(QStringLiteral("ftp.baska.com"));
    theirs.startButton()->click();
    theirs.autostartBox()->setChecked(true); // written at once
    mine.field(1)->setText(QStringLiteral("veli"));
    mine.startButton()->click();
    EXPECT_TRUE(mine.Connected());
    EXPECT_TRUE(theirs.Connected());
    const std::map<int, QString> stored = Stored_Preferences(db());
    EXPECT_EQ(stored.at(213), QStringLiteral("ftp.baska.com"));
    EXPECT_EQ(stored.at(214), QStringLiteral("veli"));
    EXPECT_EQ(stored.at(215), QStringLiteral("gizli"));
    EXPECT_EQ(stored.at(216), QStringLiteral("TRUE"));

    // A later change on the same page is compared with what it wrote itself.
    mine.stopButton()->click();
    mine.field(1)->setText(QStringLiteral("ayşe"));
    mine.startButton()->click();
    EXPECT_TRUE(mine.Connected());
    EXPECT_EQ(Stored_Preferences(db()).at(214), QStringLiteral("ayşe"));
    EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
}

// Rows stored in another form than the page shows (blanks, a lower-case flag) are not written
// by a Start or a box that changed nothing; a changed padded row is written, not refused; a
// row missing from the table stays missing.
TEST_P(UCRouterTest, FtpStartWritesOnlyChangedRows)
{
    Store_Preferences(db(), {{213, QStringLiteral("ftp.ornek.com   ")}, {214, QStringLiteral(" ali")},
                             {215, QStringLiteral("gizli\t")}, {216, QStringLiteral("true")}});
    const std::map<int, QString> before = Stored_Preferences(db());
    UCRouterFTP page(&db(), {});
    QStringList told;
    page.Tell = [&told](const QString& text) { told << text; };
    EXPECT_EQ(page.field(0)->text(), QStringLiteral("ftp.ornek.com"));
    EXPECT_EQ(page.field(1)->text(), QStringLiteral(" ali"));
    EXPECT_TRUE(page.autostartBox()->isChecked());
    page.startButton()->click();
    EXPECT_TRUE(page.Connected());
    EXPECT_EQ(Stored_Preferences(db()), before);
    page.stopButton()->click();
    // Each tick of the box is written at once.
    page.autostartBox()->setChecked(false);
    EXPECT_EQ(Stored_Preferences(db()).at(216), QStringLiteral("FALSE"));
    page.autostartBox()->setChecked(true);
    EXPECT_EQ(Stored_Preferences(db()).at(216), QStringLiteral("TRUE"));

    page.field(0)->setText(QStringLiteral("ftp.yeni.com"));
    page.startButton()->click();
    std::map<int, QString> after = Stored_Preferences(db());
    EXPECT_EQ(after.at(213), QStringLiteral("ftp.yeni.com"));
    EXPECT_EQ(after.at(214), QStringLiteral(" ali"));
    EXPECT_EQ(after.at(215), QStringLiteral("gizli\t"));

    db().execute(QStringLiteral("DELETE FROM PREFERENCES WHERE PRF_Sequence = 214"));
    UCRouterFTP without(&db(), {});
    without.field(1)->setText(QStringLiteral("veli"));
    without.startButton()->click();
    EXPECT_TRUE(without.Connected());
    EXPECT_EQ(Stored_Preferences(db()).count(214), 0u);
    EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
}

// A row the page changed that another program saved since the page read it refuses the whole
// Start by the setting's name: nothing written, the page stays stopped and shows what is
// stored, and no password is told. The change made again is saved. The very value saved
// elsewhere is no clash.
TEST_P(UCRouterTest, FtpClashIsRefusedByName)
{
    struct Case {
        const char* name;
        int field;
        const char* theirs;
        const char* mine;
        const char* refused; // nullptr: no clash
    };
    const Case cases[] = {
        {"address", 0, "ftp.baska.com", "ftp.benim.com", "Servis Adresi"},
        {"password", 2, "onların-şifresi", "benim-şifrem", "Servis Şifre"},
        {"same value", 0, "ftp.ortak.com", "ftp.ortak.com", nullptr},
    };
    std::unique_ptr<Database> otherDb = testDb().openAnother();
    for (const Case& c : cases) {
        Store_Preferences(db(), {{213, QStringLiteral("ftp.ornek.com")}, {214, QStringLiteral("ali")},
                                 {215, QStringLiteral("gizli")}, {216, QStringLiteral("FALSE")}});
        UCRouterFTP mine(&db(), {});
        UCRouterFTP theirs(otherDb.get(), {});
        QStringList told;
        mine.Tell = [&told](const QString& text) { told << text; };
        theirs.field(c.field)->setText(QString::fromUtf8(c.theirs));
        theirs.startButton()->click();
        ASSERT_TRUE(theirs.Connected()) << c.name;

        mine.field(c.field)->setText(QString::fromUtf8(c.mine));
        mine.field(1)->setText(QStringLiteral("veli"));
        mine.startButton()->click();
        if (!c.refused) {
            EXPECT_TRUE(mine.Connected()) << c.name;
            EXPECT_TRUE(told.isEmpty()) << c.name;
            EXPECT_EQ(Stored_Preferences(db()).at(214), QStringLiteral("veli")) << c.name;
            continue;
        }
        EXPECT_FALSE(mine.Connected()) << c.name;
        EXPECT_TRUE(mine.startButton()->isEnabled()) << c.name;
        ASSERT_EQ(told.size(), 1) << c.name;
        EXPECT_TRUE(Refusal_Naming(told[0], QString::fromUtf8(c.refused))) << told[0].toStdString();
        if (c.field == 2)
            for (const char* secret : {"gizli", c.theirs, c.mine})
                EXPECT_FALSE(told[0].contains(QString::fromUtf8(secret))) << c.name;
        std::map<int, QString> stored = Stored_Preferences(db());
        EXPECT_EQ(stored.at(213 + c.field), QString::fromUtf8(c.theirs)) << c.name;
        EXPECT_EQ(stored.at(214), QStringLiteral("ali")) << c.name << ": nothing of the save";
        EXPECT_EQ(mine.field(c.field)->text(), QString::fromUtf8(c.theirs)) << c.name;
        EXPECT_EQ(mine.field(1)->text(), QStringLiteral("ali")) << c.name;

        mine.field(c.field)->setText(QString::fromUtf8(c.mine));
        mine.startButton()->click();
        EXPECT_TRUE(mine.Connected()) << c.name;
        EXPECT_EQ(Stored_Preferences(db()).at(213 + c.field), QString::fromUtf8(c.mine)) << c.name;
        EXPECT_EQ(told.size(), 1) << c.name;
    }
}

ORDOLIN_ENGINE_TESTS(UCRouterTest);

} // namespace
