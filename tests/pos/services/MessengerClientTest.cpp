// The messenger client against fakes on 127.0.0.1: a notification server that is its own
// dispatch server, a switchboard, and a passport nexus over HTTPS whose certificate only the
// client under test trusts.
#include "HttpPeer.h"
#include "MessengerClient.h"
#include "SettingsStore.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QSslKey>
#include <QSslServer>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The log-on tests see this address in two forms: plain in the notification lines, and with the at
// sign as %40 in the passport header's sign-in field.
const QString kUser = QStringLiteral("kasa@ornek.example");
// The comma and the Turkish letter are there on purpose. Commas separate the fields of the
// passport header, so the password must travel percent-encoded, as gizli%2C%C5%9Fifre, and
// Nexus_Peer accepts only that form.
const QString kPassword = QStringLiteral("gizli,şifre");
// The ticket holds characters such as *, !, $ and &, and it must come back unchanged in the
// client's USR TWN S line.
const QString kTicket = QStringLiteral("t=53*1hAu8ADuD3TEwdXoOMi08sD*2!cMrntTwVMTjoB3p6stWTqzbkKZPVQzA5NOt19SLI60PY!b8K4YhC!Ooo5ug$$&p=5eKBBC");

// A certificate for 127.0.0.1 made by openssl for this run.
struct Test_Certificate {
    // The directory and both files in it go away with this object, so the private key does not
    // outlive the run.
    QTemporaryDir dir;
    QSslCertificate certificate;
    QSslKey key;
    // Stays false on each early return of the constructor. SetUp checks it before it uses the
    // certificate or the key.
    bool ok = false;

    Test_Certificate()
    {
        const QString cert = dir.filePath(QStringLiteral("cert.pem")), keyFile = dir.filePath(QStringLiteral("key.pem"));
        QProcess openssl;
        // -x509 makes a self-signed certificate, which lets SetUp install the same one as its own
        // authority. -nodes leaves the key without a passphrase, so it can be read back without
        // asking for one. The subjectAltName entry names the address that the client's https URL
        // uses as its host.
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                       QStringLiteral("-nodes"), QStringLiteral("-keyout"), keyFile, QStringLiteral("-out"), cert,
                       QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                       QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
        // waitForFinished also returns false when openssl could not be started, so a machine
        // without it ends here with ok still false. The exit code is looked at only once the
        // process has ended.
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            return;
        QFile c(cert), k(keyFile);
        if (!c.open(QIODevice::ReadOnly) || !k.open(QIODevice::ReadOnly))
            return;
        certificate = QSslCertificate(c.readAll());
        // The algorithm given here has to match the rsa:2048 asked of openssl, otherwise the key
        // comes out null and ok stays false.
        key = QSslKey(k.readAll(), QSsl::Rsa);
        ok = !certificate.isNull() && !key.isNull();
    }
};

const Test_Certificate& certificate()
{
    // A function static is built on the first call and kept until the process ends, so one run of
    // openssl serves every test here.
    static const Test_Certificate c;
    return c;
}

} // namespace

// The nexus names the login address; the login answers by the password it gets.
class Nexus_Peer : public HttpPeer
{
public:
    explicit Nexus_Peer(QSslServer* server) : HttpPeer(nullptr, server) {}

