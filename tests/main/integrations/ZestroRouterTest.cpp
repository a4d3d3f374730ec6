// The web router's life on a fake clock: connecting and its steps, taking events, the queue
// pass with due times and four tries, pause and restart, statistics and the two lists.

#include "DbError.h"
#include "RetryPause.h"
#include "ZestroRouterFixture.h"

#include <QCoreApplication>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

class ZestroRouterTest : public ZestroRouterFixture
{
protected:
    // Runs one pass the way the poll timer does: interval + 1 ticks.
    void pass()
    {
        for (int i = 0; i <= logic->Interval(); ++i)
            logic->Tick();
    }
    int sent(const QString& verb, const QString& order) const
    {
        int n = 0;
        for (const TestZestroPeer::Exchange& e : peer.exchanges)
            if (e.verb == verb && e.fields.value(QStringLiteral("sx_orh_sequence")) == order)
                ++n;
        return n;
    }
};

TEST_P(ZestroRouterTest, ConnectRunsLoginThenTheStepsInOrder)
{
    makeLogic();
    const auto upload = [](const QString& verb) {
        return [verb](ZestroRouterLogic& r) { r.transport().SendDataToZestro(verb + QStringLiteral("$$"), verb); };
    };
    QStringList statuses;
    QObject::connect(logic.get(), &ZestroRouterLogic::changed, [&] {
        if (statuses.isEmpty() || statuses.last() != logic->Status_Line())
            statuses << logic->Status_Line();
    });
    logic->Add_Connect_Step({QString(), false, upload(QStringLiteral("SETAPITYPE"))});
    logic->Add_Connect_Step({QStringLiteral("Ürünler yükleniyor"), false, [&](ZestroRouterLogic& r) {
                                 upload(QStringLiteral("CLRITM"))(r);
                                 upload(QStringLiteral("LDYITM"))(r);
                             }});
    logic->Add_Connect_Step({QStringLiteral("Hesaplar yükleniyor"), true, upload(QStringLiteral("LDYCST"))});
    logic->Add_Pass_Step(upload(QStringLiteral("GETCHANGES")));

    EXPECT_TRUE(connectLogic());
    EXPECT_TRUE(logic->Connected());
    EXPECT_TRUE(logic->timer().isActive());
    EXPECT_EQ(logic->timer().interval(), 666);
    // Not in migration: no customer upload.
    EXPECT_EQ(verbs(), (QStringList{"LOGIN", "SETAPITYPE", "CLRITM", "LDYITM"}));
    EXPECT_TRUE(statuses.contains(QStringLiteral("Ürünler yükleniyor")));
    EXPECT_EQ(logic->Status_Line(), QStringLiteral("Bağlantı sağlandı."));
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].Member_Id, QStringLiteral("12"));
    ASSERT_EQ(ModuleZestro::Service_Accounts().size(), 2);
    EXPECT_EQ(ModuleZestro::Service_Accounts()[1].Employee, kCourier);

    // The pass: the due order, then the pass steps.
    order(11);
    logic->Route_Message(3, 11, true);
    peer.exchanges.clear();
    pass();
    EXPECT_EQ(verbs(), (QStringList{"ORDCRT", "GETCHANGES"}));
    EXPECT_EQ(progress, (std::vector<int>{1, 9}));
    EXPECT_EQ(logic->Today().open, 1);

    // In migration the customer step runs as well.
    peer.accountRecords[0] += QStringLiteral("{sx_odbc_conn_string=MIGRATE}");
    logic->Set_Connected(false);
    peer.exchanges.clear();
    EXPECT_TRUE(connectLogic());
    EXPECT_TRUE(logic->Migrate_Mode());
    EXPECT_EQ(verbs(), (QStringList{"LOGIN", "SETAPITYPE", "CLRITM", "LDYITM", "LDYCST"}));
}

