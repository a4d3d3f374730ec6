#pragma once

#include "ModuleLounges.h"
#include "TableOperations.h"

#include <QDateTime>
#include <QString>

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
};
// "Adisyon Aç": while the table is free (0, or naming a closed or missing order) a new table
// bill for the table's pseudo-customer is made and stored on the table in one transaction;
// a table taken meanwhile gives its open bill instead and nothing is made. The pseudo-customer
// is found or made first, on its own.
Opened_Bill Open_Table_Bill(TavloContext& ctx, const QString& tableCode, const QDateTime& now,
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

} // namespace DineInLogic
