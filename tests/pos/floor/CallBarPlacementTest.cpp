// Where the call bar docks for each task-bar position, its folded form and the show/hide step.
#include "CallBarPlacement.h"

#include <gtest/gtest.h>

using namespace CallBarPlacement;

TEST(CallBarPlacement, DocksAgainstTheTaskBar)
{
    const QRect screen(0, 0, 1920, 1080);
    struct Case {
        const char* name;
        QRect available;
        QRect window;
        int taskBarHeight;
    };
    const Case cases[] = {
        // Directly above a 40 px bar at the bottom, over the full width.
        {"bottom", QRect(0, 0, 1920, 1040), QRect(0, 1040 - 230, 1920, 230), 40},
        // Beside a 60 px bar at the right: one pixel wider, bottom edge one pixel below the screen.
        {"right", QRect(0, 0, 1860, 1080), QRect(0, 1081 - 230, 1861, 230), 0},
        // Beside a bar at the left: its width and 4 pixels left free.
        {"left", QRect(60, 0, 1860, 1080), QRect(64, 1080 - 230, 1856, 230), 0},
        // Under a bar at the top: 8 pixels left of the screen, at the screen's bottom.
        {"top", QRect(0, 30, 1920, 1050), QRect(-8, 1080 - 230, 1912, 230), 0},
        // No task bar: along the screen's bottom.
        {"none", screen, QRect(0, 1080 - 230, 1920, 230), 0},
        // Panels at the top and the bottom: above the lower one, never off the screen.
        {"two panels", QRect(0, 28, 1920, 1012), QRect(0, 1040 - 230, 1920, 230), 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Dock_Result r = Dock(screen, c.available, 230);
        EXPECT_EQ(r.window, c.window);
        EXPECT_EQ(r.taskBarHeight, c.taskBarHeight);
        EXPECT_LE(r.window.bottom(), screen.bottom() + 1);
    }
}

TEST(CallBarPlacement, ScreenOfASecondMonitorKeepsItsOrigin)
{
    const QRect screen(1920, 0, 1280, 1024);
    const Dock_Result r = Dock(screen, QRect(1920, 0, 1280, 1000), Bar_Height(Small_Screen(screen)));
    EXPECT_EQ(r.window, QRect(1920, 1000 - 230, 1280, 230));
    EXPECT_EQ(Collapsed(screen, r.window, r.taskBarHeight), QRect(1920, 1000 - 64, 1280, 64));
}

TEST(CallBarPlacement, SmallScreenGetsTheTallerBar)
{
    EXPECT_TRUE(Small_Screen(QRect(0, 0, 1249, 768)));
    EXPECT_FALSE(Small_Screen(QRect(0, 0, 1250, 768)));
    EXPECT_EQ(Bar_Height(true), 280);
    EXPECT_EQ(Bar_Height(false), 230);
}

TEST(CallBarPlacement, PointerRightOfAndBelowTheCorner)
{
    const QRect bar(0, 800, 1920, 230);
    EXPECT_TRUE(Pointer_Over(QPoint(1, 801), bar));
    EXPECT_FALSE(Pointer_Over(QPoint(0, 900), bar));
    EXPECT_FALSE(Pointer_Over(QPoint(500, 800), bar));
}

TEST(CallBarPlacement, FoldsAfterTenIdleTicksUnlessPinned)
{
    using Step = Show_Hide::Step;
    for (const bool pinned : {false, true}) {
        SCOPED_TRACE(pinned);
        Show_Hide s;
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(s.Tick(false, pinned), Step::None);
        EXPECT_EQ(s.Tick(false, pinned), pinned ? Step::Dim : Step::Collapse);
        EXPECT_EQ(s.Tick(false, pinned), pinned ? Step::Dim : Step::Collapse);
        // The pointer over the bar opens it and starts the count again.
        EXPECT_EQ(s.Tick(true, pinned), Step::Show);
        EXPECT_EQ(s.idle(), 0);
        EXPECT_EQ(s.Tick(false, pinned), Step::None);
    }
}
