#include "cPNGwriter.h"

#include "Inflate.h"
#include "PngScanlines.h"
#include "c32bppDIB.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr const char* kKeywords[10] = {"Title",    "Author",     "Description", "Copyright", "Creation Time",
                                       "Software", "Disclaimer", "Warning",     "Source",    "Comment"};
constexpr std::size_t kMaxText = 32700;
constexpr std::size_t kMaxKeyword = 79;
constexpr std::size_t kCompressAbove = 1024;  // custom texts longer than this go to "zTXt"
constexpr int kLevel = 9;

using Bytes = std::vector<std::uint8_t>;

// ---- Text ----------------------------------------------------------------------------------

std::u32string FromUtf8(std::string_view s)
{
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const int extra = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        char32_t cp = extra == 0 ? c : extra == 1 ? c & 0x1F : extra == 2 ? c & 0x0F : c & 0x07;
        bool ok = extra >= 0 && i + extra < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            ok = (d >> 6) == 2;
            cp = (cp << 6) | (d & 0x3F);
        }
        out.push_back(ok ? cp : U'\uFFFD');
        i += ok ? extra + 1 : 1;
    }
    return out;
}

std::string ToUtf8(const std::u32string& s)
{
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

Bytes ToLatin1(std::string_view utf8)
{
    Bytes out;
    for (char32_t c : FromUtf8(utf8))
        out.push_back(c <= 0xFF ? static_cast<std::uint8_t>(c) : '?');
    return out;
}

// Cut, line ends made LF, and empty when another control character is left.
std::string CleanText(std::string_view text)
{
    std::u32string s = FromUtf8(text);
    if (s.size() > kMaxText)
        s.resize(kMaxText);
    std::u32string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == U'\r') {
            out.push_back(U'\n');
            if (i + 1 < s.size() && s[i + 1] == U'\n')
                ++i;
        } else if (s[i] < 32 && s[i] != U'\t' && s[i] != U'\n') {
            return {};
        } else {
            out.push_back(s[i]);
        }
    }
    return ToUtf8(out);
}

// Cut, no-break spaces made blanks, trimmed, runs of blanks made one; empty when a character
// is not printable Latin-1.
std::string CleanKeyword(std::string_view keyword)
{
    std::u32string s = FromUtf8(keyword);
    if (s.size() > kMaxKeyword)
        s.resize(kMaxKeyword);
    for (char32_t& c : s) {
        if (c == 160)
            c = U' ';
        if (!((c >= 32 && c <= 126) || (c >= 161 && c <= 255)))
            return {};
    }
    std::u32string out;
    for (char32_t c : s)
        if (!(c == U' ' && (out.empty() || out.back() == U' ')))
            out.push_back(c);
    while (!out.empty() && out.back() == U' ')
        out.pop_back();
    return ToUtf8(out);
}

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
               return lower(x) == lower(y);
           });
}

int StandardSlot(std::string_view keyword)
{
    for (int i = 0; i < 10; ++i)
        if (SameIgnoringCase(keyword, kKeywords[i]))
            return i;
    return -1;
}

std::optional<std::string> AsText(const PngPropertyValue& v)
{
    if (const auto* s = std::get_if<std::string>(&v))
        return *s;
    if (const auto* i = std::get_if<std::int64_t>(&v))
        return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&v)) {
        char buffer[32];
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, *d);
        return std::string(buffer, r.ptr);
    }
    if (const auto* b = std::get_if<bool>(&v))
        return std::string(*b ? "True" : "False");
    if (const auto* t = std::get_if<PngTime>(&v)) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", t->year, t->month, t->day, t->hour,
                      t->minute, t->second);
        return std::string(buffer);
    }
    return std::nullopt;
}

// A 32-bit whole number, rounding numbers half to even, or nothing when it does not fit.
std::optional<std::int32_t> AsLong(const PngPropertyValue& v)
{
    double d = 0;
    if (const auto* i = std::get_if<std::int64_t>(&v))
        d = static_cast<double>(*i);
    else if (const auto* f = std::get_if<double>(&v))
        d = std::nearbyint(*f);
    else if (const auto* b = std::get_if<bool>(&v))
        d = *b ? -1 : 0;
    else if (const auto* s = std::get_if<std::string>(&v)) {
        const auto r = std::from_chars(s->data(), s->data() + s->size(), d);
        if (r.ec != std::errc() || r.ptr != s->data() + s->size())
            return std::nullopt;
        d = std::nearbyint(d);
    } else
        return std::nullopt;
    if (!(d >= INT32_MIN && d <= INT32_MAX))
        return std::nullopt;
    return static_cast<std::int32_t>(d);
}

bool ValidTime(const PngTime& t)
{
    return t.year >= 0 && t.year <= 65535 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31
        && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 60;
}

// ---- Chunks --------------------------------------------------------------------------------

