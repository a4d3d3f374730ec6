// The drawing engine's stages and Render against the plain reference of DrawingReference.cpp:
// to the bit where the arithmetic is fixed, within one step per channel for the two-by-two
// sampler, whose accumulation order is left open.
#include "DrawingBridge.h"
#include "DrawingReference.h"
#include "PixelKernels.h"
#include "c32bppDIB.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

using namespace DrawRef;

namespace {

Picture Solid(int w, int h, Px p)
{
    Picture pic(w, h);
    for (Px& q : pic.px)
        q = p;
    return pic;
}

// A bitmap holding the picture.
struct Dib {
    c32bppDIB dib;
    explicit Dib(const Picture& p) { ToDIB(p, dib); }
};

// What the recording bridge saw, and what it answers.
struct BridgeLog {
    int paints = 0;
    bool answer = true;
    float angle = 0;
    std::int32_t opacity = 0;
    bool smooth = false;
    bool toBitmap = false;
    std::int32_t grey = -2;
    float light = 0;
};
BridgeLog g_log;

class RecordingBridge final : public DrawingBridge
{
public:
    bool isGDIplusOk(std::int32_t& token, bool keepToken) override
    {
        if (keepToken)
            token = 7;
        return true;
    }
    bool ShutdownToken(std::int32_t) override { return true; }
    bool PaintBitmap(const c32bppDIB&, const PaintDestination& destination, float Angle, std::int32_t Opacity,
                     std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                     std::int32_t, bool smooth, std::int32_t grayScale, std::int32_t, float LightAdjustment) override
    {
        ++g_log.paints;
        g_log.angle = Angle;
        g_log.opacity = Opacity;
        g_log.smooth = smooth;
        g_log.toBitmap = destination.dib != nullptr;
        g_log.grey = grayScale;
        g_log.light = LightAdjustment;
        return g_log.answer;
    }
};

std::unique_ptr<DrawingBridge> MakeRecordingBridge()
{
    return std::make_unique<RecordingBridge>();
}

struct RecordingBridgeInstalled {
    RecordingBridgeInstalled()
    {
        g_log = {};
        SetDrawingBridgeFactory(MakeRecordingBridge);
    }
    ~RecordingBridgeInstalled() { SetDrawingBridgeFactory(nullptr); }
};

} // namespace

// ---- Blending --------------------------------------------------------------------------------

TEST(DrawingEngine, CompositionTableExamples)
{
    struct Case {
        const char* what;
        Px dest, source;
        int opacity, grey;
        bool bitmap;
        Px expected;
    } cases[] = {
        {"half opacity over a surface", {100, 100, 100, 255}, {200, 200, 200, 255}, 127, -1, false, {149, 149, 149, 255}},
        {"partial alpha at full opacity", {200, 200, 200, 255}, {100, 100, 100, 128}, 255, -1, false, {199, 199, 199, 255}},
        {"grey of opaque red", {9, 9, 9, 255}, {0, 0, 255, 255}, 255, 0, false, {76, 76, 76, 255}},
        {"grey of opaque red into a bitmap", {9, 9, 9, 40}, {0, 0, 255, 255}, 255, 0, true, {76, 76, 76, 255}},
        {"alpha into an opaque bitmap", {200, 200, 200, 255}, {100, 100, 100, 128}, 255, -1, true, {199, 199, 199, 255}},
        {"opaque source copied into a bitmap", {1, 2, 3, 4}, {10, 20, 30, 255}, 255, -1, true, {10, 20, 30, 255}},
        {"clear source, full opacity", {1, 2, 3, 4}, {0, 0, 0, 0}, 255, -1, true, {1, 2, 3, 4}},
        {"clear source, grey, low opacity", {1, 2, 3, 4}, {0, 0, 0, 0}, 10, 2, false, {1, 2, 3, 4}},
        // A source that is not premultiplied overflows: those bytes keep their value.
        {"overflow keeps the old byte", {250, 10, 250, 255}, {200, 0, 0, 100}, 255, -1, false, {250, 6, 151, 255}},
    };
    for (const Case& c : cases) {
        Dib source(Solid(1, 1, c.source));
        WorkImage none;
        if (c.bitmap) {
            Dib target(Solid(1, 1, c.dest));
            ASSERT_TRUE(source.dib.BlendPixels(nullptr, none, 0, 0, 0, 0, 1, 1, c.opacity, &target.dib, c.grey, 0)) << c.what;
            EXPECT_EQ(FromDIB(target.dib).at(0, 0), c.expected) << c.what;
        } else {
            MemorySurface surface(Solid(1, 1, c.dest));
            ASSERT_TRUE(source.dib.BlendPixels(&surface, none, 0, 0, 0, 0, 1, 1, c.opacity, nullptr, c.grey, 0)) << c.what;
            EXPECT_EQ(surface.picture.at(0, 0), c.expected) << c.what;
        }
        EXPECT_EQ(FromDIB(source.dib).at(0, 0), c.source) << c.what;
    }
}

namespace {

WorkImage ToWork(const Picture& p)
{
    c32bppDIB tmp;
    ToDIB(p, tmp);
    WorkImage w;
    w.allocate(p.width, p.height);
    std::memcpy(w.bytes.data(), tmp.BitsPointer(), w.bytes.size());
    return w;
}

Picture FromWork(const WorkImage& w)
{
    c32bppDIB tmp;
    if (w.empty())
        return {};
    tmp.InitializeDIB(w.width, w.height);
    std::memcpy(tmp.BitsPointer(), w.bytes.data(), w.bytes.size());
    return FromDIB(tmp);
}

} // namespace

TEST(DrawingEngine, BlendingAgreesWithTheReference)
{
    const Picture source = TestPicture(23, 17, 1);
    const Picture workPicture = TestPicture(19, 13, 2);
    Dib own(source);
    struct Place {
        int srcX, srcY, x, y, w, h;
    } places[] = {
        {0, 0, 3, 4, 23, 17},    // inside
        {5, 3, 0, 0, 10, 9},     // a part of the source
        {2, 1, -6, -4, 15, 12},  // cut at the left and top
        {0, 0, 30, 25, 23, 17},  // past the right and bottom edges
        {4, 4, -30, 2, 10, 5},   // wholly left of the destination
    };
    for (bool bitmap : {false, true})
        for (bool useWork : {false, true})
            for (int opacity : {255, 127, 1, 200})
                for (int grey : {-1, 0, 3})
                    for (float light : {0.0f, 40.0f, -70.0f})
                        for (const Place& p : places) {
                            const Picture start = bitmap ? TestPicture(40, 32, 3) : Background(40, 32);
                            Picture expected = start;
                            const bool expectedOk = Blend(expected, bitmap, useWork ? &workPicture : nullptr, source, p.srcX,
                                                          p.srcY, p.x, p.y, p.w, p.h, opacity, grey, light);
                            WorkImage work = useWork ? ToWork(workPicture) : WorkImage{};
                            bool ok;
                            Picture actual;
                            if (bitmap) {
                                Dib target(start);
                                ok = own.dib.BlendPixels(nullptr, work, p.srcX, p.srcY, p.x, p.y, p.w, p.h, opacity,
                                                         &target.dib, grey, light);
                                actual = FromDIB(target.dib);
                            } else {
                                MemorySurface surface(start);
                                ok = own.dib.BlendPixels(&surface, work, p.srcX, p.srcY, p.x, p.y, p.w, p.h, opacity,
                                                         nullptr, grey, light);
                                actual = surface.picture;
                            }
                            const std::string what = std::string(bitmap ? "bitmap" : "surface") + (useWork ? " work" : "")
                                + " opacity " + std::to_string(opacity) + " grey " + std::to_string(grey) + " light "
                                + std::to_string(light) + " at " + std::to_string(p.x) + "," + std::to_string(p.y);
                            EXPECT_EQ(ok, expectedOk) << what;
                            EXPECT_EQ(FirstDifference(expected, actual), "") << what;
                            EXPECT_TRUE(work.empty()) << what;
                        }
    // The source is never changed.
    EXPECT_EQ(FromDIB(own.dib), source);
}

// Colour bytes above their alpha (a picture that is not premultiplied) break the sums; the
// bytes that would overflow keep their value, pixel by pixel, wherever they are in a row.
TEST(DrawingEngine, BlendingPixelsThatAreNotPremultiplied)
{
    Picture source(13, 3);
    unsigned state = 99;
    for (Px& p : source.px) {
        state = state * 1103515245u + 12345u;
        const unsigned r = state >> 8;
        p = {int(r & 255), int((r >> 8) & 255), int((r >> 16) & 255), int((r >> 4) & 3) == 0 ? 0 : int((r >> 12) & 255)};
    }
    Dib own(source);
    for (bool bitmap : {false, true})
        for (int opacity : {255, 127}) {
            const Picture start = bitmap ? TestPicture(15, 4, 19) : Background(15, 4);
            Picture expected = start;
            Blend(expected, bitmap, nullptr, source, 0, 0, 1, 0, 13, 3, opacity, -1, 0);
            WorkImage none;
            Picture actual;
            if (bitmap) {
                Dib target(start);
                ASSERT_TRUE(own.dib.BlendPixels(nullptr, none, 0, 0, 1, 0, 13, 3, opacity, &target.dib, -1, 0));
                actual = FromDIB(target.dib);
            } else {
                MemorySurface surface(start);
                ASSERT_TRUE(own.dib.BlendPixels(&surface, none, 0, 0, 1, 0, 13, 3, opacity, nullptr, -1, 0));
                actual = surface.picture;
            }
            EXPECT_EQ(FirstDifference(expected, actual), "") << bitmap << " " << opacity;
        }
}

