// The AVX2 build of the drawing engine's inner loops. This file alone is compiled for AVX2 and
// FMA, without contraction into fused multiply-add, which would change the sampler's sums; it
// runs only after the processor was found to have both.
#include "PixelKernels.h"

#if defined(__x86_64__)

#include "PixelKernelBodies.h"

#include <immintrin.h>

namespace PixelKernels {

namespace {

struct Avx2 {
    // Blending: eight pixels.
    PIXEL_KERNELS_BLENDING_OPS(_mm256, 256)
    static I AlphaBytes(I v)
    {
        const I spread = _mm256_setr_epi8(3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15, //
                                          3, 3, 3, 3, 7, 7, 7, 7, 11, 11, 11, 11, 15, 15, 15, 15);
        return _mm256_shuffle_epi8(v, spread);
    }

    // The sampler: one pixel as four doubles.
    using P = __m256d;
    static P Widen(const std::uint8_t* px)
    {
        std::int32_t bytes;
        std::memcpy(&bytes, px, 4);
        return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(bytes)));
    }
    static P Scale(P p, double k) { return _mm256_mul_pd(p, _mm256_set1_pd(k)); }
    static P Scale(P p, P k) { return _mm256_mul_pd(p, k); }
    template <int n> static P Lane(P p) { return _mm256_permute4x64_pd(p, n * 0x55); }
    static P Add(P a, P b) { return _mm256_add_pd(a, b); }
    static P LoadP(const double* p) { return _mm256_loadu_pd(p); }
    static void StoreP(double* p, P v) { _mm256_storeu_pd(p, v); }
    // Never negative: truncation is rounding down.
    static void Narrow(P p, std::uint8_t* px)
    {
        const __m128i whole = _mm256_cvttpd_epi32(p);
        const std::int32_t packed = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(whole, whole), whole));
        std::memcpy(px, &packed, 4);
    }
    static void Narrow4(P a, P b, P c, P d, std::uint8_t* px)
    {
        const __m128i ab = _mm_packs_epi32(_mm256_cvttpd_epi32(a), _mm256_cvttpd_epi32(b));
        const __m128i cd = _mm_packs_epi32(_mm256_cvttpd_epi32(c), _mm256_cvttpd_epi32(d));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(px), _mm_packus_epi16(ab, cd));
    }
};

// The drawing code takes the rows straight from the bytes, without widening them, when every
// eight output columns lie within 14 source pixels: at even steps nearly every four of them then
// lie within 7, which is what SampleGroups takes at once.
constexpr std::int64_t kGroupBytes = 56;

// The bytes of seven pixels: what a group of four columns may span to be read at once.
constexpr std::int64_t kSpan = 28;

// The plan's mark of four columns whose two halves are read from two stretches of kSpan bytes.
constexpr std::int32_t kHalves = 8;