void PutBig32(Bytes& out, std::uint32_t v)
{
    out.insert(out.end(), {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                           static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
}

void PutChunk(Bytes& out, const modParsers::ZlibBinding& zlib, const char (&type)[5], const Bytes& data)
{
    PutBig32(out, static_cast<std::uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutBig32(out, zlib.crc32(0, std::span(out).subspan(start)));
}

Bytes TextChunkData(std::string_view keyword, std::string_view text)
{
    Bytes d = ToLatin1(keyword);
    d.push_back(0);
    const Bytes t = ToLatin1(text);
    d.insert(d.end(), t.begin(), t.end());
    return d;
}

// zlib at level 9 into a buffer of the room the writer gives it (n + n/100 + 12, never less
// than zlib's own bound).
constexpr int kDefaultStrategy = 0;   // zlib's Z_DEFAULT_STRATEGY
constexpr int kFilteredStrategy = 1;  // zlib's Z_FILTERED

// The two bytes zlib starts its stream with at level 9: deflate with a 32 KiB window, the
// flag of the slowest compression, and the check bits that make the pair a multiple of 31.
constexpr std::array<std::uint8_t, 2> kZlibHeader = {0x78, 0xC0 + (31 - (0x78C0 % 31))};

std::size_t CompressRoom(std::size_t n)
{
    return std::max<std::size_t>(static_cast<std::size_t>(std::nearbyint(n + n * 0.01 + 12)),
                                 n + (n >> 12) + (n >> 14) + (n >> 25) + 13);
}

bool Compress(const modParsers::ZlibBinding& zlib, std::span<const std::uint8_t> in, Bytes& out,
              int strategy = kDefaultStrategy)
{
    out.resize(CompressRoom(in.size()));
    std::size_t produced = 0;
    if (zlib.compress(out, produced, in, kLevel, strategy) != modParsers::kZlibOk)
        return false;
    out.resize(produced);
    return true;
}

// Straight colour of a premultiplied byte `c` (at most `a`), rounded up: a reader that
// premultiplies it again (c x a \ 255) gets `c` back, so saving and loading loses nothing.
std::uint8_t Unpremultiply(unsigned c, unsigned a)
{
    return static_cast<std::uint8_t>((c * 255 + a - 1) / a);
}

// Predictor of filter `type` from the left, upper and upper-left bytes.
inline int Predict(int type, int a, int b, int c)
{
    switch (type) {
    case 1: return a;
    case 2: return b;
    case 3: return (a + b) / 2;
    case 4: return PngScanlines::Paeth(a, b, c);
    default: return 0;
    }
}

// The size of a filtered byte as libpng's adaptive choice measures it: the byte taken as a
// signed number, made positive. Small values and small negative values (255, 254, ...) both
// count as small, which is what deflate then finds repeated.
inline unsigned SignedSize(std::uint8_t v)
{
    return v < 128 ? v : 256u - v;
}

// Filters one row with filter `type` into `out` and returns the sum of SignedSize over the
// filtered bytes, or a number above `limit` as soon as the sum passes it. `row` and `prior`
// (the row above, zeros above the first row) have `bpp` zero bytes before them, so that the
// left and upper-left neighbours of the first pixel read as 0.
std::uint64_t FilterRow(int type, const std::uint8_t* row, const std::uint8_t* prior, std::size_t len,
                        std::size_t bpp, std::uint8_t* out, std::uint64_t limit)
{
    std::uint64_t sum = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    __m128i sums = zero;
    const auto paeth = [zero](__m128i a, __m128i b, __m128i c) {
        // 16-bit lanes, eight bytes at a time: the nearest of a, b, c to a + b - c, ties to
        // a, then b.
        const auto half = [zero](__m128i a8, __m128i b8, __m128i c8) {
            const __m128i pa = _mm_sub_epi16(b8, c8), pb = _mm_sub_epi16(a8, c8);
            const __m128i pc = _mm_add_epi16(pa, pb);
            const auto abs16 = [zero](__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(zero, v)); };
            const __m128i da = abs16(pa), db = abs16(pb), dc = abs16(pc);
            const __m128i useA = _mm_and_si128(_mm_cmpgt_epi16(_mm_add_epi16(db, _mm_set1_epi16(1)), da),
                                               _mm_cmpgt_epi16(_mm_add_epi16(dc, _mm_set1_epi16(1)), da));
            const __m128i useB = _mm_cmpgt_epi16(_mm_add_epi16(dc, _mm_set1_epi16(1)), db);
            const __m128i bc = _mm_or_si128(_mm_and_si128(useB, b8), _mm_andnot_si128(useB, c8));
            return _mm_or_si128(_mm_and_si128(useA, a8), _mm_andnot_si128(useA, bc));
        };
        const __m128i lo = half(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero));
        return _mm_packus_epi16(lo, hi);
    };
    for (; i + 16 <= len; i += 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i - bpp));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prior + i));
        __m128i f = x;
        switch (type) {
        case 1: f = _mm_sub_epi8(x, a); break;
        case 2: f = _mm_sub_epi8(x, b); break;
        case 3: {
            // The rounded-up average, less 1 where the two differ in their lowest bit.
            const __m128i odd = _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1));
            f = _mm_sub_epi8(x, _mm_sub_epi8(_mm_avg_epu8(a, b), odd));
            break;
        }
        case 4:
            f = _mm_sub_epi8(x, paeth(a, b, _mm_loadu_si128(reinterpret_cast<const __m128i*>(prior + i - bpp))));
            break;
        default: break;
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), f);
        sums = _mm_add_epi64(sums, _mm_sad_epu8(_mm_min_epu8(f, _mm_sub_epi8(zero, f)), zero));
        if ((i & 255) == 240) {
            sum = static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums))
                + static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
            if (sum > limit)
                return sum;
        }
    }
    sum = static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums))
        + static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
