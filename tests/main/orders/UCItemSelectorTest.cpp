/*
 * Drives the item picker through its own widgets and watches the signals it sends. A click on a
 * plain item reports it at once, while an item with options first opens a check list and is
 * reported when the choose button is pressed. A report carries the number last given to
 * SetItemList, the item's tag and 32 characters of option flags. The tests also follow the switch
 * between category tree and search tree, and the layout with the option list open and closed.
 */
#include "ItemPickerFixture.h"
#include "TypeText.h"
#include "UCItemSelector.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QToolButton>
#include <QTreeWidget>

namespace {

class UCItemSelectorTest : public ItemPickerFixture
{
protected:
    static QTreeWidgetItem* find(QTreeWidget* tree, const QString& tag)
    {
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            if ((*it)->data(0, Qt::UserRole).toString() == tag)
                return *it;
        return nullptr;
    }
};

// The order editor's way: build once, take a plain item, open an item's options, tick two
// and take it, search and come back to the tree.
TEST_P(UCItemSelectorTest, TakesItemsFromTheTreeAndTheSearch)
{
    UCItemSelector picker(&db());
    picker.setOpenItemProperties(true);
    picker.BuildControls();
    // A fixed size, because the layout checks further down compare widths and positions.
    picker.resize(420, 480);
    picker.show();
    QSignalSpy selected(&picker, &UCItemSelector::ItemSelected);

    QTreeWidget* tree = picker.categoryTree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), QStringLiteral("Kategorik Liste"));
    EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
    EXPECT_TRUE(tree->topLevelItem(0)->font(0).bold());
    EXPECT_TRUE(picker.hintMode());
    EXPECT_EQ(picker.searchBox()->text(), QStringLiteral("Ürün aramak için kodunu veya adını yazın"));

    // Selects the item without reporting it: the count of 1 after the click below includes nothing
    // from this call.
    picker.SetItemList(2, QStringLiteral("K1"), QString());
    EXPECT_EQ(tree->currentItem(), find(tree, QStringLiteral("IK1")));
    // Emitting the tree's own signal stands in for a mouse click, with no need to know where the
    // row is drawn.
    emit tree->itemClicked(find(tree, QStringLiteral("IK1")), 0);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected[0][0].toInt(), 2);
    EXPECT_EQ(selected[0][1].toString(), QStringLiteral("IK1"));
    // One flag per option position, padded to 32; nothing is ticked.
    EXPECT_EQ(selected[0][2].toString(), QString(32, u'0'));
    EXPECT_TRUE(picker.optionList()->isHidden());

    QTreeWidgetItem* kunefe = find(tree, QStringLiteral("PT1"));
    ASSERT_NE(kunefe, nullptr);
    EXPECT_TRUE(kunefe->text(0).endsWith(QStringLiteral(" (P)")));
    emit tree->itemClicked(kunefe, 0);
    // Still 1: the click opened the options but reported nothing yet.
    EXPECT_EQ(selected.count(), 1);
    ASSERT_FALSE(picker.optionList()->isHidden());
    EXPECT_FALSE(picker.chooseButton()->isHidden());
    // The tree gives up width so that the option list fits to its right.
    EXPECT_LT(tree->width(), picker.optionList()->x());
    ASSERT_EQ(picker.optionList()->count(), 3);
    picker.optionList()->item(0)->setCheckState(Qt::Checked);
    picker.optionList()->item(2)->setCheckState(Qt::Checked);
    picker.chooseButton()->click();
    ASSERT_EQ(selected.count(), 2);
    EXPECT_EQ(selected[1][1].toString(), QStringLiteral("IT1"));
    // Options 0 and 2 are ticked, which gives 101 and then 29 zeros.
    EXPECT_EQ(selected[1][2].toString(), QStringLiteral("101") + QString(29, u'0'));
    EXPECT_FALSE(picker.optionList()->isHidden());

    // The first key over the hint empties the box; the search tree takes the tree's place.
    picker.searchBox()->setFocus();
    Type_Text(picker.searchBox(), QStringLiteral("pide"));
    EXPECT_FALSE(picker.hintMode());
    EXPECT_EQ(picker.searchBox()->text(), QStringLiteral("pide"));
    EXPECT_TRUE(tree->isHidden());
    QTreeWidget* search = picker.searchTree();
    ASSERT_FALSE(search->isHidden());
    ASSERT_EQ(search->topLevelItem(0)->childCount(), 1);
    EXPECT_EQ(search->topLevelItem(0)->text(0), QStringLiteral("Arama Sonuçları"));
    emit search->itemClicked(search->topLevelItem(0)->child(0), 0);
    // The list now holds the options of the item found, in place of the three shown before.
    EXPECT_EQ(picker.optionList()->count(), 2);
    EXPECT_EQ(picker.optionList()->item(0)->text(), QStringLiteral("Acılı"));

    // Emptying the box brings the tree back as it was left.
    kunefe->parent()->setExpanded(false);
    // The branch was collapsed while the tree was hidden. The tree must be shown again and not
    // rebuilt, or the collapse would be lost and the kunefe pointer would dangle.
    picker.searchBox()->clear();
    EXPECT_FALSE(tree->isHidden());
    EXPECT_TRUE(search->isHidden());
    EXPECT_FALSE(kunefe->parent()->isExpanded());
}

