/*
 * Checks the system health panel, first its logic without a window, then its start-up queries on a
 * database, then the widget itself. Each redraw passes in the link state and the router reports;
 * from these the logic derives the service rows, the blinking icons and the alarms, which join the
 * other notices in one list. A separate tick drives the start-up hold and the countdown that
 * closes the notice page. Time comes from a fixed clock and ticks are called by hand, so the logic
 * tests wait for nothing. The order of calls matters, because the first redraw, odd and even
 * redraws, and ticks before and after the hold behave differently.
 */
#include "EndBackend.h"
#include "ModuleCheckIntegrations.h"
#include "ModulePreferences.h"
#include "SystemHealthLogic.h"
#include "TestDatabase.h"
#include "UCSystemHealth.h"

#include <QApplication>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Logic = SystemHealthLogic;
using Icon = Logic::Icon;

// All day counts below start from this moment, so the expected dates do not depend on the day of
// the run.
const QDateTime kNow(QDate(2024, 3, 12), QTime(9, 30));

// Sets the clock and nothing else. Without a database or a schedule counter the first redraw posts
// no start-up notices, which keeps the lists in the logic tests predictable.
Logic::Environment clockOnly()
{
    Logic::Environment env;
    env.Now = [] { return kNow; };
    return env;
}

// The first flag is the link itself, the second whether the device is plugged in.
Logic::Link_State linkUp()
{
    return {true, true};
}

// Ten ticks after the start: the hold is over.
void passHold(Logic& logic)
{
    for (int i = 0; i < Logic::kCountdownTicks; ++i)
        logic.Tick_Counter();
    // A failing ASSERT leaves this helper only; the calling test goes on.
    ASSERT_FALSE(logic.Hold());
}

// ---- Services and schema ----------------------------------------------------------------

struct StateCase {
    const char* name;
    Logic::Link_State link;
    bool web;
    Logic::Settings settings;
    // One state per row, in the order of Service_Name: Ordolin, Hostrel, Zestro, mail router, web
    // listener, SMS. -1 is not running, 0 not started, 1 running and 2 unknown.
    std::array<int, 6> states;
    Icon detectionOdd; // icon 1 on the first redraw (odd blink count)
    Icon detectionEven;
    Icon servicesOdd;
    Icon servicesEven;
};

TEST(SystemHealthLogic, ServiceStatesAndTheSchemaFollowTheLinkAndTheServicesOfThisWorkstation)
{
    using S = Logic::Settings;
    // The flags in order: this workstation runs the services, Zestro starts with the program, the
    // routers run as a service, SMS messages are on. The first and third gate the others:
    // smsElsewhere and zestroAsService both leave the SMS row at 0 although their SMS flag is set.
    const S none{};
    const S zestro{true, true, false, false, {}};
    const S zestroAsService{true, true, true, true, {}};
    const S smsOnly{true, false, false, true, {}};
    const S smsElsewhere{false, false, false, true, {}};
    // With the link down the device cannot be asked, so row 0 becomes 2 (unknown) although its
    // flag says plugged, and row 1 becomes -1. With the link up and the device unplugged it is the
    // other way round: row 0 is -1 and row 1 stays 1. In both cases the detection icon alternates
    // between Disabled and Error.
    const StateCase cases[] = {
        {"link up, device plugged", {true, true}, false, none, {1, 1, 0, 0, 0, 0}, Icon::Ok, Icon::Ok, Icon::Disabled, Icon::Disabled},
        {"link up, device unplugged", {true, false}, false, none, {-1, 1, 0, 0, 0, 0}, Icon::Disabled, Icon::Error, Icon::Disabled, Icon::Disabled},
        {"link down", {false, true}, false, none, {2, -1, 0, 0, 0, 0}, Icon::Disabled, Icon::Error, Icon::Disabled, Icon::Disabled},
        {"router logged in", {true, true}, true, zestro, {1, 1, 1, 0, 0, 0}, Icon::Ok, Icon::Ok, Icon::Ok, Icon::Ok},
        {"router not logged in", {true, true}, false, zestro, {1, 1, -1, 0, 0, 0}, Icon::Ok, Icon::Ok, Icon::Disabled, Icon::Error},
        {"router runs as a service", {true, true}, true, zestroAsService, {1, 1, 0, 0, 0, 0}, Icon::Ok, Icon::Ok, Icon::Disabled, Icon::Disabled},
        {"only the SMS messages", {true, true}, false, smsOnly, {1, 1, 0, 0, 0, 1}, Icon::Ok, Icon::Ok, Icon::Ok, Icon::Ok},
        {"SMS on another workstation", {true, true}, false, smsElsewhere, {1, 1, 0, 0, 0, 0}, Icon::Ok, Icon::Ok, Icon::Disabled, Icon::Disabled},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        Logic logic(c.settings, clockOnly());
        logic.Display_Health_Status(c.link, c.web);
        EXPECT_EQ(logic.Service_States(), c.states);
        EXPECT_EQ(logic.schema().detection, c.detectionOdd);
        EXPECT_EQ(logic.schema().services, c.servicesOdd);
        // The same object is redrawn, because the blink count lives in it. A failure shows
        // Disabled on the odd redraw and Error on the even one, while a steady state shows the
        // same icon twice.
        logic.Display_Health_Status(c.link, c.web);
        EXPECT_EQ(logic.schema().detection, c.detectionEven);
        EXPECT_EQ(logic.schema().services, c.servicesEven);
    }
}

