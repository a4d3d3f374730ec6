/*
 * Drives the item card as a user would, by typing, clicking and answering message boxes, and then
 * checks the result in the database. Each test loads the category trees into shared caches, builds
 * and shows a card over them, and works it up to a save. Covered are a new item with its category,
 * a refused save, and a recipe entered on its own tab. The signals and the state of the Save
 * button are checked along the way.
 */
#include "ItemsFixture.h"
#include "UCDBTreeSelector.h"
#include "UCItemEdit.h"
#include "UCItemRecipe.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QToolButton>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest/QTest>

#include "TypeText.h"

namespace {

class UCItemEditTest : public ItemsFixture
{
protected:
    static void type(QWidget* widget, const QString& text) { Type_Text(widget, text); }
    // A card over the categories stored now, built and shown as the item browser shows it.
    std::unique_ptr<UCItemEdit> shownCard()
    {
        // Has to run before the card is made, and after a test has inserted its own categories,
        // because the trees are read from the database at this moment.
        ModuleDBTreeSelector::Load_Code_Trees(caches, &db());
        // The units come as number and name with a bar between them, and a tab between the
        // entries.
        auto card = std::make_unique<UCItemEdit>(db(), environment(), &caches, QStringLiteral("01|Adet\t02|Porsiyon"), false);
        card->BuildControls();
        card->resize(900, 700);
        card->show();
        return card;
    }

