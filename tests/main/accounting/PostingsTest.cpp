/*
 * Posts orders and stock fiches into a test database and compares the voucher rows written with
 * expected ones, field by field. A test seeds customers, items, orders and payments through the
 * fixture first, because posting reads them back from the tables, and then saves with a status. In
 * these tests status 8 yields a voucher and status 9 takes it away again. Besides the rows, the
 * tests read the debit and credit totals stored with the customer and the routes the fixture has
 * gathered. Routes pile up over several saves, so a test clears them before the step it wants to
 * look at.
 */
#include "BooksFixture.h"

#include "Database.h"

namespace {

using namespace ModuleAccounting;

// Fixed, so that the check on VCH_Date does not depend on the day the tests run.
const QDate kDay(2026, 3, 14);
const QString kDelivery = QStringLiteral("Siparişin Teslimatı");
const QString kCollection = QStringLiteral("Siparişin Tahsilatı");

class PostingsTest : public BooksFixture
{
protected:
    // Order 40 of customer 5: two lines, 177 with 27 VAT, collected 177 as 100 cash, a
    // payment row of 0 and 77 in meal vouchers.
    void deliveredOrder(long courier = 0)
    {
        customer(5);
        item(11);
        item(12);
        // Prices include VAT: 118 with 18 gives 100 net and 59 with 9 gives 50 net. 100 + 50 + 27
        // VAT make up the 177 owed.
        order(40, 5, kDay, 0, {{11, M("118"), M("18")}, {12, M("59"), M("9")}}, courier, true, M("177"));
        payment(40, 0, M("100"));
        payment(40, 1, {});
        payment(40, 2, M("77"));
    }
    // The defaults fit the delivery lines, which carry operation 0 and pay type 0. Collection
    // lines pass operation 1, and a box line also passes the pay type it came from.
    Line line(int sub, const char* account, Money debit, Money credit, const QString& statement, const char* type,
              const char* relevant, long id, int operation = 0, int pay = 0)
    {
        return {sub, QString::fromUtf8(account), debit, credit, statement, QString::fromUtf8(type),
                QString::fromUtf8(relevant), id, operation, pay};
    }
    // Reads the total stored in the customer's row, not a sum over VOUCHERS, so it shows whether
    // posting has brought that row up to date.
    Money customerDebit(long key) { return money(QStringLiteral("SELECT CST_Total_Debit FROM CUSTOMERS WHERE CST_Sequence = ?"), {qlonglong(key)}); }
    Money customerCredit(long key) { return money(QStringLiteral("SELECT CST_Total_Credit FROM CUSTOMERS WHERE CST_Sequence = ?"), {qlonglong(key)}); }
};

TEST_P(PostingsTest, ADeliveredCollectedOrderPostsDeliveryAndCollection)
{
    deliveredOrder();
    const Posted p = saveOrder(40, 8);
    ASSERT_GT(p.voucher, 0);
    // Two balanced halves under one number: 177 debit against 27 + 100 + 50 credit for the
    // delivery, then 177 credit against 100 + 77 debit for the collection. VAT is one line for the
    // whole order, 18 + 9, while sales get a line per item.
    const std::vector<Line> expected = {
        line(1, "120", M("177"), {}, kDelivery, "CUSTOMER_DEBIT", "CUSTOMER", 5),
        line(2, "360", {}, M("27"), QStringLiteral("Teslim Edilen Siparişe Ait KDV"), "VAT_TO_PAY", "TAX_ACCOUNT", 1),
        line(3, "600", {}, M("100"), kDelivery, "FIRM_SALES", "ITEM", 11),
        line(4, "600", {}, M("50"), kDelivery, "FIRM_SALES", "ITEM", 12),
        line(5, "120", {}, M("177"), kCollection, "CUSTOMER_CREDIT", "CUSTOMER", 5, 1),
        // The courier is 0: the central cash box. The row of 0 takes no number.
        line(6, "100", M("100"), {}, QStringLiteral("Siparişin Tahsilatı (40/Nakit)"), "EMPLOYEE_DEBIT", "EMPLOYEE", 0, 1, 0),
        line(7, "100", M("77"), {}, QStringLiteral("Siparişin Tahsilatı (40/Yemek Çeki)"), "EMPLOYEE_DEBIT", "EMPLOYEE", 0, 1, 2),
    };
    EXPECT_EQ(voucherLines(p.voucher), expected);
    // Counts the rows that carry the right type, source and date. Getting all 7 back means no line
    // differs in these columns, which the Line comparison above does not cover.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VOUCHERS WHERE VCH_Sequence = ? AND VCH_Voucher_Type = "
                                   "'ORDER_REALIZATION' AND VCH_Source_Record_Type = 'ORDERS' AND VCH_Source_Record_Sequence = 40 "
                                   "AND VCH_Date = ?"),
                    {qlonglong(p.voucher), date(kDay)}),
              7);
    EXPECT_EQ(customerDebit(5), M("177"));
    EXPECT_EQ(customerCredit(5), M("177"));
    // One route for the customer, although two lines of the voucher touch the account.
    EXPECT_EQ(routes, (std::vector<Route>{{21, 5}}));
}

