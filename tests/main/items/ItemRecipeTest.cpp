/*
 * Checks an item's recipe: its raw material lines with usage and loss, their cost, and the
 * production method. The cost test works on single lines without a database. The others edit the
 * recipe held by the item card, save and load it through the card, and compare the rows in
 * IRECIPES. The last one puts a UCItemRecipe page on that same recipe object, so text typed into a
 * cell can be followed into the line and back into the grid.
 */
#include "ItemRecipeLogic.h"
#include "ItemsFixture.h"
#include "UCItemRecipe.h"

#include <QCoreApplication>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>

#include <QSqlQuery>

namespace {

class ItemRecipeTest : public ItemsFixture
{
protected:
    void SetUp() override
    {
        ItemsFixture::SetUp();
        if (IsSkipped())
            return;
        // The raw materials differ in price, VAT ratio and whether the price includes VAT. Item 20
        // is the product whose recipe the tests edit.
        material(11, "UN", "10", 18, false);
        material(12, "SUT", "4", 8, true);
        material(13, "UNLU", "2.5", 1, false);
        storeItem(20, QStringLiteral("POGACA"), QStringLiteral("Poğaça"));
    }
    // The description repeats the code, so material 11 shows as "UN Hammadde UN" once the code is
    // put in front.
    void material(long sequence, const char* code, const char* price, double ratio, bool included)
    {
        db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Category_Code, "
                                    "ITM_Price_Rank_1, ITM_VAT_Ratio, ITM_VAT_Included, ITM_Type) VALUES (?, ?, ?, '.001', ?, ?, ?, 1)"),
                     {qlonglong(sequence), QString::fromLatin1(code), QStringLiteral("Hammadde ") + QString::fromLatin1(code),
                      Money::fromString(QString::fromLatin1(price)).toVariant(), ratio, included ? 1 : 0});
    }
    // The stored lines as "position:raw material:usage:loss".
    QStringList stored(long item)
    {
        QStringList out;
        QSqlQuery q = db().query(QStringLiteral("SELECT IRC_Sub_Sequence, IRC_Raw_Material, IRC_Usage_Multiplier, IRC_Loss_Multiplier "
                                                "FROM IRECIPES WHERE IRC_Item_Sequence = ? ORDER BY IRC_Sub_Sequence"),
                                 {qlonglong(item)});
        while (q.next())
            out << QStringLiteral("%1:%2:%3:%4").arg(q.value(0).toInt()).arg(q.value(1).toLongLong())
                       .arg(q.value(2).toFloat()).arg(q.value(3).toFloat());
        return out;
    }
    // A reference to the card's own recipe, so edits made through it are what card->Save_Item
    // writes.
    ItemRecipeLogic& recipe() { return card->Recipe; }
};

TEST(ItemRecipeCost, QuantityTimesPriceAndVatHalfUpOnlyWithoutVatIncluded)
{
    // The cost is usage plus loss, times the price, plus VAT unless the price includes it. In the
    // first case 0.30 * 10 = 3 and 18 percent of that is 0.54, together 3.54. VAT is rounded to
    // two places while the net amount keeps four: 0.9999 gives 0.179982, rounded to 0.18, so
    // 1.1799.
    struct Case {
        const char* price;
        float ratio;
        bool included;
        float usage, loss;
        const char* cost;
    } cases[] = {
        {"10", 18, false, 0.25f, 0.05f, "3.54"},
        {"10", 18, true, 0.25f, 0.05f, "3"},
        {"12.5", 10, false, 0.1f, 0, "1.38"},   // VAT 0.125 rounds up to 0.13
        {"12.5", 10, true, 0.1f, 0, "1.25"},
        {"3", 18, false, 0.3333f, 0, "1.1799"}, // 0.9999 kept to four places, VAT 0.18
        {"10", 18, false, 0, 0, "0"},
    };
    for (const Case& c : cases) {
        ItemRecipeLogic::Line l;
        l.Price = Money::fromString(QString::fromLatin1(c.price));
        l.VAT_Ratio = c.ratio;
        l.VAT_Included = c.included;
        l.Usage = c.usage;
        l.Loss = c.loss;
        EXPECT_EQ(l.Cost(), Money::fromString(QString::fromLatin1(c.cost))) << c.price << " " << c.usage;
    }
    ItemRecipeLogic::Line l;
    l.Usage = 0.25f;
    l.Loss = 0.05f;
    // The logic object is needed here only for its locale: multipliers and costs are both shown
    // with six decimals and a comma.
    ItemRecipeLogic logic(QLocale(QLocale::Turkish, QLocale::Turkey));
    EXPECT_EQ(logic.Multiplier_Text(l.Quantity()), QStringLiteral("0,300000"));
    EXPECT_EQ(logic.Cost_Text(Money::fromString(QStringLiteral("3.54"))), QStringLiteral("3,540000"));
}

