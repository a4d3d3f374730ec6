/*
 * Checks how mails are composed and then sends them through SmtpMailer to a local test server that
 * records the mails and the logins it sees. The peer's mode selects the situation: an upgrade to
 * TLS, TLS from the start, no TLS, or a server that stalls. Each sending test builds the peer
 * first, takes port and certificate file from it, and then compares the mailer's result with what
 * the peer recorded. A refusal must leave no mail behind and no password in the error text.
 */
#include "SmtpMailer.h"
#include "TestSmtpPeer.h"

#include <QJsonArray>
#include <QTimer>
#include <optional>
#include "MessagingFixture.h"

#include <gtest/gtest.h>

namespace {

// Shared, so that tests can look for this very text in failure messages.
const QString kPassword = QStringLiteral("s3cret!");

Smtp_Account accountFor(const TestSmtpPeer& peer, bool ssl = false, const QString& user = QStringLiteral("kurye"),
                        const QString& password = kPassword)
{
    return {QStringLiteral("127.0.0.1"), peer.port(), ssl, user, password, QStringLiteral("siparis@ornek.com.tr")};
}

// One value fills both time limits. The peer's own certificate file is passed along, since without
// it the TLS check refuses the peer.
Smtp_Options optionsFor(const TestSmtpPeer& peer, int timeoutMs = 10000)
{
    return {timeoutMs, timeoutMs, peer.caFile()};
}

// A macro and not a function, because FAIL() returns from the function it stands in: in a helper
// it would leave only the helper, and the test would go on without a server.
#define REQUIRE_PEER(peer) \
    if (!(peer).ready()) \
        FAIL() << (peer).error().toStdString()

} // namespace

TEST(SmtpCompose, SubjectHasNoLineBreaksAndShortEncodedWords)
{
    // The line break before "Bcc:" would start a header of its own if it got through. The 80
    // letters at the end take two bytes each in UTF-8, which forces the subject into several
    // encoded words.
    const QString subject = QStringLiteral("YENİ SİPARİŞ (12) - 09:05 : \"(0532) 111 22 33\"  - \"ÇAĞLA\r\nBcc: x@y.com\" ")
        + QString(80, u'ş');
    const QByteArray encoded = SmtpMailer::Encode_Subject(subject);
    const QList<QByteArray> lines = encoded.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i];
        // Every line but the last must end in CR LF; the split took the LF, so the CR is checked
        // and removed here.
        if (i + 1 < lines.size()) {
            ASSERT_TRUE(line.endsWith('\r'));
            line.chop(1);
        }
        if (i > 0) {
            ASSERT_TRUE(line.startsWith(' ')); // folded
            line = line.mid(1);
        }
        EXPECT_TRUE(line.startsWith("=?UTF-8?B?") && line.endsWith("?=")) << line.constData();
        // 75 characters is the longest encoded word that RFC 2047 allows.
        EXPECT_LE(line.size(), 75);
        EXPECT_FALSE(line.contains('\r'));
        // Each word decodes on its own: no letter is split between two words.
        const QByteArray text = QByteArray::fromBase64(line.mid(10, line.size() - 12));
        // A letter cut in half would decode to a replacement character, and the bytes would then
        // differ on the way back.
        EXPECT_EQ(QString::fromUtf8(text).toUtf8(), text);
    }
    const QByteArray message = SmtpMailer::Compose(QStringLiteral("a@b.com"), QStringLiteral("c@d.com"), subject,
                                                   QStringLiteral("<p>x</p>"), QDateTime::currentDateTime());
    EXPECT_FALSE(message.contains("\r\nBcc:"));
    EXPECT_TRUE(message.contains("\r\nContent-Type: text/html; charset=UTF-8\r\n"));
}

TEST(SmtpCompose, ServerUrl)
{
    struct Case {
        int port;
        bool ssl;
        const char* url;
    };
    // Port 465 means TLS from the start even with the flag off, and the flag does the same for
    // another port. Port 0 falls back to 587. The blanks around the server name must not reach the
    // URL.
    const Case cases[] = {{587, false, "smtp://mail.ornek.com.tr:587"},
                          {465, false, "smtps://mail.ornek.com.tr:465"},
                          {2525, true, "smtps://mail.ornek.com.tr:2525"},
                          {0, false, "smtp://mail.ornek.com.tr:587"}};
    for (const Case& c : cases) {
        Smtp_Account a;
        a.server = QStringLiteral(" mail.ornek.com.tr ");
        a.port = c.port;
        a.ssl = c.ssl;
        EXPECT_EQ(SmtpMailer::Server_Url(a), QLatin1String(c.url));
    }
}

