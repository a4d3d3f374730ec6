// The base build of the drawing engine's inner loops (SSE2 on x86-64, plain C++ elsewhere) and
// the choice between the builds.
#include "PixelKernels.h"

#include "PixelKernelBodies.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace PixelKernels {

namespace {

#if defined(__SSE2__)
struct Sse2 {
    // Blending: four pixels.
    PIXEL_KERNELS_BLENDING_OPS(_mm, 128)
    static I AlphaBytes(I v)
    {
        const I a = _mm_srli_epi32(v, 24);
        return _mm_or_si128(_mm_or_si128(a, _mm_slli_epi32(a, 8)),
                            _mm_or_si128(_mm_slli_epi32(a, 16), _mm_slli_epi32(a, 24)));
    }

    // The sampler: one pixel as two pairs of doubles.
    struct P {
        __m128d lo, hi;
    };
    static P Widen(const std::uint8_t* px)
    {
        std::int32_t bytes;
        std::memcpy(&bytes, px, 4);
        const __m128i zero = _mm_setzero_si128();
        const __m128i wide = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), zero), zero);
        return {_mm_cvtepi32_pd(wide), _mm_cvtepi32_pd(_mm_shuffle_epi32(wide, _MM_SHUFFLE(1, 0, 3, 2)))};
    }
    static P Scale(P p, double k)
    {
        const __m128d kk = _mm_set1_pd(k);
        return {_mm_mul_pd(p.lo, kk), _mm_mul_pd(p.hi, kk)};
    }
    static P Scale(P p, P k) { return {_mm_mul_pd(p.lo, k.lo), _mm_mul_pd(p.hi, k.hi)}; }
    template <int n> static P Lane(P p)
    {
        const __m128d half = n < 2 ? p.lo : p.hi;
        const __m128d both = n % 2 ? _mm_unpackhi_pd(half, half) : _mm_unpacklo_pd(half, half);
        return {both, both};
    }
    static P Add(P a, P b) { return {_mm_add_pd(a.lo, b.lo), _mm_add_pd(a.hi, b.hi)}; }
    static P LoadP(const double* p) { return {_mm_loadu_pd(p), _mm_loadu_pd(p + 2)}; }
    static void StoreP(double* p, P v)
    {
        _mm_storeu_pd(p, v.lo);
        _mm_storeu_pd(p + 2, v.hi);
    }
    // Never negative: truncation is rounding down.
    static __m128i Whole(P p) { return _mm_unpacklo_epi64(_mm_cvttpd_epi32(p.lo), _mm_cvttpd_epi32(p.hi)); }
    static void Narrow(P p, std::uint8_t* px)
    {
        const __m128i zero = _mm_setzero_si128();
        const std::int32_t packed = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(Whole(p), zero), zero));
        std::memcpy(px, &packed, 4);
    }
    static void Narrow4(P a, P b, P c, P d, std::uint8_t* px)
    {
        const __m128i ab = _mm_packs_epi32(Whole(a), Whole(b)), cd = _mm_packs_epi32(Whole(c), Whole(d));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(px), _mm_packus_epi16(ab, cd));
    }
};
using BaseOps = Sse2;

// Rows made wide four pixels at a time, to aligned storage; four clear pixels are zeros at once.
void WidenRowSse2(const std::uint8_t* pixels, std::int64_t count, double* out)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128d none = _mm_setzero_pd();
    std::int64_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i * 4));
        double* o = out + i * 4;
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)) == 0xFFFF) {
            for (int k = 0; k < 16; k += 2)
                _mm_store_pd(o + k, none);
            continue;
        }
        const __m128i low = _mm_unpacklo_epi8(bytes, zero), high = _mm_unpackhi_epi8(bytes, zero);
        const __m128i pixel[4] = {_mm_unpacklo_epi16(low, zero), _mm_unpackhi_epi16(low, zero),
                                  _mm_unpacklo_epi16(high, zero), _mm_unpackhi_epi16(high, zero)};
        for (int k = 0; k < 4; ++k, o += 4) {
            _mm_store_pd(o, _mm_cvtepi32_pd(pixel[k]));
            _mm_store_pd(o + 2, _mm_cvtepi32_pd(_mm_unpackhi_epi64(pixel[k], pixel[k])));
        }
    }
    Bodies::WidenRow<Sse2>(pixels + i * 4, count - i, out + i * 4);
}

