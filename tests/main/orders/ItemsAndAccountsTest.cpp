/*
 * Checks the item lookup by code or sequence number and the creation of the two system accounts.
 * The first test stores items with six different prices, so that the returned price shows which
 * rank was read; the second asks for each account twice and compares the stored customer row. Both
 * use a new database per test.
 */
#include "ModuleOrderManuplate.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

using namespace ModuleOrderManuplate;

namespace {

class ItemsAndAccountsTest : public NewDatabaseTest
{
protected:
    // The six prices all differ, so a wrong rank cannot go unnoticed; only the deposit type varies
    // between the items.
    void item(int sequence, const QString& code, const QString& description, int deposit)
    {
        db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Price_Rank_1, "
                                    "ITM_Price_Rank_2, ITM_Price_Rank_3, ITM_Price_Rank_4, ITM_Price_Rank_5, "
                                    "ITM_Price_Rank_6, ITM_VAT_Ratio, ITM_VAT_Included, ITM_Deposit_Type, ITM_Unit) "
                                    "VALUES (?, ?, ?, 10.5, 11.25, 12, 13, 14, 15.75, 8, 1, ?, 2)"),
                     {sequence, code, description, deposit});
    }
};

TEST_P(ItemsAndAccountsTest, FindsItemsByCodeOrSequence)
{
    item(123, QStringLiteral("PZ01"), QStringLiteral("Pizza Büyük"), 1);
    item(124, QStringLiteral("x' OR '1'='1"), QStringLiteral("Tırnaklı"), 0);
    // Ranks 0 to 5 read price columns 1 to 6; a rank outside gives a price of zero but still finds
    // the item. A code is taken up to its first blank and compared with its case, so "PZ01 Pizza"
    // finds PZ01, while the stored code with blanks in it is not found. A sequence text must be a
    // whole number after trimming, hence "123 Pizza" gives -1.
    struct Case {
        const char* text;
        bool byCode;
        int rank;
        long sequence;
        const char* price;
    } cases[] = {
        {"PZ01 Pizza", true, 0, 123, "10.5000"}, {"PZ01", true, 5, 123, "15.7500"},
        {"PZ01", true, 6, 123, "0.0000"},       {"PZ01", true, -1, 123, "0.0000"},
        {"123", false, 1, 123, "11.2500"},      {" 123 ", false, 2, 123, "12.0000"},
        {"123 Pizza", false, 0, -1, "0.0000"},  {"123 OR 1=1", false, 0, -1, "0.0000"},
        {"pz01", true, 0, -1, "0.0000"},        {"YOK", true, 0, -1, "0.0000"},
        {"x' OR '1'='1", true, 0, -1, "0.0000"}, {"", false, 0, -1, "0.0000"},
    };
    for (const Case& c : cases) {
        const Item_Record r = Find_Item(&db(), QString::fromUtf8(c.text), c.byCode, c.rank);
        EXPECT_EQ(r.Sequence, c.sequence) << c.text;
        EXPECT_EQ(r.Price.toString().toStdString(), c.price) << c.text << " rank " << c.rank;
    }
    const Item_Record r = Find_Item(&db(), QStringLiteral("PZ01"), true, 0);
    EXPECT_EQ(r.User_Code, QStringLiteral("PZ01"));
    EXPECT_EQ(r.Description, QStringLiteral("Pizza Büyük"));
    EXPECT_FLOAT_EQ(r.VAT_Ratio, 8.0f);
    EXPECT_TRUE(r.VAT_Included);
    EXPECT_TRUE(r.Deposit_Item);
    EXPECT_EQ(r.Unit, 2);
    // Item 124 was stored with deposit type 0, the counterpart to PZ01's 1.
    EXPECT_FALSE(Find_Item(&db(), QStringLiteral("124"), false, 0).Deposit_Item);
    EXPECT_EQ(Find_Item(nullptr, QStringLiteral("PZ01"), true, 0).Sequence, -1);
}

TEST_P(ItemsAndAccountsTest, SystemAccountsAreCreatedOnce)
{
    struct Case {
        int type;
        const char* code;
        const char* name;
    } cases[] = {
        {Hot_Sale_Account, "FS-STATIC", "PRV SICAK SATIS MÜŞTERİ KAYDI"},
        {Auto_Assigned_Account, "??", "Otomatik Atanmış Hesap"},
    };
    for (const Case& c : cases) {
        // The first call has to create the account, since the database is new; the second must
        // return the same number, and the count by record type proves that no second row was
        // written.
        const long first = Get_System_Customer(db(), c.type);
        EXPECT_GT(first, 0);
        EXPECT_EQ(Get_System_Customer(db(), c.type), first);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS WHERE CST_Record_Type = ?"), {c.type}).toInt(), 1);
        QSqlQuery q = db().query(QStringLiteral("SELECT CST_Subscriber_Code, CST_Name, CST_Region_Code, CST_TV_Price_Rank, "
                                                "CST_Bad_Fields FROM CUSTOMERS WHERE CST_Sequence = ?"),
                                 {qlonglong(first)});
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toString(), QString::fromUtf8(c.code));
        EXPECT_EQ(q.value(1).toString(), QString::fromUtf8(c.name));
        // A system account has no address of its own to derive a region from, so it is filed under
        // the first region.
        EXPECT_EQ(q.value(2).toString(), Get_First_Region_Code(db()));
        EXPECT_EQ(q.value(3).toInt(), 1);
        EXPECT_EQ(q.value(4).toString(), QString(32, QLatin1Char('0')));
    }
    // Each type has its own account; a lookup that ignored the type would return the same number
    // twice.
    EXPECT_NE(Get_System_Customer(db(), Hot_Sale_Account), Get_System_Customer(db(), Auto_Assigned_Account));
}

// Runs the database tests of this fixture for the supported engines.
ORDOLIN_ENGINE_TESTS(ItemsAndAccountsTest);

} // namespace
