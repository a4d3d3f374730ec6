#include "FormCIDMain.h"

#include "BooksEnvironment.h"
#include "CallHistoryPopup.h"
#include "CallOrderCreation.h"
#include "CallWindows.h"
#include "DbError.h"
#include "FormBackup.h"
#include "FormDesigner.h"
#include "FormImport1.h"
#include "FormImport2.h"
#include "FormImport3.h"
#include "FormImport4.h"
#include "FormProduction.h"
#include "FormScheduler.h"
#include "FormSendMessage.h"
#include "FormSketch.h"
#include "FormSplash.h"
#include "ModuleAccounting.h"
#include "ModuleOrderManuplate.h"
#include "Intake.h"
#include "ModuleGeneral.h"
#include "ModulePRVMain.h"
#include "ModuleScheduler.h"
#include "ModuleWinProc.h"
#include "ModuleWindows.h"
#include "ModuleWindowsUi.h"
#include "ModuleZestro.h"
#include "PhoneDisplay.h"
#include "PravikContext.h"
#include "ReportTree.h"
#include "UCReports.h"
#include "FormPrintPreview.h"
#include "MainWindowSlider.h"
#include "OrderSlipPreview.h"
#include "UCPrintFormViewer.h"
#include "UCCalls.h"
#include "UCCustomerList.h"
#include "UCCaseEdit.h"
#include "UCCaseList.h"
#include "UCDateRange.h"
#include "UCMassDispatchs.h"
#include "UCMonitor.h"
#include "UCOrderList.h"
#include "PdfViewer.h"
#include "ServicesHost.h"
#include "UCRouter.h"
#include "UCSettings.h"
#include "UCStockEdit.h"
#include "UCStockList.h"
#include "UCSystemHealth.h"
#include "UpdateInfoFetch.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QFrame>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStandardPaths>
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

constexpr int kMarkerSize = 10;

// The marker beside a sub-menu's current button; the other buttons carry a blank of its size
// so that their captions do not move. Drawn, so that no font needs a glyph for it.
QIcon subMenuMarker(bool marked)
{
    QPixmap pixmap(kMarkerSize, kMarkerSize);
    pixmap.fill(Qt::transparent);
    if (marked) {
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(QString::fromLatin1(kSubMenuCurrentColour)));
        const QPointF arrow[3] = {{1, 1}, {kMarkerSize - 1.0, kMarkerSize / 2.0}, {1, kMarkerSize - 1.0}};
        p.drawPolygon(arrow, 3);
    }
    return QIcon(pixmap);
}

// An entry the rights grey must look greyed: a caption colour of the style sheet would hide it.
constexpr char kGreyedCaption[] = " QPushButton:disabled { color:#B0B0B0; }";

QString subMenuStyle(const char* colour)
{
    return QStringLiteral("QPushButton { text-align:left; color:%1; }").arg(QString::fromLatin1(colour))
           + QLatin1String(kGreyedCaption);
}

// The header over a group of sub-menu buttons.
QLabel* subMenuGroup(const QString& caption)
{
    auto* group = new QLabel(caption);
    group->setStyleSheet(QStringLiteral("background:#FEA02D; color:white; font-weight:bold; font-size:9pt; "
                                        "padding:2px 4px;"));
    return group;
}

// The hourglass while a sub-menu's command opens its page.
class Wait_Cursor
{
public:
    Wait_Cursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Wait_Cursor() { QApplication::restoreOverrideCursor(); }
    Wait_Cursor(const Wait_Cursor&) = delete;
    Wait_Cursor& operator=(const Wait_Cursor&) = delete;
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
        m_routerPage = makeRouter();
        m_router = m_routerPage;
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
    ModuleCallManuplate::Environment intakeEnv = ModuleCallManuplate::Environment_Of(ctx);
    intakeEnv.Message_Routing = routing;
    intakeEnv.Now = [this] { return now(); };
    m_callServices = std::make_unique<Call_Services>(ctx, intakeEnv);

    const QString mask = ctx.Profile.Phone_Display_Mask;
    const QStringList valid = ctx.Profile.Phone_Valid_Masks;
    auto formatNumber = [mask, valid](const QString& number) { return Phone_Display_Text(number, mask, valid); };
    FormNewCall::Host popupHost;
    popupHost.Format_Number = formatNumber;
    popupHost.Open_Order = [this](long order) {
        raise();
        activateWindow();
        LocateOrder(order);
    };
    FormDefineNumber::Setup defineSetup = FormDefineNumber::Setup_Of(ctx);
    defineSetup.Card.Message_Routing = routing;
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
    connect(m_calls, &UCCalls::OpenCloseCallHistory, this, &FormCIDMain::OpenCloseCallHistory);
    // A call without a single customer opens the unknown-number window; the order cell of a
    // customer's call without an order opens the call's pop-up again.
    connect(m_calls, &UCCalls::DefineNumberRequested, this, [this](qint64 call, bool duplicated) {
        m_callServices->intake.Open_Define_Number_Window(long(call), duplicated);
    });
    connect(m_calls, &UCCalls::CallPopupRequested, this, [this](qint64 call, qint64 customer, const QString& number) {
        m_callServices->intake.Reopen_Call_Popup(long(call), long(customer), number);
    });
    // Behind everything else in the container: what shows of it is the gaps around the strip.
    const QScreen* screen = this->screen();
    m_slider = new MainWindowSlider(screen ? screen->geometry().height() : 768, m_container);
    m_slider->lower();
    connect(m_slider, &MainWindowSlider::Layout_Needed, this, &FormCIDMain::layoutWindow);

