#include "ModuleTavloMain.h"

#include "FormDineIn.h"
#include "FormDineOut.h"
#include "FormHttpServer.h"
#include "FormSplash.h"
#include "GuardedApplication.h"
#include "ModuleItemTree.h"
#include "ModuleLounges.h"
#include "ModuleTavlo.h"
#include "ModuleTavloRecords.h"
#include "Regional.h"
#include "ServerWaitNotice.h"
#include "ServerWaitWindow.h"
#include "SettingsStore.h"
#include "StopSignals.h"
#include "TavloContext.h"
#include "TavloOrderPrinting.h"
#include "TavloShell.h"
#include "TerminalHttpServer.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ModuleTavloMain {

int Main(int argc, char** argv)
{
    // Started again to show that a statement waits on a silent server.
    if (const std::optional<int> notice = ServerWaitWindow::Run_If_Asked(argc, argv))
        return *notice;
    GuardedApplication app(argc, argv);
    // A stop ends the program as a confirmed close question of a floor window does (one ends
    // it for all); the handheld server alone ends as after "Durdur".
    std::vector<QPointer<FloorWindow>> floors;
    StopSignals::Install([&floors] {
        for (const QPointer<FloorWindow>& floor : floors)
            if (floor) {
                floor->End_Program();
                return;
            }
    });
    Regional::Apply();
    TavloContext ctx;
    app.setLog([&ctx](const QString& text) { ModuleTavlo::Write_Log(ctx, QStringLiteral("notify()"), 0, text); });
    ctx.Program_Folder = QCoreApplication::applicationDirPath();
    ctx.Command_Line = QCoreApplication::arguments().mid(1).join(QLatin1Char(' '));
    ctx.Server_Running = false;
    const ModuleTavlo::Run_Modes modes = ModuleTavlo::Parse_Command_Line(ctx.Command_Line);
    ctx.Dine_Out_Mode = modes.Dine_Out_Mode;
    ctx.Dine_In_Mode = modes.Dine_In_Mode;
    ctx.Server_Mode = modes.Server_Mode;
    ctx.Dine_In_Only = modes.Dine_In_Only;
    // A notice names the run mode too: several of this program may wait at once.
    std::string noticeName = "Tavlo";
    for (const auto& [on, word] : {std::pair{ctx.Dine_Out_Mode, " DO"}, {ctx.Dine_In_Mode, " DI"}, {ctx.Server_Mode, " HS"}})
        if (on)
            noticeName += word;
    ServerWaitNotice::Use_Program_Name(noticeName);

    TavloShell shell(ctx);
    TavloOrderPrinting printing(shell);
    ctx.Order_Printing = &printing;
    ModuleTavlo::Startup_Hooks hooks;
    hooks.keepResponsive = [](TavloContext&) { QCoreApplication::processEvents(); };
    hooks.showSplash = [&shell](TavloContext&) { shell.Show_Start_Splash(); };
    hooks.getFastSaleCustomer = [](TavloContext& c) { return ModuleTavlo::Get_Fast_Sale_Customer(c, QDate::currentDate()); };
    hooks.loadItemTree = [&shell](TavloContext& c) {
        ModuleItemTree::Load_Item_Tree(c, [&shell](int loaded, int total) {
            if (FormSplash* splash = shell.splash())
                splash->Show_Load_Progress(loaded, total);
        });
    };
    hooks.loadLounges = [](TavloContext& c) {
        ModuleLounges::Load_Lounges(c.db(), c.Lounges, [&c](const QString& text) {
            ModuleTavlo::Write_Log(c, QStringLiteral("Load_Lounges()"), 0, text);
        });
    };
    const ModuleTavlo::Startup_Outcome outcome = ModuleTavlo::Run_Startup(ctx, hooks);
    if (!outcome.started) {
        for (const QString& text : outcome.texts) {
            QMessageBox box(QMessageBox::Information, outcome.title, text, QMessageBox::Ok);
            box.exec();
        }
        return 1;
    }
    // What the kitchen is owed (after a lost answer, a refusing queue or a restart) goes out
    // from here too, once the database and the printer answer.
    printing.Start_Owed_Sweep();
    if (ctx.Dine_Out_Mode) {
        auto* w = new FormDineOut(shell);
        w->setAttribute(Qt::WA_DeleteOnClose);
        floors.emplace_back(w);
        w->show();
        w->activateWindow();
        QCoreApplication::processEvents();
    }
    if (ctx.Dine_In_Mode) {
        auto* w = new FormDineIn(shell);
        w->setAttribute(Qt::WA_DeleteOnClose);
        floors.emplace_back(w);
        // The floor fills the screen unless it shares it with the dine-out bar; the handheld
        // server's small window goes over it.
        if (!ctx.Dine_Out_Mode)
            w->showMaximized();
        else
            w->show();
        QCoreApplication::processEvents();
    }
    // The handheld server lives as long as the program: its window shows and hides on the
    // program's own event loop, which only "Durdur" or "Yeniden Başlat" ends.
    std::unique_ptr<FormHttpServer> server;
    if (ctx.Server_Mode) {
        ctx.Server_Running = true;
        app.setQuitOnLastWindowClosed(false);
        server = std::make_unique<FormHttpServer>(ctx, TerminalHttpServer::Limits_From(SettingsStore()));
        // exit(), not quit(): quit() asks every window to close first, and this one only hides.
        QObject::connect(server.get(), &FormHttpServer::stopRequested, &app, [] { QCoreApplication::exit(0); });
        QObject::connect(server.get(), &FormHttpServer::restartRequested, &app, [] { QCoreApplication::exit(kExitForRestart); });
        server->show();
        // Without a floor window no lock screen takes the start splash over: it goes now.
        if (!ctx.Dine_Out_Mode && !ctx.Dine_In_Mode)
            if (FormSplash* splash = shell.splash())
                splash->hide();
    } else {
        shell.Load_Dim_Picture();
    }
    const int code = StopSignals::Exec();
    server.reset();
    // The order windows are kept hidden for reuse until the program ends.
    for (WindowSlots::Order_Window_Slot& slot : ctx.Order_Slots) {
        delete slot.window;
        slot.window = nullptr;
    }
    ctx.Order_Printing = nullptr;
    return code;
}

} // namespace ModuleTavloMain
