/*
 * Runs the program's main window: a calls strip, a left column of panel headers with sub-menus, a
 * stack of detail pages, a health panel and a dashboard pane. The constructor builds the parts in
 * a fixed order, and the first show event fills the lists and starts the timer. User clicks, call
 * events and routed messages mostly end in Select_Panel, where the panel being left can refuse, or
 * in one of the m_lists callbacks. Those callbacks may be unset and are tested before use. Closing
 * the window also shuts down the other windows and the database connection.
 */
#include "FormCIDMain.h"

#include "CallHistoryPopup.h"
#include "FormProduction.h"
#include "FormSplash.h"
#include "MainCallServices.h"
#include "MainLeftColumn.h"
#include "MainMenus.h"
#include "MainSubMenus.h"
#include "MainWindowSlider.h"
#include "NewerBuildCheck.h"
#include "ModuleGeneral.h"
#include "ModuleWinProc.h"
#include "ModuleWindows.h"
#include "ModuleWindowsUi.h"
#include "PravikContext.h"
#include "ReportTree.h"
#include "ServicesHost.h"
#include "UCCalls.h"
#include "UCCaseList.h"
#include "UCCustomerList.h"
#include "UCDateRange.h"
#include "UCMassDispatchs.h"
#include "UCOrderList.h"
#include "UCReports.h"
#include "UCRouter.h"
#include "UCSettings.h"
#include "UCStockEdit.h"
#include "UCStockList.h"
#include "UCSystemHealth.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace MainWindowLogic;

namespace {

// The hourglass while a sub-menu's command opens its page.
class Wait_Cursor
{
public:
    // Qt keeps override cursors on a stack, so each set needs exactly one restore. The destructor
    // gives it on an early exit as well.
    Wait_Cursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Wait_Cursor() { QApplication::restoreOverrideCursor(); }
    // A copy would restore the cursor twice for one set.
    Wait_Cursor(const Wait_Cursor&) = delete;
    Wait_Cursor& operator=(const Wait_Cursor&) = delete;
};

} // namespace

// With an empty Services struct the functions below fall back to their real counterparts, such as
// the system clock and message boxes.
FormCIDMain::FormCIDMain(PravikContext& ctx, QWidget* parent) : FormCIDMain(ctx, Services{}, parent) {}

// The order of creation is the order on screen: the router page under the container, in the
// container the calls strip, the slider behind it, the health panel, then the dashboard pane.
FormCIDMain::FormCIDMain(PravikContext& ctx, Services services, QWidget* parent)
    : QMainWindow(parent), m_ctx(ctx), m_services(std::move(services))
{
    setWindowTitle(ctx.Product_Title + QStringLiteral(" " ORDOLIN_TITLE_VERSION));
    // Only a router made here has a page to show. With a supplied router m_routerPage stays null,
    // and the code that opens service pages tests for that.
    m_routerPage = m_services.Router ? nullptr : makeRouter();
    m_router = m_services.Router ? m_services.Router : m_routerPage;
    m_routing = std::make_unique<Main_Routing>(*m_router);
    // The callback is looked up when an order changes and not now, because m_lists is still to be
    // filled when this handler is set.
    m_router->Set_Order_Changed_Handler([this](long order) {
        if (m_lists.Update_Single_Order)
            m_lists.Update_Single_Order(order);
    });
    // The same inputs decide the enabled panels, the menu bar and the sub-menus, so the three
    // agree with each other.
    m_inputs = Inputs_Of(ctx);
    m_enabled = Enabled_Panels(m_inputs);

    // Must come before the strip and the health panel, since it makes both of them.
    m_callServices = std::make_unique<MainCallServices>(ctx, windowHooks(), m_lists, [this] {
        raise();
        activateWindow();
    });
    m_container = new QWidget(this);
    setCentralWidget(m_container);
    m_calls = m_callServices->Make_Strip(m_container);
    wireCallsStrip();
    // Behind everything else in the container: what shows of it is the gaps around the strip.
    const QScreen* screen = this->screen();
    // The slider needs a screen height at once; 768 stands in when the window has no screen.
    m_slider = new MainWindowSlider(screen ? screen->geometry().height() : 768, m_container);
    m_slider->lower();
    connect(m_slider, &MainWindowSlider::Layout_Needed, this, &FormCIDMain::layoutWindow);
    m_health = m_callServices->Make_Health_Panel(m_container);
    m_monitor = new MonitorPane(ctx, m_container);

    // The hooks look up the pages and menus when they are called, so the switch can be made before
    // those exist.
    m_switch = std::make_unique<Panel_Switch>(switchHooks());
    m_switch->Set_Current(Start_Panel(m_enabled));
    // The timer: the deferred start once, then the health panel every second.
    m_qtimer = new QTimer(this);
    connect(m_qtimer, &QTimer::timeout, this, [this] { Timer_Tick(); });
    // Main_Timer decides what a tick does, and the QTimer above only delivers the ticks. The
    // QTimer is not started here but by the Set_Interval hook.
    m_timer = std::make_unique<Main_Timer>(ctx.Is_Console_Mode, ctx.Module_Rights[8], timerHooks());

    buildMenus();
    buildPanels();
    // Without the services panel the router runs without a page to show: left a child of the
    // window, it drew a sliver of itself under the menu bar.
    if (m_routerPage && m_routerPage->parentWidget() == this)
        m_routerPage->hide();
    // Needs m_subMenus from buildPanels. It also completes the set of parts layoutWindow waits
    // for.
    buildCallHistory();
    m_calls->setVisible(ctx.Module_Rights[0]);
    // The column and the detail area stay hidden until firstActivation shows them.
    m_left->widget()->setVisible(false);
    m_detail->setVisible(false);
    resize(1024, 700);
}

