/*
 * Sends a call from a known number through the intake with real order creation plugged in, then
 * reads the outcome back from CALLS, ORDERS_H and ORDERS_D. SetUp() stores the customer and its
 * default item, builds the order creation, and only then the intake, which reaches it through
 * orderCreation. One test follows the path to a priced and routed order; the other occupies the
 * order's key and expects the call to be stored alone.
 */
#include "CallOrderCreation.h"
#include "IntakeFixture.h"
#include "ModuleSequencer.h"

namespace {

// The intake with the program's own order creation: a known caller's automatic order is a
// real order with its default line, made in the call's transaction.
class IntakeOrdersTest : public IntakeFixture
{
protected:
    void SetUp() override
    {
        IntakeFixture::SetUp();
        if (IsSkipped())
            return;
        storeCustomer(1001, QStringLiteral("Ayşe Yılmaz"), {QStringLiteral("5321234567")});
        db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Price_Rank_1, "
                                    "ITM_VAT_Ratio, ITM_VAT_Included) VALUES (77, 'SU19', 'Damacana Su', ?, 8, ?)"),
                     {10.0, db().dialect().bindBool(false)});
        db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Default_Item = 77 WHERE CST_Sequence = 1001"));
        ModuleOrderManuplate::Order_Creation_Context context;
        context.db = &db();
        context.Terminal_ID = QStringLiteral("KASA-1");
        context.Today = now.date();
        // Whatever order creation logs lands in logged, so a failure inside it is printed by the
        // first test's last assertion.
        context.Write_Log = [this](const QString& place, long, const QString& text) { logged << place + QStringLiteral(": ") + text; };
        ModulePreferences::Target_Time_Offset_Record offset;
        offset.Enabled = true;
        offset.Hours = 1;
        offset.Minutes = 30;
        creation = std::make_unique<Call_Order_Creation>(context, offset);
        orderCreation = creation.get();
        autoOrder = true;
        makeIntake();
    }

    // orderCreation holds only a plain pointer to this object, so it has to stay set for as long
    // as the intake makes orders.
    std::unique_ptr<Call_Order_Creation> creation;
};

TEST_P(IntakeOrdersTest, AKnownCallerGetsARealOrderWithItsDefaultLine)
{
    const long call = intake->Lookup_And_Store_Call(record(QStringLiteral("5321234567")), false, 0);
    ASSERT_GT(call, 0);
    const long order = callValue(call, "CAL_Order_Sequence").toLongLong();
    ASSERT_GT(order, 0);
    QSqlQuery h = db().query(QStringLiteral("SELECT ORH_Customer, ORH_Status, ORH_Type, ORH_Order_Hour, ORH_Order_Minute, "
                                            "ORH_Terminal, ORH_Grand_Total, ORH_Order_VAT FROM ORDERS_H WHERE ORH_Sequence = ?"),
                             {qlonglong(order)});
    ASSERT_TRUE(h.next());
    EXPECT_EQ(h.value(0).toLongLong(), 1001);
    EXPECT_EQ(h.value(1).toInt(), 0);
    EXPECT_EQ(h.value(2).toInt(), 0);
    // The order carries the call's own 09:07; the offset of 1 hour 30 minutes from SetUp() is not
    // added to these two columns.
    EXPECT_EQ(h.value(3).toInt(), 9);
    EXPECT_EQ(h.value(4).toInt(), 7);
    EXPECT_EQ(h.value(5).toString(), QStringLiteral("KASA-1"));
    // The item costs 10.00 with 8 % VAT not included, so the VAT is 0.80 and the total 10.80.
    EXPECT_DOUBLE_EQ(h.value(6).toDouble(), 10.80);
    EXPECT_DOUBLE_EQ(h.value(7).toDouble(), 0.80);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = ? AND ORD_Item_Sequence = 77"),
                    {qlonglong(order)}),
              1);
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(routes[0].code, 3);
    EXPECT_EQ(routes[0].record, order);
    EXPECT_TRUE(logged.isEmpty()) << logged.join(QLatin1Char('\n')).toStdString();
}

// A key that is already taken makes no order: the call is stored without one.
TEST_P(IntakeOrdersTest, ATakenKeyMakesNoOrderAndTheCallIsStillStored)
{
    const long next = ModuleSequencer::Get_Sequence(db(), QStringLiteral("ORH_Sequence")) + 1;
    // Status 8 and a date three days back keep this row from being today's open order, so the
    // intake has to try a new one and meets the taken key.
    storeOrder(next, 1001, 8, now.date().addDays(-3));
    const long call = intake->Lookup_And_Store_Call(record(QStringLiteral("5321234567")), false, 0);
    ASSERT_GT(call, 0);
    EXPECT_LE(callValue(call, "CAL_Order_Sequence").toLongLong(), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H")), 1);
    EXPECT_TRUE(routes.empty());
}

ORDOLIN_ENGINE_TESTS(IntakeOrdersTest);

} // namespace
