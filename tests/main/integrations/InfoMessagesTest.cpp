/*
 * Checks how order status events become text messages that go out after a delay. Time stands still
 * at the fixture's now until a test moves it, and pass() then gives the logic the ticks of one
 * pass. An event adds, replaces or drops the entry of its order, and a pass sends what is due,
 * either through the recording env.send or, when that is null, through the real client to a test
 * gateway. The queue is also kept in a file per day in the temporary folder, so a second logic
 * made in the same test can pick up what the first one left. The last test puts the logic behind a
 * router host.
 */
#include "InfoMessagesLogic.h"
#include "MessagingFixture.h"
#include "RouterHost.h"
#include "StallLimit.h"
#include "TestDatabase.h"
#include "TestSmsGateway.h"

#include <QDomDocument>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QDateTime kStart(QDate(2026, 3, 14), QTime(10, 0, 0));

// Fixture with a clock, a settings map and lists that record messages, notices and log lines in
// place of the outside world.
class InfoMessages : public NewDatabaseTest
{
protected:
    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        // The mobile number stands second and has blanks around it, so finding it means passing
        // over the landline and trimming.
        Add_Customer(db(), 1, QStringLiteral("M.0001"), QStringLiteral("AHMET YILMAZ"),
                     {QStringLiteral("02125551234"), QStringLiteral(" 05321112233 ")});
        // Neither number will do: 0532111 starts like a mobile but has 7 digits where the valid
        // mask wants 11, and the other is a landline.
        Add_Customer(db(), 2, QStringLiteral("M.0002"), QStringLiteral("AYŞE KAYA"),
                     {QStringLiteral("0532111"), QStringLiteral("02165550000")});
        Add_Order(db(), 10, 1);
        Add_Order(db(), 20, 2);
        Add_Order(db(), 30, 999); // customer gone
        now = kStart;
    }

    InfoMessagesLogic::Environment environment()
    {
        InfoMessagesLogic::Environment env;
        env.db = &db();
        env.tempFolder = temp.path() + u'/';
        env.phoneDisplayMask = QStringLiteral("XXXX XXX XX XX");
        env.phoneValidMasks = {QStringLiteral("0XXXXXXXXXX")};
        // Reads the member on each call, so assigning now moves the time of a logic that already
        // exists.
        env.clock = [this] { return now; };
        // Calls done before returning, so a pass through this function has its result at once and
        // needs no event loop. A sendResult of 0 means sent.
        env.send = [this](const QString& recipients, const QString& text, std::function<void(qint16)> done) {
            sent.append({recipients, text});
            done(sendResult);
        };
        env.notice = [this](quint8 type, quint8, const QString& caption, const QString& text) {
            notices.append(QString::number(type) + u'|' + caption + u'|' + text);
        };
        env.log = [this](const QString& place, long, const QString& text) { logs.append(place + u'|' + text); };
        return env;
    }

    // 901 to 904 are the templates for statuses 0 to 3, so status 3 uses 904. The digit before the
    // dash switches a template on or off, which leaves status 1 without a message. 900 tells
    // whether the router runs at all.
    std::map<int, QString> settings{{201, QStringLiteral("firma")},
                                    {202, QStringLiteral("gizli")},
                                    {207, QStringLiteral("MARVANESOFT")},
                                    {900, QStringLiteral("TRUE")},
                                    {901, QStringLiteral("1-Siparişiniz alındı   ")},
                                    {902, QStringLiteral("0-Onaylandı")},
                                    {903, QStringLiteral("1-Hazırlanıyor")},
                                    {904, QStringLiteral("1-Yola çıktı")}};

    std::unique_ptr<InfoMessagesLogic> make(InfoMessagesLogic::Environment env)
    {
        // The settings are handed over here, so a test that changes one has to do it before
        // calling make().
        auto logic = std::make_unique<InfoMessagesLogic>(std::move(env), Prefs_With(settings));
        logic->AutoStart();
        return logic;
    }
    std::unique_ptr<InfoMessagesLogic> make() { return make(environment()); }

    void pass(InfoMessagesLogic& logic)
    {
        // The logic works once per this many ticks, so a smaller number might not reach a pass.
        for (int i = 0; i < InfoMessagesLogic::kTicksPerPass; ++i)
            logic.Tick();
    }

    // Shared by all logics of one test, and with it the queue file they read and write.
    QTemporaryDir temp;
    QDateTime now;
    QList<QPair<QString, QString>> sent;
    qint16 sendResult = 0;
    QStringList notices;
    QStringList logs;
};

} // namespace

