#pragma once

#include "KitchenWorkList.h"
#include "TemplatePrinting.h"

#include <memory>

struct AppContext;

// The main program's kitchen sheets: a change the order editor or a web change saved to a bill
// the kitchen was sent is compared (in the save's transaction) and printed by the tills' work
// list, on the printers a till's save uses (settings 708 and 707, template slot 308, read at
// each print). An order the kitchen was never sent gets no sheet. What could not be printed
// stays owed in the database (KitchenWorkList). One per editor, on the UI thread.
class OrderKitchenSheets
{
public:
    // `printers`: the installed printers (the system's queues when null). Print failures go to
    // hooks.Show_Message and to the program's log (hooks.Write_Log when given).
    OrderKitchenSheets(AppContext& ctx, KitchenWorkList::Hooks hooks,
                       std::unique_ptr<PrintForms::Printer_Access> printers = nullptr);

    // Inside a save's transaction: the sheet of the order's change since its last sheet, owed
    // with the save; none when the order was never sent or nothing changed. Throws DbError.
    std::shared_ptr<const Prepared_Work_Orders> Prepare(long order, bool cancelled);
    // After the commit: prints a prepared sheet; what no printer took stays owed, said with the
    // printers' names.
    void Print(const Prepared_Work_Orders& sheet);
    // For a change with no preparation of its own (a save whose answer was lost): the order's
    // owed sheets, then the sheet of its change since its last sheet, prepared here and printed.
    // False when a database failure stopped the preparation (logged).
    bool Send(long order, bool cancelled);
    // Prints the owed sheets of every order on a timer while this object lives.
    void Start_Sweep(int ms = KitchenWorkList::kSweepMs) { m_list.Start_Sweep(ms); }

    TemplatePrinting& Engine() { return m_engine; }
    KitchenWorkList& Work_List() { return m_list; }

private:
    AppContext& m_ctx;
    TemplatePrinting m_engine;
    KitchenWorkList m_list;
};