#endif
    for (; i < len; ++i) {
        out[i] = static_cast<std::uint8_t>(row[i] - Predict(type, row[i - bpp], prior[i], prior[i - bpp]));
        sum += SignedSize(out[i]);
    }
    return sum;
}

// The straight colour of every premultiplied byte `c` (at most `a`) at every alpha `a` from 1,
// as Unpremultiply gives it: row `a`, column `c`. Built once, on first use.
const std::uint8_t* UnpremultiplyTable()
{
    static const std::unique_ptr<std::uint8_t[]> table = [] {
        std::unique_ptr<std::uint8_t[]> t(new std::uint8_t[256 * 256]());
        for (unsigned a = 1; a < 256; ++a)
            for (unsigned c = 0; c <= a; ++c)
                t[a * 256 + c] = Unpremultiply(c, a);
        return t;
    }();
    return table.get();
}

// One row of RGB or RGBA samples from a bitmap row (B, G, R, A); false for a colour byte above
// its alpha (not premultiplied).
bool TrueColourRow(const std::uint8_t* in, std::size_t width, int colorType, bool alpha, std::uint8_t key,
                   const std::uint8_t* unpremultiply, std::uint8_t* out)
{
    if (!alpha) {
        for (std::size_t x = 0; x < width; ++x, in += 4, out += 3)
            out[0] = in[2], out[1] = in[1], out[2] = in[0];
        return true;
    }
    const std::size_t step = colorType == 6 ? 4 : 3;
    for (std::size_t x = 0; x < width; ++x, in += 4, out += step) {
        const unsigned a = in[3];
        if (a == 255) {
            out[0] = in[2], out[1] = in[1], out[2] = in[0];
        } else if (a == 0) {
            out[0] = out[1] = out[2] = colorType == 6 ? 0 : key;
        } else {
            if (std::max({in[0], in[1], in[2]}) > a)
                return false;
            const std::uint8_t* straight = unpremultiply + a * 256;
            out[0] = straight[in[2]], out[1] = straight[in[1]], out[2] = straight[in[0]];
        }
        if (step == 4)
            out[3] = static_cast<std::uint8_t>(a);
    }
    return true;
}

// The index of pixel value `v` in the sorted table, remembered in a small direct-mapped cache
// (slot -1: empty) since pictures of few colours repeat the same handful of values.
struct TableLookup {
    std::array<std::int32_t, 64> value{};
    std::array<std::int16_t, 64> index;
    TableLookup() { index.fill(-1); }
    static std::size_t slot(std::int32_t v)
    {
        return (static_cast<std::uint32_t>(v) * 0x9E3779B1u) >> 26;
    }
    // The index of `v`, which the table holds.
    std::size_t find(std::int32_t v, const std::vector<std::int32_t>& table)
    {
        const std::size_t s = slot(v);
        if (index[s] < 0 || value[s] != v) {
            value[s] = v;
            index[s] = static_cast<std::int16_t>(std::lower_bound(table.begin(), table.end(), v) - table.begin());
        }
        return static_cast<std::size_t>(index[s]);
    }
};

#if defined(__SSE2__)
// Whether the 16 pixels from `px` each hold `a` or `b`; then `isA` has 0xFF for each that holds
// `a`, 0 for the others. Pictures of few colours are mostly runs of one colour broken by
// another (text, lines, dots on a background), so most blocks of 16 take this path.
inline bool SixteenOfTwo(const std::uint8_t* px, __m128i a, __m128i b, __m128i& isA)
{
    __m128i inA[4];
    __m128i all = _mm_set1_epi32(-1);
    for (int k = 0; k < 4; ++k) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(px + 16 * k));
        inA[k] = _mm_cmpeq_epi32(p, a);
        all = _mm_and_si128(all, _mm_or_si128(inA[k], _mm_cmpeq_epi32(p, b)));
    }
    if (_mm_movemask_epi8(all) != 0xFFFF)
        return false;
    isA = _mm_packs_epi16(_mm_packs_epi32(inA[0], inA[1]), _mm_packs_epi32(inA[2], inA[3]));
    return true;
}
#endif

} // namespace