// Whether the taps of columns i .. i + 3 lie within 8 pixels of the rows of bytes, not too near
// their end (rowEnd, in bytes) to read 8, and those pixels are all clear: every product of
// those columns is then +0, and so is every byte.
template <int kRows>
bool ClearGroup(const std::uint8_t* row0, const std::uint8_t* row1, const std::int64_t* c0, const std::int64_t* c1,
                std::int64_t i, std::int64_t rowEnd)
{
    const std::int64_t base = c0[i];
    if (c1[i + 3] + 4 - base > 32 || base + 32 > rowEnd)
        return false;
    auto load = [](const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    __m128i any = _mm_or_si128(load(row0 + base), load(row0 + base + 16));
    if constexpr (kRows == 2)
        any = _mm_or_si128(any, _mm_or_si128(load(row1 + base), load(row1 + base + 16)));
    return _mm_movemask_epi8(_mm_cmpeq_epi8(any, _mm_setzero_si128())) == 0xFFFF;
}

// One output row from wide rows with the weight pairs of the table: each tap weight is one
// product of a pair and the row weight, in both halves at once, and the taps are read as
// aligned pairs of doubles. The products and sums are those of Bodies::SampleRows, in its order.
// Clear groups of four columns (ClearGroup) are zeros without sums.
template <int kRows>
void SampleWidePairs(const double* row0, const double* row1, const std::uint8_t* bytes0, const std::uint8_t* bytes1,
                     const ColumnTable& t, std::int64_t count, double v0, double v1, std::uint8_t* out)
{
    const std::int64_t* const c0 = t.c0;
    const std::int64_t* const c1 = t.c1;
    const double* const pairs = t.pairs;
    const __m128d rowWeight0 = _mm_set1_pd(v0), rowWeight1 = _mm_set1_pd(v1);
    const __m128i zero = _mm_setzero_si128();
    // The rows of bytes hold at least up to the last tap.
    const std::int64_t rowEnd = count > 0 ? c1[count - 1] + 4 : 0;
    auto sample = [&](std::int64_t i) {
        const __m128d a = _mm_load_pd(pairs + i * 4), b = _mm_load_pd(pairs + i * 4 + 2);
        const __m128d k00 = _mm_mul_pd(a, rowWeight0), k01 = _mm_mul_pd(b, rowWeight0);
        const double* p00 = row0 + c0[i];
        const double* p01 = row0 + c1[i];
        __m128d low = _mm_mul_pd(_mm_load_pd(p00), k00), high = _mm_mul_pd(_mm_load_pd(p00 + 2), k00);
        low = _mm_add_pd(low, _mm_mul_pd(_mm_load_pd(p01), k01));
        high = _mm_add_pd(high, _mm_mul_pd(_mm_load_pd(p01 + 2), k01));
        if constexpr (kRows == 2) {
            const __m128d k10 = _mm_mul_pd(a, rowWeight1), k11 = _mm_mul_pd(b, rowWeight1);
            const double* p10 = row1 + c0[i];
            const double* p11 = row1 + c1[i];
            low = _mm_add_pd(low, _mm_mul_pd(_mm_load_pd(p10), k10));
            high = _mm_add_pd(high, _mm_mul_pd(_mm_load_pd(p10 + 2), k10));
            low = _mm_add_pd(low, _mm_mul_pd(_mm_load_pd(p11), k11));
            high = _mm_add_pd(high, _mm_mul_pd(_mm_load_pd(p11 + 2), k11));
        }
        // Never negative: truncation is rounding down.
        return _mm_unpacklo_epi64(_mm_cvttpd_epi32(low), _mm_cvttpd_epi32(high));
    };
    std::int64_t i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i bytes = zero;
        if (!ClearGroup<kRows>(bytes0, bytes1, c0, c1, i, rowEnd)) {
            const __m128i first = _mm_packs_epi32(sample(i), sample(i + 1));
            const __m128i second = _mm_packs_epi32(sample(i + 2), sample(i + 3));
            bytes = _mm_packus_epi16(first, second);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4), bytes);
    }
    for (; i < count; ++i) {
        const std::int32_t packed = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(sample(i), zero), zero));
        std::memcpy(out + i * 4, &packed, 4);
    }
}