TEST(DrawingEngine, BlendingRefusesAnEmptyRectangle)
{
    Dib own(TestPicture(8, 8, 4));
    MemorySurface surface(Background(10, 10));
    WorkImage none;
    EXPECT_FALSE(own.dib.BlendPixels(&surface, none, 0, 0, 0, 0, 0, 5, 255, nullptr, -1, 0));
    EXPECT_FALSE(own.dib.BlendPixels(&surface, none, 0, 0, -8, 0, 8, 8, 255, nullptr, -1, 0));
    EXPECT_FALSE(own.dib.BlendPixels(nullptr, none, 0, 0, 0, 0, 8, 8, 255, nullptr, -1, 0));
    EXPECT_EQ(surface.writes, 0);
    EXPECT_EQ(surface.picture, Background(10, 10));
}

TEST(DrawingEngine, UnreadableSurfaceTakesALayer)
{
    const Picture source = TestPicture(12, 9, 5);
    Dib own(source);
    for (int opacity : {255, 127}) {
        MemorySurface surface(Background(20, 16), false);
        WorkImage none;
        ASSERT_TRUE(own.dib.BlendPixels(&surface, none, 0, 0, 3, 2, 12, 9, opacity, nullptr, -1, 0));
        EXPECT_EQ(surface.layers, 1);
        EXPECT_EQ(surface.writes, 0);
        Picture expected = Background(20, 16);
        Blend(expected, false, nullptr, source, 0, 0, 3, 2, 12, 9, opacity, -1, 0);
        // Full opacity composes the same way; partial opacity is rounded twice.
        EXPECT_EQ(FirstDifference(expected, surface.picture, opacity == 255 ? 0 : 1), "") << opacity;
    }
}

// ---- Mirroring and lightness -----------------------------------------------------------------

TEST(DrawingEngine, MirroringAgreesWithTheReference)
{
    const Picture source = TestPicture(17, 11, 6);
    Dib own(source);
    struct Rect {
        int x, y, w, h;
    } rects[] = {{0, 0, 17, 11}, {3, 2, 10, 4}, {16, 10, 1, 1}};
    for (const Rect& r : rects)
        for (int flips = 1; flips <= 3; ++flips)
            for (float light : {0.0f, 30.0f}) {
                const bool flipX = flips & 1, flipY = flips & 2;
                std::int32_t sx = r.x, sy = r.y, dw = flipX ? -r.w : r.w, dh = flipY ? -r.h : r.h;
                float l = light;
                WorkImage out;
                ASSERT_TRUE(own.dib.MirrorPixels(sx, sy, r.w, r.h, dw, dh, out, nullptr, l));
                EXPECT_EQ(sx, 0);
                EXPECT_EQ(sy, 0);
                EXPECT_EQ(dw, r.w);
                EXPECT_EQ(dh, r.h);
                EXPECT_EQ(l, 0);
                EXPECT_EQ(FirstDifference(Mirror(source, r.x, r.y, r.w, r.h, flipX, flipY, light), FromWork(out)), "")
                    << r.x << "," << r.y << " flips " << flips << " light " << light;
            }
    // Output column 0 of the top row of a 10 x 4 rectangle at (3, 2), flipped left to right,
    // is source pixel (12, 2).
    std::int32_t sx = 3, sy = 2, dw = -10, dh = 4;
    float l = 0;
    WorkImage out;
    ASSERT_TRUE(own.dib.MirrorPixels(sx, sy, 10, 4, dw, dh, out, nullptr, l));
    EXPECT_EQ(FromWork(out).at(0, 0), source.at(12, 2));
    // No flip asked: nothing made.
    WorkImage none;
    sx = 3, dw = 10;
    EXPECT_FALSE(own.dib.MirrorPixels(sx, sy, 10, 4, dw, dh, none, nullptr, l));
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(sx, 3);
    // Into a bitmap of the rectangle's size.
    c32bppDIB target;
    target.InitializeDIB(17, 11);
    sx = 0, sy = 0, dw = -17, dh = -11;
    ASSERT_TRUE(own.dib.MirrorPixels(sx, sy, 17, 11, dw, dh, none, &target, l));
    EXPECT_EQ(FromDIB(target), Mirror(source, 0, 0, 17, 11, true, true, 0));
}