TEST(SmtpSend, LoginOverStartTlsAndSubjectsDecodedEqual)
{
    TestSmtpPeer peer(QStringLiteral("starttls"));
    REQUIRE_PEER(peer);
    // One mailer sends all three mails, so the test also covers using it again after a send.
    SmtpMailer mailer(accountFor(peer), optionsFor(peer));
    const QStringList subjects{QStringLiteral("TEST"),
                               QStringLiteral("YENİ ÇAĞRI (7) - 09:05 : \"(0532) 111 22 33\"  - TANIMSIZ/BİLİNMEYEN NUMARA"),
                               QStringLiteral("SİPARİŞ SİLİNDİ(12) - 23:59 : \"\"  - \"Işıl & Ömer <Gül>\" ") + QString(60, u'ğ')};
    for (const QString& s : subjects) {
        const Mail_Result r = mailer.Send(QStringLiteral("kurye@ornek.com.tr"), s, QStringLiteral("<p>Çiğ köfte &amp; ayran</p>"));
        EXPECT_TRUE(r.accepted) << r.failureText().toStdString();
    }
    const QList<QJsonObject> mails = peer.mails();
    ASSERT_EQ(mails.size(), subjects.size());
    for (qsizetype i = 0; i < mails.size(); ++i) {
        EXPECT_EQ(mails[i]["subject"].toString(), subjects[i]);
        // Trimmed, so that line ends around the body do not count as a difference.
        EXPECT_EQ(mails[i]["body"].toString().trimmed(), QStringLiteral("<p>Çiğ köfte &amp; ayran</p>"));
        EXPECT_EQ(mails[i]["content_type"].toString(), QStringLiteral("text/html"));
        EXPECT_TRUE(mails[i]["authenticated"].toBool());
        EXPECT_TRUE(mails[i]["tls"].toBool());
        EXPECT_EQ(mails[i]["from"].toString(), QStringLiteral("siparis@ornek.com.tr"));
        EXPECT_EQ(mails[i]["to"].toArray().at(0).toString(), QStringLiteral("kurye@ornek.com.tr"));
    }
    // Each login must have succeeded and must have come after the switch to TLS. An empty log
    // would pass this loop; the authenticated check above rules that out.
    for (const QString& line : peer.authLog())
        EXPECT_TRUE(line.contains(QStringLiteral("tls=True ok=True"))) << line.toStdString();
}

TEST(SmtpSend, ImplicitTlsWhenSslIsSet)
{
    TestSmtpPeer peer(QStringLiteral("smtps"));
    REQUIRE_PEER(peer);
    // The flag selects smtps here, as the peer's port is not one the test chooses.
    const Mail_Result r = SmtpMailer(accountFor(peer, true), optionsFor(peer))
                              .Send(QStringLiteral("kurye@ornek.com.tr"), QStringLiteral("TEST"), QStringLiteral("x"));
    EXPECT_TRUE(r.accepted) << r.failureText().toStdString();
    // The peer speaks TLS only: a mail it accepted came over TLS.
    EXPECT_EQ(peer.mails().size(), 1);
}

TEST(SmtpSend, RelayWithoutUserNameSendsWithoutLogin)
{
    TestSmtpPeer peer(QStringLiteral("starttls"));
    REQUIRE_PEER(peer);
    const Mail_Result r = SmtpMailer(accountFor(peer, false, QString(), QString()), optionsFor(peer))
                              .Send(QStringLiteral("kurye@ornek.com.tr"), QStringLiteral("TEST"), QStringLiteral("x"));
    EXPECT_TRUE(r.accepted) << r.failureText().toStdString();
    ASSERT_EQ(peer.mails().size(), 1);
    // With no user name the mailer must not try to log in at all, which the empty login log
    // confirms; the mail still goes through.
    EXPECT_FALSE(peer.mails()[0]["authenticated"].toBool());
    EXPECT_TRUE(peer.authLog().isEmpty());
}

TEST(SmtpSend, NeverLogsInOnAClearLink)
{
    TestSmtpPeer peer(QStringLiteral("plain"));
    REQUIRE_PEER(peer);
    // Without TLS the mail is refused even when there is no user name and so no login to protect:
    // the encrypted link is required for the mail itself.
    for (const QString& user : {QStringLiteral("kurye"), QString()}) {
        const Mail_Result r = SmtpMailer(accountFor(peer, false, user), optionsFor(peer))
                                  .Send(QStringLiteral("kurye@ornek.com.tr"), QStringLiteral("TEST"), QStringLiteral("x"));
        EXPECT_FALSE(r.accepted);
        EXPECT_FALSE(r.failureText().contains(kPassword));
    }
    EXPECT_TRUE(peer.authLog().isEmpty());
    EXPECT_TRUE(peer.mails().isEmpty());
}

