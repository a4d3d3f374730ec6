#pragma once

#include <cstdint>

// What the bitmap class draws on when it does not draw into another bitmap: the stand-in for a
// device context. The toolkit bridge supplies one over a painter (PainterSurface); tests use
// plain memory. Coordinates are the surface's pixels, y from the top. A surface is used on the
// thread that owns what it draws on; the bitmap class never keeps it beyond a call.
//
// The drawing engine reads the destination rectangle, composes into that copy and writes it
// back, so the arithmetic of the composition is the suite's own. A surface whose pixels cannot
// be read (a window, a transformed or clipped painter) refuses ReadPixels; the engine then
// composes onto transparent pixels and hands them to DrawLayer.
class DrawingSurface
{
public:
    virtual ~DrawingSurface() = default;

    // Copies the current pixels of the rectangle (x, y, width, height) into `pixels`: rows top
    // first, `stride` bytes apart, 4 bytes a pixel (blue, green, red, a fourth byte the engine
    // ignores). Pixels of the rectangle outside the surface are left as they are in `pixels`.
    // False when the surface's pixels cannot be read.
    virtual bool ReadPixels(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                            std::uint8_t* pixels, std::int64_t stride) = 0;
    // Writes the blue, green and red bytes of `pixels` (laid out as for ReadPixels) back onto
    // the rectangle, cut to the surface. False when the surface's pixels cannot be written.
    virtual bool WritePixels(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                             const std::uint8_t* pixels, std::int64_t stride) = 0;
    // Composes premultiplied pixels (blue, green, red, alpha; rows top first) over the
    // rectangle, source over destination. False when the surface cannot draw them.
    virtual bool DrawLayer(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                           const std::uint8_t* pixels, std::int64_t stride) = 0;
    // The toolkit's painter the bridge draws with (a QPainter* for the Qt bridge, active on its
    // device), or null when the surface has none.
    virtual void* Painter() { return nullptr; }
};
