#pragma once

#include "AppContext.h"
#include "ModuleItemTree.h"
#include "ModuleLounges.h"
#include "TavloAccounting.h"
#include "TavloPreferences.h"
#include "WindowSlots.h"

#include <QString>
#include <functional>

class OrderPrinting;

// The start-up state of the point of sale: the shared state plus the run modes, the icon
// folder, the settings of the point of sale, the logged-on operator and the window slots.
// Built by the program entry, filled by ModuleTavlo::INIT_PROJECT, used on the UI thread.
struct TavloContext : AppContext {
    TavloContext();

    // Run modes from the command line (ModuleTavlo::Parse_Command_Line).
    bool Dine_Out_Mode = false;
    bool Dine_In_Mode = false;
    bool Server_Mode = false;
    bool Dine_In_Only = false;
    bool Server_Running = false;

    QString Icon_Folder; // Temp_Folder + "TavloIcons/", with its trailing separator
    QString Prefered_Region_Code = QStringLiteral("NOPREFEREDREGION");
    qint32 Fast_Sale_Customer = 0;

    TavloPreferences::POS_Settings POS;
    TavloPreferences::Operator_Record Current_Operator;
    WindowSlots::Order_Windows Order_Slots;
    WindowSlots::Customer_Windows Customer_Slots;

    // The warehouses with their couriers, for the sales stock fiches (start-up step 17).
    TavloAccounting::Warehouses Courier_Warehouses;

    // The menu, loaded once at start-up.
    ModuleItemTree::Item_Tree Tree;
    // The dine-in floor, loaded at start-up and after table operations.
    ModuleLounges::Lounges Lounges;
    // The dine-out call bar takes a call just registered (its sequence); unset without a bar.
    std::function<void(qint32)> New_Call_Arrived;
    // The order and call of the last order started by hand; the floor windows read and reset them.
    qint32 Manual_Created_Order = -1;
    qint32 Manual_Created_Call = -1;

    // The order window's printing; none: nothing is printed.
    OrderPrinting* Order_Printing = nullptr;
    // The till said that no kitchen printer is chosen: said once a run.
    bool Kitchen_Printer_Notice_Given = false;
    // The SMS of an order's new status (order, customer, new status, old status); unset: none.
    std::function<void(qint32, qint32, int, int)> Send_Order_Message;
    // The delivery platform's status of an order (platform id, status) -> its result; unset:
    // not connected, which answers 1.
    std::function<int(const QString&, int)> Update_Platform_Status;

    bool Dialog_Busy = false;
    int Dialog_Result = 0;
};
