#include "ItemPickerFixture.h"
#include "ItemPickerLogic.h"
#include "Money.h"

#include <QLocale>
#include <algorithm>
#include <memory>

namespace {

using Outcome = ItemPickerLogic::Outcome;

// Masks have 32 characters, so expected values are written as their leading ticks plus the
// remaining zeros, such as "101" + zeros(29).
QString zeros(int n)
{
    return QString(n, u'0');
}

// The tree as indented lines "text [tag]", bold nodes marked with "*".
QStringList outline(const std::vector<ItemPickerLogic::Node>& nodes, int node = 0, int depth = 0)
{
    // Starts at one node and calls itself for the children, so the lines come out in display order
    // whatever the order in the vector. Yemekler at depth 1 gets two blanks and its items at depth
    // 2 get four.
    const ItemPickerLogic::Node& n = nodes[size_t(node)];
    QStringList out{QString(depth * 2, u' ') + (n.bold ? QStringLiteral("*") : QString()) + n.text + QStringLiteral(" [")
                    + n.tag + u']'};
    for (int child : n.children)
        out += outline(nodes, child, depth + 1);
    return out;
}

QStringList tags(const std::vector<ItemPickerLogic::Node>& nodes)
{
    QStringList out;
    // Starts at 1 because index 0 is the root, whose tag is empty. The order is that of the
    // vector, not of a walk through the children.
    for (size_t i = 1; i < nodes.size(); ++i)
        out << nodes[i].tag;
    return out;
}

class ItemPickerTest : public ItemPickerFixture
{
protected:
    void SetUp() override
    {
        ItemPickerFixture::SetUp();
        // A skip in the base class only leaves the base SetUp, so it has to be asked for again
        // here; otherwise a picker would be created for an engine that is not being tested.
        if (IsSkipped())
            return;
        // The locale is fixed because it shapes the prices in the node texts: 1234.50 has to read
        // 1.234,50 on any machine.
        picker = std::make_unique<ItemPickerLogic>(&db(), QLocale(QLocale::Turkish, QLocale::Turkey));
        picker->setOpenItemProperties(true);
    }
    // Looks in the category tree only, not in the search results, and returns the first match or
    // -1. A found item is above 0, as 0 is the root; an index of -1 must not be used on the
    // vector.
    int nodeOf(const QString& tag) const
    {
        const auto& nodes = picker->categoryTree();
        for (size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i].tag == tag)
                return int(i);
        return -1;
    }
    std::unique_ptr<ItemPickerLogic> picker;
};

TEST_P(ItemPickerTest, TheTreeHoldsTheActiveConsoleCategoriesWithTheirItemsFirst)
{
    picker->Build_Category_Tree();
    // Bold marks nodes that have children, which is why the empty Boş is plain. Missing on purpose
    // are the passive item Z9, the passive category with all below it, the level 2 category
    // without owner, the category that is no console element and the one under the hidden root.
    EXPECT_EQ(outline(picker->categoryTree()),
              (QStringList{
                  QStringLiteral("*Kategorik Liste []"),
                  QStringLiteral("  *YMK.Yemekler [C.002]"),
                  QStringLiteral("    K1.Kebap   - (1.234,50) [IK1]"),
                  QStringLiteral("    P1.Pide   - (12,50) (P) [PP1]"),
                  QStringLiteral("    *Tatlılar [C.002.001]"),
                  QStringLiteral("      T1.Künefe   - (45,00) (P) [PT1]"),
                  QStringLiteral("  Boş [C.003]"),
              }));
    const auto& nodes = picker->categoryTree();
    EXPECT_EQ(nodes[size_t(nodeOf(QStringLiteral("IK1")))].picture, ItemPickerLogic::kItemPicture);
    EXPECT_EQ(nodes[size_t(nodeOf(QStringLiteral("C.003")))].picture, ItemPickerLogic::kFolderPicture);
}

