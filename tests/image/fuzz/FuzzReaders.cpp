/*
 * Runs one input through the BMP, GIF or ICO parser or through c32bppDIB's own stream loading,
 * under the same small limits, and aborts when a result breaks a rule. CheckOutcome holds the
 * rules common to them; the entry functions add what is particular to their path, such as a
 * comparison with giflib or a second load. A refused input is a normal result.
 */
#include "FuzzTargets.h"
#include "GifReference.h"
#include "c32bppDIB.h"
#include "cBMPparser.h"
#include "cGIFparser.h"
#include "cICOparser.h"

#include <cstdlib>
#include <array>
#include <cstring>
#include <vector>

namespace {

// Bounds what one input may ask for: 1 << 22 is 4,194,304 pixels, as in 2048 by 2048, and 1 << 24
// is 16 MiB of input.
DecodeLimits SmallLimits()
{
    DecodeLimits limits;
    limits.maxPixels = std::int64_t{1} << 22;
    limits.maxInputBytes = std::int64_t{1} << 24;
    return limits;
}

// What every reader must hold to: a picture exactly when it answers Ok, premultiplied pixels,
// and an opaque picture when Alpha is false.
void CheckOutcome(ImageStatus status, const c32bppDIB& dib)
{
    if ((dib.Handle() != 0) != (status == ImageStatus::Ok))
        std::abort();
    // Past this point there is a picture, so its pixels can be read.
    if (status != ImageStatus::Ok)
        return;
    const std::uint8_t* p = dib.BitsPointer();
    const std::size_t bytes = static_cast<std::size_t>(dib.scanWidth()) * dib.Height();
    for (std::size_t i = 0; i < bytes; i += 4) {
        if (p[i] > p[i + 3] || p[i + 1] > p[i + 3] || p[i + 2] > p[i + 3])
            std::abort();
        if (!dib.Alpha() && p[i + 3] != 255)
            std::abort();
    }
}

} // namespace

int FuzzBmpOne(const std::uint8_t* data, std::size_t size)
{
    c32bppDIB dib;
    const ImageStatus status = cBMPparser(SmallLimits()).LoadStream({data, size}, dib);
    CheckOutcome(status, dib);
    return 0;
}

int FuzzGifOne(const std::uint8_t* data, std::size_t size)
{
    c32bppDIB dib;
    const ImageStatus status = cGIFparser(SmallLimits()).LoadStream({data, size}, dib);
    CheckOutcome(status, dib);
    if (status != ImageStatus::Ok)
        return 0;
    // Where giflib decodes the whole first picture, every opaque pixel has giflib's colour.
    const GifReference::Frame frame = GifReference::DecodeFirst({data, size});
    if (!frame.ok)
        return 0;
    if (frame.width != dib.Width() || frame.height != dib.Height())
        std::abort();
    GifReference::Frame opaque = frame;
    // Gives pixels of the transparent index their palette colour too, so a pixel the reader made
    // opaque is compared with a colour and not with a clear pixel.
    opaque.transparent = -1;
    const GifReference::Bytes expected = GifReference::ToBgra(opaque);
    const std::uint8_t* p = dib.BitsPointer();
    for (std::size_t i = 0; i < expected.size(); i += 4)
        if (p[i + 3] == 255 && std::memcmp(p + i, expected.data() + i, 4) != 0)
            std::abort();
    return 0;
}

int FuzzIcoOne(const std::uint8_t* data, std::size_t size)
{
    c32bppDIB dib;
    cICOparser withPicture(SmallLimits());
    std::int64_t length = 0;
    const ImageStatus status = withPicture.LoadStream({data, size}, 0, 0, &dib, 0, length, 32);
    CheckOutcome(status, dib);
    // The directory alone is judged the same way.
    cICOparser directory(SmallLimits());
    // Set back so that both LoadStream calls start from the same length.
    length = 0;
    const ImageStatus dirStatus = directory.LoadStream({data, size}, 0, 0, nullptr, 0, length, 32);
    // Only NotRecognised has to agree. The second call has no picture to fill, so the other
    // statuses are left free to differ.
    if ((dirStatus == ImageStatus::NotRecognised) != (status == ImageStatus::NotRecognised))
        std::abort();
    // Icons count from 1. The format stores a side of 256 as 0, so a 0 here would be a stored size
    // passed on without being translated.
    for (std::int32_t i = 1; i <= directory.IconCount(); ++i)
        if (directory.Width(i) < 1 || directory.Width(i) > 256 || directory.Height(i) < 1 || directory.Height(i) > 256)
            std::abort();
    return 0;
}

int FuzzChainOne(const std::uint8_t* data, std::size_t size)
{
    c32bppDIB dib;
    dib.setDecodeLimits(SmallLimits());
    const bool loaded = dib.LoadPicture_Stream({data, size}, 0, 0, 0, 0, true);
    if (loaded != (dib.Handle() != 0) || loaded != (dib.LastLoadStatus() == ImageStatus::Ok))
        std::abort();
    if (loaded) {
        CheckOutcome(ImageStatus::Ok, dib);
        std::vector<std::array<std::int32_t, 4>> sizes;
        dib.SourceIconSizes(sizes);
        // Loading again from the kept bytes gives the same picture.
        const std::vector<std::uint8_t> first(dib.BitsPointer(), dib.BitsPointer() + std::size_t(dib.scanWidth()) * dib.Height());
        // The reload fills the same dib, which is why the earlier pixels were copied out. They are
        // compared only if the reload succeeds.
        if (!dib.LoadPicture_FromOrignalFormat(0, 0, 32)
            || std::memcmp(first.data(), dib.BitsPointer(), first.size()) != 0)
            std::abort();
    }
    return 0;
}
