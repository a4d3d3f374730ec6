/*
 * Drives libpng's low-level interface to decode PNG data into premultiplied, bottom-up pixel rows
 * and to encode straight rows into PNG bytes. The memory and file decoders differ only in the
 * source they install; both go through DecodeFrom, which learns the size, asks the caller for the
 * destination and reads directly into it. A libpng error jumps back to the setjmp point of the
 * running function: decoding then returns false, and encoding throws.
 */
#include "PngReference.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <png.h>
#include <stdexcept>

namespace PngReference {

namespace {

struct MemoryReader {
    std::span<const std::uint8_t> data;
    std::size_t position = 0;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
    // `position` moves only after this check, so it never passes the size and the subtraction
    // cannot wrap. png_error does not return, so the copy below never runs short.
    if (length > reader->data.size() - reader->position)
        png_error(png, "read past the end");
    std::memcpy(out, reader->data.data() + reader->position, length);
    reader->position += length;
}

void WriteToVector(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Each write goes straight into the vector, so nothing is left to flush. Given a null callback,
// libpng would use its own flush, which treats the io pointer as a FILE.
void NoFlush(png_structp) {}
void IgnoreWarning(png_structp, png_const_charp) {}

// Straight to premultiplied colour, in place (c x a \ 255; alpha 0 clears the pixel).
void PremultiplyRow(std::uint8_t* row, std::size_t width)
{
    for (std::size_t x = 0; x < width * 4; x += 4) {
        const unsigned a = row[x + 3];
        if (a == 255)
            continue;
        // Rounds down: colour 200 at alpha 128 gives 200 x 128 / 255 = 100.
        for (int k = 0; k < 3; ++k)
            row[x + k] = static_cast<std::uint8_t>(row[x + k] * a / 255);
    }
}

} // namespace

std::vector<std::uint8_t> Pixels::bytes() const
{
    // Without a picture this gives an empty vector, whatever width and height say.
    return bgra ? std::vector<std::uint8_t>(bgra.get(), bgra.get() + size()) : std::vector<std::uint8_t>{};
}

namespace {

// The decode of DecodeInto, reading through whatever `setSource` gives libpng.
bool DecodeFrom(const std::function<void(png_structp)>& setSource,
                const std::function<std::uint8_t*(std::int32_t width, std::int32_t height)>& allocate)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, IgnoreWarning);
    png_infop info = png_create_info_struct(png);
    std::vector<png_bytep> pointers;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    setSource(png);
    png_read_info(png, info);
    // The conversions are only requests: they have to stand between png_read_info and
    // png_read_update_info to take effect on the rows.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    // From here the info describes the converted rows, so a picture 3 pixels wide must report 12
    // bytes per row. The check below relies on that.
    png_read_update_info(png, info);
    const std::size_t w = png_get_image_width(png, info);
    const std::size_t h = png_get_image_height(png, info);
    if (png_get_rowbytes(png, info) != w * 4)
        png_error(png, "unexpected row layout");
    // Called at most once, after the header is read and before any pixel. A null answer becomes a
    // libpng error, so it shares the clean-up above.
    std::uint8_t* const bitmap = allocate(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h));
    if (!bitmap)
        png_error(png, "no memory");
    // Rows bottom-up, as the bitmap stores them.
    pointers.resize(h);
    // With width 2 and height 3, picture row 0 starts at byte 16 and row 2 at byte 0.
    for (std::size_t y = 0; y < h; ++y)
        pointers[y] = bitmap + (h - 1 - y) * w * 4;
    // With one pass a row is final once read. Interlaced passes keep adding pixels to the same
    // rows, so premultiplying between passes would scale the earlier pixels again.
    if (passes == 1) {
        for (std::size_t y = 0; y < h; ++y) {
            png_read_row(png, pointers[y], nullptr);
            PremultiplyRow(pointers[y], w);
        }
    } else {
        png_read_image(png, pointers.data());
        for (std::size_t y = 0; y < h; ++y)
            PremultiplyRow(pointers[y], w);
    }
    // Reads on to the end of the PNG, so an error after the last row still makes the decode fail,
    // with the pixels already written.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

bool DecodeInto(std::span<const std::uint8_t> bytes,
                const std::function<std::uint8_t*(std::int32_t width, std::int32_t height)>& allocate)
{
    MemoryReader reader{bytes};
    return DecodeFrom([&reader](png_structp png) { png_set_read_fn(png, &reader, ReadFromMemory); }, allocate);
}

bool DecodeFileInto(const char* path,
                    const std::function<std::uint8_t*(std::int32_t width, std::int32_t height)>& allocate)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    const bool ok = DecodeFrom([file](png_structp png) { png_init_io(png, file); }, allocate);
    std::fclose(file);
    return ok;
}

Pixels Decode(std::span<const std::uint8_t> bytes)
{
    Pixels result;
    // The buffer comes from malloc because FreeDeleter releases it with free. If decoding fails
    // later, `result` is dropped with its buffer and the caller gets an empty Pixels.
    const bool ok = DecodeInto(bytes, [&result](std::int32_t w, std::int32_t h) {
        result.width = w;
        result.height = h;
        result.bgra.reset(static_cast<std::uint8_t*>(std::malloc(std::size_t(w) * h * 4)));
        return result.bgra.get();
    });
    return ok ? std::move(result) : Pixels{};
}

std::vector<std::uint8_t> Encode(std::uint32_t width, std::uint32_t height, int depth, int colorType,
                                 bool interlace, const std::vector<std::vector<std::uint8_t>>& rows,
                                 const std::vector<std::uint8_t>& palette, const std::vector<std::uint8_t>& trns,
                                 int level)
{
    std::vector<std::uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, IgnoreWarning);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng could not write the picture");
    }
    png_set_write_fn(png, &out, WriteToVector, NoFlush);
    // A negative level leaves libpng's default compression in place.
    if (level >= 0)
        png_set_compression_level(png, level);
    png_set_IHDR(png, info, width, height, depth, colorType, interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> colours;
    // Only whole entries count: 7 bytes give two colours and the last byte is ignored.
    for (std::size_t i = 0; i + 2 < palette.size(); i += 3)
        colours.push_back({palette[i], palette[i + 1], palette[i + 2]});
    if (!colours.empty())
        png_set_PLTE(png, info, colours.data(), static_cast<int>(colours.size()));
    if (!trns.empty()) {
        if (colorType == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(png, info, trns.data(), static_cast<int>(trns.size()), nullptr);
        } else {
            png_color_16 c{};
            // High byte first: 0x12, 0x34 becomes 0x1234. With six or more bytes this first value
            // is the red sample as well.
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
    std::vector<png_bytep> pointers;
    // png_write_image takes one pointer per picture row, so `rows` needs at least `height`
    // entries, each a full row in the given format. It runs the interlace passes itself.
    for (const auto& r : rows)
        pointers.push_back(const_cast<png_bytep>(r.data()));
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

} // namespace PngReference
