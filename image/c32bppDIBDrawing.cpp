// The drawing members of c32bppDIB: Render and the drawing engine's stages (blending,
// mirroring, lightness, scaling and rotation). The arithmetic is the suite's own and fixed to
// the bit, so that drawings come out the same on every back end; only the toolkit bridge's
// smooth drawing differs.
#include "c32bppDIB.h"

#include "DrawingBridge.h"
#include "DrawingSurface.h"
#include "PixelKernels.h"
#include "PixelStages.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <new>

using namespace PixelStages;

namespace {

// Where a work image lands: what is cut at the left and top edges of the destination is cut
// from the work image, whose first row read is its stored row h - 1.
struct Placement {
    std::int64_t x = 0, y = 0, w = 0, h = 0, srcCol = 0, firstRow = 0;
};

Placement PlaceWork(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h)
{
    Placement p{x, y, w, h, 0, 0};
    if (p.x < 0) {
        p.w += p.x;
        p.srcCol = -p.x;
        p.x = 0;
    }
    if (p.y < 0) {
        p.h += p.y;
        p.y = 0;
    }
    p.firstRow = p.h - 1;
    return p;
}

// The pixels of a source row that the blending stage composes: columns [begin, end), the
// first at `pixels`. Columns outside the run are clear, which composes to nothing.
struct SourceRow {
    const std::uint8_t* pixels = nullptr;
    std::int64_t begin = 0, end = 0;
};

// Steps 2 - 7 of the blending stage for a source of srcWidth x srcHeight pixels placed as `at`
// says: its stored row at.firstRow - i lands on the rectangle's row i from the top, its column
// at.srcCol + c on column c. rowOf(stored row, first column, end column) gives the pixels of
// those columns of a row.
// Rows are composed from the top when `topFirst`, else in the order of memory (the bottom row
// first). Results depend on the order only where the source is the destination's own memory:
// there the rows go from the top.
template <class RowOf>
bool ComposeRows(DrawingSurface* destinationDC, c32bppDIB* destHostDIB, Placement at, bool haveSource,
                 std::int64_t srcWidth, std::int64_t srcHeight, std::int32_t opacity, std::int32_t grayScale,
                 bool topFirst, RowOf rowOf)
{
    std::int64_t x = at.x, y = at.y, w = at.w, h = at.h;
    // 2. A destination bitmap bounds the size.
    if (destHostDIB) {
        w = std::min<std::int64_t>(w, destHostDIB->Width());
        h = std::min<std::int64_t>(h, destHostDIB->Height());
    }
    // 3. Something to draw, and somewhere to draw it.
    if (!haveSource || w < 1 || h < 1 || (destinationDC == nullptr && destHostDIB == nullptr)
        || (destHostDIB && destHostDIB->Handle() == 0))
        return false;

    // 4. The destination: the bitmap's own pixels, or a copy of the surface's rectangle.
    std::vector<std::uint8_t> buffer;
    bool layer = false;
    // Rectangle rows and columns that exist at the destination.
    std::int64_t rowBegin = 0, rowEnd = h, colBegin = 0, colEnd = w;
    if (destHostDIB) {
        rowBegin = std::clamp<std::int64_t>(-y, 0, h);
        rowEnd = std::clamp<std::int64_t>(destHostDIB->Height() - y, 0, h);
        colBegin = std::clamp<std::int64_t>(-x, 0, w);
        colEnd = std::clamp<std::int64_t>(destHostDIB->Width() - x, 0, w);
    } else {
        try {
            buffer.assign(static_cast<std::size_t>(w * h * 4), 0);
        } catch (const std::bad_alloc&) {
            return false;
        }
        // Surfaces whose pixels cannot be read get the drawing as a layer over them.
        layer = !destinationDC->ReadPixels(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                                           static_cast<std::int32_t>(w), static_cast<std::int32_t>(h), buffer.data(),
                                           w * 4);
    }

    // 5. Compose row by row from the top; pixels outside the source or the destination are skipped.
    const PixelKernels::Table& kernels = PixelKernels::Active();
    const bool bitmap = destHostDIB != nullptr || layer, full = opacity >= 255;
    const auto compose = kernels.compose[bitmap][full];
    const auto composeGrey = kernels.composeGrey[bitmap][full];
    const GreyFormula grey(grayScale == -1 ? 0 : grayScale);
    const unsigned op = static_cast<unsigned>(std::clamp(opacity, 0, 255));
    colBegin = std::max(colBegin, -at.srcCol);
    colEnd = std::min(colEnd, srcWidth - at.srcCol);
    for (std::int64_t k = rowBegin; k < rowEnd && colBegin < colEnd; ++k) {
        const std::int64_t i = topFirst ? k : rowEnd - 1 - (k - rowBegin);
        const std::int64_t row = at.firstRow - i;
        if (row < 0 || row >= srcHeight)
            continue;
        const SourceRow source = rowOf(row, at.srcCol + colBegin, at.srcCol + colEnd);
        if (source.begin >= source.end)
            continue;
        const std::int64_t col = source.begin - at.srcCol;
        std::uint8_t* d = destHostDIB
            ? destHostDIB->BitsPointer() + (destHostDIB->Height() - 1 - (y + i)) * std::int64_t{destHostDIB->scanWidth()}
                + (x + col) * 4
            : buffer.data() + (i * w + col) * 4;
        if (grayScale == -1)
            compose(d, source.pixels, source.end - source.begin, op);
        else
            composeGrey(d, source.pixels, source.end - source.begin, op, grey);
    }

    // 7. Put the surface's copy back.
    if (destHostDIB)
        return true;
    const auto sx = static_cast<std::int32_t>(x), sy = static_cast<std::int32_t>(y);
    const auto sw = static_cast<std::int32_t>(w), sh = static_cast<std::int32_t>(h);
    return layer ? destinationDC->DrawLayer(sx, sy, sw, sh, buffer.data(), w * 4)
                 : destinationDC->WritePixels(sx, sy, sw, sh, buffer.data(), w * 4);
}

// Columns [begin, end) of a stored row of a picture.
auto RowsOf(const PixelView& src)
{
    return [src](std::int64_t row, std::int64_t begin, std::int64_t end) {
        return SourceRow{src.row(row) + begin * 4, begin, end};
    };
}

// Degrees of a turn, whole, within -359..359: round(angle) Mod 360.
std::int32_t WholeDegrees(double angle)
{
    return static_cast<std::int32_t>(std::fmod(std::nearbyint(angle), 360.0));
}

} // namespace

