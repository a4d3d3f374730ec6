/*
 * Checks how customer cards are saved and loaded by putting rows in with plain SQL, calling
 * CustomerCardLogic and reading the tables back. A save touches two tables: the customer's own
 * row, and one row per phone number keyed by customer and slot. The tests follow both through a
 * new card, a repeated save, saves from two connections and a save broken off partway. Code
 * formatting and the region fallback need no database and are checked directly.
 */
#include "SalesFixture.h"

#include "CustomerCardLogic.h"
#include "Database.h"
#include "DbError.h"

#include <gtest/gtest.h>

namespace {

// A fixed day is handed to the saves, so results do not depend on the date of the run.
const QDate kToday(2026, 5, 4);

class CustomerCardTest : public SalesTest
{
protected:
    // Renders the stored numbers as "slot=number" in slot order, so one list comparison shows a
    // lost number, a duplicate or a shifted slot. Numbers in slots 0 and 2 give two entries
    // starting "0=" and "2=".
    QStringList numbers(qint32 customer)
    {
        QSqlQuery q = db().query(QStringLiteral("SELECT CLI_Sub_Sequence, CLI_Phone_Number FROM CLIDATA "
                                                "WHERE CLI_Customer_Sequence = ? ORDER BY CLI_Sub_Sequence"),
                                 {customer});
        QStringList out;
        while (q.next())
            out << QStringLiteral("%1=%2").arg(q.value(0).toInt()).arg(q.value(1).toString());
        return out;
    }
    // Inserts a number without going through Save, so a test can fill slots that the card itself
    // does not show.
    void phone(qint32 customer, int sub, const QString& number)
    {
        db().execute(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number) "
                                    "VALUES (?, ?, ?)"),
                     {customer, sub, number});
    }
};

TEST(CustomerCardText, SubscriberCodeAndRegion)
{
    // Four digits is a minimum width, not a limit: 42 is padded to M.0042, while 12345 keeps its
    // five digits.
    const std::pair<long, const char*> codes[] = {{1, "M.0001"}, {42, "M.0042"}, {9999, "M.9999"}, {12345, "M.12345"}};
    for (const auto& [counter, code] : codes)
        EXPECT_EQ(CustomerCardLogic::Subscriber_Code(counter), QString::fromLatin1(code));
    // The marker text stands for no preference and yields the second argument; a real code such as
    // .007 wins over it.
    EXPECT_EQ(CustomerCardLogic::Default_Region(QStringLiteral("NOPREFEREDREGION"), QStringLiteral(".001")),
              QStringLiteral(".001"));
    EXPECT_EQ(CustomerCardLogic::Default_Region(QStringLiteral(".007"), QStringLiteral(".001")), QStringLiteral(".007"));
}

// A new card gets the defaults of a new customer and the next subscriber code of the stored ones.
TEST_P(CustomerCardTest, NewCardDefaultsAndNumbersWithGaps)
{
    // The key 5 and the code M.0041 differ on purpose: the new card must get M.0042, counted from
    // the stored code and not from the key.
    db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Name, CST_Record_Type, CST_Subscriber_Code) "
                                "VALUES (5, 'Eski', 0, 'M.0041')"));
    CustomerCardLogic::Card card;
    card.Name = QStringLiteral("Ayşe Yılmaz   ");
    card.Address = QStringLiteral("İnci sok. 4");
    card.Region = QStringLiteral(".003");
    card.Price_Rank = 3;
    // Slots 1, 3 and 4 are empty and slot 5 holds no digit, so just two of the six may reach the
    // table, stripped of brackets, blanks and dashes.
    card.Phones = {QStringLiteral("(0532) 111 22 33"), QString(), QStringLiteral("0212-555-66-77"), QString(), QString(),
                   QStringLiteral("x")};
    // Customer 0 asks for a new row; Save returns the key it was given.
    const qint32 c = CustomerCardLogic::Save(db(), 0, card, kToday);
    ASSERT_GT(c, 5);
    // The name loses its trailing blanks. Notes, left unset on the card, come back as a single
    // blank, and the bad-fields column as 32 zeros.
    EXPECT_EQ(row(QStringLiteral("SELECT CST_Subscriber_Code, CST_Name, CST_Notes, CST_Record_Type, CST_TV_Price_Rank, "
                                 "CST_Region_Code, CST_Bad_Fields, CST_Discount_Ratio_1, CST_Use_Invoice, CST_LoyalityId "
                                 "FROM CUSTOMERS WHERE CST_Sequence = ?"),
                  {c}),
              (QVariantList{QStringLiteral("M.0042"), QStringLiteral("Ayşe Yılmaz"), QStringLiteral(" "), 0, 3,
                            QStringLiteral(".003"), QString(32, QLatin1Char('0')), 0, 0, QString()}));
    // Slots are not closed up: the third phone stays at 2 although slot 1 is empty.
    EXPECT_EQ(numbers(c), (QStringList{QStringLiteral("0=05321112233"), QStringLiteral("2=02125556677")}));
}

