/*
 * Turns stored bitmap data into 32-bit pixels in two steps. ReadHeader checks the header and fills
 * a Header; with it the caller makes the bitmap, and Decode builds a 256-entry colour table and
 * sends the data either through DecodeRle or, row by row, through DecodeRow. RowOf picks the
 * target row for both paths, so the stored row order matters nowhere else in the pixel loops. The
 * Header carries everything from one step to the next, and Decode relies on the checks of depth,
 * compression and masks that ReadHeader made.
 */
#include "DibDecoder.h"

#include "c32bppDIB.h"
#include "ReaderSupport.h"
#include "modParsers.h"

#include <algorithm>
#include <bit>
#include <cstring>

// A word 0xAARRGGBB lies in memory as blue, green, red, alpha only on such a machine; the shifted
// writes below depend on it.
static_assert(std::endian::native == std::endian::little, "pixels are written as little-endian words");

namespace DibDecoder {

namespace {

constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;  // blue, green, red 0; alpha 255

using ReaderSupport::LittleEndian16;
using ReaderSupport::LittleEndian32;

// The range overlaps the info headers, so 40, 52 and 56 are taken out. The minimum of 16 bytes
// guarantees that width, height and depth (bytes 4 to 15) are present.
bool IsOs2Header(std::uint32_t size)
{
    return size >= 16 && size <= 64 && size != 40 && size != 52 && size != 56;
}

// One channel of a bit-field pixel, widened to 8 bits by repeating its bits (a 5-bit 31 is
// 255, a 1-bit 1 is 255); fields wider than 8 bits keep their top 8.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    int bits = 0;