    // When set, /login2.srf answers with a redirect to /login3.srf, which checks the password in
    // its place. Set it before the client connects.
    bool redirectFirst = false;
    // In order of arrival, refused requests included. A failed TLS handshake leaves it empty,
    // because no HTTP request gets through.
    QList<Http_Request> requests;

protected:
    void onRequest(QTcpSocket* socket, const Http_Request& request) override
    {
        requests << request;
        // The second word of the request line is the path. value() gives an empty one for a
        // malformed head, which then ends in the password branch and its 401.
        const QByteArray path = request.head.split(' ').value(1);
        const QByteArray self = "127.0.0.1:" + QByteArray::number(port());
        QByteArray headers;
        QByteArray status = "200 OK";
        if (path == "/rdr/pprdr.asp") {
            headers = "PassportURLs: DARealm=Passport.Net,DALogin=" + self + "/login2.srf,DAReg=x\r\n";
        } else if (path == "/login2.srf" && redirectFirst) {
            status = "302 Found";
            headers = "Authentication-Info: Passport1.4 da-status=redir\r\nLocation: https://" + self + "/login3.srf\r\n";
        } else {
            const QByteArray auth = request.headers.value("authorization");
            // Every other path comes here: /login3.srf, and /login2.srf when no redirect is asked
            // for. The commas on both sides make the whole value match, not just its beginning,
            // and they also require a further field after the password.
            if (auth.contains(",pwd=" + QUrl::toPercentEncoding(kPassword) + ",")) {
                headers = "Authentication-Info: Passport1.4 da-status=success,tname=MSPAuth,from-PP='" + kTicket.toUtf8() +
                          "',ru=http://messenger.example/\r\n";
            } else {
                // A refusal comes in WWW-Authenticate, not in the Authentication-Info header used
                // for success and redirect, so the client has to look at both.
                status = "401 Unauthorized";
                headers = "WWW-Authenticate: Passport1.4 da-status=failed,srealm=Passport.NET\r\n";
            }
        }
        // Each header string above ends in its own line end, so the blank line after
        // Content-Length closes the head. The zero length tells the client that the answer is
        // complete without the connection closing.
        socket->write("HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: 0\r\n\r\n");
    }
};

// One TCP server that plays the dispatch server on its first connection and the notification
// server on later ones; it keeps what each connection received.
class Notification_Peer : public QObject
{
public:
    Notification_Peer()
    {
        // Port 0 lets the system pick a free port. Listening in the constructor means port() is
        // known by the time SetUp writes it into the client's settings.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, hence the loop.
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                // The size before the append is the new connection's index: 0 for the dispatch
                // server, 1 for the notification server after the redirect. A second log-on in the
                // same test gets 2 and is no longer redirected.
                const int index = int(received.size());
                received << QByteArray();
                m_sockets << s;
                connect(s, &QTcpSocket::readyRead, this, [this, s, index] { read(s, index); });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    // After a log-on this is the notification connection. It is null before the first connection,
    // and send() uses it unchecked, so log on before calling send().
    QTcpSocket* last() const { return m_sockets.isEmpty() ? nullptr : m_sockets.last(); }
    // Sends in separate writes, each flushed, so they arrive apart.
    void send(const QList<QByteArray>& parts)
    {
        for (const QByteArray& p : parts) {
            last()->write(p);
            last()->flush();
            // Gives the event loop a turn between the parts, so sockets served by this thread can
            // read one part before the next is written.
            QCoreApplication::processEvents();
        }
    }

    QList<QByteArray> received; // per connection
    // Cuts may fall anywhere, even inside a line; the client has to join the pieces.
    QList<QByteArray> contactParts; // the SYN answer, written in these pieces
    // Set it before CallContact, since the answer to XFR SB is built from it when the request
    // arrives.
    quint16 switchboardPort = 0;    // named in the answer to XFR SB

private:
    void read(QTcpSocket* s, int index)
    {
        QByteArray& in = received[index];
        const qsizetype before = in.size();
        in += s->readAll();
        // Answer each whole line once.
        const QList<QByteArray> lines = in.mid(m_done.value(index, 0)).split('\n');
        // Offset in this connection's bytes just past the last whole line answered. With "VER 0
        // a\r\nCV" received it moves from 0 to 9, and the next read goes on at "CV".
        qsizetype consumed = m_done.value(index, 0);
        // The last element of the split is whatever follows the last line feed, either an
        // unfinished line or nothing, so it is left for a later read.
        for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
            consumed += lines[i].size() + 1;
            answer(s, index, lines[i].trimmed());
        }
        m_done[index] = consumed;
        Q_UNUSED(before);
    }
    void answer(QTcpSocket* s, int index, const QByteArray& line)
    {
        // Splitting an empty line still gives one empty word, so w[0] exists. The other words are
        // read with value(), which gives an empty one where a line is too short.
        const QList<QByteArray> w = line.split(' ');
        // The client's own transaction id, sent back in each answer. Lines with no branch below,
        // such as CHG and QRY, are kept in received but get no answer.
        const QByteArray id = w.value(1);
        if (w[0] == "VER")
            s->write("VER " + id + " MSNP8 CVR0\r\n");
        else if (w[0] == "CVR")
            s->write("CVR " + id + " 6.2.0208 6.2.0208 6.2.0208 http://x http://y\r\n");
        else if (w[0] == "USR" && w.value(2) == "TWN" && w.value(3) == "I") {
            // The redirect names this same server's port, so the client's next connection arrives
            // here with index 1 and takes the other branch.
            if (index == 0)
                s->write("XFR " + id + " NS 127.0.0.1:" + QByteArray::number(port()) + " 0 127.0.0.1:1863\r\n");
            else
                s->write("USR " + id + " TWN S lc=1033,id=507,tw=40,fs=1,ru=http%3A%2F%2Fmessenger,ct=1062764229,kpp=1,kv=5\r\n");
        } else if (w[0] == "USR" && w.value(2) == "TWN" && w.value(3) == "S")
            s->write("USR " + id + " OK " + kUser.toUtf8() + " Kasa%20Bir 1 0\r\n");
        else if (w[0] == "XFR" && w.value(2) == "SB")
            s->write("XFR " + id + " SB 127.0.0.1:" + QByteArray::number(switchboardPort) + " CKI 17262740.1050826919.32308\r\n");
        else if (w[0] == "SYN") {
            // The 3 announces as many LST lines as contactParts holds. The client's log-on ends
            // when that many have come, so change the two together.
            s->write("SYN " + id + " 12 3 1\r\n");
            for (const QByteArray& p : contactParts) {
                s->write(p);
                s->flush();
            }
        }
    }