// Saving a loaded card keeps what the card does not show, numbers 7 and 8 included, and a
// second save leaves one set of numbers.
TEST_P(CustomerCardTest, SaveKeepsUntouchedColumnsAndLastNumbers)
{
    // The ratio 15 and loyalty id SK-9 differ from what a new card gets, 0 and an empty text, so a
    // save that wrote defaults over them would show.
    db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Name, CST_Record_Type, CST_Subscriber_Code, "
                                "CST_EMail_Address, CST_Notes, CST_Tax_Office, CST_Discount_Ratio_1, CST_TV_Price_Rank, "
                                "CST_Region_Code, CST_LoyalityId) VALUES (9, 'Ali', 0, 'M.0009', 'ali@ornek.com', "
                                "'kapıda öde', 'Kadıköy', 15, 2, '.002', 'SK-9')"));
    for (int sub = 0; sub < 8; ++sub)
        phone(9, sub, QStringLiteral("0532000000%1").arg(sub));
    const std::optional<CustomerCardLogic::Card> card = CustomerCardLogic::Load(db(), 9);
    // Fatal on failure, because the lines below dereference the optional.
    ASSERT_TRUE(card);
    EXPECT_EQ(card->EMail, QStringLiteral("ali@ornek.com"));
    EXPECT_EQ(card->Notes, QStringLiteral("kapıda öde"));
    EXPECT_EQ(card->Phones[5], QStringLiteral("05320000005"));
    CustomerCardLogic::Card changed = *card;
    // Emptying a slot must delete its row and leave the later ones where they are.
    changed.Phones[1].clear();
    EXPECT_EQ(CustomerCardLogic::Save(db(), 9, changed, kToday), 9);
    EXPECT_EQ(CustomerCardLogic::Save(db(), 9, changed, kToday), 9);
    EXPECT_EQ(row(QStringLiteral("SELECT CST_Subscriber_Code, CST_EMail_Address, CST_Notes, CST_Tax_Office, "
                                 "CST_Discount_Ratio_1, CST_TV_Price_Rank, CST_Region_Code, CST_LoyalityId "
                                 "FROM CUSTOMERS WHERE CST_Sequence = 9")),
              (QVariantList{QStringLiteral("M.0009"), QStringLiteral("ali@ornek.com"), QStringLiteral("kapıda öde"),
                            QStringLiteral("Kadıköy"), 15, 2, QStringLiteral(".002"), QStringLiteral("SK-9")}));
    // Slot 1 is gone, and slots 6 and 7 survive both saves although the card never carried them.
    EXPECT_EQ(numbers(9), (QStringList{QStringLiteral("0=05320000000"), QStringLiteral("2=05320000002"),
                                       QStringLiteral("3=05320000003"), QStringLiteral("4=05320000004"),
                                       QStringLiteral("5=05320000005"), QStringLiteral("6=05320000006"),
                                       QStringLiteral("7=05320000007")}));
    EXPECT_FALSE(CustomerCardLogic::Load(db(), 404));
}

