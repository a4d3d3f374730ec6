/*
 * Drives the report viewer's window, dialogs and program and compares what they show, print and
 * export with values worked out separately. The fixture reads a report into a ReportModel and
 * opens a FrmRaporix on it whose prompts are replaced by recorders, so an action runs through
 * without a user. A test sets nextSavePath and answer before an action and reads dialogs,
 * questions, errors, warnings and infos after it. Prints go to a PDF that is read back as text.
 * Further tests build the dialogs directly, and the last one starts the real program.
 */
#include "FrmChgHeaders.h"
#include "FrmPageSetup.h"
#include "FrmPrint.h"
#include "FrmRaporix.h"
#include "PageRenderer.h"
#include "ReportModel.h"
#include "ReportExport.h"
#include "RulerLogic.h"
#include "SettingsStore.h"
#include "Spreadsheet.h"
#include "ViewerTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include <sys/stat.h>
#include <vector>

using namespace ViewerTest;

namespace {

class ViewerWindowTest : public ::testing::Test
{
protected:
    // Loads a report and opens the window on it, with prompts that record what they were asked.
    FrmRaporix& open(const ReportFile::Report& report, const ModuleViewer::ViewerSettings& settings = Test_Settings())
    {
        // The same path for each call, so a later open() overwrites the report of the one before.
        // The test of the fitted widths reads this file a second time under this name.
        const QString path = dir.filePath(QStringLiteral("RAPTEMP.TXT"));
        EXPECT_TRUE(ReportFile::Write_Report_File(path, report));
        return openFile(path, settings);
    }
    // `headBytes`: the window opens on a report still being read, as the program opens it.
    FrmRaporix& openFile(const QString& path, const ModuleViewer::ViewerSettings& settings = Test_Settings(),
                         qint64 headBytes = -1)
    {
        // The old window goes first, because it was built on the model that the next line
        // destroys. A reference returned by an earlier call is dead from here on.
        window.reset();
        model = std::make_unique<ReportModel>();
        // A negative headBytes reads the whole report at once. Otherwise the window opens after
        // about that many bytes, and the rest is read by Load_Step or by an action that needs it.
        if (headBytes < 0)
            EXPECT_TRUE(model->Load_Report_File(path).ok());
        else
            EXPECT_TRUE(model->Open_Report_File(path, headBytes).ok());
        // The locale the program passes: the default of its start (the test main makes the same).
        window = std::make_unique<FrmRaporix>(*model, settings, &store, QLocale());
        // The recorders are put in after the window is built, so they catch what is asked or told
        // from then on. printDialog and titleEditor are not set here: a test that prints by
        // command or edits the titles sets its own.
        auto& p = window->prompts();
        p.saveFileName = [this](const ExportLogic::SaveDialog& d) {
            dialogs << d;
            return nextSavePath;
        };
        p.question = [this](const QString& text) {
            questions << text;
            return answer;
        };
        p.error = [this](const QString& text) { errors << text; };
        p.warning = [this](const QString& text) { warnings << text; };
        p.information = [this](const QString& text) { infos << text; };
        p.openFile = [this](const QString& path) { opened << path; };
        return *window;
    }
    // The fixture keeps the printer. Tests call printer.reset() after Print_Pages and before they
    // read the PDF, so that the printer is done with the file by then. A second call replaces the
    // printer of the first.
    QPrinter* pdfPrinter(const QString& path)
    {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(path);
        printer->setPageSize(QPageSize(QPageSize::A4));
        return printer.get();
    }

    // The order of these members matters on destruction, which runs backwards: the window goes
    // before the model and the store it was given, and the folder with its files goes last.
    QTemporaryDir dir;
    SettingsStore store{dir.filePath(QStringLiteral("config/Ordolin.ini"))};
    std::unique_ptr<ReportModel> model;
    std::unique_ptr<FrmRaporix> window;
    std::unique_ptr<QPrinter> printer;
    QString nextSavePath;
    bool answer = true;
    QStringList questions;
    QStringList errors;
    QStringList warnings;
    QStringList infos;
    QList<ExportLogic::SaveDialog> dialogs;
    QStringList opened;
};

// Expected text of a whole amount: money(7260) gives "7.260,00", and a negative amount would stand
// in brackets. It uses Turkish() and not the default locale, so the expected text doesn't move
// with the environment of the run.
QString money(qint64 whole)
{
    return ModuleViewer::Format_Amount(Money::fromInt(whole), QStringLiteral("#,##0.00;(#,##0.00)"), Turkish());
}

} // namespace

TEST_F(ViewerWindowTest, LaysOutPagesAsMeasured)
{
    FrmRaporix& w = open(Numbered_Report(120));
    const auto font = PageRenderer::Measure_Font(QStringLiteral("DejaVu Sans"), 10);
    // The expected metrics come from the same font measured on this machine, not from fixed
    // figures, because line height and character width depend on the fonts and their rendering.
    const PageMetrics expected = PageLayout::Measure_Page(Test_Settings(), font.lineHeight, font.charWidth, 1);
    EXPECT_EQ(w.Metrics().Rows_Per_Page, expected.Rows_Per_Page);
    EXPECT_EQ(w.Metrics().Chars_Per_Line, expected.Chars_Per_Line);
    EXPECT_GT(expected.Rows_Per_Page, 20);
    // Division rounded up, so that a partly filled last page counts: with 50 rows per page, (120 +
    // 49) / 50 gives 3.
    EXPECT_EQ(w.Page_Count(), (120 + expected.Rows_Per_Page - 1) / expected.Rows_Per_Page);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("DENEME RAPORU-Rapor Görüntüleyici"));
    // The grand total "7.260,00" in bold, inside its frame, sets the width of "Tutar".
    const QFontMetricsF bold(PageRenderer::Report_Font(QStringLiteral("DejaVu Sans"), 10, true));
    // Column_Widths counts characters, so the width of the cell is that count times the measured
    // charWidth. Text_Room then tells how much of it is left for a text inside a frame.
    EXPECT_LE(bold.horizontalAdvance(money(7260)),
              PageRenderer::Text_Room(PageRenderer::CellText::Framed, model->Column_Widths[2] * font.charWidth, 1.0));
    EXPECT_EQ(w.Current_Page(), 1);
    EXPECT_EQ(w.Zoom_Factor(), 1.0);
    // On a screen of 96 dpi this is 25000 * 96 / 1440 = 1666.7, so 1667 pixels. At half zoom the
    // next test expects the same formula with 12500.
    EXPECT_EQ(w.Canvas_Image().width(), qRound(25000 * w.logicalDpiX() / 1440.0));
}

TEST_F(ViewerWindowTest, PagingZoomAndKeys)
{
    FrmRaporix& w = open(Numbered_Report(200));
    w.show();
    // The keys below are meant for a window that has the focus, and activation comes from the
    // window system at its own time, so the test waits for it before it sends the first key.
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 60000)) << "the window system activating the viewer";
    const qint64 last = w.Page_Count();
    // The test steps from page 2 to page 3 further down, which a shorter report could not show.
    ASSERT_GE(last, 3);
    // The status bar follows every change of page.
    const auto* status = w.statusBar()->findChild<QLabel*>(QStringLiteral("Sayfa"));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->text(), QStringLiteral("Sayfa 1/%1").arg(last));

    // Paging back on the first page stays there, as PageDown on the last page does below.
    w.Previous_Page();
    EXPECT_EQ(w.Current_Page(), 1);
    QTest::keyClick(w.zemin(), Qt::Key_PageDown);
    EXPECT_EQ(w.Current_Page(), 2);
    EXPECT_EQ(status->text(), QStringLiteral("Sayfa 2/%1").arg(last));
    QTest::keyClick(w.zemin(), Qt::Key_End);
    EXPECT_EQ(w.Current_Page(), last);
    EXPECT_EQ(status->text(), QStringLiteral("Sayfa %1/%1").arg(last));
    QTest::keyClick(w.zemin(), Qt::Key_PageDown);
    EXPECT_EQ(w.Current_Page(), last);
    QTest::keyClick(w.zemin(), Qt::Key_Home);
    EXPECT_EQ(w.Current_Page(), 1);

    // Keys keep the scroll position; the menu returns to the top left.
    w.zemin()->verticalScrollBar()->setValue(40);
    // The scroll bar was moved to 40 so that the two ways of paging can be told apart: the key
    // must leave 40, the menu action must set 0.
    QTest::keyClick(w.zemin(), Qt::Key_PageDown);
    EXPECT_EQ(w.zemin()->verticalScrollBar()->value(), 40);
    w.action(QStringLiteral("GOR_03"))->trigger();
    EXPECT_EQ(w.Current_Page(), 3);
    EXPECT_EQ(status->text(), QStringLiteral("Sayfa 3/%1").arg(last));
    EXPECT_EQ(w.zemin()->verticalScrollBar()->value(), 0);
    // From page 3 straight to page 1: this action goes to the first page, not one page back.
    w.action(QStringLiteral("GOR_04"))->trigger();
    EXPECT_EQ(w.Current_Page(), 1);

    w.action(QStringLiteral("GOR_01_03"))->trigger();
    EXPECT_EQ(w.Zoom_Factor(), 0.5);
    EXPECT_TRUE(w.action(QStringLiteral("GOR_01_03"))->isChecked());
    EXPECT_EQ(w.Canvas_Image().width(), qRound(12500 * w.logicalDpiX() / 1440.0));
    // After a dialog the view is back at 100 %.
    w.prompts().titleEditor = [](std::array<QString, 10>& titles) { titles[0] = QStringLiteral("YENİ"); };
    // Leaves page 1 first; otherwise the return to page 1 after the dialog could not be seen. The
    // zoom is still 0.5 from above, for the same reason.
    w.Next_Page();
    w.Title_Editor();
    EXPECT_EQ(w.Zoom_Factor(), 1.0);
    EXPECT_TRUE(w.action(QStringLiteral("GOR_01_01"))->isChecked());
    EXPECT_EQ(w.Current_Page(), 1);
    EXPECT_EQ(model->Report_Titles[0], QStringLiteral("YENİ"));
}

