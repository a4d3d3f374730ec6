// The drawing engine against pixman and QPainter doing the same work on the same premultiplied
// 1024 x 768 pictures, on one core: blending over a bitmap at full and half opacity (a picture
// of soft-edged shapes, and one whose alpha changes at random from pixel to pixel), scaling up
// and down with the two-by-two sampler and the nearest one (written over the target, as the
// engine's scaling stage does), and turning by 30 degrees composed over the target. Each
// comparison takes turns round by round; the ratio own / reference per round is reported as
// median [min-max]. The two-by-two scaling runs on four pictures (the shapes, a photo-like one
// with hundreds of thousands of colours, opaque and with a smooth partial alpha everywhere, and
// an item's icon with soft edges) to 1600 x 1200, 640 x 480 and 400 x 300, once per build of
// the engine's kernels that this processor runs, the one chosen for that width marked
// "(chosen)" (only that one also against QPainter). Before any timing the pixels of the engine and of pixman must agree
// within 1 per channel (2 for the two-by-two scaling, whose weights pixman keeps in 7 bits;
// pixman is given the engine's sampling grid); the program ends with status 1 when they do not,
// and the comparison is not timed.
//
//   build/release/bin/bench_drawing [rounds] [part of the names of the comparisons to run] [bounds]
//
// "bounds": each two-by-two scaling also as its kernels' sums alone, every output row from the
// same two source rows in cache, against the same pixman scaling: what the build cannot go
// below whatever its memory traffic; and, once per picture and size, its memory traffic alone
// (each source row read once, each output row written once, no sums).
#include "Interleaved.h"
#include "PixelKernels.h"
#include "c32bppDIB.h"

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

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

// A photo-like picture, premultiplied: smooth colour fields under a grain of its own in every
// channel, so that it holds hundreds of thousands of colours; opaque, or (`alpha`) with a smooth
// partial alpha everywhere (1 to 254). `icon`: an item's icon instead, a rounded square of such
// pixels whose edges fade over three pixels, on clear ground.
void FillPhoto(c32bppDIB& dib, int w, int h, bool alpha, bool icon)
{
    dib.InitializeDIB(w, h);
    std::mt19937 random(11);
    std::uint8_t* p = dib.BitsPointer();
    const double radius = h * 0.2, cx = w / 2.0, cy = h / 2.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, p += 4) {
            double a = 255;
            if (alpha)
                a = std::clamp(std::round(128 + 126 * std::sin(x * 0.013) * std::cos(y * 0.017)), 1.0, 254.0);
            if (icon) {
                const double dx = std::max(std::abs(x + 0.5 - cx) - (cx - 8 - radius), 0.0);
                const double dy = std::max(std::abs(y + 0.5 - cy) - (cy - 8 - radius), 0.0);
                a = std::round(255 * std::clamp((radius - std::hypot(dx, dy)) / 3, 0.0, 1.0));
            }
            const double field[3] = {128 + 90 * std::sin(x * 0.011 + y * 0.004), 128 + 90 * std::cos(y * 0.009),
                                     128 + 80 * std::sin((x - y) * 0.007)};
            for (int k = 0; k < 3; ++k) {
                const double c = std::clamp(field[k] + static_cast<int>(random() % 33) - 16, 0.0, 255.0);
                p[k] = static_cast<std::uint8_t>(static_cast<unsigned>(c) * static_cast<unsigned>(a) / 255);
            }
            p[3] = static_cast<std::uint8_t>(a);
        }
    dib.setAlpha(true);
}

// How many colours (alpha included) a picture holds.
std::size_t Colours(const c32bppDIB& dib)
{
    std::vector<std::uint32_t> all(static_cast<std::size_t>(dib.Width()) * dib.Height());
    std::memcpy(all.data(), dib.BitsPointer(), all.size() * 4);
    std::sort(all.begin(), all.end());
    return static_cast<std::size_t>(std::unique(all.begin(), all.end()) - all.begin());
}

