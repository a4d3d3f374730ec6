/*
 * Maps each picture reader outcome to a short fixed text through one stateless switch.
 */
#include "ImageStatus.h"

// Returns a string literal, never null, which the caller must not free.
const char* ImageStatusText(ImageStatus status)
{
    switch (status) {
    case ImageStatus::Ok: return "ok";
    case ImageStatus::NotRecognised: return "not recognised";
    case ImageStatus::Truncated: return "truncated";
    case ImageStatus::BadHeader: return "bad header";
    case ImageStatus::BadChecksum: return "bad checksum";
    case ImageStatus::BadPalette: return "bad palette";
    case ImageStatus::NoImageData: return "no image data";
    case ImageStatus::InflateFailed: return "inflate failed";
    case ImageStatus::BadScanlines: return "bad scanlines";
    case ImageStatus::TooLarge: return "too large";
    case ImageStatus::OutOfMemory: return "out of memory";
    }
    // Reached only by a value outside the enumerators; without a default label, compilers can warn
    // about a missing case.
    return "unknown";
}
