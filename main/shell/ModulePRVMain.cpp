/*
 * Runs the program from process start to the end of its first window. Main prepares the
 * application object, formats and stop handling, then fills one PravikContext that the later steps
 * share: Initialise opens the project, the login sets the operator, the rights are loaded for that
 * operator, and Open_First_Window builds the window from the result. Each step depends on the one
 * before, and a refused or cancelled step returns an exit code before any first window exists.
 * Initialise reports the reason for a refusal through a file-level flag that refusedStart turns
 * into the exit code.
 */
#include "ModulePRVMain.h"

#include "FirstTimeSetupLogic.h"
#include "FormCIDMain.h"
#include "FormFirstTimeSetup.h"
#include "FormLogin.h"
#include "FormOrderServices.h"
#include "FormSplash.h"
#include "GuardedApplication.h"
#include "LoginLogic.h"
#include "ModuleGeneral.h"
#include "ModuleOrderManuplate.h"
#include "ModuleRights.h"
#include "ModuleWindowsUi.h"
#include "PravikContext.h"
#include "ProgramEnd.h"
#include "ServerWaitWindow.h"
#include "ServicesHost.h"
#include "StopSignals.h"
#include "Regional.h"
#include "cGDIPlus.h"

#include <QApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <cstdio>
#include <optional>
#include <QPointer>
#include <QThread>

