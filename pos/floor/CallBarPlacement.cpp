#include "CallBarPlacement.h"

namespace CallBarPlacement {

bool Small_Screen(const QRect& screen)
{
    return screen.width() < kSmallScreenWidth;
}

int Bar_Height(bool smallScreen)
{
    return smallScreen ? 280 : 230;
}

Dock_Result Dock(const QRect& screen, const QRect& available, int height)
{
    const bool fullWidth = available.left() == screen.left() && available.right() == screen.right();
    const bool fullHeight = available.top() == screen.top() && available.bottom() == screen.bottom();
    const int screenEnd = screen.bottom() + 1; // the first row below the screen
    Dock_Result r;
    if (fullHeight && available.right() < screen.right()) { // task bar at the right
        r.window = QRect(screen.left(), screenEnd + 1 - height, available.width() + 1, height);
        return r;
    }
    if (fullHeight && available.left() > screen.left()) { // at the left
        const int bar = available.left() - screen.left() + 4;
        r.window = QRect(screen.left() + bar, screenEnd - height, screen.width() - bar, height);
        return r;
    }
    if (fullWidth && available.top() > screen.top() && available.bottom() == screen.bottom()) { // at the top
        r.window = QRect(screen.left() - 8, screenEnd - height, screen.width() - 8, height);
        return r;
    }
    // At the bottom; also no task bar at all or bars on several edges, so the bar always lands
    // on the screen.
    r.taskBarHeight = screen.bottom() - available.bottom();
    r.window = QRect(screen.left(), available.bottom() + 1 - height, screen.width(), height);
    return r;
}

QRect Collapsed(const QRect& screen, const QRect& expanded, int taskBarHeight)
{
    return QRect(expanded.left(), screen.bottom() + 1 - taskBarHeight - kCollapsedHeight, expanded.width(),
                 kCollapsedHeight);
}

bool Pointer_Over(const QPoint& pointer, const QRect& window)
{
    return pointer.x() > window.left() && pointer.y() > window.top();
}

Show_Hide::Step Show_Hide::Tick(bool pointerOver, bool pinned)
{
    if (pointerOver) {
        m_idle = 0;
        return Step::Show;
    }
    if (m_idle > 9)
        return pinned ? Step::Dim : Step::Collapse;
    ++m_idle;
    return Step::None;
}

} // namespace CallBarPlacement
