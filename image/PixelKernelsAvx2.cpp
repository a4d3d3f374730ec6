// The AVX2 build of the drawing engine's inner loops. This file alone is compiled for AVX2 (and
// without fused multiply-add, which would change the sampler's sums); it runs only after the
// processor was found to have it.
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
        t.sampleRow = Bodies::SampleRow<Avx2, std::uint8_t>;
        t.widenRow = Bodies::WidenRow<Avx2>;
        t.sampleWideRow = Bodies::SampleRow<Avx2, double>;
        t.turnRowLinear = Bodies::TurnRowLinear<Avx2>;
        t.turnRowNearest = Bodies::TurnRowNearest;
        return t;
    }();
    return table;
}

} // namespace PixelKernels

#endif
