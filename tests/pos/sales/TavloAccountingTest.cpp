/*
 * Checks the bookkeeping of delivered orders: journal rows in VOUCHERS, a stock fiche in STOCKS_H
 * and STOCKS_D, and the customer's totals. The fixture writes orders, payments and options
 * straight into the tables. Post_Order then reads them, writes or removes the postings according
 * to the header's status, 8 being the one that posts here, and returns the voucher and fiche
 * numbers that the header keeps as well. Some tests call the single steps instead. Warehouses and
 * settings must be in the context before the Environment is built from it.
 */
#include "SalesFixture.h"

#include "CustomerTotals.h"
#include "DbError.h"
#include "JournalLines.h"
#include "OrderRows.h"
#include "Money.h"
#include "MoneyOf.h"
#include "TavloAccounting.h"

#include <QSqlQuery>
#include <map>

namespace {

using namespace TavloAccounting;

constexpr qint32 kCustomerKey = 7;
constexpr qint32 kCourier = 3;
constexpr qint32 kOrder = 500;

// Postings of delivered orders on a fresh database: a customer, a courier with its own
// warehouse, items with stock-linked options, and the books' environment as a started point
// of sale builds it.
class TavloAccountingTest : public SalesTest
{
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        // A skip inside SalesTest::SetUp ends just that function, so it has to be asked for here
        // before the database is used.
        if (IsSkipped())
            return;
        // Leaves exactly three warehouses: 1 of nobody, 4 of the courier and 6 of another
        // employee. The test of Load_Warehouses relies on this number and order.
        db().execute(QStringLiteral("DELETE FROM WAREHOUSES"));
        warehouse(1, 0);
        warehouse(4, kCourier);
        warehouse(6, 9);
        customer(kCustomerKey);
        for (int s : {11, 12, 13})
            item({.sequence = s, .code = QStringLiteral("S%1").arg(s)});
        // Items 21 and 22 are not sold on order lines but reached through the stock link of an
        // option. Their price1 is what the fiche must then show as unit price.
        item({.sequence = 21, .code = QStringLiteral("PEYNIR"), .price1 = 2.5, .vat = 18, .included = false});
        item({.sequence = 22, .code = QStringLiteral("SOS"), .price1 = 1.25, .vat = 8});
        Load_Warehouses(&db(), ctx->Courier_Warehouses);
        // The place in the list is the payment type stored in OPAYMENTS, and the name ends up in
        // the journal text: type 0 of order 500 reads "(500/Nakit)".
        ctx->POS.Pay_Type_List[0].Name = QStringLiteral("Nakit");
        ctx->POS.Pay_Type_List[1].Name = QStringLiteral("Kredi Kartı");
        ctx->POS.Pay_Type_List[8].Name = QStringLiteral("İskonto");
        // Makes the courier answer for money collected on orders of type 0, the default of order()
        // below. With it off the collection would go to employee 0 and the expected EMPLOYEE rows
        // would not match.
        ctx->POS.Porter_Debit_Dine_Out = true;
        // Comes last, after everything above has been set in the context. Tests that need another
        // setting change `env` itself.
        env = Environment_Of(*ctx);
    }

