#pragma once

#include "Money.h"

#include <QHash>
#include <QImage>
#include <QString>
#include <array>
#include <functional>

class Database;

// The point of sale's picture of the dine-in floor: 8 lounge slots of 128 table slots, each
// table with its rectangle on the lounge sketch and the state of its open bill. Loaded at
// start-up and after table operations; the bill states are reloaded by Refresh_Table_States.
// UI thread; the caller's connection.
namespace ModuleLounges {

inline constexpr int kLoungeSlots = 8;
inline constexpr int kTableSlots = 128;

struct Table_Record {
    QString Code;
    QString Description;
    // The open bill's ORH_Sequence as TBL_Active_Order holds it; 0 loaded free, -1 after a
    // refresh found no open order. Occupied only when above 0.
    qint32 Active_Order = 0;
    qint16 Order_Status = 0;
    Money Grand_Total;
    Money Total_Collected;
    QString Waiter_Name;
    qint32 Customer_Sequence = 0;
    qint32 Customer_Record_Type = 0; // 1 the table's pseudo-customer, 0 a real one, -1 none
    QString Customer_Code;
    QString Customer_Name;
    // The rectangle on the sketch, pixels; -1 when not loaded.
    qint32 Left = -1;
    qint32 Top = -1;
    qint32 Right = -1;
    qint32 Bottom = -1;

    bool Occupied() const { return Active_Order > 0; }
    Money Amount_Due() const { return Grand_Total - Total_Collected; }
};

struct Lounge_Record {
    QString Code; // "" marks an empty slot
    QString Description;
    std::array<Table_Record, kTableSlots> Tables;
    // Index of the last loaded table: -1 without tables; 0 in an empty slot.
    int Last_Table_Index = 0;
    // Drawn on its sketch; a lounge whose sketch has no picture is drawn as tiles.
    bool Has_Sketch = false;
    QImage Sketch_Picture;

    int Table_Count() const { return Code.isEmpty() ? 0 : Last_Table_Index + 1; }
    bool Shows_Sketch() const { return Has_Sketch && !Sketch_Picture.isNull(); }
};

using Lounges = std::array<Lounge_Record, kLoungeSlots>;
// Where a failing load step is reported (one line each).
using Log = std::function<void(const QString&)>;

// Loads the lounges in code order into the slots, and their tables and sketches. A failing
// statement is logged and the load goes on: a failing lounge query leaves every slot empty, a
// lounge whose tables fail keeps those read before.
void Load_Lounges(Database& db, Lounges& lounges, const Log& log);
// The tables of one lounge slot (in code order, at most 128); the index of the last one, -1
// for none. Throws DbError; the tables read before the failure stay.
int Load_Tables(Database& db, Lounge_Record& lounge);
// The lounge's sketch decoded in memory. No row: no sketch; a null image changes nothing.
// Throws DbError; false when stored bytes are no picture (the picture is then empty).
bool Load_Lounge_Sketch(Database& db, Lounge_Record& lounge);

// The bill state of every loaded table from one query over the open orders (status below 8).
// A table no open order names reads free (-1); of several open orders of one table the highest
// sequence gives status, totals, customer and waiter; Active_Order always comes from
// TBL_Active_Order. Throws DbError, leaving the tables as they were.
void Refresh_Table_States(Database& db, Lounges& lounges);
// Its two halves: the open bills' fields by table code, read by one query (throws DbError), and
// those set on the loaded tables, the others read free. A read kept may be set again.
using Open_Bills = QHash<QString, Table_Record>;
Open_Bills Read_Open_Bills(Database& db);
void Apply_Open_Bills(const Open_Bills& open, Lounges& lounges);
// Its statement; one value, the closed status.
QString Table_States_Statement();

// Frees the table in the database and in memory, but only while TBL_Active_Order still names
// `order`: a bill another terminal opened meanwhile keeps its table. True when freed.
// Throws DbError.
bool Free_Table(Database& db, Lounges& lounges, int lounge, int table, qint32 order);

// The slot and index of the table with that code; {-1, -1} when it is not loaded.
std::pair<int, int> Find_Table(const Lounges& lounges, const QString& code);

} // namespace ModuleLounges
