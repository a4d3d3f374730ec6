/*
 * Works out, pixel by pixel, what a drawing should look like, and supplies test images, an
 * in-memory surface and a comparison to check real output against it. Render settles its
 * arguments, makes a mirrored or lightened copy when needed, rotates or stretches it, and hands
 * the result to Blend, which lays it on the target through Compose. Colours are premultiplied by
 * alpha and held in blue, green, red, alpha order. Picture::at counts rows from the top, while the
 * samplers count stored rows from the bottom, so many loops turn y over.
 */
#include "DrawingReference.h"

#include "c32bppDIB.h"
#include "modParsers.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace DrawRef {

namespace {

// A byte written only when the value fits.
void Put(int& byte, long value)
{
    // There is no clamping: a sum of 260 over an old 40 leaves the 40 in place. Compose relies on
    // this per channel, so one channel may keep its old value while the others change.
    if (value >= 0 && value <= 255)
        byte = static_cast<int>(value);
}

} // namespace

Picture FromDIB(const c32bppDIB& dib)
{
    Picture p(dib.Width(), dib.Height());
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // The DIB keeps its bottom row first, so picture row 0 comes from the last scan line.
            // The size_t cast makes the row offset wide enough before it is multiplied.
            const std::uint8_t* q = dib.BitsPointer() + static_cast<std::size_t>(p.height - 1 - y) * dib.scanWidth() + x * 4;
            p.at(x, y) = {q[0], q[1], q[2], q[3]};
        }
    return p;
}

void ToDIB(const Picture& picture, c32bppDIB& dib)
{
    // The size must be set before the loop, which takes both the buffer address and the scan width
    // from the DIB.
    dib.InitializeDIB(picture.width, picture.height);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            std::uint8_t* q = dib.BitsPointer() + static_cast<std::size_t>(picture.height - 1 - y) * dib.scanWidth() + x * 4;
            const Px& p = picture.at(x, y);
            q[0] = static_cast<std::uint8_t>(p.b);
            q[1] = static_cast<std::uint8_t>(p.g);
            q[2] = static_cast<std::uint8_t>(p.r);
            q[3] = static_cast<std::uint8_t>(p.a);
        }
    dib.setAlpha(true);
}

// Makes a repeatable picture from the seed: unsigned arithmetic wraps, so the same seed and size
// give the same pixels. Each draw advances one shared state, so adding, removing or reordering a
// draw changes all pixels after it.
Picture TestPicture(int width, int height, unsigned seed)
{
    Picture p(width, height);
    unsigned state = seed * 2654435761u + 12345u;
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return (state >> 16) & 0x7FFF;
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned pick = next() % 100;
            // About 20% of pixels are clear, 35% opaque and the rest have alpha 1 to 254, so each
            // alpha case of Compose gets exercised. The second draw happens only for the partial
            // ones.
            const int a = pick < 20 ? 0 : pick < 55 ? 255 : 1 + static_cast<int>(next() % 254);
            // A ramp over the width plus noise of 0 to 39, wrapped at 256. The max keeps a picture
            // one pixel wide from dividing by zero.
            const int r = (x * 255 / std::max(width - 1, 1) + static_cast<int>(next() % 40)) % 256;
            const int g = (y * 255 / std::max(height - 1, 1) + static_cast<int>(next() % 40)) % 256;
            const int b = static_cast<int>((x * 37 + y * 91 + next() % 60) % 256);
            // Premultiplying keeps each colour at or below alpha, which Compose and Lighten count
            // on: blue 200 at alpha 128 is stored as 100.
            p.at(x, y) = {b * a / 255, g * a / 255, r * a / 255, a};
        }
    return p;
}