    QTcpServer m_server;
    QList<QTcpSocket*> m_sockets;
    QMap<int, qsizetype> m_done;
};

// A switchboard: answers ANS with the contact's presence, keeps what it received.
class Switchboard_Peer : public QObject
{
public:
    Switchboard_Peer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                socket = s;
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    // The buffer is never cleared, so the conditions below stay true on later
                    // reads; the two flags keep each answer from being sent again.
                    received += s->readAll();
                    // The first command decides the role: ANS when the client takes a call, USR
                    // when it makes one. Waiting for the line end keeps a half-received command
                    // from being answered.
                    if (received.startsWith("ANS ") && received.contains("\r\n") && !m_answered) {
                        m_answered = true;
                        s->write("IRO 0 1 1 ayse@ornek.example Ay%C5%9Fe\r\nANS 0 OK\r\n");
                    }
                    // A call we were asked to make: the login, then the contact joins.
                    if (received.startsWith("USR ") && received.contains("\r\n") && !m_answered) {
                        m_answered = true;
                        s->write("USR 0 OK kasa@ornek.example Kasa%20Bir\r\n");
                    }
                    // CAL follows USR in the same buffer, so it is searched for rather than
                    // expected at the start. It needs a flag of its own, because m_answered is
                    // already set by then. The JOI names mehmet whoever was called.
                    if (received.contains("CAL 1 ") && !m_joined) {
                        m_joined = true;
                        s->write("CAL 1 RINGING 17262740\r\nJOI mehmet@ornek.example Mehmet\r\n");
                    }
                });
            }
        });
    }
    quint16 port() const { return m_server.serverPort(); }
    // Null until the client has connected; the tests write through it only after a signal that
    // proves the connection.
    QTcpSocket* socket = nullptr;
    QByteArray received;

private:
    QTcpServer m_server;
    bool m_answered = false;
    bool m_joined = false;
};

