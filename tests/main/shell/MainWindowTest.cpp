#include "CallHistoryPopup.h"
#include "FormBackup.h"
#include "FormCIDMain.h"
#include "FormDesigner.h"
#include "FormImport1.h"
#include "FormImport2.h"
#include "FormImport3.h"
#include "FormDefineNumber.h"
#include "FormNewCall.h"
#include "FormProduction.h"
#include "MainWindowSlider.h"
#include "SettingsHost.h"
#include "MainWindowFixture.h"
#include "FormSendMessage.h"
#include "UCCustomerList.h"
#include "UCMonitor.h"
#include "UCOrderEdit.h"
#include "UCOrderList.h"
#include "UCPreferences.h"
#include "UCPrintFormViewer.h"
#include "AppSocketPeer.h"
#include "PrintedPdf.h"
#include "PrivateCups.h"
#include "UCReports.h"
#include "UCSettings.h"
#include "UCStockList.h"

#include <QTreeWidget>
#include "MainWindowLogic.h"
#include "ModulePreferences.h"
#include "ModuleRights.h"
#include "PravikContext.h"
#include "SettingsStore.h"
#include "TestCallerIdHost.h"
#include "TestDatabase.h"
#include "UCCalls.h"
#include "UCSystemHealth.h"
#include "UpdateInfoFetch.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest/QTest>
#include <QLineEdit>
#include <QApplication>
#include <QFrame>
#include <QDir>
#include <QHeaderView>
#include <QFile>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace MainWindowLogic;

namespace {

ModuleRights::Rights rightsOf(const char* text)
{
    return ModuleRights::Decode_Rights(QString::fromLatin1(text));
}

// Panels 0..8 as a string of "0"/"1".
QString panelString(const Panel_Set& set)
{
    QString s;
    for (bool b : set)
        s += b ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

} // namespace

// ---- Panels and menus ----

TEST(MainWindowPanels, RightsModeAndServicesWorkstationChooseThePanels)
{
    struct Case {
        const char* rights;
        bool console;
        bool massDispatch;
        const char* terminal;
        bool sonexa, zestroService, mailRouter;
        const char* panels;
        int start;
    };
    const Case cases[] = {
        // Every right on the services workstation with the mail router.
        {"1111111111111111", false, true, "KASA", false, false, true, "011111111", 1},
        // Without dispatch mode panel 6 stays hidden whatever the right.
        {"1111111111111111", false, false, "KASA", false, false, true, "011111011", 1},
        // Console mode never shows the services panel.
        {"1111111111111111", true, true, "KASA", false, false, true, "011111101", 1},
        // Another workstation, or the name in other letter case, has no services panel.
        {"1111111111111111", false, true, "kasa", false, false, true, "011111101", 1},
        // The web router run as a service does not count; the mail router does.
        {"1111111111111111", false, true, "KASA", true, true, false, "011111101", 1},
        {"1111111111111111", false, true, "KASA", true, false, false, "011111111", 1},
        // Only settings: the only panel, never the start panel.
        {"0000000001000000", false, true, "KASA", false, false, true, "000000001", 0},
        // No right at all: no panel.
        {"0000000000000000", false, true, "KASA", false, false, true, "000000000", 0},
        // Stock and reports: the lowest one starts.
        {"0001001000000000", false, true, "KASA", false, false, true, "001001000", 2},
        // The calls and reservations rights open no panel.
        {"1010000000000000", false, true, "KASA", false, false, true, "000000000", 0},
    };
    for (const Case& c : cases) {
        Panel_Inputs in;
        in.Rights = rightsOf(c.rights);
        in.Console = c.console;
        in.MassDispatch_Mode = c.massDispatch;
        in.Terminal_ID = QString::fromLatin1(c.terminal);
        in.Services_Terminal_ID = QStringLiteral("KASA");
        in.Autostart_Sonexa = c.sonexa;
        in.Run_Zestro_As_Service = c.zestroService;
        in.Autostart_Mail_Router = c.mailRouter;
        const Panel_Set set = Enabled_Panels(in);
        EXPECT_EQ(panelString(set), QString::fromLatin1(c.panels)) << c.rights << " console " << c.console;
        EXPECT_EQ(Start_Panel(set), c.start) << c.rights;
    }
}

TEST(MainWindowPanels, MenuEntriesNeedTheRightOfTheirSubject)
{
    struct Case {
        Menu_Entry entry;
        int right;      // the right that opens it
        bool inConsole; // visible in console mode
        bool inFront;   // visible in the front office
    };
    const Case cases[] = {
        {Menu_Entry::Scheduler, 1, false, true},
        {Menu_Entry::Designer, 9, true, true},
        {Menu_Entry::Sketch, 9, true, false},
        {Menu_Entry::Updater, 9, true, true},
        {Menu_Entry::Backup, 9, true, true},
        {Menu_Entry::Import_Customers_Excel, 5, true, true},
        {Menu_Entry::Import_Items_Excel, 3, true, true},
        {Menu_Entry::Export_Categories, 9, true, true},
    };
    for (const Case& c : cases) {
        for (bool console : {false, true}) {
            Panel_Inputs in;
            in.Console = console;
            EXPECT_FALSE(Menu_Entry_State(c.entry, in).enabled) << int(c.entry);
            EXPECT_EQ(Menu_Entry_State(c.entry, in).visible, console ? c.inConsole : c.inFront) << int(c.entry);
            in.Rights[size_t(c.right)] = true;
            EXPECT_TRUE(Menu_Entry_State(c.entry, in).enabled) << int(c.entry);
        }
    }
    // The bulk message: customers or services.
    Panel_Inputs in;
    EXPECT_FALSE(Menu_Entry_State(Menu_Entry::Send_Message, in).enabled);
    in.Rights[8] = true;
    EXPECT_TRUE(Menu_Entry_State(Menu_Entry::Send_Message, in).enabled);
}

// ---- The panel switch ----

TEST(MainWindowPanelSwitch, TheListLeftMayCancelAndTheSettingsOfferARestart)
{
    std::vector<int> asked;
    int answer = kNothingPending;
    bool changed = false;
    int restartQuestions = 0, restarts = 0;
    bool restartAnswer = false;
    Panel_Switch::Hooks hooks;
    hooks.Query_Save = [&](int panel) {
        asked.push_back(panel);
        return answer;
    };
    hooks.Settings_Changed = [&] { return changed; };
    hooks.Clear_Settings_Changed = [&] { changed = false; };
    hooks.Ask_Restart = [&] {
        ++restartQuestions;
        return restartAnswer;
    };
    hooks.Restart = [&] { ++restarts; };
    Panel_Switch sw(hooks);
    sw.Set_Current(Orders);

    // Clicking the current panel asks its list too; Cancel leaves everything.
    answer = kAnswerCancel;
    EXPECT_FALSE(sw.Switch_To(Orders));
    EXPECT_FALSE(sw.Switch_To(Stock));
    EXPECT_EQ(sw.Current(), Orders);
    EXPECT_EQ(asked, (std::vector<int>{Orders, Orders}));
    for (int a : {kNothingPending, kAnswerYes, kAnswerNo}) {
        sw.Set_Current(Customers);
        answer = a;
        EXPECT_TRUE(sw.Switch_To(Settings)) << a;
        EXPECT_EQ(sw.Current(), Settings);
    }
    // Panels without a save question are left at once.
    asked.clear();
    sw.Set_Current(Reports);
    EXPECT_TRUE(sw.Switch_To(Orders));
    EXPECT_TRUE(asked.empty());

    // Leaving the settings after a change: No clears it, and leaving again asks nothing.
    sw.Set_Current(Settings);
    changed = true;
    EXPECT_TRUE(sw.Switch_To(Settings));
    EXPECT_EQ(restartQuestions, 1);
    EXPECT_FALSE(changed);
    EXPECT_TRUE(sw.Switch_To(Orders));
    EXPECT_EQ(restartQuestions, 1);
    EXPECT_EQ(restarts, 0);
    // Yes restarts.
    sw.Set_Current(Settings);
    changed = true;
    restartAnswer = true;
    sw.Switch_To(Orders);
    EXPECT_EQ(restarts, 1);
}

// ---- The timer ----

namespace {

struct Timer_Record {
    std::vector<int> intervals;
    std::vector<bool> healthShown;
    int clientPorts = 0, routerStarts = 0, splashCloses = 0, redraws = 0, counters = 0;
    int checks = 0;