    void warehouse(int sequence, int employee)
    {
        db().execute(QStringLiteral("INSERT INTO WAREHOUSES (WRH_Sequence, WRH_Description, WRH_Associated_Employee, "
                                    "WRH_Fix) VALUES (?, ?, ?, 0)"),
                     {sequence, QStringLiteral("Depo %1").arg(sequence), employee});
    }
    // The live status starts at 1 and an update is expected to turn it to 0, so an update that
    // never reached the row would be noticed.
    void customer(qint32 key, Money carriedDebit = {}, Money carriedCredit = {})
    {
        db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Name, CST_Carried_Debit, CST_Carried_Credit, "
                                    "CST_Total_Debit, CST_Total_Credit, CST_Live_Status, CST_Avg_Ordering_Trend) "
                                    "VALUES (?, ?, ?, ?, 0, 0, 1, 0)"),
                     {key, QStringLiteral("Müşteri %1").arg(key), carriedDebit.toVariant(), carriedCredit.toVariant()});
    }

    using Line = Order_Row_Line;
    // A stored order of the customer whose header totals are the sums of its lines, collected
    // in full when `collected`.
    void order(qint32 key, int status, const std::vector<Line>& lines, int type = 0, qint32 courier = kCourier,
               bool collected = false, const QDate& day = QDate(2026, 5, 4))
    {
        // Summed from the lines so that header and lines cannot disagree; an order without lines
        // gets a total of zero.
        Money grand;
        for (const Line& l : lines)
            grand += l.total;
        Write_Order_Row(db(), {key, kCustomerKey, day, status, lines, courier, collected, grand, type});
    }
    void payment(qint32 key, int type, Money amount)
    {
        db().execute(QStringLiteral("INSERT INTO OPAYMENTS (OPY_Order_Sequence, OPY_PayType, OPY_Payment) VALUES (?, ?, ?)"),
                     {key, type, amount.toVariant()});
    }
    // `stockLink` is the sequence of the item that leaves the stock together with the option, 0
    // for none. `sub` serves as the property index too.
    void chosenOption(qint32 key, int line, int sub, int stockLink)
    {
        db().execute(QStringLiteral("INSERT INTO OPROPERTIES (OPR_Order_Sequence, OPR_OrdLine_Sequence, OPR_Sub_Sequence, "
                                    "OPR_Property_Index, OPR_Description, OPR_Procedure, OPR_PriceOrRatio, OPR_Stock_Link) "
                                    "VALUES (?, ?, ?, ?, 'Ekstra', 1, 1, ?)"),
                     {key, line, sub, sub, stockLink});
    }
    // Changes the header alone. The postings keep their state until Post_Order runs again and
    // reads the new status.
    void setStatus(qint32 key, int status)
    {
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = ? WHERE ORH_Sequence = ?"), {status, key});
    }

    std::vector<Journal_Line> voucher(qint32 key) { return Read_Journal_Lines(db(), key); }
    // Every voucher in the table: its debits equal its credits.
    void expectBalanced()
    {
        // Differences are summed per voucher, starting from zero, so two vouchers that are off by
        // +5 and -5 are both reported instead of cancelling out. An empty table passes.
        QSqlQuery q = db().query(QStringLiteral("SELECT VCH_Sequence, VCH_Debit, VCH_Credit FROM VOUCHERS"));
        std::map<int, Money> diff;
        while (q.next())
            diff[q.value(0).toInt()] += Money::fromVariant(q.value(1)) - Money::fromVariant(q.value(2));
        for (const auto& [key, d] : diff)
            EXPECT_EQ(d, Money()) << "voucher " << key;
    }
    struct Totals {
        Money debit, credit;
        QDate last;
        double interval = 0;
        int live = 0;
        bool operator==(const Totals&) const = default;
    };
    Totals totals(qint32 key)
    {
        QSqlQuery q = db().query(QStringLiteral("SELECT CST_Total_Debit, CST_Total_Credit, CST_Last_Action_Date, "
                                                "CST_Avg_Ordering_Trend, CST_Live_Status FROM CUSTOMERS WHERE CST_Sequence = ?"),
                                 {key});
        // The customer must exist: a missing row is reported as a failure, but the function still
        // goes on to read.
        EXPECT_TRUE(q.next());
        return {Money::fromVariant(q.value(0)), Money::fromVariant(q.value(1)),
                db().dialect().readDateTime(q.value(2)).date(), q.value(3).toDouble(), q.value(4).toInt()};
    }
    // What the postings own, and the numbers in the header, as one text.
    QString snapshot()
    {
        // The rows are sorted, so equal content gives equal text, and the separators keep the
        // values 1 and 23 apart from 12 and 3. The header's status is part of the text, so a
        // change of status between two snapshots makes them differ.
        QString out;
        for (const char* sql :
             {"SELECT * FROM VOUCHERS ORDER BY VCH_Sequence, VCH_Sub_Sequence", "SELECT * FROM STOCKS_H ORDER BY STH_Sequence",
              "SELECT * FROM STOCKS_D ORDER BY STD_Sequence, STD_Sub_Sequence",
              "SELECT CST_Sequence, CST_Total_Debit, CST_Total_Credit, CST_Last_Action_Date, CST_Avg_Ordering_Trend, "
              "CST_Live_Status FROM CUSTOMERS ORDER BY CST_Sequence",
              "SELECT ORH_Sequence, ORH_Status, ORH_Voucher_Sequence, ORH_Stock_Fiche FROM ORDERS_H ORDER BY ORH_Sequence"}) {
            QSqlQuery q = db().query(QString::fromUtf8(sql));
            while (q.next()) {
                for (int i = 0; i < q.record().count(); ++i)
                    out += q.value(i).toString() + QLatin1Char('|');
                out += QLatin1Char('\n');
            }
            out += QStringLiteral("--\n");
        }
        return out;
    }

    Environment env;
};