TEST_P(ZestroRouterTest, RefusedOrUnconfiguredLoginStaysStopped)
{
    makeLogic();
    peer.refusalText = QStringLiteral("Şifre hatalı");
    EXPECT_FALSE(logic->Connect_Service(login(QStringLiteral("yanlış"))));
    EXPECT_FALSE(logic->Connected());
    EXPECT_FALSE(logic->timer().isActive());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0], qMakePair(0, QStringLiteral("Zestro Login Hatası : Şifre hatalı")));
    EXPECT_EQ(logic->Status_Line(), QStringLiteral("Bağlantı başarısız."));
    EXPECT_TRUE(saved.isEmpty());

    // An empty password: not configured, nothing is sent.
    peer.exchanges.clear();
    EXPECT_FALSE(logic->Connect_Service(login(QString())));
    EXPECT_TRUE(peer.exchanges.isEmpty());
    EXPECT_FALSE(logic->Connected());

    // No reply at all.
    peer.stall = true;
    TestZestroPeer::Set_Waits(logic->transport(), TestZestroPeer::kStallWaitMs);
    EXPECT_FALSE(connectLogic());
    EXPECT_FALSE(logic->Connected());
}

TEST_P(ZestroRouterTest, NoPasswordInAnyLogOrNotice)
{
    makeLogic();
    peer.accountRecords[1] += QStringLiteral("{sx_user_password=kuryesifre}");
    peer.accountRecords.append(QStringLiteral("{sx_sequence=12}{sx_sub_sequence=2}{sx_user_name=K9}"));
    ASSERT_TRUE(connectLogic());
    logic->Set_Connected(false);
    logic->Connect_Service(login(QStringLiteral("yanlisgizli")));
    peer.stall = true;
    TestZestroPeer::Set_Waits(logic->transport(), TestZestroPeer::kStallWaitMs);
    logic->Connect_Service(login(QStringLiteral("gizli")));
    EXPECT_FALSE(notices.isEmpty());
    QString everything = logFiles() + logLines.join(u'\n') + logic->Error_Lines().join(u'\n');
    for (const auto& n : notices)
        everything += n.second;
    for (const QString& secret : {QStringLiteral("gizli"), QStringLiteral("kuryesifre")}) {
        EXPECT_FALSE(everything.contains(secret)) << secret.toStdString();
        EXPECT_FALSE(everything.contains(QString::fromLatin1(ZestroWire::Hex_Encode(secret)))) << secret.toStdString();
    }
    EXPECT_TRUE(everything.contains(QStringLiteral("Inet1 POST:")));
}

TEST_P(ZestroRouterTest, EventsAreTakenByCode)
{
    makeLogic();
    ASSERT_TRUE(connectLogic());
    order(21);
    order(22, 0, 0);
    const QString start = logic->Queue_Label();
    EXPECT_EQ(start, QStringLiteral("0 (0+0)"));
    logic->Route_Message(11, 21, false);
    logic->Route_Message(1, 21, false);
    EXPECT_EQ(logic->Queue_Label(), start);
    logic->Route_Message(21, 40, false); // outside migration: not taken, label rewritten
    EXPECT_EQ(logic->Queue_Label(), QStringLiteral("0 (0 + 0)"));
    logic->Route_Message(3, 22, false);  // no courier
    EXPECT_TRUE(logic->Intake().empty());
    logic->Route_Message(5, 22, false);  // a deletion always
    logic->Route_Message(4, 21, false);
    ASSERT_EQ(logic->Intake().size(), 2u);
    EXPECT_EQ(logic->Intake()[0].Message_Type, 5);
    EXPECT_EQ(logic->Intake()[1].Due_Time, clock + 120);
    EXPECT_EQ(logic->Queue_Label(), QStringLiteral("2 (2 + 0)"));
}

// Taken at 1000 with the delay of 120 s: not in a pass at 1119, in the first pass from 1120;
// an immediate event goes in the first pass.
TEST_P(ZestroRouterTest, DueTimesOnTheMonotonicClock)
{
    makeLogic();
    ASSERT_TRUE(connectLogic());
    order(31);
    order(32);
    logic->Route_Message(3, 31, false);
    logic->Route_Message(3, 32, true);
    clock = 1119;
    pass();
    EXPECT_EQ(sent("ORDCRT", "31"), 0);
    EXPECT_EQ(sent("ORDCRT", "32"), 1);
    EXPECT_EQ(logic->Work_List().size(), 1u);
    EXPECT_EQ(logic->Work_List()[0].Try_Count, 0);
    clock = 1120;
    pass();
    EXPECT_EQ(sent("ORDCRT", "31"), 1);
    EXPECT_TRUE(logic->Work_List().empty());
    EXPECT_EQ(logic->Queue_Label(), QStringLiteral("0 (0 + 0)"));
    EXPECT_EQ(states(31), std::pair(1, 1));
}

