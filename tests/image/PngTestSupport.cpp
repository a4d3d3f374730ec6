/*
 * Makes PNG files in memory and turns decoded pictures into one comparable form. SimplePng joins
 * IhdrData, caller's chunks and a ZlibCompress stream, and MakePng frames them with lengths and
 * CRCs. LoadPng and LoadPngFile run the reader on such bytes, and DecodeWithLibpng runs the
 * reference; both routes end in Pixels, which FirstDifference can compare for a message.
 */
#include "PngTestSupport.h"

#include "PngReference.h"
#include "c32bppDIB.h"
#include "cPNGparser.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

namespace PngTest {

// Throws when the file cannot be opened, so a missing picture is not mistaken for an empty one.
Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    // The stream buffer iterator takes raw characters, whitespace included; {} is the
    // end-of-stream iterator.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> SuiteFiles(bool corrupt)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(ORDOLIN_PNGSUITE_DIR)) {
        const std::string name = entry.path().filename().string();
        // Keeps a picture when "starts with x" equals the flag, so the two calls split the .png
        // files with no overlap.
        if (entry.path().extension() == ".png" && (name[0] == 'x') == corrupt)
            names.push_back(name);
    }
    // Directory order is unspecified; sorting keeps runs and their messages in the same order.
    std::sort(names.begin(), names.end());
    return names;
}

std::string SuitePath(const std::string& name)
{
    return std::string(ORDOLIN_PNGSUITE_DIR) + "/" + name;
}

std::uint32_t Crc(std::span<const std::uint8_t> bytes)
{
    // For a null pointer zlib returns its initial value 0, which is also the CRC of no bytes, so
    // an empty span works.
    return static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

namespace {
void PutBigEndian(Bytes& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v >> 24));
    out.push_back(static_cast<std::uint8_t>(v >> 16));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
    out.push_back(static_cast<std::uint8_t>(v));
}
} // namespace

// Writes the chunks exactly as given, without checking their order, type or content, so malformed
// files can be built as well.
Bytes MakePng(const std::vector<Chunk>& chunks)
{
    Bytes out = {137, 80, 78, 71, 13, 10, 26, 10};
    for (const Chunk& c : chunks) {
        // The length counts the data alone, while the CRC further down covers type and data but
        // not the length.
        PutBigEndian(out, static_cast<std::uint32_t>(c.data.size()));
        Bytes typeAndData(c.type.begin(), c.type.end());
        typeAndData.insert(typeAndData.end(), c.data.begin(), c.data.end());
        out.insert(out.end(), typeAndData.begin(), typeAndData.end());
        // Tests whether a CRC was given, not its value, so an explicit 0 is written as 0.
        PutBigEndian(out, c.crc ? *c.crc : Crc(typeAndData));
    }
    return out;
}

Bytes IhdrData(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colorType,
               std::uint8_t interlace)
{
    Bytes d;
    PutBigEndian(d, width);
    PutBigEndian(d, height);
    // The two zeros are the compression and filter methods, the single values PNG defines. With
    // them the data comes to 4 + 4 + 5 = 13 bytes.
    d.insert(d.end(), {depth, colorType, 0, 0, interlace});
    return d;
}

Bytes SimplePng(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colorType,
                const Bytes& raw, const std::vector<Chunk>& extra, std::uint8_t interlace)
{
    std::vector<Chunk> chunks = {{"IHDR", IhdrData(width, height, depth, colorType, interlace), {}}};
    // The extra chunks go between IHDR and IDAT, where PLTE and tRNS have to stand.
    chunks.insert(chunks.end(), extra.begin(), extra.end());
    chunks.push_back({"IDAT", ZlibCompress(raw), {}});
    chunks.push_back({"IEND", {}, {}});
    return MakePng(chunks);
}

Bytes ZlibCompress(std::span<const std::uint8_t> raw, int level)
{
    // length goes in as the buffer's capacity, here the worst case, and comes back as the bytes
    // written; hence the resize after the call.
    uLongf length = compressBound(raw.size());
    Bytes out(length);
    if (compress2(out.data(), &length, raw.data(), raw.size(), level) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(length);
    return out;
}

Pixels DecodeWithLibpng(std::span<const std::uint8_t> png)
{
    const PngReference::Pixels decoded = PngReference::Decode(png);
    Pixels p;
    p.ok = decoded.bgra != nullptr;
    p.width = decoded.width;
    p.height = decoded.height;
    p.bgra = decoded.bytes();
    return p;
}

Pixels PixelsOf(const c32bppDIB& dib)
{
    Pixels p;
    p.ok = dib.Handle() != 0;
    p.width = dib.Width();
    p.height = dib.Height();
    // Without a bitmap the buffer stays empty and BitsPointer is not read. The copy keeps the
    // stored order, bottom row first, and outlives the bitmap.
    if (p.ok)
        p.bgra.assign(dib.BitsPointer(), dib.BitsPointer() + std::size_t(dib.scanWidth()) * dib.Height());
    return p;
}

Load LoadPng(std::span<const std::uint8_t> png, bool withZlib, DecodeLimits limits)
{
    cPNGparser parser = withZlib ? cPNGparser(limits) : cPNGparser(limits, kNoZlib);
    c32bppDIB dib;
    const ImageStatus status = parser.LoadStream(png, dib);
    return {status, PixelsOf(dib), dib.Alpha(), dib.ImageType()};
}

Load LoadPngFile(std::span<const std::uint8_t> png, bool withZlib, DecodeLimits limits)
{
    // The process id keeps parallel test processes apart. Calls within one process share the name,
    // so they must not overlap.
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("ordolin-png-file-" + std::to_string(::getpid()) + ".png");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is opened for reading.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    const int fd = ::open(path.c_str(), O_RDONLY);
    cPNGparser parser = withZlib ? cPNGparser(limits) : cPNGparser(limits, kNoZlib);
    c32bppDIB dib;
    const ImageStatus status = parser.LoadFile(fd, dib);
    if (fd >= 0)
        ::close(fd);
    std::filesystem::remove(path);
    return {status, PixelsOf(dib), dib.Alpha(), dib.ImageType()};
}

std::string FirstDifference(const Bytes& expected, const Bytes& actual, std::int32_t width)
{
    if (expected.size() != actual.size())
        return "sizes " + std::to_string(expected.size()) + " and " + std::to_string(actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] != actual[i]) {
            std::ostringstream s;
            // Four bytes make a pixel: with width 3, index 17 is pixel 4, so stored row 1, column
            // 1, byte 1 (green). Stored rows count from the bottom, and max(1, width) avoids
            // dividing by zero.
            const std::size_t pixel = i / 4;
            s << "stored row " << pixel / std::max(1, width) << ", column " << pixel % std::max(1, width)
              << ", byte " << i % 4 << ": expected " << int(expected[i]) << ", got " << int(actual[i]);
            return s.str();
        }
    }
    return "equal";
}

} // namespace PngTest
