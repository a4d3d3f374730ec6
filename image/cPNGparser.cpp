#include "cPNGparser.h"

#include "Inflate.h"
#include "ReaderSupport.h"
#include "c32bppDIB.h"
#include "modParsers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr std::int64_t kChunkOverhead = 12;  // length, type, CRC
// Deflate turns one byte into at most 1032 (a 258-byte match costs at least two bits), so
// image data shorter than this share of the expected size can only be a bomb or broken.
constexpr std::int64_t kMaxDeflateRatio = 1032;
// The header test: width x 32 x height must fit a signed 32-bit number.
constexpr std::int64_t kHeaderPixelLimit = INT32_MAX / 32;

constexpr std::uint32_t ChunkType(const char (&name)[5])
{
    return (std::uint32_t(std::uint8_t(name[0])) << 24) | (std::uint32_t(std::uint8_t(name[1])) << 16)
        | (std::uint32_t(std::uint8_t(name[2])) << 8) | std::uint32_t(std::uint8_t(name[3]));
}
constexpr std::uint32_t kIHDR = ChunkType("IHDR");
constexpr std::uint32_t kPLTE = ChunkType("PLTE");
constexpr std::uint32_t kIDAT = ChunkType("IDAT");
constexpr std::uint32_t kIEND = ChunkType("IEND");
constexpr std::uint32_t kTRNS = ChunkType("tRNS");

struct FreeDeleter {
    void operator()(std::uint8_t* p) const { std::free(p); }
};

} // namespace

// The bytes of the picture, read by position: in place for a stream, through one buffer of
// kFileBlock bytes for a file (read front to back, so that each byte is read about once).
class cPNGparser::Source
{
public:
    virtual ~Source() = default;
    virtual std::int64_t size() const = 0;
    // `length` bytes from `position`, valid until the next call; empty when they cannot be read.
    virtual std::span<const std::uint8_t> read(std::int64_t position, std::int64_t length) = 0;
    // At least one and at most `length` bytes from `position`, valid until the next call;
    // empty when none can be read.
    virtual std::span<const std::uint8_t> readSome(std::int64_t position, std::int64_t length) = 0;

protected:
    bool inside(std::int64_t position, std::int64_t length) const
    {
        return position >= 0 && length >= 0 && position <= size() && length <= size() - position;
    }
};

class cPNGparser::StreamSource final : public Source
{
public:
    explicit StreamSource(std::span<const std::uint8_t> view) : m_view(view) {}
    std::int64_t size() const override { return static_cast<std::int64_t>(m_view.size()); }
    std::span<const std::uint8_t> read(std::int64_t position, std::int64_t length) override
    {
        if (!inside(position, length))
            return {};
        return m_view.subspan(static_cast<std::size_t>(position), static_cast<std::size_t>(length));
    }
    std::span<const std::uint8_t> readSome(std::int64_t position, std::int64_t length) override
    {
        return read(position, std::min(length, size() - position));
    }

private:
    std::span<const std::uint8_t> m_view;
};

