#pragma once

#include "DrawingSurface.h"

class QImage;
class QPainter;
class QPoint;

// A drawing surface over a painter of the toolkit that the caller holds active: what the
// bitmap class's Render draws on in place of a device context. When the painter draws on an
// opaque 32-bit image (QImage::Format_RGB32) without clipping and without a transformation
// other than a shift by whole pixels, the engine reads and writes the image's pixels directly
// and its arithmetic decides every pixel; on any other device (a window, a pixmap, an image
// with alpha) the engine's drawing arrives as a layer drawn source-over by the painter, and the
// toolkit's rounding applies. The toolkit bridge draws with the painter itself.
//
// Borrows the painter for its own lifetime; use it on the thread that owns the painter's device.
class PainterSurface final : public DrawingSurface
{
public:
    explicit PainterSurface(QPainter& painter) : m_painter(painter) {}

    bool ReadPixels(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::uint8_t* pixels,
                    std::int64_t stride) override;
    bool WritePixels(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                     const std::uint8_t* pixels, std::int64_t stride) override;
    bool DrawLayer(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                   const std::uint8_t* pixels, std::int64_t stride) override;
    // The QPainter.
    void* Painter() override;

private:
    // The image whose pixels can be used directly, and the shift of painter coordinates to its
    // pixels; null when there is none.
    QImage* directImage(QPoint& shift) const;
    // Calls `row` for each row of the rectangle that lies on the direct image, with the image,
    // its line, its first column, and the rectangle's row, first column and column count.
    // False when there is no direct image.
    template <class RowFn>
    bool eachDirectRow(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, RowFn row) const;

    QPainter& m_painter;
};
