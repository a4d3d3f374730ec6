#include "ModuleLounges.h"
#include "TableSelectorLayout.h"
#include "TouchGlide.h"
#include "UCLoungeButton.h"
#include "UCTableSelector.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace ModuleLounges;

namespace {

class TableSelectorWidgetTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TouchGlide::Set_Interval_For_Tests(0);
        TouchClock::Set_For_Tests([this] { return now; });
        floor = std::make_unique<Lounges>();
        // Lounge 0: five tiles; lounge 1: a sketch with a free and an occupied table.
        Lounge_Record& tiles = (*floor)[0];
        tiles.Code = QStringLiteral("001");
        tiles.Description = QStringLiteral("Bahçe");
        tiles.Last_Table_Index = 4;
        for (int i = 0; i < 5; ++i) {
            tiles.Tables[size_t(i)].Code = QStringLiteral("001.%1").arg(i);
            tiles.Tables[size_t(i)].Description = QStringLiteral("Masa %1").arg(i);
            tiles.Tables[size_t(i)].Active_Order = i == 2 ? 70 : -1;
        }
        Lounge_Record& sketch = (*floor)[1];
        sketch.Code = QStringLiteral("002");
        sketch.Description = QStringLiteral("Teras");
        sketch.Has_Sketch = true;
        sketch.Sketch_Picture = QImage(1200, 900, QImage::Format_RGB32);
        sketch.Sketch_Picture.fill(QColor(200, 100, 50));
        sketch.Last_Table_Index = 1;
        Table_Record& free = sketch.Tables[0];
        free.Code = QStringLiteral("002.001");
        free.Description = QStringLiteral("T1");
        free.Active_Order = -1;
        free.Left = 10, free.Top = 10, free.Right = 300, free.Bottom = 200;
        Table_Record& busy = sketch.Tables[1];
        busy = free;
        busy.Code = QStringLiteral("002.002");
        busy.Active_Order = 71;
        busy.Customer_Sequence = 5;
        busy.Customer_Record_Type = 0;
        busy.Left = 320, busy.Right = 590;
        selector = std::make_unique<UCTableSelector>(*floor, icons.path() + QLatin1Char('/'), QStringLiteral("TL"));
        selector->resize(1000, 400);
        selector->show();
        selector->Refresh_UserControl();
    }
    void TearDown() override
    {
        selector.reset();
        TouchClock::Set_For_Tests({});
        TouchGlide::Set_Interval_For_Tests(-1);
    }
    // A point of the view, in the selector's coordinates.
    QPoint view(int x, int y) const { return selector->viewRect().topLeft() + QPoint(x, y); }
    void move(QPoint at)
    {
        QMouseEvent e(QEvent::MouseMove, at, selector->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(selector.get(), &e);
    }
    void finishGlide()
    {
        ASSERT_TRUE(TouchGlide::Run_Until_For_Tests([&] { return !selector->gliding(); }));
    }

    QTemporaryDir icons;
    std::unique_ptr<Lounges> floor;
    std::unique_ptr<UCTableSelector> selector;
    qint64 now = 5'000'000;
};

TEST_F(TableSelectorWidgetTest, LoungeButtonsShowTheModel)
{
    EXPECT_EQ(selector->rows(), 4); // (392 - 8) / 92
    EXPECT_FALSE(selector->showsSketch());
    EXPECT_TRUE(selector->loungeButton(1)->isVisibleTo(selector.get()));
    EXPECT_FALSE(selector->loungeButton(2)->isVisibleTo(selector.get()));
    EXPECT_EQ(selector->loungeButton(0)->caption(), QStringLiteral("Bahçe"));
    EXPECT_EQ(selector->loungeButton(0)->total(), 5);
    EXPECT_EQ(selector->loungeButton(0)->freeCount(), 4);
    EXPECT_EQ(selector->loungeButton(0)->occupied(), 1);
    EXPECT_EQ(selector->loungeButton(1)->occupied(), 1);
    EXPECT_EQ(selector->loungeButton(2)->total(), 0);

    QSignalSpy chosen(selector.get(), &UCTableSelector::TableSelected);
    QTest::mouseClick(selector->loungeButton(1), Qt::LeftButton, {}, QPoint(20, 20));
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.takeFirst(), (QVariantList{1, -1}));
    EXPECT_EQ(selector->activeLounge(), 1);
    EXPECT_TRUE(selector->showsSketch());
    EXPECT_EQ(selector->loungeButton(1)->backColour(), QColor(136, 136, 136));
    EXPECT_EQ(selector->loungeButton(0)->backColour(), QColor(38, 38, 38));
}

