/*
 * Runs item searches, category changes and touches against a small menu kept in a test database,
 * and checks the resulting list and the event handed back. A test inserts its rows, loads the tree
 * from them and only then builds the logic on that tree; the order matters because the tree is
 * read from the database at loading. A search reads the database as well, so it can find an item
 * that the tree does not hold. Events name items by their place in the tree, not by their place in
 * the list of hits.
 */
#include "ItemSelectorLogic.h"
#include "SalesFixture.h"
#include "c32bppDIB.h"

#include <gtest/gtest.h>

using namespace ModuleItemTree;
using Event = ItemSelectorLogic::Event;

namespace {

// Menu: category ".002" "B" (the tree's index 1) with the searched items, ".003" "A" (index 0)
// empty, a passive category and one not on the point of sale.
class ItemSelectorTest : public SalesTest
{
protected:
    // A skip raised in the base SetUp only leaves that function, so this one has to stop by itself
    // before it inserts categories.
    void SetUp() override
    {
        SalesTest::SetUp();
        if (IsSkipped())
            return;
        category(QStringLiteral(".002"), QStringLiteral("B"));
        category(QStringLiteral(".003"), QStringLiteral("A"));
        category(QStringLiteral(".004"), QStringLiteral("C"), true);
        category(QStringLiteral(".005"), QStringLiteral("D"), false, false);
    }
    // The defaults describe an active item of category "B" without barcode or short-cut, so a test
    // names only what matters to it.
    struct Row {
        int sequence;
        const char* code;
        const char* description;
        const char* barcode = "";
        const char* shortCut = "";
        const char* category = ".002";
        bool passive = false;
    };
    // The texts are bound as parameters, so quotes, % and Turkish letters arrive in the table
    // unchanged. The price of 12.5 is the one the picture test reads back.
    void add(const Row& r)
    {
        db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Barcode, "
                                    "ITM_ShortCut, ITM_Category_Code, ITM_Price_Rank_1, ITM_Unit, ITM_VAT_Ratio, "
                                    "ITM_VAT_Included, ITM_IsPassive, ITM_Type) VALUES (?, ?, ?, ?, ?, ?, 12.5, 0, 8, ?, ?, 0)"),
                     {r.sequence, QString::fromUtf8(r.code), QString::fromUtf8(r.description), QString::fromUtf8(r.barcode),
                      QString::fromUtf8(r.shortCut), QString::fromUtf8(r.category), B(true), B(r.passive)});
    }
    // The menu of the character searches.
    void menu()
    {
        add({1, "A1", "Yüzde %50 Menü"});
        add({2, "A2", "Su_Büyük"});
        add({3, "A3", "Ali'nin Dürümü"});
        add({4, "A4", "İskender"});
        add({5, "A5", "Izgara Köfte"});
        add({6, "A6", "Kırmızı Et"});
        add({7, "A7", "pide"});
        add({8, "A8", "Sade Çorba"});
        // This row and the next hold %, _, ', İ and ı, so a search that ignored the state of the
        // category would add 9 or 10 to several of the expected lists.
        add({9, "A9", "Gizli %_' İı", "", "", ".004"}); // passive category
        add({10, "B1", "Konsol dışı %_' İı", "", "", ".005"});
    }
    // Call it after the inserts, since rows added later are missing from the tree.
    void loadTree()
    {
        Load_Settings s;
        s.Icon_Folder = ctx->Icon_Folder;
        s.Profile = &ctx->Profile;
        ctx->Tree = Load_Item_Tree(ctx->db(), s);
    }
    // The two flags match the prefixes of the 13-digit codes searched below: 29 for weighed and 28
    // for counted items. Buttons are drawn only on request.
    ItemSelectorLogic::Search_Settings settings(bool buttons = false)
    {
        ItemSelectorLogic::Search_Settings s;
        s.Weighed_Flag = QStringLiteral("29");
        s.Counted_Flag = QStringLiteral("28");
        s.Icon_Folder = ctx->Icon_Folder;
        s.Profile = &ctx->Profile;
        s.Draw_Buttons = buttons;
        return s;
    }
    // Keeps the order of the hits, so comparing with an expected vector checks the order as well
    // as the content.
    static std::vector<int> sequences(const ItemSelectorLogic& logic)
    {
        std::vector<int> out;
        for (const Tree_Item& item : logic.List().Items)
            out.push_back(item.Sequence);
        return out;
    }
};

