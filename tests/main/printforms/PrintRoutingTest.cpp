/*
 * Checks which printer a form goes to, how many jobs it makes and what happens when a template or
 * printer fails. Print_Document matches the three slip printer names against those installed and
 * falls back to the dialog when none fits; other forms go through the dialog. Pdf_Printers stands
 * in for the real printers, records what was asked, opened and written, and can refuse the dialog.
 * UCPrintFormViewer is tested as the layer above: its button prints, it keeps its preview, and it
 * shows why a template could not be used. The last test uses the real System_Printers dialog and
 * so needs a window system that activates windows.
 */
#include "PdfPrinters.h"
#include "PrintFormLogic.h"
#include "UCPrintFormViewer.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace PrintForms;

namespace {

// Marks a free printer slot. It matches nothing because no installed list in these tests holds a
// printer of that name.
const QString kNone = QStringLiteral("Not Selected");

PrintFormLogic loaded(int type)
{
    PrintFormLogic logic;
    EXPECT_TRUE(logic.Load_Template_Bytes(PrintTemplate::Write(PrintTemplate::Default_Design(type))).ok());
    return logic;
}

} // namespace

// Names are compared whole: "Mutfak " with a blank at its end finds nothing, and Mutfak does not
// pick the installed "mutfak" as well. The result follows the order of the slots, not of the
// installed list, so Kasa comes before Mutfak in the second case. A name given twice stays in
// twice.
TEST(PrintRouting, SlipPrintersMatchNamesExactlyInOrder)
{
    const QStringList installed = {QStringLiteral("Mutfak"), QStringLiteral("Kasa"), QStringLiteral("mutfak")};
    struct Case {
        std::array<QString, 3> names;
        QStringList expected;
    };
    const Case cases[] = {
        {{QStringLiteral("Mutfak"), kNone, kNone}, {QStringLiteral("Mutfak")}},
        {{QStringLiteral("Kasa"), kNone, QStringLiteral("Mutfak")}, {QStringLiteral("Kasa"), QStringLiteral("Mutfak")}},
        {{QStringLiteral("Mutfak"), QStringLiteral("Mutfak"), kNone}, {QStringLiteral("Mutfak"), QStringLiteral("Mutfak")}},
        {{kNone, kNone, kNone}, {}},
        {{QStringLiteral("Bar"), QString(), QStringLiteral("Mutfak ")}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Slip_Printers(c.names, installed), c.expected);
}

// One job per slot that matches, so the same printer named twice prints two slips. When no slot
// matches, the dialog is asked once and its printer gets a single job.
TEST(PrintRouting, OrderSlipJobsPerMatchingPrinter)
{
    struct Case {
        std::array<QString, 3> names;
        int jobs;
        int dialogs;
    };
    const Case cases[] = {
        {{QStringLiteral("Mutfak"), kNone, kNone}, 1, 0},
        {{QStringLiteral("Mutfak"), QStringLiteral("Mutfak"), kNone}, 2, 0},
        {{QStringLiteral("Yok"), kNone, kNone}, 1, 1},
    };
    for (const Case& c : cases) {
        // Packs both expected numbers into the trace: 20 means two jobs without a dialog, 11 one
        // job after one dialog.
        SCOPED_TRACE(c.jobs * 10 + c.dialogs);
        QTemporaryDir dir;
        Pdf_Printers printers(dir.path(), {QStringLiteral("Mutfak"), QStringLiteral("Kasa")});
        PrintFormLogic logic = loaded(4);
        // Two copies must not change the number of jobs, files or callbacks counted below.
        logic.SetCopyCount(2);
        logic.SetPaper(QStringLiteral("A5"));
        int printed = 0;
        Font_Measure m;
        // The callback has to run once per finished job, which is why its count is compared with
        // the jobs and not with the copies.
        const Print_Outcome out = Print_Document(logic, printers, c.names, m, [&] { ++printed; });
        EXPECT_TRUE(out.error.isEmpty()) << out.error.toStdString();
        EXPECT_EQ(out.printed, c.jobs);
        EXPECT_EQ(printed, c.jobs);
        EXPECT_EQ(printers.asked, c.dialogs);
        ASSERT_EQ(printers.files.size(), c.jobs);
        for (const QString& f : printers.files)
            EXPECT_TRUE(QFileInfo(f).size() > 0);
    }
}

TEST(PrintRouting, CancelledDialogPrintsNothing)
{
    QTemporaryDir dir;
    Pdf_Printers printers(dir.path());
    printers.answer = false;
    // Type 4 is the order slip; with three free slots it also ends up at the dialog, so the
    // refusal stops it just like types 1 and 7.
    for (int type : {1, 4, 7}) {
        PrintFormLogic logic = loaded(type);
        Font_Measure m;
        int printed = 0;
        const Print_Outcome out = Print_Document(logic, printers, {kNone, kNone, kNone}, m, [&] { ++printed; });
        EXPECT_TRUE(out.cancelled);
        EXPECT_EQ(printed, 0);
    }
}

TEST(PrintRouting, HalfReadTemplateIsNotPrinted)
{
    QTemporaryDir dir;
    Pdf_Printers printers(dir.path(), {QStringLiteral("Mutfak")});
    PrintFormLogic logic;
    QByteArray file = PrintTemplate::Write(PrintTemplate::Default_Design(4));
    // Opening and closing tag are renamed together and keep their length, so the XML stays well
    // formed and just the first IMAGE element is missing. A single renamed tag would test broken
    // XML instead.
    file.replace(file.indexOf("<IMAGE>"), 7, "<IMAGX>");
    file.replace(file.indexOf("</IMAGE>"), 8, "</IMAGX>");
    ASSERT_FALSE(logic.Load_Template_Bytes(file).ok());
    Font_Measure m;
    // The printer name matches, so the refusal can come from the template alone and not from the
    // routing.
    const Print_Outcome out = Print_Document(logic, printers, {QStringLiteral("Mutfak"), kNone, kNone}, m);
    EXPECT_EQ(out.printed, 0);
    EXPECT_FALSE(out.error.isEmpty());
    EXPECT_TRUE(printers.files.isEmpty());
}

TEST(PrintRouting, PrinterErrorIsReportedAndStops)
{
    QTemporaryDir dir;
    // A PDF in a folder that does not exist cannot be written.
    Pdf_Printers printers(dir.filePath(QStringLiteral("yok/yok")), {QStringLiteral("Mutfak")});
    PrintFormLogic logic = loaded(4);
    Font_Measure m;
    // Two slots match, but the first job fails. opened has to stay at 1, which shows that the
    // second job was not started.
    const Print_Outcome out =
        Print_Document(logic, printers, {QStringLiteral("Mutfak"), QStringLiteral("Mutfak"), kNone}, m);
    EXPECT_EQ(out.printed, 0);
    EXPECT_FALSE(out.error.isEmpty());
    EXPECT_EQ(printers.opened.size(), 1);
}

TEST(PrintRouting, LabelsPrintOneUnderTheOtherOnPages)
{
    QTemporaryDir dir;
    Pdf_Printers printers(dir.path());
    PrintFormLogic logic = loaded(7);
    Font_Measure m;
    for (int i = 1; i <= 13; ++i) { // 11 labels of 25 mm fit on a 297 mm page
        // The values are emptied, set and then added as a label by Display_Form_2, in this order
        // for each label. Printing follows after the loop, once the 13 labels are collected.
        logic.Initialize_Values_List();
        logic.Set_Data(710, 0, QStringLiteral("Etiket%1").arg(i));
        logic.Display_Form_2(m);
    }
    const Print_Outcome out = Print_Document(logic, printers, {kNone, kNone, kNone}, m);
    ASSERT_EQ(out.printed, 1) << out.error.toStdString();
    const auto words = pdfWords(printers.files[0]);
    std::vector<const Pdf_Word*> found;
    for (int i = 1; i <= 13; ++i) {
        found.push_back(findWord(words, QStringLiteral("Etiket%1").arg(i)));
        ASSERT_TRUE(found.back()) << i;
    }
    EXPECT_NEAR(found[1]->yMin - found[0]->yMin, 25, 0.1);
    // Labels 1 and 11 are ten steps apart: 10 x 25 = 250 mm. A twelfth would end at 300 mm, past
    // the 297 mm page, so it starts over at the top of the next one.
    EXPECT_NEAR(found[10]->yMin - found[0]->yMin, 250, 0.1);
    EXPECT_NEAR(found[11]->yMin, found[0]->yMin, 0.1); // the 12th starts the second page
    EXPECT_NEAR(found[12]->yMin - found[11]->yMin, 25, 0.1);
}

TEST(PrintRouting, ViewerRaisesPrintedPerJobAndKeepsItsPreview)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("SIPARIS_FISI.PVF")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(PrintTemplate::Write(PrintTemplate::Default_Design(4)));
    file.close();
    auto printers = std::make_unique<Pdf_Printers>(dir.path(), QStringList{QStringLiteral("Mutfak")});
    // The viewer takes over the printers, so this pointer may be used just as long as the viewer
    // keeps them.
    Pdf_Printers* seen = printers.get();
    UCPrintFormViewer viewer(nullptr, std::move(printers));
    viewer.setSlipPrinters({QStringLiteral("Mutfak"), QStringLiteral("Mutfak"), kNone});
    viewer.setCaption(QStringLiteral("Sipariş Fişi"));
    // The viewer is used in this order: clear, load the template, empty the values, set them, then
    // display. The picture taken afterwards is the one that printing must leave unchanged.
    viewer.ClearCanvas();
    ASSERT_TRUE(viewer.Load_Template(file.fileName()).ok());
    viewer.Initialize_Values_List();
    viewer.Set_Data(407, 1, QStringLiteral("Lahmacun"));
    viewer.Display_Form();
    const QImage before = viewer.canvasImage();
    QSignalSpy spy(&viewer, &UCPrintFormViewer::Printed);
    EXPECT_EQ(viewer.printButton()->text(), QStringLiteral("Yazdır"));
    QTest::mouseClick(viewer.printButton(), Qt::LeftButton);
    // Both slots name Mutfak, so one click makes two jobs, two signals and two files.
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(seen->files.size(), 2);
    EXPECT_EQ(viewer.canvasImage(), before);
    EXPECT_EQ(viewer.TemplateType(), 4);
    viewer.setCurrencySymbols(QStringLiteral("TL"), QStringLiteral("Kr"));
    EXPECT_EQ(viewer.YaziIle(Money::fromInt(10)), QStringLiteral("#ON#TL"));
}

