// PNG decoding to premultiplied pixels (own reader against libpng and against libspng) and
// inflating (own decoder against zlib), on the same pictures in one process. Own and
// reference code take turns round by round; each ratio (own / reference; below 1 is faster)
// is reported as the median with its spread over the rounds.
//
// Allocation rule: every decode, on every side, makes a new bitmap (c32bppDIB::InitializeDIB:
// mapped memory made present at once, in huge pages from 4 MB where the system gives them)
// and writes the finished pixels straight into it, rows bottom-up, premultiplied; the
// references convert each row in place (an interlaced picture: the whole picture in place,
// after its last pass). Inflating writes into one output buffer that both sides share, and
// both check the stream's Adler-32.
//
// From a file: the large pictures are written to files first (so both sides read them from
// the page cache); LoadPicture_File takes turns with libpng reading the file through stdio,
// and with LoadPicture_Stream decoding the same bytes from memory. Same allocation rule.
// The second argument "file" runs only these.
#include "Inflate.h"
#include "Interleaved.h"
#include "PngReference.h"
#include "c32bppDIB.h"
#include "cPNGparser.h"

#include <spng.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>
#include <unistd.h>
#include <zlib.h>

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Picture {
    std::string name;
    std::vector<Bytes> files;  // one picture, or the whole conformance suite
    std::int64_t pixels = 0;
};

// ---- Making pictures -------------------------------------------------------------------------

constexpr std::uint32_t kW = 4000, kH = 3000;
constexpr int kRGB = 2, kPalette = 3, kRGBA = 6;  // PNG colour types

// A photograph-like picture: smooth light and colour with fine grain, 0..255 per channel.
double PhotoValue(std::uint32_t x, std::uint32_t y, int c)
{
    const double fx = x / double(kW), fy = y / double(kH);
    return 128 + 60 * std::sin(6.0 * fx + 2.0 * c + 3.0 * fy) + 40 * std::cos(9.0 * fy - 4.0 * fx * fx + c)
        + 15 * std::sin(40.0 * fx * fy + c);
}

std::vector<Bytes> PhotoRows(int bytesPerSample)
{
    std::mt19937 random(1);
    std::vector<Bytes> rows(kH, Bytes(std::size_t{kW} * 3 * bytesPerSample));
    for (std::uint32_t y = 0; y < kH; ++y) {
        std::uint8_t* p = rows[y].data();
        for (std::uint32_t x = 0; x < kW; ++x) {
            for (int c = 0; c < 3; ++c) {
                const double v = std::clamp(PhotoValue(x, y, c) + int(random() % 9) - 4, 0.0, 255.0);
                if (bytesPerSample == 1) {
                    *p++ = static_cast<std::uint8_t>(v);
                } else {
                    const unsigned v16 = static_cast<unsigned>(v * 257) ^ (random() & 0x3F);
                    *p++ = static_cast<std::uint8_t>(std::min(v16, 65535u) >> 8);
                    *p++ = static_cast<std::uint8_t>(v16);
                }
            }
        }
    }
    return rows;
}

// A screenshot-like picture with alpha: flat panels, window frames, lines of glyph-like
// marks, and a soft translucent shadow.
std::vector<Bytes> ScreenshotRows()
{
    std::mt19937 random(2);
    std::vector<Bytes> rows(kH, Bytes(std::size_t{kW} * 4));
    const std::uint8_t panels[4][3] = {{240, 240, 240}, {255, 255, 255}, {45, 62, 80}, {220, 232, 245}};
    for (std::uint32_t y = 0; y < kH; ++y) {
        std::uint8_t* p = rows[y].data();
        const bool textLine = (y % 24) >= 6 && (y % 24) < 18;
        for (std::uint32_t x = 0; x < kW; ++x, p += 4) {
            const int panel = (x / 800 + y / 600) % 4;
            std::uint8_t r = panels[panel][0], g = panels[panel][1], b = panels[panel][2], a = 255;
            if (x % 800 < 2 || y % 600 < 2)
                r = g = b = 120;
            else if (textLine && (x % 800) > 40 && (x % 800) < 700 && ((x * 7 + y * 3 + x / 9) % 11) < 4
                     && (random() % 4) != 0)
                r = g = b = 20;
            if (x > 3600 && y > 2600) {
                a = static_cast<std::uint8_t>(std::max(0, 255 - int(x - 3600) / 2));
                r = g = b = 0;
            }
            p[0] = r;
            p[1] = g;
            p[2] = b;
            p[3] = a;
        }
    }
    return rows;
}