// Each test gets fresh peers and a fresh client. SetUp starts the peers first, because the
// client's settings need their ports. Logging on is left to the test, so that it can change the
// peers or the TLS settings beforehand.
class MessengerClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // certificate.
        ASSERT_TRUE(certificate().ok) << "openssl could not make the test certificate";
        auto* tls = new QSslServer;
        QSslConfiguration server = QSslConfiguration::defaultConfiguration();
        server.setLocalCertificate(certificate().certificate);
        server.setPrivateKey(certificate().key);
        tls->setSslConfiguration(server);
        nexus = std::make_unique<Nexus_Peer>(tls);
        notification.contactParts = {"LSG 0 Arkada%C5%9Flar 0\r\nLST ayse@ornek.example Ay%C5%9Fe 11 0\r\nLST meh",
                                     "met@ornek.example Mehmet 11 0\r\n", "LST zeynep@ornek.example Zeynep 3 0\r\n"};
        MessengerClient::Settings s;
        s.dispatchHost = QStringLiteral("127.0.0.1");
        s.dispatchPort = notification.port();
        s.nexusUrl = QStringLiteral("https://127.0.0.1:%1/rdr/pprdr.asp").arg(nexus->port());
        client = std::make_unique<MessengerClient>(s);
        // Only the test's certificate is trusted.
        QSslConfiguration trust = QSslConfiguration::defaultConfiguration();
        // This replaces the whole authority list, the system's own included. The self-signed
        // certificate is its own authority, so the nexus passes and other servers would not.
        trust.setCaCertificates({certificate().certificate});
        client->Set_Ssl_Configuration(trust);
    }

    bool logOn()
    {
        // The spy has to exist before Connect, or a signal sent early would be missed.
        QSignalSpy loggedOn(client.get(), &MessengerClient::LoggedOn);
        client->Initialize(kUser, kPassword);
        client->Connect();
        // Dispatch, notification server and nexus are peers on sockets: real time, generously.
        return QTest::qWaitFor([&] { return loggedOn.size() == 1; }, 60000);
    }

    // Trimming removes the trailing space that some commands carry before their line end, so the
    // expected lines are written without it. A connection not yet made gives an empty list, and a
    // last line without its line end is included too.
    QList<QByteArray> lines(int connection) const
    {
        QList<QByteArray> out;
        for (const QByteArray& l : notification.received.value(connection).split('\n'))
            if (!l.trimmed().isEmpty())
                out << l.trimmed();
        return out;
    }

    // Members are destroyed in reverse order, so the client goes first, while the peers it talks
    // to still exist.
    Notification_Peer notification;
    std::unique_ptr<Nexus_Peer> nexus;
    std::unique_ptr<MessengerClient> client;
};

TEST_F(MessengerClientTest, LogsOnThroughDispatchNotificationAndPassport)
{
    QSignalSpy errors(client.get(), &MessengerClient::Error);
    ASSERT_TRUE(logOn()) << errors.size();
    EXPECT_TRUE(client->Connected());
    // 5 is the state reached when the whole contact list is in; MessengerProtocolTest follows the
    // states 2, 3 and 4 before it.
    EXPECT_EQ(client->ConnectionState(), 5);
    EXPECT_EQ(client->LoginName(), kUser);
    // Nicknames keep the percent-encoding in which the server sent them.
    EXPECT_EQ(client->NickName(), QStringLiteral("Kasa%20Bir"));
    EXPECT_TRUE(errors.isEmpty());

    // Ids start at 0 and run on across the redirect; the ticket goes with the fixed id 4.
    EXPECT_EQ(lines(0), (QList<QByteArray>{"VER 0 MSNP9 MSNP8 MSNP7 MSNP6 MSNP5 MSNP4 CVRO",
                                           "CVR 1 0x0409 win 4.10 i386 MSNMSGR 6.2.0208 MSMSGS kasa@ornek.example",
                                           "USR 2 TWN I kasa@ornek.example"}));
    // LoggedOn can be seen before the peer has read the client's last line, so the test waits for
    // all six: VER, CVR, two USR, SYN and CHG.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines(1).size() >= 6; }, 60000)) << "the log-on lines at the notification peer";
    const QList<QByteArray> ns = lines(1);
    EXPECT_EQ(ns[0], QByteArray("VER 3 MSNP9 MSNP8 MSNP7 MSNP6 MSNP5 MSNP4 CVRO"));
    EXPECT_EQ(ns[2], QByteArray("USR 5 TWN I kasa@ornek.example"));
    // The ticket line takes no number from the counter: VER, CVR and the first USR used 3, 4 and
    // 5, and SYN goes on with 6.
    EXPECT_EQ(ns[3], "USR 4 TWN S " + kTicket.toUtf8());
    EXPECT_EQ(ns[4], QByteArray("SYN 6 0"));
    EXPECT_EQ(ns[5], QByteArray("CHG 7 NLN 805306412"));

    // Three contacts, one of them cut between two arrivals.
    ASSERT_EQ(client->ContactListCount(), 3);
    // Contacts are indexed from 0 in order of arrival. This one is the address that was cut, so it
    // shows that the halves were joined.
    EXPECT_EQ(client->ContactList(1), QStringLiteral("mehmet@ornek.example"));
    EXPECT_EQ(client->NickList(0), QStringLiteral("Ay%C5%9Fe"));
    EXPECT_EQ(client->GroupMembership(2), 3);
    // No presence line came for this contact, so it still has the offline code it starts with.
    EXPECT_EQ(client->StateList(2), QStringLiteral("FLN"));
    EXPECT_EQ(client->Groups(0), QStringLiteral("Arkada%C5%9Flar"));

    // The nexus was asked without the password, the login with it, over HTTPS only.
    ASSERT_EQ(nexus->requests.size(), 2);
    EXPECT_FALSE(nexus->requests[0].headers.contains("authorization"));
    EXPECT_TRUE(nexus->requests[1].headers.value("authorization").startsWith(
        "Passport1.4 OrgVerb=GET,OrgURL=http%3A%2F%2Fmessenger.example%2F,sign-in=kasa%40ornek.example,pwd="));

    // The challenge: its answer carries no line end after the 32 digits.
    notification.send({"CHL 0 29409134", "351025259292\r\n"});
    // SetUp changes only the hosts, the port and the nexus address, so the client answers with the
    // default product id and key.
    const Messenger_Settings defaults;
    const QByteArray md5 = QCryptographicHash::hash(("29409134351025259292" + defaults.clientKey).toUtf8(),
                                                    QCryptographicHash::Md5).toHex();
    const QByteArray expected = "QRY 8 " + defaults.productId.toUtf8() + " 32\r\n" + md5;
    // Compared with the raw bytes and not with lines(), which would trim away a wrongly added line
    // end.
    EXPECT_TRUE(QTest::qWaitFor([&] { return notification.received.value(1).endsWith(expected); }, 60000))
        << "the challenge's answer at the notification peer";

    QSignalSpy off(client.get(), &MessengerClient::LoggedOff);
    notification.send({"OUT\r\n"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return off.size() == 1; }, 60000)) << "the client reading the peer's OUT";
    EXPECT_EQ(client->ConnectionState(), 0);
    EXPECT_EQ(client->ContactListCount(), 0);
}

