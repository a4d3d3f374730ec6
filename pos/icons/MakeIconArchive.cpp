// Draws the pictures the point of sale loads by name and writes them into its picture
// archive. Run by the build:   make_icon_archive <archive path>
#include "ModuleTavlo.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtEndian>
#include <cmath>
#include <cstdio>
#include <functional>
#include <tuple>

namespace {

// The buffer writes straight into the byte array, so the bytes are complete once save returns. The
// format is named because there is no file name to take it from.
QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage canvas(int w, int h)
{
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    // A new image holds undefined pixels; without the fill the area around a drawing would show
    // them.
    img.fill(Qt::transparent);
    return img;
}

// A round badge with a symbol drawn by `symbol` in white.
QImage badge(QColor colour, const std::function<void(QPainter&)>& symbol)
{
    QImage img = canvas(64, 64);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    // The disc spans 2 to 62 with its centre at (32, 32), the point around which the symbols place
    // their own coordinates.
    p.drawEllipse(QRectF(2, 2, 60, 60));
    // Symbols count on this pen and the empty brush: closed shapes come out as outlines, and the
    // round cap turns drawPoint into a dot 7 wide. A symbol that needs another pen saves and
    // restores the painter.
    p.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    symbol(p);
    return img;
}

QImage logo()
{
    QImage img(340, 118, QImage::Format_ARGB32_Premultiplied);
    // The ground is opaque black, so the corners outside the rounded plate are black, not
    // transparent.
    img.fill(Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 118);
    g.setColorAt(0, QColor(60, 170, 60));
    g.setColorAt(1, QColor(20, 90, 30));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawRoundedRect(QRectF(4, 8, 332, 102), 18, 18);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("DejaVu Sans"));
    // Sized in pixels, so the lettering fits the plate whatever the resolution of the machine that
    // draws it.
    f.setPixelSize(58);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(4, 8, 332, 102), Qt::AlignCenter, QStringLiteral("TAVLO"));
    return img;
}

// n must be 0 to 7; it picks from the eight colours without a check.
QImage splashIcon(int n)
{
    static const QColor colours[] = {QColor(220, 60, 60),  QColor(230, 140, 30), QColor(220, 200, 40),
                                     QColor(80, 180, 60),  QColor(40, 160, 170), QColor(50, 110, 220),
                                     QColor(130, 80, 200), QColor(200, 70, 160)};
    QImage img = canvas(32, 32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colours[n]);
    p.drawRoundedRect(QRectF(2, 2, 28, 28), 6, 6);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(11, 11, 10, 10));
    return img;
}

QImage keyFace()
{
    QImage img(54, 54, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, 54);
    g.setColorAt(0, QColor(90, 90, 90));
    g.setColorAt(1, QColor(35, 35, 35));
    // The opaque gradient covers every pixel, which is why this image needs no fill beforehand.
    p.fillRect(img.rect(), g);
    p.setPen(QColor(140, 140, 140));
    // A one-pixel outline ends on its far coordinate, so 53 reaches the last row and column of the
    // 54.
    p.drawRect(0, 0, 53, 53);
    return img;
}

// The call card's icon box: a rounded square with a light rim.
QImage box(QColor colour)
{
    QImage img = canvas(48, 48);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, 48);
    g.setColorAt(0, colour.lighter(130));
    g.setColorAt(1, colour.darker(130));
    p.setBrush(g);
    // The pen straddles the outline: a rim 2 wide around 2 to 46 covers 1 to 47 and stays inside
    // the 48 pixels.
    p.setPen(QPen(colour.lighter(160), 2));
    p.drawRoundedRect(QRectF(2, 2, 44, 44), 8, 8);
    return img;
}

// The delivery platform's logo: a red plate with the platform's initials.
QImage platformLogo()
{
    // The plate ends at y = 48, so the lower 22 rows of the picture stay transparent.
    QImage img = canvas(80, 70);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(200, 20, 40));
    p.drawRoundedRect(QRectF(4, 4, 72, 44), 10, 10);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(26);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(4, 4, 72, 44), Qt::AlignCenter, QStringLiteral("YS"));
    return img;
}

