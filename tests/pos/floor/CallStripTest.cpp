// Call cards as draw commands, their painting, the strip's touch motion and the seen mark.
#include "CallStrip.h"
#include "ModuleTavlo.h"
#include "TestDatabase.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace CallStrip;

namespace {

// Fixed clock for the card tests. "Today", "older" and "in the future" are all reckoned from this
// moment, so the expected texts and icons do not change with the day the tests run.
const QDateTime kStripNow(QDate(2026, 3, 10), QTime(14, 30));

// The measures are plain arithmetic, 10 px a character for bold and 5 px for regular text, so the
// place where a text is cut can be worked out by hand and does not depend on installed fonts.
// amountMeasure and statusMeasure stay unset here; a test that needs them sets them itself.
Card_Context context()
{
    Card_Context c;
    c.now = kStripNow;
    // The first four digits go into brackets: 05321112233 becomes (0532) 1112233.
    c.formatPhone = [](const QString& n) { return QStringLiteral("(") + n.left(4) + QStringLiteral(") ") + n.mid(4); };
    for (int i = 0; i < 10; ++i)
        c.statusTexts[i] = QStringLiteral("Durum %1").arg(i);
    c.boldMeasure = [](const QString& t) { return 10.0 * t.size(); };
    c.regularMeasure = [](const QString& t) { return 5.0 * t.size(); };
    return c;
}

// The base record: a known customer's call, today at 14:05, with no order (-1). Each test changes
// only the fields it is about. Its callSequence of 1 is also the key of the row that the database
// test expects to be updated.
Recent_Call_Record known()
{
    Recent_Call_Record r;
    r.callSequence = 1;
    r.callDate = kStripNow.date();
    r.hour = 14;
    r.minute = 5;
    r.callerNumber = QStringLiteral("05321112233");
    r.callerCustomer = 7;
    r.customerName = QStringLiteral("Ayşe");
    r.orderSequence = -1;
    r.orderStatus = -1;
    return r;
}

// Matches the whole text exactly, so a text that was cut or has something appended is not found.
// The result points into the list passed in: keep that list alive and unchanged while the pointer
// is used.
const Draw_Command* findText(const QList<Draw_Command>& cmds, const QString& text)
{
    for (const Draw_Command& c : cmds)
        if (c.kind == Draw_Command::Kind::Text && c.text == text)
            return &c;
    return nullptr;
}

// Names come back in drawing order with duplicates kept, which lets callers compare sequences,
// take the last one or count them.
QStringList pictures(const QList<Draw_Command>& cmds)
{
    QStringList out;
    for (const Draw_Command& c : cmds)
        if (c.kind == Draw_Command::Kind::Picture)
            out << c.picture;
    return out;
}

} // namespace