bool c32bppDIB::BlendPixels(DrawingSurface* destinationDC, WorkImage& work, std::int32_t srcX, std::int32_t srcY,
                            std::int32_t destX, std::int32_t destY, std::int32_t width, std::int32_t height,
                            std::int32_t opacity, c32bppDIB* destHostDIB, std::int32_t grayScale, float lightness)
{
    // 1. The source, and what is cut at the left and top edges.
    WorkImage lit;
    PixelView src;
    Placement at{destX, destY, width, height, 0, 0};
    if (!work.empty()) {
        src = ViewOf(work);
        at = PlaceWork(destX, destY, width, height);
    } else if (lightness != 0) {
        // A lightened copy; what falls outside the destination is skipped below.
        std::int32_t ax = srcX, ay = srcY, aw = width, ah = height;
        AdjustLightness(this, lightness, lit, ax, ay, aw, ah);
        src = ViewOf(lit);
        at.firstRow = at.h - 1;
    } else {
        src = ViewOf(*this);
        std::int64_t sx = srcX, sy = srcY;
        if (at.x < 0) {
            sx -= at.x;
            at.w += at.x;
            at.x = 0;
        }
        if (at.y < 0) {
            sy -= at.y;
            at.h += at.y;
            at.y = 0;
        }
        at.srcCol = sx;
        at.firstRow = std::int64_t{m_height} - 1 - sy;
    }
    // 2 - 7, then the input is freed.
    const bool drawn = ComposeRows(destinationDC, destHostDIB, at, src.base != nullptr, src.width, src.height, opacity,
                                   grayScale, destHostDIB == this && src.base == m_pixels.get(), RowsOf(src));
    work.clear();
    return drawn;
}

