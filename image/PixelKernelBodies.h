#pragma once

// The bodies of the drawing engine's inner loops, written once over a set of vector
// operations `Ops` and built once per instruction set (PixelKernels.cpp, PixelKernelsAvx2.cpp;
// PixelKernelsAvx512.cpp takes SampleGroupedRow).
// Include only from those files: each compiles it with its own instruction set.
//
// Ops for the sampler (every build):
//   P                           four doubles: blue, green, red, alpha of one pixel
//   P Widen(const uint8_t* px)  the four bytes of a pixel as doubles
//   P Scale(P, double k)        each times k; Scale(P, P) lane by lane
//   P Lane<n>(P)                lane n in every lane
//   P Add(P, P)
//   P LoadP(const double*), void StoreP(double*, P)   four doubles from and to memory
//   void Narrow(P, uint8_t* px) each rounded down to a byte (the values lie in 0 .. 255.x)
//   void Narrow4(P, P, P, P, uint8_t* px)  the same for four pixels in a row
// Ops for blending (vector builds), over `kPixels` pixels of 4 bytes: those of
// PIXEL_KERNELS_BLENDING_OPS below, and AlphaBytes (each pixel's alpha in its four bytes). Lo8
// and Hi8 widen the bytes of the low or high half of each 128-bit lane to 16 bits, and PackU8
// undoes them (with saturation).

#include "PixelKernels.h"
#include "PixelStages.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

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

// Sums in the order: row r0 (its two columns), then row r1, each product of a tap's weight
// and its channel in double precision; the first sum starts from 0, and 0 + x is x for the
// products, which are never negative. A tap of weight 0 adds +0 and changes nothing, so taps
// known to weigh 0 are left out.
template <class Ops>
inline void Sample4(const std::uint8_t* p00, const std::uint8_t* p01, const std::uint8_t* p10,
                    const std::uint8_t* p11, double k00, double k01, double k10, double k11, std::uint8_t* out)
{
    auto acc = Ops::Scale(Ops::Widen(p00), k00);
    acc = Ops::Add(acc, Ops::Scale(Ops::Widen(p01), k01));
    acc = Ops::Add(acc, Ops::Scale(Ops::Widen(p10), k10));
    acc = Ops::Add(acc, Ops::Scale(Ops::Widen(p11), k11));
    Ops::Narrow(acc, out);
}

template <class Ops>
void WidenRow(const std::uint8_t* pixels, std::int64_t count, double* out)
{
    for (std::int64_t i = 0; i < count; ++i)
        Ops::StoreP(out + i * 4, Ops::Widen(pixels + i * 4));
}

// One output row from rows of bytes or of doubles (made wide beforehand), for one row of taps
// that weighs (kRows 1: row0 with the weight v0) or two. Four columns at a time: their tap
// weights are made at once (each the same product as one at a time) and their bytes are
// stored at once.
template <class Ops, int kRows, class Row>
void SampleRows(const Row* row0, const Row* row1, const ColumnTable& t, std::int64_t count, double v0, double v1,
                std::uint8_t* out)
{
    // Local copies: the stores below could otherwise alias the table.
    const std::int64_t* const c0 = t.c0;
    const std::int64_t* const c1 = t.c1;
    const double* const w0 = t.w0;
    const double* const w1 = t.w1;
    auto tap = [](const Row* p) {
        if constexpr (sizeof(Row) == 1)
            return Ops::Widen(p);
        else
            return Ops::LoadP(p);
    };
    auto sample = [&](std::int64_t c, auto k00, auto k01, auto k10, auto k11) {
        auto acc = Ops::Scale(tap(row0 + c0[c]), k00);
        acc = Ops::Add(acc, Ops::Scale(tap(row0 + c1[c]), k01));
        if constexpr (kRows == 2) {
            acc = Ops::Add(acc, Ops::Scale(tap(row1 + c0[c]), k10));
            acc = Ops::Add(acc, Ops::Scale(tap(row1 + c1[c]), k11));
        }
        return acc;
    };
    std::int64_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const auto a = Ops::LoadP(w0 + i), b = Ops::LoadP(w1 + i);
        const auto k00 = Ops::Scale(a, v0), k01 = Ops::Scale(b, v0);
        const auto k10 = kRows == 2 ? Ops::Scale(a, v1) : k00, k11 = kRows == 2 ? Ops::Scale(b, v1) : k01;
        Ops::Narrow4(sample(i, Ops::template Lane<0>(k00), Ops::template Lane<0>(k01), Ops::template Lane<0>(k10),
                            Ops::template Lane<0>(k11)),
                     sample(i + 1, Ops::template Lane<1>(k00), Ops::template Lane<1>(k01),
                            Ops::template Lane<1>(k10), Ops::template Lane<1>(k11)),
                     sample(i + 2, Ops::template Lane<2>(k00), Ops::template Lane<2>(k01),
                            Ops::template Lane<2>(k10), Ops::template Lane<2>(k11)),
                     sample(i + 3, Ops::template Lane<3>(k00), Ops::template Lane<3>(k01),
                            Ops::template Lane<3>(k10), Ops::template Lane<3>(k11)),
                     out + i * 4);
    }
    for (; i < count; ++i)
        Ops::Narrow(sample(i, w0[i] * v0, w1[i] * v0, w0[i] * v1, w1[i] * v1), out + i * 4);
}

