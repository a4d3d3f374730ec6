/*
 * Runs the item card logic against a real database: each case fills the card's fields, saves them
 * under a key and reads the rows back by SQL or through another load. The fixture's one card is
 * shared by the steps of a case, so what a step leaves in it goes into the next save unless
 * New_Item, Load_Item or Init_FormFields replaces it. Saving under key 0 inserts a row and returns
 * its key, while saving under a key that has a row updates it. Refusals come back as return
 * values, whereas a database clash is thrown. The price label case at the end needs no database.
 */
#include "DbError.h"
#include "ItemsFixture.h"

#include <algorithm>

namespace {

// Adds nothing to the fixture; it gives these cases a suite name of their own, so they are
// instantiated apart from other suites built on ItemsFixture.
class ItemCardTest : public ItemsFixture
{
};

// Checks one save twice: first column by column in SQL, which shows what is really stored, then
// through a second card, which shows that loading turns it back into the same field texts.
TEST_P(ItemCardTest, NewItemRoundTripsWithEveryField)
{
    // The deposit item must exist before the deposit text is entered below, because its code is
    // looked up to get key 500 and the current description.
    storeItem(500, QStringLiteral("W19"), QStringLiteral("Boş Damacana"));
    card->New_Item();
    card->User_Code = QStringLiteral("SU.19");
    card->Description = QStringLiteral("Damacana Su 19 Lt");
    card->Category_Code = QStringLiteral(".001.002");
    card->Barcode = QStringLiteral("8690000000001");
    card->ShortCut = QStringLiteral("su");
    // One price for each kind of input: grouped with a decimal comma, a dot as decimal sign, no
    // number at all, empty, four decimals, whole. "1.234,50" is stored as 1234.5, "12.5" comes
    // back as "12,50", and "abc" is stored as zero instead of failing the save.
    card->Prices = {QStringLiteral("1.234,50"), QStringLiteral("12.5"), QStringLiteral("abc"), QString(),
                    QStringLiteral("0,1234"), QStringLiteral("7")};
    card->Vat_Ratio = QStringLiteral("8,5");
    card->Vat_Ratio2 = QStringLiteral("1,25");
    card->Vat_Included = true;
    card->Passive = true;
    card->Unit = 3;
    card->Item_Type = 1;
    card->Deposit_Type = 1;
    // The leading code alone decides the match. "W19" finds item 500, and the outdated words after
    // it are replaced by that item's present description.
    card->Deposit_Text_Changed(db(), QStringLiteral("W19 eski metin"));
    EXPECT_EQ(card->Deposit_Text, QStringLiteral("W19 Boş Damacana"));
    EXPECT_EQ(card->Deposit_Mirror, 500);
    card->Notes = QStringLiteral("Soğuk");
    // Accounts are trimmed and cut on saving: "  153.01  " is stored as "153.01", and thirty
    // characters become twenty-four. The position in the array picks the column, the first going
    // to account 153 and the second to 600.
    card->Accounts = {QStringLiteral("  153.01  "), QString(30, u'6'), QString(), QString(), QStringLiteral("391")};
    // The quote inside the code must survive the SQL, and the code must come back in the third
    // place although the two before it are empty.
    card->External_Codes = {QString(), QString(), QStringLiteral("EXT'3"), QString()};

    // New_Item left the key at 0, so this save inserts. The card then takes over the new key, and
    // a further save under Current_Sequence would update the same row.
    const auto out = card->Save_Item(card->Current_Sequence);
    EXPECT_TRUE(out.Inserted);
    EXPECT_GT(out.Sequence, 0);
    EXPECT_EQ(card->Current_Sequence, out.Sequence);
    EXPECT_EQ(card->Edit_State, 1);
    QSqlQuery q = db().query(QStringLiteral("SELECT ITM_Live_Status, ITM_Deposit_Mirror, ITM_Price_Rank_1, ITM_Price_Rank_3, "
                                            "ITM_VAT_Ratio, ITM_GL_Account_153, ITM_GL_Account_600, ITM_Total_Inlet "
                                            "FROM ITEMS WHERE ITM_Sequence = ?"),
                             {qlonglong(out.Sequence)});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    EXPECT_EQ(q.value(1).toInt(), 500);
    EXPECT_EQ(Money::fromVariant(q.value(2)), Money::fromString(QStringLiteral("1234.5")));
    EXPECT_TRUE(Money::fromVariant(q.value(3)).isZero());
    EXPECT_DOUBLE_EQ(q.value(4).toDouble(), 8.5); // VAT keeps its decimals
    EXPECT_EQ(q.value(5).toString(), QStringLiteral("153.01"));
    EXPECT_EQ(q.value(6).toString(), QString(24, u'6'));
    EXPECT_EQ(q.value(7).toDouble(), 0.0);
    // The helper returns the first column of the first row as a number, not how many rows there
    // are. The code in the third place is therefore stored with token type 13.
    EXPECT_EQ(count(QStringLiteral("SELECT CRF_Token_Type FROM CROSSREFS WHERE CRF_Internal_Sequence = ?"), {qlonglong(out.Sequence)}), 13);

    // A separate card object has seen none of the values above, so whatever it shows must have
    // come from the database.
    ItemCardLogic other(db(), environment());
    EXPECT_TRUE(other.Load_Item(out.Sequence));
    EXPECT_EQ(other.User_Code, QStringLiteral("SU.19"));
    EXPECT_EQ(other.Category_Code, QStringLiteral(".001.002"));
    EXPECT_EQ(other.Prices[0], QStringLiteral("1.234,50"));
    EXPECT_EQ(other.Prices[1], QStringLiteral("12,50"));
    EXPECT_EQ(other.Prices[4], QStringLiteral("0,1234")); // shown with the decimals it keeps
    EXPECT_EQ(other.Vat_Ratio, QStringLiteral("8,5"));
    EXPECT_EQ(other.Vat_Ratio2, QStringLiteral("1,25"));
    EXPECT_TRUE(other.Vat_Included);
    EXPECT_TRUE(other.Passive);
    EXPECT_FALSE(other.Order_Default);
    EXPECT_EQ(other.Unit, 3);
    EXPECT_EQ(other.Item_Type, 1);
    EXPECT_EQ(other.Deposit_Text, QStringLiteral("W19 Boş Damacana"));
    EXPECT_EQ(other.Notes, QStringLiteral("Soğuk"));
    EXPECT_EQ(other.External_Codes, (std::array<QString, 4>{QString(), QString(), QStringLiteral("EXT'3"), QString()}));
    EXPECT_EQ(other.Edit_State, 1);
    EXPECT_TRUE(recounts > 0);
}

// Overlong texts are shortened, not refused: a code of 60 characters is stored with 50, a
// description of 300 with 255, a barcode of 30 with 25 and a shortcut of 40 with 32. No category
// is set here, and the save fills in ".001".
TEST_P(ItemCardTest, SaveCutsTextsAndFallsBackToTheFirstCategory)
{
    card->New_Item();
    card->User_Code = QString(60, u'A');
    card->Description = QString(300, u'd');
    card->Barcode = QString(30, u'1');
    card->ShortCut = QString(40, u's');
    const long s = card->Save_Item(0).Sequence;
    QSqlQuery q = db().query(QStringLiteral("SELECT ITM_Category_Code, ITM_User_Code, ITM_Description, ITM_Barcode, ITM_ShortCut "
                                            "FROM ITEMS WHERE ITM_Sequence = ?"),
                             {qlonglong(s)});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral(".001"));
    EXPECT_EQ(q.value(1).toString().size(), 50);
    EXPECT_EQ(q.value(2).toString().size(), 255);
    EXPECT_EQ(q.value(3).toString().size(), 25);
    EXPECT_EQ(q.value(4).toString().size(), 32);
}

