#pragma once

#include <QRect>
#include <QtGlobal>
#include <array>

// Geometry of the order window's strips and sliding panels as plain functions, in pixels of
// the window or of the strip being drawn.
namespace OrderWindowLayout {

constexpr int kSlideSteps = 10;
constexpr int kSlideStepMs = 10;
constexpr int kStripHeight = 38;
constexpr int kTotalsTextRight = 370; // the grand total's text ends here
// How far the options panel ends above the list's foot: clear of the window's row of buttons,
// whose tallest stand 22 pixels above it.
constexpr int kButtonRowRoom = 24;

enum class Panel { Options, Checkout };

// The step a slide shows `elapsedMs` after it started: 1 to 10, one more every 10 ms.
int Slide_Step(qint64 elapsedMs);
// The slide ends once its ten steps and their pauses have passed.
bool Slide_Done(qint64 elapsedMs);

// Where a panel stands beside the order lines list `list` (window pixels) at `step`:
// 0 the 20-pixel start 40 left of the list; 1 to 10 a width of step/10 of the final width
// with the left edge 20 plus that width left of the list, never left of the final left edge;
// above 10 the final place.
QRect Slide_Rect(const QRect& list, Panel panel, int step);
// The final place: options left 19 at the list's top, ending kButtonRowRoom above the list's
// foot; checkout left 18 five above it, to the list's foot; both as wide as the list's left
// edge less 40 (at least 200 and 300 on a small window). A slide keeps the final foot.
QRect Final_Rect(const QRect& list, Panel panel);

// The window's outer rectangle, frame included: 1360 wide, or the screen's width less 6 on a
// screen up to 1360 wide; 780 high, or the screen's height on a screen up to 780 high, less
// the task bar and 6; never more than the screen's available area, and centred in it.
QRect Window_Frame(const QRect& screen, const QRect& available);

// The header strip's three frames, one pixel above the strip and one higher: from x 0, 120
// wide; from x 122, 180 wide; from x 304 to `itemPanelWidth`.
std::array<QRect, 3> Header_Frames(int itemPanelWidth);
// The totals strip's two frames: from x -1, 150 wide; from x 151 to `stripWidth`.
std::array<QRect, 2> Totals_Frames(int stripWidth);

} // namespace OrderWindowLayout