class cPNGparser::FileSource final : public Source
{
public:
    explicit FileSource(int fd) : m_fd(fd), m_size(std::max<std::int64_t>(modParsers::FileHandleSize(fd), 0)) {}
    std::int64_t size() const override { return m_size; }
    std::span<const std::uint8_t> read(std::int64_t position, std::int64_t length) override
    {
        if (!inside(position, length))
            return {};
        if (!held(position, length)) {
            if (length > kFileBlock) {
                // A whole chunk the reader needs at once (a palette, say), larger than the buffer.
                m_large.resize(static_cast<std::size_t>(length));
                if (!modParsers::ReadFileAt(m_fd, position, m_large))
                    return {};
                return m_large;
            }
            if (!fill(position))
                return {};
        }
        return std::span<const std::uint8_t>(m_block).subspan(static_cast<std::size_t>(position - m_blockStart),
                                                              static_cast<std::size_t>(length));
    }
    std::span<const std::uint8_t> readSome(std::int64_t position, std::int64_t length) override
    {
        if (!inside(position, 1) || length < 1)
            return {};
        if (!held(position, 1) && !fill(position))
            return {};
        return read(position, std::min(length, m_blockStart + m_blockLength - position));
    }

private:
    bool held(std::int64_t position, std::int64_t length) const
    {
        return position >= m_blockStart && position - m_blockStart <= m_blockLength
            && length <= m_blockLength - (position - m_blockStart);
    }
    bool fill(std::int64_t position)
    {
        if (m_block.empty())
            m_block.resize(static_cast<std::size_t>(kFileBlock));
        m_blockStart = position;
        m_blockLength = std::min(kFileBlock, m_size - position);
        if (!modParsers::ReadFileAt(m_fd, position, std::span<std::uint8_t>(m_block).first(
                                                             static_cast<std::size_t>(m_blockLength)))) {
            m_blockLength = 0;
            return false;
        }
        return true;
    }

    int m_fd;
    std::int64_t m_size;
    std::vector<std::uint8_t> m_block;
    std::int64_t m_blockStart = 0;
    std::int64_t m_blockLength = 0;
    std::vector<std::uint8_t> m_large;
};

// One walk over the chunks, front to back. The first walk takes the header, palette and
// transparency chunks and checks every CRC; a second walk (the data decoded again) only
// gives the image data. The data of the IDAT chunks comes out piece by piece, each IDAT's CRC
// checked after its last piece; the walk stops at the first fault of the chunks.
class cPNGparser::Walker final : public InflateInput
{
public:
    Walker(cPNGparser& parser, Source& source, const modParsers::ZlibBinding& zlib, bool first)
        : m_parser(parser), m_source(source), m_zlib(zlib), m_first(first)
    {
    }

    // Walks to the first piece of image data; false when the chunks end or fail first.
    bool toData() { return m_dataLeft > 0 || enterData(); }
    std::int64_t position() const { return m_position; }

    std::span<const std::uint8_t> next() override;

    // Walks the rest of the chunks, the data not decoded included; the first fault, or Ok.
    ImageStatus finish();

private:
    // A stored CRC of 0 is never checked. Without zlib the own CRC routine checks the others,
    // so that damaged data is refused the same way on either path.
    std::uint32_t crc(std::uint32_t value, std::span<const std::uint8_t> bytes) const
    {
        return m_zlib.found() ? m_zlib.crc32(value, bytes) : modParsers::Crc32(value, bytes);
    }

    // Walks chunks up to the data of the next IDAT chunk that has any; false at the end or a fault.
    bool enterData();

    // The header, palette, transparency or end chunk of `length` bytes at the walk's position.
    ImageStatus takeChunk(std::uint32_t type, std::int64_t length);

    bool fail(ImageStatus status)
    {
        m_status = status;
        return false;
    }

    cPNGparser& m_parser;
    Source& m_source;
    const modParsers::ZlibBinding& m_zlib;
    const bool m_first;
    std::int64_t m_position = 8;
    std::int64_t m_dataLeft = 0;  // of the IDAT chunk being read
    bool m_inData = false;        // its CRC not yet read
    std::uint32_t m_crc = 0;
    bool m_ended = false;
    ImageStatus m_status = ImageStatus::Ok;
};