const QString kDelivery = QStringLiteral("Siparişin Teslimatı");
const QString kCollection = QStringLiteral("Siparişin Tahsilatı");

// A three-line order, collected 50.00 in cash and 20.00 by card: rows 1 to 8.
TEST_P(TavloAccountingTest, ADeliveredCollectedOrderGetsRowsOneToEight)
{
    // The VAT row holds 2.2222 + 1.89 + 1.0741 = 5.1863, and each sales row its line's total less
    // VAT, such as 30 - 2.2222 = 27.7778. Debits of 70 + 50 + 20 and credits of 5.1863 + 64.8137 +
    // 70 both come to 140.
    order(kOrder, 8, {{11, M("30"), M("2.2222")}, {12, M("25.50"), M("1.89")}, {13, M("14.50"), M("1.0741")}}, 0,
          kCourier, true);
    payment(kOrder, 0, M("50"));
    payment(kOrder, 1, M("20"));

    const Posted p = Post_Order(db(), env, kOrder);

    ASSERT_GT(p.Voucher, 0);
    const std::vector<Journal_Line> expected = {
        {1, "120", M("70"), {}, kDelivery, "CUSTOMER_DEBIT", "CUSTOMER", kCustomerKey, 0, 0},
        {2, "360", {}, M("5.1863"), "Teslim Edilen Siparişe Ait KDV", "VAT_TO_PAY", "TAX_ACCOUNT", 1, 0, 0},
        {3, "600", {}, M("27.7778"), kDelivery, "FIRM_SALES", "ITEM", 11, 0, 0},
        {4, "600", {}, M("23.61"), kDelivery, "FIRM_SALES", "ITEM", 12, 0, 0},
        {5, "600", {}, M("13.4259"), kDelivery, "FIRM_SALES", "ITEM", 13, 0, 0},
        {6, "120", {}, M("70"), kCollection, "CUSTOMER_CREDIT", "CUSTOMER", kCustomerKey, 1, 0},
        {7, "330", M("50"), {}, "Siparişin Tahsilatı (500/Nakit)", "EMPLOYEE_DEBIT", "EMPLOYEE", kCourier, 1, 0},
        {8, "330", M("20"), {}, "Siparişin Tahsilatı (500/Kredi Kartı)", "EMPLOYEE_DEBIT", "EMPLOYEE", kCourier, 1, 1},
    };
    EXPECT_EQ(voucher(p.Voucher), expected);
    expectBalanced();
    // MIN and MAX, or a count of distinct values, expose a single row that differs from the others
    // in type or date, without reading the rows one by one.
    const QVariantList common = row(QStringLiteral("SELECT MIN(VCH_Voucher_Type), MAX(VCH_Voucher_Type), "
                                                   "MIN(VCH_Source_Record_Type), MAX(VCH_Source_Record_Sequence), "
                                                   "COUNT(DISTINCT VCH_Date) FROM VOUCHERS"));
    EXPECT_EQ(common, (QVariantList{QStringLiteral("ORDER_REALIZATION"), QStringLiteral("ORDER_REALIZATION"),
                                    QStringLiteral("ORDERS"), kOrder, 1}));
    // The voucher is dated with the order's day and not with the day of posting.
    EXPECT_EQ(db().dialect().readDateTime(db().scalar(QStringLiteral("SELECT MAX(VCH_Date) FROM VOUCHERS"))).date(),
              QDate(2026, 5, 4));
    EXPECT_EQ(row(QStringLiteral("SELECT ORH_Voucher_Sequence, ORH_Stock_Fiche FROM ORDERS_H WHERE ORH_Sequence = ?"),
                  {kOrder}),
              (QVariantList{p.Voucher, p.Fiche}));
    // The delivery debits the customer and the collection credits the same 70, so both totals rise
    // and the balance is zero.
    EXPECT_EQ(totals(kCustomerKey).debit, M("70"));
    EXPECT_EQ(totals(kCustomerKey).credit, M("70"));
}