bool c32bppDIB::MirrorPixels(std::int32_t& srcX, std::int32_t& srcY, std::int32_t srcWidth, std::int32_t srcHeight,
                             std::int32_t& destWidth, std::int32_t& destHeight, WorkImage& work, c32bppDIB* target,
                             float& lightness)
{
    if (destWidth >= 0 && destHeight >= 0)
        return false;
    if (!m_pixels || srcWidth < 1 || srcHeight < 1)
        return false;
    const bool flipX = destWidth < 0, flipY = destHeight < 0;
    MutablePixelView out;
    if (target) {
        if (target == this || target->Handle() == 0)
            return false;
        out = MutableViewOf(*target);
    } else {
        if (!work.allocate(srcWidth, srcHeight))
            return false;
        out = MutableViewOf(work);
    }
    const std::int64_t rows = std::min<std::int64_t>(srcHeight, out.height);
    const std::int64_t cols = std::min<std::int64_t>(srcWidth, out.width);
    // Output column m reads source column first + step x m; only those inside the picture.
    const std::int64_t first = flipX ? std::int64_t{srcX} + srcWidth - 1 : srcX;
    const std::int64_t step = flipX ? -1 : 1;
    std::int64_t mBegin = 0, mEnd = cols;
    if (flipX) {
        mBegin = std::max<std::int64_t>(0, first - (m_width - 1));
        mEnd = std::min<std::int64_t>(cols, first + 1);
    } else {
        mBegin = std::max<std::int64_t>(0, -first);
        mEnd = std::min<std::int64_t>(cols, m_width - first);
    }
    for (std::int64_t k = 0; k < rows && mBegin < mEnd; ++k) {
        const std::int64_t sy = flipY ? std::int64_t{srcY} + srcHeight - 1 - k : std::int64_t{srcY} + k;
        if (sy < 0 || sy >= m_height)
            continue;
        const std::uint8_t* in = m_pixels.get() + (m_height - 1 - sy) * std::int64_t{scanWidth()};
        std::uint8_t* o = out.row(out.height - 1 - k);
        if (!flipX) {
            std::memcpy(o + mBegin * 4, in + (first + mBegin) * 4, static_cast<std::size_t>((mEnd - mBegin) * 4));
        } else {
            for (std::int64_t m = mBegin; m < mEnd; ++m)
                std::memcpy(o + m * 4, in + (first + step * m) * 4, 4);
        }
    }
    srcX = 0;
    srcY = 0;
    destWidth = destWidth < 0 ? -destWidth : destWidth;
    destHeight = destHeight < 0 ? -destHeight : destHeight;
    ApplyLightness(out, out.height - rows, out.height, 0, cols, lightness);
    return true;
}

void c32bppDIB::AdjustLightness(const c32bppDIB* source, float lightness, WorkImage& work, std::int32_t& x,
                                std::int32_t& y, std::int32_t& width, std::int32_t& height)
{
    if (lightness == 0 || (source && source->Handle() == 0))
        return;
    if (source) {
        if (!work.allocate(width, height))
            return;
        const Lightness light(lightness);
        const PixelView in = ViewOf(*source);
        const std::int64_t mBegin = std::max<std::int64_t>(0, -std::int64_t{x});
        const std::int64_t mEnd = std::min<std::int64_t>(width, in.width - x);
        for (std::int64_t k = 0; k < height && mBegin < mEnd; ++k) {
            const std::int64_t sy = std::int64_t{y} + k;
            if (sy < 0 || sy >= in.height)
                continue;
            light.apply(in.row(in.height - 1 - sy) + (x + mBegin) * 4, work.storedRow(height - 1 - k) + mBegin * 4,
                        mEnd - mBegin);
        }
    } else if (!work.empty()) {
        // Rows from the top k0 .. k1 - 1 are stored rows height - k1 .. height - 1 - k0.
        const std::int64_t mBegin = std::max<std::int64_t>(0, x);
        const std::int64_t mEnd = std::min<std::int64_t>(std::int64_t{x} + width, work.width);
        const std::int64_t k0 = std::max<std::int64_t>(0, y);
        const std::int64_t k1 = std::min<std::int64_t>(std::int64_t{y} + height, work.height);
        ApplyLightness(MutableViewOf(work), work.height - k1, work.height - k0, mBegin, mEnd - mBegin, lightness);
    }
    x = 0;
    y = 0;
}