FormCIDMain::~FormCIDMain()
{
    // No tick may arrive while the parts it works on are being taken down.
    m_qtimer->stop();
    ModuleWinProc::Unhook_Main_Window(this);
    // The call windows, the calls strip and the health panel hold the intake and the books:
    // they go before them.
    m_callServices->Close_Windows();
    // Deleted by hand because the window's unique_ptr members die right after this body, while Qt
    // would delete child widgets later, in the base class. Left to Qt, the panels would outlive
    // m_callServices.
    delete m_container;
}

// Used twice, for the call services and for the panels, so that both navigate and log through the
// same window methods.
MainWindowHooks FormCIDMain::windowHooks()
{
    MainWindowHooks hooks;
    hooks.Now = [this] { return now(); };
    hooks.Message_Routing = [this](int code, long record, int oldStatus, int newStatus) {
        Message_Routing(code, record, oldStatus, newStatus);
    };
    hooks.Locate_Order = [this](long order) { LocateOrder(order); };
    hooks.Edit_Customer = [this](long customer) { Edit_Customer_In_List(customer); };
    // The lambda below captures the context and not the window. The reference refers to the
    // context object itself, so it stays valid after this function returns.
    PravikContext& ctx = m_ctx;
    hooks.Write_Log = [&ctx](const QString& place, long number, const QString& text) {
        ModuleGeneral::Write_Log(ctx, place, number, text);
    };
    return hooks;
}

// The strip's events that the window answers; the intake answers its own.
void FormCIDMain::wireCallsStrip()
{
    // These signals carry qint64 while the navigation methods take long, hence the lambdas with
    // casts.
    connect(m_calls, &UCCalls::CustomerClicked, this, [this](qint64 c) { Edit_Customer_In_List(long(c)); });
    connect(m_calls, &UCCalls::OrderClicked, this, [this](qint64 o) { LocateOrder(long(o)); });
    connect(m_calls, &UCCalls::NewCallsArrived, this, &FormCIDMain::New_Calls_Arrived);
    connect(m_calls, &UCCalls::OpenCloseCallHistory, this, &FormCIDMain::OpenCloseCallHistory);
}

// The panel switch asks the list being left.
Panel_Switch::Hooks FormCIDMain::switchHooks()
{
    Panel_Switch::Hooks hooks;
    // Cash asks its page directly, Orders and Customers ask through m_lists, and the other panels
    // report nothing pending. A missing page or callback counts as nothing pending too.
    hooks.Query_Save = [this](int panel) {
        if (panel == Cash)
            return caseList() ? caseList()->QuerySaveChanges() : kNothingPending;
        const auto& q = panel == Orders ? m_lists.Query_Save
                        : panel == Customers ? m_lists.Query_Save_Customers
                                             : std::function<int()>{};
        return q ? q() : kNothingPending;
    };
    // A change can be noted in the window's own flag or in the settings page, and either one is
    // enough to raise the restart question.
    hooks.Settings_Changed = [this] {
        return m_settingsChanged || (settingsPanel() && settingsPanel()->ParametersChanged());
    };
    // Both places are reset together. If one were left set, Settings_Changed would go on returning
    // true.
    hooks.Clear_Settings_Changed = [this] {
        m_settingsChanged = false;
        if (settingsPanel())
            settingsPanel()->setParametersChanged(false);
    };
    hooks.Ask_Restart = [this] { return ask(Restart_Question_Title(), Restart_Question_Text()); };
    hooks.Restart = [this] { m_menus->Restart(); };
    return hooks;
}