// Four output columns at a time, each channel of each tap as four doubles, one per column. When
// the taps of four columns lie within 7 source pixels of a row, those pixels are read as one
// vector whose eighth lane is replaced by the high half of 2^52; a lane permute pairs each
// tap's pixel with that half, and a byte shuffle leaves in each 64-bit lane one channel c under
// it: the double 2^52 + c, whose product with a weight less 2^52 times the weight is taken in
// one fused multiply-add, exact up to its rounding. The sums are those of one column at
// a time: per channel, row0 column c0, row0 c1, row1 c0, row1 c1 in that order, each the
// product of the tap weight (w x v, the same product) and the channel. Where the four span
// more but each two of them lie within 7 pixels (at steps up to about 5), the plan marks them
// and each pair's pixels are read and permuted on their own, the halves then blended. Groups
// that span more still, and the last columns, go one at a time. Groups whose pixels are all
// clear are zeros without sums.
template <int kRows, bool kAnyHalves, int kOut = 1>
void SampleGroups(const std::uint8_t* row0, const std::uint8_t* row1, const ColumnTable& t, std::int64_t count,
                  double v0, double v1, std::uint8_t* out, double v0b = 0, double v1b = 0, std::uint8_t* outB = nullptr)
{
    const std::int64_t* const c0 = t.c0;
    const std::int64_t* const c1 = t.c1;
    const double* const w0 = t.w0;
    const double* const w1 = t.w1;
    const __m256d rowWeight0 = _mm256_set1_pd(v0), rowWeight1 = _mm256_set1_pd(v1);
    // The rows hold at least up to the last tap; a group nearer to it reads only its own pixels.
    const std::int64_t rowEnd = count > 0 ? c1[count - 1] + 4 : 0;
    const __m256i iota = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    // The high half of 2^52 in the last lane, which alone the blend takes (a vector the
    // compiler cannot make by a broadcast is read from memory instead of being made again on
    // every group, where the registers run short).
    const __m256i magic = _mm256_setr_epi32(0, 0, 0, 0, 0, 0, 0, 0x43300000);
    const __m256i magicLane = _mm256_set1_epi64x(7ll << 32); // the permute's index of it
    __m256i channelOf[4];
    for (int ch = 0; ch < 4; ++ch) {
        const char b = static_cast<char>(ch), z = static_cast<char>(0x80);
        channelOf[ch] = _mm256_setr_epi8(b, z, z, z, z, z, 6, 7, char(b + 8), z, z, z, z, z, 14, 15, //
                                         b, z, z, z, z, z, 6, 7, char(b + 8), z, z, z, z, z, 14, 15);
    }
    // Four pixels of four channels each, from channel-major order.
    const __m128i interleave = _mm_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    std::int64_t pending = 0; // columns [pending, i) are left to one at a time
    auto oneByOne = [&](std::int64_t end) {
        if (end > pending) {
            const ColumnTable part{c0 + pending, c1 + pending, w0 + pending, w1 + pending, nullptr};
            Bodies::SampleRow<Avx2, std::uint8_t>(row0, row1, part, end - pending, v0, v1, out + pending * 4);
            if constexpr (kOut == 2)
                Bodies::SampleRow<Avx2, std::uint8_t>(row0, row1, part, end - pending, v0b, v1b, outB + pending * 4);
        }
    };
    // The group's pixels (and, unless the row ends first, those after them up to 8).
    auto load = [&](const std::uint8_t* row, std::int64_t base, std::int64_t bytes) {
        const std::uint8_t* p = row + base;
        return base + 32 <= rowEnd
            ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p))
            : _mm256_maskload_epi32(reinterpret_cast<const int*>(p),
                                    _mm256_cmpgt_epi32(_mm256_set1_epi32(static_cast<int>(bytes / 4)), iota));
    };
    // The product of channel `ch` of the taps and k, given n = -2^52 x k: (2^52 + c) x k + n is
    // c x k exactly before the one rounding of the fused multiply-add, so the result is the
    // rounded product c x k to the bit, one instruction instead of a subtraction and a product.
    const __m256d minusTwoTo52 = _mm256_set1_pd(-4503599627370496.0);
    // Channel 0 already sits under 2^52's high half: a mask leaves it alone there, without the
    // byte shuffle, whose units the lane permutes and the packing share.
    const __m256i firstChannel = _mm256_set1_epi64x(0x43300000000000FFll);
    const __m256i lastChannel = _mm256_set1_epi64x(24);
    auto product = [&](__m256i taps, int ch, __m256d k, __m256d n) {
        const __m256i biased = ch == 0 ? _mm256_and_si256(taps, firstChannel)
            : ch == 3                  ? _mm256_srlv_epi32(taps, lastChannel)
                                       : _mm256_shuffle_epi8(taps, channelOf[ch]);
        return _mm256_fmadd_pd(_mm256_castsi256_pd(biased), k, n);
    };
    const std::int32_t* const plan = t.plan;
    std::int64_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const std::int64_t base = c0[i];
        __m256i at0, at1;
        bool halves = false;
        if (plan) {
            const std::int32_t* group = plan + i / 4 * kPlanInts;
            if (group[0] < 0)
                continue;
            halves = kAnyHalves && (group[0] & kHalves) != 0;
            at0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(group));
            at1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(group + 8));
        } else {
            if (c1[i + 3] + 4 - base > kSpan)
                continue;
            const __m256i from = _mm256_set1_epi64x(base);
            auto at = [&](const std::int64_t* c) {
                const __m256i offsets = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(c + i));
                return _mm256_or_si256(_mm256_srli_epi64(_mm256_sub_epi64(offsets, from), 2), magicLane);
            };
            at0 = at(c0), at1 = at(c1);
        }
        oneByOne(i);
        pending = i + 4;
        __m256i t00, t01, t10, t11;
        if (!halves) {
            const std::int64_t bytes = c1[i + 3] + 4 - base;
            __m256i pixels0 = load(row0, base, bytes), pixels1 = pixels0;
            if constexpr (kRows == 2)
                pixels1 = load(row1, base, bytes);
            // Clear pixels under every tap: each product is +0, and so is every byte.
            const __m256i any = kRows == 2 ? _mm256_or_si256(pixels0, pixels1) : pixels0;
            if (_mm256_testz_si256(any, any)) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4), _mm_setzero_si128());
                if constexpr (kOut == 2)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(outB + i * 4), _mm_setzero_si128());
                continue;
            }
            pixels0 = _mm256_blend_epi32(pixels0, magic, 0x80);
            t00 = _mm256_permutevar8x32_epi32(pixels0, at0), t01 = _mm256_permutevar8x32_epi32(pixels0, at1);
            t10 = t00, t11 = t01;
            if constexpr (kRows == 2) {
                pixels1 = _mm256_blend_epi32(pixels1, magic, 0x80);
                t10 = _mm256_permutevar8x32_epi32(pixels1, at0), t11 = _mm256_permutevar8x32_epi32(pixels1, at1);
            }
        } else if constexpr (kAnyHalves) {
            // Columns i, i + 1 from the pixels from c0[i] on, i + 2, i + 3 from those from c0[i + 2]
            // on: the permutes of each half, then a blend of the halves.
            const std::int64_t second = c0[i + 2];
            const std::int64_t bytesA = c1[i + 1] + 4 - base, bytesB = c1[i + 3] + 4 - second;
            __m256i a0 = load(row0, base, bytesA), b0 = load(row0, second, bytesB), a1 = a0, b1 = b0;
            if constexpr (kRows == 2)
                a1 = load(row1, base, bytesA), b1 = load(row1, second, bytesB);
            const __m256i any =
                kRows == 2 ? _mm256_or_si256(_mm256_or_si256(a0, b0), _mm256_or_si256(a1, b1)) : _mm256_or_si256(a0, b0);
            if (_mm256_testz_si256(any, any)) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i * 4), _mm_setzero_si128());
                if constexpr (kOut == 2)
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(outB + i * 4), _mm_setzero_si128());
                continue;
            }
            auto taps = [&](__m256i a, __m256i b, __m256i at) {
                return _mm256_blend_epi32(_mm256_permutevar8x32_epi32(_mm256_blend_epi32(a, magic, 0x80), at),
                                          _mm256_permutevar8x32_epi32(_mm256_blend_epi32(b, magic, 0x80), at), 0xF0);
            };
            t00 = taps(a0, b0, at0), t01 = taps(a0, b0, at1);
            t10 = t00, t11 = t01;
            if constexpr (kRows == 2)
                t10 = taps(a1, b1, at0), t11 = taps(a1, b1, at1);
        }
        const __m256d a = _mm256_loadu_pd(w0 + i), b = _mm256_loadu_pd(w1 + i);
        // The sums of one output row from the taps, with the row weights r0 and r1.
        auto sums = [&](__m256d r0, __m256d r1, std::uint8_t* o) {
            const __m256d k00 = _mm256_mul_pd(a, r0), k01 = _mm256_mul_pd(b, r0);
            const __m256d k10 = _mm256_mul_pd(a, r1), k11 = _mm256_mul_pd(b, r1);
            // -2^52 x k, exact: a power of two.
            const __m256d n00 = _mm256_mul_pd(k00, minusTwoTo52), n01 = _mm256_mul_pd(k01, minusTwoTo52);
            const __m256d n10 = _mm256_mul_pd(k10, minusTwoTo52), n11 = _mm256_mul_pd(k11, minusTwoTo52);
            __m128i whole[4];
            for (int ch = 0; ch < 4; ++ch) {
                __m256d acc = product(t00, ch, k00, n00);
                acc = _mm256_add_pd(acc, product(t01, ch, k01, n01));
                if constexpr (kRows == 2) {
                    acc = _mm256_add_pd(acc, product(t10, ch, k10, n10));
                    acc = _mm256_add_pd(acc, product(t11, ch, k11, n11));
                }
                // Never negative: truncation is rounding down.
                whole[ch] = _mm256_cvttpd_epi32(acc);
            }
            // Bytes with the same saturation as one at a time (none happens for sums within 0..255.x).
            const __m128i planes =
                _mm_packus_epi16(_mm_packs_epi32(whole[0], whole[1]), _mm_packs_epi32(whole[2], whole[3]));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + i * 4), _mm_shuffle_epi8(planes, interleave));
        };
        sums(rowWeight0, rowWeight1, out);
        if constexpr (kOut == 2)
            sums(_mm256_set1_pd(v0b), _mm256_set1_pd(v1b), outB);
    }
    oneByOne(count);
}