    Main_Timer::Hooks hooks()
    {
        Main_Timer::Hooks h;
        h.Set_Interval = [this](int ms) { intervals.push_back(ms); };
        h.Show_Health_Panel = [this](bool b) { healthShown.push_back(b); };
        h.Open_Client_Port = [this] { ++clientPorts; };
        h.Start_Routers = [this] { ++routerStarts; };
        h.Close_Splash = [this] { ++splashCloses; };
        h.Display_Health_Status = [this] { ++redraws; };
        h.Check_Transactions = [this] { return ++checks % 601 == 0; };
        h.Tick_Counter = [this] { ++counters; };
        return h;
    }
};

} // namespace

TEST(MainWindowTimer, TheDeferredStartRunsOnceByModeAndRights)
{
    struct Case {
        bool console;
        bool services;
        int clientPorts;
        int routerStarts;
        bool healthShown;
    };
    const Case cases[] = {
        {false, true, 1, 1, true},
        {false, false, 1, 0, true},
        {true, true, 0, 0, false},
        {true, false, 0, 0, false},
    };
    for (const Case& c : cases) {
        Timer_Record rec;
        Main_Timer timer(c.console, c.services, rec.hooks());
        EXPECT_TRUE(timer.First_Tick_Pending());
        timer.Start();
        EXPECT_EQ(timer.Interval(), Main_Timer::kFirstInterval);
        int deferred = 0;
        for (int i = 0; i < 5; ++i)
            deferred += timer.Tick().Deferred_Start ? 1 : 0;
        EXPECT_EQ(deferred, 1);
        EXPECT_EQ(rec.intervals, (std::vector<int>{2000, 1000}));
        EXPECT_EQ(rec.clientPorts, c.clientPorts);
        EXPECT_EQ(rec.routerStarts, c.routerStarts);
        EXPECT_EQ(rec.healthShown, std::vector<bool>{c.healthShown});
        EXPECT_EQ(rec.splashCloses, 1);
        EXPECT_EQ(rec.redraws, 5);
        EXPECT_EQ(rec.counters, 5);
    }
}

// ---- Routing ----

TEST(MainWindowRouting, OrderListEventsBecomeRoutingCodes)
{
    struct Case {
        Order_List_Event event;
        int newStatus, oldStatus;
        Routing_Call expected;
    };
    const Case cases[] = {
        {Order_List_Event::NewOrderAdded, 0, 0, {3, 77, 0, 0}},
        {Order_List_Event::OrderUpdated, 0, 0, {4, 77, 0, 0}},
        {Order_List_Event::OrderDeleted, 0, 0, {5, 77, 0, 0}},
        {Order_List_Event::OrderStatusChanged, 8, 2, {11, 77, 2, 8}},
        {Order_List_Event::OrderStatusChanged, 0, -1, {11, 77, -1, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Route_Order_Event(c.event, 77, c.newStatus, c.oldStatus), c.expected) << int(c.event);

    // The entry hands the values on unchanged, never immediate; the editor's sink is the same.
    Recording_Router router;
    Main_Routing routing(router);
    Order_Routing_Sink& sink = routing;
    sink.Message_Routing(21, 5, 0, 0);
    routing.Route(Route_Order_Event(Order_List_Event::OrderStatusChanged, 9, 8, 2));
    ASSERT_EQ(router.calls.size(), 2u);
    EXPECT_EQ(router.calls[0].code, 21);
    EXPECT_EQ(router.calls[1].code, 11);
    EXPECT_EQ(router.calls[1].oldStatus, 2);
    EXPECT_EQ(router.calls[1].newStatus, 8);
    EXPECT_FALSE(router.calls[0].immediate || router.calls[1].immediate);
}

// ---- The slider and the layout ----

TEST(MainWindowSlider, DragsTheStripWithinATenthAndTwoFifthsAndItsToggleStripFoldsTheColumn)
{
    Slider_State s(1000);
    EXPECT_DOUBLE_EQ(s.Ratio(), 0.15);
    EXPECT_TRUE(s.Left_Expanded());

    // A press beyond the toggle strip drags; a move acts only when y changed.
    s.Mouse_Down(21);
    EXPECT_TRUE(s.Dragging());
    EXPECT_TRUE(s.Sizing_Cursor());
    struct Move {
        int y;
        bool moved;
        double ratio;
    };
    const Move moves[] = {{300, true, 0.3}, {300, false, 0.3}, {50, true, 0.1}, {-20, true, 0.1},
                          {900, true, 0.4}, {399, true, 0.399}};
    for (const Move& m : moves) {
        EXPECT_EQ(s.Mouse_Move(100, m.y, 1000), m.moved) << m.y;
        EXPECT_DOUBLE_EQ(s.Ratio(), m.ratio) << m.y;
    }
    EXPECT_FALSE(s.Mouse_Up());
    EXPECT_FALSE(s.Dragging());
    EXPECT_TRUE(s.Left_Expanded());
    // Without a press, a move changes only the cursor.
    EXPECT_FALSE(s.Mouse_Move(100, 200, 1000));
    EXPECT_DOUBLE_EQ(s.Ratio(), 0.399);

    // The toggle strip: the default cursor, no drag, and the release folds and unfolds.
    for (bool expandedAfter : {false, true}) {
        EXPECT_FALSE(s.Mouse_Move(20, 210, 1000));
        EXPECT_FALSE(s.Sizing_Cursor());
        s.Mouse_Down(20);
        EXPECT_FALSE(s.Dragging());
        EXPECT_FALSE(s.Mouse_Move(20, 500, 1000));
        EXPECT_TRUE(s.Mouse_Up());
        EXPECT_EQ(s.Left_Expanded(), expandedAfter);
    }
    EXPECT_DOUBLE_EQ(s.Ratio(), 0.399);
    // A drag that ends over the toggle strip, where the cursor is the default one, folds too.
    s.Mouse_Down(40);
    s.Mouse_Move(10, 320, 1000);
    EXPECT_TRUE(s.Mouse_Up());
    EXPECT_FALSE(s.Left_Expanded());
    EXPECT_DOUBLE_EQ(s.Ratio(), 0.32);

    // A release on the container's left 32 pixels unfolds a folded column only.
    EXPECT_FALSE(s.Container_Mouse_Up(32));
    EXPECT_TRUE(s.Container_Mouse_Up(31));
    EXPECT_TRUE(s.Left_Expanded());
    EXPECT_FALSE(s.Container_Mouse_Up(0));
    EXPECT_TRUE(s.Left_Expanded());
}

TEST(MainWindowLayout, StripSliderDetailAndPopUpFollowTheColumnAndTheRatio)
{
    struct Case {
        bool expanded, calls;
        QRect strip, slider, detail, history;
        int grip;
    };
    // The strip and the detail area end at 932: 4 pixels before the dashboard's column of 64.
    const Case cases[] = {
        {true, true, {266, 1, 666, 140}, {252, 0, 748, 700}, {266, 156, 666, 544}, {273, 23, 260, 190}, 146},
        {false, true, {86, 1, 846, 140}, {72, 0, 928, 700}, {86, 156, 846, 544}, {93, 23, 260, 190}, 146},
        // Without the calls right the detail area takes the whole height.
        {true, false, {266, 1, 666, 140}, {252, 0, 748, 700}, {266, 0, 666, 700}, {273, 23, 260, 190}, 146},
    };
    for (const Case& c : cases) {
        const Window_Layout l = Layout_Window(QSize(1000, 700), c.expanded, 0.2, c.calls);
        EXPECT_EQ(l.Calls, c.strip) << c.expanded << c.calls;
        EXPECT_EQ(l.Slider, c.slider) << c.expanded << c.calls;
        EXPECT_EQ(l.Detail, c.detail) << c.expanded << c.calls;
        EXPECT_EQ(l.History, c.history) << c.expanded << c.calls;
        EXPECT_EQ(l.Grip_Top, c.grip) << c.expanded << c.calls;
        EXPECT_EQ(l.Health, QRect(6, 5, 605, 690));
    }
    // A tiny container gives no negative sizes.
    const Window_Layout tiny = Layout_Window(QSize(10, 5), true, 0.4, true);
    EXPECT_EQ(tiny.Calls.width(), 0);
    EXPECT_EQ(tiny.Detail.width(), 0);
    EXPECT_EQ(tiny.Detail.height(), 0);
}

TEST(MainWindowLayout, TheHistoryPopUpClosesOnlyWhenTheCursorIsAwayFromIt)
{
    const QRect popup(100, 100, 260, 190);
    struct Case {
        QPoint cursor;
        bool closes;
    };
    const Case cases[] = {
        {{150, 150}, false}, {{100, 289}, false}, {{359, 100}, false},
        // The 40 pixels above: the strip's header with the link that toggles the pop-up.
        {{150, 60}, false}, {{150, 59}, true},
        {{150, 290}, true}, {{99, 150}, true}, {{360, 150}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(History_Closes_On_Focus_Out(popup, c.cursor), c.closes) << c.cursor.x() << "," << c.cursor.y();
}

// ---- Other programs ----

TEST(MainWindowPrograms, TheProgramEndsOnlyWhenTheOtherOneStarted)
{
    for (bool console : {false, true}) {
        for (bool starts : {true, false}) {
            PravikContext ctx;
            ctx.Program_Folder = QStringLiteral("/opt/ordolin");
            ctx.Is_Console_Mode = console;
            QString program;
            QStringList arguments;
            QStringList reports;
            int ends = 0;
            Program_Start start;
            start.Start = [&](const QString& p, const QStringList& a) {
                program = p;
                arguments = a;
                return starts;
            };
            start.Start_Updater = [&] { return starts; };
            start.Report = [&](const QString& t) { reports << t; };
            start.End_Program = [&] { ++ends; };

            EXPECT_EQ(Restart_Program(ctx, start), starts);
            EXPECT_EQ(program, console ? QStringLiteral("/opt/ordolin/TavloConsole") : QStringLiteral("/opt/ordolin/Pravik"));
            EXPECT_EQ(arguments, QStringList{QStringLiteral("RESTART")});
            EXPECT_EQ(Run_Updater(start), starts);
            EXPECT_EQ(ends, starts ? 2 : 0);
            const QStringList failures{Restart_Failure_Text(program), Updater_Failure_Text()};
            EXPECT_EQ(reports, starts ? QStringList{} : failures);
        }
    }
}

// ---- With a database ----

TEST_P(MainWindowDb, AfterLoginTheWindowShowsThePanelsTheRightsAllow)
{
    struct Case {
        const char* rights;
        bool console;
        const char* shown;
        int current;
    };
    const Case cases[] = {
        {"1111111111111111", false, "011111111", 1},
        {"1111111111111111", true, "011111101", 1},
        {"0100000000111111", false, "010000000", 1},
        {"0000000001111111", false, "000000001", 0},
        {"0000011000111111", false, "000011000", 4},
        {"0000000000000000", false, "000000000", 0},
    };
    for (const Case& c : cases) {
        login(c.rights, c.console);
        FormCIDMain& w = open();
        EXPECT_EQ(shownPanels(), QString::fromLatin1(c.shown)) << c.rights << " console " << c.console;
        EXPECT_EQ(w.currentPanel(), c.current) << c.rights;
        EXPECT_EQ(w.healthPanel()->isVisible(), !c.console);
        EXPECT_EQ(w.menuEntry(Menu_Entry::Backup)->isEnabled(), c.rights[9] == '1');
        EXPECT_EQ(w.menuEntry(Menu_Entry::Scheduler)->isVisible(), !c.console);
        EXPECT_EQ(w.menuEntry(Menu_Entry::Sketch)->isVisible(), c.console);
        // The body of the current panel only.
        for (int i = 0; i < kPanels; ++i)
            EXPECT_EQ(w.panelBody(i)->isVisible(), c.shown[i] == '1' && i == c.current) << c.rights << " panel " << i;
        window.reset();
    }
    // The calls strip follows entry 0 (preference 120).
    for (bool showCalls : {true, false}) {
        login("1111111111111111", false, showCalls);
        EXPECT_EQ(open().callsStrip()->isVisible(), showCalls);
        window.reset();
    }
}

TEST_P(MainWindowDb, TheTimerStartsOnceAndRecoversEvery601Ticks)
{
    struct Case {
        const char* rights;
        bool console;
        int ports;
        int routerStarts;
    };
    const Case cases[] = {
        {"1111111111111111", false, 1, 1},
        {"1111111101111111", false, 1, 0}, // no services right
        {"1111111111111111", true, 0, 0},
    };
    for (const Case& c : cases) {
        ports.clear();
        router.starts = 0;
        login(c.rights, c.console);
        FormCIDMain& w = open();
        EXPECT_EQ(w.timerInterval(), 2000);
        std::vector<int> deferred, recovered;
        for (int tick = 1; tick <= 1202; ++tick) {
            const auto r = w.Timer_Tick();
            if (r.Deferred_Start)
                deferred.push_back(tick);
            if (r.Recovered)
                recovered.push_back(tick);
        }
        EXPECT_EQ(deferred, std::vector<int>{1});
        EXPECT_EQ(recovered, (std::vector<int>{601, 1202}));
        EXPECT_EQ(w.timerInterval(), 1000);
        EXPECT_EQ(ports.size(), c.ports) << c.rights;
        if (c.ports)
            EXPECT_EQ(ports.first(), QStringLiteral("127.0.0.1:1468"));
        EXPECT_EQ(router.starts, c.routerStarts) << c.rights;
        EXPECT_EQ(w.healthPanel()->isVisible(), !c.console);
        window.reset();
    }
}

TEST_P(MainWindowDb, EventsAreRoutedAndNavigate)
{
    login("1111111111111111");
    FormCIDMain& w = open();
    w.Order_List_Event(Order_List_Event::OrderStatusChanged, 41, 8, 2);
    w.Customer_Record_Changed(7);
    ASSERT_EQ(router.calls.size(), 2u);
    EXPECT_EQ(router.calls[0].code, 11);
    EXPECT_EQ(router.calls[0].record, 41);
    EXPECT_EQ(router.calls[0].oldStatus, 2);
    EXPECT_EQ(router.calls[0].newStatus, 8);
    EXPECT_EQ(router.calls[1].code, 21);

    // A located order opens the orders panel and asks the list for it.
    std::vector<long> located;
    std::vector<long> edited;
    w.listHooks().Prepare_Order_List = [&](int type, const QDate& from, const QDate& to, long order) {
        EXPECT_EQ(type, 201);
        EXPECT_EQ(from, QDate(1960, 1, 1));
        EXPECT_EQ(to, QDate(1960, 1, 1));
        located.push_back(order);
    };
    w.listHooks().Edit_Customer = [&](long c) { edited.push_back(c); };
    int saveAnswer = kNothingPending;
    w.listHooks().Query_Save = [&] { return saveAnswer; };
    ASSERT_TRUE(w.Select_Panel(Reports));
    w.LocateOrder(12);
    EXPECT_EQ(w.currentPanel(), Orders);
    EXPECT_EQ(located, std::vector<long>{12});
    // The order list cancels leaving: the customer is not opened.
    saveAnswer = kAnswerCancel;
    w.Edit_Customer_In_List(5);
    EXPECT_EQ(w.currentPanel(), Orders);
    EXPECT_TRUE(edited.empty());
    saveAnswer = kAnswerNo;
    w.Edit_Customer_In_List(5);
    EXPECT_EQ(w.currentPanel(), Customers);
    EXPECT_EQ(edited, std::vector<long>{5});
    EXPECT_TRUE(w.detailPage(Customers)->isVisible());

    // The router's changed order refreshes its row in the list.
    std::vector<long> refreshed;
    w.listHooks().Update_Single_Order = [&](long o) { refreshed.push_back(o); };
    ASSERT_TRUE(router.changed);
    router.changed(99);
    EXPECT_EQ(refreshed, std::vector<long>{99});

    // New calls refresh the orders' first period unless the editor is busy.
    std::vector<int> periods;
    bool editing = true;
    w.listHooks().Select_Period = [&](int p) { periods.push_back(p); };
    w.listHooks().On_Edit_Mode = [&] { return editing; };
    emit w.callsStrip()->NewCallsArrived();
    EXPECT_TRUE(periods.empty());
    editing = false;
    emit w.callsStrip()->NewCallsArrived();
    EXPECT_EQ(periods, std::vector<int>{0});

    // The list-type tabs rename the periods and switch the list.
    std::vector<int> tabs;
    w.listHooks().Select_List_Type = [&](int t) { tabs.push_back(t); };
    auto* period0 = w.panelBody(Orders)->findChild<QPushButton*>(QStringLiteral("period0"));
    auto* period2 = w.panelBody(Orders)->findChild<QPushButton*>(QStringLiteral("period2"));
    ASSERT_TRUE(period0 && period2);
    // The headers follow: the delivery plan's later days are not the days before.
    const auto headers = [&w] {
        QStringList texts;
        for (QLabel* l : w.panelBody(Orders)->findChildren<QLabel*>())
            if (l->text() == QStringLiteral("Bu gün") || l->text().endsWith(QStringLiteral(" günler")))
                texts << l->text();
        return texts;
    };
    EXPECT_EQ(headers(), (QStringList{QStringLiteral("Bu gün"), QStringLiteral("Önceki günler")}));
    w.panelBody(Orders)->findChild<QPushButton*>(QStringLiteral("listType1"))->click();
    EXPECT_EQ(period0->text(), QStringLiteral("     Sonraki 1 Saat"));
    EXPECT_EQ(period2->text(), QStringLiteral("     Bugün (Tüm gün)"));
    EXPECT_EQ(headers(), (QStringList{QStringLiteral("Bu gün"), QStringLiteral("Sonraki günler")}));
    w.panelBody(Orders)->findChild<QPushButton*>(QStringLiteral("listType0"))->click();
    EXPECT_EQ(period0->text(), QStringLiteral("     Son 1 Saat"));
    EXPECT_EQ(headers(), (QStringList{QStringLiteral("Bu gün"), QStringLiteral("Önceki günler")}));
    EXPECT_EQ(tabs, (std::vector<int>{1, 0}));
    period2->click();
    EXPECT_EQ(periods, (std::vector<int>{0, 2}));
}

// The panels host their lists; a located order is listed by the order list itself.
TEST_P(MainWindowDb, PanelsHostTheirListsAndALocatedOrderIsListed)
{
    db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Type, ORH_Status, ORH_Action_Date, "
                                "ORH_Order_Hour, ORH_Order_Minute, ORH_Customer, ORH_Grand_Total, ORH_Total_Collected) "
                                "VALUES (12, 0, 1, ?, 10, 5, 0, 25, 0)"),
                 {db().dialect().bindDate(QDate(2024, 3, 4))});
    login("1111111111111111");
    FormCIDMain& w = open();
    ASSERT_NE(w.orderList(), nullptr);
    EXPECT_EQ(w.detailPage(Orders), static_cast<QWidget*>(w.orderList()));
    EXPECT_NE(qobject_cast<UCStockList*>(w.detailPage(Stock)), nullptr);
    EXPECT_NE(qobject_cast<UCCustomerList*>(w.detailPage(Customers)), nullptr);
    EXPECT_NE(qobject_cast<UCSettings*>(w.detailPage(Settings)), nullptr);
    ASSERT_TRUE(w.Select_Panel(Reports));
    w.LocateOrder(12);
    EXPECT_EQ(w.currentPanel(), Orders);
    ASSERT_EQ(w.orderList()->list()->topLevelItemCount(), 1);
    EXPECT_EQ(w.orderList()->list()->topLevelItem(0)->text(1), QStringLiteral("12"));
    window.reset();

    // Without the rights the panels keep their captions.
    login("1000000000111111");
    FormCIDMain& other = open();
    EXPECT_EQ(other.orderList(), nullptr);
    EXPECT_EQ(qobject_cast<UCStockList*>(other.detailPage(Stock)), nullptr);
}

// A new database's settings and one slip printer: the order editor's print button prints the
// order shown through the shipped slip template, on a queue of the test's own CUPS server.
TEST_P(MainWindowDb, TheOrderEditorPrintsTheSlipOfTheOrderShown)
{
    PrivateCups cups;
    ASSERT_TRUE(cups.started()) << cups.error().toStdString();
    AppSocketPeer peer;
    ASSERT_EQ(cups.addQueue(QStringLiteral("Fis"), peer.deviceUri()), QString());

    db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name, CST_Region_Code) "
                                "VALUES (77, '77', 'Veli Kaya', '.001')"));
    db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Type, ORH_Status, ORH_Action_Date, "
                                "ORH_Order_Hour, ORH_Order_Minute, ORH_Customer, ORH_Grand_Total, ORH_Total_Collected) "
                                "VALUES (12, 0, 1, ?, 10, 5, 77, 25, 0)"),
                 {db().dialect().bindDate(QDate(2024, 3, 4))});
    // The templates shipped beside the programs, as a new database names them.
    ctx.Program_Folder = QCoreApplication::applicationDirPath();
    ModulePreferences::Init_Preferences(ctx);
    ctx.Decoded = ModulePreferences::Decode_Preferences(ctx.Prefs, ctx.Profile, false, ctx.Terminal_ID, ctx.Program_Folder);
    ctx.Decoded.Order_Slip_Printers[0] = QStringLiteral("Fis");
    login("1111111111111111");
    FormCIDMain& w = open();
    ASSERT_NE(w.orderList(), nullptr);
    UCOrderEdit* editor = w.orderList()->editor();
    ASSERT_TRUE(editor->Load_Order(12));
    QPushButton* print = editor->commandButton(5);
    ASSERT_TRUE(print->isEnabled());
    print->click();

    UCPrintFormViewer* viewer = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* v = qobject_cast<UCPrintFormViewer*>(top); v && v->isVisible())
            viewer = v;
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->TemplateType(), 4);
    EXPECT_TRUE(viewer->problemText().isEmpty()) << viewer->problemText().toStdString();
    const PrintForms::Print_Outcome out = viewer->Print();
    EXPECT_TRUE(out.error.isEmpty()) << out.error.toStdString();
    ASSERT_TRUE(peer.waitForJobs(1)) << cups.log().right(3000).toStdString();
    const QString text = PrintedPdf::text(peer.jobs().first());
    EXPECT_TRUE(text.contains(QStringLiteral("FİŞİ"))) << text.toStdString(); // the template's title
    EXPECT_TRUE(text.contains(QStringLiteral("Veli Kaya"))) << text.toStdString(); // the order's customer
    delete viewer;
}