// 16-bit mono PCM samples as a wave file.
QByteArray wave(const QByteArray& pcm, quint32 rate)
{
    // The header is written field by field in the fixed order of the format, 44 bytes ahead of the
    // samples. The samples must already be little-endian, as the two callers make them.
    QByteArray wav;
    auto u32 = [&wav](quint32 x) {
        char b[4];
        // Fixes the byte order whatever the machine that runs the build uses.
        qToLittleEndian<quint32>(x, b);
        wav.append(b, 4);
    };
    auto u16 = [&wav](quint16 x) {
        char b[2];
        qToLittleEndian<quint16>(x, b);
        wav.append(b, 2);
    };
    wav.append("RIFF");
    // The RIFF size leaves out its own first 8 bytes: 44 - 8 = 36 plus the samples. The alert's
    // 6400 bytes give 6436.
    u32(quint32(36 + pcm.size()));
    wav.append("WAVEfmt ");
    // The length of the format block that follows: 2 + 2 + 4 + 4 + 2 + 2 = 16.
    u32(16);
    u16(1); // PCM
    u16(1); // mono
    u32(rate);
    // Bytes per second at two bytes a sample: 22050 gives 44100.
    u32(rate * 2);
    // Bytes per sample over all channels, then the bits of one sample. A change to either must
    // agree with the byte rate above.
    u16(2);
    u16(16);
    wav.append("data");
    u32(quint32(pcm.size()));
    // A chunk of odd length would need a padding byte; 16-bit samples always make an even one.
    return wav + pcm;
}

// The new-call sound: a short two-tone chime.
QByteArray ding()
{
    constexpr int rate = 22050;
    // Two fifths of a second: 22050 * 2 / 5 = 8820 samples, or 17640 bytes.
    constexpr int samples = rate * 2 / 5;
    // Left uninitialised because the loop writes both bytes of each sample.
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i) {
        const double t = double(i) / rate;
        // The weights add up to 1, so the value stays within -1 and 1 and the scaled sample within
        // 20000, clear of the 16-bit limit of 32767. At the end, after 0.4 s, exp(-2.8) leaves
        // about 6 % of the volume.
        const double v = std::exp(-7.0 * t) * (0.6 * std::sin(2 * M_PI * 1320 * t) + 0.4 * std::sin(2 * M_PI * 1760 * t));
        qToLittleEndian<qint16>(qint16(std::lround(v * 20000)), pcm.data() + 2 * i);
    }
    return wave(pcm, rate);
}

// The delivery platform's alert: two falling tones one after the other.
QByteArray alertWave()
{
    constexpr int rate = 8000;
    constexpr int samples = rate * 2 / 5;
    QByteArray pcm(samples * 2, Qt::Uninitialized);
    for (int i = 0; i < samples; ++i) {
        const double t = double(i) / rate;
        // The halves have 1600 samples, 0.2 s each. The second tone completes 264 whole cycles by
        // its start, so it sets in at zero without a click.
        const double tone = i < samples / 2 ? 880.0 : 1320.0;
        // The remainder starts the fade again for the second tone: sample 800 stands at 0.5,
        // sample 1599 almost at 0 and sample 1600 back at 1.
        const double fade = 1.0 - double(i % (samples / 2)) / (samples / 2);
        qToLittleEndian<qint16>(qint16(12000 * fade * std::sin(2 * M_PI * tone * t)), pcm.data() + 2 * i);
    }
    return wave(pcm, rate);
}


// The archive's files in the order they are written.
struct Icon_Files {
    // Sounds and the script are appended here directly, because add encodes what it gets as PNG.
    QList<std::pair<QString, QByteArray>> list;
    void add(const char* name, const QImage& img) { list.append({QString::fromUtf8(name), png(img)}); }
};

// Symbols that more than one picture shows.
void phoneSymbol(QPainter& p)
{
    // Qt counts angles in sixteenths of a degree, counterclockwise from three o'clock. 200 plus
    // 140 degrees runs through 270, the bottom of the circle, so the arc hangs downwards.
    p.drawArc(QRectF(18, 18, 28, 28), 200 * 16, 140 * 16);
    p.drawLine(18, 36, 24, 40);
    p.drawLine(46, 36, 40, 40);
}