// Two output rows from the same wide rows, both weighing in each (v0, v1 to out; v0b, v1b to
// outB): each tap is read once for both. The sums of each row are those of SampleWidePairs.
void SampleWidePairsTwice(const double* row0, const double* row1, const std::uint8_t* bytes0,
                          const std::uint8_t* bytes1, const ColumnTable& t, std::int64_t count, double v0, double v1,
                          std::uint8_t* out, double v0b, double v1b, std::uint8_t* outB)
{
    const std::int64_t* const c0 = t.c0;
    const std::int64_t* const c1 = t.c1;
    const double* const pairs = t.pairs;
    const __m128d rowWeight0 = _mm_set1_pd(v0), rowWeight1 = _mm_set1_pd(v1);
    const __m128d rowWeight0b = _mm_set1_pd(v0b), rowWeight1b = _mm_set1_pd(v1b);
    const __m128i zero = _mm_setzero_si128();
    const std::int64_t rowEnd = count > 0 ? c1[count - 1] + 4 : 0;
    // Column i of both rows (first, second), as four whole numbers each.
    auto sample = [&](std::int64_t i, __m128i& first, __m128i& second) {
        const __m128d a = _mm_load_pd(pairs + i * 4), b = _mm_load_pd(pairs + i * 4 + 2);
        const double* p00 = row0 + c0[i];
        const double* p01 = row0 + c1[i];
        const double* p10 = row1 + c0[i];
        const double* p11 = row1 + c1[i];
        const __m128d t00 = _mm_load_pd(p00), u00 = _mm_load_pd(p00 + 2);
        const __m128d t01 = _mm_load_pd(p01), u01 = _mm_load_pd(p01 + 2);
        const __m128d t10 = _mm_load_pd(p10), u10 = _mm_load_pd(p10 + 2);
        const __m128d t11 = _mm_load_pd(p11), u11 = _mm_load_pd(p11 + 2);
        auto sums = [&](__m128d r0, __m128d r1) {
            const __m128d k00 = _mm_mul_pd(a, r0), k01 = _mm_mul_pd(b, r0);
            const __m128d k10 = _mm_mul_pd(a, r1), k11 = _mm_mul_pd(b, r1);
            __m128d low = _mm_mul_pd(t00, k00), high = _mm_mul_pd(u00, k00);
            low = _mm_add_pd(low, _mm_mul_pd(t01, k01));
            high = _mm_add_pd(high, _mm_mul_pd(u01, k01));
            low = _mm_add_pd(low, _mm_mul_pd(t10, k10));
            high = _mm_add_pd(high, _mm_mul_pd(u10, k10));
            low = _mm_add_pd(low, _mm_mul_pd(t11, k11));
            high = _mm_add_pd(high, _mm_mul_pd(u11, k11));
            // Never negative: truncation is rounding down.
            return _mm_unpacklo_epi64(_mm_cvttpd_epi32(low), _mm_cvttpd_epi32(high));
        };
        first = sums(rowWeight0, rowWeight1);
        second = sums(rowWeight0b, rowWeight1b);
    };
    std::int64_t i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i bytes = zero, bytesB = zero;
        if (!ClearGroup<2>(bytes0, bytes1, c0, c1, i, rowEnd)) {
            __m128i a[4], b[4];
            for (int j = 0; j < 4; ++j)
                sample(i + j, a[j], b[j]);
            bytes = _mm_packus_epi16(_mm_packs_epi32(a[0], a[1]), _mm_packs_epi32(a[2], a[3]));
            bytesB = _mm_packus_epi16(_mm_packs_epi32(b[0], b[1]), _mm_packs_epi32(b[2], b[3]));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4), bytes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(outB + i * 4), bytesB);
    }
    for (; i < count; ++i) {
        __m128i a, b;
        sample(i, a, b);
        const std::int32_t packed = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(a, zero), zero));
        const std::int32_t packedB = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(b, zero), zero));
        std::memcpy(out + i * 4, &packed, 4);
        std::memcpy(outB + i * 4, &packedB, 4);
    }
}