TEST_P(MainWindowDb, ProductionEntryWritesBothFichesAndTheStockListShowsThem)
{
    db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Category_Code, "
                                "ITM_Price_Rank_1, ITM_VAT_Ratio, ITM_VAT_Included, ITM_ProdMethod) "
                                "VALUES (11, 'UN', 'Un', '.001', 10, 18, 0, 0), (20, 'POGACA', 'Poğaça', '.001', 5, 8, 1, 1)"));
    db().execute(QStringLiteral("INSERT INTO IRECIPES (IRC_Item_Sequence, IRC_Sub_Sequence, IRC_Raw_Material, "
                                "IRC_Usage_Multiplier, IRC_Loss_Multiplier) VALUES (20, 1, 11, 0.25, 0.05)"));
    login("1111111111111111");
    FormCIDMain& w = open();
    ASSERT_TRUE(w.Select_Panel(Stock));
    QPushButton* entry = w.subMenuButton(Stock, 6);
    ASSERT_NE(entry, nullptr);
    ASSERT_TRUE(entry->isEnabled());
    entry->click();
    FormProduction* production = w.production();
    ASSERT_NE(production, nullptr);
    EXPECT_TRUE(production->isVisible());
    QApplication::processEvents(); // the activation the platform reports
    EXPECT_EQ(QApplication::activeWindow(), production); // in front, not behind the main window
    production->itemBox()->setText(QStringLiteral("POGACA"));
    production->quantityBox()->setText(QStringLiteral("2"));
    ASSERT_EQ(production->createButton()->text(), QStringLiteral("Üretim Stok Fişi Oluştur"));
    production->createButton()->click();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w.production(), nullptr); // closed and gone
    QSet<long> listed;
    for (const auto& row : w.stockList()->logic().Rows())
        listed.insert(row.Key);
    QSqlQuery q = db().query(QStringLiteral("SELECT STH_Sequence FROM STOCKS_H"));
    int written = 0;
    while (q.next()) {
        ++written;
        EXPECT_TRUE(listed.contains(long(q.value(0).toLongLong()))) << q.value(0).toLongLong();
    }
    EXPECT_EQ(written, 2);
}

