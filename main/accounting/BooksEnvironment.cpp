/*
 * Fills the accounting module's environment from the running program; the log callback holds the
 * context by reference and must not be called after it is gone.
 */
#include "BooksEnvironment.h"

#include "ModuleGeneral.h"
#include "PravikContext.h"

#include <algorithm>

ModuleAccounting::Environment Books_Environment(PravikContext& ctx)
{
    ModuleAccounting::Environment books;
    const auto& payTypes = ctx.Decoded.Pay_Type_List;
    // Stops at the shorter list, so neither is indexed past its end.
    for (size_t i = 0; i < std::min(books.Pay_Type_Names.size(), payTypes.size()); ++i)
        books.Pay_Type_Names[i] = payTypes[i].Name;
    books.Stock_Type_Names = ctx.Caches.Stock_Type_Names;
    books.Is_Console_Mode = ctx.Is_Console_Mode;
    books.Write_Log = [&ctx](const QString& place, long number, const QString& text) {
        ModuleGeneral::Write_Log(ctx, place, number, text);
    };
    return books;
}
