/*
 * Checks the customer and courier searches against rows inserted by hand, and the arithmetic that
 * lays out and scrolls the list. A search text goes to Load_Customers either plain, matching parts
 * of several columns, or behind a prefix that asks for a whole phone number or loyalty id. The
 * database returns a row per customer and number, and neighbouring rows of one customer become one
 * entry. Loyalty_Entry then works on such a loaded list, while the geometry functions are called
 * with bare numbers.
 */
#include "SalesFixture.h"

#include "CustomerListLogic.h"
#include "Database.h"

#include <gtest/gtest.h>

namespace {

using namespace CustomerListLogic;

class CustomerListTest : public SalesTest
{
protected:
    // The position in the phone list becomes the slot, and the subscriber code is built from the
    // key, so customer 3 gets M.0003. Without phones no number row is written.
    void customer(qint32 seq, const QString& name, const QStringList& phones, const QString& loyalty = {},
                  int type = 0, const QString& address = {})
    {
        db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Name, CST_Record_Type, CST_Subscriber_Code, "
                                    "CST_Distinc_Address, CST_Path_Defination, CST_LoyalityId) VALUES (?, ?, ?, ?, ?, '', ?)"),
                     {seq, name, type, QStringLiteral("M.%1").arg(seq, 4, 10, QLatin1Char('0')), address, loyalty});
        for (int i = 0; i < phones.size(); ++i)
            db().execute(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number) "
                                        "VALUES (?, ?, ?)"),
                         {seq, i, phones[i]});
    }
    void porter(qint32 seq, const QString& name, bool isPorter, const QString& card)
    {
        db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_Is_Porter, EMP_Card_Id) "
                                    "VALUES (?, ?, ?, ?)"),
                     {seq, name, B(isPorter), card});
    }
    // Keeps the order of the list; callers that do not care about order sort the result
    // themselves.
    static std::vector<qint32> keys(const Customers& list)
    {
        std::vector<qint32> out;
        for (const auto& e : list)
            out.push_back(e.Sequence);
        return out;
    }
};

TEST_P(CustomerListTest, SearchesFindExactlyTheirCustomers)
{
    customer(1, QStringLiteral("%100 Dürüm"), {QStringLiteral("05321112233")});
    // Paired with "AXB Ltd" below: if the underscore acted as a wildcard, a search for A_B would
    // find both.
    customer(2, QStringLiteral("A_B Ltd"), {});
    customer(3, QStringLiteral("O'Neil"), {QStringLiteral("02125556677"), QStringLiteral("05324445566")}, QStringLiteral("SK-3"));
    customer(4, QStringLiteral("İsmail Işık"), {QStringLiteral("02125556677")});
    customer(5, QStringLiteral("ismail ışık"), {});
    // Record type 1 marks a row the search must skip, although it shares its number with customers
    // 3 and 4.
    customer(6, QStringLiteral("Masa 3"), {QStringLiteral("02125556677")}, {}, 1);
    customer(7, QStringLiteral("AXB Ltd"), {}, {}, 0, QStringLiteral("Çiçek sok."));
    customer(8, QStringLiteral("Zeynep"), {QStringLiteral("05551")}, QStringLiteral("SK-8"));
    // Shares SK-8 with customer 8 but has no number, so plain text finds both while the loyalty
    // prefix finds customer 8 alone.
    customer(9, QStringLiteral("Zerrin"), {}, QStringLiteral("SK-8"));
    customer(10, QStringLiteral("Harfli"), {QStringLiteral("212-abc-ış")});
    customer(11, QStringLiteral("Say \"Ben\""), {});
    customer(12, QStringLiteral("Yalnız"), {QStringLiteral("0212 ış 5")});
    struct Case {
        QString text;
        std::vector<qint32> found;
    };
    const Case cases[] = {
        {QStringLiteral("%"), {1}},
        {QStringLiteral("_"), {2}},
        {QStringLiteral("'"), {3}},
        {QStringLiteral("İSMAİL"), {4, 5}},
        {QStringLiteral("ışık"), {4, 5}},
        {QStringLiteral("ı"), {4, 5, 10, 12}},
        {QStringLiteral("çiçek"), {7}},
        {QStringLiteral("M.0003"), {3}},
        {QStringLiteral("SK-3"), {3}},
        {QStringLiteral("4445"), {3}},
        {QStringLiteral("\\"), {}},
        // Long enough for the folded-text indexes.
        {QStringLiteral("%10"), {1}},
        {QStringLiteral("0%1"), {}},
        {QStringLiteral("A_B"), {2}},
        {QStringLiteral("O'N"), {3}},
        {QStringLiteral("o'neİL"), {3}},
        {QStringLiteral("mail ış"), {4, 5}},
        {QStringLiteral(" Ltd"), {2, 7}},
        {QStringLiteral("2125556677"), {3, 4}},
        {QStringLiteral("\"Be"), {11}},
        {QStringLiteral("Ben\"\""), {}},
        {QStringLiteral("ABC"), {10}},
        {QStringLiteral("c-ı"), {10}},
        {QStringLiteral("c-i"), {}},
        {QStringLiteral("-aB"), {10}},
        {QStringLiteral("IŞ 5"), {12}},
        {QStringLiteral("2 ış"), {12}},
        {QStringLiteral("2 is"), {}},
        {QStringLiteral("SK-8"), {8, 9}},
        {QStringLiteral("M.0011"), {11}},
        {QLatin1String(kByPhone) + QStringLiteral("02125556677"), {4, 3}},
        {QLatin1String(kByPhone) + QStringLiteral("0212555667"), {}},
        {QLatin1String(kByLoyalty) + QStringLiteral("SK-8"), {8}},
    };
    for (const Case& c : cases) {
        std::vector<qint32> found = keys(Load_Customers(db(), c.text));
        std::vector<qint32> expected = c.found;
        // Both sides are sorted because order is not checked here: {4, 3} and {3, 4} count as the
        // same result.
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected) << c.text.toStdString();
    }
    // Shared number: two entries; the customer's numbers in one entry.
    const Customers shared = Load_Customers(db(), QLatin1String(kByPhone) + QStringLiteral("02125556677"));
    // Customers 3 and 4; the third row with this number has record type 1.
    EXPECT_EQ(shared.size(), 2u);
    const Customers oneil = Load_Customers(db(), QStringLiteral("O'Neil"));
    ASSERT_EQ(oneil.size(), 1u);
    // A search by name matches both of the customer's rows, so both numbers appear, in slot order.
    EXPECT_EQ(oneil[0].Phones, (QStringList{QStringLiteral("02125556677"), QStringLiteral("05324445566")}));
    EXPECT_EQ(oneil[0].Subscriber_Code, QStringLiteral("M.0003"));
    // Found by its second number, the customer lists that number only.
    const Customers bySecond = Load_Customers(db(), QStringLiteral("4445566"));
    ASSERT_EQ(bySecond.size(), 1u);
    EXPECT_EQ(bySecond[0].Phones, QStringList{QStringLiteral("05324445566")});
}

