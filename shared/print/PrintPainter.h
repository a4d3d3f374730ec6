#pragma once

#include "PrintLayout.h"

#include <QImage>
#include <QPointF>

class QPainter;
class QPrinter;
class c32bppDIB;

namespace PrintForms {

// Draws laid-out commands with a painter whose device is measured at `pxPerMm` device pixels
// per millimetre; `originMm` moves everything (labels on a page). Text sizes follow the
// scale, not the device's own resolution, so a window, an image, a PDF and a printer show the
// same page.
void Paint(QPainter& painter, const Layout& layout, const PrintTemplate::Template& templ, double pxPerMm,
           QPointF originMm = {});

// The picture as a toolkit image (premultiplied 32-bit); null for an empty picture.
QImage To_QImage(const c32bppDIB& picture);

// The layout on a white image of `widthMm` x `heightMm` at `dpi`.
QImage Render_Image(const Layout& layout, const PrintTemplate::Template& templ, double widthMm, double heightMm,
                    double dpi);

// One print job: the layout drawn from the page's corner (full page) at the printer's
// resolution. False, with `error` set to a Turkish text naming the printer, when the job could
// not be started or finished.
bool Print_Layout(QPrinter& printer, const Layout& layout, const PrintTemplate::Template& templ, QString& error);

// "Yazdırma başarısız oldu: " and the printer's name (its output file when it has none).
QString Print_Failed_Text(const QPrinter& printer);

} // namespace PrintForms