TEST(PrintRouting, ViewerKeepsItsPreviewWhenATemplateIsReadInPart)
{
    QTemporaryDir dir;
    // The file is closed when the QFile goes out of scope, so the bytes are on disk before the
    // viewer loads the returned path.
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    QByteArray cut = PrintTemplate::Write(PrintTemplate::Default_Design(5));
    cut.replace(cut.indexOf("<HEIGHT>"), 8, "<HEIGHX>");
    cut.replace(cut.indexOf("</HEIGHT>"), 9, "</HEIGHX>");
    const QString good = write(QStringLiteral("a.PVF"), PrintTemplate::Write(PrintTemplate::Default_Design(4)));
    const QString half = write(QStringLiteral("b.PVF"), cut);

    UCPrintFormViewer viewer(nullptr, std::make_unique<Pdf_Printers>(dir.path()));
    ASSERT_TRUE(viewer.Load_Template(good).ok());
    const QImage shown = viewer.canvasImage();
    const PrintTemplate::Read_Status st = viewer.Load_Template(half);
    EXPECT_EQ(st.code, PrintTemplate::Read_Code::Missing_Element);
    EXPECT_EQ(st.element, QStringLiteral("HEIGHT"));
    EXPECT_EQ(viewer.canvasImage(), shown);
    // The old picture stays on the canvas although the form behind it can no longer be printed:
    // the half-read template has already replaced the fields.
    EXPECT_FALSE(viewer.logic().Printable());
    // A file that is not there leaves the fields and draws them again.
    viewer.ClearCanvas();
    EXPECT_FALSE(viewer.Load_Template(dir.filePath(QStringLiteral("yok.PVF"))).touched());
    // Type 5 comes from the half-read template, since the missing file changed nothing; a reset or
    // a return to the first template would give another number.
    EXPECT_EQ(viewer.TemplateType(), 5);
}

