#pragma once

#include <cstdint>

// Outcome of a picture reader. NotRecognised means the data is not in the reader's format
// (the loader then asks the next reader); every other value means the format was recognised,
// and only Ok comes with a picture.
enum class ImageStatus {
    Ok,
    NotRecognised,
    Truncated,       // a chunk or the compressed data ends before its declared size
    BadHeader,       // size, depth, colour type, compression, filter or interlace refused
    BadChecksum,     // a chunk's stored CRC, or the image data's Adler-32, does not match
    BadPalette,      // palette length not a multiple of 3
    NoImageData,     // no image data before the end marker
    InflateFailed,   // the compressed image data does not inflate
    BadScanlines,    // a row filter or a palette index the picture cannot use
    TooLarge,        // over the caller's pixel or input limit
    OutOfMemory,
};

// Picture data "recognised" in the sense of the loading chain: the reader claims it.
inline bool Recognised(ImageStatus status)
{
    return status != ImageStatus::NotRecognised;
}

const char* ImageStatusText(ImageStatus status);

// Limits a reader checks before it allocates anything for a picture. A picture of more
// pixels, or input of more bytes, is refused with TooLarge. Callers that only show small
// pictures (item pictures, buttons) should lower maxPixels.
struct DecodeLimits {
    std::int64_t maxPixels = std::int64_t{1} << 25;       // 33,554,432 pixels (128 MB of bitmap)
    std::int64_t maxInputBytes = std::int64_t{256} << 20;  // 256 MB
};
