/*
 * Checks which items the item list returns, in what order and with which cell texts. The fixture
 * builds an ItemListLogic over db() with two unit records and a Turkish locale; its helpers insert
 * categories and items by SQL, and the tests compare the returned user codes, order included, with
 * expected lists. The neighbour rule after a delete is a static function, so its test needs no
 * database.
 */
#include "ItemListLogic.h"
#include "ItemsFixture.h"

#include <QStringList>

namespace {

class ItemListTest : public ItemsFixture
{
protected:
    void SetUp() override
    {
        ItemsFixture::SetUp();
        // A skip in the base SetUp only ends that function, so this one has to return by itself
        // before it touches db().
        if (IsSkipped())
            return;
        ModuleLocalization::Unit_Record adet, kg;
        adet.DESC = QStringLiteral("Adet");
        kg.DESC = QStringLiteral("Kg");
        // ITM_Unit is a zero-based position in this vector: item 3 gets 3 % 3 = 0 and shows Adet,
        // item 4 gets 1 and shows Kg.
        list = std::make_unique<ItemListLogic>(db(), std::vector<ModuleLocalization::Unit_Record>{adet, kg},
                                               QLocale(QLocale::Turkish, QLocale::Turkey));
    }
    void category(const QString& code, int level, const QString& owner, const QString& description)
    {
        db().execute(QStringLiteral("INSERT INTO CATEGORIES (CAT_Code, CAT_Level, CAT_Owner_Code, CAT_User_Code, "
                                    "CAT_Description) VALUES (?, ?, ?, '', ?)"),
                     {code, level, owner, description});
    }
    void item(long sequence, const QString& code, const QString& description, const QString& category)
    {
        db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Category_Code, "
                                    "ITM_Price_Rank_1, ITM_Unit) VALUES (?, ?, ?, ?, ?, ?)"),
                     {qlonglong(sequence), code, description, category, Money::fromString(QStringLiteral("1234.5")).toVariant(),
                      int(sequence % 3)});
    }
    static QStringList codes(const std::vector<ItemListLogic::Row>& rows)
    {
        QStringList out;
        for (const auto& r : rows)
            out << r.userCode;
        return out;
    }
    std::unique_ptr<ItemListLogic> list;
};

TEST_P(ItemListTest, SubtreeRunsFromTheCodeToItsNineNineNineInByteOrder)
{
    // No row for .001 itself is inserted here, so the test relies on that category being there
    // already; without it item D would be left out like item E.
    category(QStringLiteral(".001.001"), 2, QStringLiteral(".001"), QStringLiteral("Yemek"));
    category(QStringLiteral(".001.002"), 2, QStringLiteral(".001"), QStringLiteral("İçecek"));
    category(QStringLiteral(".001.002.005"), 3, QStringLiteral(".001.002"), QStringLiteral("Soğuk"));
    category(QStringLiteral(".002"), 1, QString(), QStringLiteral("Diğer"));
    // The codes run backwards against the sequences, so a list in insertion order would fail the
    // checks below.
    item(1, QStringLiteral("D"), QStringLiteral("Kök"), QStringLiteral(".001"));
    item(2, QStringLiteral("C"), QStringLiteral("Çorba"), QStringLiteral(".001.001"));
    item(3, QStringLiteral("B"), QStringLiteral("Kola"), QStringLiteral(".001.002.005"));
    item(4, QStringLiteral("A"), QStringLiteral("Başka"), QStringLiteral(".002"));
    // Its category row was deleted: in no list, not even all items.
    item(5, QStringLiteral("E"), QStringLiteral("Yetim"), QStringLiteral(".001.003"));

    // A subtree takes in the category itself and the levels below it: D sits in .001, C one level
    // down and B two levels down.
    EXPECT_EQ(codes(list->Read_Subtree(QStringLiteral(".001"))), (QStringList{"B", "C", "D"}));
    EXPECT_EQ(codes(list->Read_Subtree(QStringLiteral(".001.002"))), (QStringList{"B"}));
    EXPECT_EQ(codes(list->Read_Subtree(QStringLiteral(".002"))), (QStringList{"A"}));
    EXPECT_EQ(codes(list->Read_All()), (QStringList{"A", "B", "C", "D"}));
    EXPECT_FALSE(list->Read_Row(5).has_value());

    const auto row = list->Read_Row(3);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(list->Cells(*row),
              (QStringList{"B", "Kola", "Soğuk", QStringLiteral("1.234,50"), "Adet"}));
    EXPECT_EQ(list->Cells(*list->Read_Row(4))[4], QStringLiteral("Kg"));
    item(6, QStringLiteral("F"), QStringLiteral("Birimsiz"), QStringLiteral(".001"));
    // By its sequence item 6 would get unit 0 and show Adet. Unit 9 lies beyond the two records,
    // which has to give a dash text instead of a failure.
    db().execute(QStringLiteral("UPDATE ITEMS SET ITM_Unit = 9 WHERE ITM_Sequence = 6"));
    EXPECT_EQ(list->Cells(*list->Read_Row(6))[4], QStringLiteral("--"));
}

