/*
 * Checks the customers, phone numbers, orders and calls that ModuleTavlo writes to the database,
 * and the daily order number and phone masks it works out. Most tests call one function and then
 * read the stored row back with plain SQL, so the column values count and not just the returned
 * key. The special customers for a table and for fast sales must be made once and found again
 * afterwards. Manual orders also leave their keys in the shared context `ctx`, which is compared
 * with the returned result.
 */
#include "DbError.h"
#include "ModuleOrderHandler.h"
#include "ModuleTavloRecords.h"
#include "SalesFixture.h"

#include <gtest/gtest.h>

namespace {

const QDate kToday(2024, 3, 4);
const QDateTime kNow(kToday, QTime(18, 25));

class SharedRecordsTest : public SalesTest
{
protected:
    void fixedRegion(const QString& code)
    {
        db().execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Fix) VALUES (?, ?)"), {code, B(true)});
    }
};

TEST_P(SharedRecordsTest, TableCustomerMadeOnceAndReused)
{
    // Existing regions go first, so that Z2 and Z1 are the candidates. Z2 is inserted first, yet
    // Z1 is expected: the lower code decides, not the order of insertion.
    db().execute(QStringLiteral("DELETE FROM REGIONS"));
    fixedRegion(QStringLiteral("Z2"));
    fixedRegion(QStringLiteral("Z1"));
    db().execute(QStringLiteral("INSERT INTO TABLEDEFS (TBL_Code, TBL_Description) VALUES ('.01.005', 'Bahçe 5')"));
    const qint32 first = ModuleTavlo::Get_Table_Customer(*ctx, QStringLiteral(".01.005"), kToday);
    const qint32 again = ModuleTavlo::Get_Table_Customer(*ctx, QStringLiteral(".01.005"), kToday);
    EXPECT_GT(first, 0);
    EXPECT_EQ(again, first);
    EXPECT_EQ(row(QStringLiteral("SELECT CST_Record_Type, CST_Name, CST_Subscriber_Code, CST_Table_Code, "
                                 "CST_Region_Code, CST_TV_Price_Rank, CST_Bad_Fields, CST_Total_Debit "
                                 "FROM CUSTOMERS WHERE CST_Sequence = ?"),
                  {first}),
              (QVariantList{1, QStringLiteral("M/S: (Bahçe 5)"), QStringLiteral("FS-STATIC"), QStringLiteral(".01.005"),
                            QStringLiteral("Z1"), 1, QString(32, QLatin1Char('0')), 0}));
    // A table that is not defined: the name has nothing between the parentheses.
    const qint32 other = ModuleTavlo::Get_Table_Customer(*ctx, QStringLiteral("' OR 1=1 --"), kToday);
    EXPECT_NE(other, first);
    EXPECT_EQ(row(QStringLiteral("SELECT CST_Name FROM CUSTOMERS WHERE CST_Sequence = ?"), {other}),
              QVariantList{QStringLiteral("M/S: ()")});
}

// The count at the end finds a second record that equal keys alone would not reveal.
TEST_P(SharedRecordsTest, FastSaleCustomerOnce)
{
    const qint32 first = ModuleTavlo::Get_Fast_Sale_Customer(*ctx, kToday);
    EXPECT_EQ(ModuleTavlo::Get_Fast_Sale_Customer(*ctx, kToday), first);
    EXPECT_EQ(row(QStringLiteral("SELECT CST_Record_Type, CST_Name, CST_Region_Code FROM CUSTOMERS")),
              (QVariantList{2, QStringLiteral("TAVLO HIZLI SATIS KAYDI"), QStringLiteral(".001")}));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS")), 1);
}