TEST(DrawingEngine, LightnessExamplesAndReference)
{
    struct Case {
        Px in;
        float light;
        Px out;
    } cases[] = {
        {{100, 100, 100, 128}, 50, {128, 128, 128, 128}},  // delta 16320 \ 255 = 64, capped at alpha
        {{100, 20, 0, 128}, 10, {112, 32, 12, 128}},      // L 25.5, 128 x 25.5 = 3264 -> 12
        {{100, 50, 20, 200}, -100, {0, 0, 0, 200}},       // L -255: every colour byte 0
        {{90, 60, 30, 255}, -20, {39, 9, 0, 255}},        // delta -13005 \ 255 = -51
        {{0, 0, 0, 0}, 80, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Dib p(Solid(1, 1, c.in));
        WorkImage w;
        std::int32_t x = 0, y = 0, width = 1, height = 1;
        p.dib.AdjustLightness(&p.dib, c.light, w, x, y, width, height);
        EXPECT_EQ(FromWork(w).at(0, 0), c.out) << c.light;
        EXPECT_EQ(Lighten(c.in, c.light), c.out) << c.light;
    }
    const Picture source = TestPicture(20, 10, 7);
    Dib own(source);
    for (float light : {1.0f, 25.5f, 50.0f, -33.3f, -100.0f, 100.0f, 77.7f}) {
        Picture expected = source;
        for (Px& p : expected.px)
            p = Lighten(p, light);
        // Copy mode, then in place on a work image.
        WorkImage w;
        std::int32_t x = 0, y = 0, width = 20, height = 10;
        own.dib.AdjustLightness(&own.dib, light, w, x, y, width, height);
        EXPECT_EQ(FirstDifference(expected, FromWork(w)), "") << light;
        WorkImage inPlace = ToWork(source);
        x = 0, y = 0;
        own.dib.AdjustLightness(nullptr, light, inPlace, x, y, width, height);
        EXPECT_EQ(FirstDifference(expected, FromWork(inPlace)), "") << light;
    }
    // In place over a rectangle, y from the top, cut at the work image's edges.
    struct Rect {
        std::int32_t x, y, width, height;
    } rects[] = {{3, 2, 5, 4}, {-2, 8, 5, 5}, {18, -3, 9, 4}, {25, 0, 3, 3}};
    for (const Rect& r : rects) {
        Picture expected = source;
        for (int py = std::max(r.y, 0); py < std::min(r.y + r.height, 10); ++py)
            for (int px = std::max(r.x, 0); px < std::min(r.x + r.width, 20); ++px)
                expected.at(px, py) = Lighten(source.at(px, py), -40.0f);
        WorkImage inPlace = ToWork(source);
        std::int32_t x = r.x, y = r.y, width = r.width, height = r.height;
        own.dib.AdjustLightness(nullptr, -40.0f, inPlace, x, y, width, height);
        EXPECT_EQ(FirstDifference(expected, FromWork(inPlace)), "") << r.x << "," << r.y;
        EXPECT_EQ(x, 0);
        EXPECT_EQ(y, 0);
    }
    // No change asked: nothing made.
    WorkImage w;
    std::int32_t x = 2, y = 2, width = 3, height = 3;
    own.dib.AdjustLightness(&own.dib, 0, w, x, y, width, height);
    EXPECT_TRUE(w.empty());
}

// ---- Scaling ---------------------------------------------------------------------------------

namespace {

// StretchPixels without a target, on the bitmap's own pixels.
Picture Stretched(c32bppDIB& dib, int srcX, int srcY, int srcW, int srcH, int destX, int destY, int destW, int destH,
                  c32bppDIB::Sampler sampler, bool* ok = nullptr)
{
    WorkImage out, in;
    std::int32_t w = destW, h = destH;
    float light = 0;
    const bool done = dib.StretchPixels(out, in, nullptr, srcX, srcY, srcW, srcH, destX, destY, w, h, light, sampler);
    if (ok)
        *ok = done;
    if (done) {
        EXPECT_EQ(w, out.width);
        EXPECT_EQ(h, out.height);
    }
    return FromWork(out);
}

constexpr auto kNearest = c32bppDIB::Sampler::Nearest;
constexpr auto kLinear = c32bppDIB::Sampler::Linear;

// A picture of one column whose stored row r holds value 10 x (r + 1) in every byte.
Picture Column(int rows)
{
    Picture p(1, rows);
    for (int r = 0; r < rows; ++r) {
        const int v = 10 * (r + 1);
        p.at(0, rows - 1 - r) = {v, v, v, 255};
    }
    return p;
}

} // namespace

TEST(DrawingEngine, NearestSamplerRepeatsPixels)
{
    const Picture source = TestPicture(4, 4, 8);
    Dib own(source);
    const Picture big = Stretched(own.dib, 0, 0, 4, 4, 0, 0, 8, 8, kNearest);
    ASSERT_EQ(big.width, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(big.at(x, y), source.at(x / 2, y / 2)) << x << "," << y;
}

TEST(DrawingEngine, LinearSamplerPositions)
{
    // Columns: a whole position reads its own column; half way mixes two.
    Picture row(2, 1);
    row.at(0, 0) = {10, 10, 10, 255};
    row.at(1, 0) = {200, 200, 200, 255};
    Dib two(row);
    const Picture wide = Stretched(two.dib, 0, 0, 2, 1, 0, 0, 4, 1, kLinear);
    EXPECT_EQ(wide.at(0, 0), (Px{10, 10, 10, 255}));
    EXPECT_EQ(wide.at(1, 0), (Px{105, 105, 105, 255}));
    EXPECT_EQ(wide.at(2, 0), (Px{200, 200, 200, 255}));  // the last column alone
    EXPECT_EQ(wide.at(3, 0), (Px{200, 200, 200, 255}));

    // Rows: the sample at stored row position 2.0 reads row 1 alone and position 0 row 0, so at
    // the same height the picture moves down by one row; at 0.5 row 0 is read alone.
    Dib column(Column(4));
    const Picture same = Stretched(column.dib, 0, 0, 1, 4, 0, 0, 1, 4, kLinear);
    EXPECT_EQ(same.stored(0, 0).b, 10);
    EXPECT_EQ(same.stored(0, 1).b, 10);
    EXPECT_EQ(same.stored(0, 2).b, 20);
    EXPECT_EQ(same.stored(0, 3).b, 30);
    const Picture tall = Stretched(column.dib, 0, 0, 1, 4, 0, 0, 1, 8, kLinear);
    EXPECT_EQ(tall.stored(0, 1).b, 10);  // position 0.5
    EXPECT_EQ(tall.stored(0, 3).b, 15);  // position 1.5: half of rows 1 and 0

    // The last column of a rectangle that does not start at column 0 is never mixed with the
    // column to its right.
    Picture four(4, 1);
    for (int x = 0; x < 4; ++x)
        four.at(x, 0) = {50 * x, 50 * x, 50 * x, 255};
    Dib quad(four);
    const Picture part = Stretched(quad.dib, 1, 0, 2, 1, 0, 0, 4, 1, kLinear);
    EXPECT_EQ(part.at(3, 0).b, 100);
    EXPECT_EQ(part.at(1, 0).b, 75);

    // A rectangle above the picture's bottom row mixes in the row below it at its bottom edge;
    // one that reaches the bottom row uses row 0 alone.
    const Picture upper = Stretched(column.dib, 0, 0, 1, 2, 0, 0, 1, 2, kLinear);  // stored rows 2, 3
    EXPECT_EQ(upper.stored(0, 0).b, 20);                                           // stored row 1
    const Picture lower = Stretched(column.dib, 0, 2, 1, 2, 0, 0, 1, 2, kLinear);  // stored rows 0, 1
    EXPECT_EQ(lower.stored(0, 0).b, 10);
}

TEST(DrawingEngine, ScalingCutsWhatLiesLeftAndAbove)
{
    const Picture source = TestPicture(50, 10, 9);
    Dib own(source);
    const Picture cut = Stretched(own.dib, 0, 0, 50, 10, -20, 0, 100, 10, kNearest);
    ASSERT_EQ(cut.width, 80);
    const Picture whole = Stretched(own.dib, 0, 0, 50, 10, 0, 0, 100, 10, kNearest);
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(cut.at(0, y), whole.at(20, y));
    const Picture top = Stretched(own.dib, 0, 0, 50, 10, 0, -4, 50, 20, kNearest);
    ASSERT_EQ(top.height, 16);
    const Picture all = Stretched(own.dib, 0, 0, 50, 10, 0, 0, 50, 20, kNearest);
    EXPECT_EQ(top.at(7, 0), all.at(7, 4));
    // Wholly outside: nothing, sizes unchanged.
    WorkImage out, in;
    std::int32_t w = 100, h = 10;
    float light = 0;
    EXPECT_FALSE(own.dib.StretchPixels(out, in, nullptr, 0, 0, 50, 10, -100, 0, w, h, light));
    EXPECT_EQ(w, 100);
    EXPECT_FALSE(own.dib.StretchPixels(out, in, nullptr, 45, 0, 10, 10, 0, 0, w, h, light));
    EXPECT_FALSE(own.dib.StretchPixels(out, in, nullptr, 0, 0, 50, 10, 0, 0, w = 0, h, light));
}

TEST(DrawingEngine, ScalingAgreesWithTheReference)
{
    const Picture source = TestPicture(31, 23, 10);
    Dib own(source);
    struct Case {
        int srcX, srcY, srcW, srcH, destX, destY, destW, destH;
    } cases[] = {
        {0, 0, 31, 23, 0, 0, 62, 46},  {0, 0, 31, 23, 0, 0, 15, 11}, {0, 0, 31, 23, 0, 0, 7, 40},
        {0, 0, 31, 23, 0, 0, 100, 3},  {4, 5, 20, 10, 0, 0, 33, 17}, {4, 5, 20, 10, -9, -3, 33, 17},
        {30, 22, 1, 1, 0, 0, 5, 5},    {0, 0, 31, 23, 0, 0, 31, 23}, {1, 0, 29, 23, 2, 0, -50, -30},
    };
    for (const Case& c : cases)
        for (bool linear : {false, true}) {
            bool ok = false;
            const Picture actual = Stretched(own.dib, c.srcX, c.srcY, c.srcW, c.srcH, c.destX, c.destY, c.destW,
                                             c.destH, linear ? kLinear : kNearest, &ok);
            ASSERT_TRUE(ok);
            const Picture expected =
                Stretch(source, c.srcX, c.srcY, c.srcW, c.srcH, c.destX, c.destY, c.destW, c.destH, linear);
            EXPECT_EQ(FirstDifference(expected, actual, linear ? 1 : 0), "")
                << c.srcX << "," << c.srcY << " " << c.srcW << "x" << c.srcH << " to " << c.destW << "x" << c.destH
                << (linear ? " linear" : " nearest");
        }
    // Into a bitmap at its size, with the lightness applied afterwards.
    for (bool linear : {false, true}) {
        c32bppDIB target;
        target.InitializeDIB(45, 14);
        WorkImage none, in;
        std::int32_t w = 45, h = 14;
        float light = -25;
        ASSERT_TRUE(own.dib.StretchPixels(none, in, &target, 0, 0, 31, 23, 0, 0, w, h, light,
                                          linear ? kLinear : kNearest));
        EXPECT_EQ(light, 0);
        Picture expected = StretchInto(source, 45, 14, linear);
        for (Px& p : expected.px)
            p = Lighten(p, -25);
        EXPECT_EQ(FirstDifference(expected, FromDIB(target), linear ? 1 : 0), "");
    }
    // The property chooses when no sampler is named.
    own.dib.setHighQualityInterpolation(true);
    EXPECT_EQ(Stretched(own.dib, 0, 0, 31, 23, 0, 0, 40, 30, c32bppDIB::Sampler::Property),
              Stretched(own.dib, 0, 0, 31, 23, 0, 0, 40, 30, kLinear));
}

// ---- Rotation and Render -------------------------------------------------------------------

namespace {

// Render onto a surface or into a bitmap holding `start`, and the reference's drawing.
struct Drawn {
    bool ok = false;
    Picture picture;
};

Drawn RenderWith(c32bppDIB& dib, const Picture& start, bool bitmap, const RenderArgs& a, bool halfTone = true)
{
    Drawn d;
    if (bitmap) {
        Dib target(start);
        d.ok = dib.Render(nullptr, a.destX, a.destY, a.destWidth, a.destHeight, a.srcX, a.srcY, a.srcWidth,
                          a.srcHeight, a.opacity, true, halfTone, &target.dib, a.grey, a.light, a.angle, a.center);
        d.picture = FromDIB(target.dib);
    } else {
        MemorySurface surface(start);
        d.ok = dib.Render(&surface, a.destX, a.destY, a.destWidth, a.destHeight, a.srcX, a.srcY, a.srcWidth,
                          a.srcHeight, a.opacity, true, halfTone, nullptr, a.grey, a.light, a.angle, a.center);
        d.picture = surface.picture;
    }
    return d;
}

Drawn ReferenceOf(const Picture& source, const Picture& start, bool bitmap, const RenderArgs& a, bool linear)
{
    Drawn d;
    d.picture = start;
    d.ok = Render(d.picture, bitmap, source, a, linear);
    return d;
}

} // namespace

TEST(DrawingEngine, RotationAgreesWithTheReference)
{
    const Picture source = TestPicture(21, 13, 11);
    struct Case {
        int srcX, srcY, srcW, srcH, destX, destY, destW, destH;
    } cases[] = {
        {0, 0, 21, 13, 10, 12, 21, 13},
        {0, 0, 21, 13, 4, 6, 40, 20},
        {3, 2, 12, 9, -5, -3, 12, 9},
        {0, 0, 21, 13, 8, 8, -21, 13},
        {0, 0, 21, 13, 30, 25, 21, -26},
    };
    for (bool linear : {false, true})
        for (float angle : {90.0f, 45.0f, 45.6f, -90.0f, 30.0f, 180.0f, 270.0f, 13.0f, -45.0f, 0.4f})
            for (const Case& c : cases)
                for (bool bitmap : {false, true})
                    for (int opacity : {100, 60}) {
                        Dib own(source);
                        own.dib.setHighQualityInterpolation(linear);
                        const Picture start = bitmap ? TestPicture(50, 44, 12) : Background(50, 44);
                        const RenderArgs args{c.destX, c.destY, c.destW, c.destH, c.srcX, c.srcY, c.srcW,
                                              c.srcH,  opacity, -1,      0,       angle,   false};
                        const Drawn expected = ReferenceOf(source, start, bitmap, args, linear);
                        const Drawn actual = RenderWith(own.dib, start, bitmap, args);
                        const std::string what = "angle " + std::to_string(angle) + " dest " + std::to_string(c.destW)
                            + "x" + std::to_string(c.destH) + (linear ? " linear" : " nearest")
                            + (bitmap ? " bitmap" : " surface") + " opacity " + std::to_string(opacity);
                        EXPECT_EQ(actual.ok, expected.ok) << what;
                        EXPECT_EQ(FirstDifference(expected.picture, actual.picture, linear ? 1 : 0), "") << what;
                    }
}

// Turned into itself: the square is made from the picture as it was before the drawing, the
// same as into a copy of it.
TEST(DrawingEngine, TurningIntoItself)
{
    const Picture source = TestPicture(21, 13, 31);
    for (bool linear : {false, true}) {
        Dib own(source);
        own.dib.setGDIplusEnabled(false);
        own.dib.setHighQualityInterpolation(linear);
        Dib other(source);
        ASSERT_TRUE(own.dib.RenderRotated(nullptr, 30, 2, 1, 21, 13, 3, 2, 15, 9, 100, &other.dib, -1, 0));
        ASSERT_TRUE(own.dib.RenderRotated(nullptr, 30, 2, 1, 21, 13, 3, 2, 15, 9, 100, &own.dib, -1, 0));
        EXPECT_EQ(FromDIB(other.dib), FromDIB(own.dib)) << linear;
        const Picture square = RotateSquare(source, 3, 2, 15, 9, 21, 13, 30, linear);
        Picture expected = source;
        ASSERT_TRUE(Blend(expected, true, &square, source, 0, 0, 2 + 10 - square.width / 2, 1 + 6 - square.width / 2,
                          square.width, square.width, 255, -1, 0));
        EXPECT_EQ(FirstDifference(expected, FromDIB(own.dib), linear ? 1 : 0), "") << linear;
    }
}

TEST(DrawingEngine, RotationDirectionAndSquare)
{
    // A 6 x 4 picture whose top row is red and the rest blue, turned 90 degrees about the
    // centre of a 6 x 4 rectangle at (20, 20) into a clear bitmap: the square is
    // round(sqrt(36 + 16)) = 7 pixels, and the red edge ends up on the right.
    Picture source = Solid(6, 4, {200, 0, 0, 255});
    for (int x = 0; x < 6; ++x)
        source.at(x, 0) = {0, 0, 200, 255};
    auto extent = [&](float angle) {
        Dib own(source);
        c32bppDIB target;
        target.InitializeDIB(50, 50);
        EXPECT_TRUE(own.dib.Render(nullptr, 20, 20, 0, 0, 0, 0, 0, 0, 100, true, true, &target, -1, 0, angle));
        const Picture out = FromDIB(target);
        int redX = -1, minX = 99, maxX = -1, minY = 99, maxY = -1;
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 50; ++x)
                if (out.at(x, y).a != 0) {
                    minX = std::min(minX, x), maxX = std::max(maxX, x);
                    minY = std::min(minY, y), maxY = std::max(maxY, y);
                    if (out.at(x, y).r == 200)
                        redX = x;
                }
        return std::array<int, 5>{redX, minX, maxX, minY, maxY};
    };
    const auto clockwise = extent(90);
    EXPECT_EQ(clockwise[0], clockwise[2]);   // red on the right
    EXPECT_EQ(clockwise[2] - clockwise[1] + 1, 4);  // turned: 4 wide, 6 high
    EXPECT_EQ(clockwise[4] - clockwise[3] + 1, 6);
    // The square's centre is the rectangle's centre (23, 22): the square starts at 23 - 3.
    EXPECT_GE(clockwise[1], 20);
    EXPECT_LE(clockwise[2], 26);
    const auto counter = extent(-90);
    EXPECT_EQ(counter[0], counter[1]);  // red on the left
    // 45.6 degrees turns by 46.
    Dib a(source), b(source);
    const Picture start = Background(40, 40);
    EXPECT_EQ(RenderWith(a.dib, start, false, {10, 10, 0, 0, 0, 0, 0, 0, 100, -1, 0, 45.6f, false}).picture,
              RenderWith(b.dib, start, false, {10, 10, 0, 0, 0, 0, 0, 0, 100, -1, 0, 46.0f, false}).picture);
}

TEST(DrawingEngine, RenderArgumentsAgreeWithTheReference)
{
    const Picture source = TestPicture(40, 24, 13);
    struct Case {
        const char* what;
        RenderArgs args;
        bool linear;            // the sampler the drawing should scale with
        bool highQuality = false;
        bool halfTone = true;
    } cases[] = {
        {"plain", {3, 4}, false},
        {"opacity 50", {3, 4, 0, 0, 0, 0, 0, 0, 50}, false},
        {"opacity 150 is 50", {3, 4, 0, 0, 0, 0, 0, 0, 150}, false},
        {"opacity 200 is 100", {3, 4, 0, 0, 0, 0, 0, 0, 200}, false},
        {"opacity 1", {3, 4, 0, 0, 0, 0, 0, 0, 1}, false},
        {"opacity 0 draws nothing", {3, 4, 0, 0, 0, 0, 0, 0, 0}, false},
        {"right half stretched", {3, 4, 0, 0, 20}, true},
        {"right half, nearest without half-tone", {3, 4, 0, 0, 20}, false, false, false},
        {"negative source start", {3, 4, 0, 0, -5, -5}, false},
        {"source width negative mirrors", {3, 4, 0, 0, 0, 0, -40}, false},
        {"destination height negative mirrors", {3, 4, 0, -24}, false},
        {"mirrored and stretched", {-7, 2, -60, 30}, false},
        {"mirrored, stretched, smooth", {-7, 2, -60, 30}, true, true},
        {"stretched smoothly", {5, -6, 77, 41}, true, true},
        {"stretched with lightness", {5, 6, 30, 50, 0, 0, 0, 0, 100, -1, 35}, false},
        {"lightness 150 is none", {3, 4, 0, 0, 0, 0, 0, 0, 100, -1, 150}, false},
        {"lighter", {3, 4, 0, 0, 0, 0, 0, 0, 100, -1, 40}, false},
        {"darker at half opacity", {-3, -4, 0, 0, 0, 0, 0, 0, 50, -1, -60}, false},
        {"grey", {3, 4, 0, 0, 0, 0, 0, 0, 100, 0}, false},
        {"grey at 70", {3, 4, 0, 0, 0, 0, 0, 0, 70, 1}, false},
        {"angle 720 is not turned", {3, 4, 0, 0, 0, 0, 0, 0, 100, -1, 0, 720}, false},
        {"angle 0.5 takes the turned path", {3, 4, 0, 0, 0, 0, 0, 0, 100, -1, 0, 0.5f}, false},
        {"centred", {30, 20, 0, 0, 0, 0, 0, 0, 100, -1, 0, 0, true}, false},
        {"centred and turned", {30, 20, 0, 0, 0, 0, 0, 0, 100, -1, 0, 30, true}, false},
        {"turned, mirrored, lighter, grey", {25, 20, -30, 20, 2, 3, 30, 18, 80, 2, 20, 120}, true, true},
        {"source outside the picture", {3, 4, 0, 0, 40}, false},
        {"past the edges", {50, 30, 0, 0}, false},
    };
    for (const Case& c : cases)
        for (bool bitmap : {false, true}) {
            Dib own(source);
            own.dib.setHighQualityInterpolation(c.highQuality);
            const Picture start = bitmap ? TestPicture(64, 48, 14) : Background(64, 48);
            const Drawn expected = ReferenceOf(source, start, bitmap, c.args, c.linear);
            const Drawn actual = RenderWith(own.dib, start, bitmap, c.args, c.halfTone);
            EXPECT_EQ(actual.ok, expected.ok) << c.what << (bitmap ? " bitmap" : " surface");
            EXPECT_EQ(FirstDifference(expected.picture, actual.picture, c.linear ? 1 : 0), "")
                << c.what << (bitmap ? " bitmap" : " surface");
        }
}

TEST(DrawingEngine, RenderRefusals)
{
    c32bppDIB empty;
    MemorySurface surface(Background(10, 10));
    EXPECT_FALSE(empty.Render(&surface, 0, 0, 0, 0, 0, 0, 0, 0, 0));  // opacity 0, no picture
    EXPECT_FALSE(empty.Render(&surface));
    Dib own(TestPicture(8, 8, 15));
    EXPECT_TRUE(own.dib.Render(&surface, 0, 0, 0, 0, 0, 0, 0, 0, 0));  // opacity 0 with a picture
    EXPECT_TRUE(own.dib.Render(&surface, 0, 0, 0, 0, 0, 0, 0, 0, -5));
    EXPECT_FALSE(own.dib.Render(nullptr));                             // nowhere to draw
    EXPECT_FALSE(own.dib.Render(&surface, 0, 0, 0, 0, 8, 0));          // source start at the edge
    EXPECT_FALSE(own.dib.Render(&surface, 0, 0, 0, 0, 0, 9, 0, 0, 100, true, true, nullptr, -1, 0, 30));
    EXPECT_FALSE(own.dib.Render(nullptr, 0, 0, 0, 0, 0, 0, 0, 0, 100, true, true, &own.dib));  // into itself
    EXPECT_EQ(surface.picture, Background(10, 10));
    // `blend` False draws as True does.
    MemorySurface a(Background(10, 10)), b(Background(10, 10));
    EXPECT_TRUE(own.dib.Render(&a, 1, 1, 0, 0, 0, 0, 0, 0, 60, true));
    EXPECT_TRUE(own.dib.Render(&b, 1, 1, 0, 0, 0, 0, 0, 0, 60, false));
    EXPECT_EQ(a.picture, b.picture);
}

TEST(DrawingEngine, RenderChoosesTheBridgeOrTheEngine)
{
    const RecordingBridgeInstalled installed;
    Dib own(TestPicture(10, 8, 16));
    ASSERT_TRUE(own.dib.isGDIplusEnabled());
    own.dib.setHighQualityInterpolation(true);
    MemorySurface surface(Background(30, 30));

    // Plain drawing is the engine's (the blit's place), also with the bridge at hand.
    EXPECT_TRUE(own.dib.Render(&surface, 2, 2));
    EXPECT_EQ(g_log.paints, 0);
    EXPECT_EQ(surface.writes, 1);
    // Stretched smoothly, grey, lighter, mirrored: the bridge, with the percentage.
    EXPECT_TRUE(own.dib.Render(&surface, 2, 2, 20, 16, 0, 0, 0, 0, 150));
    EXPECT_EQ(g_log.paints, 1);
    EXPECT_EQ(g_log.opacity, 50);
    EXPECT_TRUE(g_log.smooth);
    EXPECT_FALSE(g_log.toBitmap);
    EXPECT_TRUE(own.dib.Render(&surface, 2, 2, 0, 0, 0, 0, 0, 0, 100, true, true, nullptr, 3));
    EXPECT_EQ(g_log.grey, 3);
    EXPECT_TRUE(own.dib.Render(&surface, 2, 2, 0, 0, 0, 0, 0, 0, 100, true, true, nullptr, -1, 20));
    EXPECT_EQ(g_log.light, 20);
    EXPECT_TRUE(own.dib.Render(&surface, 2, 2, -10));
    EXPECT_EQ(g_log.paints, 4);
    // Stretched without smoothing: the engine.
    own.dib.setHighQualityInterpolation(false);
    EXPECT_TRUE(own.dib.Render(&surface, 2, 2, 20, 16));
    EXPECT_EQ(g_log.paints, 4);
    // A host token, or a kept bridge, sends even plain drawing to the bridge.
    own.dib.setGdiToken(5);
    EXPECT_TRUE(own.dib.Render(&surface, 2, 2));
    EXPECT_EQ(g_log.paints, 5);
    own.dib.setGdiToken(0);
    own.dib.setKeepGDIplusActive(true);
    c32bppDIB host;
    host.InitializeDIB(20, 20);
    EXPECT_TRUE(own.dib.Render(nullptr, 2, 2, 0, 0, 0, 0, 0, 0, 100, true, true, &host));
    EXPECT_EQ(g_log.paints, 6);
    EXPECT_TRUE(g_log.toBitmap);
    EXPECT_FALSE(host.DCSelected());
    own.dib.setKeepGDIplusActive(false);
    // The bridge's failure is the answer; there is no second way.
    g_log.answer = false;
    EXPECT_FALSE(own.dib.Render(&surface, 2, 2, 0, 0, 0, 0, 0, 0, 100, true, true, nullptr, 0));
    // Turning asks the bridge first and draws itself when the bridge fails.
    const Picture before = surface.picture;
    EXPECT_TRUE(own.dib.Render(&surface, 2, 2, 0, 0, 0, 0, 0, 0, 100, true, true, nullptr, -1, 0, 30));
    EXPECT_EQ(g_log.angle, 30);
    EXPECT_NE(surface.picture, before);
    // Without the back end everything is the engine's.
    own.dib.setGDIplusEnabled(false);
    const int paints = g_log.paints;
    EXPECT_TRUE(own.dib.Render(&surface, 2, 2, -20, 16, 0, 0, 0, 0, 100, true, true, nullptr, 1, 10, 45));
    EXPECT_EQ(g_log.paints, paints);
}

TEST(DrawingEngine, DropShadowOnTheSpot)
{
    const Picture source = TestPicture(9, 7, 17);
    Dib own(source);
    for (bool bitmap : {false, true}) {
        const Picture start = bitmap ? TestPicture(30, 30, 18) : Background(30, 30);
        Picture expected = start;
        const Picture shadow = DropShadow(source, 4, 0xC0C0C0);
        EXPECT_TRUE(Blend(expected, bitmap, nullptr, shadow, 0, 0, 5, 3, shadow.width, shadow.height, 127, -1, 0));
        Drawn actual;
        if (bitmap) {
            Dib target(start);
            actual.ok = own.dib.RenderDropShadow_JIT(nullptr, 5, 3, 4, 0xC0C0C0, 50, 0, &target.dib);
            actual.picture = FromDIB(target.dib);
        } else {
            MemorySurface surface(start);
            actual.ok = own.dib.RenderDropShadow_JIT(&surface, 5, 3);
            actual.picture = surface.picture;
        }
        EXPECT_TRUE(actual.ok);
        EXPECT_EQ(FirstDifference(expected, actual.picture), "") << bitmap;
    }
    c32bppDIB empty;
    MemorySurface surface(Background(5, 5));
    EXPECT_FALSE(empty.RenderDropShadow_JIT(&surface, 0, 0));
}

// ---- Instruction sets ------------------------------------------------------------------------

namespace {

// Draws with the kernels of one instruction set, then goes back to the best.
template <class Draw>
Picture WithKernels(PixelKernels::Isa isa, Draw draw)
{
    EXPECT_TRUE(PixelKernels::Use(isa));
    Picture out = draw();
    PixelKernels::Use_Chosen();
    return out;
}

// A test picture with some colour bytes above their alpha, which take the blending's slow way.
Picture Rough(int w, int h, unsigned seed)
{
    Picture p = TestPicture(w, h, seed);
    for (std::size_t i = seed % 7; i < p.px.size(); i += 7)
        p.px[i].g = 255;
    return p;
}

// The instruction sets this processor runs, the base one first.
std::vector<PixelKernels::Isa> IsasHere()
{
    using PixelKernels::Isa;
    std::vector<Isa> isas;
    for (Isa isa : {Isa::Base, Isa::Avx2, Isa::Avx512})
        if (isa <= PixelKernels::Supported())
            isas.push_back(isa);
    return isas;
}

// A picture of flat patches of 1 to 6 pixels a side, many opaque: over a patch every tap of
// the two-by-two sampler is the same, so the sums sit on whole numbers or just below them, where
// the last bit of each product and sum decides the byte.
Picture Patches(int w, int h, unsigned seed)
{
    const Picture colours = TestPicture(w, h, seed);
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int side = 1 + static_cast<int>((seed + static_cast<unsigned>(x / 7 + y / 5)) % 6);
            Px c = colours.at(x / side * side, y / side * side);
            if ((x / 9 + y / 6) % 3 == 0)
                c = {c.b | 1, c.g, c.r, 255};
            p.at(x, y) = c;
        }
    return p;
}

// A clear picture with scattered pixels and patches that are not: lone ones (so that a group of
// columns has one tap that is not clear, at its first or last pixel or beside it), a few with a
// colour under alpha 0 (not clear either), and opaque patches.
Picture Sparse(int w, int h, unsigned seed)
{
    const Picture colours = TestPicture(w, h, seed);
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const unsigned pick = (static_cast<unsigned>(x * 7 + y * 13) + seed) % 23;
            const bool patch = (x / 6 + y / 4 + static_cast<int>(seed)) % 5 == 0 && x % 6 < 3;
            if (patch)
                p.at(x, y) = {colours.at(x, y).b, colours.at(x, y).g, colours.at(x, y).r, 255};
            else if (pick == 0)
                p.at(x, y) = colours.at(x, y);
            else if (pick == 1)
                p.at(x, y) = {0, 1 + static_cast<int>(seed % 3), 0, 0};
        }
    return p;
}