TEST_F(ViewerWindowTest, PrintsToAPdfWithThePagesAndTextsOfTheLayout)
{
    FrmRaporix& w = open(Numbered_Report(120));
    const qint64 perPage = w.Metrics().Rows_Per_Page;
    const qint64 pages = w.Page_Count();
    // Printing starts while page 2 is shown, so the check after it can tell a restored page from
    // one left at the first or last printed page.
    w.Next_Page();
    const QString pdf = dir.filePath(QStringLiteral("all.pdf"));
    ASSERT_TRUE(w.Print_Pages(*pdfPrinter(pdf), 1, pages));
    printer.reset();
    EXPECT_EQ(w.Current_Page(), 2); // the page shown before printing
    ASSERT_EQ(Pdf_Pages(pdf), pages);

    const QString first = Pdf_Text(pdf, 1);
    // The blank at the end of "Ürün 1 " keeps it from matching "Ürün 10". The sum of the first
    // page is 1 + … + perPage: with 40 rows it is 40 * 41 / 2 = 820, shown as "820,00".
    for (const QString& text : {QStringLiteral("DENEME RAPORU"), QStringLiteral("Sıra No"), QStringLiteral("Tutar"),
                                QStringLiteral("Ürün 1 "), QStringLiteral("Ürün %1").arg(perPage),
                                QStringLiteral("Sayfa:1/%1").arg(pages), QStringLiteral("Tarih/Saat:"),
                                money(perPage * (perPage + 1) / 2), QString::fromUtf8(PageRenderer::kFooter)})
        EXPECT_TRUE(first.contains(text)) << text.toStdString() << "\n" << first.toStdString();
    // The first row of page 2 must not appear on page 1: with 40 rows per page that is "Ürün 41".
    EXPECT_FALSE(first.contains(QStringLiteral("Ürün %1").arg(perPage + 1)));
    // The totals lines' labels stand on their lines, left of the sums: the carried total of a
    // page before the last is carried to the next.
    const QRegularExpression pageLine(QStringLiteral("Sayfa Toplamı +%1").arg(money(perPage * (perPage + 1) / 2)));
    // " +" in the pattern takes up the run of blanks that pdftotext's layout mode leaves between
    // label and sum. The amount is put in unescaped, so a dot in it matches whatever character
    // stands there.
    EXPECT_TRUE(first.contains(pageLine)) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("Nakli Yekün")));
    EXPECT_FALSE(first.contains(QStringLiteral("Genel Toplam")));

    const QString lastPage = Pdf_Text(pdf, int(pages));
    EXPECT_TRUE(lastPage.contains(QStringLiteral("Ürün 120")));
    EXPECT_TRUE(lastPage.contains(QStringLiteral("Sayfa:%1/%1").arg(pages)));
    // The grand total, 1 + … + 120, on the last page's carried line.
    EXPECT_TRUE(lastPage.contains(QRegularExpression(QStringLiteral("Genel Toplam +%1").arg(money(7260)))))
        << lastPage.toStdString();
    // The last page has nothing to carry on, so its line shows the grand total label in place of
    // the carried one.
    EXPECT_FALSE(lastPage.contains(QStringLiteral("Nakli Yekün")));
}

// Turkish amounts in a report written by hand and in one written by the writer the main
// program uses: the cells show as written, the totals count every amount, the workbook holds
// the same numbers, and a summed field that is no number is shown and logged, not counted.
// CTest runs this program again under LANG=C.UTF-8 and under LC_ALL=C: nothing may change.
TEST_F(ViewerWindowTest, TurkishAmountsShowTotalAndExportAsWritten)
{
    ReportFile::Report report;
    report.titles << QStringLiteral("GÜNLÜK SATIŞ");
    report.headers << QStringLiteral("Ürün") << QStringLiteral("Tutar") << QStringLiteral("Adet");
    report.widths << "15" << "15" << "15";
    report.totals << "??" << "++" << "++";
    report.kinds << "T" << "C" << "N";
    const QStringList rows[] = {{"Pide", "1.365,00", "1.200"},
                                {"Ayran", "240,00", "3"},
                                {"Kola", "455,00", "2"},
                                {QStringLiteral("İade"), "(5,00)", "-1"},
                                {QStringLiteral("Hatalı"), "bilinmiyor", "1"}};
    for (const QStringList& row : rows)
        report.rows << row;
    const QString written = dir.filePath(QStringLiteral("PROGRAM.TXT"));
    ASSERT_TRUE(ReportFile::Write_Report_File(written, report));
    // The writer must produce the same bytes as the file written by hand. The loop below still
    // runs on both paths, so a difference would show in its effects as well.
    EXPECT_EQ(Read_File(written), Read_File(Fixture(QStringLiteral("TURKISH.TXT"))));

    // Static, because the message handler is a plain function pointer: its lambda can capture
    // nothing, but it can use a static variable. The name hides the fixture's warnings, which
    // records prompts and not log messages.
    static QStringList warnings;
    for (const QString& path : {Fixture(QStringLiteral("TURKISH.TXT")), written}) {
        SCOPED_TRACE(path.toStdString());
        warnings.clear();
        // The handler is in place before the report is opened and goes back only after the totals
        // are asked for, so it sees a warning from either step. It is restored before the first
        // check, since a failing ASSERT leaves the test at once and would leave the handler
        // behind.
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
                if (type == QtWarningMsg)
                    warnings << text;
            });
        FrmRaporix& w = openFile(path);
        // Pages count from 1 and columns from 0, so this is the amount column on page 1. With a
        // single page its carried total is the total of the report.
        const Money amount = w.Layout().Carried_Total(1, 1);
        const Money count = w.Layout().Carried_Total(1, 2);
        qInstallMessageHandler(previous);
        EXPECT_EQ(amount, Money::fromInt(2055)); // 1365 + 240 + 455 − 5
        // 1200 + 3 + 2 − 1 + 1 = 1205. The row with the unreadable amount still counts here,
        // because just the one field is left out and not its row.
        EXPECT_EQ(count, Money::fromInt(1205));
        EXPECT_EQ(w.Layout().Unreadable_Count(), 1);
        // One warning for the one bad field, although totals of two columns are asked for. Its
        // text counts rows and columns from 1: row 5, column 2.
        ASSERT_EQ(warnings.size(), 1);
        EXPECT_TRUE(warnings[0].contains(QStringLiteral("5. satır, 2. sütun: \"bilinmiyor\""))) << warnings[0].toStdString();

        const QString pdf = dir.filePath(QStringLiteral("turkish.pdf"));
        ASSERT_TRUE(w.Print_Pages(*pdfPrinter(pdf), 1, 1));
        printer.reset();
        const QString page = Pdf_Text(pdf, 1);
        // The first seven texts are cells and keep the form they were written in, such as the
        // brackets of "(5,00)". The last two are the sums.
        for (const char* text : {"1.365,00", "240,00", "455,00", "(5,00)", "bilinmiyor", "1.200", "2.055,00", "1.205"})
            EXPECT_TRUE(page.contains(QString::fromUtf8(text))) << text << "\n" << page.toStdString();

        const QString xlsx = dir.filePath(QStringLiteral("turkish.xlsx"));
        QString error;
        // The workbook gets numbers and not their texts: "1.200" becomes 1200.0 and "(5,00)"
        // becomes -5.0. "bilinmiyor" can't be read as a number and stays a text in its cell.
        ASSERT_TRUE(ReportExport::Export_Workbook(*model, xlsx, QLocale(), &error)) << error.toStdString();
        const auto book = Spreadsheet::read(xlsx, &error);
        ASSERT_TRUE(book) << error.toStdString();
        EXPECT_EQ(book->at(0).rows,
                  (QList<QList<QVariant>>{{"Ürün", "Tutar", "Adet"},
                                          {"Pide", 1365.0, 1200.0},
                                          {"Ayran", 240.0, 3.0},
                                          {"Kola", 455.0, 2.0},
                                          {"İade", -5.0, -1.0},
                                          {"Hatalı", "bilinmiyor", 1.0}}));
    }
}

