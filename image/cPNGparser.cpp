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

// The bytes of the picture, read by position: in place for a stream, chunk by chunk for a file.
class cPNGparser::Source
{
public:
    virtual ~Source() = default;
    virtual std::int64_t size() const = 0;
    // `length` bytes from `position`, valid until the next call; empty when they cannot be read.
    virtual std::span<const std::uint8_t> read(std::int64_t position, std::int64_t length) = 0;
    virtual bool isFile() const = 0;
};

class cPNGparser::StreamSource final : public Source
{
public:
    explicit StreamSource(std::span<const std::uint8_t> view) : m_view(view) {}
    std::int64_t size() const override { return static_cast<std::int64_t>(m_view.size()); }
    std::span<const std::uint8_t> read(std::int64_t position, std::int64_t length) override
    {
        if (position < 0 || length < 0 || position > size() || length > size() - position)
            return {};
        return m_view.subspan(static_cast<std::size_t>(position), static_cast<std::size_t>(length));
    }
    bool isFile() const override { return false; }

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
        if (position < 0 || length < 0 || position > m_size || length > m_size - position)
            return {};
        m_buffer.resize(static_cast<std::size_t>(length));
        if (!modParsers::ReadFileAt(m_fd, position, m_buffer))
            return {};
        return m_buffer;
    }
    bool isFile() const override { return true; }

private:
    int m_fd;
    std::int64_t m_size;
    std::vector<std::uint8_t> m_buffer;
};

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
    m_segments.clear();
    m_dataBytes = 0;
    m_gathered.clear();
    m_haveHeader = false;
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
    if (source.isFile())
        m_gathered.reserve(static_cast<std::size_t>(source.size() / 2 + 1));
    ImageStatus status = walkChunks(source, zlib);
    if (status == ImageStatus::Ok)
        status = decode(zlib, dib);
    m_segments.clear();
    m_gathered = {};
    return status;
}