std::span<const std::uint8_t> cPNGparser::Walker::next()
{
    for (;;) {
        if (m_status != ImageStatus::Ok || m_ended)
            return {};
        if (m_dataLeft > 0) {
            const std::span<const std::uint8_t> piece = m_source.readSome(m_position, m_dataLeft);
            if (piece.empty()) {
                m_status = ImageStatus::Truncated;
                return {};
            }
            if (m_first)
                m_crc = crc(m_crc, piece);
            m_position += static_cast<std::int64_t>(piece.size());
            m_dataLeft -= static_cast<std::int64_t>(piece.size());
            return piece;
        }
        if (m_inData) {
            m_inData = false;
            const std::span<const std::uint8_t> stored = m_source.read(m_position, 4);
            if (stored.size() != 4) {
                m_status = ImageStatus::Truncated;
                return {};
            }
            const std::uint32_t storedCrc = modParsers::ReadBigEndian32(stored.data());
            if (m_first && storedCrc != 0 && storedCrc != m_crc) {
                m_status = ImageStatus::BadChecksum;
                return {};
            }
            m_position += 4;
        }
        if (!enterData())
            return {};
    }
}

ImageStatus cPNGparser::Walker::finish()
{
    while (!next().empty()) {
    }
    return m_status;
}

bool cPNGparser::Walker::enterData()
{
    const std::int64_t dataLength = m_source.size();
    for (;;) {
        if (dataLength - m_position < kChunkOverhead)
            return fail(ImageStatus::Truncated);  // also a missing IEND
        const std::span<const std::uint8_t> head = m_source.read(m_position, 8);
        if (head.size() != 8)
            return fail(ImageStatus::Truncated);
        const std::int64_t length = modParsers::ReadBigEndian32(head.data());
        const std::uint32_t type = modParsers::ReadBigEndian32(head.data() + 4);
        if (length > INT32_MAX || length > dataLength - m_position - kChunkOverhead)
            return fail(ImageStatus::Truncated);
        if (length == 0) {
            if (type == kIEND) {
                m_ended = true;
                return false;
            }
            m_position += kChunkOverhead;
            continue;
        }
        if (type == kIDAT) {
            if (m_first) {
                m_crc = crc(0, head.subspan(4));
                m_parser.m_dataBytes += length;
                m_parser.m_seenData = true;
            }
            m_position += 8;
            m_dataLeft = length;
            m_inData = true;
            return true;
        }
        if (!m_first && type != kIEND) {
            m_position += length + kChunkOverhead;
            continue;
        }
        if (type != kIHDR && type != kPLTE && type != kIEND && type != kTRNS) {
            m_position += length + kChunkOverhead;  // not needed, not read
            continue;
        }
        if (!m_first) {
            m_ended = true;  // IEND
            return false;
        }
        const ImageStatus status = takeChunk(type, length);
        if (status != ImageStatus::Ok)
            return fail(status);
        if (m_ended)
            return false;
        m_position += length + kChunkOverhead;
    }
}

ImageStatus cPNGparser::Walker::takeChunk(std::uint32_t type, std::int64_t length)
{
    // Type, data and CRC.
    const std::span<const std::uint8_t> chunk = m_source.read(m_position + 4, length + 8);
    if (chunk.size() != static_cast<std::size_t>(length + 8))
        return ImageStatus::Truncated;
    const std::span<const std::uint8_t> typeAndData = chunk.first(static_cast<std::size_t>(length + 4));
    const std::span<const std::uint8_t> data = typeAndData.subspan(4);
    const std::uint32_t storedCrc = modParsers::ReadBigEndian32(chunk.data() + length + 4);
    const auto crcMatches = [&] { return storedCrc == 0 || crc(0, typeAndData) == storedCrc; };
    PngPicture& picture = m_parser.m_picture;
    if (type == kIHDR) {
        if (!crcMatches())
            return ImageStatus::BadChecksum;
        const ImageStatus header = m_parser.readHeader(data);
        if (header != ImageStatus::Ok)
            return header;
        m_parser.m_lateChange |= m_parser.m_seenData;
    } else if (type == kPLTE) {
        if (picture.colorType != 0 && picture.colorType != 4) {
            if (!crcMatches())
                return ImageStatus::BadChecksum;
            if (length % 3 != 0)
                return ImageStatus::BadPalette;
            picture.palette.assign(data.begin(), data.end());
            m_parser.m_lateChange |= m_parser.m_seenData;
        }
    } else if (type == kTRNS) {
        // A damaged transparency chunk is passed over: the picture loads opaque.
        if (picture.colorType != 4 && picture.colorType != 6 && crcMatches()) {
            m_parser.readTransparency(data);
            m_parser.m_lateChange |= m_parser.m_seenData;
        }
    } else {
        m_ended = true;  // IEND
    }
    return ImageStatus::Ok;
}

