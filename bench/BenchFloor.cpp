/*
 * Fills a dine-in floor whose rows agree across tables without any lookup: closed bills take the
 * order numbers from 1 up, open bills the numbers after them, and table, order and customer
 * numbers follow from the same arithmetic. Seed_Floor writes it all in one transaction into tables
 * that must already exist, and Floor_States_Join reads the open bills back.
 */
#include "BenchFloor.h"

#include "RowBatch.h"

namespace benchdb {

QString Floor_Table_Code(int lounge, int table)
{
    // Both arguments count from 0, the code from 1: (0, 11) gives "001.012".
    return QStringLiteral("%1.%2").arg(lounge + 1, 3, 10, QLatin1Char('0')).arg(table + 1, 3, 10, QLatin1Char('0'));
}

void Seed_Floor(Database& db, int lounges, int tables, int open, int closed)
{
    TransactionScope tx(db);
    RowBatch tableRows(QStringLiteral("INSERT INTO TABLEDEFS (TBL_Code, TBL_Level, TBL_Owner_Code, TBL_Description, "
                                      "TBL_Active_Order, TBL_Table_Left, TBL_Table_Right, TBL_Table_Top, TBL_Table_Bottom)"),
                       QStringLiteral("(?, ?, ?, ?, ?, -1, -1, -1, -1)"));
    for (int l = 0; l < lounges; ++l) {
        const QString lounge = QStringLiteral("%1").arg(l + 1, 3, 10, QLatin1Char('0'));
        tableRows.add({lounge, 1, QString(), QStringLiteral("Salon %1").arg(l + 1), 0});
        for (int t = 0; t < tables; ++t) {
            // Tables are counted through all lounges. With 10 tables a lounge and 100 closed
            // bills, l = 1 and t = 3 give n = 13 and, if open, active order 114.
            const int n = l * tables + t;
            tableRows.add({Floor_Table_Code(l, t), 2, lounge, QStringLiteral("Masa %1").arg(t + 1),
                           n < open ? closed + n + 1 : 0});
        }
    }
    tableRows.write(db);
    RowBatch customers(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Record_Type, CST_Subscriber_Code, CST_Name)"),
                       QStringLiteral("(?, ?, ?, ?)"));
    for (int c = 1; c <= open; ++c)
        customers.add({c, c % 3 == 0 ? 0 : 1, QStringLiteral("C-%1").arg(c), QStringLiteral("Müşteri %1").arg(c)});
    customers.write(db);
    db.execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name) VALUES (7001, 'Garson')"));
    RowBatch orders(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Type, ORH_Table_Code, ORH_Status, ORH_Customer, "
                                   "ORH_Grand_Total, ORH_Total_Collected, ORH_Porter_Employee)"),
                    QStringLiteral("(?, 1, ?, ?, ?, 125.5, 0, 7001)"));
    for (int o = 1; o <= closed + open; ++o) {
        const bool isOpen = o > closed;
        // The way back: order 114 gives n = 13, so lounge 1, table 3, customer 14. Closed bills
        // wrap round the floor, which needs at least one table.
        const int n = isOpen ? o - closed - 1 : o % (lounges * tables);
        orders.add({o, Floor_Table_Code(n / tables, n % tables), isOpen ? o % 5 : Floor_Closed_Status + o % 2,
                    isOpen ? n + 1 : 1});
    }
    orders.write(db);
    tx.commit();
}

// The unary plus keeps SQLite from sorting by an index on ORH_Sequence, leaving the status index
// for the filter. The left joins keep bills without a customer or waiter.
const char* const Floor_States_Join =
    "SELECT TBL_Code, TBL_Active_Order, ORH_Sequence, CST_Sequence, CST_Record_Type, CST_Subscriber_Code, CST_Name, "
    "ORH_Status, ORH_Grand_Total, ORH_Total_Collected, EMP_Name FROM TABLEDEFS "
    "JOIN ORDERS_H ON ORDERS_H.ORH_Table_Code = TABLEDEFS.TBL_Code "
    "LEFT JOIN CUSTOMERS ON CUSTOMERS.CST_Sequence = ORDERS_H.ORH_Customer "
    "LEFT JOIN EMPLOYEES ON EMPLOYEES.EMP_Sequence = ORDERS_H.ORH_Porter_Employee "
    "WHERE ORDERS_H.ORH_Status < ? ORDER BY +ORDERS_H.ORH_Sequence"; // served by the status index

} // namespace benchdb