// The mail router's row follows what the router reports on the workstation that runs the
// services (it used to say "Başlatılmadı" while the router ran and sent).
TEST(SystemHealthLogic, TheMailRouterRowFollowsTheRouter)
{
    using Report = Message_Router::Router_Report;
    const Logic::Settings here{true, false, false, false, {}};
    const Logic::Settings elsewhere{false, false, false, false, {}};
    const Logic::Settings asService{true, false, true, false, {}};
    struct Case {
        const char* name;
        Logic::Settings settings;
        Report report;
        int state;
        QString text;
        Icon services; // icon 2 on an even redraw
    };
    // The router's report counts only where this workstation runs the routers inside the program.
    // The same Running report gives Not_Started on another workstation or when they run as a
    // service. A default report means never started, and the failing text loses its leading blank
    // on the way to the row.
    const Case cases[] = {
        {"running", here, {Report::Running, {}}, Logic::Running, QStringLiteral("Bağlı Çalışıyor"), Icon::Ok},
        {"never started", here, {}, Logic::Not_Started, QStringLiteral("Başlatılmadı"), Icon::Disabled},
        {"stopped by hand", here, {Report::Stopped, {}}, Logic::Not_Running, QStringLiteral("Durduruldu"), Icon::Error},
        {"failing", here, {Report::Failing, QStringLiteral(" Hata (7) : Couldn't connect to server")}, Logic::Not_Running,
         QStringLiteral("Hata (7) : Couldn't connect to server"), Icon::Error},
        {"another workstation", elsewhere, {Report::Running, {}}, Logic::Not_Started, QStringLiteral("Başlatılmadı"),
         Icon::Disabled},
        {"run as a service", asService, {Report::Running, {}}, Logic::Not_Started, QStringLiteral("Başlatılmadı"),
         Icon::Disabled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Logic logic(c.settings, clockOnly());
        logic.Display_Health_Status(linkUp(), false, c.report);
        // The second redraw brings the blink count to an even number, where a stopped or failing
        // router shows Error; after one redraw it would still show Disabled.
        logic.Display_Health_Status(linkUp(), false, c.report);
        EXPECT_EQ(logic.Service_States()[3], c.state);
        EXPECT_EQ(logic.Service_Text(3), c.text);
        // The mail router's report must not leak into the text of another row.
        EXPECT_EQ(logic.Service_Text(1), QStringLiteral("Bağlı Çalışıyor"));
        EXPECT_EQ(logic.schema().services, c.services);
    }
}

// The web router's row says that the service is slow or an upload is owed while the router runs
// and reports it, and that a router not connected tries its login again.
TEST(SystemHealthLogic, TheWebRouterRowSaysTheServiceIsSlow)
{
    // Only the web router is switched on, so row 2 is the one that can change.
    const Logic::Settings autostart{true, true, false, false, {}};
    const QString slow = QStringLiteral("Çalışıyor; hizmet yavaş");
    const QString owed = QStringLiteral("Çalışıyor; gönderim bekliyor");
    const QString retrying = QStringLiteral("Bağlanamadı; yeniden denenecek");
    // The extra text replaces the standard text of the row but leaves its state alone: "slow"
    // stays Running and "trying again" stays Not_Running. An empty text falls back to the standard
    // one for the state.
    const struct {
        const char* name;
        bool connected;
        QString slowness;
        int state;
        QString text;
    } cases[] = {
        {"answering", true, {}, Logic::Running, QStringLiteral("Bağlı Çalışıyor")},
        {"slow", true, slow, Logic::Running, slow},
        {"an upload owed", true, owed, Logic::Running, owed},
        {"not connected", false, {}, Logic::Not_Running, QStringLiteral("Bağlantı yok /Çalışmıyor")},
        {"not connected, trying again", false, retrying, Logic::Not_Running, retrying},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Logic logic(autostart, clockOnly());
        // The third argument is an empty mail router report, needed here only to reach the fourth.
        logic.Display_Health_Status(linkUp(), c.connected, {}, c.slowness);
        EXPECT_EQ(logic.Service_States()[2], c.state);
        EXPECT_EQ(logic.Service_Text(2), c.text);
    }
}

TEST(SystemHealthLogic, StateTextsAndServiceNames)
{
    EXPECT_EQ(Logic::State_Text(-1), QStringLiteral("Bağlantı yok /Çalışmıyor"));
    EXPECT_EQ(Logic::State_Text(0), QStringLiteral("Başlatılmadı"));
    EXPECT_EQ(Logic::State_Text(1), QStringLiteral("Bağlı Çalışıyor"));
    EXPECT_EQ(Logic::State_Text(2), QStringLiteral("Durum Bilinmiyor"));
    const QStringList names = {QStringLiteral("Ordolin"),     QStringLiteral("Hostrel"),       QStringLiteral("Zestro"),
                               QStringLiteral("E-posta Yönlendirici"), QStringLiteral("Web Dinleyici"), QStringLiteral("SMS Bilgilendirme")};
    // The row numbers are shared by the names, the states and the texts, so a changed order here
    // would put states beside the wrong service.
    for (int row = 0; row < Logic::kServices; ++row)
        EXPECT_EQ(Logic::Service_Name(row), names[row]);
}

TEST(SystemHealthLogic, TheNoticeIconShowsTheCountOnEvenRedrawsOnly)
{
    Logic logic({}, clockOnly());
    logic.Display_Health_Status(linkUp(), false);
    EXPECT_EQ(logic.schema().notices, Icon::Ok); // empty list
    // Posted between redraws 1 and 2, so the next redraw is the even one that shows Error; redraw
    // 3 is odd and shows Ok although the notice is still in the list.
    logic.Show_System_Message(Logic::Information, 0, QStringLiteral("a"), QStringLiteral("b"));
    logic.Display_Health_Status(linkUp(), false);
    EXPECT_EQ(logic.schema().notices, Icon::Error);
    logic.Display_Health_Status(linkUp(), false);
    EXPECT_EQ(logic.schema().notices, Icon::Ok);
}

TEST(SystemHealthLogic, TheAlarmIsPostedOncePerFailureAndRemovedWhenDetectionWorks)
{
    Logic logic({}, clockOnly());
    const Logic::Link_State unplugged{true, false};
    // Five redraws with the same failure, yet one notice: once the alarm is posted, further
    // failing redraws add nothing.
    for (int i = 0; i < 5; ++i)
        logic.Display_Health_Status(unplugged, false);
    ASSERT_EQ(logic.Notices().size(), 1u);
    // This refers to an entry of the list itself, so it is read before the calls below change the
    // list.
    const Logic::Notice& alarm = logic.Notices()[0];
    EXPECT_EQ(alarm.type, Logic::Error);
    EXPECT_EQ(alarm.id, Logic::Call_Detection_Alarm);
    EXPECT_EQ(alarm.caption, QStringLiteral("Hostrel / Ordolin"));
    EXPECT_EQ(alarm.message, QStringLiteral("Çağrı tanımlama sistemi araçları Hostrel ve/veya Ordolin bağlı ve çalışır "
                                            "durumda değil. Çağrılar algılanamıyor."));
    EXPECT_TRUE(logic.Alarm_Posted());

    logic.Show_System_Message(Logic::Information, 0, QStringLiteral("x"), QStringLiteral("y"));
    // Working detection removes the alarm by its identifier; the unrelated notice posted after it
    // stays.
    logic.Display_Health_Status(linkUp(), false);
    EXPECT_FALSE(logic.Alarm_Posted());
    ASSERT_EQ(logic.Notices().size(), 1u);
    EXPECT_EQ(logic.Notices()[0].caption, QStringLiteral("x"));

    // After a recovery the next failure counts as a new one and posts the alarm again, this time
    // with the link down as well.
    logic.Display_Health_Status({false, false}, false);
    EXPECT_TRUE(logic.Alarm_Posted());
    EXPECT_EQ(logic.Notices().size(), 2u);
}

// ---- Notice list ------------------------------------------------------------------------

std::vector<QString> captions(const Logic& logic)
{
    std::vector<QString> out;
    for (const Logic::Notice& n : logic.Notices())
        out.push_back(n.caption);
    return out;
}

TEST(SystemHealthLogic, NoticesAreRemovedByIdentifierOrByPosition)
{
    Logic logic({}, clockOnly());
    int changes = 0;
    // The callback runs once for each notice added, giving 4 for the four calls.
    logic.Notices_Changed = [&] { ++changes; };
    const QString m = QStringLiteral("metin");
    logic.Show_System_Message(1, Logic::Backup_Reminder, QStringLiteral("a"), m);
    logic.Show_System_Message(2, Logic::Due_Schedules, QStringLiteral("b"), m);
    logic.Show_System_Message(2, Logic::Due_Schedules, QStringLiteral("c"), m);
    logic.Show_System_Message(2, 0, QStringLiteral("d"), m);
    EXPECT_EQ(changes, 4);

    logic.Clear_System_Message(Logic::Due_Schedules); // both consecutive ones
    EXPECT_EQ(captions(logic), (std::vector<QString>{QStringLiteral("a"), QStringLiteral("d")}));
    // An identifier that no notice carries removes nothing.
    logic.Clear_System_Message(Logic::Call_Detection_Alarm); // not in the list
    EXPECT_EQ(logic.Notices().size(), 2u);

    logic.Clear_System_Message_by_Index(0);
    EXPECT_EQ(captions(logic), (std::vector<QString>{QStringLiteral("d")}));
    // Positions outside the list are ignored: -1 lies before it, 1 is just past its single entry,
    // and 64 is far beyond.
    for (int index : {-1, 1, 64})
        logic.Clear_System_Message_by_Index(index);
    EXPECT_EQ(logic.Notices().size(), 1u);
    logic.Clear_System_Message_by_Index(0);
    logic.Clear_System_Message_by_Index(0); // empty list
    EXPECT_TRUE(logic.Notices().empty());
}

TEST(SystemHealthLogic, AFullListDropsItsOldestNoticeButKeepsTheAlarm)
{
    Logic logic({}, clockOnly());
    logic.Display_Health_Status({false, false}, false); // the alarm comes first
    // Together with the alarm these fill the list exactly: kMaxNotices is 65, so the captions run
    // from 1 to 64.
    for (int i = 1; i < Logic::kMaxNotices; ++i)
        logic.Show_System_Message(2, 0, QString::number(i), QStringLiteral("m"));
    ASSERT_EQ(int(logic.Notices().size()), Logic::kMaxNotices);

    // Each addition to the full list drops the oldest notice that is not the alarm. "65" pushes
    // out "1" and "66" pushes out "2", so position 1 holds "3", position 63 holds "65" and the
    // last, position 64, holds "66".
    logic.Show_System_Message(1, 0, QStringLiteral("65"), QStringLiteral("m"));
    logic.Show_System_Message(1, 0, QStringLiteral("66"), QStringLiteral("m"));
    const auto& n = logic.Notices();
    ASSERT_EQ(int(n.size()), Logic::kMaxNotices);
    EXPECT_EQ(n.front().id, Logic::Call_Detection_Alarm);
    EXPECT_EQ(n[1].caption, QStringLiteral("3"));
    EXPECT_EQ(n[63].caption, QStringLiteral("65"));
    EXPECT_EQ(n.back().caption, QStringLiteral("66"));

    // Without the alarm the oldest notice goes.
    logic.Display_Health_Status(linkUp(), false);
    // Removing the alarm left 64 notices. The first "x" fills the list to 65 and the second pushes
    // out "3", so "4" is now in front.
    for (int i = 0; i < 2; ++i)
        logic.Show_System_Message(2, 0, QStringLiteral("x"), QStringLiteral("m"));
    ASSERT_EQ(int(logic.Notices().size()), Logic::kMaxNotices);
    EXPECT_EQ(logic.Notices().front().caption, QStringLiteral("4"));
}

// ---- Hold and countdown -----------------------------------------------------------------

TEST(SystemHealthLogic, ANoticeShownAtOnceWaitsForTheFirstTenTicksThenOpensThePageForTen)
{
    Logic logic({}, clockOnly());
    int pageChanges = 0;
    logic.Page_Changed = [&] { ++pageChanges; };
    // Ticks 1 to 9 fall into the hold, when a notice that asks to be shown at once does not open
    // the page and the call returns false.
    for (int tick = 1; tick < Logic::kCountdownTicks; ++tick) {
        logic.Tick_Counter();
        EXPECT_FALSE(logic.Show_System_Message(0, 0, QStringLiteral("erken"), QStringLiteral("m"), true));
    }
    EXPECT_FALSE(logic.Info_Page_Open());
    logic.Tick_Counter(); // the tenth: the hold ends, nothing closes
    EXPECT_FALSE(logic.Hold());
    // The hold and the page share the ten-tick length, but the end of the hold is not a page
    // change and must not call Page_Changed.
    EXPECT_EQ(pageChanges, 0);

    // Even after the hold, a notice without the last argument joins the list quietly and returns
    // false.
    EXPECT_FALSE(logic.Show_System_Message(2, 0, QStringLiteral("sessiz"), QStringLiteral("m")));
    EXPECT_FALSE(logic.Info_Page_Open());
    EXPECT_TRUE(logic.Show_System_Message(2, 0, QStringLiteral("hemen"), QStringLiteral("m"), true));
    EXPECT_TRUE(logic.Info_Page_Open());
    EXPECT_EQ(logic.Countdown(), 10);
    // Nine ticks leave the page open with one to go; the tenth closes it.
    for (int tick = 1; tick < Logic::kCountdownTicks; ++tick)
        logic.Tick_Counter();
    EXPECT_TRUE(logic.Info_Page_Open());
    logic.Tick_Counter();
    EXPECT_FALSE(logic.Info_Page_Open());
    // One opening and one closing; the ticks between them report nothing.
    EXPECT_EQ(pageChanges, 2);
    // A tick without a running countdown leaves it at 0 and does not take it below.
    logic.Tick_Counter(); // no countdown any more
    EXPECT_EQ(logic.Countdown(), 0);
}

TEST(SystemHealthLogic, AClickOpensThePageAndLosingTheFocusClosesItAndStopsTheCountdown)
{
    Logic logic({}, clockOnly());
    passHold(logic);
    logic.Open_Info_Page();
    EXPECT_TRUE(logic.Info_Page_Open());
    // Opening by click starts the same ten-tick countdown as a notice shown at once.
    EXPECT_EQ(logic.Countdown(), 10);
    logic.Close_Info_Page();
    EXPECT_FALSE(logic.Info_Page_Open());

    logic.Open_Info_Page();
    // Losing the focus must clear the countdown along with the page, so that no tick left over
    // from this opening can act on a later one.
    logic.Focus_Lost();
    EXPECT_FALSE(logic.Info_Page_Open());
    EXPECT_EQ(logic.Countdown(), 0);
}

TEST(SystemHealthLogic, LosingTheFocusDuringTheHoldDoesNotKeepTheHoldForTheRun)
{
    Logic logic({}, clockOnly());
    logic.Tick_Counter();
    logic.Open_Info_Page();
    // The focus is lost on an early tick, which stops the countdown whose end would have lifted
    // the hold. Focus_Lost therefore has to end the hold itself, or no later notice could open the
    // page by itself.
    logic.Focus_Lost();
    EXPECT_FALSE(logic.Hold());
    EXPECT_TRUE(logic.Show_System_Message(2, 0, QStringLiteral("c"), QStringLiteral("m"), true));
}

// ---- Word wrap and cards ----------------------------------------------------------------

// Every character 10 pixels wide: 31 fit into a line of 315.
int tenEach(const QString& s)
{
    // The length counts QString's 16-bit units, blanks included, so a width here is simply ten
    // times the length.
    return int(s.size()) * 10;
}

struct WrapCase {
    const char* name;
    QString text;
    QStringList lines;
};

TEST(SystemHealthLogic, WrapBreaksAfterTheLastBlankAndInsideRunsWiderThanALine)
{
    const QString a31(31, u'a');
    const QString b40(40, u'b');
    // In the blank case the first six words with their blanks are 30 characters. One "g" still
    // fits at 310, the second makes 320, so the line breaks after the last blank, which stays at
    // its end. A run without blanks is cut where the line is full: 70 characters become 31, 31 and
    // 8. The rest of a cut run shares its line with the text that follows, as the 9 "b" do.
    const WrapCase cases[] = {
        {"empty", QString(), {}},
        {"fits", QStringLiteral("kısa metin"), {QStringLiteral("kısa metin")}},
        {"exactly one line", a31, {a31}},
        {"after the last blank", QStringLiteral("aaaa bbbb cccc dddd eeee ffff gggg hhhh"),
         {QStringLiteral("aaaa bbbb cccc dddd eeee ffff "), QStringLiteral("gggg hhhh")}},
        {"a run wider than a line, then more text",
         QStringLiteral("ön ") + b40 + QStringLiteral(" son söz"),
         {QStringLiteral("ön "), QString(31, u'b'), QString(9, u'b') + QStringLiteral(" son söz")}},
        {"a run alone", QString(70, u'x'), {QString(31, u'x'), QString(31, u'x'), QString(8, u'x')}},
    };
    for (const WrapCase& c : cases)
        EXPECT_EQ(Logic::Wrap_Text(c.text, Logic::kWrapWidth, tenEach), c.lines) << c.name;
}

TEST(SystemHealthLogic, CardsStackWithTheirCloseBoxesAndAHitIncludesTheEdges)
{
    Logic logic({}, clockOnly());
    logic.Show_System_Message(2, 0, QStringLiteral("bir"), QStringLiteral("kısa"));
    // A run of 155 characters cuts into exactly five lines of 31.
    logic.Show_System_Message(2, 0, QStringLiteral("iki"), QString(31 * 5, u'z')); // five lines
    int height = 0;
    // Layout_Cards returns the cards, puts the total height into its second argument and stores
    // the close box position in each notice. Close_Box_At relies on those positions, so the layout
    // has to come first.
    const auto cards = logic.Layout_Cards(tenEach, height);
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].top, 0);
    // A body is 16 per line plus 32. One line would give 48 and is raised to the minimum of 84;
    // five lines give 112.
    EXPECT_EQ(cards[0].bodyHeight, 84); // one line: at least 84
    // The second card begins 29 below the first body, at 113. With its body of 112 and 28
    // underneath, the total height is 253.
    EXPECT_EQ(cards[1].top, 84 + 29);
    EXPECT_EQ(cards[1].bodyHeight, 5 * 16 + 32);
    EXPECT_EQ(height, cards[1].top + cards[1].bodyHeight + 28);

    const Logic::Notice& second = logic.Notices()[1];
    EXPECT_EQ(second.closeLeft, Logic::kCloseBoxLeft);
    // The result is the position of the notice in the list, or -1 for a miss. The box is 25 pixels
    // wide with both edges counted: offsets 0 and 24 hit, while 25 and -1 miss.
    EXPECT_EQ(logic.Close_Box_At(second.closeLeft, second.closeTop), 1);
    EXPECT_EQ(logic.Close_Box_At(second.closeLeft + 24, second.closeTop + 24), 1);
    EXPECT_EQ(logic.Close_Box_At(second.closeLeft + 25, second.closeTop), -1);
    EXPECT_EQ(logic.Close_Box_At(second.closeLeft - 1, second.closeTop + 5), -1);
    EXPECT_EQ(logic.Close_Box_At(logic.Notices()[0].closeLeft + 3, logic.Notices()[0].closeTop + 3), 0);
}