    // The card is given the address of these caches. They belong to the fixture and the cards are
    // locals of the test bodies, so the caches outlive them.
    ModuleDBTreeSelector::Code_Tree_Caches caches;
};

TEST_P(UCItemEditTest, NewItemTypedAndSavedShowsItsCategory)
{
    db().execute(QStringLiteral("INSERT INTO CATEGORIES (CAT_Code, CAT_Level, CAT_Owner_Code, CAT_User_Code, CAT_Description) "
                                "VALUES ('.001.002', 2, '.001', '', 'İçecekler')"));
    const std::unique_ptr<UCItemEdit> shown = shownCard();
    UCItemEdit& card = *shown;
    // Qt gives keyboard focus only within the active window, so without this the setFocus calls
    // below might have no effect.
    QApplication::setActiveWindow(&card);
    QSignalSpy saved(&card, &UCItemEdit::LastRecordChanged);
    QSignalSpy added(&card, &UCItemEdit::NewRecordAdded);
    QSignalSpy records(&card, &UCItemEdit::RecordsChanged);

    QTest::mouseClick(card.button(UCItemEdit::Btn_New), Qt::LeftButton);
    // Pressing New raises RecordsChanged once, and the blank card has nothing to save until
    // something is typed.
    EXPECT_EQ(records.count(), 1);
    EXPECT_EQ(card.currentPage(), 0);
    EXPECT_FALSE(card.button(UCItemEdit::Btn_Save)->isEnabled());
    card.codeBox()->setFocus();
    type(card.codeBox(), QStringLiteral("CAY.1"));
    card.descriptionBox()->setFocus();
    // The apostrophe and the Turkish letters must come back from the database unchanged, which
    // checks both the binding of values and their encoding.
    type(card.descriptionBox(), QStringLiteral("Çay'lı İçecek"));
    // The node lies below the root, hence the recursive search. With no match value(0) gives a
    // null pointer, which the assertion catches before it is used.
    QTreeWidgetItem* drinks = card.categorySelector()->tree()->findItems(QStringLiteral("İçecekler"),
                                                                        Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_NE(drinks, nullptr);
    // Raises the tree's signal directly, so the test does not depend on the node being expanded or
    // scrolled into view.
    emit card.categorySelector()->tree()->itemClicked(drinks, 0);
    ASSERT_TRUE(card.button(UCItemEdit::Btn_Save)->isEnabled());

    QTest::mouseClick(card.button(UCItemEdit::Btn_Save), Qt::LeftButton);
    ASSERT_EQ(saved.count(), 1);
    ASSERT_EQ(added.count(), 1);
    // LastRecordChanged carries the key of the stored item, the only way the test learns which row
    // to read back.
    const long s = saved.at(0).at(0).value<long>();
    EXPECT_FALSE(card.button(UCItemEdit::Btn_Save)->isEnabled());
    QSqlQuery q = db().query(QStringLiteral("SELECT ITM_User_Code, ITM_Description, ITM_Category_Code, ITM_Unit "
                                            "FROM ITEMS WHERE ITM_Sequence = ?"),
                             {qlonglong(s)});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("CAY.1"));
    EXPECT_EQ(q.value(1).toString(), QStringLiteral("Çay'lı İçecek"));
    EXPECT_EQ(q.value(2).toString(), QStringLiteral(".001.002"));
    // No unit was picked on the card; the stored 1 is the number of the first entry, "01|Adet".
    EXPECT_EQ(q.value(3).toInt(), 1);
    EXPECT_TRUE(card.categorySelector()->caption().endsWith(QStringLiteral("İçecekler")));

    // Shown again by another card.
    UCItemEdit other(db(), environment(), &caches, QStringLiteral("01|Adet"), false);
    // This card has never seen the item, so what it shows can only come from the database and the
    // category caches.
    other.BuildControls();
    other.Load_Item(s);
    EXPECT_EQ(other.codeBox()->text(), QStringLiteral("CAY.1"));
    EXPECT_EQ(other.categorySelector()->Value(), QStringLiteral(".001.002"));
    EXPECT_TRUE(other.categorySelector()->caption().endsWith(QStringLiteral("İçecekler")));
    EXPECT_TRUE(other.button(UCItemEdit::Btn_Delete)->isEnabled());
}

// Goes through three incomplete cards on one and the same widget. New is pressed only once, which
// works because a refused save leaves the card in the state it was in.
TEST_P(UCItemEditTest, SaveWithoutCodeOrDescriptionIsRefusedWithAMessage)
{
    const std::unique_ptr<UCItemEdit> shown = shownCard();
    UCItemEdit& card = *shown;
    QTest::mouseClick(card.button(UCItemEdit::Btn_New), Qt::LeftButton);
    struct Case {
        const char* code;
        const char* description;
        const char* told;
    } cases[] = {{"K1", "", "Ürün Tanımı boş bırakılamaz."},
                 {"", "Kek", "Ürün Kodu boş bırakılamaz."},
                 {"  ", "  ", "Ürün Kodu boş bırakılamaz.\r\nÜrün Tanımı boş bırakılamaz."}};
    for (const Case& c : cases) {
        card.codeBox()->setText(QString::fromUtf8(c.code));
        card.descriptionBox()->setText(QString::fromUtf8(c.description));
        // A text set by the program does not count as an edit by the user, so one blank is typed
        // to have Save enabled. It also means that the empty description of the first case is
        // really a single blank, and is still refused.
        Type_Text(card.descriptionBox(), QStringLiteral(" "));
        ASSERT_TRUE(card.button(UCItemEdit::Btn_Save)->isEnabled()) << c.told;
        QString told;
        // The answer has to be prepared before the click: the box is modal and would hold up
        // mouseClick until someone closed it.
        Answer_Next_Box(QMessageBox::Ok, &told);
        QTest::mouseClick(card.button(UCItemEdit::Btn_Save), Qt::LeftButton);
        EXPECT_EQ(told, QString::fromUtf8(c.told) + QStringLiteral("\r\nKayıt saklanmadı.")) << c.told;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ITEMS")), 0) << c.told;
        // The card keeps what was typed, still to be saved.
        EXPECT_TRUE(card.button(UCItemEdit::Btn_Save)->isEnabled()) << c.told;
        EXPECT_EQ(card.currentPage(), 0) << c.told;
    }
}

// The recipe tab stands between the options and the promotions and is offered with them; a
// method and a line chosen there are saved with the item.
TEST_P(UCItemEditTest, RecipeTabIsOfferedAndItsRecipeIsSavedWithTheItem)
{
    // Item 11 is to be the raw material and item 40 the product that gets the recipe.
    db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Category_Code, "
                                "ITM_Price_Rank_1, ITM_VAT_Ratio, ITM_VAT_Included) VALUES "
                                "(11, 'UN', 'Un', '.001', 10, 18, 0), (40, 'P01', 'Poğaça', '.001', 12, 8, 1)"));
    const std::unique_ptr<UCItemEdit> shown = shownCard();
    UCItemEdit& card = *shown;
    card.Load_Item(40);
    QList<QToolButton*> tabs;
    // Only direct children are searched, which leaves out tool buttons inside the pages, and those
    // without a text are no tabs. The children come in the order they were added, so the
    // comparison below also checks the order of the tabs.
    for (QToolButton* b : card.findChildren<QToolButton*>(Qt::FindDirectChildrenOnly))
        if (!b->text().isEmpty())
            tabs << b;
    QStringList enabled;
    for (QToolButton* b : tabs)
        if (b->isEnabled())
            enabled << b->text();
    EXPECT_EQ(enabled, (QStringList{"Ürün Kaydı", "Gelişmiş", "Ürün Özellikleri", "Üretim Reçetesi", "Zamanlı Promosyonlar",
                                    "Raporlar"}));
    QToolButton* recipeTab = nullptr;
    for (QToolButton* b : tabs)
        if (b->text() == QStringLiteral("Üretim Reçetesi"))
            recipeTab = b;
    ASSERT_NE(recipeTab, nullptr);
    QTest::mouseClick(recipeTab, Qt::LeftButton);
    // The recipe is the fourth tab, and pages count from 0.
    EXPECT_EQ(card.currentPage(), 3);
    ASSERT_TRUE(card.recipe()->isVisible());

    QRadioButton* assembly = card.recipe()->methodButton(1);
    ASSERT_TRUE(assembly->isEnabled());
    QTest::mouseClick(assembly, Qt::LeftButton);
    // Setting the text of a cell raises the table's change signal, just as an edit by hand does,
    // and the card reacts to that.
    card.recipe()->grid()->item(0, UCItemRecipe::Col_Material)->setText(QStringLiteral("UN"));
    QApplication::sendPostedEvents(); // the grid is drawn again after the cell's signal
    // Once the material is known a further row stands below the filled one.
    ASSERT_EQ(card.recipe()->grid()->rowCount(), 2);
    // The cell is fetched from the grid again and not kept from before, since drawing the grid
    // anew can replace its items.
    card.recipe()->grid()->item(0, UCItemRecipe::Col_Usage)->setText(QStringLiteral("0,2"));
    QApplication::sendPostedEvents();
    ASSERT_TRUE(card.button(UCItemEdit::Btn_Save)->isEnabled());
    QTest::mouseClick(card.button(UCItemEdit::Btn_Save), Qt::LeftButton);
    // The helper reads a single number, here the stored method and not a count of rows.
    EXPECT_EQ(count(QStringLiteral("SELECT ITM_ProdMethod FROM ITEMS WHERE ITM_Sequence = 40")), 1);
    QSqlQuery q = db().query(QStringLiteral("SELECT IRC_Sub_Sequence, IRC_Raw_Material, IRC_Usage_Multiplier FROM IRECIPES "
                                            "WHERE IRC_Item_Sequence = 40"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    // The code "UN" typed into the cell is stored as the key of that item, 11.
    EXPECT_EQ(q.value(1).toInt(), 11);
    // 0.2 has no exact binary form, so the comparison allows for the rounding of a float.
    EXPECT_FLOAT_EQ(q.value(2).toFloat(), 0.2f);
    // There is no second line: the blank row at the foot of the grid is not saved.
    EXPECT_FALSE(q.next());
}

ORDOLIN_ENGINE_TESTS(UCItemEditTest);

} // namespace