TEST_F(MessengerClientTest, PassportRedirectKeepsTheHeaderAndAWrongPasswordFails)
{
    nexus->redirectFirst = true;
    ASSERT_TRUE(logOn());
    // The nexus, /login2.srf with its redirect, and /login3.srf.
    ASSERT_EQ(nexus->requests.size(), 3);
    EXPECT_EQ(nexus->requests[2].head.split(' ').value(1), QByteArray("/login3.srf"));
    EXPECT_EQ(nexus->requests[2].headers.value("authorization"), nexus->requests[1].headers.value("authorization"));
    client->DisConnect();

    // This spy starts after DisConnect, so it counts only what the second attempt reports.
    QSignalSpy errors(client.get(), &MessengerClient::Error);
    client->Initialize(kUser, QStringLiteral("yanlış"));
    // This is the notification peer's third connection, so the passport step follows without a
    // redirect there. redirectFirst still holds, so the wrong password goes through /login2.srf
    // and is refused at /login3.srf.
    client->Connect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !errors.isEmpty(); }, 60000)) << "the nexus peer refusing the password";
    EXPECT_EQ(errors[0][0].toInt(), 9000);
    EXPECT_EQ(errors[0][1].toString(), QStringLiteral("Invalid Username or Password"));
    // The refusal leaves the client in the passport state, 3, and not back at 0.
    EXPECT_EQ(client->ConnectionState(), 3);
}

TEST_F(MessengerClientTest, UntrustedNexusCertificateGetsNoPassword)
{
    QSslConfiguration nobody = QSslConfiguration::defaultConfiguration();
    // With an empty authority list nothing can vouch for the self-signed certificate, so the
    // handshake fails.
    nobody.setCaCertificates({});
    client->Set_Ssl_Configuration(nobody);
    QSignalSpy errors(client.get(), &MessengerClient::Error);
    client->Initialize(kUser, kPassword);
    client->Connect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !errors.isEmpty(); }, 60000)) << "the TLS handshake with the untrusted nexus failing";
    EXPECT_EQ(errors[0][0].toInt(), 9900);
    // Not even the first request, which carries no password, may reach the nexus.
    EXPECT_TRUE(nexus->requests.isEmpty());
    EXPECT_FALSE(client->Connected());
}

