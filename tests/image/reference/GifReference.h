#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// giflib as the reference GIF decoder and encoder of the image tests and benchmarks. Each call
// has its own state; any thread.
namespace GifReference {

using Bytes = std::vector<std::uint8_t>;

// The first picture of a GIF as giflib's DGifSlurp gives it: colour indices in picture order
// (interlaced rows already put in order), the colour table in force (red, green, blue per
// entry) and the transparent index of the graphic control block that goes with it (-1: none).
struct Frame {
    bool ok = false;
    std::int32_t width = 0;
    std::int32_t height = 0;
    Bytes indices;
    Bytes palette;
    std::int32_t transparent = -1;
};
Frame DecodeFirst(std::span<const std::uint8_t> gif);

// The frame's pixels as the bitmap class stores them: blue, green, red, alpha, premultiplied,
// rows bottom-up; the transparent index all zero, an index past the table opaque black.
Bytes ToBgra(const Frame& frame);

// One block before the picture: an extension with its label and data sub-blocks (each up to
// 255 bytes), written as giflib writes it.
struct Extension {
    int label = 0;
    std::vector<Bytes> blocks;
};
// Extension of a graphic control block with the given transparent index (-1: none).
Extension GraphicControl(int transparentIndex);

// A GIF of one picture, written with giflib's encoder.
struct Picture {
    int screenWidth = 0, screenHeight = 0;
    Bytes globalPalette;              // red, green, blue per entry; a power of two entries, or none
    std::vector<Extension> before;    // extensions before the picture
    int left = 0, top = 0, width = 0, height = 0;
    bool interlace = false;
    Bytes localPalette;
    Bytes indices;                    // picture order, width x height
    bool gif89 = true;
};
Bytes Encode(const Picture& picture);

} // namespace GifReference
