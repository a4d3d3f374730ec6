#pragma once

#include "ModuleLounges.h"
#include "TableOperations.h"

#include <QDateTime>
#include <QString>
#include <array>

struct TavloContext;

// What the dine-in floor does to a table's bill apart from its window: opening a bill on a
// free table, opening a table's stored bill, and freeing the table when the bill's order
// window closes. A table is claimed and freed only under the floor's write lock and only
// while it holds what the floor expects, so two terminals never lose a bill. UI thread; the
// context's connection. Throws DbError (nothing written).
namespace DineInLogic {

struct Opened_Bill {
    qint32 Order = 0;     // the bill to open in an order window; 0: none (no such table)
    bool Created = false; // false: the table already had an open bill (taken meanwhile)
    bool Default_Lines_Added = false; // the new bill got the default lines
};
// "Adisyon Aç": while the table is free (0, or naming a closed or missing order) a new table
// bill for the table's pseudo-customer is made and stored on the table in one transaction;
// a table taken meanwhile gives its open bill instead and nothing is made. The pseudo-customer
// is found or made first, on its own.
Opened_Bill Open_Table_Bill(TavloContext& ctx, const QString& tableCode, const QDateTime& now,
                            const TableOperations::Statement_Hook& hook = {});
// The same for a chosen customer (the customer window's choice).
Opened_Bill Open_Customer_Bill(TavloContext& ctx, const QString& tableCode, qint32 customer, const QDateTime& now,
                               const TableOperations::Statement_Hook& hook = {});

enum class Stored_Bill {
    Open,    // still open: its window is to be opened
    Freed,   // closed elsewhere: the table was freed and the states refreshed
    Missing, // no such order: nothing happens
};
// "Adisyonu Düzenle" on the selected table whose stored bill is `order`.
Stored_Bill Open_Table_Order(Database& db, ModuleLounges::Lounges& lounges, int lounge, int table, qint32 order);

// An order window of the floor closed on `order`: a delivered or cancelled order frees its own
// table (by ORH_Table_Code), whichever table is selected, but only while that table still
// names the order; then the table states are refreshed. -1 or a missing order only refreshes.
// True when a table was freed.
bool Order_Form_Closed(Database& db, ModuleLounges::Lounges& lounges, qint32 order);

// The floor's action buttons 1 to 5 that a table offers (index 0 unused).
enum Action_Button { Change_Customer = 1, Edit_Customer = 2, Open_Bill = 3, Edit_Bill = 4, Table_Operations = 5 };
using Button_Set = std::array<bool, 6>;
// `table` null: nothing selected. `storedStatus`: ORH_Status of the table's Active_Order, -1
// when it has none or no such order (read only for an Active_Order other than 0).
Button_Set Table_Buttons(const ModuleLounges::Table_Record* table, int storedStatus);
// Table_Buttons with the stored status read from the database. Throws DbError.
Button_Set Table_Buttons(Database& db, const ModuleLounges::Table_Record* table);

// The floor's clock line: the short date, the weekday and the time, in Turkish whatever the
// machine's language ("15.12.2026 Salı    15:23").
QString Clock_Text(const QDateTime& at);

// The loyalty key of a typed text: its characters from '0' (code 48) up, in order.
QString Loyalty_Key(const QString& text);
struct Loyalty_Result {
    qint32 Order = -1; // the open order carrying the key; -1 none
    bool Beep = false; // something was looked up and nothing found
};
// The open order (status below 8) whose ORH_LoyalityId is the text's key. A blank text looks
// nothing up; a text without key characters finds nothing (an empty key would match every
// order without a card). Throws DbError.
Loyalty_Result Find_Order_By_Loyalty_Id(Database& db, const QString& text);

} // namespace DineInLogic