TEST_P(MainWindowDb, RestartRefusedAsksNothingMoreAndAFailedStartKeepsTheWindow)
{
    login("1111111111111111");
    FormCIDMain& w = open();
    ASSERT_TRUE(w.Select_Panel(Settings));
    w.setSettingsChanged(true);
    answer = false;
    ASSERT_TRUE(w.Select_Panel(Orders));
    EXPECT_EQ(questions, QStringList{Restart_Question_Title()});
    EXPECT_FALSE(w.settingsChanged());
    ASSERT_TRUE(w.Select_Panel(Settings));
    ASSERT_TRUE(w.Select_Panel(Orders));
    EXPECT_EQ(questions.size(), 1);
    EXPECT_TRUE(started.isEmpty());

    // Yes starts the program again with "RESTART"; a start that fails is reported.
    programsStart = false;
    w.Select_Panel(Settings);
    w.setSettingsChanged(true);
    answer = true;
    w.Select_Panel(Orders);
    EXPECT_EQ(started, QStringList{dir.path() + QStringLiteral("/Pravik RESTART")});
    EXPECT_EQ(messages, QStringList{Restart_Failure_Text(dir.path() + QStringLiteral("/Pravik"))});
    EXPECT_EQ(ends, 0);

    // The updater likewise: reported, and the program stays; a start ends it.
    messages.clear();
    w.menuEntry(Menu_Entry::Updater)->trigger();
    EXPECT_EQ(messages, QStringList{Updater_Failure_Text()});
    EXPECT_EQ(ends, 0);
    programsStart = true;
    w.menuEntry(Menu_Entry::Updater)->trigger();
    EXPECT_EQ(ends, 1);
}