// Two output rows from the same two source rows, both weighing in each: the taps are made once
// for both.
void SampleGroupsTwice(const std::uint8_t* row0, const std::uint8_t* row1, const ColumnTable& t, std::int64_t count,
                       double v0, double v1, std::uint8_t* out, double v0b, double v1b, std::uint8_t* outB)
{
    if (t.plan && count >= 4 && (t.plan[1] & kHalves) != 0)
        SampleGroups<2, true, 2>(row0, row1, t, count, v0, v1, out, v0b, v1b, outB);
    else
        SampleGroups<2, false, 2>(row0, row1, t, count, v0, v1, out, v0b, v1b, outB);
}

// The plan of SampleGroups: per four columns, the lane permutes of the taps c0 and c1 (the
// pixel's index from the first tap, then the lane of 2^52's high half; in halves, columns 2 and
// 3 from the third column's first tap), or -1 first where the taps span more than 7 pixels even
// in halves.
void PlanColumns(const ColumnTable& t, std::int64_t count, std::int32_t* plan)
{
    std::int32_t* const first = plan;
    if (count >= 4)
        first[1] = 0;
    for (std::int64_t i = 0; i + 4 <= count; i += 4, plan += kPlanInts) {
        const bool halves = t.c1[i + 3] + 4 - t.c0[i] > kSpan;
        if (halves && (t.c1[i + 1] + 4 - t.c0[i] > kSpan || t.c1[i + 3] + 4 - t.c0[i + 2] > kSpan)) {
            plan[0] = -1;
            continue;
        }
        for (std::int64_t j = 0; j < 4; ++j) {
            const std::int64_t base = halves && j >= 2 ? t.c0[i + 2] : t.c0[i];
            plan[2 * j] = static_cast<std::int32_t>((t.c0[i + j] - base) / 4);
            plan[2 * j + 1] = 7;
            plan[8 + 2 * j] = static_cast<std::int32_t>((t.c1[i + j] - base) / 4);
            plan[8 + 2 * j + 1] = 7;
        }
        // The permute reads the low three bits of an index: a fourth marks the halves, and in
        // the first group's second index, a plan with halves anywhere.
        if (halves)
            plan[0] |= kHalves, first[1] |= kHalves;
    }
}