    // `bits` spans the lowest to the highest set bit: 0x03E0 gives shift 5 and bits 5. A gap
    // inside a mask counts towards the width and reads as 0.
    explicit Channel(std::uint32_t m) : mask(m)
    {
        if (m != 0) {
            shift = std::countr_zero(m);
            bits = 32 - std::countl_zero(m >> shift);
        }
    }
    bool present() const { return bits != 0; }
    std::uint32_t operator()(std::uint32_t pixel) const
    {
        // An absent channel must leave here: the shift below would be by 32, which is undefined
        // for a 32-bit word.
        if (bits == 0)
            return 0;
        // The field moves to the top of the word and is then ORed in again every `bits` places: a
        // 5-bit 16 gives 0x80 | 0x04 = 0x84.
        const std::uint32_t top = ((pixel & mask) >> shift) << (32 - bits);
        std::uint32_t out = 0;
        for (int k = 0; k < 8; k += bits)
            out |= top >> (24 + k);
        return out & 0xFF;
    }
};

// Where file row `fileRow` (in stored order) goes in the bitmap's bottom-up memory.
std::uint32_t* RowOf(c32bppDIB& dib, const Header& h, std::int32_t rows, std::int32_t fileRow)
{
    // With 10 rows, file row 0 of a top-down picture goes to memory row 9; bottom-up rows keep
    // their number.
    const std::int32_t memoryRow = h.height < 0 ? rows - 1 - fileRow : fileRow;
    return reinterpret_cast<std::uint32_t*>(dib.BitsPointer() + std::int64_t{memoryRow} * dib.scanWidth());
}

void BuildTable(const Header& h, std::span<const std::uint8_t> palette, std::uint32_t (&table)[256])
{
    // All 256 entries are filled first, so an index past a short palette still finds a colour.
    std::fill(std::begin(table), std::end(table), kOpaqueBlack);
    // Only whole entries count: 10 palette bytes at 4 an entry give 2.
    const std::int64_t entries = std::min<std::int64_t>(
        PaletteEntries(h), static_cast<std::int64_t>(palette.size()) / h.paletteEntryBytes);
    for (std::int64_t i = 0; i < entries; ++i) {
        const std::uint8_t* e = palette.data() + i * h.paletteEntryBytes;
        table[i] = kOpaqueBlack | (std::uint32_t{e[2]} << 16) | (std::uint32_t{e[1]} << 8) | e[0];
    }
}

void DecodeRow(const Header& h, const std::uint8_t* in, std::uint32_t* out, const std::uint32_t (&table)[256],
               const Channel (&ch)[4])
{
    const std::int32_t w = h.width;
    switch (h.bitCount) {
    case 1:
        // The leftmost pixel is the highest bit: x = 10 reads bit 5 of byte 1.
        for (std::int32_t x = 0; x < w; ++x)
            out[x] = table[(in[x >> 3] >> (7 - (x & 7))) & 1];
        break;
    case 4:
        // Even x takes the high half of the byte, odd x the low half.
        for (std::int32_t x = 0; x < w; ++x)
            out[x] = table[(x & 1) ? in[x >> 1] & 15 : in[x >> 1] >> 4];
        break;
    case 8:
        for (std::int32_t x = 0; x < w; ++x)
            out[x] = table[in[x]];
        break;
    case 16:
        for (std::int32_t x = 0; x < w; ++x) {
            const std::uint32_t p = LittleEndian16(in + 2 * x);
            const std::uint32_t a = ch[3].present() ? ch[3](p) : 255;
            out[x] = (a << 24) | (ch[0](p) << 16) | (ch[1](p) << 8) | ch[2](p);
        }
        break;
    case 24:
        for (std::int32_t x = 0; x < w; ++x, in += 3)
            out[x] = kOpaqueBlack | (std::uint32_t{in[2]} << 16) | (std::uint32_t{in[1]} << 8) | in[0];
        break;
    case 32:
        if (h.compression == kRGB) {
            // The fourth bytes are copied as they stand, whatever they mean; Decode reports Stored
            // so that the caller classifies them.
            std::memcpy(out, in, std::size_t(w) * 4);
        } else {
            for (std::int32_t x = 0; x < w; ++x) {
                const std::uint32_t p = LittleEndian32(in + 4 * x);
                const std::uint32_t a = ch[3].present() ? ch[3](p) : 255;
                out[x] = (a << 24) | (ch[0](p) << 16) | (ch[1](p) << 8) | ch[2](p);
            }
        }
        break;
    }
}

ImageStatus DecodeRle(const Header& h, std::span<const std::uint8_t> bits, std::int32_t rows, c32bppDIB& dib,
                      const std::uint32_t (&table)[256])
{
    const bool rle8 = h.compression == kRLE8;
    const std::int32_t w = h.width;
    std::int64_t x = 0;
    std::int32_t y = 0;
    std::uint32_t* row = RowOf(dib, h, rows, 0);
    auto put = [&](std::uint32_t index) {
        // Pixels past the right edge are dropped but still counted, until an end-of-line mark sets
        // x back to 0.
        if (x < w)
            row[x] = table[index];
        ++x;
    };
    auto nextRow = [&](std::int64_t down) {
        // y stops at `rows`, which ends the main loop; `row` is then left alone, since the bitmap
        // has no such row.
        y = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{y} + down, rows));
        if (y < rows)
            row = RowOf(dib, h, rows, y);
    };
    const std::uint8_t* p = bits.data();
    const std::size_t n = bits.size();
    std::size_t i = 0;
    while (y < rows && i + 1 < n) {
        const std::uint8_t count = p[i];
        const std::uint8_t value = p[i + 1];
        i += 2;
        if (count > 0) {
            // Only the part of the run inside the row is drawn, but x advances by the whole count:
            // width 10, x = 8 and count 5 draw 2 pixels and leave x at 13. An RLE4 run alternates
            // the two halves of its byte, so 5 of 0x12 draws 1, 2, 1, 2, 1.
            const std::int64_t fit = std::min<std::int64_t>(count, std::max<std::int64_t>(w - x, 0));
            for (std::int64_t k = 0; k < fit; ++k)
                put(rle8 ? value : (k & 1) ? value & 15 : value >> 4);
            x += count - fit;
            continue;
        }
        if (value == 0) {  // end of line
            x = 0;
            nextRow(1);
        } else if (value == 1) {  // end of bitmap
            // An explicit end mark is a success even when rows remain; they stay transparent.
            return ImageStatus::Ok;
        } else if (value == 2) {  // move right and up
            if (i + 1 >= n)
                break;
            // Unlike at an end of line, x is kept and moved on from where it stands.
            x += p[i];
            nextRow(p[i + 1]);
            i += 2;
        } else {  // a run of single pixels, padded to a whole 16-bit word
            // Five RLE4 pixels take 3 bytes and 1 of padding. The padding may be missing at the
            // end of the data, so the step over it is capped at what is left.
            const std::size_t bytes = rle8 ? value : (value + 1u) / 2;
            if (bytes > n - i)
                break;
            for (std::size_t k = 0; k < value; ++k)
                put(rle8 ? p[i + k] : (k & 1) ? p[i + k / 2] & 15 : p[i + k / 2] >> 4);
            i += std::min<std::size_t>((bytes + 1) & ~std::size_t{1}, n - i);
        }
    }
    // Data that stops after its last row counts as complete without the end mark.
    return y >= rows ? ImageStatus::Ok : ImageStatus::Truncated;
}

} // namespace