TEST_P(MainWindowDb, MenusOfTheDataAndToolsMenus)
{
    login("1111111111111111");
    FormCIDMain& w = open();
    // The orders export is not part of this program.
    w.menuEntry(Menu_Entry::Export_Orders)->trigger();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Modül yüklü değil")});
    // The template designer opens beside the main window on the invoice design.
    ASSERT_TRUE(w.menuEntry(Menu_Entry::Designer)->isEnabled());
    w.menuEntry(Menu_Entry::Designer)->trigger();
    auto* designer = w.findChild<FormDesigner*>();
    ASSERT_NE(designer, nullptr);
    EXPECT_TRUE(designer->isVisible());
    EXPECT_TRUE(designer->isWindow());
    EXPECT_EQ(designer->windowTitle(), QStringLiteral("Basılı malzeme tasarımı : Fatura tasarımı"));
    designer->close();
    // The spreadsheet imports open beside the main window.
    ASSERT_TRUE(w.menuEntry(Menu_Entry::Import_Customers_Excel)->isEnabled());
    w.menuEntry(Menu_Entry::Import_Customers_Excel)->trigger();
    auto* import = w.findChild<FormImport1*>();
    ASSERT_NE(import, nullptr);
    EXPECT_TRUE(import->isVisible());
    EXPECT_FALSE(import->isModal());
    import->close();
    ASSERT_TRUE(w.menuEntry(Menu_Entry::Import_Customers_Xml)->isEnabled());
    w.menuEntry(Menu_Entry::Import_Customers_Xml)->trigger();
    auto* xml = w.findChild<FormImport2*>();
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->isVisible());
    EXPECT_FALSE(xml->isModal());
    xml->close();
    ASSERT_TRUE(w.menuEntry(Menu_Entry::Import_Items_Excel)->isEnabled());
    w.menuEntry(Menu_Entry::Import_Items_Excel)->trigger();
    auto* items = w.findChild<FormImport3*>();
    ASSERT_NE(items, nullptr);
    EXPECT_TRUE(items->isVisible());
    EXPECT_FALSE(items->isModal());
    items->close();
    // The bulk message window opens from its entry.
    ASSERT_TRUE(w.menuEntry(Menu_Entry::Send_Message)->isEnabled());
    w.menuEntry(Menu_Entry::Send_Message)->trigger();
    auto* bulk = w.findChild<FormSendMessage*>();
    ASSERT_NE(bulk, nullptr);
    EXPECT_TRUE(bulk->isVisible());
    bulk->close();

    // A completed backup drops the backup reminder.
    w.healthPanel()->Show_System_Message(1, SystemHealthLogic::Backup_Reminder, QStringLiteral("Yedek"), QStringLiteral("x"));
    w.healthPanel()->Show_System_Message(2, SystemHealthLogic::Other, QStringLiteral("Başka"), QStringLiteral("y"));
    w.menuEntry(Menu_Entry::Backup)->trigger();
    auto* backup = w.findChild<FormBackup*>();
    ASSERT_NE(backup, nullptr);
    emit backup->Backup_Completed();
    ASSERT_EQ(w.healthPanel()->logic().Notices().size(), 1u);
    EXPECT_EQ(w.healthPanel()->logic().Notices()[0].caption, QStringLiteral("Başka"));
    backup->close();
}

TEST_P(MainWindowDb, TheUpdateCheckPostsANoticeOrNotesTheDay)
{
    db().execute(QStringLiteral("DELETE FROM PREFERENCES WHERE PRF_Sequence = 10"));
    db().execute(QStringLiteral("INSERT INTO PREFERENCES (PRF_Sequence, PRF_Description, PRF_Value) VALUES (10, 'x', '')"));
    for (bool offered : {false, true}) {
        ModulePreferences::Set_Preference(&db(), 10, QStringLiteral("01.01.2020"));
        newerBuild = offered;
        login("1111111111111111");
        FormCIDMain& w = open();
        ModulePreferences::Preferences prefs;
        ModulePreferences::Load_Preferences(db(), prefs);
        const auto& notices = w.healthPanel()->logic().Notices();
        const bool posted = std::any_of(notices.begin(), notices.end(), [](const SystemHealthLogic::Notice& n) {
            return n.caption == QStringLiteral("Yeni versiyon yayımlandı") && n.type == 2 && n.id == 0;
        });
        EXPECT_EQ(posted, offered);
        EXPECT_EQ(ModulePreferences::Get_Preference(prefs, 10),
                  offered ? QStringLiteral("01.01.2020") : QStringLiteral("2024-03-05 00:00:00"));
        window.reset();
    }
}

// The update check never holds the window: it opens and is in use while the server has not
// answered, and the notice (or the day noted) follows the answer whenever it comes. An answer
// after the window closed reaches nothing.
TEST_P(MainWindowDb, TheWindowDoesNotWaitForTheUpdateCheck)
{
    db().execute(QStringLiteral("DELETE FROM PREFERENCES WHERE PRF_Sequence = 10"));
    db().execute(QStringLiteral("INSERT INTO PREFERENCES (PRF_Sequence, PRF_Description, PRF_Value) VALUES (10, 'x', '')"));
    const auto noted = [&] {
        ModulePreferences::Preferences prefs;
        ModulePreferences::Load_Preferences(db(), prefs);
        return ModulePreferences::Get_Preference(prefs, 10);
    };
    const auto posted = [&](FormCIDMain& w) {
        const auto& notices = w.healthPanel()->logic().Notices();
        return std::any_of(notices.begin(), notices.end(),
                           [](const SystemHealthLogic::Notice& n) { return n.caption == QStringLiteral("Yeni versiyon yayımlandı"); });
    };
    updateAnswersAtOnce = false;
    int asks = 0;
    for (bool offered : {true, false}) {
        ModulePreferences::Set_Preference(&db(), 10, QStringLiteral("01.01.2020"));
        login("1111111111111111");
        FormCIDMain& w = open();
        ASSERT_EQ(updateAsks, ++asks) << offered;
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(shownPanels().contains(QLatin1Char('1'))) << shownPanels().toStdString();
        EXPECT_FALSE(posted(w));
        EXPECT_EQ(noted(), QStringLiteral("01.01.2020"));
        updateAnswer(offered);
        EXPECT_EQ(posted(w), offered);
        EXPECT_EQ(noted(), offered ? QStringLiteral("01.01.2020") : QStringLiteral("2024-03-05 00:00:00"));
        window.reset();
    }
    ModulePreferences::Set_Preference(&db(), 10, QStringLiteral("01.01.2020"));
    login("1111111111111111");
    open();
    window.reset();
    updateAnswer(false);
    EXPECT_EQ(noted(), QStringLiteral("01.01.2020"));
}