TEST(CallCard, TimeTextForFutureTodayAndOlderCalls)
{
    struct Case {
        const char* name;
        QDateTime target;
        QDate callDate;
        const char* text;
        int x;
        const char* icon;
    };
    // A target still ahead replaces the call's own time. One that has passed is ignored: the
    // second row's target is 14:29, yet the card shows the call's 14:05. Text with a date is
    // longer and starts at 160, a time alone at 206.
    const Case cases[] = {
        {"target tomorrow", QDateTime(kStripNow.date().addDays(1), QTime(12, 15)), kStripNow.date(), "11.03.26 12:15", 160, "ClockOrder.png"},
        {"target due", kStripNow.addSecs(-60), kStripNow.date(), "14:05", 206, "Call.png"},
        {"today", QDateTime(), kStripNow.date(), "14:05", 206, "Call.png"},
        {"older", QDateTime(), kStripNow.date().addDays(-1), "09.03.26 14:05", 160, "Call.png"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Recent_Call_Record r = known();
        r.targetTime = k.target;
        r.callDate = k.callDate;
        const QList<Draw_Command> cmds = Card_Commands(r, 2, false, false, context());
        const Draw_Command* t = findText(cmds, QString::fromLatin1(k.text));
        ASSERT_NE(t, nullptr);
        // The card is drawn at index 2, so its commands must already hold strip coordinates,
        // shifted by two card widths.
        EXPECT_EQ(t->rect.topLeft(), QPoint(2 * kCardWidth + k.x, 27));
        EXPECT_TRUE(t->bold);
        EXPECT_TRUE(pictures(cmds).contains(QString::fromLatin1(k.icon)));
    }
    Recent_Call_Record future = known();
    future.targetTime = QDateTime(kStripNow.date().addDays(1), QTime(12, 15));
    EXPECT_TRUE(Choose_Icon(future, kStripNow).greyBox);
}

TEST(CallCard, StatusStopsShortOfTheOpenAmount)
{
    Card_Context c = context();
    // Different widths for the amount (8 px) and the status (6 px) make a mix-up of the two
    // measures show in the expected cuts.
    c.amountMeasure = [](const QString& t) { return 8.0 * t.size(); };
    c.statusMeasure = [](const QString& t) { return 6.0 * t.size(); };
    c.statusTexts[4] = QStringLiteral("Sipariş Kuryede");
    c.statusTexts[2] = QStringLiteral("Sipariş mutfağa sevk edildi");
    struct Case {
        const char* name;
        int status;
        const char* open;
        const char* courier;
        const char* shown;
    };
    const Case cases[] = {
        // "5,00": 238 - 52 - 4 x 8 - 8 = 146 px, 24 characters with the dots.
        {"short status, small amount", 8, "5", "", "Durum 8"},
        {"long status", 2, "5", "", "Sipariş mutfağa sevk ..."},
        {"courier's name", 4, "5", "Şükrü Öztürkoğlu Yıldırım", "Sipariş Kuryede : Şük..."},
        // "1.234,50": 238 - 52 - 8 x 8 - 8 = 114 px, 19 characters with the dots.
        {"large amount", 2, "1234,5", "", "Sipariş mutfağa ..."},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Recent_Call_Record r = known();
        r.orderSequence = 10;
        r.orderStatus = k.status;
        r.grandTotal = Money::fromString(QString::fromLatin1(k.open));
        // An empty name in the table stands for an order without a courier, so the sequence
        // becomes 0 and nothing is appended to the status.
        r.courierSequence = *k.courier ? 3 : 0;
        r.courierName = QString::fromUtf8(k.courier);
        const QList<Draw_Command> cmds = Card_Commands(r, 0, false, false, c);
        const Draw_Command* status = nullptr;
        const Draw_Command* open = nullptr;
        for (const Draw_Command& d : cmds) {
            // The two texts are found by their top edge, 120 for the status and 121 for the
            // amount, because their wording is what is being checked. If the card's layout moves,
            // these numbers must move with it.
            if (d.kind == Draw_Command::Kind::Text && d.rect.top() == 120)
                status = &d;
            if (d.kind == Draw_Command::Kind::Text && d.rect.top() == 121)
                open = &d;
        }
        ASSERT_NE(status, nullptr);
        ASSERT_NE(open, nullptr);
        EXPECT_EQ(status->text, QString::fromUtf8(k.shown));
        // The status starts at 52 and the amount ends at 238, with at least 8 px between them. The
        // large amount uses this up exactly: 52 + 19 x 6 = 166, and 238 - 8 x 8 - 8 = 166.
        const double statusEnd = 52 + c.statusMeasure(status->text);
        const double openStart = 238 - c.amountMeasure(open->text);
        EXPECT_LE(statusEnd, openStart - 8) << status->text.toStdString() << " / " << open->text.toStdString();
    }
}

TEST(CallCard, UnknownNumberShowsNoOrderLines)
{
    Recent_Call_Record r = known();
    // A customer of 0 marks the number as unknown, whatever name the record still carries.
    r.callerCustomer = 0;
    r.orderSequence = 5; // even with an order the card says only that the number is unknown
    const QList<Draw_Command> cmds = Card_Commands(r, 0, false, false, context());
    ASSERT_NE(findText(cmds, QStringLiteral("Tanımsız Numara")), nullptr);
    const Draw_Command* note = findText(cmds, QStringLiteral("NUMARA KAYITLI DEĞİL"));
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->rect.topLeft(), QPoint(64, 84));
    EXPECT_EQ(note->colour, QColor(0xD0D0D0));
    EXPECT_FALSE(pictures(cmds).contains(QStringLiteral("Home.png")));
    EXPECT_EQ(Choose_Icon(r, kStripNow).picture, QStringLiteral("UnknownCall.png"));
    EXPECT_NE(findText(cmds, QStringLiteral("(0532) 1112233")), nullptr);
}