TEST_F(MessengerClientTest, AnsweredConversationQueuesMessagesAndSendsTurkishText)
{
    ASSERT_TRUE(logOn());
    Switchboard_Peer sb;
    QSignalSpy connected(client.get(), &MessengerClient::ContactConnected);
    QSignalSpy ring(client.get(), &MessengerClient::Ring);
    // The switchboard's address is followed by the key 8491.5204, and 1175 is the session. The
    // client's ANS returns both, the key first.
    notification.send({"RNG 1175 127.0.0.1:" + QByteArray::number(sb.port()) +
                       " CKI 8491.5204 ayse@ornek.example Ay%C5%9Fe\r\n"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return connected.size() == 1; }, 60000)) << "the switchboard peer taking the answer";
    EXPECT_EQ(ring.size(), 1);
    EXPECT_TRUE(sb.received.startsWith("ANS 0 kasa@ornek.example 8491.5204 1175\r\n"));
    const int channel = connected[0][1].toInt();
    // Channels are handed out from the top, and 63 is the highest.
    EXPECT_EQ(channel, 63);
    EXPECT_EQ(client->GetChannelByContactID(QStringLiteral("ayse@ornek.example")), 63);

    // A typing notice, then a message cut in two.
    QSignalSpy typing(client.get(), &MessengerClient::ContactTyping);
    QSignalSpy queued(client.get(), &MessengerClient::NewMessageReceived);
    const QByteArray payload = "MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n\r\nSiparişim nerede?";
    const QByteArray control = "MIME-Version: 1.0\r\nContent-Type: text/x-msmsgscontrol\r\nTypingUser: ayse\r\n\r\n\r\n";
    sb.socket->write("MSG ayse@ornek.example Ay%C5%9Fe " + QByteArray::number(control.size()) + "\r\n" + control);
    // Byte 30 falls inside the words Content-Type, so the length in the MSG line is all that tells
    // the client to wait for more. That length counts bytes, and the Turkish letter takes two.
    sb.socket->write("MSG ayse@ornek.example Ay%C5%9Fe " + QByteArray::number(payload.size()) + "\r\n" + payload.left(30));
    sb.socket->flush();
    QCoreApplication::processEvents();
    sb.socket->write(payload.mid(30));
    ASSERT_TRUE(QTest::qWaitFor([&] { return queued.size() == 1; }, 60000)) << "the switchboard peer's message";
    // The notice was sent ahead of the message on the same socket, so it has been handled by the
    // time the message is queued.
    EXPECT_EQ(typing.size(), 1);
    int ch = -1;
    QString contact, message;
    ASSERT_TRUE(client->FetchFromReceiveQueue(ch, contact, message));
    EXPECT_EQ(ch, 63);
    EXPECT_EQ(contact, QStringLiteral("ayse@ornek.example"));
    EXPECT_TRUE(message.endsWith(QStringLiteral("Siparişim nerede?")));
    EXPECT_FALSE(client->FetchFromReceiveQueue(ch, contact, message)); // the typing notice was not queued

    // Our answer declares its length in bytes.
    const QString answer = QStringLiteral("Kuryemiz yolda, çok az kaldı: ğüşıöç");
    client->SendMessage(channel, answer);
    const QByteArray block = (MessengerProtocol::Plain_Text_Header() + answer).toUtf8();
    // The id is 1 because ANS took 0: each switchboard connection counts its own commands.
    const QByteArray expected = "MSG 1 N " + QByteArray::number(block.size()) + "\r\n" + block;
    ASSERT_TRUE(QTest::qWaitFor([&] { return sb.received.endsWith(expected); }, 60000)) << "our message at the switchboard peer";
    EXPECT_TRUE(QTest::qWaitFor([&] { return client->SendComplate(); }, 60000)) << "the socket writing out our message";

    // The contact leaves: the channel is free again.
    QSignalSpy gone(client.get(), &MessengerClient::ContactDisconnected);
    sb.socket->write("BYE ayse@ornek.example\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return gone.size() == 1; }, 60000)) << "the switchboard peer's BYE";
    EXPECT_EQ(gone[0][0].toString(), QStringLiteral("ayse@ornek.example"));
    EXPECT_EQ(client->GetChannelByContactID(QStringLiteral("ayse@ornek.example")), -1);
    QSignalSpy errors(client.get(), &MessengerClient::Error);
    client->SendMessage(channel, answer);
    // No waiting here: the error for a channel without a conversation has to come from within
    // SendMessage itself.
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0][0].toInt(), 9001);
}

