// The delivery platform's panel offscreen, alone and on the call bar, against the SOAP peer.
#include "CallStripView.h"
#include "FormDialog.h"
#include "FormDineOut.h"
#include "OrderPrinting.h"
#include "PlatformAnswers.h"
#include "PlatformPeerService.h"
#include "SalesFixture.h"
#include "StallLimit.h"
#include "TavloShell.h"
#include "TouchMessageAnswer.h"
#include "UCButton.h"
#include "UCSMSDispatcher.h"
#include "UCYemekSepeti.h"
#include "FormSearchOrder.h"

#include <QFontMetrics>
#include <QLabel>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace ModuleYemekSepeti;

namespace {

// Runs `act`, which talks with the peer before it may show a touch message: the message is read
// and closed with "Tamam" whenever it comes. Its text, empty when none was shown.
QString Answer_Late_Message(const std::function<void()>& act)
{
    QString shown;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<FormDialog*>(QApplication::activeModalWidget());
        // The box that waits for the platform closes by itself.
        if (box && !box->button(2)->isHidden()) {
            shown = box->label()->text();
            QTest::mouseClick(box->button(2), Qt::LeftButton);
        }
    });
    closer.start();
    act();
    return shown;
}

// What the bar asked the printing code to print.
class RecordingPrinting : public OrderPrinting
{
public:
    std::shared_ptr<const Prepared_Work_Orders> Prepare_Work_Orders(qint32, bool) override { return {}; }
    void Print_Work_Orders(qint32 order, bool, bool, const Prepared_Work_Orders*) override
    {
        calls << QStringLiteral("work %1").arg(order);
    }
    void Print_Order_Fiche(qint32 order) override { calls << QStringLiteral("fiche %1").arg(order); }
    void Preview_Order_Fiche(qint32) override {}
    void Print_Item_Labels(qint32 order) override { calls << QStringLiteral("labels %1").arg(order); }
    QStringList calls;
};

} // namespace

class PlatformPanelWidgetTest : public SalesTest
{
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        if (IsSkipped())
            return;
        item({.sequence = 501, .code = QStringLiteral("L1"), .price1 = 12, .vat = 8});
        db().execute(QStringLiteral("INSERT INTO CROSSREFS (CRF_Token_Type, CRF_External_Code, CRF_Internal_Sequence, "
                                    "CRF_Internal_SubSequence) VALUES (1, 'P1', 501, 0)"));
        peer.products = {{"P1", "Lahmacun", "A", "10", ""}};
        peer.paymentTypes = {{"6", "Kredi", "K", ""}};
        // The bar's panel reads where and as whom from the program's settings and preferences.
        const Service s = Peer_Service(peer);
        ctx->Settings = SettingsStore(icons.filePath(QStringLiteral("settings.ini")));
        ctx->Settings.setValue(ctx->settingsGroup(), QLatin1String(kEndpointSetting), s.endpoint);
        ctx->Settings.setValue(ctx->settingsGroup(), QLatin1String(kNamespaceSetting), s.serviceNamespace);
        ctx->POS.YS_User_Name = s.userName;
        ctx->POS.YS_Password = s.password;
        ctx->Fast_Sale_Customer = 900;
        db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Record_Type, CST_Subscriber_Code, CST_Name) "
                                    "VALUES (900, 2, 'K900', 'HIZLI SATIŞ')"));
    }
    void TearDown() override
    {
        delete bar;
        shell.reset();
        SalesTest::TearDown();
    }
    void openBar(bool platform)
    {
        ctx->POS.Delivery_Platform_Enabled = platform;
        shell.emplace(*ctx);
        bar = new FormDineOut(*shell);
    }
    QString order(const QString& id)
    {
        return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><orders><order ID=\"%1\" MESSAGEID=\"m-%1\">"
                              "<product ID=\"P1\" NAME=\"Lahmacun\" PRICE=\"10\" QUANTITY=\"1\" ORDERINDEX=\"1\"/>"
                              "</order></orders>")
            .arg(id);
    }
    int status(const QString& id)
    {
        return db().scalar(QStringLiteral("SELECT ORH_Status FROM ORDERS_H WHERE ORH_ysOrderId = ?"), {id}).toInt();
    }

    SoapPeer peer;
    std::optional<TavloShell> shell;
    FormDineOut* bar = nullptr;
};

