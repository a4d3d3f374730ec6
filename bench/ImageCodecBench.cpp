// GIF decoding (own reader against giflib) and PNG encoding (own writer with its default
// filters, zlib level 9, against libpng at level 9 with its default filters) on the same
// pixels in one process. Own and reference code take turns round by round; each time ratio
// (own / reference; below 1 is faster) is reported as the median with its spread over the
// rounds, with the PNG sizes.
//
// Allocation rule: both GIF decoders end in a new bitmap (c32bppDIB::InitializeDIB: mapped
// memory made present at once, huge pages from 4 MB); both PNG encoders write into a new byte array.
#include "GifReference.h"
#include "Interleaved.h"
#include "PngReference.h"
#include "c32bppDIB.h"
#include "cGIFparser.h"
#include "cPNGwriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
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
            } else if (s.colorType == PNG_COLOR_TYPE_RGBA) {
                // The straight colour the bitmap still holds, as the own writer recovers it, so
                // that both encoders get the same pixels.
                for (int c = 2; c >= 0; --c)
                    row.push_back(a == 0 ? 0 : static_cast<std::uint8_t>((q[c] * 255u + a - 1) / a));
                row.push_back(static_cast<std::uint8_t>(a));
            } else {
                row.insert(row.end(), {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)});
            }
        }
        s.rows.push_back(std::move(row));
    }
    s.dib.setAlpha(alpha);
}

// Renumbers a palette source's rows and palette by the signed 32-bit value of each pixel's
// B, G, R, A bytes, ascending: the order the own writer gives an opaque picture.
void InSortedOrder(Source& s)
{
    std::vector<std::int32_t> values;
    const int w = s.dib.Width(), h = s.dib.Height();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::int32_t v;
            std::memcpy(&v, s.dib.BitsPointer() + std::size_t(h - 1 - y) * s.dib.scanWidth() + x * 4, 4);
            values.push_back(v);
        }
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    s.palette.clear();
    for (const std::int32_t v : values) {
        const auto u = static_cast<std::uint32_t>(v);
        s.palette.insert(s.palette.end(), {std::uint8_t(u >> 16), std::uint8_t(u >> 8), std::uint8_t(u)});
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::int32_t v;
            std::memcpy(&v, s.dib.BitsPointer() + std::size_t(h - 1 - y) * s.dib.scanWidth() + x * 4, 4);
            s.rows[y][x] = static_cast<std::uint8_t>(std::lower_bound(values.begin(), values.end(), v) - values.begin());
        }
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
    const auto palettePixel = [](int x, int y) {
        return 0xFF000000u | (((y / 40 + x / 200) % 6) * 0x2A3F55u) | (((x * 7 + y * 3) % 23 == 0) ? 0x00FF00u : 0u);
    };
    std::vector<Source> sources(6);
    sources[0].name = "photo RGB 1600x1200";
    Build(sources[0], kW, kH, [](int x, int y) { return 0xFF000000u | Photo(x, y); }, false);
    sources[1].name = "photo RGBA 1600x1200";
    sources[1].colorType = PNG_COLOR_TYPE_RGBA;
    Build(sources[1], kW, kH, [](int x, int y) { return (std::uint32_t((x + y) * 255 / (kW + kH)) << 24) | Photo(x, y); }, true);
    sources[2].name = "palette 1600x1200";
    sources[2].colorType = PNG_COLOR_TYPE_PALETTE;
    Build(sources[2], kW, kH, palettePixel, false);
    // The same picture with libpng given the palette order the own writer must use (sorted by
    // pixel value), so that both compress the same index stream: the order is the caller's
    // choice and changes zlib's work by about a percent either way.
    sources[3].name = "palette, same index stream";
    sources[3].colorType = PNG_COLOR_TYPE_PALETTE;
    Build(sources[3], kW, kH, palettePixel, false);
    InSortedOrder(sources[3]);
    sources[4].name = "thumbnail RGBA 64x64";
    sources[4].colorType = PNG_COLOR_TYPE_RGBA;
    Build(sources[4], 64, 64, [](int x, int y) {
        const int dx = x - 32, dy = y - 32;
        const std::uint32_t a = dx * dx + dy * dy < 900 ? 255 : dx * dx + dy * dy < 1024 ? 128 : 0;
        return (a << 24) | Photo(x * 20, y * 20);
    }, true);
    sources[5].name = "thumbnail RGB 64x64";
    Build(sources[5], 64, 64, [](int x, int y) { return 0xFF000000u | Photo(x * 20, y * 20); }, false);
    return sources;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    std::printf("Allocation: both GIF decoders end in a new bitmap (mapped, present at once; huge pages from 4 MB); both PNG\n"
                "encoders write a new byte array. %d interleaved rounds per row.\n\n", rounds);
    const std::vector<Gif> gifs = MakeGifs();
    std::vector<Source> sources = MakeSources();

    bench::RatioTable gif, png;
    std::printf("GIF decode, own reader / giflib\n");
    for (const Gif& g : gifs)
        gif.add(bench::Compare(g.name, rounds, [&g] {
            if (DecodeOwnGif(g.file) == 0)
                std::fprintf(stderr, "own decode of %s failed\n", g.name.c_str());
        }, [&g] {
            if (DecodeGiflib(g.file) == 0)
                std::fprintf(stderr, "giflib decode of %s failed\n", g.name.c_str());
        }));

    struct Sizes {
        std::size_t own = 0, libpng = 0, paeth = 0;
    };
    std::vector<Sizes> sizes(sources.size());
    std::printf("\nPNG encode at level 9, own writer / libpng\n");
    for (std::size_t i = 0; i < sources.size(); ++i) {
        Source& s = sources[i];
        // The thumbnails take too little time for one call to be measured alone.
        const int repeat = s.dib.Width() < 256 ? 200 : 1;
        png.add(bench::Compare(s.name, rounds, [&] {
            for (int k = 0; k < repeat; ++k) {
                cPNGwriter writer;
                Bytes out;
                if (!writer.SavePng(s.dib, "", out))
                    std::fprintf(stderr, "own save of %s failed\n", s.name.c_str());
                sizes[i].own = out.size();
            }
        }, [&] {
            for (int k = 0; k < repeat; ++k)
                sizes[i].libpng = PngReference::Encode(s.dib.Width(), s.dib.Height(), 8, s.colorType, false, s.rows,
                                                       s.palette, {}, 9).size();
        }));
        // For comparison: the writer with Paeth on every row (property value 5).
        cPNGwriter paeth;
        paeth.SetProperty(cPNGwriter::pngFilter, std::int64_t{5});
        Bytes out;
        paeth.SavePng(s.dib, "", out);
        sizes[i].paeth = out.size();
    }

    gif.print("GIF decode", "own", "giflib");
    png.print("PNG encode at level 9 (goal: at most 1.00)", "own", "libpng");
    std::printf("\nPNG sizes at level 9 (goal: own / libpng at most 1.00)\n");
    std::printf("  %-34s %12s %12s %10s %14s\n", "", "own bytes", "libpng bytes", "own/libpng", "Paeth rows");
    for (std::size_t i = 0; i < sources.size(); ++i)
        std::printf("  %-34s %12zu %12zu %10.3f %14zu\n", sources[i].name.c_str(), sizes[i].own, sizes[i].libpng,
                    double(sizes[i].own) / double(sizes[i].libpng), sizes[i].paeth);
    return 0;
}
