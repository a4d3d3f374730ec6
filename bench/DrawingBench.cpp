// The drawing engine against QPainter on ARGB32_Premultiplied images, in one run: blending
// (full and half opacity), scaling up and down with the nearest and the two-by-two sampler,
// turning by 30 degrees with both, and the drop shadow. Rates are megapixels of output per
// second of wall time (items_per_second; the toolkit may spread its work over threads, the
// engine uses one). Pictures are made here, 1024 x 768.
//
//   build/release/bin/bench_drawing --benchmark_min_time=0.5
#include "RatioReporter.h"
#include "c32bppDIB.h"

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

namespace {

constexpr int kW = 1024, kH = 768;

// Smooth colours, premultiplied. `noise`: alpha per pixel at random (a fifth clear, a third
// opaque, the rest partial), the worst case for the engine's shortcuts; otherwise a picture as
// items have: opaque discs with soft edges on a clear ground, a partly clear band.
void FillPicture(c32bppDIB& dib, int w, int h, bool noise)
{
    dib.InitializeDIB(w, h);
    std::mt19937 random(7);
    std::uint8_t* p = dib.BitsPointer();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, p += 4) {
            unsigned a;
            if (noise) {
                const unsigned pick = random() % 100;
                a = pick < 20 ? 0 : pick < 55 ? 255 : 1 + random() % 254;
            } else {
                const double d1 = std::hypot(x - w * 0.35, y - h * 0.5) - h * 0.3;
                const double d2 = std::hypot(x - w * 0.7, y - h * 0.45) - h * 0.25;
                const double edge = std::clamp(0.5 - std::min(d1, d2) / 3.0, 0.0, 1.0);
                a = y > h * 0.85 ? 128 : static_cast<unsigned>(std::lround(edge * 255));
            }
            const unsigned c[3] = {(x * 255u / w) & 255, (y * 255u / h) & 255, ((x + y) / 3u) & 255};
            for (int k = 0; k < 3; ++k)
                p[k] = static_cast<std::uint8_t>(c[k] * a / 255);
            p[3] = static_cast<std::uint8_t>(a);
        }
    dib.setAlpha(true);
}

// The same pixels as a toolkit picture (its memory order is the same, rows top first).
QImage ToImage(const c32bppDIB& dib)
{
    return QImage(dib.BitsPointer(), dib.Width(), dib.Height(), dib.scanWidth(), QImage::Format_ARGB32_Premultiplied)
        .mirrored(false, true);
}

struct Pictures {
    c32bppDIB source[2];
    QImage image[2];
    Pictures()
    {
        for (int noise = 0; noise < 2; ++noise) {
            FillPicture(source[noise], kW, kH, noise != 0);
            image[noise] = ToImage(source[noise]);
        }
    }
};

Pictures& Shared()
{
    static Pictures pictures;
    return pictures;
}

void SetRate(benchmark::State& state, std::int64_t pixelsPerRun)
{
    state.SetItemsProcessed(state.iterations() * pixelsPerRun);
}

// ---- Blending --------------------------------------------------------------------------------

void Engine_Blend(benchmark::State& state)
{
    const int opacity = static_cast<int>(state.range(0));
    c32bppDIB& source = Shared().source[state.range(1)];
    c32bppDIB target;
    FillPicture(target, kW, kH, false);
    for (auto _ : state) {
        WorkImage none;
        benchmark::DoNotOptimize(source.BlendPixels(nullptr, none, 0, 0, 0, 0, kW, kH, opacity, &target, -1, 0));
    }
    SetRate(state, std::int64_t{kW} * kH);
}

void QPainter_Blend(benchmark::State& state)
{
    const double opacity = state.range(0) / 255.0;
    const QImage& image = Shared().image[state.range(1)];
    QImage target = Shared().image[0].copy();
    for (auto _ : state) {
        QPainter painter(&target);
        painter.setOpacity(opacity);
        painter.drawImage(0, 0, image);
    }
    SetRate(state, std::int64_t{kW} * kH);
}

// ---- Scaling ---------------------------------------------------------------------------------

void Engine_Scale(benchmark::State& state)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const auto sampler = state.range(2) ? c32bppDIB::Sampler::Linear : c32bppDIB::Sampler::Nearest;
    c32bppDIB& source = Shared().source[0];
    c32bppDIB target;
    target.InitializeDIB(w, h);
    for (auto _ : state) {
        WorkImage none, in;
        std::int32_t outW = w, outH = h;
        float light = 0;
        benchmark::DoNotOptimize(
            source.StretchPixels(none, in, &target, 0, 0, kW, kH, 0, 0, outW, outH, light, sampler));
    }
    SetRate(state, std::int64_t{w} * h);
}

