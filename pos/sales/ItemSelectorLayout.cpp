/*
 * Computes where strip buttons and grid items lie, which one a press meets, and how the offset
 * follows a drag, glides and settles. The functions keep no state: the caller passes the offset
 * and speed in and stores what comes back. A release runs from a first speed through repeated
 * glide steps to the settle function, which brings the offset back into range.
 */
#include "ItemSelectorLayout.h"

#include <cmath>

namespace ItemSelectorLayout {

namespace {

int Whole(double value)
{
    return int(std::trunc(value));
}

// One redraw of a glide: the speed decays by the divisor and moves the offset; the glide goes
// on while the speed stays above `stop` and the offset is not past the rest position.
Glide Decay(int speed, int offset, double divisor, int stop)
{
    Glide g;
    // Speed 30 with divisor 1.2 becomes 25 and takes 25 off the offset; a negative speed, from a
    // leftward move, raises it.
    g.speed = Whole(speed / divisor);
    g.offset = offset - g.speed;
    g.more = qAbs(g.speed) > stop;
    if (g.offset < kRestOffset) {
        g.offset = kRestOffset;
        g.more = false;
    }
    return g;
}

} // namespace

int Strip_Button_X(int index, int offset)
{
    return kStripPitch * index - offset;
}

bool Strip_Button_Shows(int x, int stripWidth)
{
    return -kStripPitch < x && x < stripWidth;
}

int Strip_Index_At(int offset, int x)
{
    // At rest the offset of -8 and the 8 cancel, so x 0 to 111 gives button 0 and x 112 gives
    // button 1.
    return Whole(double(offset + 8 + x) / kStripPitch);
}

Drag Strip_Move(int offset, int lastX, int x)
{
    Drag d;
    d.offset = qMax(kRestOffset, offset - (x - lastX));
    d.direction = x == lastX ? 0 : (x < lastX ? -1 : 1);
    return d;
}

Glide Strip_Glide(int speed, int offset)
{
    return Decay(speed, offset, kStripGlideDivisor, kStripGlideStop);
}

int Strip_Scroll_Limit(int categories)
{
    return kStripLimitPitch * (categories - 1);
}

int Strip_Settle(int offset, int limit, int stripWidth)
{
    if (offset < kRestOffset)
        return kRestOffset;
    // Five categories give a limit of 600: a strip 400 wide stops at 200, one 800 wide returns to
    // rest.
    if (offset > limit - stripWidth)
        return limit > stripWidth ? limit - stripWidth : kRestOffset;
    return offset;
}

Shape Grid_Fit(int width, int height)
{
    return {qMax(1, height / kGridRowPitch), qMax(1, width / kGridColumnPitch)};
}

QPoint Grid_Item_Position(int k, int rows, int offset)
{
    // Item 7 in 3 rows at rest is column 2, row 1, at x 248 + 8 + 4 = 260 and y 124.
    const int c = k / rows;
    const int r = k - c * rows;
    return {kGridColumnPitch * c - offset + kGridLeft, kGridRowPitch * r + kGridTop};
}

bool Grid_Press_Taken(int y, int rows)
{
    return y < rows * kGridPressRowHeight;
}

int Grid_Index_At(int x, int y, int rows, int offset)
{
    // Reverses Grid_Item_Position: x 260, y 124 at rest gives row 1 and column 2, so 1 + 3 * 2 =
    // 7.
    return Whole(double(y) / kGridRowPitch) + rows * Whole(double(x + offset + 2) / kGridColumnPitch);
}

Drag Grid_Move(int offset, int downX, int lastX, int x)
{
    Drag d;
    d.offset = offset;
    if (qAbs(x - downX) >= kGridDragThreshold) {
        d.offset = offset - (x - lastX);
        d.direction = x < downX ? -1 : 1;
    }
    return d;
}

int Grid_Glide_Speed(int direction, qint64 heldMs)
{
    // Held 200 ms, t is 0.6 and the speed 50; a hold of 0 gives speed 1, too slow for Grid_Glides.
    const double t = heldMs > 0 ? 3.0 * double(heldMs) / 1000.0 : 30.0;
    return int(std::nearbyint(direction * kGlideStart / t));
}

Glide Grid_Glide(int speed, int offset, int previousLimit, int gridWidth)
{
    Glide g = Decay(speed, offset, kGridGlideDivisor, kGridGlideStop);
    if (g.offset > previousLimit) {
        g.offset = previousLimit - gridWidth;
        g.more = false;
    }
    return g;
}

int Grid_Scroll_Limit(int items, int rows)
{
    // Rounds up to whole columns: 7 items in 3 rows use 3 columns, 372 pixels.
    return kGridColumnPitch * ((items + rows - 1) / rows);
}

int Grid_Settle(int offset, int items, Shape shape, int limit, int gridWidth)
{
    if (offset >= kRestOffset + 1 && items < shape.rows * shape.columns)
        offset = kRestOffset;
    if (offset < kRestOffset)
        return kRestOffset;
    if (offset > limit - gridWidth)
        return limit > gridWidth ? limit - gridWidth : kRestOffset;
    return offset;
}

int Blink_Next(int counter)
{
    return counter >= kBlinkWrap ? 0 : counter + 1;
}

} // namespace ItemSelectorLayout