TEST(SystemHealthLogic, NoticesBeforeTheFirstLayoutHaveNoCloseBox)
{
    Logic logic({}, clockOnly());
    logic.Show_System_Message(2, 0, QStringLiteral("a"), QStringLiteral("b"));
    // -1 marks a notice that has not been laid out. Taken as a real position it would give a box
    // from -1 to 23, and both points below would hit it, so such notices have to be skipped.
    EXPECT_EQ(logic.Notices()[0].closeLeft, -1);
    EXPECT_EQ(logic.Close_Box_At(0, 0), -1);
    EXPECT_EQ(logic.Close_Box_At(-1, -1), -1);
}

// ---- Start-up notices and the recovery pass, on both engines ----------------------------

void expectNotice(const Logic::Notice& n, quint8 type, quint8 id, const QString& caption, const QString& message)
{
    EXPECT_EQ(n.type, type);
    EXPECT_EQ(n.id, id);
    EXPECT_EQ(n.caption, caption);
    EXPECT_EQ(n.message, message);
}

class SystemHealthDb : public NewDatabaseTest
{
protected:
    struct Logged {
        QString place;
        QString text;
    };
    // Filled by the Write_Log callback of env(), in the order the messages were written.
    std::vector<Logged> logged;

    Logic::Environment env(std::function<long(const QDate&)> due = {})
    {
        Logic::Environment e = clockOnly();
        // With a database set, the first redraw also looks for orders with a later delivery date.
        // The schedule counter stays empty unless a test passes one.
        e.Db = &db();
        e.Count_Due_Schedules = std::move(due);
        // The callback captures the fixture, so a Logic built from this environment must not
        // outlive the test.
        e.Write_Log = [this](const QString& place, long, const QString& text) { logged.push_back({place, text}); };
        return e;
    }

