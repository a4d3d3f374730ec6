#include "FormOrderServices.h"
#include "MainWindowFixture.h"
#include "ModulePRVMain.h"
#include "UCRouter.h"
#include "UCRouterZestro.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

// Started as the order-services instance: the routers in their own window, without a login
// and without anything of the back office.
class OrderServicesMode : public MainWindowDb
{
protected:
    void SetUp() override
    {
        MainWindowDb::SetUp();
        if (IsSkipped())
            return;
        ctx.setRunMode(QStringLiteral("Relayon"));
        ctx.Operator_Sequence = 0;
        ctx.Module_Rights = ModuleRights::Load_Employee_Rights(*ctx.DB_Connection, 0, true);
        // No router reaches out to a server here.
        ctx.Decoded.Autostart_Mail_Router = false;
    }

    // The visible top-level windows that were not there before.
    static QWidgetList newWindows(const QWidgetList& before)
    {
        QWidgetList shown;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && !before.contains(w))
                shown << w;
        return shown;
    }
};

TEST_P(OrderServicesMode, OpensOnlyTheServicesWindowWithTheRoutersRunning)
{
    ASSERT_TRUE(ctx.Is_Order_Services_Mode());
    const QWidgetList before = QApplication::topLevelWidgets();
    const std::unique_ptr<QWidget> first = ModulePRVMain::Open_First_Window(ctx);
    auto* services = qobject_cast<FormOrderServices*>(first.get());
    ASSERT_NE(services, nullptr);
    // The hiding of a desktop with a notification area (the other kind has its own test).
    services->Set_Tray_Available_For_Tests(true);
    EXPECT_TRUE(services->isVisible());
    EXPECT_TRUE(services->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_EQ(newWindows(before), QWidgetList{services});

    // No main window anywhere, and nothing in this one but the services host: no menu, no
    // control outside the routers' pages, no tray menu.
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<QMainWindow*>(w), nullptr) << w->metaObject()->className();
    UCRouter* router = services->router();
    ASSERT_NE(router, nullptr);
    EXPECT_EQ(router->parentWidget(), services);
    EXPECT_TRUE(services->findChildren<QMenuBar*>().isEmpty());
    EXPECT_TRUE(services->findChildren<QMenu*>().isEmpty());
    EXPECT_EQ(services->trayIcon()->contextMenu(), nullptr);
    const auto buttons = services->findChildren<QAbstractButton*>();
    EXPECT_FALSE(buttons.isEmpty());
    for (QAbstractButton* b : buttons)
        EXPECT_TRUE(router->isAncestorOf(b)) << b->text().toStdString();

    // The first activation starts the routers on the services workstation and hides the window.
    // The platform's activation, then the hide the window queues on it: two turns of the loop.
    QApplication::processEvents();
    if (!router->host().Ticking()) {
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(services, &activate);
    }
    QApplication::processEvents();
    EXPECT_TRUE(router->host().Ticking());
    EXPECT_TRUE(router->timer()->isActive());
    EXPECT_FALSE(services->isVisible());

    // Shown again, every page of the host opens in place; none opens another window.
    services->show();
    for (int page = 0; page < UCRouter::PageCount; ++page) {
        router->tabButton(page)->click();
        QApplication::processEvents();
        EXPECT_EQ(router->shownPage(), page);
    }
    EXPECT_EQ(newWindows(before), QWidgetList{services});

    // The web router's notices go to the window's log, not to a health panel.
    auto* web = router->findChild<UCRouterZestro*>();
    ASSERT_NE(web, nullptr);
    web->logic().Show_Router_Message(1, QStringLiteral("Bağlantı kurulamadı"));
    EXPECT_EQ(services->logText(), QStringLiteral("Zestro : Bağlantı kurulamadı"));
}

} // namespace

ORDOLIN_ENGINE_TESTS(OrderServicesMode);