// A photo-like picture: smooth colour fields under a grain, so that nearly every pixel has a
// colour of its own; opaque, or (`alpha`) with a smooth partial alpha everywhere.
Picture Photo(int w, int h, unsigned seed, bool alpha)
{
    Picture p(w, h);
    std::uint32_t state = seed;
    auto channel = [](double v) { return std::clamp(static_cast<int>(std::lround(v)), 0, 255); };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            state = state * 1664525u + 1013904223u;
            const int grain = static_cast<int>(state >> 24) % 25 - 12;
            const int a = alpha ? std::clamp(channel(128 + 125 * std::sin(x * 0.21 + seed) * std::cos(y * 0.17)), 1, 254)
                                : 255;
            const int c[3] = {channel(128 + 100 * std::sin(x * 0.09 + seed) + grain),
                              channel(128 + 100 * std::cos(y * 0.13) + grain),
                              channel(128 + 90 * std::sin((x + y) * 0.05) + grain)};
            p.at(x, y) = {c[0] * a / 255, c[1] * a / 255, c[2] * a / 255, a};
        }
    return p;
}

// An item's icon: a photo-like rounded square whose edge fades over two pixels, on clear ground.
Picture Icon(int w, int h, unsigned seed)
{
    Picture p = Photo(w, h, seed, false);
    const double radius = std::min(w, h) * 0.3, cx = w / 2.0, cy = h / 2.0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The distance outside the square's rounded corners, from its edge.
            const double dx = std::max(std::abs(x + 0.5 - cx) - (cx - 2 - radius), 0.0);
            const double dy = std::max(std::abs(y + 0.5 - cy) - (cy - 2 - radius), 0.0);
            const double cover = std::clamp((radius - std::hypot(dx, dy)) / 2, 0.0, 1.0);
            Px& px = p.at(x, y);
            const int a = static_cast<int>(std::lround(cover * 255));
            px = {px.b * a / 255, px.g * a / 255, px.r * a / 255, a};
        }
    return p;
}

} // namespace

