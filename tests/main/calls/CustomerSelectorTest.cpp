/*
 * Checks the customer search and selection against a real database: which fields a search text
 * reaches, how rows are limited and ordered, and how phone, region and balance are shown. Each
 * database test stores customers through the fixture, then asks the picker built in SetUp. Search
 * returns rows, while Set_Value and Load_Customer change the picker's public state, which the
 * tests read afterwards. The keyboard test calls static functions and needs no database.
 */
#include "CustomerSelectorLogic.h"
#include "IntakeFixture.h"

namespace {

class CustomerSelectorTest : public IntakeFixture
{
protected:
    void SetUp() override
    {
        IntakeFixture::SetUp();
        // A skip in the base SetUp returns from that function alone, so without this check the
        // picker would be built on a database that was not set up.
        if (IsSkipped())
            return;
        // The first mask shapes the displayed number; the list holds the accepted forms, eleven
        // digits with a leading 0 or ten without.
        picker = std::make_unique<CustomerSelectorLogic>(db(), QStringLiteral("0XXX XXX XX XX"),
                                                         QStringList{QStringLiteral("0XXXXXXXXXX"),
                                                                     QStringLiteral("XXXXXXXXXX")});
    }

    // Keeps the order of the rows, so comparing the result with a list checks the order as well as
    // the content.
    QStringList names(const std::vector<CustomerSelectorLogic::Row>& rows)
    {
        QStringList out;
        for (const auto& r : rows)
            out << r.Name;
        return out;
    }

    std::unique_ptr<CustomerSelectorLogic> picker;
};

TEST_P(CustomerSelectorTest, EveryFieldIsSearchedOnceACustomerAndRegionlessCustomersAreFound)
{
    // All three numbers contain 11122, so a search that returned a row per number would list this
    // customer three times.
    storeCustomer(1, QStringLiteral("Ali Veli"), {QStringLiteral("5321112233"), QStringLiteral("5321112244"),
                                                  QStringLiteral("5321112255")});
    // Region .404 is the case without a region name: the customer must still be found, with an
    // empty Region.
    storeCustomer(2, QStringLiteral("Mehmet"), {QStringLiteral("5551234567")}, 0, 0, QStringLiteral(".404"));
    // The match sits inside a word: K-ali-merhane.
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Distinc_Address = 'Kalimerhane Sk.' WHERE CST_Sequence = 2"));
    storeCustomer(3, QStringLiteral("Zeynep"), {});
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Invoice_Address = 'Aliağa' WHERE CST_Sequence = 3"));
    // Record type 2 keeps this customer out of the result, although its path text is exactly the
    // search text.
    storeCustomer(4, QStringLiteral("Kasa Hesabı"), {}, 0, 0, QStringLiteral(".001"), 2);
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Path_Defination = 'ali' WHERE CST_Sequence = 4"));
    storeCustomer(5, QStringLiteral("Ayşe"), {});
    // The dotted capital İ must match a plain i, which simple ASCII case folding does not give.
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Path_Defination = 'Bakkal ALİ yanı' WHERE CST_Sequence = 5"));
    storeCustomer(6, QStringLiteral("Fatma"), {QStringLiteral("12-345")});

    EXPECT_EQ(names(picker->Search(QStringLiteral("ali"))),
              (QStringList{QStringLiteral("Ali Veli"), QStringLiteral("Mehmet"), QStringLiteral("Zeynep"),
                           QStringLiteral("Ayşe")}));
    // The blanks around the digits are ignored. The phone shown is the customer's first number,
    // and ten digits are displayed without the mask's leading 0.
    const auto byNumber = picker->Search(QStringLiteral(" 11122 "));
    ASSERT_EQ(byNumber.size(), 1u);
    EXPECT_EQ(byNumber[0].Phone, QStringLiteral("532 111 22 33"));
    const auto regionless = picker->Search(QStringLiteral("Mehmet"));
    ASSERT_EQ(regionless.size(), 1u);
    EXPECT_EQ(regionless[0].Region, QString());
    EXPECT_EQ(regionless[0].Code, QStringLiteral("K2"));
    // 12-345 fits neither accepted mask, so it is flagged as not valid and shown as stored.
    const auto invalid = picker->Search(QStringLiteral("Fatma"));
    ASSERT_EQ(invalid.size(), 1u);
    EXPECT_FALSE(invalid[0].Phone_Valid);
    EXPECT_EQ(invalid[0].Phone, QStringLiteral("12-345"));
    // A customer without numbers still gives a row, with an empty phone; Merkez is the name the
    // fixture gave region .001.
    const auto none = picker->Search(QStringLiteral("Zeynep"));
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].Phone, QString());
    EXPECT_EQ(none[0].Region, QStringLiteral("Merkez"));
    EXPECT_TRUE(picker->Search(QStringLiteral("yok böyle biri")).empty());
}

TEST_P(CustomerSelectorTest, PatternCharactersAndQuotesAreMatchedAsTyped)
{
    storeCustomer(1, QStringLiteral("%100 Lezzet"), {});
    storeCustomer(2, QStringLiteral("A_B Ltd"), {});
    storeCustomer(3, QStringLiteral("AXB Ltd"), {});
    storeCustomer(4, QStringLiteral("O'Brien"), {});
    storeCustomer(5, QStringLiteral("Yol\\Kenar"), {});
    // As a wildcard, % would return all five customers.
    EXPECT_EQ(names(picker->Search(QStringLiteral("%"))), QStringList{QStringLiteral("%100 Lezzet")});
    // As a wildcard, _ would also return AXB Ltd.
    EXPECT_EQ(names(picker->Search(QStringLiteral("A_B"))), QStringList{QStringLiteral("A_B Ltd")});
    EXPECT_EQ(names(picker->Search(QStringLiteral("o'b"))), QStringList{QStringLiteral("O'Brien")});
    EXPECT_EQ(names(picker->Search(QStringLiteral("l\\k"))), QStringList{QStringLiteral("Yol\\Kenar")});
    // The whole text is searched for literally, so no name matches; if the quote ended the string,
    // the OR would match every row.
    EXPECT_EQ(names(picker->Search(QStringLiteral("x' OR '1'='1"))), QStringList{});
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS")), 5);
}