// A row weight of 0 (row 0 alone, or the sample on a whole row) leaves one row of taps: the
// others weigh 0 and add nothing. Calls rows(kRows, row0, row1, v0, v1) with kRows 1 or 2 as
// an integral constant.
template <class Row, class Rows>
inline void ByRowWeights(const Row* row0, const Row* row1, double v0, double v1, Rows rows)
{
    if (v1 == 0)
        rows(std::integral_constant<int, 1>{}, row0, row0, v0, 0.0);
    else if (v0 == 0)
        rows(std::integral_constant<int, 1>{}, row1, row1, v1, 0.0);
    else
        rows(std::integral_constant<int, 2>{}, row0, row1, v0, v1);
}

// sampleRow of a build that takes columns in groups: Groups<kRows>::Run does the rows.
template <template <int> class Groups>
void SampleGroupedRow(const std::uint8_t* row0, const std::uint8_t* row1, const ColumnTable& t, std::int64_t count,
                      double v0, double v1, std::uint8_t* out)
{
    ByRowWeights(row0, row1, v0, v1,
                 [&](auto kRows, const std::uint8_t* r0, const std::uint8_t* r1, double w0, double w1) {
                     Groups<decltype(kRows)::value>::Run(r0, r1, t, count, w0, w1, out);
                 });
}

template <class Ops, class Row>
void SampleRow(const Row* row0, const Row* row1, const ColumnTable& t, std::int64_t count, double v0, double v1,
               std::uint8_t* out)
{
    ByRowWeights(row0, row1, v0, v1, [&](auto kRows, const Row* r0, const Row* r1, double w0, double w1) {
        SampleRows<Ops, decltype(kRows)::value>(r0, r1, t, count, w0, w1, out);
    });
}

// sampleWideRow of a build that looks for no clear stretches in the rows of pixels.
template <class Ops>
void SampleWideRow(const double* row0, const double* row1, const std::uint8_t*, const std::uint8_t*,
                   const ColumnTable& t, std::int64_t count, double v0, double v1, std::uint8_t* out)
{
    SampleRow<Ops, double>(row0, row1, t, count, v0, v1, out);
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

template <class Ops>
Span TurnRowLinear(const TurnWalk& w, double sx, double sy, std::int64_t count, std::int64_t from, std::int64_t to,
                   std::uint8_t* out)
{
    const std::int64_t lastCol = static_cast<std::int64_t>(w.right) - 1;
    return Walk(w, sx, sy, count, from, to, out, [&w, lastCol](double x, double y, std::uint8_t* o) {
        const LinearColumn c = PixelStages::LinearColumnAt(x, lastCol);
        const LinearRow r = PixelStages::LinearRowAt(y);
        const std::uint8_t* row0 = w.base + r.r0 * w.rowBytes;
        const std::uint8_t* row1 = w.base + r.r1 * w.rowBytes;
        Sample4<Ops>(row0 + c.c0 * 4, row0 + c.c1 * 4, row1 + c.c0 * 4, row1 + c.c1 * 4, c.w0 * r.v0, c.w1 * r.v0,
                     c.w0 * r.v1, c.w1 * r.v1, o);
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
