#include "FormCIDMain.h"

#include "CallOrderCreation.h"
#include "CallWindows.h"
#include "FormBackup.h"
#include "FormScheduler.h"
#include "FormSplash.h"
#include "ModuleAccounting.h"
#include "ModuleCallManuplate.h"
#include "ModuleGeneral.h"
#include "ModuleScheduler.h"
#include "ModuleWinProc.h"
#include "ModuleWindows.h"
#include "PravikContext.h"
#include "ReportTree.h"
#include "UCCalls.h"
#include "UCSystemHealth.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <cstdlib>

#ifndef ORDOLIN_REVISION
#define ORDOLIN_REVISION 0
#endif

using namespace MainWindowLogic;

namespace {

constexpr int kHeaderHeight = 25;
constexpr int kLeftWidth = 250;

const char* const kEntryCaptions[] = {
    "Çizelge (Periyodik Siparişler) Oluşturma",
    "Toplu SMS ve e-posta gönderimi",
    "Basılı Malzeme Tasarımı",
    "Salon Krokileri (Tavlo)",
    "Otomatik Program Güncelleme",
    "Yedekleme",
    "Excel tablosundan kişi / müşteri bilgisi aktar",
    "Logo (Go/Tiger/Unity) XML deseninden kişi / müşteri bilgisi aktar",
    "vCard deseninden kişi / müşteri bilgisi aktar",
    "Excel tablosundan ürün bilgisi aktar",
    "Sipariş kayıtlarını Logo'ya (Go/Tiger/Unity) aktar",
    "Categories.XML oluştur",
};

// Period captions of the orders panel, by list-type tab.
const char* const kPeriodCaptions[2][6] = {
    {"     Son 1 Saat", "     Son 4 Saat", "     Bugün (Tüm gün)", "     Son 2 Gün", "     Son 7 Gün", "     Son 30 Gün"},
    {"     Sonraki 1 Saat", "     Sonraki 4 Saat", "     Bugün (Tüm gün)", "     Sonraki 2 Gün", "     Sonraki 7 Gün",
     "     Sonraki 30 Gün"},
};

} // namespace

// The call intake behind the calls strip, with its windows and automatic orders.
struct FormCIDMain::Call_Services {
    Call_Services(PravikContext& ctx, ModuleCallManuplate::Environment env)
        : creation(ModuleOrderManuplate::Creation_Context(ctx, &ctx.MDGroups), ctx.Decoded.Target_Time_Offset),
          intake(ctx.db(), withOrders(std::move(env)))
    {
    }
    ModuleCallManuplate::Environment withOrders(ModuleCallManuplate::Environment env)
    {
        env.Orders = &creation;
        return env;
    }
    Call_Order_Creation creation;
    ModuleCallManuplate::Intake intake;
    std::unique_ptr<CallWindows> windows;
    std::unique_ptr<ModuleAccounting::Books> books;
};

FormCIDMain::FormCIDMain(PravikContext& ctx, QWidget* parent) : FormCIDMain(ctx, Services{}, parent) {}