TEST_F(TableSelectorWidgetTest, SketchTintIsAndedIntoThePicture)
{
    QTest::mouseClick(selector->loungeButton(1), Qt::LeftButton, {}, QPoint(20, 20));
    const QImage& frame = selector->sketchFrame();
    ASSERT_EQ(frame.size(), QSize(1200, 900));
    // (200, 100, 50) AND green inside a free table, AND red inside an occupied one, AND blue on
    // the two-pixel edge; untouched outside.
    const std::pair<QPoint, QColor> cases[] = {
        {{110, 110}, QColor(0, 100, 0)},   {{10, 150}, QColor(0, 0, 50)},   {{11, 150}, QColor(0, 0, 50)},
        {{12, 150}, QColor(0, 100, 0)},    {{520, 170}, QColor(200, 0, 0)}, {{320, 170}, QColor(0, 0, 50)},
        {{5, 300}, QColor(200, 100, 50)},  {{700, 100}, QColor(200, 100, 50)},
        {{110, 10 + 139}, QColor(0, 100, 0)}, {{110, 10 + 140}, QColor(0, 100, 0)}, // the table is 190 high
        {{10 + 280, 100}, QColor(0, 100, 0)}, // 290 wide: wider than the least 240
    };
    for (const auto& [p, colour] : cases)
        EXPECT_EQ(frame.pixelColor(p), colour) << p.x() << "," << p.y();
}

TEST_F(TableSelectorWidgetTest, SketchPressSelectsByContainment)
{
    QTest::mouseClick(selector->loungeButton(1), Qt::LeftButton, {}, QPoint(20, 20));
    QSignalSpy chosen(selector.get(), &UCTableSelector::TableSelected);
    QTest::mousePress(selector.get(), Qt::LeftButton, {}, view(400, 100));
    QTest::mouseRelease(selector.get(), Qt::LeftButton, {}, view(400, 100));
    QTest::mousePress(selector.get(), Qt::LeftButton, {}, view(310, 100)); // between the tables
    QTest::mouseRelease(selector.get(), Qt::LeftButton, {}, view(310, 100));
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen[0], (QVariantList{1, 1}));
    EXPECT_EQ(chosen[1], (QVariantList{1, -1}));
    // Dragged left and up and released: the glide stops at the next press, the sketch kept
    // inside the border, where the press selects by the moved picture.
    QTest::mousePress(selector.get(), Qt::LeftButton, {}, view(600, 300));
    move(view(100, 280));
    QTest::mouseRelease(selector.get(), Qt::LeftButton, {}, view(100, 280));
    EXPECT_TRUE(selector->gliding());
    QTest::mousePress(selector.get(), Qt::LeftButton, {}, view(100, 100));
    EXPECT_FALSE(selector->gliding());
    const QPoint at = selector->sketchPosition();
    EXPECT_EQ(at, QPoint(832 - 1200, -20)); // the right edge held at the border's
    EXPECT_EQ(selector->selectedTable(), 1); // (468, 120) of the sketch
    QTest::mouseRelease(selector.get(), Qt::LeftButton, {}, view(100, 100));
    finishGlide();
}

