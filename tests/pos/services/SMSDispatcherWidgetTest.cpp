#include "SalesFixture.h"

#include "Database.h"
#include "ModulePreferences.h"
#include "ModuleKobiKom.h"
#include "StallLimit.h"
#include "TestSmsGateway.h"
#include "UCSMSDispatcher.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The status control over preferences as the point of sale reads them at start-up.
class SMSDispatcherWidgetTest : public SalesTest
{
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        if (IsSkipped())
            return;
        // The cache in ascending numbers, as loaded; status 4's template is 901 + 4.
        for (const auto& [number, value] : {std::pair{202, "gizli"}, std::pair{905, "1;Siparişiniz yola çıktı"}}) {
            ModulePreferences::Preference_Record r;
            r.PRF_Sequence = number;
            r.PRF_Value = QString::fromUtf8(value);
            ctx->Prefs.Preferences_Cache.push_back(r);
        }
        db().execute(QStringLiteral("INSERT INTO CALLS (CAL_Sequence, CAL_Telekom_ID, CAL_Order_Sequence) "
                                    "VALUES (1, '05321112233', 50)"));
    }
    SMSDispatchLogic::Sender recorder()
    {
        return [this](const QString&, const QString& password, const QString& to, const QString&, const QString& text) {
            sent << password + QLatin1Char(' ') + to + QLatin1Char(' ') + text;
            return answer;
        };
    }
    QStringList sent;
    qint16 answer = 0;
};

TEST_P(SMSDispatcherWidgetTest, HiddenAndSilentWhenOff)
{
    ctx->POS.SMS_Information_Enabled = false;
    UCSMSDispatcher d(*ctx, recorder());
    EXPECT_TRUE(d.isHidden());
    d.addMessage(50, 0, 4, 0);
    EXPECT_TRUE(sent.isEmpty());
}

TEST_P(SMSDispatcherWidgetTest, RefusalTurnsItOffWithItsReason)
{
    ctx->POS.SMS_Information_Enabled = true;
    UCSMSDispatcher d(*ctx, recorder());
    EXPECT_FALSE(d.isHidden());
    EXPECT_EQ(d.toolTip(), QStringLiteral("Bilgilendirme Mesajları"));
    d.addMessage(50, 0, 4, 2);
    answer = 5;
    d.addMessage(50, 0, 4, 2);
    d.addMessage(50, 0, 4, 2);
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent.front(), QStringLiteral("gizli <gsm>905321112233</gsm> Siparişiniz yola çıktı"));
    EXPECT_FALSE(d.logic().enabled());
    EXPECT_TRUE(d.toolTip().startsWith(QStringLiteral("Son Mesaj Gönderilemedi : ")));
}

// Against an SMS peer on this machine: the call's number goes out; a stalled peer times out
// while the program's timers go on, and its failure stops later messages.
TEST_P(SMSDispatcherWidgetTest, PeerReceivesAndAStallTimesOut)
{
    ctx->POS.SMS_Information_Enabled = true;
    TestSmsGateway peer;
    peer.reply = TestSmsGateway::Reply_With({"0"});
    // A minute while the peer answers, however busy the machine; once it stalls the limit runs
    // out as soon as the peer has the request.
    ModuleKobiKom::Gateway gateway{peer.url(), 60000, QString()};
    UCSMSDispatcher d(*ctx, [&gateway](const QString& user, const QString& password, const QString& to,
                                       const QString& from, const QString& text) {
        return ModuleKobiKom::Send_SMS(gateway, user, password, to, from, text, QStringLiteral("ORDER-SEND"));
    });
    d.addMessage(50, 0, 4, 0);
    ASSERT_EQ(peer.requests.size(), 1);
    EXPECT_TRUE(peer.requests[0].xml().contains(QStringLiteral("<gsm>905321112233</gsm>")));
    EXPECT_TRUE(peer.requests[0].xml().contains(QStringLiteral("Siparişiniz yola çıktı")));
    EXPECT_TRUE(d.logic().enabled());
    peer.stall = true;
    Stall_Limit limit;
    gateway.limitStarted = limit.started();
    peer.stalled = limit.runOut();
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    d.addMessage(50, 0, 4, 0);
    EXPECT_TRUE(fired);
    EXPECT_FALSE(d.logic().enabled());
    peer.stall = false;
    d.addMessage(50, 0, 4, 0);
    EXPECT_EQ(peer.requests.size(), 2);
}

// The till's own sender waits for the gateway without holding the till: a key typed while the
// gateway holds its answer is handled, and the answer, when it comes, is read as before.
TEST_P(SMSDispatcherWidgetTest, AStalledGatewayHoldsNoInput)
{
    ctx->POS.SMS_Information_Enabled = true;
    TestSmsGateway peer;
    peer.reply = TestSmsGateway::Reply_With({"0"});
    ModuleKobiKom::Gateway gateway{peer.url(), 60000, QString()};
    Stall_Limit limit;
    gateway.limitStarted = limit.started();
    UCSMSDispatcher d(*ctx, {}, nullptr, &gateway);

    d.addMessage(50, 0, 4, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.requests.size() == 1; }, 60000)) << "the gateway's first request";
    EXPECT_TRUE(peer.requests[0].xml().contains(QStringLiteral("<gsm>905321112233</gsm>")));
    EXPECT_TRUE(d.logic().enabled());

    peer.stall = true;
    bool held = false;
    peer.stalled = [&] { held = true; };
    QLineEdit field;
    field.show();
    d.addMessage(50, 0, 4, 0); // returns while the gateway holds its answer
    ASSERT_TRUE(QTest::qWaitFor([&] { return held; }, 60000)) << "the stalled request";
    QCoreApplication::postEvent(&field, new QKeyEvent(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return field.text() == QStringLiteral("7"); }, 60000)) << "the key";
    EXPECT_TRUE(d.logic().enabled()) << "no answer yet";

    // Unanswered within the limit: a failure, which stops later messages.
    limit.runOut()();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d.logic().enabled(); }, 60000)) << "the limit";
    EXPECT_TRUE(d.toolTip().startsWith(QStringLiteral("Son Mesaj Gönderilemedi : "))) << d.toolTip().toStdString();
    peer.stall = false;
    peer.stalled = {};
    d.addMessage(50, 0, 4, 0);
    QTest::qWait(0);
    EXPECT_EQ(peer.requests.size(), 2);
}

ORDOLIN_ENGINE_TESTS(SMSDispatcherWidgetTest);

} // namespace
