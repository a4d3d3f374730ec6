/*
 * Gives the schedule tests a prepared database and a ready logic object, plus direct access to the
 * SCHEDULES table. SetUp fills the unit profile and the items first and then builds the logic on
 * top of them. Tests put rows in with store(), work through the logic, and read the result back
 * with stored() or compare it whole with expectStored(), so what was saved is checked without
 * using the logic's own loading.
 */
#pragma once

#include "ModuleLocalization.h"
#include "ScheduleDefsLogic.h"
#include "TestDatabase.h"

#include <QLocale>
#include <gtest/gtest.h>

// A fresh database per engine with three items, a profile of two units and a fixed today.
class ScheduleDefsFixture : public NewDatabaseTest
{
protected:
    // The defaults describe a line that was never ordered and isn't suspended; 1 January 1900
    // stands for "no date" in both date fields.
    struct Row {
        int sub;
        long item;
        double quantity;
        int period;
        // The meaning depends on the period. For weekly and fortnightly periods it is the weekday
        // from 0 for Monday to 6 for Sunday, for monthly ones the day of the month, and for yearly
        // ones month * 31 + day, so 31 March is 3 * 31 + 31 = 124.
        int timing;
        long lastOrder = 0;
        QDate lastAction = QDate(1900, 1, 1);
        bool suspend = false;
        QDate suspendDue = QDate(1900, 1, 1);
    };

    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be asked for here
        // before the database is used.
        if (IsSkipped())
            return;
        profile.Units.clear();
        ModuleLocalization::Unit_Record each;
        each.DESC = QStringLiteral("Adet");
        each.FORMAT = QStringLiteral("#0");
        ModuleLocalization::Unit_Record kilo;
        kilo.DESC = QStringLiteral("Kg");
        kilo.FORMAT = QStringLiteral("#0.000");
        // The position in this list is the unit number stored with an item: 0 is Adet and 1 is Kg,
        // so the cheese below is shown with three decimals.
        profile.Units = {each, kilo};
        item(11, QStringLiteral("SU19"), QStringLiteral("Damacana Su 19 lt"), 0);
        item(12, QStringLiteral("PEY"), QStringLiteral("Beyaz Peynir"), 1);
        item(13, QStringLiteral("A'1"), QStringLiteral("Ayran"), 0);
        logic = std::make_unique<ScheduleDefsLogic>(db(), environment());
    }

    ScheduleDefsLogic::Environment environment()
    {
        // The logic gets a pointer to the profile and a function that reads today at the time of
        // the call, so a test can change either after SetUp.
        return {&profile, QLocale(QLocale::Turkish, QLocale::Turkey), [this] { return today; }};
    }

    void item(long sequence, const QString& code, const QString& description, int unit)
    {
        db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Price_Rank_1, "
                                    "ITM_Price_Rank_2, ITM_Price_Rank_3, ITM_Price_Rank_4, ITM_Price_Rank_5, "
                                    "ITM_Price_Rank_6, ITM_VAT_Ratio, ITM_VAT_Included, ITM_Deposit_Type, ITM_Unit) "
                                    "VALUES (?, ?, ?, 10, 10, 10, 10, 10, 10, 8, 1, 0, ?)"),
                     {qlonglong(sequence), code, description, unit});
    }

    void store(long customer, const Row& r)
    {
        const SqlDialect& d = db().dialect();
        // The sequences are cast to qlonglong because QVariant has no constructor for long. Dates
        // and flags go through the dialect here and are read back through it in stored().
        db().execute(QStringLiteral("INSERT INTO SCHEDULES (SCH_Customer, SCH_Sub_Sequence, SCH_Item, SCH_Quantity, "
                                    "SCH_Period, SCH_Timing, SCH_Last_Order, SCH_Last_Action, SCH_Suspend, "
                                    "SCH_Suspend_Due) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {qlonglong(customer), r.sub, qlonglong(r.item), r.quantity, r.period, r.timing,
                      qlonglong(r.lastOrder), d.bindDate(r.lastAction), SqlDialect::bindBool(r.suspend),
                      d.bindDate(r.suspendDue)});
    }

    // The customer's rows as stored, in sub-sequence order.
    std::vector<Row> stored(long customer)
    {
        std::vector<Row> rows;
        QSqlQuery q = db().query(QStringLiteral("SELECT SCH_Sub_Sequence, SCH_Item, SCH_Quantity, SCH_Period, SCH_Timing, "
                                                "SCH_Last_Order, SCH_Last_Action, SCH_Suspend, SCH_Suspend_Due "
                                                "FROM SCHEDULES WHERE SCH_Customer = ? ORDER BY SCH_Sub_Sequence"),
                                 {qlonglong(customer)});
        const SqlDialect& d = db().dialect();
        while (q.next())
            rows.push_back({q.value(0).toInt(), long(q.value(1).toLongLong()), q.value(2).toDouble(), q.value(3).toInt(),
                            q.value(4).toInt(), long(q.value(5).toLongLong()), d.readDateTime(q.value(6)).date(),
                            SqlDialect::readBool(q.value(7)), d.readDateTime(q.value(8)).date()});
        return rows;
    }

    // Every stored field of the rows as expected (the suspension too).
    void expectStored(long customer, const std::vector<Row>& expected)
    {
        const std::vector<Row> rows = stored(customer);
        // A different number of rows ends the comparison here, before expected is indexed beyond
        // its end. It ends only this helper; the calling test goes on.
        ASSERT_EQ(rows.size(), expected.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(rows[i].sub, expected[i].sub);
            EXPECT_EQ(rows[i].item, expected[i].item);
            EXPECT_DOUBLE_EQ(rows[i].quantity, expected[i].quantity);
            EXPECT_EQ(rows[i].period, expected[i].period);
            EXPECT_EQ(rows[i].timing, expected[i].timing);
            EXPECT_EQ(rows[i].lastOrder, expected[i].lastOrder);
            EXPECT_EQ(rows[i].lastAction, expected[i].lastAction);
            EXPECT_EQ(rows[i].suspend, expected[i].suspend);
            EXPECT_EQ(rows[i].suspendDue, expected[i].suspendDue);
        }
    }

    ModuleLocalization::Localization profile;
    QDate today = QDate(2026, 3, 14);
    // Declared after profile and today, so it is destroyed before the members its environment
    // refers to.
    std::unique_ptr<ScheduleDefsLogic> logic;
};
