// The e-mail router's rows through the dispatch pass: kept through a server outage, claimed
// so that no mail goes twice, set aside when refused for good. The router's clock is the
// test's; only the SMTP peer's own replies are waited for.
#include "MailQueueService.h"
#include "MessagingFixture.h"
#include "QueueRows.h"
#include "TestDatabase.h"
#include "TestSmtpPeer.h"

#include <QJsonArray>

namespace {

using Outcome_Send = std::function<Mail_Result(const QString& to, const QString& subject)>;

Mail_Result accepted(const QString& = {}, const QString& = {})
{
    Mail_Result r;
    r.accepted = true;
    return r;
}

// One services host: the e-mail router and the queue's dispatch over one connection.
struct Mail_Host {
    Mail_Host(MailRouterLogic::Environment mail, const ModulePreferences::Preferences& prefs, RouterHost::Environment host)
        : router(std::move(mail), prefs), service(router), dispatch(std::move(host))
    {
        dispatch.Set_Service(RouterHost::Mail, &service);
    }
    MailRouterLogic router;
    Mail_Queue_Service service;
    RouterHost dispatch;
};

class MailQueue : public NewDatabaseTest
{
protected:
    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        Database& d = db();
        d.execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_EMail_Address) VALUES (5, ?, ?), (7, ?, ?)"),
                  {QStringLiteral("Ali Kurye"), QStringLiteral("kurye@ornek.com.tr"), QStringLiteral("Ret Kurye"),
                   QStringLiteral("refuse@ornek.com.tr")});
        Add_Customer(d, 1, QStringLiteral("M.0001"), QStringLiteral("Işıl Öz"), {});
        for (int order : {10, 11, 12})
            Add_Order(d, order, 1, 5);
        Add_Order(d, 15, 1, 7);
    }

    // `send` null: the real SMTP client against the peer on `port`.
    std::unique_ptr<Mail_Host> makeHost(Database& connection, int port, const QString& caFile, Outcome_Send send = {})
    {
        MailRouterLogic::Environment mail;
        mail.db = &connection;
        mail.smtp = {30000, 60000, caFile};
        mail.now = [this] { return clock; };
        mail.log = [this](const QString& place, long, const QString& text) { logged << place + u' ' + text; };
        const Smtp_Options smtp = mail.smtp;
        mail.send = [this, send, smtp](const Mail_Router_Settings& s, const QString& to, const QString& subject,
                                       const QString& html) {
            if (subject != MailRouterLogic::kTestSubject)
                ++attempts;
            if (send)
                return send(to, subject);
            SmtpMailer mailer(s.account(), smtp);
            return mailer.Send(to, subject, html);
        };
        RouterHost::Environment host;
        host.Db = &connection;
        host.Switches.Mail_Enabled = true;
        host.Switches.Terminal_ID = host.Switches.Services_Terminal_ID = QStringLiteral("SRV");
        host.Now = [this] { return clock; };
        host.Log = mail.log;
        return std::make_unique<Mail_Host>(
            std::move(mail),
            Prefs_With({{209, QStringLiteral("siparis@ornek.com.tr")}, {203, QStringLiteral("127.0.0.1")},
                        {204, QStringLiteral("kurye")}, {205, QStringLiteral("s3cret!")},
                        {217, QString::number(port)}, {218, QStringLiteral("FALSE")}, {210, QStringLiteral("TRUE")}}),
            std::move(host));
    }

    // One dispatch pass, then the router's clock moves on by a pass (16 s).
    void pass(Mail_Host& host)
    {
        ASSERT_TRUE(host.dispatch.Trace_Message_Queue());
        clock = clock.addSecs(16);
    }

    // The order mails the peer accepted, by order number in the subject.
    static QStringList orderSubjects(const TestSmtpPeer& peer)
    {
        QStringList out;
        for (const QJsonObject& m : peer.mails())
            if (m["subject"].toString() != MailRouterLogic::kTestSubject)
                out << m["subject"].toString().section(u'(', 1, 1).section(u')', 0, 0);
        return out;
    }

    QDateTime clock = QDateTime(QDate(2026, 5, 4), QTime(10, 0));
    int attempts = 0;
    QStringList logged;
};