TEST(InfoMessagesTemplate, Parse)
{
    struct Case {
        QString value;
        bool enabled;
        QString text;
    };
    // Trailing blanks are dropped, an empty value counts as switched off with no text, and 300
    // characters are cut to 255.
    const Case cases[] = {
        {QStringLiteral("1-Siparişiniz yolda  "), true, QStringLiteral("Siparişiniz yolda")},
        {QStringLiteral("0-Kapalı"), false, QStringLiteral("Kapalı")},
        {QStringLiteral("0-"), false, QString()},
        {QString(), false, QString()},
        {QStringLiteral("1-") + QString(300, u'x'), true, QString(255, u'x')},
    };
    for (const Case& c : cases) {
        const Sms_Template t = InfoMessagesLogic::Parse_Template(c.value);
        EXPECT_EQ(t.Enabled, c.enabled) << c.value.toStdString();
        EXPECT_EQ(t.Text, c.text) << c.value.toStdString();
    }
}

TEST_P(InfoMessages, ChangesWithinAMinuteSendOneMessageThroughTheGateway)
{
    TestSmsGateway peer;
    peer.reply = TestSmsGateway::Reply_With({"0"});
    InfoMessagesLogic::Environment env = environment();
    env.send = nullptr; // the real client against the peer
    env.gateway = {peer.url(), 60000, temp.path()}; // a minute for the peer's answer
    auto logic = make(std::move(env));

    logic->Operate_Message_Queue(11, 10, 1, 2);
    now = kStart.addSecs(20);
    // The second change replaces the waiting entry and starts the minute again: due moves from 60
    // s to 20 + 60 = 80 s, and the text becomes that of status 3.
    logic->Operate_Message_Queue(11, 10, 2, 3);
    ASSERT_EQ(logic->Queue().size(), 1u);
    EXPECT_EQ(logic->Queue()[0].Mobile, QStringLiteral("05321112233"));

    // Past the first due time of 60 s but one second before the new one, so a message sent here
    // would mean the delay had not been restarted.
    now = kStart.addSecs(79); // due at 80 s
    pass(*logic);
    EXPECT_TRUE(peer.requests.isEmpty());

    now = kStart.addSecs(81);
    pass(*logic); // the gateway's answer comes later
    // The pass returns with the request still open. The wait runs the event loop, without which
    // the answer would not be taken in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !logic->Sending(); }, 60000)) << "the gateway's answer";
    ASSERT_EQ(peer.requests.size(), 1);
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(peer.requests[0].xml()));
    const QDomElement message = doc.documentElement().firstChildElement("mesajiniz");
    EXPECT_EQ(message.firstChildElement("metin").text(), QStringLiteral("Yola çıktı"));
    EXPECT_EQ(message.firstChildElement("baslik").text(), QStringLiteral("MARVANESOFT"));
    // The gateway gets the number with the country code: 05321112233 becomes 905321112233.
    EXPECT_EQ(message.firstChildElement("alicilar").firstChildElement("gsm").text(), QStringLiteral("905321112233"));
    ASSERT_EQ(logic->Queue().size(), 1u);
    EXPECT_EQ(logic->Queue()[0].State, Sms_Queue_Entry::Sent);

    // Shown one pass as sent, then gone; nothing is sent twice.
    now = kStart.addSecs(200);
    pass(*logic);
    EXPECT_TRUE(logic->Queue().empty());
    EXPECT_EQ(peer.requests.size(), 1);
}