TEST_P(ItemSelectorTest, SpecialCharactersAndTurkishLettersFindExactlyTheirItems)
{
    menu();
    loadTree();
    ItemSelectorLogic logic(ctx->Tree);
    // The characters % and _ stand for themselves here. As SQL wildcards they would match
    // practically the whole menu instead of one item. Order counts too: "%5" finds "%50", while
    // "5%" finds nothing.
    struct Case {
        const char* text;
        std::vector<int> found;
    } cases[] = {
        {"%", {1}},
        {"_", {2}},
        {"'", {3}},
        {"İ", {3, 4, 7}}, // i and İ, never ı or I
        {"i", {3, 4, 7}},
        {"ı", {5, 6}},    // ı and I
        {"I", {5, 6}},
        {"ç", {8}},
        {"KÖFTE", {5}},
        {"%5", {1}},
        {"5%", {}},
        {"'; DROP TABLE ITEMS; --", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto r = logic.Search(ctx->db(), QString::fromUtf8(c.text), settings());
        EXPECT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        EXPECT_EQ(sequences(logic), c.found);
        EXPECT_EQ(logic.FindedItemCount(), int(c.found.size()));
        EXPECT_TRUE(logic.Is_Search_List());
    }
    // The search text containing DROP TABLE was treated as a plain word: the ten rows are still
    // there.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ITEMS")), 10);
}

TEST_P(ItemSelectorTest, NoHitSelectsNothing)
{
    menu();
    loadTree();
    ItemSelectorLogic logic(ctx->Tree);
    logic.Set_Category(1);
    const auto r = logic.Search(ctx->db(), QStringLiteral("zzz"), settings());
    // A miss still raises ItemSelected, with item -1 and the current category, here the 1 set
    // above. In the next test, where no category was set, a miss reports category 0.
    EXPECT_EQ(r.event, (Event{Event::ItemSelected, 1, -1}));
    EXPECT_EQ(logic.FindedItemCount(), 0);
    EXPECT_EQ(logic.Item_Count(), 0);
    // An empty result is still a search list, with its own code and description, and not the
    // category shown before.
    EXPECT_TRUE(logic.Is_Search_List());
    EXPECT_EQ(logic.List().Code, QStringLiteral("8650713458-SR-86160334"));
    EXPECT_EQ(logic.List().Description, QStringLiteral("Search Result"));
    EXPECT_EQ(logic.Selected_Index(), -1);
    EXPECT_EQ(logic.Blink_Index(), -1);
}

TEST_P(ItemSelectorTest, FirstHitDecidesTheEvent)
{
    add({20, "C1", "Kola 4006381333931"});                   // a lower code that only mentions the barcode
    add({21, "C2", "Kola kutu", "4006381333931"});
    add({22, "C3", "Peynir", "00123"});
    add({23, "C4", "Peynir dilim", "00123"});
    add({24, "K0", "Ayran klasik"});                         // the first hit of "KL"
    add({25, "K1", "Ayran", "", "KL"});
    add({26, "K2", "Ayran küçük", "", "KL"});                // same short-cut, later in the tree
    add({27, "P1", "Eski ürün", "96385074", "", ".002", true}); // passive: found, not in the tree
    add({28, "D1", "Dondurma 00999"});
    loadTree();
    ItemSelectorLogic logic(ctx->Tree);
    const Tree_Category& b = ctx->Tree.Categories[1];
    // Gives the item's index within category "B", or -1 if the tree does not hold it. The expected
    // events need this index because it can differ from the place among the hits.
    auto at = [&](int sequence) {
        for (const Tree_Item& item : b.Items)
            if (item.Sequence == sequence)
                return item.Item_Index;
        return qint16(-1);
    };
    // A barcode event carries category, item, kind of code and quantity. For 2900123004504 the
    // flag 29 gives kind 1, 00123 is the item code, 00450 the quantity 450, and the final 4 the
    // check digit. Items 22 and 23 share barcode 00123, and the first one is reported.
    struct Case {
        const char* text;
        Event event;
        int first; // sequence of hit 0
    } cases[] = {
        // A plain barcode: the exact one comes first, quantity 1.
        {"4006381333931", {Event::BarcodeScanned, 1, at(21), 0, 1}, 21},
        // A weighed item's code 00123, 450 g.
        {"2900123004504", {Event::BarcodeScanned, 1, at(22), 1, 450}, 22},
        {"2800123004507", {Event::BarcodeScanned, 1, at(22), 2, 450}, 22},
        // The short-cut wins over the first hit, the first item of that short-cut.
        {"KL 2", {Event::ShortCutEntered, 1, at(25)}, 24},
        {"ayran", {Event::ItemSelected, 1, at(24)}, 24},
        // A barcode of no item: no hit.
        {"2900124004503", {Event::ItemSelected, 0, -1}, -1},
        // A weighed code whose first hit does not carry it as its barcode: nothing is raised.
        {"2900999004509", {}, 28},
        // A hit that is not in the tree is shown, nothing is raised.
        {"96385074", {}, 27},
        {"Eski", {}, 27},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto r = logic.Search(ctx->db(), QString::fromUtf8(c.text), settings());
        ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        EXPECT_EQ(r.event, c.event);
        // A first of -1 marks a case without hits. Otherwise hit 0 is selected in the list even
        // when no event is raised, or when the event names another item, as for "KL 2": hit 0 is
        // item 24, the event names 25.
        if (c.first >= 0) {
            ASSERT_GT(logic.Item_Count(), 0);
            EXPECT_EQ(logic.List().Items[0].Sequence, c.first);
            EXPECT_EQ(logic.Selected_Index(), 0);
        } else {
            EXPECT_EQ(logic.Item_Count(), 0);
        }
    }
    // Blanks around a short-cut are ignored. An empty text finds nothing, although many items have
    // an empty short-cut.
    EXPECT_EQ(logic.Find_ShortCut(QStringLiteral(" KL ")), std::make_optional(std::make_pair(1, int(at(25)))));
    EXPECT_EQ(logic.Find_ShortCut(QString()), std::nullopt);
}

TEST_P(ItemSelectorTest, LeadingBlankSearchesEverythingUpToFifty)
{
    for (int i = 1; i <= 55; ++i)
        add({100 + i, "", "Ürün"}); // codes below
    // Runs before the last item is added, so that one keeps its code Z9 and sorts behind U101 to
    // U155. Of the 56 items the search returns the first 50 by code, which leaves Z9 out.
    db().execute(QStringLiteral("UPDATE ITEMS SET ITM_User_Code = 'U' || CAST(ITM_Sequence AS VARCHAR(10))"));
    add({200, "Z9", "Sonuncu", "", "X"});
    loadTree();
    ItemSelectorLogic logic(ctx->Tree);
    const auto r = logic.Search(ctx->db(), QStringLiteral(" X"), settings());
    EXPECT_EQ(logic.FindedItemCount(), 50);
    EXPECT_EQ(logic.List().Items.front().User_Code, QStringLiteral("U101"));
    // The empty word never matches a short-cut: the first hit is selected.
    EXPECT_EQ(r.event, (Event{Event::ItemSelected, 1, 0}));
}

TEST_P(ItemSelectorTest, CategoriesAndTouches)
{
    add({30, "M1", "Mercimek", "", "", ".002"});
    add({31, "M2", "Ezogelin", "", "", ".002"});
    loadTree();
    ItemSelectorLogic logic(ctx->Tree);
    EXPECT_FALSE(logic.Category_Set());
    // Choosing an empty category raises an event too, with item -1, and leaves nothing selected or
    // blinking.
    EXPECT_EQ(logic.Set_Category(0), (Event{Event::ItemSelected, 0, -1})); // "A" has no items
    EXPECT_EQ(logic.Selected_Index(), -1);
    EXPECT_EQ(logic.Blink_Index(), -1);
    EXPECT_EQ(logic.Touched(0), Event{});
    EXPECT_EQ(logic.Set_Category(1), (Event{Event::ItemSelected, 1, 0}));
    EXPECT_EQ(logic.Blink_Index(), 0);
    EXPECT_FALSE(logic.Is_Search_List());
    EXPECT_EQ(logic.Touched(1), (Event{Event::ItemSelected, 1, 1}));
    EXPECT_EQ(logic.Current_Item().Sequence, 31);
    EXPECT_EQ(logic.Blink_Index(), 1);
    // With two items, index 2 is just past the end. It and -1 give the empty event rather than a
    // selection.
    EXPECT_EQ(logic.Touched(2), Event{});
    EXPECT_EQ(logic.Touched(-1), Event{});
    // A search list is replaced by the next category.
    logic.Search(ctx->db(), QStringLiteral("mer"), settings());
    EXPECT_EQ(logic.FindedItemCount(), 1);
    // The touch lands on hit 0 of the search list, but the event gives that item's category and
    // index in the tree.
    EXPECT_EQ(logic.Touched(0), (Event{Event::ItemSelected, 1, 0}));
    logic.Set_Category(1);
    // A count of -1 means that no search result is shown, as opposed to 0 for a search without
    // hits.
    EXPECT_EQ(logic.FindedItemCount(), -1);
    EXPECT_EQ(logic.Item_Count(), 2);
    // Index 7 lies beyond the four categories inserted in SetUp; it is reported as given, with no
    // item.
    EXPECT_EQ(logic.Set_Category(7), (Event{Event::ItemSelected, 7, -1}));
}

TEST_P(ItemSelectorTest, HitsGetTheirOwnPicturesAndWiderButtons)
{
    add({40, "R1", "Resimli"});
    // Only item 40 gets a picture, before the tree is loaded, so both the tree and the search can
    // read it.
    db().execute(QStringLiteral("UPDATE ITEMS SET ITM_Image = ? WHERE ITM_Sequence = 40"), {Png_Bytes(30, 20)});
    add({41, "R2", "Resimsiz"});
    loadTree();
    ItemSelectorLogic logic(ctx->Tree);
    logic.Search(ctx->db(), QStringLiteral("R"), settings(true));
    ASSERT_EQ(logic.Item_Count(), 2);
    const Tree_Item& pictured = logic.List().Items[0];
    EXPECT_EQ(pictured.Picture->Width(), 30);
    EXPECT_NE(pictured.Picture, ctx->Tree.Categories[1].Items[0].Picture); // not the tree's
    EXPECT_EQ(logic.List().Items[1].Picture->Width(), 64);                   // no "Unknown.png" here: the empty one
    EXPECT_EQ(pictured.Prices[0], Money::fromDouble(12.5));
    EXPECT_TRUE(pictured.VAT_Included);
    ASSERT_NE(pictured.Buttons, nullptr);
    for (const QImage& button : *pictured.Buttons) {
        // A hit's button is 120 by 111 pixels against the tree's 118 by 109, so column 119 and row
        // 110, probed below, are the last ones of the added margin.
        EXPECT_EQ(button.size(), QSize(120, 111));
        // Two white pixels more at the right and the bottom.
        EXPECT_EQ(button.pixelColor(119, 50), QColor(Qt::white));
        EXPECT_EQ(button.pixelColor(60, 110), QColor(Qt::white));
    }
    // Drawn as the tree's on the wider canvas.
    const QImage tree = Draw_Item_Button(pictured, &ctx->Profile, false, false, false);
    // Cutting off the margin must leave the tree's drawing pixel for pixel.
    EXPECT_EQ((*pictured.Buttons)[0].copy(0, 0, 118, 109), tree);
}

TEST_P(ItemSelectorTest, FailingStatementComesBackAsError)
{
    add({50, "E1", "Ekmek"});
    loadTree();
    ItemSelectorLogic logic(ctx->Tree);
    // Dropped only after loading, so the tree stays complete and just the search statement fails.
    db().execute(QStringLiteral("DROP TABLE CATEGORIES"));
    const auto r = logic.Search(ctx->db(), QStringLiteral("Ekmek"), settings());
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(r.event, Event{});
    // A failed search differs from one without hits: the count is -1 instead of 0 and the event is
    // empty. The list is nevertheless an empty search list, so no earlier items stay on show.
    EXPECT_EQ(logic.FindedItemCount(), -1);
    EXPECT_EQ(logic.Item_Count(), 0);
    EXPECT_TRUE(logic.Is_Search_List());
}

ORDOLIN_ENGINE_TESTS(ItemSelectorTest);

} // namespace