// The photograph reduced to a 6 x 7 x 6 colour cube (252 entries), four of them translucent.
Bytes PalettePicture()
{
    Bytes palette;
    for (int r = 0; r < 6; ++r)
        for (int g = 0; g < 7; ++g)
            for (int b = 0; b < 6; ++b)
                palette.insert(palette.end(), {std::uint8_t(r * 51), std::uint8_t(g * 42), std::uint8_t(b * 51)});
    const std::vector<Bytes> photo = PhotoRows(1);
    std::vector<Bytes> rows(kH, Bytes(kW));
    for (std::uint32_t y = 0; y < kH; ++y)
        for (std::uint32_t x = 0; x < kW; ++x) {
            const std::uint8_t* s = photo[y].data() + x * 3;
            rows[y][x] = static_cast<std::uint8_t>((s[0] * 6 / 256) * 42 + (s[1] * 7 / 256) * 6 + s[2] * 6 / 256);
        }
    return PngReference::Encode(kW, kH, 8, kPalette, false, rows, palette, Bytes{0, 64, 128, 192});
}

Bytes ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

std::int64_t PixelsOf(const Bytes& png)
{
    auto be = [&](int at) {
        return (std::int64_t{png[at]} << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
    };
    return be(16) * be(20);
}

std::vector<Picture> MakePictures()
{
    std::vector<Picture> pictures;
    auto add = [&](std::string name, Bytes png) {
        Picture p{std::move(name), {}, PixelsOf(png)};
        p.files.push_back(std::move(png));
        pictures.push_back(std::move(p));
    };
    std::fprintf(stderr, "Making the pictures (4000 x 3000) ...\n");
    const std::vector<Bytes> photo = PhotoRows(1);
    add("photo", PngReference::Encode(kW, kH, 8, kRGB, false, photo));
    add("screenshot", PngReference::Encode(kW, kH, 8, kRGBA, false, ScreenshotRows()));
    add("palette", PalettePicture());
    add("16-bit", PngReference::Encode(kW, kH, 16, kRGB, false, PhotoRows(2)));
    add("interlaced", PngReference::Encode(kW, kH, 8, kRGB, true, photo));

    Picture suite{"suite", {}, 0};
    std::vector<std::filesystem::path> paths;
    for (const auto& e : std::filesystem::directory_iterator(ORDOLIN_PNGSUITE_DIR))
        if (e.path().extension() == ".png" && e.path().filename().string()[0] != 'x')
            paths.push_back(e.path());
    std::sort(paths.begin(), paths.end());
    for (const auto& path : paths) {
        suite.files.push_back(ReadFile(path));
        suite.pixels += PixelsOf(suite.files.back());
    }
    pictures.push_back(std::move(suite));
    for (const Picture& p : pictures)
        if (p.name != "suite")
            std::fprintf(stderr, "  %-11s %7.1f MB\n", p.name.c_str(), p.files[0].size() / 1e6);
    return pictures;
}

// ---- The decoders: bytes in memory to a new premultiplied bitmap --------------------------------

using Decoder = bool (*)(const Bytes&, c32bppDIB&);

std::uint8_t* Allocate(c32bppDIB& dib, std::int32_t w, std::int32_t h)
{
    return dib.InitializeDIB(w, h) ? dib.BitsPointer() : nullptr;
}

bool OwnReader(const Bytes& file, c32bppDIB& dib)
{
    cPNGparser parser;
    return parser.LoadStream(file, dib) == ImageStatus::Ok;
}

bool Libpng(const Bytes& file, c32bppDIB& dib)
{
    return PngReference::DecodeInto(file, [&dib](std::int32_t w, std::int32_t h) { return Allocate(dib, w, h); });
}

// Red, green, blue, alpha to the bitmap's blue, green, red, alpha, premultiplied, in place.
void ToBitmapOrder(std::uint8_t* row, std::size_t width)
{
    for (std::size_t x = 0; x < width; ++x, row += 4) {
        const unsigned r = row[0], g = row[1], b = row[2], a = row[3];
        if (a == 255) {
            row[0] = static_cast<std::uint8_t>(b);
            row[2] = static_cast<std::uint8_t>(r);
        } else {
            row[0] = static_cast<std::uint8_t>(b * a / 255);
            row[1] = static_cast<std::uint8_t>(g * a / 255);
            row[2] = static_cast<std::uint8_t>(r * a / 255);
        }
    }
}

// libspng's progressive decode to 8-bit RGBA with transparency applied, each row straight
// into its place in the bitmap (an interlaced picture's passes fill the rows in place).
bool Libspng(const Bytes& file, c32bppDIB& dib)
{
    spng_ctx* ctx = spng_ctx_new(0);
    bool ok = ctx && spng_set_png_buffer(ctx, file.data(), file.size()) == 0;
    spng_ihdr ihdr{};
    ok = ok && spng_get_ihdr(ctx, &ihdr) == 0 && Allocate(dib, std::int32_t(ihdr.width), std::int32_t(ihdr.height));
    ok = ok && spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE) == 0;
    const std::size_t w = ihdr.width, h = ihdr.height, stride = w * 4;
    std::uint8_t* const bottom = ok ? dib.BitsPointer() : nullptr;
    while (ok) {
        spng_row_info info{};
        if (spng_get_row_info(ctx, &info) != 0) {
            ok = false;
            break;
        }
        std::uint8_t* row = bottom + (h - 1 - info.row_num) * stride;
        const int rc = spng_decode_row(ctx, row, stride);
        if (rc != 0 && rc != SPNG_EOI) {
            ok = false;
            break;
        }
        if (!ihdr.interlace_method)
            ToBitmapOrder(row, w);
        if (rc == SPNG_EOI)
            break;
    }
    if (ok && ihdr.interlace_method)
        for (std::size_t y = 0; y < h; ++y)
            ToBitmapOrder(bottom + y * stride, w);
    spng_ctx_free(ctx);
    return ok;
}