bool c32bppDIB::StretchPixels(WorkImage& out, WorkImage& in, c32bppDIB* target, std::int32_t srcX, std::int32_t srcY,
                              std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t destX, std::int32_t destY,
                              std::int32_t& destWidth, std::int32_t& destHeight, float& lightness, Sampler sampler)
{
    if (srcWidth == 0)
        srcWidth = m_width;
    if (srcHeight == 0)
        srcHeight = m_height;
    const PixelView input = in.empty() ? ViewOf(*this) : ViewOf(in);
    // A source rectangle that is not inside the input draws nothing.
    if (input.base == nullptr || srcX < 0 || srcY < 0 || srcWidth < 1 || srcHeight < 1
        || std::int64_t{srcX} + srcWidth > input.width || std::int64_t{srcY} + srcHeight > input.height
        || target == this)
        return false;

    std::int64_t outW, outH, offX = 0, offY = 0;
    double xs, ys;
    if (!target) {
        outW = std::abs(std::int64_t{destWidth});
        outH = std::abs(std::int64_t{destHeight});
        if (outW == 0 || outH == 0)
            return false;
        xs = static_cast<double>(srcWidth) / static_cast<double>(outW);
        ys = static_cast<double>(srcHeight) / static_cast<double>(outH);
        if (destX < 0) {
            outW += destX;
            offX = -std::int64_t{destX};
        }
        // Rows are made from the bottom, so those cut at the top are simply not made.
        if (destY < 0)
            outH += destY;
    } else {
        if (target->Handle() == 0)
            return false;
        outW = target->Width();
        outH = target->Height();
        xs = static_cast<double>(srcWidth) / static_cast<double>(outW);
        ys = static_cast<double>(srcHeight) / static_cast<double>(outH);
        offX = destX;
        offY = destY;
    }
    if (outW <= 0 || outH <= 0)
        return false;
    MutablePixelView output;
    if (target) {
        output = MutableViewOf(*target);
    } else {
        if (!out.allocate(static_cast<std::int32_t>(outW), static_cast<std::int32_t>(outH)))
            return false;
        output = MutableViewOf(out);
    }
    const std::int64_t bottom = input.height - srcHeight - srcY;
    const std::int64_t lastCol = std::int64_t{srcX} + srcWidth - 1;
    const bool linear = sampler == Sampler::Linear || (sampler == Sampler::Property && m_highQuality);

    if (!linear) {
        // Source byte columns once per call; each output row copies whole pixels.
        std::vector<std::int64_t> column(static_cast<std::size_t>(outW));
        for (std::int64_t i = 0; i < outW; ++i)
            column[i] =
                std::clamp<std::int64_t>(FloorOf(static_cast<double>(i + offX) * xs + srcX), srcX, lastCol) * 4;
        // An output row that reads the same source row as the one before is a copy of it.
        std::int64_t previous = -1;
        for (std::int64_t y = 0; y < outH; ++y) {
            const std::int64_t row = std::clamp<std::int64_t>(FloorOf(static_cast<double>(y + offY) * ys) + bottom,
                                                              bottom, bottom + srcHeight - 1);
            std::uint8_t* o = output.row(y);
            if (row == previous) {
                std::memcpy(o, output.row(y - 1), static_cast<std::size_t>(outW) * 4);
                continue;
            }
            const std::uint8_t* s = input.row(row);
            for (std::int64_t i = 0; i < outW; ++i)
                std::memcpy(o + i * 4, s + column[i], 4);
            previous = row;
        }
    } else {
        // Separable, in whole numbers (PixelStages::SampleWhole): each source row that output rows
        // read is taken across to the output's columns once and kept while they read it (two are
        // kept, the older one goes); each output row is then the blend of two such rows down.
        // Column weights once per call, row weights once per row. Columns count from the first
        // one read (they only grow from left to right), so that rows handed over start there.
        const auto n = static_cast<std::size_t>(outW);
        std::vector<std::int32_t> at(n);
        std::vector<std::uint32_t> weights(n);
        std::vector<LinearColumn> columns(n);
        bool wholeColumns = true;
        for (std::size_t i = 0; i < n; ++i) {
            columns[i] = LinearColumnAt(static_cast<double>(std::int64_t(i) + offX) * xs + srcX, lastCol);
            wholeColumns = wholeColumns && WholeWeight(columns[i].w1) == 0;
        }
        const std::int64_t first = columns.front().c0, span = columns.back().c1 - first + 1;
        for (std::size_t i = 0; i < n; ++i) {
            const LinearColumn& c = columns[i];
            std::int64_t left = c.c0 - first;
            std::uint32_t x1 = static_cast<std::uint32_t>(WholeWeight(c.w1));
            // The kernels read a column's taps side by side: a pixel alone is read with its left
            // neighbour weighing 0, or (the only column) with a clear one beside it.
            if (c.c1 == c.c0 && left > 0)
                --left, x1 = kWeightOne;
            at[i] = static_cast<std::int32_t>(left * 4);
            weights[i] = (kWeightOne - x1) | x1 << 16;
        }
        const PixelKernels::AcrossColumns table{at.data(), weights.data()};
        // While the width's class is choosing its build, the picture's own time tells.
        const PixelKernels::Sampler_Turn turn = PixelKernels::Sampler_For_Picture(outW, outW * outH);
        const PixelKernels::Table& kernels = *turn.table;
        const auto started = turn.timed ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
        // A single column is read from a copy with a clear pixel beside it.
        std::uint8_t lone[8] = {};
        auto sourceRow = [&](std::int64_t row) -> const std::uint8_t* {
            if (span > 1)
                return input.row(row) + first * 4;
            std::memcpy(lone, input.row(row) + first * 4, 4);
            return lone;
        };
        std::vector<std::int16_t> across[2];
        across[0].resize(n * 4), across[1].resize(n * 4);
        std::int64_t acrossRow[2] = {-1, -1}, used[2] = {0, 0}, uses = 0;
        auto acrossOf = [&](std::int64_t row, std::int64_t keep) -> const std::int16_t* {
            for (int k = 0; k < 2; ++k)
                if (acrossRow[k] == row) {
                    used[k] = ++uses;
                    return across[k].data();
                }
            const int k = acrossRow[0] == keep ? 1 : acrossRow[1] == keep ? 0 : used[0] <= used[1] ? 0 : 1;
            kernels.acrossRow(sourceRow(row), table, outW, across[k].data());
            acrossRow[k] = row;
            used[k] = ++uses;
            return across[k].data();
        };

        for (std::int64_t y = 0; y < outH; ++y) {
            const LinearRow r = LinearRowAt(static_cast<double>(y + offY) * ys + static_cast<double>(bottom));
            const int y1 = kWeightOne - WholeWeight(r.v0);
            std::uint8_t* o = output.row(y);
            if (wholeColumns && (y1 == 0 || y1 == kWeightOne)) {
                // One tap of weight 1 x 1: the sample is the pixel itself.
                const std::uint8_t* s = input.row(y1 == 0 ? r.r0 : r.r1);
                for (std::size_t i = 0; i < n; ++i)
                    std::memcpy(o + i * 4, s + columns[i].c0 * 4, 4);
            } else if (y1 == 0 || y1 == kWeightOne) {
                // Only one of the rows weighs.
                const std::int16_t* only = acrossOf(y1 == 0 ? r.r0 : r.r1, -1);
                kernels.downRow(only, only, outW, 0, o);
            } else {
                const std::int16_t* row0 = acrossOf(r.r0, r.r1);
                const std::int16_t* row1 = acrossOf(r.r1, r.r0);
                kernels.downRow(row0, row1, outW, y1, o);
            }
        }
        if (turn.timed)
            PixelKernels::Sampler_Took(
                turn, std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), outW * outH);
    }

    destWidth = static_cast<std::int32_t>(outW);
    destHeight = static_cast<std::int32_t>(outH);
    in.clear();
    ApplyLightness(output, 0, outH, 0, outW, lightness);
    return true;
}

