#pragma once

#include <QRect>
#include <vector>

// Geometry of the order lines list as plain functions: rows, hit tests, the drag, the glide
// after a swipe, the scroll to the selected row and the flash of a new line. Pixels of the
// list area; offsets are the top of row 0.
namespace OrderDetailLayout {

constexpr int kRowHeight = 60;
constexpr int kTopOffset = 16;     // row 0's top when nothing is scrolled
constexpr int kTickLeft = 300;     // a press right of this ticks the line
constexpr int kDragThreshold = 10; // pixels a finger moves before the list follows
constexpr int kDragLimit = 30;     // a drag past this snaps back to the top offset
constexpr int kListTop = 36;       // the list area's top in the control
constexpr int kListWidth = 402;
constexpr int kHeaderAndButtons = 112; // control height less the list area's height
constexpr int kColumns[3] = {220, 260, 310};
constexpr int kStepMs = 10;        // glide, scroll and flash steps

// The top of row `index`.
int Row_Top(int index, int offset);
// The line a press at `y` touches: (y - offset) / 60 truncated toward zero, so a press just
// above row 0 still touches it; -1 for the empty record, beyond it or negative.
int Touched_Line(int y, int offset, int lineCount);
// A row to draw: not entirely above the area and not below it.
bool Row_Drawn(int index, int offset, int listHeight);

// The finger moved to `y` while dragging.
struct Drag_State {
    int offset = kTopOffset;
    int lastY = 0;
    int pressY = 0;
    int direction = 0; // -1 up, 0 level, 1 down, from the press point
};
// Follows the finger once it moved more than 10 pixels; false when nothing changed.
bool Drag_To(Drag_State& drag, int y);

// The glide's first speed: direction x 30 / e, e = 2 x the touch's seconds (30 for none).
int Glide_Speed(int direction, qint64 elapsedMs);
// The lowest offset: the last row's top one row below the area's top.
int Lowest_Offset(int lineCount);
// One glide step: speed = whole part of speed / 1.15, added to the offset, which is held
// between Lowest_Offset and 16 (an offset above 0 snaps to 16). False when the glide ended
// (speed at most 2, or a bound reached) before or at this step.
struct Glide_State {
    int offset = kTopOffset;
    int speed = 0;
};
bool Glide_Step(Glide_State& glide, int lineCount);

// Scroll_To_Selected, one step: when row `index` is not wholly visible, the offset moves a
// fifteenth of the remaining distance (at least 10 pixels) towards it; false when there is
// nothing more to do (visible, the offset passed 16, or `steps` reached 500).
bool Scroll_Step(int& offset, int index, int listHeight, int steps);
// The offset after the scroll: a row above the top offset comes to 44 - index x 60, and an
// offset above 16 becomes 16.
int Scroll_Final(int offset, int index);

// The grey levels of the new line's flash: 80, 90, ... 240, then 240 once more.
std::vector<int> Flash_Levels();

// The control's list area for a control of height `height`.
QRect List_Area(int height);

} // namespace OrderDetailLayout