// The build in use is the one the trial on first use found fastest: one of those this processor
// runs, and the one the drawing gets while no test chose another.
TEST(DrawingEngine, TheChosenBuildIsOneThisProcessorRuns)
{
    using PixelKernels::Isa;
    const Isa chosen = PixelKernels::Best();
    EXPECT_LE(chosen, PixelKernels::Supported());
    EXPECT_EQ(PixelKernels::Best(), chosen) << "chosen once for the run";
    ASSERT_TRUE(PixelKernels::Use(chosen));
    const PixelKernels::Table* tables[] = {&PixelKernels::BaseTable(), &PixelKernels::Avx2Table(),
                                           &PixelKernels::Avx512Table()};
    EXPECT_EQ(&PixelKernels::Active(), tables[static_cast<int>(chosen)]);
    for (Isa isa : {Isa::Base, Isa::Avx2, Isa::Avx512}) {
        EXPECT_EQ(PixelKernels::Use(isa), isa <= PixelKernels::Supported()) << static_cast<int>(isa);
        if (isa > PixelKernels::Supported())
            EXPECT_EQ(&PixelKernels::Active(), tables[static_cast<int>(PixelKernels::Supported())])
                << "a build the processor lacks changes nothing";
    }
    PixelKernels::Use_Chosen();
}