struct cPNGwriter::Encoding {
    int colorType = 2;
    std::int32_t key = -1;         // grey level, RGB level k (k, k, k), or palette: tRNS wanted
    std::vector<std::int32_t> table;  // palette attempt: distinct pixels, sorted as signed numbers
    std::vector<std::uint8_t> indexOf;  // palette or grey: the stream byte of each table entry
    Bytes palette;                 // red, green, blue per palette index
    Bytes transparency;            // "tRNS" data of a palette
    std::size_t rowBytes = 0;
    std::size_t pixelBytes = 1;
    const c32bppDIB* bitmap = nullptr;

    // PNG row `y` (top row first) unfiltered into `out`; false for pixels that are not
    // premultiplied.
    bool rowOf(std::size_t y, std::uint8_t* out, TableLookup& lookup) const;
};

bool cPNGwriter::Encoding::rowOf(std::size_t y, std::uint8_t* out, TableLookup& lookup) const
{
    const std::size_t width = static_cast<std::size_t>(bitmap->Width());
    const std::uint8_t* in = bitmap->BitsPointer()
        + (static_cast<std::int64_t>(bitmap->Height()) - 1 - static_cast<std::int64_t>(y)) * bitmap->scanWidth();
    if (colorType == 2 || colorType == 6)
        return TrueColourRow(in, width, colorType, bitmap->Alpha(), static_cast<std::uint8_t>(key < 0 ? 0 : key),
                             UnpremultiplyTable(), out);
    // The two values met last, and their bytes: the table is consulted only for a third.
    std::int32_t current, other;
    std::memcpy(&current, in, 4);
    other = current;
    std::uint8_t currentByte = indexOf[lookup.find(current, table)], otherByte = currentByte;
    const auto single = [&](std::size_t x) {
        std::int32_t v;
        std::memcpy(&v, in + 4 * x, 4);
        if (v != current) {
            std::swap(current, other);
            std::swap(currentByte, otherByte);
            if (v != current) {
                current = v;
                currentByte = indexOf[lookup.find(v, table)];
            }
        }
        out[x] = currentByte;
    };
    std::size_t x = 0;
#if defined(__SSE2__)
    while (x + 16 <= width) {
        const __m128i a = _mm_set1_epi32(current), b = _mm_set1_epi32(other);
        const __m128i aByte = _mm_set1_epi8(static_cast<char>(currentByte));
        const __m128i bByte = _mm_set1_epi8(static_cast<char>(otherByte));
        __m128i isCurrent;
        for (; x + 16 <= width && SixteenOfTwo(in + 4 * x, a, b, isCurrent); x += 16)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                             _mm_or_si128(_mm_and_si128(isCurrent, aByte), _mm_andnot_si128(isCurrent, bByte)));
        if (x + 16 <= width)
            for (const std::size_t end = x + 16; x < end; ++x)
                single(x);
    }
#endif
    for (; x < width; ++x)
        single(x);
    return true;
}

cPNGwriter::cPNGwriter(std::span<const char* const> zlibNames) : m_zlibNames(zlibNames) {}

bool cPNGwriter::setText(std::int32_t id, const PngPropertyValue& value)
{
    const std::optional<std::string> text = AsText(value);
    if (!text)
        return false;
    m_texts[static_cast<std::size_t>(std::countr_zero(static_cast<std::uint32_t>(id)))] = CleanText(*text);
    m_mask |= static_cast<std::uint32_t>(id);
    return true;
}

bool cPNGwriter::SetProperty(std::int32_t id, const PngPropertyValue& value, std::string_view keyword)
{
    if (id < 1 || id > pngFilter || std::popcount(static_cast<std::uint32_t>(id)) != 1
        || std::holds_alternative<std::monostate>(value))
        return false;
    if (id <= pngComment)
        return setText(id, value);
    switch (id) {
    case pngCustom: {
        const std::string cleaned = CleanKeyword(keyword);
        if (cleaned.empty())
            return false;
        if (const int slot = StandardSlot(cleaned); slot >= 0)
            return setText(1 << slot, value);
        const std::optional<std::string> text = AsText(value);
        if (!text)
            return false;
        const auto it = std::find_if(m_custom.begin(), m_custom.end(),
                                     [&](const auto& e) { return SameIgnoringCase(e.first, cleaned); });
        if (it != m_custom.end())
            *it = {cleaned, CleanText(*text)};
        else
            m_custom.emplace_back(cleaned, CleanText(*text));
        break;
    }
    case pngTime: {
        const auto* t = std::get_if<PngTime>(&value);
        if (!t || !ValidTime(*t))
            return false;
        m_time = *t;
        break;
    }
    case pngBackground:
    case pngFilter: {
        const std::optional<std::int32_t> v = AsLong(value);
        if (!v)
            return false;
        if (id == pngBackground)
            m_background = *v & 0xFFFFFF;
        else
            m_filter = *v;
        break;
    }
    }
    m_mask |= static_cast<std::uint32_t>(id);
    return true;
}

