/*
 * Sets up the shared kitchen work list for the point of sale, giving it a function that copies the
 * settings out of the context at each call.
 */
#include "ModuleWorkShopList.h"

#include "ModuleTavlo.h"
#include "TavloContext.h"

namespace {

KitchenWorkList::Settings Point_Of_Sale_Settings(const TavloContext& ctx)
{
    KitchenWorkList::Settings s;
    s.Style = ctx.POS.Work_Order_Printing_Style;
    s.Printer = ctx.POS.Work_Order_Printer;
    s.Template = ctx.POS.Work_Order_Template;
    s.Copies = ctx.POS.Print_Document_Settings[7].Copies;
    s.Orientation = ctx.POS.Print_Document_Settings[7].Orientation;
    // The destination's size bounds the loop, so Pay_Type_List must hold at least that many
    // entries.
    for (size_t k = 0; k < s.Pay_Type_Names.size(); ++k)
        s.Pay_Type_Names[k] = ctx.POS.Pay_Type_List[k].Name;
    s.Server_Mode = ctx.Server_Mode;
    return s;
}

KitchenWorkList::Hooks With_Log(TavloContext& ctx, KitchenWorkList::Hooks hooks)
{
    // A caller's own log hook wins; the fallback holds the context by reference.
    if (!hooks.Write_Log)
        hooks.Write_Log = [&ctx](const QString& place, const QString& text) { ModuleTavlo::Write_Log(ctx, place, 0, text); };
    return hooks;
}

} // namespace

ModuleWorkShopList::ModuleWorkShopList(TavloContext& ctx, TemplatePrinting& engine, Hooks hooks)
    : KitchenWorkList(ctx, engine, [&ctx] { return Point_Of_Sale_Settings(ctx); }, With_Log(ctx, std::move(hooks)))
{
}