TEST_P(CustomerSelectorTest, FiftyDistinctCustomersComeBackInSequenceOrder)
{
    // Sixty customers with three numbers each make 180 number rows. A limit of 50 applied to those
    // rows would end at the 17th customer, so the test proves that customers are counted.
    for (int k = 1; k <= 60; ++k)
        storeCustomer(k, QStringLiteral("Müşteri %1").arg(k),
                      {QStringLiteral("53200%1").arg(k, 5, 10, QLatin1Char('0')), QStringLiteral("53300%1").arg(k, 5, 10, QLatin1Char('0')),
                       QStringLiteral("53400%1").arg(k, 5, 10, QLatin1Char('0'))});
    const auto rows = picker->Search(QStringLiteral("müşteri"));
    ASSERT_EQ(rows.size(), 50u);
    for (int k = 0; k < 50; ++k) {
        EXPECT_EQ(rows[size_t(k)].Sequence, k + 1);
        // The display blanks are removed before comparing; for k = 0 the first number is
        // 5320000001.
        EXPECT_EQ(QString(rows[size_t(k)].Phone).remove(QLatin1Char(' ')), QStringLiteral("53200%1").arg(k + 1, 5, 10, QLatin1Char('0')));
    }
}

TEST_P(CustomerSelectorTest, BalancesShowWhoOwesInTheListAndTheLabel)
{
    // One balance with its expected text and colour, first in the list row and then in the label
    // beside the selection.
    struct Case {
        double debit, credit;
        const char* list;
        quint32 listColour;
        const char* label;
        quint32 labelColour;
    };
    // The balance is debit minus credit. 100 - 150 = -50 gives A, in red, with brackets in the
    // list; 150 - 100 = 50 gives B. Zero has two blanks instead of a letter in the list but B in
    // the label, and just the list groups thousands.
    const Case cases[] = {
        {100, 150, "(50,00) A", 0xFF0000, "50,00A", 0xFF0000},
        {150, 100, "50,00 B", 0x404040, "50,00B", 0x000000},
        {75, 75, "0,00  ", 0x404040, "0,00B", 0x000000},
        {1234.5, 0, "1.234,50 B", 0x404040, "1234,50B", 0x000000},
    };
    long seq = 0;
    for (const Case& c : cases) {
        ++seq;
        SCOPED_TRACE(c.list);
        storeCustomer(seq, QStringLiteral("Bakiye %1").arg(seq), {}, c.debit, c.credit);
        const auto rows = picker->Search(QStringLiteral("Bakiye %1").arg(seq));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0].Balance, QString::fromUtf8(c.list));
        EXPECT_EQ(rows[0].Balance_Colour, c.listColour);
        EXPECT_TRUE(picker->Load_Customer(seq));
        EXPECT_EQ(picker->Balance_Label, QString::fromUtf8(c.label));
        EXPECT_EQ(picker->Balance_Label_Colour, c.labelColour);
        // A single arg call replaces both %1 markers, giving K1 Bakiye 1 for the first case.
        EXPECT_EQ(picker->Box_Text, QStringLiteral("K%1 Bakiye %1").arg(seq));
        EXPECT_EQ(picker->Value, seq);
    }
}

TEST_P(CustomerSelectorTest, ValueClearsLoadsOrKeepsAnUnknownSequence)
{
    storeCustomer(8, QStringLiteral("Deniz"), {}, 10, 0);
    picker->Set_Value(8);
    EXPECT_EQ(picker->Box_Text, QStringLiteral("K8 Deniz"));
    EXPECT_TRUE(picker->Balance_Visible);
    // No customer has sequence 99: the value is taken over and the box text stays, but the balance
    // of customer 8 must not remain visible.
    picker->Set_Value(99);
    EXPECT_EQ(picker->Value, 99);
    EXPECT_EQ(picker->Box_Text, QStringLiteral("K8 Deniz"));
    EXPECT_EQ(picker->Balance_Label, QString());
    EXPECT_FALSE(picker->Balance_Visible);
    // Zero means no customer and clears the text too.
    picker->Set_Value(0);
    EXPECT_EQ(picker->Value, 0);
    EXPECT_EQ(picker->Box_Text, QString());
}

TEST(CustomerSelectorKeysTest, DownReachesTheLastRowAndUpTheFirst)
{
    int selected = 0;
    // Ten presses on five rows go past the end, so the result 4 shows that the selection stops
    // there and does not wrap round.
    for (int k = 0; k < 10; ++k)
        selected = CustomerSelectorLogic::Key_Down(selected, 5);
    EXPECT_EQ(selected, 4);
    for (int k = 0; k < 10; ++k)
        selected = CustomerSelectorLogic::Key_Up(selected, 5);
    EXPECT_EQ(selected, 0);
    // From no row: Down reaches the first, Up stays at none; an empty list has none.
    EXPECT_EQ(CustomerSelectorLogic::Key_Down(-1, 5), 0);
    EXPECT_EQ(CustomerSelectorLogic::Key_Up(-1, 5), -1);
    EXPECT_EQ(CustomerSelectorLogic::Key_Down(-1, 0), -1);
    EXPECT_EQ(CustomerSelectorLogic::Key_Down(0, 1), 0);
}

ORDOLIN_ENGINE_TESTS(CustomerSelectorTest);

} // namespace