TEST_P(ItemRecipeTest, RawMaterialByFirstWordAndMultipliersKeptOnlyForTheSame)
{
    card->Load_Item(20);
    EXPECT_TRUE(recipe().Lines.empty());
    // A code that is not found returns false and must not leave an empty line behind.
    EXPECT_FALSE(recipe().Set_Raw_Material(db(), 0, QStringLiteral("YOK")));
    // The quotes have to be looked up as part of the typed text and must not change the condition
    // of the query.
    EXPECT_FALSE(recipe().Set_Raw_Material(db(), 0, QStringLiteral("un' OR '1'='1")));
    EXPECT_TRUE(recipe().Lines.empty());
    // Position 0 equals the number of lines, so this appends a line instead of replacing one.
    ASSERT_TRUE(recipe().Set_Raw_Material(db(), 0, QStringLiteral("UN Hammadde")));
    ASSERT_EQ(recipe().Lines.size(), 1u);
    EXPECT_EQ(recipe().Lines[0].Raw_Material, 11);
    EXPECT_EQ(recipe().Lines[0].Text(), QStringLiteral("UN Hammadde UN"));
    // Comma and dot are both read as the decimal sign; 0.25 + 0.05 at a price of 10 with 18
    // percent VAT gives the 3.54 below.
    recipe().Set_Usage(0, QStringLiteral("0,25"));
    recipe().Set_Loss(0, QStringLiteral("0.05"));
    EXPECT_EQ(recipe().Lines[0].Cost(), Money::fromString(QStringLiteral("3.54")));

    struct Step {
        const char* usageBefore; // typed into the usage cell first, when set
        const char* text;
        long material;
        float usage;
    } steps[] = {
        {nullptr, "UN", 11, 0.25f},  // the same raw material keeps its multipliers
        {nullptr, "SUT", 12, 0},     // another one starts afresh
        {"2", "SUT x", 12, 2},       // the same again, by its first word
        {nullptr, "YOK", 12, 2},     // no such code: nothing changes
    };
    for (const Step& s : steps) {
        if (s.usageBefore)
            recipe().Set_Usage(0, QString::fromLatin1(s.usageBefore));
        recipe().Set_Raw_Material(db(), 0, QString::fromLatin1(s.text));
        EXPECT_EQ(recipe().Lines[0].Raw_Material, s.material) << s.text;
        EXPECT_EQ(recipe().Lines[0].Usage, s.usage) << s.text;
        EXPECT_EQ(recipe().Lines.size(), 1u) << s.text;
    }
    // Text that is no number sets the usage to zero instead of keeping the 2 from before.
    recipe().Set_Usage(0, QStringLiteral("abc"));
    EXPECT_EQ(recipe().Lines[0].Usage, 0.0f);
    EXPECT_TRUE(recipe().Changed);
}