TEST_F(ViewerWindowTest, PrintsOddPagesWithoutAnEmptySheet)
{
    // A report of one row is opened just to learn how many rows fit on a page. The second open()
    // replaces that window. perPage * 4 + 1 rows then fill four pages and put one row on the
    // fifth.
    const qint64 perPage = open(Numbered_Report(1)).Metrics().Rows_Per_Page;
    FrmRaporix& w = open(Numbered_Report(int(perPage * 4 + 1)));
    ASSERT_EQ(w.Page_Count(), 5);
    const QString odd = dir.filePath(QStringLiteral("odd.pdf"));
    // The pair -1, -1 asks for the odd pages and -2, -2 for the even ones. Of five pages that
    // makes sheets 1, 3, 5 and then 2, 4, so sheet 2 of the odd file carries "Sayfa:3/5".
    ASSERT_TRUE(w.Print_Pages(*pdfPrinter(odd), -1, -1));
    printer.reset();
    ASSERT_EQ(Pdf_Pages(odd), 3);
    EXPECT_TRUE(Pdf_Text(odd, 2).contains(QStringLiteral("Sayfa:3/5")));
    EXPECT_TRUE(Pdf_Text(odd, 3).contains(QStringLiteral("Sayfa:5/5")));
    const QString even = dir.filePath(QStringLiteral("even.pdf"));
    ASSERT_TRUE(w.Print_Pages(*pdfPrinter(even), -2, -2));
    printer.reset();
    ASSERT_EQ(Pdf_Pages(even), 2);
    EXPECT_TRUE(Pdf_Text(even, 2).contains(QStringLiteral("Sayfa:4/5")));
}

TEST_F(ViewerWindowTest, ThePrintCommandAsksAndPrintsToAFile)
{
    FrmRaporix& w = open(Numbered_Report(120));
    QString offered;
    // Stands in for the print dialog: it checks that the PDF entry is the last one offered, then
    // asks for pages 2 to 2 on that entry. It stays in place for the later Print_Command calls
    // until the cancelling one replaces it.
    w.prompts().printDialog = [&](const QStringList& printers, const QString& current, qint64) {
        offered = current;
        EXPECT_EQ(printers.last(), QString::fromUtf8(FrmPrint::kPdfEntry));
        return std::optional<FrmRaporix::PrintRequest>({{2, 2}, QString::fromUtf8(FrmPrint::kPdfEntry)});
    };
    // Given without an extension; the command adds ".pdf", so the file to look for is range.pdf.
    nextSavePath = dir.filePath(QStringLiteral("range"));
    // Set away from 1.0 so that the return to full size after the dialog can be seen.
    w.Zoom(0.5);
    w.Print_Command();
    EXPECT_EQ(w.Zoom_Factor(), 1.0);
    EXPECT_TRUE(questions.isEmpty()); // every column starts on the paper
    const QString pdf = nextSavePath + QStringLiteral(".pdf");
    ASSERT_EQ(Pdf_Pages(pdf), 1);
    EXPECT_TRUE(Pdf_Text(pdf, 1).contains(QStringLiteral("Sayfa:2/")));
    EXPECT_EQ(w.Report_Printer(), QString::fromUtf8(FrmPrint::kPdfEntry));
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_EQ(infos, QStringList{QStringLiteral("PDF dosyası kaydedildi:\n") + pdf});
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].filter, QStringLiteral("PDF Dosyaları (*.pdf)"));
    // A new file's permissions, not those of the passing name; only the PDF is left in the folder.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(pdf).constData(), &st), 0);
    // umask() tells the old mask just by setting a new one, so the lines above set 0 and put the
    // old value back at once. With a mask of 022 the expected mode is 0666 & ~022 = 0644.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
    // Hidden files are listed too, so a leftover whose name starts with a dot and ends in .pdf
    // would be found.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("range.pdf")});

    // Printed again over it; then into a folder that does not exist, which says why and
    // leaves the first file as it was.
    w.Print_Command();
    EXPECT_EQ(infos.size(), 2);
    // The bytes are kept so that the failed print below can be shown to have left this file alone.
    const QByteArray printed = Read_File(pdf);
    nextSavePath = dir.filePath(QStringLiteral("missing/range.pdf"));
    w.Print_Command();
    ASSERT_EQ(errors.size(), 1);
    // The message holds the path, a line break and then a reason. The wording of the reason is
    // left open here.
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("PDF dosyası kaydedilemedi:\n") + nextSavePath + u'\n'))
        << errors[0].toStdString();
    EXPECT_EQ(Read_File(pdf), printed);

    // Cancelled: nothing is printed.
    w.prompts().printDialog = [](const QStringList&, const QString&, qint64) {
        // An empty optional is what a cancelled dialog returns. A save path is set all the same,
        // so a print that went on regardless would leave a file to find.
        return std::optional<FrmRaporix::PrintRequest>();
    };
    nextSavePath = dir.filePath(QStringLiteral("cancelled.pdf"));
    w.Print_Command();
    EXPECT_FALSE(QFile::exists(nextSavePath));
}

TEST_F(ViewerWindowTest, ColumnsBeyondThePaperAreAskedAbout)
{
    ReportFile::Report r;
    r.titles << QStringLiteral("GENİŞ");
    // Five columns with 45 characters in each need far more than the width of a page, so at least
    // one column finds no place on the paper.
    for (int c = 0; c < 5; ++c)
        r.headers << QStringLiteral("Sütun %1").arg(c);
    r.rows << QStringList(5, QString(45, QLatin1Char('x')));
    FrmRaporix& w = open(r);
    EXPECT_TRUE(w.Column_Visible().contains(false));
    w.prompts().printDialog = [](const QStringList&, const QString&, qint64 count) {
        return std::optional<FrmRaporix::PrintRequest>({{1, count}, QString::fromUtf8(FrmPrint::kPdfEntry)});
    };
    nextSavePath = dir.filePath(QStringLiteral("wide.pdf"));
    // The first print is declined at the question and must write nothing. The second one is
    // confirmed with the same path.
    answer = false;
    w.Print_Command();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], QString::fromUtf8(FrmRaporix::kOverflowQuestion));
    EXPECT_FALSE(QFile::exists(nextSavePath));
    answer = true;
    w.Print_Command();
    EXPECT_EQ(questions.size(), 2);
    // The columns that find no place on the paper don't get a sheet of their own: the print has
    // one page.
    EXPECT_EQ(Pdf_Pages(nextSavePath), 1);
}

TEST_F(ViewerWindowTest, ALongRowIsPrintedWhole)
{
    // 530 characters in the row; the field after the long one lies beyond the old 510 cut.
    ReportFile::Report r;
    r.titles << QStringLiteral("UZUN SATIR");
    r.headers << QStringLiteral("No") << QStringLiteral("Açıklama") << QStringLiteral("Son");
    r.kinds << QStringLiteral("N") << QStringLiteral("T") << QStringLiteral("T");
    r.rows << QStringList{QStringLiteral("1"), QString(500, QLatin1Char('a')), QStringLiteral("SONALAN")};
    FrmRaporix& w = open(r);
    // Rows count from 1 and fields from 0, so this is the third field, behind the 500 letters. It
    // is checked in the model first and then in the print, which tells a loss in reading from one
    // in drawing.
    EXPECT_EQ(model->Row(1).value(2), QStringLiteral("SONALAN"));
    const QString pdf = dir.filePath(QStringLiteral("long.pdf"));
    ASSERT_TRUE(w.Print_Pages(*pdfPrinter(pdf), 1, 1));
    printer.reset();
    EXPECT_TRUE(Pdf_Text(pdf, 1).contains(QStringLiteral("SONALAN")));
}