// The sampler's rows take the build chosen for their width, one trial per class of widths and
// kept for the run, unless a test chose a build for everything.
TEST(DrawingEngine, TheSamplerTakesTheBuildChosenForItsWidth)
{
    using PixelKernels::Isa;
    const PixelKernels::Table* tables[] = {&PixelKernels::BaseTable(), &PixelKernels::Avx2Table(),
                                           &PixelKernels::Avx512Table()};
    const struct {
        std::int64_t columns;
        int widthClass;
    } widths[] = {{1, 0}, {256, 0}, {257, 1}, {400, 1}, {512, 1}, {640, 2}, {1024, 2},
                  {1025, 3}, {1600, 3}, {2048, 3}, {2049, 4}, {100000, 4}};
    PixelKernels::Use_Chosen();
    for (const auto& w : widths) {
        EXPECT_EQ(PixelKernels::Width_Class(w.columns), w.widthClass) << w.columns;
        const Isa chosen = PixelKernels::Best_For_Width(w.columns);
        EXPECT_LE(chosen, PixelKernels::Supported()) << w.columns;
        EXPECT_EQ(PixelKernels::Best_For_Width(w.columns), chosen) << "chosen once for the run: " << w.columns;
        EXPECT_EQ(&PixelKernels::Sampler(w.columns), tables[static_cast<int>(chosen)]) << w.columns;
    }
    EXPECT_EQ(PixelKernels::Best(), PixelKernels::Best_For_Width(PixelKernels::kNarrowestClass));
    for (Isa isa : IsasHere()) {
        ASSERT_TRUE(PixelKernels::Use(isa));
        for (const auto& w : widths)
            EXPECT_EQ(&PixelKernels::Sampler(w.columns), tables[static_cast<int>(isa)]) << w.columns;
    }
    PixelKernels::Use_Chosen();
}

// The choice from the builds' times: the least, of equal times the narrower build; times of
// builds above the widest the processor runs are not looked at.
TEST(DrawingEngine, TheFastestBuildOfTheTrialsTimesIsChosen)
{
    using PixelKernels::Isa;
    const struct {
        const char* name;
        double least[3];
        Isa widest;
        Isa chosen;
    } cases[] = {
        {"the widest fastest", {3.0, 2.0, 1.0}, Isa::Avx512, Isa::Avx512},
        {"AVX2 ahead of AVX-512 on long rows", {3.0, 1.0, 1.2}, Isa::Avx512, Isa::Avx2},
        {"the base fastest", {1.0, 1.5, 2.0}, Isa::Avx512, Isa::Base},
        {"equal times: the narrower", {2.0, 1.0, 1.0}, Isa::Avx512, Isa::Avx2},
        {"all equal", {1.0, 1.0, 1.0}, Isa::Avx512, Isa::Base},
        {"no AVX-512 here", {3.0, 2.0, 0.5}, Isa::Avx2, Isa::Avx2},
        {"the base build alone", {3.0, 0.5, 0.5}, Isa::Base, Isa::Base},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PixelKernels::Fastest_Of(c.least, c.widest), c.chosen) << c.name;
}

// The choice by whole pictures: the builds the strip found within half again of its fastest
// take turns, each draws its pictures, and once each has drawn its share the least time per pixel
// decides if it leads the strip's choice clearly; a build the strip found far slower, or one
// above the widest, never draws; with one candidate the strip's choice holds at once; times told
// after the choice change nothing.
TEST(DrawingEngine, ThePicturesTimesChooseAmongTheBuildsTheStripFoundClose)
{
    using PixelKernels::Isa;
    using PixelKernels::Picture_Trial;
    const struct {
        const char* name;
        double strip[3];
        Isa widest;
        double perPixel[3]; // each build's time per pixel on the pictures
        Isa chosen;
        int pictures;       // drawn before the choice
    } cases[] = {
        {"the pictures reverse the strip", {4.0, 2.3, 2.0}, Isa::Avx512, {9.0, 0.7, 1.0}, Isa::Avx2, 10},
        {"the pictures confirm the strip", {4.0, 2.3, 2.0}, Isa::Avx512, {9.0, 1.1, 1.0}, Isa::Avx512, 10},
        {"equal on the pictures: the strip's", {4.0, 2.3, 2.0}, Isa::Avx512, {9.0, 1.0, 1.0}, Isa::Avx512, 10},
        {"a little ahead on the pictures: the strip's", {4.0, 2.3, 2.0}, Isa::Avx512, {9.0, 0.97, 1.0}, Isa::Avx512, 10},
        {"the strip's choice behind the other", {4.0, 2.0, 2.3}, Isa::Avx512, {9.0, 1.0, 0.8}, Isa::Avx512, 10},
        {"three close builds", {1.2, 1.1, 1.0}, Isa::Avx512, {0.5, 0.9, 1.0}, Isa::Base, 15},
        {"no other build close", {4.0, 3.1, 2.0}, Isa::Avx512, {0.1, 0.1, 1.0}, Isa::Avx512, 0},
        {"no AVX-512 here", {4.0, 2.0, 0.1}, Isa::Avx2, {1.0, 1.0, 0.1}, Isa::Avx2, 0},
    };
    for (const auto& c : cases) {
        Picture_Trial trial;
        trial.Open(c.strip, c.widest);
        int pictures = 0;
        int drawn[3] = {};
        for (; !trial.Settled() && pictures < 50; ++pictures) {
            const Isa build = trial.Next();
            ASSERT_LE(build, c.widest) << c.name;
            ++drawn[static_cast<int>(build)];
            // The first picture of each build is slow (its memory is new), the later ones not.
            const double slower = drawn[static_cast<int>(build)] == 1 ? 5 : 1;
            trial.Took(build, c.perPixel[static_cast<int>(build)] * slower);
        }
        EXPECT_TRUE(trial.Settled()) << c.name;
        EXPECT_EQ(trial.Choice(), c.chosen) << c.name;
        EXPECT_EQ(pictures, c.pictures) << c.name;
        for (int b = 0; b < 3; ++b)
            EXPECT_TRUE(drawn[b] == 0 || drawn[b] == Picture_Trial::kTurns) << c.name << " build " << b;
        EXPECT_EQ(trial.Next(), c.chosen) << c.name;
        trial.Took(Isa::Base, 0.0);
        EXPECT_EQ(trial.Choice(), c.chosen) << c.name;
    }
}