ImageStatus ReadHeader(std::span<const std::uint8_t> data, Header& h)
{
    h = Header{};
    if (data.size() < 4)
        return ImageStatus::Truncated;
    h.size = LittleEndian32(data.data());
    if (h.size != 12 && !IsOs2Header(h.size) && h.size != 40 && h.size != 52 && h.size != 56 && h.size != 108
        && h.size != 124)
        return ImageStatus::BadHeader;
    if (data.size() < h.size)
        return ImageStatus::Truncated;
    const std::uint8_t* d = data.data();
    if (h.size == 12) {
        h.width = LittleEndian16(d + 4);
        h.height = LittleEndian16(d + 6);
        h.bitCount = LittleEndian16(d + 10);
        h.paletteEntryBytes = 3;
    } else {
        h.width = static_cast<std::int32_t>(LittleEndian32(d + 4));
        h.height = static_cast<std::int32_t>(LittleEndian32(d + 8));
        h.bitCount = LittleEndian16(d + 14);
        // An OS/2 header may stop after any field; missing fields are 0.
        auto field = [&](std::uint32_t offset) { return offset + 4 <= h.size ? LittleEndian32(d + offset) : 0u; };
        h.compression = field(16);
        h.sizeImage = field(20);
        h.colorsUsed = field(32);
        // Code 3 has to be caught here, because the switch below would accept it as bit fields.
        if (IsOs2Header(h.size) && h.compression > kRLE4)
            return ImageStatus::BadHeader;  // OS/2 Huffman and RLE24
    }
    const bool bitFields = h.compression == kBitFields || h.compression == kAlphaBitFields;
    switch (h.compression) {
    case kRGB:
        if (h.bitCount != 1 && h.bitCount != 4 && h.bitCount != 8 && h.bitCount != 16 && h.bitCount != 24
            && h.bitCount != 32)
            return ImageStatus::BadHeader;
        break;
    case kRLE8:
    case kRLE4:
        if (h.bitCount != (h.compression == kRLE8 ? 8 : 4) || h.height < 0)
            return ImageStatus::BadHeader;
        break;
    case kBitFields:
    case kAlphaBitFields:
        if (h.bitCount != 16 && h.bitCount != 32)
            return ImageStatus::BadHeader;
        break;
    default:
        return ImageStatus::BadHeader;  // JPEG or PNG inside, or unknown
    }
    if (bitFields) {
        const int maskCount = h.compression == kAlphaBitFields ? 4 : 3;
        // The masks start at byte 40 in both layouts: right behind a 40-byte header, or inside one
        // of 52 bytes or more. So far the data was only checked to hold the header, so the first
        // layout needs a length check of its own, for 12 or 16 more bytes.
        const std::uint8_t* m = d + 40;
        if (h.size == 40) {
            h.maskBytesAfterHeader = 4 * maskCount;
            if (static_cast<std::int64_t>(data.size()) < 40 + h.maskBytesAfterHeader)
                return ImageStatus::Truncated;
        } else if (h.size < 52 || (maskCount == 4 && h.size < 56)) {
            return ImageStatus::BadHeader;
        }
        for (int k = 0; k < maskCount; ++k)
            h.masks[k] = LittleEndian32(m + 4 * k);
        // Headers of 56 bytes or more have room for an alpha mask even with kBitFields; 0 there
        // means no alpha.
        if (h.size >= 56 && maskCount == 3)
            h.masks[3] = LittleEndian32(m + 12);
    } else if (h.bitCount == 16) {
        // Plain 16-bit pixels are 5-5-5. The alpha mask stays 0, so DecodeRow writes alpha 255.
        h.masks[0] = 0x7C00;
        h.masks[1] = 0x03E0;
        h.masks[2] = 0x001F;
    }
    return ImageStatus::Ok;
}

