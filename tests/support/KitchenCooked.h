#pragma once

#include "Database.h"
#include "KitchenWorkList.h"

#include <QSqlQuery>
#include <map>
#include <vector>

// What the kitchen was told to make by `sheets`, per line identifier: a new line's count and each
// change of count, summed; lines that come to nothing are left out.
inline std::map<int, float> Kitchen_Cooked(const std::vector<Work_Order_Sheet>& sheets)
{
    std::map<int, float> out;
    for (const Work_Order_Sheet& sheet : sheets)
        for (const Work_Order_Sheet::Row& r : sheet.Rows)
            out[r.Unique_Identifier] += r.Added ? r.Quantity : r.Qty_Changed ? r.Change : 0;
    std::erase_if(out, [](const auto& line) { return line.second == 0; });
    return out;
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
