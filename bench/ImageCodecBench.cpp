// GIF decoding (own reader against giflib) and PNG encoding (own writer, zlib level 9, with its
// default filters and with its per-row choice, against libpng at level 9 with its default
// adaptive filters) on the same pixels in one run. At the
// end a table gives the time ratios (own / reference; below 1 is faster) and the PNG sizes.
#include "GifReference.h"
#include "PngReference.h"
#include "RatioReporter.h"
#include "c32bppDIB.h"
#include "cGIFparser.h"
#include "cPNGwriter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <functional>
#include <png.h>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using Rows = std::vector<Bytes>;

constexpr int kW = 1600, kH = 1200;

// ---- GIF ---------------------------------------------------------------------------------------

struct Gif {
    std::string name;
    Bytes file;
};

std::vector<Gif> MakeGifs()
{
    std::vector<Gif> gifs;
    GifReference::Picture p;
    p.screenWidth = p.width = kW;
    p.screenHeight = p.height = kH;
    for (int i = 0; i < 256; ++i)
        p.globalPalette.insert(p.globalPalette.end(), {std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7)});
    // A quantised photograph: smooth light with dithering noise, every index in use.
    std::mt19937 random(1);
    p.indices.resize(std::size_t(kW) * kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const double v = 128 + 90 * std::sin(x / 97.0 + y / 151.0) * std::cos(y / 63.0 - x / 211.0);
            p.indices[std::size_t(y) * kW + x] = static_cast<std::uint8_t>(std::clamp(v + int(random() % 7) - 3, 0.0, 255.0));
        }
    gifs.push_back({"photo 1600x1200", GifReference::Encode(p)});
    // A screen picture: flat areas and text-like strokes in a few colours.
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            p.indices[std::size_t(y) * kW + x] =
                static_cast<std::uint8_t>((y / 40 + x / 200) % 6 + (((x * 7 + y * 3) % 23 == 0 && y % 40 > 30) ? 10 : 0));
    gifs.push_back({"screen 1600x1200", GifReference::Encode(p)});
    p.interlace = true;
    gifs.push_back({"screen interlaced", GifReference::Encode(p)});
    return gifs;
}

std::size_t DecodeOwnGif(const Bytes& file)
{
    c32bppDIB dib;
    return cGIFparser().LoadStream(file, dib) == ImageStatus::Ok ? std::size_t(dib.Width()) * dib.Height() : 0;
}

// giflib's whole-file read, then the same colour lookup into a new bitmap as the own reader
// does, so that both end with the same picture in the same kind of memory.
std::size_t DecodeGiflib(const Bytes& file)
{
    const GifReference::Frame f = GifReference::DecodeFirst(file);
    c32bppDIB dib;
    if (!f.ok || !dib.InitializeDIB(f.width, f.height))
        return 0;
    std::uint32_t colours[256] = {};
    for (std::size_t i = 0; i < f.palette.size() / 3; ++i)
        colours[i] = 0xFF000000u | (f.palette[3 * i] << 16) | (f.palette[3 * i + 1] << 8) | f.palette[3 * i + 2];
    for (std::int32_t y = 0; y < f.height; ++y) {
        const std::uint8_t* in = f.indices.data() + std::size_t(y) * f.width;
        std::uint32_t* out = reinterpret_cast<std::uint32_t*>(dib.BitsPointer() + std::size_t(f.height - 1 - y) * dib.scanWidth());
        for (std::int32_t x = 0; x < f.width; ++x)
            out[x] = colours[in[x]];
    }
    benchmark::DoNotOptimize(dib.BitsPointer());
    return std::size_t(f.width) * f.height;
}

// ---- PNG ---------------------------------------------------------------------------------------

struct Source {
    std::string name;
    c32bppDIB dib;
    int colorType = 2;      // what libpng is given (the type the own writer chooses)
    Rows rows;              // straight samples for libpng
    Bytes palette;
};

// Fills a bitmap and libpng's rows from straight pixels (0xAARRGGBB).
void Build(Source& s, int w, int h, const std::function<std::uint32_t(int, int)>& pixel, bool alpha)
{
    s.dib.InitializeDIB(w, h);
    std::map<std::uint32_t, std::uint8_t> index;
    for (int y = 0; y < h; ++y) {
        Bytes row;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = pixel(x, y);
            const unsigned a = alpha ? p >> 24 : 255;
            std::uint8_t* q = s.dib.BitsPointer() + std::size_t(h - 1 - y) * s.dib.scanWidth() + x * 4;
            q[0] = static_cast<std::uint8_t>((p & 0xFF) * a / 255);
            q[1] = static_cast<std::uint8_t>(((p >> 8) & 0xFF) * a / 255);
            q[2] = static_cast<std::uint8_t>(((p >> 16) & 0xFF) * a / 255);
            q[3] = static_cast<std::uint8_t>(a);
            if (s.colorType == PNG_COLOR_TYPE_PALETTE) {
                const auto [it, added] = index.emplace(p, static_cast<std::uint8_t>(index.size()));
                if (added)
                    s.palette.insert(s.palette.end(), {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)});
                row.push_back(it->second);
            } else {
                row.insert(row.end(), {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)});
                if (s.colorType == PNG_COLOR_TYPE_RGBA)
                    row.push_back(static_cast<std::uint8_t>(a));
            }
        }
        s.rows.push_back(std::move(row));
    }
    s.dib.setAlpha(alpha);
}