// A title line written as every field, ending with its TAB, gives a caption without it.
TEST_F(ViewerWindowTest, TheCaptionLeavesTheTitlesTabOut)
{
    const QString path = dir.filePath(QStringLiteral("TABBED.TXT"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Written by hand, so that the title line surely ends in a TAB. The first character of a line
    // tells its kind: 1 stands before the title, 2 before the headers and 9 before a row.
    file.write(QStringLiteral("1SATIŞ RAPORU\t\r\n2Kod\tTutar\t\r\n3\t10\t10\t\r\n5T\tN\t\r\n9A1\t5\t\r\n").toUtf8());
    file.close();
    FrmRaporix& w = openFile(path);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("SATIŞ RAPORU-Rapor Görüntüleyici"));
}

TEST_F(ViewerWindowTest, ExportsFromTheMenu)
{
    FrmRaporix& w = openFile(Fixture(QStringLiteral("SALES.TXT")));
    // One path without an extension serves three exports; each adds its own, which gives out.csv,
    // out.txt and out.xlsx side by side.
    nextSavePath = dir.filePath(QStringLiteral("out"));
    w.action(QStringLiteral("DOS_01_01_02"))->trigger();
    EXPECT_EQ(Read_File(nextSavePath + QStringLiteral(".csv")), Read_File(Fixture(QStringLiteral("SALES.csv"))));
    w.action(QStringLiteral("DOS_01_03"))->trigger();
    EXPECT_EQ(Read_File(nextSavePath + QStringLiteral(".txt")), Read_File(Fixture(QStringLiteral("SALES-tab.txt"))));
    w.action(QStringLiteral("DOS_01_01_01"))->trigger();
    // The workbook is opened after saving, while the two text exports before it left no entry
    // here.
    EXPECT_EQ(opened, QStringList{nextSavePath + QStringLiteral(".xlsx")});
    const auto book = Spreadsheet::read(nextSavePath + QStringLiteral(".xlsx"));
    ASSERT_TRUE(book);
    EXPECT_EQ(book->at(0).rows.size(), 6);
    // Each dialog offered its own file type in the documents folder, and each export said
    // where it saved.
    ASSERT_EQ(dialogs.size(), 3);
    EXPECT_EQ(dialogs[0].filter, QStringLiteral("CSV Dosyaları (*.csv)"));
    EXPECT_EQ(dialogs[1].filter, QStringLiteral("Txt Dosyaları (*.txt)"));
    EXPECT_EQ(dialogs[2].filter, QStringLiteral("Excel Çalışma Sayfası (*.xlsx)"));
    for (const auto& d : dialogs)
        EXPECT_EQ(d.folder, ExportLogic::Documents_Folder());
    EXPECT_EQ(infos, (QStringList{QStringLiteral("CSV dosyası kaydedildi:\n") + nextSavePath + QStringLiteral(".csv"),
                                  QStringLiteral("Metin dosyası kaydedildi:\n") + nextSavePath + QStringLiteral(".txt"),
                                  QStringLiteral("Çalışma sayfası kaydedildi:\n") + nextSavePath + QStringLiteral(".xlsx")}));

    // Cancelled dialogs write nothing, open nothing and say nothing.
    nextSavePath.clear();
    // infos starts afresh, so what is found below can come just from the cancelled exports. opened
    // is not cleared and keeps its one entry, the workbook saved above.
    infos.clear();
    w.action(QStringLiteral("DOS_01_01_01"))->trigger();
    w.action(QStringLiteral("DOS_01_02"))->trigger();
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(infos.isEmpty());

    // A folder that does not exist: the export says so, with the file and the reason.
    nextSavePath = QStringLiteral("/nonexistent-folder/x.csv");
    w.action(QStringLiteral("DOS_01_01_02"))->trigger();
    // This path has no extension while the CSV path above had one. The messages name x.csv and
    // x.xlsx, so an extension is added where it is lacking and not doubled where it is there.
    nextSavePath = QStringLiteral("/nonexistent-folder/x");
    w.action(QStringLiteral("DOS_01_01_01"))->trigger();
    ASSERT_EQ(errors.size(), 2);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("CSV dosyası kaydedilemedi:\n/nonexistent-folder/x.csv\n")));
    EXPECT_TRUE(errors[1].startsWith(QStringLiteral("Çalışma sayfası kaydedilemedi:\n/nonexistent-folder/x.xlsx\n")));
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(infos.isEmpty());
}

TEST_F(ViewerWindowTest, TextExportsReturnToPageOne)
{
    FrmRaporix& w = open(Numbered_Report(200));
    // Leaves page 1 first, so that the return to it after the export can be seen.
    w.Last_Page();
    nextSavePath = dir.filePath(QStringLiteral("n.txt"));
    w.Export(FrmRaporix::ExportKind::CommaText);
    EXPECT_EQ(w.Current_Page(), 1);
    // The amount "1,00" contains the separator of the fields, so it must stand in quotes; the
    // other fields go without. Lines end in CR LF.
    EXPECT_TRUE(Read_File(nextSavePath).startsWith("Sıra No,Ürün,Tutar\r\n1,Ürün 1,\"1,00\"\r\n"));
}

TEST_F(ViewerWindowTest, DraggingARulerEdgeChangesTheWidth)
{
    FrmRaporix& w = open(Numbered_Report(10));
    w.Zoom(0.5);
    const PageMetrics& m = w.Metrics();
    // The screen position of the first column's right edge: the left margin plus the width in
    // characters times Char_Width, both halved by the zoom of 0.5.
    const double edge = 0.5 * m.Margin_Left + 0.5 * model->Column_Widths[0] * m.Char_Width;
    const int before = model->Column_Widths[0];
    // Pressed 20 units left of the edge, which still catches it. The pointer need not hit the edge
    // exactly.
    w.Ruler_Press(edge - 20, Qt::LeftButton);
    EXPECT_EQ(w.Drag_Column(), 0);
    // The way of the pointer counts from the point of the press, not from the edge, so the 20
    // units don't enter the result. It moves 5 characters on the screen, which at zoom 0.5 are 5 /
    // 0.5 = 10 characters of width.
    w.Ruler_Move(edge - 20 + 5 * m.Char_Width, Qt::LeftButton);
    w.Ruler_Release(Qt::LeftButton);
    EXPECT_EQ(model->Column_Widths[0], before + 10);
    EXPECT_EQ(w.Drag_Column(), -1);

    // The right button catches the edge but changes nothing; a press beside every edge catches none.
    w.Ruler_Press(edge - 20 + 5 * m.Char_Width, Qt::RightButton);
    // After the drag the edge lies 5 * Char_Width further right, so the press above is again 20
    // units beside it.
    EXPECT_EQ(w.Drag_Column(), 0);
    // A long move, which with the left button would widen the column a lot. With the right one the
    // width must stay at before + 10.
    w.Ruler_Move(edge + 40 * m.Char_Width, Qt::RightButton);
    w.Ruler_Release(Qt::RightButton);
    EXPECT_EQ(model->Column_Widths[0], before + 10);
    w.Ruler_Press(0, Qt::LeftButton);
    EXPECT_EQ(w.Drag_Column(), -1);
    w.Ruler_Release(Qt::LeftButton);
    // The page breaks stay as they were.
    EXPECT_EQ(w.Page_Count(), 1);
    // A dragged width stays when the widths are fitted again after a dialog.
    w.prompts().titleEditor = [](std::array<QString, 10>&) {};
    // The editor changes no title, yet closing it fits the widths anew, which would undo the drag
    // if dragged widths were not kept.
    w.Title_Editor();
    EXPECT_EQ(model->Column_Widths[0], before + 10);
}

namespace {

// Every text of every column (the caption, each data field as the page formats it, every sum
// of every page, and the totals lines' labels) against the room its cell leaves, in the
// renderer's fonts, at every zoom level. Returns the texts that do not fit.
QStringList textsThatDoNotFit(FrmRaporix& w, const ReportModel& model)
{
    QStringList cut;
    const ModuleViewer::ViewerSettings& s = w.Settings();
    const ModuleViewer::NumberSyntax& syntax = w.Layout().Number_Syntax();
    const int columns = model.Column_Count();
    // How many of the first columns the label of the totals lines runs across. With 0 the label
    // has no columns to itself and stands in the first cell next to its sum.
    const int span = PageRenderer::Label_Span(model);
    QList<QStringList> fields(columns);
    // The fields are formatted as the page shows them, because formatting can lengthen a text. The
    // bounds on c let a row have fewer or more fields than the report has columns.
    model.Read_Rows(1, model.Row_Count(), [&](qint64, const QList<QByteArrayView>& row) {
        for (int c = 0; c < row.size() && c < columns; ++c)
            fields[c] << ModuleViewer::Format_Field(QString::fromUtf8(row[c]), model.Column_Formats[c], syntax);
    });
    for (const double z : PageRenderer::kZoomLevels) {
        const QFontMetricsF regular(PageRenderer::Report_Font(s.FontName, s.FontSize * z));
        // The font size is scaled by z just as the cells are. Rounding of glyph widths need not
        // follow the scale exactly, so a text that fits at one zoom may fail at another, and the
        // check runs at each level.
        const QFontMetricsF bold(PageRenderer::Report_Font(s.FontName, s.FontSize * z, true));
        auto cell = [&](int c) { return z * model.Column_Widths[c] * w.Metrics().Char_Width; };
        auto check = [&](bool fits, const QString& text, int c) {
            if (!fits)
                cut << QStringLiteral("%1 at %2 in column %3 (%4 %5)").arg(text).arg(z).arg(c).arg(s.FontName).arg(s.FontSize);
        };
        const QStringList labels{QString::fromUtf8(PageRenderer::kPageTotalLabel),
                                 QString::fromUtf8(PageRenderer::kCarriedLabel),
                                 QString::fromUtf8(PageRenderer::kGrandTotalLabel)};
        // The widest of the three labels is used for each sum, since the texts of the totals lines
        // share the same cells.
        double label = 0;
        for (const QString& l : labels)
            label = std::max(label, bold.horizontalAdvance(l));
        for (int c = 0; c < columns; ++c) {
            using PageRenderer::CellText;
            const double room = PageRenderer::Text_Room(CellText::Field, cell(c), z);
            for (const QString& f : fields[c])
                check(regular.horizontalAdvance(f) <= room, f, c);
            // Captions are measured in bold and in a framed cell, unlike the data fields above,
            // which use the regular font and the room of a field.
            check(bold.horizontalAdvance(model.Column_Headers[c]) <= PageRenderer::Text_Room(CellText::Framed, cell(c), z),
                  model.Column_Headers[c], c);
            if (!model.Column_Totals[c])
                continue;
            // The first column's sums share the cell with the label, a field's gap apart.
            const double sumRoom = PageRenderer::Text_Room(CellText::Framed, cell(c), z)
                - (c == 0 && span == 0 ? label + z * PageRenderer::kCellGap : 0);
            // Sums are checked page by page and not just at the end: with negative amounts a sum
            // in the middle can be longer than the last one.
            for (qint64 p = 1; p <= w.Page_Count(); ++p)
                for (const Money sum : {w.Layout().Page_Total(p, c), w.Layout().Carried_Total(p, c)}) {
                    const QString text = ModuleViewer::Format_Amount(sum, model.Column_Formats[c], syntax);
                    check(bold.horizontalAdvance(text) <= sumRoom, text, c);
                }
        }
        if (span > 0) {
            double across = 0;
            for (int c = 0; c < span; ++c)
                across += cell(c);
            // Here the label has the joined width of the first span columns. A failure is reported
            // under column 0 with the three labels joined by slashes.
            check(label <= PageRenderer::Text_Room(PageRenderer::CellText::Framed, across, z), labels.join(u'/'), 0);
        }
    }
    return cut;
}

} // namespace