cPNGparser::cPNGparser(DecodeLimits limits, std::span<const char* const> zlibNames)
    : m_limits(limits), m_zlibNames(zlibNames)
{
}

ImageStatus cPNGparser::LoadStream(std::span<const std::uint8_t> Stream, c32bppDIB& dibClass,
                                   std::int64_t streamOffset, std::int64_t streamLength)
{
    std::span<const std::uint8_t> view;
    if (!ReaderSupport::View(Stream, streamOffset, streamLength, view))
        return ImageStatus::NotRecognised;
    StreamSource source(view);
    return load(source, dibClass);
}

ImageStatus cPNGparser::LoadFile(int FileHandle, c32bppDIB& dibClass)
{
    FileSource source(FileHandle);
    // No PNG fits in so few bytes.
    if (source.size() <= 56)
        return ImageStatus::NotRecognised;
    return load(source, dibClass);
}

ImageStatus cPNGparser::load(Source& source, c32bppDIB& dib)
{
    m_picture = PngPicture{};
    m_dataBytes = 0;
    m_haveHeader = false;
    m_seenData = false;
    m_lateChange = false;
    m_zlibMode = 0;

    const std::span<const std::uint8_t> signature = source.read(0, 8);
    if (signature.size() != 8 || std::memcmp(signature.data(), PngScanlines::kSignature, 8) != 0)
        return ImageStatus::NotRecognised;
    // A picture of this format: the bitmap now holds it or nothing.
    dib.DestroyDIB();
    if (source.size() > m_limits.maxInputBytes)
        return ImageStatus::TooLarge;

    const modParsers::ZlibBinding zlib(m_zlibNames);
    m_zlibMode = zlib.flag();
    const modParsers::ZlibBinding* const withZlib = zlib.found() ? &zlib : nullptr;

    // The data is decoded as the walk reaches it when the header came first and the rest of
    // the input could hold data enough for the picture.
    Walker walker(*this, source, zlib, true);
    bool decoded = false;
    std::optional<ImageStatus> result;
    if (walker.toData() && m_haveHeader) {
        const std::int64_t expected = PngScanlines::CalcInflatedSize(m_picture);
        if (expected <= (source.size() - walker.position()) * kMaxDeflateRatio + 1024) {
            result = decode(walker, withZlib, dib);
            decoded = true;
        }
    }
    ImageStatus status = walker.finish();
    if (status == ImageStatus::Ok && m_dataBytes == 0)
        status = ImageStatus::NoImageData;
    else if (status == ImageStatus::Ok && !m_haveHeader)
        status = ImageStatus::BadHeader;
    else if (status == ImageStatus::Ok && PngScanlines::CalcInflatedSize(m_picture) > m_dataBytes * kMaxDeflateRatio + 1024)
        status = ImageStatus::Truncated;
    if (status != ImageStatus::Ok) {
        dib.DestroyDIB();
        return status;
    }
    // Again from the first chunk: with what came after the data, or with the own decoder
    // where zlib refused the data.
    if (!decoded || m_lateChange) {
        dib.DestroyDIB();
        Walker again(*this, source, zlib, false);
        result = decode(again, withZlib, dib);
    }
    if (!result) {
        dib.DestroyDIB();
        Walker again(*this, source, zlib, false);
        result = decode(again, nullptr, dib);
    }
    if (*result != ImageStatus::Ok) {
        dib.DestroyDIB();
        return *result;
    }
    finishPicture(dib);
    return ImageStatus::Ok;
}