void QPainter_Scale(benchmark::State& state)
{
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const QImage& image = Shared().image[0];
    QImage target(w, h, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&target);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, state.range(2) != 0);
        painter.drawImage(QRect(0, 0, w, h), image);
    }
    SetRate(state, std::int64_t{w} * h);
}

// ---- Turning ---------------------------------------------------------------------------------

// The side of the square that holds the turned picture, the engine's output.
int Square()
{
    return static_cast<int>(std::lround(std::sqrt(double(kW) * kW + double(kH) * kH)));
}

void Engine_Rotate(benchmark::State& state)
{
    c32bppDIB& source = Shared().source[0];
    source.setHighQualityInterpolation(state.range(0) != 0);
    const int d = Square();
    c32bppDIB target;
    target.InitializeDIB(d, d);
    for (auto _ : state)
        benchmark::DoNotOptimize(source.RenderRotated(nullptr, 30, (d - kW) / 2, (d - kH) / 2, kW, kH, 0, 0, kW, kH,
                                                      100, &target, -1, 0));
    source.setHighQualityInterpolation(false);
    SetRate(state, std::int64_t{d} * d);
}

void QPainter_Rotate(benchmark::State& state)
{
    const QImage& image = Shared().image[0];
    const int d = Square();
    QImage target(d, d, QImage::Format_ARGB32_Premultiplied);
    target.fill(0);
    for (auto _ : state) {
        QPainter painter(&target);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, state.range(0) != 0);
        painter.translate(d / 2.0, d / 2.0);
        painter.rotate(30);
        painter.drawImage(QPointF(-kW / 2.0, -kH / 2.0), image);
    }
    SetRate(state, std::int64_t{d} * d);
}

// ---- Drop shadow -----------------------------------------------------------------------------

void Engine_DropShadow(benchmark::State& state)
{
    c32bppDIB& source = Shared().source[0];
    const int depth = static_cast<int>(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(source.CreateDropShadow(depth));
    SetRate(state, std::int64_t{kW + 2 * depth} * (kH + 2 * depth));
}

} // namespace

// Each engine benchmark and its QPainter counterpart run the same cases.
void BlendCases(benchmark::internal::Benchmark* b)
{
    b->ArgsProduct({{255, 127}, {0, 1}})->ArgNames({"opacity", "noise"});
}

void ScaleCases(benchmark::internal::Benchmark* b)
{
    b->ArgsProduct({{1600}, {1200}, {0, 1}})->Args({512, 384, 0})->Args({512, 384, 1})->ArgNames({"w", "h", "smooth"});
}

void SmoothCases(benchmark::internal::Benchmark* b)
{
    b->Arg(0)->Arg(1)->ArgName("smooth");
}

BENCHMARK(Engine_Blend)->Apply(BlendCases)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(QPainter_Blend)->Apply(BlendCases)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Engine_Scale)->Apply(ScaleCases)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(QPainter_Scale)->Apply(ScaleCases)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Engine_Rotate)->Apply(SmoothCases)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(QPainter_Rotate)->Apply(SmoothCases)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Engine_DropShadow)->Arg(4)->Arg(10)->ArgName("depth")->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Engine time over QPainter time for the same work (below 1: the engine is faster).
    const char* pairs[][2] = {
        {"Blend", "opacity:255/noise:0"},  {"Blend", "opacity:127/noise:0"},  {"Blend", "opacity:255/noise:1"},
        {"Blend", "opacity:127/noise:1"},  {"Scale", "w:1600/h:1200/smooth:0"}, {"Scale", "w:1600/h:1200/smooth:1"},
        {"Scale", "w:512/h:384/smooth:0"}, {"Scale", "w:512/h:384/smooth:1"},   {"Rotate", "smooth:0"},
        {"Rotate", "smooth:1"},
    };
    std::printf("\n%-36s %14s\n", "", "engine/QPainter");
    for (const auto& [what, args] : pairs) {
        const std::string tail = std::string(what) + "/" + args + "/real_time";
        const double engine = reporter.time("Engine_" + tail), painter = reporter.time("QPainter_" + tail);
        if (engine > 0 && painter > 0)
            std::printf("%-36s %14.2f\n", (std::string(what) + " " + args).c_str(), engine / painter);
    }
    benchmark::Shutdown();
    return 0;
}