FormCIDMain::FormCIDMain(PravikContext& ctx, Services services, QWidget* parent)
    : QMainWindow(parent), m_ctx(ctx), m_services(std::move(services))
{
    setWindowTitle(ctx.Product_Title + QStringLiteral(" " ORDOLIN_TITLE_VERSION));
    if (m_services.Router) {
        m_router = m_services.Router;
    } else {
        m_ownRouter = std::make_unique<Idle_Router>();
        m_router = m_ownRouter.get();
    }
    m_routing = std::make_unique<Main_Routing>(*m_router);
    m_router->Set_Order_Changed_Handler([this](long order) {
        if (m_lists.Update_Single_Order)
            m_lists.Update_Single_Order(order);
    });
    m_inputs = Inputs_Of(ctx);
    m_enabled = Enabled_Panels(m_inputs);

    const auto log = [&ctx](const QString& place, long number, const QString& text) {
        ModuleGeneral::Write_Log(ctx, place, number, text);
    };
    auto routing = [this](int code, long record, int oldStatus, int newStatus) {
        Message_Routing(code, record, oldStatus, newStatus);
    };

    // The call intake and the calls strip.
    ModuleCallManuplate::Environment intakeEnv;
    intakeEnv.Call_Definition_Behavior = ctx.Decoded.Call_Definition_Behavior;
    intakeEnv.Auto_Order_On_Call = ctx.Decoded.Auto_Order_On_Call;
    intakeEnv.Defined_Call_Popup = ctx.Decoded.Defined_Call_Popup;
    intakeEnv.Auto_Customer_Region = ModulePreferences::Get_Preference(ctx.Prefs, 114);
    intakeEnv.Terminal_ID = ctx.Terminal_ID;
    intakeEnv.Message_Routing = routing;
    intakeEnv.Log = log;
    intakeEnv.Refresh_Customer_Count = [&ctx] { ModuleGeneral::Refresh_Record_Counts(ctx, 2); };
    intakeEnv.Now = [this] { return now(); };
    m_callServices = std::make_unique<Call_Services>(ctx, intakeEnv);

    const QString mask = ctx.Profile.Phone_Display_Mask;
    const QStringList valid = ctx.Profile.Phone_Valid_Masks;
    auto formatNumber = [mask, valid](const QString& number) {
        QString n = number, formatted;
        ModuleGeneral::Format_Phone_Number(n, formatted, mask, valid);
        return formatted;
    };
    FormNewCall::Host popupHost;
    popupHost.Format_Number = formatNumber;
    popupHost.Open_Order = [this](long order) {
        raise();
        activateWindow();
        LocateOrder(order);
    };
    FormDefineNumber::Setup defineSetup;
    defineSetup.Card.Phone_Display_Mask = mask;
    defineSetup.Card.Phone_Valid_Masks = valid;
    defineSetup.Card.Address_Completion = ctx.Decoded.Address_Completion;
    defineSetup.Card.Locale = QLocale(QLocale::Turkish, QLocale::Turkey);
    defineSetup.Card.Message_Routing = routing;
    defineSetup.Card.Refresh_Customer_Count = intakeEnv.Refresh_Customer_Count;
    defineSetup.Card.Profile = &ctx.Profile;
    defineSetup.Code_Trees = &ctx.Code_Trees;
    defineSetup.Host.Format_Number = formatNumber;
    defineSetup.Host.Order_List_In_Edit_Mode = [this] { return m_lists.On_Edit_Mode && m_lists.On_Edit_Mode(); };
    defineSetup.Host.Build_CallList = [this] { m_calls->Refresh_Calls_List(); };
    defineSetup.Host.Prepare_Order_List = [this] {
        if (m_lists.Select_Period)
            m_lists.Select_Period(0);
    };
    m_callServices->windows = std::make_unique<CallWindows>(m_callServices->intake, popupHost, defineSetup,
                                                            [this] { m_calls->Refresh_Calls_List(); });
    m_callServices->intake.Set_Windows(m_callServices->windows.get());

    m_container = new QWidget(this);
    setCentralWidget(m_container);
    m_calls = new UCCalls(ctx.db(), m_callServices->intake, CallList::Environment{mask, valid}, m_container);
    m_calls->setClock([this] { return now(); });
    m_calls->setLogger(log);
    connect(m_calls, &UCCalls::CustomerClicked, this, [this](qint64 c) { Edit_Customer_In_List(long(c)); });
    connect(m_calls, &UCCalls::OrderClicked, this, [this](qint64 o) { LocateOrder(long(o)); });
    connect(m_calls, &UCCalls::NewCallsArrived, this, &FormCIDMain::New_Calls_Arrived);

    // The health panel; the recovery pass recomputes customer totals through the books.
    ModuleAccounting::Environment books;
    books.Message_Routing = routing;
    books.Write_Log = log;
    books.Is_Console_Mode = ctx.Is_Console_Mode;
    m_callServices->books = std::make_unique<ModuleAccounting::Books>(books);
    SystemHealthLogic::Environment healthEnv;
    healthEnv.Now = [this] { return now(); };
    healthEnv.Db = ctx.DB_Connection.get();
    healthEnv.Books = m_callServices->books.get();
    healthEnv.Write_Log = log;
    healthEnv.Count_Due_Schedules = [&ctx](const QDate& day) {
        ModuleScheduler::Scheduler_State state;
        return ModuleScheduler::Get_Due_Schedules(ctx.db(), state, day, day);
    };
    m_health = new UCSystemHealth(SystemHealthLogic::From_Context(ctx), healthEnv, m_container);
    m_health->setVisible(!ctx.Is_Console_Mode);

    // The panel switch asks the list being left.
    Panel_Switch::Hooks switchHooks;
    switchHooks.Query_Save = [this](int panel) {
        const auto& q = panel == Orders ? m_lists.Query_Save
                        : panel == Customers ? m_lists.Query_Save_Customers
                                             : std::function<int()>{};
        return q ? q() : kNothingPending;
    };
    switchHooks.Settings_Changed = [this] { return m_settingsChanged; };
    switchHooks.Clear_Settings_Changed = [this] { m_settingsChanged = false; };
    switchHooks.Ask_Restart = [this] { return ask(Restart_Question_Title(), Restart_Question_Text()); };
    switchHooks.Restart = [this] { restart(); };
    m_switch = std::make_unique<Panel_Switch>(switchHooks);
    m_switch->Set_Current(Start_Panel(m_enabled));

    // The timer: the deferred start once, then the health panel every second.
    m_qtimer = new QTimer(this);
    connect(m_qtimer, &QTimer::timeout, this, [this] { Timer_Tick(); });
    Main_Timer::Hooks timerHooks;
    timerHooks.Set_Interval = [this](int ms) {
        m_qtimer->setInterval(ms);
        if (m_services.Run_Timer && !m_qtimer->isActive())
            m_qtimer->start();
    };
    timerHooks.Show_Health_Panel = [this](bool show) { m_health->setVisible(show); };
    timerHooks.Open_Client_Port = [this] {
        const QString host = m_ctx.Caches.Host_IP_Address;
        const qint32 port = m_ctx.Caches.Host_Port_Number;
        if (m_services.Open_Client_Port)
            m_services.Open_Client_Port(host, port);
        else
            m_calls->OpenClientPort(host, port);
    };
    timerHooks.Start_Routers = [this] { m_router->Start(); };
    timerHooks.Close_Splash = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* splash = qobject_cast<FormSplash*>(w))
                splash->close();
        QCoreApplication::processEvents();
    };
    timerHooks.Display_Health_Status = [this] {
        m_health->Display_Health_Status({m_calls->link().isConnected(), m_calls->link().isDevicePlugged()},
                                        m_router->IsZestroConnected());
    };
    timerHooks.Check_Transactions = [this] { return m_health->Check_Transactions(); };
    timerHooks.Tick_Counter = [this] { m_health->Tick_Counter(); };
    m_timer = std::make_unique<Main_Timer>(ctx.Is_Console_Mode, ctx.Module_Rights[8], timerHooks);

    buildMenus();
    buildPanels();
    m_calls->setVisible(ctx.Module_Rights[0]);
    m_left->setVisible(false);
    m_detail->setVisible(false);
    resize(1024, 700);
}

