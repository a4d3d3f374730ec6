#pragma once

#include "KitchenWorkList.h"
#include "TemplatePrinting.h"

#include <memory>

struct AppContext;

// The main program's kitchen sheets: a change the order editor saved to a bill the kitchen was
// sent is compared and printed by the tills' work list, on the printers a till's save uses
// (settings 708 and 707, template slot 308, read at each print). An order the kitchen was never
// sent gets no sheet. One per editor, on the UI thread; runs after the save committed, so a
// database failure is logged and the save stands.
class OrderKitchenSheets
{
public:
    // `printers`: the installed printers (the system's queues when null). Print failures go to
    // hooks.Show_Message and to the program's log (hooks.Write_Log when given).
    OrderKitchenSheets(AppContext& ctx, KitchenWorkList::Hooks hooks,
                       std::unique_ptr<PrintForms::Printer_Access> printers = nullptr);

    // The sheet of the order's change since its last sheet, printed; nothing when the order was
    // never sent or nothing changed. False when a database failure stopped it (logged).
    bool Send(long order, bool cancelled);

    TemplatePrinting& Engine() { return m_engine; }
    KitchenWorkList& Work_List() { return m_list; }

private:
    AppContext& m_ctx;
    TemplatePrinting m_engine;
    KitchenWorkList m_list;
};