TEST_P(ItemListTest, SearchMatchesDescriptionsLiterallyWithTurkishLetters)
{
    const char* const descriptions[] = {"%100 Meyve", "Su_Şişe", "Su Şişe", "Çay'lı", "İNCİR", "incir reçeli",
                                        "Işık", "ılık süt", "Ilık Çay", "Kola"};
    long s = 0;
    for (const char* d : descriptions) {
        ++s;
        // The zero-padded codes K01 to K10 sort as text in the order of the array.
        item(s, QStringLiteral("K%1").arg(s, 2, 10, QLatin1Char('0')), QString::fromUtf8(d), QStringLiteral(".001"));
    }
    // Characters that mean something to LIKE or to SQL quoting must match as plain text: as a
    // wildcard, % would return all ten rows instead of K01 alone. ILIK has to fold to ılık, not to
    // ilik, to find K08 and K09.
    struct Case {
        const char* term;
        QStringList codes;
    } cases[] = {
        {"%", {"K01"}},
        {"_", {"K02"}},
        {"'", {"K04"}},
        {"\\", {}},
        {"İ", {"K02", "K03", "K05", "K06"}}, // İ and i, not I or ı
        {"ı", {"K04", "K07", "K08", "K09"}}, // ı and I, not i
        {"incir", {"K05", "K06"}},
        {"ILIK", {"K08", "K09"}},
        {"şişe", {"K02", "K03"}},
        {"yok", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(codes(list->Read_Search(QString::fromUtf8(c.term))), c.codes) << c.term;
}

TEST(ItemListRefs, AfterDeleteKeepsTheListsOwnNeighbourRule)
{
    // Positions count from zero, and the expected refs are numbered as they stand after the
    // delete. Removing 1 of 5 moves old row 2 to index 1, hence {1, 1}; removing 3 of 5 gives {2,
    // 2}, although old row 4 has moved to index 3.
    struct Case {
        int position;
        int count;
        ItemListLogic::Refs refs;
    } cases[] = {
        {0, 2, {}},       // the first of two: the other stays unselected
        {1, 2, {0, 0}},   // the last of two: the one before
        {0, 1, {}},       // the only row
        {0, 3, {0, 0}},   // the row after it moves up into its place
        {1, 5, {1, 1}},   // a middle row: the one after it
        {3, 5, {2, 2}},   // the second-to-last: the one before it
        {4, 5, {3, 3}},   // the last: the one before it
    };
    for (const Case& c : cases)
        EXPECT_EQ(ItemListLogic::After_Delete(c.position, c.count), c.refs) << c.position << " of " << c.count;
}

ORDOLIN_ENGINE_TESTS(ItemListTest);

} // namespace