    static Logic::Settings backupOn(const QString& text)
    {
        Logic::Settings s;
        s.Last_Backup = text;
        return s;
    }

    void order(int key, int status, const QDate& action, const QDate& target)
    {
        // Dates are bound through the dialect, because the engines do not have to store them in
        // the same form.
        db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Status, ORH_Action_Date, ORH_Target_Date) "
                                    "VALUES (?, ?, ?, ?)"),
                     {key, status, db().dialect().bindDate(action), db().dialect().bindDate(target)});
    }
};

TEST_P(SystemHealthDb, TheBackupReminderComesFromEightDaysOn)
{
    // Days are counted by calendar date, not by elapsed hours. From 4 March 18:00 to 12 March 9:30
    // is less than eight full days but counts as 8, so the reminder comes; 5 March counts as 7 and
    // gives none. An empty or unreadable value posts nothing rather than a reminder with a wrong
    // date.
    const struct {
        QString stored;
        bool reminder;
    } cases[] = {
        {QStringLiteral("2024-03-05 00:00:00"), false}, // 7 days
        {QStringLiteral("2024-03-04 18:00:00"), true},  // 8 days
        {QStringLiteral("01.03.2024"), true},           // an older row's short form
        {QStringLiteral("2024-03-12 00:00:00"), false},
        {QString(), false},
        {QStringLiteral("bilinmiyor"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        Logic logic(backupOn(c.stored), env());
        logic.Display_Health_Status(linkUp(), false);
        ASSERT_EQ(logic.Notices().size(), c.reminder ? 1u : 0u);
        if (c.reminder) {
            // The message shows the date as dd.MM.yyyy whichever form was stored.
            const QDate last = ModulePreferences::Preference_Date_Value(c.stored).date();
            expectNotice(logic.Notices()[0], Logic::Warning, Logic::Backup_Reminder, QStringLiteral("Yedekleme Uyarısı"),
                         QStringLiteral("Veri tabanınız, ") + last.toString(QStringLiteral("dd.MM.yyyy"))
                                     + QStringLiteral(" tarihinden beri yedeklenmiyor. Veri tabanınızı en geç bir "
                                                      "hafta aralıkla yedeklemeniz tavsiye edilir. Yedekleme için "
                                                      "'Araçlar' menüsünde bulunan 'Veri Tabanı Yedekleme' "
                                                      "fonksiyonunu kullanabilirsiniz."));
        }
    }
}

TEST_P(SystemHealthDb, TheStartNoticesArePostedOnTheFirstRedrawOnlyInTheirOrder)
{
    const QDate today = kNow.date();
    // An order counts when it was taken before today, is due today and is not yet delivered.
    // Orders 1 and 2 pass; 3 fails on status 8, 4 on its action date and 5 on its target date.
    // That makes the 2 in the message below.
    order(1, 2, today.addDays(-3), today);              // counts
    order(2, 7, today.addDays(-1), today);              // counts
    order(3, 8, today.addDays(-1), today);              // delivered
    order(4, 2, today, today);                          // taken today
    order(5, 2, today.addDays(-1), today.addDays(1));   // for tomorrow
    QDate asked;
    Logic logic(backupOn(QStringLiteral("2024-01-01 00:00:00")), env([&](const QDate& d) {
                    asked = d;
                    return 4L;
                }));
    logic.Display_Health_Status(linkUp(), false);
    // The counter is asked for the date of the environment's clock, not for the system date.
    EXPECT_EQ(asked, today);
    ASSERT_EQ(logic.Notices().size(), 3u);
    EXPECT_EQ(logic.Notices()[0].id, Logic::Backup_Reminder);
    expectNotice(logic.Notices()[1], Logic::Information, Logic::Due_Schedules, QStringLiteral("Bekleyen Çizelgeli Siparişler"),
                 QStringLiteral("Bu gün için hazırlanmayı bekleyen toplam 4 adet çizelgeli siparişiniz var. "
                                          "Araçlar menüsünde bulunan 'Çizelge (Periyodik Sipariş) Oluşturma' fonksiyonu "
                                          "ile siparişlerinizi oluşturmayı unutmayın."));
    expectNotice(logic.Notices()[2], Logic::Information, Logic::Other, QStringLiteral("İleri Teslim Tarihli Siparişler"),
                 QStringLiteral("Bu gün için hazırlanmayı bekleyen toplam 2 adet ileri teslim tarihli "
                                              "siparişiniz var. Sipariş listesini 'Hedef Teslim Listesi' seçeneği ile "
                                              "oluşturup söz konusu siparişleri listeleyebilirsiniz."));
    // Posted during the hold: the page stays closed.
    EXPECT_FALSE(logic.Info_Page_Open());

    // The start-up checks belong to the first redraw. A second one neither repeats the notices nor
    // logs anything.
    logic.Display_Health_Status(linkUp(), false);
    EXPECT_EQ(logic.Notices().size(), 3u);
    EXPECT_TRUE(logged.empty());
}

TEST_P(SystemHealthDb, NoCountsPostNothing)
{
    // The counter answers 0 and the order table is empty, so neither notice appears with a zero in
    // its text.
    Logic logic({}, env([](const QDate&) { return 0L; }));
    logic.Display_Health_Status(linkUp(), false);
    EXPECT_TRUE(logic.Notices().empty());
}

TEST_P(SystemHealthDb, AFailingStartQueryIsLoggedAndSkipped)
{
    order(1, 2, kNow.date().addDays(-1), kNow.date());
    {
        // The schedule counter throws between the other two checks. Each check fails on its own:
        // the backup reminder before it and the order notice after it are still posted, and the
        // error goes to the log once.
        Logic logic(backupOn(QStringLiteral("2024-01-01 00:00:00")),
                    env([](const QDate&) -> long { throw DbError(QStringLiteral("çizelge okunamadı")); }));
        logic.Display_Health_Status(linkUp(), false);
        ASSERT_EQ(logic.Notices().size(), 2u);
        EXPECT_EQ(logic.Notices()[0].id, Logic::Backup_Reminder);
        EXPECT_EQ(logic.Notices()[1].caption, QStringLiteral("İleri Teslim Tarihli Siparişler"));
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_EQ(logged[0].place, QStringLiteral("Display_Health_Status()"));
        EXPECT_EQ(logged[0].text, QStringLiteral("çizelge okunamadı"));
    }
    logged.clear();
    // Now the order query is the one that fails, since its table is gone, while the schedule
    // notice still comes.
    db().execute(QStringLiteral("DROP TABLE ORDERS_H"));
    // A new object is needed, because the start-up checks run on the first redraw of each one.
    Logic logic({}, env([](const QDate&) { return 1L; }));
    logic.Display_Health_Status(linkUp(), false);
    ASSERT_EQ(logic.Notices().size(), 1u);
    EXPECT_EQ(logic.Notices()[0].id, Logic::Due_Schedules);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].place, QStringLiteral("Display_Health_Status()"));
    // The next redraw goes on as usual.
    logic.Display_Health_Status({false, false}, false);
    EXPECT_TRUE(logic.Alarm_Posted());
}