// In the drawing, a class of widths still choosing times its pictures (a test's build never),
// and a picture too small to time takes the class's current build.
TEST(DrawingEngine, ThePicturesOfAChoosingClassAreTimed)
{
    PixelKernels::Use_Chosen();
    const std::int64_t columns = 5000; // the widest class
    const PixelKernels::Sampler_Turn small = PixelKernels::Sampler_For_Picture(columns, 10);
    EXPECT_FALSE(small.timed);
    EXPECT_EQ(small.isa, PixelKernels::Best_For_Width(columns));
    for (int i = 0; i < 20 && !PixelKernels::Width_Settled(columns); ++i) {
        const PixelKernels::Sampler_Turn turn = PixelKernels::Sampler_For_Picture(columns, columns * 100);
        EXPECT_TRUE(turn.timed);
        PixelKernels::Sampler_Took(turn, 1.0, columns * 100);
    }
    EXPECT_TRUE(PixelKernels::Width_Settled(columns));
    const PixelKernels::Sampler_Turn after = PixelKernels::Sampler_For_Picture(columns, columns * 100);
    EXPECT_FALSE(after.timed);
    EXPECT_EQ(after.isa, PixelKernels::Best_For_Width(columns));
    for (PixelKernels::Isa isa : IsasHere()) {
        ASSERT_TRUE(PixelKernels::Use(isa));
        const PixelKernels::Sampler_Turn forced = PixelKernels::Sampler_For_Picture(1600, 1600 * 1200);
        EXPECT_FALSE(forced.timed);
        EXPECT_EQ(forced.isa, isa);
        EXPECT_EQ(forced.table, &PixelKernels::Sampler(1600));
    }
    PixelKernels::Use_Chosen();
}

// Scaling with the two-by-two sampler gives, in every build of the kernels, the bytes of the
// plain reference of its whole-number definition to the bit: on flat patches, on noise, on clear
// ground with scattered pixels that are not (which groups of clear columns skip), on photo-like
// pictures (opaque, and partly clear everywhere) and on an icon with soft edges, scaled
// up and down by many factors (among them those whose groups of columns span just under and
// over what each build reads at once, and groups that end at the last column read, where only
// their own pixels may be loaded), from rectangles at odd places, cut at the left and top, and
// into target bitmaps of several sizes.
TEST(DrawingEngine, LinearScalingIsExactInEveryBuild)
{
    const Picture pictures[] = {Patches(53, 41, 3), TestPicture(53, 41, 4), Patches(40, 40, 5), Sparse(40, 40, 8),
                                Photo(40, 40, 11, false), Photo(40, 40, 12, true), Icon(40, 40, 13)};
    struct Case {
        int srcX, srcY, srcW, srcH, destX, destY, destW, destH;
    } cases[] = {
        {0, 0, 40, 40, 0, 0, 25, 25},    {0, 0, 40, 40, 0, 0, 64, 64},     {3, 5, 35, 31, 0, 0, 22, 19},
        {1, 2, 37, 37, -7, -4, 80, 59},  {0, 0, 40, 40, 0, 0, 22, 22},     {0, 0, 40, 40, 0, 0, 21, 21},
        {0, 0, 40, 40, 0, 0, 20, 20},    {0, 0, 40, 40, 0, 0, 19, 19},     {0, 0, 40, 40, 0, 0, 10, 13},
        {5, 0, 17, 40, 0, 0, 160, 9},    {0, 0, 40, 40, -3, 0, 200, 150},  {2, 3, 36, 30, 0, -5, 77, 41},
        {0, 7, 40, 1, 0, 0, 90, 3},      {39, 39, 1, 1, 0, 0, 9, 9},       {0, 0, 40, 40, -13, -2, 29, 31},
        {11, 0, 29, 40, 0, 0, 16, 90},   {0, 0, 40, 40, -3, 0, 19, 19},
    };
    // Wide rows: four or eight columns at steps of 1.6 (as 1024 to 640), 1.75, 1.98, 1.5 and
    // 0.64, and of 2.62 to 4.37 (eight columns over two stretches of 64 bytes, the widest just
    // under and over 32 pixels; four columns as two pairs, each pair within 7 pixels, at steps
    // of 2.5 to 5), from the left edge and up to the right one; rows that the base
    // build makes wide first (four pixels at a time, and the last one to three alone) and whose
    // output rows end one, two or three columns after a group of four; a single output column.
    const Picture widePictures[] = {Patches(131, 23, 6),       TestPicture(131, 23, 7),  Sparse(131, 23, 9),
                                    Sparse(131, 23, 10),       Photo(131, 23, 14, false), Photo(131, 23, 15, true),
                                    Icon(131, 23, 16)};
    const Case wideCases[] = {
        {0, 0, 131, 23, 0, 0, 82, 15},  {0, 0, 131, 23, 0, 0, 75, 13},  {0, 0, 131, 23, 0, 0, 66, 12},
        {0, 0, 131, 23, 0, 0, 88, 16},  {1, 0, 130, 23, 0, 0, 204, 36}, {3, 2, 125, 19, -5, -1, 71, 12},
        {0, 0, 128, 23, 0, 0, 80, 14},  {96, 0, 35, 23, 0, 0, 21, 9},   {124, 1, 7, 20, 0, 0, 4, 11},
        {0, 0, 131, 23, 0, 0, 205, 30}, {0, 0, 131, 23, 0, 0, 133, 47}, {2, 1, 129, 22, 0, 0, 130, 22},
        {5, 0, 126, 23, 0, 0, 1, 40},   {0, 3, 3, 17, 0, 0, 7, 29},   {0, 0, 131, 23, 0, 0, 50, 9},
        {0, 0, 131, 23, 0, 0, 36, 7},   {0, 0, 131, 23, 0, 0, 31, 6},   {0, 0, 131, 23, 0, 0, 30, 6},
        {3, 0, 128, 23, 0, 0, 41, 8},   {0, 0, 131, 23, 0, 0, 28, 6},   {0, 0, 131, 23, 0, 0, 26, 5},
        {2, 0, 129, 23, 0, 0, 51, 9},
    };
    const std::pair<int, int> targets[] = {{25, 25}, {97, 70}, {16, 40}, {31, 8}};
    auto scalesExactly = [](PixelKernels::Isa isa, const Picture& source, c32bppDIB& own, const Case& c) {
        bool ok = false;
        const Picture actual =
            Stretched(own, c.srcX, c.srcY, c.srcW, c.srcH, c.destX, c.destY, c.destW, c.destH, kLinear, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(FirstDifference(
                      StretchWhole(source, c.srcX, c.srcY, c.srcW, c.srcH, c.destX, c.destY, c.destW, c.destH), actual),
                  "")
            << "build " << static_cast<int>(isa) << ": " << source.width << "x" << source.height << " at " << c.srcX
            << "," << c.srcY << " " << c.srcW << "x" << c.srcH << " to " << c.destX << "," << c.destY << " "
            << c.destW << "x" << c.destH;
    };
    for (PixelKernels::Isa isa : IsasHere()) {
        ASSERT_TRUE(PixelKernels::Use(isa));
        for (const Picture& source : widePictures) {
            Dib own(source);
            for (const Case& c : wideCases)
                scalesExactly(isa, source, own.dib, c);
        }
        for (const Picture& source : pictures) {
            Dib own(source);
            for (const Case& c : cases)
                scalesExactly(isa, source, own.dib, c);
            for (const auto& [w, h] : targets) {
                c32bppDIB target;
                target.InitializeDIB(w, h);
                WorkImage none, in;
                std::int32_t outW = w, outH = h;
                float light = 0;
                ASSERT_TRUE(own.dib.StretchPixels(none, in, &target, 0, 0, 0, 0, 0, 0, outW, outH, light, kLinear));
                EXPECT_EQ(FirstDifference(StretchIntoWhole(source, w, h), FromDIB(target)), "")
                    << "build " << static_cast<int>(isa) << ": into " << w << "x" << h;
            }
        }
    }
    PixelKernels::Use_Chosen();
}

// Each build's two passes give the whole-number sums of one column and one pixel at a time,
// for every count of columns (so every tail after the groups a build takes at once), taps side
// by side at steps up and down, weights at both ends and between, and rows of sums at their
// largest.
TEST(DrawingEngine, BothPassesOfEveryBuildAreTheWholeSums)
{
    constexpr int kWidth = 131;
    const Picture source = Photo(kWidth, 1, 21, true);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(kWidth) * 4);
    for (int x = 0; x < kWidth; ++x) {
        const Px& px = source.at(x, 0);
        const int channels[4] = {px.b, px.g, px.r, px.a};
        for (int k = 0; k < 4; ++k)
            row[static_cast<std::size_t>(x) * 4 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(channels[k]);
    }
    row[0] = row[1] = row[2] = row[3] = 255; // an opaque white first pixel
    const PixelKernels::Table* tables[] = {&PixelKernels::BaseTable(), &PixelKernels::Avx2Table(),
                                           &PixelKernels::Avx512Table()};
    for (double step : {0.37, 0.9, 1.6, 4.3}) {
        const auto n = static_cast<std::size_t>((kWidth - 2) / step) + 1;
        std::vector<std::int32_t> at(n);
        std::vector<std::uint32_t> weights(n);
        for (std::size_t i = 0; i < n; ++i) {
            at[i] = static_cast<std::int32_t>(static_cast<double>(i) * step) * 4;
            const auto x1 = static_cast<std::uint32_t>(i % 5 == 0 ? 0 : i % 5 == 1 ? 16384 : (i * 2731) % 16385);
            weights[i] = (16384 - x1) | x1 << 16;
        }
        // One column at a time.
        std::vector<std::int16_t> expected(n * 4);
        for (std::size_t i = 0; i < n; ++i)
            for (int k = 0; k < 4; ++k) {
                const int x1 = static_cast<int>(weights[i] >> 16);
                expected[i * 4 + static_cast<std::size_t>(k)] = static_cast<std::int16_t>(
                    (row[static_cast<std::size_t>(at[i] + k)] * (16384 - x1) + row[static_cast<std::size_t>(at[i] + 4 + k)] * x1)
                    >> 7);
            }
        for (PixelKernels::Isa isa : IsasHere()) {
            const PixelKernels::Table& kernels = *tables[static_cast<int>(isa)];
            for (std::size_t count = 0; count <= n; count += count < 40 ? 1 : 13) {
                std::vector<std::int16_t> across(count * 4 + 4, -1);
                kernels.acrossRow(row.data(), {at.data(), weights.data()}, static_cast<std::int64_t>(count),
                                  across.data());
                EXPECT_TRUE(std::equal(across.begin(), across.begin() + static_cast<std::ptrdiff_t>(count * 4),
                                       expected.begin()))
                    << "across, build " << static_cast<int>(isa) << " step " << step << " count " << count;
                EXPECT_EQ(across[count * 4], -1) << "nothing written past the columns";
            }
        }
    }
    // Down: rows of sums (the largest, 32,640, among them) with several row weights.
    std::vector<std::int16_t> row0(kWidth * 4), row1(kWidth * 4);
    for (std::size_t i = 0; i < row0.size(); ++i) {
        row0[i] = static_cast<std::int16_t>(i % 7 == 0 ? 32640 : (i * 977) % 32641);
        row1[i] = static_cast<std::int16_t>(i % 5 == 0 ? 32640 : (i * 3313) % 32641);
    }
    for (int y1 : {0, 1, 5461, 8192, 16383, 16384}) {
        std::vector<std::uint8_t> expected(row0.size());
        for (std::size_t i = 0; i < row0.size(); ++i)
            expected[i] = static_cast<std::uint8_t>((row0[i] * (16384 - y1) + row1[i] * y1) >> 21);
        for (PixelKernels::Isa isa : IsasHere())
            for (std::int64_t count = 0; count <= kWidth; count += count < 40 ? 1 : 13) {
                std::vector<std::uint8_t> out(static_cast<std::size_t>(count) * 4 + 4, 7);
                tables[static_cast<int>(isa)]->downRow(row0.data(), row1.data(), count, y1, out.data());
                EXPECT_TRUE(std::equal(out.begin(), out.begin() + count * 4, expected.begin()))
                    << "down, build " << static_cast<int>(isa) << " weight " << y1 << " count " << count;
                EXPECT_EQ(out[static_cast<std::size_t>(count) * 4], 7) << "nothing written past the pixels";
            }
    }
}

// Whole values stay whole in every build, with the same bytes in each: a fully opaque photo-like
// picture scaled up and down stays opaque everywhere, and every output pixel whose weighing taps
// are all the same pixel (flat patches, and the opaque photo's alpha) is that pixel, at
// 120 x 90, 640 x 480 and 1600 x 1200. On the point of sale's item-picture path (the half-tone
// stretch, composed over an opaque background) an opaque picture gives the same pixels over
// white and over black.
TEST(DrawingEngine, OpaqueStaysOpaqueAndWholeValuesStayWhole)
{
    constexpr int kW = 320, kH = 240;
    const Picture photo = Photo(kW, kH, 31, false);
    const Picture patches = Patches(kW, kH, 32);
    const std::pair<int, int> sizes[] = {{120, 90}, {640, 480}, {1600, 1200}};
    for (const Picture* source : {&photo, &patches}) {
        Dib own(*source);
        for (const auto& size : sizes) {
            const int w = size.first, h = size.second;
            std::vector<Picture> byBuild;
            for (PixelKernels::Isa isa : IsasHere())
                byBuild.push_back(WithKernels(isa, [&] { return Stretched(own.dib, 0, 0, kW, kH, 0, 0, w, h, kLinear); }));
            for (std::size_t b = 1; b < byBuild.size(); ++b)
                EXPECT_EQ(FirstDifference(byBuild.front(), byBuild[b]), "")
                    << "build " << static_cast<int>(IsasHere()[b]) << " at " << w << "x" << h;
            const Picture& scaled = byBuild.front();
            ASSERT_EQ(scaled.width, w);
            const double xs = static_cast<double>(kW) / w, ys = static_cast<double>(kH) / h;
            long notOpaque = 0, notWhole = 0, equalTaps = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const Px& out = scaled.at(x, y);
                    notOpaque += source == &photo && out.a != 255;
                    if (source == &photo)
                        continue;
                    const LinearTapList taps = LinearTaps(*source, x * xs, (h - 1 - y) * ys, kW - 1);
                    if (std::all_of(taps.begin(), taps.end(), [&](const LinearTap& t) { return t.px == taps[0].px; })) {
                        ++equalTaps;
                        notWhole += !(out == taps[0].px);
                    }
                }
            EXPECT_EQ(notOpaque, 0) << w << "x" << h;
            EXPECT_EQ(notWhole, 0) << w << "x" << h << " of " << equalTaps << " pixels with equal taps";
            if (source == &patches)
                EXPECT_GT(equalTaps, w * h / 20) << w << "x" << h;
        }
    }
    // The half-tone stretch over white and over black.
    Dib own(photo);
    own.dib.setGDIplusEnabled(false);
    own.dib.setHighQualityInterpolation(false);
    for (const auto& [w, h] : sizes) {
        Picture over[2];
        for (int k = 0; k < 2; ++k) {
            const Px ground = k == 0 ? Px{255, 255, 255, 255} : Px{0, 0, 0, 255};
            MemorySurface surface(Solid(w, h, ground));
            ASSERT_TRUE(own.dib.Render(&surface, 0, 0, w, h, 0, 0, kW, kH, 100, true, true, nullptr, -1, 0, 0, false));
            over[k] = surface.picture;
        }
        EXPECT_EQ(FirstDifference(over[0], over[1]), "") << w << "x" << h;
    }
}