ImageStatus cPNGparser::readHeader(std::span<const std::uint8_t> data)
{
    if (data.size() < 13)
        return ImageStatus::BadHeader;
    PngPicture& p = m_picture;
    const std::int32_t width = static_cast<std::int32_t>(modParsers::ReadBigEndian32(data.data()));
    const std::int32_t height = static_cast<std::int32_t>(modParsers::ReadBigEndian32(data.data() + 4));
    if (width < 1 || height < 1 || data[10] != 0 || data[11] != 0)
        return ImageStatus::BadHeader;
    const std::uint8_t depth = data[8];
    const std::uint8_t colorType = data[9];
    const std::uint8_t interlace = data[12];
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16)
        return ImageStatus::BadHeader;
    if (colorType != 0 && colorType != 2 && colorType != 3 && colorType != 4 && colorType != 6)
        return ImageStatus::BadHeader;
    if (interlace > 1)
        return ImageStatus::BadHeader;
    const std::int64_t pixels = std::int64_t{width} * height;
    if (pixels > kHeaderPixelLimit)
        return ImageStatus::BadHeader;
    // Combinations the standard forbids are refused rather than decoded to something.
    if (!PngScanlines::IsAllowedCombination(colorType, depth))
        return ImageStatus::BadHeader;
    p.imgWidth = width;
    p.imgHeight = height;
    p.bitDepth = depth;
    p.colorType = colorType;
    p.interlace = interlace;
    if (PngScanlines::CalcInflatedSize(p) < 0)
        return ImageStatus::BadHeader;
    if (pixels > m_limits.maxPixels)
        return ImageStatus::TooLarge;
    m_haveHeader = true;
    return ImageStatus::Ok;
}

void cPNGparser::readTransparency(std::span<const std::uint8_t> data)
{
    PngPicture& p = m_picture;
    switch (p.colorType) {
    case 0:
        if (data.size() < 2)
            break;
        p.transTable.assign(data.begin(), data.end());
        p.transColor = data[1];
        return;
    case 2:
        if (data.size() < 6)
            break;
        p.transTable.assign(data.begin(), data.end());
        p.transColor = (data[1] << 16) | (data[3] << 8) | data[5];
        return;
    case 3:
        p.transTable.assign(data.begin(), data.end());
        if (p.transTable.size() < 256)
            p.transTable.resize(256, 255);
        p.transColor = 0;
        return;
    default:
        return;
    }
    p.transColor = -1;
}

std::optional<ImageStatus> cPNGparser::decode(Walker& walker, const modParsers::ZlibBinding* zlib, c32bppDIB& dib)
{
    if (!walker.toData())
        return ImageStatus::InflateFailed;  // the file changed under the second walk
    const std::int64_t expected = PngScanlines::CalcInflatedSize(m_picture);
    PngPicture picture = m_picture;
    PngScanlines::BuildPalette(picture);
    if (zlib)
        return decodeWithZlib(walker, *zlib, picture, dib, expected);
    return decodeWithOwnInflate(walker, picture, dib, expected);
}