// With the program's own check, an update server that takes the request and never answers
// leaves the window in use; the check ends at its deadline (run out here by hand, as its timer
// would) and nothing is written to the temporary folder.
TEST_P(MainWindowDb, AStalledUpdateServerLeavesTheWindowInUse)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QByteArray received;
    std::vector<std::unique_ptr<QTcpSocket>> held;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = server.nextPendingConnection()) {
            held.emplace_back(s);
            QObject::connect(s, &QTcpSocket::readyRead, [&received, s] { received += s->readAll(); });
        }
    });
    ctx.Settings = SettingsStore(dir.filePath(QStringLiteral("Ordolin.ini")));
    ASSERT_TRUE(ctx.Settings.setValue(ctx.settingsGroup(), QStringLiteral("Update Server"),
                                      QStringLiteral("http://127.0.0.1:%1/").arg(server.serverPort())));
    const QString temp = dir.filePath(QStringLiteral("tmp"));
    ASSERT_TRUE(QDir().mkpath(temp));
    ctx.Temp_Folder = temp + QLatin1Char('/');
    ctx.Data_Folder = dir.path();
    db().execute(QStringLiteral("DELETE FROM PREFERENCES WHERE PRF_Sequence = 10"));
    db().execute(QStringLiteral("INSERT INTO PREFERENCES (PRF_Sequence, PRF_Description, PRF_Value) VALUES (10, 'x', '01.01.2020')"));
    realUpdateCheck = true;
    login("1111111111111111");
    FormCIDMain& w = open();
    auto* fetch = w.findChild<UpdateInfoFetch*>();
    ASSERT_NE(fetch, nullptr);
    EXPECT_TRUE(fetch->running());
    EXPECT_EQ(fetch->timeoutMs(), UpdateInfoFetch::kTimeoutMs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.contains("\r\n\r\n"); }, 60000))
        << "the update server of the test receiving the request";
    EXPECT_TRUE(received.startsWith("GET /download/update/PRAVIK.UPDATE.INFO ")) << received.toStdString();
    // The window is up and in use while the server holds the request.
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(shownPanels().contains(QLatin1Char('1'))) << shownPanels().toStdString();
    EXPECT_TRUE(fetch->running());
    ModulePreferences::Preferences prefs;
    ModulePreferences::Load_Preferences(db(), prefs);
    EXPECT_EQ(ModulePreferences::Get_Preference(prefs, 10), QStringLiteral("01.01.2020"));

    fetch->Time_Out();
    ModulePreferences::Load_Preferences(db(), prefs);
    EXPECT_EQ(ModulePreferences::Get_Preference(prefs, 10), QStringLiteral("2024-03-05 00:00:00"));
    const auto& notices = w.healthPanel()->logic().Notices();
    EXPECT_TRUE(std::none_of(notices.begin(), notices.end(),
                             [](const SystemHealthLogic::Notice& n) { return n.caption == QStringLiteral("Yeni versiyon yayımlandı"); }));
    EXPECT_TRUE(QDir(temp).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

TEST_P(MainWindowDb, TheCategoryExportWritesEscapedValuesAndACancelWritesNothing)
{
    db().execute(QStringLiteral("DELETE FROM CATEGORIES"));
    db().execute(QStringLiteral("INSERT INTO CATEGORIES (CAT_Code, CAT_Level, CAT_Description) VALUES ('.001', 1, ?)"),
                 {QStringLiteral("Şiş & <Köfte>")});
    login("1111111111111111");
    FormCIDMain& w = open();
    const QString file = dir.filePath(QStringLiteral("CATEGORIES.XML"));
    categoriesFile = QString();
    w.menuEntry(Menu_Entry::Export_Categories)->trigger();
    EXPECT_FALSE(QFile::exists(file));
    categoriesFile = file;
    w.menuEntry(Menu_Entry::Export_Categories)->trigger();
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.contains("<CATEGORIES>"));
    // Windows-1254: "Ş" is 0xDE, "ö" 0xF6.
    EXPECT_TRUE(bytes.contains("\xDEi\xFE &amp; &lt;K\xF6" "fte&gt;")) << bytes.constData();
    EXPECT_TRUE(messages.isEmpty());
}