FormCIDMain::~FormCIDMain()
{
    m_qtimer->stop();
    ModuleWinProc::Unhook_Main_Window(this);
    // The call windows, the calls strip and the health panel hold the intake and the books:
    // they go before them.
    auto& popups = m_callServices->intake.Popups;
    for (int slot = 0; slot < ModuleCallManuplate::Call_Popup_Registry::kSlots; ++slot)
        delete popups.Window(slot);
    m_callServices->intake.Set_Windows(nullptr);
    delete m_container;
}

QDateTime FormCIDMain::now() const
{
    return m_services.Now ? m_services.Now() : QDateTime::currentDateTime();
}

bool FormCIDMain::ask(const QString& title, const QString& text)
{
    if (m_services.Ask)
        return m_services.Ask(title, text);
    return QMessageBox::question(this, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void FormCIDMain::inform(const QString& title, const QString& text)
{
    if (m_services.Inform)
        m_services.Inform(title, text);
    else
        QMessageBox::information(this, title, text);
}

// ---- Menus ----

void FormCIDMain::buildMenus()
{
    auto add = [this](QMenu* menu, const QString& caption, auto slot) {
        QAction* a = menu->addAction(caption);
        connect(a, &QAction::triggered, this, slot);
        m_actions << a;
        return a;
    };
    auto entry = [this, &add](QMenu* menu, Menu_Entry e, auto slot, bool built) {
        QAction* a = add(menu, QString::fromUtf8(kEntryCaptions[int(e)]), slot);
        const Menu_State s = Menu_Entry_State(e, m_inputs);
        a->setVisible(s.visible);
        // Entries whose windows are not part of this program yet stay disabled.
        a->setEnabled(s.enabled && built);
        m_menuEntries[size_t(e)] = a;
    };
    auto none = [] {};

    QMenu* program = menuBar()->addMenu(QStringLiteral("Program"));
    add(program, QStringLiteral("Programı kapat"), [this] { close(); });

    QMenu* tools = menuBar()->addMenu(QStringLiteral("Araçlar"));
    entry(tools, Menu_Entry::Scheduler, [this] { Open_Scheduler(); }, true);
    entry(tools, Menu_Entry::Send_Message, none, false);
    entry(tools, Menu_Entry::Designer, none, false);
    entry(tools, Menu_Entry::Sketch, none, false);
    tools->addSeparator();
    entry(tools, Menu_Entry::Updater, [this] { Start_Updater(); }, true);
    entry(tools, Menu_Entry::Backup, [this] { Open_Backup(); }, true);

    QMenu* data = menuBar()->addMenu(QStringLiteral("Veri"));
    QMenu* in = data->addMenu(QStringLiteral("Veri aktarımı (İçeri)"));
    entry(in, Menu_Entry::Import_Customers_Excel, none, false);
    entry(in, Menu_Entry::Import_Customers_Xml, none, false);
    entry(in, Menu_Entry::Import_Customers_VCard, none, false);
    in->addSeparator();
    entry(in, Menu_Entry::Import_Items_Excel, none, false);
    QMenu* out = data->addMenu(QStringLiteral("Veri aktarımı (Dışarı)"));
    entry(out, Menu_Entry::Export_Orders, [this] { inform(QStringLiteral("Ordolin"), QStringLiteral("Modül yüklü değil")); },
          true);
    entry(out, Menu_Entry::Export_Categories, [this] { Export_Categories(); }, true);

    QMenu* help = menuBar()->addMenu(QStringLiteral("Yardım"));
    auto openDocument = [this](const QString& name) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(QDir(m_ctx.Program_Folder).filePath(name)));
    };
    add(help, QStringLiteral("Kısa Tanıtım Dokümanı"), [openDocument] { openDocument(QStringLiteral("KTD.PDF")); });
    add(help, QStringLiteral("Hızlı Başlangıç Kılavuzu"), [openDocument] { openDocument(QStringLiteral("HBK.PDF")); });
    help->addSeparator();
    add(help, QStringLiteral("Soru / Görüş / Öneri Gönder"), none);
    add(help, QStringLiteral("Program hakkında"), [this] {
        auto* about = new FormSplash(m_ctx.Product_Title, m_ctx.Is_Console_Mode);
        about->setAttribute(Qt::WA_DeleteOnClose);
        about->show();
        about->activateWindow();
        about->Start_Timer();
    });
}