TEST_P(InfoMessages, EventsThatQueueAndThatDoNot)
{
    // templateStatus is compared only when queued is true; in the other rows it is a filler.
    struct Case {
        const char* name;
        int code, order, oldStatus, newStatus;
        bool queued;
        int templateStatus;
    };
    // Status 1 has a template that is switched off and status 12 has none. Order 30 points to a
    // customer that does not exist, and order 77 was never added.
    const Case cases[] = {
        {"main window's change selects status 0", 4, 10, 0, 0, true, 0},
        {"web status change selects the new status", 4, 10, 1, 3, true, 3},
        {"status change", 11, 10, 0, 2, true, 2},
        {"disabled template", 11, 10, 0, 1, false, 0},
        {"status without template", 11, 10, 0, 12, false, 0},
        {"customer gone", 11, 30, 0, 2, false, 0},
        {"order gone", 11, 77, 0, 2, false, 0},
        {"new order is not a status message", 3, 10, 0, 0, false, 0},
        {"customer change", 21, 1, 0, 0, false, 0},
    };
    for (const Case& c : cases) {
        auto logic = make();
        logic->Operate_Message_Queue(c.code, c.order, c.oldStatus, c.newStatus);
        ASSERT_EQ(logic->Queue().size(), c.queued ? 1u : 0u) << c.name;
        if (c.queued) {
            EXPECT_EQ(logic->Queue()[0].New_Status, c.templateStatus) << c.name;
            EXPECT_EQ(logic->Queue()[0].Customer, QStringLiteral("M.0001-AHMET YILMAZ")) << c.name;
            // The clock is not moved in this test, so the due time is the start plus the one
            // minute delay.
            EXPECT_EQ(logic->Queue()[0].Due, kStart.addSecs(60)) << c.name;
        }
        // Event 5 drops the order's entry, and has nothing to do where none was queued. It also
        // keeps the shared queue file from passing an entry on to the logic of the next case.
        logic->Operate_Message_Queue(5, 10, 0, 0);
        EXPECT_TRUE(logic->Queue().empty()) << c.name;
    }
}

TEST_P(InfoMessages, ReArmAndTheOldStatusRule)
{
    auto logic = make();
    // The entry now holds old status 2 and new status 3, due at 60 s.
    logic->Operate_Message_Queue(11, 10, 2, 3);
    now = kStart.addSecs(30);
    // Back to the status the entry was queued from: left as it is.
    logic->Operate_Message_Queue(11, 10, 3, 2);
    ASSERT_EQ(logic->Queue().size(), 1u);
    // The event's new status 2 equals the entry's old status, so neither the status nor the due
    // time changes.
    EXPECT_EQ(logic->Queue()[0].New_Status, 3);
    EXPECT_EQ(logic->Queue()[0].Due, kStart.addSecs(60));
    // Any other status re-arms and replaces.
    logic->Operate_Message_Queue(11, 10, 3, 0);
    ASSERT_EQ(logic->Queue().size(), 1u);
    // 0 differs from the entry's old status 2, so the entry takes both statuses of this event and
    // is due at 30 + 60 = 90 s.
    EXPECT_EQ(logic->Queue()[0].Old_Status, 3);
    EXPECT_EQ(logic->Queue()[0].New_Status, 0);
    EXPECT_EQ(logic->Queue()[0].Due, kStart.addSecs(90));
}

TEST_P(InfoMessages, NoMobileFailsWithCode13AndNoNotice)
{
    auto logic = make();
    logic->Operate_Message_Queue(11, 20, 0, 2);
    ASSERT_EQ(logic->Queue().size(), 1u);
    // An order without a usable number is still queued, with this marker in place of the number.
    // The failure comes only when the entry is due.
    EXPECT_EQ(logic->Queue()[0].Mobile, InfoMessagesLogic::kNoMobile);
    now = kStart.addSecs(61);
    pass(*logic);
    EXPECT_TRUE(sent.isEmpty());
    ASSERT_EQ(logic->Errors().size(), 1u);
    // 13 is set without calling send, and unlike a gateway failure it raises no notice.
    EXPECT_EQ(logic->Errors()[0].Code, 13);
    EXPECT_EQ(logic->Queue()[0].State, Sms_Queue_Entry::Failed);
    EXPECT_TRUE(notices.isEmpty());
}

