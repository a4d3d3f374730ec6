#include "Database.h"
#include "JournalLines.h"
#include "JournalVoucher.h"
#include "MoneyOf.h"
#include "TestDatabase.h"

namespace {

Money m(const char* text)
{
    return Money_Of(text);
}

// An expected row: account, debit, credit, relevant id.
struct Row {
    const char* account;
    const char* debit;
    const char* credit;
    long relevant;
};

struct Delivery_Case {
    const char* name;
    const char* grand;
    const char* vat;
    std::vector<JournalVoucher::Sold_Line> sold;
    std::vector<Row> rows;
};

std::vector<Delivery_Case> deliveryCases()
{
    return {
        // Lines of 18 % and 8 %: each line's credit is its total less its own VAT.
        {"TwoVatRates", "226", "26",
         {{7, m("118"), m("18")}, {9, m("108"), m("8")}},
         {{"120", "226", "0", 42}, {"360", "0", "26", 1}, {"600", "0", "100", 7}, {"600", "0", "100", 9}}},
        // A discount line is a line below zero: its row credits a negative amount.
        {"DiscountLine", "97.2", "14.8276",
         {{7, m("118"), m("18")}, {3, m("-20.8"), m("-3.1724")}},
         {{"120", "97.2", "0", 42}, {"360", "0", "14.8276", 1}, {"600", "0", "100", 7}, {"600", "0", "-17.6276", 3}}},
        // A line of nothing (a free item) still takes its row and its number.
        {"ZeroLine", "11.8", "1.8",
         {{5, m("0"), m("0")}, {7, m("11.8"), m("1.8")}},
         {{"120", "11.8", "0", 42}, {"360", "0", "1.8", 1}, {"600", "0", "0", 5}, {"600", "0", "10", 7}}},
        // An order without lines: the customer's debit and the VAT alone.
        {"NoLines", "0", "0", {}, {{"120", "0", "0", 42}, {"360", "0", "0", 1}}},
        // Four decimals as stored, never rounded to cents; the voucher need not balance to them.
        {"FourDecimalsKept", "10.0005", "1.5254",
         {{11, m("10.0005"), m("1.5254")}},
         {{"120", "10.0005", "0", 42}, {"360", "0", "1.5254", 1}, {"600", "0", "8.4751", 11}}},
        // Lines keep the order given, not the item order.
        {"LinesInTheOrderGiven", "3", "0",
         {{30, m("1"), m("0")}, {10, m("1"), m("0")}, {20, m("1"), m("0")}},
         {{"120", "3", "0", 42}, {"360", "0", "0", 1}, {"600", "0", "1", 30}, {"600", "0", "1", 10},
          {"600", "0", "1", 20}}},
    };
}

TEST(OrderDeliveryLinesTest, RowsPerCase)
{
    for (const Delivery_Case& c : deliveryCases()) {
        SCOPED_TRACE(c.name);
        const std::vector<JournalVoucher::Line> lines =
            JournalVoucher::Order_Delivery_Lines(42, m(c.grand), m(c.vat), c.sold);
        ASSERT_EQ(lines.size(), c.rows.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(lines[i].Account, QString::fromLatin1(c.rows[i].account));
            EXPECT_EQ(lines[i].Debit.toString(), m(c.rows[i].debit).toString());
            EXPECT_EQ(lines[i].Credit.toString(), m(c.rows[i].credit).toString());
            EXPECT_EQ(lines[i].Relevant_ID, c.rows[i].relevant);
            // Delivery rows are never collection rows.
            EXPECT_EQ(lines[i].Operation, 0);
            EXPECT_EQ(lines[i].Payment_Type, 0);
        }
    }
}

// The customer's credit of a collected order: money taken and the order-end discount within it
// are two rows on 120, each by its name, and together what was collected.
TEST(CustomerCreditLinesTest, TakenAndDiscountApart)
{
    struct Case {
        const char* name;
        const char* collected;
        const char* discount;
        std::vector<std::pair<const char*, const char*>> rows; // statement, credit
    };
    const QString taken = QStringLiteral("Siparişin Tahsilatı");
    const QString off = QStringLiteral("Siparişin İskontosu");
    const Case cases[] = {
        {"NoDiscount", "370", "0", {{"T", "370"}}},
        {"PaidAndDiscount", "370", "20", {{"T", "350"}, {"D", "20"}}},
        {"AllWrittenOff", "20", "20", {{"D", "20"}}},
        {"DiscountAboveCollectedIsCut", "15", "20", {{"D", "15"}}},
        {"NegativeDiscountIgnored", "370", "-5", {{"T", "370"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<JournalVoucher::Line> lines = JournalVoucher::Customer_Credit_Lines(42, m(c.collected), m(c.discount));
        ASSERT_EQ(lines.size(), c.rows.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            const bool discount = *c.rows[i].first == 'D';
            EXPECT_EQ(lines[i].Account, QStringLiteral("120"));
            EXPECT_EQ(lines[i].Statement, discount ? off : taken);
            EXPECT_EQ(lines[i].Debit, Money());
            EXPECT_EQ(lines[i].Credit.toString(), m(c.rows[i].second).toString());
            EXPECT_EQ(lines[i].Line_Type, QStringLiteral("CUSTOMER_CREDIT"));
            EXPECT_EQ(lines[i].Relevant_Type, QStringLiteral("CUSTOMER"));
            EXPECT_EQ(lines[i].Relevant_ID, 42);
            // A discount is no cash operation and carries its pay type.
            EXPECT_EQ(lines[i].Operation, discount ? 0 : 1);
            EXPECT_EQ(lines[i].Payment_Type, discount ? JournalVoucher::kDiscountPayType : 0);
        }
    }
}

// The 611 row of the order-end discount reads as a discount; money taken reads as a collection.
TEST(CustomerCreditLinesTest, PaymentRowsNamedByWhatTheyAre)
{
    const JournalVoucher::Line cash =
        JournalVoucher::Order_Payment_Line(QStringLiteral("100"), 3, 0, QStringLiteral("Nakit"), m("350"), 7);
    EXPECT_EQ(cash.Statement, QStringLiteral("Siparişin Tahsilatı (3/Nakit)"));
    const JournalVoucher::Line off = JournalVoucher::Order_Payment_Line(
        QStringLiteral("100"), 3, JournalVoucher::kDiscountPayType, QStringLiteral("Dip İskonto*"), m("20"), 7);
    EXPECT_EQ(off.Account, QStringLiteral("611"));
    EXPECT_EQ(off.Statement, QStringLiteral("Siparişin İskontosu (3/Dip İskonto*)"));
}

TEST(OrderDeliveryLinesTest, StatementsAndTypesOfEachKindOfRow)
{
    const auto lines = JournalVoucher::Order_Delivery_Lines(42, m("11.8"), m("1.8"), {{7, m("11.8"), m("1.8")}});
    ASSERT_EQ(lines.size(), 3u);
    const QString delivery = QStringLiteral("Siparişin Teslimatı");
    EXPECT_EQ(lines[0].Statement, delivery);
    EXPECT_EQ(lines[0].Line_Type, QStringLiteral("CUSTOMER_DEBIT"));
    EXPECT_EQ(lines[0].Relevant_Type, QStringLiteral("CUSTOMER"));
    EXPECT_EQ(lines[1].Statement, QStringLiteral("Teslim Edilen Siparişe Ait KDV"));
    EXPECT_EQ(lines[1].Line_Type, QStringLiteral("VAT_TO_PAY"));
    EXPECT_EQ(lines[1].Relevant_Type, QStringLiteral("TAX_ACCOUNT"));
    EXPECT_EQ(lines[2].Statement, delivery);
    EXPECT_EQ(lines[2].Line_Type, QStringLiteral("FIRM_SALES"));
    EXPECT_EQ(lines[2].Relevant_Type, QStringLiteral("ITEM"));
}

class JournalVoucherTest : public NewDatabaseTest
{
};

// The rows as written, numbered from 1, with their amounts back to the last decimal.
TEST_P(JournalVoucherTest, DeliveryRowsWrittenAsBuilt)
{
    for (const Delivery_Case& c : deliveryCases()) {
        SCOPED_TRACE(c.name);
        db().execute(QStringLiteral("DELETE FROM VOUCHERS"));
        const auto lines = JournalVoucher::Order_Delivery_Lines(42, m(c.grand), m(c.vat), c.sold);
        JournalVoucher::Write(db(), {77, QVariant(), QStringLiteral("ORDER_REALIZATION"), QStringLiteral("ORDERS"), 5}, lines);
        std::vector<Journal_Line> expected;
        int sub = 0;
        for (const JournalVoucher::Line& l : lines)
            expected.push_back({++sub, l.Account, l.Debit, l.Credit, l.Statement, l.Line_Type, l.Relevant_Type,
                                l.Relevant_ID, 0, 0});
        EXPECT_EQ(Read_Journal_Lines(db(), 77), expected);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM VOUCHERS WHERE VCH_Sequence = 77 AND "
                                             "VCH_Voucher_Type = 'ORDER_REALIZATION' AND VCH_Source_Record_Type = 'ORDERS' "
                                             "AND VCH_Source_Record_Sequence = 5"))
                      .toInt(),
                  int(c.rows.size()));
    }
}

ORDOLIN_ENGINE_TESTS(JournalVoucherTest);

} // namespace