TEST_P(ItemRecipeTest, SaveNumbersLinesAfterADeleteAndDropsGoneMaterials)
{
    card->Load_Item(20);
    // The current line count is passed as the position, so each material goes into a new line.
    for (const char* code : {"UN", "SUT", "UNLU"})
        ASSERT_TRUE(recipe().Set_Raw_Material(db(), int(recipe().Lines.size()), QString::fromLatin1(code)));
    // SUT gets no usage on purpose: a line with both multipliers at zero must still be stored, as
    // 2:12:0:0.
    recipe().Set_Usage(0, QStringLiteral("1"));
    recipe().Set_Usage(2, QStringLiteral("3"));
    recipe().Set_Method(ItemRecipeLogic::Assembly);
    // The method is held by the recipe and by the card, and the test brings the two together
    // before saving.
    card->Prod_Method = recipe().ProductionMethod;
    card->Save_Item(20);
    EXPECT_EQ(stored(20), (QStringList{"1:11:1:0", "2:12:0:0", "3:13:3:0"}));
    EXPECT_FALSE(recipe().Changed);

    card->Load_Item(20);
    ASSERT_EQ(recipe().Lines.size(), 3u);
    EXPECT_EQ(recipe().ProductionMethod, ItemRecipeLogic::Assembly);
    // The index counts from zero, so this removes SUT. UNLU then moves from stored position 3 to
    // 2, leaving no gap.
    recipe().Delete_Line(1);
    card->Save_Item(20);
    EXPECT_EQ(stored(20), (QStringList{"1:11:1:0", "2:13:3:0"}));

    // The raw material's item is deleted: the line no longer shows and the next save drops it.
    db().execute(QStringLiteral("DELETE FROM ITEMS WHERE ITM_Sequence = 11"));
    card->Load_Item(20);
    ASSERT_EQ(recipe().Lines.size(), 1u);
    EXPECT_EQ(recipe().Lines[0].Raw_Material, 13);
    // No line has been edited since the load, so the recipe is marked by hand before the save that
    // should rewrite the lines.
    recipe().Mark_Changed();
    card->Save_Item(20);
    EXPECT_EQ(stored(20), (QStringList{"1:13:3:0"}));
    // 1 is the number of Assembly, which has survived the later loads and saves although it was
    // set only once.
    EXPECT_EQ(count(QStringLiteral("SELECT ITM_ProdMethod FROM ITEMS WHERE ITM_Sequence = 20")), 1);
}

TEST_P(ItemRecipeTest, CopiedLinesPasteIntoAnotherItemAndANewItemStartsEmpty)
{
    card->Load_Item(20);
    for (const char* code : {"UN", "SUT"})
        ASSERT_TRUE(recipe().Set_Raw_Material(db(), int(recipe().Lines.size()), QString::fromLatin1(code)));
    recipe().Set_Usage(1, QStringLiteral("0,5"));
    recipe().Set_Method(ItemRecipeLogic::Dismantling);
    card->Prod_Method = recipe().ProductionMethod;
    card->Save_Item(20);
    EXPECT_FALSE(recipe().Copy()); // nothing ticked
    // Ticks the second line, SUT with usage 0.5, so the copy must leave UN behind.
    recipe().Toggle(1);
    EXPECT_TRUE(recipe().Any_Ticked());
    ASSERT_TRUE(recipe().Copy());

    storeItem(21, QStringLiteral("SIMIT"), QStringLiteral("Simit"));
    // Loading another item clears the lines and the method, but the copied lines have to survive
    // it.
    card->Load_Item(21);
    EXPECT_TRUE(recipe().Lines.empty());
    EXPECT_EQ(recipe().ProductionMethod, ItemRecipeLogic::None);
    ASSERT_TRUE(recipe().Has_Copy());
    ASSERT_TRUE(recipe().Paste());
    ASSERT_EQ(recipe().Lines.size(), 1u);
    EXPECT_FALSE(recipe().Lines[0].Ticked);
    card->Save_Item(21);
    // The pasted line was second in its old recipe and is numbered 1 here, with its usage kept.
    EXPECT_EQ(stored(21), (QStringList{"1:12:0.5:0"}));

    // A new item shown after one with a recipe and a method starts with neither.
    card->Load_Item(20);
    // Item 20 has lines and a method again at this point, so New_Item really has something to
    // clear.
    ASSERT_EQ(recipe().Lines.size(), 2u);
    card->New_Item();
    EXPECT_TRUE(recipe().Lines.empty());
    EXPECT_EQ(recipe().ProductionMethod, ItemRecipeLogic::None);
    card->User_Code = QStringLiteral("YENI");
    card->Description = QStringLiteral("Yeni");
    const long fresh = card->Save_Item(card->Current_Sequence).Sequence;
    EXPECT_TRUE(stored(fresh).isEmpty());
    EXPECT_EQ(count(QStringLiteral("SELECT ITM_ProdMethod FROM ITEMS WHERE ITM_Sequence = ?"), {qlonglong(fresh)}), 0);
    // Saving the new item must not touch the recipe of the item shown before it.
    EXPECT_EQ(stored(20).size(), 2);
}

