#pragma once

#include "modParsers.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class c32bppDIB;

// A modification time as the PNG "tIME" chunk stores it. It is written as given: pass
// universal time.
struct PngTime {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool operator==(const PngTime&) const = default;
};

// A property value: empty (no value, "Null"), text (UTF-8), a whole number, a number, a truth
// value or a time.
using PngPropertyValue = std::variant<std::monostate, std::string, std::int64_t, double, bool, PngTime>;

// Encodes a bitmap as PNG of bit depth 8, never interlaced, into a file or a byte array. The
// colour type is the smallest that holds the pixels exactly: palette (at most 256 distinct
// pixels), greyscale, RGB (with a transparent key colour when pixels are only opaque or fully
// clear), else RGBA. Rows are filtered (RGB and RGBA: each row with the filter whose bytes are
// smallest taken as signed numbers, as libpng chooses; palette and grey: none; or as property
// 8192 says) and deflated by zlib at level 9 (its filtered strategy when any row is filtered)
// in one "IDAT" chunk; zlib is looked up at the start of every save, and without it the save
// fails at once (the caller then uses the toolkit bridge's encoder). Text, compressed text,
// modification time and background colour are written as the properties say. A bitmap whose
// Alpha is false is taken as opaque.
// Partly clear colours are un-premultiplied rounding up, so that reading the file back (which
// premultiplies, c x a \ 255) gives the same pixels.
//
// Texts are kept as UTF-8 and written in Latin-1, as the PNG text chunks require (a character
// outside Latin-1 is written as "?"). Single-threaded per object; never throws.
class cPNGwriter
{
public:
    enum PropertyID : std::int32_t {
        pngTitle = 1,
        pngAuthor = 2,
        pngDescription = 4,
        pngCopyright = 8,
        pngCreationTime = 16,
        pngSoftware = 32,
        pngDisclaimer = 64,
        pngWarning = 128,
        pngSource = 256,
        pngComment = 512,
        pngCustom = 1024,      // a text under the keyword given
        pngTime = 2048,        // PngTime
        pngBackground = 4096,  // colour, red in the low byte
        pngFilter = 8192,      // 0 default, 1..5 filter type + 1 for every row, 6 chosen per row
    };

    explicit cPNGwriter(std::span<const char* const> zlibNames = modParsers::kZlibNames);

    // Stores a property. False, with nothing changed, for an unknown id, an empty value, a
    // time that is not a PngTime, a number that does not fit 32 bits, or a custom keyword
    // that cleaning rejects. Texts are cut to 32,700 characters, CR LF and CR become LF, and a
    // text with another control character than TAB or LF is stored empty (still set). Custom
    // keywords are cut to 79 characters, trimmed, with runs of blanks made one; one that
    // equals a standard keyword (any letter case) sets that standard text.
    bool SetProperty(std::int32_t id, const PngPropertyValue& value, std::string_view keyword = {});
    // Removes a property that is set; a custom text needs its keyword in the exact case.
    bool RemoveProperty(std::int32_t id, std::string_view keyword = {});
    // The stored value: texts (empty when not set; a custom keyword matched in any case), the
    // time (30 Dec 1899 when not set), the background colour (-1 when not set), the filter
    // choice (0 when not set).
    PngPropertyValue GetProperty(std::int32_t id, std::string_view keyword = {}) const;

    // Writes the PNG of `bitmap` into the file `FileName` (which an existing file gives way to
    // only once the new one is written whole; modParsers::WriteFileReplacing), or, with an empty
    // name, into `outStream` (replaced by the whole file image). False without a picture,
    // without zlib (nothing touched), when compression or the file fails (an existing file is
    // kept as it was, `outStream` emptied), or for pixels that are not premultiplied (a colour
    // byte above its alpha).
    bool SavePng(const c32bppDIB& bitmap, const std::string& FileName, std::vector<std::uint8_t>& outStream);

private:
    struct Encoding;
    bool choosePalette(const c32bppDIB& bitmap, Encoding& e) const;
    bool chooseTrueColour(const c32bppDIB& bitmap, Encoding& e) const;
    // Appends the "IDAT" chunk of the filtered, compressed rows to `png`.
    bool filterAndCompress(const modParsers::ZlibBinding& zlib, const Encoding& e, std::vector<std::uint8_t>& png) const;
    bool setText(std::int32_t id, const PngPropertyValue& value);

    std::span<const char* const> m_zlibNames;
    std::uint32_t m_mask = 0;
    std::array<std::string, 10> m_texts;                        // standard keywords, slot = log2(id)
    std::vector<std::pair<std::string, std::string>> m_custom;  // keyword, text
    PngTime m_time;
    std::int32_t m_background = 0;
    std::int32_t m_filter = 0;
};