Main_Timer::Hooks FormCIDMain::timerHooks()
{
    Main_Timer::Hooks hooks;
    // Sets the interval in any case but starts the QTimer only when Run_Timer is on. Without it,
    // ticks come from direct calls of Timer_Tick.
    hooks.Set_Interval = [this](int ms) {
        m_qtimer->setInterval(ms);
        if (m_services.Run_Timer && !m_qtimer->isActive())
            m_qtimer->start();
    };
    hooks.Show_Health_Panel = [this](bool show) { m_health->setVisible(show); };
    hooks.Open_Client_Port = [this] {
        const QString host = m_ctx.Caches.Host_IP_Address;
        const qint32 port = m_ctx.Caches.Host_Port_Number;
        if (m_services.Open_Client_Port) {
            m_services.Open_Client_Port(host, port);
        } else {
            // Done before the port opens, so that the call services are ready when the first calls
            // come in.
            m_callServices->Keep_Waiting_Calls();
            m_calls->OpenClientPort(host, port);
        }
    };
    hooks.Start_Routers = [this] { m_router->Start(); };
    // The splash window is found by its type among the top-level widgets, since the main window
    // holds no pointer to it.
    hooks.Close_Splash = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* splash = qobject_cast<FormSplash*>(w))
                splash->close();
        // Lets the close take effect on screen before the start goes on.
        QCoreApplication::processEvents();
    };
    // Gathers the state of the caller-ID link, the device and the routers at the moment of the
    // tick; the health panel gets values and does not ask for them itself.
    hooks.Display_Health_Status = [this] {
        m_health->Display_Health_Status({m_calls->link().isConnected(), m_calls->link().isDevicePlugged()},
                                        m_router->IsZestroConnected(), m_router->Mail_Router_State(),
                                        m_router->Web_Router_Slowness());
    };
    hooks.Check_Transactions = [this] { return m_health->Check_Transactions(); };
    hooks.Tick_Counter = [this] { m_health->Tick_Counter(); };
    return hooks;
}

// The window's one clock. Dates for periods and lists come from here, so a replaced Now moves them
// all together.
QDateTime FormCIDMain::now() const
{
    return m_services.Now ? m_services.Now() : QDateTime::currentDateTime();
}

// True only for Yes; closing the box in another way counts as No. A supplied Ask replaces the box
// entirely.
bool FormCIDMain::ask(const QString& title, const QString& text)
{
    if (m_services.Ask)
        return m_services.Ask(title, text);
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, this);
    // A call window open top-most ("Yeni Arama") would hide the question behind it.
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    return box.exec() == QMessageBox::Yes;
}

void FormCIDMain::inform(const QString& title, const QString& text)
{
    if (m_services.Inform) {
        m_services.Inform(title, text);
        return;
    }
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, this);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.exec();
}

// ---- Menus ----

// The menus and their commands.
void FormCIDMain::buildMenus()
{
    // The menus get the window's clock and messages, and the replaceable parts of m_services where
    // those are set.
    MainMenus::Hooks hooks;
    hooks.Now = [this] { return now(); };
    hooks.Inform = [this](const QString& title, const QString& text) { inform(title, text); };
    hooks.Programs = m_services.Programs;
    hooks.Categories_File = m_services.Categories_File;
    hooks.Open_Document = m_services.Open_Document;
    hooks.Desktop = m_services.Desktop;
    // A finished backup makes the reminder out of date, so it leaves the health panel at once.
    hooks.Backup_Completed = [this] { m_health->Clear_System_Message(SystemHealthLogic::Backup_Reminder); };
    m_menus = std::make_unique<MainMenus>(m_ctx, std::move(hooks), this);
    m_menus->Build(menuBar(), m_inputs);
}

QAction* FormCIDMain::menuEntry(Menu_Entry entry) const
{
    return m_menus->menuEntry(entry);
}

QAction* FormCIDMain::action(const QString& caption) const
{
    return m_menus->action(caption);
}

// These forward to the menus. The customers sub-menu uses Open_Send_Message and Open_Scheduler as
// well, so both ways run the same command.
void FormCIDMain::Open_Scheduler() { m_menus->Open_Scheduler(); }
void FormCIDMain::Open_Send_Message() { m_menus->Open_Send_Message(); }
void FormCIDMain::Open_Backup() { m_menus->Open_Backup(); }
void FormCIDMain::Start_Updater() { m_menus->Start_Updater(); }
void FormCIDMain::Export_Categories() { m_menus->Export_Categories(); }
void FormCIDMain::Open_Sketch() { m_menus->Open_Sketch(); }
void FormCIDMain::Open_Designer() { m_menus->Open_Designer(); }
void FormCIDMain::Show_About() { m_menus->Show_About(); }

