#pragma once

#include "ImageStatus.h"
#include "PngScanlines.h"
#include "modParsers.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

class c32bppDIB;

// Reads a PNG picture (ISO/IEC 15948: every colour type and bit depth, Adam7 interlace) into a
// bitmap, premultiplied, ImageType 10. One object serves one load: make it, call one entry
// point, drop it. The chunks are walked once, front to back: a stream in place, a file a
// block at a time through one small buffer. The image data goes to the inflate as it is
// read, chunk by chunk, without being gathered: zlib's when a zlib library can be loaded, a
// piece of many rows at a time, each row going straight into the bitmap; the own inflate
// decoder when zlib cannot be loaded or refuses the data (where its uncompress would). Either
// way the Adler-32 value of the data is checked. Every chunk's CRC is checked (a stored CRC of
// 0 is taken as unchecked), and a fault of the chunks (a CRC, a length, a missing end) counts
// before a fault of the data: the walk goes on to the end however the decoding went. A file
// whose header, palette or transparency comes after the image data is decoded again once the
// walk has seen them all. Ancillary chunks (gamma, colour profiles, text, time) are not applied.
//
// Both entry points answer NotRecognised when the data does not start with the PNG signature,
// leaving the bitmap untouched. Any other status means "PNG" to the loading chain; only Ok
// comes with a picture, and on any failure the bitmap is left empty. Nothing is shown to the
// user. Sizes and offsets are checked in 64-bit arithmetic, and pictures over the limits are
// refused before anything is allocated for them; nor is a bitmap made for a picture whose
// data could not fill it (under 1/1032 of its inflated size). Single-threaded per object.
class cPNGparser
{
public:
    explicit cPNGparser(DecodeLimits limits = {},
                        std::span<const char* const> zlibNames = modParsers::kZlibNames);

    // The picture of `streamLength` bytes from `streamOffset` of `Stream` (a length of -1, or
    // one past the end, runs to the end). The bytes are read in place and must not change
    // during the call.
    ImageStatus LoadStream(std::span<const std::uint8_t> Stream, c32bppDIB& dibClass,
                           std::int64_t streamOffset = 0, std::int64_t streamLength = -1);
    // The picture in the open file `FileHandle` (a descriptor, read from position 0 whatever
    // its current position; the caller opens and closes it), read in blocks of kFileBlock.
    // Files of 56 bytes or fewer are not taken as PNG.
    ImageStatus LoadFile(int FileHandle, c32bppDIB& dibClass);

    // Which zlib binding the last load used: 0 none, else the library flag (modParsers).
    int zlibMode() const { return m_zlibMode; }

    // Bytes a file is read in at a time.
    static constexpr std::int64_t kFileBlock = std::int64_t{64} << 10;

private:
    class Source;
    class StreamSource;
    class FileSource;
    class Walker;

    ImageStatus load(Source& source, c32bppDIB& dib);
    ImageStatus readHeader(std::span<const std::uint8_t> data);
    void readTransparency(std::span<const std::uint8_t> data);
    // One decode of the image data the walker gives; nothing when zlib refuses it.
    std::optional<ImageStatus> decode(Walker& walker, const modParsers::ZlibBinding* zlib, c32bppDIB& dib);
    std::optional<ImageStatus> decodeWithZlib(Walker& walker, const modParsers::ZlibBinding& zlib,
                                              const PngPicture& picture, c32bppDIB& dib, std::int64_t expected);
    ImageStatus decodeWithOwnInflate(Walker& walker, const PngPicture& picture, c32bppDIB& dib,
                                     std::int64_t expected);
    void finishPicture(c32bppDIB& dib) const;

    DecodeLimits m_limits;
    std::span<const char* const> m_zlibNames;
    PngPicture m_picture;
    std::int64_t m_dataBytes = 0;  // of every IDAT chunk walked so far
    bool m_haveHeader = false;
    bool m_seenData = false;    // an IDAT chunk has been walked
    bool m_lateChange = false;  // header, palette or transparency taken after image data
    int m_zlibMode = 0;
};