// One output row straight from the rows of bytes, for rows that few output rows read: the two
// taps of a column in a row are read together and made wide at once, and the tap weights of two
// columns are made by one product each. The products and sums are those of Bodies::SampleRows,
// in its order. Clear groups of four columns are zeros without sums.
template <int kRows>
void SampleBytesSse2(const std::uint8_t* row0, const std::uint8_t* row1, const ColumnTable& t, std::int64_t count,
                     double v0, double v1, std::uint8_t* out)
{
    const std::int64_t* const c0 = t.c0;
    const std::int64_t* const c1 = t.c1;
    const double* const w0 = t.w0;
    const double* const w1 = t.w1;
    const __m128d rowWeight0 = _mm_set1_pd(v0), rowWeight1 = _mm_set1_pd(v1);
    const __m128i zero = _mm_setzero_si128();
    const std::int64_t rowEnd = count > 0 ? c1[count - 1] + 4 : 0;
    // Taps c0 and c1 of column i in `row` (side by side, as nearly always, in one read), times k0
    // and k1 (each in both halves), added to the sums (low: blue, green; high: red, alpha), or
    // starting them.
    auto addRow = [&](const std::uint8_t* row, std::int64_t i, __m128d k0, __m128d k1, __m128d& low, __m128d& high,
                      bool first) {
        __m128i pair;
        if (c1[i] == c0[i] + 4) {
            pair = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + c0[i]));
        } else {
            std::int32_t a, b;
            std::memcpy(&a, row + c0[i], 4);
            std::memcpy(&b, row + c1[i], 4);
            pair = _mm_unpacklo_epi32(_mm_cvtsi32_si128(a), _mm_cvtsi32_si128(b));
        }
        const __m128i both = _mm_unpacklo_epi8(pair, zero);
        const __m128i q0 = _mm_unpacklo_epi16(both, zero), q1 = _mm_unpackhi_epi16(both, zero);
        const __m128d p0lo = _mm_mul_pd(_mm_cvtepi32_pd(q0), k0);
        const __m128d p0hi = _mm_mul_pd(_mm_cvtepi32_pd(_mm_unpackhi_epi64(q0, q0)), k0);
        low = first ? p0lo : _mm_add_pd(low, p0lo);
        high = first ? p0hi : _mm_add_pd(high, p0hi);
        low = _mm_add_pd(low, _mm_mul_pd(_mm_cvtepi32_pd(q1), k1));
        high = _mm_add_pd(high, _mm_mul_pd(_mm_cvtepi32_pd(_mm_unpackhi_epi64(q1, q1)), k1));
    };
    auto sampleWith = [&](std::int64_t i, __m128d k00, __m128d k01, __m128d k10, __m128d k11) {
        __m128d low, high;
        addRow(row0, i, k00, k01, low, high, true);
        if constexpr (kRows == 2)
            addRow(row1, i, k10, k11, low, high, false);
        // Never negative: truncation is rounding down.
        return _mm_unpacklo_epi64(_mm_cvttpd_epi32(low), _mm_cvttpd_epi32(high));
    };
    auto twoColumns = [&](std::int64_t i) {
        const __m128d a = _mm_loadu_pd(w0 + i), b = _mm_loadu_pd(w1 + i);
        const __m128d k00 = _mm_mul_pd(a, rowWeight0), k01 = _mm_mul_pd(b, rowWeight0);
        __m128d k10 = k00, k11 = k01;
        if constexpr (kRows == 2)
            k10 = _mm_mul_pd(a, rowWeight1), k11 = _mm_mul_pd(b, rowWeight1);
        return _mm_packs_epi32(sampleWith(i, _mm_unpacklo_pd(k00, k00), _mm_unpacklo_pd(k01, k01),
                                          _mm_unpacklo_pd(k10, k10), _mm_unpacklo_pd(k11, k11)),
                               sampleWith(i + 1, _mm_unpackhi_pd(k00, k00), _mm_unpackhi_pd(k01, k01),
                                          _mm_unpackhi_pd(k10, k10), _mm_unpackhi_pd(k11, k11)));
    };
    std::int64_t i = 0;
    for (; i + 4 <= count; i += 4) {
        __m128i bytes = zero;
        if (!ClearGroup<kRows>(row0, row1, c0, c1, i, rowEnd))
            bytes = _mm_packus_epi16(twoColumns(i), twoColumns(i + 2));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4), bytes);
    }
    for (; i < count; ++i) {
        const __m128d k00 = _mm_set1_pd(w0[i] * v0), k01 = _mm_set1_pd(w1[i] * v0);
        const __m128d k10 = _mm_set1_pd(w0[i] * v1), k11 = _mm_set1_pd(w1[i] * v1);
        const __m128i whole = sampleWith(i, k00, k01, k10, k11);
        const std::int32_t packed = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(whole, zero), zero));
        std::memcpy(out + i * 4, &packed, 4);
    }
}