// Cash 50 and the rest written off as discount ("iskonto", type 8): the discount is no money in
// the courier's box but a sales discount on 611, and the voucher still balances.
TEST_P(TavloAccountingTest, TheDiscountWrittenOffIsASalesDiscountOutsideTheBox)
{
    order(kOrder, 8, {{11, M("87.50"), M("6.4815")}}, 2, kCourier, true);
    payment(kOrder, 0, M("50"));
    payment(kOrder, 8, M("37.50"));

    const Posted p = Post_Order(db(), env, kOrder);

    const std::vector<Journal_Line> lines = voucher(p.Voucher);
    // Seven rows: customer, VAT, one item, two customer credits and one debit per payment. The
    // debits 87.50 + 50 + 37.50 and the credits 6.4815 + 81.0185 + 50 + 37.50 both make 175.
    ASSERT_EQ(lines.size(), 7u);
    // The customer's statement reads what was taken and the discount apart, each by its name.
    EXPECT_EQ(lines[3],
              (Journal_Line{4, "120", {}, M("50"), kCollection, "CUSTOMER_CREDIT", "CUSTOMER", kCustomerKey, 1, 0}));
    EXPECT_EQ(lines[4], (Journal_Line{5, "120", {}, M("37.50"), "Siparişin İskontosu", "CUSTOMER_CREDIT", "CUSTOMER",
                                      kCustomerKey, 0, 8}));
    EXPECT_EQ(lines[5], (Journal_Line{6, "330", M("50"), {}, "Siparişin Tahsilatı (500/Nakit)", "EMPLOYEE_DEBIT",
                                      "EMPLOYEE", kCourier, 1, 0}));
    EXPECT_EQ(lines[6], (Journal_Line{7, "611", M("37.50"), {}, "Siparişin İskontosu (500/İskonto)", "SALES_DISCOUNT",
                                      "ORDER", kOrder, 0, 8}));
    expectBalanced();
    // Sums what the courier owes: with the discount booked on the courier as well it would be
    // 87.50.
    EXPECT_EQ(Money::fromVariant(db().scalar(QStringLiteral("SELECT SUM(VCH_Debit) FROM VOUCHERS WHERE VCH_Relevant_Type = "
                                                            "'EMPLOYEE' AND VCH_Relevant_ID = ?"),
                                             {kCourier})),
              M("50"));
}

// The collection lines come from the order's payments, not from the window that saves it: an
// order delivered elsewhere gets them too, and payments of 0 or less get no line.
TEST_P(TavloAccountingTest, CollectionLinesComeFromTheOrdersPayments)
{
    order(kOrder, 8, {{11, M("40"), M("2.9630")}}, 0, kCourier, true);
    payment(kOrder, 1, M("40"));
    payment(kOrder, 0, M("0"));
    payment(kOrder, 3, M("-5"));

    const Posted p = Post_Order(db(), env, kOrder);

    const std::vector<Journal_Line> lines = voucher(p.Voucher);
    // Customer, VAT and item rows come first, then one credit and one debit for the 40.00. The
    // credit is the sum of the usable payments, so counting the -5 would make it 35.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3].credit, M("40"));
    EXPECT_EQ(lines[4].payType, 1);
    EXPECT_EQ(lines[4].debit, M("40"));
    expectBalanced();
}

TEST_P(TavloAccountingTest, TheCollectingEmployeeFollowsTheOrderTypeAndItsSetting)
{
    struct Case {
        int type;
        bool dineOut, dineIn;
        qint32 expected;
    };
    // Type 1 follows the dine-in setting, types 0, 2 and 6 the dine-out setting, and types 7, 8
    // and 9 give employee 0 even with both on. Type 3 is tried with both off.
    const std::vector<Case> cases = {
        {1, false, false, 0},       {1, false, true, kCourier}, {1, true, false, 0},
        {0, true, false, kCourier}, {0, false, true, 0},        {2, true, false, kCourier},
        {6, true, false, kCourier}, {3, false, false, 0},       {7, true, true, 0},
        {8, true, true, 0},         {9, true, true, 0},
    };
    for (const Case& c : cases) {
        Environment e;
        e.Porter_Debit_Dine_Out = c.dineOut;
        e.Porter_Debit_Dine_In = c.dineIn;
        EXPECT_EQ(Collecting_Employee(e, c.type, kCourier), c.expected)
            << "type " << c.type << " 130 " << c.dineOut << " 131 " << c.dineIn;
    }
    // Through a voucher: a table bill with 131 off and an order of type 8 with both on post to
    // the central cash box.
    for (const auto& [type, dineIn] : {std::pair{1, false}, std::pair{8, true}}) {
        // Gives the two orders separate keys, 501 and 508, so that the second posting does not
        // meet the first one's voucher.
        const qint32 key = kOrder + type;
        order(key, 8, {{11, M("10"), M("0.74")}}, type, kCourier, true);
        payment(key, 0, M("10"));
        env.Porter_Debit_Dine_In = dineIn;
        env.Porter_Debit_Dine_Out = true;
        const Posted p = Post_Order(db(), env, key);
        // The debit for the payment is the last row of the voucher, so back() is the line that
        // names who holds the money.
        EXPECT_EQ(voucher(p.Voucher).back().relevantId, 0) << "type " << type;
    }
}