// ---- Panels ----

// The services host; its routers' notices go to the health panel.
UCRouter* FormCIDMain::makeRouter()
{
    ServicesHost::Environment env;
    env.Now = [this] { return now(); };
    // The router is made first in the constructor, so a notice can come before there is a health
    // panel; it is then dropped.
    env.Notice = [this](quint8 type, quint8 id, const QString& caption, const QString& text) {
        if (m_health)
            m_health->Show_System_Message(type, id, caption, text);
    };
    return ServicesHost::Make(m_ctx, std::move(env), this);
}

// The left column's headers and sub-menus, and the pages of the detail area from the panels'
// table.
void FormCIDMain::buildPanels()
{
    MainPanels::Hooks hooks;
    hooks.Main = windowHooks();
    hooks.Customer_Record_Changed = [this](long customer) { Customer_Record_Changed(customer); };
    // Asked for on each use, because the sub-menus that own the range are made only after the
    // panels object.
    hooks.Cash_Range = [this]() -> const UCDateRange* { return m_subMenus->range(Cash); };
    hooks.Run_Timer = m_services.Run_Timer;
    hooks.Ask = m_services.Ask;
    hooks.Inform = m_services.Inform;
    hooks.Service_Account = m_services.Service_Account;
    m_panels = std::make_unique<MainPanels>(m_ctx, std::move(hooks), *m_routing, m_router, m_routerPage, m_lists, this);
    m_subMenus = std::make_unique<MainSubMenus>(
        [this](int panel, const Sub_Menu_Button& button) { subMenuClicked(panel, button); },
        [this](int panel, UCDateRange* range) { rangeMade(panel, range); });
    m_left = std::make_unique<MainLeftColumn>(m_container, [this](int panel) { Select_Panel(panel); });
    m_detail = new QStackedWidget(m_container);
    // Header, page and stack position share the panel number. Select_Panel relies on this when it
    // passes the number to setCurrentIndex, so no page may be skipped or added in between.
    for (int i = 0; i < kPanels; ++i) {
        m_left->Add_Panel(i);
        // The enabled flag is passed on and a page is added in either case, which keeps the
        // numbering whole.
        QWidget* page = m_panels->Make(i, m_enabled[size_t(i)]);
        m_pages[size_t(i)] = page;
        m_detail->addWidget(page);
    }

    // Orders: the list types above the periods, handed to the order list.
    QVBoxLayout* ordersLayout = m_left->layout(Orders);
    auto* tabs = new QHBoxLayout;
    for (int tab = 0; tab < 2; ++tab) {
        auto* b = new QPushButton(tab == 0 ? QStringLiteral("Sipariş Listesi") : QStringLiteral("Teslimat Planı"));
        b->setObjectName(QStringLiteral("listType%1").arg(tab));
        b->setFlat(true);
        // The two list types share the same six period buttons. A click changes their captions and
        // group headers to those of the chosen type and then tells the order list.
        connect(b, &QPushButton::clicked, this, [tab, this] {
            for (int p = 0; p < 6; ++p) {
                m_subMenus->button(Orders, p)->setText(Period_Caption(tab, p));
                if (QLabel* header = m_subMenus->group(Orders, p))
                    header->setText(Period_Group_Caption(tab, p));
            }
            if (m_lists.Select_List_Type)
                m_lists.Select_List_Type(tab);
        });
        tabs->addWidget(b);
    }
    ordersLayout->addLayout(tabs);
    // Built after the list-type buttons are in the Orders layout, so that the periods stand below
    // them. The buttons' click handlers look the periods up later, when these exist.
    for (int panel = Orders; panel < kPanels; ++panel)
        m_subMenus->Build(panel, Sub_Menu(panel, m_inputs), m_left->layout(panel));

    // Reports: the catalogue tree opens the report centre.
    m_reportTree = new ReportTree;
    m_left->layout(Reports)->addWidget(m_reportTree);
    // The report page is brought to the front before the selection window is set for the chosen
    // report.
    connect(m_reportTree, &ReportTree::Report_Selected, this, [this](int code, const QString& title) {
        m_detail->setCurrentWidget(m_pages[Reports]);
        if (reports())
            reports()->Set_Selection_Window(code, title);
    });
}

