// The order lines list's drawing against a bare QPainter fill of the same rows.
//
//   bench_order_detail [rounds] [afresh|kept|glide]
//
// A 60-line order (items with pictures and options) in the point of sale's touch list, 402 x
// 600 pixels, offscreen. Each round draws 20 frames on either side:
// - the list with every visible row drawn afresh (the order's status flips between open and
//   delivered, so every row changes its look);
// - the list redrawn with its rows unchanged (a tick, a total, a flash step elsewhere);
// - a glide frame: the finger's drag moves the rows by 15 pixels, as each glide step does.
// The reference fills the same rows of an image of the list area's size with QPainter. Every
// ratio is own / reference, median [min-max] over interleaved rounds.
#include "Interleaved.h"
#include "ModuleLocalization.h"
#include "OrderDetailLayout.h"
#include "TavloContext.h"
#include "UCOrderDetail.h"
#include "c32bppDIB.h"

#include <QApplication>
#include <QBuffer>
#include <QMouseEvent>
#include <QPainter>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int kFrames = 20;
constexpr int kLines = 60;

std::shared_ptr<c32bppDIB> Picture(QColor colour)
{
    QImage image(96, 96, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter(&image).fillRect(8, 8, 80, 80, colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    auto dib = std::make_shared<c32bppDIB>();
    dib->LoadPicture_Stream({reinterpret_cast<const std::uint8_t*>(bytes.constData()), size_t(bytes.size())});
    return dib;
}

void Fill_Menu(TavloContext& ctx)
{
    ModuleLocalization::Unit_Record pieces;
    pieces.DESC = QStringLiteral("Adet");
    pieces.RANGE = QStringLiteral("1-999");
    ModuleLocalization::Parse_Unit_Range(pieces);
    pieces.Has_Buttons = true;
    ctx.Profile.Units = {pieces};
    ctx.Profile.Currency_Symbol = QStringLiteral("TL");
    ModuleItemTree::Tree_Category category;
    category.Description = QStringLiteral("Ana yemekler");
    for (int i = 0; i < 6; ++i) {
        ModuleItemTree::Tree_Item item;
        item.Sequence = 100 + i;
        item.Category_Index = 0;
        item.Item_Index = qint16(i);
        item.Description = QStringLiteral("Izgara köfte porsiyon %1 ve yanında pilav").arg(i);
        item.Prices[0] = Money::fromDouble(42.5 + i);
        item.VAT_Ratio = 8;
        item.VAT_Included = true;
        item.Picture = Picture(QColor(40 * i, 120, 200 - 30 * i));
        for (const char* name : {"Acılı", "Bol soğanlı", "Yoğurtlu"}) {
            ModuleItemTree::Tree_Property p;
            p.Description = QString::fromUtf8(name);
            p.Procedure = 1;
            p.Price_Or_Ratio = 2.5f;
            item.Properties.push_back(p);
        }
        category.Items.push_back(item);
    }
    ctx.Tree.Categories.push_back(category);
}

void Send(QWidget& w, QEvent::Type type, QPoint at)
{
    QMouseEvent e(type, QPointF(at), QPointF(w.mapToGlobal(at)), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &e);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const std::string only = argc > 2 ? argv[2] : "";
    auto wanted = [&](const char* name) { return only.empty() || only == name; };
    if (!bench::Pin_To_One_Core())
        std::printf("could not pin to one core: the toolkit may spread its work\n");

    TavloContext ctx;
    Fill_Menu(ctx);
    UCOrderDetail detail(ctx);
    detail.resize(OrderDetailLayout::kListWidth, 600);
    detail.show();
    detail.SetStatus(0, true);
    for (int i = 0; i < kLines; ++i) {
        detail.logic().Receive_IProperties(false, {i % 2 == 0, i % 3 == 0, false}, 0, i % 6, float(1 + i % 4), 1,
                                           Money(), Money(), 0);
        detail.logic().Clear_Selection();
    }
    detail.logic().Select_Line(2); // a selected row is drawn afresh in every frame
    const QRect area = detail.listArea();
    std::printf("%d lines, list area %d x %d\n", detail.logic().Line_Count(), area.width(), area.height());

    QImage plain(area.size(), QImage::Format_RGB32);
    int offset = OrderDetailLayout::kTopOffset;
    auto fillRows = [&] {
        plain.fill(Qt::white);
        QPainter p(&plain);
        for (int i = 0; i < detail.logic().Line_Count(); ++i)
            if (OrderDetailLayout::Row_Drawn(i, offset, area.height()))
                p.fillRect(0, OrderDetailLayout::Row_Top(i, offset), area.width(), OrderDetailLayout::kRowHeight,
                           QColor(240, 240, 240));
    };
    auto reference = [&] {
        for (int f = 0; f < kFrames; ++f)
            fillRows();
    };

    bench::RatioTable table;
    int flip = 0;
    if (wanted("afresh"))
        table.add(bench::Compare("list, every row drawn afresh", rounds, [&] {
            for (int f = 0; f < kFrames; ++f) {
                detail.SetStatus(++flip % 2 ? 8 : 0, true);
                detail.DisplayNodes();
            }
        }, reference));
    detail.SetStatus(0, true);
    if (wanted("kept"))
        table.add(bench::Compare("list redrawn, rows unchanged", rounds, [&] {
            for (int f = 0; f < kFrames; ++f)
                detail.DisplayNodes();
        }, reference));

    // A drag held 200 pixels up, moved by 15 pixels each frame.
    const QPoint press(100, area.top() + 300);
    Send(detail, QEvent::MouseButtonPress, press);
    Send(detail, QEvent::MouseMove, press - QPoint(0, 200));
    int step = 0;
    if (wanted("glide"))
        table.add(bench::Compare("glide frame, rows moved 15 px", rounds, [&] {
        for (int f = 0; f < kFrames; ++f)
            Send(detail, QEvent::MouseMove, press - QPoint(0, ++step % 2 ? 215 : 200));
    }, [&] {
        for (int f = 0; f < kFrames; ++f) {
            offset = detail.scrollOffset() + (++step % 2 ? -15 : 15);
            fillRows();
        }
    }));
    Send(detail, QEvent::MouseButtonRelease, press - QPoint(0, 200));
    table.print("Order lines list, 20 frames a round", "list", "bare fill");
    return 0;
}
