/*
 * Gives dispatch tests a small fixed set of base records and a way to compare the database before
 * and after. SetUp() seeds regions, customers, items, groups and employees; a test then calls
 * order() for each order it needs, and snapshot() turns the rows a dispatch writes into one text.
 * The defaults in Order refer to keys seeded in SetUp(), so the two have to change together.
 */
#pragma once

#include "Database.h"
#include "Money.h"
#include "TestDatabase.h"

#include <QDate>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <vector>

// Two regions, two customers, three items (the third passive), two dispatch groups and two
// employees, and open orders written as a test needs them.
class DispatchFixture : public NewDatabaseTest
{
protected:
    static inline const QDate kToday{2026, 3, 10};

    // The price is for the whole line, not for one unit. order() divides it by qty1 * qty2, so 2
    // by 6 at a price of 60 is stored as quantity 12 at 5 each, and neither quantity may be zero.
    struct Line {
        long item;
        double qty1;
        const char* price; // with VAT
        const char* vat;
        double qty2 = 1;
    };
    // The defaults describe an order of customer 10 in group 1 that has no dispatch and no courier
    // yet.
    struct Order {
        long sequence;
        long customer = 10;
        long group = 1;
        QDate day = kToday;
        int hour = 14;
        int minute = 5;
        std::vector<Line> lines;
        int status = 0;
        long dispatch = 0;
        long courier = 0;
    };

    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        // A skip in the base SetUp() ends only that function, so it has to be checked here before
        // the database is used.
        if (IsSkipped())
            return;
        db().execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Level, RGN_Owner_Code, RGN_User_Code, RGN_Description) "
                                    "VALUES ('001', 1, '', 'K', 'Kadıköy'), ('002', 1, '', 'M', 'Moda')"));
        // Customer 10 starts with a balance of 100 - 40 = 60, customer 11 with none, and they are
        // in different regions.
        db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name, CST_Region_Code, "
                                    "CST_Total_Debit, CST_Total_Credit, CST_Record_Type) VALUES "
                                    "(10, 'A01', 'Ayşe Işık', '001', 100, 40, 0), (11, 'B02', 'Bora Çelik', '002', 0, 0, 0)"));
        db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Unit, "
                                    "ITM_Price_Rank_1, ITM_VAT_Ratio, ITM_VAT_Included, ITM_IsPassive) VALUES "
                                    "(1, 'S1', 'Su 19 L', 0, 5, 8, 1, 0), (2, 'E2', 'Ekmek', 0, 2.5, 1, 1, 0), "
                                    "(3, 'P3', 'Eski Şişe', 0, 1, 18, 1, 1)"));
        db().execute(QStringLiteral("INSERT INTO MDGROUPS (MDG_Sequence, MDG_Description, MDG_Routing_Day, MDG_Routing_Regions) "
                                    "VALUES (1, 'Kuzey', 1, ''), (2, 'Güney', 2, '')"));
        db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_Associated_Warehouse) VALUES "
                                    "(7, 'Can Kurye', 3), (8, 'Deniz', 0)"));
    }

    void order(const Order& o)
    {
        Money vat, grand;
        int sub = 0;
        for (const Line& l : o.lines) {
            const Money price = Money::fromString(QString::fromLatin1(l.price));
            const Money lineVat = Money::fromString(QString::fromLatin1(l.vat));
            vat += lineVat;
            // The price already contains the VAT, so the header's grand total is the plain sum of
            // the prices and the VAT is only summed beside it.
            grand += price;
            db().execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Item_Code, "
                                        "ORD_Unit_Price, ORD_Total_VAT, ORD_Total_Price, ORD_Qty_1, ORD_Qty_2, ORD_Qty_6, "
                                        "ORD_Unique_Identifier) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {qlonglong(o.sequence), ++sub, qlonglong(l.item), QStringLiteral("C%1").arg(l.item),
                          (price / (l.qty1 * l.qty2)).toVariant(), lineVat.toVariant(), price.toVariant(), l.qty1, l.qty2,
                          l.qty1 * l.qty2, qlonglong(o.sequence * 100 + sub)});
        }
        // The target is 9:30 on the day after o.day, so a mix-up of order day and target day
        // shows.
        db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Customer, ORH_Type, ORH_Action_Date, "
                                    "ORH_Order_Hour, ORH_Order_Minute, ORH_Target_Date, ORH_Target_Hour, ORH_Target_Minute, "
                                    "ORH_Status, ORH_Grand_Total, ORH_Order_VAT, ORH_Porter_Employee, ORH_MDP_Group, "
                                    "ORH_MDP_Sequence, ORH_Live_Status, ORH_Delivery_Address, ORH_Note) "
                                    "VALUES (?, ?, 0, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)"),
                     {qlonglong(o.sequence), qlonglong(o.customer), db().dialect().bindDate(o.day), o.hour, o.minute,
                      db().dialect().bindDate(o.day.addDays(1)), 9, 30, o.status, grand.toVariant(), vat.toVariant(),
                      qlonglong(o.courier), qlonglong(o.group), qlonglong(o.dispatch),
                      QStringLiteral("Adres %1").arg(o.sequence), QStringLiteral("Not %1").arg(o.sequence)});
    }

    QVariant scalar(const QString& sql, const QVariantList& binds = {}) { return db().scalar(sql, binds); }

    // The rows a dispatch writes, as text.
    QString snapshot()
    {
        // The ORDER BY clauses keep two snapshots of the same data equal. Order headers contribute
        // only five columns, so a change to another header column goes unseen, while the other
        // three tables are read whole.
        QString out;
        const char* const reads[] = {
            "SELECT ORH_Sequence, ORH_Status, ORH_MDP_Sequence, ORH_Porter_Employee, ORH_Live_Status FROM ORDERS_H "
            "ORDER BY ORH_Sequence",
            "SELECT * FROM STOCKS_H ORDER BY STH_Sequence",
            "SELECT * FROM STOCKS_D ORDER BY STD_Sequence, STD_Sub_Sequence",
            "SELECT * FROM MASSDISPATCHS ORDER BY MDP_Sequence",
        };
        for (const char* sql : reads) {
            QSqlQuery q = db().query(QString::fromLatin1(sql));
            while (q.next()) {
                QStringList row;
                for (int i = 0; i < q.record().count(); ++i)
                    row << q.value(i).toString();
                out += row.join(QLatin1Char('|')) + QLatin1Char('\n');
            }
            // Written for an empty table too, so that rows cannot pass for those of the next
            // table.
            out += QStringLiteral("--\n");
        }
        return out;
    }
};
