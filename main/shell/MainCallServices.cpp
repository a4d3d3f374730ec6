/*
 * Joins the call intake to the windows it opens, to the calls strip and to the books behind the
 * health panel. The constructor builds the order creation, passes its address to the intake and
 * then gives the intake its windows, whose callbacks lead back here to redraw the strip. The strip
 * is made later by Make_Strip, so the redraw path has no target before that. Close_Windows takes
 * the pop-ups down and detaches the window set from the intake while both still exist.
 */
#include "MainCallServices.h"

#include "BooksEnvironment.h"
#include "CallWindows.h"
#include "ModuleCallManuplate.h"
#include "ModuleOrderManuplate.h"
#include "ModuleScheduler.h"
#include "PhoneDisplay.h"
#include "PravikContext.h"
#include "PrivateFiles.h"
#include "UCCalls.h"
#include "UCSystemHealth.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>

namespace {

// Starts from the context's own environment and replaces its routing and clock with the main
// window's, so the intake and the strip read the same time.
ModuleCallManuplate::Environment Intake_Environment(PravikContext& ctx, const MainWindowHooks& hooks)
{
    ModuleCallManuplate::Environment env = ModuleCallManuplate::Environment_Of(ctx);
    env.Message_Routing = hooks.Message_Routing;
    env.Now = hooks.Now;
    return env;
}

} // namespace

// Members are initialised in the order the header declares them: m_intake reads m_hooks and keeps
// the address of m_creation, so both must stay declared before it. The parameter `hooks` is moved
// from here; use m_hooks afterwards.
MainCallServices::MainCallServices(PravikContext& ctx, MainWindowHooks hooks, const MainListHooks& lists,
                                   std::function<void()> raiseWindow)
    : m_ctx(ctx),
      m_hooks(std::move(hooks)),
      m_creation(ModuleOrderManuplate::Creation_Context(ctx, &ctx.MDGroups), ctx.Decoded.Target_Time_Offset),
      m_intake(ctx.db(), withOrders(Intake_Environment(ctx, m_hooks), &m_creation))
{
    // The masks are copied into the formatter, so windows made here keep these masks even if the
    // profile changes later.
    const QString mask = ctx.Profile.Phone_Display_Mask;
    const QStringList valid = ctx.Profile.Phone_Valid_Masks;
    auto formatNumber = [mask, valid](const QString& number) { return Phone_Display_Text(number, mask, valid); };
    FormNewCall::Host popupHost;
    popupHost.Format_Number = formatNumber;
    popupHost.Open_Order = [raise = std::move(raiseWindow), locate = m_hooks.Locate_Order](long order) {
        raise();
        locate(order);
    };
    FormDefineNumber::Setup defineSetup = FormDefineNumber::Setup_Of(ctx);
    defineSetup.Card.Message_Routing = m_hooks.Message_Routing;
    defineSetup.Host.Format_Number = formatNumber;
    // `lists` is held by reference and must outlive the windows. An orders panel that was not made
    // leaves On_Edit_Mode empty, which counts as not editing.
    defineSetup.Host.Order_List_In_Edit_Mode = [&lists] { return lists.On_Edit_Mode && lists.On_Edit_Mode(); };
    defineSetup.Host.Build_CallList = [this] { refreshCalls(); };
    defineSetup.Host.Prepare_Order_List = [&lists] {
        if (lists.Select_Period)
            lists.Select_Period(0);
    };
    m_windows = std::make_unique<CallWindows>(m_intake, popupHost, defineSetup, [this] { refreshCalls(); });
    m_intake.Set_Windows(m_windows.get());
}

MainCallServices::~MainCallServices() = default;

ModuleCallManuplate::Environment MainCallServices::withOrders(ModuleCallManuplate::Environment env,
                                                              Call_Order_Creation* orders)
{
    env.Orders = orders;
    return env;
}

// Needs the strip: m_strip is null until Make_Strip has run.
void MainCallServices::refreshCalls()
{
    m_strip->Refresh_Calls_List();
}

UCCalls* MainCallServices::Make_Strip(QWidget* parent)
{
    m_strip = new UCCalls(m_ctx.db(), m_intake,
                          CallList::Environment{m_ctx.Profile.Phone_Display_Mask, m_ctx.Profile.Phone_Valid_Masks}, parent);
    m_strip->setClock(m_hooks.Now);
    m_strip->setLogger(m_hooks.Write_Log);
    // A call without a single customer opens the unknown-number window; the order cell of a
    // customer's call without an order opens the call's pop-up again.
    QObject::connect(m_strip, &UCCalls::DefineNumberRequested, m_strip, [this](qint64 call, bool duplicated) {
        m_intake.Open_Define_Number_Window(long(call), duplicated);
    });
    QObject::connect(m_strip, &UCCalls::CallPopupRequested, m_strip,
                     [this](qint64 call, qint64 customer, const QString& number) {
                         m_intake.Reopen_Call_Popup(long(call), long(customer), number);
                     });
    return m_strip;
}

UCSystemHealth* MainCallServices::Make_Health_Panel(QWidget* parent)
{
    ModuleAccounting::Environment books = Books_Environment(m_ctx);
    books.Message_Routing = m_hooks.Message_Routing;
    // m_books owns the books and the panel gets a bare pointer to them, so the panel must go
    // first.
    m_books = std::make_unique<ModuleAccounting::Books>(books);
    SystemHealthLogic::Environment env;
    env.Now = m_hooks.Now;
    env.Db = m_ctx.DB_Connection.get();
    env.Books = m_books.get();
    env.Write_Log = m_hooks.Write_Log;
    PravikContext& ctx = m_ctx;
    // Counts the schedules of one day, as both ends of the range are `day`. A fresh state per call
    // carries nothing over from an earlier count.
    env.Count_Due_Schedules = [&ctx](const QDate& day) {
        ModuleScheduler::Scheduler_State state;
        return ModuleScheduler::Get_Due_Schedules(ctx.db(), state, day, day);
    };
    auto* health = new UCSystemHealth(SystemHealthLogic::From_Context(m_ctx), env, parent);
    health->setVisible(!m_ctx.Is_Console_Mode);
    return health;
}

void MainCallServices::Keep_Waiting_Calls()
{
    if (m_keeping)
        return;
    // Set before the folder is tried, so a failed attempt is not repeated by a later call.
    m_keeping = true;
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    if (folder.isEmpty() || !PrivateFiles::Make_Folder(folder))
        return;
    // The calls belong to the database they were taken for.
    const QByteArray database =
        QCryptographicHash::hash(m_ctx.Connection_Text.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    // The name carries the first 16 hex digits (8 bytes) of the hash of the connection text: the
    // same text finds the same file on the next run, without the text showing in the name.
    const QString file = QDir(folder).filePath(QStringLiteral("bekleyen-aramalar-%1.json").arg(QString::fromLatin1(database)));
    if (m_intake.Keep_Waiting_Calls_In(file) > 0 && m_strip)
        refreshCalls();
}

void MainCallServices::Close_Windows()
{
    auto& popups = m_intake.Popups;
    // Deleting a null slot does nothing, so empty slots need no check.
    for (int slot = 0; slot < ModuleCallManuplate::Call_Popup_Registry::kSlots; ++slot)
        delete popups.Window(slot);
    m_intake.Set_Windows(nullptr);
}