QAction* FormCIDMain::menuEntry(Menu_Entry entry) const
{
    return m_menuEntries[size_t(entry)];
}

QAction* FormCIDMain::action(const QString& caption) const
{
    for (QAction* a : m_actions)
        if (a->text() == caption)
            return a;
    return nullptr;
}

void FormCIDMain::Open_Scheduler()
{
    auto* form = new FormScheduler(FormScheduler::Environment_Of(m_ctx), this);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    form->activateWindow();
}

void FormCIDMain::Open_Backup()
{
    auto* form = new FormBackup(m_ctx, this);
    form->setAttribute(Qt::WA_DeleteOnClose);
    connect(form, &FormBackup::Backup_Completed, this,
            [this] { m_health->Clear_System_Message(SystemHealthLogic::Backup_Reminder); });
    form->show();
    form->activateWindow();
}

void FormCIDMain::Start_Updater()
{
    Program_Start start = m_services.Programs;
    if (!start.Start_Updater)
        start.Start_Updater = [this] { return ModuleGeneral::Start_Updater(m_ctx); };
    if (!start.Report)
        start.Report = [this](const QString& text) { inform(QStringLiteral("Ordolin"), text); };
    if (!start.End_Program)
        start.End_Program = [] {
            QCoreApplication::processEvents();
            std::_Exit(0);
        };
    Run_Updater(start);
}

