#include "ScreenRoutines.h"

#include <QFontMetricsF>
#include <QImage>
#include <algorithm>
#include <cmath>

namespace ScreenRoutines {

namespace {

void put(QImage& img, int x, int y, QRgb c)
{
    if (x >= 0 && y >= 0 && x < img.width() && y < img.height())
        img.setPixel(x, y, c);
}

QRgb at(const QImage& img, int x, int y, QRgb fallback)
{
    return x >= 0 && y >= 0 && x < img.width() && y < img.height() ? img.pixel(x, y) : fallback;
}

// Outline (and fill when given) of the inclusive rectangle, then the rounded corners.
void drawBox(QImage& img, int left, int top, int width, int height, QRgb border, const QRgb* fill,
             const QRgb* cornerColour)
{
    const int x1 = left + 1, y1 = top + 1, x2 = left + width - 1, y2 = top + height - 1;
    if (x2 < x1 || y2 < y1)
        return;
    const int cx[2] = {x1, x2}, cy[2] = {y1, y2};
    QRgb old[2][2];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            old[i][j] = at(img, cx[i], cy[j], 0);
    // Opaque colours on 32-bit images are written straight into the rows: pixel by pixel, the
    // item buttons drawn by a search took half their time here.
    const QImage::Format format = img.format();
    const bool direct = (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32 ||
                         format == QImage::Format_ARGB32_Premultiplied) &&
                        qAlpha(border) == 255 && (!fill || qAlpha(*fill) == 255);
    if (direct) {
        const int lo = qMax(x1, 0), hi = qMin(x2, img.width() - 1);
        for (int y = qMax(y1, 0); y <= qMin(y2, img.height() - 1) && lo <= hi; ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
            const bool edgeRow = y == y1 || y == y2;
            if (edgeRow || fill)
                std::fill(row + lo, row + hi + 1, edgeRow ? border : *fill);
            if (x1 == lo)
                row[x1] = border;
            if (x2 == hi)
                row[x2] = border;
        }
    } else {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) {
                const bool edge = x == x1 || x == x2 || y == y1 || y == y2;
                if (edge)
                    put(img, x, y, border);
                else if (fill)
                    put(img, x, y, *fill);
            }
    }
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            const int dx = i == 0 ? 1 : -1, dy = j == 0 ? 1 : -1;
            put(img, cx[i], cy[j], cornerColour ? *cornerColour : old[i][j]);
            put(img, cx[i] + dx, cy[j], border);
            put(img, cx[i], cy[j] + dy, border);
            put(img, cx[i] + dx, cy[j] + dy, border);
        }
}

} // namespace

void Draw_Panel_Frame(QImage& canvas, int left, int top, int width, int height, QColor border, QColor fill)
{
    const QRgb f = fill.rgb();
    drawBox(canvas, left, top, width, height, border.rgb(), &f, nullptr);
}

void Draw_Panel_Border(QImage& canvas, int left, int top, int width, int height, QColor colour, QColor background)
{
    const QRgb b = background.rgb();
    drawBox(canvas, left, top, width, height, colour.rgb(), nullptr, &b);
}

Measure Measure_With(const QFontMetricsF& metrics)
{
    return [metrics](const QString& text) { return metrics.horizontalAdvance(text); };
}

QString Fit_Text(QString& text, const Measure& measure, int width)
{
    if (text.isEmpty() || width <= 0) {
        text.clear();
        return {};
    }
    if (measure(text) <= width)
        return text;
    const QString dots = QStringLiteral("...");
    while (!text.isEmpty() && measure(text + dots) > width)
        text.chop(1);
    return text + dots;
}

int Remaining_Width(const QString& text, const Measure& measure, int width)
{
    const double w = measure(text);
    if (w >= width)
        return 0;
    return int(std::nearbyint(width - w)); // the default rounding mode: halves to even
}

} // namespace ScreenRoutines
