/*
 * Gets the kitchen's sheets for changed orders printed by handing each step to one
 * KitchenWorkList. The settings go in as a callback, so AppContext is read when the list asks for
 * them, and print failures reach the program's log through a hook added here. A caller either
 * prepares a sheet and prints it later, or calls Send, which does both at once.
 */
#include "OrderKitchenSheets.h"

#include "AppContext.h"
#include "DbError.h"
#include "ModuleGeneral.h"

namespace {

KitchenWorkList::Settings Main_Program_Settings(const AppContext& ctx)
{
    const ModulePreferences::Decoded_Preferences& d = ctx.Decoded;
    KitchenWorkList::Settings s;
    s.Style = d.Work_Order_Printing_Style;
    s.Printer = d.Work_Order_Printer;
    s.Template = d.Print_Document_Settings[7].Template_Path;
    s.Copies = d.Print_Document_Settings[7].Copies;
    s.Orientation = d.Print_Document_Settings[7].Orientation;
    for (size_t k = 0; k < s.Pay_Type_Names.size(); ++k)
        s.Pay_Type_Names[k] = d.Pay_Type_List[k].Name;
    return s;
}

// A sheet the kitchen missed is logged as well as shown.
KitchenWorkList::Hooks With_Log(AppContext& ctx, KitchenWorkList::Hooks hooks)
{
    // A Write_Log the caller supplied is kept; only an empty one is filled in. The lambda holds
    // ctx by reference, so ctx must outlive the hooks.
    if (!hooks.Write_Log)
        hooks.Write_Log = [&ctx](const QString& place, const QString& text) {
            ModuleGeneral::Write_Log(ctx, place, 0, text);
        };
    return hooks;
}

} // namespace

OrderKitchenSheets::OrderKitchenSheets(AppContext& ctx, KitchenWorkList::Hooks hooks,
                                       std::unique_ptr<PrintForms::Printer_Access> printers)
    : m_ctx(ctx), m_engine(std::move(printers)), m_list(ctx, m_engine, [&ctx] { return Main_Program_Settings(ctx); },
                                                      With_Log(ctx, std::move(hooks)))
{
}

std::shared_ptr<const Prepared_Work_Orders> OrderKitchenSheets::Prepare(long order, bool cancelled)
{
    return m_list.Prepare_Sent_Changes(qint32(order), cancelled);
}

void OrderKitchenSheets::Print(const Prepared_Work_Orders& sheet)
{
    // A sheet of another type is passed over without printing.
    if (const auto* prepared = dynamic_cast<const Work_Order_Sheet*>(&sheet))
        m_list.Print_Work_Orders(*prepared, false);
}

bool OrderKitchenSheets::Send(long order, bool cancelled)
{
    // Owed sheets go first, so that older changes are printed before the one prepared below.
    m_list.Print_Owed(qint32(order));
    try {
        if (const auto sheet = m_list.Prepare_Sent_Changes(qint32(order), cancelled))
            m_list.Print_Work_Orders(*sheet, false);
    } catch (const DbError& e) {
        ModuleGeneral::Write_Log(m_ctx, QStringLiteral("OrderKitchenSheets.Send"), order, e.message().simplified());
        return false;
    }
    return true;
}