// The same pixels as a toolkit picture (its memory order is the same, rows top first).
QImage ToImage(const c32bppDIB& dib)
{
    return QImage(dib.BitsPointer(), dib.Width(), dib.Height(), dib.scanWidth(), QImage::Format_ARGB32_Premultiplied)
        .mirrored(false, true);
}

// A pixman picture over its own copy of a toolkit picture's pixels.
struct PixmanPicture {
    QImage pixels;
    pixman_image_t* image = nullptr;

    explicit PixmanPicture(const QImage& from) : pixels(from.copy())
    {
        image = pixman_image_create_bits(PIXMAN_a8r8g8b8, pixels.width(), pixels.height(),
                                         reinterpret_cast<std::uint32_t*>(pixels.bits()),
                                         static_cast<int>(pixels.bytesPerLine()));
    }
    ~PixmanPicture() { pixman_image_unref(image); }
    PixmanPicture(const PixmanPicture&) = delete;
    PixmanPicture& operator=(const PixmanPicture&) = delete;
};

// One destination of each kind with the same starting pixels; `reset` puts them back.
struct Targets {
    c32bppDIB own;
    QImage start;
    QImage painter;
    std::unique_ptr<PixmanPicture> pixman;

    Targets(int w, int h, bool filled)
    {
        if (filled)
            FillPicture(own, w, h, false);
        else
            own.InitializeDIB(w, h);
        start = ToImage(own);
        painter = start.copy();
        pixman = std::make_unique<PixmanPicture>(start);
    }
    void reset()
    {
        const std::size_t bytes = static_cast<std::size_t>(start.sizeInBytes());
        for (int y = 0; y < start.height(); ++y)
            std::memcpy(own.BitsPointer() + std::size_t(start.height() - 1 - y) * own.scanWidth(),
                        start.constScanLine(y), static_cast<std::size_t>(start.bytesPerLine()));
        std::memcpy(painter.bits(), start.constBits(), bytes);
        std::memcpy(pixman->pixels.bits(), start.constBits(), bytes);
    }
};

// `work` `times` over, as one timed call.
std::function<void()> Repeat(int times, std::function<void()> work)
{
    return [times, work] {
        for (int i = 0; i < times; ++i)
            work();
    };
}

pixman_transform_t Affine(double a, double b, double c, double d, double e, double f)
{
    pixman_transform_t t;
    const double m[3][3] = {{a, b, c}, {d, e, f}, {0, 0, 1}};
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 3; ++k)
            t.matrix[r][k] = pixman_double_to_fixed(m[r][k]);
    return t;
}

// Where the engine's target (rows bottom first) and a toolkit-order picture (rows top first)
// differ by more than `tolerance` in a channel: the first such pixel, how many channels and
// the largest difference; empty when nowhere.
std::string FirstApart(const c32bppDIB& own, const QImage& reference, int tolerance = 1)
{
    const int w = own.Width(), h = own.Height();
    if (reference.width() != w || reference.height() != h)
        return "sizes differ";
    std::string first;
    long apart = 0;
    int largest = 0;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* a = own.BitsPointer() + std::size_t(h - 1 - y) * own.scanWidth();
        const std::uint8_t* b = reference.constScanLine(y);
        for (int x = 0; x < w * 4; ++x) {
            const int d = std::abs(int(a[x]) - int(b[x]));
            if (d <= tolerance)
                continue;
            if (first.empty())
                first = "pixel " + std::to_string(x / 4) + "," + std::to_string(y) + " channel "
                    + std::to_string(x % 4) + ": " + std::to_string(a[x]) + " against " + std::to_string(b[x]);
            ++apart;
            largest = std::max(largest, d);
        }
    }
    if (first.empty())
        return {};
    return first + "; " + std::to_string(apart) + " channels apart, by up to " + std::to_string(largest);
}

struct Tables {
    bench::RatioTable pixman, painter;
    int rounds = 11;
    std::string only;
    bool apart = false; // a comparison whose pixels disagree was found

