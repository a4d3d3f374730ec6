#include "PngScanlines.h"

#include "c32bppDIB.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

static_assert(std::endian::native == std::endian::little, "pixels are stored as little-endian words");

namespace PngScanlines {

namespace {

// Adam7 passes 1 to 7, and pass 8 for a picture without interlace.
constexpr int kFirstRow[9] = {0, 0, 0, 4, 0, 2, 0, 1, 0};
constexpr int kFirstColumn[9] = {0, 0, 4, 0, 2, 0, 1, 0, 0};
constexpr int kRowStep[9] = {0, 8, 8, 8, 4, 4, 2, 2, 1};
constexpr int kColumnStep[9] = {0, 8, 8, 4, 4, 2, 2, 1, 1};

int BitsPerPixel(const PngPicture& p)
{
    switch (p.colorType) {
    case 0:
    case 3: return p.bitDepth;
    case 2: return 3 * p.bitDepth;
    case 4: return 2 * p.bitDepth;
    case 6: return 4 * p.bitDepth;
    default: return 0;
    }
}

// Bytes per complete pixel as the filters count them (at least 1).
int FilterUnit(const PngPicture& p)
{
    return std::max(1, BitsPerPixel(p) / 8);
}

// A premultiplied pixel as the little-endian word blue, green, red, alpha.
inline std::uint32_t Pack(unsigned r, unsigned g, unsigned b, unsigned a)
{
    if (a == 255)
        return b | (g << 8) | (r << 16) | 0xFF000000u;
    if (a == 0)
        return 0;
    return (b * a / 255) | ((g * a / 255) << 8) | ((r * a / 255) << 16) | (a << 24);
}

inline void Store(std::uint8_t* out, std::uint32_t pixel)
{
    std::memcpy(out, &pixel, 4);
}

// ---- Row filters ----------------------------------------------------------------------------

#if defined(__SSE2__)
// Paeth for whole pixels of 3 to 8 bytes, one pixel at a time in 16-bit lanes (the byte
// chains of a pixel run side by side). Loads take 8 bytes while the row has them; the lanes
// past the pixel are never stored and do not mix with the others.
template <int U>
inline __m128i LoadPixel(const std::uint8_t* p, bool wide)
{
    if (wide)
        return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
    std::uint64_t v = 0;
    std::memcpy(&v, p, U);
    return _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(v)), _mm_setzero_si128());
}

inline __m128i Abs16(__m128i x)
{
    return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x));
}

inline __m128i Select(__m128i mask, __m128i whenSet, __m128i otherwise)
{
    return _mm_or_si128(_mm_and_si128(mask, whenSet), _mm_andnot_si128(mask, otherwise));
}

template <int U>
void PaethPixels(std::uint8_t* row, const std::uint8_t* up, std::size_t n)
{
    const __m128i lowByte = _mm_set1_epi16(0xFF);
    __m128i a = _mm_setzero_si128();  // left, already unfiltered
    __m128i c = a;                    // upper left
    for (std::size_t i = 0; i + U <= n; i += U) {
        const bool wide = i + 8 <= n;
        const __m128i b = LoadPixel<U>(up + i, wide);
        const __m128i x = LoadPixel<U>(row + i, wide);
        __m128i pa = _mm_sub_epi16(b, c);  // p - left
        __m128i pb = _mm_sub_epi16(a, c);  // p - up
        __m128i pc = _mm_add_epi16(pa, pb);  // p - upper left
        pa = Abs16(pa);
        pb = Abs16(pb);
        pc = Abs16(pc);
        const __m128i smallest = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
        const __m128i nearest =
            Select(_mm_cmpeq_epi16(smallest, pa), a, Select(_mm_cmpeq_epi16(smallest, pb), b, c));
        a = _mm_and_si128(_mm_add_epi16(x, nearest), lowByte);
        c = b;
        const std::uint64_t bytes = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(a, a)));
        std::memcpy(row + i, &bytes, U);
    }
}
#endif