TEST_P(ItemPickerTest, WithoutOpeningOptionsEveryItemIsTakenPlainly)
{
    picker->setOpenItemProperties(false);
    picker->Build_Category_Tree();
    EXPECT_EQ(tags(picker->categoryTree()), (QStringList{QStringLiteral("C.002"), QStringLiteral("IK1"), QStringLiteral("IP1"),
                                                         QStringLiteral("C.002.001"), QStringLiteral("IT1"),
                                                         QStringLiteral("C.003")}));
    EXPECT_FALSE(picker->categoryTree()[size_t(nodeOf(QStringLiteral("IP1")))].text.contains(QStringLiteral("(P)")));
    const Outcome o = picker->Choose(QStringLiteral("IP1"));
    EXPECT_EQ(o.action, Outcome::Selected);
    EXPECT_EQ(o.item, QStringLiteral("IP1"));
    EXPECT_EQ(o.mask, zeros(32));
    // The switch takes effect at the next build.
    picker->setOpenItemProperties(true);
    // Changing the switch leaves the built nodes alone: the item is still IP1, so the tag PP1 is
    // not found until the next build.
    EXPECT_EQ(nodeOf(QStringLiteral("PP1")), -1);
    picker->Build_Category_Tree();
    EXPECT_GT(nodeOf(QStringLiteral("PP1")), 0);
}

TEST_P(ItemPickerTest, TheTreeIsReadAgainOnlyWhenBuilt)
{
    picker->Build_Category_Tree();
    // Written straight to the database, behind the picker's back, so only a new build can bring it
    // into the tree.
    item(20, ".003", "B1", "Börek", 3);
    EXPECT_EQ(nodeOf(QStringLiteral("IB1")), -1);
    picker->Build_Category_Tree();
    EXPECT_GT(nodeOf(QStringLiteral("IB1")), 0);
    // The category was plain while empty; its first item makes it bold.
    EXPECT_TRUE(picker->categoryTree()[size_t(nodeOf(QStringLiteral("C.003")))].bold);
}

// What a typed text finds, by item user code, in the order of the search tree.
struct SearchCase {
    const char* typed;
    QStringList found;
};

TEST_P(ItemPickerTest, SearchesDescriptionsWithTurkishCaseAndLiteralWildcards)
{
    // % and _ are wildcards in SQL LIKE but must match only themselves: "e%5" finds "Yüzde%50",
    // while "e_5" finds nothing although a wildcard _ would match that %. The apostrophe in "i'n"
    // must not end the SQL text. Case follows Turkish, so SICAK matches sıcak and PİDE matches
    // pide.
    const SearchCase cases[] = {
        {"pide", {QStringLiteral("P1")}}, // the passive "Eski Pide" is left out
        {"  PİDE  ", {QStringLiteral("P1")}},
        {"künefe", {QStringLiteral("T1")}},
        {"ayran", {QStringLiteral("N1")}}, // any category, console element or not
        {"sıcak", {QStringLiteral("S1")}},
        {"SICAK", {QStringLiteral("S1")}},
        {"sicak", {}}, // i is not ı
        {"K1", {}},    // user codes are not searched
        {"%", {QStringLiteral("Y1")}},
        {"_", {QStringLiteral("Y1")}},
        {"e%5", {QStringLiteral("Y1")}},
        {"e_5", {}},
        {"ü_a", {QStringLiteral("Y1")}},
        {"üxa", {}},
        {"i'n", {QStringLiteral("A1")}},
        {"\\", {}},
        {"gizli", {QStringLiteral("X1"), QStringLiteral("X2")}}, // hidden from the tree, not from the search
    };
    for (const SearchCase& c : cases) {
        const auto& nodes = picker->Search(QString::fromUtf8(c.typed));
        QStringList found;
        for (size_t i = 1; i < nodes.size(); ++i) {
            // Results form a flat list directly under the root, without category nodes in between.
            EXPECT_EQ(nodes[i].parent, 0);
            // Drops the kind letter, so PP1 and IN1 are compared as P1 and N1.
            found << nodes[i].tag.mid(1);
        }
        EXPECT_EQ(found, c.found) << c.typed;
        EXPECT_EQ(nodes[0].text, QStringLiteral("Arama Sonuçları"));
    }
}