template <int kRows>
struct BytesSse2 {
    static constexpr auto Run = SampleBytesSse2<kRows>;
};

void SampleWideRowTwiceSse2(const double* row0, const double* row1, const std::uint8_t* bytes0,
                            const std::uint8_t* bytes1, const ColumnTable& t, std::int64_t count, double v0,
                            double v1, std::uint8_t* out, double v0b, double v1b, std::uint8_t* outB)
{
    if (t.pairs) {
        SampleWidePairsTwice(row0, row1, bytes0, bytes1, t, count, v0, v1, out, v0b, v1b, outB);
    } else {
        Bodies::SampleRow<Sse2, double>(row0, row1, t, count, v0, v1, out);
        Bodies::SampleRow<Sse2, double>(row0, row1, t, count, v0b, v1b, outB);
    }
}

void SampleWideRowSse2(const double* row0, const double* row1, const std::uint8_t* bytes0,
                       const std::uint8_t* bytes1, const ColumnTable& t, std::int64_t count, double v0, double v1,
                       std::uint8_t* out)
{
    if (!t.pairs)
        Bodies::SampleRow<Sse2, double>(row0, row1, t, count, v0, v1, out);
    else if (v1 == 0) // as Bodies::ByRowWeights, with the rows of bytes beside
        SampleWidePairs<1>(row0, row0, bytes0, bytes0, t, count, v0, 0.0, out);
    else if (v0 == 0)
        SampleWidePairs<1>(row1, row1, bytes1, bytes1, t, count, v1, 0.0, out);
    else
        SampleWidePairs<2>(row0, row1, bytes0, bytes1, t, count, v0, v1, out);
}
#else
struct Plain {
    struct P {
        double c[4];
    };
    static P Widen(const std::uint8_t* px) { return {{double(px[0]), double(px[1]), double(px[2]), double(px[3])}}; }
    static P Scale(P p, double k)
    {
        for (double& c : p.c)
            c = c * k;
        return p;
    }
    static P Scale(P p, P k)
    {
        for (int i = 0; i < 4; ++i)
            p.c[i] = p.c[i] * k.c[i];
        return p;
    }
    template <int n> static P Lane(P p) { return {{p.c[n], p.c[n], p.c[n], p.c[n]}}; }
    static P Add(P a, P b)
    {
        for (int i = 0; i < 4; ++i)
            a.c[i] = a.c[i] + b.c[i];
        return a;
    }
    static P LoadP(const double* p) { return {{p[0], p[1], p[2], p[3]}}; }
    static void StoreP(double* p, P v) { std::memcpy(p, v.c, sizeof v.c); }
    static void Narrow(P p, std::uint8_t* px)
    {
        for (int i = 0; i < 4; ++i)
            px[i] = p.c[i] >= 255.0 ? 255 : static_cast<std::uint8_t>(p.c[i]);
    }
    static void Narrow4(P a, P b, P c, P d, std::uint8_t* px)
    {
        Narrow(a, px);
        Narrow(b, px + 4);
        Narrow(c, px + 8);
        Narrow(d, px + 12);
    }
};
using BaseOps = Plain;

template <bool kBitmap, bool kFull>
void ComposePlain(std::uint8_t* d, const std::uint8_t* s, std::int64_t count, unsigned op)
{
    Bodies::ComposeRow<kBitmap, false, kFull>(d, s, count, op, nullptr);
}
#endif

