// Draws the pictures the point of sale loads by name and writes them into its picture
// archive. Run by the build:   make_icon_archive <archive path>
#include "ModuleTavlo.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <cstdio>

namespace {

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
    p.drawEllipse(QRectF(2, 2, 60, 60));
    p.setPen(QPen(Qt::white, 7, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    symbol(p);
    return img;
}

QImage logo()
{
    QImage img(340, 118, QImage::Format_ARGB32_Premultiplied);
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
    f.setPixelSize(58);
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRectF(4, 8, 332, 102), Qt::AlignCenter, QStringLiteral("TAVLO"));
    return img;
}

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
    p.fillRect(img.rect(), g);
    p.setPen(QColor(140, 140, 140));
    p.drawRect(0, 0, 53, 53);
    return img;
}

// The delivery platform's logo: a red plate with the platform's initials.
QImage platformLogo()
{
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

// A short two-tone alert as a 16-bit mono PCM wave file.
QByteArray alertWave()
{
    constexpr int rate = 8000;
    constexpr int samples = rate * 2 / 5;
    QByteArray pcm;
    pcm.reserve(samples * 2);
    for (int i = 0; i < samples; ++i) {
        const double t = double(i) / rate;
        const double tone = i < samples / 2 ? 880.0 : 1320.0;
        const double fade = 1.0 - double(i % (samples / 2)) / (samples / 2);
        const auto v = qint16(12000 * fade * std::sin(2 * M_PI * tone * t));
        pcm.append(char(v & 0xFF));
        pcm.append(char((v >> 8) & 0xFF));
    }
    QByteArray wav;
    const auto u32 = [&wav](quint32 v) {
        for (int k = 0; k < 4; ++k)
            wav.append(char((v >> (8 * k)) & 0xFF));
    };
    const auto u16 = [&wav](quint16 v) {
        wav.append(char(v & 0xFF));
        wav.append(char(v >> 8));
    };
    wav.append("RIFF");
    u32(quint32(36 + pcm.size()));
    wav.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    wav.append("data");
    u32(quint32(pcm.size()));
    return wav + pcm;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_icon_archive <archive> <handheld script>\n");
        return 2;
    }
    QList<std::pair<QString, QByteArray>> files;
    auto add = [&](const char* name, const QImage& img) { files.append({QString::fromUtf8(name), png(img)}); };
    add("Okey.png", badge(QColor(30, 140, 50), [](QPainter& p) { p.drawPolyline(QPolygonF({{18, 33}, {28, 43}, {46, 22}})); }));
    add("Cancel.png", badge(QColor(190, 40, 30), [](QPainter& p) {
            p.drawLine(22, 22, 42, 42);
            p.drawLine(42, 22, 22, 42);
        }));
    add("Delete.Png", badge(QColor(150, 20, 10), [](QPainter& p) {
            p.drawLine(20, 20, 44, 44);
            p.drawLine(44, 20, 20, 44);
        }));
    add("Needle.Png", badge(QColor(230, 150, 20), [](QPainter& p) {
            p.drawLine(32, 16, 32, 36);
            p.drawPoint(32, 47);
        }));
    add("Poor.Png", badge(QColor(200, 170, 20), [](QPainter& p) {
            p.drawPoint(24, 26);
            p.drawPoint(40, 26);
            p.drawArc(QRectF(20, 36, 24, 16), 30 * 16, 120 * 16);
        }));
    add("Phone.Png", badge(QColor(40, 110, 200), [](QPainter& p) {
            p.drawArc(QRectF(18, 18, 28, 28), 200 * 16, 140 * 16);
            p.drawLine(18, 36, 24, 40);
            p.drawLine(46, 36, 40, 40);
        }));
    add("Unknown.png", badge(QColor(120, 120, 120), [](QPainter& p) {
            p.drawArc(QRectF(24, 16, 16, 16), -90 * 16, 270 * 16);
            p.drawLine(32, 32, 32, 38);
            p.drawPoint(32, 47);
        }));
    // The order search.
    add("Search.Png", badge(QColor(0, 150, 140), [](QPainter& p) {
            p.drawEllipse(QRectF(17, 17, 20, 20));
            p.drawLine(35, 35, 46, 46);
        }));
    add("Order.Png", badge(QColor(200, 120, 40), [](QPainter& p) {
            p.drawRect(QRectF(21, 16, 22, 32));
            p.drawLine(26, 26, 38, 26);
            p.drawLine(26, 34, 38, 34);
        }));
    add("Customer.Png", badge(QColor(90, 90, 170), [](QPainter& p) {
            p.drawEllipse(QRectF(25, 15, 14, 14));
            p.drawArc(QRectF(18, 33, 28, 24), 0, 180 * 16);
        }));
    add("Forward.png", badge(QColor(30, 140, 50), [](QPainter& p) {
            p.drawLine(18, 32, 44, 32);
            p.drawPolyline(QPolygonF({{34, 22}, {44, 32}, {34, 42}}));
        }));
    add("abondan.png", badge(QColor(190, 40, 30), [](QPainter& p) {
            p.drawLine(22, 22, 42, 42);
            p.drawLine(42, 22, 22, 42);
        }));
    add("Print.png", badge(QColor(70, 70, 80), [](QPainter& p) {
        p.drawRect(QRectF(20, 16, 24, 10));
        p.drawRect(QRectF(14, 26, 36, 16));
        p.drawRect(QRectF(20, 38, 24, 10));
    }));
    add("TavloLogoBig2.png", logo());
    // The delivery platform's panel: its logo, the link's states, the state buttons and the alert.
    add("YemekSepeti.png", platformLogo());
    add("YemekSepeti2.png", platformLogo());
    add("aGood.png", badge(QColor(30, 140, 50), [](QPainter& p) { p.drawPolyline(QPolygonF({{18, 33}, {28, 43}, {46, 22}})); }));
    add("Attention.png", badge(QColor(220, 140, 20), [](QPainter& p) {
        p.drawLine(32, 16, 32, 36);
        p.drawPoint(32, 46);
    }));
    add("aBad.png", badge(QColor(190, 40, 30), [](QPainter& p) {
        p.drawLine(22, 22, 42, 42);
        p.drawLine(42, 22, 22, 42);
    }));
    add("aPoor.png", badge(QColor(120, 120, 120), [](QPainter& p) { p.drawLine(20, 32, 44, 32); }));
    add("Good.png", badge(QColor(30, 140, 50), [](QPainter& p) { p.drawPolyline(QPolygonF({{18, 33}, {28, 43}, {46, 22}})); }));
    add("Bad.png", badge(QColor(190, 40, 30), [](QPainter& p) {
        p.drawLine(22, 22, 42, 42);
        p.drawLine(42, 22, 22, 42);
    }));
    add("BlueMinus.png", badge(QColor(40, 110, 200), [](QPainter& p) { p.drawLine(20, 32, 44, 32); }));
    add("OrderAccept.png", badge(QColor(30, 140, 50), [](QPainter& p) {
        p.drawRect(QRectF(18, 14, 28, 36));
        p.drawPolyline(QPolygonF({{24, 33}, {30, 39}, {40, 27}}));
    }));
    files.append({QStringLiteral("ys-alert.wav"), alertWave()});
    for (int i = 0; i < 8; ++i)
        files.append({QStringLiteral("Splash%1.PNG").arg(i + 1), png(splashIcon(i))});
    add("sButtonBG.png", keyFace());
    QImage glass(64, 64, QImage::Format_ARGB32_Premultiplied);
    glass.fill(QColor(0, 0, 0, 160));
    add("black_glass.png", glass);
    // The handheld pages' pictures and their script.
    const std::pair<const char*, QColor> handheld[] = {
        {"TvtRes-Attention.png", QColor(220, 140, 20)}, {"TvtRes-LogoBig.png", QColor(0, 109, 0)},
        {"TvtRes-lUser.png", QColor(90, 90, 170)},      {"TvtRes-lPwd.png", QColor(120, 120, 120)},
        {"TvtRes-NavBack.png", QColor(30, 140, 50)},    {"TvtRes-Refresh.png", QColor(40, 110, 200)},
        {"TvtRes-Table.png", QColor(150, 100, 50)},     {"TvtRes-Network.png", QColor(0, 150, 140)},
        {"TvtRes-Question.png", QColor(40, 110, 200)},  {"TvtRes-Basket.png", QColor(200, 120, 40)},
        {"TvtRes-Basket-Changed.png", QColor(190, 40, 30)}, {"TvtRes-Print.png", QColor(70, 70, 80)},
        {"TvtRes-Meal.png", QColor(200, 120, 40)},      {"TvtRes-Meal-m.png", QColor(200, 120, 40)},
        {"TvtRes-Basket-m.png", QColor(200, 120, 40)},  {"TvtRes-lTotal.png", QColor(30, 140, 50)},
        {"TvtRes-lCustomer.png", QColor(90, 90, 170)},  {"TvtRes-Cancel.png", QColor(190, 40, 30)},
        {"TvtRes-Complate.png", QColor(30, 140, 50)},   {"TvtRes-Minus.png", QColor(190, 40, 30)},
        {"TvtRes-Plus.png", QColor(30, 140, 50)},       {"TvtRes-PrpSelEn.png", QColor(30, 140, 50)},
        {"TvtRes-PrpSelDis.png", QColor(160, 160, 160)}, {"TvtRes-PrpSelEn-p.png", QColor(30, 140, 50)},
        {"TvtRes-PrpSelDis-p.png", QColor(160, 160, 160)},
    };
    for (const auto& [name, colour] : handheld)
        add(name, badge(colour, [](QPainter&) {}));
    QImage line(1, 1, QImage::Format_ARGB32_Premultiplied);
    line.fill(QColor(200, 200, 200));
    add("TvtRes-Seperator-1.png", line);
    QFile script(QString::fromLocal8Bit(argv[2]));
    if (!script.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "make_icon_archive: cannot read %s\n", argv[2]);
        return 1;
    }
    files.append({QStringLiteral("TvtRes-Scripts.js"), script.readAll()});
    try {
        ModuleTavlo::Write_Icon_Archive(QString::fromLocal8Bit(argv[1]), files);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_icon_archive: %s\n", e.what());
        return 1;
    }
    return 0;
}