    // `agree`, when given, runs after one call of each side from `setUp` and names the first
    // pixel where the two disagree; such a comparison is not timed.
    void add(const std::string& name, int times, const std::function<void()>& own,
             const std::function<void()>& reference, const std::function<void()>& painterWork,
             const std::function<void()>& setUp, const std::function<std::string()>& agree = {})
    {
        if (name.find(only) == std::string::npos)
            return;
        if (agree) {
            if (setUp)
                setUp();
            own();
            reference();
            const std::string where = agree();
            if (!where.empty()) {
                std::printf("  %s: the engine and pixman disagree (%s); not timed\n", name.c_str(), where.c_str());
                apart = true;
                return;
            }
        }
        pixman.add(bench::Compare(name + " vs pixman", rounds, Repeat(times, own), Repeat(times, reference), 1, setUp));
        if (painterWork)
            painter.add(bench::Compare(name + " vs QPainter", rounds, Repeat(times, own), Repeat(times, painterWork), 1,
                                       setUp));
    }
};

void Blending(Tables& tables, c32bppDIB& source, const QImage& image, bool noise)
{
    PixmanPicture src(image);
    Targets target(kW, kH, true);
    for (int opacity : {255, 127}) {
        pixman_color_t colour{0, 0, 0, static_cast<std::uint16_t>(opacity * 257)};
        pixman_image_t* mask = opacity == 255 ? nullptr : pixman_image_create_solid_fill(&colour);
        const std::string name = std::string("blend over, ") + (opacity == 255 ? "full" : "half") + " opacity, "
            + (noise ? "noise" : "shapes");
        tables.add(
            name, 20,
            [&] {
                WorkImage none;
                source.BlendPixels(nullptr, none, 0, 0, 0, 0, kW, kH, opacity, &target.own, -1, 0);
            },
            [&] {
                pixman_image_composite32(PIXMAN_OP_OVER, src.image, mask, target.pixman->image, 0, 0, 0, 0, 0, 0, kW,
                                         kH);
            },
            [&] {
                QPainter painter(&target.painter);
                painter.setOpacity(opacity / 255.0);
                painter.drawImage(0, 0, image);
            },
            [&] { target.reset(); }, [&] { return FirstApart(target.own, target.pixman->pixels); });
        if (mask)
            pixman_image_unref(mask);
    }
}

// What a two-by-two scaling of the picture to w x h cannot go below with the kernels in use:
// its sums alone, each source row taken across once and every output row blended down, as the
// drawing does, but the rows across always made from the same two source rows (kept in cache).
// The drawing adds to it only its memory traffic and its per-call set-up.
std::function<void()> SumsAlone(const c32bppDIB& source, int w, int h)
{
    struct State {
        std::vector<std::int32_t> at;
        std::vector<std::uint32_t> weights;
        std::vector<std::int16_t> across[2];
        std::vector<std::uint8_t> out;
    };
    auto state = std::make_shared<State>();
    const PixelKernels::Table& kernels = PixelKernels::Sampler(w);
    const double sx = double(kW) / w, sy = double(kH) / h;
    const auto n = static_cast<std::size_t>(w);
    state->at.resize(n), state->weights.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const PixelStages::LinearColumn c = PixelStages::LinearColumnAt(static_cast<double>(i) * sx, kW - 1);
        const bool alone = c.c1 == c.c0;
        const auto x1 = static_cast<std::uint32_t>(alone ? PixelStages::kWeightOne : PixelStages::WholeWeight(c.w1));
        state->at[i] = static_cast<std::int32_t>((alone ? c.c0 - 1 : c.c0) * 4);
        state->weights[i] = (PixelStages::kWeightOne - x1) | x1 << 16;
    }
    state->across[0].resize(n * 4), state->across[1].resize(n * 4);
    state->out.resize(n * 4);
    const std::uint8_t* row0 = source.BitsPointer() + std::size_t(kH / 2) * source.scanWidth();
    const std::uint8_t* row1 = row0 - source.scanWidth();
    return [state, &kernels, row0, row1, sy, h, w] {
        const PixelKernels::AcrossColumns columns{state->at.data(), state->weights.data()};
        std::int64_t done[2] = {-1, -1};
        for (int y = 0; y < h; ++y) {
            const PixelStages::LinearRow r = PixelStages::LinearRowAt(static_cast<double>(y) * sy);
            for (const std::int64_t row : {r.r0, r.r1})
                if (row != done[0] && row != done[1]) {
                    const int k = row % 2;
                    kernels.acrossRow(k ? row1 : row0, columns, w, state->across[k].data());
                    done[k] = row;
                }
            const int y1 = PixelStages::kWeightOne - PixelStages::WholeWeight(r.v0);
            kernels.downRow(state->across[r.r0 % 2].data(), state->across[r.r1 % 2].data(), w, y1,
                            state->out.data());
        }
    };
}

