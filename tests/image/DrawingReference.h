#pragma once

#include "DrawingSurface.h"

#include <cstdint>
#include <string>
#include <vector>

class c32bppDIB;

// A slow, plain reference of the drawing engine, written pixel by pixel from the stated
// arithmetic of the engine (composition table, lightness, grey value, both samplers, the
// scaling and rotation mappings, Render's argument rules) and sharing no code with it but the
// table of grey-scale weights (modParsers::GrayScaleWeights, tested on its own). The
// tests compare the engine with it, and the render fixtures of tests/image/render were made
// with it (MakeRenderFixtures.cpp).
namespace DrawRef {

struct Px {
    int b = 0, g = 0, r = 0, a = 0;
    bool operator==(const Px&) const = default;
};

// A picture with rows from the top: pixel (x, y) is px[y * width + x]. For the engine's
// bottom-up rows, stored row s is picture row height - 1 - s.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Px> px;

    Picture() = default;
    Picture(int w, int h) : width(w), height(h), px(static_cast<std::size_t>(w) * h) {}
    bool inside(long long x, long long y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    Px& at(long long x, long long y) { return px[static_cast<std::size_t>(y * width + x)]; }
    const Px& at(long long x, long long y) const { return px[static_cast<std::size_t>(y * width + x)]; }
    const Px& stored(long long x, long long storedRow) const { return at(x, height - 1 - storedRow); }
    bool operator==(const Picture&) const = default;
};

Picture FromDIB(const c32bppDIB& dib);
// Makes `dib` hold the picture (premultiplied as given); Alpha true.
void ToDIB(const Picture& picture, c32bppDIB& dib);

// A deterministic test picture: colours that change along both axes, premultiplied, alpha
// from 0 through partial values to 255 (about a fifth of the pixels clear, a third opaque).
Picture TestPicture(int width, int height, unsigned seed);
// An opaque background with a pattern, as an opaque surface holds it.
Picture Background(int width, int height);

// ---- Pixels ----------------------------------------------------------------------------------

// Grey value of a premultiplied pixel: R x wR + G x wG + B x wB in single precision, rounded
// half to even.
long GreyOf(const Px& p, int code);
// One destination pixel after composing `s` over it: the composition table, for a bitmap
// destination (alpha written) or an opaque background (colour only).
Px Compose(Px d, const Px& s, int opacity, int grey, bool bitmap);
// One pixel lightened or darkened by `lightness` per cent.
Px Lighten(const Px& p, float lightness);
// The samplers at a stored position. SampleLinear sums the taps in double precision as stated;
// SampleLinearWhole is the engine's byte definition: the weights in whole 2^-14 (each pair's
// second one rounded, the first what is left), each row across shifted right by 7, then the
// two rows down shifted right by 21.
Px SampleNearest(const Picture& src, double sx, double sy);
Px SampleLinear(const Picture& src, double sx, double sy, long long lastCol);
Px SampleLinearWhole(const Picture& src, double sx, double sy, long long lastCol);
// The taps of the two-by-two sampler that weigh (factor other than 1), with their weights
// across (column) and down (row).
struct LinearTap {
    Px px;
    double across = 0, down = 0;
};
// At most four, kept in place: the tests ask for them at every pixel of large pictures.
struct LinearTapList {
    LinearTap tap[4];
    int count = 0;
    const LinearTap* begin() const { return tap; }
    const LinearTap* end() const { return tap + count; }
    const LinearTap& operator[](int i) const { return tap[i]; }
    int size() const { return count; }
    bool empty() const { return count == 0; }
};
LinearTapList LinearTaps(const Picture& src, double sx, double sy, long long lastCol);

// ---- Stages ----------------------------------------------------------------------------------

// The source rectangle (x, y from the top) flipped as asked, lightness applied.
Picture Mirror(const Picture& src, int srcX, int srcY, int srcW, int srcH, bool flipX, bool flipY, float lightness);
// The rectangle copied with the lightness change (clear pixels stay clear).
Picture LightCopy(const Picture& src, int srcX, int srcY, int w, int h, float lightness);
// The scaling stage without a target: the output (|destW| x |destH| less the cut at negative
// destX and destY); empty when nothing is left.
Picture Stretch(const Picture& src, int srcX, int srcY, int srcW, int srcH, int destX, int destY, int destW,
                int destH, bool linear);
// The scaling stage into a target of targetW x targetH.
Picture StretchInto(const Picture& src, int targetW, int targetH, bool linear);
// The same two with the engine's two-by-two bytes (SampleLinearWhole).
Picture StretchWhole(const Picture& src, int srcX, int srcY, int srcW, int srcH, int destX, int destY, int destW,
                     int destH);
Picture StretchIntoWhole(const Picture& src, int targetW, int targetH);
// The rotation's square (D x D) for the source rectangle scaled to destW x destH and turned.
Picture RotateSquare(const Picture& src, int srcX, int srcY, int srcW, int srcH, int destW, int destH, float angle,
                     bool linear);

// The blending stage: `work` (if not empty) or the rectangle of `own` at (srcX, srcY) onto
// `dst` (a bitmap, or an opaque background) at the rectangle given. False when nothing is left.
bool Blend(Picture& dst, bool dstIsBitmap, const Picture* work, const Picture& own, int srcX, int srcY, int destX,
           int destY, int width, int height, int opacity, int grey, float lightness);

// Render through the own engine (the toolkit bridge switched off), with its argument rules.
// `linear` is the sampler that the drawing is expected to scale and turn with (a scaling with
// the two-by-two one gives the engine's bytes, SampleLinearWhole; a turn sums as stated).
struct RenderArgs {
    int destX = 0, destY = 0, destWidth = 0, destHeight = 0;
    int srcX = 0, srcY = 0, srcWidth = 0, srcHeight = 0;
    int opacity = 100;
    int grey = -1;
    float light = 0;
    float angle = 0;
    bool center = false;
};
bool Render(Picture& dst, bool dstIsBitmap, const Picture& src, const RenderArgs& args, bool linear);

// The drop shadow of CreateDropShadow, summed directly over each pixel's box.
Picture DropShadow(const Picture& src, int blurDepth, int colour);

// A surface over plain memory (rows from the top, 4 bytes a pixel), for the core's tests.
// Unreadable, it takes layers instead, composed source over with the table's full-opacity rule.
class MemorySurface final : public DrawingSurface
{
public:
    MemorySurface(const Picture& background, bool readable = true);
    bool ReadPixels(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::uint8_t* pixels,
                    std::int64_t stride) override;
    bool WritePixels(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     const std::uint8_t* pixels, std::int64_t stride) override;
    bool DrawLayer(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                   const std::uint8_t* pixels, std::int64_t stride) override;

    Picture picture;
    bool readable;
    int writes = 0;
    int layers = 0;
};

// The first pixel at which two pictures differ by more than `tolerance` in a channel, for
// messages; empty when none does.
std::string FirstDifference(const Picture& expected, const Picture& actual, int tolerance = 0);

} // namespace DrawRef
