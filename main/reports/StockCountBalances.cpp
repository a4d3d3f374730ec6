#include "StockCountBalances.h"

#include "Database.h"

#include <algorithm>

namespace StockCountBalances {

Balances Since_Last_Count(Database& db, const std::vector<qint64>& items)
{
    // Each statement reads the stock lines once, so the items go in as few statements as the
    // engine's limit of bound values allows (each item is bound twice); a few hundred per
    // statement read the lines three times over for a thousand items on the server.
    const size_t chunk = std::clamp<size_t>(size_t(db.boundValuesLimit()) / 2, 1, 5000);
    Balances result;
    for (size_t from = 0; from < items.size(); from += chunk) {
        const size_t count = std::min(chunk, items.size() - from);
        QVariantList binds;
        QStringList marks;
        for (size_t k = 0; k < count; ++k) {
            binds << items[from + k];
            marks << QStringLiteral("?");
        }
        const QString in = marks.join(QStringLiteral(", "));
        binds += binds;
        QSqlQuery q = db.query(
            QStringLiteral("SELECT d.STD_Item_Sequence, d.STD_WareHouse, "
                           "SUM(CASE WHEN d.STD_Operand = 1 THEN d.STD_Quantity ELSE 0 END), "
                           "SUM(CASE WHEN d.STD_Operand = -1 THEN d.STD_Quantity ELSE 0 END) "
                           "FROM STOCKS_D d LEFT JOIN (SELECT STOCKS_D.STD_Item_Sequence AS i, STOCKS_D.STD_WareHouse AS w, "
                           "MAX(STOCKS_D.STD_Sequence) AS g FROM STOCKS_D JOIN STOCKS_H "
                           "ON STOCKS_H.STH_Sequence = STOCKS_D.STD_Sequence WHERE STOCKS_H.STH_Type = 8 "
                           "AND STOCKS_D.STD_Item_Sequence IN (%1) GROUP BY STOCKS_D.STD_Item_Sequence, STOCKS_D.STD_WareHouse) c "
                           "ON c.i = d.STD_Item_Sequence AND c.w = d.STD_WareHouse "
                           "WHERE d.STD_Item_Sequence IN (%1) AND d.STD_Sequence >= COALESCE(c.g, 0) "
                           "GROUP BY d.STD_Item_Sequence, d.STD_WareHouse")
                .arg(in),
            binds);
        while (q.next())
            result[{q.value(0).toLongLong(), q.value(1).toLongLong()}] = {q.value(2).toDouble(), q.value(3).toDouble()};
    }
    return result;
}

} // namespace StockCountBalances