bool cPNGwriter::RemoveProperty(std::int32_t id, std::string_view keyword)
{
    if (id < 1 || std::popcount(static_cast<std::uint32_t>(id)) != 1 || !(m_mask & static_cast<std::uint32_t>(id)))
        return false;
    if (id == pngCustom) {
        const std::string cleaned = CleanKeyword(keyword);
        if (const int slot = StandardSlot(cleaned); slot >= 0)
            return RemoveProperty(1 << slot, {});
        const auto it = std::find_if(m_custom.begin(), m_custom.end(), [&](const auto& e) { return e.first == cleaned; });
        if (it == m_custom.end())
            return false;
        *it = std::move(m_custom.back());
        m_custom.pop_back();
        if (m_custom.empty())
            m_mask &= ~static_cast<std::uint32_t>(pngCustom);
        return true;
    }
    if (id <= pngComment)
        m_texts[static_cast<std::size_t>(std::countr_zero(static_cast<std::uint32_t>(id)))].clear();
    else if (id == pngTime)
        m_time = PngTime{};
    else if (id == pngFilter)
        m_filter = 0;
    m_mask &= ~static_cast<std::uint32_t>(id);
    return true;
}

PngPropertyValue cPNGwriter::GetProperty(std::int32_t id, std::string_view keyword) const
{
    const bool set = id >= 1 && (m_mask & static_cast<std::uint32_t>(id)) != 0;
    switch (id) {
    case pngCustom: {
        if (!set)
            return std::string{};
        const std::string cleaned = CleanKeyword(keyword);
        if (const int slot = StandardSlot(cleaned); slot >= 0)
            return GetProperty(1 << slot, {});
        for (const auto& e : m_custom)
            if (SameIgnoringCase(e.first, cleaned))
                return e.second;
        return std::string{};
    }
    case pngTime: return set ? m_time : PngTime{};
    case pngBackground: return set ? std::int64_t{m_background} : std::int64_t{-1};
    case pngFilter: return std::int64_t{m_filter};
    default:
        if (set && id <= pngComment && std::popcount(static_cast<std::uint32_t>(id)) == 1)
            return m_texts[static_cast<std::size_t>(std::countr_zero(static_cast<std::uint32_t>(id)))];
        return std::string{};
    }
}

// Palette or greyscale, when the picture has at most 256 distinct pixels.
bool cPNGwriter::choosePalette(const c32bppDIB& bitmap, Encoding& e) const
{
    const std::int32_t w = bitmap.Width(), h = bitmap.Height();
    const std::uint8_t* px = bitmap.BitsPointer();
    const std::int64_t count = std::int64_t{w} * h;
    std::vector<std::int32_t>& table = e.table;
    table.clear();
    // Each value not met before goes into the table; the two values met last are passed
    // over without looking (as when the rows are made).
    TableLookup seen;  // values known to be in the table (entries are never taken out)
    const auto add = [&](std::int32_t v) {
        const std::size_t s = TableLookup::slot(v);
        if (seen.index[s] >= 0 && seen.value[s] == v)
            return true;
        const auto it = std::lower_bound(table.begin(), table.end(), v);
        if (it == table.end() || *it != v) {
            if (table.size() == 256)
                return false;
            table.insert(it, v);
        }
        seen.value[s] = v;
        seen.index[s] = 0;
        return true;
    };
    std::int32_t current = 0, other = 0;
    if (count > 0) {
        std::memcpy(&current, px, 4);
        other = current;
        add(current);
    }
    const auto single = [&](std::int64_t i) {
        std::int32_t v;
        std::memcpy(&v, px + 4 * i, 4);
        if (v == current)
            return true;
        std::swap(current, other);
        if (v == current)
            return true;
        current = v;
        return add(v);
    };
    std::int64_t i = 0;
#if defined(__SSE2__)
    while (i + 16 <= count) {
        const __m128i a = _mm_set1_epi32(current), b = _mm_set1_epi32(other);
        __m128i unused;
        while (i + 16 <= count && SixteenOfTwo(px + 4 * i, a, b, unused))
            i += 16;
        if (i + 16 <= count)
            for (const std::int64_t end = i + 16; i < end; ++i)
                if (!single(i))
                    return false;
    }
#endif
    for (; i < count; ++i)
        if (!single(i))
            return false;
    const bool alpha = bitmap.Alpha();
    const std::size_t n = table.size();
    auto alphaOf = [&](std::size_t k) { return alpha ? static_cast<std::uint32_t>(table[k]) >> 24 : 255u; };
    auto channel = [&](std::size_t k, int shift) { return (static_cast<std::uint32_t>(table[k]) >> shift) & 0xFF; };
    std::size_t nonOpaque = 0, theOne = 0;
    for (std::size_t k = 0; k < n; ++k)
        if (alphaOf(k) != 255)
            ++nonOpaque, theOne = k;
    e.key = nonOpaque == 0 ? -1 : nonOpaque == 1 ? static_cast<std::int32_t>(theOne) : 0;
    e.colorType = 3;

    // Greyscale when every entry is grey and at most one is (fully) clear.
    bool grey = nonOpaque == 0 || (nonOpaque == 1 && alphaOf(theOne) == 0);
    for (std::size_t k = 0; grey && k < n; ++k)
        grey = channel(k, 0) == channel(k, 8) && channel(k, 8) == channel(k, 16);
    // Palette index of each table entry.
    std::vector<std::uint8_t> indexOf(n);
    if (grey) {
        e.colorType = 0;
        if (alpha) {
            bool used[256] = {};
            for (std::size_t k = 0; k < n; ++k)
                if (!(alphaOf(k) == 0 && channel(k, 0) == 0))
                    used[channel(k, 0)] = true;
            e.key = -1;
            if (!used[0])
                e.key = 0;
            for (std::size_t level = 1; e.key < 0 && level + 1 <= n && level < 256; ++level)
                if (!used[level])
                    e.key = static_cast<std::int32_t>(level);
            if (e.key < 0 && nonOpaque != 0)
                e.key = static_cast<std::int32_t>(theOne);
        }
        for (std::size_t k = 0; k < n; ++k)
            indexOf[k] = static_cast<std::uint8_t>(alpha && alphaOf(k) == 0 ? e.key : channel(k, 0));
    } else {
        // Clear and partly clear entries first (in table order), then the opaque ones from the
        // last index down, so that "tRNS" lists only the first group.
        std::size_t low = 0, high = n;
        for (std::size_t k = 0; k < n; ++k)
            indexOf[k] = static_cast<std::uint8_t>(e.key < 0 ? k : alphaOf(k) != 255 ? low++ : --high);
        e.palette.assign(3 * n, 0);
        for (std::size_t k = 0; k < n; ++k) {
            const std::uint32_t a = alphaOf(k);
            std::uint8_t* p = e.palette.data() + 3 * indexOf[k];
            for (int c = 0; c < 3; ++c) {
                const std::uint32_t v = channel(k, 16 - 8 * c);
                if (a == 255) {
                    p[c] = static_cast<std::uint8_t>(v);
                } else if (a != 0) {
                    if (v > a)
                        return false;  // not premultiplied
                    p[c] = Unpremultiply(v, a);
                }
            }
        }
        if (e.key >= 0) {
            e.transparency.assign(nonOpaque, 0);
            for (std::size_t k = 0; k < n; ++k)
                if (alphaOf(k) != 255)
                    e.transparency[indexOf[k]] = static_cast<std::uint8_t>(alphaOf(k));
        }
    }
    // One byte a pixel.
    e.indexOf = std::move(indexOf);
    e.pixelBytes = 1;
    e.rowBytes = static_cast<std::size_t>(w);
    e.bitmap = &bitmap;
    return true;
}

