#pragma once

// The bodies of the drawing engine's inner loops, written once over a set of vector
// operations `Ops` and built once per instruction set (PixelKernels.cpp, PixelKernelsAvx2.cpp,
// PixelKernelsAvx512.cpp).
// Include only from those files: each compiles it with its own instruction set.
//
// Ops for blending (vector builds), over `kPixels` pixels of 4 bytes: those of
// PIXEL_KERNELS_BLENDING_OPS below, and AlphaBytes (each pixel's alpha in its four bytes). Lo8
// and Hi8 widen the bytes of the low or high half of each 128-bit lane to 16 bits, and PackU8
// undoes them (with saturation).

#include "PixelKernels.h"
#include "PixelStages.h"

#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The blending operations of one vector width: the intrinsics of SSE2 and AVX2 differ only in
// their prefix (_mm, _mm256) and the width in the names of whole-vector operations.
#define PIXEL_KERNELS_BLENDING_OPS(P, BITS)                                                                  \
    using I = __m##BITS##i;                                                                                 \
    static constexpr int kPixels = BITS / 32;                                                               \
    static I Load(const std::uint8_t* p) { return P##_loadu_si##BITS(reinterpret_cast<const I*>(p)); }      \
    static void Store(std::uint8_t* p, I v) { P##_storeu_si##BITS(reinterpret_cast<I*>(p), v); }            \
    static I Zero() { return P##_setzero_si##BITS(); }                                                      \
    static I Splat16(int v) { return P##_set1_epi16(static_cast<short>(v)); }                               \
    static I Splat32(int v) { return P##_set1_epi32(v); }                                                   \
    static I Or(I a, I b) { return P##_or_si##BITS(a, b); }                                                 \
    static I And(I a, I b) { return P##_and_si##BITS(a, b); }                                               \
    static I AndNot(I a, I b) { return P##_andnot_si##BITS(a, b); }                                         \
    template <int n> static I Shr16(I a) { return P##_srli_epi16(a, n); }                                   \
    static I Eq8(I a, I b) { return P##_cmpeq_epi8(a, b); }                                                 \
    static bool All(I mask) { return unsigned(P##_movemask_epi8(mask)) == ~0u >> (32 - BITS / 8); }         \
    static I SubSatU8(I a, I b) { return P##_subs_epu8(a, b); }                                             \
    static I Lo8(I a, I zero) { return P##_unpacklo_epi8(a, zero); }                                        \
    static I Hi8(I a, I zero) { return P##_unpackhi_epi8(a, zero); }                                        \
    static I Mul16(I a, I b) { return P##_mullo_epi16(a, b); }                                              \
    static I MulHiU16(I a, I b) { return P##_mulhi_epu16(a, b); }                                           \
    static I Add16(I a, I b) { return P##_add_epi16(a, b); }                                                \
    static I Sub16(I a, I b) { return P##_sub_epi16(a, b); }                                                \
    static I PackU8(I a, I b) { return P##_packus_epi16(a, b); }                                            \
    /* Every alpha byte equal to `byte`. */                                                                 \
    static bool AlphaIs(I v, int byte)                                                                      \
    {                                                                                                       \
        const unsigned alphas = 0x88888888u >> (32 - BITS / 8);                                             \
        const I equal = P##_cmpeq_epi8(v, P##_set1_epi8(static_cast<char>(byte)));                          \
        return (unsigned(P##_movemask_epi8(equal)) & alphas) == alphas;                                     \
    }

// Everything here has internal linkage, so that no function built for AVX2 can stand in for
// the base build's copy at link time.
namespace PixelKernels {
namespace {
namespace Bodies {

using PixelStages::LinearColumn;
using PixelStages::LinearRow;

// ---- Blending --------------------------------------------------------------------------------

// Composes `count` source pixels over destination pixels, both 4 bytes apart, by the rules
// of the composition table. kBitmap: the destination keeps an alpha byte (a bitmap, or a
// layer for a surface); otherwise it is an opaque background whose fourth byte is left alone.
// kGrey: the source colour is its grey value (`grey` given). kFull: opacity 255, which has
// rules of its own (a fully opaque source is copied; a partial one is s + d x (255 - a) \ 255).
// A result that does not fit a byte (only possible for pixels that are not premultiplied)
// keeps the old value.
template <bool kBitmap, bool kGrey, bool kFull>
void ComposeRow(std::uint8_t* d, const std::uint8_t* s, std::int64_t count, unsigned op,
                const PixelStages::GreyFormula* grey)
{
    constexpr int kBytes = kBitmap ? 4 : 3;
    for (std::int64_t i = 0; i < count; ++i, s += 4, d += 4) {
        const unsigned a = s[3];
        if (a == 0)
            continue;
        unsigned src[4];
        if constexpr (kGrey) {
            const long g = grey->of(s);
            if (kFull && a == 255) {
                if (g >= 0 && g <= 255)
                    d[0] = d[1] = d[2] = static_cast<std::uint8_t>(g);
                if constexpr (kBitmap)
                    d[3] = 255;
                continue;
            }
            const unsigned g8 = static_cast<unsigned>(g) & 255u;
            src[0] = src[1] = src[2] = g8;
            src[3] = a;
        } else {
            if (kFull && a == 255) {
                std::memcpy(d, s, kBytes);
                continue;
            }
            src[0] = s[0], src[1] = s[1], src[2] = s[2], src[3] = a;
        }
        if constexpr (kFull) {
            const unsigned inv = 255 - a;
            for (int k = 0; k < kBytes; ++k) {
                const unsigned v = src[k] + d[k] * inv / 255;
                if (v <= 255)
                    d[k] = static_cast<std::uint8_t>(v);
            }
        } else {
            const unsigned inv = 255 - a * op / 255;
            for (int k = 0; k < kBytes; ++k) {
                const unsigned v = (d[k] * inv + src[k] * op) / 255;
                if (v <= 255)
                    d[k] = static_cast<std::uint8_t>(v);
            }
        }
    }
}

// ComposeRow with the grey value, as the table's entries.
template <bool kBitmap, bool kFull>
void ComposeGrey(std::uint8_t* d, const std::uint8_t* s, std::int64_t count, unsigned op,
                 const PixelStages::GreyFormula& grey)
{
    ComposeRow<kBitmap, true, kFull>(d, s, count, op, &grey);
}

// ComposeRow without grey, kPixels pixels at a time where their colour bytes do not exceed
// their alpha (the rest go through ComposeRow). For such pixels the table needs no cases: a
// clear source is all zero and leaves d x 255 \ 255 = d; an opaque one at full opacity gives
// s + 0; no result exceeds 255 and no sum exceeds 65,279 before its division, and x \ 255 is
// (x x 0x8081) >> 23 for every such x. So the results are the same to the bit.
template <class Ops, bool kBitmap, bool kFull>
void Compose(std::uint8_t* d, const std::uint8_t* s, std::int64_t count, unsigned op)
{
    using I = typename Ops::I;
    constexpr int kStep = Ops::kPixels;
    const I zero = Ops::Zero();
    const I full = Ops::Splat16(255);
    const I opacity = Ops::Splat16(static_cast<int>(op));
    const I reciprocal = Ops::Splat16(0x8081);
    const I alphaBytes = Ops::Splat32(static_cast<int>(0xFF000000u));
    auto div255 = [&](I x) { return Ops::template Shr16<7>(Ops::MulHiU16(x, reciprocal)); };
    std::int64_t i = 0;
    for (; i + kStep <= count; i += kStep, s += 4 * kStep, d += 4 * kStep) {
        const I sv = Ops::Load(s);
        if (Ops::AlphaIs(sv, 0))
            continue; // all clear
        I out, dv;
        if (kFull && Ops::AlphaIs(sv, 255)) {
            out = sv; // all opaque
            if (!kBitmap)
                dv = Ops::Load(d);
        } else {
            const I ab = Ops::AlphaBytes(sv);
            if (!Ops::All(Ops::Eq8(Ops::SubSatU8(sv, ab), zero))) {
                ComposeRow<kBitmap, false, kFull>(d, s, kStep, op, nullptr);
                continue;
            }
            dv = Ops::Load(d);
            I v[2];
            for (int half = 0; half < 2; ++half) {
                const I s16 = half ? Ops::Hi8(sv, zero) : Ops::Lo8(sv, zero);
                const I d16 = half ? Ops::Hi8(dv, zero) : Ops::Lo8(dv, zero);
                const I a16 = half ? Ops::Hi8(ab, zero) : Ops::Lo8(ab, zero);
                if (kFull) {
                    v[half] = Ops::Add16(s16, div255(Ops::Mul16(d16, Ops::Sub16(full, a16))));
                } else {
                    const I inv = Ops::Sub16(full, div255(Ops::Mul16(a16, opacity)));
                    v[half] = div255(Ops::Add16(Ops::Mul16(d16, inv), Ops::Mul16(s16, opacity)));
                }
            }
            out = Ops::PackU8(v[0], v[1]);
        }
        if (!kBitmap) // an opaque background keeps its fourth byte
            out = Ops::Or(Ops::AndNot(alphaBytes, out), Ops::And(alphaBytes, dv));
        Ops::Store(d, out);
    }
    if (i < count)
        ComposeRow<kBitmap, false, kFull>(d, s, count - i, op, nullptr);
}

// ---- The two-by-two sampler ------------------------------------------------------------------

// Columns [begin, count) across, one at a time.
inline void AcrossRowFrom(std::int64_t begin, const std::uint8_t* row, const AcrossColumns& t, std::int64_t count,
                          std::int16_t* out)
{
    for (std::int64_t i = begin; i < count; ++i) {
        const std::uint8_t* p = row + t.at[i];
        std::int32_t a[4];
        PixelStages::AcrossWhole(p, p + 4, static_cast<int>(t.weights[i] >> 16), a);
        for (int k = 0; k < 4; ++k)
            out[i * 4 + k] = static_cast<std::int16_t>(a[k]);
    }
}

// Pixels [begin, count) down, one at a time.
inline void DownRowFrom(std::int64_t begin, const std::int16_t* row0, const std::int16_t* row1, std::int64_t count,
                        int y1, std::uint8_t* out)
{
    for (std::int64_t i = begin; i < count; ++i) {
        const std::int32_t a0[4] = {row0[i * 4], row0[i * 4 + 1], row0[i * 4 + 2], row0[i * 4 + 3]};
        const std::int32_t a1[4] = {row1[i * 4], row1[i * 4 + 1], row1[i * 4 + 2], row1[i * 4 + 3]};
        PixelStages::DownWhole(a0, a1, y1, out + i * 4);
    }
}

// ---- Turning ---------------------------------------------------------------------------------

// The walk of TurnWalk: every column's position is the previous one plus the step, exactly as
// the mapping is stated, so the positions are those of a walk over the whole row; only the
// samples are limited to the run inside the picture and to [from, to).
template <class SampleAt>
inline Span Walk(const TurnWalk& w, double sx, double sy, std::int64_t count, std::int64_t from, std::int64_t to,
                 std::uint8_t* out, SampleAt sampleAt)
{
    const double stepX = w.stepX, stepY = w.stepY;
    const double left = w.left, right = w.right, bottom = w.bottom, top = w.top;
    // Rounded sums move the same way as the exact ones: a position past an edge in the
    // direction of its step stays past it.
    const bool xUp = stepX >= 0, xDown = stepX <= 0, yDown = stepY >= 0, yUp = stepY <= 0;
    std::int64_t j = 0;
    for (;; ++j) {
        if (j >= count || j >= to)
            return {};
        const bool insideX = sx >= left && sx < right, insideY = sy >= bottom && sy < top;
        if (insideX && insideY)
            break;
        if ((!insideX && ((sx >= right && xUp) || (sx < left && xDown)))
            || (!insideY && ((sy < bottom && yDown) || (sy >= top && yUp))))
            return {};
        sx = sx + stepX;
        sy = sy - stepY;
    }
    auto inside = [&] { return sx >= left && sx < right && sy >= bottom && sy < top; };
    for (; j < from && j < count && inside(); ++j) {
        sx = sx + stepX;
        sy = sy - stepY;
    }
    if (j < from)
        return {};
    const std::int64_t begin = j;
    const std::int64_t end = count < to ? count : to;
    for (std::uint8_t* o = out + (j - from) * 4; j < end && inside(); ++j, o += 4) {
        sampleAt(sx, sy, o);
        sx = sx + stepX;
        sy = sy - stepY;
    }
    return j > begin ? Span{begin, j} : Span{};
}

// PixelStages::SampleWhole, in vectors where the base build has them: the four taps' channels
// paired across, each pair multiplied and added by the column weights in one step, then the
// two rows' sums paired and taken down the same way.
inline void SampleAt(const std::uint8_t* p00, const std::uint8_t* p01, const std::uint8_t* p10,
                     const std::uint8_t* p11, const LinearColumn& c, const LinearRow& r, std::uint8_t* out)
{
#if defined(__SSE2__)
    auto pixel = [](const std::uint8_t* p) {
        std::int32_t v;
        std::memcpy(&v, p, 4);
        return _mm_cvtsi32_si128(v);
    };
    const __m128i zero = _mm_setzero_si128();
    const int x1 = PixelStages::WholeWeight(c.w1), y0 = PixelStages::WholeWeight(r.v0);
    const __m128i across = _mm_set1_epi32((PixelStages::kWeightOne - x1) | (x1 << 16));
    const __m128i down = _mm_set1_epi32(y0 | ((PixelStages::kWeightOne - y0) << 16));
    auto row = [&](const std::uint8_t* left, const std::uint8_t* right) {
        __m128i p = _mm_unpacklo_epi8(_mm_unpacklo_epi32(pixel(left), pixel(right)), zero);
        p = _mm_unpacklo_epi16(p, _mm_unpackhi_epi64(p, p));
        return _mm_srli_epi32(_mm_madd_epi16(p, across), PixelStages::kAcrossShift);
    };
    const __m128i sums = _mm_packs_epi32(row(p00, p01), row(p10, p11));
    const __m128i v = _mm_srli_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(sums, _mm_unpackhi_epi64(sums, sums)), down),
                                     PixelStages::kDownShift);
    const std::int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(v, v), v));
    std::memcpy(out, &bytes, 4);
#else
    PixelStages::SampleWhole(p00, p01, p10, p11, c, r, out);
#endif
}

inline Span TurnRowLinear(const TurnWalk& w, double sx, double sy, std::int64_t count, std::int64_t from,
                          std::int64_t to, std::uint8_t* out)
{
    const std::int64_t lastCol = static_cast<std::int64_t>(w.right) - 1;
    return Walk(w, sx, sy, count, from, to, out, [&w, lastCol](double x, double y, std::uint8_t* o) {
        const LinearColumn c = PixelStages::LinearColumnAt(x, lastCol);
        const LinearRow r = PixelStages::LinearRowAt(y);
        const std::uint8_t* row0 = w.base + r.r0 * w.rowBytes;
        const std::uint8_t* row1 = w.base + r.r1 * w.rowBytes;
        SampleAt(row0 + c.c0 * 4, row0 + c.c1 * 4, row1 + c.c0 * 4, row1 + c.c1 * 4, c, r, o);
    });
}

inline Span TurnRowNearest(const TurnWalk& w, double sx, double sy, std::int64_t count, std::int64_t from,
                           std::int64_t to, std::uint8_t* out)
{
    return Walk(w, sx, sy, count, from, to, out, [&w](double x, double y, std::uint8_t* o) {
        std::memcpy(o, w.base + PixelStages::FloorOf(y) * w.rowBytes + PixelStages::FloorOf(x) * 4, 4);
    });
}

} // namespace Bodies
} // namespace
} // namespace PixelKernels
