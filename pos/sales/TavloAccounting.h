#pragma once

#include <QString>
#include <QtGlobal>
#include <array>
#include <functional>
#include <vector>

class Database;
struct TavloContext;

// The point of sale's postings of an order (its ModuleAccounting; named apart so that it can
// never be linked with the main program's module of that name): the "ORDER_REALIZATION"
// voucher in VOUCHERS, the type-0 sales stock fiche in STOCKS_H/STOCKS_D and the customer's
// totals. Both postings exist only for a delivered order (status 8); another status removes
// them and hands the old numbers back for the next delivery.
//
// Transactions: every procedure runs inside the caller's transaction when one is open and
// opens none of its own then (the order window's save wraps lines, header and postings in one
// transaction); called alone, it runs in a transaction of its own. A failing statement throws
// DbError to the caller, whose transaction is then rolled back as a whole. Values are bound.
// UI thread, the context's connection.
namespace TavloAccounting {

inline constexpr quint8 kDelivered = 8;

// A warehouse with the courier it belongs to (WRH_Associated_Employee, 0 for none).
struct Warehouse_Record {
    qint32 WRH_Sequence = 0;
    QString WRH_Description;
    qint32 WRH_Associated_Employee = 0;
};
// In WRH_Sequence order; read once at start-up.
using Warehouses = std::vector<Warehouse_Record>;

// What the postings need of the program.
struct Environment {
    const Warehouses* Warehouses_Cache = nullptr; // none: every fiche goes to warehouse 1
    std::array<QString, 9> Pay_Type_Names;        // pay types 0 to 8 (preferences 400 to 408)
    bool Porter_Debit_Dine_Out = false;           // 130: order types 0 and 2 to 6
    bool Porter_Debit_Dine_In = false;            // 131: order type 1
    // Called before each statement (may be empty); tests make one of them fail.
    std::function<void()> Statement_Hook;
};
// The environment of a started point of sale; it refers to the context's warehouses.
Environment Environment_Of(const TavloContext& ctx);

// Start-up step 17: the warehouses with their couriers. Empties the cache first; reads nothing
// when there is no open connection.
void Load_Warehouses(Database* db, Warehouses& cache);

// The first warehouse whose courier is `employee`, else warehouse 1. An order without a
// courier (0) goes to the first warehouse that belongs to nobody.
qint32 Courier_Warehouse(const Warehouses& cache, qint32 employee);

// The employee that the collection lines of an order debit: the courier for order type 1 when
// 131 is on and for types 0 and 2 to 6 when 130 is on; else 0, the central cash box.
qint32 Collecting_Employee(const Environment& env, int orderType, qint32 courier);

// Deletes the voucher `existingVoucher` (when not 0) and, for status 8, writes the order's
// voucher under the header's ORH_Voucher_Sequence (a new key when below 1) unless rows of that
// number are still there: row 1 the delivery on account 120, row 2 its VAT on 360, one 600 row
// per order line; when the header is collected, the collection on 120 (credit) and one 330 row
// per pay type 0 to 8 with a payment above 0 in OPAYMENTS. Recomputes the customer's totals
// when it deleted or wrote. Returns the number for ORH_Voucher_Sequence: the voucher's for
// status 8, else `existingVoucher` (its rows gone, kept for the next delivery).
qint32 Post_Order_Vouchers(Database& db, const Environment& env, qint32 order, qint32 existingVoucher, quint8 status);

// Deletes the fiche `existingFiche` (when above 0) and, for status 8, writes the order's sales
// stock fiche under the header's ORH_Stock_Fiche (a new key when below 1), carrying the
// header's ORH_Voucher_Sequence: goods out of the courier's warehouse, one line per order line
// and one line of quantity 1 per chosen option with a stock link. Returns the number for
// ORH_Stock_Fiche: the fiche's for status 8, 0 for a delivered order without lines, else
// `existingFiche`.
qint32 Create_Order_Stock_Fiche(Database& db, const Environment& env, qint32 order, qint32 existingFiche,
                                quint8 status);

// The customer's totals and ordering figures by the rule both programs follow
// (CustomerTotals); no change is announced from the point of sale. A key without a row
// changes nothing.
void Update_Customer_Totals(Database& db, const Environment& env, qint32 customer);

// What a caller does after it wrote the header: posts the order at its stored status, with the
// voucher and fiche numbers of the header, and stores the numbers the postings hand back.
// Nothing happens for an order without a header row.
struct Posted {
    qint32 Voucher = 0;
    qint32 Fiche = 0;
};
Posted Post_Order(Database& db, const Environment& env, qint32 order);

} // namespace TavloAccounting