TEST_P(MailQueue, AMinuteOfOutageLosesNoMailAndSendsEachOnce)
{
    TestSmtpPeer peer(QStringLiteral("starttls"));
    ASSERT_TRUE(peer.ready()) << peer.error().toStdString();
    auto host = makeHost(db(), peer.port(), peer.caFile());
    host->dispatch.Start();
    ASSERT_EQ(host->router.Router_State(), MailRouterLogic::State::Running) << host->router.Last_Failure().toStdString();

    ASSERT_TRUE(peer.stopListening()) << peer.error().toStdString();
    host->dispatch.Message_Routing(3, 10, 0, 0);
    host->dispatch.Message_Routing(4, 11, 0, 0);
    host->dispatch.Message_Routing(5, 12, 0, 0);
    for (int p = 0; p < 4; ++p) // 0, 16, 32 and 48 s into the outage
        pass(*host);
    // One try at the start and one after the first pause of 30 s; every row still queued.
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(host->router.Router_State(), MailRouterLogic::State::Failing);
    const std::vector<QueueRows::Row> waiting = QueueRows::read(db());
    ASSERT_EQ(waiting.size(), 3u);
    for (const QueueRows::Row& row : waiting)
        EXPECT_EQ(row.set, int(RouterHost::Mail)) << row.record;
    ASSERT_EQ(host->router.Error_Lines().size(), 1); // one line for the episode
    EXPECT_TRUE(host->router.Error_Lines()[0].startsWith(QStringLiteral("E.205-Mail Sunucu Hatası SIP.No:(10) HATA HESAJI:")))
        << host->router.Error_Lines()[0].toStdString();
    EXPECT_TRUE(orderSubjects(peer).isEmpty());

    // 64 s after the stop the peer listens again.
    ASSERT_TRUE(peer.startListening()) << peer.error().toStdString();
    for (int p = 0; p < 6 && !QueueRows::read(db()).empty(); ++p)
        pass(*host);
    EXPECT_TRUE(QueueRows::read(db()).empty());
    for (int p = 0; p < 20; ++p) // ten more minutes change nothing
        pass(*host);
    EXPECT_EQ(orderSubjects(peer), (QStringList{QStringLiteral("10"), QStringLiteral("11"), QStringLiteral("12")}));
    EXPECT_EQ(host->router.Router_State(), MailRouterLogic::State::Running);
    EXPECT_EQ(host->router.Sent_Lines().size(), 3);
    EXPECT_EQ(host->router.Error_Lines().size(), 1);
}

// The server accepts the mail and drops the connection before QUIT: the mail counts as sent.
TEST_P(MailQueue, AcceptedMailWhoseConnectionDropsIsNotSentAgain)
{
    TestSmtpPeer peer(QStringLiteral("cut"));
    ASSERT_TRUE(peer.ready()) << peer.error().toStdString();
    auto host = makeHost(db(), peer.port(), peer.caFile());
    host->dispatch.Start();
    ASSERT_TRUE(host->router.Connected()) << host->router.Last_Failure().toStdString();
    host->dispatch.Message_Routing(3, 10, 0, 0);
    for (int p = 0; p < 30; ++p)
        pass(*host);
    EXPECT_EQ(orderSubjects(peer), QStringList{QStringLiteral("10")});
    EXPECT_EQ(attempts, 1);
    EXPECT_TRUE(QueueRows::read(db()).empty());
    EXPECT_TRUE(host->router.Error_Lines().isEmpty()) << host->router.Error_Lines().join(u'\n').toStdString();
}

