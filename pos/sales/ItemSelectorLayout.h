#pragma once

#include <QPoint>
#include <QtGlobal>

// Geometry, hit tests and glide steps of the category strip and the item grid, as plain
// functions of their state, so that the widgets only draw and forward touches. All measures
// are pixels of the control's surface; offsets grow as the content moves left.
//
// "Whole part" is taken toward zero throughout: with a floor, a leftward glide's speed would
// stop shrinking at -4 (strip) and never end.
namespace ItemSelectorLayout {

// Offset at rest: the first button starts 8 pixels in.
constexpr int kRestOffset = -8;
// Movement below this speed ends a glide's start (strip, grid).
constexpr int kGlideStart = 30;

// ---- Category strip --------------------------------------------------------------------------

constexpr int kStripHeight = 104;
constexpr int kStripPitch = 112;      // from one button to the next
constexpr int kStripLimitPitch = 150; // what each further category adds to the scroll limit
constexpr int kStripButtonTop = 1;
constexpr double kStripGlideDivisor = 1.05;
constexpr int kStripGlideStop = 3;    // the glide goes on while |speed| is above this

// Left edge of button `index`, and whether a button there shows on a strip that wide.
int Strip_Button_X(int index, int offset);
bool Strip_Button_Shows(int x, int stripWidth);
// The button under a press at x (may be outside the list).
int Strip_Index_At(int offset, int x);

struct Drag {
    int offset = kRestOffset;
    int direction = 0; // -1 left, 0 none, 1 right
};
// A move of the finger from lastX to x: the strip follows, never past its rest position.
Drag Strip_Move(int offset, int lastX, int x);
// The first speed of a release's glide.
inline int Strip_Glide_Speed(int direction) { return direction * kGlideStart; }
inline bool Strip_Glides(int speed) { return qAbs(speed) > kStripGlideStop; }

struct Glide {
    int speed = 0;
    int offset = 0;
    bool more = false; // another step follows
};
// One redraw of a glide at `speed` (Strip_Glides true).
Glide Strip_Glide(int speed, int offset);
// 150 pixels per further category (not the 112-pixel pitch).
int Strip_Scroll_Limit(int categories);
// The offset kept after a release: at least the rest position, at most limit - width when the
// limit exceeds the width.
int Strip_Settle(int offset, int limit, int stripWidth);

// ---- Item grid -------------------------------------------------------------------------------

constexpr int kGridRowPitch = 114;
constexpr int kGridColumnPitch = 124;
constexpr int kGridPressRowHeight = 120; // presses below rows x 120 are ignored
constexpr int kGridLeft = 4;
constexpr int kGridTop = 10;
constexpr int kGridDragThreshold = 20;   // the finger must move this far before the grid scrolls
constexpr double kGridGlideDivisor = 1.2;
constexpr int kGridGlideStop = 1;
constexpr int kBlinkIntervalMs = 600;
constexpr int kBlinkWrap = 1000000;

struct Shape {
    int rows = 1;
    int columns = 1;
};
// Rows and columns that fit a grid of that size, at least 1 each.
Shape Grid_Fit(int width, int height);
// Items go column by column: the top-left corner of item k.
QPoint Grid_Item_Position(int k, int rows, int offset);
// Whether a press at y is taken.
bool Grid_Press_Taken(int y, int rows);
// The list index under a press (may be outside the list).
int Grid_Index_At(int x, int y, int rows, int offset);
// A move to x while dragging: within the threshold of the touch-down x nothing scrolls.
Drag Grid_Move(int offset, int downX, int lastX, int x);
// The first speed of a release's glide, from the time the finger was down.
int Grid_Glide_Speed(int direction, qint64 heldMs);
inline bool Grid_Glides(int speed) { return qAbs(speed) > kGridGlideStop; }
// One redraw of a glide at `speed` (Grid_Glides true). `previousLimit` is the scroll limit of
// the previous release (0 before the first): past it the offset becomes that limit less the
// width, and the glide ends.
Glide Grid_Glide(int speed, int offset, int previousLimit, int gridWidth);
// 124 pixels per column the list uses.
int Grid_Scroll_Limit(int items, int rows);
// The offset kept after a release's glide: a list that fits the grid goes back to rest, then
// the offset stays between the rest position and limit - width.
int Grid_Settle(int offset, int items, Shape shape, int limit, int gridWidth);
// The blink counter's next value and the picture it shows: 2 the highlighted alternate (odd
// counts), 1 the highlighted one.
int Blink_Next(int counter);
inline int Blink_Picture(int counter) { return counter % 2 ? 2 : 1; }

} // namespace ItemSelectorLayout
