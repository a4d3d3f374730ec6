/*
 * Checks that the paper output of Print_Document agrees with the layout of Draw_Form and the
 * preview of Render_Image. Apart from a font check, the tests load a template into a
 * PrintFormLogic, set values and print through Pdf_Printers into a temporary folder. The PDF is
 * then read back, either as words with boxes in millimetres or as a page image whose dark pixels
 * are measured. One Font_Measure serves both layout and print within a test, because another
 * measure could wrap or place the texts differently. The template has to be loaded before the
 * values are set, and the values before anything is drawn or printed.
 */
#include "PdfPrinters.h"
#include "PrintFormLogic.h"
#include "PrintPainter.h"
#include "PrintRouting.h"
#include "c32bppDIB.h"

#include <QFontInfo>
#include <QImage>
#include <gtest/gtest.h>

using namespace PrintForms;
using PrintTemplate::Template;

namespace {

// One real name and two free slots, so a slip sent with these names makes one job on a printer
// list that holds Mutfak.
const std::array<QString, 3> kSlip = {QStringLiteral("Mutfak"), QStringLiteral("Not Selected"),
                                      QStringLiteral("Not Selected")};

// Prints the logic's document on the slip printer "Mutfak" and gives the PDF's path.
QString printSlip(PrintFormLogic& logic, QTemporaryDir& dir, Text_Measure& m)
{
    // The list holds the very name in kSlip, so the slip finds its printer without a dialog and
    // asked stays 0.
    Pdf_Printers printers(dir.path(), {QStringLiteral("Mutfak")});
    const Print_Outcome out = Print_Document(logic, printers, kSlip, m);
    EXPECT_EQ(out.printed, 1) << out.error.toStdString();
    EXPECT_EQ(printers.asked, 0);
    // value(0) gives an empty path when no file was made, so a failed print shows up in the
    // expectations instead of as an access out of range.
    return printers.files.value(0);
}

// Finds the first text command whose whole text equals the given one, or null. The pointer goes
// into l.commands, so the layout must outlive it and stay unchanged.
const Draw_Command* textCommand(const Layout& l, const QString& text)
{
    for (const Draw_Command& c : l.commands)
        if (c.kind == Draw_Command::Kind::Text && c.text == text)
            return &c;
    return nullptr;
}

// The box of the dark pixels of a grey or colour image inside a rectangle in millimetres.
QRect inkBox(const QImage& img, const QRectF& mm, double pxPerMm)
{
    // toAlignedRect rounds outwards to whole pixels, and the intersection keeps pixel() inside the
    // image. At 10 pixels a millimetre, the rectangle at 10, 20 of 60 x 60 mm covers x 100 to 699
    // and y 200 to 799.
    const QRect r = QRectF(mm.left() * pxPerMm, mm.top() * pxPerMm, mm.width() * pxPerMm, mm.height() * pxPerMm)
                        .toAlignedRect()
                        .intersected(img.rect());
    // Starts null, and uniting a null rectangle with another gives the other, so the box grows
    // from the first dark pixel. Without ink it stays null, which isEmpty() reports.
    QRect ink;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qGray(img.pixel(x, y)) < 128)
                ink |= QRect(x, y, 1, 1);
    return ink;
}

PrintFormLogic slipLogic(const std::vector<Field_Value>& values)
{
    // The design goes through Write and Load_Template_Bytes, so the slip tests also depend on the
    // file format keeping it intact.
    PrintFormLogic logic;
    EXPECT_TRUE(logic.Load_Template_Bytes(PrintTemplate::Write(PrintTemplate::Default_Design(4))).ok());
    for (const Field_Value& v : values)
        logic.Set_Data(v.Code, v.Row, v.Value);
    return logic;
}

// An invoice template whose only field is a selected one of the code in the box (millimetres).
Template invoiceWithField(int code, const QString& caption, const QRect& box)
{
    Template t;
    t.Form_Type = 1;
    PrintTemplate::Template_Field& f = t.Fields[0];
    f = PrintTemplate::Empty_Field();
    f.Selected = true;
    f.Code = code;
    f.Caption = caption;
    f.Top = box.top(), f.Left = box.left(), f.Width = box.width(), f.Height = box.height();
    return t;
}

} // namespace

TEST(PrintOutput, ArialTurIsDrawnWithAMetricEqualFont)
{
    // QFontInfo reports the font that Qt really picked, where QFont::family() would repeat the
    // requested name. The test therefore needs Liberation Sans on the machine.
    const QFont f = Make_Font({QStringLiteral("Arial Tur"), 8, false, false});
    EXPECT_EQ(QFontInfo(f).family(), QStringLiteral("Liberation Sans"));
}

