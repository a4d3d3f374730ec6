#pragma once

#include "Database.h"
#include "KitchenWorkList.h"

#include <QSqlQuery>
#include <QTest>
#include <map>
#include <vector>

// What the kitchen was told to make by `sheets`, per line identifier: a new line's count and each
// change of count, summed, less a line taken off (its count as last sent); lines that come to
// nothing are left out. A cancelled order's sheet lists its lines as they stay stored.
inline std::map<int, float> Kitchen_Cooked(const std::vector<Work_Order_Sheet>& sheets)
{
    std::map<int, float> out;
    for (const Work_Order_Sheet& sheet : sheets)
        for (const Work_Order_Sheet::Row& r : sheet.Rows) {
            if (r.Canceled && !sheet.Cancelled)
                out[r.Unique_Identifier] -= r.Quantity;
            else
                out[r.Unique_Identifier] += r.Added ? r.Quantity : r.Qty_Changed ? r.Change : 0;
        }
    std::erase_if(out, [](const auto& line) { return line.second == 0; });
    return out;
}

// A kitchen printer that takes every sheet it is given, as the work list takes one: a sheet owed
// in the database is taken by one program only (its row claimed, then cleared), so a sheet given
// twice counts once; one that owes nothing (no line changed) is no sheet. Throws DbError.
inline void Kitchen_Take(KitchenWorkList& list, Database& db, const Work_Order_Sheet& sheet,
                         std::vector<Work_Order_Sheet>& taken)
{
    // A sheet that owes nothing lists nothing for a printer.
    if (sheet.Owed == 0)
        return;
    KitchenWorkList::Owed_Sheet owed;
    owed.Sheet = sheet;
    if (!list.Claim(owed, false))
        return;
    db.execute(QStringLiteral("DELETE FROM WORKSHOPOWED WHERE WSO_Order_Sequence = ? AND WSO_Sub_Sequence = ?"),
               {sheet.Order, sheet.Owed});
    taken.push_back(sheet);
}

// The same for every sheet `order` owes (every order for 0) that the work list's sweep would
// take: one nobody holds, one this program holds, one a program gone holds. Throws DbError.
inline void Kitchen_Take_Owed(KitchenWorkList& list, Database& db, qint32 order, std::vector<Work_Order_Sheet>& taken)
{
    for (const KitchenWorkList::Owed_Sheet& owed : list.Read_Owed(order)) {
        const bool stale = owed.State == 1 && !(owed.Held_By == list.Identity);
        if (stale && !list.Holder_Gone(owed))
            continue;
        if (!list.Claim(owed, stale))
            continue;
        db.execute(QStringLiteral("DELETE FROM WORKSHOPOWED WHERE WSO_Order_Sequence = ? AND WSO_Sub_Sequence = ?"),
                   {owed.Sheet.Order, owed.Sheet.Owed});
        taken.push_back(owed.Sheet);
    }
}

// The stored count of each line of `order`, per line identifier, to hold against the above.
inline std::map<int, float> Stored_Counts(Database& db, qint32 order)
{
    std::map<int, float> out;
    QSqlQuery q = db.query(QStringLiteral("SELECT ORD_Unique_Identifier, ORD_Qty_2 FROM ORDERS_D WHERE ORD_Sequence = ?"),
                           {order});
    while (q.next())
        out[q.value(0).toInt()] += q.value(1).toFloat();
    return out;
}

// The kitchen of these tests: one printer, "Mutfak".
inline KitchenWorkList::Settings One_Kitchen_Printer()
{
    KitchenWorkList::Settings s;
    s.Style = 1;
    s.Printer = QStringLiteral("Mutfak");
    return s;
}

// Sweeps every order as a program's timer does until `count` sheets were taken in all; waits for
// a server to answer again, a minute at most. Throws DbError.
inline bool Kitchen_Sweep_Until(KitchenWorkList& list, Database& db, std::vector<Work_Order_Sheet>& taken, size_t count)
{
    return QTest::qWaitFor(
        [&] {
            Kitchen_Take_Owed(list, db, 0, taken);
            return taken.size() == count;
        },
        60000);
}
