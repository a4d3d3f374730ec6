/*
 * Checks how trees are built from cached code rows and how the selector widget shows a code and
 * gives back the one picked. The fixture inserts regions and loads the caches; trees and selectors
 * read those caches and not the database, so a row added later appears only after the cache is
 * loaded again. User choices are imitated by emitting the tree widget's click signal.
 */
#include "ModuleDBTreeSelector.h"
#include "TestDatabase.h"
#include "UCDBTreeSelector.h"

#include <QSignalSpy>
#include <QTreeWidget>

using namespace ModuleDBTreeSelector;

namespace {

class TreeSelectorTest : public NewDatabaseTest
{
protected:
    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be tested here
        // before the database is used.
        if (IsSkipped())
            return;
        // Beside the seeded root region: two levels below it, a row whose owner is gone and
        // a row that names an owner of the wrong level.
        region(".001.001", 2, ".001", "Merkez");
        region(".001.001.001", 3, ".001.001", "Çarşı");
        region(".001.002", 2, ".001", "Sahil");
        region(".009.001", 2, ".009", "Kayıp");
        region(".001.003", 3, ".001", "Yanlış düzey");
        // Comes after the inserts, since the caches hold only what was in the table when they were
        // loaded.
        Load_Code_Trees(caches, &db());
    }
    void region(const char* code, int level, const char* owner, const char* description)
    {
        db().execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Level, RGN_Owner_Code, RGN_Description) VALUES (?, ?, ?, ?)"),
                     {QString::fromUtf8(code), level, QString::fromUtf8(owner), QString::fromUtf8(description)});
    }
    // The tree as indented lines of text.
    static QStringList outline(const Code_Tree& tree, int node = 0, int depth = 0)
    {
        // Node 0 is the root, and children are indexes into nodes(). Each node is written before
        // its children, two spaces deeper per level, so the list shows both order and nesting.
        QStringList out{QString(depth * 2, QLatin1Char(' ')) + tree.nodes()[size_t(node)].text};
        for (int child : tree.nodes()[size_t(node)].children)
            out += outline(tree, child, depth + 1);
        return out;
    }
    // Selectors keep using this through the pointer they are given. As a fixture member it
    // outlives the selectors local to a test.
    Code_Tree_Caches caches;
};

TEST_P(TreeSelectorTest, BuildsTheTreesFromTheCaches)
{
    // The seeded row plus the five inserted ones: the cache keeps the two misfit rows, and it is
    // the tree that leaves them out.
    ASSERT_EQ(caches.Region_Tree_Cache.size(), 6u);
    EXPECT_EQ(caches.Region_Tree_Cache.front().code, QStringLiteral(".001"));
    const Code_Tree regions(caches.Region_Tree_Cache, Root_Text(QStringLiteral("REGIONS")));
    // The first line is the synthetic root and the second the seeded region .001, which has the
    // same text.
    EXPECT_EQ(outline(regions), (QStringList{QStringLiteral("Tüm Bölgeler"), QStringLiteral("  Tüm Bölgeler"),
                                             QStringLiteral("    Merkez"), QStringLiteral("      Çarşı"),
                                             QStringLiteral("    Sahil")}));
    const int carsi = regions.find(QStringLiteral(".001.001.001"));
    // The path starts at region .001 and skips the synthetic root, or the first name would appear
    // twice. The flat text puts three spaces after each name, the last included.
    EXPECT_EQ(regions.Path_Caption(carsi), QStringLiteral("Tüm Bölgeler  /  Merkez  /  Çarşı"));
    EXPECT_EQ(regions.Flat_Text(carsi), QStringLiteral("Tüm Bölgeler   Merkez   Çarşı   "));
    // A row left out of the tree is not found, while an empty code means the root, node 0.
    EXPECT_EQ(regions.find(QStringLiteral(".009.001")), -1);
    EXPECT_EQ(regions.find(QString()), 0);
    EXPECT_EQ(regions.Path_Caption(0), QStringLiteral("Tüm Bölgeler"));

    const Code_Tree categories(caches.Category_Tree_Cache, Root_Text(QStringLiteral("CATEGORIES")));
    EXPECT_EQ(outline(categories),
              (QStringList{QStringLiteral("Ürün ve Hizmet Departmanları"), QStringLiteral("  Tüm Ürün ve Hizmetler")}));
}