// Saved again at another status: no voucher rows and no fiche, the numbers kept for the next
// delivery, which rewrites both under them; the totals follow each time.
TEST_P(TavloAccountingTest, AnotherStatusRemovesThePostingsAndKeepsTheirNumbers)
{
    order(kOrder, 8, {{11, M("30"), M("2.2222")}, {12, M("20"), M("1.4815")}, {13, M("20"), M("1.4815")}}, 0,
          kCourier, true);
    payment(kOrder, 0, M("50"));
    payment(kOrder, 1, M("20"));
    const Posted first = Post_Order(db(), env, kOrder);
    ASSERT_GT(first.Fiche, 0);

    // 2 is simply a status that does not post. The header is changed directly, as a save elsewhere
    // would do it, and Post_Order has to notice the old postings by the numbers in the header.
    setStatus(kOrder, 2);
    const Posted second = Post_Order(db(), env, kOrder);
    EXPECT_EQ(second.Voucher, first.Voucher);
    EXPECT_EQ(second.Fiche, first.Fiche);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM VOUCHERS")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STOCKS_H")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STOCKS_D")), 0);
    EXPECT_EQ(totals(kCustomerKey).debit, Money());
    EXPECT_EQ(totals(kCustomerKey).credit, Money());

    setStatus(kOrder, 8);
    const Posted third = Post_Order(db(), env, kOrder);
    EXPECT_EQ(third.Voucher, first.Voucher);
    EXPECT_EQ(third.Fiche, first.Fiche);
    // Customer, VAT, three items, one customer credit and two payments make eight rows, the same
    // as at the first delivery.
    EXPECT_EQ(voucher(third.Voucher).size(), 8u);
    // The fiche's header was deleted in between, so its link to the voucher has to be written
    // anew.
    EXPECT_EQ(row(QStringLiteral("SELECT STH_Voucher_Sequence FROM STOCKS_H WHERE STH_Sequence = ?"), {third.Fiche}),
              QVariantList{third.Voucher});
    EXPECT_EQ(totals(kCustomerKey).debit, M("70"));
}

// A number whose rows are still there gets no new rows.
TEST_P(TavloAccountingTest, AVoucherNumberWithRowsLeftGetsNoNewRows)
{
    order(kOrder, 8, {{11, M("30"), M("2.2222")}});
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Voucher_Sequence = 77 WHERE ORH_Sequence = ?"), {kOrder});
    db().execute(QStringLiteral("INSERT INTO VOUCHERS (VCH_Sequence, VCH_Sub_Sequence, VCH_GL_Account, VCH_Debit, "
                                "VCH_Credit) VALUES (77, 1, '999', 5, 5)"));
    // The header already names 77 and a row with that number exists. The call returns 77 and
    // leaves the single row alone; writing on would mix two vouchers under one number.
    EXPECT_EQ(Post_Order_Vouchers(db(), env, kOrder, 0, 8), 77);
    EXPECT_EQ(voucher(77).size(), 1u);
}