TEST_P(ItemPickerTest, SearchResultsAreBuiltLikeTreeNodes)
{
    const auto& nodes = picker->Search(QStringLiteral("i"));
    ASSERT_GE(nodes.size(), 2u);
    // The letter i occurs in several descriptions, so the node is looked up by its tag and not by
    // a position.
    const auto pide = std::find_if(nodes.begin(), nodes.end(), [](const auto& n) { return n.tag == QStringLiteral("PP1"); });
    // Ends the test when nothing was found, since the end iterator must not be read below.
    ASSERT_NE(pide, nodes.end());
    EXPECT_EQ(pide->text, QStringLiteral("P1.Pide   - (12,50) (P)"));
    EXPECT_EQ(pide->kind, ItemPickerLogic::Kind::Item);
    picker->Clear_Search();
    // Clearing keeps the root, so the result tree is never without its first node.
    EXPECT_EQ(picker->searchTree().size(), 1u);
}

TEST_P(ItemPickerTest, AnOptionsItemListsItsOptionsAndTheTicksMakeTheMask)
{
    picker->Build_Category_Tree();
    // Sets the row that the picker hands back with each selection; the outcomes below report row 4
    // without being given it again.
    picker->Set_Item_List(4, QStringLiteral("K1"), QString());
    EXPECT_EQ(picker->Choose(QStringLiteral("PT1")).action, Outcome::Options_Opened);
    ASSERT_EQ(picker->options().size(), 3u);
    // The fixture stores sub-sequences 3, 1 and 2 in that order, so this list shows that options
    // are sorted by sub-sequence.
    EXPECT_EQ(picker->options()[0].description, QStringLiteral("Sade"));
    EXPECT_EQ(picker->options()[1].description, QStringLiteral("Cevizli"));
    EXPECT_EQ(picker->options()[2].description, QStringLiteral("Dondurmalı"));
    EXPECT_EQ(picker->options()[2].subSequence, 3);
    EXPECT_TRUE(picker->optionsOpen());

    // Each tick belongs to the option at the same position: Sade and Dondurmalı are ticked, which
    // gives 1, 0, 1 and then 29 zeros.
    const Outcome o = picker->Confirm_Options({true, false, true});
    EXPECT_EQ(o.action, Outcome::Selected);
    EXPECT_EQ(o.row, 4);
    EXPECT_EQ(o.item, QStringLiteral("IT1"));
    EXPECT_EQ(o.mask, QStringLiteral("101") + zeros(29));
    EXPECT_TRUE(picker->optionsOpen()); // the list stays open
    EXPECT_EQ(picker->lastMask(), o.mask);

    // A plain item closes the list again.
    const Outcome plain = picker->Choose(QStringLiteral("IK1"));
    EXPECT_EQ(plain.mask, zeros(32));
    EXPECT_EQ(plain.row, 4);
    EXPECT_FALSE(picker->optionsOpen());
    // A category tag, and the root's empty tag below, are no items, so choosing them selects
    // nothing.
    EXPECT_EQ(picker->Choose(QStringLiteral("C.002")).action, Outcome::Nothing);
    EXPECT_EQ(picker->Choose(QString()).action, Outcome::Nothing);
}

TEST_P(ItemPickerTest, AnItemWithFortyOptionsGivesAMaskOfItsFirstThirtyTwo)
{
    // The fixture already gives this item options 1 and 2, so adding 3 to 40 makes forty.
    for (int k = 3; k <= 40; ++k)
        option(1, k, QStringLiteral("Seçenek %1").arg(k));
    // No tree has been built here; the tag alone is enough to find the item and open its options.
    picker->Choose(QStringLiteral("PP1"));
    ASSERT_EQ(picker->options().size(), 40u);
    std::vector<bool> ticks(40, false);
    // Index 31 is the last place in the mask and 32 the first beyond it. Of the three ticks only
    // this one survives, as the final character; the others are dropped without making the mask
    // longer.
    ticks[31] = true;
    ticks[32] = true;
    ticks[39] = true;
    EXPECT_EQ(picker->Confirm_Options(ticks).mask, zeros(31) + u'1');
}

TEST(ItemPickerMask, TicksBecomeThirtyTwoCharacters)
{
    EXPECT_EQ(ItemPickerLogic::Make_Option_Mask({}), zeros(32));
    EXPECT_EQ(ItemPickerLogic::Make_Option_Mask({true}), QStringLiteral("1") + zeros(31));
    // One tick too many: the 33rd is cut off and the length stays 32.
    EXPECT_EQ(ItemPickerLogic::Make_Option_Mask(std::vector<bool>(33, true)), QString(32, u'1'));
    // A mask shorter than the number of options counts as unticked for the rest, so four
    // characters still give five ticks.
    EXPECT_EQ(ItemPickerLogic::Mask_Ticks(QStringLiteral("1012"), 5), (std::vector<bool>{true, false, true, false, false}));
    EXPECT_EQ(ItemPickerLogic::Mask_Ticks(QString(), 2), (std::vector<bool>{false, false}));
}