    // The health panel; the recovery pass recomputes customer totals through the books.
    ModuleAccounting::Environment books = Books_Environment(ctx);
    books.Message_Routing = routing;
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

    m_monitorPane = new QFrame(m_container);
    m_monitorPane->setObjectName(QStringLiteral("picMonitor"));
    m_monitorPane->setStyleSheet(QStringLiteral("QFrame#picMonitor { border: 1px solid #909090; background: white; }"));
    const QString traces[] = {QStringLiteral("Sipariş İzleme"), QStringLiteral("Araç ve Teslimat İzleme"),
                              QStringLiteral("Depo ve Stok İzleme")};
    for (int i = 0; i < 3; ++i) {
        m_trace[size_t(i)] = new QPushButton(traces[i], m_monitorPane);
        connect(m_trace[size_t(i)], &QPushButton::clicked, this, [this, i] { isbTrace_Click(i); });
    }
    m_monitor = new UCMonitor(ctx, {}, m_monitorPane);
    m_monitor->hide();
    m_handle = new QPushButton(QStringLiteral("◀"), m_container);
    m_handle->setObjectName(QStringLiteral("picHandle"));
    m_handle->setFixedSize(kMonitorHandleWidth, 48);
    connect(m_handle, &QPushButton::clicked, this, &FormCIDMain::picHandle_Click);
    m_monitorPane->hide();
    m_handle->hide();

    // The panel switch asks the list being left.
    Panel_Switch::Hooks switchHooks;
    switchHooks.Query_Save = [this](int panel) {
        if (panel == Cash)
            return m_caseList ? m_caseList->QuerySaveChanges() : kNothingPending;
        const auto& q = panel == Orders ? m_lists.Query_Save
                        : panel == Customers ? m_lists.Query_Save_Customers
                                             : std::function<int()>{};
        return q ? q() : kNothingPending;
    };
    switchHooks.Settings_Changed = [this] { return m_settingsChanged || (m_settings && m_settings->ParametersChanged()); };
    switchHooks.Clear_Settings_Changed = [this] {
        m_settingsChanged = false;
        if (m_settings)
            m_settings->setParametersChanged(false);
    };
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
                                        m_router->IsZestroConnected(), m_router->Mail_Router_State());
    };
    timerHooks.Check_Transactions = [this] { return m_health->Check_Transactions(); };
    timerHooks.Tick_Counter = [this] { m_health->Tick_Counter(); };
    m_timer = std::make_unique<Main_Timer>(ctx.Is_Console_Mode, ctx.Module_Rights[8], timerHooks);

    buildMenus();
    buildPanels();
    // Without the services panel the router runs without a page to show: left a child of the
    // window, it drew a sliver of itself under the menu bar.
    if (m_routerPage && m_routerPage->parentWidget() == this)
        m_routerPage->hide();
    buildCallHistory();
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
    auto entry = [this, &add](QMenu* menu, Menu_Entry e, auto slot) {
        QAction* a = add(menu, QString::fromUtf8(kEntryCaptions[int(e)]), slot);
        const Menu_State s = Menu_Entry_State(e, m_inputs);
        a->setVisible(s.visible);
        a->setEnabled(s.enabled);
        m_menuEntries[size_t(e)] = a;
    };
    auto none = [] {};

    QMenu* program = menuBar()->addMenu(QStringLiteral("Program"));
    add(program, QStringLiteral("Programı kapat"), [this] { close(); });

    QMenu* tools = menuBar()->addMenu(QStringLiteral("Araçlar"));
    entry(tools, Menu_Entry::Scheduler, [this] { Open_Scheduler(); });
    entry(tools, Menu_Entry::Send_Message, [this] { Open_Send_Message(); });
    entry(tools, Menu_Entry::Designer, [this] { Open_Designer(); });
    entry(tools, Menu_Entry::Sketch, [this] { Open_Sketch(); });
    tools->addSeparator();
    entry(tools, Menu_Entry::Updater, [this] { Start_Updater(); });
    entry(tools, Menu_Entry::Backup, [this] { Open_Backup(); });

    QMenu* data = menuBar()->addMenu(QStringLiteral("Veri"));
    QMenu* in = data->addMenu(QStringLiteral("Veri aktarımı (İçeri)"));
    entry(in, Menu_Entry::Import_Customers_Excel, [this] { openImport<FormImport1>(); });
    entry(in, Menu_Entry::Import_Customers_Xml, [this] { openImport<FormImport2>(); });
    entry(in, Menu_Entry::Import_Customers_VCard, [this] { openImport<FormImport4>(); });
    in->addSeparator();
    entry(in, Menu_Entry::Import_Items_Excel, [this] {
        auto* form = new FormImport3(m_ctx.db(), m_ctx.Profile.Units_Legend, int(m_ctx.Profile.Units.size()), this);
        form->setAttribute(Qt::WA_DeleteOnClose);
        form->show();
        form->activateWindow();
    });
    QMenu* out = data->addMenu(QStringLiteral("Veri aktarımı (Dışarı)"));
    entry(out, Menu_Entry::Export_Orders, [this] { inform(QStringLiteral("Ordolin"), QStringLiteral("Modül yüklü değil")); });
    entry(out, Menu_Entry::Export_Categories, [this] { Export_Categories(); });

    QMenu* help = menuBar()->addMenu(QStringLiteral("Yardım"));
    add(help, QStringLiteral("Kısa Tanıtım Dokümanı"), [this] { openDocument(QStringLiteral("KTD.PDF")); });
    add(help, QStringLiteral("Hızlı Başlangıç Kılavuzu"), [this] { openDocument(QStringLiteral("HBK.PDF")); });
    help->addSeparator();
    // The entry has no command of its own.
    add(help, QStringLiteral("Soru / Görüş / Öneri Gönder"), none);
    add(help, QStringLiteral("Program hakkında"), [this] { Show_About(); });
}

