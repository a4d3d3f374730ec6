/*
 * Supplies the table of drawing cases and makes the picture of a case in two ways for comparison.
 * ExpectedImage computes it with the plain DrawRef code on a Picture; RenderedImage draws it with
 * c32bppDIB through a QPainter. Both start from the same Source and BackgroundPicture, so a change
 * to either puts the stored PNG files out of date. ToImage and FromImage convert between the two
 * pixel forms and keep colour only, which is enough for an opaque canvas.
 */
#include "RenderCases.h"

#include "PainterSurface.h"
#include "c32bppDIB.h"

#include <QPainter>

namespace RenderCases {

using DrawRef::Picture;
using DrawRef::Px;

// The name is also the file name of the stored picture, so a renamed case needs its PNG renamed. A
// destination width or height of 0 means the source's own, and a negative size mirrors: -16 is the
// full height of Source, upside down.
std::vector<Case> Cases()
{
    //   name                     destX destY destW destH srcX srcY srcW srcH opacity grey light angle centre
    return {
        {"plain",                  {5, 7}},
        {"opacity-50",             {5, 7, 0, 0, 0, 0, 0, 0, 50}},
        {"opacity-0",              {5, 7, 0, 0, 0, 0, 0, 0, 0}},
        {"mirrored",               {5, 7, 0, 0, 0, 0, -24}},
        {"flipped",                {5, 7, 0, -16}},
        {"clipped",                {-6, -5}},
        {"stretched",              {5, 7, 40, 30}, false, false, false},
        {"stretched-halftone",     {5, 7, 40, 30}, false, true, true},
        {"stretched-smooth",       {5, 7, 50, 23, 2, 1, 20, 13}, true, true, true},
        {"rotated-90",             {20, 16, 0, 0, 0, 0, 0, 0, 100, -1, 0, 90}},
        {"rotated-45",             {20, 16, 0, 0, 0, 0, 0, 0, 100, -1, 0, 45}},
        {"rotated-45-smooth",      {20, 16, 0, 0, 0, 0, 0, 0, 100, -1, 0, 45}, true, true, true},
        {"rotated-centred-half",   {32, 24, 36, 20, 0, 0, 0, 0, 50, -1, 0, -30, true}},
        {"grey",                   {5, 7, 0, 0, 0, 0, 0, 0, 100, 0}},
        {"grey-opacity-50",        {5, 7, 0, 0, 0, 0, 0, 0, 50, 1}},
        {"lighter",                {5, 7, 0, 0, 0, 0, 0, 0, 100, -1, 40}},
        {"darker",                 {5, 7, 0, 0, 0, 0, 0, 0, 100, -1, -60}},
        {"shadow",                 {5, 7}, false, true, false, true},
    };
}

Picture Source()
{
    // Readable by eye: a red top edge and a green left edge (to see turns and mirrors), a blue
    // ramp inside, a clear top-right corner, a partly clear disc and a bottom band whose alpha
    // rises from left to right.
    Picture p(24, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 24; ++x) {
            int r = 40 + 8 * x, g = 60 + 10 * y, b = 230 - 6 * x, a = 255;
            if (y == 0)
                r = 250, g = 20, b = 20;
            else if (x == 0)
                r = 20, g = 220, b = 40;
            // Only alpha changes here, and the first match wins, so the corner also clears the end
            // of the red edge. In the band alpha runs from 0 at x = 0 through 133 at x = 12 to 255
            // at x = 23.
            if (x >= 19 && y <= 4)
                a = 0;
            else if ((x - 8) * (x - 8) + (y - 7) * (y - 7) <= 9)
                a = 140;
            else if (y >= 12)
                a = x * 255 / 23;
            // Premultiplied, in the order blue, green, red, alpha: at (8, 7) blue 182, green 130
            // and red 104 with alpha 140 are stored as 99, 71, 57, 140.
            p.at(x, y) = {b * a / 255, g * a / 255, r * a / 255, a};
        }
    return p;
}

Picture BackgroundPicture()
{
    // Light and mid grey squares of 8 pixels, tinted along x so that a swapped channel shows.
    Picture p(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            const int v = ((x / 8 + y / 8) % 2) ? 200 : 150;
            // Blue stays at v while red falls twice as fast as green: at x = 63 a square of 150
            // holds 150, 135, 119.
            p.at(x, y) = {v, v - x / 4, v - x / 2, 255};
        }
    return p;
}

QImage ToImage(const Picture& picture)
{
    QImage image(picture.width, picture.height, QImage::Format_RGB32);
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < picture.width; ++x) {
            const Px& p = picture.at(x, y);
            image.setPixel(x, y, qRgb(p.r, p.g, p.b));
        }
    return image;
}

Picture FromImage(const QImage& image)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    Picture p(rgb.width(), rgb.height());
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb c = rgb.pixel(x, y);
            p.at(x, y) = {qBlue(c), qGreen(c), qRed(c), 255};
        }
    return p;
}

QImage ExpectedImage(const Case& c)
{
    Picture canvas = BackgroundPicture();
    const Picture source = Source();
    if (c.shadowFirst) {
        const Picture shadow = DrawRef::DropShadow(source, 4, 0xC0C0C0);
        // RenderedImage passes only the position to RenderDropShadow_JIT, so the 4, the colour and
        // the 127 here have to match what that method uses by default.
        DrawRef::Blend(canvas, false, nullptr, shadow, 0, 0, 8, 10, shadow.width, shadow.height, 127, -1, 0);
    }
    DrawRef::Render(canvas, false, source, c.args, c.linear);
    return ToImage(canvas);
}

QImage RenderedImage(const Case& c)
{
    QImage image = ToImage(BackgroundPicture());
    c32bppDIB dib;
    DrawRef::ToDIB(Source(), dib);
    // Keeps the drawing in c32bppDIB's own code; with a bridge installed the painter would do the
    // smooth scaling and turning itself.
    dib.setGDIplusEnabled(false);
    dib.setHighQualityInterpolation(c.smooth);
    QPainter painter(&image);
    PainterSurface surface(painter);
    if (c.shadowFirst)
        dib.RenderDropShadow_JIT(&surface, 8, 10);
    const DrawRef::RenderArgs& a = c.args;
    dib.Render(&surface, a.destX, a.destY, a.destWidth, a.destHeight, a.srcX, a.srcY, a.srcWidth, a.srcHeight,
               a.opacity, true, c.halfTone, nullptr, a.grey, a.light, a.angle, a.center);
    // Painting has to end before the image is returned, as the painter is destroyed only after
    // that.
    painter.end();
    return image;
}

} // namespace RenderCases