// A card is accepted when exactly one entry holds it; otherwise the result is -1 and no customer
// is picked.
TEST_P(CustomerListTest, LoyaltyRecognisedOnlyForOneHolder)
{
    // Two numbers still make one entry, so Ali is recognised. SK-4 has two holders, SK-6 belongs
    // to a customer without a number, and SK is just the start of a code.
    customer(3, QStringLiteral("Ali"), {QStringLiteral("1"), QStringLiteral("2")}, QStringLiteral("SK-3"));
    customer(4, QStringLiteral("Veli"), {QStringLiteral("3")}, QStringLiteral("SK-4"));
    customer(5, QStringLiteral("Deli"), {QStringLiteral("4")}, QStringLiteral("SK-4"));
    customer(6, QStringLiteral("Yok"), {}, QStringLiteral("SK-6"));
    const std::pair<const char*, qint32> cases[] = {{"SK-3", 3}, {"SK-4", -1}, {"SK-6", -1}, {"SK", -1}};
    for (const auto& [code, found] : cases) {
        const QString text = QString::fromLatin1(code);
        const Customers list = Load_Customers(db(), QLatin1String(kByLoyalty) + text);
        const int at = Loyalty_Entry(list, text);
        // The result is an index into the list, so it is turned into the customer's key after the
        // check for -1.
        EXPECT_EQ(at < 0 ? -1 : list[size_t(at)].Sequence, found) << code;
    }
}

// Free text counts rows, one per customer and number; runs of one customer's rows group.
TEST_P(CustomerListTest, FiftyRowsAndRuns)
{
    // Thirty customers with two numbers make 60 rows, more than the limit. The padded number keeps
    // the names in the same order as the keys.
    for (int i = 1; i <= 30; ++i)
        customer(i, QStringLiteral("Müşteri %1").arg(i, 2, 10, QLatin1Char('0')),
                 {QStringLiteral("1%1").arg(i), QStringLiteral("2%1").arg(i)});
    const Customers all = Load_Customers(db(), QString());
    // Fifty rows at two per customer are 25 entries, and the cut falls between customers, so the
    // last entry still has both numbers.
    EXPECT_EQ(all.size(), 25u);
    for (const auto& e : all)
        EXPECT_EQ(e.Phones.size(), 2);
    // Two customers of one name whose rows interleave stay apart.
    customer(40, QStringLiteral("Aynı Ad"), {QStringLiteral("91")});
    // Entries are told apart by key, not by name. The keys are compared unsorted here, so their
    // order counts too.
    customer(41, QStringLiteral("Aynı Ad"), {QStringLiteral("92")});
    EXPECT_EQ(keys(Load_Customers(db(), QStringLiteral("aynı"))), (std::vector<qint32>{40, 41}));
}