// Inflates with zlib straight into the rows of the picture. Refused (nothing) when zlib's
// uncompress would fail on the data with room for `expected` bytes: a damaged or unfinished
// stream, or more data than that. The rest of the stream is still checked after the last row,
// and after a row that cannot be decoded, so that a damaged stream always counts as refused.
// zlib reads the bare deflate data; the two-byte header is checked here as zlib checks it,
// and the Adler-32 value by the own routine, which is several times faster than zlib's. A
// stream that zlib decodes whole but whose Adler-32 value does not match is refused as the
// own decoder refuses it.
std::optional<ImageStatus> cPNGparser::decodeWithZlib(Walker& walker, const modParsers::ZlibBinding& zlib,
                                                      const PngPicture& picture, c32bppDIB& dib,
                                                      std::int64_t expected)
{
    if (!dib.InitializeDIB(picture.imgWidth, picture.imgHeight))
        return ImageStatus::OutOfMemory;
    modParsers::ZlibBinding::InflateStream stream(zlib, true);
    if (!stream.ok())
        return std::nullopt;
    std::span<const std::uint8_t> input;
    // The next `n` bytes of the data, across pieces; false when fewer are left.
    const auto take = [&](std::uint8_t* out, std::size_t n) {
        for (; n > 0; --n) {
            if (input.empty() && (input = walker.next()).empty())
                return false;
            *out++ = input[0];
            input = input.subspan(1);
        }
        return true;
    };
    std::uint8_t header[2];
    if (!take(header, 2) || (header[0] & 15) != 8 || (header[0] >> 4) > 7 || (header[1] & 0x20) != 0
        || (header[0] * 256u + header[1]) % 31 != 0)
        return std::nullopt;  // not deflate, a window over 32 KiB, a preset dictionary, or damaged

    PngScanlines::ScanlineDecoder rows(picture, dib);
    // zlib writes into a piece of many rows, from which the rows take their bytes: each call
    // of zlib copies what it wrote to its window and leaves its fast loop some way before the
    // end of the room, so a call per row costs far more than a call per piece. Bytes the rows
    // do not take (after the last row, or a row that cannot be decoded) are only checked.
    constexpr std::int64_t kPiece = std::int64_t{256} << 10;
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::clamp<std::int64_t>(expected + 1, 4096, kPiece)));
    std::int64_t produced = 0;
    std::uint32_t adler = 1;
    for (;;) {
        if (input.empty())
            input = walker.next();
        const bool atEnd = input.empty();
        std::span<std::uint8_t> room = piece;
        const int rc = stream.run(input, room);
        const std::span<const std::uint8_t> got(piece.data(), piece.size() - room.size());
        produced += static_cast<std::int64_t>(got.size());
        if (produced > expected)
            return std::nullopt;
        adler = Adler32(adler, got);
        rows.feed(got);
        if (rc == modParsers::kZlibStreamEnd)
            break;
        if (rc == modParsers::kZlibBufError && atEnd)
            return std::nullopt;  // the data stops before the stream ends
        if (rc != modParsers::kZlibOk && rc != modParsers::kZlibBufError)
            return std::nullopt;
    }
    std::uint8_t trailer[4];
    if (!take(trailer, 4))
        return std::nullopt;
    if (modParsers::ReadBigEndian32(trailer) != adler)
        return ImageStatus::BadChecksum;
    // Rows the data did not reach come out as if their bytes were 0.
    if (!rows.finishWithZeros())
        return ImageStatus::BadScanlines;
    return ImageStatus::Ok;
}

ImageStatus cPNGparser::decodeWithOwnInflate(Walker& walker, const PngPicture& picture, c32bppDIB& dib,
                                             std::int64_t expected)
{
    // Zeroed: bytes the data does not produce stay 0 (rows of filter None, colour 0).
    std::unique_ptr<std::uint8_t, FreeDeleter> buffer(
        static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(expected) + 1, 1)));
    if (!buffer)
        return ImageStatus::OutOfMemory;
    const std::span<std::uint8_t> inflated(buffer.get(), static_cast<std::size_t>(expected));
    bool checksumFailed = false;
    if (!Inflate(inflated, walker, false, nullptr, &checksumFailed))
        return checksumFailed ? ImageStatus::BadChecksum : ImageStatus::InflateFailed;
    if (!dib.InitializeDIB(picture.imgWidth, picture.imgHeight))
        return ImageStatus::OutOfMemory;
    if (!PngScanlines::DecodeScanlines(picture, inflated, dib))
        return ImageStatus::BadScanlines;
    return ImageStatus::Ok;
}

void cPNGparser::finishPicture(c32bppDIB& dib) const
{
    dib.setAlpha(m_picture.colorType == 4 || m_picture.colorType == 6 || m_picture.transColor != -1);
    dib.setImageType(c32bppDIB::imgPNG);
}
