#pragma once

#include "ImageStatus.h"
#include "PngScanlines.h"
#include "modParsers.h"

#include <cstdint>
#include <span>
#include <vector>

class c32bppDIB;

// Reads a PNG picture (ISO/IEC 15948: every colour type and bit depth, Adam7 interlace) into a
// bitmap, premultiplied, ImageType 10. One object serves one load: make it, call one entry
// point, drop it. Chunks are walked in place and their CRCs checked (a stored CRC of 0 is
// taken as unchecked) before any decoding. The image data is inflated by zlib when a zlib
// library can be loaded, a piece of many rows at a time, each row going straight into the
// bitmap; when zlib cannot be loaded or refuses the data (where its uncompress would), the own
// inflate decoder decodes it whole. Either way the Adler-32 value of the data is checked.
// Ancillary chunks (gamma, colour profiles, text, time) are not applied.
//
// Both entry points answer NotRecognised when the data does not start with the PNG signature,
// leaving the bitmap untouched. Any other status means "PNG" to the loading chain; only Ok
// comes with a picture, and on any failure the bitmap is left empty. Nothing is shown to the
// user. Sizes and offsets are checked in 64-bit arithmetic, and pictures over the limits are
// refused before anything is allocated for them. Single-threaded per object.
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
    // its current position; the caller opens and closes it). Reads one chunk at a time.
    // Files of 56 bytes or fewer are not taken as PNG.
    ImageStatus LoadFile(int FileHandle, c32bppDIB& dibClass);

    // Which zlib binding the last load used: 0 none, else the library flag (modParsers).
    int zlibMode() const { return m_zlibMode; }

private:
    class Source;
    class StreamSource;
    class FileSource;

    ImageStatus load(Source& source, c32bppDIB& dib);
    ImageStatus walkChunks(Source& source, const modParsers::ZlibBinding& zlib);
    ImageStatus readHeader(std::span<const std::uint8_t> data);
    void readTransparency(std::span<const std::uint8_t> data);
    ImageStatus decode(const modParsers::ZlibBinding& zlib, c32bppDIB& dib);
    enum class ZlibOutcome { Decoded, RowsFailed, Refused };
    ZlibOutcome decodeWithZlib(const modParsers::ZlibBinding& zlib, c32bppDIB& dib, std::int64_t expected);
    ImageStatus decodeWithOwnInflate(c32bppDIB& dib, std::int64_t expected);
    void finishPicture(c32bppDIB& dib) const;

    DecodeLimits m_limits;
    std::span<const char* const> m_zlibNames;
    PngPicture m_picture;
    // The image data: pieces of the stream read in place, or of m_gathered (file mode).
    std::vector<std::span<const std::uint8_t>> m_segments;
    std::int64_t m_dataBytes = 0;
    std::vector<std::uint8_t> m_gathered;
    bool m_haveHeader = false;
    int m_zlibMode = 0;
};
