#pragma once

#include "ImageStatus.h"

#include <cstdint>
#include <span>
#include <vector>

class c32bppDIB;

// Reads the first picture of a GIF file (GIF87a or GIF89a, the signature compared without
// regard to case) into a bitmap, with its own LZW decoder: the frame at its own size (its
// place on the logical screen is ignored), interlaced rows put in order, ImageType 9. With a
// transparent colour (the last graphic control extension before the picture) pixels of that
// index are fully transparent and Alpha is true; otherwise every pixel is opaque and Alpha is
// false. Colours come from the frame's local colour table, else the global one; an index past
// the table is opaque black. Compressed data that ends before the last pixel leaves the rest
// transparent (Alpha true).
//
// NotRecognised, with the bitmap untouched, for data that is not a GIF this reader handles:
// another signature, no picture before a block that is neither an extension nor a picture,
// or no colour table at all. Every other status means the data was taken: Truncated for a
// file that ends inside its blocks, BadHeader for a code size or frame size the decoder
// refuses, BadScanlines for damaged compressed data, TooLarge over the limits; only Ok comes
// with a picture and the bitmap is empty otherwise. One object serves one load;
// single-threaded per object; never throws.
class cGIFparser
{
public:
    explicit cGIFparser(DecodeLimits limits = {}) : m_limits(limits) {}

    // The picture of `streamLength` bytes from `streamOffset` of `inStream` (a length of -1, or
    // one past the end, runs to the end; an offset outside the array is not recognised).
    ImageStatus LoadStream(std::span<const std::uint8_t> inStream, c32bppDIB& cHost, std::int64_t streamOffset = 0,
                           std::int64_t streamLength = -1);

private:
    DecodeLimits m_limits;
    std::vector<std::uint8_t> m_data;  // the compressed data, sub-blocks joined
};
