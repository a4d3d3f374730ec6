#include "EndBackend.h"
#include "RouterFixture.h"

#include <algorithm>

namespace {

class RouterHostTest : public RouterFixture
{
};

// The service set follows the three switches, whatever the event code; with none on nothing
// is written.
TEST_P(RouterHostTest, RoutingSetFollowsTheSwitches)
{
    struct Case {
        bool web, sms, mail;
        int set;
    };
    const Case cases[] = {
        {false, false, false, 0}, {true, false, false, 1}, {false, true, false, 2}, {false, false, true, 4},
        {true, true, false, 3},   {true, false, true, 5},  {false, true, true, 6},  {true, true, true, 7},
    };
    for (const Case& c : cases) {
        db().execute(QStringLiteral("DELETE FROM MSGQUEUE"));
        RouterHost host(environment(services(c.web, c.sms, c.mail)));
        host.Message_Routing(11, 42, 1, 3);
        host.Message_Routing(1, 7, 0, 0, true);
        if (c.set == 0) {
            EXPECT_TRUE(queue().empty());
            continue;
        }
        EXPECT_EQ(queue(), (std::vector<Row>{{11, 42, 1, 3, c.set, 0, false}, {1, 7, 0, 0, c.set, 0, true}})) << c.set;
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM MSGQUEUE WHERE MSQ_Message_Time = ?"),
                          {db().dialect().bindDateTime(kToday)})
                  .toInt(),
              2);
}

// A pass hands each of today's rows, oldest first, to the connected routers (SMS always) and
// clears their bits; rows with nothing left go. Yesterday's rows are not read.
TEST_P(RouterHostTest, PassHandsRowsToConnectedRouters)
{
    Recording_Service web, sms, mail;
    RouterHost host(environment(services(true, true, true)));
    host.Set_Service(RouterHost::Web, &web);
    host.Set_Service(RouterHost::Sms, &sms);
    host.Set_Service(RouterHost::Mail, &mail);
    now = kToday.addDays(-1);
    host.Message_Routing(3, 1, 0, 0);
    now = kToday;
    host.Message_Routing(11, 2, 1, 3);
    now = kToday.addSecs(5);
    host.Message_Routing(4, 3, 0, 0, true);
    mail.connected = false;

    ASSERT_TRUE(host.Trace_Message_Queue());
    ASSERT_EQ(web.events.size(), 2u);
    EXPECT_EQ(web.events[0].Code, 11); // the web router ignores 11 itself; its bit still goes
    EXPECT_EQ(web.events[1].Code, 4);
    EXPECT_TRUE(web.events[1].Immediate);
    ASSERT_EQ(sms.events.size(), 2u);
    EXPECT_EQ(sms.events[0].Old_Status, 1);
    EXPECT_EQ(sms.events[0].New_Status, 3);
    EXPECT_TRUE(mail.events.empty());
    EXPECT_EQ(queue(), (std::vector<Row>{{3, 1, 0, 0, 7, 0, false}, {11, 2, 1, 3, 4, 1, false}, {4, 3, 0, 0, 4, 1, true}}));

    mail.connected = true; // logged in: the waiting rows go on the next pass
    ASSERT_TRUE(host.Trace_Message_Queue());
    EXPECT_EQ(mail.events.size(), 2u);
    EXPECT_EQ(web.events.size(), 2u);
    EXPECT_EQ(queue(), (std::vector<Row>{{3, 1, 0, 0, 7, 0, false}}));
}

