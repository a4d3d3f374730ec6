// The AVX2 build of the drawing engine's inner loops. This file alone is compiled for AVX2 (and
// FMA, which its arithmetic in whole numbers does not use); it runs only after the processor
// was found to have both.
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
};

// Four output columns at a time: each column's two taps are read together, the four pairs
// put in one vector, their channels paired (blue of both, green of both, ...) by a byte shuffle
// and each pair multiplied and added by its column's weights in one step.
void AcrossRowAvx2(const std::uint8_t* row, const AcrossColumns& t, std::int64_t count, std::int16_t* out)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i pairUp = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, //
                                            0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
    const __m256i evenColumns = _mm256_setr_epi32(0, 0, 0, 0, 2, 2, 2, 2);
    const __m256i oddColumns = _mm256_setr_epi32(1, 1, 1, 1, 3, 3, 3, 3);
    const std::int32_t* const at = t.at;
    const std::uint32_t* const weights = t.weights;
    auto taps = [&](std::int64_t i) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + at[i])); };
    std::int64_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i first = _mm_unpacklo_epi64(taps(i), taps(i + 1));
        const __m128i second = _mm_unpacklo_epi64(taps(i + 2), taps(i + 3));
        // Lanes: columns i, i + 1 | i + 2, i + 3.
        const __m256i paired =
            _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1), pairUp);
        const __m256i w = _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(weights + i)));
        const __m256i even = _mm256_madd_epi16(_mm256_unpacklo_epi8(paired, zero),
                                               _mm256_permutevar8x32_epi32(w, evenColumns));
        const __m256i odd = _mm256_madd_epi16(_mm256_unpackhi_epi8(paired, zero),
                                              _mm256_permutevar8x32_epi32(w, oddColumns));
        // Lanes: columns i, i + 1 | i + 2, i + 3 again.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i * 4),
                            _mm256_packs_epi32(_mm256_srli_epi32(even, PixelStages::kAcrossShift),
                                               _mm256_srli_epi32(odd, PixelStages::kAcrossShift)));
    }
    Bodies::AcrossRowFrom(i, row, t, count, out);
}

// Eight output pixels at a time, the channels of both rows paired and each pair multiplied and
// added by the row weights in one step.
void DownRowAvx2(const std::int16_t* row0, const std::int16_t* row1, std::int64_t count, int y1, std::uint8_t* out)
{
    const __m256i w = _mm256_set1_epi32((PixelStages::kWeightOne - y1) | (y1 << 16));
    // Pixels i .. i + 3 as 16-bit values, in order.
    auto four = [&](std::int64_t i) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row0 + i * 4));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row1 + i * 4));
        const __m256i lo = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), w), PixelStages::kDownShift);
        const __m256i hi = _mm256_srli_epi32(_mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), w), PixelStages::kDownShift);
        return _mm256_packs_epi32(lo, hi);
    };
    std::int64_t i = 0;
    for (; i + 8 <= count; i += 8) {
        // The packing goes lane by lane: pixels 0, 1, 4, 5 | 2, 3, 6, 7, put back in order.
        const __m256i bytes = _mm256_packus_epi16(four(i), four(i + 4));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i * 4), _mm256_permute4x64_epi64(bytes, 0xD8));
    }
    Bodies::DownRowFrom(i, row0, row1, count, y1, out);
}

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
        t.acrossRow = AcrossRowAvx2;
        t.downRow = DownRowAvx2;
        t.turnRowLinear = Bodies::TurnRowLinear;
        t.turnRowNearest = Bodies::TurnRowNearest;
        return t;
    }();
    return table;
}

} // namespace PixelKernels

#endif