const Table kBase = {
#if defined(__SSE2__)
    {{Bodies::Compose<Sse2, false, false>, Bodies::Compose<Sse2, false, true>},
     {Bodies::Compose<Sse2, true, false>, Bodies::Compose<Sse2, true, true>}},
#else
    {{ComposePlain<false, false>, ComposePlain<false, true>}, {ComposePlain<true, false>, ComposePlain<true, true>}},
#endif
    {{Bodies::ComposeGrey<false, false>, Bodies::ComposeGrey<false, true>},
     {Bodies::ComposeGrey<true, false>, Bodies::ComposeGrey<true, true>}},
#if defined(__SSE2__)
    Bodies::SampleGroupedRow<BytesSse2>,
    WidenRowSse2,
    SampleWideRowSse2,
#else
    Bodies::SampleRow<BaseOps, std::uint8_t>,
    Bodies::WidenRow<BaseOps>,
    Bodies::SampleWideRow<BaseOps>,
#endif
    0,
#if defined(__SSE2__)
    2, // its rows of bytes take two taps at once
#else
    3,
#endif
    nullptr,
    nullptr,
#if defined(__SSE2__)
    SampleWideRowTwiceSse2,
#else
    nullptr,
#endif
    Bodies::TurnRowLinear<BaseOps>,
    Bodies::TurnRowNearest,
};

// The widest instruction set built that the processor runs.
Isa Widest()
{
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq")
        && __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") && __builtin_cpu_supports("fma"))
        return Isa::Avx512;
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma"))
        return Isa::Avx2;
#endif
    return Isa::Base;
}

const Table& TableOf(Isa isa);

// A short trial of a build's two-by-two sampler as the drawing code runs it: a strip of a
// photo-like picture (every pixel a colour of its own, most partly clear) scaled across by 1.6
// and by 0.625, both rows of taps weighing, the rows made wide first where that build would.
// A wider build is not always faster (some processors split its vectors in halves), so the
// builds are timed rather than ranked by their instruction sets.
class Trial {
public:
    static constexpr std::int64_t kWidth = 256, kRows = 16, kOutRows = 12;

    Trial()
    {
        std::uint32_t state = 12345;
        for (std::size_t i = 0; i < m_pixels.size(); i += 4) {
            state = state * 1664525u + 1013904223u;
            const unsigned alpha = i % 64 == 0 ? 255 : 96 + (state >> 24) % 160;
            for (int k = 0; k < 3; ++k)
                m_pixels[i + k] = static_cast<std::uint8_t>(((state >> (8 * k)) & 255) * alpha / 255);
            m_pixels[i + 3] = static_cast<std::uint8_t>(alpha);
        }
        for (int s = 0; s < 2; ++s) {
            Scale& scale = m_scales[s];
            scale.step = s == 0 ? 0.625 : 1.6;
            const auto n = static_cast<std::size_t>(static_cast<double>(kWidth) / scale.step);
            scale.c0.resize(n), scale.c1.resize(n), scale.w0.resize(n), scale.w1.resize(n), scale.pairs.resize(n * 4);
            for (std::size_t i = 0; i < n; ++i) {
                const PixelStages::LinearColumn c =
                    PixelStages::LinearColumnAt(static_cast<double>(i) * scale.step, kWidth - 1);
                scale.c0[i] = c.c0 * 4, scale.c1[i] = c.c1 * 4, scale.w0[i] = c.w0, scale.w1[i] = c.w1;
                scale.pairs[i * 4] = scale.pairs[i * 4 + 1] = c.w0, scale.pairs[i * 4 + 2] = scale.pairs[i * 4 + 3] = c.w1;
            }
            scale.plan.resize(n / 4 * static_cast<std::size_t>(kPlanInts));
        }
        for (auto& wide : m_wide)
            wide.resize(kWidth * 4);
        m_out.resize(kWidth * 2 * 4);
    }