TEST(CallCard, OrderLinesOpenAmountAndStatus)
{
    Recent_Call_Record r = known();
    r.orderSequence = 10;
    r.orderStatus = 4;
    r.grandTotal = Money::fromString(QStringLiteral("120,50"));
    r.totalCollected = Money::fromString(QStringLiteral("20"));
    // Tabs and line breaks in the address must become single spaces, since the card has one line
    // for it. The description of nothing but dots adds nothing to that line.
    r.deliveryAddress = QStringLiteral("Çiçek\tSk.\n5");
    r.addressDescription = QStringLiteral("...");
    r.customerNotes = QString(60, u'n');
    r.courierSequence = 3;
    r.courierName = QStringLiteral("Şükrü Öztürkoğlu Yıldırım");
    const QList<Draw_Command> cmds = Card_Commands(r, 1, false, false, context());
    const Draw_Command* open = findText(cmds, QStringLiteral("100,50"));
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->align, Qt::AlignRight);
    // Left plus width is used because QRect::right() gives one pixel less. The amount's edge stays
    // at 238 within the card however long the number is.
    EXPECT_EQ(open->rect.left() + open->rect.width(), kCardWidth + 238);
    EXPECT_EQ(open->colour, QColor(0xFF7A32));
    EXPECT_EQ(open->points, 9);
    EXPECT_NE(findText(cmds, QStringLiteral("Çiçek Sk. 5")), nullptr);
    // Cut to 195 px at 5 px a character, dots included.
    const Draw_Command* notes = findText(cmds, QString(36, u'n') + QStringLiteral("..."));
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->rect.topLeft(), QPoint(kCardWidth + 48, 102));
    // Without a status measure 25 characters are kept before the dots: 10 for "Durum 4 : " and 15
    // of the courier's name.
    EXPECT_NE(findText(cmds, QStringLiteral("Durum 4 : Şükrü Öztürkoğl...")), nullptr);
    // The first two pictures are skipped: they belong to the box and its call icon, which have
    // their own table below.
    EXPECT_EQ(pictures(cmds).mid(2), (QStringList{QStringLiteral("Home.png"), QStringLiteral("Path.png"),
                                                  QStringLiteral("Notes.png"), QStringLiteral("Busy.png")}));
    struct Case {
        int status;
        const char* picture;
    };
    // Box, icon, home, path and notes make five pictures; a status with a picture of its own adds
    // a sixth, drawn last. Status 5 has none. The courier is still set on the record, yet the
    // texts for 0, 8 and 9 are expected without the name.
    for (const Case k : {Case{0, "Busy.png"}, Case{8, "Okey.png"}, Case{9, "Cancel.png"}, Case{5, nullptr}}) {
        SCOPED_TRACE(k.status);
        r.orderStatus = qint16(k.status);
        const QList<Draw_Command> c = Card_Commands(r, 0, false, false, context());
        EXPECT_EQ(pictures(c).size(), k.picture ? 6 : 5);
        if (k.picture) {
            EXPECT_EQ(pictures(c).last(), QString::fromLatin1(k.picture));
            EXPECT_NE(findText(c, QStringLiteral("Durum %1").arg(k.status)), nullptr);
        }
    }
}

TEST(CallCard, KnownCallerWithoutOrder)
{
    Recent_Call_Record r = known();
    r.customerName = QString(30, u'A');
    QList<Draw_Command> cmds = Card_Commands(r, 0, false, false, context());
    EXPECT_NE(findText(cmds, QString(15, u'A') + QStringLiteral("...")), nullptr); // 180 px at 10 px each
    const Draw_Command* only = findText(cmds, QStringLiteral("SİPARİŞ HENÜZ OLUŞTURULMADI"));
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(only->rect.top(), 84);
    EXPECT_EQ(only->align, Qt::AlignHCenter);
    // With a shared number there are two notes, so the single line at 84 gives way to lines at 76
    // and 94. The pointer "only" must not be used after cmds is assigned again.
    r.commonNumber = true;
    cmds = Card_Commands(r, 0, false, false, context());
    EXPECT_EQ(findText(cmds, QStringLiteral("ORTAK TELEFON NUMARASI"))->rect.top(), 76);
    EXPECT_EQ(findText(cmds, QStringLiteral("SİPARİŞ HENÜZ OLUŞTURULMADI"))->rect.top(), 94);
}