// The mirror key is stored only when both conditions hold: the deposit type is 1 and the text
// begins with the code of an existing item.
TEST_P(ItemCardTest, MirrorOnlyForDepositType1)
{
    storeItem(500, QStringLiteral("W19"));
    // With types 0 and 2 the code W19 is found, yet 0 is stored. With type 1 the same text stores
    // 500, while "YOK bir" stores 0 because no item has the code YOK.
    struct Case {
        int type;
        QString box;
        int mirror;
    } cases[] = {{0, "W19", 0}, {2, "W19", 0}, {1, "W19", 500}, {1, "YOK bir", 0}};
    for (const Case& c : cases) {
        const long s = savedItem(QStringLiteral("M%1").arg(c.type));
        card->Deposit_Type = c.type;
        card->Deposit_Text_Changed(db(), c.box);
        card->Save_Item(s);
        EXPECT_EQ(count(QStringLiteral("SELECT ITM_Deposit_Mirror FROM ITEMS WHERE ITM_Sequence = ?"), {qlonglong(s)}), c.mirror)
            << c.type << " " << c.box.toStdString();
    }
}

// Emptying a field must reach the database. A save that skipped empty fields would leave the old
// note and the old code in place.
TEST_P(ItemCardTest, EmptiedNotesAndCodesAreCleared)
{
    const long s = savedItem();
    card->Notes = QStringLiteral("bir not");
    card->External_Codes[0] = QStringLiteral("A1");
    card->Save_Item(s);
    // Loading again makes the clearing start from stored values, as when a user opens an existing
    // card.
    card->Load_Item(s);
    card->Notes.clear();
    // A code of spaces only counts as empty, so its cross reference row is removed and no row
    // holding blanks is kept.
    card->External_Codes[0] = QStringLiteral("   ");
    card->Save_Item(s);
    // A NULL and an empty text both compare equal to QString(), so either way of storing the
    // cleared note passes.
    EXPECT_EQ(value(QStringLiteral("SELECT ITM_Notes FROM ITEMS WHERE ITM_Sequence = ?"), {qlonglong(s)}).toString(), QString());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CROSSREFS")), 0);
}