// Undoes filter `type` on `row` (n bytes) with `up` the unfiltered row above (zeros above the
// first row). U is the filter unit.
template <int U>
void UnfilterRow(unsigned type, std::uint8_t* row, const std::uint8_t* up, std::size_t n)
{
    switch (type) {
    case 1:
        for (std::size_t i = U; i < n; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + row[i - U]);
        break;
    case 2:
        for (std::size_t i = 0; i < n; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + up[i]);
        break;
    case 3:
        for (std::size_t i = 0; i < std::min<std::size_t>(U, n); ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + up[i] / 2);
        for (std::size_t i = U; i < n; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + (row[i - U] + up[i]) / 2);
        break;
    case 4:
#if defined(__SSE2__)
        if constexpr (U >= 3) {
            PaethPixels<U>(row, up, n);
            break;
        }
#endif
        for (std::size_t i = 0; i < std::min<std::size_t>(U, n); ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + up[i]);
        for (std::size_t i = U; i < n; ++i)
            row[i] = static_cast<std::uint8_t>(row[i] + Paeth(row[i - U], up[i], up[i - U]));
        break;
    default:
        break;
    }
}

void Unfilter(int unit, unsigned type, std::uint8_t* row, const std::uint8_t* up, std::size_t n)
{
    switch (unit) {
    case 1: UnfilterRow<1>(type, row, up, n); break;
    case 2: UnfilterRow<2>(type, row, up, n); break;
    case 3: UnfilterRow<3>(type, row, up, n); break;
    case 4: UnfilterRow<4>(type, row, up, n); break;
    case 6: UnfilterRow<6>(type, row, up, n); break;
    default: UnfilterRow<8>(type, row, up, n); break;
    }
}

// ---- Pixel conversion -----------------------------------------------------------------------

// What the row converters need besides the row: the premultiplied pixel of every palette
// index or grey level, and the transparent colour.
struct Conversion {
    std::uint32_t lut[256];
    unsigned lutEntries = 0;   // indices below this have an entry
    bool transparent = false;  // the picture has a transparent colour
    unsigned trans8[3] = {};   // 8 bits: red, green, blue of it
    unsigned trans16[3] = {};  // 16 bits: the whole samples of it
};

// One row of pixels: `across` pixels of `src` to `out`, advancing `step` pixels each.
using RowConverter = bool (*)(const Conversion&, const std::uint8_t* src, std::uint8_t* out,
                              std::int64_t across, std::int64_t step, int depth);

#if defined(__SSE2__)
// Four pixels of red, green, blue, alpha to premultiplied blue, green, red, alpha. c x a \ 255
// is exact as (t + 1 + (t >> 8)) >> 8 with t = c x a; alpha is multiplied by 255, so it stays.
inline __m128i PremultiplyFour(__m128i pixels)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i colourLanes = _mm_setr_epi16(-1, -1, -1, 0, -1, -1, -1, 0);
    const __m128i alpha255 = _mm_setr_epi16(0, 0, 0, 255, 0, 0, 0, 255);
    const auto half = [&](__m128i v) {
        __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
        a = _mm_or_si128(_mm_and_si128(a, colourLanes), alpha255);
        const __m128i t = _mm_mullo_epi16(v, a);
        const __m128i q = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(t, _mm_set1_epi16(1)), _mm_srli_epi16(t, 8)), 8);
        return _mm_shufflehi_epi16(_mm_shufflelo_epi16(q, _MM_SHUFFLE(3, 0, 1, 2)), _MM_SHUFFLE(3, 0, 1, 2));
    };
    return _mm_packus_epi16(half(_mm_unpacklo_epi8(pixels, zero)), half(_mm_unpackhi_epi8(pixels, zero)));
}

// Red, green, blue triples to opaque blue, green, red, alpha, four pixels a step while 16
// bytes can be read; the rest is left to the caller. Returns the pixels done.
__attribute__((target("ssse3"))) std::int64_t SwapRGB8(const std::uint8_t* s, std::uint8_t* out, std::int64_t across)
{
    const __m128i order = _mm_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m128i opaque = _mm_set1_epi32(static_cast<int>(0xFF000000u));
    std::int64_t c = 0;
    for (; c + 6 <= across; c += 4, s += 12, out += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_or_si128(_mm_shuffle_epi8(v, order), opaque));
    }
    return c;
}

bool HasSsse3()
{
    static const bool has = __builtin_cpu_supports("ssse3");
    return has;
}
#endif

// Pictures with an alpha channel: `Size` bytes a pixel, red, green, blue and alpha at the
// given byte offsets (the high byte of 16-bit samples; grey repeats one offset).
template <int Size, int R, int G, int B, int A>
bool ConvertWithAlpha(const Conversion&, const std::uint8_t* s, std::uint8_t* out, std::int64_t across,
                      std::int64_t step, int)
{
    std::int64_t c = 0;
#if defined(__SSE2__)
    if constexpr (Size == 4 && R == 0 && G == 1 && B == 2 && A == 3) {
        if (step == 1) {
            for (; c + 4 <= across; c += 4, s += 16, out += 16)
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                                 PremultiplyFour(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s))));
        }
    }