    // Seconds the build took.
    double run(const Table& kernels)
    {
        const auto start = std::chrono::steady_clock::now();
        for (Scale& scale : m_scales) {
            const auto count = static_cast<std::int64_t>(scale.c0.size());
            ColumnTable table{scale.c0.data(), scale.c1.data(), scale.w0.data(), scale.w1.data()};
            const auto sourceRows = static_cast<std::int64_t>(static_cast<double>(kOutRows) * scale.step) + 1;
            const bool widen = MakesRowsWide(kernels, table, count, kWidth, sourceRows, kOutRows);
            if (widen)
                table.pairs = scale.pairs.data();
            else if (kernels.planColumns)
                kernels.planColumns(table, count, scale.plan.data()), table.plan = scale.plan.data();
            std::int64_t widened[2] = {-1, -1};
            for (std::int64_t y = 0; y < kOutRows; ++y) {
                const double at = static_cast<double>(y) * scale.step + 0.3;
                const auto r1 = static_cast<std::int64_t>(at) % (kRows - 1), r0 = r1 + 1;
                const double v1 = at - static_cast<double>(static_cast<std::int64_t>(at)), v0 = 1 - v1;
                const std::uint8_t* row0 = row(r0);
                const std::uint8_t* row1 = row(r1);
                if (!widen) {
                    kernels.sampleRow(row0, row1, table, count, v0, v1, m_out.data());
                    continue;
                }
                // Each source row is made wide once while output rows read it, as the drawing does.
                auto wide = [&](std::int64_t r, std::int64_t keep) -> const double* {
                    for (int k = 0; k < 2; ++k)
                        if (widened[k] == r)
                            return m_wide[k].data();
                    const int k = widened[0] == keep ? 1 : 0;
                    kernels.widenRow(this->row(r), kWidth, m_wide[k].data());
                    widened[k] = r;
                    return m_wide[k].data();
                };
                const double* wide0 = wide(r0, r1);
                const double* wide1 = wide(r1, r0);
                kernels.sampleWideRow(wide0, wide1, row0, row1, table, count, v0, v1,
                                      m_out.data());
            }
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    struct Scale {
        double step = 1;
        std::vector<std::int64_t> c0, c1;
        std::vector<double> w0, w1, pairs;
        std::vector<std::int32_t> plan;
    };

    const std::uint8_t* row(std::int64_t r) const { return m_pixels.data() + r * kWidth * 4; }

    std::vector<std::uint8_t> m_pixels = std::vector<std::uint8_t>(kWidth * kRows * 4);
    Scale m_scales[2];
    std::vector<double> m_wide[2];
    std::vector<std::uint8_t> m_out;
};

// The fastest build: each runs the trial in turn, seven times; the least of a build's times
// is what it takes when nothing else runs between.
Isa Fastest()
{
    const Isa widest = Widest();
    if (widest == Isa::Base)
        return Isa::Base;
    Trial trial;
    constexpr int kBuilds = 3;
    double least[kBuilds];
    for (double& t : least)
        t = 1e300;
    for (int round = 0; round < 7; ++round)
        for (int b = 0; b <= static_cast<int>(widest); ++b)
            least[b] = std::min(least[b], trial.run(TableOf(static_cast<Isa>(b))));
    int fastest = 0;
    for (int b = 1; b <= static_cast<int>(widest); ++b)
        if (least[b] < least[fastest])
            fastest = b;
    return static_cast<Isa>(fastest);
}

const Table& TableOf(Isa isa)
{
    return isa == Isa::Avx512 ? Avx512Table() : isa == Isa::Avx2 ? Avx2Table() : kBase;
}

std::atomic<const Table*> g_active{nullptr};

} // namespace

#if !defined(__x86_64__)
const Table& Avx2Table()
{
    return kBase;
}
const Table& Avx512Table()
{
    return kBase;
}
#endif

const Table& BaseTable()
{
    return kBase;
}

Isa Supported()
{
    static const Isa widest = Widest();
    return widest;
}

Isa Best()
{
    static const Isa best = Fastest();
    return best;
}

bool MakesRowsWide(const Table& kernels, const ColumnTable& columns, std::int64_t count, std::int64_t span,
                   std::int64_t sourceRows, std::int64_t rows)
{
    // Groups taken straight from the bytes gain nothing from wide rows.
    bool grouped = kernels.groupBytes > 0;
    for (std::int64_t i = 0; grouped && i + 8 <= count; i += 8)
        grouped = columns.c1[i + 7] + 4 - columns.c0[i] <= kernels.groupBytes;
    return !grouped && span * std::min<std::int64_t>(sourceRows, 2 * rows) <= kernels.widenUpTo * count * rows;
}

const Table& Active()
{
    const Table* table = g_active.load(std::memory_order_relaxed);
    if (!table) {
        table = &TableOf(Best());
        g_active.store(table, std::memory_order_relaxed);
    }
    return *table;
}

bool Use(Isa isa)
{
    if (isa > Supported())
        return false;
    g_active.store(&TableOf(isa), std::memory_order_relaxed);
    return true;
}

} // namespace PixelKernels