// The fiche: goods out of the courier's warehouse, one line per order line as stored, then one
// line of quantity 1 per chosen option with a stock link whatever the line's quantity.
TEST_P(TavloAccountingTest, TheStockFicheHasALinePerOrderLineAndPerStockLinkedOption)
{
    order(kOrder, 8, {{11, M("30"), M("2.2222"), 3}, {12, M("20"), M("1.4815"), 1.5}});
    chosenOption(kOrder, 1, 1, 21);
    chosenOption(kOrder, 1, 2, 0);
    chosenOption(kOrder, 1, 3, 22);
    const qint32 voucherKey = Post_Order_Vouchers(db(), env, kOrder, 0, 8);
    // Create_Order_Stock_Fiche gets no voucher number as an argument, so the header has to hold it
    // before the fiche is made. This is why vouchers are posted first.
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Voucher_Sequence = ? WHERE ORH_Sequence = ?"), {voucherKey, kOrder});

    const qint32 fiche = Create_Order_Stock_Fiche(db(), env, kOrder, 0, 8);

    ASSERT_GT(fiche, 0);
    const QVariantList h = row(QStringLiteral("SELECT STH_Type, STH_WayBill_Number, STH_Invoice_Number, STH_Account, "
                                              "STH_Total_Net, STH_Total_VAT, STH_Grand_Total, STH_Porter_Employee, "
                                              "STH_Voucher_Sequence, STH_Source_Order, STH_Inlet_WareHouse, "
                                              "STH_Outlet_WareHouse FROM STOCKS_H WHERE STH_Sequence = ?"),
                               {fiche});
    ASSERT_EQ(h.size(), 12);
    EXPECT_EQ(h[0].toInt(), 0);
    EXPECT_EQ(h[1].toString(), QString());
    EXPECT_EQ(h[2].toString(), QString());
    EXPECT_EQ(h[3].toInt(), kCustomerKey);
    // Sums over the order lines: 27.7778 + 18.5185 = 46.2963 net and 2.2222 + 1.4815 = 3.7037 VAT.
    // The options add nothing to the totals, though they get lines below.
    EXPECT_EQ(Money::fromVariant(h[4]), M("46.2963"));
    EXPECT_EQ(Money::fromVariant(h[5]), M("3.7037"));
    EXPECT_EQ(Money::fromVariant(h[6]), M("50"));
    EXPECT_EQ(h[7].toInt(), kCourier);
    EXPECT_EQ(h[8].toInt(), voucherKey);
    EXPECT_EQ(h[9].toInt(), kOrder);
    EXPECT_EQ(h[10].toInt(), 0);
    EXPECT_EQ(h[11].toInt(), 4);

    struct D {
        int sub, item;
        QString code;
        double qty;
        Money unit, vat, total;
        int unique;
        bool operator==(const D&) const = default;
    };
    std::vector<D> lines;
    QSqlQuery q = db().query(QStringLiteral("SELECT STD_Sub_Sequence, STD_Item_Sequence, STD_Item_Code, STD_Quantity, "
                                            "STD_Unit_Price, STD_Total_VAT, STD_Total_Price, STD_Unique_Identifier, "
                                            "STD_Operand, STD_WareHouse, STD_IsMirror FROM STOCKS_D "
                                            "WHERE STD_Sequence = ? ORDER BY STD_Sub_Sequence"),
                             {fiche});
    while (q.next()) {
        lines.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString(), q.value(3).toDouble(),
                         Money::fromVariant(q.value(4)), Money::fromVariant(q.value(5)), Money::fromVariant(q.value(6)),
                         q.value(7).toInt()});
        // Goods going out carry the operand -1 and the courier's warehouse, on option lines as
        // well as on order lines.
        EXPECT_EQ(q.value(8).toInt(), -1);
        EXPECT_EQ(q.value(9).toInt(), 4);
        EXPECT_EQ(q.value(10).toInt(), 0);
    }
    const std::vector<D> expected = {
        {1, 11, "S11", 3, M("30"), M("2.2222"), M("30"), kOrder * 100 + 1},
        {2, 12, "S12", 1.5, M("20"), M("1.4815"), M("20"), kOrder * 100 + 2},
        {3, 21, "PEYNIR", 1, M("2.5"), {}, {}, 0},
        {4, 22, "SOS", 1, M("1.25"), {}, {}, 0},
    };
    EXPECT_EQ(lines, expected);
}

