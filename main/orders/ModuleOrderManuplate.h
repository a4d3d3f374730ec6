#pragma once

#include "Money.h"

#include <QString>

class Database;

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

} // namespace ModuleOrderManuplate