// The panel asks the database at each redraw: a connection the server ended is opened again
// without a notice; a database that does not answer is one error notice, shown at once and
// logged once, however many redraws follow.
TEST_P(SystemHealthDb, ADatabaseThatDoesNotAnswerIsOneErrorNotice)
{
    Logic logic({}, env());
    logic.Display_Health_Status(linkUp(), false);
    // Only the Postgres engine has a server-side session that can be ended from outside. The
    // redraw after that must reconnect once and post nothing.
    if (GetParam() == Engine::Postgres) {
        End_Backend(db(), testDb());
        logic.Display_Health_Status(linkUp(), false);
        EXPECT_EQ(db().reconnects(), 1);
    }
    EXPECT_TRUE(logic.Notices().empty());
    EXPECT_FALSE(logic.Database_Alarm_Posted());
    // During the hold the alarm could not open the page, and the check of Info_Page_Open below
    // would fail.
    for (int tick = 0; tick < 10; ++tick)
        logic.Tick_Counter(); // the start-up hold ends
    db().close();
    // The first of these redraws posts and logs the alarm; the other two find it posted and add
    // neither a notice nor a log line.
    for (int redraw = 0; redraw < 3; ++redraw)
        logic.Display_Health_Status(linkUp(), false);
    EXPECT_TRUE(logic.Database_Alarm_Posted());
    ASSERT_EQ(logic.Notices().size(), 1u);
    EXPECT_EQ(logic.Notices()[0].type, Logic::Error);
    EXPECT_EQ(logic.Notices()[0].id, Logic::Database_Alarm);
    EXPECT_EQ(logic.Notices()[0].caption, QStringLiteral("Veri Tabanı"));
    EXPECT_FALSE(logic.Notices()[0].message.isEmpty());
    EXPECT_TRUE(logic.Info_Page_Open());
    EXPECT_EQ(logged.size(), 1u);
}