TEST_P(ZestroRouterTest, RetiredAfterFourFailedTries)
{
    makeLogic();
    ASSERT_TRUE(connectLogic());
    order(41);
    peer.replies[QStringLiteral("ORDUPT")] = ":ORDER:ERROR:dolu";
    logic->Route_Message(4, 41, true);
    for (int p = 1; p <= 4; ++p) {
        pass();
        EXPECT_EQ(sent("ORDUPT", "41"), p);
        EXPECT_EQ(logic->Work_List().size(), p < 4 ? 1u : 0u);
    }
    pass();
    EXPECT_EQ(sent("ORDUPT", "41"), 4);
    EXPECT_EQ(states(41), std::pair(0, 2));
    EXPECT_EQ(logic->Error_Lines().size(), 4);
}

// An upload the service does not answer is never dropped: it stays in the work list, tried
// again after pauses that grow as the mail router's, while the rest of each such pass waits; the
// health panel's text says the service is slow. Once the service answers, it is delivered.
TEST_P(ZestroRouterTest, AnUnansweredUploadIsKeptUntilTheServiceAnswers)
{
    auto env = environment();
    env.shortWaitMs = env.longWaitMs = TestZestroPeer::kStallWaitMs;
    makeLogic(env);
    ASSERT_TRUE(connectLogic());
    EXPECT_TRUE(logic->Slowness().isEmpty());
    order(81);
    order(82);
    logic->Route_Message(4, 81, true);
    logic->Route_Message(4, 82, true);
    peer.stall = true;
    // While the request waits, the panel's text says so rather than plain "running". The look
    // is queued before the wait's own limit, so it comes first within the wait.
    QString whileWaiting;
    QTimer look;
    look.setInterval(10);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (logic->transport().waiting()) {
            whileWaiting = logic->Slowness();
            look.stop();
        }
    });
    look.start();
    pass();
    look.stop();
    EXPECT_EQ(whileWaiting, QStringLiteral("Çalışıyor; yanıt bekleniyor"));
    EXPECT_EQ(sent("ORDUPT", "81"), 1);
    EXPECT_EQ(sent("ORDUPT", "82"), 0) << "the rest of a pass the service did not answer waits";
    EXPECT_EQ(logic->Slowness(), QStringLiteral("Çalışıyor; hizmet yavaş"));
    // More than the four tries that once dropped it, each after a longer pause.
    const int pauses[] = {30, 60, 120, 240, 300};
    for (int p = 0; p < 5; ++p) {
        SCOPED_TRACE(p);
        ASSERT_EQ(logic->Work_List().size(), 2u);
        const ZestroRouterLogic::Queue_Entry& first = logic->Work_List()[0];
        EXPECT_EQ(first.Node_Sequence, 81);
        EXPECT_EQ(first.Try_Count, 0);
        EXPECT_EQ(first.Due_Time, clock + pauses[p]);
        // Not tried before its pause has run.
        clock += pauses[p] - 1;
        pass();
        EXPECT_EQ(sent("ORDUPT", "81"), p + 1);
        ++clock;
        pass();
        EXPECT_EQ(sent("ORDUPT", "81"), p + 2);
    }
    EXPECT_EQ(states(81).second, 2);
    EXPECT_EQ(logic->Work_List().size(), 2u);
    peer.stall = false;
    clock += RetryPause::kLongest;
    pass();
    EXPECT_EQ(sent("ORDUPT", "81"), 7);
    EXPECT_GE(sent("ORDUPT", "82"), 1);
    EXPECT_TRUE(logic->Work_List().empty());
    EXPECT_EQ(states(81), std::pair(1, 1));
    EXPECT_EQ(states(82), std::pair(1, 1));
    EXPECT_TRUE(logic->Slowness().isEmpty());
}

