#pragma once

#include "ImageStatus.h"
#include "modParsers.h"

#include <cstdint>
#include <span>
#include <vector>

class c32bppDIB;

// Reads Windows icon (ICO) and cursor (CUR) files into a bitmap: it checks the icon
// directory, chooses the entry that fits the size and depth asked for best, and decodes it:
// PNG entries through the PNG reader (ImageType 11), bitmap entries through the DIB decoder
// followed by the icon's transparency: a 32-bit entry's own alpha (ImageType 8 for an icon,
// 12 for a cursor), otherwise the AND mask (3 for an icon, 5 for a cursor; Alpha true when a
// mask bit is set). A 32-bit entry whose alpha bytes are all 0 is drawn by its mask too, as
// the system draws such icons. The cursor's hot spot is not kept.
//
// The same object answers questions about the entries of the last directory it read.
// Single-threaded per object; never throws. Indexes of the entry members count from 1;
// an index outside 1 .. IconCount answers 0 (false).
class cICOparser
{
public:
    explicit cICOparser(DecodeLimits limits = {}, std::span<const char* const> zlibNames = modParsers::kZlibNames);

    // The icon of `streamLength` bytes from `streamOffset` of `inStream`; a length of 0 or less,
    // or one past the end, runs to the end, and `streamLength` receives the length used.
    // `desiredWidth`, `desiredHeight` below 1 ask for 32; `icoBitDepth` is the bit count asked
    // for. With `cHost` null only the directory is read.
    // NotRecognised (the bitmap untouched) when the directory is not valid: size, reserved
    // word, type, count, directory or resource sizes out of range, an entry whose header lies
    // outside the data, a bitmap entry without any bit count, a PNG entry without signature,
    // header or usable depth. Otherwise the data was taken: Ok with a picture (or, with `cHost`
    // null, for the directory), or the failure status of the chosen entry with an empty bitmap.
    ImageStatus LoadStream(std::span<const std::uint8_t> inStream, std::int32_t desiredWidth,
                           std::int32_t desiredHeight, c32bppDIB* cHost, std::int64_t streamOffset,
                           std::int64_t& streamLength, std::int32_t icoBitDepth);

    std::int32_t IconCount() const { return static_cast<std::int32_t>(m_entries.size()); }
    // The entry's width and height bytes, 0 read as 256.
    std::int32_t Width(std::int32_t Index) const;
    std::int32_t Height(std::int32_t Index) const;
    // The entry's bit count as corrected from its picture's header.
    std::int32_t bitDepth(std::int32_t Index) const;
    bool IsIconPNG(std::int32_t Index) const;
    // Colour-table entries of a bitmap entry: its header's colour count when that lies in
    // 1 .. 2^bits, else 2^bits; 0 above 8 bits and for PNG entries.
    std::int32_t ColorCount(std::int32_t Index) const;
    // Offset of a bitmap entry's pixel bits from the start of the icon data: image offset +
    // header size (+ bit-field masks) + 4 x ColorCount.
    std::int64_t ColorByteOffset(std::int32_t Index) const;
    // Type 1 icon, 2 cursor; 0 before a directory was read.
    std::int32_t IconType() const { return m_type; }

private:
    struct Entry {
        std::int32_t width = 0;    // bytes as stored (0 = 256) unless a PNG header corrects them
        std::int32_t height = 0;
        std::int32_t bitCount = 0;
        std::int32_t planes = 1;   // 255 for a PNG entry
        std::int64_t bytesInRes = 0;
        std::int64_t imageOffset = 0;
        std::uint32_t headerSize = 0;
        std::int32_t colorCount = 0;
        std::int64_t maskBytes = 0;
    };
    const Entry* entry(std::int32_t Index) const;
    bool readDirectory(std::span<const std::uint8_t> view);
    bool checkPngEntry(std::span<const std::uint8_t> view, Entry& e) const;
    std::int32_t chooseEntry(std::int32_t w, std::int32_t h, std::int32_t depth) const;
    ImageStatus decodeBitmap(std::span<const std::uint8_t> view, const Entry& e, c32bppDIB& dib) const;

    DecodeLimits m_limits;
    std::span<const char* const> m_zlibNames;
    std::int32_t m_type = 0;
    std::vector<Entry> m_entries;
};