TEST_P(PlatformPanelWidgetTest, IconFollowsTheLinkAndTheRestaurantState)
{
    QStringList messages;
    UCYemekSepeti panel(*ctx, {[&](const QString&, const QString& text) { messages << text; }, {}},
                        std::make_unique<Client>(Peer_Service(peer)));
    EXPECT_EQ(panel.shownIcon(), QStringLiteral("aPoor.png"));
    EXPECT_FALSE(panel.queryTimer().isActive());
    panel.StartThis();
    PlatformAnswers::settle(panel.logic());
    EXPECT_TRUE(messages.isEmpty());
    EXPECT_TRUE(panel.queryTimer().isActive());
    EXPECT_TRUE(panel.watchdogTimer().isActive());
    EXPECT_EQ(panel.shownIcon(), QStringLiteral("aGood.png"));
    // From here the test ticks by hand: a real tick on a slow machine would poll the peer.
    panel.queryTimer().stop();
    panel.watchdogTimer().stop();

    // The logo opens the state panel with the buttons the state allows, once the platform
    // answered.
    panel.logoClicked();
    EXPECT_TRUE(panel.asking());
    PlatformAnswers::settle(panel.logic());
    EXPECT_FALSE(panel.asking());
    EXPECT_FALSE(panel.statePanel()->isHidden());
    EXPECT_FALSE(panel.stateButton(0)->isEnabled());
    EXPECT_TRUE(panel.stateButton(2)->isEnabled());
    panel.stateButtonTouched(2);
    EXPECT_TRUE(panel.statePanel()->isHidden());
    PlatformAnswers::settle(panel.logic());
    EXPECT_TRUE(panel.Connected());
    EXPECT_EQ(panel.shownIcon(), QStringLiteral("Attention.png"));

    // Down: the bad icon blinks.
    for (int i = 0; i <= PlatformPanelLogic::kWatchdogTicks; ++i)
        panel.logic().Watchdog_Tick();
    EXPECT_FALSE(panel.Connected());
    QStringList blink;
    for (int i = 0; i < 2; ++i) {
        panel.Draw_Status_Icon();
        blink << panel.shownIcon();
    }
    blink.sort();
    EXPECT_EQ(blink, (QStringList{QString(), QStringLiteral("aBad.png")}));
    panel.logoClicked();
    EXPECT_TRUE(panel.statePanel()->isHidden());
}

TEST_P(PlatformPanelWidgetTest, AFailedStartTellsWhy)
{
    peer.answers[QStringLiteral("GetMenu")] = SoapPeer::Answer::Fault500;
    QStringList messages;
    auto client = std::make_unique<Client>(Peer_Service(peer));
    client->service().webDomain = QStringLiteral("platform.test");
    UCYemekSepeti panel(*ctx, {[&](const QString&, const QString& text) { messages << text; }, {}}, std::move(client));
    panel.StartThis();
    PlatformAnswers::settle(panel.logic());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0], QStringLiteral("platform.test bağlantı problemi. Lütfen internet bağlantınızı ve servis "
                                          "ayarlarınızı kontrol ediniz.\r\nYemek Sepeti entagrasyonu başlatılamadı."));
    EXPECT_FALSE(panel.queryTimer().isActive());
}

