#include "ItemSelectorLayout.h"
#include "SalesFixture.h"
#include "UCCategorySelector.h"
#include "UCItemSelector.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace ModuleItemTree;

namespace {

// The pickers offscreen over a tree with drawn buttons: category "A" (index 0) with five items,
// "B" (index 1) with one, "C" (index 2) empty. The grid is 300 x 240: two rows, two columns.
class ItemSelectorWidgetTest : public SalesTest
{
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        if (IsSkipped())
            return;
        category(QStringLiteral(".002"), QStringLiteral("A"));
        category(QStringLiteral(".003"), QStringLiteral("B"));
        category(QStringLiteral(".004"), QStringLiteral("C"));
        for (int i = 1; i <= 5; ++i)
            item({.sequence = i, .code = QStringLiteral("K%1").arg(i), .category = QStringLiteral(".002")});
        item({.sequence = 9, .code = QStringLiteral("Z"), .category = QStringLiteral(".003")});
        ctx->POS.W_Item_Flag = QStringLiteral("29");
        ctx->POS.C_Item_Flag = QStringLiteral("28");
        Load_Settings s;
        s.Draw_Buttons = true;
        s.Profile = &ctx->Profile;
        ctx->Tree = Load_Item_Tree(ctx->db(), s);
        TouchGlide::Set_Interval_For_Tests(0);
        TouchClock::Set_For_Tests([this] { return now; });
    }
    void TearDown() override
    {
        TouchClock::Set_For_Tests({});
        TouchGlide::Set_Interval_For_Tests(-1);
        SalesTest::TearDown();
    }
    std::unique_ptr<UCItemSelector> grid()
    {
        auto g = std::make_unique<UCItemSelector>(*ctx);
        g->resize(300, 240);
        g->show();
        return g;
    }
    // A press at `from`, moves to each x in turn, `heldMs` later a release there.
    void swipe(QWidget* w, QPoint from, std::initializer_list<int> xs, qint64 heldMs)
    {
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        QPoint at = from;
        for (int x : xs) {
            at.setX(x);
            QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(w, &move);
        }
        now += heldMs;
        QTest::mouseRelease(w, Qt::LeftButton, {}, at);
    }
    qint64 now = 1'000'000;
};

TEST_P(ItemSelectorWidgetTest, GridTapRaisesItemSelected)
{
    auto g = grid();
    EXPECT_EQ(g->Logic().Current_Category(), 0); // taken at creation, not drawn
    QSignalSpy selected(g.get(), &UCItemSelector::ItemSelected);
    g->Set_Category(0);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.takeFirst(), (QVariantList{0, 0}));
    EXPECT_TRUE(g->Is_Blinking());
    // Item 1 is column 0, row 1; a press that moves less than 20 pixels selects it unscrolled.
    swipe(g.get(), QPoint(30, 150), {40, 45}, 50);
    EXPECT_EQ(g->Scroll_Offset(), -8);
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(selected.takeFirst(), (QVariantList{0, 1}));
    EXPECT_EQ(g->Logic().Current_Item().Sequence, 2);
    EXPECT_EQ(g->Logic().Blink_Index(), 1);
    // Drawn at their places: the selected item highlighted.
    EXPECT_EQ(g->Surface().pixelColor(12 + 3, 124 + 104), QColor(0, 19, 127));
    // A press below the rows is ignored; one beyond the list selects nothing.
    QTest::mouseClick(g.get(), Qt::LeftButton, {}, QPoint(30, 245));
    QTest::mouseClick(g.get(), Qt::LeftButton, {}, QPoint(260, 150));
    EXPECT_TRUE(selected.isEmpty());
    EXPECT_EQ(g->Logic().List().Items[4].Grid_X, 124 * 2 + 8 + 4);
    QSignalSpy twice(g.get(), &UCItemSelector::DoubleClick);
    QTest::mouseDClick(g.get(), Qt::LeftButton, {}, QPoint(30, 20));
    EXPECT_EQ(twice.size(), 1);
}

