#pragma once

#include "Money.h"

#include <QDate>
#include <QString>
#include <array>
#include <functional>
#include <vector>

class Database;
struct AppContext;
namespace ModuleMDGroups {
struct MDGroups_Caches;
}

// The services that order lines, schedules and the other item screens share: the item lookup
// and the system accounts. QtCore/QtSql only; failed statements throw DbError to the caller.
namespace ModuleOrderManuplate {

struct Item_Record {
    long Sequence = -1; // -1 when no item was found
    QString User_Code;
    QString Description;
    Money Price;        // of the asked rank
    float VAT_Ratio = 0; // percent
    bool VAT_Included = false;
    bool Deposit_Item = false;
    int Unit = 0;
};

// By code: the text up to its first blank, trimmed, is the user code. Otherwise the whole
// text is the item sequence, which must be a whole number. The price is the rank's
// (0 to 5 for the six price columns; 0 for any other rank). The empty record without a
// connection, for a sequence that is no number and when no item matches.
Item_Record Find_Item(Database* db, const QString& text, bool byCode, int priceRank);

enum System_Customer_Type { Hot_Sale_Account = 2, Auto_Assigned_Account = 3 };

// The sequence of the first customer of that record type; the row is created when there is
// none, with its fixed code and name for types 2 and 3.
long Get_System_Customer(Database& db, int recordType);
// The first region's code, empty when there is no region.
QString Get_First_Region_Code(Database& db);

// ---- Order creation ----------------------------------------------------------------------

// What creating an order needs of the program run.
struct Order_Creation_Context {
    Database* db = nullptr;
    QString Terminal_ID;                 // ORH_Terminal
    bool MassDispatch_Mode = false;      // orders go to dispatch groups, not couriers
    bool Items_Have_Order_Defaults = false;  // as found at start-up
    bool Regions_Have_Default_Items = false; // as found at start-up
    const ModuleMDGroups::MDGroups_Caches* MDGroups = nullptr; // may be null: no groups
    QDate Today = QDate::currentDate();  // the delivery date and the routes' starting day
    // The program log (place, error number, text); may be empty.
    std::function<void(const QString& place, long number, const QString& text)> Write_Log;
};
// The context of this run: connection, terminal, modes and start-up flags of `ctx`.
Order_Creation_Context Creation_Context(AppContext& ctx, const ModuleMDGroups::MDGroups_Caches* groups);

// The amounts of one line that order creation adds: gross = Q × P, the discount cut (not
// rounded) to two decimals, the VAT and the stored total rounded half up to two decimals.
struct Line_Amounts {
    Money Gross;
    Money Discount;
    Money Net;
    Money VAT;
    Money Total; // the stored line total
};
Line_Amounts Price_Default_Line(Money unitPrice, float quantity, int discountRatio, float vatRatio, bool vatIncluded);

// An item row that becomes a default line.
struct Default_Item_Row {
    long Sequence = 0;
    QString User_Code;
    std::array<Money, 6> Prices; // ITM_Price_Rank_1 .. 6
    float VAT_Ratio = 0;         // percent
    bool VAT_Included = false;
    float Quantity = 1;
};

// The header's three totals as the stored lines give them: order total Σ(total − VAT),
// VAT Σ VAT, grand total Σ total.
struct Order_Totals {
    Money Order_Total;
    Money Order_VAT;
    Money Grand_Total;
};
Order_Totals Sum_Stored_Lines(Database& db, long order);
// Writes the three totals into the order's header.
void Write_Order_Totals(Database& db, long order, const Order_Totals& totals);

// Creates an order with status 0 and, when asked, its default lines, in one transaction (a
// savepoint when the caller has one open). `courier` -1 takes the region's courier or, in
// dispatch-group mode, the region's next route (which then also sets `targetDate`); other
// values are stored as the courier or group. A `commonSequence` of -1 becomes the new key.
// Returns the new ORH_Sequence, or -1 when the order could not be created: a failing
// statement or a fresh key under which a row is already stored (logged; nothing is kept and
// the caller's variables are left as they were).
long Global_Add_New_Order(const Order_Creation_Context& ctx, long customer, const QDate& actionDate, QDate& targetDate,
                          int hour, int minute, long courier, int orderType, const QString& tableCode,
                          long& commonSequence, bool addDefaults);

// Raises the key counters past the stored keys after an order failed on a taken key; does
// nothing inside an open transaction (its rollback would undo the raise), so a caller that
// holds one calls it again after rolling back. Logs a failure.
void Raise_Order_Counter(const Order_Creation_Context& ctx);

// Adds the default lines of a new order in four groups, numbered from 1: the customer's
// default item, the items flagged as order defaults, the region's default item and the
// customer's every-order schedule items (each with its schedule quantity). A group that fails
// is logged and ends where it failed; the next group still runs. The sums grow by the lines
// stored.
void Insert_Order_Defaults(const Order_Creation_Context& ctx, long customer, const QString& regionCode, long order,
                           int priceRank, int discountRatio, Money& vatSum, Money& grandTotal, bool everyOrder,
                           long defaultItem);

// One order line without options or promotion, as order creation and the scheduled run store
// it; the line gets a fresh identifier and quantity 1 in the second quantity column.
struct New_Order_Line {
    long Order = 0;
    int Sub_Sequence = 0;
    long Item = 0;
    QString Item_Code;
    Money Unit_Price;
    float VAT_Ratio = 0;
    bool VAT_Included = false;
    Money Total;
    Money Discount;
    int Discount_Ratio = 0;
    Money VAT;
    float Quantity = 0;
};
void Insert_Order_Line(Database& db, const New_Order_Line& line);

// Adds one line per item row, each in a savepoint of its own; a failing row throws DbError,
// the rows before it stay. `lineCounter` is the last line number used; a price rank outside
// 1 to 5 prices at ITM_Price_Rank_1.
void Insert_Order_Lines(Database& db, long order, int& lineCounter, const std::vector<Default_Item_Row>& items,
                        int priceRank, int discountRatio, Money& vatSum, Money& grandTotal);

} // namespace ModuleOrderManuplate
