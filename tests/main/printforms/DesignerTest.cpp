/*
 * Exercises the print form designer on two levels: the DesignerLogic tests call the logic directly
 * with points in millimetres, while the window tests send mouse events and trigger actions on a
 * FormDesigner. Both lean on the same flow, in which a press picks a field, moves shift or resize
 * it, and the property setters act on the field last shown. In the window tests, questions, file
 * names and messages pass through callbacks fed from fixture members, so no dialog waits for a
 * user. What a test queues in those members before triggering an action decides the path taken.
 * The last test needs no database and sends the drawn view through a private CUPS queue.
 */
#include "AppSocketPeer.h"
#include "DesignPage.h"
#include "DesignerLogic.h"
#include "cGDIPlus.h"
#include "FormDesigner.h"
#include "PdfPrinters.h"
#include "PrintedPdf.h"
#include "Printer_Queues.h"
#include "PrivateCups.h"
#include "TestDatabase.h"
#include "UCListSelector.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

using PrintForms::DesignerLogic;
using PrintTemplate::Template_Field;

namespace {

// Looks the field up in the design on every call, so a check after a drag sees the new values. The
// index is not range checked and has to be that of an existing field; the -1 of firstPictureField
// must not be passed on.
const Template_Field& field(const DesignerLogic& d, int i)
{
    return d.Design().Fields[size_t(i)];
}

// Presses at `from`, moves to `to` and lets go, in millimetres.
void drag(DesignerLogic& d, QPointF from, QPointF to)
{
    // The result of Press is not looked at: a drag that starts beside every field goes on without
    // complaint, and only the caller's checks on the field reveal it. With `from` equal to `to` it
    // works as a click, which leaves the field in place and puts the handle on it.
    d.Press(from);
    d.Move(to);
    d.Release();
}

QByteArray imageBytes(const QImage& img, const char* format)
{
    // The buffer writes straight into this array. The result of save is not checked, so a format
    // the toolkit cannot write shows up only as bytes that fail to load later.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, format);
    return bytes;
}

QImage picture(int w, int h, int dotsPerMeter)
{
    // The resolution matters more than the content here, because it goes into the encoded file and
    // decides the size in millimetres: 11811 dots per metre are 300 per inch (300 / 0.0254), 3780
    // are 96.
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(200, 30, 30));
    img.setDotsPerMeterX(dotsPerMeter);
    img.setDotsPerMeterY(dotsPerMeter);
    return img;
}

// The index of the first picture field of the design.
int firstPictureField(const DesignerLogic& d)
{
    for (int i = 0; i < PrintTemplate::kFieldCount; ++i)
        if (field(d, i).Code == PrintTemplate::kPicture)
            return i;
    return -1;
}

} // namespace

TEST(DesignerLogic, OpensOnTheInvoiceDesignProposingTheOrderSlipName)
{
    DesignerLogic d;
    EXPECT_EQ(d.Type(), 1);
    EXPECT_EQ(d.Window_Caption(), QStringLiteral("Basılı malzeme tasarımı : Fatura tasarımı"));
    EXPECT_EQ(d.Default_Caption(), QStringLiteral("Varsayılan \"Fatura tasarımı\" olarak Belirle"));
    // The name proposed at the start is the one New_Design gives type 4, although the design shown
    // is type 1. After New_Design(1) the name is FATURA.PVF instead.
    EXPECT_EQ(d.File_Name(), QStringLiteral("SIPARIS_FISI.PVF"));
    EXPECT_FALSE(d.Name_Chosen());
    // Making a design the default needs a file to point to, so the command stays off until a save
    // or an open has settled the name.
    EXPECT_FALSE(d.Default_Enabled());
    EXPECT_FALSE(d.Changed());
    EXPECT_TRUE(d.Design().sameStored(PrintTemplate::Default_Design(1)));
    ASSERT_EQ(d.List_Items().size(), 63);
    // List rows and design fields share their index: row 19 is field 19, the fixed text other
    // tests edit. The prefix tells data fields, fixed texts and pictures apart.
    EXPECT_EQ(d.List_Items()[0], QStringLiteral("Alan :Unvanı"));
    EXPECT_EQ(d.List_Items()[19], QStringLiteral("Metin :Sabit Metin #2"));
    EXPECT_EQ(d.List_Items()[62], QStringLiteral("Resim :Resim/Logo #11"));
}