TEST_F(TableSelectorWidgetTest, TilePresses)
{
    QSignalSpy chosen(selector.get(), &UCTableSelector::TableSelected);
    QSignalSpy doubled(selector.get(), &UCTableSelector::TableDoubleClicked);
    // Table 2 (column 0, row 2); a press below the last row does nothing at all.
    QTest::mouseClick(selector.get(), Qt::LeftButton, {}, view(100, 2 * 92 + 20));
    finishGlide();
    QTest::mouseClick(selector.get(), Qt::LeftButton, {}, view(100, 4 * 92 + 2));
    finishGlide();
    // Column 1, row 1 would be table 5: past the last one.
    QTest::mouseClick(selector.get(), Qt::LeftButton, {}, view(300, 100));
    finishGlide();
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen[0], (QVariantList{0, 2}));
    EXPECT_EQ(chosen[1], (QVariantList{0, -1}));
    QTest::mousePress(selector.get(), Qt::LeftButton, {}, view(100, 20));
    QMouseEvent twice(QEvent::MouseButtonDblClick, view(100, 20), selector->mapToGlobal(view(100, 20)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(selector.get(), &twice);
    QTest::mouseRelease(selector.get(), Qt::LeftButton, {}, view(100, 20));
    finishGlide();
    ASSERT_EQ(doubled.size(), 1);
    EXPECT_EQ(doubled[0], (QVariantList{0, 0}));
    // The occupied table's tile (C) and a free one (A) in their title colours.
    const QImage& tiles = selector->tileView();
    EXPECT_EQ(tiles.pixelColor(QPoint(8 + 20, 2 * 92 + 8 + 28)), QColor(234, 143, 32));
    EXPECT_EQ(tiles.pixelColor(QPoint(8 + 20, 92 + 8 + 28)), QColor(60, 60, 60));
}

TEST_F(TableSelectorWidgetTest, TileListStopsAtMinusEightAndAPressStopsTheGlide)
{
    // Dragged right from the start: it stays at -8.
    QTest::mousePress(selector.get(), Qt::LeftButton, {}, view(100, 20));
    move(view(600, 20));
    EXPECT_EQ(selector->scrollOffset(), -8);
    now += 10'000;
    QTest::mouseRelease(selector.get(), Qt::LeftButton, {}, view(600, 20));
    finishGlide();
    EXPECT_EQ(selector->scrollOffset(), -8);
    // A quick swipe left glides; a press ends it and brings the list back within its end
    // (five tables on four rows fit the view: back to -8).
    QTest::mousePress(selector.get(), Qt::LeftButton, {}, view(600, 20));
    move(view(400, 20));
    EXPECT_EQ(selector->scrollOffset(), 192);
    now += 200;
    QTest::mouseRelease(selector.get(), Qt::LeftButton, {}, view(400, 20));
    EXPECT_TRUE(selector->gliding());
    QTest::mousePress(selector.get(), Qt::LeftButton, {}, view(100, 20));
    EXPECT_FALSE(selector->gliding());
    EXPECT_EQ(selector->scrollOffset(), -8);
    EXPECT_EQ(selector->selectedTable(), 0);
    QTest::mouseRelease(selector.get(), Qt::LeftButton, {}, view(100, 20));
    finishGlide();
}

} // namespace

namespace {

// A refresh after the model changed shows the new state, not the tile composed before.
TEST_F(TableSelectorWidgetTest, RefreshShowsChangedTables)
{
    const QPoint title(8 + 20, 92 + 8 + 28); // table 1's title bar
    EXPECT_EQ(selector->tileView().pixelColor(title), QColor(60, 60, 60));
    (*floor)[0].Tables[1].Active_Order = 80;
    selector->Refresh_UserControl();
    EXPECT_EQ(selector->tileView().pixelColor(title), QColor(234, 143, 32));
    EXPECT_EQ(selector->loungeButton(0)->occupied(), 2);
    (*floor)[0].Tables[1].Active_Order = -1;
    selector->Refresh_UserControl();
    EXPECT_EQ(selector->tileView().pixelColor(title), QColor(60, 60, 60));
    EXPECT_EQ(selector->loungeButton(0)->freeCount(), 4);
}

} // namespace