TEST(PrintOutput, OrderSlipPdfPlacesTextsWhereTheLayoutDoes)
{
    QTemporaryDir dir;
    Font_Measure m;
    // Three rows make the total move with the detail area; without rows it has to stay at its
    // design position.
    for (int rows : {3, 0}) {
        SCOPED_TRACE(rows);
        std::vector<Field_Value> v;
        for (int r = 1; r <= rows; ++r) {
            // The two column codes count their rows from 1, while single values such as 423 and
            // 403 use row 0.
            v.push_back({407, r, QStringLiteral("Lahmacun%1").arg(r)});
            v.push_back({408, r, QStringLiteral("P%1").arg(r)});
        }
        v.push_back({423, 0, QStringLiteral("45,00")});
        v.push_back({403, 0, QStringLiteral("Şükrü")});
        PrintFormLogic logic = slipLogic(v);
        const Layout layout = Draw_Form(logic.Template(), logic.Values(), m);
        const auto words = pdfWords(printSlip(logic, dir, m));
        for (const QString& text : {QStringLiteral("45,00"), QStringLiteral("Şükrü"), QStringLiteral("SİPARİŞ")}) {
            SCOPED_TRACE(text.toStdString());
            const Draw_Command* c = textCommand(layout, text);
            if (!c) // "SİPARİŞ FİŞİ" is one command
                c = textCommand(layout, text + QStringLiteral(" FİŞİ"));
            ASSERT_TRUE(c);
            const Pdf_Word* w = findWord(words, text);
            ASSERT_TRUE(w);
            EXPECT_NEAR(w->xMin, c->box.left(), 0.5);
            EXPECT_NEAR(w->yMin, c->box.top(), 0.8);
        }
        // Cannot be null here: the loop above has already asserted that the layout holds this
        // text.
        const Draw_Command* total = textCommand(layout, QStringLiteral("45,00"));
        if (rows == 0) {
            EXPECT_NEAR(total->box.top(), 179 + 0.8, 1e-9); // nothing moves
        } else {
            // The total follows the detail area up: 5 mm below the last row's line.
            const Draw_Command* last = textCommand(layout, QStringLiteral("Lahmacun3"));
            ASSERT_TRUE(last);
            // Repeats the layout's rounding. If the last row's box starts at 90.0, then 90.3
            // rounds to 90, the shift is 90 - 78 - 100 + 5 = -83, and the total's box is expected
            // at 179 - 83 + 0.8 = 96.8.
            const double shift = Round_Half_Even(last->box.top() + 0.3) - 78 - 100 + 5;
            EXPECT_NEAR(total->box.top(), 179 + shift + 0.8, 1e-9);
            const Pdf_Word* row3 = findWord(words, QStringLiteral("Lahmacun3"));
            const Pdf_Word* p3 = findWord(words, QStringLiteral("P3"));
            ASSERT_TRUE(row3 && p3);
            EXPECT_NEAR(row3->yMin, p3->yMin, 0.2); // rows line up across the columns
        }
    }
}

TEST(PrintOutput, ThreeLineNameInRowTwoPushesLaterRowsInPdf)
{
    QTemporaryDir dir;
    Font_Measure m;
    const QString longName = QStringLiteral("Karışık Pizza Büyük Boy Ekstra Peynirli Sucuklu Mantarlı Zeytinli "
                                            "Biberli Domatesli Soğanlı İnce Hamur");
    PrintFormLogic logic = slipLogic({{407, 1, QStringLiteral("Ayran")}, {407, 2, longName},
                                      {407, 3, QStringLiteral("Kola")}, {408, 1, QStringLiteral("A1")},
                                      {408, 2, QStringLiteral("A2")}, {408, 3, QStringLiteral("A3")}});
    const Layout layout = Draw_Form(logic.Template(), logic.Values(), m);
    int nameLines = 0;
    // Counts the text commands of field 6. Ayran and Kola take one each and the long name three,
    // so 1 + 3 + 1 = 5; the positions checked below rely on that wrapping.
    for (const Draw_Command& c : layout.commands)
        if (c.field == 6 && c.kind == Draw_Command::Kind::Text)
            ++nameLines;
    ASSERT_EQ(nameLines, 5) << "the name must take three lines in a 48 mm column";
    const auto words = pdfWords(printSlip(logic, dir, m));
    const Pdf_Word* kola = findWord(words, QStringLiteral("Kola"));
    const Pdf_Word* a3 = findWord(words, QStringLiteral("A3"));
    const Pdf_Word* a2 = findWord(words, QStringLiteral("A2"));
    const Pdf_Word* hamur = findWord(words, QStringLiteral("Hamur"));
    ASSERT_TRUE(kola && a3 && a2 && hamur);
    EXPECT_GT(kola->yMin, hamur->yMax - 0.1);     // row 3 starts below the name's last line
    EXPECT_NEAR(kola->yMin, a3->yMin, 0.2);        // and the next column follows it
    EXPECT_NEAR(textCommand(layout, QStringLiteral("Kola"))->box.top(), kola->yMin, 0.8);
    const double h = m.Height({QStringLiteral("Arial Tur"), 8, false, false});
    // A3 stands three text lines below A2 at 1.1 font heights a line; a height of 3 mm would make
    // that 9.9 mm.
    EXPECT_NEAR(a3->yMin - a2->yMin, 1.1 * 3 * h, 0.3); // row 2 to row 5
}