// A key without a row is a normal state, not an error. The load returns false and leaves a card
// ready to be filled, and the save then inserts under exactly that key instead of drawing a new
// one.
TEST_P(ItemCardTest, KeyWithoutRowShowsThePreferredCategoryAndSavesUnderThatKey)
{
    // Has to be set before the load, which copies it into the category of the empty card.
    card->SetPreferedRegion = QStringLiteral(".001.007");
    EXPECT_FALSE(card->Load_Item(77));
    EXPECT_FALSE(card->Row_Found);
    EXPECT_EQ(card->Category_Code, QStringLiteral(".001.007"));
    card->User_Code = QStringLiteral("X");
    card->Description = QStringLiteral("x");
    const auto out = card->Save_Item(77);
    EXPECT_TRUE(out.Inserted);
    EXPECT_EQ(out.Sequence, 77);
}

// Options, promotions and the production method live in the card beside the plain fields. If
// New_Item left them there, the next save would copy them to the new item.
TEST_P(ItemCardTest, NewItemStartsWithoutOptionsPromotionsOrMethod)
{
    const long first = savedItem();
    card->Options.Add_Row(QStringLiteral("Şekerli"));
    card->Promotions.Add();
    card->Prod_Method = 1; // as the recipe page sets it
    card->Save_Item(first);
    // Reads the first item back to prove that its options and method were stored. Without this,
    // the zero counts for the second item could pass simply because nothing was ever written.
    card->Load_Item(first);
    EXPECT_EQ(card->Prod_Method, 1);
    ASSERT_EQ(card->Options.Rows.size(), 1u);

    card->New_Item();
    card->User_Code = QStringLiteral("C2");
    card->Description = QStringLiteral("Kahve");
    const long second = card->Save_Item(card->Current_Sequence).Sequence;
    EXPECT_NE(second, first);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM IPROPERTIES WHERE IPR_Item_Sequence = ?"), {qlonglong(second)}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM PROMOTIONS WHERE PRM_Item_Sequence = ?"), {qlonglong(second)}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT ITM_ProdMethod FROM ITEMS WHERE ITM_Sequence = ?"), {qlonglong(second)}), 0);
    // Emptying the card's list for a new item must not delete the rows of the item shown before.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM IPROPERTIES WHERE IPR_Item_Sequence = ?"), {qlonglong(first)}), 1);
}