TEST_P(SystemHealthDb, TheRecoveryPassRunsOnThe601stTickAndEvery601stAfter)
{
    using namespace ModuleCheckIntegrations;
    // Counts the control rows of operations that were begun but not completed.
    auto openRows = [this] {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM TRNSCONTROL WHERE TRC_Complated = 0")).toInt();
    };
    // The operation is begun ten minutes before the fixed clock and not ended, as a save that was
    // interrupted would leave it. The recovery pass has to find this row and close it.
    Begin_Operation(db(), Cash_Entry_Save, 7, kNow.addSecs(-600));
    Logic logic({}, env());
    std::vector<int> ran;
    for (int tick = 1; tick <= 1202; ++tick) {
        // Check_Transactions returns true only on the call that runs the pass. The count starts
        // over afterwards, so the second pass comes on tick 1202, which is 2 * 601.
        if (logic.Check_Transactions())
            ran.push_back(tick);
        if (tick == 600) {
            // One tick before the pass the row must still be open; otherwise its closing on tick
            // 601 would prove nothing.
            EXPECT_EQ(openRows(), 1);
        }
        if (tick == 601) {
            EXPECT_EQ(openRows(), 0);
        }
    }
    EXPECT_EQ(ran, (std::vector<int>{601, 1202}));
}

