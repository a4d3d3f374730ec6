/*
 * Turns a finished layout, given in millimetres, into painter calls. Paint does the drawing for
 * every target; Render_Image and Print_Layout only prepare a device, work out its pixels per
 * millimetre and hand both over. A layout names its pictures by slot alone, so it has to be
 * painted with the template it was made from.
 */
#include "PrintPainter.h"

#include "c32bppDIB.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QPrinter>
#include <cmath>

namespace PrintForms {

// Gives a null image when the width is not positive or the bits cannot be fetched. Otherwise the
// rows are copied one at a time, at 4 bytes a pixel: a picture 100 pixels wide has row 3 starting
// at byte 1200.
QImage To_QImage(const c32bppDIB& picture)
{
    DIBBytes bits;
    if (picture.Width() <= 0 ||
        !picture.GetDIBbits(bits, false, true, true, true, false, 0, 0, 0, 0, true))
        return {};
    QImage img(picture.Width(), picture.Height(), QImage::Format_ARGB32_Premultiplied);
    const qsizetype row = qsizetype(picture.Width()) * 4;
    for (int y = 0; y < picture.Height(); ++y)
        std::memcpy(img.scanLine(y), bits.bytes.data() + row * y, size_t(row));
    return img;
}

void Paint(QPainter& painter, const Layout& layout, const PrintTemplate::Template& templ, double pxPerMm,
           QPointF originMm)
{
    const QPaintDevice* device = painter.device();
    const double deviceDpi = device ? device->logicalDpiY() : 96.0;
    // A point size becomes pixels through the device's own resolution, so this factor replaces
    // that resolution with pxPerMm. Example: at 300 dpi (11.81 px/mm) on a device reporting 96,
    // the factor is 3.125; 8 points become 25, which the device draws 33.3 pixels high, just as 8
    // points are at 300 dpi.
    const double fontScale = pxPerMm * 25.4 / deviceDpi;
    auto px = [&](double mm, double origin) { return (mm + origin) * pxPerMm; };

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    QPen pen(Qt::black);
    // Outlines are 0.2 mm wide but at least one pixel: 3.78 px/mm gives 0.76, raised to 1, while
    // 23.6 px/mm gives 4.7.
    pen.setWidthF(std::max(1.0, pxPerMm * 0.2));
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    Font_Style current;
    bool haveFont = false;
    double ascent = 0;
    for (const Draw_Command& c : layout.commands) {
        switch (c.kind) {
        case Draw_Command::Kind::Rectangle:
            painter.drawRect(QRectF(px(c.box.left(), originMm.x()), px(c.box.top(), originMm.y()),
                                    c.box.width() * pxPerMm, c.box.height() * pxPerMm));
            break;
        case Draw_Command::Kind::Picture: {
            const PrintTemplate::Picture& pic = templ.Pictures[size_t(c.slot)];
            if (!pic)
                break;
            const QImage img = To_QImage(*pic);
            painter.drawImage(QRectF(px(c.box.left(), originMm.x()), px(c.box.top(), originMm.y()),
                                     c.box.width() * pxPerMm, c.box.height() * pxPerMm),
                              img);
            break;
        }
        case Draw_Command::Kind::Text: {
            // The font is rebuilt only when it differs from the previous text's. haveFont forces
            // the first one, which could otherwise equal the default `current` and be drawn with
            // the painter's old font.
            if (!haveFont || !(current == c.font)) {
                QFont f = Make_Font(c.font);
                f.setPointSizeF(f.pointSizeF() * fontScale);
                painter.setFont(f);
                ascent = QFontMetricsF(f, const_cast<QPaintDevice*>(device)).ascent();
                current = c.font;
                haveFont = true;
            }
            // drawText places the baseline at the given point while the box holds the text's top,
            // hence the added ascent.
            painter.drawText(QPointF(px(c.box.left(), originMm.x()), px(c.box.top(), originMm.y()) + ascent), c.text);
            break;
        }
        }
    }
    painter.restore();
}

QImage Render_Image(const Layout& layout, const PrintTemplate::Template& templ, double widthMm, double heightMm,
                    double dpi)
{
    const double pxPerMm = dpi / 25.4;
    QImage img(int(std::ceil(widthMm * pxPerMm)), int(std::ceil(heightMm * pxPerMm)), QImage::Format_RGB32);
    // Qt derives the image's logical resolution from these dots per metre, and Paint reads it for
    // its font scale, so they are set before painting. 96 dpi gives 3780.
    const int dpm = int(std::lround(dpi / 0.0254));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    QPainter p(&img);
    Paint(p, layout, templ, pxPerMm);
    return img;
}

QString Print_Failed_Text(const QPrinter& printer)
{
    return QStringLiteral("Yazdırma başarısız oldu: %1").arg(printer.printerName().isEmpty()
                                                                  ? printer.outputFileName()
                                                                  : printer.printerName());
}

bool Print_Layout(QPrinter& printer, const Layout& layout, const PrintTemplate::Template& templ, QString& error)
{
    // Full page puts the origin at the paper's corner instead of the printable area's, matching
    // the layout's coordinates.
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer)) {
        error = Print_Failed_Text(printer);
        return false;
    }
    Paint(painter, layout, templ, printer.resolution() / 25.4);
    // Ending the painter closes the job, so a failure may show up only here, after all drawing
    // calls.
    if (!painter.end()) {
        error = Print_Failed_Text(printer);
        return false;
    }
    return true;
}

} // namespace PrintForms
