// Printed forms benchmark: a 50-line order slip with an option under each line laid out and
// drawn to a PDF and to an image, against bare QPainter drawing of the same texts and boxes in
// the same places; and reading a template that holds 10 pictures, against a bare
// QXmlStreamReader pass over its bytes. Own and reference take turns round by round.
//
//   bench_printforms [rounds]
//
// Runs off screen unless a display platform is chosen.
#include "BareLayoutDrawing.h"
#include "Interleaved.h"
#include "PrintLayout.h"
#include "PrintPainter.h"
#include "PrintTemplate.h"
#include "c32bppDIB.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QXmlStreamReader>

using namespace PrintForms;

namespace {

std::vector<Field_Value> slipValues()
{
    std::vector<Field_Value> v;
    int row = 1;
    for (int i = 1; i <= 50; ++i) {
        v.push_back({407, row, QStringLiteral("%1 Karışık Pizza Büyük Boy %2").arg(100 + i).arg(i)});
        v.push_back({408, row, QStringLiteral("1")});
        v.push_back({409, row, QStringLiteral("%1").arg(i % 4 + 1)});
        v.push_back({410, row, QStringLiteral("%1,50").arg(20 + i)});
        ++row;
        v.push_back({407, row, QStringLiteral("   + Acılı, ince hamur")});
        ++row;
    }
    v.push_back({403, 0, QStringLiteral("Şükrü Öztürk")});
    v.push_back({405, 0, QStringLiteral("Atatürk Caddesi No: 12 Daire 4 Çankaya Ankara")});
    v.push_back({411, 0, QStringLiteral("1.250,00")});
    return v;
}

QByteArray pdfOf(const std::function<void(QPainter&, double)>& draw)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setPageSize(QPageSize(QPageSize::A4));
    pdf.setResolution(1200);
    QPainter p(&pdf);
    draw(p, 1200 / 25.4);
    p.end();
    return buffer.data();
}

QImage imageOf(const std::function<void(QPainter&, double)>& draw)
{
    const double dpi = 203; // a slip printer's resolution
    QImage img(int(210 * dpi / 25.4), int(297 * dpi / 25.4), QImage::Format_RGB32);
    img.setDotsPerMeterX(int(dpi / 0.0254));
    img.setDotsPerMeterY(int(dpi / 0.0254));
    img.fill(Qt::white);
    QPainter p(&img);
    draw(p, dpi / 25.4);
    return img;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(3, atoi(argv[1])) : 31;
    bench::Pin_To_One_Core();
    bench::RatioTable table;

    const PrintTemplate::Template slip = PrintTemplate::Default_Design(4);
    const std::vector<Field_Value> values = slipValues();
    Font_Measure measure;
    const Layout fixed = Draw_Form(slip, values, measure);
    std::size_t sink = 0;

    table.add(bench::Compare("order slip, 50 lines with options, to PDF", rounds,
        [&] {
            sink += pdfOf([&](QPainter& p, double s) { Paint(p, Draw_Form(slip, values, measure), slip, s); }).size();
        },
        [&] { sink += pdfOf([&](QPainter& p, double s) { Bare_Draw(p, fixed, s); }).size(); }, 2));
    table.add(bench::Compare("order slip, 50 lines with options, to an image", rounds,
        [&] {
            sink += imageOf([&](QPainter& p, double s) { Paint(p, Draw_Form(slip, values, measure), slip, s); })
                        .sizeInBytes();
        },
        [&] { sink += imageOf([&](QPainter& p, double s) { Bare_Draw(p, fixed, s); }).sizeInBytes(); }, 2));

    // A template with 10 pictures of 240 x 120 pixels.
    PrintTemplate::Template logos = PrintTemplate::Default_Design(1);
    for (int i = 0; i < 10; ++i) {
        auto pic = std::make_shared<c32bppDIB>();
        pic->InitializeDIB(240, 120);
        for (int y = 0; y < 120; ++y)
            for (int x = 0; x < 240; ++x)
                pic->SetPixel(x, y, (x * 3 + i) | (y * 2) << 8, 255);
        pic->setAlpha(false);
        logos.Pictures[size_t(i)] = pic;
        logos.Fields[size_t(53 + i)].Extension = QStringLiteral("BMP");
    }
    const QByteArray file = PrintTemplate::Write(logos);
    std::printf("template with 10 pictures: %lld bytes\n", static_cast<long long>(file.size()));
    table.add(bench::Compare("template of 10 pictures, read", rounds,
        [&] {
            const PrintTemplate::Read_Result r = PrintTemplate::Read(file, PrintTemplate::Template{});
            sink += r.status.ok() ? 1 : 0;
        },
        [&] {
            QXmlStreamReader xml(file);
            while (!xml.atEnd())
                sink += xml.readNext();
        }, 2));
    table.print("Printed forms", "own", "bare QPainter / QXmlStreamReader");
    return sink == 0 ? 1 : 0;
}
