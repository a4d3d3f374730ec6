// The web router's page offscreen: what a person sees after Start, and the router on the
// services host where mass dispatch holds, restarts and follows it.

#include "UCRouter.h"
#include "UCRouterZestro.h"
#include "ZestroRouterFixture.h"

#include <QLabel>
#include <QTcpSocket>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>
#include <utility>

namespace {

class UCRouterZestroTest : public ZestroRouterFixture
{
protected:
    RouterHost::Environment hostEnvironment()
    {
        RouterHost::Environment e;
        e.Db = &db();
        e.Switches.Web_Enabled = true;
        e.Switches.Terminal_ID = QStringLiteral("SRV");
        e.Switches.Services_Terminal_ID = QStringLiteral("SRV");
        e.Now = [this] { return now; };
        e.Start_Program = [](const QString&, const QStringList&) { return true; };
        return e;
    }
};

// On a narrow page the login boxes keep room for a dozen letters inside the band, which grows
// with its rows, and the service's address wraps whole rather than being cut.
TEST_P(UCRouterZestroTest, ANarrowPageKeepsTheLoginBoxesAndTheAddressWhole)
{
    UCRouterZestro page(environment(), login(QStringLiteral("yanlış")), false);
    page.resize(560, 420);
    page.show();
    QCoreApplication::processEvents();
    const QWidget* band = page.findChild<QWidget*>(QStringLiteral("band"));
    ASSERT_TRUE(band);
    for (const QLineEdit* box : band->findChildren<QLineEdit*>()) {
        EXPECT_GE(box->width(), box->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 12);
        EXPECT_TRUE(band->rect().contains(box->geometry())) << box->text().toStdString();
    }
    const QLabel* address = nullptr;
    for (const QLabel* l : band->findChildren<QLabel*>())
        if (l->text().startsWith(QStringLiteral("Zestro Yönetim Aracı : ")))
            address = l;
    ASSERT_TRUE(address);
    EXPECT_GE(address->height(), address->heightForWidth(address->width()));
    EXPECT_TRUE(band->rect().contains(address->geometry()));
}

TEST_P(UCRouterZestroTest, ARefusedLoginLeavesStartEnabled)
{
    UCRouterZestro page(environment(), login(QStringLiteral("yanlış")), false);
    page.show();
    EXPECT_TRUE(page.startButton()->isEnabled());
    EXPECT_FALSE(page.stopButton()->isEnabled());
    EXPECT_FALSE(page.messagesPane()->isVisible());
    EXPECT_EQ(page.passwordBox()->echoMode(), QLineEdit::Password);
    page.startButton()->click();
    EXPECT_FALSE(page.Connected());
    EXPECT_TRUE(page.startButton()->isEnabled());
    EXPECT_FALSE(page.stopButton()->isEnabled());
    EXPECT_FALSE(page.messagesPane()->isVisible());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].second.startsWith(QStringLiteral("Zestro Login Hatası : ")));

    // The typed password is the one sent.
    page.passwordBox()->setText(QStringLiteral("gizli"));
    page.startButton()->click();
    EXPECT_TRUE(page.Connected());
    EXPECT_FALSE(page.startButton()->isEnabled());
    EXPECT_TRUE(page.stopButton()->isEnabled());
    EXPECT_TRUE(page.messagesPane()->isVisible());
    EXPECT_EQ(page.tab(0)->height(), 25);
    EXPECT_EQ(page.sentGrid()->columnCount(), 6);
    EXPECT_EQ(page.sentGrid()->horizontalHeaderItem(5)->text(), QStringLiteral("Mesaj"));

    page.logic().Set_Error_List(QStringLiteral("E.1201-Sipariş Kaydı Mevcut Değil."));
    EXPECT_EQ(page.tab(2)->text(), QStringLiteral("Hata Günlüğü (1)"));
    EXPECT_EQ(page.errorGrid()->rowCount(), 1);
    page.tab(2)->click();
    EXPECT_TRUE(page.errorGrid()->isVisible());

    page.stopButton()->click();
    EXPECT_TRUE(page.startButton()->isEnabled());
    EXPECT_FALSE(page.messagesPane()->isVisible());
}

// A service away at the start: the page stays stopped while the login is tried again, Start can
// try at once and Stop ends the tries.
TEST_P(UCRouterZestroTest, AServiceAwayAtStartIsTriedAgainUntilStopped)
{
    UCRouterZestro page(environment(), login(), false);
    page.show();
    peer.status = 503;
    page.startButton()->click();
    EXPECT_FALSE(page.Connected());
    EXPECT_TRUE(page.logic().Retrying_Login());
    EXPECT_EQ(page.Slowness(), QStringLiteral("Bağlanamadı; yeniden denenecek"));
    EXPECT_TRUE(page.startButton()->isEnabled());
    EXPECT_TRUE(page.stopButton()->isEnabled());
    page.stopButton()->click();
    EXPECT_FALSE(page.logic().Retrying_Login());
    EXPECT_FALSE(page.stopButton()->isEnabled());
    EXPECT_TRUE(page.Slowness().isEmpty());
}