TEST_P(ItemRecipeTest, GridTakesATypedCodeAndMultipliersAndTheMethod)
{
    card->Load_Item(20);
    UCItemRecipe page(db(), recipe());
    page.Refresh();
    // The spies are created after Refresh, so signals from the first filling of the grid are not
    // counted.
    QSignalSpy edited(&page, &UCItemRecipe::RecipeEdited);
    QSignalSpy method(&page, &UCItemRecipe::ProductionMethodChange);
    ASSERT_EQ(page.grid()->rowCount(), 1); // the new row only
    EXPECT_TRUE(page.methodButton(0)->isChecked());
    // Setting the text sets off the cell's change handling. Delivering the events posted to the
    // page lets work it has put off finish before the checks. The cell is fetched anew on each
    // call, since a refill may replace the items.
    const auto type = [&page](int row, int column, const QString& text) {
        page.grid()->item(row, column)->setText(text);
        QCoreApplication::sendPostedEvents(&page);
    };
    // An unknown code is wiped from the cell and adds no row.
    type(0, UCItemRecipe::Col_Material, QStringLiteral("YOK"));
    EXPECT_EQ(page.grid()->rowCount(), 1);
    EXPECT_TRUE(page.grid()->item(0, UCItemRecipe::Col_Material)->text().isEmpty());
    type(0, UCItemRecipe::Col_Material, QStringLiteral("UN"));
    ASSERT_EQ(page.grid()->rowCount(), 2); // a fresh new row follows
    EXPECT_EQ(page.grid()->item(0, UCItemRecipe::Col_Material)->text(), QStringLiteral("UN Hammadde UN"));
    // The material has to come first, because the multipliers belong to the line it creates.
    type(0, UCItemRecipe::Col_Usage, QStringLiteral("0,25"));
    type(0, UCItemRecipe::Col_Loss, QStringLiteral("x"));
    EXPECT_EQ(page.grid()->item(0, UCItemRecipe::Col_Loss)->text(), QStringLiteral("0,000000"));
    EXPECT_EQ(page.grid()->item(0, UCItemRecipe::Col_Quantity)->text(), QStringLiteral("0,250000"));
    // 0.25 * 10 = 2.50, plus 18 percent VAT of 0.45, makes 2.95; the loss typed as x counts as
    // zero.
    EXPECT_EQ(page.grid()->item(0, UCItemRecipe::Col_Cost)->text(), QStringLiteral("2,950000"));
    // Material, usage and loss are three accepted edits; a lower bound is checked because further
    // signals do no harm here.
    EXPECT_GE(edited.count(), 3);
    // The button index is the method number, which the signal passes on. The click also switches
    // button 0 off, yet the change must be reported just once.
    page.methodButton(1)->click();
    ASSERT_EQ(method.count(), 1);
    EXPECT_EQ(method.at(0).at(0).toInt(), 1);
    EXPECT_EQ(recipe().ProductionMethod, ItemRecipeLogic::Assembly);
    EXPECT_TRUE(recipe().Changed);
}

ORDOLIN_ENGINE_TESTS(ItemRecipeTest);

} // namespace