TEST_P(TavloAccountingTest, TheFicheGoesToTheCouriersWarehouse)
{
    struct Case {
        const char* name;
        Warehouses cache;
        qint32 courier;
        qint32 expected;
    };
    // If two warehouses name the courier, the earlier one in the list wins. Without a courier the
    // first warehouse of nobody is taken. Warehouse 1 is the last resort even if the list does not
    // contain it, as the lists holding just warehouse 2 or nothing show.
    const std::vector<Case> cases = {
        {"own warehouse", {{1, "A", 0}, {4, "B", 3}, {6, "C", 3}}, 3, 4},
        {"named by none", {{1, "A", 0}, {4, "B", 3}}, 5, 1},
        {"no courier: the first of nobody", {{2, "A", 9}, {5, "B", 0}, {7, "C", 0}}, 0, 5},
        {"no courier, all owned", {{2, "A", 9}}, 0, 1},
        {"empty cache", {}, 3, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Courier_Warehouse(c.cache, c.courier), c.expected) << c.name;

    // No warehouse of the fixture names employee 5, so the stored fiche must show the fallback 1
    // and not the courier's 4.
    order(kOrder, 8, {{11, M("10"), M("0.74")}}, 0, 5);
    const qint32 fiche = Create_Order_Stock_Fiche(db(), env, kOrder, 0, 8);
    EXPECT_EQ(row(QStringLiteral("SELECT STH_Outlet_WareHouse FROM STOCKS_H WHERE STH_Sequence = ?"), {fiche}),
              QVariantList{1});
}

TEST_P(TavloAccountingTest, LoadWarehousesReadsEveryWarehouseInOrder)
{
    ASSERT_EQ(ctx->Courier_Warehouses.size(), 3u);
    EXPECT_EQ(ctx->Courier_Warehouses[1].WRH_Sequence, 4);
    EXPECT_EQ(ctx->Courier_Warehouses[1].WRH_Description, QStringLiteral("Depo 4"));
    EXPECT_EQ(ctx->Courier_Warehouses[1].WRH_Associated_Employee, kCourier);
    // A null database empties the list, so warehouses of an earlier load do not stay behind.
    Load_Warehouses(nullptr, ctx->Courier_Warehouses);
    EXPECT_TRUE(ctx->Courier_Warehouses.empty());
}

// A delivered order without lines gets no fiche and the number 0; the old fiche is removed.
TEST_P(TavloAccountingTest, ADeliveredOrderWithoutLinesGetsNoFiche)
{
    order(kOrder, 8, {{11, M("10"), M("0.74")}});
    const Posted p = Post_Order(db(), env, kOrder);
    ASSERT_GT(p.Fiche, 0);
    // Deleting the lines directly leaves the first fiche and its number in place, and the second
    // posting has to clear both.
    db().execute(QStringLiteral("DELETE FROM ORDERS_D"));
    const Posted again = Post_Order(db(), env, kOrder);
    EXPECT_EQ(again.Fiche, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STOCKS_H")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM STOCKS_D")), 0);
    // An order key without a header behaves like an order without lines: the result is 0 and no
    // error.
    EXPECT_EQ(Create_Order_Stock_Fiche(db(), env, 999, 0, 8), 0);
}

// The totals are the main program's: carried values plus every "CUSTOMER" line of the journal,
// whichever program wrote it, amounts kept to four decimals; the ordering figures skip
// cancelled orders; the live status marks the change.
TEST_P(TavloAccountingTest, CustomerTotalsFollowTheRuleOfBothPrograms)
{
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Carried_Debit = 100.5, CST_Carried_Credit = 20 "
                                "WHERE CST_Sequence = ?"),
                 {kCustomerKey});
    // Debit is 100.5 + 30.0001 = 130.5001 and credit 20 + 12.25 = 32.25. This order is not
    // collected and so adds no credit. The EMPLOYEE row of 999 has the ID 7 too, which shows that
    // the kind of line is compared and not just the key.
    order(kOrder, 8, {{11, M("30.0001"), M("2.2222")}}, 0, kCourier, false, QDate(2026, 5, 4));
    order(kOrder + 1, 2, {}, 0, kCourier, false, QDate(2026, 5, 14));
    order(kOrder + 2, 9, {}, 0, kCourier, false, QDate(2026, 6, 1));
    // A cash receipt of the main program, and a line of another kind with the same key.
    db().execute(QStringLiteral("INSERT INTO VOUCHERS (VCH_Sequence, VCH_Sub_Sequence, VCH_Relevant_Type, VCH_Relevant_ID, "
                                "VCH_Debit, VCH_Credit) VALUES (90, 2, 'CUSTOMER', ?, 0, 12.25), "
                                "(91, 1, 'EMPLOYEE', ?, 999, 0)"),
                 {kCustomerKey, kCustomerKey});

    Post_Order(db(), env, kOrder);

    const Totals posted = totals(kCustomerKey);
    // 4 May to 14 May is 10 days, and divided by the two orders that count this gives 5.0. The
    // order of status 2 counts although it has no voucher; the one of status 9 in June moves
    // neither the date nor the average.
    EXPECT_EQ(posted, (Totals{M("130.5001"), M("32.25"), QDate(2026, 5, 14), 5.0, 0}));
    // The same routine run for the main program's books gives the same row.
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Total_Debit = 0, CST_Total_Credit = 0, CST_Live_Status = 1"));
    // Totals and live status were overwritten just before, so an equal row means that they were
    // computed again.
    EXPECT_TRUE(CustomerTotals::Update_Customer_Totals(db(), kCustomerKey));
    EXPECT_EQ(totals(kCustomerKey), posted);
}