namespace ModulePRVMain {

namespace {

void showBox(const QString& title, const QString& text, QMessageBox::Icon icon)
{
    QMessageBox box(icon, title, text, QMessageBox::Ok);
    box.exec();
}

} // namespace

QString Already_Running_Text(const QString& program)
{
    return QStringLiteral("%1 zaten çalışıyor: bu kullanıcının açık bir %1 penceresi var.\n"
                          "Lütfen açık olan pencereyi kullanın.")
        .arg(program);
}

namespace {

// Set only by Initialise when the start was refused for a running program, so that refusedStart
// can tell this case (kExitAlreadyRunning) from the other refusals (0).
bool g_alreadyRunning = false;

// Said on the error output, and in a box where a person sees the screen.
void tellAlreadyRunning(const QString& program)
{
    const QString text = Already_Running_Text(program);
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    const QString platform = QGuiApplication::platformName();
    // These two platforms have no visible screen, so a modal box would wait there for a click
    // nobody can make.
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        showBox(QStringLiteral("Ordolin"), text, QMessageBox::Information);
}

// The exit code of a start that Initialise refused.
int refusedStart()
{
    return g_alreadyRunning ? kExitAlreadyRunning : 0;
}

} // namespace

bool Initialise(PravikContext& ctx)
{
    try {
        ModuleGeneral::StartupHooks hooks;
        hooks.confirmCounterRepair = [](const QString& title, const QString& text) {
            // Only OK counts as consent; Cancel, or closing the box with Escape, gives false.
            return Counter_Repair_Box(title, text)->exec() == QMessageBox::Ok;
        };
        // The hook ignores its own argument and uses the captured ctx, because the cache is stored
        // in the PravikContext.
        hooks.loadMDGroupsCache = [&ctx](AppContext&) { ModuleMDGroups::Load_MDGroups_Cache(ctx.MDGroups, ctx.DB_Connection.get()); };
        hooks.getSystemCustomer3 = [](AppContext& c) {
            return ModuleOrderManuplate::Get_System_Customer(c.db(), ModuleOrderManuplate::Auto_Assigned_Account);
        };
        hooks.loadCodeTrees = [&ctx](AppContext&) { ModuleDBTreeSelector::Load_Code_Trees(ctx.Code_Trees, ctx.DB_Connection.get()); };
        // Any result other than Started is handled as a second start; other failures have to
        // arrive as exceptions.
        if (ModuleGeneral::INIT_PROJECT(ctx, hooks) == ModuleGeneral::InitResult::Started)
            return true;
        g_alreadyRunning = true;
        tellAlreadyRunning(ctx.Executable_Name);
        return false;
    } catch (const ProgramEnd& end) {
        // An end without text stops the start silently, with no box.
        if (!end.text().isEmpty())
            showBox(end.title(), end.text(),
                    end.icon() == ProgramEnd::Icon::Error ? QMessageBox::Critical : QMessageBox::NoIcon);
    } catch (const DbError& e) {
        Startup_Failure_Box(e.message(), ctx.Connection_Text)->exec();
    } catch (const std::exception& e) {
        Startup_Failure_Box(QString::fromLocal8Bit(e.what()), ctx.Connection_Text)->exec();
    }
    // Reached after any caught exception. g_alreadyRunning is still false, so Main exits with 0.
    return false;
}

namespace {

int login(PravikContext& ctx)
{
    LoginLogic logic(ctx.db());
    FormLogin form(logic, ctx.Is_Console_Mode);
    // The dialog's result is not used: the operator number read afterwards decides, and Main takes
    // -1 as no login and ends.
    form.exec();
    return form.operatorSequence();
}

} // namespace

int First_Run(Database& db, const QStringList& styleCaptions, const QString& commandLine, const QString& unitsLegend,
              int unitCount)
{
    FirstTimeSetupLogic logic(db, styleCaptions, unitsLegend, unitCount);
    FormFirstTimeSetup wizard(logic, commandLine);
    return wizard.exec() == QDialog::Accepted ? kExitAfterFirstRun : 0;
}

std::unique_ptr<QMessageBox> Startup_Failure_Box(const QString& errorText, const QString& connectionText)
{
    // The title is UTF-8 ("Tabanı"): never read through a Latin-1 view.
    return std::make_unique<QMessageBox>(QMessageBox::NoIcon, QString::fromUtf8(ModuleGeneral::kStartupFailureTitle),
                                         ModuleGeneral::Startup_Failure_Text(errorText, connectionText), QMessageBox::Ok);
}

std::unique_ptr<QMessageBox> Counter_Repair_Box(const QString& title, const QString& text)
{
    return std::make_unique<QMessageBox>(QMessageBox::Critical, title, text, QMessageBox::Ok | QMessageBox::Cancel);
}

int Main(int argc, char** argv)
{
    // Started again to show that a statement waits on a silent server.
    if (const std::optional<int> notice = ServerWaitWindow::Run_If_Asked(argc, argv))
        return *notice;
    // Has to exist before the first widget, and before Already_Running_Text is shown, since that
    // path asks for the platform name.
    GuardedApplication app(argc, argv);
    // A stop closes the first window as its close button does (its log line, the connection).
    QPointer<QWidget> firstWindow;
    // The pointer stays null until the first window is made, so a stop during the login or the
    // wizard closes nothing through this handler. It also turns null when the window is destroyed.
    StopSignals::Install([&firstWindow] {
        if (firstWindow)
            firstWindow->close();
    });
    // Turkish formats and Qt texts in every run mode, before any window or number is made.
    Regional::Apply();
    // The picture suite draws, scales and encodes through Qt from here on (item thumbnails of
    // the schema upgrade included).
    cGDIPlus::Install();
    PravikContext ctx;
    // The log writer needs ctx, so it can only be set once ctx has been constructed.
    app.setLog([&ctx](const QString& text) { ModuleGeneral::Write_Log(ctx, QStringLiteral("notify()"), 0, text); });
    ctx.Program_Folder = QCoreApplication::applicationDirPath();
    QString name = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    // The run mode is chosen from the bare file name: a path ending in "Foo.EXE" gives "Foo", and
    // a name without the suffix is kept whole.
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    ctx.setRunMode(name);
    // Drops the program's own name and joins the rest with single spaces: arguments "a" and "b"
    // become "a b".
    ctx.Command_Line = QCoreApplication::arguments().mid(1).join(QLatin1Char(' '));

    // This mode goes from start-up straight to the login, without the check for a database that is
    // not set up, and shows a splash after a successful login.
    if (ctx.Is_Console_Mode) {
        if (!Initialise(ctx))
            return refusedStart();
        QCoreApplication::processEvents();
        ctx.Operator_Sequence = login(ctx);
        if (ctx.Operator_Sequence == -1)
            return 0;
        auto* splash = new FormSplash(ctx.Product_Title, true);
        splash->show();
        QCoreApplication::processEvents();
    } else {
        if (!Initialise(ctx))
            return refusedStart();
        QCoreApplication::processEvents();
        if (!ctx.Is_Order_Services_Mode() && !ModuleGeneral::Is_Database_Set_Up(ctx)) {
            // A new database: the first-run wizard runs instead of the login and the program
            // ends with it, whatever way the window closes.
            QThread::sleep(1);
            QStringList captions;
            // Reads the first seven styles by index, so the profile must hold at least seven when
            // this runs.
            for (int i = 0; i < 7; ++i)
                captions << ctx.Profile.App_Styles[i].DESC;
            return First_Run(ctx.db(), captions, ctx.Command_Line, ctx.Profile.Units_Legend, int(ctx.Profile.Units.size()));
        }
        // The order-services mode has no login; operator 0 stands in, and the rights below are
        // loaded for it.
        if (ctx.Is_Order_Services_Mode()) {
            ctx.Operator_Sequence = 0;
        } else {
            ctx.Operator_Sequence = login(ctx);
            if (ctx.Operator_Sequence == -1)
                return 0;
            QCoreApplication::processEvents();
        }
    }

    // Must follow the login, because the rights depend on Operator_Sequence. A database error ends
    // the program with 1 before any main window is built.
    try {
        ctx.Module_Rights =
            ModuleRights::Load_Employee_Rights(ctx.db(), ctx.Operator_Sequence, ctx.Decoded.Show_Calls_List);
    } catch (const DbError& e) {
        showBox(QStringLiteral("Ordolin"), e.message(), QMessageBox::Critical);
        return 1;
    }

    // Main owns the window until the event loop ends; firstWindow only observes it. Being declared
    // after ctx, the window is destroyed before the context it was built from.
    const std::unique_ptr<QWidget> window = Open_First_Window(ctx);
    firstWindow = window.get();
    return StopSignals::Exec();
}

std::unique_ptr<QWidget> Open_First_Window(PravikContext& ctx)
{
    if (ctx.Is_Order_Services_Mode()) {
        // The routers alone, in their own top-most window: nothing of the back office, and no
        // caller-ID connection of its own.
        auto sink = std::make_shared<QPointer<FormOrderServices>>();
        ServicesHost::Environment env;
        // The services are made before the window that shows their notices, as the window's
        // constructor takes them. The shared pointer bridges this: notices are dropped while it is
        // empty, reach the window once it is set below, and are dropped again after the window is
        // gone.
        env.Notice = [sink](quint8, quint8, const QString& caption, const QString& text) {
            if (*sink)
                (*sink)->ShowMessage(caption, text);
        };
        auto window = std::make_unique<FormOrderServices>(ServicesHost::Make(ctx, std::move(env)));
        *sink = window.get();
        window->show();
        ModuleWindows::Make_Topmost(window.get());
        window->activateWindow();
        return window;
    }
    auto window = std::make_unique<FormCIDMain>(ctx);
    window->show();
    window->activateWindow();
    return window;
}

} // namespace ModulePRVMain
