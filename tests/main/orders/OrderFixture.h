/*
 * Fills a test database with regions, customers, items and schedules, and reads stored orders back
 * as short strings that a test can compare in one assertion. The row helper keeps no connection of
 * its own: it asks a callback for one on each use, so it can be built before the database is open.
 * The test base class ties that callback to its own connection, then in its set-up points the
 * creation context at the same database and gathers the log. Tests insert the rows they need, run
 * the creation code on the context, and check the result through the reading helpers.
 */
#pragma once

#include "Database.h"
#include "ModuleOrderManuplate.h"
#include "Money.h"
#include "TestDatabase.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

// Rows for the order creation and scheduled order tests, written with bound values.
struct OrderFixture {
    // Must be set before a helper is called, since calling an empty std::function throws
    // std::bad_function_call.
    std::function<Database&()> db; // the test's connection, once it is open

    // The code doubles as user code and description, and `courier` lands in RGN_Owner_Employee.
    void region(const QString& code, int priceRank, int courier = 0, int defaultItem = 0, int group = 0)
    {
        db().execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Level, RGN_Owner_Code, RGN_User_Code, "
                                  "RGN_Description, RGN_Owner_Employee, RGN_Price_Range, RGN_Default_Item, "
                                  "RGN_MDP_Group) VALUES (?, 1, '', ?, ?, ?, ?, ?, ?)"),
                   {code, code, code, courier, priceRank, defaultItem, group});
    }
    // Texts are derived from the sequence: 7 gives subscriber code "M7" and name "Müşteri Ğ7".
    // Note that `defaultItem` is bound before `discount`, following the column list and not the
    // parameter order.
    void customer(int sequence, const QString& region, int discount = 0, int defaultItem = 0)
    {
        db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name, CST_Region_Code, "
                                  "CST_Distinc_Address, CST_Path_Defination, CST_Default_Item, CST_Discount_Ratio_1, "
                                  "CST_Lat, CST_Lon, CST_Record_Type) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 41.5, 29.25, 0)"),
                   {sequence, QStringLiteral("M%1").arg(sequence), QStringLiteral("Müşteri Ğ%1").arg(sequence), region,
                    QStringLiteral("Çiçek Sk. %1").arg(sequence), QStringLiteral("Köşe"), defaultItem, discount});
    }
    // Prices of rank 1 to 6: `price` at `rank` (1-based column), 1.00 elsewhere.
    void item(int sequence, const QString& code, const char* price, int rankColumn, double vat, bool included,
              bool orderDefault = false)
    {
        // Built in column order, because the six values are spliced between the description and
        // the VAT ratio. With price "2.50" and rankColumn 3, the columns hold 1, 1, 2.50, 1, 1, 1;
        // a rankColumn outside 1 to 6 leaves all six at 1.
        QVariantList prices;
        for (int i = 1; i <= 6; ++i)
            prices << (i == rankColumn ? Money::fromString(QString::fromLatin1(price)) : Money::fromInt(1)).toVariant();
        db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Price_Rank_1, "
                                  "ITM_Price_Rank_2, ITM_Price_Rank_3, ITM_Price_Rank_4, ITM_Price_Rank_5, "
                                  "ITM_Price_Rank_6, ITM_VAT_Ratio, ITM_VAT_Included, ITM_Unit, ITM_Order_Default, "
                                  "ITM_Deposit_Type) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, 0)"),
                   QVariantList{sequence, code, QStringLiteral("Ürün ") + code} + prices
                       + QVariantList{vat, included ? 1 : 0, orderDefault ? 1 : 0});
    }
    // Both dates go through the dialect, as the same insert has to work on each engine.
    // `suspendDue` is written even when `suspended` is false, with 1 January 1900 as its default.
    void schedule(int customer, int sub, int item, double quantity, int period, int timing, const QDate& lastAction,
                  bool suspended = false, const QDate& suspendDue = QDate(1900, 1, 1))
    {
        db().execute(QStringLiteral("INSERT INTO SCHEDULES (SCH_Customer, SCH_Sub_Sequence, SCH_Item, SCH_Quantity, "
                                  "SCH_Period, SCH_Timing, SCH_Last_Order, SCH_Last_Action, SCH_Suspend, "
                                  "SCH_Suspend_Due) VALUES (?, ?, ?, ?, ?, ?, 0, ?, ?, ?)"),
                   {customer, sub, item, quantity, period, timing, db().dialect().bindDate(lastAction),
                    suspended ? 1 : 0, db().dialect().bindDate(suspendDue)});
    }
    // "sub item total vat" of each line, in line order.
    QStringList lines(long order)
    {
        QStringList out;
        // The quantity is selected last but printed third, after an "x", so a line of sub 1, item
        // 11 and quantity 2 starts "1 11 x2". The order number is cast because QVariant has no
        // constructor for long.
        QSqlQuery q = db().query(QStringLiteral("SELECT ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Total_Price, ORD_Total_VAT, "
                                              "ORD_Qty_1 FROM ORDERS_D WHERE ORD_Sequence = ? ORDER BY ORD_Sub_Sequence"),
                               {qlonglong(order)});
        while (q.next())
            out << QStringLiteral("%1 %2 x%3 %4 %5")
                       .arg(q.value(0).toInt())
                       .arg(q.value(1).toInt())
                       .arg(q.value(4).toDouble())
                       .arg(Money::fromVariant(q.value(2)).toString(2), Money::fromVariant(q.value(3)).toString(2));
        return out;
    }
    // "order total / VAT / grand total" of a header.
    QString totals(long order)
    {
        QSqlQuery q = db().query(QStringLiteral("SELECT ORH_Order_Total, ORH_Order_VAT, ORH_Grand_Total FROM ORDERS_H "
                                              "WHERE ORH_Sequence = ?"),
                               {qlonglong(order)});
        // A missing header gives "none", so a test can check that no order was written with the
        // same string comparison.
        if (!q.next())
            return QStringLiteral("none");
        return QStringLiteral("%1 / %2 / %3")
            .arg(Money::fromVariant(q.value(0)).toString(2), Money::fromVariant(q.value(1)).toString(2),
                 Money::fromVariant(q.value(2)).toString(2));
    }
    // The table name is joined into the text because a placeholder can stand for a value but not
    // for an identifier.
    int count(const QString& table) { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(); }
};

// A fresh database on each engine with the rows above at hand and a creation context whose
// log lines are collected.
class OrdersDatabaseTest : public NewDatabaseTest
{
protected:
    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        // A skip raised in the base SetUp ends only that function, so it has to be checked here
        // before db() is used.
        if (IsSkipped())
            return;
        ctx.db = &db();
        ctx.Terminal_ID = QStringLiteral("KASA-Ş1");
        // The number passed between place and text is dropped, so an entry reads "place: text".
        ctx.Write_Log = [this](const QString& place, long, const QString& text) { log << place + QStringLiteral(": ") + text; };
    }

    ModuleOrderManuplate::Order_Creation_Context ctx;
    QStringList log;
    // The lambda calls db() at each use and not now, because this initializer runs before SetUp.
    OrderFixture f{[this]() -> Database& { return db(); }};
};
