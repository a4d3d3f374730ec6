/*
 * Checks how the item tree is built from stored rows: what is left out, how the rest is sorted,
 * and which pictures, files and buttons it gets. The database tests first write rows through the
 * fixture helpers and then call load, which reads them into a tree of its own, so rows or icon
 * files added afterwards would not show in it. Results are read from the returned tree, from the
 * PNG files in the icon folder and from the progress pairs gathered on the way. The promotion
 * lookup runs on such a tree with a given time, while the progress arithmetic needs no database.
 */
#include "ModuleItemTree.h"
#include "SalesFixture.h"
#include "c32bppDIB.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace ModuleItemTree;

namespace {

class ItemTreeTest : public SalesTest
{
protected:
    Item_Tree load(bool buttons)
    {
        Load_Settings s;
        s.Icon_Folder = ctx->Icon_Folder;
        s.Draw_Buttons = buttons;
        s.Profile = &ctx->Profile;
        // The pairs pile up over all loads of one test, so back() is the last report of the latest
        // load.
        s.Show_Load_Progress = [this](int loaded, int total) { progress.push_back({loaded, total}); };
        return Load_Item_Tree(ctx->db(), s);
    }
    // The fixture menu: categories B (two items), A (empty), a passive one and one not on the
    // point of sale; items that each filter leaves out.
    void fixture()
    {
        // B is stored before A, so finding A at index 0 proves a sort by code and not the order of
        // storing.
        category(QStringLiteral(".002"), QStringLiteral("B"));
        category(QStringLiteral(".003"), QStringLiteral("A"));
        category(QStringLiteral(".004"), QStringLiteral("C"), true);
        category(QStringLiteral(".005"), QStringLiteral("D"), false, false);
        item({.sequence = 10, .code = QStringLiteral("K2"), .category = QStringLiteral(".002"),
              .image = Png_Bytes(30, 20)});
        // One row serves two edge cases: a sequence of seven digits for the file name, and bytes
        // that cannot be read as a picture.
        item({.sequence = 1234567, .code = QStringLiteral("K1"), .category = QStringLiteral(".002"), .unit = 5,
              .image = QByteArray("not a picture")});
        // From here on each item misses the tree for one reason: P is passive, R has type 1, S has
        // a subcategory's code, X and Y belong to the two categories left out.
        item({.sequence = 11, .code = QStringLiteral("P"), .category = QStringLiteral(".002"), .passive = true});
        item({.sequence = 12, .code = QStringLiteral("R"), .category = QStringLiteral(".002"), .type = 1});
        item({.sequence = 13, .code = QStringLiteral("S"), .category = QStringLiteral(".002.001")});
        item({.sequence = 14, .code = QStringLiteral("X"), .category = QStringLiteral(".004")});
        item({.sequence = 15, .code = QStringLiteral("Y"), .category = QStringLiteral(".005")});
        option(10, 2, QStringLiteral("Acılı"), 1, 1.5);
        option(10, 1, QStringLiteral("Büyük"), 3, 10, 77);
        option(11, 1, QStringLiteral("Gizli"), 1, 1);
        // The first two windows overlap from 09:30 to 10:00 and the third ends before it begins.
        // PromotionInForce relies on both, so change these times together with its table.
        promotion(10, 1, QStringLiteral("Sabah"), true, QStringLiteral("08:00"), QStringLiteral("10:00"), 1, 10, 0);
        promotion(10, 2, QStringLiteral("Öğle"), true, QStringLiteral("09:30"), QStringLiteral("13:00"), 0, 5, 0);
        promotion(10, 3, QStringLiteral("Ters"), true, QStringLiteral("18:00"), QStringLiteral("17:00"), 0, 1, 0);
    }
    std::vector<std::pair<int, int>> progress;
};

TEST_P(ItemTreeTest, FiltersAndOrder)
{
    fixture();
    const Item_Tree tree = load(false);
    ASSERT_TRUE(tree.Item_Tree_Loaded);
    ASSERT_EQ(tree.Categories.size(), 2u);
    EXPECT_EQ(tree.Categories[0].User_Code, QStringLiteral("A"));
    EXPECT_EQ(tree.Categories[0].Item_Count, 0);
    EXPECT_TRUE(tree.Categories[0].Items.empty());
    const Tree_Category& b = tree.Categories[1];
    ASSERT_EQ(b.Item_Count, 2);
    EXPECT_EQ(b.Items[0].User_Code, QStringLiteral("K1"));
    EXPECT_EQ(b.Items[1].User_Code, QStringLiteral("K2"));
    EXPECT_EQ(b.Items[1].Category_Index, 1);
    EXPECT_EQ(b.Items[1].Item_Index, 1);
    // The total counts the stored items before filtering: 10, 1234567 and 11 to 15 make seven, of
    // which two are loaded. The last progress report has to agree.
    EXPECT_EQ(tree.Item_Total_Count, 7);
    EXPECT_EQ(tree.Item_Loaded_Count, 2);
    EXPECT_EQ(progress.back(), std::make_pair(2, 7));
    EXPECT_FALSE(tree.Has_Default_Items);
    // Options by their sub-sequence, the other item's and the left-out item's apart.
    const Tree_Item& k2 = b.Items[1];
    ASSERT_EQ(k2.Option_Count(), 2);
    EXPECT_EQ(k2.Properties[0].Description, QStringLiteral("Büyük"));
    EXPECT_EQ(k2.Properties[0].Stock_Link, 77);
    EXPECT_EQ(k2.Properties[1].Description, QStringLiteral("Acılı"));
    // Loading does not look at the clock or the window, so even the reversed promotion is kept;
    // the choice is made later by Find_Active_Promotion.
    EXPECT_EQ(k2.Promotion_Count(), 3);
    EXPECT_EQ(b.Items[0].Option_Count(), 0);
    EXPECT_EQ(Find_Tree_Item(tree, 15), nullptr);
    ASSERT_NE(Find_Tree_Item(tree, 10), nullptr);
    EXPECT_EQ(Find_Tree_Item(tree, 10)->User_Code, QStringLiteral("K2"));
}

TEST_P(ItemTreeTest, NoCategoryLeavesTheTreeUnloaded)
{
    category(QStringLiteral(".004"), QStringLiteral("C"), true);
    const Item_Tree tree = load(true);
    EXPECT_FALSE(tree.Item_Tree_Loaded);
    EXPECT_TRUE(tree.Categories.empty());
}

TEST_P(ItemTreeTest, PicturesAndHandheldFiles)
{
    fixture();
    // 10 x 12 differs from both the good picture's 30 x 20 and the 64 x 64 of an unreadable one,
    // so the size alone tells which source was used. It must be saved before load reads the
    // folder.
    QImage unknown(10, 12, QImage::Format_ARGB32);
    unknown.fill(Qt::blue);
    ASSERT_TRUE(unknown.save(ctx->Icon_Folder + QStringLiteral("Unknown.png")));
    item({.sequence = 20, .code = QStringLiteral("K3"), .category = QStringLiteral(".002")});
    const Item_Tree tree = load(false);
    const Tree_Item* good = Find_Tree_Item(tree, 10);
    const Tree_Item* bad = Find_Tree_Item(tree, 1234567);
    const Tree_Item* none = Find_Tree_Item(tree, 20);
    ASSERT_TRUE(good && bad && none);
    EXPECT_EQ(good->Picture->Width(), 30);
    EXPECT_EQ(good->Picture->Height(), 20);
    EXPECT_EQ(bad->Picture->Width(), 64);
    EXPECT_EQ(bad->Picture->Height(), 64);
    EXPECT_EQ(none->Picture->Width(), 10);
    EXPECT_EQ(none->Picture->Height(), 12);
    // Seven digits after the prefix for a sequence over 999999; the unreadable picture's file
    // is an empty 64 x 64 picture.
    EXPECT_EQ(Handheld_Picture_Name(10), QStringLiteral("TvtRes-Item-000010.PNG"));
    const QImage badFile(ctx->Icon_Folder + QStringLiteral("TvtRes-Item-1234567.PNG"));
    ASSERT_FALSE(badFile.isNull());
    EXPECT_EQ(badFile.size(), QSize(64, 64));
    EXPECT_EQ(qAlpha(badFile.pixel(10, 10)), 0);
    EXPECT_EQ(QImage(ctx->Icon_Folder + QStringLiteral("TvtRes-Item-000010.PNG")).size(), QSize(30, 20));
    // Copies share the picture object.
    const Tree_Item copy = *good;
    EXPECT_EQ(copy.Picture.get(), good->Picture.get());
}

TEST_P(ItemTreeTest, ButtonsOnlyForTouchScreens)
{
    fixture();
    const Item_Tree server = load(false);
    EXPECT_EQ(server.Categories[1].Items[0].Buttons, nullptr);
    EXPECT_TRUE(server.Categories[1].Buttons[0].isNull());
    // The handheld files are written even when no buttons are drawn.
    EXPECT_TRUE(QFile::exists(ctx->Icon_Folder + QStringLiteral("TvtRes-Item-000010.PNG")));

    const Item_Tree touch = load(true);
    // Index 1 is K2, sequence 10, because K1 sorts before it.
    const Tree_Item& item = touch.Categories[1].Items[1];
    ASSERT_NE(item.Buttons, nullptr);
    for (const QImage& b : *item.Buttons)
        EXPECT_EQ(b.size(), QSize(118, 109));
    // The highlighted band is dark blue, the normal one light.
    EXPECT_EQ((*item.Buttons)[1].pixelColor(3, 104), QColor(0, 19, 127));
    EXPECT_EQ((*item.Buttons)[0].pixelColor(3, 104), QColor(250, 250, 250));
    EXPECT_NE((*item.Buttons)[1], (*item.Buttons)[2]);
    for (const QImage& b : touch.Categories[0].Buttons)
        EXPECT_EQ(b.size(), QSize(108, 101));
}

TEST_P(ItemTreeTest, DefaultItemsAreNoted)
{
    category(QStringLiteral(".002"), QStringLiteral("B"));
    item({.sequence = 10, .code = QStringLiteral("K"), .category = QStringLiteral(".002"), .orderDefault = true});
    EXPECT_TRUE(load(false).Has_Default_Items);
}

// Monday 4 March 2024 and other days at the window's ends.
TEST_P(ItemTreeTest, PromotionInForce)
{
    fixture();
    const Item_Tree tree = load(false);
    const Tree_Item& item = *Find_Tree_Item(tree, 10);
    // Start and end minutes both count in full: 13:00:30 is still in force, 13:01 is not. In the
    // overlap the later promotion wins, so 09:30 gives index 1. At 17:30 the reversed window
    // matches nothing.
    const struct {
        QTime time;
        int index;
        const char* name;
    } cases[] = {
        {QTime(7, 59, 59), -1, ""},     {QTime(8, 0), 0, "Sabah"},     {QTime(9, 29, 59), 0, "Sabah"},
        {QTime(9, 30), 1, "Öğle"},      {QTime(10, 0, 59), 1, "Öğle"}, {QTime(13, 0, 30), 1, "Öğle"},
        {QTime(13, 1), -1, ""},         {QTime(17, 30), -1, ""},
    };
    for (const auto& c : cases) {
        Active_Promotion p;
        // Preset so that a search which finds nothing and leaves p untouched still compares equal
        // to -1.
        p.Index = -1;
        const bool found = Find_Active_Promotion(item, QDateTime(QDate(2024, 3, 4), c.time), p);
        EXPECT_EQ(found, c.index >= 0) << c.time.toString().toStdString();
        EXPECT_EQ(p.Index, c.index) << c.time.toString().toStdString();
        if (found) {
            EXPECT_EQ(p.Name, QString::fromUtf8(c.name));
        }
    }
}

TEST(ItemTreeProgress, LineAndIcon)
{
    // A total of 0 must give 0 and not divide. For 2 of 7 on a line of 341 the end is 2 * 341 / 7
    // = 97, rounded down.
    EXPECT_EQ(Progress_Step(0, 0, 341).Line_End, 0);
    EXPECT_EQ(Progress_Step(2, 7, 341).Line_End, 97);
    EXPECT_EQ(Progress_Step(2, 7, 341).Icon_Index, 2);
    EXPECT_EQ(Progress_Step(7, 7, 341).Icon_Index, 8);
}

ORDOLIN_ENGINE_TESTS(ItemTreeTest);

} // namespace