TEST_P(TreeSelectorTest, TheSelectorShowsAndGivesBackTheChosenCode)
{
    UCDBTreeSelector selector(&caches);
    selector.resize(300, 23);
    // The value is set before the source on purpose: the caption must still resolve once the
    // source arrives.
    selector.setValue(QStringLiteral(".001.002"));
    selector.setSource(QStringLiteral("REGIONS"));
    EXPECT_EQ(selector.caption(), QStringLiteral("Tüm Bölgeler  /  Sahil"));
    EXPECT_EQ(selector.tree()->topLevelItem(0)->text(0), QStringLiteral("Tüm Bölgeler"));

    QSignalSpy picked(&selector, &UCDBTreeSelector::ItemSelected);
    // value(0) yields a null pointer when nothing matches, so the assertion below can report it.
    QTreeWidgetItem* carsi = selector.tree()->findItems(QStringLiteral("Çarşı"), Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_NE(carsi, nullptr);
    emit selector.tree()->itemClicked(carsi, 0);
    EXPECT_EQ(picked.count(), 1);
    EXPECT_EQ(selector.Value(), QStringLiteral(".001.001.001"));
    EXPECT_EQ(selector.caption(), QStringLiteral("Tüm Bölgeler  /  Merkez  /  Çarşı"));
    EXPECT_EQ(selector.FlatText(), QStringLiteral("Tüm Bölgeler   Merkez   Çarşı   "));

    // The synthetic root is not a choice unless allowed.
    emit selector.tree()->itemClicked(selector.tree()->topLevelItem(0), 0);
    EXPECT_EQ(picked.count(), 1);
    EXPECT_EQ(selector.Value(), QStringLiteral(".001.001.001"));
    selector.setRootSelectable(true);
    emit selector.tree()->itemClicked(selector.tree()->topLevelItem(0), 0);
    EXPECT_EQ(picked.count(), 2);
    // Picking the root gives an empty code.
    EXPECT_EQ(selector.Value(), QString());

    // A code that no longer exists shows nothing, never the node shown before.
    selector.setValue(QStringLiteral(".001.001"));
    selector.setValue(QStringLiteral(".001.777"));
    EXPECT_EQ(selector.caption(), QString());
    EXPECT_EQ(selector.FlatText(), QString());
    // The unknown code stays as the value although nothing is shown for it.
    EXPECT_EQ(selector.Value(), QStringLiteral(".001.777"));
    // Written empty, the root; rebuilt with an empty value, nothing.
    selector.setValue(QString());
    EXPECT_EQ(selector.caption(), QStringLiteral("Tüm Bölgeler"));
    selector.Load_twGroups();
    EXPECT_EQ(selector.caption(), QString());
}

TEST_P(TreeSelectorTest, AReloadedCacheBringsANewRegionIn)
{
    UCDBTreeSelector selector(&caches);
    selector.setSource(QStringLiteral("REGIONS"));
    region(".001.004", 2, ".001", "Yeni");
    // The row is in the database but not in the cache, so the caption stays empty. The value is
    // kept, and rebuilding after the reload resolves it without setting it again.
    selector.setValue(QStringLiteral(".001.004"));
    EXPECT_EQ(selector.caption(), QString());
    Load_Code_Tree(caches, &db(), Regions);
    selector.Load_twGroups();
    EXPECT_EQ(selector.caption(), QStringLiteral("Tüm Bölgeler  /  Yeni"));
}

TEST_P(TreeSelectorTest, ASelectorBuiltBeforeTheCachesWereLoadedAgainShowsTheNewNodes)
{
    // Two selectors, because setting a value and opening the drop-down must each notice the
    // reloaded cache. With only one, the first step could refresh the tree for the second.
    // Load_twGroups is not called here.
    UCDBTreeSelector chosen(&caches);
    chosen.setSource(QStringLiteral("REGIONS"));
    UCDBTreeSelector opened(&caches);
    opened.setSource(QStringLiteral("REGIONS"));
    region(".001.004", 2, ".001", "Yeni");
    Load_Code_Tree(caches, &db(), Regions);

    // A card showing a customer of the new region, and a drop-down opened for a choice.
    chosen.setValue(QStringLiteral(".001.004"));
    EXPECT_EQ(chosen.caption(), QStringLiteral("Tüm Bölgeler  /  Yeni"));
    opened.toggle();
    EXPECT_TRUE(opened.isOpened());
    EXPECT_EQ(opened.tree()->findItems(QStringLiteral("Yeni"), Qt::MatchExactly | Qt::MatchRecursive).size(), 1);
    opened.toggle();
}

ORDOLIN_ENGINE_TESTS(TreeSelectorTest);

} // namespace