TEST(CallCard, IconTableFirstMatchWins)
{
    struct Case {
        const char* name;
        int type, customer;
        bool common, future;
        const char* code;
        Icon_Choice icon;
    };
    const QString orange = QStringLiteral("BoxOrange.png"), green = QStringLiteral("BoxGreen.png");
    // Rows overlap on purpose to pin the order: future target, unknown caller, call type, shared
    // number, fast-sale code, plain call. The first row also has type 1, no customer and a shared
    // number, and the target still wins; the hot sale is shared too, but its type comes first.
    const Case cases[] = {
        {"future beats unknown", 1, 0, true, true, "", {orange, true, QStringLiteral("ClockOrder.png")}},
        {"unknown beats type", 3, 0, false, false, "", {green, false, QStringLiteral("UnknownCall.png")}},
        {"hot sale", 1, 5, true, false, "", {orange, false, QStringLiteral("Fast.png")}},
        {"online", 2, 5, false, false, "", {orange, false, QStringLiteral("Mail.png")}},
        {"platform", 3, 5, false, false, "", {orange, false, QStringLiteral("YemekSepeti2.png")}},
        {"schedule", 4, 5, false, false, "", {orange, true, QStringLiteral("ScheduledOrder.png")}},
        {"other platform", 7, 5, false, false, "", {orange, false, QStringLiteral("YemekMotoruSB.png")}},
        {"shared number", 0, 5, true, false, "FASTSALE", {green, false, QStringLiteral("Common.png")}},
        {"fast-sale account", 0, 5, false, false, "FASTSALE", {green, false, QStringLiteral("UnknownCall.png")}},
        {"plain call", 0, 5, false, false, "K5", {green, false, QStringLiteral("Call.png")}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Recent_Call_Record r = known();
        r.callType = quint8(k.type);
        r.callerCustomer = k.customer;
        r.commonNumber = k.common;
        r.customerCode = QString::fromLatin1(k.code);
        if (k.future)
            r.targetTime = kStripNow.addSecs(3600);
        EXPECT_EQ(Choose_Icon(r, kStripNow), k.icon);
    }
}

TEST(CallCard, SelectionColoursAndBlink)
{
    Recent_Call_Record r = known();
    const QList<Draw_Command> plain = Card_Commands(r, 0, false, true, context());
    const QList<Draw_Command> chosen = Card_Commands(r, 0, true, true, context());
    EXPECT_EQ(plain.at(0).fill, QColor(0x262626));
    EXPECT_EQ(chosen.at(0).fill, QColor(0x464646));
    EXPECT_EQ(chosen.at(1).border, QColor(0x989898));
    // Finds the box by its 48 x 48 size. The 0 for a missing box differs from both expected
    // values, so it cannot pass for a result.
    auto boxBrightness = [](const QList<Draw_Command>& cmds) {
        for (const Draw_Command& c : cmds)
            if (c.kind == Draw_Command::Kind::Picture && c.rect.size() == QSize(48, 48))
                return c.brightness;
        return 0;
    };
    EXPECT_EQ(boxBrightness(plain), -20);
    EXPECT_EQ(boxBrightness(chosen), 20);
    // A new call blinks whatever the selection.
    r.isNew = true;
    // For a new call the brightness follows the blink phase alone: unselected in the bright phase
    // gives 20, selected in the dark phase gives -20, the reverse of a call already seen.
    EXPECT_EQ(boxBrightness(Card_Commands(r, 0, false, true, context())), 20);
    EXPECT_EQ(boxBrightness(Card_Commands(r, 0, true, false, context())), -20);
}

TEST(CallCard, PaintingFramesAndPictures)
{
    QImage canvas(kCardWidth * 2, 140, QImage::Format_ARGB32);
    canvas.fill(QColor(0x222222));
    Recent_Call_Record r = known();
    r.callType = 4; // grey box
    QImage grey(8, 8, QImage::Format_ARGB32);
    grey.fill(QColor(0x40, 0x80, 0xC0));
    QStringList asked;
    // Only the box gets a real picture; the others come back null, and painting has to carry on
    // past them. Recording the names shows that the icon was still asked for.
    Paint(canvas, Card_Commands(r, 1, false, false, context()), [&](const QString& name) {
        asked << name;
        return name == u"BoxOrange.png" ? grey : QImage();
    });
    EXPECT_EQ(canvas.pixel(kCardWidth + 230, 110), QColor(0x262626).rgba());
    // The grey box is the picture's grey value darkened by 20, as the card is neither new nor
    // selected: qGray gives (64 x 11 + 128 x 16 + 192 x 5) / 32 = 116, so 96 is expected.
    const int g = qGray(0x40, 0x80, 0xC0) - 20;
    EXPECT_EQ(canvas.pixel(kCardWidth + 24, 8 + 24), qRgb(g, g, g)); // inside the box, left of the frame
    EXPECT_TRUE(asked.contains(QStringLiteral("ScheduledOrder.png")));
}

TEST(CallStripMotion, DragsOfMoreThan20PixelsMoveTheStrip)
{
    struct Case {
        int move;
        int left;
    };
    qint64 ms = 0;
    // Past the threshold the strip moves by the whole distance, not by the part above 20: 21 px
    // takes it from -300 to -279. Exactly 20 in either direction still counts as a touch.
    for (const Case k : {Case{20, -300}, Case{21, -279}, Case{-20, -300}, Case{-21, -321}}) {
        SCOPED_TRACE(k.move);
        Strip_Motion m([&ms] { return ms; });
        m.left = -300;
        m.Press(100, 5);
        m.Move(100 + k.move);
        EXPECT_EQ(m.left, k.left);
    }
}

TEST(CallStripMotion, TouchSelectsOnlyExistingCards)
{
    qint64 ms = 0;
    Strip_Motion m([&ms] { return ms; });
    m.left = -260;
    m.Press(10, 3); // strip x 270: card 1
    EXPECT_EQ(m.selected, 1);
    m.Release();
    m.Press(2 * kCardWidth + 10, 3); // card 3 of 3 cards: right of the last one
    EXPECT_EQ(m.selected, 1);
    m.Release();
    // With the strip at -260 this is strip x 3 x kCardWidth - 1, the last pixel of card 2. The
    // touch that missed before it left no trace, so previous is still 1.
    m.Press(3 * kCardWidth - 261, 3); // card 2
    EXPECT_EQ(m.selected, 2);
    EXPECT_EQ(m.previous, 1);
}

TEST(CallStripMotion, GlideStopsWithinASecondNeverRightOfZero)
{
    struct Case {
        const char* name;
        int left, move, elapsedMs, strip, frame;
        int stepMs = 10; // a slow machine's repaints make each step longer
    };
    const Case cases[] = {
        {"fast swipe left", -100, -300, 50, 5200, 1000},
        {"fast swipe right", -4000, 400, 40, 5200, 1000},
        {"to the start", -50, 200, 100, 5200, 1000},
        {"narrow strip", -30, -40, 100, 520, 1000},
        {"slow repaints", -100, -300, 30, 52000, 1000, 50},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        qint64 ms = 1000;
        Strip_Motion m([&ms] { return ms; });
        m.left = k.left;
        m.Press(500, 20);
        m.Move(500 + k.move);
        // The clock advances between the move and the release, so the speed comes from a known
        // distance and time. Even 300 px in 30 ms must stay within 1000.
        ms += k.elapsedMs;
        const int v = m.Release();
        EXPECT_LE(std::abs(v), 1000);
        const qint64 start = ms;
        int steps = 0;
        // During the glide, time passes only in this callback, once per step, so the glide's time
        // limit depends on it.
        m.Glide(v, k.strip, k.frame, [&] {
            ms += k.stepMs;
            ++steps;
            EXPECT_LE(m.left, 0);
            // The strip's right end may not come inside the frame: 1000 - 5200 = -4200 is the
            // furthest left. A strip narrower than the frame cannot meet that limit and is held
            // only by 0.
            EXPECT_TRUE(m.left >= k.frame - k.strip || k.strip < k.frame);
        });
        // A step begun just before the second is up may still finish, hence the allowance of one
        // step.
        EXPECT_LT(ms - start, 1000 + k.stepMs);
        EXPECT_LE(m.left, 0);
        EXPECT_GT(steps, 0);
    }
}

TEST(CallStripAnimation, SlideInAndCloseGapSteps)
{
    // Steps of 40 px, with a last one of 20 so that the card lands exactly on 0. Closing a gap
    // uses the same distances from the other side.
    EXPECT_EQ(Slide_In_Lefts(), (QList<int>{-180, -140, -100, -60, -20, 0}));
    EXPECT_EQ(Grow_Frames().last(), QSize(220, 116));
    EXPECT_EQ(Grow_Frames().at(3), QSize(160, 116));
    EXPECT_EQ(Shrink_Frames().first(), QSize(220, 116));
    EXPECT_EQ(Shrink_Frames().at(4), QSize(60, 0));
    EXPECT_EQ(Close_Gap_Offsets(), (QList<int>{180, 140, 100, 60, 20, 0}));
}

class CallSeenTest : public NewDatabaseTest
{
};

TEST_P(CallSeenTest, TouchingANewCallClearsItsFlagInTheDatabase)
{
    // Two flagged rows, so that clearing the flag without restricting it to the record's own
    // sequence would show in row 2.
    for (int seq : {1, 2})
        db().execute(QStringLiteral("INSERT INTO CALLS (CAL_Sequence, CAL_Call_Type, CAL_New_Added) VALUES (?, 0, ?)"),
                     {seq, SqlDialect::bindBool(true)});
    Recent_Call_Record r = known();
    r.isNew = true;
    Mark_Call_Seen(db(), r);
    EXPECT_FALSE(r.isNew);
    auto flag = [this](int seq) {
        return SqlDialect::readBool(db().scalar(QStringLiteral("SELECT CAL_New_Added FROM CALLS WHERE CAL_Sequence = ?"), {seq}));
    };
    EXPECT_FALSE(flag(1));
    EXPECT_TRUE(flag(2));
    // An entry already seen writes nothing.
    db().execute(QStringLiteral("UPDATE CALLS SET CAL_New_Added = ?"), {SqlDialect::bindBool(true)});
    Mark_Call_Seen(db(), r);
    EXPECT_TRUE(flag(1));
}

ORDOLIN_ENGINE_TESTS(CallSeenTest);

TEST(CallStripPictures, CardPicturesAndTheNewCallSoundAreInTheProgramsArchive)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const ModuleTavlo::Extract_Result r =
        ModuleTavlo::Extract_Icon_Archive(QStringLiteral(ICON_ARCHIVE), temp.path() + QLatin1Char('/'));
    EXPECT_TRUE(r.refused.isEmpty());
    const char* pictures[] = {"Call.png",     "UnknownCall.png",  "Common.png",    "ClockOrder.png", "Fast.png",
                              "Mail.png",     "ScheduledOrder.png", "Home.png",    "Path.png",       "Notes.png",
                              "BoxGreen.png", "BoxOrange.png",    "Busy.png",      "Okey.png",       "Cancel.png",
                              "YemekSepeti2.png", "YemekMotoruSB.png", "Order.png", "Forward.png",   "BoxRed.png",
                              "TavloIcon.png", "ItemUp.png",      "ItemDown.png",  "Refresh.png"};
    for (const char* name : pictures) {
        SCOPED_TRACE(name);
        // A QImage is null both when the file is missing and when it cannot be decoded, so one
        // check covers both.
        EXPECT_FALSE(QImage(ModuleTavlo::Icon_Path(r.folder, QString::fromLatin1(name))).isNull());
    }
    QFile ding(ModuleTavlo::Icon_Path(r.folder, QStringLiteral("Ding.Wav")));
    ASSERT_TRUE(ding.open(QIODevice::ReadOnly));
    const QByteArray wav = ding.readAll();
    // Must stop the test here: the length field at byte 40 is read through a raw pointer below and
    // needs a full header.
    ASSERT_GT(wav.size(), 44);
    EXPECT_EQ(wav.left(4), QByteArray("RIFF"));
    EXPECT_EQ(wav.mid(8, 8), QByteArray("WAVEfmt "));
    // The data chunk's length is what follows the 44-byte header.
    EXPECT_EQ(qFromLittleEndian<quint32>(wav.constData() + 40), quint32(wav.size() - 44));
}