// RGB (with a key colour when the picture is only opaque or fully clear) or RGBA.
bool cPNGwriter::chooseTrueColour(const c32bppDIB& bitmap, Encoding& e) const
{
    const std::int32_t w = bitmap.Width(), h = bitmap.Height();
    const std::uint8_t* px = bitmap.BitsPointer();
    const std::int64_t count = std::int64_t{w} * h;
    const bool alpha = bitmap.Alpha();
    e.key = -1;
    e.colorType = 2;
    if (alpha) {
        e.colorType = 6;
        bool usedBlue[256] = {};
        bool partial = false;
        for (std::int64_t i = 0; i < count && !partial; ++i) {
            const std::uint8_t* p = px + 4 * i;
            if (p[3] == 255)
                usedBlue[p[0]] = true;
            else
                partial = p[3] != 0;
        }
        if (!partial) {
            for (int k = 0; k < 256 && e.key < 0; ++k)
                if (!usedBlue[k])
                    e.key = k;
            if (e.key < 0) {
                // Every blue level is taken: any grey no opaque pixel has will do.
                bool usedGrey[256] = {};
                for (std::int64_t i = 0; i < count; ++i) {
                    const std::uint8_t* p = px + 4 * i;
                    if (p[3] == 255 && p[0] == p[1] && p[1] == p[2])
                        usedGrey[p[0]] = true;
                }
                for (int k = 0; k < 256 && e.key < 0; ++k)
                    if (!usedGrey[k])
                        e.key = k;
            }
            if (e.key >= 0)
                e.colorType = 2;
        }
    }
    e.pixelBytes = e.colorType == 6 ? 4 : 3;
    e.rowBytes = std::size_t(w) * e.pixelBytes;
    e.bitmap = &bitmap;
    return true;
}

