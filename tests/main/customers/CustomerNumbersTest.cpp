/*
 * Checks how the customer card treats phone numbers, names, codes and addresses, from the typed
 * text to the row in the database. The tests write into the card's Text1 boxes, call Check_Field
 * for the box and then read Marks for the form of the text and Bad_Field_Flags for the finding: 0
 * for none, 1 for a bad number and 2 for a value another customer has as well. Where storage
 * matters, Save_Customer writes the card, and SQL on the same database reads back what was kept.
 * Text1, Marks and the phone flags share one box index.
 */
#include "CustomerCardFixture.h"

namespace {

using Mark = CustomerCardLogic::Mark;
// Phone slot i of the card is box kSlot0 + i, with i from 0 to 7.
constexpr int kSlot0 = CustomerCardLogic::Box_Phone_First;

class CustomerNumbersTest : public CustomerCardFixture
{
protected:
    // Returns each stored number as "sub-sequence:number", in the order of the sub-sequences, so
    // that one comparison covers both the digits and the slots they were stored under. An example
    // is "2:02125551234". A customer without numbers gives an empty list.
    QStringList storedNumbers(long customer)
    {
        QStringList out;
        QSqlQuery q = db().query(QStringLiteral("SELECT CLI_Sub_Sequence, CLI_Phone_Number FROM CLIDATA "
                                                "WHERE CLI_Customer_Sequence = ? ORDER BY CLI_Sub_Sequence"),
                                 {qlonglong(customer)});
        while (q.next())
            out << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
        return out;
    }
};

TEST_P(CustomerNumbersTest, EightNumbersInMixedFormsAreStoredInTheirNormalForm)
{
    struct Case {
        const char* typed;
        const char* shown;
        const char* stored;
        Mark mark;
    };
    // The stored form drops spaces, brackets, dots, hyphens and letters but keeps a leading plus:
    // "(0212) 555-12-34" becomes 02125551234. The shown form regroups the digits of a good number,
    // so "444 1 555" shows as "444 15 55". A bad number keeps its typed text in the box, yet its
    // digits are still stored: "dahili 12" leaves 12.
    const Case cases[] = {
        {"0532 123 45 67", "0532 123 45 67", "05321234567", Mark::Good},
        {"(0212) 555-12-34", "0212 555 12 34", "02125551234", Mark::Good},
        {"216.444.33.22", "216 444 33 22", "2164443322", Mark::Good},
        {"+90 532 765 43 21", "+90 532 765 43 21", "+905327654321", Mark::Bad},
        {"444 1 555", "444 15 55", "4441555", Mark::Good},
        {" 0 (312) 111 22 33 ", "0312 111 22 33", "03121112233", Mark::Good},
        {"dahili 12", "dahili 12", "12", Mark::Bad},
        {"0850-000-11-22", "0850 000 11 22", "08500001122", Mark::Good},
    };
    card->Add_New_Customer();
    // The box is rewritten by Check_Field itself, so the shown form, the mark and the flag are
    // read after it, slot by slot.
    for (int i = 0; i < 8; ++i) {
        card->Text1[kSlot0 + i] = QString::fromUtf8(cases[i].typed);
        card->Check_Field(kSlot0 + i);
        EXPECT_EQ(card->Text1[kSlot0 + i], QString::fromUtf8(cases[i].shown)) << i;
        EXPECT_EQ(card->Marks[kSlot0 + i], cases[i].mark) << i;
        EXPECT_EQ(card->Bad_Field_Flags[kSlot0 + i], cases[i].mark == Mark::Bad ? 1 : 0) << i;
    }
    // A ninth number has no slot: refused with a message, the eight stay as they are.
    QString message;
    // The loop has filled the eight slots, which is what makes this call fail. The message must
    // name both the limit and the refused number.
    EXPECT_FALSE(card->Add_Phone_Number(QStringLiteral("0533 000 00 00"), &message));
    EXPECT_TRUE(message.contains(QStringLiteral("en fazla 8 telefon numarası")));
    EXPECT_TRUE(message.contains(QStringLiteral("0533 000 00 00")));

    const long s = card->Save_Customer(0).Sequence;
    // The lookup goes from number to customer, so a row found under another sequence, or no row at
    // all, fails here. The eight stored forms differ from each other, so each finds its own row.
    for (const Case& c : cases)
        EXPECT_EQ(value(QStringLiteral("SELECT CLI_Customer_Sequence FROM CLIDATA WHERE CLI_Phone_Number = ?"),
                        {QString::fromUtf8(c.stored)})
                      .toLongLong(),
                  s)
            << c.typed;
    // Slots 0 to 7 of the invalid numbers (4th and 7th) mark characters 6 and 9.
    EXPECT_EQ(value(QStringLiteral("SELECT CST_Bad_Fields FROM CUSTOMERS WHERE CST_Sequence = ?"), {qlonglong(s)}).toString(),
              QStringLiteral("00000100100000000000000000000000"));
}

TEST_P(CustomerNumbersTest, EmptySlotsKeepTheirPlaceAndCloseUpOnLoad)
{
    card->Add_New_Customer();
    // Slots 0 and 2 are filled and slot 1 stays empty between them.
    card->Text1[kSlot0] = QStringLiteral("0532 123 45 67");
    card->Text1[kSlot0 + 2] = QStringLiteral("0212 555 12 34");
    const long s = card->Save_Customer(0).Sequence;
    // The sub-sequence is the slot, not a running count: the second number is stored under 2, and
    // the empty slot 1 writes no row.
    EXPECT_EQ(storedNumbers(s), (QStringList{QStringLiteral("0:05321234567"), QStringLiteral("2:02125551234")}));
    // Loading fills the boxes in the order of the rows and ignores the gap, so the number stored
    // under 2 lands in slot 1.
    card->Load_Customer(s);
    EXPECT_EQ(card->Text1[kSlot0], QStringLiteral("0532 123 45 67"));
    EXPECT_EQ(card->Text1[kSlot0 + 1], QStringLiteral("0212 555 12 34"));
    EXPECT_TRUE(card->Text1[kSlot0 + 2].isEmpty());
    // This save writes the closed-up boxes back, so the old row 2 has to go as row 1 appears. A
    // leftover row would show up as a third entry.
    card->Save_Customer(s);
    EXPECT_EQ(storedNumbers(s), (QStringList{QStringLiteral("0:05321234567"), QStringLiteral("1:02125551234")}));
}

TEST_P(CustomerNumbersTest, AStoredNinthNumberSurvivesSaves)
{
    QStringList numbers;
    // Builds 02125550000 to 02125550008; the last two digits are the index, padded with a zero.
    for (int i = 0; i < 9; ++i)
        numbers << QStringLiteral("021255500%1").arg(i, 2, 10, QLatin1Char('0'));
    // The nine numbers go in through the fixture, as the card itself refuses a ninth.
    storeCustomer(4, QStringLiteral("Çok Hatlı"), numbers);
    card->Load_Customer(4);
    // The last slot holds the number with index 7. The one with index 8 has no box and lives in
    // the database alone.
    EXPECT_EQ(card->Text1[kSlot0 + 7], QStringLiteral("0212 555 00 07"));
    card->Text1[kSlot0] = QStringLiteral("0532 999 88 77");
    card->Mark_Changed();
    card->Save_Customer(4);
    const QStringList stored = storedNumbers(4);
    // A save that rewrote the numbers from the eight boxes alone would leave eight rows. The size
    // is asserted first because first() and last() need a list that is not empty.
    ASSERT_EQ(stored.size(), 9);
    EXPECT_EQ(stored.first(), QStringLiteral("0:05329998877"));
    EXPECT_EQ(stored.last(), QStringLiteral("8:02125550008"));
}

TEST_P(CustomerNumbersTest, ANumberOfAnotherCustomerIsMarkedShared)
{
    storeCustomer(5, QStringLiteral("Komşu"), {QStringLiteral("05321234567")});
    card->Add_New_Customer();
    // Typed with hyphens while the neighbour's number is stored as plain digits, so the match has
    // to be made on the normal form.
    card->Text1[kSlot0] = QStringLiteral("0532-123-45-67");
    card->Check_Field(kSlot0);
    // Form and sharing are separate findings: the number is well formed, so its mark stays Good
    // while the flag says 2.
    EXPECT_EQ(card->Marks[kSlot0], Mark::Good);
    EXPECT_EQ(card->Bad_Field_Flags[kSlot0], 2);
    EXPECT_TRUE(card->Shows_Duplicate_Warning());
    const long s = card->Save_Customer(0).Sequence;
    // Character 2, counted from zero, belongs to phone slot 0. The column holds 1 here although
    // the flag in memory is 2.
    EXPECT_EQ(value(QStringLiteral("SELECT CST_Bad_Fields FROM CUSTOMERS WHERE CST_Sequence = ?"), {qlonglong(s)}).toString().mid(2, 1),
              QStringLiteral("1"));

    // The customer's own number is not shared.
    card->Load_Customer(5);
    card->Check_Field(kSlot0);
    EXPECT_EQ(card->Bad_Field_Flags[kSlot0], 2); // the new customer has it as well
    // The rows go away behind the card's back. The next Check_Field has to ask the database again,
    // as a remembered result would still give 2.
    db().execute(QStringLiteral("DELETE FROM CLIDATA WHERE CLI_Customer_Sequence = ?"), {qlonglong(s)});
    card->Check_Field(kSlot0);
    EXPECT_EQ(card->Bad_Field_Flags[kSlot0], 0);
    EXPECT_FALSE(card->Shows_Duplicate_Warning());
}

TEST_P(CustomerNumbersTest, ANameContainedInAnotherIsShared)
{
    // Customer 6 has an empty name on purpose: an empty text is contained in any other, so without
    // an exception it would match whatever is typed.
    storeCustomer(5, QStringLiteral("AHMET YILMAZ KARDEŞLER"));
    storeCustomer(6, QString());
    storeCustomer(7, QStringLiteral("Şükrü Öztürk"));
    struct Case {
        long own;
        const char* typed;
        bool shared;
    };
    const Case cases[] = {
        {0, "ahmet yılmaz", true},        // lower case with Turkish letters, the other has more words
        {0, "Ahmet Yılmaz Kardeşler Ltd", true}, // the other way round
        {0, "Zeynep", false},              // a customer without a name is no duplicate
        {0, "  ", false},
        {0, "ŞÜKRÜ ÖZTÜRK", true},
        {7, "Şükrü Öztürk", false},        // the card's own customer
    };
    for (const Case& c : cases) {
        // Clears the card so that a flag from the case before cannot leak into this one.
        // Current_Sequence is set after the reset; 0 stands for a new customer, and 7 makes the
        // card the owner of a stored name.
        card->Init_FormFields();
        card->Current_Sequence = c.own;
        card->Text1[CustomerCardLogic::Box_Name] = QString::fromUtf8(c.typed);
        card->Check_Field(CustomerCardLogic::Box_Name);
        EXPECT_EQ(card->Bad_Field_Flags[1], c.shared ? 2 : 0) << c.typed;
        EXPECT_EQ(card->Shows_Duplicate_Warning(), c.shared) << c.typed;
    }
    // Folding turns the Turkish letters into plain capitals and both forms of i into I, so names
    // that differ in case or in these letters compare equal.
    EXPECT_EQ(CustomerCardLogic::Fold_Name(QStringLiteral("ığüşöçİĞÜŞÖÇ abc")), QStringLiteral("IGUSOCIGUSOC ABC"));
}

TEST_P(CustomerNumbersTest, ABadCodeIsOfferedAnAutomaticOne)
{
    storeCustomer(5, QStringLiteral("Var"));
    card->Add_New_Customer();
    EXPECT_EQ(card->Text1[CustomerCardLogic::Box_Code], QStringLiteral("M.0006"));
    // Lower case letters are outside the allowed A-Z, which is enough to make this code bad.
    card->Text1[CustomerCardLogic::Box_Code] = QStringLiteral("ab12");
    // The result is a question to put to the user, or no value when the code is accepted. The text
    // joins the reason and the offer, so its start and end are checked apart.
    const std::optional<QString> question = card->Check_Field(CustomerCardLogic::Box_Code);
    ASSERT_TRUE(question);
    EXPECT_TRUE(question->startsWith(QStringLiteral("Kod içinde geçersiz karakter var (Kodda sadece A-Z, 0-9 ve nokta kullanılabilir.) \r\n")));
    EXPECT_TRUE(question->endsWith(QStringLiteral("Programın bu hesap için otomatik olarak bir hesap kodu atamasını ister misiniz?")));
    EXPECT_EQ(card->Marks[CustomerCardLogic::Box_Code], Mark::Bad);
    // M.0006 was proposed when the card was opened and never saved, yet the next automatic code is
    // M.0007: the number moves on with each proposal made here. The mark is renewed without
    // another Check_Field.
    card->Assign_Automatic_Code();
    EXPECT_EQ(card->Text1[CustomerCardLogic::Box_Code], QStringLiteral("M.0007"));
    EXPECT_EQ(card->Marks[CustomerCardLogic::Box_Code], Mark::Good);

    // A code of another customer, typed with an apostrophe, is a bound value like any other.
    for (const char* code : {"K5", "K'5"}) {
        card->Text1[CustomerCardLogic::Box_Code] = QString::fromUtf8(code);
        EXPECT_TRUE(card->Check_Field(CustomerCardLogic::Box_Code)) << code;
    }
    // A free and well-formed code gets no question, which shows that the questions above came from
    // the codes themselves.
    card->Text1[CustomerCardLogic::Box_Code] = QStringLiteral("K6");
    EXPECT_FALSE(card->Check_Field(CustomerCardLogic::Box_Code));
}

TEST_P(CustomerNumbersTest, AddressCompletionBindsTheTypedText)
{
    // The doubled quote in the SQL text stores a single apostrophe, and the percent sign in the
    // path is part of the data.
    db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Name, CST_Distinc_Address, CST_Path_Defination) "
                                "VALUES (5, 'A', 'Ata''nın Sokağı No 5', 'Okulun %50 yanı')"));
    struct Case {
        int box;
        const char* typed;
        const char* completed; // nullptr: no completion
    };
    // As LIKE patterns followed by a wildcard, "%ta" and "A_a" would both match the stored
    // address, so a completion there would mean the typed text was not escaped. "Okulun %5" is the
    // opposite check: its percent sign must match itself.
    const Case cases[] = {
        {CustomerCardLogic::Box_Address, "Ata", "Ata'nın Sokağı No 5"},
        {CustomerCardLogic::Box_Address, "Ata'n", "Ata'nın Sokağı No 5"},
        {CustomerCardLogic::Box_Address, "At", nullptr},        // fewer than three characters
        {CustomerCardLogic::Box_Address, "%ta", nullptr},       // a wildcard is a plain character
        {CustomerCardLogic::Box_Address, "A_a", nullptr},
        {CustomerCardLogic::Box_Path, "Okulun %5", "Okulun %50 yanı"},
        {CustomerCardLogic::Box_Name, "Ata", nullptr},          // only the two address boxes
    };
    for (const Case& c : cases) {
        const std::optional<CustomerCardLogic::Completion> done = card->Complete_Address(c.box, QString::fromUtf8(c.typed));
        // Asserted rather than expected, so a missing completion ends the test before done is
        // read.
        ASSERT_EQ(done.has_value(), c.completed != nullptr) << c.typed;
        if (!done)
            continue;
        EXPECT_EQ(done->Text, QString::fromUtf8(c.completed)) << c.typed;
        // The selection starts right behind the typed text, at 3 for "Ata", so the next key
        // replaces the proposed rest. A length of 255 reaches past the end of these addresses.
        EXPECT_EQ(done->Selection_Start, QString::fromUtf8(c.typed).size()) << c.typed;
        EXPECT_EQ(done->Selection_Length, 255);
    }
    // Preference 165 off: no completion.
    CustomerCardLogic::Environment env = environment();
    // A second logic object gets a changed copy of the environment and the same database. "Ata"
    // was completed above, so the switch alone explains the empty result.
    env.Address_Completion = false;
    CustomerCardLogic off(db(), env);
    EXPECT_FALSE(off.Complete_Address(CustomerCardLogic::Box_Address, QStringLiteral("Ata")));
}

ORDOLIN_ENGINE_TESTS(CustomerNumbersTest);

} // namespace
