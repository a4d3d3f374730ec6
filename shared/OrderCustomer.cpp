/*
 * Gathers in one query what a new order header needs from a customer, its region and its
 * schedules. The joins may repeat the customer once per schedule, so the loop takes the plain
 * columns from the first row and looks at the schedule period in each row.
 */
#include "OrderCustomer.h"

#include "Database.h"

Order_Customer Read_Order_Customer(Database& db, qint64 customer)
{
    Order_Customer c;
    // One row per schedule, or one row with null schedule columns; both engines take the
    // join without parentheses.
    QSqlQuery q = db.query(
        QStringLiteral("SELECT CST_Distinc_Address, CST_Path_Defination, CST_Region_Code, CST_Default_Item, "
                       "CST_Discount_Ratio_1, CST_LoyalityId, CST_Lat, CST_Lon, RGN_Owner_Employee, "
                       "RGN_Price_Range, RGN_MDP_Group, SCH_Period "
                       "FROM CUSTOMERS LEFT JOIN REGIONS ON CUSTOMERS.CST_Region_Code = REGIONS.RGN_Code "
                       "LEFT JOIN SCHEDULES ON CUSTOMERS.CST_Sequence = SCHEDULES.SCH_Customer "
                       "WHERE CUSTOMERS.CST_Sequence = ?"),
        {qlonglong(customer)});
    while (q.next()) {
        // Found doubles as the first-row mark. Both joins are LEFT, so a customer without region
        // or schedule still yields a row and is found.
        if (!c.Found) {
            c.Found = true;
            c.Address = q.value(0).toString();
            c.Address_Description = q.value(1).toString();
            c.Region_Code = q.value(2).toString();
            c.Default_Item = q.value(3).toLongLong();
            c.Discount_Ratio = q.value(4).toInt();
            c.Loyalty_Id = q.value(5).toString();
            c.Lat = q.value(6).toDouble();
            c.Lon = q.value(7).toDouble();
            c.Region_Owner_Null = q.value(8).isNull();
            c.Region_Owner_Employee = c.Region_Owner_Null ? 0 : q.value(8).toLongLong();
            c.Region_Price_Rank = q.value(9).toInt();
            c.Region_Dispatch_Group = q.value(10).toLongLong();
        }
        // Tested outside the first-row block, since the period 5 row may come later: periods 1, 5,
        // 2 still set the flag.
        if (!q.value(11).isNull() && q.value(11).toInt() == 5)
            c.Every_Order = true;
    }
    return c;
}
