#pragma once

#include "ModuleLocalization.h"
#include "OrderRows.h"
#include "ReportFilters.h"
#include "TestDatabase.h"

// What the report tests write and read on both engines: items, customers and orders as the
// tests' order books need them, and the filters of one report day.
class ReportsTest : public NewDatabaseTest
{
protected:
    static Money M(int whole) { return Money::fromInt(whole); }
    void exec(const char* sql) { db().execute(QString::fromUtf8(sql)); }
    void item(long sequence, const char* code, const char* name, const char* category, int unit)
    {
        db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Category_Code, "
                                    "ITM_Unit) VALUES (?, ?, ?, ?, ?)"),
                     {qlonglong(sequence), QString::fromUtf8(code), QString::fromUtf8(name), QString::fromUtf8(category), unit});
    }
    void customer(long sequence, const char* code, const char* name, const char* region)
    {
        db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name, CST_Region_Code, "
                                    "CST_Total_Debit, CST_Total_Credit) VALUES (?, ?, ?, ?, 0, 0)"),
                     {qlonglong(sequence), QString::fromUtf8(code), QString::fromUtf8(name), QString::fromUtf8(region)});
    }
    // The order, promised for the day it was taken.
    void order(const Order_Row& o)
    {
        Write_Order_Row(db(), o);
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Target_Date = ? WHERE ORH_Sequence = ?"),
                     {db().dialect().bindDate(o.day), qlonglong(o.sequence)});
    }
    void order(long sequence, long customerKey, const QDate& day, int status, long courier,
               const std::vector<Order_Row_Line>& lines)
    {
        Order_Row o;
        o.sequence = sequence;
        o.customer = customerKey;
        o.day = day;
        o.status = status;
        o.lines = lines;
        o.courier = courier;
        order(o);
    }
    ReportFilters filters(int code, int option = 0, int status = 0)
    {
        ReportFilters f;
        f.code = code;
        f.option = option;
        f.status = status;
        f.min = reportDay;
        f.max = reportDay;
        f.profile = &profile;
        return f;
    }

    QDate reportDay;
    ModuleLocalization::Localization profile;
};

// A small order book for the report tests, on both engines: two regions and a customer whose
// region has no row, two categories and an item without one, two couriers of the same name,
// orders in and out of the period, one of a customer that does not exist.
class ReportsFixture : public ReportsTest
{
protected:
    static inline const QDate kDay{2026, 3, 10};

    void SetUp() override
    {
        ReportsTest::SetUp();
        if (IsSkipped())
            return;
        reportDay = kDay;
        profile.Units.resize(2);
        profile.Units[0].FORMAT = QStringLiteral("#");
        profile.Units[1].FORMAT = QStringLiteral("#0.000");
        exec("INSERT INTO REGIONS (RGN_Code, RGN_User_Code, RGN_Description) VALUES ('R1', '001', 'Merkez')");
        exec("INSERT INTO REGIONS (RGN_Code, RGN_User_Code, RGN_Description) VALUES ('R2', '002', 'Sahil')");
        exec("INSERT INTO CATEGORIES (CAT_Code, CAT_User_Code, CAT_Description) VALUES ('C1', '10', 'Yemek')");
        exec("INSERT INTO CATEGORIES (CAT_Code, CAT_User_Code, CAT_Description) VALUES ('C2', '20', 'Icecek')");
        item(1, "P1", "Pide", "C1", 0);
        item(2, "A1", "Ayran", "C2", 1);
        item(3, "K1", "Kola", "", 0);
        customer(101, "M101", "Ayşe", "R1");
        customer(102, "M102", "Bora", "R2");
        customer(103, "M103", "Cem", "R9");
        for (int courier : {5, 6})
            db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_Is_Porter) VALUES (?, 'Ali', 1)"),
                         {courier});
        order(1, 101, kDay, 8, 5, {{1, M(90), M(10), 2}, {2, M(10), M(1), 1}});
        order(2, 102, kDay, 8, 6, {{1, M(45), M(5), 1}});
        order(3, 103, kDay, 1, 0, {{3, M(30), M(3), 3}});
        order(4, 101, kDay, 9, 0, {{1, M(45), M(5), 1}, {1, M(45), M(5), 1}, {1, M(45), M(5), 1}});
        order(5, 101, kDay.addDays(10), 8, 5, {{1, M(225), M(25), 5}});
        order(6, 999, kDay, 8, 5, {{2, M(10), M(1), 1}});
    }
};