TEST(PrintOutput, PictureIsFittedIntoItsBoxInPdfAndImage)
{
    QTemporaryDir dir;
    Font_Measure m;
    // A square box for a 400 x 300 picture. The width limits the scale to 40 / 400 = 0.1 mm a
    // pixel, so the height becomes 30 mm and the 10 mm left over are shared above and below.
    Template t = invoiceWithField(PrintTemplate::kPicture, QStringLiteral("Logo"), QRect(20, 30, 40, 40));
    PrintTemplate::Template_Field& f = t.Fields[0];
    f.Image_Index = 0;
    f.Extension = QStringLiteral("BMP");
    auto pic = std::make_shared<c32bppDIB>();
    pic->InitializeDIB(400, 300);
    // Every pixel is painted dark, so the ink box found later is the outline of the whole picture.
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            pic->SetPixel(x, y, 0, 255);
    t.Pictures[0] = pic;
    PrintFormLogic logic;
    ASSERT_TRUE(logic.Load_Template_Bytes(PrintTemplate::Write(t)).ok());

    Pdf_Printers printers(dir.path());
    ASSERT_EQ(Print_Document(logic, printers, kSlip, m).printed, 1);
    EXPECT_EQ(printers.asked, 1); // invoices go through the dialog
    const QImage page = pdfPage(printers.files[0], 254); // 10 pixels a millimetre
    ASSERT_FALSE(page.isNull());
    // The searched area reaches 10 mm beyond the box on each side, so a picture that overflows its
    // box is measured too and not cut off at the edge.
    const QRect ink = inkBox(page, QRectF(10, 20, 60, 60), 10);
    // 40 x 30 mm, 5 mm below the box's top.
    EXPECT_NEAR(ink.left(), 200, 2);
    EXPECT_NEAR(ink.top(), 350, 2);
    EXPECT_NEAR(ink.width(), 400, 3);
    EXPECT_NEAR(ink.height(), 300, 3);

    // The A4 size and 254 dots an inch match the PDF page image, so pixel positions can be
    // compared directly.
    const QImage preview = Render_Image(Draw_Form(logic.Template(), logic.Values(), m), logic.Template(), 210, 297, 254);
    const QRect same = inkBox(preview, QRectF(10, 20, 60, 60), 10);
    EXPECT_NEAR(same.left(), ink.left(), 1);
    EXPECT_NEAR(same.top(), ink.top(), 1);
    EXPECT_NEAR(same.right(), ink.right(), 1);
    EXPECT_NEAR(same.bottom(), ink.bottom(), 1);
}

TEST(PrintOutput, RightAlignedValueEndsOneBlankBeforeTheEdge)
{
    QTemporaryDir dir;
    Font_Measure m;
    Template t = invoiceWithField(115, QStringLiteral("Gen.Toplam"), QRect(100, 100, 50, 6));
    PrintTemplate::Template_Field& f = t.Fields[0];
    f.Justify = 2;
    f.Font_Size = 12;
    PrintFormLogic logic;
    ASSERT_TRUE(logic.Load_Template_Bytes(PrintTemplate::Write(t)).ok());
    logic.Set_Data(115, 0, QStringLiteral("1.234,50"));
    Pdf_Printers printers(dir.path());
    ASSERT_EQ(Print_Document(logic, printers, kSlip, m).printed, 1);
    const auto words = pdfWords(printers.files[0]);
    const Pdf_Word* w = findWord(words, QStringLiteral("1.234,50"));
    ASSERT_TRUE(w);
    const double blank = m.Width({f.Font_Name, 12, false, false}, QStringLiteral(" "));
    // The box ends at 100 + 50 = 150 mm. With a blank 1.2 mm wide, the word has to end near 150 -
    // 1.2 - 0.3 = 148.5 mm.
    EXPECT_NEAR(w->xMax, 150 - blank - 0.3, 0.3);
}

