#pragma once

#include "PngTestSupport.h"

#include "ImageStatus.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Test material for the BMP, GIF and ICO readers: the pictures of fixtures/ (made by
// independent tools, see fixtures/make-fixtures.sh), Qt's own readers as a second reference,
// and small builders of BMP and icon files.
namespace ReaderTest {

using PngTest::Bytes;
using PngTest::Pixels;

// The outcome of one load: the status and the bitmap's pixels, Alpha and ImageType.
struct Result {
    ImageStatus status;
    Pixels pixels;
    bool alpha;
    std::int32_t imageType;
};
Result Outcome(ImageStatus status, const c32bppDIB& dib);

// `bytes` with `patch` written over them from `at`.
Bytes Patched(Bytes bytes, std::size_t at, const std::vector<std::uint8_t>& patch);

// One row of a table of data a reader must refuse.
struct Refusal {
    const char* what;
    Bytes data;
    DecodeLimits limits;
    ImageStatus status;
};

// Runs `load` on a bitmap that holds a picture and checks the answer, and what is left: the
// picture untouched when the data was not recognised, an empty bitmap after any other refusal.
void ExpectRefusal(ImageStatus expected, const std::function<ImageStatus(c32bppDIB&)>& load);

std::string FixturePath(const std::string& name);
Bytes Fixture(const std::string& name);

// Qt's decode of picture `index` of the data (its format told by the content), premultiplied
// the way the bitmap class does it (c x a \ 255), blue first, rows bottom-up. Qt widens the
// fields of bit-field pixels by shifting them up (a 5-bit 31 becomes 248, a 1-bit alpha 128);
// `fieldBits` (red, green, blue, alpha; 0 = 8) undoes that and repeats the bits instead.
Pixels DecodeWithQt(const Bytes& data, int index = 0, std::array<int, 4> fieldBits = {});

// Little-endian numbers appended to a byte array.
void Put16(Bytes& out, std::uint32_t value);
void Put32(Bytes& out, std::uint32_t value);

// A 40-byte info header.
Bytes InfoHeader(std::int32_t width, std::int32_t height, int bitCount, std::uint32_t compression = 0,
                 std::uint32_t colorsUsed = 0, std::uint32_t sizeImage = 0);
// A BMP file: file header, then `dib` (header, masks and colour table), then `bits`; the pixel
// offset points just after `dib` unless given.
Bytes MakeBmp(const Bytes& dib, const Bytes& bits, std::int64_t pixelOffset = -1);

// An icon or cursor file (type 1 or 2) of the given entries, data in order after the directory.
struct IconEntry {
    int width = 0, height = 0;   // as stored: 0 means 256
    int bitCount = 0;            // the directory's bit count
    Bytes data;
};
Bytes MakeIcon(int type, const std::vector<IconEntry>& entries);
// The entries of an icon file as stored (directory bytes and data).
std::vector<IconEntry> IconEntries(const Bytes& icon);

} // namespace ReaderTest