TEST_P(InfoMessages, GatewayFailureListsAndNotifiesExceptInServicesMode)
{
    for (const bool servicesMode : {false, true}) {
        notices.clear();
        sent.clear();
        // Any result other than 0 is a failure; 2 is the one whose text is checked below.
        sendResult = 2;
        InfoMessagesLogic::Environment env = environment();
        env.orderServicesMode = servicesMode;
        auto logic = make(std::move(env));
        logic->Operate_Message_Queue(11, 10, 0, 2);
        now = kStart.addSecs(61);
        pass(*logic);
        ASSERT_EQ(sent.size(), 1);
        // The recipients reach send already wrapped as XML elements, with the country code added.
        EXPECT_EQ(sent[0].first, QStringLiteral("<gsm>905321112233</gsm>"));
        EXPECT_EQ(sent[0].second, QStringLiteral("Hazırlanıyor"));
        ASSERT_EQ(logic->Errors().size(), 1u);
        EXPECT_EQ(logic->Errors()[0].text(), QStringLiteral("2 : Hesapta yeterli kredi yok"));
        // The error list shows the number in the display mask, 0532 111 22 33, and not in the form
        // that was sent.
        EXPECT_EQ(logic->Errors()[0].Mobile, QStringLiteral("0532 111 22 33"));
        if (servicesMode) {
            // In services mode the error is still listed, but no notice is raised.
            EXPECT_TRUE(notices.isEmpty());
        } else {
            ASSERT_EQ(notices.size(), 1);
            // The time in the notice is the clock's: 10:00:00 plus 61 s.
            EXPECT_EQ(notices[0], QStringLiteral("0|SMS Bilgilendirme|10:01:01 - SMS GÖNDERİM HATASI : 2 : "
                                                 "Hesapta yeterli kredi yok"));
        }
        // A failed message is not tried again.
        now = kStart.addSecs(300);
        pass(*logic);
        EXPECT_EQ(sent.size(), 1);
        // The next round queues its entry before it sets the clock. Left at 300 s, that entry
        // would be due at 360 s and the pass at 61 s would send nothing.
        now = kStart;
    }
}

TEST_P(InfoMessages, StoppedRouterQueuesButSendsNothing)
{
    // Has to precede make(), which hands the settings over.
    settings[900] = QStringLiteral("FALSE");
    auto logic = make();
    EXPECT_FALSE(logic->Is_Running());
    logic->Operate_Message_Queue(11, 10, 0, 2);
    // The entry was due at 60 s, so only the stopped router keeps it from being sent.
    now = kStart.addSecs(100);
    pass(*logic);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(logic->Queue().size(), 1u);
}

TEST_P(InfoMessages, QueueFileRoundTripsOnTheSameDayOnly)
{
    {
        auto logic = make();
        logic->Operate_Message_Queue(11, 10, 1, 2);
        logic->Operate_Message_Queue(4, 20, 0, 0);
        ASSERT_EQ(logic->Queue().size(), 2u);
    }
    // The first logic is destroyed by now, so what the next one knows can come only from this
    // file.
    const QString file = temp.path() + QStringLiteral("/SMSQUEUE-2026-03-14.DAT");
    ASSERT_TRUE(QFile::exists(file));
    auto again = make();
    ASSERT_EQ(again->Queue().size(), 2u);
    // Entries come back in the order they were queued, and the marker for a missing number
    // survives the file as well.
    const Sms_Queue_Entry& e = again->Queue()[1];
    EXPECT_EQ(e.Order_Sequence, 20);
    EXPECT_EQ(e.Customer, QStringLiteral("M.0002-AYŞE KAYA"));
    EXPECT_EQ(e.Mobile, InfoMessagesLogic::kNoMobile);
    EXPECT_EQ(e.Due, kStart.addSecs(60));
    EXPECT_EQ(e.Old_Status, 0);
    EXPECT_EQ(e.New_Status, 0);

    // The clock's date picks the file, so a logic made a day later starts with an empty queue and
    // yesterday's messages are not sent late.
    now = kStart.addDays(1);
    auto nextDay = make();
    EXPECT_TRUE(nextDay->Queue().empty());
}