// Employees not flagged as porters are found neither by name nor by card.
TEST_P(CustomerListTest, CouriersAndTheirCards)
{
    porter(1, QStringLiteral("Kurye İlker"), true, QStringLiteral("K1"));
    porter(2, QStringLiteral("Kasiyer Ayşe"), false, QStringLiteral("K2"));
    porter(3, QStringLiteral("Kurye %50"), true, QStringLiteral("K3"));
    porter(4, QStringLiteral("Kurye ılgaz"), true, QString());
    // Blanks around the text are dropped, the percent sign finds just "Kurye %50", and ILGAZ
    // matches the dotless ılgaz.
    const std::pair<const char*, std::vector<qint32>> searches[] = {
        {"", {1, 3, 4}}, {"  ilker ", {1}}, {"%", {3}}, {"_", {}}, {"Ayşe", {}}, {"ILGAZ", {4}}, {"'", {}}};
    for (const auto& [text, found] : searches) {
        std::vector<qint32> got;
        for (const auto& p : Load_Porters(db(), QString::fromUtf8(text)))
            got.push_back(p.Sequence);
        std::sort(got.begin(), got.end());
        EXPECT_EQ(got, found) << text;
    }
    // A card must match in full, and a blank code must not pick porter 4, who has no card.
    const std::pair<const char*, qint32> cards[] = {{"K1", 1}, {"K2", -1}, {"K", -1}, {"", -1}};
    for (const auto& [code, found] : cards)
        EXPECT_EQ(Porter_By_Card(db(), QString::fromLatin1(code)), found) << code;
}

TEST(CustomerListGeometry, RowsAndEntries)
{
    // Even a frame without height gets one row, so the row count can be used as a divisor.
    EXPECT_EQ(Rows_Per_Column(0), 1);
    EXPECT_EQ(Rows_Per_Column(290), 4);
    // 4 rows, 10 entries: (1,2) is entry 6; a point below the last entry is none.
    EXPECT_EQ(Entry_At(330, 140, 320, 66, 4, 10), 6);
    // 650 / 320 is column 2 and 140 / 66 is row 2, so the index is 2 * 4 + 2 = 10, one past the
    // last of ten entries.
    EXPECT_EQ(Entry_At(650, 140, 320, 66, 4, 10), -1);
    // Whole-number division would turn -1 / 320 into column 0, so a negative position has to be
    // refused on its own.
    EXPECT_EQ(Entry_At(-1, 0, 320, 66, 4, 10), -1);
}

// A flick past the left end comes back to 0; one towards the end stops with the last column
// at the frame's right edge.
TEST(CustomerListGeometry, GlideEnds)
{
    // 300 over 100 gives 300, doubled to 600. The second flick is cut to the limit of 2000, and a
    // flick that took no time gives 0 instead of dividing by it.
    EXPECT_EQ(Flick_Velocity(300, 100), 600);
    EXPECT_EQ(Flick_Velocity(-5000, 10), -2000);
    EXPECT_EQ(Flick_Velocity(10, 0), 0);
    struct Case {
        int velocity, left, end;
    };
    // Speed is divided by 1.2 and truncated before each move: 20 gives 16, 13, 10 and so on down
    // to 1, 68 in all, which ends at -168. The second case hits the right-hand bound, 800 - 1280 =
    // -480.
    for (const Case c : {Case{400, 50, 0}, Case{-2000, -100, -(1280 - 800)}, Case{-20, -100, -100 - 16 - 13 - 10 - 8 - 6 - 5 - 4 - 3 - 2 - 1}}) {
        int v = c.velocity, left = c.left, steps = 0;
        // Glide_Step changes both speed and position and says whether to go on. The cap of 100
        // keeps a glide that never settles from hanging the test.
        while (Glide_Step(v, left, 1280, 800) && ++steps < 100) {
        }
        EXPECT_EQ(left, c.end) << c.velocity;
    }
    // The card: its speed is not doubled and slows by 1.4 a step.
    EXPECT_EQ(Flick_Speed(-5000, 10), -1000);
    // -200 * 100 / 600 is -33.3, truncated towards zero.
    EXPECT_EQ(Flick_Speed(-200, 600), -33);
    EXPECT_EQ(Flick_Speed(10, 0), 0);
    // The left field holds the top position here. From -200 at speed -200 the steps are 142, 101
    // and 72, which would reach -515, so the glide stops at 350 - 850 = -500.
    for (const Case c : {Case{-200, -200, -500}, Case{30, -100, -100 + 21 + 15 + 10 + 7 + 5 + 3 + 2 + 1},
                         Case{-10, -100, -100 - 7 - 5 - 3 - 2 - 1}, Case{500, 40, 0}}) {
        int v = c.velocity, top = c.left, steps = 0;
        while (Glide_Step(v, top, 850, 350, 1.4) && ++steps < 100) {
        }
        EXPECT_EQ(top, c.end) << c.velocity;
    }
}

ORDOLIN_ENGINE_TESTS(CustomerListTest);

} // namespace