std::uint32_t Photo(int x, int y)
{
    static std::mt19937 random(2);
    auto channel = [&](int c) {
        const double v = 128 + 70 * std::sin(x / (80.0 + 9 * c) + y / 130.0) + 40 * std::cos(y / (50.0 + c) - x / 170.0);
        return static_cast<std::uint32_t>(std::clamp(v + int(random() % 9) - 4, 0.0, 255.0));
    };
    return (channel(0) << 16) | (channel(1) << 8) | channel(2);
}

std::vector<Source> MakeSources()
{
    std::vector<Source> sources(5);
    sources[0].name = "photo RGB 1600x1200";
    Build(sources[0], kW, kH, [](int x, int y) { return 0xFF000000u | Photo(x, y); }, false);
    sources[1].name = "photo RGBA 1600x1200";
    sources[1].colorType = PNG_COLOR_TYPE_RGBA;
    Build(sources[1], kW, kH, [](int x, int y) { return (std::uint32_t((x + y) * 255 / (kW + kH)) << 24) | Photo(x, y); }, true);
    sources[2].name = "palette 1600x1200";
    sources[2].colorType = PNG_COLOR_TYPE_PALETTE;
    Build(sources[2], kW, kH, [](int x, int y) { return 0xFF000000u | (((y / 40 + x / 200) % 6) * 0x2A3F55u) | (((x * 7 + y * 3) % 23 == 0) ? 0x00FF00u : 0u); }, false);
    sources[3].name = "thumbnail RGBA 64x64";
    sources[3].colorType = PNG_COLOR_TYPE_RGBA;
    Build(sources[3], 64, 64, [](int x, int y) {
        const int dx = x - 32, dy = y - 32;
        const std::uint32_t a = dx * dx + dy * dy < 900 ? 255 : dx * dx + dy * dy < 1024 ? 128 : 0;
        return (a << 24) | Photo(x * 20, y * 20);
    }, true);
    sources[4].name = "thumbnail RGB 64x64";
    Build(sources[4], 64, 64, [](int x, int y) { return 0xFF000000u | Photo(x * 20, y * 20); }, false);
    return sources;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const std::vector<Gif> gifs = MakeGifs();
    std::vector<Source> sources = MakeSources();
    std::map<std::string, std::size_t> sizes;

    for (const Gif& g : gifs) {
        const auto decode = [&g](benchmark::State& state, std::size_t (*decoder)(const Bytes&)) {
            std::size_t pixels = 0;
            for (auto _ : state)
                pixels += decoder(g.file);
            if (pixels == 0)
                state.SkipWithError("decode failed");
            state.SetItemsProcessed(static_cast<std::int64_t>(pixels));
        };
        benchmark::RegisterBenchmark(("gif/" + g.name + "/own").c_str(), decode, DecodeOwnGif)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("gif/" + g.name + "/giflib").c_str(), decode, DecodeGiflib)
            ->Unit(benchmark::kMillisecond)->UseRealTime();
    }
    for (Source& s : sources) {
        benchmark::RegisterBenchmark(("png encode/" + s.name + "/own").c_str(), [&s, &sizes](benchmark::State& state) {
            cPNGwriter writer;
            Bytes out;
            for (auto _ : state)
                if (!writer.SavePng(s.dib, "", out))
                    state.SkipWithError("save failed");
            sizes["own " + s.name] = out.size();
            state.counters["bytes"] = static_cast<double>(out.size());
        })->Unit(benchmark::kMillisecond)->UseRealTime();
        // The writer's own per-row filter choice (property 8192 = 6) for comparison.
        benchmark::RegisterBenchmark(("png encode/" + s.name + "/own per row").c_str(), [&s, &sizes](benchmark::State& state) {
            cPNGwriter writer;
            writer.SetProperty(cPNGwriter::pngFilter, std::int64_t{6});
            Bytes out;
            for (auto _ : state)
                if (!writer.SavePng(s.dib, "", out))
                    state.SkipWithError("save failed");
            sizes["own per row " + s.name] = out.size();
            state.counters["bytes"] = static_cast<double>(out.size());
        })->Unit(benchmark::kMillisecond)->UseRealTime();
        benchmark::RegisterBenchmark(("png encode/" + s.name + "/libpng").c_str(), [&s, &sizes](benchmark::State& state) {
            Bytes out;
            for (auto _ : state)
                out = PngReference::Encode(s.dib.Width(), s.dib.Height(), 8, s.colorType, false, s.rows, s.palette, {}, 9);
            sizes["libpng " + s.name] = out.size();
            state.counters["bytes"] = static_cast<double>(out.size());
        })->Unit(benchmark::kMillisecond)->UseRealTime();
    }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-34s %12s\n", "GIF decode", "own/giflib");
    for (const Gif& g : gifs) {
        const double own = reporter.time("gif/" + g.name + "/own/real_time"), ref = reporter.time("gif/" + g.name + "/giflib/real_time");
        if (own > 0 && ref > 0)
            std::printf("%-34s %12.2f\n", g.name.c_str(), own / ref);
    }
    std::printf("\n%-34s %12s %12s %12s %14s %14s\n", "PNG encode, level 9", "own/libpng", "own bytes", "libpng bytes",
                "per row/libpng", "per row bytes");
    for (const Source& s : sources) {
        const double own = reporter.time("png encode/" + s.name + "/own/real_time");
        const double ref = reporter.time("png encode/" + s.name + "/libpng/real_time");
        const double perRow = reporter.time("png encode/" + s.name + "/own per row/real_time");
        if (own > 0 && ref > 0)
            std::printf("%-34s %12.2f %12zu %12zu %14.2f %14zu\n", s.name.c_str(), own / ref, sizes["own " + s.name],
                        sizes["libpng " + s.name], perRow / ref, sizes["own per row " + s.name]);
    }
    benchmark::Shutdown();
    return 0;
}