bool c32bppDIB::RenderRotated(DrawingSurface* destinationDC, float angle, std::int32_t destX, std::int32_t destY,
                              std::int32_t destWidth, std::int32_t destHeight, std::int32_t srcX, std::int32_t srcY,
                              std::int32_t srcWidth, std::int32_t srcHeight, std::int32_t opacity,
                              c32bppDIB* destHostDIB, std::int32_t grayScale, float lightness)
{
    if (isGDIplusEnabled()
        && paintThroughBridge(destinationDC, destHostDIB, angle, opacity, destX, destY, destWidth, destHeight, srcX,
                              srcY, srcWidth, srcHeight, m_highQuality, grayScale, lightness))
        return true;
    if (!m_pixels || !std::isfinite(angle) || srcWidth < 1 || srcHeight < 1 || destWidth == 0 || destHeight == 0
        || srcX < 0 || srcY < 0 || std::int64_t{srcX} + srcWidth > m_width
        || std::int64_t{srcY} + srcHeight > m_height)
        return false;

    // 2. Mirrored, or lightened, copy of the source rectangle.
    WorkImage work;
    if (!MirrorPixels(srcX, srcY, srcWidth, srcHeight, destWidth, destHeight, work, nullptr, lightness)
        && (destWidth < 0 || destHeight < 0))
        return false;
    if (work.empty() && lightness != 0) {
        AdjustLightness(this, lightness, work, srcX, srcY, srcWidth, srcHeight);
        if (work.empty())
            return false;
    }
    // Drawn into itself: the rows are sampled while the picture changes, so from a copy of it
    // (the whole picture, which keeps every position as it is).
    const bool copyOfAll = work.empty() && destHostDIB == this;
    if (copyOfAll) {
        if (!work.allocate(m_width, m_height))
            return false;
        std::memcpy(work.bytes.data(), m_pixels.get(), work.bytes.size());
    }

    // 3 - 5. Scale, whole degrees, and a square that holds the turned picture.
    const double xs = static_cast<double>(destWidth) / srcWidth;
    const double ys = static_cast<double>(destHeight) / srcHeight;
    const std::int32_t ang = WholeDegrees(angle);
    const double pi = 4.0 * std::atan(1.0);
    const double theta = -ang * pi / 180.0;
    const double C = std::cos(theta), S = std::sin(theta);
    const double diagonal = std::nearbyint(
        std::sqrt(static_cast<double>(destWidth) * destWidth + static_cast<double>(destHeight) * destHeight));
    if (diagonal > INT32_MAX)
        return false;
    const auto D = static_cast<std::int64_t>(diagonal);
    // The square is never made: each of its rows is sampled where the picture lies and composed
    // at once. It is refused at the sizes a work image could not have.
    if (D < 1 || D * D * 4 > INT32_MAX)
        return false;

    // 6, 7. Source, its centre and the square's offsets.
    const PixelView src = work.empty() ? ViewOf(*this) : ViewOf(work);
    const std::int64_t bottom = work.empty() || copyOfAll ? std::int64_t{m_height} - srcHeight - srcY : 0;
    const std::int64_t xEnd = std::int64_t{srcX} + srcWidth, yEnd = bottom + srcHeight;
    const std::int64_t cx = srcWidth / 2 + std::int64_t{srcX}, cy = srcHeight / 2 + bottom;
    const std::int64_t offX = (D - srcWidth) / 2 - srcX, offY = (D - srcHeight) / 2 - bottom;

    // 8. Each output row walks the source incrementally along the inverse mapping.
    PixelKernels::TurnWalk walk;
    walk.base = src.base;
    walk.rowBytes = src.width * 4;
    walk.left = static_cast<double>(srcX);
    walk.right = static_cast<double>(xEnd);
    walk.bottom = static_cast<double>(bottom);
    walk.top = static_cast<double>(yEnd);
    walk.stepX = C / xs;
    walk.stepY = S / ys;
    const auto turnRow = m_highQuality ? PixelKernels::Active().turnRowLinear : PixelKernels::Active().turnRowNearest;
    const double left = static_cast<double>(-offX - cx);
    std::vector<std::uint8_t> samples(static_cast<std::size_t>(D) * 4);
    auto rowOf = [&](std::int64_t stored, std::int64_t begin, std::int64_t end) {
        const double di = static_cast<double>(stored - offY - cy);
        const double sx = left * C / xs + di * S / xs + static_cast<double>(cx);
        const double sy = static_cast<double>(cy) + di * C / ys - left * S / ys;
        const PixelKernels::Span span = turnRow(walk, sx, sy, D, begin, end, samples.data());
        if (span.begin >= span.end)
            return SourceRow{};
        return SourceRow{samples.data() + (span.begin - begin) * 4, span.begin, span.end};
    };

    // 9, 10. The square, centred on the destination rectangle, its rows from the top (which
    // measured faster here than the order of memory); then the copy of step 2 is freed.
    const Placement at = PlaceWork(static_cast<std::int32_t>(destX + destWidth / 2 - D / 2),
                                   static_cast<std::int32_t>(destY + destHeight / 2 - D / 2), D, D);
    const bool drawn =
        ComposeRows(destinationDC, destHostDIB, at, true, D, D, opacity * 255 / 100, grayScale, true, rowOf);
    work.clear();
    return drawn;
}

