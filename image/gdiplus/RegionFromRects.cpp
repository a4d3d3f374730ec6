/*
 * Turns a sorted list of rectangles into a region, merging as it goes. Each pass takes the run of
 * rectangles sharing top and bottom, then either stretches the previous band downwards or appends
 * a new one. The input order matters, because setRects expects sorted bands that do not overlap.
 */
#include "RegionFromRects.h"

#include <QList>
#include <QRect>

QRegion RegionFromRects(std::span<const RegionRect> rects)
{
    QList<QRect> bands;
    bands.reserve(static_cast<qsizetype>(rects.size()));
    qsizetype previous = -1, previousCount = 0;  // the last band's first rectangle and count
    for (std::size_t i = 0; i < rects.size();) {
        std::size_t end = i;
        while (end < rects.size() && rects[end].top == rects[i].top && rects[end].bottom == rects[i].bottom)
            ++end;
        const auto count = static_cast<qsizetype>(end - i);
        // RegionRect's right and bottom are exclusive, QRect's inclusive, hence the + 1. A band of
        // top 0, bottom 1 has QRect bottom 0, so a run with top 1 touches it.
        bool same = previous >= 0 && previousCount == count && bands[previous].bottom() + 1 == rects[i].top;
        for (qsizetype k = 0; same && k < count; ++k)
            same = bands[previous + k].left() == rects[i + k].left && bands[previous + k].right() + 1 == rects[i + k].right;
        if (same) {
            // previous stays on the stretched band, so further equal rows keep extending it.
            for (qsizetype k = 0; k < count; ++k)
                bands[previous + k].setBottom(rects[i].bottom - 1);
        } else {
            previous = bands.size();
            previousCount = count;
            for (std::size_t k = i; k < end; ++k)
                bands.append(QRect(rects[k].left, rects[k].top, rects[k].right - rects[k].left,
                                   rects[k].bottom - rects[k].top));
        }
        i = end;
    }
    QRegion region;
    if (!bands.isEmpty())
        region.setRects(bands.constData(), static_cast<int>(bands.size()));
    return region;
}

QRegion CreateRegion(const c32bppDIB& dib, std::int32_t style, std::int32_t xOffset, std::int32_t yOffset)
{
    const std::vector<RegionRect> rects = dib.CreateRegion(style, xOffset, yOffset);
    return RegionFromRects(rects);
}
