#include "SalesFixture.h"

#include "Database.h"
#include "ModulePreferences.h"
#include "UCSMSDispatcher.h"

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

ORDOLIN_ENGINE_TESTS(SMSDispatcherWidgetTest);

} // namespace