TEST_P(PlatformPanelWidgetTest, TheBarHostsThePanelOnlyWhenTheIntegrationIsOn)
{
    openBar(false);
    EXPECT_EQ(bar->platformPanel(), nullptr);
    delete bar;
    bar = nullptr;
    shell.reset();

    openBar(true);
    ASSERT_NE(bar->platformPanel(), nullptr);
    QStringList sounds;
    bar->Set_Sound_Player([&](const QString& file) { sounds << file; });
    bar->platformPanel()->StartThis();
    auto* panel = static_cast<UCYemekSepeti*>(bar->platformPanel());
    PlatformAnswers::settle(panel->logic());
    ASSERT_TRUE(bar->platformPanel()->Connected());
    // The test ticks by hand; a real tick during a modal message would poll the peer.
    ASSERT_TRUE(panel->queryTimer().isActive());
    panel->queryTimer().stop();
    panel->watchdogTimer().stop();
    peer.queue = {{QStringLiteral("m-o-1"), order(QStringLiteral("o-1"))}};
    panel->logoDoubleClicked();
    PlatformAnswers::settle(panel->logic());
    EXPECT_EQ(status(QStringLiteral("o-1")), 1);
    ASSERT_EQ(sounds.size(), 1);
    EXPECT_TRUE(sounds[0].endsWith(QStringLiteral("ys-alert.wav")));
    // The new order is on the bar: confirming it tells the platform first.
    ASSERT_FALSE(bar->recentCalls().Recent_Calls.empty());
    bar->Select_Call(0);
    ASSERT_FALSE(bar->actionButton(9)->isHidden());
    peer.requests.clear();
    RecordingPrinting printing;
    ctx->Order_Printing = &printing;
    ctx->POS.AutoPrint_Dine_Out = true;
    ctx->POS.Work_Order_Printing_Style = 1;
    const qint32 first = db().scalar(QStringLiteral("SELECT ORH_Sequence FROM ORDERS_H WHERE ORH_ysOrderId = 'o-1'")).toInt();
    bar->Confirm_Platform_Order();
    ctx->Order_Printing = nullptr;
    EXPECT_EQ(printing.calls, (QStringList{QStringLiteral("fiche %1").arg(first), QStringLiteral("labels %1").arg(first),
                                               QStringLiteral("work %1").arg(first)}));
    ASSERT_EQ(peer.requests.size(), 1);
    EXPECT_EQ(peer.requests[0].params.value(QStringLiteral("orderState")), QStringLiteral("Accepted"));
    EXPECT_EQ(status(QStringLiteral("o-1")), 2);
    EXPECT_TRUE(bar->actionButton(9)->isHidden());

    // Refused by the platform: the order stays and a message says so.
    peer.queue = {{QStringLiteral("m-o-2"), order(QStringLiteral("o-2"))}};
    panel->logoDoubleClicked();
    PlatformAnswers::settle(panel->logic());
    bar->Select_Call(0);
    ASSERT_EQ(bar->recentCalls().Recent_Calls.at(0).orderSequence,
              db().scalar(QStringLiteral("SELECT ORH_Sequence FROM ORDERS_H WHERE ORH_ysOrderId = 'o-2'")).toInt());
    peer.answers[QStringLiteral("UpdateOrder")] = SoapPeer::Answer::Fault500;
    const QString told = Answer_Late_Message([&] { bar->Confirm_Platform_Order(); });
    EXPECT_TRUE(told.contains(QStringLiteral("Sipariş Onayı başarısız oldu.")));
    EXPECT_EQ(status(QStringLiteral("o-2")), 1);

    // "İptal" in the wait box: no answer came, and the till says the platform may have taken it.
    peer.answers[QStringLiteral("UpdateOrder")] = SoapPeer::Answer::Stall;
    bool held = false;
    peer.stalled = [&] { held = true; };
    auto* platform = static_cast<UCYemekSepeti*>(bar->platformPanel());
    QTimer canceller;
    canceller.setInterval(10);
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        FormDialog* box = platform->waitBox();
        if (held && box && box->isVisible())
            QTest::mouseClick(box->button(3), Qt::LeftButton);
    });
    canceller.start();
    const QString unanswered = Answer_Late_Message([&] { bar->Confirm_Platform_Order(); });
    canceller.stop();
    EXPECT_TRUE(held);
    EXPECT_EQ(unanswered, QString::fromUtf8(CallBarLogic::kConfirmUnanswered));
    EXPECT_FALSE(unanswered.contains(QStringLiteral("başarısız")));
    EXPECT_EQ(status(QStringLiteral("o-2")), 1);
    EXPECT_TRUE(platform->logic().Status_To_Recheck());
    peer.stalled = {};

    // While the link is down nothing is confirmed.
    for (int i = 0; i <= PlatformPanelLogic::kWatchdogTicks; ++i)
        static_cast<UCYemekSepeti*>(bar->platformPanel())->logic().Watchdog_Tick();
    peer.answers.clear();
    peer.requests.clear();
    Answer_Late_Message([&] { bar->Confirm_Platform_Order(); });
    EXPECT_TRUE(peer.requests.isEmpty());
    EXPECT_EQ(status(QStringLiteral("o-2")), 1);
}

