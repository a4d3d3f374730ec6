// The loading members of c32bppDIB: the detection chain over the suite's readers and the
// toolkit bridge, and the kept source bytes.
#include "c32bppDIB.h"

#include "DrawingBridge.h"
#include "cBMPparser.h"
#include "cGIFparser.h"
#include "cICOparser.h"
#include "cPNGparser.h"
#include "ReaderSupport.h"
#include "modParsers.h"

#include <algorithm>
#include <initializer_list>
#include <unistd.h>

namespace {

// Bytes the size floors look at: enough for every header field they read.
constexpr std::size_t kFloorHead = 18;

// The fewest bytes a picture can have in the format the input starts like, from that
// format's header layout; shorter input is refused before the picture in hand is given up.
// PNG: signature, header chunk and two empty chunks (57). GIF: the header and screen, the
// colour table the screen announces, one image descriptor, its code size and block end. BMP:
// the file header and the info header up to the pixel data the file header points at, plus a
// byte of it (a 1 x 1 core-header picture takes 30). ICO and CUR: the header and the
// directory. Input like none of them (the formats the toolkit bridge reads, or none) keeps the
// PNG floor.
std::int64_t ShortestPicture(std::span<const std::uint8_t> head)
{
    constexpr std::int64_t kPng = 8 + 25 + 12 + 12;
    const auto starts = [&](std::initializer_list<std::uint8_t> bytes) {
        return head.size() >= bytes.size() && std::equal(bytes.begin(), bytes.end(), head.begin());
    };
    // The GIF reader takes its signature in any case.
    const auto upper = [](std::uint8_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; };
    if (head.size() >= 3 && upper(head[0]) == 'G' && upper(head[1]) == 'I' && upper(head[2]) == 'F') {
        std::int64_t table = 0;
        if (head.size() > 10 && (head[10] & 0x80))
            table = 3 << ((head[10] & 7) + 1);
        return 6 + 7 + table + 10 + 1 + 1;
    }
    if (starts({'B', 'M'})) {
        constexpr std::int64_t kFileHeader = 14, kCoreHeader = 12;
        std::int64_t floor = kFileHeader + kCoreHeader;
        if (head.size() >= 18) {
            const std::int64_t pixelOffset = ReaderSupport::LittleEndian32(head.data() + 10);
            const std::int64_t infoHeader = ReaderSupport::LittleEndian32(head.data() + 14);
            floor = std::max({floor, kFileHeader + infoHeader, pixelOffset});
        }
        return floor + 1;
    }
    if (starts({0, 0}) && head.size() >= 6 && (head[2] == 1 || head[2] == 2) && head[3] == 0)
        return 6 + 16 * std::max<std::int64_t>(1, ReaderSupport::LittleEndian16(head.data() + 4));
    return kPng;
}

class FileCloser
{
public:
    explicit FileCloser(int fd) : m_fd(fd) {}
    ~FileCloser()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;

private:
    int m_fd;
};

bool ReadWhole(int fd, std::vector<std::uint8_t>& out)
{
    const std::int64_t size = modParsers::FileHandleSize(fd);
    if (size < 0)
        return false;
    out.resize(static_cast<std::size_t>(size));
    return modParsers::ReadFileAt(fd, 0, out);
}

std::int32_t IconColours(std::int32_t bits)
{
    switch (bits) {
    case 1: return 2;
    case 2: return 4;
    case 4: return 16;
    case 8: return 256;
    case 24: return -16777216;
    default: return bits > 24 ? -1 : 16776960;
    }
}

} // namespace

bool c32bppDIB::LoadPicture_File(const std::string& FileName, std::int32_t iconCx, std::int32_t iconCy,
                                 bool SaveFormat, std::int32_t iconBitDepth)
{
    const int fd = modParsers::OpenFileHandle(FileName, true);
    if (fd < 0) {
        m_lastLoadStatus = ImageStatus::NotRecognised;
        return false;
    }
    const FileCloser closer(fd);
    const std::int64_t size = modParsers::FileHandleSize(fd);
    std::uint8_t head[kFloorHead] = {};
    const std::size_t headBytes = static_cast<std::size_t>(std::clamp<std::int64_t>(size, 0, kFloorHead));
    if (size < 1 || !modParsers::ReadFileAt(fd, 0, {head, headBytes})
        || size < ShortestPicture({head, headBytes})) {
        m_lastLoadStatus = ImageStatus::NotRecognised;
        return false;
    }
    return DetectAndLoad(fd, {}, iconCx, iconCy, SaveFormat, iconBitDepth);
}