void FormCIDMain::openDocument(const QString& name)
{
    const QString path = QDir(m_ctx.Program_Folder).filePath(name);
    const QString failed = QStringLiteral("Belge açılamadı:\n%1").arg(path);
    bool opened = false;
    if (QFileInfo::exists(path)) {
        if (m_services.Open_Document) {
            opened = m_services.Open_Document(path);
        } else {
            const auto viewer = PdfViewer::Find(
                m_services.Desktop ? m_services.Desktop() : PdfViewer::Environment::Of_Process(), path);
            if (!viewer) {
                inform(QStringLiteral("Ordolin"),
                       failed + QStringLiteral("\n\nBu bilgisayarda PDF belgelerini açacak bir program bulunamadı."));
                return;
            }
            // Detached: the viewer lives on its own, and no ended viewer waits on this program.
            opened = QProcess::startDetached(viewer->Program, viewer->Arguments);
        }
    }
    if (!opened)
        inform(QStringLiteral("Ordolin"), failed);
}

// The splash window as the about box: over the main window, closing itself ten seconds later.
void FormCIDMain::Show_About()
{
    auto* about = new FormSplash(m_ctx.Product_Title, m_ctx.Is_Console_Mode, this);
    about->move(geometry().center() - about->rect().center());
    about->show();
    about->raise();
    about->activateWindow();
    about->Start_Timer();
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

void FormCIDMain::Open_Send_Message()
{
    auto* form = new FormSendMessage(FormSendMessage::Environment_Of(m_ctx, now().date()), m_ctx.Prefs, this);
    form->setWindowFlag(Qt::Window);
    form->setAttribute(Qt::WA_DeleteOnClose);
    ModuleWindows::Centre_On(form, this);
    form->show();
    form->activateWindow();
}

void FormCIDMain::Open_Designer()
{
    auto* form = new FormDesigner(&m_ctx.db(), {}, this);
    form->setWindowFlag(Qt::Window);
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->show();
    form->activateWindow();
}

void FormCIDMain::Open_Sketch()
{
    auto* form = new FormSketch(m_ctx.db(), this);
    form->setWindowFlag(Qt::Window);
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

template <typename Form>
void FormCIDMain::openImport()
{
    auto* form = new Form(m_ctx.db(), this);
    form->setAttribute(Qt::WA_DeleteOnClose);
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
    // A starter that restarts the program (run.sh) does it on its own display, as after the
    // first-run wizard: this program only ends with the code that asks for it.
    if (!start.Start && qEnvironmentVariable("ORDOLIN_STARTER_RESTARTS") == QLatin1String("1")) {
        start.Start = [](const QString&, const QStringList&) { return true; };
        start.End_Program = [] {
            QCoreApplication::processEvents();
            std::_Exit(ModulePRVMain::kExitForRestart);
        };
    }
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

// The order list of panel 1. Its editor hands saves, deletions and status changes to the
// routing entry itself, after each commit; the list's events are not routed a second time.
QWidget* FormCIDMain::makeOrdersPanel()
{
    if (!m_enabled[Orders])
        return makePlaceholder(Orders);
    auto* list = new UCOrderList(m_ctx, m_routing.get());
    m_orderList = list;
    m_slips = std::make_unique<OrderSlipPreview>(
        m_ctx.Decoded.Print_Document_Settings, m_ctx.Decoded.Order_Slip_Printers, this, OrderSlipPreview::Printers{},
        [this](UCPrintFormViewer& viewer, long order) {
            // The editor's buttons call this from a slot: a read error is shown, never thrown on.
            try {
                Fill_Order_Document(viewer, m_ctx.db(), PrintForms::Context_Of(m_ctx), order);
            } catch (const DbError& e) {
                ModuleGeneral::Write_Log(m_ctx, QStringLiteral("Order_Fiche_Selector()"), 0, e.message());
                QMessageBox::warning(&viewer, QStringLiteral("Ordolin"), e.message());
            }
        });
    list->setPrintHandoff(m_slips.get());
    list->editor()->setPrintHandoff(m_slips.get());
    connect(list, &UCOrderList::LocateTheCustomer, this, [this](long customer) { Edit_Customer_In_List(customer); });
    m_lists.Query_Save = [list] { return list->QuerySaveChanges(); };
    m_lists.Select_Period = [list](int period) {
        list->HideAdvancedSearch();
        list->Prepare_Order_List(period);
    };
    m_lists.Select_List_Type = [list](int kind) { list->Select_Order_List_Type(kind); };
    m_lists.Prepare_Order_List = [list](int type, const QDate& from, const QDate& to, long order) {
        list->Prepare_Order_List(type, from, to, order);
    };
    m_lists.On_Edit_Mode = [list] { return list->OnEditMode(); };
    m_lists.Customer_Edited = [list](long customer) { list->CustomerEdited(customer); };
    m_lists.Update_Single_Order = [list](long order) { list->Update_Single_Order_Node_With_Sequence(order); };
    return list;
}

// The lists of the other panels; a panel the rights hide keeps an empty page.
QWidget* FormCIDMain::makePanel(int panel)
{
    if (!m_enabled[size_t(panel)])
        return makePlaceholder(panel);
    switch (panel) {
    case MainWindowLogic::Orders:
        return makeOrdersPanel();
    case MainWindowLogic::Stock: {
        m_stockList = new UCStockList(m_ctx);
        return m_stockList;
    }
    case MainWindowLogic::Customers: {
        m_customerList = new UCCustomerList(m_ctx, [this](int code, long record, int oldStatus, int newStatus) {
            Message_Routing(code, record, oldStatus, newStatus);
        });
        m_customerList->BuildControls();
        connect(m_customerList, &UCCustomerList::LocateTheOrder, this, [this](long order) { LocateOrder(order); });
        connect(m_customerList, &UCCustomerList::RecordChanged, this,
                [this](long customer) { Customer_Record_Changed(customer); });
        auto* list = m_customerList;
        m_lists.Query_Save_Customers = [list] { return list->QuerySaveChanges(); };
        m_lists.Edit_Customer = [list](long customer) { list->EditCustomer(customer); };
        return list;
    }
    case MainWindowLogic::Services:
        if (m_routerPage)
            return m_routerPage;
        return makePlaceholder(panel);
    case MainWindowLogic::Settings: {
        m_settings = new UCSettings(m_ctx);
        // Couriers made or changed are offered at once wherever couriers are chosen.
        connect(m_settings, &UCSettings::CouriersChanged, this, [this] {
            if (m_orderList)
                m_orderList->Refresh_Couriers(m_ctx.Caches.Porter_List_Source, m_ctx.Caches.Porter_Only_List_Source);
            if (m_caseEdit)
                m_caseEdit->Refresh_Couriers(m_ctx.Caches.Porter_List_Source);
            if (m_reports)
                m_reports->Refresh_Couriers();
        });
        return m_settings;
    }
    case MainWindowLogic::Reports:
        m_reports = new UCReports(m_ctx);
        return m_reports;
    case MainWindowLogic::Cash: {
        std::array<QString, 9> payTypes;
        for (size_t i = 0; i < payTypes.size(); ++i)
            payTypes[i] = m_ctx.Decoded.Pay_Type_List[i].Name;
        m_caseList = new UCCaseList(
            m_ctx.db(), payTypes,
            [this] {
                const UCDateRange* range = m_ranges[Cash];
                return range ? DateRangeLogic::Range{range->Min(), range->Max()}
                             : DateRangeLogic::Range{now().date(), now().date()};
            },
            [this] { return now().date(); });
        auto* editor = new UCCaseEdit(m_ctx);
        m_caseEdit = editor;
        editor->setRangeStart([this] {
            const UCDateRange* range = m_ranges[Cash];
            return range ? range->Min() : now().date();
        });
        editor->setRouting([this](int code, long record, int oldStatus, int newStatus) {
            Message_Routing(code, record, oldStatus, newStatus);
        });
        editor->setPrintReceipt([this, editor](long voucher, int line) {
            auto* preview = new FormPrintPreview(m_ctx.db(), PrintForms::Context_Of(m_ctx),
                                                 m_ctx.Decoded.Print_Document_Settings, nullptr, editor);
            preview->setAttribute(Qt::WA_DeleteOnClose);
            bool found = false;
            try {
                found = preview->Prepare_Pay_Receipt(voucher, line);
            } catch (const DbError& e) {
                QMessageBox::warning(editor, QStringLiteral("Ordolin"), e.message());
            }
            if (!found) {
                delete preview;
                return false;
            }
            preview->show();
            preview->activateWindow();
            return true;
        });
        m_caseList->setEditor(editor);
        return m_caseList;
    }
    case MainWindowLogic::MassDispatch: {
        Mass_Dispatch_Environment env;
        env.Ctx = &m_ctx;
        env.Router = m_router;
        env.Now = [this] { return now(); };
        env.Service_Account = m_services.Service_Account;
        if (!env.Service_Account)
            env.Service_Account = [this](long employee) {
                return ModuleZestro::Employee_Account_Id(m_ctx.db(), qint32(employee));
            };
        env.Run_Timer = m_services.Run_Timer;
        env.Ask = m_services.Ask;
        env.Error = m_services.Inform;
        env.Open_Waybill = [this](long fiche) {
            auto* preview = new FormPrintPreview(m_ctx.db(), PrintForms::Context_Of(m_ctx),
                                                 m_ctx.Decoded.Print_Document_Settings, nullptr, this);
            preview->setWindowFlag(Qt::Window);
            preview->setAttribute(Qt::WA_DeleteOnClose);
            try {
                preview->Prepare_Irsaliye_MassDispatch(fiche);
            } catch (const DbError& e) {
                delete preview;
                QMessageBox::warning(this, QStringLiteral("Ordolin"), e.message());
                return;
            }
            preview->show();
            preview->activateWindow();
        };
        m_massDispatchs = new UCMassDispatchs(env);
        m_massDispatchs->Build_Controls();
        return m_massDispatchs;
    }
    default:
        return makePlaceholder(panel);
    }
}

// The services host; its routers' notices go to the health panel.
UCRouter* FormCIDMain::makeRouter()
{
    ServicesHost::Environment env;
    env.Now = [this] { return now(); };
    env.Notice = [this](quint8 type, quint8 id, const QString& caption, const QString& text) {
        if (m_health)
            m_health->Show_System_Message(type, id, caption, text);
    };
    return ServicesHost::Make(m_ctx, std::move(env), this);
}

void FormCIDMain::buildPanels()
{
    m_left = new QWidget(m_container);
    m_left->setAutoFillBackground(true);
    m_detail = new QStackedWidget(m_container);
    for (int i = 0; i < kPanels; ++i) {
        auto* header = new QPushButton(Panel_Caption(i), m_left);
        header->setFlat(true);
        header->setStyleSheet(QStringLiteral("QPushButton { text-align:left; color:#206060; border:1px solid #C0C0C0; }"));
        connect(header, &QPushButton::clicked, this, [this, i] { Select_Panel(i); });
        auto* body = new QWidget(m_left);
        auto* layout = new QVBoxLayout(body);
        layout->setContentsMargins(8, 8, 4, 4);
        layout->setSpacing(2);
        m_headers[size_t(i)] = header;
        m_bodies[size_t(i)] = body;

        QWidget* page = i == Calls ? new QWidget : makePanel(i);
        m_pages[size_t(i)] = page;
        m_detail->addWidget(page);
    }

    // Orders: the list types above the periods, handed to the order list.
    auto* ordersLayout = static_cast<QVBoxLayout*>(m_bodies[Orders]->layout());
    auto* tabs = new QHBoxLayout;
    for (int tab = 0; tab < 2; ++tab) {
        auto* b = new QPushButton(tab == 0 ? QStringLiteral("Sipariş Listesi") : QStringLiteral("Teslimat Planı"));
        b->setObjectName(QStringLiteral("listType%1").arg(tab));
        b->setFlat(true);
        connect(b, &QPushButton::clicked, this, [tab, this] {
            for (int p = 0; p < 6; ++p)
                m_subMenus[Orders][size_t(p)]->setText(Period_Caption(tab, p));
            if (m_lists.Select_List_Type)
                m_lists.Select_List_Type(tab);
        });
        tabs->addWidget(b);
    }
    ordersLayout->addLayout(tabs);
    for (int panel = Orders; panel < kPanels; ++panel)
        buildSubMenu(panel);

    // Reports: the catalogue tree opens the report centre.
    m_reportTree = new ReportTree;
    m_bodies[Reports]->layout()->addWidget(m_reportTree);
    connect(m_reportTree, &ReportTree::Report_Selected, this, [this](int code, const QString& title) {
        m_detail->setCurrentWidget(m_pages[Reports]);
        if (m_reports)
            m_reports->Set_Selection_Window(code, title);
    });
}

// The sub-menu of a panel: its group headers, its date range and its buttons.
void FormCIDMain::buildSubMenu(int panel)
{
    buildSubMenu(panel, Sub_Menu(panel, m_inputs), static_cast<QVBoxLayout*>(m_bodies[size_t(panel)]->layout()));
}

void FormCIDMain::buildSubMenu(int panel, const std::vector<Sub_Menu_Button>& buttons, QVBoxLayout* layout)
{
    if (buttons.empty())
        return;
    const QIcon blank = subMenuMarker(false);
    for (const Sub_Menu_Button& b : buttons) {
        if (!b.group.isEmpty()) {
            if (layout->count() > 0)
                layout->addSpacing(panel == Settings ? 15 : panel == Calls ? 6 : 10);
            layout->addWidget(subMenuGroup(b.group));
        }
        // The stock, cash and dispatch panels have their date range over their periods.
        if (b.index == 0 && (panel == Stock || panel == Cash || panel == MassDispatch)) {
            auto* range = new UCDateRange;
            m_ranges[size_t(panel)] = range;
            layout->addWidget(range);
            if (panel == Stock)
                connect(range, &UCDateRange::DateChanged, this, [this](const QDate& min, const QDate& max) {
                    // The marker leaves the periods for the range.
                    for (QPushButton* other : m_subMenus[Stock])
                        if (other)
                            other->setIcon(subMenuMarker(false));
                    m_stockPeriod = -1;
                    if (m_stockList)
                        m_stockList->Prepare_Stock_List(StockListLogic::kDateRange, min, max);
                });
            else if (panel == MassDispatch)
                connect(range, &UCDateRange::DateChanged, this, [this](const QDate& min, const QDate& max) {
                    for (QPushButton* other : m_subMenus[MassDispatch])
                        if (other)
                            other->setIcon(subMenuMarker(false));
                    if (m_massDispatchs)
                        m_massDispatchs->Prepare_Dispatchs_List(min, max);
                });
            else if (panel == Cash) {
                // The cash book opens on today of the window's clock.
                range->Set_Min(now().date());
                range->Set_Max(now().date());
                connect(range, &UCDateRange::DateChanged, this, [this](const QDate& min, const QDate& max) {
                    if (m_caseList)
                        m_caseList->Load_Case_List(CaseListLogic::kListRange, 0, min, max, QStringLiteral("X"));
                });
            }
        }
        auto* button = new QPushButton(b.caption);
        button->setObjectName(panel == Orders ? QStringLiteral("period%1").arg(b.index)
                                              : QStringLiteral("subMenu%1_%2").arg(panel).arg(b.index));
        button->setFlat(true);
        button->setIcon(blank);
        button->setIconSize(QSize(kMarkerSize, kMarkerSize));
        button->setStyleSheet(subMenuStyle(kSubMenuOtherColour));
        button->setEnabled(b.enabled);
        if (!b.shown)
            button->hide();
        connect(button, &QPushButton::clicked, this, [this, panel, b] { subMenuClicked(panel, b); });
        layout->addWidget(button);
        m_subMenus[size_t(panel)][size_t(b.index)] = button;
    }
    layout->addStretch();
}

QPushButton* FormCIDMain::subMenuButton(int panel, int index) const
{
    if (panel < 0 || panel >= kPanels || index < 0 || index >= kSubMenuButtons)
        return nullptr;
    return m_subMenus[size_t(panel)][size_t(index)];
}

void FormCIDMain::markSubMenu(int panel, int index)
{
    const auto& buttons = m_subMenus[size_t(panel)];
    const bool marks = Sub_Menu_Marks(panel, index);
    const bool recolours = Sub_Menu_Recolours(panel);
    for (int i = 0; i < kSubMenuButtons; ++i) {
        QPushButton* b = buttons[size_t(i)];
        if (!b)
            continue;
        if (marks)
            b->setIcon(subMenuMarker(i == index));
        if (recolours)
            b->setStyleSheet(subMenuStyle(i == index ? kSubMenuCurrentColour : kSubMenuOtherColour));
    }
}

void FormCIDMain::subMenuClicked(int panel, const Sub_Menu_Button& button)
{
    switch (panel) {
    case Orders:
        markSubMenu(panel, button.index);
        if (m_lists.Select_Period)
            m_lists.Select_Period(button.target);
        break;
    case Stock: isbSelStock_Click(button.index); break;
    case Cash: Cash_Period_Click(button.index); break;
    case MassDispatch: Dispatch_Period_Click(button.index); break;
    case Customers: {
        Wait_Cursor wait;
        if (button.index <= 2 && m_customerList)
            m_customerList->Special_List(button.target);
        else if (button.index == 4 && m_customerList)
            m_customerList->DumpBillInfo();
        else if (button.index == 5)
            Open_Send_Message();
        else if (button.index == 6)
            Open_Scheduler();
        break;
    }
    case Calls:
        // The pop-up closes on its choice, and the call list lists that period.
        markSubMenu(panel, button.index);
        m_history->hide();
        if (const auto period = CallList::History_Period(button.target, now().date()))
            m_calls->Build_CallList(period->listType, period->from, period->to);
        break;
    case MainWindowLogic::Services: {
        markSubMenu(panel, button.index);
        Wait_Cursor wait;
        if (m_routerPage)
            m_routerPage->OpenService(button.target);
        break;
    }
    case Settings: {
        markSubMenu(panel, button.index);
        Wait_Cursor wait;
        if (m_settings)
            m_settings->Switch_Menu(button.target);
        break;
    }
    default:
        markSubMenu(panel, button.index);
        break;
    }
}

FormProduction* FormCIDMain::production() const
{
    return m_production;
}

void FormCIDMain::listStockPeriod(int index, long locate)
{
    UCDateRange* range = m_ranges[Stock];
    const DateRangeLogic::Range r = Period_Range(index, now().date());
    range->Set_Min(r.min);
    range->Set_Max(r.max);
    // Set after the range: setting it may report a change, which leaves the periods.
    m_stockPeriod = index;
    if (m_stockList)
        m_stockList->Prepare_Stock_List(StockListLogic::kDateRange, range->Min(), range->Max(), locate);
}

void FormCIDMain::isbSelStock_Click(int index)
{
    if (index < 0 || index >= 7)
        return;
    markSubMenu(Stock, index);
    if (index <= 3) {
        listStockPeriod(index, 0);
    } else if (index <= 5) {
        if (m_stockList)
            m_stockList->DumpInvoice(index - 4);
    } else {
        // One production window, shown without waiting and in front: the main window taking the
        // focus back hid it behind itself.
        if (!m_production) {
            ProductionLogic::Environment env;
            env.Db = m_ctx.DB_Connection.get();
            env.Today = [this] { return now().date(); };
            env.Locale = QLocale(QLocale::Turkish, QLocale::Turkey);
            env.Auto_Assigned_Account = m_ctx.Auto_Assigned_Account;
            m_production = new FormProduction(std::move(env), [this] { isbSelStock_Click(0); }, this);
            m_production->setAttribute(Qt::WA_DeleteOnClose);
            ModuleWindows::Centre_On(m_production, this);
        }
        m_production->show();
        m_production->raise();
        m_production->activateWindow();
    }
}

void FormCIDMain::Dispatch_Period_Click(int index)
{
    if (index < 0 || index > 3)
        return;
    markSubMenu(MassDispatch, index);
    const DateRangeLogic::Range r = Period_Range(index, now().date());
    if (UCDateRange* range = m_ranges[MassDispatch]) {
        const QSignalBlocker block(range);
        range->Set_Min(r.min);
        range->Set_Max(r.max);
    }
    if (m_massDispatchs) {
        Wait_Cursor wait;
        m_massDispatchs->Prepare_Dispatchs_List(r.min, r.max);
    }
}

void FormCIDMain::Cash_Period_Click(int index)
{
    if (index < 0 || index > 3)
        return;
    markSubMenu(Cash, index);
    UCDateRange* range = m_ranges[Cash];
    const DateRangeLogic::Range r = Period_Range(index, now().date());
    range->Set_Min(r.min);
    range->Set_Max(r.max);
    if (m_caseList) {
        Wait_Cursor wait;
        m_caseList->Load_Case_List(CaseListLogic::kListRange, 0, r.min, r.max, QStringLiteral("X"));
    }
}

bool FormCIDMain::Select_Panel(int panel)
{
    if (panel < 0 || panel >= kPanels)
        return false;
    if (!m_switch->Switch_To(panel))
        return false;
    m_detail->setCurrentIndex(panel);
    if (panel == Orders && m_orderList)
        m_orderList->SwitchToMe();
    if (panel == Stock && m_stockList) {
        // Fiches written since the list was made (production, the dashboard, another
        // workstation) and a new day show when the panel opens; a fiche being edited stays.
        if (m_stockList->editor()->logic().Edit_State() != 2) {
            const StockListLogic& list = m_stockList->logic();
            const int current = list.Current();
            const long locate = current >= 0 ? list.Rows()[size_t(current)].Key : 0;
            if (m_stockPeriod >= 0)
                listStockPeriod(m_stockPeriod, locate);
            else if (UCDateRange* range = m_ranges[Stock])
                m_stockList->Prepare_Stock_List(StockListLogic::kDateRange, range->Min(), range->Max(), locate);
        }
        m_stockList->SwitchToMe();
    }
    if (panel == Cash && m_caseList && !m_caseListBuilt) {
        m_caseListBuilt = true;
        m_caseList->BuildControls();
    }
    layoutWindow();
    return true;
}

// The call-history pop-up: the calls panel's sub-menu, over the call list.
void FormCIDMain::buildCallHistory()
{
    m_history = new CallHistoryPopup(m_container);
    QVBoxLayout* layout = m_history->innerLayout();
    buildSubMenu(Calls, Call_History_Menu(), layout);
    // The range header stands last, over nothing of its own.
    layout->insertSpacing(layout->count() - 1, 6);
    layout->insertWidget(layout->count() - 1, subMenuGroup(QStringLiteral("Tarih aralığı")));
}

void FormCIDMain::OpenCloseCallHistory()
{
    if (!m_history->isVisible())
        markSubMenu(Calls, CallList::History_Button(m_calls->current(), now().date()));
    m_history->Toggle();
}

QWidget* FormCIDMain::detailArea() const
{
    return m_detail;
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
    if (!m_container || !m_history)
        return;
    const Slider_State& slider = m_slider->state();
    const bool expanded = slider.Left_Expanded();
    // Collapsed, the health panel stands as a column beside the slider.
    if (expanded)
        m_health->setHorizental();
    else
        m_health->setVertical();
    if (isMinimized())
        return;
    const Window_Layout l = Layout_Window(m_container->size(), expanded, slider.Ratio(), m_ctx.Module_Rights[0]);
    m_slider->setGeometry(l.Slider);
    m_slider->setGripTop(l.Grip_Top);
    m_slider->update();
    m_calls->setGeometry(l.Calls.adjusted(0, 0, 0, -1));
    m_health->setGeometry(l.Health);
    arrangeLeftMenu();
    m_detail->setGeometry(l.Detail);
    // Shown from the first activation on, and only while expanded.
    m_left->setVisible(m_activated && expanded);
    m_history->setGeometry(l.History);
    m_history->raise();
    m_health->raise();
    m_health->update();
    // Every layout closes the dashboard pane: opened over one size or panel, it would lie over
    // the left column and the lists of another.
    m_monitorWidth = kMonitorClosedWidth;
    m_monitor->hide();
    layoutMonitor();
}

void FormCIDMain::layoutMonitor()
{
    const int w = m_container->width();
    const int h = m_container->height();
    m_monitorPane->setGeometry(w - kMonitorEdge - m_monitorWidth, 4, m_monitorWidth, std::max(0, h - 8));
    m_handle->move(m_monitorPane->x() - kMonitorHandleWidth, 8);
    const bool open = m_monitorWidth >= 60;
    int top = 8;
    for (QPushButton* b : m_trace) {
        b->setGeometry(8, top, 150, 40);
        b->setVisible(open && !(b == m_trace[2] && m_ctx.Is_Console_Mode));
        top += 48;
    }
    m_monitor->setGeometry(166, 8, std::max(0, m_monitorWidth - 174), std::max(0, m_monitorPane->height() - 16));
    if (!open)
        m_monitor->hide();
    m_monitorPane->raise();
    m_handle->raise();
}

void FormCIDMain::picHandle_Click()
{
    m_monitorWidth = m_monitorWidth < 60 ? int(m_container->width() * 0.7) : kMonitorClosedWidth;
    m_monitor->hide();
    layoutMonitor();
    if (m_monitorWidth >= 60)
        isbTrace_Click(0);
}

void FormCIDMain::isbTrace_Click(int index)
{
    for (QPushButton* b : m_trace)
        b->setStyleSheet(b == m_trace[size_t(index)] ? QStringLiteral("background: white;")
                                                     : QStringLiteral("background: #C0C0C0;"));
    m_monitor->show();
    layoutMonitor();
    m_monitor->SwitchReport(index);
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
    if (m_settings)
        m_settings->BuildControls();
    if (m_stockList)
        m_stockList->BuildControls();
    // The sub-menus start as if their first buttons were clicked.
    markSubMenu(Orders, 0);
    if (m_lists.Select_Period)
        m_lists.Select_Period(0);
    markSubMenu(Cash, 0);
    Dispatch_Period_Click(0);
    isbSelStock_Click(0);
    markSubMenu(Settings, 0);
    m_monitor->BuildControls();
    m_monitorPane->show();
    m_handle->show();
    layoutMonitor();
    const int start = currentPanel();
    Select_Panel(start);
    m_timer->Start();
    ModuleWinProc::Hook_Main_Window(this);
    // Asked without waiting: the window is in use while the server answers, or never does.
    auto answer = [self = QPointer<FormCIDMain>(this)](bool offered) {
        if (self)
            self->updateAnswered(offered);
    };
    if (m_services.Newer_Build_Offered) {
        m_services.Newer_Build_Offered(answer);
        return;
    }
    const QUrl url = ModuleGeneral::Update_Info_Url(
        m_ctx, m_ctx.Settings.value(m_ctx.settingsGroup(), QStringLiteral("Update Server")));
    if (url.isEmpty()) {
        answer(false);
        return;
    }
    auto* fetch = new UpdateInfoFetch(this);
    connect(fetch, &UpdateInfoFetch::finished, this, [this, fetch, answer](const UpdateInfoFetch::Result& r) {
        fetch->deleteLater();
        answer(r.ok && ModuleGeneral::Newer_Build_In(m_ctx, r.info, r.signature, ORDOLIN_REVISION));
    });
    fetch->start(url);
}

void FormCIDMain::updateAnswered(bool offered)
{
    Check_For_Update(m_ctx.DB_Connection.get(), [offered] { return offered; },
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
    // A customer made or changed elsewhere (a call, a card, a save) joins the customers page at once.
    if (code == kRouteCustomerChanged && m_customerList)
        m_customerList->Customer_Changed(record);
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