// A platform that holds its answer holds no window: while the pass waits for the peer, a click
// posted to the call bar is handled, and once the limit runs out nothing was taken.
TEST_P(PlatformPanelWidgetTest, TheTillTakesInputWhileThePlatformStalls)
{
    openBar(true);
    auto* panel = static_cast<UCYemekSepeti*>(bar->platformPanel());
    ASSERT_NE(panel, nullptr);
    panel->StartThis();
    PlatformAnswers::settle(panel->logic());
    ASSERT_TRUE(panel->Connected());
    panel->queryTimer().stop();
    panel->watchdogTimer().stop();
    bar->show();

    peer.answers[QStringLiteral("GetMessageV2")] = SoapPeer::Answer::Stall;
    peer.queue = {{QStringLiteral("m-o-1"), order(QStringLiteral("o-1"))}};
    bool held = false;
    peer.stalled = [&] { held = true; };
    panel->logoDoubleClicked(); // the pass starts and returns at once
    ASSERT_TRUE(PlatformAnswers::waitFor([&] { return held; }, "the stalled poll"));
    ASSERT_TRUE(panel->logic().Waiting());

    // A click through the event queue, as a person's would come.
    UCButton* search = bar->searchButton();
    const QPointF at = QRectF(search->rect()).center();
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(search, new QMouseEvent(type, at, search->mapToGlobal(at), Qt::LeftButton,
                                                            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                            Qt::NoModifier));
    ASSERT_TRUE(PlatformAnswers::waitFor([&] { return bar->searchWindow() && bar->searchWindow()->isVisible(); },
                                         "the click on the search button"));
    // A key typed meanwhile reaches the window that has the focus.
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    bool keyHandled = false;
    struct KeySpy : QObject {
        bool* seen;
        explicit KeySpy(bool* s) : seen(s) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::KeyPress)
                *seen = true;
            return false;
        }
    } spy(&keyHandled);
    focused->installEventFilter(&spy);
    QCoreApplication::postEvent(focused, new QKeyEvent(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5")));
    ASSERT_TRUE(PlatformAnswers::waitFor([&] { return keyHandled; }, "the key"));
    focused->removeEventFilter(&spy);
    EXPECT_TRUE(panel->logic().Waiting()) << "the platform still holds its answer";
    EXPECT_TRUE(panel->logic().Passing());

    // Given up as at the limit: nothing stored, nothing acknowledged, the pass over.
    panel->client().Cancel();
    PlatformAnswers::settle(panel->logic());
    EXPECT_EQ(status(QStringLiteral("o-1")), 0);
    EXPECT_EQ(peer.queue.size(), 1);
    bar->searchWindow()->close();
    peer.stalled = {};
}

// A status the cashier waits for shows a box that says so; "İptal" ends the wait at once with
// no answer (the platform may have taken it), and the next poll sends it again: taken, the
// confirmation marks the order confirmed.
TEST_P(PlatformPanelWidgetTest, AStatusChangeWaitsVisiblyAndCanBeCancelled)
{
    QStringList messages;
    UCYemekSepeti panel(*ctx, {[&](const QString&, const QString& text) { messages << text; }, {}},
                        std::make_unique<Client>(Peer_Service(peer)));
    panel.StartThis();
    PlatformAnswers::settle(panel.logic());
    ASSERT_TRUE(panel.Connected());
    panel.queryTimer().stop();
    panel.watchdogTimer().stop();

    peer.answers[QStringLiteral("UpdateOrder")] = SoapPeer::Answer::Stall;
    bool held = false;
    peer.stalled = [&] { held = true; };
    QString shown;
    QTimer canceller;
    canceller.setInterval(10);
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        FormDialog* box = panel.waitBox();
        if (!held || !box || !box->isVisible())
            return;
        shown = box->label()->text();
        QTest::mouseClick(box->button(3), Qt::LeftButton);
    });
    canceller.start();
    db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Status, ORH_ysOrderId) VALUES (?, ?, ?)"),
                 {9001, 1, QStringLiteral("o-9")});
    EXPECT_EQ(panel.UpdateOrderStatus(QStringLiteral("o-9"), 2), PlatformPanel::kNoAnswer);
    canceller.stop();
    EXPECT_TRUE(held);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Yemek Sepeti yanıtı bekleniyor"))) << shown.toStdString();
    EXPECT_FALSE(panel.logic().Waiting());
    EXPECT_EQ(panel.waitBox(), nullptr);
    EXPECT_TRUE(panel.logic().Status_To_Recheck());
    EXPECT_EQ(status(QStringLiteral("o-9")), 1);

    // The next poll sends it again; the platform takes it now.
    peer.answers.clear();
    peer.stalled = {};
    PlatformAnswers::pass(panel.logic());
    EXPECT_FALSE(panel.logic().Status_To_Recheck());
    EXPECT_EQ(status(QStringLiteral("o-9")), 2);

    // Answered, the box closes by itself and the result is the platform's.
    EXPECT_EQ(panel.UpdateOrderStatus(QStringLiteral("o-1"), 2), kSuccess);
    EXPECT_TRUE(messages.isEmpty());
}