TEST_P(InfoMessages, BadQueueFileLinesAreSkipped)
{
    QFile file(temp.path() + QStringLiteral("/SMSQUEUE-2026-03-14.DAT"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A line needs exactly seven fields separated by tabs, the first being the order, the fourth
    // the due time and the last two the old and new status. Blanks around numbers are accepted.
    // The lines with six or eight fields, the unreadable date and the empty line are skipped
    // without losing the good line after them.
    file.write(" 10 \tM.0001-AHMET YILMAZ\t05321112233\t2026-03-14 10:01:00\t 0 \t1\t 2 \r\n"
               "11\tsix\tfields\t2026-03-14 10:01:00\t0\t1\r\n"
               "12\teight\tfields\t2026-03-14 10:01:00\t0\t1\t2\t3\r\n"
               "13\tbad date\t0532\tyarın\t0\t1\t2\r\n"
               "\r\n"
               "14\tM.0003-ÇAĞLA\t05551112233\t2026-03-14 10:02:00\t0\t-1\t3\r\n");
    // Closing writes out the buffered lines; the logic made next reads the file by its name.
    file.close();
    auto logic = make();
    ASSERT_EQ(logic->Queue().size(), 2u);
    EXPECT_EQ(logic->Queue()[0].Order_Sequence, 10);
    EXPECT_EQ(logic->Queue()[0].New_Status, 2);
    EXPECT_EQ(logic->Queue()[1].Order_Sequence, 14);
    EXPECT_EQ(logic->Queue()[1].Customer, QStringLiteral("M.0003-ÇAĞLA"));
    // A negative old status is a valid value and does not make the line a bad one.
    EXPECT_EQ(logic->Queue()[1].Old_Status, -1);
}

TEST_P(InfoMessages, FullQueueRefusesAndLogs)
{
    QFile file(temp.path() + QStringLiteral("/SMSQUEUE-2026-03-14.DAT"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Fills the queue to its limit through the file, with order numbers from 1000 up so that none
    // equals order 10 used below.
    for (int i = 1000; i < 1000 + InfoMessagesLogic::kQueueSize; ++i)
        file.write(QByteArray::number(i) + "\tx\t05321112233\t2026-03-14 10:01:00\t0\t0\t2\r\n");
    file.close();
    auto logic = make();
    ASSERT_EQ(int(logic->Queue().size()), InfoMessagesLogic::kQueueSize);
    logic->Operate_Message_Queue(11, 10, 0, 2);
    // The new entry is refused and no older one is pushed out to make room; the refusal leaves one
    // log line.
    EXPECT_EQ(int(logic->Queue().size()), InfoMessagesLogic::kQueueSize);
    ASSERT_EQ(logs.size(), 1);
    EXPECT_TRUE(logs[0].startsWith(QStringLiteral("Queue_Order_Message()|"))) << logs[0].toStdString();
    // A queued order is still replaced.
    logic->Operate_Message_Queue(11, 1000, 0, 3);
    EXPECT_EQ(logic->Queue()[0].Order_Sequence, 1000);
}

TEST_P(InfoMessages, HandRemovalTakesWaitingEntriesOnly)
{
    auto logic = make();
    logic->Operate_Message_Queue(11, 10, 0, 2);
    logic->Operate_Message_Queue(11, 20, 0, 2);
    now = kStart.addSecs(61);
    // After this pass no entry is waiting, so neither could be removed by hand.
    pass(*logic); // 20 fails (no mobile), 10 is sent
    logic->Operate_Message_Queue(11, 10, 2, 3); // re-armed: waiting again
    // Entry 1 is the failed order 20 and index 7 lies beyond the end; both are refused. Entry 0 is
    // order 10, which the last event put back to waiting.
    EXPECT_FALSE(logic->Remove_Waiting_Entry(1));
    EXPECT_FALSE(logic->Remove_Waiting_Entry(7));
    EXPECT_TRUE(logic->Remove_Waiting_Entry(0));
    ASSERT_EQ(logic->Queue().size(), 1u);
    EXPECT_EQ(logic->Queue()[0].Order_Sequence, 20);
}

// The router as the dispatch pass hands it events, and one that only records them.
class Sms_Router final : public Queue_Service
{
public:
    // Keeps a reference only, so the logic has to outlive the router.
    explicit Sms_Router(InfoMessagesLogic& logic) : m_logic(logic) {}
    void AutoStart() override { m_logic.AutoStart(); }
    bool Connected() override { return m_logic.Is_Running(); }
    void Route_Message(const Queue_Event& e) override
    {
        // The event's record is the order's sequence here, narrowed to the 32 bits the queue uses.
        m_logic.Operate_Message_Queue(e.Code, qint32(e.Record), e.Old_Status, e.New_Status);
    }

private:
    InfoMessagesLogic& m_logic;
};

// Notes the record of each event whatever its code, which shows whether the host still serves its
// other routers while the SMS gateway stalls.
class Web_Router final : public Queue_Service
{
public:
    void AutoStart() override {}
    bool Connected() override { return true; }
    void Route_Message(const Queue_Event& e) override { records.append(e.Record); }
    QList<long> records;
};

// A gateway that holds its answer holds neither the host's other routers nor a key typed
// meanwhile; the messages behind the held one go once it is given up.
TEST_P(InfoMessages, AStalledGatewayHoldsNoOtherRouterAndNoInput)
{
    // A second customer with a valid mobile, so the two messages can be told apart by their
    // numbers.
    Add_Customer(db(), 3, QStringLiteral("M.0003"), QStringLiteral("CAN ÖZ"), {QStringLiteral("05339998877")});
    Add_Order(db(), 40, 3);
    TestSmsGateway peer;
    peer.reply = TestSmsGateway::Reply_With({"0"});
    peer.stall = true;
    bool held = false;
    peer.stalled = [&] { held = true; };
    Stall_Limit limit;
    InfoMessagesLogic::Environment env = environment();
    env.send = nullptr;
    env.gateway = {peer.url(), 60000, temp.path()};
    // Puts the wait limit in the test's hands: it ends the wait itself further down and does not
    // have to sit through the 60 seconds.
    env.gateway.limitStarted = limit.started();
    auto logic = make(std::move(env));

    RouterHost::Environment hostEnv;
    hostEnv.Db = &db();
    hostEnv.Switches.Web_Enabled = true;
    hostEnv.Switches.Sms_Enabled = true;
    hostEnv.Switches.Terminal_ID = QStringLiteral("SRV");
    hostEnv.Switches.Services_Terminal_ID = QStringLiteral("SRV");
    hostEnv.Now = [this] { return now; };
    RouterHost host(hostEnv);
    Sms_Router sms(*logic);
    Web_Router web;
    host.Set_Service(RouterHost::Sms, &sms);
    host.Set_Service(RouterHost::Web, &web);
    host.Start();
    web.records.clear(); // today's orders announced at start
    // Sixteen ticks make one pass of the host, which is why Passes() is 2 after the second call.
    const auto hostPass = [&] {
        for (int t = 0; t < 16; ++t)
            host.Tick();
    };
    host.Message_Routing(11, 10, 0, 2);
    host.Message_Routing(11, 40, 0, 3);
    hostPass();
    // The events reach both routers in the host's pass, not in the call to Message_Routing.
    ASSERT_EQ(logic->Queue().size(), 2u);
    ASSERT_TRUE(web.records.contains(10) && web.records.contains(40));

    now = kStart.addSecs(61);
    pass(*logic); // the first message goes out and the pass returns
    ASSERT_TRUE(QTest::qWaitFor([&] { return held; }, 60000)) << "the stalled request";
    EXPECT_TRUE(logic->Sending());
    // Both messages are due by now, but one request is open at a time, so the second has to wait
    // for the first.
    ASSERT_EQ(peer.requests.size(), 1);
    EXPECT_TRUE(peer.requests[0].xml().contains(QStringLiteral("<gsm>905321112233</gsm>")));

    // The host's passes and the other router go on; a second SMS pass sends nothing more.
    host.Message_Routing(11, 20, 0, 2);
    hostPass();
    EXPECT_TRUE(web.records.contains(20));
    EXPECT_EQ(host.Passes(), 2);
    // Nothing may go out here although order 40 is due, because the first request is still
    // unanswered.
    pass(*logic);
    QLineEdit field;
    field.show();
    QCoreApplication::postEvent(&field, new QKeyEvent(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier, QStringLiteral("7")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return field.text() == QStringLiteral("7"); }, 60000)) << "the key";
    EXPECT_EQ(peer.requests.size(), 1);
    EXPECT_TRUE(logic->Sending());

    // Unanswered within the limit: that one failed, and the next due message goes.
    peer.stall = false;
    // The stall is lifted before the limit runs out; otherwise the next request would be held as
    // well and the wait below would time out.
    peer.stalled = {};
    limit.runOut()();
    // No tick is given in between, so the end of the failed request is itself what starts the next
    // due message. Sending() is checked too because the request arrives before its answer is taken
    // in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer.requests.size() == 2 && !logic->Sending(); }, 60000))
        << "the next message";
    EXPECT_TRUE(peer.requests[1].xml().contains(QStringLiteral("<gsm>905339998877</gsm>")));
    ASSERT_EQ(logic->Errors().size(), 1u);
    EXPECT_EQ(logic->Errors()[0].Order_Sequence, 10);
    // Keyed by order so that the checks do not depend on places in the queue.
    std::map<qint32, qint16> states;
    for (const Sms_Queue_Entry& e : logic->Queue())
        states[e.Order_Sequence] = e.State;
    EXPECT_EQ(states[10], Sms_Queue_Entry::Failed);
    EXPECT_EQ(states[40], Sms_Queue_Entry::Sent);
    EXPECT_EQ(states[20], Sms_Queue_Entry::Waiting); // queued meanwhile, due later
}

// TEST_P bodies run only for the parameters their suite is instantiated with; the plain TEST for
// templates above does not need this.
ORDOLIN_ENGINE_TESTS(InfoMessages);
