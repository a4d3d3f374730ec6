#pragma once

#include <cstdint>
#include <span>
#include <vector>

class c32bppDIB;

// Header values and tables of one PNG picture, as the PNG reader collects them.
struct PngPicture {
    std::int32_t imgWidth = 0;
    std::int32_t imgHeight = 0;
    std::uint8_t bitDepth = 0;
    std::uint8_t colorType = 0;
    std::uint8_t interlace = 0;               // 0 none, 1 Adam7
    std::vector<std::uint8_t> palette;        // red, green, blue per entry
    std::vector<std::uint8_t> transTable;     // tRNS bytes; palette pictures: padded to 256 with 255
    std::int32_t transColor = -1;             // -1: no transparency
};

// Turning the inflated image data of a PNG picture into the bitmap's premultiplied pixels:
// sizes, palettes, the five row filters and the seven Adam7 passes. Pure functions of their
// arguments; any thread.
namespace PngScanlines {

// Whether the PNG standard allows the bit depth for the colour type.
bool IsAllowedCombination(std::uint8_t colorType, std::uint8_t bitDepth);

// Bytes of the image data of one row of `pixels` pixels, without its filter byte.
std::int64_t RowBytes(const PngPicture& picture, std::int64_t pixels);

// Pixels across and rows of Adam7 pass 1 to 7, or of the whole picture for pass 8.
void PassSize(const PngPicture& picture, int pass, std::int64_t& across, std::int64_t& rows);

// The expected number of inflated bytes: every row with its filter byte (per pass when
// interlaced; a pass with rows but no pixels across still counts its rows, so the size may
// exceed the data a little). -1 when it does not fit a signed 32-bit number.
std::int64_t CalcInflatedSize(const PngPicture& picture);

// Palette of greyscale and palette pictures: greyscale gets the grey ramp of its depth
// (1 bit black and white, 2 bits steps of 85, 4 bits steps of 17, 8 bits every level); a
// palette picture without PLTE gets 256 black entries, with entry 1 white at 1 bit.
void BuildPalette(PngPicture& picture);

// Undoes the row filters in `inflated` (changed in place) and writes every pixel into
// `dib`, which must be an erased bitmap of the picture's size. Bytes of `inflated` past
// what was inflated must be 0. False when the picture cannot be decoded: a palette index
// without an entry, a filter byte above 4 in an interlaced picture (a non-interlaced row
// with such a byte is used unfiltered), a combination of depth and colour type the
// standard forbids, or data shorter than CalcInflatedSize. The pixels written stay.
bool DecodeScanlines(const PngPicture& picture, std::span<std::uint8_t> inflated, c32bppDIB& dib);

} // namespace PngScanlines