// The server ends the host's connection between two passes (an administrator, a restart of the
// server): the next pass opens it again and hands the rows over, and routing goes on.
TEST_P(RouterHostTest, PassesGoOnAfterTheServerEndedTheConnection)
{
    if (GetParam() != Engine::Postgres)
        GTEST_SKIP() << "the server ends a connection";
    Recording_Service web;
    RouterHost host(environment(services(true, false, false)));
    host.Set_Service(RouterHost::Web, &web);
    now = kToday;
    host.Message_Routing(11, 1, 1, 3);
    ASSERT_TRUE(host.Trace_Message_Queue());
    ASSERT_EQ(web.events.size(), 1u);

    End_Backend(db(), testDb());
    host.Message_Routing(11, 2, 1, 3);
    End_Backend(db(), testDb());
    ASSERT_TRUE(host.Trace_Message_Queue());
    ASSERT_EQ(web.events.size(), 2u);
    EXPECT_EQ(web.events[1].Record, 2);
    EXPECT_TRUE(queue().empty());
    EXPECT_EQ(db().reconnects(), 2);
}

// A row for a router that never connects is read on every pass and deleted, logged, after
// the 129th.
TEST_P(RouterHostTest, WaitingRowGoesAfter129Passes)
{
    Recording_Service web;
    web.connected = false;
    RouterHost host(environment(services(true, false, false)));
    host.Set_Service(RouterHost::Web, &web);
    host.Message_Routing(1, 9, 0, 0);
    for (int pass = 1; pass <= 128; ++pass)
        host.Trace_Message_Queue();
    ASSERT_EQ(queue().size(), 1u);
    EXPECT_EQ(queue()[0].tries, 128);
    EXPECT_TRUE(log.isEmpty());
    host.Trace_Message_Queue();
    EXPECT_TRUE(queue().empty());
    EXPECT_TRUE(web.events.empty());
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains(QStringLiteral("kod 1, kayıt 9, servis 1"))) << log[0].toStdString();
}

// A mail still to be sent keeps its row past the 129th pass (the e-mail router retries it
// through a server outage); the routers that never took the row are given up and logged.
TEST_P(RouterHostTest, AMailToBeSentKeepsItsRowPast129Passes)
{
    Recording_Service web, mail;
    web.connected = false;
    mail.connected = false;
    RouterHost host(environment(services(true, false, true)));
    host.Set_Service(RouterHost::Web, &web);
    host.Set_Service(RouterHost::Mail, &mail);
    host.Message_Routing(3, 9, 0, 0);
    for (int pass = 1; pass <= 130; ++pass)
        host.Trace_Message_Queue();
    EXPECT_EQ(queue(), (std::vector<Row>{{3, 9, 0, 0, 4, 130, false}}));
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains(QStringLiteral("kod 3, kayıt 9, servis 1"))) << log[0].toStdString();
    host.Start(); // nor does a start of the same day purge it
    EXPECT_EQ(queue().size(), 1u);
    mail.connected = true;
    host.Trace_Message_Queue();
    EXPECT_EQ(mail.events.size(), 1u);
    EXPECT_TRUE(queue().empty());
}

// Only the services workstation (its name exactly) starts the routers and ticks; every 16th
// tick runs a pass.
TEST_P(RouterHostTest, StartAndTicks)
{
    struct Case {
        const char* terminal;
        bool ticking;
    };
    for (const Case c : {Case{"SRV", true}, Case{"srv", false}, Case{"KASA-1", false}}) {
        Recording_Service web, sms, mail;
        RouterHost host(environment(services(true, false, true, QString::fromUtf8(c.terminal))));
        host.Set_Service(RouterHost::Web, &web);
        host.Set_Service(RouterHost::Sms, &sms);
        host.Set_Service(RouterHost::Mail, &mail);
        host.Start();
        EXPECT_EQ(host.Ticking(), c.ticking) << c.terminal;
        EXPECT_EQ(web.started, c.ticking ? 1 : 0) << c.terminal;
        EXPECT_EQ(sms.started, 0) << c.terminal; // switched off
        EXPECT_EQ(mail.started, c.ticking ? 1 : 0) << c.terminal;
        for (int t = 0; t < 15; ++t)
            host.Tick();
        EXPECT_EQ(host.Passes(), 0);
        host.Tick();
        EXPECT_EQ(host.Passes(), c.ticking ? 1 : 0) << c.terminal;
        for (int t = 0; t < 16; ++t)
            host.Tick();
        EXPECT_EQ(host.Passes(), c.ticking ? 2 : 0) << c.terminal;
    }
    EXPECT_TRUE(started.empty());
}

