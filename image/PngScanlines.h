#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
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

// The eight bytes every PNG file starts with (the writer and the icon reader use them too).
inline constexpr std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// The Paeth predictor of filter type 4 from the left, upper and upper-left bytes, for the
// writer's filters as for undoing them.
inline std::uint8_t Paeth(int a, int b, int c)
{
    // Distances of a + b - c from a, b and c.
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc)
        return static_cast<std::uint8_t>(a);
    return static_cast<std::uint8_t>(pb <= pc ? b : c);
}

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

// Undoes the row filters and writes every pixel into `dib`, which must be an erased bitmap
// of the picture's size, as the inflated bytes arrive (all at once or in pieces). Fails for
// a palette index without an entry, or a filter byte above 4 in an interlaced picture (a
// non-interlaced row with such a byte is used unfiltered); it then stays failed and the
// pixels written so far stay. Any thread; one picture.
class ScanlineDecoder
{
public:
    // The picture must pass IsAllowedCombination and have had BuildPalette.
    ScanlineDecoder(const PngPicture& picture, c32bppDIB& dib);
    ~ScanlineDecoder();
    ScanlineDecoder(const ScanlineDecoder&) = delete;
    ScanlineDecoder& operator=(const ScanlineDecoder&) = delete;

    // Where the next inflated bytes go: the rest of the current row, its filter byte first.
    // Empty when every row is done or the decoder has failed.
    std::span<std::uint8_t> space();
    // `count` bytes were written to the front of space(). False once decoding has failed.
    bool commit(std::size_t count);
    // Copies the front of `bytes` into the rows as space() and commit() would, as far as the
    // rows take them; returns how many were taken.
    std::size_t feed(std::span<const std::uint8_t> bytes);
    // Completes the rows that the data did not reach as if their bytes were 0.
    bool finishWithZeros();
    bool done() const;
    bool failed() const { return m_failed; }

private:
    void nextPass(int pass);
    void completeRow();

    struct State;
    std::unique_ptr<State> m_state;
    bool m_failed = false;
};

// The whole inflated data at once: filters undone in a copy, every pixel written. Bytes
// past the data (up to CalcInflatedSize) must be 0. False as for ScanlineDecoder, and when
// `inflated` is shorter than the picture needs or the combination is not allowed.
bool DecodeScanlines(const PngPicture& picture, std::span<const std::uint8_t> inflated, c32bppDIB& dib);

} // namespace PngScanlines
