#pragma once
// Where the dine-out call bar sits on the screen and when it folds away. Pure geometry from the
// screen's full and available rectangles (the difference is the task bar), and the show/hide
// step of the bar's 500 ms timer as plain state.

#include <QPoint>
#include <QRect>

namespace CallBarPlacement {

// Screens narrower than this get the taller bar and the strip lower down.
constexpr int kSmallScreenWidth = 1250;
constexpr int kCollapsedHeight = 64;

bool Small_Screen(const QRect& screen);
// The expanded bar's height: 280 on a small screen, 230 otherwise.
int Bar_Height(bool smallScreen);

struct Dock_Result {
    QRect window;
    int taskBarHeight = 0; // only a task bar at the bottom is remembered
};
// Docks a bar of `height` against the task bar that `available` leaves out of `screen`: above a
// bottom bar over the full width, or along the screen's bottom beside a side or top bar. A screen
// without a task bar, or with bars on several edges, docks at the bottom of the available area.
Dock_Result Dock(const QRect& screen, const QRect& available, int height);

// The folded bar: as wide as `expanded`, 64 pixels high, directly above the task bar.
QRect Collapsed(const QRect& screen, const QRect& expanded, int taskBarHeight);

// The pointer counts as over the bar when it is right of and below its top left corner.
bool Pointer_Over(const QPoint& pointer, const QRect& window);

// The show/hide timer's step.
class Show_Hide
{
public:
    enum class Step { None, Show, Dim, Collapse };
    // `pinned`: the pin button holds the bar open (it only dims).
    Step Tick(bool pointerOver, bool pinned);
    int idle() const { return m_idle; }

private:
    int m_idle = 0;
};

} // namespace CallBarPlacement
