/*
 * Checks how an item's options are loaded from IPROPERTIES, edited, copied to another item and
 * written back with new positions. Most tests drive an ItemOptionsLogic of their own: option()
 * puts rows in by SQL, Load_Properties turns them into Rows, and stored() reads back what
 * Save_Properties wrote. Changes to Rows stay in memory until that save. The last test takes the
 * way through the item card, which saves and loads its own Options together with the item.
 */
#include "ItemsFixture.h"
#include "ModuleGeneral.h"

namespace {

using Row = ItemOptionsLogic::Option_Row;

class ItemOptionsTest : public ItemsFixture
{
protected:
    void SetUp() override
    {
        ItemsFixture::SetUp();
        // After a skip in the base SetUp the pointer stays null.
        if (!IsSkipped())
            options = std::make_unique<ItemOptionsLogic>(QLocale(QLocale::Turkish, QLocale::Turkey));
    }
    // Amount 2.5, the preselection and group G1 are the same for each row; the load test expects
    // them back as 2,50, true and G1.
    void option(long item, int sub, const QString& description, bool external, long stockLink = 0, int procedure = 0)
    {
        db().execute(QStringLiteral("INSERT INTO IPROPERTIES (IPR_Item_Sequence, IPR_Sub_Sequence, IPR_Description, "
                                    "IPR_Procedure, IPR_PriceOrRatio, IPR_isExternal, IPR_ShortCut, IPR_Stock_Link, "
                                    "IPR_PreSelected, IPR_Tandem_Group) VALUES (?, ?, ?, ?, 2.5, ?, 'k', ?, 1, 'G1')"),
                     {qlonglong(item), sub, description, procedure, external ? 1 : 0, qlonglong(stockLink)});
    }
    QStringList stored(long item)
    {
        QStringList out;
        QSqlQuery q = db().query(QStringLiteral("SELECT IPR_Sub_Sequence, IPR_Description, IPR_isExternal FROM IPROPERTIES "
                                                "WHERE IPR_Item_Sequence = ? ORDER BY IPR_Sub_Sequence"),
                                 {qlonglong(item)});
        // The line reads position, description and a final E for external rows, so "3 E E" is an
        // external option named E. The two-argument arg() fills %2 and %3 in one pass, so a
        // percent sign in a description is not taken for a placeholder.
        while (q.next())
            out << QStringLiteral("%1 %2%3").arg(q.value(0).toInt()).arg(q.value(1).toString(),
                                                                         q.value(2).toInt() ? QStringLiteral(" E") : QString());
        return out;
    }
    std::unique_ptr<ItemOptionsLogic> options;
};

TEST_P(ItemOptionsTest, OwnOptionsComeBeforeExternalOnesOnSave)
{
    options->Load_Properties(db(), 1);
    EXPECT_TRUE(options->Rows.empty());
    EXPECT_TRUE(options->Changed); // the card rewrites the options at every save
    options->Add_Row(QStringLiteral("A"));
    // Add_Row makes own options, so the external one is pushed by hand, between two own ones, to
    // make the save reorder them.
    Row e;
    e.description = QStringLiteral("E");
    e.external = true;
    options->Rows.push_back(e);
    options->Add_Row(QStringLiteral("x"));
    options->Rows.back().description = QStringLiteral("   "); // emptied later: skipped
    options->Add_Row(QStringLiteral("B"));
    options->Save_Properties(db(), 1);
    // Rows holds A, E, a blank and B. The own options are numbered first, A as 1 and B as 2, then
    // E as 3; the blank one uses up no number.
    EXPECT_EQ(stored(1), (QStringList{"1 A", "2 B", "3 E E"}));
}

TEST_P(ItemOptionsTest, LoadFollowsPositionsAndKeepsLinkAndExternalApart)
{
    storeItem(60000, QStringLiteral("SUT"), QStringLiteral("Süt"));
    // Stored out of order, with a stock item whose key is above 50000 on an external option.
    option(5, 3, QStringLiteral("Üçüncü"), false, 0, 7);
    // The same stock key hangs on an external and on an own option, so neither its size nor its
    // presence may decide which kind a row is.
    option(5, 1, QStringLiteral("Birinci"), true, 60000, 2);
    option(5, 2, QStringLiteral("İkinci"), false, 60000, 3);
    options->Load_Properties(db(), 5);
    ASSERT_EQ(options->Rows.size(), 3u);
    const Row& first = options->Rows[0];
    EXPECT_EQ(first.description, QStringLiteral("Birinci"));
    EXPECT_TRUE(first.external);
    EXPECT_EQ(first.stockLink, 60000);
    // The text is made from the linked item's code and description, not read from the option row.
    EXPECT_EQ(first.stockText, QStringLiteral("SUT Süt"));
    EXPECT_EQ(first.method, QStringLiteral("(-)Tutar"));
    EXPECT_EQ(first.amount, QStringLiteral("2,50"));
    EXPECT_TRUE(first.preSelected);
    EXPECT_EQ(first.group, QStringLiteral("G1"));
    EXPECT_EQ(options->Rows[1].method, QStringLiteral("(+)Yüzde"));
    EXPECT_EQ(options->Rows[2].method, QString()); // outside 0 to 4
    // External rows keep description, method, amount and group.
    for (int col : {0, 2, 3, 5})
        EXPECT_FALSE(options->Can_Edit(0, col)) << col;
    for (int col : {4, 6})
        EXPECT_TRUE(options->Can_Edit(0, col)) << col;
    EXPECT_TRUE(options->Can_Edit(1, 0));

    options->Save_Properties(db(), 5);
    QSqlQuery q = db().query(QStringLiteral("SELECT IPR_Description, IPR_Stock_Link, IPR_isExternal, IPR_Procedure FROM IPROPERTIES "
                                            "WHERE IPR_Item_Sequence = 5 ORDER BY IPR_Sub_Sequence"));
    QStringList rows;
    while (q.next())
        rows << QStringLiteral("%1/%2/%3/%4").arg(q.value(0).toString()).arg(q.value(1).toInt()).arg(q.value(2).toInt()).arg(q.value(3).toInt());
    // The two own options keep their loaded order and move ahead of the external Birinci. Üçüncü
    // came in with procedure 7 and an empty method, so it goes back as 0; the links to 60000
    // survive the round trip.
    EXPECT_EQ(rows, (QStringList{"İkinci/60000/0/3", "Üçüncü/0/0/0", "Birinci/60000/1/2"}));
}

TEST_P(ItemOptionsTest, CopyAndPasteMakeOwnOptionsWithoutGroup)
{
    option(5, 1, QStringLiteral("Dış"), true, 0);
    option(5, 2, QStringLiteral("Acılı"), false, 0, 1);
    options->Load_Properties(db(), 5);
    options->Rows[0].ticked = true;
    options->Rows[1].ticked = true;
    // Copy returns the number of ticked rows, external ones included.
    EXPECT_EQ(options->Copy(), 2);
    // Another item: the buffer outlives the load.
    options->Load_Properties(db(), 6);
    ASSERT_TRUE(options->Can_Paste());
    options->Paste();
    ASSERT_EQ(options->Rows.size(), 2u);
    // Row 0 was external before the copy, yet it is pasted as an own option; the tick and the
    // group G1 are not carried over either.
    for (const Row& r : options->Rows) {
        EXPECT_FALSE(r.external);
        EXPECT_TRUE(r.group.isEmpty());
        EXPECT_FALSE(r.ticked);
    }
    EXPECT_TRUE(options->Rows[0].locked); // stays locked until loaded again
    options->Save_Properties(db(), 6);
    EXPECT_EQ(stored(6), (QStringList{"1 Dış", "2 Acılı"}));
    // An empty group may be stored as an empty string or as NULL. Both count as no group, so the
    // two counts are added and must cover both rows.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM IPROPERTIES WHERE IPR_Item_Sequence = 6 "
                                         "AND IPR_Tandem_Group = ''")).toInt() +
                  db().scalar(QStringLiteral("SELECT COUNT(*) FROM IPROPERTIES WHERE IPR_Item_Sequence = 6 "
                                             "AND IPR_Tandem_Group IS NULL")).toInt(),
              2);
}