// The groups in halves only where the plan has them, so that other rows carry none of their
// work.
template <int kRows>
struct Groups {
    static void Run(const std::uint8_t* row0, const std::uint8_t* row1, const ColumnTable& t, std::int64_t count,
                    double v0, double v1, std::uint8_t* out)
    {
        if (t.plan && count >= 4 && (t.plan[1] & kHalves) != 0)
            SampleGroups<kRows, true>(row0, row1, t, count, v0, v1, out);
        else
            SampleGroups<kRows, false>(row0, row1, t, count, v0, v1, out);
    }
};

} // namespace

const Table& Avx2Table()
{
    // Blending with grey stays with the base build: its grey value calls code outside.
    static const Table table = [] {
        Table t = BaseTable();
        t.compose[0][0] = Bodies::Compose<Avx2, false, false>;
        t.compose[0][1] = Bodies::Compose<Avx2, false, true>;
        t.compose[1][0] = Bodies::Compose<Avx2, true, false>;
        t.compose[1][1] = Bodies::Compose<Avx2, true, true>;
        t.sampleRow = Bodies::SampleGroupedRow<Groups>;
        t.groupBytes = kGroupBytes;
        t.widenUpTo = 3;
        t.planColumns = PlanColumns;
        t.sampleRowTwice = SampleGroupsTwice;
        t.sampleWideRowTwice = nullptr; // its wide rows go one at a time
        t.widenRow = Bodies::WidenRow<Avx2>;
        t.sampleWideRow = Bodies::SampleWideRow<Avx2>;
        t.turnRowLinear = Bodies::TurnRowLinear<Avx2>;
        t.turnRowNearest = Bodies::TurnRowNearest;
        return t;
    }();
    return table;
}

} // namespace PixelKernels

#endif
