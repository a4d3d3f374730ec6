/*
 * Adds to the sales fixture the rows that make up a dining floor. Each helper writes with plain
 * INSERTs, and a test builds its floor from lounges down to bills before the code under test reads
 * it. Rows are tied together by bare codes and sequences that the helpers do not check, which lets
 * a test build stale or dangling links. In particular, bill() leaves the table's active order
 * alone: a table names a bill only if the test passes that to table() or updates the row.
 */
#pragma once

#include "Money.h"
#include "SalesFixture.h"

// A floor in the database: lounges and tables of TABLEDEFS, table orders, their customers and
// waiters.
class FloorTest : public SalesTest
{
protected:
    // A lounge is a level 1 row without owner. Its left edge column doubles as the sketch flag: -1
    // shows tiles, 0 asks for the sketch.
    void lounge(const QString& code, const QString& description, int sketchLeft = -1,
                const QByteArray& sketch = QByteArray())
    {
        // A null sketch is bound as a typed null, so the column gets NULL and not an empty blob.
        db().execute(QStringLiteral("INSERT INTO TABLEDEFS (TBL_Code, TBL_Level, TBL_Owner_Code, TBL_Description, "
                                    "TBL_Active_Order, TBL_Table_Left, TBL_Table_Right, TBL_Table_Top, "
                                    "TBL_Table_Bottom, TBL_Sketch_Image) VALUES (?, 1, '', ?, 0, ?, -1, -1, -1, ?)"),
                     {code, description, sketchLeft, sketch.isNull() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(sketch)});
    }
    // The corners are stored as given, right and bottom inclusive: (5, 6) to (25, 26) writes left
    // 5, right 25, top 6, bottom 26. The default writes -1 four times, a table without a place.
    void table(const QString& owner, const QString& code, const QString& description, int active = 0,
               QRect r = QRect(QPoint(-1, -1), QPoint(-1, -1)))
    {
        db().execute(QStringLiteral("INSERT INTO TABLEDEFS (TBL_Code, TBL_Level, TBL_Owner_Code, TBL_Description, "
                                    "TBL_Active_Order, TBL_Table_Left, TBL_Table_Right, TBL_Table_Top, "
                                    "TBL_Table_Bottom) VALUES (?, 2, ?, ?, ?, ?, ?, ?, ?)"),
                     {code, owner, description, active, r.left(), r.right(), r.top(), r.bottom()});
    }
    // Lounge "001" with free tables "001.001", "001.002", ... of these descriptions.
    void salon(const QStringList& tables)
    {
        lounge(QStringLiteral("001"), QStringLiteral("Salon"));
        // Numbered from 1 and padded to three digits: tables[0] becomes "001.001".
        for (int i = 0; i < tables.size(); ++i)
            table(QStringLiteral("001"), QStringLiteral("001.%1").arg(i + 1, 3, 10, QLatin1Char('0')), tables[i]);
    }
    void customer(int sequence, int recordType, const QString& code, const QString& name)
    {
        db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Record_Type, CST_Subscriber_Code, CST_Name) "
                                    "VALUES (?, ?, ?, ?)"),
                     {sequence, recordType, code, name});
    }
    void employee(int sequence, const QString& name)
    {
        db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name) VALUES (?, ?)"), {sequence, name});
    }
    // Filled with designated initialisers, which must follow the order of these fields.
    struct Bill {
        int sequence;
        QString table;
        int status = 0;
        int customer = 0;
        Money grand = Money();
        Money collected = Money();
        int waiter = 0;
    };
    void bill(const Bill& b)
    {
        db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Type, ORH_Table_Code, ORH_Status, ORH_Customer, "
                                    "ORH_Grand_Total, ORH_Total_Collected, ORH_Porter_Employee) "
                                    "VALUES (?, 1, ?, ?, ?, ?, ?, ?)"),
                     {b.sequence, b.table, b.status, b.customer, b.grand.toVariant(), b.collected.toVariant(), b.waiter});
    }
    // Reads the database, not the loaded lounges, so a test can compare the two.
    int activeOrder(const QString& table)
    {
        return db().scalar(QStringLiteral("SELECT TBL_Active_Order FROM TABLEDEFS WHERE TBL_Code = ?"), {table}).toInt();
    }
};
