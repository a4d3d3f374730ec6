/*
 * Draws rounded boxes straight into images and measures or shortens text to a pixel width. Both
 * box functions go through drawBox, which writes by way of Pixels so that clipping happens in one
 * place. Fit_Text and Remaining_Width take the measuring function from outside, so they work the
 * same with the plain and the caching one.
 */
#include "ScreenRoutines.h"

#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <memory>

namespace ScreenRoutines {

namespace {

QRgb at(const QImage& img, int x, int y, QRgb fallback)
{
    return x >= 0 && y >= 0 && x < img.width() && y < img.height() ? img.pixel(x, y) : fallback;
}

// Writes pixels as setPixel does, clipped to the image; 32-bit images straight into their
// rows, since the lists redraw their frames on every glide step.
class Pixels
{
public:
    // Keeps a reference and, for 32-bit images, a raw pointer into the pixels, so the image must
    // outlive this object and keep its buffer meanwhile.
    explicit Pixels(QImage& img)
        : m_img(img), m_width(img.width()), m_height(img.height()), m_direct(img.depth() == 32)
    {
        if (m_direct) {
            m_bits = img.bits();
            m_stride = img.bytesPerLine();
            // RGB32 expects its unused top byte to be 0xff, so it is forced; for the other 32-bit
            // formats the colour goes in as given.
            m_opaque = img.format() == QImage::Format_RGB32 ? 0xff000000u : 0u;
        }
    }
    void put(int x, int y, QRgb c)
    {
        if (x < 0 || y < 0 || x >= m_width || y >= m_height)
            return;
        if (m_direct)
            row(y)[x] = m_opaque | c;
        else
            m_img.setPixel(x, y, c);
    }
    void putRow(int y, int x0, int x1, QRgb c)
    {
        if (y < 0 || y >= m_height)
            return;
        x0 = std::max(x0, 0);
        x1 = std::min(x1, m_width - 1);
        // A range wholly outside ends up reversed here, and std::fill must not get one.
        if (x0 > x1)
            return;
        if (m_direct)
            std::fill(row(y) + x0, row(y) + x1 + 1, m_opaque | c);
        else
            for (int x = x0; x <= x1; ++x)
                m_img.setPixel(x, y, c);
    }

private:
    // The stride counts bytes, so it is added before the cast.
    QRgb* row(int y) { return reinterpret_cast<QRgb*>(m_bits + y * m_stride); }

    QImage& m_img;
    int m_width, m_height;
    bool m_direct;
    uchar* m_bits = nullptr;
    qsizetype m_stride = 0;
    QRgb m_opaque = 0;
};

// Outline (and fill when given) of the inclusive rectangle, then the rounded corners.
void drawBox(QImage& img, int left, int top, int width, int height, QRgb border, const QRgb* fill,
             const QRgb* cornerColour)
{
    // Left 10 and width 5 give columns 11 to 14: four pixels, not five.
    const int x1 = left + 1, y1 = top + 1, x2 = left + width - 1, y2 = top + height - 1;
    if (x2 < x1 || y2 < y1)
        return;
    const int cx[2] = {x1, x2}, cy[2] = {y1, y2};
    QRgb old[2][2];
    // Read before drawing, because the edges below run over the corner pixels.
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            old[i][j] = at(img, cx[i], cy[j], 0);
    Pixels px(img);
    px.putRow(y1, x1, x2, border);
    px.putRow(y2, x1, x2, border);
    for (int y = y1 + 1; y < y2; ++y) {
        px.put(x1, y, border);
        px.put(x2, y, border);
        if (fill)
            px.putRow(y, x1 + 1, x2 - 1, *fill);
    }
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            const int dx = i == 0 ? 1 : -1, dy = j == 0 ? 1 : -1;
            px.put(cx[i], cy[j], cornerColour ? *cornerColour : old[i][j]);
            px.put(cx[i] + dx, cy[j], border);
            px.put(cx[i], cy[j] + dy, border);
            px.put(cx[i] + dx, cy[j] + dy, border);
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
    // The lambda holds its own copy of the metrics, so the caller's may go away.
    return [metrics](const QString& text) { return metrics.horizontalAdvance(text); };
}

Measure Kept_Measure_With(const QFont& font)
{
    struct Widths {
        QFontMetricsF metrics;
        QHash<QString, double> byText;
    };
    // Bounded: a few fonts, and texts enough for every card of a full bar many times over.
    constexpr qsizetype kMostFonts = 16, kMostTexts = 4096;
    static QHash<QString, std::shared_ptr<Widths>> byFont;
    const QString key = font.key();
    auto found = byFont.constFind(key);
    if (found == byFont.constEnd()) {
        // Emptied as a whole when full. Measures handed out earlier share ownership of their
        // widths and go on working.
        if (byFont.size() >= kMostFonts)
            byFont.clear();
        found = byFont.insert(key, std::make_shared<Widths>(Widths{QFontMetricsF(font), {}}));
    }
    return [widths = *found](const QString& text) {
        if (const auto it = widths->byText.constFind(text); it != widths->byText.constEnd())
            return *it;
        if (widths->byText.size() >= kMostTexts)
            widths->byText.clear();
        const double w = widths->metrics.horizontalAdvance(text);
        widths->byText.insert(text, w);
        return w;
    };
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
    // The dots are measured with the text. With 10 pixels a character and a width of 60, ABCDEFGH
    // is cut to ABC, and ABC... is returned.
    while (!text.isEmpty() && measure(text + dots) > width)
        text.chop(1);
    return text + dots;
}

int Remaining_Width(const QString& text, const Measure& measure, int width)
{
    const double w = measure(text);
    if (w >= width)
        return 0;
    // A text of 97.5 in a width of 100 leaves 2.5, which becomes 2.
    return int(std::nearbyint(width - w)); // the default rounding mode: halves to even
}

} // namespace ScreenRoutines