TEST(SmtpSend, RefusalsGiveANumberAndNoPassword)
{
    TestSmtpPeer peer(QStringLiteral("starttls"));
    REQUIRE_PEER(peer);
    struct Case {
        const char* name;
        QString password;
        QString to;
        long number;
    };
    // The first two numbers are the server's reply codes, for a refused mailbox and a failed
    // login. The address with a line break would put a second RCPT TO command into the dialogue;
    // it is refused with number 0 and a description.
    const Case cases[] = {
        {"mailbox refused", kPassword, QStringLiteral("refuse@ornek.com.tr"), 550},
        {"wrong password", QStringLiteral("yanlis-Sifre-42"), QStringLiteral("kurye@ornek.com.tr"), 535},
        {"line break in the address", kPassword, QStringLiteral("a@b.com\r\nRCPT TO:<x@y.com>"), 0},
    };
    for (const Case& c : cases) {
        const Mail_Result r = SmtpMailer(accountFor(peer, false, QStringLiteral("kurye"), c.password), optionsFor(peer))
                                  .Send(c.to, QStringLiteral("TEST"), QStringLiteral("x"));
        EXPECT_FALSE(r.accepted) << c.name;
        EXPECT_EQ(r.number, c.number) << c.name << ": " << r.failureText().toStdString();
        EXPECT_FALSE(r.description.isEmpty()) << c.name;
        // Compares with the password of this case, since the second one uses a different password
        // from the shared constant.
        EXPECT_FALSE(r.failureText().contains(c.password)) << c.name;
    }
    EXPECT_TRUE(peer.mails().isEmpty());
}

TEST(SmtpSend, UntrustedCertificateIsRefused)
{
    TestSmtpPeer peer(QStringLiteral("starttls"));
    REQUIRE_PEER(peer);
    Smtp_Options options = optionsFor(peer);
    // Without the peer's file its certificate cannot be verified.
    options.caFile.clear();
    const Mail_Result r = SmtpMailer(accountFor(peer), options).Send(QStringLiteral("kurye@ornek.com.tr"),
                                                                      QStringLiteral("TEST"), QStringLiteral("x"));
    EXPECT_FALSE(r.accepted);
    // The link was given up before the login, so the password was not sent.
    EXPECT_TRUE(peer.authLog().isEmpty());
}

TEST(SmtpSend, StalledServerTimesOut)
{
    TestSmtpPeer peer(QStringLiteral("stall"));
    REQUIRE_PEER(peer);
    // 700 ms for both limits keeps the test short; the default here is 10 seconds.
    const Mail_Result r = SmtpMailer(accountFor(peer), optionsFor(peer, 700))
                              .Send(QStringLiteral("kurye@ornek.com.tr"), QStringLiteral("TEST"), QStringLiteral("x"));
    EXPECT_FALSE(r.accepted);
    EXPECT_EQ(r.number, 28); // libcurl's time-out
}

TEST(SmtpSend, ANestedSendWhileWaitingIsRefused)
{
    TestSmtpPeer peer(QStringLiteral("starttls"));
    REQUIRE_PEER(peer);
    SmtpMailer mailer(accountFor(peer), optionsFor(peer));
    std::optional<Mail_Result> nested;
    // A zero timer fires only when an event loop runs, so this call happens inside the outer Send,
    // while that waits for the server.
    QTimer::singleShot(0, [&] { nested = mailer.Send(QStringLiteral("kurye@ornek.com.tr"), QStringLiteral("iç"), QStringLiteral("x")); });
    const Mail_Result outer = mailer.Send(QStringLiteral("kurye@ornek.com.tr"), QStringLiteral("dış"), QStringLiteral("x"));
    EXPECT_TRUE(outer.accepted) << outer.failureText().toStdString();
    // Shows that the timer did fire during the outer send; otherwise the refusal below would prove
    // nothing.
    ASSERT_TRUE(nested.has_value());
    EXPECT_FALSE(nested->accepted);
    // Only the outer mail arrived, and the nested call did not disturb it.
    ASSERT_EQ(peer.mails().size(), 1);
    EXPECT_EQ(peer.mails()[0]["subject"].toString(), QStringLiteral("dış"));
}
