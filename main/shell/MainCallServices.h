#pragma once

#include "CallOrderCreation.h"
#include "Intake.h"
#include "MainListHooks.h"
#include "MainWindowHooks.h"
#include "ModuleAccounting.h"

#include <memory>

struct PravikContext;
class CallWindows;
class QWidget;
class UCCalls;
class UCSystemHealth;

// The services behind the calls strip and the health panel: the call intake with its windows
// and automatic orders, and the books the health panel's recovery pass recomputes customer
// totals through. Made by the main window on the GUI thread; the strip and the panel it makes
// are the parent's, and must go before this object (Close_Windows, then the parent).
class MainCallServices
{
public:
    // `lists` is the main window's, read when a window asks (the order list may come later).
    MainCallServices(PravikContext& ctx, MainWindowHooks hooks, const MainListHooks& lists,
                     std::function<void()> raiseWindow);
    ~MainCallServices();

    // The calls strip over the intake, with its clock, log and the intake's own requests wired.
    UCCalls* Make_Strip(QWidget* parent);
    // The health panel, shown unless the program runs as a console; its notices of the routers
    // and the timer are the caller's to wire.
    UCSystemHealth* Make_Health_Panel(QWidget* parent);
    // Calls taken from the host and not stored yet are kept in a file of this user's as well,
    // one per database, so that a program end loses none; those an earlier run left there wait
    // again and the strip shows them. Once, when the program links to the host.
    void Keep_Waiting_Calls();
    // The call windows close and the intake forgets them: before the strip and the panel go.
    void Close_Windows();

    ModuleCallManuplate::Intake& intake() { return m_intake; }

private:
    static ModuleCallManuplate::Environment withOrders(ModuleCallManuplate::Environment env, Call_Order_Creation* orders);
    void refreshCalls();

    PravikContext& m_ctx;
    MainWindowHooks m_hooks;
    Call_Order_Creation m_creation;
    ModuleCallManuplate::Intake m_intake;
    std::unique_ptr<CallWindows> m_windows;
    std::unique_ptr<ModuleAccounting::Books> m_books;
    UCCalls* m_strip = nullptr;
    bool m_keeping = false;
};