// The date ranges list their panel's period as the user sets it.
void FormCIDMain::rangeMade(int panel, UCDateRange* range)
{
    if (panel == Stock)
        connect(range, &UCDateRange::DateChanged, this, [this](const QDate& min, const QDate& max) {
            // The marker leaves the periods for the range.
            m_subMenus->Unmark(Stock);
            // -1 means that the list follows the range and not a period button. Select_Panel reads
            // it to decide how to renew the list.
            m_stockPeriod = -1;
            if (stockList())
                stockList()->Prepare_Stock_List(StockListLogic::kDateRange, min, max);
        });
    else if (panel == MassDispatch)
        connect(range, &UCDateRange::DateChanged, this, [this](const QDate& min, const QDate& max) {
            m_subMenus->Unmark(MassDispatch);
            if (massDispatchs())
                massDispatchs()->Prepare_Dispatchs_List(min, max);
        });
    else if (panel == Cash) {
        // The cash book opens on today of the window's clock.
        range->Set_Min(now().date());
        // Both dates are set before the signal is connected, so that this first setting does not
        // load the case list.
        range->Set_Max(now().date());
        connect(range, &UCDateRange::DateChanged, this, [this](const QDate& min, const QDate& max) {
            if (caseList())
                caseList()->Load_Case_List(CaseListLogic::kListRange, 0, min, max, QStringLiteral("X"));
        });
    }
}

QPushButton* FormCIDMain::subMenuButton(int panel, int index) const
{
    return m_subMenus->button(panel, index);
}

UCDateRange* FormCIDMain::periodRange(int panel) const
{
    return m_subMenus->range(panel);
}

// A button carries two numbers: index is its place in the sub-menu, used for the marker, and
// target is the value handed to the page that does the work.
void FormCIDMain::subMenuClicked(int panel, const Sub_Menu_Button& button)
{
    switch (panel) {
    case Orders:
        m_subMenus->Mark(panel, button.index);
        if (m_lists.Select_Period)
            m_lists.Select_Period(button.target);
        break;
    case Stock: isbSelStock_Click(button.index); break;
    case Cash: Cash_Period_Click(button.index); break;
    case MassDispatch: Dispatch_Period_Click(button.index); break;
    // These entries are commands and not a selection, so the marker is not moved. The braces limit
    // the wait cursor to this case.
    case Customers: {
        Wait_Cursor wait;
        if (button.index <= 2 && customerList())
            customerList()->Special_List(button.target);
        else if (button.index == 4 && customerList())
            customerList()->DumpBillInfo();
        else if (button.index == 5)
            Open_Send_Message();
        else if (button.index == 6)
            Open_Scheduler();
        break;
    }
    case Calls:
        // The pop-up closes on its choice, and the call list lists that period.
        m_subMenus->Mark(panel, button.index);
        m_history->hide();
        // Without a period for the chosen entry, the call list stays as it is.
        if (const auto period = CallList::History_Period(button.target, now().date()))
            m_calls->Build_CallList(period->listType, period->from, period->to);
        break;
    // The full name is needed because Services alone means this class's struct of replaceable
    // parts.
    case MainWindowLogic::Services: {
        m_subMenus->Mark(panel, button.index);
        Wait_Cursor wait;
        if (m_routerPage)
            m_routerPage->OpenService(button.target);
        break;
    }
    case Settings: {
        m_subMenus->Mark(panel, button.index);
        Wait_Cursor wait;
        if (settingsPanel())
            settingsPanel()->Switch_Menu(button.target);
        break;
    }
    // The remaining panels have no action of their own here, so just the marker moves.
    default:
        m_subMenus->Mark(panel, button.index);
        break;
    }
}

// The window is deleted when it closes, so a caller should ask again and not keep the pointer.
FormProduction* FormCIDMain::production() const
{
    return m_production;
}

// Puts the period's dates into the range fields and lists the stock for them. The locate value is
// the key of the fiche to find again after the reload; 0 means none.
void FormCIDMain::listStockPeriod(int index, long locate)
{
    UCDateRange* range = m_subMenus->range(Stock);
    const DateRangeLogic::Range r = Period_Range(index, now().date());
    range->Set_Min(r.min);
    range->Set_Max(r.max);
    // Set after the range: setting it may report a change, which leaves the periods.
    m_stockPeriod = index;
    // Reads the dates back from the range fields, so that the list covers what the user sees
    // there.
    if (stockList())
        stockList()->Prepare_Stock_List(StockListLogic::kDateRange, range->Min(), range->Max(), locate);
}