#endif
    for (; c < across; ++c, s += Size, out += step * 4)
        Store(out, Pack(s[R], s[G], s[B], s[A]));
    return true;
}

bool ConvertRGB8(const Conversion& cv, const std::uint8_t* s, std::uint8_t* out, std::int64_t across,
                 std::int64_t step, int)
{
    if (!cv.transparent) {
        std::int64_t c = 0;
#if defined(__SSE2__)
        if (step == 1 && HasSsse3()) {
            c = SwapRGB8(s, out, across);
            s += 3 * c;
            out += 4 * c;
        }
#endif
        for (; c < across; ++c, s += 3, out += step * 4)
            Store(out, s[2] | (s[1] << 8) | (s[0] << 16) | 0xFF000000u);
        return true;
    }
    for (std::int64_t c = 0; c < across; ++c, s += 3, out += step * 4) {
        const bool clear = s[0] == cv.trans8[0] && s[1] == cv.trans8[1] && s[2] == cv.trans8[2];
        Store(out, clear ? 0u : s[2] | (s[1] << 8) | (s[0] << 16) | 0xFF000000u);
    }
    return true;
}

// Greyscale and palette pictures of 1, 2, 4 and 8 bits: samples packed from the most
// significant bits of each byte, each one looked up.
bool ConvertIndexed(const Conversion& cv, const std::uint8_t* s, std::uint8_t* out, std::int64_t across,
                    std::int64_t step, int depth)
{
    if (depth == 8) {
        for (std::int64_t c = 0; c < across; ++c, out += step * 4) {
            const unsigned i = s[c];
            if (i >= cv.lutEntries)
                return false;
            Store(out, cv.lut[i]);
        }
        return true;
    }
    const unsigned mask = (1u << depth) - 1;
    int shift = 8 - depth;
    for (std::int64_t c = 0; c < across; ++c, out += step * 4) {
        const unsigned i = (*s >> shift) & mask;
        if (i >= cv.lutEntries)
            return false;
        Store(out, cv.lut[i]);
        shift -= depth;
        if (shift < 0) {
            shift = 8 - depth;
            ++s;
        }
    }
    return true;
}

// 16 bits: the most significant byte of each sample is used; the transparent colour is
// compared on whole samples.
inline unsigned Sample16(const std::uint8_t* s)
{
    return (unsigned{s[0]} << 8) | s[1];
}

bool ConvertRGB16(const Conversion& cv, const std::uint8_t* s, std::uint8_t* out, std::int64_t across,
                  std::int64_t step, int)
{
    for (std::int64_t c = 0; c < across; ++c, s += 6, out += step * 4) {
        const bool clear = cv.transparent && Sample16(s) == cv.trans16[0]
            && Sample16(s + 2) == cv.trans16[1] && Sample16(s + 4) == cv.trans16[2];
        Store(out, clear ? 0u : s[4] | (s[2] << 8) | (s[0] << 16) | 0xFF000000u);
    }
    return true;
}

bool ConvertGrey16(const Conversion& cv, const std::uint8_t* s, std::uint8_t* out, std::int64_t across,
                   std::int64_t step, int)
{
    for (std::int64_t c = 0; c < across; ++c, s += 2, out += step * 4) {
        const bool clear = cv.transparent && Sample16(s) == cv.trans16[0];
        Store(out, clear ? 0u : Pack(s[0], s[0], s[0], 255));
    }
    return true;
}

RowConverter ChooseConverter(const PngPicture& p)
{
    if (p.bitDepth == 16) {
        switch (p.colorType) {
        case 0: return ConvertGrey16;
        case 2: return ConvertRGB16;
        case 4: return ConvertWithAlpha<4, 0, 0, 0, 2>;
        case 6: return ConvertWithAlpha<8, 0, 2, 4, 6>;
        default: return nullptr;
        }
    }
    switch (p.colorType) {
    case 0:
    case 3: return ConvertIndexed;
    case 2: return ConvertRGB8;
    case 4: return ConvertWithAlpha<2, 0, 0, 0, 1>;
    case 6: return ConvertWithAlpha<4, 0, 1, 2, 3>;
    default: return nullptr;
    }
}

