#pragma once

#include "Money.h"
#include "PrintLayout.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

class Database;
struct AppContext;
namespace ModuleLocalization {
struct Localization;
}

// The values of each printed document of the main program, read from the database: what the
// print preview hands to the renderer, as (code, row, text). A value of a column without one
// is an empty text. No window is involved.
namespace PrintForms {

// What a preparation needs besides the database. `now` is the moment the document is made.
struct Preparation_Context {
    const ModuleLocalization::Localization* Profile = nullptr;
    std::array<QString, 8> Pay_Type_Names; // pay types 0 to 7
    QDateTime Now;
};

// The profile and pay type names of the running program, at this moment.
Preparation_Context Context_Of(const AppContext& app);

// A document's values; `Found` is false when its main record is missing (no value is set).
struct Prepared_Values {
    bool Found = false;
    std::vector<Field_Value> Values;
};

// One row of the invoice wizard's grid: `Data` for the rows of merged lines; cells by column.
struct Invoice_Grid_Row {
    bool Data = false;
    QStringList Cells;
};
struct Invoice_Totals {
    Money Net, Discount, Vat, Grand;
};

// The number formats the documents use, with the decimal comma.
QString Format_Amount(Money amount, bool leadingZero, bool grouping); // "#0.00" / "#.00" / "#,##0.00"
QString Format_Balance(Money amount);                                  // "#0.00;(#0.00)"

// The order's number within its day.
long Get_Daily_Order_Sequence(Database& db, const QDate& date, long order);

Prepared_Values Order_Fiche_Values(Database& db, const Preparation_Context& ctx, long order);
// One value list per label.
std::vector<std::vector<Field_Value>> Item_Label_Values(Database& db, const Preparation_Context& ctx, long order);
// The invoice (`waybill` false) or the waybill of the wizard's grid; the grid's row 0 is its header.
Prepared_Values Invoice_Values(Database& db, const Preparation_Context& ctx, long customer,
                               const std::vector<Invoice_Grid_Row>& grid, const Invoice_Totals& totals, bool waybill);
Prepared_Values Mass_Dispatch_Waybill_Values(Database& db, const Preparation_Context& ctx, long fiche);
Prepared_Values Pay_Receipt_Values(Database& db, const Preparation_Context& ctx, long voucher, long line);
// The running balance starts from the customer's carried debit and credit; a customer without
// a telephone number still gets the note.
Prepared_Values Bill_Info_Values(Database& db, const Preparation_Context& ctx, long customer);

} // namespace PrintForms