TEST_P(SharedRecordsTest, WebCustomerWithItsNumbers)
{
    // Upper case follows Turkish rules, where i becomes İ: the invoice address stays as typed,
    // "İnci sok. 4", while CST_Distinc_Address gets "İNCİ SOK. 4". Ordinary case mapping would
    // give "İNCI".
    const qint32 c = ModuleTavlo::Create_Web_Customer(*ctx, QStringLiteral("YS-77"), QStringLiteral("ayşe yılmaz"),
                                                      QStringLiteral("İnci sok. 4"), QStringLiteral("köşede"),
                                                      QStringLiteral("05321112233"), QString(), kToday);
    ASSERT_GT(c, 0);
    EXPECT_EQ(row(QStringLiteral("SELECT CST_Record_Type, CST_Name, CST_Subscriber_Code, CST_Invoice_Address, "
                                 "CST_Distinc_Address, CST_Path_Defination FROM CUSTOMERS WHERE CST_Sequence = ?"),
                  {c}),
              (QVariantList{0, QStringLiteral("AYŞE YILMAZ"), QStringLiteral("YS-77"), QStringLiteral("İnci sok. 4"),
                            QStringLiteral("İNCİ SOK. 4"), QStringLiteral("KÖŞEDE")}));
    // The empty second number is not stored; further numbers take the next sub-sequence.
    ModuleTavlo::Add_Customer_Phone(*ctx, c, QStringLiteral("02125556677"));
    ModuleTavlo::Add_Customer_Phone(*ctx, c, QString());
    QSqlQuery q = db().query(QStringLiteral("SELECT CLI_Sub_Sequence, CLI_Phone_Number FROM CLIDATA "
                                            "WHERE CLI_Customer_Sequence = ? ORDER BY CLI_Sub_Sequence"),
                             {c});
    QStringList numbers;
    while (q.next())
        numbers << QStringLiteral("%1=%2").arg(q.value(0).toInt()).arg(q.value(1).toString());
    EXPECT_EQ(numbers, (QStringList{QStringLiteral("0=05321112233"), QStringLiteral("1=02125556677")}));
}

// One call of Create_Manual_Order: `type` goes in and `fastSale` picks the customer, the other
// fields are what must come out. `table` is compared when an order is expected, `callType`,
// `newAdded` and `phone` when a call is.
struct ManualCase {
    int type;
    bool order;
    bool call;
    const char* table;
    int callType;
    int newAdded;
    bool fastSale;
    const char* phone;
};

TEST_P(SharedRecordsTest, ManualOrderOfEveryType)
{
    // Must be set before the loop, which takes the customer of the fast sale case from the
    // context.
    ctx->Fast_Sale_Customer = ModuleTavlo::Get_Fast_Sale_Customer(*ctx, kToday);
    db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Name) VALUES (900, 'VELİ')"));
    // Sub-sequence 1 is inserted before 0, so the expected 05320000001 shows that the lower
    // sub-sequence is chosen and not the row stored first.
    db().execute(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number) "
                                "VALUES (900, 1, '05320000002'), (900, 0, '05320000001')"));
    db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Name) VALUES (901, 'NUMARASIZ')"));
    // Types 0 and 4 make nothing, type 1 makes an order at the given table without a call, and
    // types 2, 3, 5 and 6 make an order with a call and a fixed text in place of the table code.
    // Type 6 stores FASTSALE as the phone for both customers tried.
    const ManualCase cases[] = {
        {0, false, false, "", 0, 0, false, ""},
        {1, true, false, "M7", 0, 0, false, ""},
        {2, true, true, "FASTSALEORDINEOUT", 1, 0, false, "05320000001"},
        {3, true, true, "FASTSALEORDINEOUT", 3, 1, false, "05320000001"},
        {4, false, false, "", 0, 0, false, ""},
        {5, true, true, "FASTSALEORDINEOUT", 7, 1, false, "05320000001"},
        {6, true, true, "FASTSALEORDINEOUT", 1, 0, true, "FASTSALE"},
        {6, true, true, "FASTSALEORDINEOUT", 1, 0, false, "FASTSALE"}, // customer 901 has no number
    };
    int customerless = 0;
    for (const ManualCase& c : cases) {
        const qint32 customer = c.fastSale ? ctx->Fast_Sale_Customer : c.type == 6 ? 901 : 900;
        const ModuleTavlo::Manual_Order made =
            ModuleTavlo::Create_Manual_Order(*ctx, c.type, customer, QStringLiteral("M7"), kNow);
        SCOPED_TRACE(c.type);
        EXPECT_EQ(made.Order > 0, c.order);
        EXPECT_EQ(made.Call > 0, c.call);
        // The context follows each result, also when nothing is made: -1 for the order and 0 for
        // the call then replace the keys of the case before.
        EXPECT_EQ(ctx->Manual_Created_Order, made.Order);
        EXPECT_EQ(ctx->Manual_Created_Call, made.Call);
        if (!c.order) {
            EXPECT_EQ(made.Order, -1);
            EXPECT_EQ(made.Call, 0);
            ++customerless;
            continue;
        }
        EXPECT_EQ(row(QStringLiteral("SELECT ORH_Type, ORH_Table_Code, ORH_Customer, ORH_Order_Hour, ORH_Order_Minute "
                                     "FROM ORDERS_H WHERE ORH_Sequence = ?"),
                      {made.Order}),
                  (QVariantList{c.type, QString::fromUtf8(c.table), customer, 18, 25}));
        if (!c.call)
            continue;
        EXPECT_EQ(row(QStringLiteral("SELECT CAL_Telekom_ID, CAL_Call_Type, CAL_New_Added, CAL_Port_Number, "
                                     "CAL_Order_Sequence, CAL_Caller_Customer, CAL_Operator, CAL_Year, CAL_Month, "
                                     "CAL_Day, CAL_Hour, CAL_Minute FROM CALLS WHERE CAL_Sequence = ?"),
                      {made.Call}),
                  (QVariantList{QString::fromUtf8(c.phone), c.callType, c.newAdded, QStringLiteral("X"), made.Order,
                                customer, 4, 2024, 3, 4, 18, 25}));
    }
    // Eight cases less two without an order leave 6 orders. The order of type 1 has no call, hence
    // 5 calls.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H")), int(std::size(cases)) - customerless);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CALLS")), int(std::size(cases)) - customerless - 1);
}