void FormCIDMain::isbSelStock_Click(int index)
{
    if (index < 0 || index >= 7)
        return;
    m_subMenus->Mark(Stock, index);
    // Buttons 0 to 3 are periods, 4 and 5 start an invoice, and 6 opens the production window.
    if (index <= 3) {
        listStockPeriod(index, 0);
    } else if (index <= 5) {
        // Button 4 becomes DumpInvoice(0) and button 5 becomes DumpInvoice(1).
        if (stockList())
            stockList()->DumpInvoice(index - 4);
    } else {
        // One production window, shown without waiting and in front: the main window taking the
        // focus back hid it behind itself.
        if (!m_production) {
            // The second argument is a callback that goes back to the first stock period and lists
            // it anew.
            m_production = new FormProduction(FormProduction::Environment_Of(m_ctx, [this] { return now().date(); }),
                                              [this] { isbSelStock_Click(0); }, this);
            // Closing the window frees it, and a later click then makes a new one with fresh data.
            m_production->setAttribute(Qt::WA_DeleteOnClose);
            ModuleWindows::Centre_On(m_production, this);
        }
        // Runs for a new and for an already open window, so a second click brings the open one to
        // the front.
        m_production->show();
        m_production->raise();
        m_production->activateWindow();
    }
}

void FormCIDMain::Dispatch_Period_Click(int index)
{
    if (index < 0 || index > 3)
        return;
    m_subMenus->Mark(MassDispatch, index);
    const DateRangeLogic::Range r = Period_Range(index, now().date());
    if (UCDateRange* range = m_subMenus->range(MassDispatch)) {
        // Each setter could report a change, and the handler would then remove the marker just set
        // and list with one new and one old date. Blocked, the list is made once, below, with both
        // dates.
        const QSignalBlocker block(range);
        range->Set_Min(r.min);
        range->Set_Max(r.max);
    }
    if (massDispatchs()) {
        Wait_Cursor wait;
        massDispatchs()->Prepare_Dispatchs_List(r.min, r.max);
    }
}

// The click selects the period, shows its dates in the range and loads the case list for them,
// with the same arguments as the handler in rangeMade.
void FormCIDMain::Cash_Period_Click(int index)
{
    if (index < 0 || index > 3)
        return;
    m_subMenus->Mark(Cash, index);
    UCDateRange* range = m_subMenus->range(Cash);
    const DateRangeLogic::Range r = Period_Range(index, now().date());
    range->Set_Min(r.min);
    range->Set_Max(r.max);
    if (caseList()) {
        Wait_Cursor wait;
        caseList()->Load_Case_List(CaseListLogic::kListRange, 0, r.min, r.max, QStringLiteral("X"));
    }
}

// Returns false when the number is out of range or the switch is refused; the page on show then
// stays. Callers that go on to work in the new panel must test the result.
bool FormCIDMain::Select_Panel(int panel)
{
    if (panel < 0 || panel >= kPanels)
        return false;
    // Asked before anything changes on screen, because the panel being left may hold unsaved
    // input.
    if (!m_switch->Switch_To(panel))
        return false;
    m_detail->setCurrentIndex(panel);
    if (panel == Orders && orderList())
        orderList()->SwitchToMe();
    if (panel == Stock && stockList()) {
        // Fiches written since the list was made (production, the dashboard, another
        // workstation) and a new day show when the panel opens; a fiche being edited stays.
        if (stockList()->editor()->logic().Edit_State() != 2) {
            const StockListLogic& list = stockList()->logic();
            const int current = list.Current();
            // The key is kept because row numbers can shift on a reload. If the row at current has
            // key 812, the renewed list is asked to find 812 again, wherever it now stands. With
            // no current row the value is 0.
            const long locate = current >= 0 ? list.Rows()[size_t(current)].Key : 0;
            // A period is worked out again from today's date, so "today" moves on after midnight.
            // A range set by the user keeps its dates.
            if (m_stockPeriod >= 0)
                listStockPeriod(m_stockPeriod, locate);
            else if (UCDateRange* range = m_subMenus->range(Stock))
                stockList()->Prepare_Stock_List(StockListLogic::kDateRange, range->Min(), range->Max(), locate);
        }
        stockList()->SwitchToMe();
    }
    // The cash page builds its controls at its first opening; the flag prevents a second build.
    if (panel == Cash && caseList() && !m_caseListBuilt) {
        m_caseListBuilt = true;
        caseList()->BuildControls();
    }
    // The column's layout depends on the current panel, so it is arranged again after each switch.
    layoutWindow();
    return true;
}

// The call-history pop-up: the calls panel's sub-menu, over the call list.
void FormCIDMain::buildCallHistory()
{
    m_history = new CallHistoryPopup(m_container);
    QVBoxLayout* layout = m_history->innerLayout();
    // The calls panel's buttons live in this pop-up and not in the left column, but the same
    // sub-menu object marks them.
    m_subMenus->Build(Calls, Call_History_Menu(), layout);
    // The range header stands last, over nothing of its own.
    layout->insertSpacing(layout->count() - 1, 6);
    // Inserting before the last item keeps that item last. With 5 items the spacing goes in at 4,
    // the count becomes 6, and this header goes in at 5, right after the spacing.
    layout->insertWidget(layout->count() - 1, MainSubMenus::Group(QStringLiteral("Tarih aralığı")));
}