void FormCIDMain::restart()
{
    Program_Start start = m_services.Programs;
    if (!start.Start)
        start.Start = [](const QString& program, const QStringList& args) {
            return ModuleWindows::Shell_Execute_Program(program, args);
        };
    if (!start.Report)
        start.Report = [this](const QString& text) { inform(QStringLiteral("Ordolin"), text); };
    if (!start.End_Program)
        start.End_Program = [] { std::_Exit(0); };
    Restart_Program(m_ctx, start);
}

void FormCIDMain::Export_Categories()
{
    const QString path = m_services.Categories_File
                             ? m_services.Categories_File()
                             : QFileDialog::getSaveFileName(this, QStringLiteral("Lütfen yedekleme konumunu seçiniz"),
                                                            QStringLiteral("CATEGORIES.XML"));
    if (path.isEmpty())
        return;
    try {
        ModuleGeneral::Export_Table_To_Xml(m_ctx.db(), path, QStringLiteral("CATEGORIES"), QStringLiteral("CATEGORY"),
                                           QStringLiteral("CAT_Code"));
    } catch (const DbError&) {
        // The export ends silently on failure.
    }
}

// ---- Panels ----

QWidget* FormCIDMain::makePlaceholder(int panel)
{
    auto* label = new QLabel(Panel_Caption(panel));
    label->setAlignment(Qt::AlignCenter);
    label->setEnabled(false);
    return label;
}

// The order list of panel 1.
QWidget* FormCIDMain::makeOrdersPanel()
{
    return makePlaceholder(Orders);
}