TEST_P(ItemSelectorWidgetTest, FiveItemsOnTwoRowsScrollToTheThirdColumn)
{
    auto g = grid();
    g->Set_Category(0);
    QSignalSpy selected(g.get(), &UCItemSelector::ItemSelected);
    // A slow drag (10 s, no glide) far to the left: kept where the third column shows.
    swipe(g.get(), QPoint(280, 20), {250, 150, 20}, 10'000);
    EXPECT_FALSE(g->Is_Gliding());
    EXPECT_EQ(g->Scroll_Offset(), 72);
    EXPECT_EQ(selected.size(), 1); // the item the drag began on
    // A quick swipe glides; past the limit of the previous release it stops at its end.
    swipe(g.get(), QPoint(250, 20), {200, 100}, 100);
    ASSERT_TRUE(TouchGlide::Run_Until_For_Tests([&] { return !g->Is_Gliding(); }));
    EXPECT_EQ(g->Scroll_Offset(), 72);
    // And back to the rest position.
    swipe(g.get(), QPoint(20, 20), {100, 250}, 100);
    ASSERT_TRUE(TouchGlide::Run_Until_For_Tests([&] { return !g->Is_Gliding(); }));
    EXPECT_EQ(g->Scroll_Offset(), -8);
}

TEST_P(ItemSelectorWidgetTest, ATimerPostedDuringAGlideFiresBeforeItEnds)
{
    TouchGlide::Set_Interval_For_Tests(1);
    UCCategorySelector strip(ctx->Tree);
    strip.resize(200, 104);
    strip.show();
    // A leftward drag: 22 glide steps follow the release.
    swipe(&strip, QPoint(190, 50), {180, 170, 160}, 10);
    ASSERT_TRUE(strip.Is_Gliding());
    bool firedWhileGliding = false;
    QTimer::singleShot(0, &strip, [&] { firedWhileGliding = strip.Is_Gliding(); });
    // One turn of the event loop gives the posted timer its turn; then the glide runs out.
    QCoreApplication::processEvents();
    ASSERT_TRUE(TouchGlide::Run_Until_For_Tests([&] { return !strip.Is_Gliding(); }));
    EXPECT_TRUE(firedWhileGliding);
    EXPECT_EQ(strip.Scroll_Offset(), 100);
}

TEST_P(ItemSelectorWidgetTest, EmptyCategoryAndSearches)
{
    auto g = grid();
    QSignalSpy selected(g.get(), &UCItemSelector::ItemSelected);
    QSignalSpy scanned(g.get(), &UCItemSelector::BarcodeScanned);
    g->Set_Category(2);
    EXPECT_EQ(selected.takeFirst(), (QVariantList{2, -1}));
    EXPECT_FALSE(g->Is_Blinking());
    QTest::mouseClick(g.get(), Qt::LeftButton, {}, QPoint(30, 20));
    EXPECT_TRUE(selected.isEmpty());
    ASSERT_TRUE(g->Search(QStringLiteral("yok")));
    EXPECT_EQ(g->FindedItemCount(), 0);
    EXPECT_EQ(selected.takeFirst(), (QVariantList{2, -1}));
    ASSERT_TRUE(g->Search(QStringLiteral("K3")));
    EXPECT_EQ(g->FindedItemCount(), 1);
    EXPECT_EQ(selected.takeFirst(), (QVariantList{0, 2}));
    EXPECT_FALSE(g->Is_Blinking());
    EXPECT_TRUE(scanned.isEmpty());
    g->Set_Category(1);
    EXPECT_EQ(g->FindedItemCount(), -1);
}

TEST_P(ItemSelectorWidgetTest, StripSelectsAndGlides)
{
    UCCategorySelector strip(ctx->Tree);
    strip.resize(200, 50);
    strip.show();
    EXPECT_EQ(strip.height(), 104);
    QSignalSpy chosen(&strip, &UCCategorySelector::CategorySelected);
    strip.Initialize_Component();
    EXPECT_EQ(chosen.takeFirst(), (QVariantList{0}));
    QTest::mouseClick(&strip, Qt::LeftButton, {}, QPoint(130, 50));
    EXPECT_EQ(chosen.takeFirst(), (QVariantList{1}));
    EXPECT_EQ(strip.Scroll_Offset(), -8);
    // A leftward drag glides on, then stays within 150 x 2 - 200; the press's button is chosen.
    swipe(&strip, QPoint(190, 50), {180, 170, 160}, 10);
    ASSERT_TRUE(TouchGlide::Run_Until_For_Tests([&] { return !strip.Is_Gliding(); }));
    EXPECT_EQ(strip.Scroll_Offset(), 100);
    EXPECT_EQ(chosen.takeFirst(), (QVariantList{1}));

    // One category only: the strip selects nothing by itself.
    Item_Tree single;
    single.Categories.push_back(ctx->Tree.Categories[0]);
    single.Item_Tree_Loaded = true;
    UCCategorySelector lone(single);
    QSignalSpy none(&lone, &UCCategorySelector::CategorySelected);
    lone.Initialize_Component();
    EXPECT_TRUE(none.isEmpty());
}

ORDOLIN_ENGINE_TESTS(ItemSelectorWidgetTest);

} // namespace