namespace {

QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile file(dir.filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

} // namespace

TEST(PrintRouting, AMissingOrUnreadableTemplateIsNamedWithItsFolder)
{
    QTemporaryDir dir;
    QByteArray cut = PrintTemplate::Write(PrintTemplate::Default_Design(2));
    cut.replace(cut.indexOf("<HEIGHT>"), 8, "<HEIGHX>");
    cut.replace(cut.indexOf("</HEIGHT>"), 9, "</HEIGHX>");
    // The messages show the folder in the platform's own notation, so the expected text has to be
    // converted too.
    const QString folder = QDir::toNativeSeparators(dir.path());
    // Each part in says has to occur somewhere in the message. Parts rather than whole texts are
    // given, because the message goes on after them.
    const struct {
        const char* what;
        QString path;
        QStringList says; // empty: no problem
    } cases[] = {
        {"no template chosen", QString(), {QStringLiteral("Bu belge için bir basım şablonu seçilmemiş.")}},
        {"blanks only", QStringLiteral("  "), {QStringLiteral("Bu belge için bir basım şablonu seçilmemiş.")}},
        {"not there", dir.filePath(QStringLiteral("IRSALIYE.PVF")),
         {QStringLiteral("Basım şablonu bulunamadı: IRSALIYE.PVF\nKlasör: ") + folder}},
        {"no XML", writeFile(dir, QStringLiteral("BOZUK.PVF"), "bu bir şablon değil"),
         {QStringLiteral("Basım şablonu kullanılamıyor: BOZUK.PVF\nKlasör: ") + folder,
          QStringLiteral("Şablon dosyası okunamadı.")}},
        {"read in part", writeFile(dir, QStringLiteral("YARIM.PVF"), cut),
         {QStringLiteral("Basım şablonu kullanılamıyor: YARIM.PVF\nKlasör: ") + folder,
          QStringLiteral("Şablon dosyası yarım okundu (alan 0, HEIGHT")}},
        {"a folder", dir.path(), {QStringLiteral("Basım şablonu kullanılamıyor: ")}},
        {"whole", writeFile(dir, QStringLiteral("IYI.PVF"), PrintTemplate::Write(PrintTemplate::Default_Design(2))), {}},
    };
    for (const auto& c : cases) {
        PrintFormLogic logic;
        // The returned status is not needed here: the logic remembers the outcome, and
        // Load_Problem and Printable answer from it.
        logic.Load_Template(c.path);
        const QString problem = logic.Load_Problem();
        if (c.says.isEmpty()) {
            EXPECT_TRUE(problem.isEmpty()) << c.what << ": " << problem.toStdString();
            EXPECT_TRUE(logic.Printable()) << c.what;
            continue;
        }
        EXPECT_FALSE(logic.Printable()) << c.what;
        for (const QString& part : c.says)
            EXPECT_TRUE(problem.contains(part)) << c.what << ": " << problem.toStdString();
        EXPECT_TRUE(problem.contains(QStringLiteral("\"Basılı Malzeme Tasarımı\""))) << c.what;
        // The print button says the same.
        Pdf_Printers printers(dir.path());
        Font_Measure m;
        // Print_Document has to return the same text as its error, so the preview and the print
        // button cannot give different reasons.
        EXPECT_EQ(Print_Document(logic, printers, {kNone, kNone, kNone}, m).error, problem) << c.what;
    }
}

TEST(PrintRouting, TheViewerShowsWhyItsPageIsEmpty)
{
    QTemporaryDir dir;
    UCPrintFormViewer viewer(nullptr, std::make_unique<Pdf_Printers>(dir.path()));
    // The file does not exist yet. It is written under the same name further down, so the second
    // load differs just in finding it.
    viewer.Load_Template(dir.filePath(QStringLiteral("HESAP_PUSULASI.PVF")));
    EXPECT_TRUE(viewer.problemText().startsWith(QStringLiteral("Basım şablonu bulunamadı: HESAP_PUSULASI.PVF\n")))
        << viewer.problemText().toStdString();
    // A template read whole takes the text away.
    const QString good =
        writeFile(dir, QStringLiteral("HESAP_PUSULASI.PVF"), PrintTemplate::Write(PrintTemplate::Default_Design(5)));
    ASSERT_TRUE(viewer.Load_Template(good).ok());
    EXPECT_TRUE(viewer.problemText().isEmpty());
}

TEST(PrintRouting, TheBuildPutsTheDefaultTemplatesBesideThePrograms)
{
    // The folder of the programs is the folder of this test.
    const QDir programs(QCoreApplication::applicationDirPath());
    for (int type = 1; type <= 7; ++type) {
        QFile file(programs.filePath(PrintTemplate::Default_File_Name(type)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        // Compared byte for byte. A change to Default_Design or Write therefore needs the template
        // files beside the programs to be made anew.
        EXPECT_EQ(file.readAll(), PrintTemplate::Write(PrintTemplate::Default_Design(type))) << type;
    }
}

TEST(PrintRouting, ThePrintDialogBelongsToTheWindowThatAsks)
{
    // A top-most preview would otherwise cover a dialog of its own.
    QWidget preview(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
    preview.show();
    preview.activateWindow();
    QCoreApplication::processEvents();
    // The dialog's owner is expected to be the active window, so the test means nothing unless the
    // preview is active; the events processed above let that happen.
    ASSERT_EQ(QApplication::activeWindow(), &preview);
    QWidget* owner = nullptr;
    bool shown = false;
    // Ask blocks until the dialog closes, so the check is queued first and runs inside the
    // dialog's own event loop. Rejecting the dialog there lets Ask return false.
    QTimer::singleShot(0, [&] {
        if (auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
            shown = true;
            owner = dialog->parentWidget();
            dialog->reject();
        }
    });
    QPrinter printer;
    System_Printers printers;
    EXPECT_FALSE(printers.Ask(printer));
    EXPECT_TRUE(shown);
    EXPECT_EQ(owner, &preview);
}