// The faster kernels give the same bytes as the base ones on random pictures of odd and even
// widths: blending, scaling with the two-by-two sampler and turning with both samplers.
TEST(DrawingEngine, InstructionSetsDrawTheSame)
{
    if (PixelKernels::Supported() < PixelKernels::Isa::Avx2)
        GTEST_SKIP() << "this processor has no AVX2";
    using PixelKernels::Isa;
    for (Isa faster : IsasHere()) {
        if (faster == Isa::Base)
            continue;
        struct Case {
            int w, h;            // source picture
            int destW, destH;    // drawn size
            int x, y;
        } cases[] = {
            {1, 1, 1, 1, 0, 0},      {7, 3, 7, 3, 2, 1},       {8, 8, 8, 8, 0, 0},     {17, 9, 17, 9, -3, 4},
            {33, 21, 33, 21, 5, -2}, {37, 11, 61, 23, 1, 1},   {64, 40, 31, 19, 0, 0}, {45, 30, 90, 61, -7, -5},
            {23, 29, 9, 70, 3, 2},   {50, 50, 101, 99, 0, 0},
        };
        unsigned seed = 40;
        for (const Case& c : cases) {
            ++seed;
            const Picture source = seed % 3 ? TestPicture(c.w, c.h, seed) : Rough(c.w, c.h, seed);
            const Picture start = TestPicture(70, 60, seed + 100);
            for (bool bitmap : {true, false})
                for (int opacity : {100, 50, 23})
                    for (int grey : {-1, 1}) {
                        const RenderArgs plain{c.x, c.y, 0, 0, 0, 0, 0, 0, opacity, grey};
                        auto draw = [&] {
                            Dib own(source);
                            return RenderWith(own.dib, bitmap ? start : Background(70, 60), bitmap, plain).picture;
                        };
                        EXPECT_EQ(FirstDifference(WithKernels(Isa::Base, draw), WithKernels(faster, draw)), "")
                            << "build " << static_cast<int>(faster) << ": blend " << c.w << "x" << c.h << " opacity "
                            << opacity << " grey " << grey << bitmap;
                    }
            for (int destX : {0, -4}) {
                auto scale = [&] {
                    Dib own(source);
                    return Stretched(own.dib, 0, 0, c.w, c.h, destX, 0, c.destW, c.destH, kLinear);
                };
                EXPECT_EQ(FirstDifference(WithKernels(Isa::Base, scale), WithKernels(faster, scale)), "")
                    << "build " << static_cast<int>(faster) << ": scale " << c.w << "x" << c.h << " to " << c.destW
                    << "x" << c.destH;
            }
            for (bool linear : {true, false})
                for (float angle : {30.0f, -77.0f, 135.0f}) {
                    const RenderArgs turned{c.x + 10, c.y + 8, c.destW, c.destH, 0, 0, 0, 0, 80, -1, 0, angle};
                    auto turn = [&] {
                        Dib own(source);
                        own.dib.setGDIplusEnabled(false);
                        own.dib.setHighQualityInterpolation(linear);
                        return RenderWith(own.dib, start, true, turned).picture;
                    };
                    EXPECT_EQ(FirstDifference(WithKernels(Isa::Base, turn), WithKernels(faster, turn)), "")
                        << "build " << static_cast<int>(faster) << ": turn " << c.w << "x" << c.h << " by " << angle
                        << (linear ? " linear" : " nearest");
                }
        }
    }
}
