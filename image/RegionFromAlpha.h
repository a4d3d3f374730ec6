#pragma once

#include "c32bppDIB.h"

#include <cstdint>
#include <vector>

// The visible part of a bitmap (pixels whose alpha is not 0) as rectangles in picture pixels, y
// from the top, in rows from the top and left to right within a row:
// - style 0: one rectangle, the bounding box of the visible pixels;
// - style 1: per row, one rectangle from its leftmost to just past its rightmost visible pixel;
// - style 2: per row, one rectangle for every run of visible pixels.
// A bitmap whose Alpha is false gives its whole rectangle whatever its alpha bytes hold. Empty:
// no picture, another style, or no visible pixel. Rectangles of one row never touch, so the list
// is a valid region as it stands (the toolkit bridge's RegionFromRects makes one of it).
std::vector<RegionRect> RegionFromAlpha(const c32bppDIB& dib, std::int32_t style);