// Between the tries of an upload the service did not answer, the panel says that an upload is
// owed, even while the service answers other requests; once delivered, nothing is said.
TEST_P(ZestroRouterTest, AnOwedUploadIsSaidBetweenItsTries)
{
    makeLogic();
    logic->Add_Pass_Step([](ZestroRouterLogic& r) { r.transport().SendTheData(QStringLiteral("GETCHANGES$$")); });
    ASSERT_TRUE(connectLogic());
    order(83);
    logic->Route_Message(4, 83, true);
    peer.status = 503;
    pass();
    ASSERT_EQ(logic->Work_List().size(), 1u);
    EXPECT_EQ(logic->Slowness(), QStringLiteral("Çalışıyor; gönderim bekliyor"));
    // The service answers again: the change cycle gets through, the upload is still owed.
    peer.status = 200;
    logic->transport().SendTheData(QStringLiteral("GETCHANGES$$"));
    EXPECT_EQ(logic->Slowness(), QStringLiteral("Çalışıyor; gönderim bekliyor"));
    clock += RetryPause::kFirst;
    pass();
    EXPECT_EQ(sent("ORDUPT", "83"), 2);
    EXPECT_TRUE(logic->Work_List().empty());
    EXPECT_TRUE(logic->Slowness().isEmpty());
}

// An upload is given the uploads' wait (39 s by default): a service that stores it in more than
// 30 s answers it on its first try, and it is not sent again.
TEST_P(ZestroRouterTest, AnUploadAnsweredAfterThirtySecondsIsTakenOnItsFirstTry)
{
    auto env = environment();
    const ZestroRouterLogic::Environment defaults;
    env.shortWaitMs = defaults.shortWaitMs;
    env.longWaitMs = defaults.longWaitMs;
    ASSERT_GE(env.longWaitMs, 39000);
    makeLogic(env);
    ASSERT_TRUE(connectLogic());
    order(84);
    logic->Route_Message(3, 84, true);
    peer.delayMs = 31000;
    pass();
    peer.delayMs = 0;
    EXPECT_EQ(sent("ORDCRT", "84"), 1);
    EXPECT_TRUE(logic->Work_List().empty());
    EXPECT_EQ(states(84).second, 1);
    EXPECT_TRUE(logic->Slowness().isEmpty());
}