TEST_P(ItemOptionsTest, StockLinkByFirstWordAndAmounts)
{
    storeItem(7, QStringLiteral("SUT"), QStringLiteral("Süt"));
    options->Add_Row(QStringLiteral("Sütlü"));
    // Only the text up to the first space is looked up as a user code. The rest is dropped, and
    // the stock text is rebuilt from the item found.
    options->Set_Stock_Link(db(), 0, QStringLiteral("SUT başka sözler"));
    EXPECT_EQ(options->Rows[0].stockLink, 7);
    EXPECT_EQ(options->Rows[0].stockText, QStringLiteral("SUT Süt"));
    // An unknown code clears the link to 0 but leaves the typed text standing. The quote in it
    // must not end the string in the lookup.
    options->Set_Stock_Link(db(), 0, QStringLiteral("YOK'TUR"));
    EXPECT_EQ(options->Rows[0].stockLink, 0);
    EXPECT_EQ(options->Rows[0].stockText, QStringLiteral("YOK'TUR"));

    // Comma and dot both work as the decimal sign: 2.25 becomes 2,25 and not 225, although the dot
    // groups thousands in Turkish. Text that is no number, or none at all, counts as zero.
    struct Case {
        const char* typed;
        const char* shown;
    } cases[] = {{"1,5", "1,50"}, {"2.25", "2,25"}, {"abc", "0,00"}, {"", "0,00"}};
    for (const Case& c : cases)
        EXPECT_EQ(options->Amount_Text(QString::fromUtf8(c.typed)), QString::fromUtf8(c.shown)) << c.typed;
    // A caption's position in the list is its procedure number, the value kept in IPR_Procedure,
    // so reordering the captions would change the meaning of stored options.
    for (int p = 0; p < 5; ++p)
        EXPECT_EQ(ItemOptionsLogic::Procedure_Of(ItemOptionsLogic::Method_Captions()[p]), p);
    // An unknown caption falls back to 0, the number of the first caption.
    EXPECT_EQ(ItemOptionsLogic::Procedure_Of(QStringLiteral("?")), 0);
}

TEST_P(ItemOptionsTest, CardSavesOptionsWithTheItem)
{
    const long s = savedItem();
    card->Options.Add_Row(QStringLiteral("Limonlu"));
    card->Options.Rows[0].method = QStringLiteral("(+)Tutar");
    card->Options.Rows[0].amount = QStringLiteral("1,75");
    card->Save_Item(s);
    // Loading again replaces the rows in memory, so the values checked below have been through the
    // table, from text to number and back.
    card->Load_Item(s);
    ASSERT_EQ(card->Options.Rows.size(), 1u);
    EXPECT_EQ(card->Options.Rows[0].amount, QStringLiteral("1,75"));
    EXPECT_EQ(card->Options.Rows[0].method, QStringLiteral("(+)Tutar"));
}

ORDOLIN_ENGINE_TESTS(ItemOptionsTest);

} // namespace