TEST(DesignerLogic, CaptionsOfEachDesignType)
{
    const struct {
        int type;
        const char* window;
        const char* command;
        const char* file;
    } cases[] = {
        {1, "Fatura tasarımı", "Fatura tasarımı", "FATURA.PVF"},
        {2, "İrsaliye tasarımı", "İrsaliye tasarımı", "IRSALIYE.PVF"},
        {3, "Tahsilat makbuzu tasarımı", "Tahsilat makbuzu tasarımı", "TAHSILAT_MAKBUZU.PVF"},
        {4, "Sipariş fişi tasarımı", "Sipariş fişi tasarımı", "SIPARIS_FISI.PVF"},
        {5, "Hesap pusulası tasarımı", "Hesap pusulası tasarımı", "HESAP_PUSULASI.PVF"},
        {6, "İş emri formu tasarımı", "İş emri formu tasarımı", "IS_EMRI.PVF"},
        {7, "Ürün Etiketi tasarımı", "Ürün Etiketi tasarımı", "URUN_ETIKETI.PVF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        DesignerLogic d;
        // Sets the changed flag before the design is replaced, so that the check further down
        // shows New_Design leaving it set rather than setting or clearing it on an untouched
        // design.
        d.Tick(0, false);
        d.New_Design(c.type);
        EXPECT_EQ(d.Type(), c.type);
        EXPECT_EQ(d.Window_Caption(), QStringLiteral("Basılı malzeme tasarımı : ") + QString::fromUtf8(c.window));
        EXPECT_EQ(d.Default_Caption(),
                  QStringLiteral("Varsayılan \"") + QString::fromUtf8(c.command) + QStringLiteral("\" olarak Belirle"));
        EXPECT_EQ(d.File_Name(), QString::fromLatin1(c.file));
        EXPECT_FALSE(d.Name_Chosen());
        EXPECT_TRUE(d.Changed()); // a new design keeps the flag
        EXPECT_TRUE(d.Design().sameStored(PrintTemplate::Default_Design(c.type)));
    }
    // Type 0 keeps the captions.
    DesignerLogic d;
    // Begin_Open puts the logic between two designs: type 0 and an empty list. The window caption
    // has no text for type 0 and stays at the last one.
    d.Begin_Open();
    EXPECT_EQ(d.Type(), 0);
    EXPECT_TRUE(d.List_Items().isEmpty());
    EXPECT_EQ(d.Window_Caption(), QStringLiteral("Basılı malzeme tasarımı : Fatura tasarımı"));
}

TEST(DesignerLogic, MovesLandOnWholeMillimetresHalvesToEven)
{
    // The invoice's field 0 "Unvanı" lies at left 10, top 30, 70 x 6.
    const struct {
        // The pointer's travel from the grab point (15, 32). The new corner is the pointer minus
        // the whole-millimetre grab offset, rounded: for 10.4 it is 25.4 - 5 = 20.4, so 20. In the
        // last row 4.6 - 5 = -0.4 and 1.8 - 2 = -0.2, which both round to 0, so that row reaches
        // the page corner by rounding alone and says nothing about larger negative moves.
        double dx, dy;
        int left, top;
    } cases[] = {
        {10.4, 0, 20, 30},   {10.6, 0, 21, 30},  {10.5, 0, 20, 30}, // 20.5 goes to 20
        {11.5, 0, 22, 30},                                           // 21.5 goes to 22
        {-3.2, 2.5, 7, 32},                                          // 32.5 goes to 32
        {0, 3.5, 10, 34},                                            // 33.5 goes to 34
        {-10.4, -30.2, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dx);
        // A fresh logic for each row, since a moved field would shift the starting point of the
        // next one.
        DesignerLogic d;
        const QPointF grab(15, 32); // 5 and 2 mm into the field
        EXPECT_TRUE(d.Press(grab));
        EXPECT_EQ(d.Moved_Field(), 0);
        EXPECT_EQ(d.Drag_Mode(), DesignerLogic::Drag_Move);
        EXPECT_TRUE(d.Move(grab + QPointF(c.dx, c.dy)));
        EXPECT_EQ(d.Release(), 0);
        EXPECT_EQ(field(d, 0).Left, c.left);
        EXPECT_EQ(field(d, 0).Top, c.top);
        // A move leaves the size alone; only a drag on the handle changes it.
        EXPECT_EQ(field(d, 0).Width, 70);
        EXPECT_TRUE(d.Changed());
        // After a move the handle stays on the field, the moved field is let go.
        EXPECT_EQ(d.Moved_Field(), -1);
        EXPECT_EQ(d.Handle_Field(), 0);
        EXPECT_EQ(d.Property_Field(), 0);
    }
}

TEST(DesignerLogic, GrabOffsetIsRoundedToWholeMillimetres)
{
    DesignerLogic d;
    // Grabbed 5.6 mm into the field: the offset is 6, so a move by 0.1 mm already shifts it.
    drag(d, QPointF(15.6, 32), QPointF(15.7, 32));
    // 15.7 - 6 = 9.7, which rounds back to 10. The field has therefore not moved, and the next
    // drag can grab it at the same point with the same offset of 6.
    EXPECT_EQ(field(d, 0).Left, 10);
    drag(d, QPointF(15.6, 32), QPointF(16.1, 32));
    EXPECT_EQ(field(d, 0).Left, 10); // 16.1 - 6 = 10.1
    // A press without a move changes nothing.
    DesignerLogic still;
    // Press alone must not mark the design as changed, otherwise clicking a field to see its
    // properties would bring up the save question on closing.
    still.Press(QPointF(15.6, 32));
    still.Release();
    EXPECT_EQ(field(still, 0).Left, 10);
    EXPECT_FALSE(still.Changed());
}

TEST(DesignerLogic, TheHandleResizesDownToThreeMillimetres)
{
    const struct {
        // Where the pointer is let go. Width and height are judged apart, each by the distance
        // from the field's top left corner (10, 30), and a distance of 3 mm or less leaves that
        // side as it was. So (40.5, 31) gives a width of 30 while the 1 mm of height is ignored.
        QPointF to;
        int width, height;
    } cases[] = {
        {{100.4, 50.6}, 90, 21}, // 90.4 and 20.6 from the corner
        {{13.2, 33.4}, 3, 3},    // just over 3 mm
        {{13.0, 33.0}, 70, 6},   // 3 mm exactly: unchanged
        {{11, 31}, 70, 6},       // inside the minimum: unchanged
        {{5, 25}, 70, 6},        // left of and above the field: unchanged
        {{40.5, 31}, 30, 6},     // 30.5 goes to 30; the height stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to.x());
        DesignerLogic d;
        drag(d, QPointF(15, 32), QPointF(15, 32)); // puts the handle on field 0
        ASSERT_EQ(d.Handle_Field(), 0);
        // The handle's corner is Left + Width - 1 and Top + Height - 1: 10 + 70 - 1 = 79 and 30 +
        // 6 - 1 = 35.
        EXPECT_EQ(d.Handle_Position(), QPoint(79, 35));
        // The handle square runs 2 mm right of and below its corner, edges included.
        d.Press(QPointF(81, 37));
        EXPECT_EQ(d.Drag_Mode(), DesignerLogic::Drag_Resize);
        // The size comes from the pointer's distance to the field's corner, not from the travel
        // since the press. Where in the square the handle was taken makes no difference: 100.4 -
        // 10 = 90.4 gives 90.
        d.Move(c.to);
        EXPECT_EQ(d.Release(), 0);
        EXPECT_EQ(field(d, 0).Width, c.width);
        EXPECT_EQ(field(d, 0).Height, c.height);
        EXPECT_EQ(field(d, 0).Left, 10);
        EXPECT_EQ(d.Handle_Field(), -1); // cleared after resizing
    }
    // Outside the square no resize starts.
    DesignerLogic d;
    drag(d, QPointF(15, 32), QPointF(15, 32));
    // The square ends at 79 + 2 = 81, so 81.1 is just past it. The field itself ends further left,
    // so the press does not turn into a move either.
    d.Press(QPointF(81.1, 36));
    EXPECT_EQ(d.Drag_Mode(), DesignerLogic::Drag_None);
}

TEST(DesignerLogic, HitsAreStrictlyInsideAndTheHigherIndexWins)
{
    DesignerLogic d;
    // Field 1 "Adresi" lies at left 10, top 38, 70 x 30; field 2 "V/D" at left 10, top 70.
    // Move field 2 over field 1 and press where both lie.
    drag(d, QPointF(12, 72), QPointF(12, 42));
    // Grabbed 2 mm below its top, field 2 lands at 42 - 2 = 40. Field 1 runs from 38 down to 68,
    // so the two now overlap and the next press at 42 lies inside both.
    ASSERT_EQ(field(d, 2).Top, 40);
    EXPECT_TRUE(d.Press(QPointF(20, 42)));
    EXPECT_EQ(d.Moved_Field(), 2);
    // The list's current row follows the press, which is how the window keeps its list in step
    // with the page.
    EXPECT_EQ(d.Current_Item(), 2);
    d.Release();

    const struct {
        QPointF at;
        bool hit;
    } edges[] = {
        {{10, 32}, false},   // on the left edge
        {{10.01, 32}, true}, //
        {{79, 32}, false},   // Left + Width - 1
        {{78.9, 32}, true},  //
        {{20, 30}, false},   // on the top edge
        {{20, 35}, false},   // Top + Height - 1
        {{20, 34.9}, true},
    };
    for (const auto& e : edges) {
        // Builds one number out of both coordinates, because several rows share the same x: (20,
        // 34.9) shows up as 20034.9 in a failure.
        SCOPED_TRACE(e.at.x() * 1000 + e.at.y());
        DesignerLogic fresh;
        // Each point gets an untouched design, as an earlier hit would leave a handle on field 0
        // that could catch a later press near its corner.
        EXPECT_EQ(fresh.Press(e.at), e.hit);
        EXPECT_EQ(fresh.Moved_Field(), e.hit ? 0 : -1);
    }

    // A field that is not selected is not grabbed.
    DesignerLogic unticked;
    // The point lies well inside field 0, so the miss comes from the field being unticked.
    // Unticking counts as a change by itself.
    unticked.Tick(0, false);
    EXPECT_TRUE(unticked.Changed());
    EXPECT_FALSE(unticked.Press(QPointF(15, 32)));
}

TEST(DesignerLogic, FixedTextsTakeQuestionMarksForMarkup)
{
    EXPECT_EQ(DesignerLogic::Clean_Caption(QStringLiteral("A&B<C>\"D'E şğ")), QStringLiteral("A?B?C??D?E şğ"));
    DesignerLogic d;
    // The setters take no index: they act on the field last passed to Show_Properties. Leaving
    // that call out would send the edits below to another field.
    d.Show_Properties(0); // a data field
    EXPECT_FALSE(d.Set_Caption(QStringLiteral("x")));
    EXPECT_EQ(field(d, 0).Caption, QStringLiteral("Unvanı"));
    d.Show_Properties(19); // a fixed text
    EXPECT_TRUE(d.Set_Caption(QStringLiteral("Ali & Veli")));
    EXPECT_EQ(field(d, 19).Caption, QStringLiteral("Ali ? Veli"));
    // The caption goes between tags in the stored form as it is, so a caption with an ampersand or
    // angle bracket left in it could break the reading of the file.
    EXPECT_TRUE(d.Bytes().contains("<CAPTION>Ali ? Veli</CAPTION>"));
    // Flags are chosen by number: 0 is bold, 2 the border and 3 the wrap. The window's check boxes
    // use the same numbers for bold and wrap.
    d.Set_Flag(3, false);
    EXPECT_FALSE(field(d, 19).Wrap);
    d.Set_Flag(0, true);
    d.Set_Flag(2, true);
    d.Set_Font_Size(12);
    d.Set_Justify(2);
    d.Set_Font_Name(QStringLiteral("DejaVu Sans"));
    EXPECT_TRUE(field(d, 19).Bold);
    EXPECT_TRUE(field(d, 19).Border);
    EXPECT_EQ(field(d, 19).Font_Size, 12);
    EXPECT_EQ(field(d, 19).Justify, 2);
    EXPECT_EQ(field(d, 19).Font_Name, QStringLiteral("DejaVu Sans"));
}

TEST(DesignerLogic, AFixedTextWithoutWrapStillShowsOnOneLine)
{
    DesignerLogic d;
    d.Tick(19, true);
    d.Show_Properties(19);
    d.Set_Caption(QStringLiteral("bir iki üç dört beş altı yedi sekiz dokuz on on bir on iki on üç on dört on beş"));
    PrintForms::Font_Measure m;
    // Collects the text shapes drawn in black. That singles out the fixed text, because data
    // fields draw their captions in blue. Draw runs again on each call, so a flag set in between
    // takes effect.
    auto texts = [&] {
        QStringList out;
        for (const PrintForms::Design_Shape& s : d.Draw(m))
            if (s.kind == PrintForms::Design_Shape::Kind::Text && s.colour == QColor(Qt::black))
                out << s.text;
        return out;
    };
    d.Set_Flag(3, true);
    // How many lines the wrapped text takes depends on the fonts of the machine, so no exact count
    // is asked for. Without wrap the count has to be exactly one.
    EXPECT_GE(texts().size(), 1);
    d.Set_Flag(3, false);
    ASSERT_EQ(texts().size(), 1);
    EXPECT_TRUE(texts()[0].startsWith(QStringLiteral("bir iki")));
    // Data fields show their caption in brackets.
    bool label = false;
    for (const PrintForms::Design_Shape& s : d.Draw(m))
        label |= s.text == QStringLiteral("<Unvanı>") && s.colour == QColor(0, 0, 255);
    EXPECT_TRUE(label);
}

TEST(DesignerLogic, MakeDefaultSettingsAndValues)
{
    // Indexed by design type. Types 4 and 5 cross over, 4 going to 305 and 5 to 304, so the number
    // cannot be worked out as 300 plus the type. Types 0 and 7 have no setting and give 0.
    const int settings[8] = {0, 301, 302, 303, 305, 304, 308, 0};
    for (int type = 0; type <= 7; ++type)
        EXPECT_EQ(DesignerLogic::Default_Setting(type), settings[type]) << type;

    const struct {
        const char* stored;
        const char* path;
        // No value means that the path is refused and nothing may be stored. A semicolon in the
        // path would be taken for the separator, and an empty path names no file. Otherwise the
        // path replaces the first part and the three options after it are kept; a stored value
        // like \"a;b\", which lacks them, is reduced to the path.
        std::optional<QString> value;
    } cases[] = {
        {"/old/FATURA.PVF;Yatay;2;A4", "/new/F.PVF", QStringLiteral("/new/F.PVF;Yatay;2;A4")},
        {";Dikey;1;NS", "/new/F.PVF", QStringLiteral("/new/F.PVF;Dikey;1;NS")},
        {"/old/FATURA.PVF", "/new/F.PVF", QStringLiteral("/new/F.PVF")},
        {"", "/new/F.PVF", QStringLiteral("/new/F.PVF")},
        {"a;b", "/new/F.PVF", QStringLiteral("/new/F.PVF")},
        {"/old;Yatay;2;A4", "/ne;w/F.PVF", std::nullopt},
        {"/old;Yatay;2;A4", "", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesignerLogic::Default_Value(QString::fromUtf8(c.stored), QString::fromUtf8(c.path)), c.value)
            << c.stored;
    // Cut at 255 characters the path would name another file.
    EXPECT_EQ(DesignerLogic::Default_Value(QStringLiteral(";Dikey;1;NS"), QString(250, u'a')), std::nullopt);
    // The options \";Dikey;1;NS\" take 11 characters: 244 + 11 = 255 just fits, while 250 + 11 =
    // 261 is too long and is refused rather than cut.
    EXPECT_TRUE(DesignerLogic::Default_Value(QStringLiteral(";Dikey;1;NS"), QString(244, u'a')).has_value());
}

TEST(DesignerLogic, PictureExtensionsAreLettersAndDigits)
{
    const struct {
        const char* path;
        // The extension as written, with its case kept, or no value. Only unaccented letters and
        // digits pass, so ğ is refused like a space or a semicolon. Four characters are accepted
        // here and nine are too many.
        std::optional<QString> ext;
    } cases[] = {
        {"/home/a/logo.JPG", QStringLiteral("JPG")},
        {"/home/a.b/logo.bmp", QStringLiteral("bmp")},
        {"logo.Gif2", QStringLiteral("Gif2")},
        {"/home/a/logo", std::nullopt},       // no "." at all: not the whole path
        {"/home/a.b/logo", std::nullopt},     // the "." of a folder
        {"/home/a/logo.", std::nullopt},
        {"/home/a/logo.j g", std::nullopt},
        {"/home/a/logo.jp;g", std::nullopt},
        {"/home/a/logo.ğif", std::nullopt},
        {"/home/a/logo.abcdefghi", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesignerLogic::Picture_Extension(QString::fromUtf8(c.path)), c.ext) << c.path;
}

TEST(DesignerLogic, PictureSizeFollowsItsResolution)
{
    // No resolution (0) counts as 96 dots per inch: 378 / 96 * 25.4 = 100.01, so 100 mm.
    EXPECT_EQ(DesignerLogic::Picture_Size_Mm(QSize(378, 189), 0, 0), QSize(100, 50)); // 96 dpi
    EXPECT_EQ(DesignerLogic::Picture_Size_Mm(QSize(1181, 591), 11811, 11811), QSize(100, 50)); // 300 dpi
    // Each axis uses its own resolution: 10 pixels at 3780 per metre are 2.6 mm and round to 3, at
    // 7559 they are 1.3 mm and round to 1.
    EXPECT_EQ(DesignerLogic::Picture_Size_Mm(QSize(10, 10), 3780, 7559), QSize(3, 1));
}

TEST(DesignerLogic, AJpgPictureSetsItsExtensionAndSize)
{
    cGDIPlus::Install(); // JPEG is decoded by the toolkit's bridge, as in the program
    DesignerLogic d;
    const int f = firstPictureField(d);
    ASSERT_GE(f, 0);
    // 300 dots per inch: 236 x 118 pixels are 20 x 10 mm.
    const DesignerLogic::Loaded_Picture jpg = DesignerLogic::Load_Picture(imageBytes(picture(236, 118, 11811), "JPG"));
    ASSERT_TRUE(jpg.picture);
    EXPECT_EQ(jpg.sizeMm, QSize(20, 10));
    // A picture that states no resolution counts as 96 dots per inch.
    QByteArray bmp = imageBytes(picture(76, 38, 11811), "BMP");
    // Bytes 38 to 45 of a BMP file are two four-byte numbers, one for each axis. With both at zero
    // the size falls back to 96 dots per inch: 76 / 96 * 25.4 = 20.1 and 38 / 96 * 25.4 = 10.05,
    // hence 20 x 10 again.
    for (int i = 38; i < 46; ++i)
        bmp[i] = 0; // the header's pixels per metre
    const DesignerLogic::Loaded_Picture plain = DesignerLogic::Load_Picture(bmp);
    ASSERT_TRUE(plain.picture);
    EXPECT_EQ(plain.sizeMm, QSize(20, 10));
    EXPECT_FALSE(DesignerLogic::Load_Picture(QByteArray("not a picture")).picture);
    // The very bytes that loaded above are refused under a limit of 100, so the refusal comes from
    // the limit and not from the content.
    EXPECT_FALSE(DesignerLogic::Load_Picture(bmp, 100).picture);

    d.Show_Properties(0); // no picture field
    // Like the other setters, Set_Picture works on the field whose properties are shown, and it
    // turns down a field that holds no picture.
    EXPECT_FALSE(d.Set_Picture(jpg.picture, QStringLiteral("JPG"), jpg.sizeMm));
    d.Show_Properties(f);
    ASSERT_TRUE(d.Set_Picture(jpg.picture, QStringLiteral("JPG"), jpg.sizeMm));
    EXPECT_EQ(field(d, f).Extension, QStringLiteral("JPG"));
    EXPECT_EQ(field(d, f).Width, 20);
    EXPECT_EQ(field(d, f).Height, 10);
    // The picture is kept in the design's Pictures under the field's Image_Index, which is not the
    // field's own index.
    EXPECT_TRUE(d.Design().Pictures[size_t(field(d, f).Image_Index)]);
}

TEST(DesignerLogic, ASavedDesignReadsBackEqual)
{
    DesignerLogic d;
    d.New_Design(4);
    // The edits up to the caption touch different parts of the stored form (position, tick,
    // picture and text), so the round trip covers more than a default design would.
    drag(d, QPointF(7, 7), QPointF(20.4, 31.6));
    d.Tick(1, false);
    const int pic = firstPictureField(d);
    d.Tick(pic, true);
    d.Show_Properties(pic);
    const DesignerLogic::Loaded_Picture loaded = DesignerLogic::Load_Picture(imageBytes(picture(40, 20, 3780), "BMP"));
    ASSERT_TRUE(d.Set_Picture(loaded.picture, QStringLiteral("BMP"), loaded.sizeMm));
    d.Show_Properties(15);
    d.Set_Caption(QStringLiteral("Teşekkürler <3"));
    const QByteArray bytes = d.Bytes();
    // Comes after the bytes are taken: it records the name, turns the default command on and
    // clears the changed flag, and from then on the design counts as stored.
    d.Saved(QStringLiteral("/tmp/x/SLIP.PVF"));
    EXPECT_TRUE(d.Name_Chosen());
    EXPECT_TRUE(d.Default_Enabled());
    EXPECT_FALSE(d.Changed());

    DesignerLogic back;
    back.Tick(0, false); // changed before the open
    // The order the tests use for opening: Begin_Open empties the view, then Open fills it from
    // the bytes and clears the changed flag left by the Tick.
    back.Begin_Open();
    const PrintTemplate::Read_Status status = back.Open(bytes, QStringLiteral("/tmp/x/SLIP.PVF"));
    ASSERT_TRUE(status.ok()) << status.text().toStdString();
    EXPECT_TRUE(back.Design().sameStored(d.Design()));
    EXPECT_EQ(back.Type(), 4);
    EXPECT_EQ(back.Window_Caption(), QStringLiteral("Basılı malzeme tasarımı : Sipariş fişi tasarımı"));
    EXPECT_EQ(back.File_Name(), QStringLiteral("/tmp/x/SLIP.PVF"));
    EXPECT_TRUE(back.Name_Chosen());
    EXPECT_TRUE(back.Default_Enabled());
    EXPECT_FALSE(back.Changed());
    // The list keeps the default design's texts.
    DesignerLogic slip;
    slip.New_Design(4);
    EXPECT_EQ(back.List_Items(), slip.List_Items());
    // Writing the design just read gives the same bytes, so opening and saving a file without an
    // edit does not alter it.
    EXPECT_EQ(back.Bytes(), bytes);
}

TEST(DesignerLogic, ASaveWithoutTheDialogAsksBeforeOverwritingAnOpenedFile)
{
    using Q = DesignerLogic::Quick_Save;
    DesignerLogic fresh;
    DesignerLogic opened;
    opened.Begin_Open();
    ASSERT_TRUE(opened.Open(PrintTemplate::Write(PrintTemplate::Default_Design(2)), QStringLiteral("/t/IRSALIYE.PVF")).ok());
    DesignerLogic written;
    written.Saved(QStringLiteral("/t/MINE.PVF"));
    // A copy, so that the new design below drops the chosen name only here and `written` keeps its
    // own for its row in the table.
    DesignerLogic reopened = written;
    reopened.New_Design(3);
    const struct {
        const char* what;
        const DesignerLogic& logic;
        // Whether the file is on disk is told by the caller. It only matters for an opened file:
        // there it decides between asking and writing, while a design without a chosen name goes
        // to the dialog either way.
        bool exists;
        Q step;
    } cases[] = {
        {"no name chosen yet", fresh, true, Q::Dialog},
        {"no name chosen yet, no file", fresh, false, Q::Dialog},
        {"an opened file", opened, true, Q::Ask_Overwrite},
        {"an opened file removed since", opened, false, Q::Write},
        {"a file this window wrote", written, true, Q::Write},
        {"a new design after a save", reopened, true, Q::Dialog},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.logic.Quick_Save_Step(c.exists), c.step) << c.what;
}

TEST(DesignerLogic, AHalfReadFileIsReportedNotDrawnHalf)
{
    DesignerLogic d;
    const QByteArray whole = d.Bytes();
    // The fifth field loses its HEIGHT element: reading stops there.
    qsizetype at = -1;
    // Each search starts one past the last hit, the first one at 0, so after five rounds `at` is
    // the start of the fifth HEIGHT element.
    for (int i = 0; i < 5; ++i)
        at = whole.indexOf("<HEIGHT>", at + 1);
    QByteArray broken = whole;
    // Removes the element with both its tags: the closing tag is 9 characters long, so the cut
    // runs from `at` to 9 past the place where that tag begins.
    broken.remove(at, whole.indexOf("</HEIGHT>", at) + 9 - at);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"missing element", broken},
        {"cut off", whole.left(whole.size() / 2)},
        {"not a template", QByteArray("hello")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A design opened from a file, then a broken one: the first stays as it was shown.
        DesignerLogic open;
        ASSERT_TRUE(open.Open(whole, QStringLiteral("/tmp/x/GOOD.PVF")).ok());
        // Taken before the failing open, to compare with what is shown after it. Open has to read
        // the bytes completely before it replaces anything, or one of the checks below would find
        // a mix of two designs.
        const int type = open.Type();
        const QStringList items = open.List_Items();
        const PrintTemplate::Read_Status status = open.Open(c.bytes, QStringLiteral("/tmp/x/BROKEN.PVF"));
        EXPECT_FALSE(status.ok());
        EXPECT_FALSE(status.text().isEmpty());
        EXPECT_EQ(open.Type(), type);
        EXPECT_TRUE(open.Design().sameStored(d.Design()));
        EXPECT_EQ(open.List_Items(), items);
        // The broken file is not taken as the name a save writes without asking.
        EXPECT_TRUE(open.Name_Chosen());
        EXPECT_EQ(open.File_Name(), QStringLiteral("/tmp/x/GOOD.PVF"));
        EXPECT_TRUE(open.Default_Enabled());
    }
}

// ---- The window ----

namespace {

// Gives each window test a database with known template settings, a temporary folder, and members
// that stand in for the user. The callbacks made in open() read these members when they are
// called, so a test can change an answer or a file name while its window is open.
class FormDesignerTest : public NewDatabaseTest
{
protected:
    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        // A skip in the base SetUp only leaves that function. Without this check the statements
        // below would run against a database that was not set up.
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_dir.isValid());
        // Clears 309 as well but fills only 301 to 308, so a later test can tell that no row 309
        // gets created. Each row has its own path, which shows exactly which setting was written.
        db().execute(QStringLiteral("DELETE FROM PREFERENCES WHERE PRF_Sequence BETWEEN 301 AND 309"));
        for (int n = 301; n <= 308; ++n)
            db().execute(QStringLiteral("INSERT INTO PREFERENCES (PRF_Sequence, PRF_Description, PRF_Value) "
                                        "VALUES (?, ?, ?)"),
                         {n, QStringLiteral("Template %1").arg(n), QStringLiteral("/old/%1.PVF;Yatay;3;A5").arg(n)});
    }

    std::unique_ptr<FormDesigner> open()
    {
        // The callbacks hold the fixture's `this`, so a window must not outlive the test that
        // opened it.
        FormDesigner::Services s;
        s.Ask = [this](const QString& text) {
            asked << text;
            // Queued answers are used up first, one for each question; after that `answer` holds
            // for every further question.
            return answers.isEmpty() ? answer : answers.takeFirst();
        };
        s.Inform = [this](const QString& text) { messages << text; };
        s.Open_File_Name = [this] { return openName; };
        s.Save_File_Name = [this](const QString& proposed) {
            proposals << proposed;
            // With no name queued the result is empty, which stands for a cancelled dialog. The
            // proposed name is recorded in either case, so the size of `proposals` counts how
            // often the dialog came up.
            return saveNames.isEmpty() ? QString() : saveNames.takeFirst();
        };
        s.Picture_File_Name = [this] { return pictureName; };
        s.Printers = [this] { return std::unique_ptr<PrintForms::Printer_Access>(new Pdf_Printers(m_dir.path())); };
        auto w = std::make_unique<FormDesigner>(&db(), s);
        // The window has to be shown because Qt reports a child widget as visible only while its
        // parents are, and the tests ask the panels for that.
        w->show();
        return w;
    }

    QString preference(int n)
    {
        // A missing row gives an empty string, the same as an empty value. Blanks at the ends are
        // cut off, so padding from a column type does not upset the comparison.
        QSqlQuery q = db().query(QStringLiteral("SELECT PRF_Value FROM PREFERENCES WHERE PRF_Sequence = ?"), {n});
        return q.next() ? q.value(0).toString().trimmed() : QString();
    }

    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

    static void mouse(QWidget* page, QEvent::Type type, QPointF mm)
    {
        // Tests give positions in millimetres and the page gets pixels. For a move Qt expects no
        // causing button but the left one still held, and for a release the left one as the cause
        // with none held any more. sendEvent returns after the event is handled, so results can be
        // checked at once.
        const QPointF px = mm * DesignPage::kPxPerMm;
        QMouseEvent e(type, px, page->mapToGlobal(px), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(page, &e);
    }

    QTemporaryDir m_dir;
    QStringList asked, messages, proposals, saveNames;
    bool answer = true;
    QList<bool> answers; // answered in turn before `answer`
    QString openName, pictureName;
};

} // namespace

TEST_P(FormDesignerTest, OpensOnTheInvoiceDesign)
{
    auto w = open();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Basılı malzeme tasarımı : Fatura tasarımı"));
    EXPECT_EQ(w->logic().File_Name(), QStringLiteral("SIPARIS_FISI.PVF"));
    EXPECT_FALSE(w->defaultAction()->isEnabled());
    EXPECT_EQ(w->defaultAction()->text(), QStringLiteral("Varsayılan \"Fatura tasarımı\" olarak Belirle"));
    ASSERT_EQ(w->fieldList()->count(), 63);
    EXPECT_EQ(w->fieldList()->item(0)->checkState(), Qt::Checked);
    // Panel 2 is shown while no field is picked. Panel 0 takes its place for a text field and
    // panel 1 for a picture.
    EXPECT_TRUE(w->panel(2)->isVisible());
    EXPECT_FALSE(w->panel(0)->isVisible());
    EXPECT_TRUE(w->helpLabel()->text().startsWith(QStringLiteral("** Üstteki listeden")));
    // Compared with the font database of the running machine, as the number of families differs
    // from one system to the next.
    EXPECT_EQ(w->selector(0)->tree()->topLevelItemCount(), QFontDatabase::families().size());
    EXPECT_EQ(w->selector(1)->Text(), QStringLiteral("8 pt"));
    EXPECT_EQ(w->selector(2)->Text(), QStringLiteral("Sola Yasla"));
}

TEST_P(FormDesignerTest, DragOfTenPointFourMillimetresMovesTen)
{
    auto w = open();
    QWidget* page = w->page();
    mouse(page, QEvent::MouseButtonPress, QPointF(15, 32));
    EXPECT_FALSE(w->panel(2)->isVisible());
    mouse(page, QEvent::MouseMove, QPointF(25.4, 32));
    mouse(page, QEvent::MouseButtonRelease, QPointF(25.4, 32));
    EXPECT_EQ(w->logic().Design().Fields[0].Left, 20);
    EXPECT_EQ(w->logic().Design().Fields[0].Top, 30);
    EXPECT_EQ(w->fieldList()->currentRow(), 0);
    // The grabbed field's properties: a data field's caption cannot be edited.
    EXPECT_TRUE(w->panel(0)->isVisible());
    EXPECT_EQ(w->captionBox()->text(), QStringLiteral("Unvanı"));
    EXPECT_FALSE(w->captionBox()->isEnabled());

    // The handle stops at 3 mm.
    mouse(page, QEvent::MouseButtonPress, QPointF(90, 36));
    // 2 mm and 1 mm from the field's corner are below the minimum and change nothing. The next
    // move is 3.2 and 3.4 mm away, which gives 3 for both sides.
    mouse(page, QEvent::MouseMove, QPointF(22, 31));
    mouse(page, QEvent::MouseMove, QPointF(23.2, 33.4));
    mouse(page, QEvent::MouseButtonRelease, QPointF(23.2, 33.4));
    EXPECT_EQ(w->logic().Design().Fields[0].Width, 3);
    EXPECT_EQ(w->logic().Design().Fields[0].Height, 3);
}

TEST_P(FormDesignerTest, TypingIntoAFixedTextAndTickingFields)
{
    auto w = open();
    // Ticking has to come before the press, because a press passes over unticked fields and would
    // not reach this text.
    w->fieldList()->item(19)->setCheckState(Qt::Checked);
    EXPECT_TRUE(w->logic().Design().Fields[19].Selected);
    EXPECT_TRUE(w->logic().Changed());
    // "Sabit Metin #2" at 10, 10, 160 x 6.
    mouse(w->page(), QEvent::MouseButtonPress, QPointF(50, 12));
    mouse(w->page(), QEvent::MouseButtonRelease, QPointF(50, 12));
    ASSERT_TRUE(w->panel(0)->isVisible());
    ASSERT_TRUE(w->captionBox()->isEnabled());
    // The box takes the text as typed while the design gets the cleaned one: the ampersand and
    // both quotes turn into question marks.
    w->captionBox()->setText(QStringLiteral("Ali & \"Veli\""));
    EXPECT_EQ(w->logic().Design().Fields[19].Caption, QStringLiteral("Ali ? ?Veli?"));
    w->check(3)->setChecked(false);
    EXPECT_FALSE(w->logic().Design().Fields[19].Wrap);
    w->check(0)->setChecked(true);
    EXPECT_TRUE(w->logic().Design().Fields[19].Bold);
    w->fieldList()->item(19)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(w->logic().Design().Fields[19].Selected);
}

TEST_P(FormDesignerTest, CloseAfterAChangeAsksForANameBeforeAnyWrite)
{
    auto w = open();
    w->fieldList()->item(0)->setCheckState(Qt::Unchecked);
    // Cancelling the dialog writes nothing, not even the proposed name.
    w->closeAction()->trigger();
    EXPECT_EQ(asked, QStringList{QStringLiteral("Tasarın değişti\nDeğişiklikleri kaydetmek istiyor musunuz?")});
    EXPECT_EQ(proposals, QStringList{QStringLiteral("SIPARIS_FISI.PVF")});
    // The proposed name has no folder, so a write under it would end up in the current directory,
    // which is where this looks.
    EXPECT_FALSE(QFile::exists(QStringLiteral("SIPARIS_FISI.PVF")));
    // A cancelled save dialog does not hold the window open; it closes and the change is dropped.
    EXPECT_FALSE(w->isVisible());

    // A chosen name is written; a second close with a change writes it again without asking.
    auto w2 = open();
    asked.clear();
    proposals.clear();
    w2->fieldList()->item(0)->setCheckState(Qt::Unchecked);
    saveNames << path("MY.PVF");
    w2->closeAction()->trigger();
    ASSERT_TRUE(QFile::exists(path("MY.PVF")));
    EXPECT_EQ(proposals.size(), 1);
    EXPECT_FALSE(w2->logic().Changed());
    // Closing only hides the window here, and the object with its chosen name lives on. That makes
    // a second close with a new change possible.
    w2->show();
    w2->fieldList()->item(1)->setCheckState(Qt::Unchecked);
    w2->closeAction()->trigger();
    EXPECT_EQ(proposals.size(), 1);
    QFile f(path("MY.PVF"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Unticking field 1 altered the design after the first save, so equal bytes show that the
    // second close really wrote the file.
    EXPECT_EQ(f.readAll(), w2->logic().Bytes());

    // "No" closes without a write.
    auto w3 = open();
    // No queued answers are left, so each question in this part gets \"No\".
    answer = false;
    w3->fieldList()->item(0)->setCheckState(Qt::Unchecked);
    w3->closeAction()->trigger();
    EXPECT_EQ(proposals.size(), 1);
    EXPECT_FALSE(w3->isVisible());
}

TEST_P(FormDesignerTest, CloseAfterAChangeToAnOpenedFileAsksBeforeOverwritingIt)
{
    // Serves both as the content of the file and as the reference for telling whether anything
    // wrote to it.
    const QByteArray original = PrintTemplate::Write(PrintTemplate::Default_Design(2));
    {
        // The inner block closes the file, and with that flushes it to disk, before a window reads
        // it.
        QFile file(path("IRSALIYE.PVF"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(original);
    }
    auto fileBytes = [this] {
        QFile f(path("IRSALIYE.PVF"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QStringList questions{QStringLiteral("Tasarın değişti\nDeğişiklikleri kaydetmek istiyor musunuz?"),
                                QStringLiteral("Dizinde aynı isimli bir dosya zaten mevcut\nÜzerine yazılsın mı?")};
    openName = path("IRSALIYE.PVF");

    // "Evet" to saving, "Hayır" to overwriting: the save dialog proposes the file's name;
    // cancelled there, the file stays as it was.
    auto w = open();
    w->openAction()->trigger();
    ASSERT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    w->fieldList()->item(0)->setCheckState(Qt::Unchecked);
    // One answer for each question in the order asked: yes to saving, no to overwriting. No save
    // name is queued, so the dialog that follows counts as cancelled.
    answers = {true, false};
    w->closeAction()->trigger();
    EXPECT_EQ(asked, questions);
    EXPECT_EQ(proposals, QStringList{path("IRSALIYE.PVF")});
    EXPECT_EQ(fileBytes(), original);

    // "Evet" to both: the opened file takes the change, without a dialog.
    auto w2 = open();
    w2->openAction()->trigger();
    w2->fieldList()->item(0)->setCheckState(Qt::Unchecked);
    asked.clear();
    proposals.clear();
    answers = {true, true};
    w2->closeAction()->trigger();
    EXPECT_EQ(asked, questions);
    EXPECT_TRUE(proposals.isEmpty());
    EXPECT_FALSE(w2->isVisible());
    EXPECT_EQ(fileBytes(), w2->logic().Bytes());
    EXPECT_NE(fileBytes(), original);

    // The same question before an open writes over the file that is open.
    auto w3 = open();
    w3->openAction()->trigger();
    // Field 0 is already unticked in the file saved by w2, so unticking it again would change
    // nothing and no question would come. Field 1 is still ticked.
    w3->fieldList()->item(1)->setCheckState(Qt::Unchecked);
    asked.clear();
    const QByteArray before = fileBytes();
    answers = {true, false};
    openName.clear(); // the open dialog is cancelled afterwards
    w3->openAction()->trigger();
    // The question before an open differs in one letter from the one at closing (Tasarım,
    // Tasarın), so it is spelled out here; the one about overwriting is shared.
    EXPECT_EQ(asked, (QStringList{QStringLiteral("Tasarım değişti\nDeğişiklikleri kaydetmek istiyor musunuz?"),
                                  questions[1]}));
    EXPECT_EQ(fileBytes(), before);
}

TEST_P(FormDesignerTest, ACancelledOpenKeepsTheDesignShown)
{
    auto w = open();
    saveNames << path("KEEP.PVF");
    w->saveAction()->trigger();
    ASSERT_TRUE(w->logic().Name_Chosen());
    const QByteArray kept = w->logic().Bytes();
    w->fieldList()->item(0)->setCheckState(Qt::Unchecked);
    const QByteArray changed = w->logic().Bytes();
    // Makes sure the two snapshots differ. `kept` is what went to disk and `changed` what is
    // shown, and the checks below could not tell them apart otherwise.
    ASSERT_NE(changed, kept);
    // "No" to saving the change, then the open dialog cancelled: the changed design stays shown,
    // still changed and still KEEP.PVF's; nothing was written.
    answer = false;
    openName.clear();
    w->openAction()->trigger();
    EXPECT_EQ(w->fieldList()->count(), 63);
    EXPECT_EQ(w->logic().Bytes(), changed);
    EXPECT_TRUE(w->defaultAction()->isEnabled());
    EXPECT_TRUE(w->logic().Changed());
    EXPECT_EQ(w->logic().File_Name(), path("KEEP.PVF"));
    QFile f(path("KEEP.PVF"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), kept);
}

TEST_P(FormDesignerTest, SaveAsksBeforeOverwritingAndOpenReadsBack)
{
    auto w = open();
    mouse(w->page(), QEvent::MouseButtonPress, QPointF(15, 32));
    // Grabbed 5 and 2 mm into the field, so the new corner is 25.4 - 5 = 20.4 and 42.6 - 2 = 40.6,
    // giving the 20 and 41 expected after reading back.
    mouse(w->page(), QEvent::MouseMove, QPointF(25.4, 42.6));
    mouse(w->page(), QEvent::MouseButtonRelease, QPointF(25.4, 42.6));
    QFile old(path("A.PVF"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    // "No" to the overwrite question shows the dialog again (cancelled here).
    saveNames << path("A.PVF");
    answer = false;
    w->saveAction()->trigger();
    // The first dialog returns A.PVF, the refusal brings up the second, and that one finds no
    // queued name and ends the save: two proposals but one question.
    EXPECT_EQ(proposals.size(), 2);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], QStringLiteral("Dizinde aynı isimli bir dosya zaten mevcut\nÜzerine yazılsın mı?"));
    QFile check(path("A.PVF"));
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("old"));
    check.close();
    answer = true;
    saveNames << path("A.PVF");
    w->saveAction()->trigger();
    EXPECT_TRUE(w->defaultAction()->isEnabled());
    EXPECT_FALSE(w->logic().Changed());

    auto back = open();
    openName = path("A.PVF");
    back->openAction()->trigger();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    EXPECT_TRUE(back->logic().Design().sameStored(w->logic().Design()));
    EXPECT_EQ(back->logic().Design().Fields[0].Left, 20);
    EXPECT_EQ(back->logic().Design().Fields[0].Top, 41);
    EXPECT_EQ(back->fieldList()->count(), 63);
    EXPECT_TRUE(back->defaultAction()->isEnabled());

    // A half-read file is reported and leaves the design shown as it was, under its own name.
    QByteArray bytes = w->logic().Bytes();
    QFile broken(path("B.PVF"));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    // Renaming the tags leaves the file well formed in outline but without any WIDTH element, so
    // reading fails inside the fields and not at the start.
    broken.write(bytes.replace("<WIDTH>", "<WIDTHX>").replace("</WIDTH>", "</WIDTHX>"));
    broken.close();
    openName = path("B.PVF");
    back->openAction()->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Şablon okunamadı"))) << messages[0].toStdString();
    EXPECT_EQ(back->fieldList()->count(), 63);
    EXPECT_TRUE(back->logic().Design().sameStored(w->logic().Design()));
    EXPECT_TRUE(back->defaultAction()->isEnabled());
    EXPECT_EQ(back->logic().File_Name(), path("A.PVF"));
    // A cancelled choice keeps it too.
    openName.clear();
    back->openAction()->trigger();
    EXPECT_EQ(back->fieldList()->count(), 63);
    // The design is unchanged since the good open, so closing must leave A.PVF alone even after a
    // failed and a cancelled open.
    back->closeAction()->trigger();
    QFile kept(path("A.PVF"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), w->logic().Bytes());
}

TEST_P(FormDesignerTest, MakeDefaultKeepsTheSlotsOptions)
{
    const struct {
        int type, setting;
    } cases[] = {{1, 301}, {2, 302}, {3, 303}, {4, 305}, {5, 304}, {6, 308}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        auto w = open();
        w->newAction(c.type)->trigger();
        EXPECT_FALSE(w->defaultAction()->isEnabled());
        const QString file = path("D.PVF");
        // Each round saves under the same name. Removing the file first keeps the overwrite
        // question out of the save.
        QFile::remove(file);
        saveNames << file;
        w->saveAction()->trigger();
        ASSERT_TRUE(w->defaultAction()->isEnabled());
        // Clears what earlier steps asked, so that the list holds just the confirmation for the
        // default.
        asked.clear();
        w->defaultAction()->trigger();
        EXPECT_EQ(asked, QStringList{QStringLiteral("Bu tasarım varsayılan (Programın döküm almakta kullanacağı) "
                                                    "şablon olarak belirlenecektir.\n\nOnaylıyor musunuz?")});
        // Only the path in front of the first semicolon is replaced; the options set up in SetUp
        // stay.
        EXPECT_EQ(preference(c.setting), file + QStringLiteral(";Yatay;3;A5"));
        EXPECT_TRUE(messages.isEmpty());
    }
    // Untouched settings keep their values; an item label changes none and says so.
    auto w = open();
    w->newAction(7)->trigger();
    saveNames << path("L.PVF");
    w->saveAction()->trigger();
    // Type 7 has no setting of its own, so the command ends in a message. The checks below make
    // sure that neither a neighbouring setting nor a new row 309 was written instead.
    w->defaultAction()->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("305 - 308")));
    EXPECT_EQ(preference(306), QStringLiteral("/old/306.PVF;Yatay;3;A5"));
    EXPECT_EQ(preference(307), QStringLiteral("/old/307.PVF;Yatay;3;A5"));
    QSqlQuery q = db().query(QStringLiteral("SELECT COUNT(*) FROM PREFERENCES WHERE PRF_Sequence = ?"), {309});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 0);
    // A missing setting row is reported, not passed over.
    db().execute(QStringLiteral("DELETE FROM PREFERENCES WHERE PRF_Sequence = ?"), {302});
    messages.clear();
    auto r = open();
    r->newAction(2)->trigger();
    saveNames << path("R.PVF");
    r->saveAction()->trigger();
    r->defaultAction()->trigger();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("302 numaralı"))) << messages[0].toStdString();
    // "No" writes nothing.
    auto n = open();
    n->newAction(1)->trigger();
    saveNames << path("N.PVF");
    n->saveAction()->trigger();
    // Set only after the save, so that \"No\" answers just the confirmation.
    answer = false;
    n->defaultAction()->trigger();
    // Still the value from the first round of the loop, which saved type 1 as D.PVF.
    EXPECT_EQ(preference(301), path("D.PVF") + QStringLiteral(";Yatay;3;A5"));
}

TEST_P(FormDesignerTest, PicturesAndPrintingTheView)
{
    cGDIPlus::Install();
    auto w = open();
    const int pic = firstPictureField(w->logic());
    w->fieldList()->item(pic)->setCheckState(Qt::Checked);
    // "Resim/Logo #1" at 10, 10, 40 x 40.
    mouse(w->page(), QEvent::MouseButtonPress, QPointF(30, 30));
    mouse(w->page(), QEvent::MouseButtonRelease, QPointF(30, 30));
    ASSERT_TRUE(w->panel(1)->isVisible());
    pictureName = path("LOGO.JPG");
    QFile jpg(pictureName);
    ASSERT_TRUE(jpg.open(QIODevice::WriteOnly));
    jpg.write(imageBytes(picture(236, 118, 11811), "JPG"));
    jpg.close();
    // Sent straight to the label; any point inside it will do, as a double click on the picture is
    // what opens the file choice.
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(5, 5), w->pictureLabel()->mapToGlobal(QPointF(5, 5)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w->pictureLabel(), &dbl);
    EXPECT_EQ(w->logic().Design().Fields[size_t(pic)].Extension, QStringLiteral("JPG"));
    EXPECT_EQ(w->logic().Design().Fields[size_t(pic)].Width, 20);
    EXPECT_EQ(w->logic().Design().Fields[size_t(pic)].Height, 10);
    EXPECT_FALSE(w->picturePreview()->pixmap().isNull());

    // A name without a proper extension is refused and changes nothing.
    pictureName = path("LOGO");
    // The same valid JPEG under a name without an extension, so the refusal can only come from the
    // name.
    QFile::copy(path("LOGO.JPG"), pictureName);
    w->Choose_Picture();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(w->logic().Design().Fields[size_t(pic)].Extension, QStringLiteral("JPG"));

    // The view is printed as drawn.
    w->printAction()->trigger();
    // Still the one message from the refused picture; printing added none.
    EXPECT_EQ(messages.size(), 1);
    const QString pdf = QDir(m_dir.path()).filePath(QStringLiteral("0-dialog.pdf"));
    ASSERT_TRUE(QFile::exists(pdf));
    const std::vector<Pdf_Word> words = pdfWords(pdf);
    // The helper gives words with markup characters escaped, so the brackets around the caption
    // are looked for as entities.
    const Pdf_Word* label = findWord(words, QStringLiteral("&lt;Unvanı&gt;"));
    ASSERT_NE(label, nullptr);
    // The field lies at left 10 and top 30 on the page, and its label has to start within about 2
    // mm of that corner, so the print keeps the scale of the drawing.
    EXPECT_NEAR(label->xMin, 11, 1);
    EXPECT_NEAR(label->yMin, 31, 1);
}

ORDOLIN_ENGINE_TESTS(FormDesignerTest);

namespace {

// The system's queues, the current printer being the one of that name.
class Named_Queue final : public PrintForms::Printer_Queues
{
public:
    explicit Named_Queue(QString name) : m_name(std::move(name)) {}
    // Only the choice of queue is replaced; opening it goes through the inherited Open.
    std::unique_ptr<QPrinter> Current() override { return Open(m_name); }

private:
    QString m_name;
};

} // namespace

TEST(FormDesignerCups, TheViewIsPrintedOnACupsQueue)
{
    PrivateCups cups;
    ASSERT_TRUE(cups.started()) << cups.error().toStdString();
    AppSocketPeer peer;
    // addQueue returns an error text, so an empty string means the queue exists.
    ASSERT_EQ(cups.addQueue(QStringLiteral("Tasarim"), peer.deviceUri()), QString());
    FormDesigner::Services s;
    QStringList messages;
    // Holds `messages` by reference. The list is declared before the window and so outlives it.
    s.Inform = [&messages](const QString& text) { messages << text; };
    s.Printers = [] { return std::unique_ptr<PrintForms::Printer_Access>(new Named_Queue(QStringLiteral("Tasarim"))); };
    // No database, and the question and file name callbacks stay unset: printing the view has to
    // manage without them, and without the window being shown.
    FormDesigner w(nullptr, s);
    w.printAction()->trigger();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();
    // The job travels through the CUPS server to the peer on its own time, so the test waits for
    // it. On failure the end of the server's log is printed.
    ASSERT_TRUE(peer.waitForJobs(1)) << cups.log().right(3000).toStdString();
    const QString text = PrintedPdf::text(peer.jobs().first());
    // The captions of two different fields, so that a page holding only the start of the drawing
    // does not pass.
    EXPECT_TRUE(text.contains(QStringLiteral("<Unvanı>"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<Gen.Toplam>"))) << text.toStdString();
}
