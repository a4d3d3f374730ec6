// The AVX-512 build of the two-by-two sampler's rows from bytes; the rest of its table is the
// AVX2 build's. This file alone is compiled for AVX-512 with byte permutes (VBMI), and without
// contraction into fused multiply-add, which would change the sampler's sums (it uses the
// instruction by hand where the sum before its rounding is exact); it runs only after the
// processor was found to have all of it.
#include "PixelKernels.h"

#if defined(__x86_64__)

#include "PixelKernelBodies.h"

#include <immintrin.h>

namespace PixelKernels {

namespace {

constexpr std::int64_t kGroupBytes = 128;

// Eight output columns at a time, each channel of each tap as eight doubles, one per column.
// The taps of eight columns that span at most 32 source pixels (at any scale down to a quarter
// of the size, and at some columns below it) lie in one kGroupBytes stretch of a row: two
// masked loads bring in just those bytes, and a byte permute over both puts each tap's channel
// into the low byte of its column's 64-bit lane, the rest zero. The sums are those of one column at a time: per
// channel, row0 column c0, row0 c1, row1 c0, row1 c1 in that order, each the product of the
// tap weight (w x v, the same product) and the channel in double precision. Groups that span
// more, and the last columns, go one at a time through the AVX2 build. Groups whose pixels are
// all clear are zeros without sums.
template <int kRows>
void SampleGroups(const std::uint8_t* row0, const std::uint8_t* row1, const ColumnTable& t, std::int64_t count,
                  double v0, double v1, std::uint8_t* out)
{
    const std::int64_t* const c0 = t.c0;
    const std::int64_t* const c1 = t.c1;
    const double* const w0 = t.w0;
    const double* const w1 = t.w1;
    const __m512d rowWeight0 = _mm512_set1_pd(v0), rowWeight1 = _mm512_set1_pd(v1);
    constexpr __mmask64 kLowBytes = 0x0101010101010101ull;
    // Four pixels of four channels each, from channel-major order (lanes of 128 bits).
    const __m256i interleave = _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, //
                                                0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
    const Table& single = Avx2Table();
    std::int64_t pending = 0; // columns [pending, i) are left to the AVX2 build
    auto oneByOne = [&](std::int64_t end) {
        if (end > pending) {
            const ColumnTable part{c0 + pending, c1 + pending, w0 + pending, w1 + pending, nullptr};
            single.sampleRow(row0, row1, part, end - pending, v0, v1, out + pending * 4);
        }
    };
    std::int64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const std::int64_t base = c0[i];
        const std::int64_t bytes = c1[i + 7] + 4 - base;
        if (bytes > kGroupBytes)
            continue;
        oneByOne(i);
        pending = i + 8;
        // The first 64 bytes and the rest (none when they are all).
        auto mask = [](std::int64_t n) { return n >= 64 ? ~__mmask64{0} : (__mmask64{1} << n) - 1; };
        const __mmask64 usedLow = mask(bytes), usedHigh = mask(bytes > 64 ? bytes - 64 : 0);
        const __m512i low0 = _mm512_maskz_loadu_epi8(usedLow, row0 + base);
        const __m512i high0 = _mm512_maskz_loadu_epi8(usedHigh, row0 + base + 64);
        const __m512i low1 = kRows == 2 ? _mm512_maskz_loadu_epi8(usedLow, row1 + base) : low0;
        const __m512i high1 = kRows == 2 ? _mm512_maskz_loadu_epi8(usedHigh, row1 + base + 64) : high0;
        // Clear pixels under every tap: each product is +0, and so is every byte.
        const __m512i any = _mm512_or_si512(_mm512_or_si512(low0, high0), _mm512_or_si512(low1, high1));
        if (_mm512_test_epi64_mask(any, any) == 0) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i * 4), _mm256_setzero_si256());
            continue;
        }
        const __m512i from = _mm512_set1_epi64(base);
        const __m512i at0 = _mm512_sub_epi64(_mm512_loadu_si512(c0 + i), from);
        const __m512i at1 = _mm512_sub_epi64(_mm512_loadu_si512(c1 + i), from);
        const __m512d a = _mm512_loadu_pd(w0 + i), b = _mm512_loadu_pd(w1 + i);
        const __m512d k00 = _mm512_mul_pd(a, rowWeight0), k01 = _mm512_mul_pd(b, rowWeight0);
        const __m512d k10 = _mm512_mul_pd(a, rowWeight1), k11 = _mm512_mul_pd(b, rowWeight1);
        // Byte indices 0 .. 127: bit 6 picks the high 64 bytes.
        auto tap = [&](__m512i low, __m512i high, __m512i at) {
            return _mm512_cvtepi64_pd(_mm512_maskz_permutex2var_epi8(kLowBytes, low, at, high));
        };
        __m256i whole[4];
        if (bytes <= 64) {
            // One stretch: the permute's second table holds the high bytes of 2^52, so each lane
            // comes out as the double 2^52 + c, without a conversion. Its product with k, plus
            // n = -2^52 x k (exact: a power of two), in one fused multiply-add is c x k exactly
            // before its one rounding: the rounded product, as in the AVX2 build.
            const __m512i magic = _mm512_set1_epi64(0x4330000000000000ll);
            const __m512i fromMagic = _mm512_set1_epi64(0x4746404040404000ll); // its bytes 6, 7, else 0
            const __m512d minusTwoTo52 = _mm512_set1_pd(-4503599627370496.0);
            const __m512d n00 = _mm512_mul_pd(k00, minusTwoTo52), n01 = _mm512_mul_pd(k01, minusTwoTo52);
            const __m512d n10 = _mm512_mul_pd(k10, minusTwoTo52), n11 = _mm512_mul_pd(k11, minusTwoTo52);
            const __m512i lanes0 = _mm512_add_epi64(at0, fromMagic), lanes1 = _mm512_add_epi64(at1, fromMagic);
            auto product = [&](__m512i pixels, __m512i at, __m512d k, __m512d n) {
                return _mm512_fmadd_pd(_mm512_castsi512_pd(_mm512_permutex2var_epi8(pixels, at, magic)), k, n);
            };
            for (int ch = 0; ch < 4; ++ch) {
                const __m512i channel = _mm512_set1_epi64(ch);
                const __m512i x0 = _mm512_add_epi64(lanes0, channel), x1 = _mm512_add_epi64(lanes1, channel);
                __m512d acc = product(low0, x0, k00, n00);
                acc = _mm512_add_pd(acc, product(low0, x1, k01, n01));
                if constexpr (kRows == 2) {
                    acc = _mm512_add_pd(acc, product(low1, x0, k10, n10));
                    acc = _mm512_add_pd(acc, product(low1, x1, k11, n11));
                }
                // Never negative: truncation is rounding down.
                whole[ch] = _mm512_maskz_cvttpd_epi32(0xFF, acc);
            }
        } else {
            for (int ch = 0; ch < 4; ++ch) {
                const __m512i channel = _mm512_set1_epi64(ch);
                const __m512i x0 = _mm512_add_epi64(at0, channel), x1 = _mm512_add_epi64(at1, channel);
                __m512d acc = _mm512_mul_pd(tap(low0, high0, x0), k00);
                acc = _mm512_add_pd(acc, _mm512_mul_pd(tap(low0, high0, x1), k01));
                if constexpr (kRows == 2) {
                    acc = _mm512_add_pd(acc, _mm512_mul_pd(tap(low1, high1, x0), k10));
                    acc = _mm512_add_pd(acc, _mm512_mul_pd(tap(low1, high1, x1), k11));
                }
                // Never negative: truncation is rounding down. (The masked form, with every lane
                // kept, only because the plain one's header trips a false warning of GCC 12.)
                whole[ch] = _mm512_maskz_cvttpd_epi32(0xFF, acc);
            }
        }
        // Bytes with the same saturation as one at a time (none happens for sums within 0..255.x).
        const __m256i blueGreen = _mm256_packs_epi32(whole[0], whole[1]);
        const __m256i redAlpha = _mm256_packs_epi32(whole[2], whole[3]);
        const __m256i planes = _mm256_packus_epi16(blueGreen, redAlpha);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i * 4), _mm256_shuffle_epi8(planes, interleave));
    }
    oneByOne(count);
}

template <int kRows>
struct Groups {
    static constexpr auto Run = SampleGroups<kRows>;
};

} // namespace

const Table& Avx512Table()
{
    static const Table table = [] {
        Table t = Avx2Table();
        t.sampleRow = Bodies::SampleGroupedRow<Groups>;
        t.groupBytes = kGroupBytes;
        t.planColumns = nullptr; // its groups need no plan
        t.sampleRowTwice = nullptr;
        return t;
    }();
    return table;
}

} // namespace PixelKernels

#endif
