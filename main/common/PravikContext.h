#pragma once

#include "AppContext.h"
#include "ModuleDBTreeSelector.h"
#include "MDGroupsCache.h"
#include "ModuleRights.h"

// The context of the main program: the shared start-up state plus what the program entry
// fixes for the run (mode, title, operator, rights).
struct PravikContext : AppContext {
    enum class RunMode { FrontOffice, Console, OrderServices };

    RunMode Run_Mode = RunMode::FrontOffice;
    QString Product_Title;
    int Operator_Sequence = -1;           // -1 nobody logged in; 0 the built-in administrator
    ModuleRights::Rights Module_Rights{}; // entry 0 follows preference 120
    // Region and category trees of the selectors, loaded by the start-up.
    ModuleDBTreeSelector::Code_Tree_Caches Code_Trees;
    // Dispatch groups, loaded by the start-up.
    ModuleMDGroups::MDGroups_Caches MDGroups;

    bool Is_Order_Services_Mode() const { return Run_Mode == RunMode::OrderServices; }

    // The run mode of an executable name (case-sensitive, without extension).
    static RunMode runModeFor(const QString& executableName);
    // Sets mode, registry branch and title from the executable name.
    void setRunMode(const QString& executableName);
};