TEST_P(PostingsTest, TheOrderEndDiscountIsNoCollectionInABox)
{
    // 177 owed: 166 in cash to courier 7 and 11 written off as the order-end discount.
    customer(5);
    item(11);
    item(12);
    order(40, 5, kDay, 0, {{11, M("118"), M("18")}, {12, M("59"), M("9")}}, 7, true, M("177"));
    payment(40, 0, M("166"));
    payment(40, 8, M("11"));
    env.Pay_Type_Names[8] = QStringLiteral("Dip İskonto*");
    const Posted p = saveOrder(40, 8);
    const std::vector<Line> lines = voucherLines(p.voucher);
    // Four delivery lines, two customer credits and two debits. The checks below index this
    // vector, so the size must hold first; index 4 is line number 5.
    ASSERT_EQ(lines.size(), 8u);
    // The customer's statement reads what was taken and the discount apart, each by its name.
    EXPECT_EQ(lines[4], line(5, "120", {}, M("166"), kCollection, "CUSTOMER_CREDIT", "CUSTOMER", 5, 1, 0));
    // The discount keeps operation 0 and is told apart by pay type 8, whereas the money taken has
    // operation 1.
    EXPECT_EQ(lines[5], line(6, "120", {}, M("11"), QStringLiteral("Siparişin İskontosu"), "CUSTOMER_CREDIT", "CUSTOMER",
                             5, 0, 8));
    EXPECT_EQ(lines[6], line(7, "100", M("166"), {}, QStringLiteral("Siparişin Tahsilatı (40/Nakit)"), "EMPLOYEE_DEBIT",
                             "EMPLOYEE", 7, 1, 0));
    // The discount goes to account 611 and refers to the order itself, so no employee's box
    // receives it.
    EXPECT_EQ(lines[7], line(8, "611", M("11"), {}, QStringLiteral("Siparişin İskontosu (40/Dip İskonto*)"),
                             "SALES_DISCOUNT", "ORDER", 40, 0, 8));
    // The courier's box holds what he took; the voucher still balances and the customer owes nothing.
    EXPECT_EQ(money(QStringLiteral("SELECT SUM(VCH_Debit) FROM VOUCHERS WHERE VCH_Relevant_Type = 'EMPLOYEE' "
                                   "AND VCH_Relevant_ID = 7")),
              M("166"));
    // Debits 177 + 166 + 11 and credits 27 + 100 + 50 + 166 + 11 both come to 354.
    EXPECT_EQ(money(QStringLiteral("SELECT SUM(VCH_Debit) - SUM(VCH_Credit) FROM VOUCHERS WHERE VCH_Sequence = ?"),
                    {qlonglong(p.voucher)}),
              Money());
    EXPECT_EQ(customerDebit(5), customerCredit(5));
}

