/*
 * Fills the dine-in floor in memory from TABLEDEFS and keeps the state of its bills current.
 * Load_Lounges resets the slots, reads the level 1 rows as lounges and then, lounge by lounge, has
 * Load_Tables read the level 2 rows filed under it and Load_Lounge_Sketch decode its picture. Bill
 * details are no part of that load: Refresh_Table_States reads the open orders into a map by table
 * code and copies them onto the loaded tables, so it has to follow a load before totals, customers
 * and waiters are known. Free_Table is the one function here that writes to the database.
 */
#include "ModuleLounges.h"

#include "Database.h"
#include "DbError.h"
#include "NativeRow.h"
#include "Texts.h"

#include <QHash>
#include <QSqlQuery>
#include <vector>

namespace ModuleLounges {

namespace {

// Orders at these statuses and above are closed (8 delivered, 9 cancelled).
constexpr int kClosedStatus = 8;

// Resets all 128 slots, not only the used ones. Load_Lounges depends on it: after a failed read it
// takes the first empty code as the end of the tables read.
void clearTables(Lounge_Record& lounge)
{
    for (Table_Record& t : lounge.Tables)
        t = Table_Record{};
}

} // namespace

int Load_Tables(Database& db, Lounge_Record& lounge)
{
    // Done before the query runs, so that a failure leaves no table of an earlier load behind the
    // ones just read.
    clearTables(lounge);
    int loaded = 0;
    db.forEachRow(QStringLiteral("SELECT TBL_Code, TBL_Description, TBL_Active_Order, TBL_Table_Left, "
                                 "TBL_Table_Right, TBL_Table_Top, TBL_Table_Bottom FROM TABLEDEFS "
                                 "WHERE TBL_Owner_Code = ? AND TBL_Level = 2 ORDER BY TBL_Code"),
                  {lounge.Code}, [&](const QSqlQuery& q) {
                      if (loaded >= kTableSlots)
                          return; // the 129th table on is ignored
                      Table_Record& t = lounge.Tables[size_t(loaded)];
                      t.Code = Texts::rightTrimmed(q.value(0).toString());
                      t.Description = Texts::rightTrimmed(q.value(1).toString());
                      t.Active_Order = q.value(2).toInt();
                      // No order is read here; the status stays 0 until Apply_Open_Bills finds the
                      // table's bill.
                      t.Order_Status = 0;
                      t.Left = q.value(3).toInt();
                      t.Right = q.value(4).toInt();
                      t.Top = q.value(5).toInt();
                      t.Bottom = q.value(6).toInt();
                      ++loaded;
                  });
    // An index, not a count: three tables give 2 and none gives -1, which makes the loops up to
    // Last_Table_Index run zero times.
    return loaded - 1;
}

bool Load_Lounge_Sketch(Database& db, Lounge_Record& lounge)
{
    QSqlQuery q = db.query(QStringLiteral("SELECT TBL_Sketch_Image FROM TABLEDEFS WHERE TBL_Code = ?"), {lounge.Code});
    if (!q.next()) {
        lounge.Has_Sketch = false;
        return true;
    }
    // A NULL image counts as success and leaves Has_Sketch set. Load_Lounges has emptied the
    // picture by then, so Shows_Sketch is false and the lounge is drawn as tiles.
    const QVariant image = q.value(0);
    if (image.isNull())
        return true;
    // Decoded in memory: no shared temporary file that another user could swap.
    lounge.Sketch_Picture = QImage::fromData(image.toByteArray());
    // QImage::fromData gives a null image for bytes it cannot decode, and that is the only case
    // reported as false.
    return !lounge.Sketch_Picture.isNull();
}

void Load_Lounges(Database& db, Lounges& lounges, const Log& log)
{
    for (Lounge_Record& l : lounges) {
        l.Code.clear();
        l.Description.clear();
        l.Last_Table_Index = 0;
        // A slot that now holds another lounge must not keep the previous one's sketch.
        l.Sketch_Picture = QImage();
    }
    // The log may be unset; calling an empty std::function would throw bad_function_call, which
    // the DbError handlers below do not catch.
    auto report = [&log](const QString& where, const QString& text) {
        if (log)
            log(where + QStringLiteral(" : ") + text);
    };
    // Two levels of handling: this outer block covers the lounge query, whose failure empties the
    // floor, while the inner blocks keep one lounge's failure from stopping the next.
    try {
        // Read whole before the tables: one connection runs one result at a time.
        struct Row {
            QString code, description;
            // True when the lounge row's TBL_Table_Left is above -1: 0 means a sketch, -1 none. A
            // NULL reads as 0 and so counts as a sketch.
            bool sketch;
        };
        std::vector<Row> rows;
        db.forEachRow(QStringLiteral("SELECT TBL_Code, TBL_Description, TBL_Table_Left FROM TABLEDEFS "
                                     "WHERE TBL_Level = 1 ORDER BY TBL_Code"),
                      {}, [&rows](const QSqlQuery& q) {
                          if (rows.size() < size_t(kLoungeSlots)) // the ninth lounge on is read and ignored
                              rows.push_back({Texts::rightTrimmed(q.value(0).toString()),
                                              Texts::rightTrimmed(q.value(1).toString()), q.value(2).toInt() > -1});
                      });
        for (size_t slot = 0; slot < rows.size(); ++slot) {
            Lounge_Record& l = lounges[slot];
            l.Code = rows[slot].code;
            l.Description = rows[slot].description;
            try {
                l.Last_Table_Index = Load_Tables(db, l);
            } catch (const DbError& e) {
                // The exception took Load_Tables' own count with it, so the filled slots are
                // counted again up to the first empty code. Three tables read before the failure
                // give index 2; none gives -1.
                int read = 0;
                while (read < kTableSlots && !l.Tables[size_t(read)].Code.isEmpty())
                    ++read;
                l.Last_Table_Index = read - 1;
                report(QStringLiteral("Load_Tables(") + l.Code + QLatin1Char(')'), e.message());
            }
            // Set whether or not the tables could be read, so a lounge with failed tables still
            // gets its sketch.
            l.Has_Sketch = rows[slot].sketch;
            if (l.Has_Sketch) {
                try {
                    if (!Load_Lounge_Sketch(db, l))
                        report(QStringLiteral("Load_Lounge_Sketch(") + l.Code + QLatin1Char(')'),
                               QStringLiteral("sketch is no picture"));
                } catch (const DbError& e) {
                    report(QStringLiteral("Load_Lounge_Sketch(") + l.Code + QLatin1Char(')'), e.message());
                }
            }
        }
    } catch (const DbError& e) {
        // Rows are copied into the slots only after the query has ended, but the codes are cleared
        // again here so that each slot surely reads as empty.
        for (Lounge_Record& l : lounges) {
            l.Code.clear();
            l.Description.clear();
            l.Last_Table_Index = 0;
        }
        report(QStringLiteral("Load_Lounges()"), e.message());
    }
}

// The inner join leaves out tables without an open order, while the left joins keep a bill whose
// customer or waiter has no row. Read_Open_Bills reads the columns by position, so their order
// must change in both places together.
QString Table_States_Statement()
{
    // The unary plus keeps SQLite from walking every order in key order to skip the sort: the
    // status index finds the few open ones and they are sorted.
    return QStringLiteral("SELECT TBL_Code, TBL_Active_Order, ORH_Sequence, CST_Sequence, CST_Record_Type, "
                       "CST_Subscriber_Code, CST_Name, ORH_Status, ORH_Grand_Total, ORH_Total_Collected, EMP_Name "
                       "FROM TABLEDEFS "
                       "JOIN ORDERS_H ON ORDERS_H.ORH_Table_Code = TABLEDEFS.TBL_Code "
                       "LEFT JOIN CUSTOMERS ON CUSTOMERS.CST_Sequence = ORDERS_H.ORH_Customer "
                       "LEFT JOIN EMPLOYEES ON EMPLOYEES.EMP_Sequence = ORDERS_H.ORH_Porter_Employee "
                       "WHERE ORDERS_H.ORH_Status < ? ORDER BY +ORDERS_H.ORH_Sequence");
}

Open_Bills Read_Open_Bills(Database& db)
{
    // The open bills by table code: few against the floor's tables, so the rows are kept and
    // each table looks its code up once.
    Open_Bills open;
    // Room for 512 entries, half of the 8 x 128 table slots, which spares rehashing while the rows
    // come in.
    open.reserve(kLoungeSlots * kTableSlots / 2);
    // Ascending sequence: the highest open order of a table is read last and stays. Every till
    // runs this every few seconds, so the values are read as the engine holds them.
    db.forEachNativeRow(Table_States_Statement(), {kClosedStatus}, [&open](const NativeRow& r) {
        const qint32 active = qint32(r.integer(1));
        // Skips a table whose TBL_Active_Order names no bill, and a bill whose customer has no
        // row. Such a table gets no entry here and therefore reads free.
        if (active <= 0 || r.isNull(2) || r.isNull(3))
            return;
        // The first row of a table creates its entry and a later one finds the same entry and
        // overwrites it. With orders 40 and 57 open on one table, the values of 57 remain.
        Table_Record& b = open[Texts::rightTrimmed(r.string(0))];
        b.Active_Order = active;
        b.Customer_Sequence = qint32(r.integer(3));
        b.Customer_Record_Type = qint32(r.integer(4));
        b.Customer_Code = Texts::rightTrimmed(r.string(5));
        b.Customer_Name = Texts::rightTrimmed(r.string(6));
        b.Order_Status = qint16(r.integer(7));
        b.Grand_Total = r.money(8);
        b.Total_Collected = r.money(9);
        if (!r.isNull(10)) // a bill without a waiter keeps the one of the table's earlier bill
            b.Waiter_Name = Texts::rightTrimmed(r.string(10));
    });
    return open;
}

void Apply_Open_Bills(const Open_Bills& open, Lounges& lounges)
{
    for (Lounge_Record& l : lounges) {
        if (l.Code.isEmpty())
            continue;
        // Only loaded tables are visited; slots behind Last_Table_Index keep their cleared state.
        for (int i = 0; i <= l.Last_Table_Index; ++i) {
            Table_Record& t = l.Tables[size_t(i)];
            // A table without a code is treated as having no bill, without a lookup.
            const auto found = t.Code.isEmpty() ? open.cend() : open.constFind(t.Code);
            if (found == open.cend()) {
                // Every bill field is reset together, or a table whose bill was closed would go on
                // showing the former customer or amount.
                t.Active_Order = -1;
                t.Customer_Sequence = -1;
                t.Customer_Record_Type = -1;
                t.Customer_Name.clear();
                t.Customer_Code.clear();
                t.Waiter_Name.clear();
                t.Grand_Total = Money();
                t.Total_Collected = Money();
                t.Order_Status = 0;
                continue;
            }
            const Table_Record& b = *found;
            // Copied field by field because the map's record holds bill values only: assigning it
            // whole would wipe the table's code, description and rectangle.
            t.Active_Order = b.Active_Order;
            t.Customer_Sequence = b.Customer_Sequence;
            t.Customer_Record_Type = b.Customer_Record_Type;
            t.Customer_Code = b.Customer_Code;
            t.Customer_Name = b.Customer_Name;
            t.Order_Status = b.Order_Status;
            t.Grand_Total = b.Grand_Total;
            t.Total_Collected = b.Total_Collected;
            t.Waiter_Name = b.Waiter_Name;
        }
    }
}

void Refresh_Table_States(Database& db, Lounges& lounges)
{
    // The read finishes before the first table is touched, so an exception from it leaves the old
    // states whole.
    Apply_Open_Bills(Read_Open_Bills(db), lounges);
}

bool Free_Table(Database& db, Lounges& lounges, int lounge, int table, qint32 order)
{
    if (lounge < 0 || lounge >= kLoungeSlots || table < 0 || table > lounges[size_t(lounge)].Last_Table_Index
        || table >= kTableSlots)
        return false;
    Table_Record& t = lounges[size_t(lounge)].Tables[size_t(table)];
    // The test on TBL_Active_Order sits in the UPDATE itself, so no other terminal can change the
    // table between a check and the write. If the table now names another order, no row changes.
    const int changed = db.execute(
        QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 0 WHERE TBL_Code = ? AND TBL_Active_Order = ?"),
        {t.Code, qlonglong(order)});
    // Memory follows the database only when a row really changed; otherwise the table keeps its
    // state until the next refresh.
    if (changed > 0)
        t.Active_Order = 0;
    return changed > 0;
}

std::pair<int, int> Find_Table(const Lounges& lounges, const QString& code)
{
    for (int s = 0; s < kLoungeSlots; ++s) {
        const Lounge_Record& l = lounges[size_t(s)];
        // An empty slot has Last_Table_Index 0, so without this test its first table would be
        // compared too.
        if (l.Code.isEmpty())
            continue;
        for (int i = 0; i <= l.Last_Table_Index && i < kTableSlots; ++i)
            if (l.Tables[size_t(i)].Code == code)
                return {s, i};
    }
    return {-1, -1};
}

} // namespace ModuleLounges
