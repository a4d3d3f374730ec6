/*
 * Exercises the path of a text message: typed numbers and texts become an escaped XML form post,
 * and the gateway's answer becomes one signed result code with a readable text. The plain tests
 * call the builders, the parser and the settings reader directly. The SmsSend tests run Send_SMS
 * over HTTP against a test peer: they set the peer's reply, status or stall first, send, then
 * inspect the result, the requests the peer received and the send log. GoogleTest builds a new
 * fixture for each such test, so peer and log folder are not shared between them.
 */
#include "FileModes.h"
#include "InfoMessagesLogic.h"
#include "ModuleKobiKom.h"
#include "SendMessageLogic.h"
#include "SettingsStore.h"
#include "StallLimit.h"
#include "TestSmsGateway.h"

#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include "MessagingFixture.h"

#include <gtest/gtest.h>

using namespace ModuleKobiKom;

namespace {

struct Reply_Case {
    const char* name;
    QByteArray reply;
    qint16 expected;
};

// The list order is the recipients' order in the reply, which matters because parsing stops at the
// first failure. Statuses are strings so that unreadable ones such as "tamam" can be given too.
QByteArray statuses(std::initializer_list<const char*> list)
{
    QList<QByteArray> s;
    for (const char* x : list)
        s.append(x);
    return TestSmsGateway::Reply_With(s);
}

class SmsSend : public testing::Test
{
protected:
    // Removed with its content when the fixture is destroyed, so the send log lasts for one test.
    QTemporaryDir logDir;
    TestSmsGateway peer;
    // A minute for the peer's answer; the stalled case shortens it.
    Gateway gateway() const { return {peer.url(), 60000, logDir.path()}; }
    // The defaults matter to the tests: the text has letters outside ASCII, and the password is
    // distinctive enough to be searched for in the log.
    qint16 send(const QString& text = QStringLiteral("Siparişiniz yola çıktı"), const QString& password = QStringLiteral("gizli-Parola"))
    {
        return Send_SMS(gateway(), QStringLiteral("kullanici"), password, Recipient_Element(QStringLiteral("0532 111 22 33")),
                        QStringLiteral("MARVANESOFT"), text, QStringLiteral("ORDER-SEND"));
    }
    // A missing log and an empty one both read as empty bytes, so a check that something is absent
    // from the log needs a positive check beside it. The file is opened without text mode, which
    // keeps "\r\n" as written.
    QByteArray logText() const
    {
        QFile f(logDir.path() + QStringLiteral("/SMS-SEND-LOG.LOG"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

} // namespace

// Sizes 0, 3, 6 and 13 let the walk go on; another number ends it and is returned with its sign.
// So {"-3", "-13", "0"} gives 0, while {"0", "-5"} passes the 0 and returns -5. A reply holding
// just 6 and 13 is still 0, although no recipient reported plain success.
TEST(SmsReply, CodesOfTheReplyCases)
{
    // Held as a QByteArray so that + joins it with the literals in the table.
    const QByteArray decl = kReplyDeclaration;
    const Reply_Case cases[] = {
        {"one success", statuses({"0"}), 0},
        {"not covered then success", statuses({"3", "0"}), 0},
        {"success then bad login", statuses({"0", "5"}), 5},
        {"walk stops at first failure", statuses({"2", "5"}), 2},
        // A status counts by its size and keeps its sign.
        {"a negative status keeps its sign", statuses({"-11"}), -11},
        {"a failure after success keeps its sign", statuses({"0", "-5"}), -5},
        {"a negative not-covered status succeeds", statuses({"-3", "-13", "0"}), 0},
        {"incomplete and unknown numbers succeed", statuses({"6", "13"}), 0},
        {"number at the start of the text", statuses({" 23 genel"}), 23},
        {"byte-order mark before the declaration", "\xEF\xBB\xBF" + statuses({"0"}), 0},
        {"blanks and junk before the declaration", "  \r\nHTTP junk " + statuses({"2"}), 2},
        {"no declaration", "<results><result><status>0</status></result></results>", kReplyUnusable},
        {"declaration in another case", "<?XML version=\"1.0\" encoding=\"UTF-8\"?><results/>", kReplyUnusable},
        {"not XML after the declaration", decl + "<results><status>0</results", kReplyUnusable},
        {"empty results", decl + "<results></results>", kReplyUnusable},
        {"XML without results", decl + "<error>0</error>", kReplyUnusable},
        {"recipient without status", decl + "<results><result><msgid>1</msgid></result></results>", kReplyUnusable},
        {"status without a number", statuses({"tamam"}), kReplyUnusable},
        {"empty reply", "", kReplyUnusable},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the name tells
    // which row failed.
    for (const Reply_Case& c : cases)
        EXPECT_EQ(Parse_SMS_Result(c.reply), c.expected) << c.name;
}

TEST(SmsReply, ResultTextsByAbsoluteValue)
{
    EXPECT_EQ(SMS_Result_Text(-88), QStringLiteral("RESULT-XML yükleme hatası"));
    EXPECT_EQ(SMS_Result_Text(88), QStringLiteral("RESULT-XML yükleme hatası"));
    EXPECT_EQ(SMS_Result_Text(0), QStringLiteral("İşlem başarılı"));
    EXPECT_EQ(SMS_Result_Text(199), QStringLiteral("WEB Bağlantı Hatası"));
    EXPECT_EQ(SMS_Result_Text(-13), QStringLiteral("Bilinmeyen gönderim numarası / KobiKom dışı gönderim operatörü"));
    // Codes without a text give an empty string, not a fallback message.
    EXPECT_TRUE(SMS_Result_Text(4).isEmpty());
    EXPECT_TRUE(SMS_Result_Text(32767).isEmpty());
}

TEST(SmsRequest, DigitsOnly)
{
    EXPECT_EQ(Digits_Only(QStringLiteral("(0532) 111-22 33")), QStringLiteral("05321112233"));
    // The middle character is an Arabic-Indic three, a digit to Unicode but not to the gateway
    // format: just ASCII 0 to 9 may stay.
    EXPECT_EQ(Digits_Only(QStringLiteral("+90 ٣ abc")), QStringLiteral("90"));
    EXPECT_EQ(Digits_Only(QStringLiteral("yok")), QString());
    // The 11 digits 05321112233 come out as the 12 digits 905321112233.
    EXPECT_EQ(Recipient_Element(QStringLiteral("0532 111 22 33")), QStringLiteral("<gsm>905321112233</gsm>"));
}

TEST(SmsRequest, ValuesAreEscapedAndTheRequestReadsBack)
{
    // The third argument is ready-made markup and goes in as it is, while the other values must be
    // escaped. Passing it a bare number would leave out the gsm element read back below.
    const QString xml = Build_Request_Xml(QStringLiteral("u<s>er"), QStringLiteral("p&w\"'"), QStringLiteral("<gsm>905321112233</gsm>"),
                                          QStringLiteral("A&B"), QStringLiteral("1 < 2 & 3 > 2 ]]>"));
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(xml));
    const QDomElement root = doc.documentElement();
    EXPECT_EQ(root.tagName(), QStringLiteral("SMS"));
    EXPECT_EQ(root.firstChildElement("dogrulama").firstChildElement("kullanici").text(), QStringLiteral("u<s>er"));
    EXPECT_EQ(root.firstChildElement("dogrulama").firstChildElement("parola").text(), QStringLiteral("p&w\"'"));
    const QDomElement message = root.firstChildElement("mesajiniz");
    EXPECT_EQ(message.firstChildElement("baslik").text(), QStringLiteral("A&B"));
    // The "]]>" in the text would end a CDATA section early and may not stand bare in XML
    // character data.
    EXPECT_EQ(message.firstChildElement("metin").text(), QStringLiteral("1 < 2 & 3 > 2 ]]>"));
    EXPECT_EQ(message.firstChildElement("alicilar").firstChildElement("gsm").text(), QStringLiteral("905321112233"));
    // %3C and %3E are the encoded angle brackets. The body is a form field, where a bare "&" would
    // begin another field and a bare "+" would read as a space.
    EXPECT_TRUE(Build_Request_Body(QStringLiteral("u"), QStringLiteral("p"), {}, {}, QStringLiteral("a&b+c"))
                    .startsWith("XML=%3CSMS%3E"));
}

TEST_F(SmsSend, TextArrivesAsTextWithItsHeadersAndTrueLength)
{
    peer.reply = statuses({"0"});
    EXPECT_EQ(send(QStringLiteral("Tost & çay <ikram> + 1")), 0);
    // Must stop the test on failure, since the next line indexes the first request.
    ASSERT_EQ(peer.requests.size(), 1);
    const TestSmsGateway::Request& r = peer.requests[0];
    EXPECT_TRUE(r.head.startsWith("POST /api/sendsms/xml/ HTTP/1.1"));
    // The length counts bytes of the encoded body, not characters of the text.
    EXPECT_EQ(r.headers.value("content-length").toLongLong(), r.body.size());
    EXPECT_EQ(r.headers.value("content-type"), "application/x-www-form-urlencoded,text/xml,application/xml;");
    EXPECT_EQ(r.headers.value("accept-language"), "tr-tr,tr;");
    EXPECT_EQ(r.headers.value("accept-charset"), "utf-8;");
    // One form field: the "&" of the text does not split it.
    EXPECT_EQ(r.body.count('&'), 0);
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(r.xml()));
    const QDomElement message = doc.documentElement().firstChildElement("mesajiniz");
    EXPECT_EQ(message.firstChildElement("metin").text(), QStringLiteral("Tost & çay <ikram> + 1"));
    EXPECT_EQ(doc.documentElement().firstChildElement("dogrulama").firstChildElement("parola").text(),
              QStringLiteral("gizli-Parola"));
}

TEST_F(SmsSend, RepliesOfThePeer)
{
    struct Case {
        const char* name;
        int status;
        QByteArray reply;
        qint16 expected;
    };
    // The HTTP status is decided before the body: a 500 carrying a success reply still gives
    // kWebFailure.
    const Case cases[] = {
        {"success", 200, statuses({"0"}), 0},
        {"byte-order mark", 200, "\xEF\xBB\xBF" + statuses({"3", "0"}), 0},
        {"failure of the second recipient", 200, statuses({"0", "5"}), 5},
        {"not XML", 200, "Service Unavailable", kReplyUnusable},
        {"XML without results", 200, QByteArray(kReplyDeclaration) + "<hata/>", kReplyUnusable},
        {"server error", 500, statuses({"0"}), kWebFailure},
        {"not found", 404, "", kWebFailure},
    };
    for (const Case& c : cases) {
        // One peer serves all the cases, so both fields are set each round; otherwise a status
        // would leak into the next case.
        peer.status = c.status;
        peer.reply = c.reply;
        EXPECT_EQ(send(), c.expected) << c.name;
    }
}

// A negative status reaches every place that shows a failure with its sign: the send log, the
// error list of the status messages and the bulk wizard's message.
TEST_F(SmsSend, ANegativeStatusIsShownWithItsSign)
{
    peer.reply = statuses({"-5"});
    ASSERT_EQ(send(), -5);
    const QString text = QStringLiteral("Kullanıcı adı ve şifre geçersiz");
    EXPECT_TRUE(QString::fromUtf8(logText()).contains(QStringLiteral(" RESULT : -5:") + text)) << logText().toStdString();
    Sms_Error_Line line;
    line.Code = -5;
    EXPECT_EQ(line.text(), QStringLiteral("-5 : ") + text);
    const std::vector<Recipient_Row> rows{{true, QStringLiteral("0532 111 22 33"), QStringLiteral("Ali")}};
    // The callback replaces the real send. Its qint16 cast makes the lambda return the result
    // code's type instead of int.
    const auto run = SendMessageLogic::Send_Bulk_SMS(rows, QStringLiteral("Kampanya"),
                                                     [](const QString&, const QString&) { return qint16(-5); });
    EXPECT_EQ(run.Error, QStringLiteral("SMS servisi olumsuz yanıt verdi\n\nSunucu Mesajı : \n\n-5 : ") + text);
}

// The send log holds the numbers and the texts: under the usual umask its owner's only, also
// when an older version left it open.
TEST_F(SmsSend, TheSendLogIsPrivateToItsOwner)
{
    const FileModes::UsualUmask usualUmask;
    const QString file = logDir.path() + QStringLiteral("/SMS-SEND-LOG.LOG");
    send();
    EXPECT_EQ(FileModes::mode(file), 0600);
    // Opens the existing file to other readers. A mode given at creation affects new files alone,
    // so the second send has to tighten this one itself.
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    send();
    EXPECT_EQ(FileModes::mode(file), 0600);
}

TEST_F(SmsSend, StalledGatewayTimesOut)
{
    peer.stall = true;
    Gateway g = gateway();
    // The limit runs out once the gateway has the request, however busy the machine.
    Stall_Limit limit;
    // Both hooks must be in place before Send_SMS, which does not return until the exchange has
    // ended.
    g.limitStarted = limit.started();
    peer.stalled = limit.runOut();
    EXPECT_EQ(Send_SMS(g, QStringLiteral("u"), QStringLiteral("p"), Recipient_Element(QStringLiteral("05321112233")),
                       QStringLiteral("O"), QStringLiteral("t"), QStringLiteral("MASS-SEND")),
              kWebFailure);
    // One request means that a timed-out send is not repeated, which could deliver the message
    // twice.
    EXPECT_EQ(peer.requests.size(), 1);
    EXPECT_TRUE(logText().contains("RESULT : 199:WEB Bağlantı Hatası"));
}

TEST_F(SmsSend, NoGatewayOrNoPasswordSendsNothing)
{
    Gateway none{QString(), 1000, logDir.path()};
    EXPECT_EQ(Send_SMS(none, QStringLiteral("u"), QStringLiteral("p"), {}, {}, QStringLiteral("t"), QStringLiteral("T")),
              kWebFailure);
    // Here the gateway address is valid, so the missing password alone stops the send, before a
    // connection brings a request to the peer.
    EXPECT_EQ(send(QStringLiteral("t"), QString()), kBadCredentials);
    EXPECT_TRUE(peer.requests.isEmpty());
}

TEST_F(SmsSend, LogKeepsTheLastExchangeWithoutThePassword)
{
    peer.reply = statuses({"2"});
    EXPECT_EQ(send(QStringLiteral("ilk")), 2);
    peer.reply = statuses({"0"});
    EXPECT_EQ(send(QStringLiteral("ikinci")), 0);
    const QByteArray log = logText();
    // Equality with the second line alone shows that each send replaces the log's content: "ilk"
    // is gone.
    EXPECT_EQ(log, (Send_Log_Line(QStringLiteral("ORDER-SEND"), QStringLiteral("<gsm>905321112233</gsm>"),
                                  QStringLiteral("ikinci"), 0)
                    + QStringLiteral("\r\n"))
                       .toUtf8());
    // Spells the line out as well, so a change inside Send_Log_Line cannot pass by altering both
    // sides of the comparison above.
    EXPECT_EQ(log, QByteArray("ORDER-SEND\t\"<gsm>905321112233</gsm>\"\t\"ikinci\"\t RESULT : 0:") + QStringLiteral("İşlem başarılı").toUtf8()
                       + "\t\r\n");
    EXPECT_FALSE(log.contains("gizli-Parola"));
}

TEST(SmsGatewaySetting, ReadFromTheProgramsGroup)
{
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("Ordolin.ini")));
    const QString group = QStringLiteral("Ordolin/Vovuv Edozaz");
    // With nothing stored the address is empty, the case in which Send_SMS returns kWebFailure.
    EXPECT_TRUE(Gateway_From_Settings(settings, group, dir.path()).url.isEmpty());
    // The blanks around the address are deliberate: the reader must trim them.
    ASSERT_TRUE(settings.setValue(group, QLatin1String(kGatewayUrlSetting), QStringLiteral(" http://127.0.0.1:8080/api/sendsms/xml/ ")));
    const Gateway g = Gateway_From_Settings(settings, group, dir.path());
    EXPECT_EQ(g.url, QStringLiteral("http://127.0.0.1:8080/api/sendsms/xml/"));
    EXPECT_EQ(g.logFolder, dir.path());
}
