#pragma once

#include "ImageStatus.h"

#include <cstdint>
#include <span>

class c32bppDIB;

// Reads BMP data (a 14-byte file header, then a device-independent bitmap of any depth and
// compression the DIB decoder reads) into a bitmap. 32-bit pixels and pixels with an alpha
// mask keep their alpha: it is classified (modParsers::ClassifyAlpha), so that all-clear or
// all-opaque alpha loads opaque (ImageType 1), straight alpha is premultiplied (6) and
// premultiplied alpha stays (7); every other form loads opaque with ImageType 1.
//
// Data that is not "BM" but a JPEG picture goes to the toolkit bridge's decoder, when one is
// installed, and loads opaque with ImageType 1, as the system's picture loader gave it.
// NotRecognised for anything else; the bitmap is then untouched. Every other status means the
// data was taken; only Ok comes with a picture, and the bitmap is empty after a failure.
// One object serves one load. Single-threaded per object; never throws.
class cBMPparser
{
public:
    explicit cBMPparser(DecodeLimits limits = {}) : m_limits(limits) {}

    // The picture of `streamLength` bytes from `streamOffset` of `inStream` (a length of -1, or
    // one past the end, runs to the end; an offset outside the array is not recognised). The
    // bytes are read in place. `GlobalToken` is handed to the bridge.
    ImageStatus LoadStream(std::span<const std::uint8_t> inStream, c32bppDIB& cHost, std::int64_t streamOffset = 0,
                           std::int64_t streamLength = -1, std::int32_t GlobalToken = 0);

private:
    ImageStatus loadJpeg(std::span<const std::uint8_t> view, c32bppDIB& cHost, std::int32_t GlobalToken);

    DecodeLimits m_limits;
};