volatile std::uint8_t g_sink;

// ---- From a file -------------------------------------------------------------------------------

bool OwnFromFile(const std::string& path, c32bppDIB& dib)
{
    return dib.LoadPicture_File(path);
}

bool LibpngFromFile(const std::string& path, c32bppDIB& dib)
{
    return PngReference::DecodeFileInto(path.c_str(), [&dib](std::int32_t w, std::int32_t h) { return Allocate(dib, w, h); });
}

bool OwnFromMemory(const Bytes& file, c32bppDIB& dib)
{
    return dib.LoadPicture_Stream(file);
}

// One timed decode of the input into a new bitmap, dropped after; false when it failed.
template <typename Input>
bool DecodeNew(bool (*decoder)(const Input&, c32bppDIB&), const Input& input)
{
    c32bppDIB dib;
    if (!decoder(input, dib) || !dib.BitsPointer())
        return false;
    g_sink = dib.BitsPointer()[0];
    return true;
}

// One timed decode: a new bitmap, filled, dropped. The pixels decoded; 0 when it failed.
std::size_t DecodeOnce(Decoder decoder, const Bytes& file)
{
    c32bppDIB dib;
    if (!decoder(file, dib) || !dib.BitsPointer())
        return 0;
    g_sink = dib.BitsPointer()[0];
    return static_cast<std::size_t>(dib.Width()) * dib.Height();
}