TEST_F(ViewerWindowTest, ColumnsHoldTheirWidestTextsAtEveryZoom)
{
    // Short codes that read as numbers in text columns ("5002", "%10"), wide and narrow letters,
    // Turkish amounts with negatives, a price that rounds up into one more digit, and sums.
    ReportFile::Report r;
    r.titles << QStringLiteral("SÜTUN GENİŞLİKLERİ");
    r.headers << QStringLiteral("Kod") << QStringLiteral("Açıklama") << QStringLiteral("KDV") << QStringLiteral("Adet")
              << QStringLiteral("Fiyat") << QStringLiteral("Tutar");
    r.widths << "3" << "10" << "3" << "4" << "5" << "8";
    r.totals << "??" << "??" << "??" << "++" << "??" << "++";
    r.kinds << "T" << "T" << "T" << "N" << "2" << "C";
    const QStringList texts{QStringLiteral("WWWWWWWW"), QStringLiteral("iiiiiiiiiiiii"), QStringLiteral("Lahmacun"),
                            QStringLiteral("ÇĞİÖŞÜ çğıöşü")};
    const QStringList rates{QStringLiteral("%10"), QStringLiteral("%8"), QStringLiteral("%1")};
    const QStringList amounts{QStringLiteral("1.365,00"), QStringLiteral("240,00"), QStringLiteral("-45,50"),
                              QStringLiteral("(12,00)"), QStringLiteral("455,00")};
    // The remainders strew special values among plain ones: rows 0, 7, 14, … get the code "5002",
    // rows 0, 11, 22, … the count "-3", and rows 0, 13, 26, … the price "9,999", which with two
    // decimals becomes 10,00.
    for (int n = 0; n < 130; ++n)
        r.rows << QStringList{n % 7 == 0 ? QStringLiteral("5002") : QString::number(n % 90),
                              texts[n % texts.size()],
                              rates[n % rates.size()],
                              n % 11 == 0 ? QStringLiteral("-3") : QStringLiteral("5002"),
                              n % 13 == 0 ? QStringLiteral("9,999") : QStringLiteral("12,5"),
                              amounts[n % amounts.size()]};

    // The same with the first column summed: its label shares the cell with the sums.
    ReportFile::Report summedFirst;
    // No titles and no widths are given here, so the columns must be fitted without them as well.
    summedFirst.headers << QStringLiteral("Tutar") << QStringLiteral("Not");
    summedFirst.totals << "++" << "??";
    summedFirst.kinds << "C" << "T";
    for (int n = 0; n < 40; ++n)
        summedFirst.rows << QStringList{amounts[n % amounts.size()], QStringLiteral("a")};

    struct Font {
        const char* name;
        int size;
    };
    // Sizes from 7 to 13 and families with serifs, without and with fixed width. An office font
    // that is not installed is drawn with its substitute, and the texts must fit in that one.
    const Font fonts[] = {{"DejaVu Sans", 10}, {"Times New Roman", 10}, {"Arial", 7}, {"Liberation Mono", 9},
                          {"DejaVu Serif", 13}};
    for (const Font& f : fonts) {
        ModuleViewer::ViewerSettings settings = Test_Settings();
        settings.FontName = QString::fromUtf8(f.name);
        settings.FontSize = f.size;
        for (const ReportFile::Report* report : {&r, &summedFirst}) {
            FrmRaporix& w = open(*report, settings);
            // The large report must run over more than one page, so that carried totals in the
            // middle of a report are measured too. For the small one a single page is enough.
            EXPECT_GT(w.Page_Count(), report == &r ? 1 : 0);
            // The window and the model belong to the same open() call. The list of texts goes into
            // the failure message, one per line.
            const QStringList cut = textsThatDoNotFit(w, *model);
            EXPECT_TRUE(cut.isEmpty()) << cut.join(u'\n').toStdString();
        }
    }
}

// The loader keeps only the fields that can be the widest; the widths fitted from them are those
// fitted from every field of the report. Here the widest fields come last, after many longer
// ones of narrow letters ("WWWĞ" after "iiiiiiiiiiii", "ĞÜŞÖÇİ" after "ıııııııııı"), with runs
// of the same text (which the loader takes once).
TEST_F(ViewerWindowTest, FittedWidthsAreThoseOfEveryField)
{
    ReportFile::Report r;
    r.headers << QStringLiteral("Ad") << QStringLiteral("Not") << QStringLiteral("Tutar");
    r.kinds << "T" << "T" << "C";
    for (int n = 0; n < 300; ++n) {
        const int k = n % 40;
        // For n = 23, k is 23: the first field is 3 + 23 % 8 = 10 letters i and one l. n % 50 = 23
        // lies past the run of twenty "Kapıda", so the second is 4 + 23 % 7 = 6 letters ı. The
        // amount is "33,23".
        r.rows << QStringList{QString(3 + k % 8, u'i') + QString(k / 20, u'l'),
                              n % 50 < 20 ? QStringLiteral("Kapıda") : QString(4 + k % 7, u'ı'),
                              QStringLiteral("%1,%2").arg(n % 90 + 10).arg(n % 100, 2, 10, QLatin1Char('0'))};
    }
    // The widest texts of the first two columns come in these last rows, though they have fewer
    // letters than many before them. A loader that judged by length alone would drop them.
    r.rows << QStringList{QStringLiteral("WWW"), QStringLiteral("ÇĞ"), QStringLiteral("(1.250,75)")}
           << QStringList{QStringLiteral("WWWĞ"), QStringLiteral("ĞÜŞÖÇİ"), QStringLiteral("12,00")}
           << QStringList{QStringLiteral("iiiiii"), QStringLiteral("ĞÜŞÖÇİ"), QStringLiteral("12,00")};

    for (const QString& font : {QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif")}) {
        ModuleViewer::ViewerSettings settings = Test_Settings();
        settings.FontName = font;
        // No totals lines: their label, across the first columns, would hide those columns' fields.
        settings.pTotals = false;
        settings.aTotals = false;
        FrmRaporix& w = open(r, settings);

        // The same report with every distinct field of each column up to `last` kept.
        ReportModel every;
        // Reads again the file that open() has just written, into a model of its own, so the
        // widths of the window's model stay untouched.
        ASSERT_TRUE(every.Load_Report_File(dir.filePath(QStringLiteral("RAPTEMP.TXT"))).ok());
        // Fits the widths from the distinct fields of the rows 1 to last. The lists are emptied
        // first, so nothing of the loader's choice or of an earlier call is left in them.
        // Settings, metrics and number syntax come from the window, so a difference in the result
        // can come just from the fields.
        auto widthsUpTo = [&](qint64 last) {
            for (qsizetype c = 0; c < every.Column_Extents.size(); ++c)
                every.Column_Extents[c].widest.clear();
            every.Read_Rows(1, last, [&](qint64, const QList<QByteArrayView>& fields) {
                for (qsizetype c = 0; c < fields.size() && c < every.Column_Extents.size(); ++c) {
                    const QString text = QString::fromUtf8(fields[c]);
                    if (!every.Column_Extents[c].widest.contains(text))
                        every.Column_Extents[c].widest << text;
                }
            });
            return PageRenderer::Fit_Column_Widths(every, w.Settings(), w.Metrics(), w.Layout().Number_Syntax());
        };
        const QList<int> expected = widthsUpTo(every.Row_Count());
        EXPECT_EQ(model->Column_Widths, expected) << font.toStdString();
        // The last rows hold the widest fields of the first two columns.
        const QList<int> early = widthsUpTo(every.Row_Count() - 3);
        EXPECT_GT(expected[0], early[0]) << font.toStdString();
        EXPECT_GT(expected[1], early[1]) << font.toStdString();
    }
}

TEST_F(ViewerWindowTest, PageSetupAppliesAndSavesOnlyWhenAsked)
{
    FrmRaporix& w = open(Numbered_Report(120));
    const qint64 portraitPages = w.Page_Count();
    PageSetupLogic logic(w.Settings());
    logic.Set_Landscape();
    answer = false;
    // The answer to the save question is no: the new settings apply to the open window, but
    // nothing goes to the store, where the group must not even exist.
    w.Apply_Page_Setup(logic.Apply(true, true, true, QStringLiteral("DejaVu Sans"), QStringLiteral(" 10")));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], QString::fromUtf8(PageSetupLogic::kSaveQuestion));
    EXPECT_EQ(w.Settings().PageSizeX, 16838);
    EXPECT_GT(w.Page_Count(), portraitPages); // fewer rows fit on a landscape page
    EXPECT_FALSE(store.groupExists(QStringLiteral("Raporix")));

    PageSetupLogic again(w.Settings());
    answer = true;
    // This time the answer is yes. The landscape that was declined for saving before is part of
    // w.Settings() by now, so it is stored together with the new size: PageOrient is "2". The
    // blank in " 12" is not stored.
    w.Apply_Page_Setup(again.Apply(false, true, true, QStringLiteral("DejaVu Sans"), QStringLiteral(" 12")));
    EXPECT_EQ(store.value(QStringLiteral("Raporix"), QStringLiteral("FontSize")), QStringLiteral("12"));
    EXPECT_EQ(store.value(QStringLiteral("Raporix"), QStringLiteral("pTotals")), QStringLiteral("False"));
    EXPECT_EQ(store.value(QStringLiteral("Raporix"), QStringLiteral("PageOrient")), QStringLiteral("2"));

    // Nothing changed: no question.
    PageSetupLogic same(w.Settings());
    // The same values again are no change, so the count stays at the two questions asked before.
    w.Apply_Page_Setup(same.Apply(false, true, true, QStringLiteral("DejaVu Sans"), QStringLiteral(" 12")));
    EXPECT_EQ(questions.size(), 2);
}