// A server that takes the whole message and drops the connection without answering it is a
// failed try like any other: the pauses between tries grow to the longest, instead of the
// server getting the same mail every minute.
TEST_P(MailQueue, AServerThatCutsAfterTheMessageIsTriedLessAndLessOften)
{
    TestSmtpPeer peer(QStringLiteral("cutdata"));
    ASSERT_TRUE(peer.ready()) << peer.error().toStdString();
    QList<QDateTime> tries;
    auto host = makeHost(db(), peer.port(), peer.caFile());
    host->dispatch.Start();
    ASSERT_EQ(host->router.Router_State(), MailRouterLogic::State::Running) << host->router.Last_Failure().toStdString();
    host->dispatch.Message_Routing(3, 10, 0, 0);
    const QDateTime begin = clock;
    int seen = 0;
    while (clock < begin.addSecs(30 * 60)) {
        pass(*host);
        if (attempts != seen) {
            seen = attempts;
            tries << clock;
        }
    }
    QList<qint64> gaps;
    for (qsizetype i = 1; i < tries.size(); ++i)
        gaps << tries[i - 1].secsTo(tries[i]);
    // Each pause at least as long as the one before, the longest reached, and so only a few
    // tries in half an hour.
    ASSERT_GE(gaps.size(), 3) << attempts;
    for (qsizetype i = 1; i < gaps.size(); ++i)
        EXPECT_GE(gaps[i], gaps[i - 1]) << i;
    EXPECT_GE(gaps.last(), MailRouterLogic::kLongestPause);
    EXPECT_LE(attempts, 10);
    EXPECT_EQ(peer.mails().size(), attempts + 1); // the test mail and each try reached the server
    // Still queued, the router failing with one error line for the outage.
    EXPECT_EQ(QueueRows::read(db()).size(), 1u);
    EXPECT_EQ(host->router.Router_State(), MailRouterLogic::State::Failing);
    EXPECT_EQ(host->router.Error_Lines().size(), 1);
}

// A recipient the server refuses for good is set aside: logged, an error line, never retried;
// the server is not counted as failing.
TEST_P(MailQueue, RecipientRefusedForGoodIsSetAsideNotRetried)
{
    TestSmtpPeer peer(QStringLiteral("starttls"));
    ASSERT_TRUE(peer.ready()) << peer.error().toStdString();
    auto host = makeHost(db(), peer.port(), peer.caFile());
    host->dispatch.Start();
    ASSERT_TRUE(host->router.Connected()) << host->router.Last_Failure().toStdString();
    host->dispatch.Message_Routing(3, 15, 0, 0);
    host->dispatch.Message_Routing(3, 10, 0, 0);
    for (int p = 0; p < 40; ++p)
        pass(*host);
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(orderSubjects(peer), QStringList{QStringLiteral("10")});
    EXPECT_TRUE(QueueRows::read(db()).empty());
    ASSERT_EQ(host->router.Error_Lines().size(), 1);
    EXPECT_TRUE(host->router.Error_Lines()[0].startsWith(
        QStringLiteral("E.205-Mail Sunucu Hatası SIP.No:(15) HATA HESAJI: Hata (550) : ")))
        << host->router.Error_Lines()[0].toStdString();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].startsWith(QStringLiteral("Take_Queue_Row() Sunucunun kalıcı olarak reddettiği mail kuyruktan "
                                                    "çıkarıldı: kod 3, kayıt 15, Hata (550)")))
        << logged[0].toStdString();
    EXPECT_EQ(host->router.Router_State(), MailRouterLogic::State::Running);
}

// One bad row (a 4xx for it alone) waits on its own; the rows behind it go at the router's
// next try, and it goes once when the server takes it.
TEST_P(MailQueue, OneFailingRowDoesNotHoldTheOthers)
{
    bool refuseTen = true;
    auto host = makeHost(db(), 25, {}, [&](const QString&, const QString& subject) {
        Mail_Result r;
        r.accepted = !(refuseTen && subject.contains(QStringLiteral("(10)")));
        if (!r.accepted) {
            r.number = 450;
            r.description = QStringLiteral("Mailbox busy");
        }
        return r;
    });
    host->dispatch.Start();
    host->dispatch.Message_Routing(3, 10, 0, 0);
    host->dispatch.Message_Routing(3, 11, 0, 0);
    pass(*host); // 10 fails: the router pauses 30 s, 10 itself a minute
    EXPECT_EQ(host->router.Sent_Lines().size(), 0);
    pass(*host);
    pass(*host); // 32 s: 11 goes
    EXPECT_EQ(host->router.Sent_Lines().size(), 1);
    EXPECT_EQ(QueueRows::read(db()).size(), 1u);
    refuseTen = false;
    for (int p = 0; p < 5; ++p)
        pass(*host);
    EXPECT_TRUE(QueueRows::read(db()).empty());
    EXPECT_EQ(host->router.Sent_Lines().size(), 2);
    EXPECT_EQ(attempts, 3);
}