void magnifierSymbol(QPainter& p)
{
    p.drawEllipse(QRectF(17, 17, 20, 20));
    // The handle starts about 11 from the centre of a lens with radius 10, so the thick strokes
    // run together.
    p.drawLine(35, 35, 46, 46);
}

void questionSymbol(QPainter& p)
{
    // Runs from the bottom over the right and the top to the left and leaves the lower left
    // quarter open.
    p.drawArc(QRectF(24, 16, 16, 16), -90 * 16, 270 * 16);
    // (32, 32) is the bottom of the arc's circle, so the stem joins the hook.
    p.drawLine(32, 32, 32, 38);
    p.drawPoint(32, 47);
}


// The common buttons and the logo.
void addCommonButtons(Icon_Files& files)
{
    files.add("Okey.png", badge(QColor(30, 140, 50), [](QPainter& p) { p.drawPolyline(QPolygonF({{18, 33}, {28, 43}, {46, 22}})); }));
    files.add("Cancel.png", badge(QColor(190, 40, 30), [](QPainter& p) {
            p.drawLine(22, 22, 42, 42);
            p.drawLine(42, 22, 22, 42);
        }));
    files.add("Delete.Png", badge(QColor(150, 20, 10), [](QPainter& p) {
            p.drawLine(20, 20, 44, 44);
            p.drawLine(44, 20, 20, 44);
        }));
    files.add("Needle.Png", badge(QColor(230, 150, 20), [](QPainter& p) {
            p.drawLine(32, 16, 32, 36);
            p.drawPoint(32, 47);
        }));
    files.add("Poor.Png", badge(QColor(200, 170, 20), [](QPainter& p) {
            p.drawPoint(24, 26);
            p.drawPoint(40, 26);
            // 30 to 150 degrees is the upper part of the ellipse, which makes a mouth that turns
            // down.
            p.drawArc(QRectF(20, 36, 24, 16), 30 * 16, 120 * 16);
        }));
    files.add("Phone.Png", badge(QColor(40, 110, 200), phoneSymbol));
    files.add("Unknown.png", badge(QColor(120, 120, 120), questionSymbol));
    // The order search.
    files.add("Search.Png", badge(QColor(0, 150, 140), magnifierSymbol));
    files.add("Order.Png", badge(QColor(200, 120, 40), [](QPainter& p) {
            p.drawRect(QRectF(21, 16, 22, 32));
            p.drawLine(26, 26, 38, 26);
            p.drawLine(26, 34, 38, 34);
        }));
    files.add("Customer.Png", badge(QColor(90, 90, 170), [](QPainter& p) {
            p.drawEllipse(QRectF(25, 15, 14, 14));
            // The upper half of the ellipse gives the shoulders; the lower half is not drawn.
            p.drawArc(QRectF(18, 33, 28, 24), 0, 180 * 16);
        }));
    files.add("Forward.png", badge(QColor(30, 140, 50), [](QPainter& p) {
            p.drawLine(18, 32, 44, 32);
            p.drawPolyline(QPolygonF({{34, 22}, {44, 32}, {34, 42}}));
        }));
    files.add("abondan.png", badge(QColor(190, 40, 30), [](QPainter& p) {
            p.drawLine(22, 22, 42, 42);
            p.drawLine(42, 22, 22, 42);
        }));
    files.add("Print.png", badge(QColor(70, 70, 80), [](QPainter& p) {
        p.drawRect(QRectF(20, 16, 24, 10));
        p.drawRect(QRectF(14, 26, 36, 16));
        p.drawRect(QRectF(20, 38, 24, 10));
    }));
    files.add("TavloLogoBig2.png", logo());
    // Exactly half of 340 by 118, so keeping the aspect ratio doesn't change the size asked for.
    files.add("TavloIcon.png", logo().scaled(170, 59, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// The dine-out bar: its buttons and the call cards' pictures.
void addDineOutBar(Icon_Files& files)
{
    // The same symbol functions serve the common buttons, so a change to one alters both pictures.
    files.add("Call.png", badge(QColor(40, 110, 200), phoneSymbol));
    files.add("UnknownCall.png", badge(QColor(120, 120, 120), questionSymbol));
    files.add("Common.png", badge(QColor(0, 150, 140), [](QPainter& p) {
            p.drawEllipse(QRectF(14, 22, 14, 14));
            p.drawEllipse(QRectF(36, 22, 14, 14));
            p.drawLine(28, 29, 36, 29);
        }));
    files.add("ClockOrder.png", badge(QColor(230, 140, 30), [](QPainter& p) {
            p.drawEllipse(QRectF(16, 16, 32, 32));
            // The corner of the line is the centre of the face, where the hands meet.
            p.drawPolyline(QPolygonF({{32, 22}, {32, 32}, {40, 36}}));
        }));
    files.add("ScheduledOrder.png", badge(QColor(130, 80, 200), [](QPainter& p) {
            p.drawRect(QRectF(16, 18, 32, 28));
            p.drawLine(16, 27, 48, 27);
        }));
    files.add("Fast.png", badge(QColor(200, 70, 40), [](QPainter& p) {
            p.drawPolyline(QPolygonF({{36, 14}, {24, 34}, {40, 34}, {28, 50}}));
        }));
    files.add("Mail.png", badge(QColor(50, 110, 220), [](QPainter& p) {
            p.drawRect(QRectF(15, 20, 34, 24));
            p.drawPolyline(QPolygonF({{15, 20}, {32, 34}, {49, 20}}));
        }));
    files.add("Home.png", badge(QColor(80, 180, 60), [](QPainter& p) {
            p.drawPolyline(QPolygonF({{16, 32}, {32, 16}, {48, 32}}));
            p.drawRect(QRectF(22, 32, 20, 16));
        }));
    files.add("Path.png", badge(QColor(40, 160, 170), [](QPainter& p) {
            p.drawPolyline(QPolygonF({{18, 46}, {26, 30}, {38, 34}, {46, 18}}));
        }));
    files.add("Notes.png", badge(QColor(220, 200, 40), [](QPainter& p) {
            p.drawLine(20, 22, 44, 22);
            p.drawLine(20, 32, 44, 32);
            p.drawLine(20, 42, 36, 42);
        }));
    files.add("Busy.png", badge(QColor(230, 150, 20), [](QPainter& p) {
            // The points cross over: top left, top right, bottom left, bottom right. The closed
            // outline is therefore an hourglass, not a rectangle.
            p.drawPolygon(QPolygonF({{20, 16}, {44, 16}, {20, 48}, {44, 48}}));
        }));
    files.add("YemekSepeti2.png", badge(QColor(200, 20, 40), [](QPainter& p) {
            // 180 to 360 degrees is the lower half of the ellipse, a bowl; the line after it runs
            // through the centre at y = 32 and closes it.
            p.drawArc(QRectF(18, 20, 28, 24), 180 * 16, 180 * 16);
            p.drawLine(16, 32, 48, 32);
        }));
    files.add("YemekMotoruSB.png", badge(QColor(220, 90, 20), [](QPainter& p) {
            p.drawEllipse(QRectF(14, 34, 12, 12));
            p.drawEllipse(QRectF(38, 34, 12, 12));
            p.drawPolyline(QPolygonF({{20, 40}, {30, 24}, {44, 40}}));
        }));
}

// The call card's boxes, the customer and order actions and the new-call sound.
void addCallCardPictures(Icon_Files& files)
{
    files.add("BoxGreen.png", box(QColor(40, 150, 60)));
    files.add("BoxOrange.png", box(QColor(230, 130, 30)));
    files.add("BoxRed.png", box(QColor(190, 40, 30)));
    files.add("CustomerAdd.png", badge(QColor(90, 90, 170), [](QPainter& p) {
            // The figure stands 5 further left than in Customer.Png to make room for the sign at
            // its side.
            p.drawEllipse(QRectF(20, 15, 14, 14));
            p.drawArc(QRectF(13, 33, 28, 24), 0, 180 * 16);
            // The two strokes cross in the middle of both, at (44, 27).
            p.drawLine(44, 20, 44, 34);
            p.drawLine(37, 27, 51, 27);
        }));
    files.add("CustomerEdit.png", badge(QColor(90, 90, 170), [](QPainter& p) {
            p.drawEllipse(QRectF(20, 15, 14, 14));
            p.drawArc(QRectF(13, 33, 28, 24), 0, 180 * 16);
            p.drawLine(38, 40, 50, 24);
        }));
    files.add("OrderAdd.png", badge(QColor(200, 120, 40), [](QPainter& p) {
            p.drawRect(QRectF(18, 16, 22, 32));
            // A plus centred on (46, 29), beside the sheet whose right edge is at 40.
            p.drawLine(46, 22, 46, 36);
            p.drawLine(39, 29, 53, 29);
        }));
    files.add("OrderEdit.png", badge(QColor(200, 120, 40), [](QPainter& p) {
            p.drawRect(QRectF(18, 16, 22, 32));
            p.drawLine(36, 44, 50, 24);
        }));
    files.add("SaveNumber.png", badge(QColor(30, 140, 50), [](QPainter& p) {
            p.drawRect(QRectF(18, 18, 28, 28));
            p.drawRect(QRectF(24, 18, 16, 10));
        }));
    files.add("DelList.png", badge(QColor(190, 40, 30), [](QPainter& p) { p.drawLine(18, 32, 46, 32); }));
    files.add("OrderAccept.png", badge(QColor(30, 140, 50), [](QPainter& p) {
            p.drawRect(QRectF(16, 16, 22, 32));
            p.drawPolyline(QPolygonF({{34, 34}, {40, 42}, {50, 24}}));
        }));
    files.add("SetPorter.png", badge(QColor(40, 160, 170), [](QPainter& p) {
            p.drawEllipse(QRectF(14, 34, 12, 12));
            p.drawEllipse(QRectF(38, 34, 12, 12));
            p.drawLine(20, 40, 44, 40);
            p.drawLine(32, 40, 28, 20);
        }));
    files.add("OrderSearch.png", badge(QColor(0, 150, 140), magnifierSymbol));
    // 300 degrees from 30 on leaves a gap of 60 degrees on the right.
    files.add("Refresh.png", badge(QColor(16, 16, 16), [](QPainter& p) { p.drawArc(QRectF(18, 18, 28, 28), 30 * 16, 300 * 16); }));
    files.add("ItemUp.png", badge(QColor(70, 70, 70), [](QPainter& p) { p.drawPolyline(QPolygonF({{20, 38}, {32, 26}, {44, 38}})); }));
    // The arrow of ItemUp.png mirrored about y = 32.
    files.add("ItemDown.png", badge(QColor(70, 70, 70), [](QPainter& p) { p.drawPolyline(QPolygonF({{20, 26}, {32, 38}, {44, 26}})); }));
    files.list.append({QStringLiteral("Ding.Wav"), ding()});
}

// The delivery platform's panel: its logo, the link's states, the state buttons and the alert.
void addPlatformPanel(Icon_Files& files)
{
    files.add("YemekSepeti.png", platformLogo());
    // The same picture as Good.png further down. The archive holds it under both names, so a
    // change to one must be made in the other to keep them alike; aBad.png and Bad.png are such a
    // pair too.
    files.add("aGood.png", badge(QColor(30, 140, 50), [](QPainter& p) { p.drawPolyline(QPolygonF({{18, 33}, {28, 43}, {46, 22}})); }));
    files.add("Attention.png", badge(QColor(220, 140, 20), [](QPainter& p) {
        p.drawLine(32, 16, 32, 36);
        p.drawPoint(32, 46);
    }));
    files.add("aBad.png", badge(QColor(190, 40, 30), [](QPainter& p) {
        p.drawLine(22, 22, 42, 42);
        p.drawLine(42, 22, 22, 42);
    }));
    files.add("aPoor.png", badge(QColor(120, 120, 120), [](QPainter& p) { p.drawLine(20, 32, 44, 32); }));
    files.add("Good.png", badge(QColor(30, 140, 50), [](QPainter& p) { p.drawPolyline(QPolygonF({{18, 33}, {28, 43}, {46, 22}})); }));
    files.add("Bad.png", badge(QColor(190, 40, 30), [](QPainter& p) {
        p.drawLine(22, 22, 42, 42);
        p.drawLine(42, 22, 22, 42);
    }));
    files.add("BlueMinus.png", badge(QColor(40, 110, 200), [](QPainter& p) { p.drawLine(20, 32, 44, 32); }));
    files.list.append({QStringLiteral("ys-alert.wav"), alertWave()});
}

// The splash pictures, the touch keys' face and the dark glass.
void addSplashAndKeys(Icon_Files& files)
{
    // The names count from 1 and the colours from 0: colour 0 becomes Splash1.PNG and colour 7
    // Splash8.PNG.
    for (int i = 0; i < 8; ++i)
        files.list.append({QStringLiteral("Splash%1.PNG").arg(i + 1), png(splashIcon(i))});
    files.add("sButtonBG.png", keyFace());
    QImage glass(64, 64, QImage::Format_ARGB32_Premultiplied);
    // An alpha of 160 out of 255 covers about 63 %, so what lies behind still shows.
    glass.fill(QColor(0, 0, 0, 160));
    files.add("black_glass.png", glass);
}

// The handheld pages' pictures (their script is added by the caller) and the log control's.
// The handheld pages' symbols, white on a coloured disc, each readable at a phone's size.
void plus(QPainter& p)
{
    p.drawLine(QPointF(32, 17), QPointF(32, 47));
    p.drawLine(QPointF(17, 32), QPointF(47, 32));
}

void minus(QPainter& p)
{
    p.drawLine(QPointF(17, 32), QPointF(47, 32));
}

void tick(QPainter& p)
{
    p.drawPolyline(QPolygonF({{18, 33}, {28, 43}, {46, 22}}));
}

void backArrow(QPainter& p)
{
    p.drawLine(QPointF(18, 32), QPointF(46, 32));
    // The tip at x = 17 lies one pixel beyond the shaft's end, so the strokes overlap there.
    p.drawPolyline(QPolygonF({{30, 19}, {17, 32}, {30, 45}}));
}

void refresh(QPainter& p)
{
    // Covers 60 to 340 degrees and leaves the gap at the upper right, where the arrowhead sits
    // over the arc's end near (39, 20).
    p.drawArc(QRectF(18, 18, 28, 28), 60 * 16, 280 * 16);
    // The arrowhead is filled without an outline; the restore brings back the badge's pen.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({{36, 11}, {47, 21}, {33, 25}}));
    p.restore();
}

void table(QPainter& p)
{
    p.drawLine(QPointF(14, 26), QPointF(50, 26));
    p.drawLine(QPointF(20, 27), QPointF(20, 46));
    p.drawLine(QPointF(44, 27), QPointF(44, 46));
}

void basket(QPainter& p)
{
    p.save();
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Half an ellipse centred at y = 24. Its pen, 4 wide, reaches down to 26, where the filled
    // basket begins.
    p.drawArc(QRectF(22, 13, 20, 22), 0, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawPolygon(QPolygonF({{13, 26}, {51, 26}, {45, 48}, {19, 48}}));
    p.restore();
}

void printer(QPainter& p)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(22, 14, 20, 10));     // paper going in
    // Starts at 25, one pixel below the paper, so a thin line of the disc's colour separates the
    // two white shapes.
    p.drawRoundedRect(QRectF(13, 25, 38, 17), 3, 3);
    p.drawRect(QRectF(22, 38, 20, 13));     // the printed sheet
    p.restore();
}

void person(QPainter& p)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(24, 13, 16, 16));
    QPainterPath body;
    body.moveTo(15, 50);
    // The control points at y = 31 only pull the curve: its top is 50 * 0.25 + 31 * 0.75 = 35.75,
    // which leaves a gap below the head, whose edge is at 29.
    body.cubicTo(15, 31, 49, 31, 49, 50);
    body.closeSubpath();
    p.drawPath(body);
    p.restore();
}