// Whether a reference gives the own reader's pixels (libspng reduces 16-bit samples its own way).
bool SamePixels(const Bytes& file, Decoder reference)
{
    c32bppDIB own, ref;
    return OwnReader(file, own) && reference(file, ref) && own.Width() == ref.Width() && own.Height() == ref.Height()
        && std::memcmp(own.BitsPointer(), ref.BitsPointer(), std::size_t(own.Width()) * own.Height() * 4) == 0;
}

// ---- Inflate inputs --------------------------------------------------------------------------

struct Stream {
    std::string name;
    Bytes compressed;
    std::size_t size;
};

// The joined IDAT data of a PNG file.
Bytes ImageData(const Bytes& png)
{
    Bytes out;
    std::size_t at = 8;
    while (at + 12 <= png.size()) {
        const std::size_t length = (std::size_t{png[at]} << 24) | (png[at + 1] << 16) | (png[at + 2] << 8) | png[at + 3];
        if (std::memcmp(png.data() + at + 4, "IDAT", 4) == 0)
            out.insert(out.end(), png.begin() + at + 8, png.begin() + at + 8 + length);
        at += length + 12;
    }
    return out;
}

std::size_t InflatedSize(const Bytes& compressed)
{
    std::size_t size = compressed.size() * 4;
    for (;;) {
        Bytes out(size);
        uLongf length = size;
        const int rc = uncompress(out.data(), &length, compressed.data(), compressed.size());
        if (rc == Z_OK)
            return length;
        if (rc != Z_BUF_ERROR)
            std::abort();
        size *= 2;
    }
}

Bytes Deflate(const Bytes& raw, int level, int strategy)
{
    z_stream z{};
    deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy);
    Bytes out(deflateBound(&z, raw.size()));
    z.next_in = const_cast<Bytef*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

