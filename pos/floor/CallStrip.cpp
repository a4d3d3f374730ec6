/*
 * Describes each call card as a list of frame, text and picture commands in strip coordinates,
 * which Paint then draws in list order onto an image. Keeping layout apart from drawing lets the
 * text fitting work through measuring functions supplied in the card context. Strip_Motion holds
 * the strip's offset and selection: Press records the start, Move shifts from it, Release gives a
 * velocity, and Glide spends that velocity. The functions at the end give the fixed steps of the
 * card animations.
 */
#include "CallStrip.h"

#include "CheckoutLogic.h"
#include "Database.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace CallStrip {

namespace {

// An invalid target time means no target. Both the clock icon and the date in the card's top band
// depend on this test, so they always agree.
bool targetInFuture(const Recent_Call_Record& e, const QDateTime& now)
{
    return e.targetTime.isValid() && e.targetTime > now;
}

// QColor ignores the alpha of a QRgb and makes the colour opaque, so plain 0xRRGGBB values are
// enough here.
Draw_Command frame(int x, int y, int w, int h, QRgb border, QRgb fill)
{
    Draw_Command c;
    c.kind = Draw_Command::Kind::Frame;
    c.rect = QRect(x, y, w, h);
    c.border = QColor(border);
    c.fill = QColor(fill);
    return c;
}

Draw_Command text(int x, int y, const QString& t, int points, bool bold, QRgb colour, int width = kCardWidth)
{
    Draw_Command c;
    c.kind = Draw_Command::Kind::Text;
    c.rect = QRect(x, y, width, points * 2);
    c.text = t;
    c.points = points;
    c.bold = bold;
    c.colour = QColor(colour);
    return c;
}

Draw_Command picture(int x, int y, int size, const QString& name, int brightness = 0, bool grey = false)
{
    Draw_Command c;
    c.kind = Draw_Command::Kind::Picture;
    c.rect = QRect(x, y, size, size);
    c.picture = name;
    c.brightness = brightness;
    c.grey = grey;
    return c;
}

// Control characters would break a one-line text: each becomes a blank.
QString oneLine(QString t)
{
    for (QChar& c : t)
        if (c.unicode() < 0x20)
            c = u' ';
    return t;
}

// Without a measuring function the text is left at full length.
QString fit(QString t, const ScreenRoutines::Measure& measure, int width)
{
    return measure ? ScreenRoutines::Fit_Text(t, measure, width) : t;
}

QString twoDigits(int v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

QString title(const Recent_Call_Record& e, const Card_Context& ctx)
{
    switch (e.callType) {
    case 0: return ctx.formatPhone ? ctx.formatPhone(e.callerNumber) : e.callerNumber;
    case 1: return QStringLiteral("SICAK SATIŞ");
    case 2: return QStringLiteral("ONLINE SATIŞ");
    case 3: return QStringLiteral("YEMEK SEPETİ");
    case 4: return QStringLiteral("ÇİZELGE");
    case 7: return QStringLiteral("YEMEK MOTORU");
    default: return QString();
    }
}

} // namespace

// The order of the tests is the rule. A future target wins over everything, then an unknown
// caller, then the call type, so a type 3 call without a customer shows the unknown picture. The
// common-number mark comes before the fast-sale code and is reached only by types that have no
// picture of their own.
Icon_Choice Choose_Icon(const Recent_Call_Record& e, const QDateTime& now)
{
    const QString orange = QStringLiteral("BoxOrange.png"), green = QStringLiteral("BoxGreen.png");
    if (targetInFuture(e, now))
        return {orange, true, QStringLiteral("ClockOrder.png")};
    if (e.callerCustomer < 1)
        return {green, false, QStringLiteral("UnknownCall.png")};
    switch (e.callType) {
    case 1: return {orange, false, QStringLiteral("Fast.png")};
    case 2: return {orange, false, QStringLiteral("Mail.png")};
    case 3: return {orange, false, QStringLiteral("YemekSepeti2.png")};
    case 4: return {orange, true, QStringLiteral("ScheduledOrder.png")};
    case 7: return {orange, false, QStringLiteral("YemekMotoruSB.png")};
    default: break;
    }
    if (e.commonNumber)
        return {green, false, QStringLiteral("Common.png")};
    if (e.callType == 0 && e.customerCode == u"FASTSALE")
        return {green, false, QStringLiteral("UnknownCall.png")};
    return {green, false, QStringLiteral("Call.png")};
}

QList<Draw_Command> Icon_Commands(const Recent_Call_Record& e, int x, int brightness, const QDateTime& now)
{
    const Icon_Choice icon = Choose_Icon(e, now);
    // The 24-pixel picture sits centred in the 48-pixel box, 12 pixels in from each side. Only the
    // box takes the brightness, so blinking leaves the picture unchanged.
    return {picture(x, 8, 48, icon.box, brightness, icon.greyBox), picture(x + 12, 20, 24, icon.picture)};
}

QList<Draw_Command> Card_Commands(const Recent_Call_Record& e, int index, bool selected, bool blinkPhase,
                                  const Card_Context& ctx)
{
    // Each coordinate below is an offset from this left edge. Frames go into the list before the
    // texts and pictures that lie on them, because later commands cover earlier ones.
    const int x = kCardWidth * index;
    QList<Draw_Command> out;
    const QRgb outerBorder = selected ? 0xCACACA : 0x7A7A7A, outerFill = selected ? 0x464646 : 0x262626;
    const QRgb bandBorder = selected ? 0x989898 : 0x484848, bandFill = selected ? 0x787878 : 0x383838;
    out << frame(x + 24, 24, 220, 116, outerBorder, outerFill) << frame(x + 26, 26, 216, 40, bandBorder, bandFill)
        << frame(x + 26, 119, 216, 19, bandBorder, bandFill);

    const QString hhmm = twoDigits(e.hour) + u':' + twoDigits(e.minute);
    if (targetInFuture(e, ctx.now))
        out << text(x + 160, 27, e.targetTime.toString(QStringLiteral("dd.MM.yy HH:mm")), 8, true, 0xFFFFFF);
    else if (e.callDate == ctx.now.date())
        out << text(x + 206, 27, hhmm, 8, true, 0xFFFFFF);
    else
        out << text(x + 160, 27, e.callDate.toString(QStringLiteral("dd.MM.yy")) + u' ' + hhmm, 8, true, 0xFFFFFF);

    out << text(x + 58, 27, title(e, ctx), 8, true, 0xFFFFFF);
    // A new call alternates between 20 and -20 with the blink phase whether or not it is selected;
    // for other calls the selection decides.
    const int brightness = e.isNew ? (blinkPhase ? 20 : -20) : (selected ? 20 : -20);
    out << Icon_Commands(e, x, brightness, ctx.now);

    // An unknown caller's card ends here, even if the entry carries an order.
    if (e.callerCustomer < 1) {
        out << text(x + 58, 47, QStringLiteral("Tanımsız Numara"), 8, true, 0xD0D0D0)
            << text(x + 64, 84, QStringLiteral("NUMARA KAYITLI DEĞİL"), 8, true, 0xD0D0D0);
        return out;
    }
    out << text(x + 58, 47, fit(e.customerName, ctx.boldMeasure, 180), 8, true, 0xFFFFFF);

    if (e.orderSequence >= 1) {
        const std::array<std::pair<const char*, const QString*>, 3> lines{
            std::pair{"Home.png", &e.deliveryAddress}, std::pair{"Path.png", &e.addressDescription},
            std::pair{"Notes.png", &e.customerNotes}};
        // The three lines are 16 pixels apart, with texts at 70, 86 and 102. Line breaks are
        // blanked before fitting, so the measured text is the one drawn.
        for (int i = 0; i < 3; ++i) {
            out << picture(x + 32, 71 + 16 * i, 12, QString::fromLatin1(lines[i].first))
                << text(x + 48, 70 + 16 * i, fit(oneLine(*lines[i].second), ctx.regularMeasure, 195), 8, false, 0xF0F0F0);
        }
        const QString amount = CheckoutLogic::Format_Amount(e.grandTotal - e.totalCollected, true);
        Draw_Command open = text(x, 121, amount, 9, true, 0xFF7A32, 238);
        open.align = Qt::AlignRight;
        out << open;
        QString status;
        QString statusPicture;
        // Statuses 5 to 7 get no picture and therefore no status text. For the others statusTexts
        // is indexed by the status itself, so it must reach index 9 for a cancelled order.
        if (e.orderStatus >= 0 && e.orderStatus <= 4)
            statusPicture = QStringLiteral("Busy.png");
        else if (e.orderStatus == 8)
            statusPicture = QStringLiteral("Okey.png");
        else if (e.orderStatus == 9)
            statusPicture = QStringLiteral("Cancel.png");
        if (!statusPicture.isEmpty()) {
            status = ctx.statusTexts.at(e.orderStatus);
            if (e.orderStatus == 4 && e.courierSequence > 0)
                status += QStringLiteral(" : ") + fit(e.courierName, ctx.regularMeasure, 90);
            // The status stops short of the open amount, which ends at 238.
            if (ctx.amountMeasure) {
                // The status starts at 52 and keeps 8 pixels clear of the amount: an amount 60.2
                // wide is rounded up to 61, leaving 238 - 52 - 61 - 8 = 117. A very wide amount
                // could make this negative, hence the clamp to 0 below.
                const int room = 238 - 52 - int(std::ceil(ctx.amountMeasure(amount))) - 8;
                status = fit(status, ctx.statusMeasure, std::max(room, 0));
            }
            out << picture(x + 31, 122, 14, statusPicture) << text(x + 52, 120, status, 9, false, 0xFFFFFF);
        }
        return out;
    }
    auto centred = [&](const QString& t, int y) {
        Draw_Command c = text(x, y, t, 8, false, 0xFFFFFF);
        c.align = Qt::AlignHCenter;
        out << c;
    };
    if (e.commonNumber) {
        centred(QStringLiteral("ORTAK TELEFON NUMARASI"), 76);
        centred(QStringLiteral("SİPARİŞ HENÜZ OLUŞTURULMADI"), 94);
    } else {
        centred(QStringLiteral("SİPARİŞ HENÜZ OLUŞTURULMADI"), 84);
    }
    return out;
}

void Paint(QImage& canvas, const QList<Draw_Command>& commands, const std::function<QImage(const QString&)>& picture)
{
    for (const Draw_Command& c : commands) {
        if (c.kind == Draw_Command::Kind::Frame) {
            ScreenRoutines::Draw_Panel_Frame(canvas, c.rect.left(), c.rect.top(), c.rect.width(), c.rect.height(),
                                             c.border, c.fill);
            continue;
        }
        // Opened only after the frame case and closed at the end of each pass, because
        // Draw_Panel_Frame gets the canvas itself and Qt allows one active painter per image.
        QPainter p(&canvas);
        if (c.kind == Draw_Command::Kind::Text) {
            QFont font(p.font());
            font.setPointSize(c.points);
            font.setBold(c.bold);
            p.setFont(font);
            p.setPen(c.colour);
            // The height is a fixed 64 instead of the command's own, since drawText clips to its
            // rectangle and twice the point size may be too low for the font. The command's width
            // still governs the alignment.
            p.drawText(QRect(c.rect.left(), c.rect.top(), c.rect.width(), 64), int(c.align) | Qt::AlignTop, c.text);
            continue;
        }
        const QImage img = picture ? picture(c.picture) : QImage();
        if (img.isNull())
            continue;
        p.drawImage(c.rect.topLeft(), Prepared_Picture(img, c));
    }
}

// Scales to the command's square without keeping proportions, then applies grey before brightness.
// ARGB32 is needed because the loop reads rows as QRgb and adds to colours not premultiplied by
// alpha. Results are clamped: 245 + 20 gives 255 and 10 - 20 gives 0. Alpha is kept, so
// transparent edges stay transparent.
QImage Prepared_Picture(const QImage& source, const Draw_Command& c)
{
    QImage img = source.scaled(c.rect.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     .convertToFormat(QImage::Format_ARGB32);
    if (c.grey || c.brightness != 0) {
        for (int y = 0; y < img.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int i = 0; i < img.width(); ++i) {
                int r = qRed(row[i]), g = qGreen(row[i]), b = qBlue(row[i]);
                if (c.grey)
                    r = g = b = qGray(r, g, b);
                auto add = [&c](int v) { return qBound(0, v + c.brightness, 255); };
                row[i] = qRgba(add(r), add(g), add(b), qAlpha(row[i]));
            }
        }
    }
    return img;
}

void Mark_Call_Seen(Database& db, Recent_Call_Record& entry)
{
    if (!entry.isNew)
        return;
    db.execute(QStringLiteral("UPDATE CALLS SET CAL_New_Added = ? WHERE CAL_Sequence = ?"),
               {SqlDialect::bindBool(false), entry.callSequence});
    // Cleared only after the write, so a failing statement that throws leaves the entry new and
    // the next call tries again.
    entry.isNew = false;
}

void Strip_Motion::Press(int frameX, int cards)
{
    m_dragging = true;
    m_touchX = frameX;
    m_touchMs = m_clock();
    m_touchLeft = left;
    const int stripX = frameX - left;
    const int index = stripX / kCardWidth;
    // The sign is tested separately because integer division rounds towards zero: a press 5 pixels
    // left of the strip would otherwise give index 0. A press outside the cards leaves the
    // selection alone but still starts a drag.
    if (stripX >= 0 && index < cards) {
        previous = selected;
        selected = index;
    }
}

void Strip_Motion::Move(int frameX)
{
    if (!m_dragging)
        return;
    const int shift = frameX - m_touchX;
    // Up to 20 pixels count as a tap and keep the strip in place. At 21 the whole shift applies,
    // not just the part beyond 20, and moving back within 20 returns the strip to its start. No
    // edge limit applies here; Glide brings the strip back.
    left = std::abs(shift) > 20 ? m_touchLeft + shift : m_touchLeft;
}

int Strip_Motion::Release()
{
    m_dragging = false;
    const qint64 elapsed = m_clock() - m_touchMs;
    if (elapsed <= 0)
        return 0;
    // Pixels per 100 ms: a shift of -150 in 300 ms gives -50. The value stays 64 bits wide until
    // it is clamped, so a very short drag cannot overflow the int.
    const qint64 v = qint64(double(left - m_touchLeft) / double(elapsed) * 100.0);
    return int(qBound(qint64(-1000), v, qint64(1000)));
}

// Runs to its end within this call, so repainting and any delay between steps must come from
// `step`. A velocity from -1 to 1 skips the loop, and then only a positive offset is corrected.
void Strip_Motion::Glide(int velocity, int stripWidth, int frameWidth, const std::function<void()>& step)
{
    int v = qBound(-1000, velocity, 1000);
    const qint64 start = m_clock();
    while (std::abs(v) > 1) {
        // Truncation takes at least 1 off each time (50, 45, 40, 36), so the loop ends even if the
        // clock stands still.
        v = int(v / 1.1);
        if (left < 0) {
            // Stops the right edge at the frame's: with a frame of 1000, a strip of 1500, left
            // -480 and v -45, the edge would reach 975, so left becomes -500.
            if (left + v + stripWidth > frameWidth)
                left += v;
            else
                left = frameWidth - stripWidth;
        }
        if (left >= 0)
            left = 0;
        if (step)
            step();
        if (m_clock() - start >= 1000)
            break;
    }
    if (left > 0) // a strip narrower than its frame: aligning the right edges would pass 0
        left = 0;
}

QList<int> Slide_In_Lefts()
{
    QList<int> out;
    // Gives -180, -140, -100, -60, -20 and 0; the sixth step would be 20 and is held at 0.
    for (int k = 1; k <= 6; ++k)
        out << qMin(0, -220 + 40 * k);
    return out;
}

QList<QSize> Grow_Frames()
{
    QList<QSize> out;
    // Width and height reach the card frame's 220 by 116 at different steps: the height is full at
    // the fourth (160 by 116), the width at the sixth.
    for (int k = 1; k <= 6; ++k)
        out << QSize(qMin(220, 40 * k), qMin(116, 30 * k));
    return out;
}

QList<QSize> Shrink_Frames()
{
    QList<QSize> out;
    // Starts at full size. The height runs out first, so the last two sizes are 60 by 0 and 20 by
    // 0.
    for (int k = 0; k < 6; ++k)
        out << QSize(qMax(0, 220 - 40 * k), qMax(0, 116 - 30 * k));
    return out;
}

QList<int> Close_Gap_Offsets()
{
    // Steps of 40 down to 20, then 0, so no offset remains at the end.
    return {180, 140, 100, 60, 20, 0};
}

} // namespace CallStrip