// Mass dispatch on the services host: hold, queue immediate events, follow, restart.
TEST_P(UCRouterZestroTest, MassDispatchSeesStatesOneTwoAndNine)
{
    UCRouter router(hostEnvironment());
    auto* page = new UCRouterZestro(environment(), login(), true);
    router.Host_Router(UCRouter::WebPage, page, page);
    Message_Router& entry = router;
    EXPECT_FALSE(entry.IsZestroConnected());
    page->AutoStart();
    EXPECT_TRUE(entry.IsZestroConnected());

    order(1);
    order(2);
    line(2, 1, 11);
    peer.replies[QStringLiteral("ORDDTL")] = ":DETAIL:ERROR:yok";
    std::vector<int> states;
    entry.Pause_Sonexa();
    EXPECT_FALSE(page->logic().timer().isActive());
    page->Route_Message(Queue_Event{4, 1, 0, 0, true});
    page->Route_Message(Queue_Event{4, 2, 0, 0, true});
    entry.SetCallBack_Sonexa([&](int state) { states.push_back(state); });
    entry.Restart_Sonexa();
    EXPECT_TRUE(page->logic().timer().isActive());
    for (int i = 0; i < 3; ++i)
        page->logic().Tick();
    EXPECT_EQ(states, (std::vector<int>{1, 2, 9}));
}

ORDOLIN_ENGINE_TESTS(UCRouterZestroTest);

} // namespace

// While the service holds its answer, keys typed into a window are handled. The keys come the
// way a person's do, through the window system's queue (a loop that excludes user input leaves
// them there), once the request has reached the peer; the peer answers only once the field shows
// a key, so the exchange ends with that answer well before its minute runs out, and only because
// the key was handled during the wait.
TEST(ZestroTransportInput, AWaitForTheServiceHoldsNoInput)
{
    TestZestroPeer peer;
    peer.stall = true;
    ZestroTransport transport({});
    peer.Serve(transport);
    QLineEdit field;
    field.show();
    field.activateWindow();
    field.setFocus();
    ASSERT_NE(field.windowHandle(), nullptr);
    bool typedDuringTheWait = false;
    QObject::connect(&field, &QLineEdit::textChanged, &peer, [&] {
        if (!transport.waiting())
            return;
        typedDuringTheWait = true;
        const QByteArray body = ":ORDER:SUCCESS:";
        for (QTcpSocket* socket : peer.findChildren<QTcpSocket*>())
            socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " + QByteArray::number(body.size())
                          + "\r\n\r\n" + body);
    });
    QTimer typist;
    QObject::connect(&typist, &QTimer::timeout, &field, [&] {
        if (peer.exchanges.isEmpty())
            return;
        typist.stop();
        for (const auto& [key, text] : {std::pair{Qt::Key_4, "4"}, std::pair{Qt::Key_2, "2"}})
            QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
                field.windowHandle(), QEvent::KeyPress, key, Qt::NoModifier, QString::fromLatin1(text));
    });
    typist.start(0);
    const QString reply = transport.SendTheData(QStringLiteral("ORDUPT$${sx_orh_sequence=1}"));
    EXPECT_TRUE(typedDuringTheWait);
    EXPECT_EQ(reply, QStringLiteral(":ORDER:SUCCESS:"));
    EXPECT_EQ(field.text().left(1), QStringLiteral("4"));
    EXPECT_FALSE(transport.slow());
    EXPECT_FALSE(transport.waiting());
    QCoreApplication::processEvents();
    EXPECT_EQ(field.text(), QStringLiteral("42"));
}

// A send asked for from an event handled during a wait is refused at once, as unanswered, and
// the waiting one still gets its answer.
TEST(ZestroTransportInput, ASecondSendDuringAWaitIsRefused)
{
    TestZestroPeer peer;
    peer.delayMs = 200;
    peer.replies[QStringLiteral("ORDUPT")] = ":ORDER:SUCCESS:";
    ZestroTransport transport({});
    peer.Serve(transport);
    QString nested = QStringLiteral("not asked");
    quint64 unansweredThen = 0;
    QTimer::singleShot(0, &peer, [&] {
        nested = transport.SendTheData(QStringLiteral("ORDUPT$${sx_orh_sequence=2}"));
        unansweredThen = transport.unanswered();
    });
    EXPECT_EQ(transport.SendTheData(QStringLiteral("ORDUPT$${sx_orh_sequence=1}")), QStringLiteral(":ORDER:SUCCESS:"));
    EXPECT_TRUE(nested.isEmpty());
    EXPECT_EQ(unansweredThen, 1u);
    EXPECT_EQ(peer.exchanges.size(), 1);
}
