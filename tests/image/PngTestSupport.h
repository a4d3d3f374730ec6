#pragma once

#include "ImageStatus.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class c32bppDIB;

// Test material for the image suite: PNG files built chunk by chunk, zlib streams, the
// conformance suite kept beside the tests, and libpng as the reference decoder.
namespace PngTest {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadFile(const std::string& path);
// Names of the suite's pictures, sorted; `corrupt` picks the damaged ones (names starting "x").
std::vector<std::string> SuiteFiles(bool corrupt);
std::string SuitePath(const std::string& name);

struct Chunk {
    std::string type;
    Bytes data;
    std::optional<std::uint32_t> crc;  // the right CRC unless given
};
// The signature followed by the chunks.
Bytes MakePng(const std::vector<Chunk>& chunks);
Bytes IhdrData(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colorType,
               std::uint8_t interlace = 0);
// IHDR, the optional chunks given, one IDAT of `raw` (filter bytes included) and IEND.
Bytes SimplePng(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colorType,
                const Bytes& raw, const std::vector<Chunk>& extra = {}, std::uint8_t interlace = 0);
// A zlib stream of `raw` (zlib's compress2 at `level`).
Bytes ZlibCompress(std::span<const std::uint8_t> raw, int level = 6);
std::uint32_t Crc(std::span<const std::uint8_t> bytes);

// A decoded picture: premultiplied blue, green, red, alpha, rows bottom-up.
struct Pixels {
    bool ok = false;
    std::int32_t width = 0;
    std::int32_t height = 0;
    Bytes bgra;
};
// libpng's decode (PngReference.h) in the same form.
Pixels DecodeWithLibpng(std::span<const std::uint8_t> png);
// The bitmap's pixels.
Pixels PixelsOf(const c32bppDIB& dib);

// zlib library names that find nothing: the reader then uses the own inflate and CRC.
inline constexpr const char* kNoZlib[] = {"libz-not-there.so.9"};

// One load through the PNG reader, with zlib or without it.
struct Load {
    ImageStatus status;
    Pixels pixels;
    bool alpha;
    std::int32_t imageType;
};
Load LoadPng(std::span<const std::uint8_t> png, bool withZlib = true, DecodeLimits limits = {});
// The same through the reader's file entry, from a file of the bytes.
Load LoadPngFile(std::span<const std::uint8_t> png, bool withZlib = true, DecodeLimits limits = {});

// The first index at which two pixel buffers differ, with both values, for messages.
std::string FirstDifference(const Bytes& expected, const Bytes& actual, std::int32_t width);

} // namespace PngTest