TEST_P(PostingsTest, ResavingKeepsTheNumberAndCancellingRemovesVoucherAndFiche)
{
    deliveredOrder(3);
    employee(3, 0);
    const Posted first = saveOrder(40, 8);
    // The same delivery saved again, now with a collected amount of 0 from the caller, although
    // payment rows of 100 and 77 were entered for the order.
    const Posted second = saveOrder(40, 8, M("0"));
    EXPECT_EQ(second.voucher, first.voucher);
    EXPECT_EQ(second.fiche, first.fiche);
    // Collected 0 means not collected, whatever the header says.
    EXPECT_EQ(voucherLines(first.voucher).size(), 4u);
    // With the collection lines gone the stored credit has to fall back from 177 to 0, so totals
    // must be redone on a resave too.
    EXPECT_EQ(customerCredit(5), Money());

    routes.clear();
    const Posted cancelled = saveOrder(40, 9);
    // "None" is 0 for a voucher but -1 for a fiche.
    EXPECT_EQ(cancelled.voucher, 0);
    EXPECT_EQ(cancelled.fiche, -1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VOUCHERS")), 0);
    // Neither count can be negative, so a sum of 0 means both tables are empty.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STOCKS_H")) + count(QStringLiteral("SELECT COUNT(*) FROM STOCKS_D")), 0);
    EXPECT_EQ(customerDebit(5), Money());
    EXPECT_EQ(routes, (std::vector<Route>{{21, 5}}));

    // The next delivery takes a new number.
    EXPECT_NE(saveOrder(40, 8).voucher, first.voucher);
}

TEST_P(PostingsTest, AnOpenOrderThatNeverHadAVoucherTouchesNothing)
{
    deliveredOrder();
    // The status handed to saveOrder decides, not the helper's name: none of these three posts
    // anything.
    for (int status : {0, 1, 7}) {
        const Posted p = saveOrder(40, status);
        EXPECT_EQ(p.voucher, 0);
        EXPECT_EQ(p.fiche, -1);
    }
    EXPECT_TRUE(routes.empty());
    // An order that does not exist gives 0 from both functions even with status 8. The fiche
    // function returns 0 here, not the -1 seen above.
    EXPECT_EQ(Post_Order_Vouchers(db(), env, 999, 8), 0);
    EXPECT_EQ(Create_Order_Stock_Fiche(db(), env, 999, 8, 0), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VOUCHERS")), 0);
}

TEST_P(PostingsTest, CollectedAmountGivenByTheCallerOverridesTheHeader)
{
    customer(5);
    item(11);
    // The header says not collected and holds no amount; the 50 comes from the saveOrder call
    // below.
    order(41, 5, kDay, 0, {{11, M("50"), M("0")}}, 4, false, {});
    payment(41, 3, M("50"));
    const Posted p = saveOrder(41, 8, M("50"));
    const std::vector<Line> lines = voucherLines(p.voucher);
    // One item and no VAT, yet three delivery lines come before the collection, which therefore
    // starts at number 4.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3], line(4, "120", {}, M("50"), kCollection, "CUSTOMER_CREDIT", "CUSTOMER", 5, 1));
    // A pay type without a name keeps the slash; the line lands in courier 4's box.
    EXPECT_EQ(lines[4], line(5, "100", M("50"), {}, QStringLiteral("Siparişin Tahsilatı (41/)"), "EMPLOYEE_DEBIT", "EMPLOYEE", 4, 1, 3));
}

// A stock-in fiche of 118 with 18 VAT, posted as each direction.
struct FicheCase {
    int type;
    // In order: line number, account, debit, credit, statement with %1 for the fiche number,
    // voucher type, relevant id.
    std::vector<std::tuple<int, const char*, const char*, const char*, const char*, const char*, long>> lines;
};

TEST_P(PostingsTest, StockFichePostingsFollowTheDirectionOfTheType)
{
    customer(9);
    // Types 2 and 6 credit the customer with 118 and debit 18 VAT and 100 goods; type 1 mirrors
    // this and uses account 600 instead of 153. Type 6 has no name of its own, so its statement
    // starts with the two blanks.
    const std::vector<FicheCase> cases = {
        {2,
         {{1, "120", "0", "118", "Stok Giriş Fişi  (%1)", "CUSTOMER_CREDIT", 9},
          {2, "360", "18", "0", "İndirilecek KDV", "VAT_TO_DISCOUNT", 1},
          {3, "153", "100", "0", "Stok Giriş Fişi  (%1)", "FIRM_SALES", 31}}},
        {1,
         {{1, "120", "118", "0", "Stok Çıkış fişi  (%1)", "CUSTOMER_DEBIT", 9},
          {2, "360", "0", "18", "Hesaplanan KDV", "VAT_TO_PAY", 1},
          {3, "600", "0", "100", "Stok Çıkış fişi  (%1)", "FIRM_SALES", 31}}},
        {6,
         {{1, "120", "0", "118", "  (%1)", "CUSTOMER_CREDIT", 9},
          {2, "360", "18", "0", "İndirilecek KDV", "VAT_TO_DISCOUNT", 1},
          {3, "153", "100", "0", "  (%1)", "FIRM_SALES", 31}}},
    };
    long fiche = 60;
    for (const FicheCase& c : cases) {
        SCOPED_TRACE(c.type);
        // Fiches 61, 62 and 63, so each case has its own rows and its own number in the statement.
        ++fiche;
        db().execute(QStringLiteral("INSERT INTO STOCKS_H (STH_Sequence, STH_Type, STH_Account, STH_Action_Date, STH_Total_Net, "
                                    "STH_Total_VAT, STH_Grand_Total, STH_Voucher_Sequence) VALUES (?, ?, 9, ?, 100, 18, 118, 0)"),
                     {qlonglong(fiche), c.type, date(kDay)});
        db().execute(QStringLiteral("INSERT INTO STOCKS_D (STD_Sequence, STD_Sub_Sequence, STD_Item_Sequence, STD_Total_VAT, "
                                    "STD_Total_Price) VALUES (?, 1, 31, 18, 118)"),
                     {qlonglong(fiche)});
        const long voucher = Post_Stock_Fiche_Vouchers(db(), env, fiche);
        ASSERT_GT(voucher, 0);
        std::vector<Line> expected;
        for (const auto& [sub, account, debit, credit, statement, type, id] : c.lines) {
            const char* relevant = sub == 1 ? "CUSTOMER" : sub == 2 ? "TAX_ACCOUNT" : "ITEM";
            // The VAT statements have no %1 and come back from arg() unchanged.
            expected.push_back(line(sub, account, M(debit), M(credit), QString::fromUtf8(statement).arg(fiche), type,
                                    relevant, id));
        }
        EXPECT_EQ(voucherLines(voucher), expected);
        // Saved again: same number, lines replaced.
        db().execute(QStringLiteral("UPDATE STOCKS_H SET STH_Voucher_Sequence = ? WHERE STH_Sequence = ?"),
                     {qlonglong(voucher), qlonglong(fiche)});
        EXPECT_EQ(Post_Stock_Fiche_Vouchers(db(), env, fiche), voucher);
        EXPECT_EQ(voucherLines(voucher), expected);
        // Still 3 after the second posting; lines added instead of replaced would make it 6.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VOUCHERS WHERE VCH_Sequence = ? AND VCH_Voucher_Type = "
                                       "'STOCK_REALIZATION' AND VCH_Source_Record_Type = 'STOCKS' "
                                       "AND VCH_Source_Record_Sequence = ?"),
                        {qlonglong(voucher), qlonglong(fiche)}),
                  3);
    }
    // Types 2 and 6 are owed, type 1 owes: 118 − 2 × 118 on the account.
    EXPECT_EQ(customerDebit(9), M("118"));
    EXPECT_EQ(customerCredit(9), M("236"));
    // A fiche that does not exist: 0, and the totals of account 0 are recomputed.
    routes.clear();
    // Gives account 0 a row, since a missing fiche leads to that account.
    customer(0);
    EXPECT_EQ(Post_Stock_Fiche_Vouchers(db(), env, 999), 0);
    EXPECT_EQ(routes, (std::vector<Route>{{21, 0}}));
}

// gtest runs TEST_P bodies only for a suite that has been instantiated with parameters.
ORDOLIN_ENGINE_TESTS(PostingsTest);

} // namespace