void FormCIDMain::OpenCloseCallHistory()
{
    // Only when the pop-up is about to open: the marker is set to the button that matches the
    // period the strip now lists.
    if (!m_history->isVisible())
        m_subMenus->Mark(Calls, CallList::History_Button(m_calls->current(), now().date()));
    m_history->Toggle();
}

QWidget* FormCIDMain::detailArea() const
{
    return m_detail;
}

QWidget* FormCIDMain::leftColumn() const
{
    return m_left->widget();
}

QPushButton* FormCIDMain::panelHeader(int panel) const
{
    return m_left->header(panel);
}

QWidget* FormCIDMain::panelBody(int panel) const
{
    return m_left->body(panel);
}

void FormCIDMain::arrangeLeftMenu()
{
    // Outside console mode the column starts lower, at 94 in place of 4. In a container 600 high
    // that leaves 600 - 94 - 2 = 504 for it; the height never goes below 0.
    const int top = m_ctx.Is_Console_Mode ? 4 : 94;
    m_left->Arrange(top, std::max(0, m_container->height() - top - 2), m_enabled, currentPanel());
}

// Places all parts from one calculation, so that they fit together. It runs on a resize, a slider
// change and a panel switch.
void FormCIDMain::layoutWindow()
{
    // Resize events and slider signals can arrive while the constructor is still at work. The
    // pop-up is made after the other parts, so its presence means they are there.
    if (!m_container || !m_history)
        return;
    const Slider_State& slider = m_slider->state();
    const bool expanded = slider.Left_Expanded();
    // Collapsed, the health panel stands as a column beside the slider.
    if (expanded)
        m_health->setHorizental();
    else
        m_health->setVertical();
    // A minimised window has no useful size to lay out, so the last geometry is kept.
    if (isMinimized())
        return;
    const Window_Layout l = Layout_Window(m_container->size(), expanded, slider.Ratio(), m_ctx.Module_Rights[0]);
    m_slider->setGeometry(l.Slider);
    m_slider->setGripTop(l.Grip_Top);
    m_slider->update();
    // One pixel is left free at the bottom, between the strip and what lies under it.
    m_calls->setGeometry(l.Calls.adjusted(0, 0, 0, -1));
    m_health->setGeometry(l.Health);
    arrangeLeftMenu();
    m_detail->setGeometry(l.Detail);
    // Shown from the first activation on, and only while expanded.
    m_left->widget()->setVisible(m_activated && expanded);
    m_history->setGeometry(l.History);
    // The pop-up overlaps the call list and must be raised to be seen. The health panel is raised
    // after it and therefore lies above both.
    m_history->raise();
    m_health->raise();
    m_health->update();
    // Every layout closes the dashboard pane: opened over one size or panel, it would lie over
    // the left column and the lists of another.
    m_monitor->Close();
}

void FormCIDMain::picHandle_Click()
{
    m_monitor->Handle_Click();
}

void FormCIDMain::isbTrace_Click(int index)
{
    m_monitor->Trace_Click(index);
}

void FormCIDMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    layoutWindow();
}

void FormCIDMain::showEvent(QShowEvent* event)
{
    // A window can be shown more than once, for example after being hidden. The flag lets the
    // first activation run a single time.
    QMainWindow::showEvent(event);
    if (!m_activated)
        firstActivation();
}

