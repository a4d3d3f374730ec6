/*
 * Checks pure geometry and timing arithmetic against hand-worked tables, with no window, database
 * or clock involved. Elapsed milliseconds become a slide step, a step becomes a panel rectangle,
 * and a screen's available area becomes a window frame. Rectangles are written as left, top,
 * width, height, so a right edge is left plus width.
 */
#include "OrderWindowLayout.h"

#include <gtest/gtest.h>

using namespace OrderWindowLayout;

namespace {

TEST(OrderWindowLayout, SlideSteps)
{
    struct Case {
        qint64 elapsed;
        int step;
        bool done;
    };
    // A step lasts 10 ms and counting starts at 1: 55 / 10 + 1 = 6. Step 10 is reached at 90 but
    // is done only at 100, so the last step also gets its full time.
    const Case cases[] = {
        {0, 1, false}, {9, 1, false}, {10, 2, false}, {55, 6, false},
        {90, 10, false}, {99, 10, false}, {100, 10, true}, {5000, 10, true},
        {-3, 1, false}, // a clock set back never steps backwards past the start
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Slide_Step(c.elapsed), c.step) << c.elapsed;
        EXPECT_EQ(Slide_Done(c.elapsed), c.done) << c.elapsed;
    }
}

TEST(OrderWindowLayout, SlideGeometry)
{
    // The list of a 1360-pixel window (item panel 920 wide from x 18) and of a small one. The
    // options end where the item panel does, 24 above the list's foot, clear of the buttons below.
    const QRect list(960, 68, 382, 600);
    const QRect small(150, 68, 382, 300);
    struct Case {
        QRect list;
        Panel panel;
        int step;
        QRect expected;
    };
    // Sliding keeps the right edge at 940, 20 left of the list, while the width grows by 92 a
    // step: step 5 gives 460, so left is 480. Step 11 is the resting place after the slide.
    const Case cases[] = {
        {list, Panel::Options, 0, QRect(920, 63, 20, 581)},
        {list, Panel::Options, 1, QRect(848, 63, 92, 581)},
        {list, Panel::Options, 5, QRect(480, 63, 460, 581)},
        {list, Panel::Options, 10, QRect(20, 63, 920, 581)},
        {list, Panel::Options, 11, QRect(19, 68, 920, 576)},
        {list, Panel::Checkout, 0, QRect(920, 63, 20, 605)},
        {list, Panel::Checkout, 3, QRect(664, 63, 276, 605)},
        {list, Panel::Checkout, 10, QRect(20, 63, 920, 605)},
        {list, Panel::Checkout, 11, QRect(18, 63, 920, 605)},
        // Narrow window: the panels keep their least width and never pass their final left edge.
        {small, Panel::Options, 5, QRect(30, 63, 100, 281)},
        {small, Panel::Options, 10, QRect(19, 63, 200, 281)},
        {small, Panel::Checkout, 10, QRect(18, 63, 300, 305)},
        {small, Panel::Checkout, 11, QRect(18, 63, 300, 305)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Slide_Rect(c.list, c.panel, c.step), c.expected)
            << int(c.panel) << " step " << c.step << " list left " << c.list.left();
}

TEST(OrderWindowLayout, WindowFitsTheAvailableScreen)
{
    struct Case {
        const char* name;
        QRect screen, available, frame;
    };
    // Smaller screens are filled up to a margin of 3, so 1366 - 6 = 1360. The large one centres
    // the frame in the available area: (1040 - 734) / 2 = 153.
    const Case cases[] = {
        {"1366 x 768, no task bar", QRect(0, 0, 1366, 768), QRect(0, 0, 1366, 768), QRect(3, 3, 1360, 762)},
        {"1366 x 768, task bar of 40 below", QRect(0, 0, 1366, 768), QRect(0, 0, 1366, 728), QRect(3, 3, 1360, 722)},
        {"1024 x 768", QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 768), QRect(3, 3, 1018, 762)},
        {"1920 x 1080, task bar of 40", QRect(0, 0, 1920, 1080), QRect(0, 0, 1920, 1040), QRect(280, 153, 1360, 734)},
        {"task bar at the top", QRect(0, 0, 1366, 768), QRect(0, 30, 1366, 738), QRect(3, 33, 1360, 732)},
        {"second screen", QRect(1366, 0, 1280, 720), QRect(1366, 0, 1280, 720), QRect(1369, 3, 1274, 714)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect r = Window_Frame(c.screen, c.available);
        EXPECT_EQ(r, c.frame);
        EXPECT_TRUE(c.available.contains(r));
    }
}

TEST(OrderWindowLayout, StripFrames)
{
    const auto header = Header_Frames(920);
    EXPECT_EQ(header[0], QRect(0, -1, 120, 39));
    EXPECT_EQ(header[1], QRect(122, -1, 180, 39));
    EXPECT_EQ(header[2], QRect(304, -1, 616, 39));
    // The first two cells and their gaps take 304, so a strip of 200 leaves a negative remainder,
    // which must become 0.
    EXPECT_EQ(Header_Frames(200)[2].width(), 0);
    const auto totals = Totals_Frames(382);
    EXPECT_EQ(totals[0], QRect(-1, -1, 150, 39));
    // The last cell takes the rest: 382 - 151 = 231.
    EXPECT_EQ(totals[1], QRect(151, -1, 231, 39));
}

} // namespace