// A service away when the router starts is no reason to stay stopped: the login is tried again
// after pauses that grow, by the router's own timer, the panel and the log say so, and once the
// service answers the router is logged on without anyone pressing Start. Stop ends the tries, and
// a login the service refuses is not tried again.
TEST_P(ZestroRouterTest, AServiceAwayAtStartIsLoggedOnToOnceItAnswers)
{
    const struct {
        const char* name;
        std::function<void(bool away)> set;
    } cases[] = {
        {"a failing server", [this](bool away) { peer.status = away ? 503 : 200; }},
        {"no answer within the wait", [this](bool away) { peer.stall = away; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto env = environment();
        env.shortWaitMs = env.longWaitMs = TestZestroPeer::kStallWaitMs;
        makeLogic(env);
        logLines.clear();
        c.set(true);
        EXPECT_FALSE(connectLogic());
        EXPECT_FALSE(logic->Connected());
        EXPECT_TRUE(logic->Retrying_Login());
        EXPECT_TRUE(logic->loginRetryTimer().isActive());
        EXPECT_EQ(logic->loginRetryTimer().interval(), RetryPause::kFirst * 1000);
        EXPECT_EQ(logic->Slowness(), QStringLiteral("Bağlanamadı; yeniden denenecek"));
        ASSERT_EQ(logLines.size(), 1);
        EXPECT_TRUE(logLines[0].startsWith(QStringLiteral("Connect_Service() Zestro girişi yanıtsız kaldı (")))
            << logLines[0].toStdString();
        // Still away at the next try: a longer pause, no new log line or notice.
        const qsizetype said = notices.size();
        EXPECT_GE(said, 1);
        logic->Retry_Login();
        EXPECT_FALSE(logic->Connected());
        EXPECT_EQ(logic->loginRetryTimer().interval(), RetryPause::Next(RetryPause::kFirst) * 1000);
        EXPECT_EQ(logLines.size(), 1);
        EXPECT_EQ(notices.size(), said);
        // Back: the next tick of the timer logs on.
        c.set(false);
        logic->Retry_Login();
        EXPECT_TRUE(logic->Connected());
        EXPECT_TRUE(logic->timer().isActive());
        EXPECT_FALSE(logic->Retrying_Login());
        EXPECT_FALSE(logic->loginRetryTimer().isActive());
        EXPECT_TRUE(logic->Slowness().isEmpty());
        EXPECT_EQ(logLines.last(), QStringLiteral("Connect_Service() Zestro girişi 3. denemede yapıldı."));

        // Stop ends the tries of a service away.
        logic->Set_Connected(false);
        c.set(true);
        EXPECT_FALSE(connectLogic());
        EXPECT_TRUE(logic->Retrying_Login());
        logic->Start_Stop_Service(false, login());
        EXPECT_FALSE(logic->Retrying_Login());
        EXPECT_FALSE(logic->loginRetryTimer().isActive());
        EXPECT_TRUE(logic->Slowness().isEmpty());
        c.set(false);
    }
    // Refused by the service: stopped, not tried again.
    EXPECT_FALSE(logic->Connect_Service(login(QStringLiteral("yanlış"))));
    EXPECT_FALSE(logic->Retrying_Login());
    EXPECT_FALSE(logic->loginRetryTimer().isActive());
}

// Every third pass warns of unsent orders, except in mass dispatch.
TEST_P(ZestroRouterTest, UnsentWarningEveryThirdPass)
{
    for (bool massDispatch : {false, true}) {
        auto env = environment();
        env.massDispatchMode = massDispatch;
        makeLogic(env);
        ASSERT_TRUE(connectLogic());
        order(massDispatch ? 52 : 51);
        now = kNow.addSecs(3600);
        notices.clear();
        pass();
        pass();
        EXPECT_TRUE(notices.isEmpty());
        pass();
        EXPECT_EQ(notices.size(), massDispatch ? 0 : 1);
        now = kNow;
    }
}

TEST_P(ZestroRouterTest, PauseAndRestartForMassDispatch)
{
    makeLogic();
    logic->Pause();
    EXPECT_FALSE(logic->Paused()); // not connected
    ASSERT_TRUE(connectLogic());
    logic->Restart();             // not paused: nothing
    EXPECT_EQ(logic->Elapsed_Ticks(), 0);
    logic->Pause();
    EXPECT_TRUE(logic->Paused());
    EXPECT_FALSE(logic->timer().isActive());
    order(61);
    logic->Route_Message(4, 61, true);
    logic->Restart();
    EXPECT_TRUE(logic->timer().isActive());
    for (int i = 0; i < 3; ++i)
        logic->Tick();
    EXPECT_EQ(sent("ORDUPT", "61"), 1);
    EXPECT_EQ(progress, (std::vector<int>{1, 9}));
    EXPECT_TRUE(logic->timer().isActive());
}

// Events arriving while a pass waits for a reply land in the intake; a Stop pressed then
// leaves the timer off; a restart then cannot start a second pass.
TEST_P(ZestroRouterTest, WhatHappensWhileAPassWaits)
{
    makeLogic();
    ASSERT_TRUE(connectLogic());
    order(71);
    order(72);
    logic->Route_Message(3, 71, true);
    peer.delayMs = 300;
    bool timerDuringPass = true;
    QTimer::singleShot(100, logic.get(), [&] {
        logic->Route_Message(3, 72, true);
        logic->Pause();
        logic->Restart();
        timerDuringPass = logic->timer().isActive();
        logic->Start_Stop_Service(false, login());
    });
    logic->Trace_Queue();
    EXPECT_FALSE(timerDuringPass);
    EXPECT_EQ(sent("ORDCRT", "71"), 1);
    EXPECT_EQ(sent("ORDCRT", "72"), 0);
    ASSERT_EQ(logic->Intake().size(), 1u);
    EXPECT_EQ(logic->Intake()[0].Node_Sequence, 72);
    EXPECT_FALSE(logic->Connected());
    EXPECT_FALSE(logic->timer().isActive());

    // After the next connect the waiting event goes.
    peer.delayMs = 0;
    ASSERT_TRUE(connectLogic());
    logic->Trace_Queue();
    EXPECT_EQ(sent("ORDCRT", "72"), 1);
    EXPECT_TRUE(logic->timer().isActive());
}

// A pass reads its orders ahead in blocks; what it sends must be exactly what each order sent
// on its own sends: across a block's end, an order queued twice (its second send reads again),
// an order deleted after it was queued (listed, nothing sent).
TEST_P(ZestroRouterTest, APassSendsWhatEachOrderSendsAlone)
{
    makeLogic();
    ASSERT_TRUE(connectLogic());
    const int orders = ZestroOrders::kReadAhead + 5;
    for (qint32 o = 1; o <= orders; ++o) {
        order(o, 0, kCourier, o == 3 ? 2000000003 : 0);
        // Lines written out of their order: they go by sub-sequence.
        line(o, 2, 12, 1.5);
        line(o, 1, 11, double(o));
    }
    std::vector<std::pair<int, qint32>> events;
    for (qint32 o = 1; o <= orders; ++o)
        events.push_back({3, o});
    events.insert(events.begin() + 3, {4, 2}); // the same order again, in the same block
    events.push_back({4, 1});                  // and in another block
    for (const auto& [code, o] : events)
        logic->Route_Message(code, o, true);
    db().execute(QStringLiteral("DELETE FROM ORDERS_D WHERE ORD_Sequence = 5"));
    db().execute(QStringLiteral("DELETE FROM ORDERS_H WHERE ORH_Sequence = 5"));
    peer.exchanges.clear();
    logic->Trace_Queue();
    QStringList inPass;
    for (const TestZestroPeer::Exchange& e : peer.exchanges)
        inPass << e.text;
    EXPECT_TRUE(logic->Work_List().empty() || logic->Work_List().front().Node_Sequence == 5);
    ASSERT_EQ(logic->Error_Lines().size(), 1);
    EXPECT_TRUE(logic->Error_Lines()[0].contains(QStringLiteral("E.1201-Sipariş Kaydı Mevcut Değil. ORD_Seq=5 ")));

    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 0, ORH_Live_Status = 0"));
    peer.exchanges.clear();
    peer.orders.clear();
    peer.details.clear();
    for (const auto& [code, o] : events)
        logic->orders().OperasteRequestOrder({code, o, 0});
    QStringList alone;
    for (const TestZestroPeer::Exchange& e : peer.exchanges)
        alone << e.text;
    EXPECT_EQ(inPass, alone);
    EXPECT_EQ(inPass.size(), (int(events.size()) - 1) * 3);
    EXPECT_EQ(sent("ORDUPT", "2"), 1);
    EXPECT_EQ(sent("ORDCRT", "2000000003"), 1);
    const QList<QPair<QString, QString>> firstLine = fieldsOf(inPass[1]);
    ASSERT_GE(firstLine.size(), 3);
    EXPECT_EQ(firstLine[2], (QPair<QString, QString>{"sx_ord_sub_sequence", "1"}));
}

TEST_P(ZestroRouterTest, AFullIntakeRefusesWithANotice)
{
    makeLogic();
    ASSERT_TRUE(connectLogic());
    for (int i = 0; i < ZestroRouterLogic::kQueueSize; ++i)
        logic->Route_Message(5, 1000 + i, false);
    EXPECT_TRUE(notices.isEmpty());
    logic->Route_Message(5, 9999, false);
    EXPECT_EQ(logic->Intake().size(), size_t(ZestroRouterLogic::kQueueSize));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].first, 0);
    ASSERT_FALSE(logLines.isEmpty());
    EXPECT_TRUE(logLines.last().startsWith(QStringLiteral("Route_Message()")));
}