// Two terminals saving one card one after the other leave one set of numbers.
TEST_P(CustomerCardTest, TwoTerminalsSavingOneCard)
{
    db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Name, CST_Record_Type) VALUES (9, 'Ali', 0)"));
    // A second connection to the same database plays the other terminal. Both saves run on this
    // thread, so neither waits for the other.
    auto other = testDb().openAnother();
    CustomerCardLogic::Card a;
    a.Name = QStringLiteral("Ali");
    a.Phones[0] = QStringLiteral("05321112233");
    CustomerCardLogic::Card b = a;
    b.Phones[1] = QStringLiteral("05324445566");
    CustomerCardLogic::Save(db(), 9, a, kToday);
    CustomerCardLogic::Save(*other, 9, b, kToday);
    // The number in slot 0 is on both cards yet stored once; the second card's slot 1 is added
    // beside it.
    EXPECT_EQ(numbers(9), (QStringList{QStringLiteral("0=05321112233"), QStringLiteral("1=05324445566")}));
}

// A failure at any statement of a save writes nothing.
TEST_P(CustomerCardTest, FailedSaveWritesNothing)
{
    db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Name, CST_Record_Type) VALUES (9, 'Ali', 0)"));
    phone(9, 0, QStringLiteral("05320000000"));
    CustomerCardLogic::Card card;
    card.Name = QStringLiteral("Veli");
    card.Phones = {QStringLiteral("1"), QStringLiteral("2")};
    // Customer 9 takes the path that changes an existing row, 0 the one that inserts a new one.
    for (const qint32 customer : {9, 0}) {
        int statements = 0;
        {
            // Without this scope the counting run for customer 0 would leave a second customer
            // behind, and the count of 1 below would fail.
            TransactionScope dryRun(db()); // rolled back
            CustomerCardLogic::Save(db(), customer, card, kToday, [&] { ++statements; });
        }
        // With no statements counted, the loop below would pass without testing anything.
        ASSERT_GT(statements, 2);
        for (int failAt = 1; failAt <= statements; ++failAt) {
            int n = 0;
            // No outer transaction is open here, so undoing the earlier statements is up to Save
            // itself.
            EXPECT_THROW(CustomerCardLogic::Save(db(), customer, card, kToday,
                                                 [&] {
                                                     // With failAt 3, the hook lets two calls pass and
                                                     // throws on the third.
                                                     if (++n == failAt)
                                                         throw DbError(QStringLiteral("disk dolu"));
                                                 }),
                         DbError);
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CUSTOMERS")), 1) << failAt;
            EXPECT_EQ(row(QStringLiteral("SELECT CST_Name FROM CUSTOMERS WHERE CST_Sequence = 9")),
                      QVariantList{QStringLiteral("Ali")});
            EXPECT_EQ(numbers(9), QStringList{QStringLiteral("0=05320000000")});
        }
    }
}

// Regions with an owner are left out, and the rest come back ordered by code although .002 is
// inserted before .001.
TEST_P(CustomerCardTest, TopLevelRegionsOnce)
{
    // Clears the table first, so the expected size rests on the three rows below alone.
    db().execute(QStringLiteral("DELETE FROM REGIONS"));
    for (const auto& [code, owner, text] :
         {std::tuple{".002", "", "Moda"}, std::tuple{".001", "", "Kadıköy"}, std::tuple{".001.01", ".001", "Alt"}})
        db().execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Owner_Code, RGN_Description) VALUES (?, ?, ?)"),
                     {QString::fromUtf8(code), QString::fromUtf8(owner), QString::fromUtf8(text)});
    const auto regions = CustomerCardLogic::Load_Regions(db());
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions[0].Code, QStringLiteral(".001"));
    EXPECT_EQ(regions[0].Description, QStringLiteral("Kadıköy"));
    EXPECT_EQ(regions[1].Code, QStringLiteral(".002"));
}

ORDOLIN_ENGINE_TESTS(CustomerCardTest);

} // namespace