bool c32bppDIB::paintThroughBridge(DrawingSurface* surface, c32bppDIB* host, float angle, std::int32_t opacityPercent,
                                   std::int32_t destX, std::int32_t destY, std::int32_t destWidth,
                                   std::int32_t destHeight, std::int32_t srcX, std::int32_t srcY,
                                   std::int32_t srcWidth, std::int32_t srcHeight, bool smooth, std::int32_t grayScale,
                                   float lightness)
{
    std::unique_ptr<DrawingBridge> ownBridge;
    DrawingBridge* bridge = bridgeForDrawing(ownBridge);
    if (!bridge)
        return false;
    PaintDestination destination;
    if (host)
        destination.dib = host;
    else if (surface)
        destination.painter = surface->Painter();
    const SelectedInDC selected(host);
    return bridge->PaintBitmap(*this, destination, angle, opacityPercent, destX, destY, destWidth, destHeight, srcX,
                               srcY, srcWidth, srcHeight, smooth, grayScale, m_gdiToken, lightness);
}

bool c32bppDIB::Render(DrawingSurface* destinationDC, std::int32_t destX, std::int32_t destY, std::int32_t destWidth,
                       std::int32_t destHeight, std::int32_t SrcX, std::int32_t SrcY, std::int32_t srcWidth,
                       std::int32_t srcHeight, std::int32_t Opacity, bool blend, bool SetHalfTone,
                       c32bppDIB* destHostDIB, std::int32_t grayScale, float LightAdjustment, float Angle,
                       bool CenterOnDestXY)
{
    (void)blend;
    // 1, 2. Nothing to draw, or nowhere to draw it.
    if (Opacity < 1)
        return Handle() != 0;
    if (Handle() == 0 || (destinationDC == nullptr && destHostDIB == nullptr) || destHostDIB == this)
        return false;
    // Sizes that cannot be made positive.
    if (destWidth == INT32_MIN || destHeight == INT32_MIN || srcWidth == INT32_MIN || srcHeight == INT32_MIN
        || !std::isfinite(Angle))
        return false;

    // 3. Defaults and the source rectangle cut to the picture.
    if (destWidth == 0)
        destWidth = m_width;
    if (destHeight == 0)
        destHeight = m_height;
    SrcX = std::max(SrcX, 0);
    SrcY = std::max(SrcY, 0);
    if (srcWidth == 0) {
        srcWidth = m_width;
    } else if (srcWidth < 0) {
        destWidth = -destWidth;
        srcWidth = -srcWidth;
    }
    if (srcHeight == 0) {
        srcHeight = m_height;
    } else if (srcHeight < 0) {
        destHeight = -destHeight;
        srcHeight = -srcHeight;
    }
    if (std::int64_t{SrcX} + srcWidth > m_width)
        srcWidth = m_width - SrcX;
    if (std::int64_t{SrcY} + srcHeight > m_height)
        srcHeight = m_height - SrcY;
    // A source rectangle outside the picture draws nothing on every path.
    if (srcWidth < 1 || srcHeight < 1)
        return false;

    // 4 - 7. Rotation, opacity percentage, lightness range, centring.
    const bool rotate = Angle != std::trunc(Angle) || WholeDegrees(Angle) != 0;
    std::int32_t percent = Opacity % 100;
    if (percent == 0)
        percent = 100;
    if (!(LightAdjustment >= -100 && LightAdjustment <= 100))
        LightAdjustment = 0;
    if (CenterOnDestXY) {
        destX -= std::abs(destWidth) / 2;
        destY -= std::abs(destHeight) / 2;
    }

    // 8. Turned drawing.
    // The bridge's drawing selects the host itself; the own stages write its memory directly.
    if (rotate)
        return RenderRotated(destinationDC, Angle, destX, destY, destWidth, destHeight, SrcX, SrcY, srcWidth, srcHeight,
                             percent, destHostDIB, grayScale, LightAdjustment);

    // 9 - 11. Plain drawing takes the blit's place; the rest goes to the bridge when enabled.
    const bool mirrored = destWidth <= 0 || destHeight < 0;
    const bool stretched = std::abs(destWidth) != srcWidth || std::abs(destHeight) != srcHeight;
    const bool blit = !m_keepGDIplusActive && !(isGDIplusEnabled() && m_gdiToken != 0) && isAlphaBlendFriendly()
        && !mirrored && grayScale == -1 && LightAdjustment == 0 && (!stretched || !m_highQuality);
    if (!blit && isGDIplusEnabled())
        return paintThroughBridge(destinationDC, destHostDIB, 0, percent, destX, destY, destWidth, destHeight, SrcX, SrcY,
                                  srcWidth, srcHeight, m_highQuality, grayScale, LightAdjustment);

    // 12, 13. The own engine; in the blit's place the halftone stretch is the two-by-two sampler.
    const Sampler sampler = !blit ? Sampler::Property
        : SetHalfTone && (m_capabilityFlags & capNT) ? Sampler::Linear
                                                     : Sampler::Nearest;
    const std::int32_t opacity = percent * 255 / 100;
    WorkImage work;
    if (mirrored && !MirrorPixels(SrcX, SrcY, srcWidth, srcHeight, destWidth, destHeight, work, nullptr, LightAdjustment))
        return false;
    if (stretched) {
        WorkImage scaled;
        std::int32_t outW = destWidth, outH = destHeight;
        if (!StretchPixels(scaled, work, nullptr, SrcX, SrcY, srcWidth, srcHeight, destX, destY, outW, outH,
                           LightAdjustment, sampler))
            return false;
        // The part cut off at the left and top is not in the scaled picture.
        return BlendPixels(destinationDC, scaled, 0, 0, std::max(destX, 0), std::max(destY, 0), outW, outH, opacity,
                           destHostDIB, grayScale, LightAdjustment);
    }
    return BlendPixels(destinationDC, work, SrcX, SrcY, destX, destY, destWidth, destHeight, opacity, destHostDIB,
                       grayScale, LightAdjustment);
}

bool c32bppDIB::RenderDropShadow_JIT(DrawingSurface* hDC, std::int32_t X, std::int32_t Y, std::int32_t blurDepth,
                                     std::int32_t Color, std::int32_t Opacity, float LightAdjustment,
                                     c32bppDIB* destHostDIB)
{
    const std::unique_ptr<c32bppDIB> shadow = CreateDropShadow(blurDepth, Color);
    if (!shadow)
        return false;
    return shadow->Render(hDC, X, Y, 0, 0, 0, 0, 0, 0, Opacity, true, true, destHostDIB, -1, LightAdjustment, 0, false);
}