TEST_P(ZestroRouterTest, TodaysStatistics)
{
    makeLogic();
    const int statuses[] = {0, 1, 4, 8, 8, 9, 3};
    for (int i = 0; i < 7; ++i) {
        order(80 + i, statuses[i]);
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Live_Status = 1 WHERE ORH_Sequence = ?"), {80 + i});
    }
    order(90, 4); // not sent: not counted
    logic->Get_Statistics();
    EXPECT_EQ(logic->Today().open, 3);
    EXPECT_EQ(logic->Today().delivered, 2);
    EXPECT_EQ(logic->Today().cancelled, 1);
}

TEST_P(ZestroRouterTest, ListsKeepTheirLastLinesAndTheLogs)
{
    makeLogic();
    order(95);
    for (int i = 1; i <= 250; ++i)
        logic->Set_List(QStringLiteral("satır %1").arg(i), i == 250 ? 95 : 0, QStringLiteral("müşteri"));
    ASSERT_EQ(logic->Sent_Lines().size(), 249);
    EXPECT_EQ(logic->Sent_Lines().first().number, 2);
    const ZestroRouterLogic::Sent_Line& last = logic->Sent_Lines().last();
    EXPECT_EQ(last.number, 250);
    EXPECT_EQ(last.time, QStringLiteral("04.05.2026 10:30:00"));
    EXPECT_EQ(last.order, QStringLiteral("95"));
    EXPECT_EQ(last.customer, QStringLiteral("C-40 - Şişli Ev"));
    EXPECT_EQ(last.courier, QStringLiteral("Ayşe Kurye"));
    for (int i = 1; i <= 200; ++i)
        logic->Set_Error_List(QStringLiteral("hata %1").arg(i));
    ASSERT_EQ(logic->Error_Lines().size(), 199);
    EXPECT_EQ(logic->Error_Numbers().first(), 2);
    EXPECT_EQ(logic->Error_Lines().last(), QStringLiteral("04.05.2026 10:30:00 - hata 200"));
    const QString logs = logFiles();
    EXPECT_TRUE(logs.contains(QStringLiteral("04.05.2026 10:30:00\tsatır 250\tMüşt : C-40 - Şişli Ev\tTeslimatçı : Ayşe Kurye\r\n")));
    EXPECT_TRUE(logs.contains(QStringLiteral("04.05.2026 10:30:00\tsatır 1\tMüşt : müşteri\tTeslimatçı : \r\n")));
    EXPECT_TRUE(logs.contains(QStringLiteral("04.05.2026 10:30:00 - hata 200\r\n")));
}

