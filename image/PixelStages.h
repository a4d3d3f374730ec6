#pragma once

#include "c32bppDIB.h"
#include "modParsers.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

// Per-pixel arithmetic shared by the drawing engine's stages and the effects of c32bppDIB:
// views over pixel memory, the lightness change, the grey value and the two-by-two sampler's
// weights (its sums are in PixelKernels).
// Pixels are premultiplied blue, green, red, alpha, rows bottom-up ("stored" rows). Single
// precision where the arithmetic is fixed in it, double for the sampler's weights; the
// results are the same on every machine with IEEE arithmetic and no fused multiply-add.
namespace PixelStages {

struct PixelView {
    const std::uint8_t* base = nullptr;
    std::int64_t width = 0;
    std::int64_t height = 0;
    const std::uint8_t* row(std::int64_t stored) const { return base + stored * width * 4; }
};

struct MutablePixelView {
    std::uint8_t* base = nullptr;
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::uint8_t* row(std::int64_t stored) const { return base + stored * width * 4; }
};

inline PixelView ViewOf(const c32bppDIB& dib)
{
    return {dib.BitsPointer(), dib.Width(), dib.Height()};
}
inline PixelView ViewOf(const WorkImage& work)
{
    return {work.empty() ? nullptr : work.bytes.data(), work.width, work.height};
}
inline MutablePixelView MutableViewOf(c32bppDIB& dib)
{
    return {dib.BitsPointer(), dib.Width(), dib.Height()};
}
inline MutablePixelView MutableViewOf(WorkImage& work)
{
    return {work.empty() ? nullptr : work.bytes.data(), work.width, work.height};
}

// Blue, green and red bytes of a colour value (red in the low byte), as SetPixel and the
// effects take colours.
inline std::array<unsigned, 3> ColourBytes(std::int32_t colour)
{
    return {static_cast<unsigned>((colour / 65536) & 255), static_cast<unsigned>((colour / 256) & 255),
            static_cast<unsigned>(colour & 255)};
}

// floor(v) as a whole number, without a call into the maths library. Internal linkage here
// and below: the AVX2 kernels are built from these too, and their copies must never stand in
// for the ones of the rest of the program.
static inline std::int64_t FloorOf(double v)
{
    const auto t = static_cast<std::int64_t>(v);
    return static_cast<double>(t) > v ? t - 1 : t;
}

// Lighter (positive) or darker (negative) by a share of full scale, -100..100 per cent, not 0:
// with L = lightness / 100 x 255 in single precision, each colour byte c of a pixel of alpha a
// moves by round(a x L) \ 255 and stays within 0..a. Alpha is kept; clear pixels are skipped.
class Lightness
{
public:
    explicit Lightness(float lightness)
    {
        const float L = lightness / 100.0f * 255.0f;
        m_lighter = L > 0;
        for (int a = 0; a < 256; ++a)
            m_delta[static_cast<std::size_t>(a)] = static_cast<int>(std::lrint(static_cast<float>(a) * L)) / 255;
    }
    // `count` pixels from `in` to `out` (which may be the same); out pixels of clear in pixels
    // are left as they are.
    void apply(const std::uint8_t* in, std::uint8_t* out, std::int64_t count) const
    {
        for (std::int64_t i = 0; i < count; ++i, in += 4, out += 4) {
            const int a = in[3];
            if (a == 0)
                continue;
            const int d = m_delta[static_cast<std::size_t>(a)];
            for (int c = 0; c < 3; ++c) {
                const int v = in[c] + d;
                out[c] = static_cast<std::uint8_t>(m_lighter ? std::min(v, a) : std::max(v, 0));
            }
            out[3] = static_cast<std::uint8_t>(a);
        }
    }

private:
    std::array<int, 256> m_delta{};
    bool m_lighter = false;
};

// The lightness change in place over columns col .. col + cols - 1 of stored rows
// firstRow .. endRow - 1; the lightness is then spent (0). Nothing for a lightness of 0.
inline void ApplyLightness(const MutablePixelView& view, std::int64_t firstRow, std::int64_t endRow, std::int64_t col,
                           std::int64_t cols, float& lightness)
{
    if (lightness == 0)
        return;
    const Lightness light(lightness);
    for (std::int64_t r = firstRow; r < endRow && cols > 0; ++r) {
        std::uint8_t* p = view.row(r) + col * 4;
        light.apply(p, p, cols);
    }
    lightness = 0;
}

// The grey value of a premultiplied pixel by a formula of modParsers::GrayScaleWeights:
// red x wR + green x wG + blue x wB in single precision, rounded to the nearest whole number
// (ties to even).
class GreyFormula
{
public:
    explicit GreyFormula(std::int32_t code) : m_w(modParsers::GrayScaleWeights(code)) {}
    long of(const std::uint8_t* bgra) const
    {
        return std::lrint(static_cast<float>(bgra[2]) * m_w.red + static_cast<float>(bgra[1]) * m_w.green
                          + static_cast<float>(bgra[0]) * m_w.blue);
    }

private:
    modParsers::GrayWeights m_w;
};

// The two-by-two sampler at a position (sx, sy) of stored coordinates. Horizontally it
// interpolates between column floor(sx) and the next, except at the last column that may be
// read; vertically between row floor(sy) (weight sy - floor(sy)) and the row below it, with
// row 0 taken alone. Weights are those of the formulas (1 - |f - m|), so a sample at a whole
// position reads its own column or the row below alone. The bytes are made in whole numbers
// (SampleWhole), the same in every build.
struct LinearColumn {
    std::int64_t c0 = 0, c1 = 0;
    double w0 = 1, w1 = 0;
};

static inline LinearColumn LinearColumnAt(double sx, std::int64_t lastCol)
{
    const std::int64_t ix = FloorOf(sx);
    const auto fix = static_cast<double>(ix);
    if (ix >= lastCol)
        return {lastCol, lastCol, 1.0 - 0.0, 0.0};
    const double fx = sx - fix;
    return {ix, ix + 1, 1.0 - std::fabs(fx - 0.0), 1.0 - std::fabs(fx - 1.0)};
}

struct LinearRow {
    std::int64_t r0 = 0, r1 = 0;
    double v0 = 1, v1 = 0;
};

static inline LinearRow LinearRowAt(double sy)
{
    const std::int64_t iy = FloorOf(sy);
    const auto fiy = static_cast<double>(iy);
    if (iy <= 0)
        return {0, 0, 1.0 - 0.0, 0.0};
    const double fy = 1.0 - (sy - fiy);
    return {iy, iy - 1, 1.0 - std::fabs(0.0 - fy), 1.0 - std::fabs(1.0 - fy)};
}

// The sampler's sums in whole numbers. Each weight w is kept as round(w x 2^14) and the second
// of a pair as 2^14 less the first, so a pair sums to exactly 2^14: equal taps give their own
// value and four opaque taps 255, and a colour never exceeds its alpha. First across, in each
// row: a = (left x X0 + right x X1) >> kAcrossShift (at most 32,640, a 16-bit lane); then down:
// byte = (a0 x Y0 + a1 x Y1) >> kDownShift (below 2^31). The dropped bits of the first shift are
// less than 1/128 of a level, and the weights are within 2^-15 of the stated ones, so a byte is
// the stated sum rounded down or, where that sum lies within a few hundredths of a whole
// number, one level off it.
constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;
constexpr int kAcrossShift = 7;
constexpr int kDownShift = 2 * kWeightBits - kAcrossShift;

// A weight in 0 .. 1 as a whole number of 2^-14 (w x 2^14 is exact, so is adding a half).
static inline int WholeWeight(double w)
{
    return static_cast<int>(w * kWeightOne + 0.5);
}

// One row's taps across: `left` and `right` pixels, the right one weighing x1 of 2^14.
static inline void AcrossWhole(const std::uint8_t* left, const std::uint8_t* right, int x1, std::int32_t* a)
{
    const int x0 = kWeightOne - x1;
    for (int k = 0; k < 4; ++k)
        a[k] = (left[k] * x0 + right[k] * x1) >> kAcrossShift;
}

// The four bytes of a sample from the taps across of its two rows, row 1 weighing y1 of 2^14.
static inline void DownWhole(const std::int32_t* a0, const std::int32_t* a1, int y1, std::uint8_t* out)
{
    const int y0 = kWeightOne - y1;
    for (int k = 0; k < 4; ++k)
        out[k] = static_cast<std::uint8_t>((a0[k] * y0 + a1[k] * y1) >> kDownShift);
}

// One sample of the two-by-two sampler: taps p00, p01 (row 0, columns 0 and 1), p10, p11.
static inline void SampleWhole(const std::uint8_t* p00, const std::uint8_t* p01, const std::uint8_t* p10,
                               const std::uint8_t* p11, const LinearColumn& c, const LinearRow& r, std::uint8_t* out)
{
    const int x1 = WholeWeight(c.w1);
    std::int32_t a0[4], a1[4];
    AcrossWhole(p00, p01, x1, a0);
    AcrossWhole(p10, p11, x1, a1);
    DownWhole(a0, a1, kWeightOne - WholeWeight(r.v0), out);
}

} // namespace PixelStages
