// PNG decoding to premultiplied pixels (own reader against libpng) and inflating (own decoder
// against zlib's uncompress), on the same pictures in one run. The large pictures are made
// here and written with libpng's default filters and compression. At the end a table gives
// the time ratios per picture class (own / reference; below 1 is faster).
#include "Inflate.h"
#include "RatioReporter.h"
#include "PngReference.h"
#include "c32bppDIB.h"
#include "cPNGparser.h"

#include <benchmark/benchmark.h>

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

// ---- The two decoders: bytes in memory to a newly allocated premultiplied bitmap ----------------

std::size_t DecodeWithLibpng(const Bytes& file)
{
    const PngReference::Pixels pixels = PngReference::Decode(file);
    if (!pixels.bgra)
        return 0;
    benchmark::DoNotOptimize(pixels.bgra.get()[0]);
    return static_cast<std::size_t>(pixels.width) * pixels.height;
}

std::size_t DecodeWithOwnReader(const Bytes& file)
{
    c32bppDIB dib;
    cPNGparser parser;
    if (parser.LoadStream(file, dib) != ImageStatus::Ok)
        return 0;
    benchmark::DoNotOptimize(dib.BitsPointer()[0]);
    return static_cast<std::size_t>(dib.Width()) * dib.Height();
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
    benchmark::Initialize(&argc, argv);
    const std::vector<Picture> pictures = MakePictures();
    const std::vector<Stream> streams = MakeStreams(pictures);

    for (const Picture& p : pictures) {
        const auto decode = [&p](benchmark::State& state, std::size_t (*decoder)(const Bytes&)) {
            std::size_t pixels = 0;
            for (auto _ : state)
                for (const Bytes& f : p.files)
                    pixels += decoder(f);
            if (pixels == 0)
                state.SkipWithError("decode failed");
            state.SetItemsProcessed(static_cast<std::int64_t>(pixels));
        };
        benchmark::RegisterBenchmark(("decode/" + p.name + "/own").c_str(), decode, DecodeWithOwnReader)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("decode/" + p.name + "/libpng").c_str(), decode, DecodeWithLibpng)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    for (const Stream& s : streams) {
        benchmark::RegisterBenchmark(("inflate/" + s.name + "/own").c_str(), [&s](benchmark::State& state) {
            Bytes out(s.size);
            for (auto _ : state)
                if (!Inflate(out, s.compressed))
                    state.SkipWithError("inflate failed");
            state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size));
        })->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("inflate/" + s.name + "/zlib").c_str(), [&s](benchmark::State& state) {
            Bytes out(s.size);
            for (auto _ : state) {
                uLongf length = s.size;
                if (uncompress(out.data(), &length, s.compressed.data(), s.compressed.size()) != Z_OK)
                    state.SkipWithError("uncompress failed");
            }
            state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * s.size));
        })->Unit(benchmark::kMillisecond)->UseRealTime();
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    std::printf("\nPNG decode to premultiplied pixels, own reader / libpng (goal: at most 1.00)\n");
    for (const Picture& p : pictures) {
        const double own = reporter.time("decode/" + p.name + "/own/real_time");
        const double ref = reporter.time("decode/" + p.name + "/libpng/real_time");
        if (own > 0 && ref > 0)
            std::printf("  %-12s own %9.2f ms  libpng %9.2f ms  ratio %.2f\n", p.name.c_str(), own, ref, own / ref);
    }
    std::printf("\nInflate, own decoder / zlib uncompress (goal: at most 1.30)\n");
    for (const Stream& s : streams) {
        const double own = reporter.time("inflate/" + s.name + "/own/real_time");
        const double ref = reporter.time("inflate/" + s.name + "/zlib/real_time");
        if (own > 0 && ref > 0)
            std::printf("  %-24s own %8.2f ms  zlib %8.2f ms  ratio %.2f  (%.0f MB/s)\n", s.name.c_str(), own, ref,
                        own / ref, s.size / own / 1e3);
    }
    benchmark::Shutdown();
    return 0;
}
