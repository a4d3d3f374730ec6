#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>

class Database;

// Moving a table's open bill to a free table and adding another table's open bill to it. Each
// runs in one transaction under the floor's write lock and re-reads both tables there, so two
// terminals acting on one table at once leave one result: the later one finds its
// preconditions gone and changes nothing. Throws DbError (nothing written). UI thread; the
// caller's connection.
namespace TableOperations {

// The name of the database-wide lock that every writer of a table's active bill takes.
inline constexpr char kFloorLock[] = "tavlo-floor-tables";

// Called before each statement (tests break the operation there); may throw DbError.
using Statement_Hook = std::function<void()>;

// Why an operation changed nothing, read under the lock: another terminal may have acted on
// either table since the picker was shown.
enum class Outcome {
    Done,
    Not_Possible, // no such table, or a table chosen as its own target
    Source_Gone,  // the source table holds no open bill any more (closed, moved or merged)
    Target_Taken, // the move's target table holds a bill now
    Chosen_Gone,  // the merge's chosen table holds no open bill any more
};

// TBL_Active_Order of the table, read with its row locked until the transaction ends; -1 when
// there is no such table.
qint32 Stored_Active_Order(Database& db, const QString& tableCode, const Statement_Hook& hook = {});
// ORH_Status of the order; -1 when there is no such order.
int Order_Status(Database& db, qint32 order, const Statement_Hook& hook = {});

// The source's open bill goes to the target, which must hold no bill (0). The bill keeps its
// lines, and its customer unless that is the source table's own (the name a table bill shows
// on the fiche and the kitchen sheet): then it takes `targetTableCustomer`, the target table's
// (none when 0).
Outcome Move_Table_Bill(Database& db, const QString& source, const QString& target, const Statement_Hook& hook = {},
                        qint32 targetTableCustomer = 0);

// The chosen table's open bill is cancelled (9, its cancel reason "<source table> adisyonuna
// birleştirildi") and its table freed; its lines, with their
// options and with new line identifiers, are appended to the source's open bill after its
// highest line, whose totals become the sums over its lines.
Outcome Merge_Table_Bills(Database& db, const QString& source, const QString& chosen, const Statement_Hook& hook = {});

// The table picker of the operations window, read straight from TABLEDEFS.
struct Picker_Entry {
    QString Code;
    QString Description;
    qint32 Active_Order = 0;
};
// The lounges (level 1) in code order.
QList<Picker_Entry> Picker_Lounges(Database& db);
// The lounge's tables in code order, without `source`: free ones (TBL_Active_Order 0) for
// `withBill` false, those with a bill otherwise.
QList<Picker_Entry> Picker_Tables(Database& db, const QString& lounge, bool withBill, const QString& source);

} // namespace TableOperations
