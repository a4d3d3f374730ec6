#pragma once

#include "ImageStatus.h"

#include <cstdint>
#include <span>

class c32bppDIB;

// The one decoder of device-independent bitmap data, shared by the BMP reader (whole files)
// and the ICO and CUR reader (bitmap entries): every depth (1, 4, 8, 16, 24, 32 bits), the
// RLE8 and RLE4 compressions and bit-field masks, with the 12-byte core header and the info
// headers of 40 to 124 bytes. Pure functions of their arguments; any thread. Every length and
// offset is checked before it is used; nothing is read outside the spans given.
namespace DibDecoder {

// Compression codes of the info header.
inline constexpr std::uint32_t kRGB = 0;
inline constexpr std::uint32_t kRLE8 = 1;
inline constexpr std::uint32_t kRLE4 = 2;
inline constexpr std::uint32_t kBitFields = 3;
inline constexpr std::uint32_t kAlphaBitFields = 6;

struct Header {
    std::uint32_t size = 0;            // bytes of the header: 12 (core), 16 to 64, 108 or 124
    std::int32_t width = 0;
    std::int32_t height = 0;           // negative: rows stored top-down
    std::uint16_t bitCount = 0;
    std::uint32_t compression = kRGB;
    std::uint32_t sizeImage = 0;       // bytes of the pixel data as stored; 0 = not given
    std::uint32_t colorsUsed = 0;
    std::uint32_t masks[4] = {};       // red, green, blue, alpha of the bit-field forms
    std::int32_t paletteEntryBytes = 4;  // 3 after a core header
    std::int64_t maskBytesAfterHeader = 0;  // masks stored after a 40-byte header
};

// Reads the header at the front of `data`; for the bit-field forms with a 40-byte header the
// masks that follow it are read too. Fills in the default masks of 16 and 32 bits. Truncated
// when `data` is too short, BadHeader for a header size, depth or compression this decoder
// does not read (JPEG or PNG inside, a depth not matching the compression, top-down RLE).
// Width and height are not judged here.
ImageStatus ReadHeader(std::span<const std::uint8_t> data, Header& header);

// Colour-table entries the picture uses: `colorsUsed` when it lies in 1 .. 2^bitCount, else
// 2^bitCount; 0 above 8 bits.
std::int32_t PaletteEntries(const Header& header);

// Bytes the pixel data of `rows` rows must hold at least: every row padded to 4 bytes but the
// last, whose padding may be missing; 0 for the RLE compressions, whose data ends itself. Decode
// refuses shorter data, and the readers refuse it before they make the bitmap.
std::int64_t RequiredBytes(const Header& header, std::int64_t rows);

// What the decoded alpha bytes mean.
enum class AlphaSource {
    Opaque,   // the form has no alpha: every pixel was written with alpha 255
    Stored,   // 32-bit pixels' fourth bytes, an alpha mask or RLE skips: to classify
};

// Decodes `bits` into the bitmap, which the caller has made (InitializeDIB) with the header's
// width and `rows` rows; `rows` is |height| for a file, the icon's height for an icon entry.
// `palette` holds the colour table as stored (4 or 3 bytes an entry, blue first). Pixels are
// written as blue, green, red, alpha, not premultiplied; a palette index past the table is
// opaque black; pixels an RLE picture skips stay fully transparent (and `alpha` is Stored for
// RLE pictures). Bit fields are widened by repeating their bits. Truncated when uncompressed
// bits are shorter than RequiredBytes, or RLE data ends before its last row without its end mark.
ImageStatus Decode(const Header& header, std::span<const std::uint8_t> palette,
                   std::span<const std::uint8_t> bits, std::int32_t rows, c32bppDIB& dib,
                   AlphaSource& alpha);

} // namespace DibDecoder