std::vector<Stream> MakeStreams(const std::vector<Picture>& pictures)
{
    std::vector<Stream> streams;
    for (const Picture& p : pictures) {
        if (p.name == "suite" || p.name == "interlaced")
            continue;
        Bytes data = ImageData(p.files[0]);
        const std::size_t size = InflatedSize(data);
        streams.push_back({p.name + " image data", std::move(data), size});
    }
    // Text-like data, stored, with fixed codes and with dynamic codes.
    Bytes text;
    std::mt19937 random(3);
    static const char* words[] = {"sipariş ", "müşteri ", "kurye ", "adres ", "telefon ", "\n", "tutar: ", "12,50 "};
    while (text.size() < (32u << 20)) {
        const std::string w = words[random() % 8];
        text.insert(text.end(), w.begin(), w.end());
    }
    streams.push_back({"stored blocks", Deflate(text, 0, Z_DEFAULT_STRATEGY), text.size()});
    streams.push_back({"fixed blocks", Deflate(text, 6, Z_FIXED), text.size()});
    streams.push_back({"dynamic blocks", Deflate(text, 6, Z_DEFAULT_STRATEGY), text.size()});
    return streams;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    // One part only when named: "file", "decode" or "inflate".
    const std::string part = argc > 2 ? argv[2] : "";
    const auto runs = [&part](const char* name) { return part.empty() || part == name; };
    std::printf("Allocation: every decode on every side makes a new bitmap (mapped, present at once; huge pages from 4 MB)\n"
                "and writes the finished rows into it; inflating shares one output buffer, both sides check Adler-32.\n"
                "%d interleaved rounds per row (the conformance suite: %d).\n\n", rounds, rounds * 2);
    const std::vector<Picture> pictures = MakePictures();
    const std::vector<Stream> streams = MakeStreams(pictures);

    for (const Picture& p : pictures)
        if (p.name != "suite")
            std::printf("  %-11s same pixels as libpng: %s, as libspng: %s\n", p.name.c_str(),
                        SamePixels(p.files[0], Libpng) ? "yes" : "NO", SamePixels(p.files[0], Libspng) ? "yes" : "no");

    const auto decodeAll = [](const Picture& p, Decoder decoder) {
        return [&p, decoder] {
            std::size_t pixels = 0;
            for (const Bytes& f : p.files)
                pixels += DecodeOnce(decoder, f);
            if (pixels == 0)
                std::fprintf(stderr, "decode of %s failed\n", p.name.c_str());
        };
    };
    bench::RatioTable fromFile, fileOrMemory, libpng, spng, inflate;
    if (runs("file")) {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("ordolin-bench-image-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        std::printf("\nPNG decode from a file, LoadPicture_File / libpng reading the file; LoadPicture_File / LoadPicture_Stream\n");
        for (const Picture& p : pictures) {
            if (p.name == "suite")
                continue;
            const std::string path = (folder / (p.name + ".png")).string();
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(p.files[0].data()), static_cast<std::streamsize>(p.files[0].size()));
            const auto check = [&p](bool ok) {
                if (!ok)
                    std::fprintf(stderr, "decode of %s failed\n", p.name.c_str());
            };
            fromFile.add(bench::Compare(p.name, rounds, [&] { check(DecodeNew(OwnFromFile, path)); },
                                        [&] { check(DecodeNew(LibpngFromFile, path)); }));
            fileOrMemory.add(bench::Compare(p.name, rounds, [&] { check(DecodeNew(OwnFromFile, path)); },
                                            [&] { check(DecodeNew(OwnFromMemory, p.files[0])); }));
        }
        std::filesystem::remove_all(folder);
    }
    if (runs("decode")) {
        std::printf("\nPNG decode, own reader / libpng\n");
        for (const Picture& p : pictures)
            libpng.add(bench::Compare(p.name, p.name == "suite" ? rounds * 2 : rounds, decodeAll(p, OwnReader),
                                      decodeAll(p, Libpng)));
        std::printf("\nPNG decode, own reader / libspng\n");
        for (const Picture& p : pictures)
            spng.add(bench::Compare(p.name, p.name == "suite" ? rounds * 2 : rounds, decodeAll(p, OwnReader),
                                    decodeAll(p, Libspng)));
    }
    if (runs("inflate")) {
        std::printf("\nInflate, own decoder / zlib\n");
        for (const Stream& s : streams) {
            Bytes out(s.size);
            inflate.add(bench::Compare(s.name, rounds, [&] {
                if (!Inflate(out, s.compressed))
                    std::fprintf(stderr, "own inflate of %s failed\n", s.name.c_str());
            }, [&] {
                uLongf length = s.size;
                if (uncompress(out.data(), &length, s.compressed.data(), s.compressed.size()) != Z_OK)
                    std::fprintf(stderr, "uncompress of %s failed\n", s.name.c_str());
            }));
        }
    }

    const auto print = [](const bench::RatioTable& table, const char* title, const char* own, const char* reference) {
        if (!table.rows().empty())
            table.print(title, own, reference);
    };
    print(fromFile, "PNG decode from a file (goal: at most 0.80)", "LoadPicture_File", "libpng from the file");
    print(fileOrMemory, "The same bytes from a file and from memory (goal: at most 1.10)", "LoadPicture_File",
          "LoadPicture_Stream");
    print(libpng, "PNG decode to premultiplied pixels (goal: at most 0.80)", "own", "libpng");
    print(spng, "PNG decode to premultiplied pixels (goal: at most 1.00)", "own", "libspng");
    print(inflate, "Inflate, both checking Adler-32 (goal: at most 0.80)", "own", "zlib uncompress");
    return 0;
}