ORDOLIN_ENGINE_TESTS(SystemHealthDb);

// ---- The widget, offscreen --------------------------------------------------------------

TEST(UCSystemHealthWidget, AClickOnTheSchemaOpensThePageAndACloseBoxRemovesItsNotice)
{
    UCSystemHealth panel({}, clockOnly());
    panel.resize(605, 600);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, 60000)) << "the window system exposing the panel";
    // While the page is closed, the mask limits the panel to the schema, 250 by 86. Qt passes
    // clicks outside a mask to the widgets below, although the panel itself is 605 by 600.
    EXPECT_EQ(panel.mask().boundingRect(), QRect(0, 0, 250, 86));
    panel.Show_System_Message(2, 0, QStringLiteral("Zestro"), QStringLiteral("Sipariş alındı"));
    panel.Show_System_Message(1, 0, QStringLiteral("E-posta Yönlendirici"), QStringLiteral("Bağlantı kurulamadı"));

    QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(120, 40));
    ASSERT_TRUE(panel.logic().Info_Page_Open());
    // The open page needs the whole panel, so the mask grows to its full rectangle.
    EXPECT_EQ(panel.mask().boundingRect(), panel.rect());

    const QRect frame = UCSystemHealth::listFrameRect(panel.height());
    const SystemHealthLogic::Notice& second = panel.logic().Notices()[1];
    // Close box positions are relative to the list frame, so the frame's corner is added; 12 more
    // in each direction reaches the middle of the 25-pixel box.
    const QPoint closeBox = frame.topLeft() + QPoint(second.closeLeft + 12, second.closeTop + 12);
    QTest::mouseClick(&panel, Qt::LeftButton, {}, closeBox);
    ASSERT_EQ(panel.logic().Notices().size(), 1u);
    EXPECT_EQ(panel.logic().Notices()[0].caption, QStringLiteral("Zestro"));
    // Removing a notice is not a click on the page, so the page stays open for the others.
    EXPECT_TRUE(panel.logic().Info_Page_Open());

    // A click on the page outside the list closes it.
    QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(120, 40));
    EXPECT_FALSE(panel.logic().Info_Page_Open());
    EXPECT_EQ(panel.mask().boundingRect(), QRect(0, 0, 250, 86));
}