ImageStatus cPNGparser::walkChunks(Source& source, const modParsers::ZlibBinding& zlib)
{
    const std::int64_t dataLength = source.size();
    std::int64_t position = 8;
    for (;;) {
        if (dataLength - position < kChunkOverhead)
            return ImageStatus::Truncated;  // also a missing IEND
        const std::span<const std::uint8_t> head = source.read(position, 8);
        if (head.size() != 8)
            return ImageStatus::Truncated;
        const std::int64_t length = modParsers::ReadBigEndian32(head.data());
        const std::uint32_t type = modParsers::ReadBigEndian32(head.data() + 4);
        if (length > INT32_MAX || length > dataLength - position - kChunkOverhead)
            return ImageStatus::Truncated;
        if (length == 0) {
            if (type == kIEND)
                break;
            position += kChunkOverhead;
            continue;
        }
        if (type != kIHDR && type != kPLTE && type != kIDAT && type != kIEND && type != kTRNS) {
            position += length + kChunkOverhead;  // not needed, not read
            continue;
        }
        // Type, data and CRC.
        const std::span<const std::uint8_t> chunk = source.read(position + 4, length + 8);
        if (chunk.size() != static_cast<std::size_t>(length + 8))
            return ImageStatus::Truncated;
        const std::span<const std::uint8_t> typeAndData = chunk.first(static_cast<std::size_t>(length + 4));
        const std::span<const std::uint8_t> data = typeAndData.subspan(4);
        const std::uint32_t storedCrc = modParsers::ReadBigEndian32(chunk.data() + length + 4);
        // A stored CRC of 0 is never checked. Without zlib the own CRC routine checks the
        // others, so that damaged data is refused the same way on either path.
        auto crcMatches = [&] {
            if (storedCrc == 0)
                return true;
            const std::uint32_t crc = zlib.found() ? zlib.crc32(0, typeAndData)
                                                   : modParsers::Crc32(0, typeAndData);
            return crc == storedCrc;
        };

        if (type == kIHDR) {
            if (!crcMatches())
                return ImageStatus::BadChecksum;
            const ImageStatus header = readHeader(data);
            if (header != ImageStatus::Ok)
                return header;
        } else if (type == kPLTE) {
            if (m_picture.colorType != 0 && m_picture.colorType != 4) {
                if (!crcMatches())
                    return ImageStatus::BadChecksum;
                if (length % 3 != 0)
                    return ImageStatus::BadPalette;
                m_picture.palette.assign(data.begin(), data.end());
            }
        } else if (type == kTRNS) {
            // A damaged transparency chunk is passed over: the picture loads opaque.
            if (m_picture.colorType != 4 && m_picture.colorType != 6 && crcMatches())
                readTransparency(data);
        } else if (type == kIDAT) {
            if (!crcMatches())
                return ImageStatus::BadChecksum;
            m_dataBytes += length;
            if (!source.isFile()) {
                m_segments.push_back(data);  // read in place later
            } else {
                if (m_gathered.capacity() - m_gathered.size() < data.size())
                    m_gathered.reserve(static_cast<std::size_t>(static_cast<std::int64_t>(m_gathered.size())
                                                                + length + dataLength / 4 + 1));
                m_gathered.insert(m_gathered.end(), data.begin(), data.end());
            }
        } else {
            break;  // IEND
        }
        position += length + kChunkOverhead;
    }
    if (source.isFile() && !m_gathered.empty())
        m_segments.push_back(m_gathered);
    return m_dataBytes == 0 ? ImageStatus::NoImageData : ImageStatus::Ok;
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

ImageStatus cPNGparser::decode(const modParsers::ZlibBinding& zlib, c32bppDIB& dib)
{
    if (!m_haveHeader)
        return ImageStatus::BadHeader;
    const std::int64_t expected = PngScanlines::CalcInflatedSize(m_picture);
    if (expected > m_dataBytes * kMaxDeflateRatio + 1024)
        return ImageStatus::Truncated;
    PngScanlines::BuildPalette(m_picture);
    if (zlib.found()) {
        if (!dib.InitializeDIB(m_picture.imgWidth, m_picture.imgHeight))
            return ImageStatus::OutOfMemory;
        switch (decodeWithZlib(zlib, dib, expected)) {
        case ZlibOutcome::Decoded:
            finishPicture(dib);
            return ImageStatus::Ok;
        case ZlibOutcome::RowsFailed:
            dib.DestroyDIB();
            return ImageStatus::BadScanlines;
        case ZlibOutcome::Refused:
            dib.DestroyDIB();  // the own decoder starts again from the beginning
            break;
        }
    }
    return decodeWithOwnInflate(dib, expected);
}

// Inflates with zlib straight into the rows of the picture. Refused when zlib's uncompress
// would fail on the data with room for `expected` bytes: a damaged or unfinished stream, or
// more data than that. The rest of the stream is still checked after the last row, and
// after a row that cannot be decoded, so that a damaged stream always counts as refused.
// zlib reads the bare deflate data; the two-byte header is checked here as zlib checks it,
// and the Adler-32 value by the own routine, which is several times faster than zlib's.
cPNGparser::ZlibOutcome cPNGparser::decodeWithZlib(const modParsers::ZlibBinding& zlib, c32bppDIB& dib,
                                                   std::int64_t expected)
{
    modParsers::ZlibBinding::InflateStream stream(zlib, true);
    if (!stream.ok())
        return ZlibOutcome::Refused;
    std::size_t segment = 0;
    std::span<const std::uint8_t> input = m_segments.empty() ? std::span<const std::uint8_t>{} : m_segments[0];
    const auto nextPiece = [&] {
        while (input.empty() && segment + 1 < m_segments.size())
            input = m_segments[++segment];
    };
    // The next `n` bytes of the data, across pieces; false when fewer are left.
    const auto take = [&](std::uint8_t* out, std::size_t n) {
        for (; n > 0; --n) {
            nextPiece();
            if (input.empty())
                return false;
            *out++ = input[0];
            input = input.subspan(1);
        }
        return true;
    };
    std::uint8_t header[2];
    if (!take(header, 2) || (header[0] & 15) != 8 || (header[0] >> 4) > 7 || (header[1] & 0x20) != 0
        || (header[0] * 256u + header[1]) % 31 != 0)
        return ZlibOutcome::Refused;  // not deflate, a window over 32 KiB, a preset dictionary, or damaged

    PngScanlines::ScanlineDecoder rows(m_picture, dib);
    // zlib writes into a piece of many rows, from which the rows take their bytes: each call
    // of zlib copies what it wrote to its window and leaves its fast loop some way before the
    // end of the room, so a call per row costs far more than a call per piece. Bytes the rows
    // do not take (after the last row, or a row that cannot be decoded) are only checked.
    constexpr std::int64_t kPiece = std::int64_t{256} << 10;
    std::vector<std::uint8_t> piece(static_cast<std::size_t>(std::clamp<std::int64_t>(expected + 1, 4096, kPiece)));
    std::int64_t produced = 0;
    std::uint32_t adler = 1;
    for (;;) {
        nextPiece();
        std::span<std::uint8_t> room = piece;
        const int rc = stream.run(input, room);
        const std::span<const std::uint8_t> got(piece.data(), piece.size() - room.size());
        produced += static_cast<std::int64_t>(got.size());
        if (produced > expected)
            return ZlibOutcome::Refused;
        adler = Adler32(adler, got);
        rows.feed(got);
        if (rc == modParsers::kZlibStreamEnd)
            break;
        if (rc == modParsers::kZlibBufError && input.empty() && segment + 1 >= m_segments.size())
            return ZlibOutcome::Refused;  // the data stops before the stream ends
        if (rc != modParsers::kZlibOk && rc != modParsers::kZlibBufError)
            return ZlibOutcome::Refused;
    }
    std::uint8_t trailer[4];
    if (!take(trailer, 4) || modParsers::ReadBigEndian32(trailer) != adler)
        return ZlibOutcome::Refused;
    // Rows the data did not reach come out as if their bytes were 0.
    if (!rows.finishWithZeros())
        return ZlibOutcome::RowsFailed;
    return ZlibOutcome::Decoded;
}

ImageStatus cPNGparser::decodeWithOwnInflate(c32bppDIB& dib, std::int64_t expected)
{
    // The own decoder takes the data in one piece.
    std::span<const std::uint8_t> data;
    if (m_segments.size() == 1) {
        data = m_segments[0];
    } else {
        std::vector<std::uint8_t> joined;
        joined.reserve(static_cast<std::size_t>(m_dataBytes));
        for (const auto& piece : m_segments)
            joined.insert(joined.end(), piece.begin(), piece.end());
        m_gathered = std::move(joined);
        data = m_gathered;
    }
    // Zeroed: bytes the data does not produce stay 0 (rows of filter None, colour 0).
    std::unique_ptr<std::uint8_t, FreeDeleter> buffer(
        static_cast<std::uint8_t*>(std::calloc(static_cast<std::size_t>(expected) + 1, 1)));
    if (!buffer)
        return ImageStatus::OutOfMemory;
    const std::span<std::uint8_t> inflated(buffer.get(), static_cast<std::size_t>(expected));
    bool checksumFailed = false;
    const bool ok = Inflate(inflated, data, false, nullptr, &checksumFailed);
    m_segments.clear();
    m_gathered = {};
    if (!ok)
        return checksumFailed ? ImageStatus::BadChecksum : ImageStatus::InflateFailed;
    if (!dib.InitializeDIB(m_picture.imgWidth, m_picture.imgHeight))
        return ImageStatus::OutOfMemory;
    if (!PngScanlines::DecodeScanlines(m_picture, inflated, dib)) {
        dib.DestroyDIB();
        return ImageStatus::BadScanlines;
    }
    finishPicture(dib);
    return ImageStatus::Ok;
}

void cPNGparser::finishPicture(c32bppDIB& dib) const
{
    dib.setAlpha(m_picture.colorType == 4 || m_picture.colorType == 6 || m_picture.transColor != -1);
    dib.setImageType(c32bppDIB::imgPNG);
}
