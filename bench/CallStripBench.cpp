// The call strip's 50 cards against bare QPainter drawing of the same content.
//
//   bench_call_strip [rounds]
//
// 50 recent calls (known callers with orders, unknown numbers, hot sales, a future order), the
// card pictures of the program's icon archive, offscreen. Own: the strip draws every card
// (CallStripView::Display_Calls: draw commands, then their painting). Reference: one QPainter
// on an image of the same size draws the same frames, texts and pictures (scaled and brightened
// by the same routine) straight away. The ratio is own / reference, median [min-max] over
// interleaved rounds.
#include "CallStripView.h"
#include "Interleaved.h"
#include "ModuleTavlo.h"
#include "ScreenRoutines.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kCards = 50;

// Builds a fixed mix from the index alone, so repeated runs draw the same kinds of card; only
// dates and hours follow the clock. The different moduli overlap, which puts the features in many
// combinations.
QList<Recent_Call_Record> Calls(const QDateTime& now)
{
    QList<Recent_Call_Record> out;
    for (int i = 0; i < kCards; ++i) {
        Recent_Call_Record r;
        r.callSequence = 1000 - i;
        // Every seventh call, from index 6 up to 48, is dated yesterday; the others are from
        // today.
        r.callDate = now.date().addDays(i % 7 == 6 ? -1 : 0);
        r.hour = quint8(now.time().hour());
        r.minute = quint8(i % 60);
        r.callerNumber = QStringLiteral("0532%1").arg(1000000 + i);
        r.callType = quint8(i % 9 == 4 ? 1 : 0);
        r.isNew = i % 3 == 0;
        // Indexes 1, 6, 11 and so on to 46 get no customer: 10 unknown numbers against 40 known
        // callers.
        if (i % 5 != 1) {
            r.callerCustomer = 10 + i;
            r.customerName = QStringLiteral("Müşteri Ayşe Çelik Öztürk Şahin %1").arg(i);
            r.customerNotes = QStringLiteral("Zili çalmayın, kapıya bırakın");
        }
        // An order needs an even index and a known caller. Of the 25 even indexes, 6, 16, 26, 36
        // and 46 are unknown, which leaves 20 cards with orders.
        if (i % 2 == 0 && r.callerCustomer > 0) {
            r.orderSequence = 500 + i;
            // Since i is even here, i % 4 gives only 0 or 2; indexes ending in 8 take status 4
            // instead. Index 10, for example, gets 2.
            r.orderStatus = qint16(i % 10 == 8 ? 4 : i % 4);
            r.deliveryAddress = QStringLiteral("Atatürk Cad. Gül Sok. No %1 Daire 4 Kadıköy İstanbul").arg(i);
            r.addressDescription = QStringLiteral("Eczanenin karşısı, mavi kapı");
            r.grandTotal = Money::fromDouble(120.5 + i);
            r.totalCollected = Money::fromDouble(20);
            r.courierSequence = 3;
            r.courierName = QStringLiteral("Kurye Mehmet");
            // Index 10 is even and has a customer, so this branch is reached and exactly one order
            // is due tomorrow.
            if (i == 10)
                r.targetTime = now.addDays(1);
        }
        out << r;
    }
    out << Recent_Call_Record{}; // the empty last slot
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to be set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // No argument means 30 rounds; text that isn't a number is read as 0 and raised to 1.
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    if (!bench::Pin_To_One_Core())
        std::printf("could not pin to one core: the toolkit may spread its work\n");

    // The folder is deleted when temp goes out of scope. It has to outlast the picture lambda,
    // which opens an icon file on each call.
    QTemporaryDir temp;
    const ModuleTavlo::Extract_Result icons = ModuleTavlo::Extract_Icon_Archive(
        QCoreApplication::applicationDirPath() + QStringLiteral("/ImagesDB.arch"), temp.path() + QLatin1Char('/'));
    auto picture = [&icons](const QString& name) { return QImage(ModuleTavlo::Icon_Path(icons.folder, name)); };

    const QDateTime now = QDateTime::currentDateTime();
    const QList<Recent_Call_Record> calls = Calls(now);
    QFont bold = QApplication::font(), regular = QApplication::font();
    bold.setPointSize(8);
    bold.setBold(true);
    regular.setPointSize(8);
    CallStrip::Card_Context ctx;
    ctx.now = now;
    ctx.formatPhone = [](const QString& n) { return QStringLiteral("(%1) %2").arg(n.left(4), n.mid(4)); };
    for (int i = 0; i < 10; ++i)
        ctx.statusTexts[size_t(i)] = QStringLiteral("Durum %1").arg(i);
    ctx.boldMeasure = ScreenRoutines::Measure_With(QFontMetricsF(bold));
    ctx.regularMeasure = ScreenRoutines::Measure_With(QFontMetricsF(regular));

    CallStripView strip(calls);
    // The lambda refers to ctx but returns a copy of it, so ctx must live as long as the strip may
    // ask for it.
    strip.Set_Context_Source([&ctx] { return ctx; });
    strip.Set_Picture_Source(picture);
    strip.Set_Selected(3);
    strip.resize(1400, CallStripView::kFrameHeight);

    // The reference's content: the same commands, taken once, drawn bare.
    QList<CallStrip::Draw_Command> content;
    // The i == 3 must agree with Set_Selected(3) above, or the two sides would draw different
    // content. The loop stops at kCards and so leaves out the empty last record.
    for (int i = 0; i < kCards; ++i)
        content += CallStrip::Card_Commands(calls.at(i), i, i == 3, false, ctx);
    // Each distinct picture is loaded once, ahead of the timing, so the reference reads no files
    // while it draws. Scaling and brightening still happen on every draw, in Prepared_Picture.
    QHash<QString, QImage> sources;
    for (const CallStrip::Draw_Command& c : content)
        if (c.kind == CallStrip::Draw_Command::Kind::Picture && !sources.contains(c.picture))
            sources.insert(c.picture, picture(c.picture));
    QImage bare(kCards * CallStrip::kCardWidth, CallStripView::kFrameHeight, QImage::Format_ARGB32_Premultiplied);
    auto reference = [&] {
        // The same image serves all rounds; filling it removes the previous round's drawing.
        bare.fill(QColor(CallStrip::kStripColour));
        QPainter p(&bare);
        for (const CallStrip::Draw_Command& c : content) {
            switch (c.kind) {
            case CallStrip::Draw_Command::Kind::Frame:
                p.setPen(c.border);
                p.setBrush(c.fill);
                p.drawRoundedRect(c.rect.adjusted(1, 1, -1, -1), 2, 2);
                break;
            case CallStrip::Draw_Command::Kind::Text: {
                // Only the weight comes from the base font; the command's own point size replaces
                // the 8 points set earlier.
                QFont f = c.bold ? bold : regular;
                f.setPointSize(c.points);
                p.setFont(f);
                p.setPen(c.colour);
                // The height is a fixed 64 instead of the command's own. With AlignTop the text
                // still starts at the top of the command's rectangle, so the extra room doesn't
                // move it.
                p.drawText(QRect(c.rect.left(), c.rect.top(), c.rect.width(), 64), int(c.align) | Qt::AlignTop, c.text);
                break;
            }
            case CallStrip::Draw_Command::Kind::Picture:
                p.drawImage(c.rect.topLeft(), CallStrip::Prepared_Picture(sources.value(c.picture), c));
                break;
            }
        }
    };
    auto own = [&] { strip.Display_Calls(); };

    std::printf("%d cards, strip %d x %d, %lld draw commands\n", kCards, kCards * CallStrip::kCardWidth,
                CallStripView::kFrameHeight, static_cast<long long>(content.size()));
    bench::RatioTable table;
    table.add(bench::Compare("50 cards drawn", rounds, own, reference, 2));
    table.print("Call strip", "strip", "bare QPainter");
    return 0;
}
