#include "PainterSurface.h"

#include <QImage>
#include <QPainter>
#include <QPaintDevice>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The part of the rectangle inside the image, in rectangle coordinates: columns and rows.
struct Overlap {
    std::int64_t col0 = 0, col1 = 0, row0 = 0, row1 = 0;
    bool empty() const { return col0 >= col1 || row0 >= row1; }
};

Overlap OverlapOf(const QImage& image, std::int64_t x, std::int64_t y, std::int64_t width, std::int64_t height)
{
    return {std::max<std::int64_t>(0, -x), std::min<std::int64_t>(width, image.width() - x),
            std::max<std::int64_t>(0, -y), std::min<std::int64_t>(height, image.height() - y)};
}

} // namespace

QImage* PainterSurface::directImage(QPoint& shift) const
{
    if (!m_painter.isActive() || m_painter.hasClipping())
        return nullptr;
    QPaintDevice* device = m_painter.device();
    if (device == nullptr || device->devType() != QInternal::Image)
        return nullptr;
    auto* image = static_cast<QImage*>(device);
    if (image->format() != QImage::Format_RGB32)
        return nullptr;
    const QTransform t = m_painter.deviceTransform();
    if (t.type() > QTransform::TxTranslate || t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()))
        return nullptr;
    shift = QPoint(static_cast<int>(t.dx()), static_cast<int>(t.dy()));
    return image;
}

bool PainterSurface::ReadPixels(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                std::uint8_t* pixels, std::int64_t stride)
{
    QPoint shift;
    QImage* image = directImage(shift);
    if (image == nullptr)
        return false;
    const std::int64_t ix = std::int64_t{x} + shift.x(), iy = std::int64_t{y} + shift.y();
    const Overlap o = OverlapOf(*image, ix, iy, width, height);
    if (o.empty())
        return true;
    const QImage& source = *image;
    for (std::int64_t r = o.row0; r < o.row1; ++r)
        std::memcpy(pixels + r * stride + o.col0 * 4, source.constScanLine(static_cast<int>(iy + r)) + (ix + o.col0) * 4,
                    static_cast<std::size_t>((o.col1 - o.col0) * 4));
    return true;
}

bool PainterSurface::WritePixels(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                 const std::uint8_t* pixels, std::int64_t stride)
{
    QPoint shift;
    QImage* image = directImage(shift);
    if (image == nullptr)
        return false;
    const std::int64_t ix = std::int64_t{x} + shift.x(), iy = std::int64_t{y} + shift.y();
    const Overlap o = OverlapOf(*image, ix, iy, width, height);
    if (o.empty())
        return false;
    for (std::int64_t r = o.row0; r < o.row1; ++r) {
        const std::uint8_t* in = pixels + r * stride + o.col0 * 4;
        std::uint8_t* out = image->scanLine(static_cast<int>(iy + r)) + (ix + o.col0) * 4;
        // The image is opaque: its fourth byte stays 255.
        for (std::int64_t c = o.col0; c < o.col1; ++c, in += 4, out += 4)
            std::memcpy(out, in, 3);
    }
    return true;
}

bool PainterSurface::DrawLayer(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                               const std::uint8_t* pixels, std::int64_t stride)
{
    if (!m_painter.isActive() || width < 1 || height < 1)
        return false;
    const QImage layer(pixels, width, height, static_cast<qsizetype>(stride), QImage::Format_ARGB32_Premultiplied);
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
