#pragma once

#include "Database.h"
#include "Money.h"

#include <QSqlQuery>
#include <ostream>
#include <vector>

// The portions of the shipped portion unit (0.5, 1, 1.5, 2 with buttons), and the row that one
// portion of an item priced by portion is stored as, whichever program or terminal wrote it:
// the portion in ORD_Qty_1, the count in ORD_Qty_2 and ORD_Qty_6, the portion's rank price.
struct Portion_Case {
    const char* name;
    float portion;
    const char* sent; // as the handheld's page sends it, its comma read as a point
};
inline constexpr Portion_Case kPortionCases[] = {
    {"Yarım", 0.5f, "0.5"}, {"Tam", 1.0f, "1"}, {"1,5", 1.5f, "1.5"}, {"Duble", 2.0f, "2"}};

struct Stored_Line {
    int item;
    float qty1, qty2, qty6;
    Money unit, total;
    bool operator==(const Stored_Line&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Stored_Line& l)
{
    return out << "item " << l.item << ", " << l.qty1 << "/" << l.qty2 << "/" << l.qty6 << ", "
               << l.unit.toString(2).toStdString() << ", " << l.total.toString(2).toStdString();
}

inline Stored_Line Portion_Row(int item, float portion, Money price)
{
    return Stored_Line{item, portion, 1, 1, price, price};
}

// The order's lines as stored, in line order.
inline std::vector<Stored_Line> Read_Stored_Lines(Database& db, qint64 order)
{
    std::vector<Stored_Line> out;
    QSqlQuery q = db.query(QStringLiteral("SELECT ORD_Item_Sequence, ORD_Qty_1, ORD_Qty_2, ORD_Qty_6, ORD_Unit_Price, "
                                          "ORD_Total_Price FROM ORDERS_D WHERE ORD_Sequence = ? ORDER BY ORD_Sub_Sequence"),
                           {order});
    while (q.next())
        out.push_back({q.value(0).toInt(), q.value(1).toFloat(), q.value(2).toFloat(), q.value(3).toFloat(),
                       Money::fromVariant(q.value(4)), Money::fromVariant(q.value(5))});
    return out;
}