TEST_F(ViewerWindowTest, OddReportsDrawWithoutTrouble)
{
    ReportFile::Report titlesOnly;
    titlesOnly.titles << QStringLiteral("YALNIZ BAŞLIK");
    // No headers and no rows still make one page, and going to the last page must cope with that.
    FrmRaporix& w = open(titlesOnly);
    EXPECT_EQ(w.Page_Count(), 1);
    w.Last_Page();

    ReportFile::Report wide;
    for (int c = 0; c < 200; ++c) {
        wide.headers << QString::number(c);
        wide.totals << QStringLiteral("++");
        wide.kinds << QStringLiteral("C");
    }
    wide.rows << QStringList(200, QStringLiteral("1,00"));
    // Opening the wide report destroys the first window, so w must not be used below this line.
    FrmRaporix& w2 = open(wide);
    EXPECT_EQ(w2.Column_Visible().size(), 200);
    // Column 199 is the last of the 200. Its total is right even though it lies far beyond the
    // paper, so sums don't depend on a column being shown.
    EXPECT_EQ(w2.Layout().Carried_Total(1, 199), Money::fromInt(1));
    const QString pdf = dir.filePath(QStringLiteral("wide.pdf"));
    // Print_Pages is called directly, so no question about columns beyond the paper comes first.
    EXPECT_TRUE(w2.Print_Pages(*pdfPrinter(pdf), 1, 1));
}

namespace {

// Compares a page of a model that may still be in the middle of its read with the same page of one
// read whole. The totals are compared along with the rows, because a carried total depends on the
// pages before it as well.
void expectSamePage(const ReportModel& m, PageLayout& layout, const ReportModel& wm, PageLayout& wholeLayout,
                    qint64 page)
{
    const auto got = PageRenderer::Fetch_Page(m, layout, page);
    const auto expected = PageRenderer::Fetch_Page(wm, wholeLayout, page);
    EXPECT_EQ(got.rows.size(), expected.rows.size()) << page;
    EXPECT_TRUE(got.rows == expected.rows) << page;
    EXPECT_TRUE(got.pageTotals == expected.pageTotals) << page;
    EXPECT_TRUE(got.carriedTotals == expected.carriedTotals) << page;
}

} // namespace

