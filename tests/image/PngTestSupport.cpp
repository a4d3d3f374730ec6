#include "PngTestSupport.h"

#include "c32bppDIB.h"

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <png.h>
#include <sstream>
#include <stdexcept>
#include <zlib.h>

namespace PngTest {

Bytes ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> SuiteFiles(bool corrupt)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(ORDOLIN_PNGSUITE_DIR)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".png" && (name[0] == 'x') == corrupt)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string SuitePath(const std::string& name)
{
    return std::string(ORDOLIN_PNGSUITE_DIR) + "/" + name;
}

std::uint32_t Crc(std::span<const std::uint8_t> bytes)
{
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

Bytes MakePng(const std::vector<Chunk>& chunks)
{
    Bytes out = {137, 80, 78, 71, 13, 10, 26, 10};
    for (const Chunk& c : chunks) {
        PutBigEndian(out, static_cast<std::uint32_t>(c.data.size()));
        Bytes typeAndData(c.type.begin(), c.type.end());
        typeAndData.insert(typeAndData.end(), c.data.begin(), c.data.end());
        out.insert(out.end(), typeAndData.begin(), typeAndData.end());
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
    d.insert(d.end(), {depth, colorType, 0, 0, interlace});
    return d;
}

Bytes SimplePng(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colorType,
                const Bytes& raw, const std::vector<Chunk>& extra, std::uint8_t interlace)
{
    std::vector<Chunk> chunks = {{"IHDR", IhdrData(width, height, depth, colorType, interlace), {}}};
    chunks.insert(chunks.end(), extra.begin(), extra.end());
    chunks.push_back({"IDAT", ZlibCompress(raw), {}});
    chunks.push_back({"IEND", {}, {}});
    return MakePng(chunks);
}

Bytes ZlibCompress(std::span<const std::uint8_t> raw, int level)
{
    uLongf length = compressBound(raw.size());
    Bytes out(length);
    if (compress2(out.data(), &length, raw.data(), raw.size(), level) != Z_OK)
        throw std::runtime_error("compress2 failed");
    out.resize(length);
    return out;
}

namespace {

struct MemoryReader {
    std::span<const std::uint8_t> data;
    std::size_t position = 0;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    if (length > reader->data.size() - reader->position)
        png_error(png, "read past end");
    std::memcpy(out, reader->data.data() + reader->position, length);
    reader->position += length;
}

void IgnoreWarning(png_structp, png_const_charp) {}

void WriteToVector(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void NoFlush(png_structp) {}

} // namespace

Pixels DecodeWithLibpng(std::span<const std::uint8_t> bytes)
{
    Pixels result;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, IgnoreWarning);
    png_infop info = png_create_info_struct(png);
    MemoryReader reader{bytes};
    std::vector<png_bytep> rowPointers;
    Bytes straight;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return Pixels{};
    }
    png_set_read_fn(png, &reader, ReadFromMemory);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (png_get_rowbytes(png, info) != width * 4)
        png_error(png, "unexpected row layout");
    straight.resize(std::size_t{width} * height * 4);
    for (png_uint_32 y = 0; y < height; ++y)
        rowPointers.push_back(straight.data() + std::size_t{y} * width * 4);
    png_read_image(png, rowPointers.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);

    result.ok = true;
    result.width = static_cast<std::int32_t>(width);
    result.height = static_cast<std::int32_t>(height);
    result.bgra.resize(straight.size());
    for (png_uint_32 y = 0; y < height; ++y) {
        const std::uint8_t* in = straight.data() + std::size_t{y} * width * 4;
        std::uint8_t* out = result.bgra.data() + std::size_t{height - 1 - y} * width * 4;
        for (png_uint_32 x = 0; x < width * 4; x += 4) {
            const unsigned a = in[x + 3];
            for (int k = 0; k < 3; ++k)
                out[x + k] = static_cast<std::uint8_t>(in[x + k] * a / 255);
            out[x + 3] = static_cast<std::uint8_t>(a);
        }
    }
    return result;
}

Pixels PixelsOf(const c32bppDIB& dib)
{
    Pixels p;
    p.ok = dib.Handle() != 0;
    p.width = dib.Width();
    p.height = dib.Height();
    if (p.ok)
        p.bgra.assign(dib.BitsPointer(), dib.BitsPointer() + std::size_t(dib.scanWidth()) * dib.Height());
    return p;
}

Bytes EncodeWithLibpng(std::uint32_t width, std::uint32_t height, int depth, int colorType, bool interlace,
                       const std::vector<Bytes>& rows, const Bytes& palette, const Bytes& trns)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, IgnoreWarning);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng could not write the picture");
    }
    png_set_write_fn(png, &out, WriteToVector, NoFlush);
    png_set_IHDR(png, info, width, height, depth, colorType,
                 interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours;
    for (std::size_t i = 0; i + 2 < palette.size(); i += 3)
        colours.push_back({palette[i], palette[i + 1], palette[i + 2]});
    if (!colours.empty())
        png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    if (!trns.empty()) {
        if (colorType == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(png, info, trns.data(), static_cast<int>(trns.size()), nullptr);
        } else {
            png_color_16 c{};
            c.gray = static_cast<png_uint_16>((trns[0] << 8) | trns[1]);
            if (trns.size() >= 6) {
                c.red = c.gray;
                c.green = static_cast<png_uint_16>((trns[2] << 8) | trns[3]);
                c.blue = static_cast<png_uint_16>((trns[4] << 8) | trns[5]);
            }
            png_set_tRNS(png, info, nullptr, 0, &c);
        }
    }
    png_write_info(png, info);
    std::vector<png_bytep> rowPointers;
    for (const Bytes& r : rows)
        rowPointers.push_back(const_cast<png_bytep>(r.data()));
    png_write_image(png, rowPointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

std::string FirstDifference(const Bytes& expected, const Bytes& actual, std::int32_t width)
{
    if (expected.size() != actual.size())
        return "sizes " + std::to_string(expected.size()) + " and " + std::to_string(actual.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (expected[i] != actual[i]) {
            std::ostringstream s;
            const std::size_t pixel = i / 4;
            s << "stored row " << pixel / std::max(1, width) << ", column " << pixel % std::max(1, width)
              << ", byte " << i % 4 << ": expected " << int(expected[i]) << ", got " << int(actual[i]);
            return s.str();
        }
    }
    return "equal";
}

} // namespace PngTest