void PrepareConversion(const PngPicture& p, Conversion& cv)
{
    cv.transparent = p.transColor != -1;
    if (p.colorType == 2 && p.bitDepth == 8) {
        cv.trans8[0] = (static_cast<unsigned>(p.transColor) >> 16) & 255;
        cv.trans8[1] = (static_cast<unsigned>(p.transColor) >> 8) & 255;
        cv.trans8[2] = static_cast<unsigned>(p.transColor) & 255;
    }
    if (p.bitDepth == 16 && cv.transparent) {
        const int samples = p.colorType == 2 ? 3 : 1;
        for (int k = 0; k < samples && 2 * k + 1 < static_cast<int>(p.transTable.size()); ++k)
            cv.trans16[k] = Sample16(p.transTable.data() + 2 * k);
    }
    if (p.bitDepth > 8 || (p.colorType != 0 && p.colorType != 3))
        return;
    const std::size_t entries = std::min<std::size_t>(256, p.palette.size() / 3);
    for (std::size_t i = 0; i < entries; ++i) {
        unsigned a = 255;
        if (p.colorType == 3 && cv.transparent) {
            if (i >= p.transTable.size())
                break;
            a = p.transTable[i];
        } else if (p.colorType == 0 && cv.transparent && static_cast<std::int32_t>(i) == p.transColor) {
            a = 0;
        }
        cv.lut[i] = Pack(p.palette[3 * i], p.palette[3 * i + 1], p.palette[3 * i + 2], a);
        cv.lutEntries = static_cast<unsigned>(i + 1);
    }
}

} // namespace

bool IsAllowedCombination(std::uint8_t colorType, std::uint8_t bitDepth)
{
    switch (colorType) {
    case 0: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
    case 3: return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
    case 2:
    case 4:
    case 6: return bitDepth == 8 || bitDepth == 16;
    default: return false;
    }
}

std::int64_t RowBytes(const PngPicture& picture, std::int64_t pixels)
{
    return (BitsPerPixel(picture) * pixels + 7) / 8;
}

void PassSize(const PngPicture& picture, int pass, std::int64_t& across, std::int64_t& rows)
{
    const std::int64_t w = picture.imgWidth;
    const std::int64_t h = picture.imgHeight;
    across = w / kColumnStep[pass] + (w % kColumnStep[pass] > kFirstColumn[pass] ? 1 : 0);
    rows = h / kRowStep[pass] + (h % kRowStep[pass] > kFirstRow[pass] ? 1 : 0);
}

std::int64_t CalcInflatedSize(const PngPicture& picture)
{
    constexpr std::int64_t kLimit = INT32_MAX;
    std::int64_t total = 0;
    const int firstPass = picture.interlace ? 1 : 8;
    const int lastPass = picture.interlace ? 7 : 8;
    for (int pass = firstPass; pass <= lastPass; ++pass) {
        std::int64_t across, rows;
        PassSize(picture, pass, across, rows);
        const std::int64_t row = RowBytes(picture, across) + 1;
        if (row > kLimit || (rows > 0 && row > kLimit / rows))
            return -1;
        total += rows * row;
        if (total > kLimit)
            return -1;
    }
    return total;
}

void BuildPalette(PngPicture& picture)
{
    if (picture.colorType == 0) {
        picture.palette.assign(256 * 3, 0);
        if (picture.bitDepth > 8)
            return;
        const unsigned levels = (1u << picture.bitDepth) - 1;
        for (unsigned i = 1; i <= levels; ++i)
            std::fill_n(picture.palette.begin() + 3 * i, 3, static_cast<std::uint8_t>(255 / levels * i));
    } else if (picture.colorType == 3 && picture.palette.empty()) {
        picture.palette.assign(256 * 3, 0);
        if (picture.bitDepth == 1)
            std::fill_n(picture.palette.begin() + 3, 3, std::uint8_t{255});
    }
}

struct ScanlineDecoder::State {
    const PngPicture& picture;
    std::uint8_t* bottom;  // the bitmap's first (bottom) row
    std::int64_t stride;
    Conversion cv;
    RowConverter convert = nullptr;
    int unit = 1;
    int pass = 8;
    int lastPass = 8;
    std::int64_t across = 0;
    std::int64_t rows = 0;
    std::int64_t row = 0;
    std::size_t rowBytes = 0;
    std::size_t filled = 0;  // bytes of the current row so far, filter byte included
    // Two rows, filter byte first: the one being filled and the one above it (unfiltered).
    std::vector<std::uint8_t> buffers;
    std::uint8_t* current = nullptr;
    std::uint8_t* previous = nullptr;