void FormCIDMain::firstActivation()
{
    // Set first: the steps below let events run.
    m_activated = true;
    m_left->widget()->setVisible(true);
    m_detail->setVisible(true);
    // Read once, so that both ends of the call list's period are the same day even around
    // midnight.
    const QDate today = now().date();
    m_calls->Build_CallList(2, today, today);
    // The settings and stock pages get their controls first, because the steps below fill or mark
    // them.
    if (settingsPanel())
        settingsPanel()->BuildControls();
    if (stockList())
        stockList()->BuildControls();
    // The sub-menus start as if their first buttons were clicked.
    m_subMenus->Mark(Orders, 0);
    if (m_lists.Select_Period)
        m_lists.Select_Period(0);
    // Just the marker is set here; the cash page builds itself when it is first opened.
    m_subMenus->Mark(Cash, 0);
    // This and the next call mark the first button and also load the list, so no separate Mark is
    // needed for these two panels.
    Dispatch_Period_Click(0);
    isbSelStock_Click(0);
    m_subMenus->Mark(Settings, 0);
    m_monitor->Show();
    const int start = currentPanel();
    // Selecting the panel that is already current brings its page to the front and runs the first
    // full layout with the column visible.
    Select_Panel(start);
    // Started after the lists are filled, since the timer's deferred start opens the client port
    // and the routers, which can bring in events at once.
    m_timer->Start();
    ModuleWinProc::Hook_Main_Window(this);
    // Asked without waiting: the window is in use while the server answers, or never does.
    auto answer = [self = QPointer<FormCIDMain>(this)](bool offered) {
        // The answer may come after the window is gone. The QPointer is null then, and the answer
        // is dropped.
        if (self)
            self->updateAnswered(offered);
    };
    if (m_services.Newer_Build_Offered) {
        m_services.Newer_Build_Offered(answer);
        return;
    }
    NewerBuildCheck::Ask(m_ctx, this, answer);
}

void FormCIDMain::updateAnswered(bool offered)
{
    // The answer is already known, so it is wrapped in a function that returns it at once. Any
    // resulting message goes to the health panel.
    Check_For_Update(m_ctx.DB_Connection.get(), [offered] { return offered; },
                     [this](quint8 type, quint8 id, const QString& caption, const QString& text) {
                         m_health->Show_System_Message(type, id, caption, text);
                     },
                     now());
}

// The QTimer's handler and outside callers share this way in, so both run the same logic.
MainWindowLogic::Main_Timer::Tick_Result FormCIDMain::Timer_Tick()
{
    return m_timer->Tick();
}

// ---- Navigation and routing ----

void FormCIDMain::LocateOrder(long order)
{
    // If the panel being left refuses the switch, the user stays there and the order is not looked
    // up.
    if (!Select_Panel(Orders))
        return;
    // The order number is what selects the entry here; the two dates are equal and fixed, and do
    // not depend on the current period.
    if (m_lists.Prepare_Order_List)
        m_lists.Prepare_Order_List(201, QDate(1960, 1, 1), QDate(1960, 1, 1), order);
}

void FormCIDMain::Edit_Customer_In_List(long customer)
{
    // As in LocateOrder, a refused switch ends the request before the customer is opened.
    if (!Select_Panel(Customers))
        return;
    if (m_lists.Edit_Customer)
        m_lists.Edit_Customer(customer);
}

void FormCIDMain::Message_Routing(int code, long record, int oldStatus, int newStatus)
{
    // The general routing goes first, and the customers page is updated after it.
    m_routing->Message_Routing(code, record, oldStatus, newStatus);
    // A customer made or changed elsewhere (a call, a card, a save) joins the customers page at once.
    if (code == kRouteCustomerChanged && customerList())
        customerList()->Customer_Changed(record);
}

void FormCIDMain::Order_List_Event(MainWindowLogic::Order_List_Event event, long order, int newStatus, int oldStatus)
{
    // The event is first turned into a routed message, so order list events take the same path as
    // the other messages.
    m_routing->Route(Route_Order_Event(event, order, newStatus, oldStatus));
}

void FormCIDMain::Customer_Record_Changed(long customer)
{
    // Sent through the window's own Message_Routing, with both statuses 0, so that the customers
    // page is updated as well. The Customer_Edited callback follows once that is done.
    Message_Routing(kRouteCustomerChanged, customer, 0, 0);
    if (m_lists.Customer_Edited)
        m_lists.Customer_Edited(customer);
}

void FormCIDMain::New_Calls_Arrived()
{
    // While an order is being edited the list stays as it is, because changing the period under
    // the user would disturb the input.
    if (m_lists.On_Edit_Mode && m_lists.On_Edit_Mode())
        return;
    if (m_lists.Select_Period)
        m_lists.Select_Period(0);
}

// The order of the steps matters: windows, timer, hook, log entry and last the connection, so that
// nothing still running finds it closed.
void FormCIDMain::closeEvent(QCloseEvent* event)
{
    // Every other window goes first, then the connection of the run.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this)
            w->close();
    // Gives the closed windows a chance to finish while the connection is still open.
    QCoreApplication::processEvents();
    m_qtimer->stop();
    ModuleWinProc::Unhook_Main_Window(this);
    // Written before the connection closes, as the log entry is made through the same context.
    ModuleGeneral::Write_Log(m_ctx, QStringLiteral("DESTRUCT PROJECT()"), 0, QStringLiteral("PROGRAM TERMINATED BY USER"));
    if (m_ctx.DB_Connection)
        m_ctx.DB_Connection->close();
    event->accept();
}
