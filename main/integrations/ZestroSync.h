#pragma once
// Joins the uploads and the incoming changes to the web ordering router: after a login the
// master data go up (SETAPITYPE, CLRITM, LDYITM, ...), a changed customer goes up in
// Migrate_Mode, and every queue pass ends with the change cycle (GETCHANGES / SETCHANGES).

#include "ModuleAccounting.h"
#include "ModuleLocalization.h"
#include "ModuleOrderManuplate.h"
#include "Prepared_Work_Orders.h"

#include <QString>
#include <functional>
#include <memory>

class ZestroRouterLogic;

namespace ZestroSync {

struct Environment {
    int Application_Style_Index = 0;
    ModuleOrderManuplate::Order_Creation_Context Orders;
    ModuleAccounting::Environment Books;
    QString Quantity_Formula;
    const ModuleLocalization::Localization* Profile = nullptr; // the items' units; outlives the router
    std::array<QString, 10> Status_Names; // the order statuses of the style in use
    QString Undefined_Call_Region;
    QString Terminal_ID;
    // Raised after a change committed: an order the service made, a status it changed.
    std::function<void(long order)> New_Order_Received;
    std::function<void(long order, int oldStatus, int newStatus)> Order_Status_Changed;
    // After a change of an order's lines committed: its kitchen sheet.
    std::function<void(long order, bool cancelled)> Kitchen_Changes;
    // When set, the change's kitchen sheet is compared inside its transaction (owed with it;
    // a DbError rolls the change back) and Print_Kitchen prints it after the commit, in place
    // of Kitchen_Changes.
    std::function<std::shared_ptr<const Prepared_Work_Orders>(long order, bool cancelled)> Prepare_Kitchen;
    std::function<void(const Prepared_Work_Orders& sheet)> Print_Kitchen;
};

// Registers the steps on `router`; the router's connection, transport, accounts and lists are
// read when a step runs.
void Attach(ZestroRouterLogic& router, Environment env);

} // namespace ZestroSync
