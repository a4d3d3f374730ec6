/*
 * Stores customers, regions and schedules in a test database and checks each field that
 * Read_Order_Customer gives back for one customer number. The cases go from a customer with
 * everything filled, through one whose region code matches no region, to a number with no customer
 * row. Rows have to be inserted before the read, since the result is a plain value that is
 * compared afterwards.
 */
#include "OrderCustomer.h"
#include "TestDatabase.h"

namespace {

class OrderCustomerTest : public NewDatabaseTest
{
protected:
    // Only the customer, the sub-sequence and the period vary; item 1 and quantity 2 are fillers.
    // The period is a QVariant so that a test can leave it null by passing an empty one.
    void scheduleRow(int customer, int sub, const QVariant& period)
    {
        db().execute(QStringLiteral("INSERT INTO SCHEDULES (SCH_Customer, SCH_Sub_Sequence, SCH_Item, SCH_Quantity, "
                                    "SCH_Period) VALUES (?, ?, 1, 2, ?)"),
                     {customer, sub, period});
    }
};

// Two schedule rows give two rows of the join; the customer and region columns are the same on
// both, and the every-order schedule is not the first one.
TEST_P(OrderCustomerTest, CustomerWithRegionAndSchedules)
{
    // The code '.071.003' must equal the customer's CST_Region_Code below, or the region fields
    // would come back null. Owner 7, price range 3 and group 12 differ, so two swapped columns
    // would show.
    db().execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Level, RGN_Owner_Code, RGN_User_Code, "
                                "RGN_Description, RGN_Owner_Employee, RGN_Price_Range, RGN_MDP_Group) "
                                "VALUES ('.071.003', 2, '.071', 'K3', 'Kadıköy', 7, 3, 12)"));
    db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name, CST_Region_Code, "
                                "CST_Distinc_Address, CST_Path_Defination, CST_Default_Item, CST_Discount_Ratio_1, "
                                "CST_LoyalityId, CST_Lat, CST_Lon) VALUES (501, 'M.0501', ?, '.071.003', ?, ?, 44, 15, "
                                "'SDK-501', 40.9875, 29.0281)"),
                 {QStringLiteral("Gülşen Öztürk"), QStringLiteral("Moda Cd. No: 8 Daire 3"),
                  QStringLiteral("Çarşı içi, eczanenin üstü")});
    // Period 5 is the one that makes Every_Order true. It sits on the second row, so a reader that
    // looked only at the first joined row, with period 1, would fail here.
    scheduleRow(501, 0, 1);
    scheduleRow(501, 1, 5);

    const Order_Customer c = Read_Order_Customer(db(), 501);
    EXPECT_TRUE(c.Found);
    EXPECT_EQ(c.Address, QStringLiteral("Moda Cd. No: 8 Daire 3"));
    EXPECT_EQ(c.Address_Description, QStringLiteral("Çarşı içi, eczanenin üstü"));
    EXPECT_EQ(c.Region_Code, QStringLiteral(".071.003"));
    EXPECT_EQ(c.Default_Item, 44);
    EXPECT_EQ(c.Discount_Ratio, 15);
    EXPECT_EQ(c.Loyalty_Id, QStringLiteral("SDK-501"));
    // The flag tells an owner of 0 from no owner at all: here it is false with employee 7, while
    // the test without a region expects true with employee 0.
    EXPECT_FALSE(c.Region_Owner_Null);
    EXPECT_EQ(c.Region_Owner_Employee, 7);
    EXPECT_EQ(c.Region_Price_Rank, 3);
    EXPECT_EQ(c.Region_Dispatch_Group, 12);
    EXPECT_DOUBLE_EQ(c.Lat, 40.9875);
    EXPECT_DOUBLE_EQ(c.Lon, 29.0281);
    EXPECT_TRUE(c.Every_Order);
}

// A region code that no region has: the customer's own columns are read, the region's are null,
// and a schedule without a period is not an every-order one.
TEST_P(OrderCustomerTest, CustomerWithoutRegion)
{
    // No discount, default item, loyalty number or coordinates are given, so the checks below show
    // what the reader puts in their place: 0 or an empty text.
    db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Region_Code, "
                                "CST_Distinc_Address) VALUES (502, 'M.0502', '.099', ?)"),
                 {QStringLiteral("İnönü Sk. 12")});
    scheduleRow(502, 0, QVariant());

    const Order_Customer c = Read_Order_Customer(db(), 502);
    EXPECT_TRUE(c.Found);
    EXPECT_EQ(c.Address, QStringLiteral("İnönü Sk. 12"));
    // Qt compares a null QString equal to an empty one, so this check accepts either.
    EXPECT_EQ(c.Address_Description, QString());
    EXPECT_EQ(c.Region_Code, QStringLiteral(".099"));
    EXPECT_EQ(c.Default_Item, 0);
    EXPECT_EQ(c.Discount_Ratio, 0);
    EXPECT_EQ(c.Loyalty_Id, QString());
    EXPECT_TRUE(c.Region_Owner_Null);
    EXPECT_EQ(c.Region_Owner_Employee, 0);
    EXPECT_EQ(c.Region_Price_Rank, 0);
    EXPECT_EQ(c.Region_Dispatch_Group, 0);
    EXPECT_EQ(c.Lat, 0);
    EXPECT_EQ(c.Lon, 0);
    EXPECT_FALSE(c.Every_Order);
}

// The schedule carries the number that is read, 503, but this test adds no customer row for it.
// Found therefore stays false, and so does Every_Order despite period 5.
TEST_P(OrderCustomerTest, UnknownCustomer)
{
    // Another customer's every-order schedule must not leak into the answer.
    scheduleRow(503, 0, 5);
    const Order_Customer c = Read_Order_Customer(db(), 503);
    EXPECT_FALSE(c.Found);
    EXPECT_EQ(c.Address, QString());
    EXPECT_EQ(c.Region_Code, QString());
    EXPECT_EQ(c.Discount_Ratio, 0);
    EXPECT_TRUE(c.Region_Owner_Null);
    EXPECT_EQ(c.Region_Owner_Employee, 0);
    EXPECT_FALSE(c.Every_Order);
}

ORDOLIN_ENGINE_TESTS(OrderCustomerTest);

} // namespace