TEST_P(TavloAccountingTest, ACustomerWithoutLinesAndOrdersGetsZeroAnd1900)
{
    customer(8);
    Update_Customer_Totals(db(), env, 8);
    // 1 January 1900 is stored when there is no order to take a date from. The live status still
    // goes from 1 to 0, although the totals stay at zero.
    EXPECT_EQ(totals(8), (Totals{Money(), Money(), QDate(1900, 1, 1), 0, 0}));
    // A key without a row changes nothing.
    const QString before = snapshot();
    Update_Customer_Totals(db(), env, 4242);
    EXPECT_EQ(snapshot(), before);
}

// A failure at any statement of the postings, inside the caller's transaction or alone, leaves
// vouchers, fiches, totals and the header's numbers as they were.
TEST_P(TavloAccountingTest, AFailureAtAnyStatementLeavesNothingWritten)
{
    order(kOrder, 8, {{11, M("30"), M("2.2222")}, {12, M("40"), M("2.9630")}}, 0, kCourier, true);
    chosenOption(kOrder, 2, 1, 21);
    payment(kOrder, 0, M("50"));
    payment(kOrder, 1, M("20"));
    int statements = 0, failAt = 0;
    // Counts the statements of a posting and throws at number `failAt`. Counting starts at 1, so a
    // `failAt` of 0 never matches. The hook refers to two local variables of this test and may be
    // called only while the test body runs.
    env.Statement_Hook = [&] {
        if (++statements == failAt)
            throw DbError(QStringLiteral("kesildi"));
    };
    struct Run {
        const char* name;
        int status;
        bool inCallersTransaction;
    };
    // First posting (new keys), a rewrite under the kept numbers, a removal.
    const std::vector<Run> runs = {{"first", 8, true}, {"again", 8, false}, {"removed", 2, true}, {"back", 8, false}};
    // Each run starts from what the one before left, so their order matters: "again" rewrites the
    // postings of "first", and "back" posts under the numbers that "removed" kept.
    for (const Run& run : runs) {
        bool completed = false;
        // Breaks the posting at statement 1, then at 2, until it gets through. A posting of 12
        // statements first completes at k = 13, with 12 < 13. The limit leaves room for 98
        // statements; a longer posting would not complete and would fail the assertion after the
        // loop.
        for (int k = 1; k < 100 && !completed; ++k) {
            // Set before the snapshot is taken, so the status in it is already that of this run
            // and a later difference comes from the posting.
            setStatus(kOrder, run.status);
            const QString before = snapshot();
            failAt = k;
            statements = 0;
            try {
                if (run.inCallersTransaction) {
                    // The exception leaves this scope before commit(), so everything written
                    // inside, by the caller or the posting, has to be undone. The other branch has
                    // no outer transaction, and Post_Order must see to that itself.
                    TransactionScope tx(db());
                    setStatus(kOrder, run.status);
                    Post_Order(db(), env, kOrder);
                    tx.commit();
                } else {
                    Post_Order(db(), env, kOrder);
                }
                completed = true;
                EXPECT_LT(statements, k) << run.name;
            } catch (const DbError&) {
                EXPECT_EQ(snapshot(), before) << run.name << " broken at statement " << k;
            }
        }
        ASSERT_TRUE(completed) << run.name;
        failAt = 0;
        expectBalanced();
    }
    // Customer, VAT, two items, one customer credit and two payments make seven rows. More would
    // mean that a broken or repeated attempt had left some behind.
    EXPECT_EQ(voucher(row(QStringLiteral("SELECT ORH_Voucher_Sequence FROM ORDERS_H"))[0].toInt()).size(), 7u);
}

ORDOLIN_ENGINE_TESTS(TavloAccountingTest);

} // namespace