void padlock(QPainter& p)
{
    p.save();
    p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawArc(QRectF(23, 14, 18, 20), 0, 180 * 16);
    // Lengthens the shackle from the arc's ends at y = 24 to 30, just inside the body that starts
    // at 29.
    p.drawLine(QPointF(23, 24), QPointF(23, 30));
    p.drawLine(QPointF(41, 24), QPointF(41, 30));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(17, 29, 30, 20), 3, 3);
    p.restore();
}

// Draws text in place of a symbol, centred on the disc. The caller picks the pixel size to suit
// the character, such as 44 for the exclamation mark and 38 for the sum sign.
void sign(QPainter& p, const QString& text, int pixels)
{
    p.save();
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixels);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(2, 2, 60, 60), Qt::AlignCenter, text);
    p.restore();
}

void meal(QPainter& p)
{
    p.save();
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    // fork
    p.drawLine(QPointF(21, 14), QPointF(21, 24));
    p.drawLine(QPointF(27, 14), QPointF(27, 24));
    // The lower half of this ellipse joins the two prongs and reaches y = 28 at x = 24, where the
    // handle starts.
    p.drawArc(QRectF(21, 18, 6, 10), 180 * 16, 180 * 16);
    p.drawLine(QPointF(24, 28), QPointF(24, 50));
    // knife
    p.drawLine(QPointF(41, 30), QPointF(41, 50));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    QPainterPath blade;
    blade.moveTo(39, 32);
    blade.lineTo(39, 16);
    // Bends the blade's edge outwards; closing the path then runs back along y = 32, below the top
    // of the knife's handle at 30.
    blade.cubicTo(46, 18, 46, 28, 43, 32);
    blade.closeSubpath();
    p.drawPath(blade);
    p.restore();
}

