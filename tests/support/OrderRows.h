#pragma once

#include "Database.h"
#include "Money.h"

#include <QDate>
#include <QString>
#include <vector>

// A stored order as the tests of both programs' postings write it: its lines with their
// amounts as stored, and a header whose totals are the sums of the lines.
struct Order_Row_Line {
    long item;
    Money total; // with VAT
    Money vat;
    double qty6 = 1;
    double qty2 = 0;
};
struct Order_Row {
    long sequence = 0;
    long customer = 0;
    QDate day;
    int status = 0;
    std::vector<Order_Row_Line> lines;
    long courier = 0;
    bool collected = false;
    Money collectedAmount;
    int type = 0;
};

// Lines numbered from 1, item code "S" + item, VAT ratio 18 included, unique identifier
// sequence × 100 + line; no voucher and no fiche in the header.
inline void Write_Order_Row(Database& db, const Order_Row& o)
{
    Money vat, grand;
    int sub = 0;
    for (const Order_Row_Line& l : o.lines) {
        vat += l.vat;
        grand += l.total;
        db.execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, "
                                  "ORD_Item_Code, ORD_Unit_Price, ORD_VAT_Ratio, ORD_VAT_Included, ORD_Total_VAT, "
                                  "ORD_Total_Price, ORD_Qty_2, ORD_Qty_6, ORD_Unique_Identifier) "
                                  "VALUES (?, ?, ?, ?, ?, 18, 1, ?, ?, ?, ?, ?)"),
                   {qlonglong(o.sequence), ++sub, qlonglong(l.item), QStringLiteral("S%1").arg(l.item),
                    l.total.toVariant(), l.vat.toVariant(), l.total.toVariant(), l.qty2, l.qty6,
                    qlonglong(o.sequence * 100 + sub)});
    }
    db.execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Customer, ORH_Type, ORH_Action_Date, ORH_Status, "
                              "ORH_Order_Total, ORH_Order_VAT, ORH_Grand_Total, ORH_Toll_Collected, "
                              "ORH_Total_Collected, ORH_Porter_Employee, ORH_Voucher_Sequence, ORH_Stock_Fiche) "
                              "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)"),
               {qlonglong(o.sequence), qlonglong(o.customer), o.type, db.dialect().bindDate(o.day), o.status,
                (grand - vat).toVariant(), vat.toVariant(), grand.toVariant(), o.collected ? 1 : 0,
                o.collectedAmount.toVariant(), qlonglong(o.courier)});
}