TEST(PrintOutput, OnlyThe1024FirstValuesArePrinted)
{
    QTemporaryDir dir;
    Font_Measure m;
    Template t;
    t.Form_Type = 1;
    for (int i = 0; i < 256; ++i) {
        PrintTemplate::Template_Field& f = t.Fields[size_t(i)];
        f = PrintTemplate::Empty_Field();
        f.Selected = true;
        f.Code = 1000 + i;
        f.Caption = QStringLiteral("Alan");
        // Eight columns and 32 rows of boxes. The last one, i = 255, starts at 184, 281 and ends
        // at 209, 290, still inside an A4 page.
        f.Left = 2 + (i % 8) * 26, f.Top = 2 + (i / 8) * 9, f.Width = 25, f.Height = 9;
        f.Font_Size = 4;
        f.Wrap = false;
    }
    PrintFormLogic logic;
    ASSERT_TRUE(logic.Load_Template_Bytes(PrintTemplate::Write(t)).ok());
    // Four rows for each of the 256 codes make 1024 places: k = 5 sets code 1001, row 2, to v0006.
    // The last step, k = 1024, comes back to code 1000, row 1, where v0001 has to stay and v1025
    // must not appear.
    for (int k = 0; k < 1025; ++k)
        logic.Set_Data(1000 + (k % 1024) / 4, 1 + k % 4, QStringLiteral("v%1").arg(k + 1, 4, 10, QLatin1Char('0')));
    Pdf_Printers printers(dir.path());
    ASSERT_EQ(Print_Document(logic, printers, kSlip, m).printed, 1);
    const auto words = pdfWords(printers.files[0]);
    QSet<QString> seen;
    for (const Pdf_Word& w : words)
        seen.insert(w.text);
    EXPECT_TRUE(seen.contains(QStringLiteral("v0001")));
    EXPECT_TRUE(seen.contains(QStringLiteral("v1024")));
    EXPECT_FALSE(seen.contains(QStringLiteral("v1025")));
    int count = 0;
    for (int k = 1; k <= 1024; ++k)
        count += seen.contains(QStringLiteral("v%1").arg(k, 4, 10, QLatin1Char('0')));
    EXPECT_EQ(count, 1024);
}

TEST(PrintOutput, PreviewImageAndPdfPutTextsInTheSamePlaces)
{
    QTemporaryDir dir;
    Font_Measure m;
    PrintFormLogic logic = slipLogic({{407, 1, QStringLiteral("Lahmacun")}, {408, 1, QStringLiteral("2")},
                                      {423, 0, QStringLiteral("45,00")}, {403, 0, QStringLiteral("Şükrü Öztürk")}});
    const Layout layout = Draw_Form(logic.Template(), logic.Values(), m);
    const QImage pdf = pdfPage(printSlip(logic, dir, m), 254);
    const QImage preview = Render_Image(layout, logic.Template(), 210, 297, 254);
    ASSERT_FALSE(pdf.isNull());
    for (const QString& text : {QStringLiteral("Lahmacun"), QStringLiteral("45,00"), QStringLiteral("Şükrü Öztürk")}) {
        SCOPED_TRACE(text.toStdString());
        const Draw_Command* c = textCommand(layout, text);
        ASSERT_TRUE(c);
        // Two pixels wider at the left and right, one pixel less at the top and bottom, at 10
        // pixels a millimetre.
        const QRectF around = c->box.adjusted(-0.2, 0, 0.2, 0).adjusted(0, 0.1, 0, -0.1);
        const QRect a = inkBox(pdf, around, 10), b = inkBox(preview, around, 10);
        // Without this check a text missing from both images would pass, since two null boxes have
        // equal edges.
        ASSERT_FALSE(a.isEmpty());
        EXPECT_NEAR(a.left(), b.left(), 2);
        EXPECT_NEAR(a.right(), b.right(), 2);
        EXPECT_NEAR(a.top(), b.top(), 2);
        EXPECT_NEAR(a.bottom(), b.bottom(), 2);
    }
}
