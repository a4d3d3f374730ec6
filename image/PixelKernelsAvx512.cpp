// The AVX-512 build of the two-by-two sampler's passes; the rest of its table is the AVX2
// build's. This file alone is compiled for AVX-512; it runs only after the processor was found
// to have all of it.
#include "PixelKernels.h"

#if defined(__x86_64__)

#include "PixelKernelBodies.h"

#include <immintrin.h>

namespace PixelKernels {

namespace {

// Eight output columns at a time, as the AVX2 build takes four: each column's two taps read
// together, their channels paired by a byte shuffle, each pair multiplied and added by its
// column's weights in one step.
void AcrossRowAvx512(const std::uint8_t* row, const AcrossColumns& t, std::int64_t count, std::int16_t* out)
{
    const __m512i zero = _mm512_setzero_si512();
    const __m512i pairUp =
        _mm512_broadcast_i32x4(_mm_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15));
    const __m512i evenColumns = _mm512_setr_epi32(0, 0, 0, 0, 2, 2, 2, 2, 4, 4, 4, 4, 6, 6, 6, 6);
    const __m512i oddColumns = _mm512_setr_epi32(1, 1, 1, 1, 3, 3, 3, 3, 5, 5, 5, 5, 7, 7, 7, 7);
    const std::int32_t* const at = t.at;
    const std::uint32_t* const weights = t.weights;
    auto taps = [&](std::int64_t i) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + at[i])); };
    // Columns i .. i + 3 in two lanes of 128 bits, two columns each.
    auto half = [&](std::int64_t i) {
        return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi64(taps(i), taps(i + 1))),
                                       _mm_unpacklo_epi64(taps(i + 2), taps(i + 3)), 1);
    };
    std::int64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        // Lane k: columns i + 2k, i + 2k + 1.
        const __m512i paired =
            _mm512_shuffle_epi8(_mm512_inserti64x4(_mm512_castsi256_si512(half(i)), half(i + 4), 1), pairUp);
        const __m512i w = _mm512_castsi256_si512(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + i)));
        const __m512i even =
            _mm512_madd_epi16(_mm512_unpacklo_epi8(paired, zero), _mm512_permutexvar_epi32(evenColumns, w));
        const __m512i odd =
            _mm512_madd_epi16(_mm512_unpackhi_epi8(paired, zero), _mm512_permutexvar_epi32(oddColumns, w));
        // Lane k: columns i + 2k, i + 2k + 1 again.
        _mm512_storeu_si512(out + i * 4, _mm512_packs_epi32(_mm512_srli_epi32(even, PixelStages::kAcrossShift),
                                                            _mm512_srli_epi32(odd, PixelStages::kAcrossShift)));
    }
    Bodies::AcrossRowFrom(i, row, t, count, out);
}

// Sixteen output pixels at a time, as the AVX2 build takes eight.
void DownRowAvx512(const std::int16_t* row0, const std::int16_t* row1, std::int64_t count, int y1, std::uint8_t* out)
{
    const __m512i w = _mm512_set1_epi32((PixelStages::kWeightOne - y1) | (y1 << 16));
    // The packing goes lane by lane; these 64-bit pieces put the pixels back in order.
    const __m512i inOrder = _mm512_setr_epi64(0, 2, 4, 6, 1, 3, 5, 7);
    // Pixels i .. i + 7 as 16-bit values, in order.
    auto eight = [&](std::int64_t i) {
        const __m512i a = _mm512_loadu_si512(row0 + i * 4);
        const __m512i b = _mm512_loadu_si512(row1 + i * 4);
        const __m512i lo = _mm512_srli_epi32(_mm512_madd_epi16(_mm512_unpacklo_epi16(a, b), w), PixelStages::kDownShift);
        const __m512i hi = _mm512_srli_epi32(_mm512_madd_epi16(_mm512_unpackhi_epi16(a, b), w), PixelStages::kDownShift);
        return _mm512_packs_epi32(lo, hi);
    };
    std::int64_t i = 0;
    for (; i + 16 <= count; i += 16)
        _mm512_storeu_si512(out + i * 4, _mm512_permutexvar_epi64(inOrder, _mm512_packus_epi16(eight(i), eight(i + 8))));
    Bodies::DownRowFrom(i, row0, row1, count, y1, out);
}

} // namespace

const Table& Avx512Table()
{
    static const Table table = [] {
        Table t = Avx2Table();
        t.acrossRow = AcrossRowAvx512;
        t.downRow = DownRowAvx512;
        return t;
    }();
    return table;
}

} // namespace PixelKernels

#endif