std::int32_t PaletteEntries(const Header& h)
{
    if (h.bitCount > 8)
        return 0;
    const std::int32_t full = 1 << h.bitCount;
    // At 4 bits, colorsUsed 10 gives 10, while 0 or 20 gives 16.
    return h.colorsUsed >= 1 && h.colorsUsed <= std::uint32_t(full) ? static_cast<std::int32_t>(h.colorsUsed) : full;
}

std::int64_t RequiredBytes(const Header& h, std::int64_t rows)
{
    if (h.compression == kRLE8 || h.compression == kRLE4 || rows < 1)
        return 0;
    const std::int64_t lastRow = (std::int64_t{h.width} * h.bitCount + 7) / 8;
    // Width 3 at 24 bits in 2 rows needs 12 + 9 = 21 bytes.
    return modParsers::AlignedRowBytes(h.bitCount, h.width) * (rows - 1) + lastRow;
}

ImageStatus Decode(const Header& h, std::span<const std::uint8_t> palette, std::span<const std::uint8_t> bits,
                   std::int32_t rows, c32bppDIB& dib, AlphaSource& alpha)
{
    alpha = AlphaSource::Opaque;
    // The row loops are bounded by h.width and `rows`, not by the bitmap, so a bitmap of another
    // size could be written outside its memory.
    if (!dib.BitsPointer() || dib.Width() != h.width || dib.Height() != rows)
        return ImageStatus::BadHeader;
    std::uint32_t table[256];
    BuildTable(h, palette, table);

    if (h.compression == kRLE8 || h.compression == kRLE4) {
        // Pixels the data skips stay transparent (the bitmap comes cleared); the caller's
        // classification finds whether there are any.
        alpha = AlphaSource::Stored;
        return DecodeRle(h, bits, rows, dib, table);
    }

    // DecodeRow tests no bounds itself; this check keeps its reads inside `bits`.
    if (static_cast<std::int64_t>(bits.size()) < RequiredBytes(h, rows))
        return ImageStatus::Truncated;
    const std::int64_t stride = modParsers::AlignedRowBytes(h.bitCount, h.width);
    const Channel ch[4] = {Channel(h.masks[0]), Channel(h.masks[1]), Channel(h.masks[2]), Channel(h.masks[3])};
    for (std::int32_t r = 0; r < rows; ++r)
        DecodeRow(h, bits.data() + r * stride, RowOf(dib, h, rows, r), table, ch);
    // Alpha comes from the fourth bytes of plain 32-bit pixels or from an alpha mask; the
    // remaining uncompressed forms were written with 255 and stay Opaque.
    if ((h.bitCount == 32 && h.compression == kRGB) || ((h.bitCount == 16 || h.bitCount == 32) && h.masks[3] != 0
                                                        && h.compression != kRGB))
        alpha = AlphaSource::Stored;
    return ImageStatus::Ok;
}

} // namespace DibDecoder