TEST_F(MessengerClientTest, CallingAContactOpensAChannelForIt)
{
    ASSERT_TRUE(logOn());
    Switchboard_Peer sb;
    notification.switchboardPort = sb.port();
    QSignalSpy joined(client.get(), &MessengerClient::ContactJoinedConversation);
    // One call sets off the whole chain: XFR to the notification peer, a connection to the address
    // it names, USR with the key from that answer, then CAL, until the contact's JOI ends it.
    client->CallContact(QStringLiteral("mehmet@ornek.example"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return joined.size() == 1; }, 60000)) << "the switchboard peer's JOI";
    EXPECT_EQ(joined[0][0].toString(), QStringLiteral("mehmet@ornek.example"));
    EXPECT_TRUE(sb.received.startsWith("USR 0 kasa@ornek.example 17262740.1050826919.32308 \r\n"));
    EXPECT_TRUE(sb.received.contains("CAL 1 mehmet@ornek.example \r\n"));
    EXPECT_EQ(client->GetChannelByContactID(QStringLiteral("mehmet@ornek.example")), 63);
    EXPECT_TRUE(client->ContactJoined(QStringLiteral("mehmet@ornek.example")));
    EXPECT_FALSE(client->ContactJoined(QStringLiteral("ayse@ornek.example")));
}

TEST_F(MessengerClientTest, RingToASwitchboardThatRefusesFreesTheChannel)
{
    ASSERT_TRUE(logOn());
    quint16 closedPort = 0;
    {
        // The probe finds a free port and gives it up again at the end of the block, so the
        // client's connection to it is refused.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closedPort = probe.serverPort();
    }
    QSignalSpy dropped(client.get(), &MessengerClient::ChannelDropped);
    notification.send({"RNG 1 127.0.0.1:" + QByteArray::number(closedPort) + " CKI 1.2 ayse@ornek.example A\r\n"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return dropped.size() == 1; }, 60000)) << "the refused connection to the closed port";
    EXPECT_EQ(dropped[0][0].toInt(), 63);
    // The channel can be used again.
    EXPECT_EQ(client->GetChannelByContactID(QStringLiteral("kasa@ornek.example 1.2 1")), -1);
}

TEST_F(MessengerClientTest, OwnPresenceAndSettings)
{
    ASSERT_TRUE(logOn());
    EXPECT_TRUE(client->ChangeUserState(QStringLiteral("Busy")));
    // States go by their English names; an unknown one returns false and sends nothing.
    EXPECT_FALSE(client->ChangeUserState(QStringLiteral("Meşgul")));
    // The log-on ended with CHG 7, so this change gets 8.
    ASSERT_TRUE(QTest::qWaitFor([&] { return lines(1).contains("CHG 8 BSY"); }, 60000)) << "the presence change at the notification peer";
    EXPECT_EQ(lines(1).count("CHG 9 BSY"), 0);

    QTemporaryDir dir;
    SettingsStore store(dir.filePath(QStringLiteral("settings.ini")));
    // An empty store gives the defaults.
    EXPECT_EQ(MessengerClient::Read_Settings(store).dispatchPort, 1863);
    store.setValue(QStringLiteral("Ordolin/Tavlo"), QStringLiteral("Messenger Dispatch Host"), QStringLiteral("127.0.0.1"));
    // The port is stored as text and has to come back as a number.
    store.setValue(QStringLiteral("Ordolin/Tavlo"), QStringLiteral("Messenger Dispatch Port"), QStringLiteral("41863"));
    store.setValue(QStringLiteral("Ordolin/Tavlo"), QStringLiteral("Messenger Client Key"), QStringLiteral("0123456789abcdef"));
    const MessengerClient::Settings s = MessengerClient::Read_Settings(store);
    EXPECT_EQ(s.dispatchHost, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(s.dispatchPort, 41863);
    EXPECT_EQ(s.clientKey, QStringLiteral("0123456789abcdef"));
    // A key missing from the store keeps its default even when others are set.
    EXPECT_EQ(s.productId, Messenger_Settings().productId);
}
