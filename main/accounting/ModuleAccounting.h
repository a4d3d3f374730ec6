#pragma once

#include "CustomerTotals.h"
#include "ModuleCheckIntegrations.h"
#include "Money.h"

#include <QDate>
#include <QString>
#include <array>
#include <functional>

class Database;

// The books: the journal postings of delivered orders and of stock fiches, the sales stock
// fiche of an order, and the customers' running totals and ordering figures. Every routine
// runs inside its caller's transaction and journal bracket; values are bound, amounts are
// copied as stored (only the container line of an order fiche computes and rounds its own).
// Needs QtCore/QtSql only; used on the thread that owns the connection. Database errors
// throw DbError to the caller, except in Update_Customer_Totals, which logs them.
namespace ModuleAccounting {

// What the books need of the program.
struct Environment {
    // The main window's routing entry (event code, record, old and new status). The customer
    // totals raise code 21 through it, inside the caller's transaction: a caller that must
    // announce only committed changes holds the event until it commits.
    std::function<void(int code, long record, int oldStatus, int newStatus)> Message_Routing;
    // The program log (place, error number, text).
    std::function<void(const QString& place, long number, const QString& text)> Write_Log;
    std::array<QString, 9> Pay_Type_Names;    // pay types 0 to 8
    std::array<QString, 16> Stock_Type_Names; // stock fiche types
    bool Is_Console_Mode = false;             // the point-of-sale management console
};

inline constexpr int kCustomerChanged = 21;
inline constexpr int kDelivered = 8;
// The main warehouse "ANA DEPO".
inline constexpr long kMainWarehouse = 1;

// ---- Journal postings ------------------------------------------------------------------------

// Writes, rewrites or removes the "ORDER_REALIZATION" voucher of an order saved with
// `status`: only 8 (delivered) has one; it keeps its number across saves. `collected` is the
// amount collected or -1 for the header's collected flag and amount; above 0 means collected.
// Recomputes the customer's totals when lines were deleted or a number was taken. Returns the
// voucher number for ORH_Voucher_Sequence, 0 when the order has none after the call (another
// status, or no header row).
long Post_Order_Vouchers(Database& db, const Environment& env, long order, int status,
                         Money collected = Money::fromInt(-1));

// Writes the "STOCK_REALIZATION" voucher of a stock fiche of type 1 to 7 (reusing its number)
// and recomputes the totals of the fiche's account. Returns the voucher number for
// STH_Voucher_Sequence, 0 when the fiche does not exist (the totals of account 0 are still
// recomputed).
long Post_Stock_Fiche_Vouchers(Database& db, const Environment& env, long fiche);

// ---- The sales stock fiche of an order -------------------------------------------------------

// The warehouse of a courier: its EMP_Associated_Warehouse when the row exists and the value
// is above 0, else `defaultWarehouse`.
long Get_Courier_Warehouse(Database& db, long employee, long defaultWarehouse);

// Writes, rewrites or removes the type-0 stock fiche of an order saved with `status`. Its
// lines take the goods out of the courier's warehouse, each followed by the line taking the
// returned containers back. A rewrite keeps the fiche's number and the waybill and invoice
// numbers printed on it; `voucher` is the order's voucher number after this save (the result
// of Post_Order_Vouchers), which the fiche carries. Returns the fiche number for
// ORH_Stock_Fiche when the status is 8, -1 for another status, 0 when nothing was written
// (console run mode, or no line whose item exists; the old fiche is then removed).
long Create_Order_Stock_Fiche(Database& db, const Environment& env, long order, int status, long voucher);

// What ORH_Stock_Fiche keeps after the postings gave `posted`: the fiche's number when one was
// written, else the stored number (-1 or 0 written over it would make the next delivery take a
// new number while the removed fiche's is free again).
long Stock_Fiche_To_Store(long posted, long stored);

// Post_Order_Vouchers, then Create_Order_Stock_Fiche with the voucher it gives, as one call:
// what both need is read in one statement, delivered or not. `beforeFiche` (may be empty)
// runs between the voucher's writes and the fiche's, as a caller's statement hook.
struct Posted_Order {
    long voucher = 0;
    long fiche = 0;
};
Posted_Order Post_Order(Database& db, const Environment& env, long order, int status,
                        Money collected = Money::fromInt(-1), const std::function<void()>& beforeFiche = {});

// The container line of an order line: `amount` = the container's price times the line's
// effective quantity; VAT (or net) rounded to two decimals, ties to even.
struct Container_Amounts {
    Money Total_VAT;
    Money Total_Price; // with VAT
};
Container_Amounts Container_Line_Amounts(Money amount, double vatRatio, bool vatIncluded);

// ---- Customer totals and ordering trends ----------------------------------------------------

// The ordering figures of a customer's orders that are not cancelled (CustomerTotals, the rule
// both programs follow).
using Ordering_Trend = CustomerTotals::Ordering_Trend;
Ordering_Trend Get_Ordering_Trend(Database& db, long customer);

// Recomputes one customer's totals and ordering figures through the rule both programs follow
// (CustomerTotals::Update_Customer_Totals), then raises one event 21. The customer row stays
// locked until the caller's transaction ends. Never fails to its caller:
// an error is logged with the place "Update_Customer_Totals()" and nothing is written; only a
// conflict that the server rolled the caller's transaction back for (Sql::conflict) passes
// on, for the caller to run its save again. A key without a row changes nothing and raises
// nothing.
void Update_Customer_Totals(Database& db, const Environment& env, long customer);

// Writes the ordering figures of every customer in one transaction; totals, live status and
// events stay untouched. Errors pass to the caller.
void Update_Ordering_Trends(Database& db);

// ---- The recovery pass -------------------------------------------------------------------------

// The books as the journal's recovery pass calls them.
class Books : public ModuleCheckIntegrations::Recovery_Books
{
public:
    explicit Books(Environment env) : m_env(std::move(env)) {}
    void Update_Customer_Totals(Database& db, long customer) override;
    const Environment& environment() const { return m_env; }

private:
    Environment m_env;
};

} // namespace ModuleAccounting