bool cPNGwriter::filterAndCompress(const modParsers::ZlibBinding& zlib, const Encoding& e, Bytes& png) const
{
    const std::int32_t choice = (m_mask & pngFilter) && m_filter >= 0 && m_filter <= 6 ? m_filter : 0;
    // By default true colour is filtered per row, palette and grey not at all (as libpng
    // does: the per-row choice gives smaller files than Paeth on every row).
    const bool perRow = choice == 6 || (choice == 0 && (e.colorType == 2 || e.colorType == 6));
    const int fixed = choice == 0 ? 0 : choice - 1;
    // zlib's filtered strategy suits the small values filters leave; rows that are never
    // filtered (palette and grey pictures by default) keep the default one, as libpng does.
    const int strategy = perRow || fixed != 0 ? kFilteredStrategy : kDefaultStrategy;
    const std::size_t len = e.rowBytes, bpp = e.pixelBytes;
    const std::size_t height = static_cast<std::size_t>(e.bitmap->Height());

    // The "IDAT" chunk is written in place: its length is filled in at the end, its CRC runs
    // over the data as zlib hands it over. The stream may take no more than the writer's room
    // for it. A photograph's stream is about half its rows: the array grows past that only
    // for pictures that hardly compress.
    const std::size_t total = (len + 1) * height;
    const std::size_t room = CompressRoom(total);
    const std::size_t start = png.size();
    png.reserve(start + 12 + std::min(room, total / 2 + (std::size_t{64} << 10)) + 4096);
    PutBig32(png, 0);
    png.insert(png.end(), {'I', 'D', 'A', 'T'});
    std::uint32_t crc = zlib.crc32(0, std::span(png).subspan(start + 4));
    std::size_t produced = 0;
    const auto append = [&](std::span<const std::uint8_t> data) {
        produced += data.size();
        crc = zlib.crc32(crc, data);
        png.insert(png.end(), data.begin(), data.end());
    };

    // zlib writes bare deflate data into a small buffer that goes to the chunk each time it
    // fills; the zlib header and the Adler-32 value around it are written here (the same
    // bytes as zlib's, with a faster checksum). Without zlib's deflate (a library of compress2
    // or compress only) the rows are gathered and compressed in one call.
    modParsers::ZlibBinding::DeflateStream stream(zlib, kLevel, strategy, true);
    Bytes buffer(stream.ok() ? std::size_t{64} << 10 : 0);
    std::uint32_t adler = 1;
    if (stream.ok())
        append(kZlibHeader);
    Bytes whole;
    const std::size_t rowsPerPiece = std::max<std::size_t>(1, (std::size_t{64} << 10) / (len + 1));
    Bytes filtered((len + 1) * std::min(rowsPerPiece, std::max<std::size_t>(height, 1)));
    // The row and the one above, each behind 8 zero bytes (the missing left neighbours).
    constexpr std::size_t kPad = 8;
    Bytes padded(2 * (kPad + len), 0);
    std::uint8_t* row = padded.data() + kPad;
    std::uint8_t* prior = padded.data() + 2 * kPad + len;
    Bytes trial(perRow ? 2 * len : 0);
    TableLookup lookup;
    std::size_t inPiece = 0;
    const auto flush = [&](bool last) {
        std::span<const std::uint8_t> input(filtered.data(), inPiece * (len + 1));
        inPiece = 0;
        if (!stream.ok()) {
            whole.insert(whole.end(), input.begin(), input.end());
            return true;
        }
        adler = Adler32(adler, input);
        for (;;) {
            std::span<std::uint8_t> output(buffer);
            const int rc = stream.run(input, output, last);
            append(std::span(buffer).first(buffer.size() - output.size()));
            if (produced > room)
                return false;
            if (rc == modParsers::kZlibStreamEnd)
                return true;
            // Without more input zlib may have nothing left to give: that ends the piece.
            const bool pieceDone = !last && input.empty();
            if (rc != modParsers::kZlibOk && !(pieceDone && rc == modParsers::kZlibBufError))
                return false;
            if (pieceDone && (!output.empty() || rc == modParsers::kZlibBufError))
                return true;
        }
    };
    for (std::size_t y = 0; y < height; ++y) {
        std::uint8_t* out = filtered.data() + inPiece * (len + 1);
        int type = fixed;
        // Rows left as they are go straight to the piece.
        const bool plain = !perRow && type == 0;
        std::swap(row, prior);
        if (!e.rowOf(y, plain ? out + 1 : row, lookup))
            return false;  // not premultiplied
        if (!perRow) {
            if (!plain)
                FilterRow(type, row, prior, len, bpp, out + 1, UINT64_MAX);
        } else {
            // The filter whose filtered bytes are smallest as signed numbers; each trial stops
            // once it is over the best so far, ties go to the later filter, and the first row
            // tries only the filters that do not look at the row above. The best trial so far
            // is kept in `trial`.
            std::uint64_t best = std::uint64_t{len} * 254;
            std::uint8_t* kept = trial.data();
            std::uint8_t* spare = trial.data() + len;
            type = -1;
            for (int t = 0; t <= 4; ++t) {
                if (t >= 2 && y == 0)
                    break;
                const std::uint64_t sum = FilterRow(t, row, prior, len, bpp, spare, best);
                if (sum <= best) {
                    type = t;
                    best = std::max<std::uint64_t>(sum, 1);
                    std::swap(kept, spare);
                }
            }
            if (type < 0) {
                type = 0;
                std::memcpy(out + 1, row, len);
            } else {
                std::memcpy(out + 1, kept, len);
            }
        }
        out[0] = static_cast<std::uint8_t>(type);
        if (++inPiece == rowsPerPiece && !flush(false))
            return false;
    }
    if (!flush(true))
        return false;
    if (stream.ok()) {
        append(std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(adler >> 24), static_cast<std::uint8_t>(adler >> 16),
                                           static_cast<std::uint8_t>(adler >> 8), static_cast<std::uint8_t>(adler)});
        if (produced > room)
            return false;
    } else {
        Bytes packed;
        if (!Compress(zlib, whole, packed, strategy))
            return false;
        append(packed);
    }
    if (produced > 0x7FFFFFFF)
        return false;  // more than a chunk can hold
    for (int k = 0; k < 4; ++k)
        png[start + k] = static_cast<std::uint8_t>(produced >> (24 - 8 * k));
    PutBig32(png, crc);
    return true;
}