bool c32bppDIB::LoadPicture_Stream(std::span<const std::uint8_t> inStream, std::int32_t iconCx, std::int32_t iconCy,
                                   std::int64_t streamStart, std::int64_t streamLength, bool SaveFormat,
                                   std::int32_t iconBitDepth)
{
    const std::int64_t size = static_cast<std::int64_t>(inStream.size());
    if (streamStart < 0)
        streamStart = 0;
    // A length past the end is cut there, so that no reader reads beyond the array.
    if (streamLength <= 0 || streamLength > size - streamStart)
        streamLength = size - streamStart;
    if (inStream.empty() || streamStart >= size || streamLength < 1
        || streamLength < ShortestPicture(inStream.subspan(static_cast<std::size_t>(streamStart),
                                                           static_cast<std::size_t>(std::min<std::int64_t>(
                                                               streamLength, kFloorHead))))) {
        m_lastLoadStatus = ImageStatus::NotRecognised;
        return false;
    }
    return DetectAndLoad(-1,
                         inStream.subspan(static_cast<std::size_t>(streamStart), static_cast<std::size_t>(streamLength)),
                         iconCx, iconCy, SaveFormat, iconBitDepth);
}

bool c32bppDIB::DetectAndLoad(int fd, std::span<const std::uint8_t> bytes, std::int32_t iconCx, std::int32_t iconCy,
                              bool SaveFormat, std::int32_t iconBitDepth)
{
    DestroyDIB();
    iconCx = std::max(iconCx, 0);
    iconCy = std::max(iconCy, 0);
    if (iconBitDepth < 0 || iconBitDepth > 32)
        iconBitDepth = 32;

    const bool fromFile = fd >= 0;
    ImageStatus status = fromFile ? cPNGparser(m_decodeLimits).LoadFile(fd, *this)
                                  : cPNGparser(m_decodeLimits).LoadStream(bytes, *this);
    std::vector<std::uint8_t> fileBytes;
    std::vector<std::uint8_t> bridgeBytes;
    bool arrayInUse = !fromFile;
    if (status == ImageStatus::NotRecognised) {
        if (fromFile) {
            // From here the chain works on the whole file in memory.
            if (modParsers::FileHandleSize(fd) > m_decodeLimits.maxInputBytes)
                status = ImageStatus::TooLarge;
            else if (!ReadWhole(fd, fileBytes))
                status = ImageStatus::Truncated;
            bytes = fileBytes;
            arrayInUse = true;
        }
        if (status == ImageStatus::NotRecognised)
            status = cGIFparser(m_decodeLimits).LoadStream(bytes, *this);
        if (status == ImageStatus::NotRecognised) {
            std::int64_t length = 0;
            status = cICOparser(m_decodeLimits).LoadStream(bytes, iconCx, iconCy, this, 0, length, iconBitDepth);
        }
        if (status == ImageStatus::NotRecognised)
            status = cBMPparser(m_decodeLimits).LoadStream(bytes, *this, 0, -1, m_gdiToken);
        if (status == ImageStatus::NotRecognised && isGDIplusEnabled()) {
            std::unique_ptr<DrawingBridge> ownBridge;
            DrawingBridge* bridge = bridgeForCall(ownBridge);
            if (bridge && bridge->DecodeImage(bytes, *this, m_gdiToken, m_decodeLimits)) {
                status = ImageStatus::Ok;
                // The kept bytes are PNG, not the format only the bridge reads.
                if (SaveFormat && !bridge->SaveToPNG({}, bridgeBytes, *this, m_gdiToken))
                    bridgeBytes.clear();
            }
        }
    }
    m_lastLoadStatus = status;
    if (Handle() == 0)
        return false;
    if (SaveFormat) {
        if (!bridgeBytes.empty())
            m_sourceBytes = std::move(bridgeBytes);
        else if (arrayInUse)
            m_sourceBytes.assign(bytes.begin(), bytes.end());
        else if (!ReadWhole(fd, m_sourceBytes))
            m_sourceBytes.clear();
    }
    return true;
}

bool c32bppDIB::LoadPicture_FromOrignalFormat(std::int32_t iconCx, std::int32_t iconCy, std::int32_t iconBitDepth)
{
    if (m_sourceBytes.empty())
        return false;
    const std::vector<std::uint8_t> copy = m_sourceBytes;
    return LoadPicture_Stream(copy, iconCx, iconCy, 0, 0, true, iconBitDepth);
}

bool c32bppDIB::GetOrginalFormat(std::vector<std::uint8_t>& outStream) const
{
    outStream = m_sourceBytes;
    return !m_sourceBytes.empty();
}

std::int32_t c32bppDIB::SourceIconSizes(std::vector<std::array<std::int32_t, 4>>& sizeArray) const
{
    const std::int32_t t = m_imageType;
    if (Handle() == 0 || !(t == imgIcon || t == imgCursor || t == imgIconAlpha || t == imgPNGIcon || t == imgCursorAlpha))
        return 0;
    if (m_sourceBytes.empty()) {
        sizeArray = {{m_width, m_height, 32, -1}};
        return 1;
    }
    cICOparser parser(m_decodeLimits);
    std::int64_t length = 0;
    if (parser.LoadStream(m_sourceBytes, 32, 32, nullptr, 0, length, 32) != ImageStatus::Ok)
        return 0;
    sizeArray.clear();
    for (std::int32_t i = 1; i <= parser.IconCount(); ++i)
        sizeArray.push_back({parser.Width(i), parser.Height(i), parser.bitDepth(i), IconColours(parser.bitDepth(i))});
    return parser.IconCount();
}