// The link between card and row is Current_Sequence. If clearing the form kept it, the save below
// would overwrite C1 with C2 instead of inserting.
TEST_P(ItemCardTest, ClearedCardForgetsItsItem)
{
    const long s = savedItem();
    card->Init_FormFields();
    EXPECT_EQ(card->Current_Sequence, 0);
    EXPECT_FALSE(card->Row_Found);
    // What the cleared card holds can only become a new item, never the one shown before.
    card->User_Code = QStringLiteral("C2");
    card->Description = QStringLiteral("Kahve");
    const auto out = card->Save_Item(card->Current_Sequence);
    EXPECT_TRUE(out.Inserted);
    EXPECT_NE(out.Sequence, s);
    EXPECT_EQ(value(QStringLiteral("SELECT ITM_User_Code FROM ITEMS WHERE ITM_Sequence = ?"), {qlonglong(s)}).toString(),
              QStringLiteral("C1"));
}

// Both an update and an insert are tried with each incomplete pair. A refusal shows in the result:
// Missing has a bit for each absent field, Sequence is 0 and Inserted is false.
TEST_P(ItemCardTest, ACardWithoutCodeOrDescriptionIsRefusedAndWritesNothing)
{
    const long s = savedItem();
    card->Prices[0] = QStringLiteral("5");
    card->Save_Item(s);
    // Spaces and tabs count as empty. The pair "C9" and " \t " sets only Missing_Description,
    // while the last pair sets both bits at once.
    struct Case {
        const char* code;
        const char* description;
    } cases[] = {{"", "Çay"}, {"C9", ""}, {"   ", "Çay"}, {"C9", " \t "}, {"", ""}};
    for (const Case& c : cases) {
        // The item is loaded anew in each round because the round before left its own code,
        // description and price in the card. For key 0 the card is then turned into a new item.
        for (const long key : {s, 0L}) {
            card->Load_Item(s);
            if (key == 0)
                card->New_Item();
            card->User_Code = QString::fromUtf8(c.code);
            card->Description = QString::fromUtf8(c.description);
            // A valid change goes along with the missing field. The stored price is still 5 at the
            // end, which shows that a refused save does not write the fields that were in order.
            card->Prices[0] = QStringLiteral("0");
            const auto out = card->Save_Item(key);
            EXPECT_EQ(out.Missing, (QString::fromUtf8(c.code).trimmed().isEmpty() ? ItemCardLogic::Missing_Code : 0)
                                       | (QString::fromUtf8(c.description).trimmed().isEmpty()
                                              ? ItemCardLogic::Missing_Description
                                              : 0))
                << c.code << "|" << c.description << " " << key;
            EXPECT_EQ(out.Sequence, 0) << c.code << "|" << c.description << " " << key;
            EXPECT_FALSE(out.Inserted) << c.code << "|" << c.description << " " << key;
            // A refusal leaves the card where it was: still on item s after a load, still on 0
            // after New_Item, so the user can complete the field and save again.
            EXPECT_EQ(card->Current_Sequence, key) << c.code << "|" << c.description << " " << key;
        }
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ITEMS")), 1);
    QSqlQuery q = db().query(QStringLiteral("SELECT ITM_User_Code, ITM_Description, ITM_Price_Rank_1 FROM ITEMS "
                                            "WHERE ITM_Sequence = ?"),
                             {qlonglong(s)});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("C1"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("Çay"));
    EXPECT_EQ(Money::fromVariant(q.value(2)), Money::fromInt(5));
    // No key was taken by the refused new items.
    EXPECT_EQ(savedItem(QStringLiteral("C2")), s + 1);
}

// Order lines block a deletion whatever the state of their order, while stock lines do not.
// Delete_Item applies the rule itself, so calling it without asking Delete_Refusal first still
// deletes nothing.
TEST_P(ItemCardTest, DeleteIsRefusedWhileAnyOrderLineNamesTheItem)
{
    const long s = savedItem();
    card->External_Codes[1] = QStringLiteral("E2");
    card->Save_Item(s);
    // A line of a cancelled order refuses it as well.
    db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Status) VALUES (9, 9)"));
    db().execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence) VALUES (9, 1, ?)"),
                 {qlonglong(s)});
    EXPECT_EQ(card->Delete_Refusal(), QStringLiteral("Bu Ürüne ait Sipariş Kayıtları bulundu.\r\nKayıt Silinemez!"));
    // The return value is the deleted key, so 0 means that nothing was deleted.
    EXPECT_EQ(card->Delete_Item(), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ITEMS WHERE ITM_Sequence = ?"), {qlonglong(s)}), 1);

    // Only the lines go; the order header stays, and the deletion below still succeeds. The
    // refusal thus depends on lines naming the item.
    db().execute(QStringLiteral("DELETE FROM ORDERS_D"));
    // Stock lines alone do not refuse it.
    db().execute(QStringLiteral("INSERT INTO STOCKS_D (STD_Sequence, STD_Sub_Sequence, STD_Item_Sequence) VALUES (1, 1, ?)"),
                 {qlonglong(s)});
    EXPECT_EQ(card->Delete_Question(), QStringLiteral("Ürün Kaydı : \r\n\"C1 Çay\"\r\nSilinecektir. Onaylıyor musunuz?"));
    EXPECT_EQ(card->Delete_Item(), s);
    // After the deletion the card no longer points to the removed key.
    EXPECT_EQ(card->Current_Sequence, 0);
    EXPECT_EQ(card->Edit_State, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ITEMS WHERE ITM_Sequence = ?"), {qlonglong(s)}), 0);
    // The external codes stay.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CROSSREFS WHERE CRF_Internal_Sequence = ?"), {qlonglong(s)}), 1);
}

// An external code may belong to one item only. The clash is found by the database and thrown, so
// the caller has to catch DbError instead of checking the result.
TEST_P(ItemCardTest, ExternalCodeOfAnotherItemFailsTheWholeSave)
{
    const long first = savedItem();
    card->External_Codes[0] = QStringLiteral("X1");
    card->Save_Item(first);
    // From here the card holds the second item, so the edits below apply to it and not to the
    // owner of X1.
    const long second = savedItem(QStringLiteral("C2"));
    // A change that would be valid alone; it shows that the item row and its codes are saved
    // together or not at all.
    card->Description = QStringLiteral("değişti");
    card->External_Codes[0] = QStringLiteral("X1");
    EXPECT_THROW(card->Save_Item(second), DbError);
    // Nothing of the failed save stays.
    EXPECT_EQ(value(QStringLiteral("SELECT ITM_Description FROM ITEMS WHERE ITM_Sequence = ?"), {qlonglong(second)}).toString(),
              QStringLiteral("Çay"));
}

// A price is shown with the decimals it is stored with (two at least), and a save of a card
// whose price box nobody changed writes back the stored amount, not the text's rounding.
TEST_P(ItemCardTest, PricesShowAndKeepTheirStoredDecimals)
{
    const long s = savedItem();
    // At least two decimals are shown and further ones only when stored: 1234.5 is padded to
    // "1.234,50", 12.3456 keeps all four, and -0.005 keeps its sign instead of being rounded to
    // two places.
    const struct {
        const char* stored;
        const char* shown;
    } cases[] = {
        {"12.3456", "12,3456"}, {"12.35", "12,35"},     {"0.0005", "0,0005"},      {"-0.005", "-0,005"},
        {"-12.345", "-12,345"}, {"1234.001", "1.234,001"}, {"1234.5", "1.234,50"}, {"0", "0,00"},
    };
    // Queries the row on each call, so the comparisons see what the last save wrote and not what
    // the card remembers.
    const auto stored = [&] {
        return Money::fromVariant(value(QStringLiteral("SELECT ITM_Price_Rank_2 FROM ITEMS WHERE ITM_Sequence = ?"),
                                        {qlonglong(s)}));
    };
    for (const auto& c : cases) {
        const Money amount = Money::fromString(QString::fromLatin1(c.stored));
        // Set by SQL, so the amount does not depend on how the card reads a typed price.
        db().execute(QStringLiteral("UPDATE ITEMS SET ITM_Price_Rank_2 = ? WHERE ITM_Sequence = ?"),
                     {amount.toVariant(), qlonglong(s)});
        ASSERT_TRUE(card->Load_Item(s));
        EXPECT_EQ(card->Prices[1], QString::fromUtf8(c.shown)) << c.stored;
        // The shown text must read back to the same amount. In "1.234,001" the dot groups
        // thousands and the comma starts the decimals, giving 1234.001.
        EXPECT_EQ(card->Price_Value(card->Prices[1]), amount) << c.stored;
        card->Description = QStringLiteral("Çay Büyük");
        ASSERT_GT(card->Save_Item(s).Sequence, 0);
        EXPECT_EQ(stored(), amount) << c.stored;
        EXPECT_EQ(card->Prices[1], QString::fromUtf8(c.shown)) << c.stored;
    }
    // A typed price is taken as typed, with its decimals.
    card->Prices[1] = QStringLiteral("7,125");
    ASSERT_GT(card->Save_Item(s).Sequence, 0);
    EXPECT_EQ(stored(), Money::fromString(QStringLiteral("7.125")));
    EXPECT_EQ(card->Prices[1], QStringLiteral("7,125"));
}

// Only the description is changed: prices stored with more decimals than the card can show
// (written by an import or another program) stay exactly as stored, on every rank.
TEST_P(ItemCardTest, ANameEditKeepsPricesStoredWithFiveDecimals)
{
    const long s = savedItem();
    // The amounts are literals in the statement because a Money value keeps four places and would
    // lose the fifth decimal before the test began.
    db().execute(QStringLiteral("UPDATE ITEMS SET ITM_Price_Rank_1 = 7.12345, ITM_Price_Rank_2 = 0.00001, "
                                "ITM_Price_Rank_6 = 123456.98765 WHERE ITM_Sequence = ?"),
                 {qlonglong(s)});
    const QString read = QStringLiteral("SELECT ITM_Price_Rank_1, ITM_Price_Rank_2, ITM_Price_Rank_3, ITM_Price_Rank_4, "
                                        "ITM_Price_Rank_5, ITM_Price_Rank_6 FROM ITEMS WHERE ITM_Sequence = ?");
    // Compares the columns as text. Turned into Money, 7.12345 and a version cut to four decimals
    // could look alike, and the loss would go unnoticed.
    const auto prices = [&] {
        QStringList texts;
        QSqlQuery q = db().query(read, {qlonglong(s)});
        EXPECT_TRUE(q.next());
        for (int i = 0; i < 6; ++i)
            texts << q.value(i).toString();
        return texts;
    };
    const QStringList before = prices();
    ASSERT_TRUE(card->Load_Item(s));
    card->Description = QStringLiteral("Çay Büyük");
    ASSERT_GT(card->Save_Item(s).Sequence, 0);
    EXPECT_EQ(prices(), before);
    EXPECT_EQ(value(QStringLiteral("SELECT ITM_Description FROM ITEMS WHERE ITM_Sequence = ?"), {qlonglong(s)}).toString(),
              QStringLiteral("Çay Büyük"));
    // A second save of the same card still leaves them alone; a typed price is written.
    card->Description = QStringLiteral("Çay");
    card->Prices[2] = QStringLiteral("3,5");
    ASSERT_GT(card->Save_Item(s).Sequence, 0);
    QStringList expected = before;
    // The text of a stored 3.5 can differ between engines, so it is taken from the row and its
    // amount is checked separately below. The list comparison therefore guards the five prices
    // nobody typed.
    expected[2] = prices().at(2);
    EXPECT_EQ(prices(), expected);
    EXPECT_EQ(Money::fromString(expected[2]), Money::fromString(QStringLiteral("3.5")));
}

// The card holds the saved item C1 throughout. W19 is refused because item 500 has it, C1 is
// accepted because an item does not clash with itself, and a code containing a quote is refused
// outright.
TEST_P(ItemCardTest, CodeCheck)
{
    storeItem(500, QStringLiteral("W19"));
    savedItem();
    QString message;
    card->User_Code = QStringLiteral("W19");
    EXPECT_FALSE(card->Check_User_Code(message));
    EXPECT_TRUE(message.contains(QStringLiteral("Bu kod başka bir kayda ait.")));
    card->User_Code = QStringLiteral("C1");
    EXPECT_TRUE(card->Check_User_Code(message));
    card->User_Code = QStringLiteral("A'B");
    EXPECT_FALSE(card->Check_User_Code(message));
}

// The labels depend only on the list of units and an index into it, so this is a plain test
// without an engine parameter.
TEST(ItemCardConsole, PriceLabelsFollowTheUnit)
{
    using ModuleLocalization::Unit_Record;
    Unit_Record piece;
    piece.DESC = QStringLiteral("Adet");
    Unit_Record portion;
    portion.DESC = QStringLiteral("Porsiyon");
    portion.RANGE = QStringLiteral("0.5,1,1.5");
    portion.Has_Buttons = true;
    // Parsing must follow the setting of RANGE. The copy made next takes the parsed result along,
    // so it needs no parse of its own.
    ASSERT_TRUE(ModuleLocalization::Parse_Unit_Range(portion));
    Unit_Record listWithoutButtons = portion;
    listWithoutButtons.Has_Buttons = false;
    Unit_Record weight;
    weight.DESC = QStringLiteral("Kg");
    // A span from 0 to 100 is not a list of portions. It parses, but gives no captions even though
    // the unit has buttons.
    weight.RANGE = QStringLiteral("0-100");
    weight.Has_Buttons = true;
    ASSERT_TRUE(ModuleLocalization::Parse_Unit_Range(weight));

    // The position in this vector is the unit number in the cases: 1 is the portion unit, and 9
    // lies past the end and gets the same labels as a plain unit.
    const std::vector<Unit_Record> units{piece, portion, listWithoutButtons, weight};
    const QString d = QStringLiteral("--");
    const QString unitPrice = QStringLiteral("Birim Fiyat");
    // Only a list range with buttons gets captions made of value and unit name, such as "0.5
    // Porsiyon". It enables all six prices although three have captions; the other units enable
    // one.
    struct Case {
        int unit;
        std::array<QString, 6> captions;
        int enabled;
    } cases[] = {
        {0, {unitPrice, d, d, d, d, d}, 1},
        {1, {QStringLiteral("0.5 Porsiyon"), QStringLiteral("1 Porsiyon"), QStringLiteral("1.5 Porsiyon"), d, d, d}, 6},
        {2, {unitPrice, d, d, d, d, d}, 1},
        {3, {unitPrice, d, d, d, d, d}, 1},
        {9, {unitPrice, d, d, d, d, d}, 1},
    };
    for (const Case& c : cases) {
        const auto labels = ItemCardLogic::Console_Price_Labels(units, c.unit);
        EXPECT_EQ(labels.captions, c.captions) << c.unit;
        EXPECT_EQ(std::count(labels.enabled.begin(), labels.enabled.end(), true), c.enabled) << c.unit;
    }
}

// Parameterised cases run only once their suite is instantiated, which happens here; the plain
// label test does not depend on it.
ORDOLIN_ENGINE_TESTS(ItemCardTest);

} // namespace