TEST_F(ViewerWindowTest, AReportStillBeingReadShowsItsFirstPageAndReadsOnInSteps)
{
    // Over one read step, so that the read takes more than one.
    const QString path = dir.filePath(QStringLiteral("BIG.TXT"));
    ASSERT_TRUE(ReportFile::Write_Report_File(path, Numbered_Report(200000)));
    // Checks the premise of the test: a file within one step would be read at once, and the count
    // of steps below would fail for the wrong reason.
    ASSERT_GT(QFileInfo(path).size(), FrmRaporix::kLoadStepBytes);
    ReportModel wholeModel;
    ASSERT_TRUE(wholeModel.Load_Report_File(path).ok());
    // The window to compare with gets no store, so it has nowhere to save settings.
    FrmRaporix whole(wholeModel, Test_Settings(), nullptr, QLocale());

    FrmRaporix& w = openFile(path, Test_Settings(), 4096);
    ASSERT_FALSE(model->Is_Loaded());
    const auto* status = w.statusBar()->findChild<QLabel*>(QStringLiteral("Sayfa"));
    const auto* reading = w.statusBar()->findChild<QLabel*>(QStringLiteral("Okuma"));
    const auto* bar = w.statusBar()->findChild<QProgressBar*>(QStringLiteral("OkumaCubugu"));
    ASSERT_TRUE(status && reading && bar);
    // The number of pages is unknown until the last row is read, so the dots stand in its place.
    EXPECT_EQ(status->text(), QStringLiteral("Sayfa 1/…"));
    // isVisibleTo() is asked because the window is never shown in this test; isVisible() would be
    // false for its children in any case.
    EXPECT_TRUE(reading->isVisibleTo(&w));
    EXPECT_TRUE(bar->isVisibleTo(&w));
    EXPECT_EQ(reading->text(), QStringLiteral("Rapor okunuyor… %%1").arg(model->Load_Percent()));
    EXPECT_EQ(bar->value(), model->Load_Percent());
    // A row takes more than 10 bytes, so the file is over 2 MB, and the first 4096 bytes are about
    // 0.2 percent of it or less.
    EXPECT_LT(model->Load_Percent(), 5);
    expectSamePage(*model, w.Layout(), wholeModel, whole.Layout(), 1);

    // Paging reads the rows the pages need.
    w.Next_Page();
    w.Next_Page();
    EXPECT_EQ(w.Current_Page(), 3);
    EXPECT_EQ(status->text(), QStringLiteral("Sayfa 3/…"));
    // Paging read on just as far as page 3 needed, not to the end of the file.
    EXPECT_FALSE(model->Is_Loaded());
    expectSamePage(*model, w.Layout(), wholeModel, whole.Layout(), 3);

    int steps = 0;
    int percent = bar->value();
    // The steps are called by hand in place of the event loop. The bar may stand still but not go
    // back, and the limit of 1000 ends the test if the read makes no progress.
    while (!model->Is_Loaded()) {
        w.Load_Step();
        EXPECT_GE(bar->value(), percent);
        percent = bar->value();
        ASSERT_LT(++steps, 1000);
    }
    EXPECT_GE(steps, 2);
    EXPECT_FALSE(reading->isVisibleTo(&w));
    EXPECT_FALSE(bar->isVisibleTo(&w));
    EXPECT_EQ(w.Load_Status(), QString());
    EXPECT_EQ(model->Row_Count(), 200000);
    EXPECT_EQ(w.Page_Count(), whole.Page_Count());
    // Rows read later can widen a column, so the widths are compared after the last step. They
    // must be those of a read in one go.
    EXPECT_EQ(model->Column_Widths, wholeModel.Column_Widths);
    // Finishing the read doesn't move the user to another page; just the total in the status text
    // changes.
    EXPECT_EQ(w.Current_Page(), 3);
    EXPECT_EQ(status->text(), QStringLiteral("Sayfa 3/%1").arg(whole.Page_Count()));
    for (qint64 page : {qint64(1), qint64(3), whole.Page_Count()})
        expectSamePage(*model, w.Layout(), wholeModel, whole.Layout(), page);
    // Runs what is still queued, so that a message put off to the event loop is in the lists
    // before they are checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(ViewerWindowTest, ActionsDuringTheReadGiveTheResultsOfAWholeRead)
{
    const QString path = dir.filePath(QStringLiteral("MANY.TXT"));
    ASSERT_TRUE(ReportFile::Write_Report_File(path, Numbered_Report(5000)));
    ReportModel wholeModel;
    ASSERT_TRUE(wholeModel.Load_Report_File(path).ok());
    FrmRaporix whole(wholeModel, Test_Settings(), nullptr, QLocale());
    const QString wholeCsv = dir.filePath(QStringLiteral("whole.csv"));
    ASSERT_TRUE(ReportExport::Export_Text(wholeModel, ReportExport::TextFormat::Csv, wholeCsv));

    // act does something that needs the whole report while just its beginning is read; check then
    // compares the outcome with that of the report read in one go.
    struct Case {
        const char* name;
        std::function<void(FrmRaporix&)> act;
        std::function<void(FrmRaporix&)> check;
    };
    // Stays -1 if the print dialog is never asked, which the check of the print case would notice.
    qint64 dialogPages = -1;
    const Case cases[] = {
        {"son sayfa", [](FrmRaporix& w) { w.Last_Page(); },
         [&](FrmRaporix& w) {
             EXPECT_EQ(w.Current_Page(), whole.Page_Count());
             expectSamePage(*model, w.Layout(), wholeModel, whole.Layout(), whole.Page_Count());
         }},
        {"csv", [&](FrmRaporix& w) {
             nextSavePath = dir.filePath(QStringLiteral("during.csv"));
             w.Export(FrmRaporix::ExportKind::Csv);
         },
         [&](FrmRaporix&) { EXPECT_EQ(Read_File(nextSavePath), Read_File(wholeCsv)); }},
        {"yazdır", [&](FrmRaporix& w) {
             w.prompts().printDialog = [&](const QStringList&, const QString&, qint64 pages) {
                 // Notes the number of pages the dialog is offered, then cancels by returning
                 // nothing. The read must be complete before the dialog opens, as the range
                 // depends on that number.
                 dialogPages = pages;
                 return std::optional<FrmRaporix::PrintRequest>();
             };
             w.Print_Command();
         },
         [&](FrmRaporix&) { EXPECT_EQ(dialogPages, whole.Page_Count()); }},
        {"son sayfayı yazdır", [&](FrmRaporix& w) {
             const qint64 last = whole.Page_Count();
             // The last page alone is printed, but its totals and its number need the rows before
             // it, so the read must be finished first.
             EXPECT_TRUE(w.Print_Pages(*pdfPrinter(dir.filePath(QStringLiteral("last.pdf"))), last, last));
         },
         [&](FrmRaporix&) {
             const QString pdf = dir.filePath(QStringLiteral("last.pdf"));
             EXPECT_EQ(Pdf_Pages(pdf), 1);
             EXPECT_TRUE(Pdf_Text(pdf, 1).contains(QStringLiteral("Ürün 5000")));
         }},
    };
    for (const Case& c : cases) {
        // Opened anew for each case, because the action before has completed the read of the
        // previous model.
        FrmRaporix& w = openFile(path, Test_Settings(), 2048);
        ASSERT_FALSE(model->Is_Loaded()) << c.name;
        c.act(w);
        // The action itself must have finished the read: no Load_Step is called in between.
        EXPECT_TRUE(model->Is_Loaded()) << c.name;
        EXPECT_EQ(w.Page_Count(), whole.Page_Count()) << c.name;
        EXPECT_EQ(w.Page_Status().endsWith(QStringLiteral("/%1").arg(whole.Page_Count())), true) << c.name;
        c.check(w);
        EXPECT_TRUE(errors.isEmpty()) << c.name;
    }
}

TEST_F(ViewerWindowTest, DamageFoundDuringTheReadIsToldInTurkish)
{
    const QString good = dir.filePath(QStringLiteral("GOOD.TXT"));
    ASSERT_TRUE(ReportFile::Write_Report_File(good, Numbered_Report(3000)));
    const QByteArray bytes = Read_File(good);

    // Cut short: the report stays, with a warning once it is read.
    const QString cut = dir.filePath(QStringLiteral("CUT.TXT"));
    // The added line has no line end and lacks its third field, as if writing had stopped halfway.
    Write_File(cut, bytes + "9yarım	1");
    FrmRaporix& w = openFile(cut, Test_Settings(), 2048);
    w.show();
    ASSERT_FALSE(model->Is_Loaded());
    while (!model->Is_Loaded())
        w.Load_Step();
    // The warning reaches the prompt through the event loop, so the queued events run before the
    // list is checked.
    QCoreApplication::processEvents();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("Rapor dosyası eksik: son satırı yarım kalmış.")));
    EXPECT_TRUE(errors.isEmpty());
    EXPECT_TRUE(w.isVisible());
    // 3000 whole rows and the half one: what there is of it is kept as a row.
    EXPECT_EQ(model->Row_Count(), 3001);

    // Not text after all: told, and the window closes as it would not have opened.
    const QString binary = dir.filePath(QStringLiteral("NUL.TXT"));
    // The length of 6 is given because of the NUL in the middle; without it the array would end
    // after "9a". The bad bytes stand behind 3000 good rows, so the first 2048 bytes look fine and
    // the window opens.
    Write_File(binary, bytes + QByteArray("9a\0\t\r\n", 6));
    warnings.clear();
    FrmRaporix& bad = openFile(binary, Test_Settings(), 2048);
    // Shown first, so that being invisible at the end means that the window has closed.
    bad.show();
    ASSERT_FALSE(model->Is_Loaded());
    // Complete_Load reads to the end and returns false when the file turns out to be no report.
    // The error and the closing are checked after the queued events have run.
    EXPECT_FALSE(bad.Complete_Load());
    QCoreApplication::processEvents();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(QStringLiteral("Dosya bir rapor dosyası değil (metin içermiyor)")));
    EXPECT_FALSE(bad.isVisible());
    EXPECT_TRUE(warnings.isEmpty());
    EXPECT_EQ(model->Load_State().status, ReportModel::LoadStatus::NotText);
}

TEST(ViewerDialogs, PrintDialogHandsOverTheChoice)
{
    const QStringList printers{QStringLiteral("Mutfak"), QStringLiteral("Kasa"), QString::fromUtf8(FrmPrint::kPdfEntry)};
    {
        FrmPrint d(printers, QStringLiteral("Kasa"), 7);
        EXPECT_EQ(d.printerList()->currentText(), QStringLiteral("Kasa"));
        EXPECT_FALSE(d.rangeBox(0)->isEnabled());
        d.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
        // With nothing chosen the dialog hands over the whole report, pages 1 to 7.
        EXPECT_EQ(d.handOff(), (PrintSelection::HandOff{1, 7}));
        EXPECT_EQ(d.printer(), QStringLiteral("Kasa"));
    }
    {
        // A name that is not among the printers selects the first entry.
        FrmPrint d(printers, QStringLiteral("yok"), 7);
        EXPECT_EQ(d.printerList()->currentIndex(), 0);
        d.option(PrintSelection::Choice::Range)->click();
        EXPECT_TRUE(d.rangeBox(0)->isEnabled());
        EXPECT_EQ(d.rangeBox(1)->value(), 1); // the range starts at page 1, not at the last page
        d.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
        EXPECT_EQ(d.handOff(), (PrintSelection::HandOff{1, 1}));
    }
    {
        FrmPrint d(printers, QStringLiteral("Mutfak"), 7);
        d.option(PrintSelection::Choice::Even)->click();
        d.printerList()->setCurrentIndex(2);
        d.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
        // Even pages are handed over as the pair -2, -2, the same pair that Print_Pages takes.
        EXPECT_EQ(d.handOff(), (PrintSelection::HandOff{-2, -2}));
        EXPECT_EQ(d.printer(), QString::fromUtf8(FrmPrint::kPdfEntry));
    }
    {
        FrmPrint d(printers, QStringLiteral("Mutfak"), 7);
        d.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
        EXPECT_EQ(d.result(), QDialog::Rejected);
    }
}