TEST(UCSystemHealthWidget, TheVerticalSchemaIsAColumnAndADraggedListGoesBackToItsTop)
{
    UCSystemHealth panel({}, clockOnly());
    panel.resize(605, 500);
    panel.setVertical();
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel, 60000)) << "the window system exposing the panel";
    // The vertical schema is 70 wide and takes the full height of the panel.
    EXPECT_EQ(panel.mask().boundingRect(), QRect(0, 0, 70, 500));
    panel.Display_Health_Status({true, true}, false);
    panel.Show_System_Message(2, 0, QStringLiteral("a"), QStringLiteral("b"));
    QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(30, 300));
    ASSERT_TRUE(panel.logic().Info_Page_Open());

    const QRect frame = UCSystemHealth::listFrameRect(panel.height());
    // The drag starts inside the list, where a press moves the cards instead of closing the page.
    const QPoint start = frame.topLeft() + QPoint(100, 120);
    QTest::mousePress(&panel, Qt::LeftButton, {}, start);
    QTest::mouseMove(&panel, start + QPoint(0, 60));
    // The list follows the mouse by the same 60 pixels and goes back to 0 on release.
    EXPECT_EQ(panel.listOffset(), 60);
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, start + QPoint(0, 60));
    EXPECT_EQ(panel.listOffset(), 0);
    // A drag must not count as a click when the button is released: no notice is removed and the
    // page stays open.
    EXPECT_EQ(panel.logic().Notices().size(), 1u);
    EXPECT_TRUE(panel.logic().Info_Page_Open());
}


// What the window system shows of a window: its backing store, not a fresh drawing.
QColor shownColour(QWidget& window, const QPoint& at)
{
    // Reads a single pixel at a position relative to the window.
    const QPixmap shot = window.screen()->grabWindow(window.winId(), at.x(), at.y(), 1, 1);
    return shot.toImage().pixelColor(0, 0);
}

// An opaque panel of one colour.
QWidget* filledPanel(QWidget* parent, const QRect& area, const QColor& colour)
{
    // The parent owns the panel and deletes it, so callers do not free the result.
    auto* panel = new QWidget(parent);
    panel->setGeometry(area);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, colour);
    panel->setPalette(palette);
    return panel;
}

// The page closes over the main window's opaque panels (an auto-filled panel with an auto-filled
// child, as the menu column): they are drawn again where the page lay, whichever way it closes,
// and where the schema was once it folds into a column.
TEST(UCSystemHealthWidget, AClosedPageLeavesNothingOfItsPictureOverThePanelsBelow)
{
    struct Case {
        const char* name;
        std::function<void(UCSystemHealth&, QWidget&)> close;
    };
    // The two ways to close the page: a click outside the list, and the focus going to another
    // widget.
    const Case cases[] = {
        {"a click on the page", [](UCSystemHealth& panel, QWidget&) {
             QTest::mouseClick(&panel, Qt::LeftButton, {}, QPoint(120, 40));
         }},
        {"the focus moving away", [](UCSystemHealth&, QWidget& elsewhere) { elsewhere.setFocus(Qt::MouseFocusReason); }},
    };
    for (const Case& c : cases) {
        QWidget window;
        window.resize(700, 700);
        // Blue fills the whole window and green is a child on top of it, so the repaint is checked
        // for both the parent and its child.
        QWidget* below = filledPanel(&window, QRect(0, 0, 700, 700), QColor(0, 0, 255));
        filledPanel(below, QRect(300, 300, 200, 200), QColor(0, 255, 0));
        auto* elsewhere = new QWidget(below);
        elsewhere->setGeometry(650, 650, 40, 40);
        // Without a focus policy that accepts clicks and tabs this widget would be a poor target
        // for taking the focus from the panel.
        elsewhere->setFocusPolicy(Qt::StrongFocus);
        // Created after the coloured panels, so it is stacked above them.
        auto* panel = new UCSystemHealth({}, clockOnly(), &window);
        panel->setGeometry(6, 5, 605, 671);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window, 60000)) << "the window system exposing the window";
        QApplication::processEvents();
        // These points are in window coordinates, while clicks on the panel are relative to its
        // corner at (6, 5). The first two lie under the open page but outside the closed schema;
        // the third is (14, 3) in the panel and inside the schema in both layouts.
        const QPoint onBlue(450, 150), onGreen(400, 400), onSchema(20, 8);
        ASSERT_EQ(shownColour(window, onBlue), QColor(0, 0, 255)) << c.name;

        QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(120, 40));
        ASSERT_TRUE(panel->logic().Info_Page_Open()) << c.name;
        QApplication::processEvents();
        // The page must really cover both points first; otherwise finding blue and green after
        // closing would show nothing.
        ASSERT_EQ(shownColour(window, onBlue), QColor(Qt::white)) << c.name;
        ASSERT_EQ(shownColour(window, onGreen), QColor(Qt::white)) << c.name;

        c.close(*panel, *elsewhere);
        ASSERT_FALSE(panel->logic().Info_Page_Open()) << c.name;
        QApplication::processEvents();
        EXPECT_EQ(shownColour(window, onBlue), QColor(0, 0, 255)) << c.name;
        EXPECT_EQ(shownColour(window, onGreen), QColor(0, 255, 0)) << c.name;
        // The schema itself must survive the repaint of the panels below it.
        EXPECT_EQ(shownColour(window, onSchema), QColor(Qt::white)) << c.name;

        // The schema folded into a column gives back the rest of its row.
        const QPoint rowEnd(246, 80);
        // In the panel this point is (240, 75), inside the 250 by 86 row but outside the 70-wide
        // column, so it turns from white to blue when the schema folds.
        ASSERT_EQ(shownColour(window, rowEnd), QColor(Qt::white)) << c.name;
        panel->setVertical();
        QApplication::processEvents();
        EXPECT_EQ(shownColour(window, rowEnd), QColor(0, 0, 255)) << c.name;
    }
}

} // namespace