TEST_P(ItemPickerTest, SetItemListSelectsTheItemAndTicksItsOptions)
{
    picker->Build_Category_Tree();
    // The reverse way: a stored code and mask are turned back into the node to select and the
    // options to tick. "011" leaves the first option free and ticks the other two.
    ItemPickerLogic::Placement p = picker->Set_Item_List(3, QStringLiteral("T1"), QStringLiteral("011"));
    EXPECT_EQ(p.nodes, std::vector<int>{nodeOf(QStringLiteral("PT1"))});
    EXPECT_TRUE(p.showOptions);
    EXPECT_EQ(p.ticks, (std::vector<bool>{false, true, true}));
    EXPECT_EQ(picker->openCode(), QStringLiteral("T1"));
    EXPECT_EQ(picker->row(), 3);
    // Confirming the ticks unchanged must return the same choice, now filled up to the full 32
    // characters.
    EXPECT_EQ(picker->Confirm_Options(p.ticks).mask, QStringLiteral("011") + zeros(29));

    p = picker->Set_Item_List(5, QStringLiteral("K1"), zeros(32));
    EXPECT_EQ(p.nodes, std::vector<int>{nodeOf(QStringLiteral("IK1"))});
    EXPECT_FALSE(p.showOptions);
    EXPECT_FALSE(picker->optionsOpen());

    // No node carries the code, nor a category code.
    p = picker->Set_Item_List(6, QStringLiteral(".002"), QString());
    EXPECT_TRUE(p.nodes.empty());
    EXPECT_FALSE(p.showOptions);
    EXPECT_EQ(picker->row(), 6);
}

TEST_P(ItemPickerTest, ItemsOfTheSameCodeAreAllMatched)
{
    // The same user code as Kebap but in another category, so one code leads to two nodes,
    // returned in ascending index order.
    item(21, ".003", "K1", "Kebap Yarım", 7);
    picker->Build_Category_Tree();
    const ItemPickerLogic::Placement p = picker->Set_Item_List(1, QStringLiteral("K1"), QString());
    ASSERT_EQ(p.nodes.size(), 2u);
    EXPECT_LT(p.nodes[0], p.nodes[1]);
}

TEST(ItemPickerWithoutDatabase, KeepsTheRootsOnly)
{
    ItemPickerLogic picker(nullptr);
    EXPECT_EQ(picker.Build_Category_Tree().size(), 1u);
    EXPECT_EQ(picker.categoryTree()[0].text, QStringLiteral("Kategorik Liste"));
    EXPECT_TRUE(picker.categoryTree()[0].bold);
    EXPECT_EQ(picker.Search(QStringLiteral("x")).size(), 1u);
    // The letter P alone decides that options open, with no look at the database; the list then
    // stays empty.
    EXPECT_EQ(picker.Choose(QStringLiteral("PA")).action, Outcome::Options_Opened);
    EXPECT_TRUE(picker.options().empty());
}

TEST(ItemPickerTexts, ItemAndCategoryTexts)
{
    const QLocale tr(QLocale::Turkish, QLocale::Turkey);
    // Without a user code the text starts with the description and has no leading dot.
    EXPECT_EQ(ItemPickerLogic::Item_Text(QString(), QStringLiteral("Çay"), Money::fromInt(2), false, tr),
              QStringLiteral("Çay   - (2,00)"));
    // Units are ten-thousandths, so 12345678 is 1234.5678, shown rounded to 1.234,57.
    EXPECT_EQ(ItemPickerLogic::Item_Text(QStringLiteral("Ç1"), QStringLiteral("Çay"), Money::fromUnits(12345678), true, tr),
              QStringLiteral("Ç1.Çay   - (1.234,57) (P)"));
    EXPECT_EQ(ItemPickerLogic::Coded_Text(QStringLiteral("A"), QStringLiteral("B")), QStringLiteral("A.B"));
}

ORDOLIN_ENGINE_TESTS(ItemPickerTest);

} // namespace