TEST(ViewerDialogs, TitleEditorAppliesOrCancels)
{
    std::array<QString, 10> titles{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    {
        // The dialog gets the array itself and writes to it on Command1. A box of blanks counts as
        // empty and the titles behind it move up: A, blank, C becomes A, C and an empty third
        // title.
        FrmChgHeaders d(titles);
        d.box(1)->setText(QStringLiteral("   "));
        d.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    }
    EXPECT_EQ(titles[0], QStringLiteral("A"));
    EXPECT_EQ(titles[1], QStringLiteral("C"));
    EXPECT_EQ(titles[2], QString());
    {
        FrmChgHeaders d(titles);
        d.box(0)->setText(QStringLiteral("değişti"));
        // Command2 cancels, so the text typed into the box must not reach the array.
        d.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
    }
    EXPECT_EQ(titles[0], QStringLiteral("A"));
}

TEST(ViewerDialogs, PageSetupDialog)
{
    const ModuleViewer::ViewerSettings current = Test_Settings();
    const QStringList fonts{QStringLiteral("DejaVu Sans"), QStringLiteral("DejaVu Serif")};
    {
        FrmPageSetup d(current, fonts);
        EXPECT_TRUE(d.portrait()->isChecked());
        EXPECT_EQ(d.margin(0)->text(), QStringLiteral("15"));
        EXPECT_EQ(d.sample()->text(), QStringLiteral("DejaVu Sans  10.pnt"));
        // In this dialog Command2 applies, while in the print and title dialogs it cancels.
        // Applying untouched values must not count as a change.
        d.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
        EXPECT_FALSE(d.result().changed);
    }
    {
        FrmPageSetup d(current, fonts);
        d.landscape()->click();
        d.margin(2)->setValue(20);
        // A freshly opened dialog shows "15" without a unit; after the changes above the untouched
        // margin reads "15mm".
        EXPECT_EQ(d.margin(0)->text(), QStringLiteral("15mm"));
        d.check(1)->setChecked(false);
        // Typed text counts as well as a choice from the list.
        d.sizeBox()->setEditText(QStringLiteral("11"));
        d.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
        const auto& r = d.result();
        EXPECT_TRUE(r.changed);
        EXPECT_EQ(r.settings.PageOrient, 2);
        EXPECT_EQ(r.settings.PageSizeX, 16838);
        // margin(2) belongs to SpaceY1, and check(1) to aTotals below.
        EXPECT_EQ(r.settings.SpaceY1, 20);
        EXPECT_FALSE(r.settings.aTotals);
        EXPECT_EQ(r.settings.FontSize, 11);
    }
    {
        // A stored font that is not installed: the list shows the font the report really draws
        // with, and applying it untouched keeps the stored name and asks nothing.
        ModuleViewer::ViewerSettings missing = current;
        missing.FontName = QStringLiteral("Yok Böyle Font");
        const QString used = PageRenderer::Used_Family(missing.FontName);
        // The family really drawn with is added to the list, so that the dialog has an entry to
        // select for it.
        FrmPageSetup d(missing, fonts + QStringList{used});
        EXPECT_EQ(d.fontList()->currentText(), used);
        d.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
        EXPECT_EQ(d.result().settings.FontName, missing.FontName);
        EXPECT_FALSE(d.result().changed);
    }
    {
        // The office font of the defaults is shown as its metric-equal stand-in; choosing
        // another font still changes it.
        ModuleViewer::ViewerSettings office = current;
        office.FontName = QStringLiteral("Times New Roman");
        // Skips what is left of this test, since with the real font installed there is no
        // substitute to show. The blocks above have run by then.
        if (QFontDatabase::hasFamily(office.FontName))
            GTEST_SKIP() << "Times New Roman is installed here";
        FrmPageSetup d(office, fonts + QStringList{QStringLiteral("Liberation Serif")});
        EXPECT_EQ(d.fontList()->currentText(), QStringLiteral("Liberation Serif"));
        d.fontList()->setCurrentIndex(1);
        d.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
        EXPECT_EQ(d.result().settings.FontName, QStringLiteral("DejaVu Serif"));
        EXPECT_TRUE(d.result().changed);
    }
}

TEST(ViewerFonts, OfficeFontsDrawWithTheirMetricEqualStandIns)
{
    // Fonts of the test machine: DejaVu and Liberation are installed, the office fonts are not.
    struct Case {
        const char* stored;
        const char* used;
    };
    const Case cases[] = {
        {"Times New Roman", "Liberation Serif"},
        {"Arial", "Liberation Sans"},
        {"arial", "Liberation Sans"},
        {"Courier New", "Liberation Mono"},
        {"DejaVu Sans", "DejaVu Sans"},         // installed: itself
        {"Liberation Serif", "Liberation Serif"},
    };
    for (const Case& c : cases) {
        const QString stored = QString::fromUtf8(c.stored);
        // An installed office font would be used itself, so the expected substitute would be wrong
        // on such a machine. Entries that name themselves are still checked.
        if (QFontDatabase::hasFamily(stored) && stored != QString::fromUtf8(c.used))
            continue; // the office font itself is installed on this machine
        EXPECT_EQ(PageRenderer::Report_Family(stored), QString::fromUtf8(c.used)) << c.stored;
        EXPECT_EQ(PageRenderer::Used_Family(stored), QString::fromUtf8(c.used)) << c.stored;
        // QFontInfo tells the family that the system really picked, which the name in the QFont
        // alone would not show.
        EXPECT_EQ(QFontInfo(PageRenderer::Report_Font(stored, 10, true)).family(), QString::fromUtf8(c.used));
    }
    // A font without a stand-in keeps its name; the system draws it with a font of its choice.
    EXPECT_EQ(PageRenderer::Report_Family(QStringLiteral("Yok Böyle Font")), QStringLiteral("Yok Böyle Font"));
    EXPECT_FALSE(PageRenderer::Used_Family(QStringLiteral("Yok Böyle Font")).isEmpty());

    // Same metrics: a line of the stand-in is as wide as the page measures it for the stored name.
    const auto stored = PageRenderer::Measure_Font(QStringLiteral("Times New Roman"), 10);
    const auto standIn = PageRenderer::Measure_Font(QStringLiteral("Liberation Serif"), 10);
    EXPECT_EQ(stored.charWidth, standIn.charWidth);
    EXPECT_EQ(stored.lineHeight, standIn.lineHeight);
}

TEST(ViewerDialogs, PageSetupSampleTakesOnlyUsableSizes)
{
    EXPECT_FALSE(ModuleViewer::Parse_Font_Size(u"0.3"));
    FrmPageSetup d(Test_Settings(), {QStringLiteral("DejaVu Sans")});
    auto choose = [&](const QString& size) {
        d.sizeBox()->setEditText(size);
        // setEditText() doesn't send activated(), which comes from a choice by the user, so the
        // signal is sent by hand to make the sample follow.
        emit d.sizeBox()->activated(d.sizeBox()->currentIndex());
    };
    choose(QStringLiteral(" 12"));
    EXPECT_EQ(d.sample()->font().pointSize(), 12);
    EXPECT_EQ(d.sample()->text(), QStringLiteral("DejaVu Sans  12.pnt"));

    // "0.3" rounds to 0 points: the sample falls back to the dialog's size without asking the
    // font for a size of 0 (which Qt refuses with a warning), and Apply keeps the current size.
    static QStringList warnings;
    // Static for the handler's lambda, which can't capture, and so emptied by hand before use.
    warnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg)
                warnings << text;
        });
    choose(QStringLiteral("0.3"));
    // Put back before the checks, so that later messages go their usual way again.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join(u'\n').toStdString();
    EXPECT_EQ(d.sample()->font().pointSize(), d.font().pointSize());
    EXPECT_EQ(d.sample()->text(), QStringLiteral("DejaVu Sans  %1.pnt").arg(d.font().pointSize()));
    d.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
    // The size of the settings, 10, stays: the unusable text in the box is passed over and counts
    // as no change.
    EXPECT_EQ(d.result().settings.FontSize, 10);
    EXPECT_FALSE(d.result().changed);
}

TEST(ViewerProgram, StartsOnGoodAndBadFilesWithoutCrashing)
{
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("EMPTY.TXT"));
    Write_File(empty, QByteArray());
    const QString binary = dir.filePath(QStringLiteral("BINARY.TXT"));
    // The length of 11 is given because the bytes end in NULs, which a plain string literal would
    // not carry into the array.
    Write_File(binary, QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11));
    const QList<QStringList> runs{{Fixture(QStringLiteral("SALES.TXT"))},
                                  {empty},
                                  {binary},
                                  {dir.filePath(QStringLiteral("missing.TXT"))},
                                  {}};
    // The runs side by side, so that the three seconds of each run pass once.
    std::vector<std::unique_ptr<QProcess>> viewers;
    for (const QStringList& arguments : runs) {
        auto viewer = std::make_unique<QProcess>();
        // The offscreen platform lets the program run without a display. The configuration folder
        // lies in the temporary one, so the runs neither read nor change the settings of the user
        // who runs the tests.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        viewer->setProcessEnvironment(env);
        viewer->start(QStringLiteral(RAPORIX_BINARY), arguments);
        ASSERT_TRUE(viewer->waitForStarted(20000));
        viewers.push_back(std::move(viewer));
    }
    for (size_t i = 0; i < viewers.size(); ++i) {
        // The first wait takes the full three seconds for the whole group. The others need 1 ms,
        // just to notice a viewer that has ended in the meantime.
        QProcess& viewer = *viewers[i];
        // The window, or the message box of a bad file, waits for the user: each run is still
        // there three seconds after the last one started.
        EXPECT_FALSE(viewer.waitForFinished(i == 0 ? 3000 : 1))
            << runs[qsizetype(i)].join(u' ').toStdString() << viewer.readAllStandardError().toStdString();
    }
    for (const auto& viewer : viewers) {
        // The viewers wait for a user and would not end by themselves. Waiting after the kill lets
        // each process end before its QProcess and the temporary folder are destroyed.
        viewer->kill();
        viewer->waitForFinished(10000);
    }
}