void FormCIDMain::buildPanels()
{
    m_left = new QWidget(m_container);
    m_left->setAutoFillBackground(true);
    m_detail = new QStackedWidget(m_container);
    for (int i = 0; i < kPanels; ++i) {
        auto* header = new QPushButton(Panel_Caption(i), m_left);
        header->setFlat(true);
        header->setStyleSheet(QStringLiteral("text-align:left; color:#206060; border:1px solid #C0C0C0;"));
        connect(header, &QPushButton::clicked, this, [this, i] { Select_Panel(i); });
        auto* body = new QWidget(m_left);
        auto* layout = new QVBoxLayout(body);
        layout->setContentsMargins(8, 8, 4, 4);
        m_headers[size_t(i)] = header;
        m_bodies[size_t(i)] = body;

        QWidget* page = i == Calls ? new QWidget : i == Orders ? makeOrdersPanel() : makePlaceholder(i);
        m_pages[size_t(i)] = page;
        m_detail->addWidget(page);
    }

    // Orders: the list types and the periods, handed to the order list.
    auto* ordersLayout = static_cast<QVBoxLayout*>(m_bodies[Orders]->layout());
    for (int tab = 0; tab < 2; ++tab) {
        auto* b = new QPushButton(tab == 0 ? QStringLiteral("Sipariş Listesi") : QStringLiteral("Teslimat Planı"));
        b->setObjectName(QStringLiteral("listType%1").arg(tab));
        b->setFlat(true);
        connect(b, &QPushButton::clicked, this, [tab, this] {
            for (int p = 0; p < 6; ++p)
                if (auto* pb = m_bodies[Orders]->findChild<QPushButton*>(QStringLiteral("period%1").arg(p)))
                    pb->setText(QString::fromUtf8(kPeriodCaptions[tab][p]));
            if (m_lists.Select_List_Type)
                m_lists.Select_List_Type(tab);
        });
        ordersLayout->addWidget(b);
    }
    for (int p = 0; p < 6; ++p) {
        if (p == 0 || p == 3)
            ordersLayout->addWidget(new QLabel(p == 0 ? QStringLiteral("Bu gün") : QStringLiteral("Önceki günler")));
        auto* b = new QPushButton(QString::fromUtf8(kPeriodCaptions[0][p]));
        b->setObjectName(QStringLiteral("period%1").arg(p));
        b->setFlat(true);
        b->setStyleSheet(QStringLiteral("text-align:left; color:#404040;"));
        connect(b, &QPushButton::clicked, this, [this, p] {
            if (m_lists.Select_Period)
                m_lists.Select_Period(p);
        });
        ordersLayout->addWidget(b);
    }
    ordersLayout->addStretch();

    // Reports: the catalogue tree opens the report centre.
    m_reportTree = new ReportTree;
    m_bodies[Reports]->layout()->addWidget(m_reportTree);
    connect(m_reportTree, &ReportTree::Report_Selected, this,
            [this](int, const QString&) { m_detail->setCurrentWidget(m_pages[Reports]); });
}

bool FormCIDMain::Select_Panel(int panel)
{
    if (panel < 0 || panel >= kPanels)
        return false;
    if (!m_switch->Switch_To(panel))
        return false;
    m_detail->setCurrentIndex(panel);
    layoutWindow();
    return true;
}

void FormCIDMain::arrangeLeftMenu()
{
    const int top = m_ctx.Is_Console_Mode ? 4 : 94;
    const int height = std::max(0, m_container->height() - top - 2);
    m_left->setGeometry(2, top, kLeftWidth, height);
    int shown = 0;
    for (bool e : m_enabled)
        shown += e ? 1 : 0;
    int y = 0;
    for (int i = 0; i < kPanels; ++i) {
        QPushButton* header = m_headers[size_t(i)];
        QWidget* body = m_bodies[size_t(i)];
        const bool enabled = m_enabled[size_t(i)];
        header->setVisible(enabled);
        const bool current = enabled && i == currentPanel();
        body->setVisible(current);
        if (!enabled)
            continue;
        header->setGeometry(0, y, kLeftWidth, kHeaderHeight);
        y += kHeaderHeight;
        if (current) {
            const int bodyHeight = std::max(0, height - (shown * kHeaderHeight - 18) - kHeaderHeight);
            body->setGeometry(0, y, kLeftWidth, bodyHeight);
            y += bodyHeight;
        }
        y += 1;
    }
}