// The memory traffic of a two-by-two scaling of the picture to w x h alone: each source row the
// scaling reads is read once (copied into a small buffer that stays in cache) and each output
// row written once from it, without sums.
std::function<void()> TrafficAlone(const c32bppDIB& source, c32bppDIB& target, int w, int h)
{
    auto scratch = std::make_shared<std::vector<std::uint8_t>>(std::size_t(kW) * 4);
    const double sy = double(kH) / h;
    return [&source, &target, scratch, w, h, sy] {
        std::int64_t read[2] = {-1, -1};
        for (int y = 0; y < h; ++y) {
            const PixelStages::LinearRow r = PixelStages::LinearRowAt(static_cast<double>(y) * sy);
            for (const std::int64_t row : {r.r0, r.r1})
                if (row != read[0] && row != read[1]) {
                    std::memcpy(scratch->data(), source.BitsPointer() + std::size_t(row) * source.scanWidth(),
                                scratch->size());
                    read[1] = read[0], read[0] = row;
                }
            std::uint8_t* o = target.BitsPointer() + std::size_t(y) * target.scanWidth();
            for (int x = 0; x < w; x += kW)
                std::memcpy(o + std::size_t(x) * 4, scratch->data(), std::size_t(std::min(w - x, kW)) * 4);
        }
    };
}

