// The call strip's kept card pictures: what it shows equals the strip drawn card by card anew.
#include "CallStripView.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace CallStrip;

namespace {

const QDateTime kViewNow(QDate(2026, 3, 10), QTime(14, 30));

Card_Context viewContext()
{
    Card_Context c;
    c.now = kViewNow;
    for (int i = 0; i < 10; ++i)
        c.statusTexts[i] = QStringLiteral("Durum %1").arg(i);
    c.boldMeasure = [](const QString& t) { return 7.0 * t.size(); };
    c.regularMeasure = [](const QString& t) { return 5.0 * t.size(); };
    return c;
}

Recent_Call_Record call(int sequence, const QString& name, bool isNew, int order)
{
    Recent_Call_Record r;
    r.callSequence = sequence;
    r.callDate = kViewNow.date().addDays(sequence % 2 ? 0 : -1);
    r.hour = 9 + sequence;
    r.minute = 7 * sequence % 60;
    r.callerNumber = QStringLiteral("0532111%1").arg(sequence, 4, 10, QLatin1Char('0'));
    r.callerCustomer = name.isEmpty() ? 0 : sequence;
    r.customerName = name;
    r.isNew = isNew;
    r.orderSequence = order;
    r.orderStatus = order > 0 ? 4 : -1;
    r.deliveryAddress = QStringLiteral("Çiçek Sokak No: %1").arg(sequence);
    r.grandTotal = Money::fromDouble(100.5 * sequence);
    return r;
}

QImage picture(const QString& name)
{
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(QColor::fromRgb(uint(qHash(name)) | 0xFF000000u));
    return img;
}

// The strip as it was drawn before pictures were kept: every card painted in place, in order.
QImage freshStrip(const QList<Recent_Call_Record>& calls, int selected, bool blinkPhase,
                  QImage (*pictures)(const QString&) = &picture)
{
    const int n = int(calls.size()) - 1;
    QImage img(kCardWidth * n, CallStripView::kFrameHeight, QImage::Format_ARGB32_Premultiplied);
    img.fill(QColor(kStripColour));
    for (int i = 0; i < n; ++i) {
        QPainter p(&img);
        p.fillRect(QRect(kCardWidth * i, 0, kCardWidth, img.height()), QColor(kStripColour));
        p.end();
        Paint(img, Card_Commands(calls.at(i), i, i == selected, blinkPhase, viewContext()), pictures);
    }
    return img;
}

} // namespace

TEST(CallStripView, KeptCardPicturesShowTheSamePixelsAsAFreshDrawing)
{
    QList<Recent_Call_Record> calls{call(1, QStringLiteral("Ayşe Yılmaz"), true, 3),
                                    call(2, QStringLiteral("Mehmet Öztürk"), false, -1),
                                    call(3, QString(), false, -1), call(4, QStringLiteral("Şükrü"), true, 9),
                                    Recent_Call_Record()};
    CallStripView strip(calls);
    strip.Set_Context_Source(&viewContext);
    strip.Set_Picture_Source(&picture);
    strip.resize(800, CallStripView::kFrameHeight);
    strip.Set_Selected(1);
    strip.Display_Calls();
    EXPECT_EQ(strip.image(), freshStrip(calls, 1, false));

    // A new call: one new card in front, the others move one place right.
    calls.prepend(call(5, QStringLiteral("Gülşen Çağlar"), true, 7));
    strip.Set_Selected(0);
    strip.Display_Calls();
    EXPECT_EQ(strip.image(), freshStrip(calls, 0, false));

    strip.Set_Selected(3);
    EXPECT_EQ(strip.image(), freshStrip(calls, 3, false));

    strip.Blink();
    EXPECT_EQ(strip.image(), freshStrip(calls, 3, true));
    strip.Blink();
    EXPECT_EQ(strip.image(), freshStrip(calls, 3, false));

    // An entry that changed in place is drawn anew, not taken from the kept pictures.
    calls[2].customerName = QStringLiteral("Mehmet Öztürk Bey");
    strip.Display_Call_Node(2);
    EXPECT_EQ(strip.image(), freshStrip(calls, 3, false));

    // A removed card: the strip drawn again from what is left.
    calls.removeAt(1);
    strip.Set_Selected(0);
    strip.Display_Calls();
    EXPECT_EQ(strip.image(), freshStrip(calls, 0, false));
}

namespace {
QImage otherPicture(const QString& name)
{
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(QColor::fromRgb(uint(qHash(name + QStringLiteral("/2"))) | 0xFF000000u));
    return img;
}
} // namespace

// While the number of cards stays, the strip's picture is kept and only slots whose card
// changed are drawn: it must still equal the strip drawn anew.
TEST(CallStripView, KeptSlotsShowTheSamePixelsAsAFreshDrawing)
{
    QList<Recent_Call_Record> calls{call(1, QStringLiteral("Ayşe Yılmaz"), true, 3),
                                    call(2, QStringLiteral("Mehmet Öztürk"), false, -1),
                                    call(3, QString(), false, -1), Recent_Call_Record()};
    CallStripView strip(calls);
    strip.Set_Context_Source(&viewContext);
    strip.Set_Picture_Source(&picture);
    strip.Set_Step_Wait([](int) {});
    strip.resize(800, CallStripView::kFrameHeight);
    strip.Set_Selected(0);
    strip.Display_Calls();
    ASSERT_EQ(strip.image(), freshStrip(calls, 0, false));
    const QImage earlier = strip.image();

    // A new call while the oldest leaves: as many cards as before, each slot shows another.
    calls.removeAt(2);
    calls.prepend(call(4, QStringLiteral("Gülşen Çağlar"), true, 7));
    strip.Set_Selected(0);
    strip.Display_Calls();
    EXPECT_EQ(strip.image(), freshStrip(calls, 0, false));
    // A picture handed out before is not drawn over.
    EXPECT_EQ(earlier, freshStrip({call(1, QStringLiteral("Ayşe Yılmaz"), true, 3),
                                   call(2, QStringLiteral("Mehmet Öztürk"), false, -1), call(3, QString(), false, -1),
                                   Recent_Call_Record()},
                                  0, false));

    // The same list again, another selection; then a card that changed in place.
    strip.Set_Selected(2);
    strip.Display_Calls();
    EXPECT_EQ(strip.image(), freshStrip(calls, 2, false));
    calls[1].orderStatus = 8;
    strip.Display_Calls();
    EXPECT_EQ(strip.image(), freshStrip(calls, 2, false));

    // The new card slides in over a slot that showed another card.
    calls.removeAt(2);
    calls.prepend(call(5, QStringLiteral("Şükrü"), true, 9));
    strip.Set_Selected(-1);
    strip.Display_Calls(CallStripView::Slide_In);
    EXPECT_EQ(strip.image(), freshStrip(calls, -1, false));

    // Other pictures: no slot keeps the old ones.
    strip.Set_Picture_Source(&otherPicture);
    strip.Display_Calls();
    EXPECT_EQ(strip.image(), freshStrip(calls, -1, false, &otherPicture));

    // Another font: no slot keeps the old texts.
    const QFont before = QGuiApplication::font();
    QFont larger(before);
    larger.setFamily(QStringLiteral("DejaVu Serif"));
    larger.setPointSize(before.pointSize() + 3);
    QGuiApplication::setFont(larger);
    strip.Display_Calls();
    const QImage shown = strip.image();
    const QImage expected = freshStrip(calls, -1, false, &otherPicture);
    QGuiApplication::setFont(before);
    EXPECT_EQ(shown, expected);
    EXPECT_NE(shown, freshStrip(calls, -1, false, &otherPicture));
}