// Start purges old and exhausted rows and announces today's unannounced orders with a courier;
// a second start (or another workstation's) does not announce a waiting order again.
TEST_P(RouterHostTest, StartPurgesAndAnnouncesOnce)
{
    RouterHost host(environment(services(true, false, false, QStringLiteral("KASA-1"))));
    now = kToday.addDays(-1);
    host.Message_Routing(5, 100, 0, 0);
    now = kToday;
    host.Message_Routing(5, 101, 0, 0);
    db().execute(QStringLiteral("UPDATE MSGQUEUE SET MSQ_Try_Count = 129 WHERE MSQ_Node_Sequence = 101"));
    host.Message_Routing(5, 102, 0, 0);
    order(1, 0, kToday.date(), 3);
    order(2, 0, kToday.date(), 0);              // no courier
    order(3, 1, kToday.date(), 3);              // announced
    order(4, 0, kToday.date().addDays(-1), 3);  // another day
    order(5, 0, kToday.date(), 4);

    host.Start();
    const std::vector<Row> once = {{5, 102, 0, 0, 1, 0, false}, {3, 1, 0, 0, 1, 0, false}, {3, 5, 0, 0, 1, 0, false}};
    EXPECT_EQ(queue(), once);
    EXPECT_FALSE(host.Ticking());
    host.Start();
    EXPECT_EQ(queue(), once);
    RouterHost other(environment(services(true, false, false, QStringLiteral("KASA-2"))));
    other.Start();
    EXPECT_EQ(queue(), once);
}

TEST_P(RouterHostTest, DispatchGroupsAnnounceRoutedOrders)
{
    RouterHost::Settings s = services(true, false, false);
    s.MassDispatch_Mode = true;
    RouterHost host(environment(s));
    order(1, 0, kToday.date().addDays(-3), 3, 8); // routed, any day
    order(2, 0, kToday.date(), 3, 0);             // not routed
    host.Start();
    EXPECT_EQ(queue(), (std::vector<Row>{{3, 1, 0, 0, 1, 0, false}}));
}

// A send that waits (ticks keep arriving) never lets a second pass start.
TEST_P(RouterHostTest, SlowSendNeverOverlapsPasses)
{
    Recording_Service web;
    RouterHost host(environment(services(true, false, false)));
    host.Set_Service(RouterHost::Web, &web);
    host.Start();
    host.Message_Routing(3, 1, 0, 0);
    host.Message_Routing(3, 2, 0, 0);
    int nested = 0;
    web.during = [&] {
        for (int t = 0; t < 40; ++t)
            host.Tick();
        if (host.Trace_Message_Queue())
            ++nested;
    };
    for (int t = 0; t < 16; ++t)
        host.Tick();
    EXPECT_EQ(host.Passes(), 1);
    EXPECT_EQ(nested, 0);
    EXPECT_EQ(web.events.size(), 2u); // each row once
    EXPECT_TRUE(queue().empty());
    web.during = nullptr;
    EXPECT_TRUE(host.Trace_Message_Queue()); // the guard is released
}

