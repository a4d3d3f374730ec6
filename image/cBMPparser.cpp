/*
 * Turns a BMP in memory into pixels of the host bitmap, checking each header value before it is
 * used for an offset or an allocation. Data that lacks the "BM" mark goes to the JPEG path, which
 * needs a drawing bridge. The host is emptied only once the data is accepted as one of the two
 * kinds, so NotRecognised leaves the old picture alone. After decoding, the alpha bytes are
 * classified to settle the host's alpha flag and image type.
 */
#include "cBMPparser.h"

#include "DibDecoder.h"
#include "DrawingBridge.h"
#include "ReaderSupport.h"
#include "c32bppDIB.h"
#include "modParsers.h"

namespace {

constexpr std::int64_t kFileHeaderBytes = 14;

} // namespace

ImageStatus cBMPparser::LoadStream(std::span<const std::uint8_t> inStream, c32bppDIB& cHost,
                                   std::int64_t streamOffset, std::int64_t streamLength, std::int32_t GlobalToken)
{
    std::span<const std::uint8_t> view;
    if (!ReaderSupport::View(inStream, streamOffset, streamLength, view))
        return ImageStatus::NotRecognised;
    if (view.size() < 2 || view[0] != 'B' || view[1] != 'M')
        return loadJpeg(view, cHost, GlobalToken);
    cHost.DestroyDIB();

    const std::int64_t size = static_cast<std::int64_t>(view.size());
    if (size > m_limits.maxInputBytes)
        return ImageStatus::TooLarge;
    if (size < kFileHeaderBytes)
        return ImageStatus::Truncated;
    DibDecoder::Header h;
    if (const ImageStatus s = DibDecoder::ReadHeader(view.subspan(kFileHeaderBytes), h); s != ImageStatus::Ok)
        return s;
    if (h.width < 1 || h.height == 0)
        return ImageStatus::BadHeader;
    // Negated in 64 bits because a height of -2147483648 has no positive 32-bit counterpart; it
    // becomes 2147483648 and is refused by the next test.
    const std::int64_t rows = h.height < 0 ? -std::int64_t{h.height} : h.height;
    if (rows > INT32_MAX)
        return ImageStatus::BadHeader;
    if (std::int64_t{h.width} * rows > m_limits.maxPixels)
        return ImageStatus::TooLarge;

    // The pixel data may not start inside the headers; the colour table lies between them.
    const std::int64_t pixelOffset = ReaderSupport::LittleEndian32(view.data() + 10);
    // With a 40-byte header and no masks behind it this is 54, the earliest offset the pixels may
    // have.
    const std::int64_t paletteStart = kFileHeaderBytes + h.size + h.maskBytesAfterHeader;
    if (pixelOffset < paletteStart)
        return ImageStatus::BadHeader;
    if (pixelOffset >= size)
        return ImageStatus::Truncated;
    // The table is cut where the pixels begin. If 256 entries of 4 bytes are declared but
    // pixelOffset is 118, only 118 - 54 = 64 bytes, 16 colours, are passed on.
    const std::int64_t paletteBytes = std::min<std::int64_t>(
        std::int64_t{DibDecoder::PaletteEntries(h)} * h.paletteEntryBytes, pixelOffset - paletteStart);
    std::span<const std::uint8_t> bits = view.subspan(static_cast<std::size_t>(pixelOffset));
    // Run-length data has no fixed size, so a stated size smaller than the rest of the file ends
    // it; 0 means not stated.
    if ((h.compression == DibDecoder::kRLE8 || h.compression == DibDecoder::kRLE4) && h.sizeImage != 0
        && h.sizeImage < bits.size())
        bits = bits.first(h.sizeImage);
    // Decode's own rule, asked before the bitmap is made.
    if (static_cast<std::int64_t>(bits.size()) < DibDecoder::RequiredBytes(h, rows))
        return ImageStatus::Truncated;

    if (!cHost.InitializeDIB(h.width, static_cast<std::int32_t>(rows)))
        return ImageStatus::OutOfMemory;
    DibDecoder::AlphaSource alpha;
    const ImageStatus s = DibDecoder::Decode(h, view.subspan(static_cast<std::size_t>(paletteStart),
                                                             static_cast<std::size_t>(paletteBytes)),
                                             bits, static_cast<std::int32_t>(rows), cHost, alpha);
    // Decoding may stop with some rows written, so the half-filled bitmap is dropped.
    if (s != ImageStatus::Ok) {
        cHost.DestroyDIB();
        return s;
    }
    // Only alpha that the decoder reports as stored in the file is offered for classification; -1
    // stands for pixels without any.
    std::int32_t kind = alpha == DibDecoder::AlphaSource::Stored ? 0 : -1;
    bool hasAlpha = false;
    modParsers::ClassifyAlpha({cHost.BitsPointer(), std::size_t(cHost.scanWidth()) * cHost.Height()},
                              kind != -1, hasAlpha, kind);
    cHost.setAlpha(hasAlpha);
    cHost.setImageType(kind);
    return ImageStatus::Ok;
}

ImageStatus cBMPparser::loadJpeg(std::span<const std::uint8_t> view, c32bppDIB& cHost, std::int32_t GlobalToken)
{
    // The JPEG start-of-image marker, followed by the FF that opens the next marker.
    if (view.size() < 3 || view[0] != 0xFF || view[1] != 0xD8 || view[2] != 0xFF)
        return ImageStatus::NotRecognised;
    // Asked for before the host is emptied: with no bridge the answer is NotRecognised, and that
    // must leave the host as it was.
    const std::unique_ptr<DrawingBridge> bridge = MakeDrawingBridge();
    if (!bridge)
        return ImageStatus::NotRecognised;
    cHost.DestroyDIB();
    if (static_cast<std::int64_t>(view.size()) > m_limits.maxInputBytes)
        return ImageStatus::TooLarge;
    if (!bridge->DecodeImage(view, cHost, GlobalToken, m_limits))
        return ImageStatus::BadHeader;
    bool hasAlpha = false;
    std::int32_t kind = -1;
    modParsers::ClassifyAlpha({cHost.BitsPointer(), std::size_t(cHost.scanWidth()) * cHost.Height()}, true,
                              hasAlpha, kind);
    cHost.setAlpha(false);
    cHost.setImageType(c32bppDIB::imgBitmap);
    return ImageStatus::Ok;
}
