/*
 * Scans the alpha byte of every pixel row by row from the top and collects rectangles whose right
 * and bottom edges lie just past the last pixel. Styles 1 and 2 add to the list as they go, while
 * style 0 widens one box that is added after the last row.
 */
#include "RegionFromAlpha.h"

#include <algorithm>

std::vector<RegionRect> RegionFromAlpha(const c32bppDIB& dib, std::int32_t style)
{
    const std::int32_t width = dib.Width(), height = dib.Height();
    if (dib.Handle() == 0 || style < 0 || style > 2)
        return {};
    if (!dib.Alpha())
        return {{0, 0, width, height}};
    if (width < 1 || height < 1)
        return {};
    std::vector<RegionRect> rects;
    // The box starts inside out, so the first visible row sets both sides through min and max; a
    // top of -1 means none was found.
    RegionRect box{width, -1, 0, -1};
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint8_t* row = dib.BitsPointer() + std::int64_t{height - 1 - y} * dib.scanWidth();
        auto visible = [row](std::int32_t x) { return row[std::int64_t{x} * 4 + 3] != 0; };
        if (style == 2) {
            for (std::int32_t x = 0; x < width;) {
                if (!visible(x)) {
                    ++x;
                    continue;
                }
                const std::int32_t start = x;
                while (x < width && visible(x))
                    ++x;
                rects.push_back({start, y, x, y + 1});
            }
            continue;
        }
        std::int32_t left = 0;
        while (left < width && !visible(left))
            ++left;
        if (left == width)
            continue;
        // Pixel `left` is visible, so this scan stops there at the latest: visible pixels 2 and 5
        // give left 2, right 5.
        std::int32_t right = width - 1;
        while (right > left && !visible(right))
            --right;
        if (style == 1) {
            rects.push_back({left, y, right + 1, y + 1});
        } else {
            box.left = std::min(box.left, left);
            box.right = std::max(box.right, right + 1);
            if (box.top < 0)
                box.top = y;
            box.bottom = y + 1;
        }
    }
    if (style == 0 && box.top >= 0)
        rects.push_back(box);
    return rects;
}