bool cPNGwriter::SavePng(const c32bppDIB& bitmap, const std::string& FileName, std::vector<std::uint8_t>& outStream)
{
    if (bitmap.Handle() == 0)
        return false;
    const modParsers::ZlibBinding zlib(m_zlibNames);
    if (!zlib.found())
        return false;
    const bool toFile = !FileName.empty();

    Encoding e;
    bool ok = choosePalette(bitmap, e) || chooseTrueColour(bitmap, e);
    Bytes png;
    try {
        if (ok) {
            png.assign(PngScanlines::kSignature, PngScanlines::kSignature + 8);
            Bytes ihdr;
            PutBig32(ihdr, static_cast<std::uint32_t>(bitmap.Width()));
            PutBig32(ihdr, static_cast<std::uint32_t>(bitmap.Height()));
            ihdr.insert(ihdr.end(), {8, static_cast<std::uint8_t>(e.colorType), 0, 0, 0});
            PutChunk(png, zlib, "IHDR", ihdr);
            for (int slot : {0, 1})
                if (m_mask & (1u << slot))
                    PutChunk(png, zlib, "tEXt", TextChunkData(kKeywords[slot], m_texts[slot]));
            bool background = (m_mask & pngBackground) != 0;
            const std::uint8_t red = m_background & 0xFF, green = (m_background >> 8) & 0xFF,
                               blue = (m_background >> 16) & 0xFF;
            Bytes bkgd;
            if (e.colorType == 3) {
                std::size_t index = e.palette.size() / 3;
                if (background) {
                    for (std::size_t k = 0; k < e.palette.size() / 3; ++k)
                        if (e.palette[3 * k] == red && e.palette[3 * k + 1] == green && e.palette[3 * k + 2] == blue) {
                            index = k;
                            break;
                        }
                    if (index == e.palette.size() / 3) {
                        if (index < 256)
                            e.palette.insert(e.palette.end(), {red, green, blue});
                        else
                            background = false;  // no room: no "bKGD"
                    }
                }
                PutChunk(png, zlib, "PLTE", e.palette);
                bkgd = {static_cast<std::uint8_t>(index)};
            } else if (e.colorType == 0) {
                bkgd = {0, red};
            } else {
                bkgd = {0, red, 0, green, 0, blue};
            }
            if (background)
                PutChunk(png, zlib, "bKGD", bkgd);
            if (e.key >= 0) {
                const std::uint8_t k = static_cast<std::uint8_t>(e.key);
                if (e.colorType == 0)
                    PutChunk(png, zlib, "tRNS", {0, k});
                else if (e.colorType == 2)
                    PutChunk(png, zlib, "tRNS", {0, k, 0, k, 0, k});
                else if (e.colorType == 3)
                    PutChunk(png, zlib, "tRNS", e.transparency);
            }
            ok = filterAndCompress(zlib, e, png);
        }
        if (ok) {
            if (m_mask & pngTime)
                PutChunk(png, zlib, "tIME",
                         {static_cast<std::uint8_t>(m_time.year >> 8), static_cast<std::uint8_t>(m_time.year),
                          static_cast<std::uint8_t>(m_time.month), static_cast<std::uint8_t>(m_time.day),
                          static_cast<std::uint8_t>(m_time.hour), static_cast<std::uint8_t>(m_time.minute),
                          static_cast<std::uint8_t>(m_time.second)});
            for (int slot = 2; slot < 10; ++slot)
                if (m_mask & (1u << slot))
                    PutChunk(png, zlib, "tEXt", TextChunkData(kKeywords[slot], m_texts[slot]));
            for (const auto& [keyword, text] : m_custom) {
                const Bytes latin = ToLatin1(text);
                Bytes packed;
                if (latin.size() > kCompressAbove && Compress(zlib, latin, packed)) {
                    Bytes d = ToLatin1(keyword);
                    d.insert(d.end(), {0, 0});
                    d.insert(d.end(), packed.begin(), packed.end());
                    PutChunk(png, zlib, "zTXt", d);
                } else {
                    PutChunk(png, zlib, "tEXt", TextChunkData(keyword, text));
                }
            }
            PutChunk(png, zlib, "IEND", {});
        }
    } catch (const std::bad_alloc&) {
        ok = false;
    }

    if (toFile) {
        ok = ok && modParsers::WriteFileReplacing(FileName, png);
    } else if (ok) {
        outStream = std::move(png);
    } else {
        outStream.clear();
    }
    return ok;
}
