/*
 * Does the arithmetic of a touch-scrolled list of equally high rows: hit testing, dragging,
 * gliding after release and scrolling a row into view. One offset, the top of row 0, is shared by
 * all of it; the caller keeps that state and repeats the step functions until they return false.
 */
#include "OrderDetailLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace OrderDetailLayout {

int Row_Top(int index, int offset)
{
    return index * kRowHeight + offset;
}

int Touched_Line(int y, int offset, int lineCount)
{
    // Truncated toward zero, as the list always did: up to 59 pixels above row 0 still touch it.
    const int row = (y - offset) / kRowHeight;
    return row >= 0 && row < lineCount ? row : -1;
}

bool Row_Drawn(int index, int offset, int listHeight)
{
    const int top = Row_Top(index, offset);
    return top > -kRowHeight && top <= listHeight;
}

// Small moves leave lastY alone, so they add up until they pass the threshold. Direction compares
// with the press point, not the last move: pressed at 100, dragged to 200 and back to 150, it is
// still 1.
bool Drag_To(Drag_State& drag, int y)
{
    if (std::abs(y - drag.lastY) <= kDragThreshold)
        return false;
    drag.offset += y - drag.lastY;
    drag.direction = y < drag.pressY ? -1 : (y > drag.pressY ? 1 : 0);
    drag.lastY = y;
    if (drag.offset > kDragLimit)
        drag.offset = kTopOffset;
    return true;
}

// A quick drag glides faster: 200 ms gives 30 / 0.4 = 75, 1000 ms gives 15. Zero time would divide
// by zero, so it yields speed 1, which Glide_Step ends at once.
int Glide_Speed(int direction, qint64 elapsedMs)
{
    double e = 2.0 * double(elapsedMs) / 1000.0;
    if (e == 0)
        e = 30;
    return int(std::nearbyint(direction * 30.0 / e));
}

// At this offset the last row sits at the top of the list.
int Lowest_Offset(int lineCount)
{
    return kRowHeight - lineCount * kRowHeight;
}

// Speed 75 becomes 65 and the offset moves by 65; truncation makes sure the speed runs down.
// Hitting either end stops the glide.
bool Glide_Step(Glide_State& glide, int lineCount)
{
    if (std::abs(glide.speed) <= 2)
        return false;
    glide.speed = int(std::trunc(glide.speed / 1.15));
    glide.offset += glide.speed;
    if (glide.offset > 0) {
        glide.offset = kTopOffset;
        return false;
    }
    if (glide.offset < Lowest_Offset(lineCount)) {
        glide.offset = Lowest_Offset(lineCount);
        return false;
    }
    return std::abs(glide.speed) > 2;
}

bool Scroll_Step(int& offset, int index, int listHeight, int steps)
{
    if (steps >= 500 || offset > kTopOffset)
        return false;
    const int top = Row_Top(index, offset);
    int distance = 0;
    if (top < 0)
        distance = -top; // the row is above: the list moves down
    else if (top + kRowHeight > listHeight)
        distance = listHeight - top - kRowHeight; // below: the list moves up
    if (distance == 0)
        return false;
    // A fifteenth of the way, at least 10: 300 pixels move by 20, 45 by 10, so the scroll slows
    // down near its goal.
    const int step = std::max(std::abs(distance) / 15, 10);
    offset += distance > 0 ? step : -step;
    return true;
}

// Settles what the steps left over, since a step of at least 10 can overshoot.
int Scroll_Final(int offset, int index)
{
    if (Row_Top(index, offset) < kTopOffset)
        offset = 44 - index * kRowHeight;
    return std::min(offset, kTopOffset);
}

std::vector<int> Flash_Levels()
{
    std::vector<int> levels;
    for (int v = 80; v <= 240; v += 10)
        levels.push_back(v);
    levels.push_back(240);
    return levels;
}

QRect List_Area(int height)
{
    return QRect(0, kListTop, kListWidth, std::max(height - kHeaderAndButtons, 0));
}

} // namespace OrderDetailLayout
