#pragma once

#include "c32bppDIB.h"

#include <QRegion>

#include <cstdint>
#include <span>

// A region of the toolkit from the rectangles of RegionFromAlpha (rows from the top, left to
// right, rectangles of a row not touching). Rows with the same spans next to each other become
// one band, the form the region keeps. The toolkit never refuses a region, however many
// rectangles it has, so it is made in one call. Empty for no rectangles.
QRegion RegionFromRects(std::span<const RegionRect> rects);

// The bitmap's region (c32bppDIB::CreateRegion) as a region of the toolkit, for window masks
// and clipping.
QRegion CreateRegion(const c32bppDIB& dib, std::int32_t style, std::int32_t xOffset = 0, std::int32_t yOffset = 0);
