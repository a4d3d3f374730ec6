/*
 * Tests how order-status text messages are read from stored templates, addressed and sent, with a
 * lambda standing in for the gateway. The fixture fills the call and customer phone tables, builds
 * a dispatcher over its template array, records what is sent in one list and returns a preset
 * status. A test sets that status before sending, then checks the returned value, the enabled flag
 * and the recorded texts. A refusal switches a dispatcher off for later messages, so a test that
 * needs a working one again builds another.
 */
#include "SalesFixture.h"

#include "Database.h"
#include "ModuleKobiKom.h"
#include "SMSDispatchLogic.h"

#include <gtest/gtest.h>

namespace {

using Template = SMSDispatchLogic::Template;

TEST(SMSTemplates, ParsedAsStored)
{
    // The flag stands before the semicolon and the text after it, with trailing blanks dropped. A
    // bare "1" still enables the template, with empty text.
    const std::tuple<const char*, bool, const char*> cases[] = {
        {"1;Siparişiniz yola çıktı   ", true, "Siparişiniz yola çıktı"},
        {"0;Hazırlanıyor", false, "Hazırlanıyor"},
        {"1", true, ""},
        {"", false, ""},
    };
    for (const auto& [value, enabled, text] : cases) {
        const Template t = SMSDispatchLogic::Parse_Template(QString::fromUtf8(value));
        EXPECT_EQ(t.Enabled, enabled) << value;
        EXPECT_EQ(t.Text, QString::fromUtf8(text)) << value;
    }
    // The 300 characters after the separator are cut to 255.
    EXPECT_EQ(SMSDispatchLogic::Parse_Template(QStringLiteral("1;") + QString(300, QLatin1Char('x'))).Text.size(), 255);
}

class SMSDispatchTest : public SalesTest
{
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        // A skip in the base SetUp only leaves that function, so this one must return by itself.
        if (IsSkipped())
            return;
        templates[4] = {true, QStringLiteral("Siparişiniz yola çıktı")};
        templates[2] = {false, QStringLiteral("Hazırlanıyor")};
    }
    SMSDispatchLogic make(bool enabled = true)
    {
        // The lambda reads `answer` through `this` at each send, so a test may change it after
        // building the dispatcher, which must not outlive the fixture.
        return SMSDispatchLogic(enabled, QStringLiteral("kullanici"), QStringLiteral("sifre"), QStringLiteral("LOKANTA"),
                                templates, [this](const QString&, const QString&, const QString& to, const QString&,
                                                  const QString& text) {
                                    sent << to + QLatin1Char(' ') + text;
                                    return answer;
                                });
    }
    void callOf(qint32 order, const QString& number)
    {
        // Static, so numbering runs on from 101 across the tests of one process.
        static int seq = 0;
        db().execute(QStringLiteral("INSERT INTO CALLS (CAL_Sequence, CAL_Telekom_ID, CAL_Order_Sequence) VALUES (?, ?, ?)"),
                     {++seq + 100, number, order});
    }
    void phone(qint32 customer, int sub, const QString& number)
    {
        db().execute(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number) "
                                    "VALUES (?, ?, ?)"),
                     {customer, sub, number});
    }

    std::array<Template, SMSDispatchLogic::kStatuses> templates;
    QStringList sent;
    qint16 answer = 0;
};

TEST_P(SMSDispatchTest, NumberOfTheCallFirstThenTheCustomers)
{
    callOf(1, QStringLiteral("05321112233"));
    phone(7, 0, QStringLiteral("05559998877"));
    callOf(2, QStringLiteral("0212 555 66")); // blanks inside: 11 characters but not a number
    phone(8, 0, QStringLiteral("0212 555 6677"));
    phone(8, 1, QStringLiteral(" 02125556677 "));
    callOf(3, QStringLiteral("5321112233"));
    // Order 2 with customer 8 passes over the blank-filled first phone and takes the second,
    // trimmed. Order 3 has ten digits without the leading 0, and customer 9 has no phone, so the
    // result is empty. Order 4 has no call and falls back to customer 7.
    const std::tuple<qint32, qint32, const char*> cases[] = {
        {1, 7, "05321112233"}, {2, 7, "05559998877"}, {2, 8, "02125556677"}, {3, 9, ""}, {4, 7, "05559998877"}};
    for (const auto& [order, customer, number] : cases)
        EXPECT_EQ(SMSDispatchLogic::Find_Mobile_Number(db(), order, customer), QString::fromLatin1(number))
            << order << " " << customer;
}

TEST_P(SMSDispatchTest, SendsAndStopsAfterARefusal)
{
    callOf(1, QStringLiteral("05321112233"));
    SMSDispatchLogic off = make(false);
    off.addMessage(db(), 1, 0, 4, 0);
    EXPECT_TRUE(sent.isEmpty());
    SMSDispatchLogic d = make();
    // A disabled template and an order without a number send nothing.
    EXPECT_EQ(d.addMessage(db(), 1, 0, 2, 0), 0);
    EXPECT_EQ(d.addMessage(db(), 99, 0, 4, 0), 0);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(d.enabled());
    answer = -88; // an unreadable reply counts as sent
    d.addMessage(db(), 1, 0, 4, 0);
    EXPECT_TRUE(d.enabled());
    answer = 5;
    EXPECT_EQ(d.addMessage(db(), 1, 0, 4, 0), 5);
    EXPECT_FALSE(d.enabled());
    EXPECT_FALSE(d.refusal().isEmpty());
    d.addMessage(db(), 1, 0, 4, 0);
    // Two sends, for -88 and 5; the call after the refusal adds none. The number 05321112233 goes
    // out with a 9 in front.
    EXPECT_EQ(sent, (QStringList{QStringLiteral("<gsm>905321112233</gsm> Siparişiniz yola çıktı"),
                                 QStringLiteral("<gsm>905321112233</gsm> Siparişiniz yola çıktı")}));
}

// A gateway's status refuses with either sign: the sign no longer drops before the check.
TEST_P(SMSDispatchTest, ANegativeStatusRefusesAsItsSizeDoes)
{
    callOf(1, QStringLiteral("05321112233"));
    for (const qint16 status : {qint16(-5), qint16(5), qint16(199)}) {
        SMSDispatchLogic d = make();
        answer = status;
        EXPECT_EQ(d.addMessage(db(), 1, 0, 4, 0), status);
        EXPECT_FALSE(d.enabled()) << status;
        EXPECT_EQ(d.refusal(), ModuleKobiKom::SMS_Result_Text(status)) << status;
    }
}

ORDOLIN_ENGINE_TESTS(SMSDispatchTest);

} // namespace
