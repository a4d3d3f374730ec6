#include "BooksFixture.h"

#include "Database.h"

namespace {

using namespace ModuleAccounting;
using namespace ModuleCheckIntegrations;

class RecoveryTest : public BooksFixture
{
};

// A posting cut off after its lines were written leaves the customer's totals behind; the
// recovery pass redoes them through the books for a delivered order and an open account
// change, and leaves an open order alone.
TEST_P(RecoveryTest, TheRecoveryPassRecomputesTotalsThroughTheBooks)
{
    const QDateTime then(QDate(2026, 3, 14), QTime(10, 0));
    customer(5);
    customer(6, M("7"), {});
    customer(7);
    item(11);
    order(40, 5, then.date(), 8, {{11, M("118"), M("18")}});
    order(41, 7, then.date(), 3, {{11, M("10"), M("0")}});
    ASSERT_GT(Post_Order_Vouchers(db(), Environment{}, 40, 8), 0); // no totals update reaches the row's event
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Total_Debit = 0"));
    db().execute(QStringLiteral("INSERT INTO VOUCHERS (VCH_Sequence, VCH_Sub_Sequence, VCH_Relevant_Type, VCH_Relevant_ID, "
                                "VCH_Debit, VCH_Credit) VALUES (900, 1, 'CUSTOMER', 7, 3, 0)"));
    Begin_Operation(db(), Order_Postings, 40, then);
    Begin_Operation(db(), Account_Change, 6, then);
    Begin_Operation(db(), Order_Save, 41, then);

    Books books(env);
    const std::vector<Recovery_Action> actions = Recover_Operations(db(), then.addSecs(180), &books);

    ASSERT_EQ(actions.size(), 3u);
    EXPECT_EQ(money(QStringLiteral("SELECT CST_Total_Debit FROM CUSTOMERS WHERE CST_Sequence = 5")), M("118"));
    EXPECT_EQ(money(QStringLiteral("SELECT CST_Total_Debit FROM CUSTOMERS WHERE CST_Sequence = 6")), M("7"));
    EXPECT_EQ(money(QStringLiteral("SELECT CST_Total_Debit FROM CUSTOMERS WHERE CST_Sequence = 7")), Money());
    EXPECT_EQ(routes, (std::vector<Route>{{21, 5}, {21, 6}}));
}

ORDOLIN_ENGINE_TESTS(RecoveryTest);

} // namespace
