/*
 * Checks the order editor's layout arithmetic and hint texts as plain functions, without a window
 * or a database. Sizes are in pixels while some margins are given in twips, at 15 twips to the
 * pixel.
 */
#include "OrderEditLayout.h"

#include <gtest/gtest.h>

namespace {

using namespace OrderEditLayout;

TEST(OrderEditLayout, HeaderShareAtStartFollowsTheLinesModule)
{
    EXPECT_DOUBLE_EQ(Initial_Share(true), 0.7);
    EXPECT_DOUBLE_EQ(Initial_Share(false), 1.0);
}

// (mouse y in pixels + 500 twips) / inner height, held between 0.4 and 0.8.
TEST(OrderEditLayout, DragShareIsHeldBetweenItsLimits)
{
    // At the bottom the raw share is 15500 / 15000, about 1.03, and is held at 0.8. A height of
    // zero must give the lower limit instead of a division by zero.
    struct Case {
        int y;
        int height;
        double share;
    };
    const Case cases[] = {
        {0, 1000, 0.4},                              // top of the editor
        {-50, 1000, 0.4},                            // above it
        {1000, 1000, 0.8},                           // bottom
        {5000, 1000, 0.8},                           // below it
        {500, 1000, (500 * 15 + 500) / 15000.0},     // 0.5333...
        {400, 1000, (400 * 15 + 500) / 15000.0},     // 0.4333...
        {100, 0, 0.4},                               // no height yet
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(Drag_Share(c.y, c.height), c.share) << c.y << " " << c.height;
}

TEST(OrderEditLayout, AreasSplitTheEditorByTheShare)
{
    const Areas a = Arrange(QSize(1000, 900), 0.7, true);
    // 90 twips in, 900 down, 180 narrower, (height - 1170 twips) * share high.
    EXPECT_EQ(a.Header, QRect(6, 60, 988, int((900 - 78) * 0.7)));
    EXPECT_EQ(a.Splitter.top(), a.Header.bottom() + 1);
    EXPECT_EQ(a.Splitter.height(), 6);
    EXPECT_EQ(a.Lines.top(), a.Splitter.bottom() + 1);
    EXPECT_EQ(a.Lines.bottom(), 900 - 6 - 1);
    EXPECT_EQ(a.Picker, QRect(540, 7, 460, 893));

    const Areas alone = Arrange(QSize(1000, 900), 1.0, false);
    EXPECT_EQ(alone.Header.height(), 900 - 78);
    EXPECT_TRUE(alone.Lines.isEmpty());
}

TEST(OrderEditLayout, ToolbarRunsFromTheRightEdge)
{
    // Widths are listed from the right: 1000 - 6 - 30 = 964, and each next button ends 6 pixels
    // before the previous one starts.
    const std::vector<QRect> r = Toolbar(1000, {30, 80, 100});
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0], QRect(964, 8, 30, 22));
    EXPECT_EQ(r[1], QRect(964 - 6 - 80, 8, 80, 22));
    EXPECT_EQ(r[2], QRect(878 - 6 - 100, 8, 100, 22));
}

TEST(OrderEditLayout, HintNamesWhatIsMissing)
{
    // Missing employees alone do not bring up the setup hint; they are named only when customers
    // or items are missing too. The items text keeps its leading slash even when it comes first.
    struct Case {
        long customers, items, employees;
        QStringList lines;
    };
    const QString first = QStringLiteral("Sipariş kaydedebilmek için öncelikle,");
    const Case cases[] = {
        {1, 1, 0, {QStringLiteral("Elden sipariş eklemek için 'Yeni Sipariş' butonuna tıklayın.")}},
        {4, 9, 2, {QStringLiteral("Elden sipariş eklemek için 'Yeni Sipariş' butonuna tıklayın.")}},
        {0, 1, 1, {first, QStringLiteral("müşterilerinizi tanımlayın...")}},
        {1, 0, 1, {first, QStringLiteral("/ ürünlerinizi tanımlayın...")}},
        {0, 0, 0, {first, QStringLiteral("müşterilerinizi / ürünlerinizi / çalışanlarınızı tanımlayın...")}},
        {1, 0, 0, {first, QStringLiteral("/ ürünlerinizi / çalışanlarınızı tanımlayın...")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hint_Lines(c.customers, c.items, c.employees), c.lines) << c.customers << c.items << c.employees;
}

} // namespace