// An opaque pattern that differs along both axes, so a shifted or mirrored result shows up. Red
// alternates between 230 and 40 in squares of four pixels.
Picture Background(int width, int height)
{
    Picture p(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            p.at(x, y) = {(x * 7 + y * 3) % 256, (x * x + 5 * y) % 256, ((x / 4 + y / 4) % 2) ? 230 : 40, 255};
    return p;
}

// Returns the unclamped grey as a long, because Compose treats a value outside 0 to 255
// differently depending on alpha and opacity. In the default rounding mode nearbyint sends halves
// to the even number, so 2.5 becomes 2.
long GreyOf(const Px& p, int code)
{
    const modParsers::GrayWeights w = modParsers::GrayScaleWeights(code);
    const float g = static_cast<float>(p.r) * w.red + static_cast<float>(p.g) * w.green + static_cast<float>(p.b) * w.blue;
    return static_cast<long>(std::nearbyint(g));
}

// Lays the premultiplied pixel s over d and returns the result. Opacity is 0 to 255, grey is -1
// for no conversion, and d.a changes only when bitmap is true.
Px Compose(Px d, const Px& s, int opacity, int grey, bool bitmap)
{
    const int a = s.a;
    if (a == 0)
        return d;
    int sb = s.b, sg = s.g, sr = s.r;
    bool greyAndOpaque = false;
    long g = 0;
    if (grey != -1) {
        g = GreyOf(s, grey);
        sb = sg = sr = static_cast<int>(g & 255);
        // An opaque grey pixel is kept apart because it is written from the full value of g
        // through Put, while the other branches use g cut to its low eight bits.
        greyAndOpaque = opacity == 255 && a == 255;
    }
    if (opacity == 255) {
        if (greyAndOpaque) {
            Put(d.b, g);
            Put(d.g, g);
            Put(d.r, g);
            if (bitmap)
                d.a = 255;
        } else if (a == 255) {
            d.b = sb, d.g = sg, d.r = sr;
            if (bitmap)
                d.a = a;
        } else {
            const int inv = 255 - a;
            // For source blue 100 at alpha 128 over 200, inv is 127 and the result is 100 + 200 *
            // 127 / 255 = 199. The source is added unscaled since it is already premultiplied.
            const Px old = d;
            Put(d.b, sb + old.b * inv / 255);
            Put(d.g, sg + old.g * inv / 255);
            Put(d.r, sr + old.r * inv / 255);
            if (bitmap)
                Put(d.a, a + old.a * inv / 255);
        }
        return d;
    }
    // Opacity scales the source alpha first, with the fraction dropped: alpha 128 at opacity 127
    // gives 63, so inv is 192. Blue 100 over 200 is then (200 * 192 + 100 * 127) / 255 = 200.
    // Dividing once after the sum loses less than dividing each term, and gives different numbers
    // from the full-opacity branch.
    const int inv = 255 - a * opacity / 255;
    const Px old = d;
    Put(d.b, (old.b * inv + sb * opacity) / 255);
    Put(d.g, (old.g * inv + sg * opacity) / 255);
    Put(d.r, (old.r * inv + sr * opacity) / 255);
    if (bitmap)
        Put(d.a, (old.a * inv + a * opacity) / 255);
    return d;
}

// Shifts the colours by a percentage of alpha, not of 255, because they are premultiplied. Clear
// pixels are returned untouched.
Px Lighten(const Px& p, float lightness)
{
    if (p.a == 0)
        return p;
    const float L = lightness / 100.0f * 255.0f;
    // Rounds first and then divides as an integer, toward zero. Alpha 128 with lightness 50 gives
    // 16320 / 255 = 64; with -50 it gives -64.
    const int delta = static_cast<int>(std::nearbyint(static_cast<float>(p.a) * L)) / 255;
    // The upper limit is alpha and not 255, so a lightened pixel stays validly premultiplied.
    auto move = [&](int c) { return L > 0 ? std::min(c + delta, p.a) : std::max(c + delta, 0); };
    return {move(p.b), move(p.g), move(p.r), p.a};
}

Px SampleNearest(const Picture& src, double sx, double sy)
{
    return src.stored(static_cast<long long>(std::floor(sx)), static_cast<long long>(std::floor(sy)));
}

// Lists the up to four stored pixels that make up a bilinear sample, with their weights. A factor
// is a distance, so the weight is one minus it. Vertically the pair is row iy and the one before
// it; horizontally it is column ix and the one after it.
LinearTapList LinearTaps(const Picture& src, double sx, double sy, long long lastCol)
{
    struct Factor {
        long long index;
        double factor;
    };
    Factor rows[2], cols[2];
    int rowCount = 0, colCount = 0;
    const long long iy = static_cast<long long>(std::floor(sy));
    // Row 0 has no row before it, so it is taken alone at full weight.
    if (iy == 0) {
        rows[rowCount++] = {0, 0.0};
    } else {
        // At sy 2.25, fy is 0.75, so row 2 gets weight 0.25 and row 1 gets 0.75. At exactly 2 the
        // whole weight falls on row 1.
        const double fy = 1 - (sy - iy);
        for (int k = 0; k <= 1; ++k)
            rows[rowCount++] = {iy - k, std::fabs(k - fy)};
    }
    const long long ix = static_cast<long long>(std::floor(sx));
    // The last column of the source rectangle has no right neighbour within it, so it stands alone
    // at full weight.
    if (ix == lastCol) {
        cols[colCount++] = {ix, 0.0};
    } else {
        const double fx = sx - ix;
        for (int m = 0; m <= 1; ++m)
            cols[colCount++] = {ix + m, std::fabs(fx - m)};
    }
    LinearTapList taps;
    for (int r = 0; r < rowCount; ++r)
        for (int c = 0; c < colCount; ++c) {
            const Factor& row = rows[r];
            const Factor& col = cols[c];
            // A distance of exactly 1 means zero weight, so the tap is left out and its pixel is
            // not read.
            if (col.factor == 1 || row.factor == 1)
                continue;
            taps.tap[taps.count++] = {src.stored(col.index, row.index), 1 - col.factor, 1 - row.factor};
        }
    return taps;
}

Px SampleLinear(const Picture& src, double sx, double sy, long long lastCol)
{
    // Channels are summed in floating point and rounded down only at the end, so rounding error
    // does not build up per tap.
    double acc[4] = {0, 0, 0, 0};
    for (const LinearTap& tap : LinearTaps(src, sx, sy, lastCol)) {
        const int channel[4] = {tap.px.b, tap.px.g, tap.px.r, tap.px.a};
        for (int c = 0; c < 4; ++c)
            acc[c] += tap.across * tap.down * channel[c];
    }
    return {static_cast<int>(std::floor(acc[0])), static_cast<int>(std::floor(acc[1])),
            static_cast<int>(std::floor(acc[2])), static_cast<int>(std::floor(acc[3]))};
}

// Gives the same bilinear mix as SampleLinear but in integers, where dropped fractions can make a
// channel differ slightly.
Px SampleLinearWhole(const Picture& src, double sx, double sy, long long lastCol)
{
    // The stated weights in whole 2^-14: the right column's and the upper row's rounded, the
    // other of each pair what is left of 2^-14 x 2^14.
    const long long iy = static_cast<long long>(std::floor(sy));
    const long long ix = static_cast<long long>(std::floor(sx));
    long long rows[2] = {iy, iy - 1}, cols[2] = {ix, ix + 1};
    // These defaults cover the edges: with iy 0 the first row takes all 16384, and at lastCol the
    // right column takes nothing, so the duplicated index set below adds nothing.
    long long up = 16384, right = 0;
    if (iy == 0)
        rows[1] = 0;
    else
        up = std::llround(std::floor((1 - std::fabs(0 - (1 - (sy - iy)))) * 16384 + 0.5));
    if (ix == lastCol)
        cols[1] = ix;
    else
        right = std::llround(std::floor((1 - std::fabs((sx - ix) - 1)) * 16384 + 0.5));
    long long across[2][4];
    for (int k = 0; k < 2; ++k) {
        const Px& l = src.stored(cols[0], rows[k]);
        const Px& r = src.stored(cols[1], rows[k]);
        const int left[4] = {l.b, l.g, l.r, l.a}, rightPx[4] = {r.b, r.g, r.r, r.a};
        // Dividing by 128 here and by 2^21 below removes the 2^28 that the two weights bring in
        // together. Values 100 and 200 with right at 4096 give 16000 here, and equal rows then
        // give 16000 * 16384 / 2^21 = 125.
        for (int c = 0; c < 4; ++c)
            across[k][c] = (left[c] * (16384 - right) + rightPx[c] * right) / 128;
    }
    int out[4];
    for (int c = 0; c < 4; ++c)
        out[c] = static_cast<int>((across[0][c] * up + across[1][c] * (16384 - up)) / (1 << 21));
    return {out[0], out[1], out[2], out[3]};
}

// Copies the source rectangle, reversed along the chosen axes and lightened in the same pass.
// Coordinates outside the source are skipped and keep the value a new Picture gave them.
Picture Mirror(const Picture& src, int srcX, int srcY, int srcW, int srcH, bool flipX, bool flipY, float lightness)
{
    Picture out(srcW, srcH);
    for (int k = 0; k < srcH; ++k)
        for (int m = 0; m < srcW; ++m) {
            const int sx = flipX ? srcX + srcW - 1 - m : srcX + m;
            const int sy = flipY ? srcY + srcH - 1 - k : srcY + k;
            if (src.inside(sx, sy))
                out.at(m, k) = lightness != 0 ? Lighten(src.at(sx, sy), lightness) : src.at(sx, sy);
        }
    return out;
}

Picture LightCopy(const Picture& src, int srcX, int srcY, int w, int h, float lightness)
{
    Picture out(w, h);
    for (int k = 0; k < h; ++k)
        for (int m = 0; m < w; ++m)
            if (src.inside(srcX + m, srcY + k))
                out.at(m, k) = Lighten(src.at(srcX + m, srcY + k), lightness);
    return out;
}

namespace {

using Sampler = Px (*)(const Picture&, double, double, long long);

// Fills the output by mapping each output pixel back into the source: xs and ys are source steps
// per output pixel, and offX and offY skip output pixels that were cut off. An empty size returns
// an empty Picture, which callers use as the sign that nothing is visible.
Picture Scale(const Picture& src, int srcX, int srcY, int srcW, int srcH, long long outW, long long outH, double xs,
              double ys, long long offX, long long offY, bool linear, Sampler sampleLinear = SampleLinear)
{
    if (outW <= 0 || outH <= 0)
        return {};
    Picture out(static_cast<int>(outW), static_cast<int>(outH));
    // Turns the rectangle's top-based position into the stored row where it starts: height 10,
    // srcY 2 and srcH 5 give stored row 3.
    const long long bottom = src.height - srcH - srcY;
    const long long lastCol = srcX + srcW - 1;
    for (long long y = outH - 1; y >= 0; --y)
        for (long long i = 0; i < outW; ++i) {
            Px p;
            if (linear) {
                p = sampleLinear(src, (i + offX) * xs + srcX, (y + offY) * ys + bottom, lastCol);
            } else {
                const long long col = static_cast<long long>(std::floor((i + offX) * xs + srcX));
                const long long row = static_cast<long long>(std::floor((y + offY) * ys)) + bottom;
                p = src.stored(col, row);
            }
            out.at(i, outH - 1 - y) = p;
        }
    return out;
}

} // namespace

namespace {

Picture StretchWith(const Picture& src, int srcX, int srcY, int srcW, int srcH, int destX, int destY, int destW,
                    int destH, bool linear, Sampler sampleLinear)
{
    long long outW = std::llabs(destW), outH = std::llabs(destH);
    if (outW == 0 || outH == 0)
        return {};
    // The steps come from the full size before cutting, so a partly hidden drawing keeps its
    // scale. With srcW 10, destW 20 and destX -5, xs is 0.5, outW becomes 15 and offX 5, so the
    // first column samples at 2.5.
    const double xs = static_cast<double>(srcW) / outW, ys = static_cast<double>(srcH) / outH;
    long long offX = 0;
    if (destX < 0) {
        outW += destX;
        offX = -destX;
    }
    // No row offset is needed: Scale counts y from the bottom, so a smaller outH drops the rows at
    // the top, which are the hidden ones.
    if (destY < 0)
        outH += destY;
    return Scale(src, srcX, srcY, srcW, srcH, outW, outH, xs, ys, offX, 0, linear, sampleLinear);
}

} // namespace

Picture Stretch(const Picture& src, int srcX, int srcY, int srcW, int srcH, int destX, int destY, int destW,
                int destH, bool linear)
{
    return StretchWith(src, srcX, srcY, srcW, srcH, destX, destY, destW, destH, linear, SampleLinear);
}

Picture StretchWhole(const Picture& src, int srcX, int srcY, int srcW, int srcH, int destX, int destY, int destW,
                     int destH)
{
    return StretchWith(src, srcX, srcY, srcW, srcH, destX, destY, destW, destH, true, SampleLinearWhole);
}

Picture StretchInto(const Picture& src, int targetW, int targetH, bool linear)
{
    // The step is computed before Scale tests the size, but as a double, so a target of zero does
    // not trap and Scale returns an empty Picture.
    return Scale(src, 0, 0, src.width, src.height, targetW, targetH, static_cast<double>(src.width) / targetW,
                 static_cast<double>(src.height) / targetH, 0, 0, linear);
}

Picture StretchIntoWhole(const Picture& src, int targetW, int targetH)
{
    return Scale(src, 0, 0, src.width, src.height, targetW, targetH, static_cast<double>(src.width) / targetW,
                 static_cast<double>(src.height) / targetH, 0, 0, true, SampleLinearWhole);
}

// Draws the scaled and rotated rectangle in the middle of a square whose side is the destination's
// diagonal, so it fits at any angle: 30 by 40 gives 50. Each square pixel is mapped back to the
// source, which leaves no holes. Source sizes must be at least 1 and destination sizes nonzero,
// since both are divided by.
Picture RotateSquare(const Picture& src, int srcX, int srcY, int srcW, int srcH, int destW, int destH, float angle,
                     bool linear)
{
    const double xs = static_cast<double>(destW) / srcW;
    const double ys = static_cast<double>(destH) / srcH;
    // Only whole degrees are used: 0.4 becomes 0 and 361 becomes 1.
    const long long ang = static_cast<long long>(std::fmod(std::nearbyint(static_cast<double>(angle)), 360.0));
    const double pi = 4 * std::atan(1.0);
    const double theta = -ang * pi / 180;
    const double C = std::cos(theta), S = std::sin(theta);
    const long long D = static_cast<long long>(
        std::nearbyint(std::sqrt(static_cast<double>(destW) * destW + static_cast<double>(destH) * destH)));
    Picture out(static_cast<int>(D), static_cast<int>(D));
    const long long bottom = src.height - srcH - srcY;
    const long long xEnd = srcX + srcW, yEnd = bottom + srcH;
    const long long cx = srcW / 2 + srcX, cy = srcH / 2 + bottom;
    const long long offX = (D - srcW) / 2 - srcX, offY = (D - srcH) / 2 - bottom;
    // i and j run in source coordinates and the offsets bring them to 0 through D - 1. A 30-wide
    // source at srcX 0 in a square of 50 has offX 10, so j goes from -10 to 39.
    for (long long i = -offY; i <= D - offY - 1; ++i) {
        double sx = static_cast<double>(-offX - cx) * C / xs + static_cast<double>(i - cy) * S / xs + cx;
        double sy = cy + static_cast<double>(i - cy) * C / ys - static_cast<double>(-offX - cx) * S / ys;
        for (long long j = -offX; j <= D - offX - 1; ++j) {
            // Points outside the rectangle are not drawn, so the square's corners keep the value a
            // new Picture gave them.
            if (srcX <= sx && sx < xEnd && bottom <= sy && sy < yEnd)
                out.at(j + offX, D - 1 - (i + offY)) =
                    linear ? SampleLinear(src, sx, sy, xEnd - 1) : SampleNearest(src, sx, sy);
            // The position is stepped by addition, and its accumulated rounding can decide which
            // pixel is hit near a boundary; computing it afresh for each j could change results.
            sx = sx + C / xs;
            sy = sy - S / ys;
        }
    }
    return out;
}

// Composes a rectangle onto dst from one of three sources: the prepared picture work, a lightened
// copy of own, or own itself. Returns false if nothing is left after cutting.
bool Blend(Picture& dst, bool dstIsBitmap, const Picture* work, const Picture& own, int srcX, int srcY, int destX,
           int destY, int width, int height, int opacity, int grey, float lightness)
{
    const Picture* src = &own;
    Picture lit;
    long long x = destX, y = destY, w = width, h = height, sx0 = srcX, sy0 = srcY;
    if (work && work->width > 0) {
        src = work;
        sx0 = 0;
        if (x < 0) {
            w += x;
            sx0 = -x;
            x = 0;
        }
        if (y < 0) {
            h += y;
            // Only h shrinks here, and sy0 below follows from it: a work height of 10 with destY
            // -3 gives h 7 and sy0 3, which skips the three hidden top rows.
            y = 0;
        }
        // Rows are read from stored row h - 1 down.
        sy0 = work->height - h;
    } else if (lightness != 0) {
        lit = LightCopy(own, srcX, srcY, width, height, lightness);
        src = &lit;
        sx0 = 0;
        sy0 = 0;
    } else {
        if (x < 0) {
            sx0 -= x;
            w += x;
            x = 0;
        }
        if (y < 0) {
            sy0 -= y;
            h += y;
            y = 0;
        }
    }
    // This limit must come after sy0 is set, otherwise a target shorter than the picture would
    // shift the rows that are read. It ignores x and y, so the inside test in the loop drops what
    // still falls outside.
    if (dstIsBitmap) {
        w = std::min<long long>(w, dst.width);
        h = std::min<long long>(h, dst.height);
    }
    if (w < 1 || h < 1)
        return false;
    for (long long r = 0; r < h; ++r)
        for (long long c = 0; c < w; ++c) {
            if (!src->inside(sx0 + c, sy0 + r) || !dst.inside(x + c, y + r))
                continue;
            dst.at(x + c, y + r) = Compose(dst.at(x + c, y + r), src->at(sx0 + c, sy0 + r), opacity, grey, dstIsBitmap);
        }
    return true;
}

// Runs a whole drawing call. The argument steps depend on their order: zero sizes get defaults
// first, then negative source sizes are turned into destination signs, and only then is the
// rectangle cut to the source. Opacity below 1 counts as success with nothing drawn.
bool Render(Picture& dst, bool dstIsBitmap, const Picture& src, const RenderArgs& args, bool linear)
{
    RenderArgs a = args;
    if (a.opacity < 1)
        return true;
    if (a.destWidth == 0)
        a.destWidth = src.width;
    if (a.destHeight == 0)
        a.destHeight = src.height;
    a.srcX = std::max(a.srcX, 0);
    a.srcY = std::max(a.srcY, 0);
    if (a.srcWidth == 0) {
        a.srcWidth = src.width;
    } else if (a.srcWidth < 0) {
        // A negative source size flips the destination, so two negatives cancel out. The
        // destination default must already be filled in, as negating zero would lose the flip.
        a.destWidth = -a.destWidth;
        a.srcWidth = -a.srcWidth;
    }
    if (a.srcHeight == 0) {
        a.srcHeight = src.height;
    } else if (a.srcHeight < 0) {
        a.destHeight = -a.destHeight;
        a.srcHeight = -a.srcHeight;
    }
    // Only the source is cut, not the destination: a 16-wide source with srcX 10 and srcWidth 10
    // keeps 6 columns, which are then stretched to the requested width.
    if (a.srcX + a.srcWidth > src.width)
        a.srcWidth = src.width - a.srcX;
    if (a.srcY + a.srcHeight > src.height)
        a.srcHeight = src.height - a.srcY;
    if (a.srcWidth < 1 || a.srcHeight < 1)
        return false;
    // A fractional angle takes the rotation path even when it rounds to 0 degrees, so 0.4 is drawn
    // through RotateSquare unturned.
    const bool rotate = a.angle != std::trunc(a.angle) || std::fmod(std::nearbyint(a.angle), 360.0) != 0;
    // Opacity wraps at 100, with multiples of 100 meaning full: 150 acts as 50, which becomes 127
    // on the 255 scale, and 200 acts as 100.
    int percent = std::abs(a.opacity) % 100;
    if (percent == 0)
        percent = 100;
    if (a.light > 100 || a.light < -100)
        a.light = 0;
    if (a.center) {
        a.destX -= std::abs(a.destWidth) / 2;
        a.destY -= std::abs(a.destHeight) / 2;
    }
    const int opacity = percent * 255 / 100;
    const bool flip = a.destWidth < 0 || a.destHeight < 0;
    Picture work;
    bool haveWork = false;
    // RotateSquare takes no lightness and no flip, so both are put into a copy beforehand.
    if (flip || (rotate && a.light != 0)) {
        work = flip ? Mirror(src, a.srcX, a.srcY, a.srcWidth, a.srcHeight, a.destWidth < 0, a.destHeight < 0, a.light)
                    : LightCopy(src, a.srcX, a.srcY, a.srcWidth, a.srcHeight, a.light);
        haveWork = true;
        // The copy holds just the source rectangle, so its origin is 0. Clearing light keeps it
        // from being applied a second time later on.
        a.srcX = a.srcY = 0;
        a.destWidth = std::abs(a.destWidth);
        a.destHeight = std::abs(a.destHeight);
        a.light = 0;
    }
    const Picture& source = haveWork ? work : src;
    if (rotate) {
        const Picture square = RotateSquare(source, a.srcX, a.srcY, a.srcWidth, a.srcHeight, a.destWidth,
                                            a.destHeight, a.angle, linear);
        const int D = square.width;
        // Centres the square on the destination rectangle: 30 by 40 at (100, 100) with D 50 lands
        // at (90, 95).
        return Blend(dst, dstIsBitmap, &square, src, 0, 0, a.destX + a.destWidth / 2 - D / 2,
                     a.destY + a.destHeight / 2 - D / 2, D, D, opacity, a.grey, 0);
    }
    if (a.destWidth != a.srcWidth || a.destHeight != a.srcHeight) {
        Picture scaled =
            linear ? StretchWhole(source, a.srcX, a.srcY, a.srcWidth, a.srcHeight, a.destX, a.destY, a.destWidth,
                                  a.destHeight)
                   : Stretch(source, a.srcX, a.srcY, a.srcWidth, a.srcHeight, a.destX, a.destY, a.destWidth,
                             a.destHeight, false);
        if (scaled.width == 0)
            return false;
        // Lightness is applied after sampling, so it acts on the mixed pixels and their mixed
        // alpha.
        if (a.light != 0)
            for (Px& p : scaled.px)
                p = Lighten(p, a.light);
        // StretchWith has already cut what lies left of or above the target, so the position is
        // raised to 0 to avoid cutting twice.
        return Blend(dst, dstIsBitmap, &scaled, src, 0, 0, std::max(a.destX, 0), std::max(a.destY, 0), scaled.width,
                     scaled.height, opacity, a.grey, 0);
    }
    return Blend(dst, dstIsBitmap, haveWork ? &work : nullptr, src, a.srcX, a.srcY, a.destX, a.destY, a.destWidth,
                 a.destHeight, opacity, a.grey, a.light);
}

// Blurs the source's alpha with a square box and tints it with colour, whose low byte is red. The
// result grows by d pixels on each side, with d held to 0 through 10.
Picture DropShadow(const Picture& src, int blurDepth, int colour)
{
    const int d = std::clamp(blurDepth, 0, 10), k = 2 * d + 1;
    Picture out(src.width + 2 * d, src.height + 2 * d);
    const int c[3] = {(colour >> 16) & 255, (colour >> 8) & 255, colour & 255};
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            long sum = 0;
            // Output x corresponds to source x - d, so this window reaches d pixels to each side
            // of it.
            for (int sy = y - 2 * d; sy <= y; ++sy)
                for (int sx = x - 2 * d; sx <= x; ++sx)
                    if (src.inside(sx, sy))
                        sum += src.at(sx, sy).a;
            // The divisor stays the full window even where it hangs over the edge, which makes the
            // shadow fade out. With d 1, a lone opaque pixel gives 255 / 9 = 28.
            const int a = static_cast<int>(sum / (k * k));
            if (a == 0)
                continue;
            out.at(x, y) = a == 255 ? Px{c[0], c[1], c[2], 255} : Px{a * c[0] / 255, a * c[1] / 255, a * c[2] / 255, a};
        }
    return out;
}