// `suffix` names the picture and the engine's kernels in use; `painterToo`: against QPainter
// as well; `bounds`: also the kernels' sums alone (SumsAlone) against the same pixman scaling.
void Scaling(Tables& tables, c32bppDIB& source, const QImage& image, int w, int h, bool smooth,
             const std::string& suffix = {}, bool painterToo = true, bool bounds = false)
{
    PixmanPicture src(image);
    pixman_image_set_filter(src.image, smooth ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
    pixman_image_set_repeat(src.image, PIXMAN_REPEAT_PAD);
    // The same grid for pixman, which samples output pixel i at the centre i + 1/2 of the
    // picture's pixels (centres on halves), rows from the top. The engine's two-by-two sampler
    // reads column i x sx (centres on whole numbers) and stored row j x sy - 1 counted from the
    // bottom; its nearest sampler the column floor(i x sx) and the stored row floor(j x sy).
    // A sixty-fourth of a pixel keeps pixman's 16.16 steps off the edges between pixels.
    // pixman's two-by-two weights are whole 128ths, which on the soft edges moves a few
    // channels by 2 from the exact sums: there the pixels must agree within 2.
    const double sx = double(kW) / w, sy = double(kH) / h, off = 1.0 / 64;
    const double top = kH - (h - 1) * sy; // the engine's sampling row of the top output row
    const pixman_transform_t scale = smooth
        ? Affine(sx, 0, (1 - sx) / 2, 0, sy, (1 - sy) / 2 + top)
        : Affine(sx, 0, -sx / 2 + off, 0, sy, -sy / 2 + top - off);
    pixman_image_set_transform(src.image, &scale);
    Targets target(w, h, false);
    const auto sampler = smooth ? c32bppDIB::Sampler::Linear : c32bppDIB::Sampler::Nearest;
    const std::string name = std::string("scale to ") + std::to_string(w) + "x" + std::to_string(h) + ", "
        + (smooth ? "bilinear" : "nearest") + suffix;
    tables.add(
        name, w * h > kW * kH ? 3 : 10,
        [&] {
            WorkImage none, in;
            std::int32_t outW = w, outH = h;
            float light = 0;
            source.StretchPixels(none, in, &target.own, 0, 0, kW, kH, 0, 0, outW, outH, light, sampler);
        },
        [&] {
            pixman_image_composite32(PIXMAN_OP_SRC, src.image, nullptr, target.pixman->image, 0, 0, 0, 0, 0, 0, w, h);
        },
        painterToo ? std::function<void()>([&] {
            QPainter painter(&target.painter);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
            painter.drawImage(QRect(0, 0, w, h), image);
        })
                   : std::function<void()>(),
        {}, [&] { return FirstApart(target.own, target.pixman->pixels, smooth ? 2 : 1); });
    if (bounds) {
        tables.add(name + ": sums alone", w * h > kW * kH ? 3 : 10, SumsAlone(source, w, h), [&] {
            pixman_image_composite32(PIXMAN_OP_SRC, src.image, nullptr, target.pixman->image, 0, 0, 0, 0, 0, 0, w, h);
        }, {}, {});
        // Once per picture and size: the traffic is the same for every build.
        if (painterToo)
            tables.add(name + ": traffic alone", w * h > kW * kH ? 3 : 10, TrafficAlone(source, target.own, w, h),
                       [&] {
                           pixman_image_composite32(PIXMAN_OP_SRC, src.image, nullptr, target.pixman->image, 0, 0,
                                                    0, 0, 0, 0, w, h);
                       },
                       {}, {});
    }
}

void Turning(Tables& tables, c32bppDIB& source, const QImage& image, bool smooth)
{
    // The engine composes a square of side round(diagonal) centred on the picture's place.
    const int d = static_cast<int>(std::lround(std::sqrt(double(kW) * kW + double(kH) * kH)));
    PixmanPicture src(image);
    pixman_image_set_filter(src.image, smooth ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
    // Clockwise on the screen by 30 degrees about the centres: destination to source.
    const double t = 30 * std::acos(-1.0) / 180, c = std::cos(t), s = std::sin(t);
    const double cd = d / 2.0, csx = kW / 2.0, csy = kH / 2.0;
    const pixman_transform_t turn = Affine(c, s, csx - c * cd - s * cd, -s, c, csy + s * cd - c * cd);
    pixman_image_set_transform(src.image, &turn);
    Targets target(d, d, false);
    source.setHighQualityInterpolation(smooth);
    tables.add(
        std::string("turn by 30 degrees, ") + (smooth ? "bilinear" : "nearest"), 2,
        [&] {
            source.RenderRotated(nullptr, 30, (d - kW) / 2, (d - kH) / 2, kW, kH, 0, 0, kW, kH, 100, &target.own, -1,
                                 0);
        },
        [&] {
            pixman_image_composite32(PIXMAN_OP_OVER, src.image, nullptr, target.pixman->image, 0, 0, 0, 0, 0, 0, d, d);
        },
        [&] {
            QPainter painter(&target.painter);
            painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
            painter.translate(d / 2.0, d / 2.0);
            painter.rotate(30);
            painter.drawImage(QPointF(-kW / 2.0, -kH / 2.0), image);
        },
        [&] { target.reset(); });
    source.setHighQualityInterpolation(false);
}

} // namespace

int main(int argc, char** argv)
{
    Tables tables;
    if (argc > 1)
        tables.rounds = std::max(1, std::atoi(argv[1]));
    if (argc > 2)
        tables.only = argv[2];
    // A third argument "bounds": also each two-by-two scaling's sums alone (SumsAlone).
    const bool bounds = argc > 3 && std::string(argv[3]) == "bounds";
    if (!bench::Pin_To_One_Core())
        std::printf("could not pin to one core: the toolkit may spread its work\n");
    // The first call times the builds of the kernels (once for the run).
    const double trial = bench::Time_Once([] { PixelKernels::Best(); });

    c32bppDIB source[2];
    QImage image[2];
    for (int noise = 0; noise < 2; ++noise) {
        FillPicture(source[noise], kW, kH, noise != 0);
        image[noise] = ToImage(source[noise]);
    }
    Blending(tables, source[0], image[0], false);
    Blending(tables, source[1], image[1], true);
    // The two-by-two sampler on each picture and size with each build of the kernels this
    // processor runs, the one in use marked.
    using PixelKernels::Isa;
    const std::pair<Isa, const char*> builds[] = {
#if defined(__x86_64__)
        {Isa::Base, "SSE2"},
#else
        {Isa::Base, "plain"},
#endif
        {Isa::Avx2, "AVX2"},
        {Isa::Avx512, "AVX-512"}};
    const Isa chosen = PixelKernels::Best();
    std::printf("kernels in use: %s (chosen by a trial of %.2f ms)\n", builds[static_cast<int>(chosen)].second,
                trial * 1e3);
    const std::pair<int, int> sizes[] = {{1600, 1200}, {640, 480}, {400, 300}};
    struct Photo {
        const char* name;
        c32bppDIB dib;
        QImage image;
    } photos[3];
    const char* const photoNames[] = {"photo", "photo with alpha", "icon"};
    for (int k = 0; k < 3; ++k) {
        photos[k].name = photoNames[k];
        FillPhoto(photos[k].dib, kW, kH, k == 1, k == 2);
        photos[k].image = ToImage(photos[k].dib);
    }
    // The two-by-two sampler's build per width of its rows: each width's strip trial timed (the
    // narrowest class's is the one above), then the photo scaled to the size until the
    // pictures' own times have settled the class, as a program's first pictures settle it.
    Isa chosenFor[3];
    for (int s = 0; s < 3; ++s) {
        const int w = sizes[s].first, h = sizes[s].second;
        Isa strip = Isa::Base;
        const double t = bench::Time_Once([&] { strip = PixelKernels::Best_For_Width(w); });
        int pictures = 0;
        {
            Targets target(w, h, false);
            for (; pictures < 30 && !PixelKernels::Width_Settled(w); ++pictures) {
                WorkImage none, in;
                std::int32_t outW = w, outH = h;
                float light = 0;
                photos[0].dib.StretchPixels(none, in, &target.own, 0, 0, kW, kH, 0, 0, outW, outH, light,
                                            c32bppDIB::Sampler::Linear);
            }
        }
        chosenFor[s] = PixelKernels::Best_For_Width(w);
        std::printf("two-by-two sampler to %d x %d: %s (width class %d; strip trial %.2f ms: %s; then %d pictures)\n", w,
                    h, builds[static_cast<int>(chosenFor[s])].second, PixelKernels::Width_Class(w), t * 1e3,
                    builds[static_cast<int>(strip)].second, pictures);
    }
    const std::pair<const char*, c32bppDIB*> scaled[] = {
        {"shapes", &source[0]}, {photos[0].name, &photos[0].dib}, {photos[1].name, &photos[1].dib},
        {photos[2].name, &photos[2].dib}};
    const QImage* scaledImages[] = {&image[0], &photos[0].image, &photos[1].image, &photos[2].image};
    for (int p = 0; p < 4; ++p) {
        std::printf("picture %s: %zu colours\n", scaled[p].first, Colours(*scaled[p].second));
        for (int s = 0; s < 3; ++s)
            for (const auto& [isa, build] : builds) {
                if (!PixelKernels::Use(isa))
                    continue;
                const bool inUse = isa == chosenFor[s];
                const std::string suffix =
                    std::string(", ") + scaled[p].first + ", " + build + (inUse ? " (chosen)" : "");
                Scaling(tables, *scaled[p].second, *scaledImages[p], sizes[s].first, sizes[s].second, true, suffix,
                        inUse, bounds);
            }
    }
    PixelKernels::Use_Chosen();
    for (const auto& [w, h] : {std::pair{1600, 1200}, std::pair{640, 480}, std::pair{512, 384}})
        Scaling(tables, source[0], image[0], w, h, false);
    Turning(tables, source[0], image[0], true);
    Turning(tables, source[0], image[0], false);
    tables.pixman.print("Drawing engine against pixman, one core", "engine", "pixman");
    tables.painter.print("Drawing engine against QPainter, one core", "engine", "QPainter");
    if (tables.apart) {
        std::printf("\nThe engine and pixman disagree by more than 1 in some comparisons (see above)\n");
        return 1;
    }
    return 0;
}