TEST_P(ZestroRouterTest, CountdownAndUptimeTexts)
{
    makeLogic();
    EXPECT_EQ(logic->Uptime_Text(), QStringLiteral("00:00:00"));
    EXPECT_EQ(logic->Countdown_Text(), QStringLiteral("2:0"));
    for (int i = 0; i < 61; ++i)
        logic->Tick();
    EXPECT_EQ(logic->Uptime_Text(), QStringLiteral("00:01:01"));
    EXPECT_EQ(logic->Countdown_Text(), QStringLiteral("0:59"));
    logic->transport().setLinked(true);
    EXPECT_EQ(logic->Countdown_Text(), QStringLiteral("00:59"));
}

// Customer events in migration go to the customer step; a step that fails is logged and
// the pass still ends with the timer running.
TEST_P(ZestroRouterTest, CustomerEventsAndFailingSteps)
{
    makeLogic();
    peer.accountRecords[0] += QStringLiteral("{sx_odbc_conn_string=MIGRATE}");
    std::vector<qint32> customers;
    logic->Set_Customer_Step([&](ZestroRouterLogic&, qint32 customer) {
        customers.push_back(customer);
        if (customer == 41)
            throw DbError(QStringLiteral("kilitli"));
        return true;
    });
    int passSteps = 0;
    logic->Add_Pass_Step([&](ZestroRouterLogic&) {
        ++passSteps;
        throw DbError(QStringLiteral("bağlantı koptu"));
    });
    ASSERT_TRUE(connectLogic());
    logic->Route_Message(21, 40, true);
    logic->Route_Message(21, 41, true);
    pass();
    EXPECT_EQ(customers, (std::vector<qint32>{40, 41}));
    ASSERT_EQ(logic->Work_List().size(), 1u);
    EXPECT_EQ(logic->Work_List()[0].Node_Sequence, 41);
    EXPECT_EQ(passSteps, 1);
    EXPECT_TRUE(logLines.contains(QStringLiteral("Trace_Queue() kilitli")));
    EXPECT_TRUE(logLines.contains(QStringLiteral("Trace_Queue() bağlantı koptu")));
    EXPECT_FALSE(logic->Passing());
    EXPECT_TRUE(logic->timer().isActive());
    pass();
    EXPECT_EQ(passSteps, 2);
}

ORDOLIN_ENGINE_TESTS(ZestroRouterTest);

} // namespace