// Run as a service: the services workstation starts the order-services instance and its
// watchdog with argument lists and dispatches nothing itself; the instance runs the routers.
TEST_P(RouterHostTest, RunAsServiceStartsTheInstance)
{
    Recording_Service web;
    RouterHost::Settings s = services(true, false, false);
    s.Run_As_Service = true;
    RouterHost host(environment(s));
    host.Set_Service(RouterHost::Web, &web);
    host.Start();
    EXPECT_FALSE(host.Ticking());
    EXPECT_EQ(web.started, 0);
    const std::vector<std::pair<QString, QStringList>> expected = {
        {QStringLiteral("/opt/ordolin/bin/Relayon"), {}},
        {QStringLiteral("/opt/ordolin/bin/RelayonWD"), {QStringLiteral("/opt/ordolin/bin/Relayon")}}};
    EXPECT_EQ(started, expected);

    started.clear();
    s.Order_Services_Instance = true;
    RouterHost instance(environment(s));
    instance.Set_Service(RouterHost::Web, &web);
    instance.Start();
    EXPECT_TRUE(instance.Ticking());
    EXPECT_EQ(web.started, 1);
    EXPECT_TRUE(started.empty());
}

// An order is announced once per router however often the services host starts: the start's
// pass owes code 3 only to the web router, which marks the order once the service took it;
// the mail router has its one "YENİ SİPARİŞ" from the order's own routing. A web router that is
// logged out at the first start takes the waiting row later, still once.
TEST_P(RouterHostTest, RestartsAnnounceAnOrderOncePerRouter)
{
    struct Case {
        bool web, mail, webLoggedOutFirst;
    };
    const Case cases[] = {{true, true, false}, {false, true, false}, {true, false, false}, {true, true, true}};
    for (const Case& c : cases) {
        db().execute(QStringLiteral("DELETE FROM MSGQUEUE"));
        db().execute(QStringLiteral("DELETE FROM ORDERS_H"));
        order(1, 0, kToday.date(), 3);
        Recording_Service web, mail;
        // What the web router does when the service took the order.
        web.during = [&] {
            if (web.events.back().Code == 3)
                db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Live_Status = 1 WHERE ORH_Sequence = ?"),
                             {qlonglong(web.events.back().Record)});
        };
        web.connected = !c.webLoggedOutFirst;
        {
            RouterHost maker(environment(services(c.web, false, c.mail, QStringLiteral("KASA-1"))));
            maker.Message_Routing(3, 1, 0, 0); // the order made at a till
        }
        for (int start = 0; start < 3; ++start) {
            RouterHost host(environment(services(c.web, false, c.mail)));
            host.Set_Service(RouterHost::Web, &web);
            host.Set_Service(RouterHost::Mail, &mail);
            host.Start();
            ASSERT_TRUE(host.Trace_Message_Queue());
            web.connected = true;
        }
        const auto announced = [](const Recording_Service& r) {
            return std::count_if(r.events.begin(), r.events.end(), [](const Queue_Event& e) { return e.Code == 3; });
        };
        const std::string label = std::to_string(c.web) + std::to_string(c.mail) + std::to_string(c.webLoggedOutFirst);
        EXPECT_EQ(announced(web), c.web ? 1 : 0) << label;
        EXPECT_EQ(announced(mail), c.mail ? 1 : 0) << label;
        EXPECT_TRUE(queue().empty()) << label;
    }
}

// The web service's status change queues an SMS row only with SMS on, and is reported either way.
TEST_P(RouterHostTest, WebStatusChangeQueuesForSms)
{
    for (bool sms : {true, false}) {
        db().execute(QStringLiteral("DELETE FROM MSGQUEUE"));
        RouterHost host(environment(services(true, sms, true)));
        std::vector<long> reported;
        host.Set_Order_Changed_Handler([&](long order) { reported.push_back(order); });
        host.Web_Status_Changed(77, 2, 8);
        EXPECT_EQ(reported, std::vector<long>{77});
        if (sms)
            EXPECT_EQ(queue(), (std::vector<Row>{{4, 77, 2, 8, 2, 0, false}}));
        else
            EXPECT_TRUE(queue().empty());
        host.Web_New_Order(78);
        EXPECT_EQ(queue().back(), (Row{3, 78, 0, 0, sms ? 7 : 5, 0, false}));
    }
}

ORDOLIN_ENGINE_TESTS(RouterHostTest);

} // namespace