// A second services host on the same database finds the row claimed while the first one sends
// it, and gone after: one mail.
TEST_P(MailQueue, TwoServicesHostsSendARowOnce)
{
    std::unique_ptr<Database> other = testDb().openAnother();
    std::unique_ptr<Mail_Host> second;
    int sets = -1;
    auto first = makeHost(db(), 25, {}, [&](const QString&, const QString& subject) {
        if (subject != MailRouterLogic::kTestSubject) {
            sets = QueueRows::read(*other)[0].set;
            second->dispatch.Trace_Message_Queue();
        }
        return accepted();
    });
    second = makeHost(*other, 25, {}, accepted);
    first->dispatch.Start();
    second->dispatch.Start();
    ASSERT_TRUE(first->router.Connected());
    ASSERT_TRUE(second->router.Connected());
    first->dispatch.Message_Routing(3, 10, 0, 0);
    pass(*first);
    pass(*second);
    EXPECT_EQ(sets, int(RouterHost::Mail_Sending)); // claimed while it was sent
    EXPECT_EQ(attempts, 1);
    EXPECT_TRUE(QueueRows::read(db()).empty());
}

// A row claimed by a host that ended during its send may have reached the server: it is never
// sent again, and given up with a log line once its claim is older than 128 passes.
TEST_P(MailQueue, AClaimWhoseHostEndedIsGivenUpNotSentAgain)
{
    auto host = makeHost(db(), 25, {}, accepted);
    host->dispatch.Start();
    ASSERT_EQ(QueueRowWriter::Insert_Row(db(), clock, RouterHost::Mail_Sending, {3, 10, 0, 0, false}), QString());
    for (int p = 0; p < 129; ++p)
        pass(*host);
    ASSERT_EQ(QueueRows::read(db()).size(), 1u);
    EXPECT_TRUE(logged.isEmpty());
    pass(*host);
    EXPECT_TRUE(QueueRows::read(db()).empty());
    EXPECT_EQ(attempts, 0);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0], QStringLiteral("Take_Queue_Row() Gönderimi yarıda kalan mail tekrar gönderilmedi: kod 3, kayıt 10"));
}

// What the health panel is told: running, stopped by hand, failing with the last failure.
TEST_P(MailQueue, HealthReportFollowsTheRouter)
{
    bool accept = true;
    auto host = makeHost(db(), 25, {}, [&](const QString&, const QString&) {
        Mail_Result r;
        r.accepted = accept;
        r.number = 7;
        r.description = QStringLiteral("Couldn't connect to server");
        return r;
    });
    using Report = Message_Router::Router_Report;
    EXPECT_EQ(Mail_Router_Report(host->router).kind, Report::Off);
    host->dispatch.Start();
    EXPECT_EQ(Mail_Router_Report(host->router).kind, Report::Running);
    accept = false;
    host->dispatch.Message_Routing(3, 10, 0, 0);
    pass(*host);
    const Report failing = Mail_Router_Report(host->router);
    EXPECT_EQ(failing.kind, Report::Failing);
    EXPECT_EQ(failing.failure, QStringLiteral(" Hata (7) : Couldn't connect to server"));
    host->router.Stop();
    EXPECT_EQ(Mail_Router_Report(host->router).kind, Report::Stopped);
}

} // namespace

ORDOLIN_ENGINE_TESTS(MailQueue);
