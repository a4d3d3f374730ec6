/*
 * Moves pixel rectangles between caller buffers and whatever a borrowed painter draws on. Reading
 * and writing share one route: directImage decides whether the painter's image can be touched in
 * memory, eachDirectRow clips the rectangle to it, and a small row function copies the bytes. When
 * that route is closed both return false with nothing copied. DrawLayer does not depend on it and
 * needs only an active painter and a non-empty rectangle.
 */
#include "PainterSurface.h"

#include <QImage>
#include <QPainter>
#include <QPaintDevice>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>

QImage* PainterSurface::directImage(QPoint& shift) const
{
    // Direct access bypasses the painter, so a clip would be ignored; with one set, the direct
    // route is refused.
    if (!m_painter.isActive() || m_painter.hasClipping())
        return nullptr;
    QPaintDevice* device = m_painter.device();
    if (device == nullptr || device->devType() != QInternal::Image)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    if (image->format() != QImage::Format_RGB32)
        return nullptr;
    const QTransform t = m_painter.deviceTransform();
    // A scale or rotation, or a shift such as 0.5, has no one-to-one match between painter
    // coordinates and pixels. The floor tests also make the casts below exact.
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()))
        return nullptr;
    shift = QPoint(static_cast<int>(t.dx()), static_cast<int>(t.dy()));
    return image;
}

template <class RowFn>
bool PainterSurface::eachDirectRow(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                   RowFn row) const
{
    QPoint shift;
    QImage* image = directImage(shift);
    if (image == nullptr)
        return false;
    // The sums are made in 64 bits, so a large coordinate plus the shift cannot overflow.
    const std::int64_t ix = std::int64_t{x} + shift.x(), iy = std::int64_t{y} + shift.y();
    // Columns count from the rectangle's left edge. With ix = -3, width 10 and an image 5 wide,
    // col0 is 3 and col1 is min(10, 8) = 8: five columns, landing at image column 0.
    const std::int64_t col0 = std::max<std::int64_t>(0, -ix), col1 = std::min<std::int64_t>(width, image->width() - ix);
    const std::int64_t row0 = std::max<std::int64_t>(0, -iy), row1 = std::min<std::int64_t>(height, image->height() - iy);
    for (std::int64_t r = row0; r < row1 && col0 < col1; ++r)
        row(*image, static_cast<int>(iy + r), ix + col0, r, col0, col1 - col0);
    // Also true when the rectangle misses the image and no row was visited; false is kept for
    // having no direct image.
    return true;
}

bool PainterSurface::ReadPixels(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                std::uint8_t* pixels, std::int64_t stride)
{
    return eachDirectRow(x, y, width, height,
                         [&](const QImage& image, int line, std::int64_t imageCol, std::int64_t r, std::int64_t col,
                             std::int64_t count) {
                             std::memcpy(pixels + r * stride + col * 4, image.constScanLine(line) + imageCol * 4,
                                         static_cast<std::size_t>(count * 4));
                         });
}

bool PainterSurface::WritePixels(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                 const std::uint8_t* pixels, std::int64_t stride)
{
    return eachDirectRow(x, y, width, height,
                         [&](QImage& image, int line, std::int64_t imageCol, std::int64_t r, std::int64_t col,
                             std::int64_t count) {
                             // Both pointers start at the first visible column, so buffer pixels
                             // clipped off at the left are skipped, not shifted into view.
                             const std::uint8_t* in = pixels + r * stride + col * 4;
                             std::uint8_t* out = image.scanLine(line) + imageCol * 4;
                             // The image is opaque: its fourth byte stays 255.
                             for (std::int64_t c = 0; c < count; ++c, in += 4, out += 4)
                                 std::memcpy(out, in, 3);
                         });
}

bool PainterSurface::DrawLayer(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                               const std::uint8_t* pixels, std::int64_t stride)
{
    if (!m_painter.isActive() || width < 1 || height < 1)
        return false;
    // This constructor wraps the caller's buffer without copying it, so the pixels must stay valid
    // until drawImage is done.
    const QImage layer(pixels, width, height, static_cast<qsizetype>(stride), QImage::Format_ARGB32_Premultiplied);
    // Mode and opacity are set for this one draw and restored after it; the caller's
    // transformation and clipping still apply to the layer.
    m_painter.save();
    m_painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    m_painter.setOpacity(1.0);
    m_painter.drawImage(QPoint(x, y), layer);
    m_painter.restore();
    return true;
}

void* PainterSurface::Painter()
{
    return &m_painter;
}