    explicit State(const PngPicture& p) : picture(p) {}
};

ScanlineDecoder::ScanlineDecoder(const PngPicture& picture, c32bppDIB& dib) : m_state(std::make_unique<State>(picture))
{
    State& s = *m_state;
    s.convert = ChooseConverter(picture);
    if (!IsAllowedCombination(picture.colorType, picture.bitDepth) || !s.convert
        || dib.Width() != picture.imgWidth || dib.Height() != picture.imgHeight || !dib.BitsPointer()) {
        m_failed = true;
        return;
    }
    PrepareConversion(picture, s.cv);
    s.unit = FilterUnit(picture);
    s.bottom = dib.BitsPointer();
    s.stride = std::int64_t{picture.imgWidth} * 4;
    const std::size_t widest = static_cast<std::size_t>(RowBytes(picture, picture.imgWidth)) + 1;
    s.buffers.assign(2 * widest, 0);
    s.current = s.buffers.data();
    s.previous = s.buffers.data() + widest;
    s.lastPass = picture.interlace ? 7 : 8;
    nextPass(picture.interlace ? 1 : 8);
}

ScanlineDecoder::~ScanlineDecoder() = default;

bool ScanlineDecoder::done() const
{
    return m_state->pass > m_state->lastPass;
}

// Moves to `pass` or the first later pass that has pixels; passes without any have no data.
void ScanlineDecoder::nextPass(int pass)
{
    State& s = *m_state;
    for (s.pass = pass; s.pass <= s.lastPass; ++s.pass) {
        PassSize(s.picture, s.pass, s.across, s.rows);
        if (s.across >= 1 && s.rows >= 1)
            break;
    }
    if (s.pass > s.lastPass)
        return;
    s.row = 0;
    s.filled = 0;
    s.rowBytes = static_cast<std::size_t>(RowBytes(s.picture, s.across));
    // The first row of a pass has zeros above it.
    std::fill_n(s.previous, s.rowBytes + 1, std::uint8_t{0});
}

std::span<std::uint8_t> ScanlineDecoder::space()
{
    State& s = *m_state;
    if (m_failed || done())
        return {};
    return {s.current + s.filled, s.rowBytes + 1 - s.filled};
}

bool ScanlineDecoder::commit(std::size_t count)
{
    State& s = *m_state;
    if (m_failed || done())
        return !m_failed;
    s.filled += std::min(count, s.rowBytes + 1 - s.filled);
    if (s.filled == s.rowBytes + 1)
        completeRow();
    return !m_failed;
}

void ScanlineDecoder::completeRow()
{
    State& s = *m_state;
    const unsigned type = s.current[0];
    if (type > 4 && s.picture.interlace) {
        m_failed = true;
        return;
    }
    // Rows of a picture without interlace whose filter byte is unknown are used as they are.
    Unfilter(s.unit, type, s.current + 1, s.previous + 1, s.rowBytes);
    const std::int64_t y = kFirstRow[s.pass] + s.row * kRowStep[s.pass];
    std::uint8_t* out = s.bottom + (s.picture.imgHeight - 1 - y) * s.stride + std::int64_t{kFirstColumn[s.pass]} * 4;
    if (!s.convert(s.cv, s.current + 1, out, s.across, kColumnStep[s.pass], s.picture.bitDepth)) {
        m_failed = true;
        return;
    }
    std::swap(s.current, s.previous);
    s.filled = 0;
    if (++s.row == s.rows)
        nextPass(s.pass + 1);
}

std::size_t ScanlineDecoder::feed(std::span<const std::uint8_t> bytes)
{
    std::size_t taken = 0;
    for (std::span<std::uint8_t> room = space(); !room.empty() && taken < bytes.size(); room = space()) {
        const std::size_t n = std::min(room.size(), bytes.size() - taken);
        std::memcpy(room.data(), bytes.data() + taken, n);
        commit(n);
        taken += n;
    }
    return taken;
}

bool ScanlineDecoder::finishWithZeros()
{
    for (std::span<std::uint8_t> room = space(); !room.empty(); room = space()) {
        std::fill(room.begin(), room.end(), std::uint8_t{0});
        commit(room.size());
    }
    return !m_failed;
}

bool DecodeScanlines(const PngPicture& picture, std::span<const std::uint8_t> inflated, c32bppDIB& dib)
{
    ScanlineDecoder decoder(picture, dib);
    decoder.feed(inflated);
    return decoder.done() && !decoder.failed();
}

} // namespace PngScanlines