// The order messages' status and the platform's panel stand in the bar's button row: the docked
// bar keeps its whole strip of cards below them, and the panel's state buttons open over it.
TEST_P(PlatformPanelWidgetTest, StatusControlsLeaveTheCardsInTheDockedBar)
{
    ctx->POS.SMS_Information_Enabled = true;
    openBar(true);
    auto* panel = static_cast<UCYemekSepeti*>(bar->platformPanel());
    ASSERT_NE(panel, nullptr);
    const QDateTime now = QDateTime::currentDateTime();
    db().execute(QStringLiteral("INSERT INTO CALLS (CAL_Sequence, CAL_Valid_Date, CAL_Hour, CAL_Minute, CAL_Telekom_ID, "
                                "CAL_Order_Sequence, CAL_Caller_Customer, CAL_Call_Type, CAL_New_Added) "
                                "VALUES (11, ?, ?, ?, '05321112233', 0, 0, 0, ?)"),
                 {db().dialect().bindDate(now.date()), now.time().hour(), now.time().minute(), SqlDialect::bindBool(false)});
    bar->show();
    panel->queryTimer().stop();
    panel->watchdogTimer().stop();
    bar->Flush_Call_List();
    bar->layout()->activate();

    const QRect strip = bar->strip()->geometry();
    ASSERT_FALSE(bar->strip()->isHidden());
    EXPECT_EQ(strip.height(), CallStripView::kFrameHeight);
    EXPECT_TRUE(bar->rect().contains(strip)) << strip.y() << "+" << strip.height() << " in " << bar->height();
    const QRect newCall = bar->newCallButton()->geometry();
    for (QWidget* w : {static_cast<QWidget*>(bar->smsDispatcher()), static_cast<QWidget*>(panel)}) {
        EXPECT_TRUE(w->isVisible());
        EXPECT_LT(w->geometry().bottom(), strip.top());
        EXPECT_GE(w->geometry().top(), newCall.top());
        EXPECT_LE(w->geometry().bottom(), newCall.bottom());
        EXPECT_FALSE(w->geometry().intersects(newCall));
    }
    EXPECT_FALSE(bar->smsDispatcher()->geometry().intersects(panel->geometry()));
}

ORDOLIN_ENGINE_TESTS(PlatformPanelWidgetTest);

// A refusal that names a 65-character platform id wraps inside the box: no piece of it is wider
// than the box's text, so the reason after the id shows; the text is otherwise the same.
TEST(PlatformRefusalBox, ALongIdWrapsInsideTheBox)
{
    const QString id = QString(65, u'7');
    const QString reason = QStringLiteral("Yemek Sepeti siparişi alınamadı (YS Order Id : %1, mesaj m-1): Sipariş reddedildi: "
                                          "YS Order Id 64 karakterden uzun : %2")
                               .arg(id, id.left(64));
    const QString shown = UCYemekSepeti::Wrappable_Text(reason);
    EXPECT_EQ(QString(shown).remove(QChar(0x200B)), reason);
    EXPECT_EQ(UCYemekSepeti::Wrappable_Text(QStringLiteral("kısa metin")), QStringLiteral("kısa metin"));
    FormDialog box{QString()};
    box.Set_Parameters(QStringLiteral("Cancel.png"), shown, 4);
    const QLabel* label = box.label();
    const QFontMetrics metrics(label->font());
    EXPECT_GT(metrics.horizontalAdvance(id), label->width()) << "the id alone is wider than the box";
    for (const QString& word : shown.split(QRegularExpression(QStringLiteral("[\\s\\x{200B}]")), Qt::SkipEmptyParts))
        EXPECT_LE(metrics.horizontalAdvance(word), label->width()) << word.toStdString();
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
}