TEST_P(MainWindowDb, TheDeferredStartLinksTheCallsToTheHostAndRoutesAnUnknownNumber)
{
    TestCallerIdHost host;
    host.buffer = {QStringLiteral("_PV:3_TESTCALL        _A_03_05_09_07_2125551234               _")};
    ctx.Caches.Host_IP_Address = QStringLiteral("127.0.0.1");
    ctx.Caches.Host_Port_Number = host.port();
    ctx.Decoded.Call_Definition_Behavior = QStringLiteral("NONE");
    realLink = true;
    login("1111111111111111");
    FormCIDMain& w = open();
    std::vector<int> periods;
    w.listHooks().Select_Period = [&](int p) { periods.push_back(p); };
    EXPECT_EQ(host.connections(), 0);
    w.Timer_Tick();
    ASSERT_TRUE(waitUntil([&] { return w.callsStrip()->grid()->rowCount() == 1 && !router.calls.empty(); }));
    EXPECT_EQ(host.connections(), 1);
    EXPECT_EQ(router.calls[0].code, 1);
    QSqlQuery q = db().query(QStringLiteral("SELECT MAX(CAL_Sequence) FROM CALLS"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(router.calls[0].record, q.value(0).toLongLong());
    // The new calls refreshed the order list's first period.
    EXPECT_EQ(periods, std::vector<int>{0});
    // The health panel sees the link on the next tick.
    w.Timer_Tick();
    EXPECT_EQ(w.healthPanel()->logic().Service_States()[1], SystemHealthLogic::Running);
}

// The health panel's mail router row follows what the router reports, tick by tick.
TEST_P(MainWindowDb, TheHealthPanelShowsTheMailRouterAsItReports)
{
    using Report = Message_Router::Router_Report;
    login("1111111111111111");
    FormCIDMain& w = open();
    const SystemHealthLogic& health = w.healthPanel()->logic();
    router.mail = {Report::Running, {}};
    w.Timer_Tick();
    EXPECT_EQ(health.Service_States()[3], SystemHealthLogic::Running);
    EXPECT_EQ(health.Service_Text(3), QStringLiteral("Bağlı Çalışıyor"));
    router.mail = {Report::Failing, QStringLiteral(" Hata (7) : Couldn't connect to server")};
    w.Timer_Tick();
    EXPECT_EQ(health.Service_States()[3], SystemHealthLogic::Not_Running);
    EXPECT_EQ(health.Service_Text(3), QStringLiteral("Hata (7) : Couldn't connect to server"));
}

TEST_P(MainWindowDb, TheHandleOpensTheDashboardPane)
{
    for (bool console : {false, true}) {
        login("1111111111111111", console);
        FormCIDMain& w = open();
        w.resize(1200, 800);
        QApplication::processEvents();
        ASSERT_TRUE(w.monitorHandle()->isVisible());
        EXPECT_LT(w.monitorPane()->width(), 60);
        w.monitorHandle()->click();
        EXPECT_GE(w.monitorPane()->width(), 60);
        EXPECT_TRUE(w.monitor()->isVisible());
        EXPECT_EQ(w.monitor()->currentPage(), 0);
        EXPECT_TRUE(w.traceButton(1)->isVisible());
        EXPECT_EQ(w.traceButton(2)->isVisible(), !console) << console;
        w.traceButton(1)->click();
        EXPECT_EQ(w.monitor()->currentPage(), 1);
        w.monitorHandle()->click();
        EXPECT_LT(w.monitorPane()->width(), 60);
        EXPECT_FALSE(w.monitor()->isVisible());
        window.reset();
    }
}

// Every layout closes the open dashboard pane (a resize of the window, a panel switch, the
// slider's toggle), so that it never stays over the left column; the handle opens it again.
TEST_P(MainWindowDb, EveryLayoutClosesTheDashboardPane)
{
    login("1111111111111111", false);
    FormCIDMain& w = open();
    w.resize(1366, 768);
    QApplication::processEvents();
    const auto inWindow = [&w](const QWidget* widget) { return QRect(widget->mapTo(&w, QPoint(0, 0)), widget->size()); };
    struct Case {
        const char* name;
        std::function<void()> layout;
    };
    const std::vector<Case> cases = {
        {"a smaller window", [&] { w.resize(1024, 700); }},
        {"a larger window", [&] { w.resize(1366, 768); }},
        {"another panel", [&] { ASSERT_TRUE(w.Select_Panel(MainWindowLogic::Settings)); }},
        {"the same panel", [&] { ASSERT_TRUE(w.Select_Panel(MainWindowLogic::Settings)); }},
        {"the slider's toggle", [&] { QTest::mouseClick(w.slider(), Qt::LeftButton, {}, QPoint(10, 300)); }},
        {"the toggle back", [&] { QTest::mouseClick(w.slider(), Qt::LeftButton, {}, QPoint(10, 300)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        w.monitorHandle()->click();
        QApplication::processEvents();
        ASSERT_GE(w.monitorPane()->width(), 60);
        ASSERT_TRUE(w.monitor()->isVisible());
        c.layout();
        QApplication::processEvents();
        EXPECT_EQ(w.monitorPane()->width(), MainWindowLogic::kMonitorClosedWidth);
        EXPECT_FALSE(w.monitor()->isVisible());
        EXPECT_FALSE(w.traceButton(0)->isVisible());
        if (w.leftColumn()->isVisible())
            EXPECT_FALSE(inWindow(w.monitorPane()).intersects(inWindow(w.leftColumn())));
        EXPECT_LT(inWindow(w.monitorHandle()).left(), inWindow(w.monitorPane()).left());
    }
    // Opened again, the pane is 70 % of the window that is there now.
    w.monitorHandle()->click();
    EXPECT_GE(w.monitorPane()->width(), 60);
    EXPECT_TRUE(w.monitor()->isVisible());
    window.reset();
}

// On a screen 1024 pixels wide the dashboard's closed strip and its handle lie over nothing: the
// reports' print button, the preferences' save button, the order editor's print button and the
// order list's last column end before them, with the left column open and folded, and without
// the calls strip too (the detail area then reaches the top, beside the handle itself).
TEST_P(MainWindowDb, TheDashboardHandleCoversNoButtonOrColumnAt1024Pixels)
{
    for (bool calls : {true, false}) {
        login("1111111111111111", false, calls);
        FormCIDMain& w = open();
        w.resize(1024, 768);
        QApplication::processEvents();
        ASSERT_TRUE(w.monitorHandle()->isVisible());
        ASSERT_LT(w.monitorPane()->width(), 60);
        const auto inWindow = [&w](const QWidget* widget, const QRect& r) {
            return QRect(widget->mapTo(&w, r.topLeft()), r.size());
        };
        const auto whole = [&inWindow](const QWidget* widget) { return inWindow(widget, widget->rect()); };
        const auto shown = [&whole](const QWidget* widget) { return widget->isVisible() ? whole(widget) : QRect(); };

        // The order list's last column as far as the list shows it.
        const auto lastColumn = [&w, &inWindow]() {
            QTreeWidget* list = w.orderList()->list();
            QHeaderView* header = list->header();
            int last = -1;
            for (int v = header->count() - 1; v >= 0 && last < 0; --v)
                if (!header->isSectionHidden(header->logicalIndex(v)))
                    last = header->logicalIndex(v);
            if (last < 0 || !list->isVisible())
                return QRect();
            const QRect section(header->sectionViewportPosition(last), 0, header->sectionSize(last),
                                list->viewport()->height());
            return inWindow(list->viewport(), section.intersected(list->viewport()->rect()));
        };
        struct Case {
            const char* name;
            int panel;
            std::function<QRect()> place;
        };
        const std::vector<Case> cases = {
            {"the reports' print button", MainWindowLogic::Reports,
             [&] {
                 w.reports()->Set_Selection_Window(106, QStringLiteral("Ürün Sipariş/Satış Dağılımları"));
                 w.reports()->runButton()->click();
                 return shown(w.reports()->printButton());
             }},
            {"the preferences' save button", MainWindowLogic::Settings,
             [&] {
                 w.settingsPanel()->Switch_Menu(SettingsHost::Preferences);
                 return shown(w.settingsPanel()->saveButton());
             }},
            {"the order editor's print button", MainWindowLogic::Orders,
             [&] { return shown(w.orderList()->editor()->commandButton(5)); }},
            {"the order list's last column", MainWindowLogic::Orders, lastColumn},
        };
        for (bool folded : {false, true}) {
            if (folded) {
                // The slider's toggle strip folds the left column.
                QTest::mouseClick(w.slider(), Qt::LeftButton, {}, QPoint(10, 300));
                QApplication::processEvents();
                ASSERT_FALSE(w.slider()->state().Left_Expanded());
            }
            const QRect handle = whole(w.monitorHandle());
            const QRect strip = whole(w.monitorPane());
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.name) + (folded ? ", folded" : ", open") + (calls ? "" : ", no calls"));
                ASSERT_TRUE(w.Select_Panel(c.panel));
                QApplication::processEvents();
                const QRect place = c.place();
                ASSERT_FALSE(place.isEmpty());
                EXPECT_TRUE(w.rect().contains(place));
                EXPECT_FALSE(place.intersects(handle));
                EXPECT_FALSE(place.intersects(strip));
                EXPECT_LT(place.right(), handle.left());
            }
        }
        window.reset();
    }
}

// ---- The slider, the call-history pop-up and the calls grid ----

namespace {

// A move of the mouse over a widget without a button pressed, as the window system hands it on.
void hover(QWidget* widget, const QPoint& at)
{
    QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
}

// A call of 2024-03-05 (the window's day) or another day, new and without an order.
void storeCall(Database& db, long sequence, const QDate& day, int hour, const QString& number, long customer = 0)
{
    db.execute(QStringLiteral("INSERT INTO CALLS (CAL_Sequence, CAL_Year, CAL_Month, CAL_Day, CAL_Hour, CAL_Minute, "
                              "CAL_Telekom_ID, CAL_Valid_Date, CAL_Order_Sequence, CAL_Caller_Customer, CAL_New_Added, "
                              "CAL_Port_Number, CAL_Call_Type, CAL_Operator, CAL_Terminal, CAL_Device_Serial, "
                              "CAL_IVR_Encoded_Items, CAL_Unique_Id, CAL_Last_Event, CAL_Duration) "
                              "VALUES (?, ?, ?, ?, ?, 10, ?, ?, 0, ?, 1, 'A', 0, 0, 'T1', 'DEV', '', '', 'RING', 0)"),
               {qlonglong(sequence), day.year(), day.month(), day.day(), hour, number, db.dialect().bindDate(day),
                qlonglong(customer)});
}

const QDate kWindowDay(2024, 3, 5);

} // namespace

TEST_P(MainWindowDb, TheSliderSizesTheCallsStripAndItsToggleStripFoldsTheLeftColumn)
{
    for (bool console : {false, true}) {
        login("1111111111111111", console);
        FormCIDMain& w = open();
        w.resize(1200, 800);
        QApplication::processEvents();
        QWidget* slider = w.slider();
        const int h = w.centralWidget()->height();
        // The strip's height shows in the detail area's top, 16 pixels below it.
        auto stripHeight = [&w] { return w.detailArea()->y() - 16; };
        EXPECT_EQ(stripHeight(), int(std::lround(h * 150.0 / w.screen()->geometry().height())));
        EXPECT_EQ(w.callsStrip()->y(), 1);
        EXPECT_EQ(w.callsStrip()->height(), stripHeight() - 1);
        EXPECT_EQ(slider->geometry(), QRect(252, 0, w.centralWidget()->width() - 252, h));
        EXPECT_EQ(w.leftColumn()->geometry().topLeft(), QPoint(2, console ? 4 : 94));

        // A drag beyond the toggle strip moves the strip's lower edge, within a tenth and two
        // fifths of the container.
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(100, stripHeight() + 8));
        EXPECT_EQ(slider->cursor().shape(), Qt::SizeVerCursor);
        QTest::mouseMove(slider, QPoint(100, h * 3 / 10));
        EXPECT_EQ(stripHeight(), h * 3 / 10);
        EXPECT_EQ(w.callsStrip()->height(), h * 3 / 10 - 1);
        QTest::mouseMove(slider, QPoint(100, -30));
        EXPECT_EQ(stripHeight(), int(std::lround(h * 0.1)));
        QTest::mouseMove(slider, QPoint(100, h + 50));
        EXPECT_EQ(stripHeight(), int(std::lround(h * 0.4)));
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(100, h + 50));
        EXPECT_TRUE(w.leftColumn()->isVisible());

        // The toggle strip keeps the default cursor and folds the column: the right side moves
        // left, and the health panel stands as a column.
        hover(slider, QPoint(10, 300));
        EXPECT_NE(slider->cursor().shape(), Qt::SizeVerCursor);
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(10, 300));
        EXPECT_FALSE(w.leftColumn()->isVisible());
        EXPECT_EQ(slider->x(), 72);
        EXPECT_EQ(w.callsStrip()->x(), 86);
        EXPECT_EQ(w.detailArea()->x(), 86);
        EXPECT_EQ(w.healthPanel()->schemaRect().width(), 70);
        EXPECT_EQ(stripHeight(), int(std::lround(h * 0.4)));
        // A click on the container's left edge unfolds it.
        QTest::mouseClick(w.centralWidget(), Qt::LeftButton, {}, QPoint(20, 600));
        EXPECT_TRUE(w.leftColumn()->isVisible());
        EXPECT_EQ(slider->x(), 252);
        EXPECT_EQ(w.callsStrip()->x(), 266);
        EXPECT_EQ(w.healthPanel()->schemaRect().width(), 250);
        // So does the toggle strip again, after a fold.
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(5, 300));
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(5, 300));
        EXPECT_TRUE(w.leftColumn()->isVisible());
        window.reset();
    }
}