void network(QPainter& p)
{
    p.save();
    p.setPen(QPen(Qt::white, 4));
    p.drawLine(QPointF(32, 20), QPointF(18, 44));
    p.drawLine(QPointF(32, 20), QPointF(46, 44));
    p.drawLine(QPointF(18, 44), QPointF(46, 44));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // Drawn after the lines, so the discs cover the places where they meet.
    for (const QPointF c : {QPointF(32, 20), QPointF(18, 44), QPointF(46, 44)})
        p.drawEllipse(c, 7, 7);
    p.restore();
}

void noEntry(QPainter& p)
{
    p.drawEllipse(QRectF(17, 17, 30, 30));
    // Both ends lie about 14 from the centre, so the stroke meets the ring of radius 15.
    p.drawLine(QPointF(22, 22), QPointF(42, 42));
}

void checkBox(QPainter& p, bool ticked)
{
    p.save();
    p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawRoundedRect(QRectF(17, 17, 30, 30), 4, 4);
    p.restore();
    // Comes after the restore, so the tick has the badge's pen of 7 and stands out from the box
    // drawn with 5.
    if (ticked)
        p.drawPolyline(QPolygonF({{23, 32}, {30, 39}, {42, 25}}));
}

void addHandheldPictures(Icon_Files& files)
{
    using Symbol = std::function<void(QPainter&)>;
    // Colours used by several entries; a change here recolours all the discs that name them.
    const QColor green(30, 140, 50), red(190, 40, 30), blue(40, 110, 200), orange(200, 120, 40), grey(160, 160, 160);
    const std::tuple<const char*, QColor, Symbol> handheld[] = {
        {"TvtRes-Attention.png", QColor(220, 140, 20), [](QPainter& p) { sign(p, QStringLiteral("!"), 44); }},
        {"TvtRes-LogoBig.png", QColor(0, 109, 0), meal},
        {"TvtRes-lUser.png", QColor(90, 90, 170), person},
        {"TvtRes-lPwd.png", QColor(120, 120, 120), padlock},
        {"TvtRes-NavBack.png", blue, backArrow},
        {"TvtRes-Refresh.png", blue, refresh},
        {"TvtRes-Table.png", QColor(150, 100, 50), table},
        {"TvtRes-Network.png", QColor(0, 150, 140), network},
        {"TvtRes-Question.png", blue, [](QPainter& p) { sign(p, QStringLiteral("?"), 42); }},
        {"TvtRes-Basket.png", orange, basket},
        {"TvtRes-Basket-Changed.png", red, basket},
        {"TvtRes-Print.png", QColor(70, 70, 80), printer},
        {"TvtRes-Meal.png", orange, meal},
        {"TvtRes-Meal-m.png", orange, meal},
        {"TvtRes-Basket-m.png", orange, basket},
        {"TvtRes-lTotal.png", green, [](QPainter& p) { sign(p, QStringLiteral("Σ"), 38); }},
        {"TvtRes-lCustomer.png", QColor(90, 90, 170), person},
        {"TvtRes-Cancel.png", red, noEntry},
        {"TvtRes-Complate.png", green, tick},
        {"TvtRes-Minus.png", red, minus},
        {"TvtRes-Plus.png", green, plus},
        {"TvtRes-PrpSelEn.png", green, [](QPainter& p) { checkBox(p, true); }},
        {"TvtRes-PrpSelDis.png", grey, [](QPainter& p) { checkBox(p, false); }},
        {"TvtRes-PrpSelEn-p.png", green.darker(130), [](QPainter& p) { checkBox(p, true); }},
        {"TvtRes-PrpSelDis-p.png", grey.darker(130), [](QPainter& p) { checkBox(p, false); }},
    };
    // Symbol holds plain functions and lambdas alike, so a new picture takes one more row in the
    // table. The same symbol may appear under several names, and each is encoded again.
    for (const auto& [name, colour, symbol] : handheld)
        files.add(name, badge(colour, symbol));
    // The basket's delete button of a line.
    files.add("TvtRes-Delete.png", badge(QColor(190, 40, 30), [](QPainter& p) {
            p.drawLine(22, 22, 42, 42);
            p.drawLine(42, 22, 22, 42);
        }));
    // The log control's waiting time and waiter.
    files.add("Clock.Png", badge(QColor(230, 140, 30), [](QPainter& p) {
            p.drawEllipse(QRectF(18, 18, 28, 28));
            p.drawPolyline(QPolygonF({{32, 24}, {32, 32}, {38, 36}}));
        }));
    files.add("Worker.Png", badge(QColor(90, 90, 170), [](QPainter& p) {
            p.drawEllipse(QRectF(25, 16, 14, 14));
            p.drawArc(QRectF(18, 34, 28, 24), 0, 180 * 16);
        }));
    QImage line(1, 1, QImage::Format_ARGB32_Premultiplied);
    // A single pixel of plain colour looks the same at whatever size it is drawn.
    line.fill(QColor(200, 200, 200));
    files.add("TvtRes-Seperator-1.png", line);
}

} // namespace

// Collects the files in memory and writes the archive in one call at the end. Returns 2 for
// missing arguments, 1 when the script can't be read or the archive can't be written, and 0 on
// success.
int main(int argc, char** argv)
{
    // Must exist before the first picture with lettering, because Qt's fonts need a GUI
    // application.
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_icon_archive <archive> <handheld script>\n");
        return 2;
    }
    Icon_Files files;
    addCommonButtons(files);
    addDineOutBar(files);
    addCallCardPictures(files);
    addPlatformPanel(files);
    addSplashAndKeys(files);
    addHandheldPictures(files);
    QFile script(QString::fromLocal8Bit(argv[2]));
    // Checked before the archive is written, so an unreadable script leaves the archive path
    // untouched.
    if (!script.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "make_icon_archive: cannot read %s\n", argv[2]);
        return 1;
    }
    // The script goes in byte for byte under a fixed name, whatever its file is called, and comes
    // last in the list.
    files.list.append({QStringLiteral("TvtRes-Scripts.js"), script.readAll()});
    try {
        ModuleTavlo::Write_Icon_Archive(QString::fromLocal8Bit(argv[1]), files.list);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_icon_archive: %s\n", e.what());
        return 1;
    }
    return 0;
}