TEST_P(UCItemSelectorTest, SetItemListTicksTheOptionsOrHidesTheList)
{
    UCItemSelector picker(&db());
    picker.setOpenItemProperties(true);
    picker.BuildControls();
    picker.resize(420, 480);
    picker.show();

    // The flags may be shorter than 32; they are matched to the options by position, so 011 leaves
    // the first clear and ticks the other two.
    picker.SetItemList(7, QStringLiteral("T1"), QStringLiteral("011"));
    QTreeWidget* tree = picker.categoryTree();
    EXPECT_EQ(tree->currentItem(), find(tree, QStringLiteral("PT1")));
    ASSERT_FALSE(picker.optionList()->isHidden());
    ASSERT_EQ(picker.optionList()->count(), 3);
    EXPECT_EQ(picker.optionList()->item(0)->checkState(), Qt::Unchecked);
    EXPECT_EQ(picker.optionList()->item(1)->checkState(), Qt::Checked);
    EXPECT_EQ(picker.optionList()->item(2)->checkState(), Qt::Checked);
    EXPECT_TRUE(picker.searchBox()->text().isEmpty());

    // An unknown code keeps the selection and closes the list.
    picker.SetItemList(8, QStringLiteral("YOK"), QString());
    EXPECT_EQ(tree->currentItem(), find(tree, QStringLiteral("PT1")));
    EXPECT_TRUE(picker.optionList()->isHidden());
    // With the option list closed the tree takes the width back, less a margin of 10.
    EXPECT_EQ(tree->width(), picker.width() - 10);

    QSignalSpy hide(&picker, &UCItemSelector::HideMe);
    // The close button asks the owner to hide the picker through this signal.
    picker.closeButton()->click();
    EXPECT_EQ(hide.count(), 1);

    // Folds the categories but leaves the root open, so the first level stays in view.
    picker.HideItemList();
    EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
    EXPECT_FALSE(find(tree, QStringLiteral("C.002"))->isExpanded());
}

TEST_P(UCItemSelectorTest, TheStockEditorsTakeEveryItemAtOnce)
{
    UCItemSelector picker(&db());
    picker.BuildControls();
    QTreeWidgetItem* pide = find(picker.categoryTree(), QStringLiteral("IP1"));
    ASSERT_NE(pide, nullptr);
    QSignalSpy selected(&picker, &UCItemSelector::ItemSelected);
    emit picker.categoryTree()->itemClicked(pide, 0);
    ASSERT_EQ(selected.count(), 1);
    EXPECT_EQ(selected[0][2].toString(), QString(32, u'0'));
}

ORDOLIN_ENGINE_TESTS(UCItemSelectorTest);

} // namespace