TEST_P(MainWindowDb, TheCallHistoryPopUpOpensFromTheHeaderAndItsPeriodsListTheirCalls)
{
    storeCall(db(), 1, kWindowDay, 10, QStringLiteral("2125550001")); // the last hour at 10:30
    storeCall(db(), 2, kWindowDay, 7, QStringLiteral("2125550002"));  // the last four hours
    storeCall(db(), 3, kWindowDay, 3, QStringLiteral("2125550003"));  // today
    storeCall(db(), 4, kWindowDay.addDays(-1), 20, QStringLiteral("2125550004")); // two days
    storeCall(db(), 5, kWindowDay.addDays(-3), 20, QStringLiteral("2125550005"));
    login("1111111111111111");
    FormCIDMain& w = open();
    w.resize(1200, 800);
    QApplication::processEvents();
    QApplication::setActiveWindow(&w);
    CallHistoryPopup* popup = w.callHistory();
    QTableWidget* grid = w.callsStrip()->grid();
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_FALSE(popup->isVisible());

    // The header's link opens it over the call list, its inner box focused, today's button marked.
    QLabel* header = w.callsStrip()->headerLabel();
    QTest::mouseClick(header, Qt::LeftButton, {}, header->rect().center());
    ASSERT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->geometry(), QRect(w.callsStrip()->x() + 7, 23, 260, 190));
    EXPECT_TRUE(popup->inner()->hasFocus());
    QStringList headers;
    for (QLabel* l : popup->findChildren<QLabel*>())
        headers << l->text();
    EXPECT_EQ(headers, (QStringList{QStringLiteral("Bu gün"), QStringLiteral("Önceki günler"),
                                    QStringLiteral("Tarih aralığı")}));
    const QStringList captions{QStringLiteral("     Son 1 saat"), QStringLiteral("     Son 4 saat"),
                               QStringLiteral("     Bugün (Tüm gün)"), QStringLiteral("      Son 2 gün")};
    auto marked = [&w] {
        int at = -1;
        for (int i = 0; i < 4; ++i) {
            QPushButton* b = w.subMenuButton(Calls, i);
            const bool current = b->styleSheet().contains(QLatin1String("#8080FF"));
            EXPECT_EQ(current, !b->styleSheet().contains(QLatin1String("#404040"))) << i;
            if (current)
                at = i;
        }
        return at;
    };
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(w.subMenuButton(Calls, i), nullptr);
        EXPECT_EQ(w.subMenuButton(Calls, i)->text(), captions[i]);
        EXPECT_TRUE(popup->isAncestorOf(w.subMenuButton(Calls, i)));
    }
    EXPECT_EQ(marked(), 2);

    // Each button marks itself, closes the pop-up and lists its period.
    struct Case {
        int button;
        int rows;
    };
    for (const Case& c : {Case{0, 1}, Case{1, 2}, Case{3, 4}, Case{2, 3}}) {
        if (!popup->isVisible())
            w.OpenCloseCallHistory();
        w.subMenuButton(Calls, c.button)->click();
        EXPECT_FALSE(popup->isVisible()) << c.button;
        EXPECT_EQ(grid->rowCount(), c.rows) << c.button;
        EXPECT_EQ(marked(), c.button);
    }
    // A new call lists today again: the pop-up opens with today marked.
    w.subMenuButton(Calls, 0)->click();
    w.callsStrip()->Refresh_Calls_List();
    w.OpenCloseCallHistory();
    EXPECT_EQ(marked(), 2);
    // The link closes it again.
    QTest::mouseClick(header, Qt::LeftButton, {}, header->rect().center());
    EXPECT_FALSE(popup->isVisible());

    // Losing the focus closes it while the cursor is away from it and the header over it.
    struct Away {
        QPoint cursor; // in the pop-up's pixels
        bool closes;
    };
    for (const Away& a : {Away{{130, 100}, false}, Away{{130, -30}, false}, Away{{130, 300}, true},
                          Away{{-200, 100}, true}}) {
        w.OpenCloseCallHistory();
        ASSERT_TRUE(popup->inner()->hasFocus());
        QCursor::setPos(popup->mapToGlobal(a.cursor));
        grid->setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(popup->isVisible(), !a.closes) << a.cursor.x() << "," << a.cursor.y();
        if (popup->isVisible())
            w.OpenCloseCallHistory();
    }
}

// A click on a call without a single customer opens the unknown-number window; on the order
// cell of a customer's call without an order, the call's pop-up.
TEST_P(MainWindowDb, AClickOnACallOpensItsWindow)
{
    db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name, "
                                "CST_Distinc_Address, CST_Total_Debit, CST_Total_Credit) VALUES "
                                "(7, 'M.0007', 'Ayşe Öztürk', 'Çiçek Sk. 3', 40, 15), "
                                "(8, 'M.0008', 'Ali', 'A', 0, 0), (9, 'M.0009', 'Veli', 'V', 0, 0)"));
    db().execute(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number) "
                                "VALUES (7, 0, '2125557777'), (8, 0, '2125558888'), (9, 0, '2125558888')"));
    db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Customer, ORH_Status, ORH_Action_Date) "
                                "VALUES (31, 7, 2, ?)"),
                 {db().dialect().bindDate(kWindowDay)});
    storeCall(db(), 1, kWindowDay, 9, QStringLiteral("2125557777"), 7);
    storeCall(db(), 2, kWindowDay, 9, QStringLiteral("2125558888")); // two customers' number
    storeCall(db(), 3, kWindowDay, 9, QStringLiteral("2125550000")); // nobody's
    login("1111111111111111");
    FormCIDMain& w = open();
    w.resize(1200, 900);
    QApplication::processEvents();
    QTableWidget* grid = w.callsStrip()->grid();
    ASSERT_EQ(grid->rowCount(), 3);
    auto clickCell = [grid](int row, int column) {
        grid->scrollToItem(grid->item(row, column));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualItemRect(grid->item(row, column)).center());
    };
    auto shown = [] {
        QList<QWidget*> out;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->isVisible() && (qobject_cast<FormDefineNumber*>(t) || qobject_cast<FormNewCall*>(t)))
                out << t;
        return out;
    };

    struct Case {
        int row;
        int column;
        const char* heading; // the unknown-number window's, or none for the call's pop-up
    };
    const Case cases[] = {
        {0, UCCalls::ColName, "Tanımsız Telefon Numarası :"},    // call 3
        {1, UCCalls::ColAddress, "Mükerrer Telefon Numarası :"}, // call 2
        {2, UCCalls::ColOrder, nullptr},                          // call 1
    };
    for (const Case& c : cases) {
        clickCell(c.row, c.column);
        const QList<QWidget*> opened = shown();
        ASSERT_EQ(opened.size(), 1) << c.row;
        if (c.heading) {
            auto* define = qobject_cast<FormDefineNumber*>(opened[0]);
            ASSERT_NE(define, nullptr) << c.row;
            EXPECT_EQ(define->headingLabel()->text(), QString::fromUtf8(c.heading));
        } else {
            auto* popup = qobject_cast<FormNewCall*>(opened[0]);
            ASSERT_NE(popup, nullptr);
            EXPECT_EQ(popup->logic().Call, 1);
            EXPECT_EQ(popup->logic().Customer, 7);
            EXPECT_EQ(popup->logic().Order, 31); // the open order of today
        }
        delete opened[0];
    }
    // Each click has marked its call as seen.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM CALLS WHERE CAL_New_Added <> 0")).toInt(), 0);
}

ORDOLIN_ENGINE_TESTS(MainWindowDb);

// At 1366×768 (and in the smaller room a maximised window leaves on such a screen) the services
// page of the preferences is taller than the room the window gives it: it scrolls, so that the
// platform's mapping button can be brought wholly into view.
TEST_P(MainWindowDb, TheServicesPreferencesScrollToTheMappingButton)
{
    login("1111111111111111", true);
    FormCIDMain& w = open();
    ASSERT_TRUE(w.Select_Panel(MainWindowLogic::Settings));
    w.settingsPanel()->Switch_Menu(SettingsHost::Preferences);
    UCPreferences* p = w.settingsPanel()->preferences();
    p->showPage(12);
    QPushButton* mapping = p->mappingButton();
    ASSERT_TRUE(mapping->isVisible());
    QScrollArea* scroll = nullptr;
    for (QWidget* up = mapping->parentWidget(); up && !scroll; up = up->parentWidget())
        scroll = qobject_cast<QScrollArea*>(up);
    ASSERT_NE(scroll, nullptr);
    for (int height : {768, 700}) {
        w.resize(1366, height);
        QApplication::processEvents();
        EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0) << height;
        scroll->ensureWidgetVisible(mapping);
        QApplication::processEvents();
        // What of the button shows: its rectangle cut by every widget it lies in.
        QRect shown(mapping->mapTo(&w, QPoint(0, 0)), mapping->size());
        for (QWidget* up = mapping->parentWidget(); up; up = up->parentWidget())
            shown &= QRect(up->mapTo(&w, QPoint(0, 0)), up->size());
        EXPECT_EQ(shown.size(), mapping->size()) << height;
    }
}
