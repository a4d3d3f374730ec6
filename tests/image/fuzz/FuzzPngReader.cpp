/*
 * Decodes one input with two PNG parsers that differ only in the zlib names they are given, and
 * aborts when status, size, Alpha or pixels differ. A refused input is no finding so long as both
 * refuse it with the same status and hold no picture.
 */
#include "FuzzTargets.h"
#include "c32bppDIB.h"
#include "cPNGparser.h"

#include <cstdlib>
#include <cstring>

namespace {

const char* const kNoZlib[] = {"libz-not-there.so.9"};

bool ValidlyPremultiplied(const c32bppDIB& dib)
{
    const std::uint8_t* p = dib.BitsPointer();
    const std::size_t bytes = static_cast<std::size_t>(dib.scanWidth()) * dib.Height();
    // Alpha is the fourth byte of each pixel and caps the other three: alpha 100 with a colour
    // byte of 101 fails.
    for (std::size_t i = 0; i < bytes; i += 4)
        if (p[i] > p[i + 3] || p[i + 1] > p[i + 3] || p[i + 2] > p[i + 3])
            return false;
    return true;
}

} // namespace

int FuzzPngOne(const std::uint8_t* data, std::size_t size)
{
    DecodeLimits limits;
    limits.maxPixels = std::int64_t{1} << 22;
    cPNGparser withZlib(limits);
    cPNGparser without(limits, kNoZlib);
    c32bppDIB a, b;
    const ImageStatus sa = withZlib.LoadStream({data, size}, a);
    const ImageStatus sb = without.LoadStream({data, size}, b);
    if (sa != sb || (a.Handle() != 0) != (sa == ImageStatus::Ok) || (b.Handle() != 0) != (sb == ImageStatus::Ok))
        std::abort();
    if (sa != ImageStatus::Ok)
        return 0;
    if (a.Width() != b.Width() || a.Height() != b.Height() || a.Alpha() != b.Alpha()
        || std::memcmp(a.BitsPointer(), b.BitsPointer(), static_cast<std::size_t>(a.scanWidth()) * a.Height()) != 0
        || !ValidlyPremultiplied(a))
        std::abort();
    return 0;
}
