#pragma once

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <span>
#include <vector>

// libpng as the reference for the own PNG reader: it writes the test pictures and decodes
// them the way the own reader must. Not thread-safe per call only in the usual libpng sense
// (each call has its own state); any thread.
namespace PngReference {

struct FreeDeleter {
    void operator()(std::uint8_t* p) const { std::free(p); }
};

// A decoded picture as the bitmap class stores pixels: blue, green, red, alpha,
// premultiplied (c x a \ 255), rows bottom-up. `bgra` is null when decoding failed.
struct Pixels {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::unique_ptr<std::uint8_t, FreeDeleter> bgra;
    std::size_t size() const { return static_cast<std::size_t>(width) * height * 4; }
    std::vector<std::uint8_t> bytes() const;
};

// libpng's low-level decode: palettes, low depths and transparency expanded, 16-bit samples
// cut to their high byte, grey made RGB, blue first, an opaque alpha added where there is
// none, no gamma. Every row is read straight into its place in the picture and premultiplied
// there (an interlaced picture is read whole, in place, then premultiplied).
Pixels Decode(std::span<const std::uint8_t> png);

// The same decode into memory the caller provides: `allocate(width, height)` returns room for
// width x height x 4 bytes (null gives up). False when decoding fails; what was written stays.
bool DecodeInto(std::span<const std::uint8_t> png,
                const std::function<std::uint8_t*(std::int32_t width, std::int32_t height)>& allocate);

// The same decode from the file at `path`, read through libpng's stdio reader.
bool DecodeFileInto(const char* path,
                    const std::function<std::uint8_t*(std::int32_t width, std::int32_t height)>& allocate);

// libpng's encode of straight (not premultiplied) rows in the given format, with libpng's
// default filters and compression (or zlib `level` 0..9); `palette` (red, green, blue per
// entry) and `trns` (palette alphas, or one 16-bit big-endian value per sample) are written
// when not empty.
std::vector<std::uint8_t> Encode(std::uint32_t width, std::uint32_t height, int depth, int colorType,
                                 bool interlace, const std::vector<std::vector<std::uint8_t>>& rows,
                                 const std::vector<std::uint8_t>& palette = {},
                                 const std::vector<std::uint8_t>& trns = {}, int level = -1);

} // namespace PngReference