TEST_P(SharedRecordsTest, ManualOrderFailingAtTheCallWritesNoOrder)
{
    db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Name) VALUES (900, 'VELİ')"));
    // With the table renamed the call cannot be stored, and the error must reach the caller. Type
    // 2 is one that needs a call; since ORDERS_H has to stay empty, order and call are written
    // together or not at all.
    ctx->db().execute(QStringLiteral("ALTER TABLE CALLS RENAME TO CALLS_GONE"));
    EXPECT_THROW(ModuleTavlo::Create_Manual_Order(*ctx, 2, 900, QString(), kNow), DbError);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H")), 0);
}

TEST_P(SharedRecordsTest, DailyOrderNumber)
{
    EXPECT_EQ(ModuleTavlo::Daily_Order_Number(*ctx, kToday, 5), 1);
    // The number comes from the distance between keys and not from a count: 48 - 41 + 1 = 8, where
    // counting the day's two stored orders would lead to 3. Key 40 belongs to the day before, so
    // 41 starts again at 1.
    db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Action_Date) VALUES (40, ?), (41, ?), (47, ?)"),
                 {db().dialect().bindDate(kToday.addDays(-1)), db().dialect().bindDate(kToday),
                  db().dialect().bindDate(kToday)});
    EXPECT_EQ(ModuleTavlo::Daily_Order_Number(*ctx, kToday, 41), 1);
    EXPECT_EQ(ModuleTavlo::Daily_Order_Number(*ctx, kToday, 48), 8);
}

TEST_P(SharedRecordsTest, PhoneMasksOfTheProfile)
{
    QString number = QStringLiteral(" 05321234567 ");
    QString shown;
    // `number` is changed in place and loses its outer spaces, while `shown` receives the masked
    // form, here without the leading 0.
    EXPECT_TRUE(ModuleTavlo::Format_Phone_Number(*ctx, number, shown));
    EXPECT_EQ(number, QStringLiteral("05321234567"));
    EXPECT_EQ(shown, QStringLiteral("(532) 123 45 67"));
    // Length alone does not decide: this number has eleven digits like the accepted one above and
    // is refused, while the seven digits below pass.
    EXPECT_FALSE(ModuleTavlo::Is_Valid_Phone_Number(*ctx, QStringLiteral("03321234567")));
    EXPECT_TRUE(ModuleTavlo::Is_Valid_Phone_Number(*ctx, QStringLiteral("4440000")));
}

ORDOLIN_ENGINE_TESTS(SharedRecordsTest);

} // namespace
