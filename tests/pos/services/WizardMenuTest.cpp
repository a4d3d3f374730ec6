// A database as the main program's first-run wizard leaves it, with no other set-up: the till's
// menu, its search and its empty-menu note, on both engines.
#include "FirstTimeSetupLogic.h"
#include "ItemSelectorLogic.h"
#include "ModuleItemTree.h"
#include "TestDatabase.h"

#include <QSqlQuery>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

using WizardMenuTest = NewDatabaseTest;

TEST_P(WizardMenuTest, TheTillSellsTheWizardsItemsAtOnce)
{
    const struct {
        int style;
        QStringList names;
        const char* searched;
        int found;
    } cases[] = {
        {1, {QStringLiteral("ÇORBA"), QStringLiteral("PİDE"), QStringLiteral("LAHMACUN")}, "pide", 2},
        {0,
         {QStringLiteral("A MARKA DAMACANA SU"), QStringLiteral("B MARKA DAMACANA SU"), QStringLiteral("C MARKA DAMACANA SU")},
         "c marka",
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        db().execute(QStringLiteral("DELETE FROM ITEMS"));
        db().execute(QStringLiteral("DELETE FROM CATEGORIES WHERE CAT_Code <> '.001'"));
        FirstTimeSetupLogic(db()).Finish(c.style);

        const ModuleItemTree::Item_Tree tree = ModuleItemTree::Load_Item_Tree(db(), ModuleItemTree::Load_Settings{});
        ASSERT_TRUE(tree.Item_Tree_Loaded);
        ASSERT_EQ(tree.Categories.size(), 1u);
        EXPECT_EQ(tree.Categories[0].Description, FirstTimeSetupLogic::Sales_Department_Name());
        QStringList names;
        for (const ModuleItemTree::Tree_Item& item : tree.Categories[0].Items)
            names << item.Description;
        EXPECT_EQ(names, c.names);
        EXPECT_TRUE(tree.Has_Default_Items); // the first sample goes on every new order

        // The order window's search finds them too.
        const ItemSelectorLogic::Statement search = ItemSelectorLogic::Search_Statement(QString::fromUtf8(c.searched));
        QSqlQuery q = db().query(search.Sql, search.Binds);
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), c.found);
    }
}

// A menu without a department for the till is not silent: the strip's note says where the
// main program marks one.
TEST_P(WizardMenuTest, AnEmptyMenuSaysWhereToMarkADepartment)
{
    db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Category_Code, "
                                "ITM_IsPassive, ITM_Type) VALUES (1, '01', 'Çay', '.001', 0, 0)"));
    const ModuleItemTree::Item_Tree tree = ModuleItemTree::Load_Item_Tree(db(), ModuleItemTree::Load_Settings{});
    EXPECT_TRUE(tree.Categories.empty());
    const QString text = ModuleItemTree::Empty_Menu_Text();
    for (const char* part : {"Tanımlar ve Ayarlar", "Ürün/Hizmet Departmanları", "Satış konsollarında yeralır"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part;
}

} // namespace

ORDOLIN_ENGINE_TESTS(WizardMenuTest);
