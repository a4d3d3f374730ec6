/*
 * Checks the template printing engine from loading a template to the printed page. Most tests
 * build a Template in memory, turn it into file bytes with templateBytes, load those into an
 * engine made by engine(), add values by code and row, and then look at the drawing commands, at a
 * PDF or at a painted image. Loading has to come before Set_Data, because a load empties the
 * values. Layout tests run with a fixed text measure so that positions can be worked out by hand,
 * while tests that print or paint pass no measure and allow some tolerance.
 */
#include "PdfPrinters.h"
#include "PrintLayoutSupport.h"
#include "TemplatePrinting.h"
#include "c32bppDIB.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

using namespace PrintForms;
using PrintTemplate::Template;
using PrintTemplate::Template_Field;

namespace {

// Gives a w x h picture of one opaque colour. The layout cases need only its proportions, and the
// loading tests only its size or presence, so the content does not matter.
std::shared_ptr<c32bppDIB> picture(int w, int h)
{
    auto pic = std::make_shared<c32bppDIB>();
    pic->InitializeDIB(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pic->SetPixel(x, y, 0x204080, 255);
    pic->setAlpha(false);
    return pic;
}

// An engine over PDF printers in `folder` (installed: `installed`) that measures every
// character 1 mm wide and every line 4 mm high, and does not wait after printing.
std::unique_ptr<TemplatePrinting> engine(const QString& folder = {}, QStringList installed = {},
                                         Pdf_Printers** printers = nullptr, bool fixedMeasure = true)
{
    // The raw pointer handed out through `printers` is taken before ownership moves into the
    // engine. It lets a test look at the opened queues and written files, and may be used only
    // while the returned engine is alive.
    auto pdf = std::make_unique<Pdf_Printers>(folder, std::move(installed));
    if (printers)
        *printers = pdf.get();
    // With fixedMeasure false the engine is given a null measure. The tests that print to PDF or
    // paint on an image use this, and so compare positions with a tolerance instead of exactly.
    auto e = std::make_unique<TemplatePrinting>(std::move(pdf),
                                                fixedMeasure ? std::unique_ptr<Text_Measure>(new Fixed_Measure)
                                                             : nullptr);
    e->Set_Wait_Ms(0);
    return e;
}

// A whole template of the type with the fields given, as the engine reads it from a file.
QByteArray templateBytes(const Template& t)
{
    return PrintTemplate::Write(t);
}

Template orderReceipt()
{
    // Form type 4 is the one written to the file as OrderReceipt, which LoadingTable relies on
    // when it edits that text. All fields start out as empty fields, so a test sets only those it
    // is about.
    Template t;
    t.Form_Type = 4;
    t.Fields.fill(PrintTemplate::Empty_Field());
    return t;
}

// One drawing command as the cases write it: kind, field, text (texts), the top-left corner
// and, for rectangles and pictures, the size.
struct Cmd {
    Draw_Command::Kind kind;
    int field;
    const char* text;
    // Texts leave w and h at 0, because the comparison below checks the size only for rectangles
    // and pictures.
    double x, y, w = 0, h = 0;
};
constexpr auto T = Draw_Command::Kind::Text;
constexpr auto R = Draw_Command::Kind::Rectangle;
constexpr auto P = Draw_Command::Kind::Picture;

// The arguments of one Set_Data call. The code picks the field made with the same code by
// textField, and the text is UTF-8.
struct Value {
    int code, row;
    const char* text;
};

} // namespace

// The layout cases of the engine, worked out by hand with characters 1 mm wide and lines 4 mm
// high: a value's first line lies 1.1 mm below its top for rows 0 and 1, 1.1 x (1 + 4 (row - 1))
// for later rows, and 1 mm right of the left edge; the drawing point is 0.3 mm up and left.
TEST(TemplatePrinting, LayoutCases)
{
    // The first number of each pair in `fields` is the index in Template::Fields. A command
    // reports that index as its field, not the field's code, so both must agree in the expected
    // list.
    struct Case {
        const char* name;
        std::vector<std::pair<int, Template_Field>> fields;
        int pictureSlot; // -1: none; else a 200 x 100 picture there
        std::vector<Value> values;
        std::vector<Cmd> expected;
    };
    Template_Field unselected = textField(101, 10, 10, 50, 6);
    unselected.Selected = false;
    Template_Field uncaptioned = textField(102, 10, 10, 50, 6);
    uncaptioned.Caption.clear();
    // Designed from 50 to 60 mm. The fifth row is at 50 + 1.1 x 17 = 68.7, rounded to 69, so the
    // list grows by 14 to 24 mm. The field at 70 moves to 84 and its text is drawn at 84.8. The
    // field at 54 begins above the list's designed bottom and stays where it is.
    Template_Field growingList = textField(407, 50, 0, 30, 10);
    growingList.Border = true;
    // With one row the top is 51.1, rounded to 51, and the change is 51 - 50 - 30 + 5 = -24. The
    // height drops from 30 to 6 and the field at 90 moves up to 66, its text at 66.8. With no rows
    // at all both keep their designed place.
    Template_Field shrinkingList = textField(407, 50, 0, 30, 30);
    shrinkingList.Border = true;
    // The 200 x 100 picture keeps its proportions: the full 40 mm of width gives 20 mm of height,
    // and the 20 mm left over are halved, so the top moves from 20 to 30.
    Template_Field pictureField = textField(PrintTemplate::kPicture, 20, 10, 40, 40);
    pictureField.Image_Index = 12; // a slot only the point of sale has
    pictureField.Extension = QStringLiteral("BMP");

    // Two more worked positions. Row 4 under the wrapped row 3 is at 30 + 1.1 x 13 - 0.3 = 44.0,
    // plus two extra lines of 4 x 1.1 each, which gives 52.8; field 302 moves too, although its
    // own row 3 is one line. The centred "abc" measures 4 mm with its blank, so it starts at 10 +
    // (20 - 4) / 2 - 0.3 = 17.7.
    const Case cases[] = {
        {"unselected or empty caption",
         {{0, unselected}, {1, uncaptioned}, {2, textField(103, 10, 10, 50, 6)}}, -1,
         {{101, 0, "A"}, {102, 0, "B"}, {103, 0, "C"}},
         {{T, 2, "C", 10.7, 10.8}}},
        {"rows 0 and 1 at one height, row 2 one line (x 1.1) lower",
         {{0, textField(101, 20, 0, 50, 6)}}, -1,
         {{101, 0, "S"}, {101, 1, "R1"}, {101, 2, "R2"}},
         {{T, 0, "S", 0.7, 20.8}, {T, 0, "R1", 0.7, 20.8}, {T, 0, "R2", 0.7, 25.2}}},
        {"a wrapped row 3 of three lines pushes rows 4 and later two lines down",
         {{0, textField(301, 30, 0, 6, 6, true)}, {1, textField(302, 30, 20, 20, 6)}}, -1,
         {{301, 3, "aaaa bbbb cccc"}, {301, 4, "y4"}, {302, 3, "x3"}, {302, 4, "x4"}, {302, 5, "x5"}},
         {{T, 0, "aaaa", 0.7, 39.6}, {T, 0, "bbbb", 0.7, 43.6}, {T, 0, "cccc", 0.7, 47.6},
          {T, 0, "y4", 0.7, 52.8}, {T, 1, "x3", 20.7, 39.6}, {T, 1, "x4", 20.7, 52.8}, {T, 1, "x5", 20.7, 57.2}}},
        {"a centred word, its trailing blank measured",
         {{0, textField(101, 0, 10, 20, 6, false, 1)}}, -1,
         {{101, 0, "abc"}},
         {{T, 0, "abc", 17.7, 0.8}}},
        {"trailing blanks of a wrapped value start no line of their own",
         {{0, textField(101, 0, 0, 4, 6, true)}}, -1,
         {{101, 1, "ab   "}, {101, 2, "cd"}},
         {{T, 0, "ab", 0.7, 0.8}, {T, 0, "cd", 0.7, 5.2}}},
        {"a list longer than its field pushes the fields below it down",
         {{0, growingList}, {1, textField(411, 70, 0, 30, 6)}, {2, textField(412, 54, 0, 30, 6)}}, -1,
         {{407, 1, "i1"}, {407, 2, "i2"}, {407, 3, "i3"}, {407, 4, "i4"}, {407, 5, "i5"}, {411, 0, "T"},
          {412, 0, "U"}},
         // The last row's top rounds to 69: the list grows 69 - 50 - 10 + 5 = 14 mm.
         {{T, 0, "i1", 0.7, 50.8}, {T, 0, "i2", 0.7, 55.2}, {T, 0, "i3", 0.7, 59.6}, {T, 0, "i4", 0.7, 64.0},
          {T, 0, "i5", 0.7, 68.4}, {R, 0, "", 0, 50, 30, 24}, {T, 1, "T", 0.7, 84.8}, {T, 2, "U", 0.7, 54.8}}},
        {"a list shorter than its field pulls the fields below it up",
         {{0, shrinkingList}, {1, textField(411, 90, 0, 30, 6)}}, -1,
         {{407, 1, "i1"}, {411, 0, "T"}},
         {{T, 0, "i1", 0.7, 50.8}, {R, 0, "", 0, 50, 30, 6}, {T, 1, "T", 0.7, 66.8}}},
        {"an empty list keeps its height rather than turn it negative",
         {{0, shrinkingList}, {1, textField(411, 90, 0, 30, 6)}}, -1,
         {{411, 0, "T"}},
         {{R, 0, "", 0, 50, 30, 30}, {T, 1, "T", 0.7, 90.8}}},
        {"a picture twice as wide as high in a 40 x 40 mm field",
         {{0, pictureField}}, 12,
         {},
         {{P, 0, "", 10, 30, 40, 20}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Template t = orderReceipt();
        for (const auto& [index, f] : c.fields)
            t.Fields[size_t(index)] = f;
        if (c.pictureSlot >= 0)
            t.Pictures[size_t(c.pictureSlot)] = picture(200, 100);
        // A new engine for each case, so no template or value is carried over from the case
        // before.
        auto e = engine();
        ASSERT_TRUE(e->Load_Template_Bytes(templateBytes(t))) << e->Load_Status().text().toStdString();
        for (const Value& v : c.values)
            e->Set_Data(v.code, v.row, QString::fromUtf8(v.text));
        const Layout l = e->Draw_Form();
        // Has to stop the test on a mismatch, because the loop below indexes the engine's commands
        // by the expected count. The order of commands is part of the check as well.
        ASSERT_EQ(l.commands.size(), c.expected.size());
        for (size_t i = 0; i < c.expected.size(); ++i) {
            SCOPED_TRACE(i);
            const Cmd& x = c.expected[i];
            const Draw_Command& got = l.commands[i];
            EXPECT_EQ(got.kind, x.kind);
            EXPECT_EQ(got.field, x.field);
            // The positions are sums of fractions such as 1.1 and 0.3, which binary numbers cannot
            // hold exactly, hence a tiny tolerance in place of equality.
            EXPECT_NEAR(got.box.left(), x.x, 1e-9);
            EXPECT_NEAR(got.box.top(), x.y, 1e-9);
            if (x.kind == T) {
                EXPECT_EQ(got.text, QString::fromUtf8(x.text));
            } else {
                EXPECT_NEAR(got.box.width(), x.w, 1e-9);
                EXPECT_NEAR(got.box.height(), x.h, 1e-9);
            }
            if (x.kind == P) {
                EXPECT_EQ(got.slot, c.pictureSlot);
            }
        }
    }
}

TEST(TemplatePrinting, TheValueAfterThe1024thIsIgnored)
{
    Template t = orderReceipt();
    t.Fields[0] = textField(101, 0, 0, 50, 6);
    auto e = engine();
    ASSERT_TRUE(e->Load_Template_Bytes(templateBytes(t)));
    // All values share one code and one row, yet each is kept as an entry of its own and drawn by
    // its own command. A repeated Set_Data therefore adds to the list and does not replace the
    // earlier value.
    for (int i = 0; i < kMaxValues; ++i)
        ASSERT_TRUE(e->Set_Data(101, 0, QString::number(i)));
    EXPECT_FALSE(e->Set_Data(101, 0, QStringLiteral("1025")));
    EXPECT_EQ(e->Values().size(), size_t(kMaxValues));
    const Layout l = e->Draw_Form();
    ASSERT_EQ(l.commands.size(), size_t(kMaxValues));
    // Counting starts at 0, so the 1024th and last accepted value is "1023". The refused "1025"
    // must not have displaced it.
    EXPECT_EQ(l.commands.back().text, QStringLiteral("1023"));
    e->Initialize_Values_List();
    EXPECT_TRUE(e->Values().empty());
    // Emptying the list makes room again, so the refusal above came from the count and not from a
    // lasting state.
    EXPECT_TRUE(e->Set_Data(101, 0, QStringLiteral("yeni")));
}

// The main program's renderer keeps trailing blanks of wrapped values (they may start a line);
// the point of sale drops them first.
TEST(TemplatePrinting, OnlyThePointOfSaleTrimsBeforeWrapping)
{
    const Template_Field f = textField(101, 0, 0, 4, 6, true);
    Fixed_Measure m;
    // The value has 5 characters and breaking adds one blank at its end, 6 in all. At 1 mm each in
    // a 4 mm field they split into 4 and 2, and the second line holds blanks only. Trimmed first,
    // the value is "ab" plus the added blank and fits on one line.
    const std::vector<QString> kept = Break_Lines(f, QStringLiteral("ab   "), m);
    const std::vector<QString> trimmed =
        Break_Lines(f, QStringLiteral("ab   "), m, TemplatePrinting::Layout_Options());
    EXPECT_EQ(kept, (std::vector<QString>{QStringLiteral("ab  "), QStringLiteral("  ")}));
    EXPECT_EQ(trimmed, (std::vector<QString>{QStringLiteral("ab ")}));
}

TEST(TemplatePrinting, LoadingTable)
{
    Template withPicture = orderReceipt();
    withPicture.Fields[3] = textField(PrintTemplate::kPicture, 0, 0, 20, 20);
    withPicture.Fields[3].Image_Index = 15;
    withPicture.Fields[3].Extension = QStringLiteral("BMP");
    withPicture.Pictures[15] = picture(8, 4);
    const QByteArray slot15 = templateBytes(withPicture);
    // The bad index is put in by editing the written bytes, so everything else in the file stays
    // valid and only the index can cause the refusal.
    QByteArray slot16 = slot15;
    slot16.replace("<IMAGEINDEX> 15 </IMAGEINDEX>", "<IMAGEINDEX> 16 </IMAGEINDEX>");
    // Guards the edit: had the searched text not occurred, replace would have changed nothing and
    // the case would test the file for slot 15 again. The check on unknownType does the same.
    ASSERT_NE(slot16, slot15);

    Template menu = orderReceipt();
    menu.Fields[0] = textField(101, 7, 0, 50, 6);
    QByteArray unknownType = templateBytes(menu);
    unknownType.replace("<FORMTYPE>OrderReceipt</FORMTYPE>", "<FORMTYPE>Menu</FORMTYPE>");
    ASSERT_NE(unknownType, templateBytes(menu));

    struct Case {
        const char* name;
        QByteArray bytes;
        bool loaded;
        PrintTemplate::Read_Code code;
        int type;
    };
    // The return value and the read code are separate results. An unknown form type reads with
    // code Ok but counts as not loaded, with type 0, while a bad picture slot fails the read
    // although type 4 was already recognised.
    const Case cases[] = {
        {"a whole order receipt", templateBytes(menu), true, PrintTemplate::Read_Code::Ok, 4},
        {"picture slot 15", slot15, true, PrintTemplate::Read_Code::Ok, 4},
        {"picture slot 16", slot16, false, PrintTemplate::Read_Code::Bad_Image_Index, 4},
        {"an unknown FORMTYPE", unknownType, false, PrintTemplate::Read_Code::Ok, 0},
        {"no XML", QByteArray("PVF değil"), false, PrintTemplate::Read_Code::Not_Well_Formed, 0},
        {"cut off", templateBytes(menu).left(templateBytes(menu).size() / 2), false,
         PrintTemplate::Read_Code::Not_Well_Formed, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto e = engine();
        // Set before the load so that the check for empty values means something, for the failing
        // loads too.
        e->Set_Data(101, 0, QStringLiteral("önceki"));
        EXPECT_EQ(e->Load_Template_Bytes(c.bytes), c.loaded);
        EXPECT_EQ(e->Loaded(), c.loaded);
        EXPECT_EQ(e->Load_Status().code, c.code);
        EXPECT_EQ(e->Document_Type(), c.type);
        EXPECT_TRUE(e->Values().empty()); // every load empties the values
    }

    // Slot 15 holds the decoded picture; the main program's reader refuses the same file.
    auto e = engine();
    ASSERT_TRUE(e->Load_Template_Bytes(slot15));
    ASSERT_TRUE(e->Template().Pictures[15]);
    EXPECT_EQ(e->Template().Pictures[15]->Width(), 8);
    // Read is called here without the engine's own settings, and under its defaults slot 15 is
    // already out of range. The wider range belongs to the engine.
    EXPECT_EQ(PrintTemplate::Read(slot15, Template{}).status.code, PrintTemplate::Read_Code::Bad_Image_Index);

    // A template of an unknown type is still read.
    ASSERT_FALSE(e->Load_Template_Bytes(unknownType));
    // 7 is the top given to field 0 of `menu`, so the fields were taken over although the load
    // returned false.
    EXPECT_EQ(e->Template().Fields[0].Top, 7);
}

TEST(TemplatePrinting, LoadsFromAFileWithoutATemporaryPictureFile)
{
    QTemporaryDir dir;
    QTemporaryDir tmp;
    ASSERT_TRUE(dir.isValid() && tmp.isValid());
    const QByteArray oldTmp = qgetenv("TMPDIR");
    // Qt takes its temporary folder from TMPDIR on Unix, so a temporary file made by the load
    // would land in `tmp`. Both folders are created before the switch, which keeps them outside
    // the watched one.
    qputenv("TMPDIR", tmp.path().toUtf8());

    Template t = orderReceipt();
    t.Fields[0] = textField(PrintTemplate::kPicture, 0, 0, 20, 20);
    t.Fields[0].Image_Index = 2;
    t.Fields[0].Extension = QStringLiteral("JPG"); // the extension names no file: nothing is written
    t.Pictures[2] = picture(6, 6);
    const QString path = dir.filePath(QStringLiteral("SIPARIS.PVF"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(templateBytes(t));
    // Closing writes out what is still buffered; without it the engine could read a shorter file.
    f.close();

    auto e = engine();
    EXPECT_TRUE(e->Load_Template(path));
    EXPECT_EQ(e->Template_Path(), path);
    EXPECT_TRUE(e->Template().Pictures[2]);
    // Hidden entries are listed too, so a temporary file whose name starts with a dot would also
    // be noticed.
    EXPECT_TRUE(QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());

    const QString missing = dir.filePath(QStringLiteral("YOK.PVF"));
    EXPECT_FALSE(e->Load_Template(missing));
    EXPECT_EQ(e->Template_Path(), missing);
    EXPECT_FALSE(e->Template().Pictures[2]); // nothing kept of the template before
    // A variable that was not set reads as a null array. It is removed again, not set to an empty
    // text, so later tests see the environment as it was.
    if (oldTmp.isNull())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmp);
}

TEST(TemplatePrinting, SetPrinterTakesTheExactRightTrimmedName)
{
    const QStringList installed = {QStringLiteral("Mutfak"), QStringLiteral("Kasa"), QStringLiteral("Bar")};
    struct Case {
        const char* name;
        bool found;
        const char* current;
    };
    const Case cases[] = {
        {"Mutfak", true, "Mutfak"},
        {"Kasa   ", true, "Kasa"},
        {" Kasa", false, ""},     // only the right is trimmed
        {"mutfak", false, ""},    // letter case counts
        {"Bar\t", false, ""},     // only blanks are trimmed
        {"", false, ""},
        {"Not Selected", false, ""},
        {"Seçilmedi", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        Pdf_Printers* printers = nullptr;
        auto e = engine(dir.path(), installed, &printers);
        // Choosing a valid printer first shows that a failed choice also clears the earlier one:
        // the name is then empty and not "Bar".
        ASSERT_TRUE(e->Set_Printer(QStringLiteral("Bar"))); // a printer chosen before
        EXPECT_EQ(e->Set_Printer(QString::fromUtf8(c.name)), c.found);
        EXPECT_EQ(e->Printer_Name(), QString::fromUtf8(c.current));
    }

    // Of two queues of one name the last is taken (the device list may repeat a name).
    QTemporaryDir dir;
    Pdf_Printers* printers = nullptr;
    auto e = engine(dir.path(), {QStringLiteral("Mutfak"), QStringLiteral("Kasa"), QStringLiteral("Mutfak")},
                    &printers);
    EXPECT_TRUE(e->Set_Printer(QStringLiteral("Mutfak ")));
    // The trailing blank is gone from the opened name, and the queue is opened once although the
    // name is listed twice.
    EXPECT_EQ(printers->opened, QStringList{QStringLiteral("Mutfak")});
}

TEST(TemplatePrinting, PrintFormWithoutAPrinterPrintsNothing)
{
    QTemporaryDir dir;
    Template t = orderReceipt();
    t.Fields[0] = textField(101, 10, 10, 80, 8);
    struct Case {
        const char* name;
        const char* printer; // nullptr: Set_Printer never called
    };
    const Case cases[] = {{"never chosen", nullptr}, {"not installed", "Yok"}, {"blank", "   "}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pdf_Printers* printers = nullptr;
        auto e = engine(dir.path(), {QStringLiteral("Mutfak")}, &printers);
        ASSERT_TRUE(e->Load_Template_Bytes(templateBytes(t)));
        e->Set_Data(101, 0, QStringLiteral("ADİSYON"));
        // Keeps "never chosen" apart from a choice that failed. Both must leave the engine without
        // a printer, and Print_Form must then return false with an error text.
        if (c.printer) {
            EXPECT_FALSE(e->Set_Printer(QString::fromUtf8(c.printer)));
        }
        EXPECT_FALSE(e->Print_Form());
        EXPECT_FALSE(e->Print_Error().isEmpty());
        EXPECT_TRUE(printers->files.isEmpty());
    }
    // All cases share this folder, so one look at the end covers a file written by any of them.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// The job reaches the printer with the stored copies and orientation, drawn by the layout at the
// printer's own resolution; the wait runs the events that were waiting.
TEST(TemplatePrinting, PrintFormDrawsOnTheChosenPrinter)
{
    QTemporaryDir dir;
    Template t = orderReceipt();
    t.Fields[0] = textField(101, 30, 20, 120, 10);
    t.Fields[0].Font_Size = 12;
    Pdf_Printers* printers = nullptr;
    auto e = engine(dir.path(), {QStringLiteral("Mutfak")}, &printers, false);
    ASSERT_TRUE(e->Load_Template_Bytes(templateBytes(t)));
    e->Set_Data(101, 0, QStringLiteral("ÇORBA"));
    ASSERT_TRUE(e->Set_Printer(QStringLiteral("Mutfak")));
    // A count of 0 is raised to 1, so a job has at least one copy.
    e->Set_CopyCount(0);
    EXPECT_EQ(e->CopyCount(), 1);
    e->Set_CopyCount(3);
    e->Set_Orientation(QStringLiteral("Dikey"));
    EXPECT_EQ(e->Orientation(), 1);

    bool ran = false;
    // A timer of 0 ms fires only when events are processed. Nothing else here runs them before the
    // check, so `ran` shows that Print_Form did, even with the wait set to 0.
    QTimer::singleShot(0, [&] { ran = true; });
    ASSERT_TRUE(e->Print_Form()) << e->Print_Error().toStdString();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(e->Print_Error().isEmpty());
    ASSERT_EQ(printers->files.size(), 1);
    const std::vector<Pdf_Word> words = pdfWords(printers->files[0]);
    const Pdf_Word* w = findWord(words, QStringLiteral("ÇORBA"));
    ASSERT_NE(w, nullptr);
    // The same offsets as in the layout cases: left 20 + 1 - 0.3 = 20.7 and top 30 + 1.1 - 0.3 =
    // 30.8. The tolerance is wide because the word's box in the PDF depends on the real font.
    EXPECT_NEAR(w->xMin, 20 + 1 - 0.3, 1.0);
    EXPECT_NEAR(w->yMin, 30 + 1.1 - 0.3, 1.5);
    const QImage portrait = pdfPage(printers->files[0], 10);
    EXPECT_LT(portrait.width(), portrait.height());

    // Landscape for any text but "Dikey"; the next job on the same printer turns the page.
    e->Set_Orientation(QStringLiteral("Yatay"));
    EXPECT_EQ(e->Orientation(), 2);
    ASSERT_TRUE(e->Print_Form());
    const QImage landscape = pdfPage(printers->files[0], 10);
    EXPECT_GT(landscape.width(), landscape.height());
}

TEST(TemplatePrinting, CanvasShowsTheFormOrWhyItIsMissing)
{
    const double pxPerMm = 4;
    auto canvas = [&](TemplatePrinting& e) {
        // 100 x 40 mm at 4 pixels a millimetre, so 400 x 160 pixels.
        QImage img(int(100 * pxPerMm), int(40 * pxPerMm), QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        e.Display_Canvas(p, pxPerMm);
        p.end();
        return img;
    };
    // Rows of the image (in millimetres from the top) that hold a dark pixel.
    auto inkRows = [&](const QImage& img) {
        std::vector<int> mm;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 128) {
                    // Pixel rows 100 to 103 all give millimetre 25. As y only grows, comparing
                    // with the last entry is enough to list each millimetre once.
                    const int at = int(y / pxPerMm);
                    if (mm.empty() || mm.back() != at)
                        mm.push_back(at);
                    // One dark pixel is enough for a row, so the rest of it is skipped.
                    break;
                }
        return mm;
    };

    auto missing = engine({}, {}, nullptr, false);
    EXPECT_FALSE(missing->Load_Template(QStringLiteral("/yok/FIS.PVF")));
    const std::vector<int> message = inkRows(canvas(*missing));
    ASSERT_FALSE(message.empty());
    EXPECT_GE(message.front(), 10); // the two lines start at 10 and 16 mm
    // Leaves 6 mm for the height of the second line, which starts at 16.
    EXPECT_LE(message.back(), 16 + 6);

    Template t = orderReceipt();
    // The top of 25 mm lies below the region allowed for the message, which ends at 22. The first
    // ink at 25 or lower therefore also shows that no message is drawn over a loaded form.
    t.Fields[0] = textField(101, 25, 10, 80, 8);
    t.Fields[0].Font_Size = 12;
    auto loaded = engine({}, {}, nullptr, false);
    ASSERT_TRUE(loaded->Load_Template_Bytes(templateBytes(t)));
    loaded->Set_Data(101, 0, QStringLiteral("KEBAP"));
    const std::vector<int> form = inkRows(canvas(*loaded));
    ASSERT_FALSE(form.empty());
    EXPECT_GE(form.front(), 25);
}

TEST(TemplatePrinting, AmountInWords)
{
    // 21000 is written as one word between # signs, followed by the main unit. With no fraction in
    // the amount, the second unit "Kr" does not appear.
    EXPECT_EQ(TemplatePrinting::YaziIle(Money::fromInt(21000), QStringLiteral("TL"), QStringLiteral("Kr")),
              QStringLiteral("#YİRMİBİRBİN#TL"));
}
