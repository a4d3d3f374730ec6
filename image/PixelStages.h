#pragma once

#include "c32bppDIB.h"
#include "modParsers.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Per-pixel arithmetic shared by the drawing engine's stages and the effects of c32bppDIB:
// views over pixel memory, the lightness change, the grey value and the two-by-two sampler.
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

// floor(v) as a whole number, without a call into the maths library.
inline std::int64_t FloorOf(double v)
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
// position reads its own column or the row below alone; each output byte is the accumulated
// sum rounded down.
struct LinearColumn {
    std::int64_t c0 = 0, c1 = 0;
    double w0 = 1, w1 = 0;
    static LinearColumn At(double sx, std::int64_t lastCol)
    {
        const std::int64_t ix = FloorOf(sx);
        const auto fix = static_cast<double>(ix);
        if (ix >= lastCol)
            return {lastCol, lastCol, 1.0 - 0.0, 0.0};
        const double fx = sx - fix;
        return {ix, ix + 1, 1.0 - std::fabs(fx - 0.0), 1.0 - std::fabs(fx - 1.0)};
    }
};

struct LinearRow {
    std::int64_t r0 = 0, r1 = 0;
    double v0 = 1, v1 = 0;
    static LinearRow At(double sy)
    {
        const std::int64_t iy = FloorOf(sy);
        const auto fiy = static_cast<double>(iy);
        if (iy <= 0)
            return {0, 0, 1.0 - 0.0, 0.0};
        const double fy = 1.0 - (sy - fiy);
        return {iy, iy - 1, 1.0 - std::fabs(0.0 - fy), 1.0 - std::fabs(1.0 - fy)};
    }
};

// Sums in the order row floor(sy) (its two columns), then the row below; a weight of 0 adds
// nothing, which is the same as not reading that pixel.
inline void SampleLinearPixel(const std::uint8_t* p00, const std::uint8_t* p01, const std::uint8_t* p10,
                              const std::uint8_t* p11, double k00, double k01, double k10, double k11,
                              std::uint8_t* out)
{
#if defined(__SSE2__)
    // The same operations two channels at a time, so the same sums to the bit.
    const __m128i zero = _mm_setzero_si128();
    auto channels = [&zero](const std::uint8_t* p, __m128d& lo, __m128d& hi) {
        std::int32_t bytes;
        std::memcpy(&bytes, p, 4);
        const __m128i wide = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
        lo = _mm_cvtepi32_pd(wide);
        hi = _mm_cvtepi32_pd(_mm_shuffle_epi32(wide, _MM_SHUFFLE(1, 0, 3, 2)));
    };
    __m128d accLo = _mm_setzero_pd(), accHi = _mm_setzero_pd(), lo, hi;
    const std::uint8_t* taps[4] = {p00, p01, p10, p11};
    const double weights[4] = {k00, k01, k10, k11};
    for (int t = 0; t < 4; ++t) {
        channels(taps[t], lo, hi);
        const __m128d k = _mm_set1_pd(weights[t]);
        accLo = _mm_add_pd(accLo, _mm_mul_pd(k, lo));
        accHi = _mm_add_pd(accHi, _mm_mul_pd(k, hi));
    }
    // Sums are never negative: truncation is rounding down. They stay below 256.
    const __m128i whole = _mm_unpacklo_epi64(_mm_cvttpd_epi32(accLo), _mm_cvttpd_epi32(accHi));
    const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(whole, zero), zero);
    const std::int32_t packed = _mm_cvtsi128_si32(bytes);
    std::memcpy(out, &packed, 4);
#else
    for (int c = 0; c < 4; ++c) {
        double acc = 0.0;
        acc = acc + k00 * p00[c];
        acc = acc + k01 * p01[c];
        acc = acc + k10 * p10[c];
        acc = acc + k11 * p11[c];
        out[c] = acc >= 255.0 ? 255 : static_cast<std::uint8_t>(acc);
    }
#endif
}

inline void SampleLinear(const PixelView& src, double sx, double sy, std::int64_t lastCol, std::uint8_t* out)
{
    const LinearColumn c = LinearColumn::At(sx, lastCol);
    const LinearRow r = LinearRow::At(sy);
    const std::uint8_t* row0 = src.row(r.r0);
    const std::uint8_t* row1 = src.row(r.r1);
    SampleLinearPixel(row0 + c.c0 * 4, row0 + c.c1 * 4, row1 + c.c0 * 4, row1 + c.c1 * 4, c.w0 * r.v0, c.w1 * r.v0,
                      c.w0 * r.v1, c.w1 * r.v1, out);
}

// One output row of the scaling stage: `count` samples at the columns given, on row `r`.
inline void SampleLinearRow(const PixelView& src, const LinearRow& r, const LinearColumn* columns, std::int64_t count,
                            std::uint8_t* out)
{
    const std::uint8_t* row0 = src.row(r.r0);
    const std::uint8_t* row1 = src.row(r.r1);
    for (std::int64_t i = 0; i < count; ++i, out += 4) {
        const LinearColumn& c = columns[i];
        SampleLinearPixel(row0 + c.c0 * 4, row0 + c.c1 * 4, row1 + c.c0 * 4, row1 + c.c1 * 4, c.w0 * r.v0,
                          c.w1 * r.v0, c.w0 * r.v1, c.w1 * r.v1, out);
    }
}

} // namespace PixelStages