MemorySurface::MemorySurface(const Picture& background, bool readable) : picture(background), readable(readable) {}

// Pixels outside the picture leave the caller's buffer untouched, and the call still succeeds.
// Alpha is reported as 255 whatever the picture holds.
bool MemorySurface::ReadPixels(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                               std::uint8_t* pixels, std::int64_t stride)
{
    if (!readable)
        return false;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            if (picture.inside(x + c, y + r)) {
                const Px& p = picture.at(x + c, y + r);
                std::uint8_t* q = pixels + r * stride + c * 4;
                q[0] = static_cast<std::uint8_t>(p.b);
                q[1] = static_cast<std::uint8_t>(p.g);
                q[2] = static_cast<std::uint8_t>(p.r);
                q[3] = 255;
            }
    return true;
}

// Replaces the colours without blending and leaves the picture's alpha alone. The call is counted
// even if no pixel falls inside.
bool MemorySurface::WritePixels(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                const std::uint8_t* pixels, std::int64_t stride)
{
    ++writes;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            if (picture.inside(x + c, y + r)) {
                const std::uint8_t* q = pixels + r * stride + c * 4;
                Px& p = picture.at(x + c, y + r);
                p.b = q[0], p.g = q[1], p.r = q[2];
            }
    return true;
}

bool MemorySurface::DrawLayer(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                              const std::uint8_t* pixels, std::int64_t stride)
{
    ++layers;
    for (int r = 0; r < height; ++r)
        for (int c = 0; c < width; ++c)
            if (picture.inside(x + c, y + r)) {
                const std::uint8_t* q = pixels + r * stride + c * 4;
                // Source pixels must be premultiplied, as Compose adds them at full opacity.
                // Passing false for bitmap keeps the surface's alpha.
                picture.at(x + c, y + r) = Compose(picture.at(x + c, y + r), {q[0], q[1], q[2], q[3]}, 255, -1, false);
            }
    return true;
}

// Returns an empty string on a match, otherwise the first mismatch in row order. Sizes are
// compared first because the loop uses expected's size to index both pictures.
std::string FirstDifference(const Picture& expected, const Picture& actual, int tolerance)
{
    std::ostringstream out;
    if (expected.width != actual.width || expected.height != actual.height) {
        out << "size " << actual.width << "x" << actual.height << ", expected " << expected.width << "x"
            << expected.height;
        return out.str();
    }
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x) {
            const Px& e = expected.at(x, y);
            const Px& a = actual.at(x, y);
            if (std::abs(e.b - a.b) > tolerance || std::abs(e.g - a.g) > tolerance || std::abs(e.r - a.r) > tolerance
                || std::abs(e.a - a.a) > tolerance) {
                out << "(" << x << "," << y << "): bgra " << a.b << " " << a.g << " " << a.r << " " << a.a
                    << ", expected " << e.b << " " << e.g << " " << e.r << " " << e.a;
                return out.str();
            }
        }
    return {};
}

} // namespace DrawRef