void FormCIDMain::layoutWindow()
{
    if (!m_container)
        return;
    const int w = m_container->width();
    const int h = m_container->height();
    const QScreen* screen = this->screen();
    const int screenHeight = screen ? screen->geometry().height() : 768;
    const int stripHeight = int(h * (150.0 / std::max(1, screenHeight)));
    const int left = 266;
    m_calls->setGeometry(left, 1, std::max(0, w - left - 3), stripHeight);
    m_health->setGeometry(6, 5, 605, std::max(0, h - 10));
    m_health->raise();
    arrangeLeftMenu();
    const int detailTop = m_ctx.Module_Rights[0] ? stripHeight + 16 : 0;
    m_detail->setGeometry(left, detailTop, std::max(0, w - left - 4), std::max(0, h - detailTop));
}

void FormCIDMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    layoutWindow();
}

void FormCIDMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!m_activated)
        firstActivation();
}

void FormCIDMain::firstActivation()
{
    // Set first: the steps below let events run.
    m_activated = true;
    m_left->setVisible(true);
    m_detail->setVisible(true);
    const QDate today = now().date();
    m_calls->Build_CallList(2, today, today);
    if (m_lists.Select_Period)
        m_lists.Select_Period(0);
    const int start = currentPanel();
    Select_Panel(start);
    m_timer->Start();
    ModuleWinProc::Hook_Main_Window(this);
    std::function<bool()> offered = m_services.Newer_Build_Offered;
    if (!offered)
        offered = [this] {
            const QString server = m_ctx.Settings.value(m_ctx.settingsGroup(), QStringLiteral("Update Server"));
            return ModuleGeneral::Read_Update_Info(m_ctx, server, ORDOLIN_REVISION);
        };
    Check_For_Update(m_ctx.DB_Connection.get(), offered,
                     [this](quint8 type, quint8 id, const QString& caption, const QString& text) {
                         m_health->Show_System_Message(type, id, caption, text);
                     },
                     now());
}

MainWindowLogic::Main_Timer::Tick_Result FormCIDMain::Timer_Tick()
{
    return m_timer->Tick();
}

// ---- Navigation and routing ----

void FormCIDMain::LocateOrder(long order)
{
    if (!Select_Panel(Orders))
        return;
    if (m_lists.Prepare_Order_List)
        m_lists.Prepare_Order_List(201, QDate(1960, 1, 1), QDate(1960, 1, 1), order);
}

void FormCIDMain::Edit_Customer_In_List(long customer)
{
    if (!Select_Panel(Customers))
        return;
    if (m_lists.Edit_Customer)
        m_lists.Edit_Customer(customer);
}

void FormCIDMain::Message_Routing(int code, long record, int oldStatus, int newStatus)
{
    m_routing->Message_Routing(code, record, oldStatus, newStatus);
}

void FormCIDMain::Order_List_Event(MainWindowLogic::Order_List_Event event, long order, int newStatus, int oldStatus)
{
    m_routing->Route(Route_Order_Event(event, order, newStatus, oldStatus));
}

void FormCIDMain::Customer_Record_Changed(long customer)
{
    Message_Routing(kRouteCustomerChanged, customer, 0, 0);
    if (m_lists.Customer_Edited)
        m_lists.Customer_Edited(customer);
}

void FormCIDMain::New_Calls_Arrived()
{
    if (m_lists.On_Edit_Mode && m_lists.On_Edit_Mode())
        return;
    if (m_lists.Select_Period)
        m_lists.Select_Period(0);
}

void FormCIDMain::closeEvent(QCloseEvent* event)
{
    // Every other window goes first, then the connection of the run.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this)
            w->close();
    QCoreApplication::processEvents();
    m_qtimer->stop();
    ModuleWinProc::Unhook_Main_Window(this);
    ModuleGeneral::Write_Log(m_ctx, QStringLiteral("DESTRUCT PROJECT()"), 0, QStringLiteral("PROGRAM TERMINATED BY USER"));
    if (m_ctx.DB_Connection)
        m_ctx.DB_Connection->close();
    event->accept();
}
