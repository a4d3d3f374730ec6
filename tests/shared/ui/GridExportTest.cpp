/*
 * Exercises grid export to workbook and CSV files through the real entry point, with the dialogs
 * replaced by callbacks. The tests build a table or tree widget in memory, pass it with a target
 * path through one helper, then read the written file back and compare its content. Files go into
 * a temporary directory that each test owns and that is deleted when the test ends. A last case
 * covers the runs that write nothing.
 */
#include "ModuleGeneralUi.h"
#include "Spreadsheet.h"

#include <QDir>
#include <QFile>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// A grid of three columns whose texts need quoting in CSV.
void Fill(QTableWidget& grid)
{
    grid.setColumnCount(3);
    grid.setRowCount(2);
    grid.setHorizontalHeaderLabels({QStringLiteral("No"), QStringLiteral("Müşteri"), QStringLiteral("Tutar")});
    // Row 1 brings a comma and double quotes, row 2 a line break and an empty cell, so one small
    // grid covers the quoting cases.
    const char* const texts[2][3] = {{"1", "Ayşe, \"Pide\" Salonu", "12,50"}, {"2", "İki\nsatır", ""}};
    // The grid takes ownership of the items, so nothing here deletes them.
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            grid.setItem(r, c, new QTableWidgetItem(QString::fromUtf8(texts[r][c])));
}

struct Exported {
    bool written = false;
    QStringList failures;
};

// Runs one export without user interaction: the path callback answers with `path`, where an empty
// string acts as a cancelled dialog, and each failure text is collected. Both callbacks capture
// locals by reference, so they are valid only during this call.
Exported Export(QAbstractItemView& grid, const QString& path)
{
    Exported run;
    ModuleGeneral::Grid_Export_Dialogs d;
    d.Ask_Path = [&](QWidget*) { return path; };
    d.Show_Failure = [&](QWidget*, const QString& text) { run.failures << text; };
    run.written = ModuleGeneral::Export_Grid_To_Excel(&grid, d);
    return run;
}

TEST(GridExport, WorkbookHoldsTheHeaderAndEveryRowAsText)
{
    QTemporaryDir dir;
    QTableWidget grid;
    Fill(grid);
    const QString path = dir.filePath(QStringLiteral("liste.xlsx"));
    const Exported run = Export(grid, path);
    ASSERT_TRUE(run.written);
    EXPECT_TRUE(run.failures.isEmpty());
    const auto sheets = Spreadsheet::read(path);
    ASSERT_TRUE(sheets.has_value());
    const auto& rows = sheets->at(0).rows;
    // Header plus two data rows; the assertion stops the test before the indexing below could go
    // out of range.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (QList<QVariant>{QStringLiteral("No"), QStringLiteral("Müşteri"), QStringLiteral("Tutar")}));
    // Numbers stay texts, as the grid shows them.
    EXPECT_EQ(rows[1], (QList<QVariant>{QStringLiteral("1"), QStringLiteral("Ayşe, \"Pide\" Salonu"),
                                        QStringLiteral("12,50")}));
    EXPECT_EQ(rows[2].at(1).toString(), QStringLiteral("İki\nsatır"));
}

TEST(GridExport, CsvQuotesWhatNeedsIt)
{
    QTemporaryDir dir;
    QTableWidget grid;
    Fill(grid);
    // The upper-case suffix checks that the choice of CSV ignores case.
    const QString path = dir.filePath(QStringLiteral("liste.CSV"));
    ASSERT_TRUE(Export(grid, path).written);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Records end in CRLF while the break inside the quoted cell stays a bare LF. The empty last
    // cell leaves just a trailing comma.
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              QStringLiteral("No,Müşteri,Tutar\r\n1,\"Ayşe, \"\"Pide\"\" Salonu\",\"12,50\"\r\n2,\"İki\nsatır\",\r\n"));
}

// Names a spreadsheet program would run as formulas are written as text: a leading apostrophe.
// Signed amounts and other texts stay as they are.
TEST(GridExport, CsvWritesFormulaLikeCellsAsText)
{
    // Apostrophe and quoting are independent: "-12,50" is a number, so it gets quotes for its
    // comma but no apostrophe, while "\r=1+1" gets both, with the apostrophe inside the quotes.
    const struct {
        const char* shown;
        const char* written;
    } cases[] = {
        {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0"},
        {"+90 212 555", "'+90 212 555"}, // a sign before anything but a number
        {"-2+3+cmd|' /C calc'!A0", "'-2+3+cmd|' /C calc'!A0"},
        {"@SUM(1+1)", "'@SUM(1+1)"},
        {"\t=1+1", "'\t=1+1"},
        {"\r=1+1", "\"'\r=1+1\""},
        {"=HYPERLINK(\"x\",\"y\")", "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\""},
        {"-12,50", "\"-12,50\""},
        {"-1.234", "-1.234"},
        {"-", "-"},
        {"Ayşe = Ali", "Ayşe = Ali"},
        {"", ""},
    };
    QTemporaryDir dir;
    QTableWidget grid;
    grid.setColumnCount(1);
    grid.setHorizontalHeaderLabels({QStringLiteral("Ad")});
    grid.setRowCount(int(std::size(cases)));
    for (int r = 0; r < grid.rowCount(); ++r)
        grid.setItem(r, 0, new QTableWidgetItem(QString::fromUtf8(cases[r].shown)));
    const QString path = dir.filePath(QStringLiteral("adlar.csv"));
    ASSERT_TRUE(Export(grid, path).written);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Raw bytes are compared, so a byte order mark at the start would also fail the test.
    QByteArray expected = "Ad\r\n";
    for (const auto& c : cases)
        expected += QByteArray(c.written) + "\r\n";
    EXPECT_EQ(f.readAll(), expected);
    for (const auto& c : cases) {
        const QByteArray written(c.written);
        // The predicate must agree with the writer: a cell counts as a formula exactly when its
        // written form starts with an apostrophe, directly or after the opening quote.
        EXPECT_EQ(Spreadsheet::csvFieldRunsAsFormula(c.shown), written.startsWith('\'') || written.startsWith("\"'"))
            << c.shown;
    }
}

TEST(GridExport, TreeListsExportTheirTopLevelRows)
{
    QTemporaryDir dir;
    QTreeWidget tree;
    tree.setHeaderLabels({QStringLiteral("Sipariş Zamanı"), QStringLiteral("No")});
    tree.addTopLevelItem(new QTreeWidgetItem(QStringList{QStringLiteral("Bugün-   09:05"), QStringLiteral("7")}));
    const QString path = dir.filePath(QStringLiteral("a.csv"));
    ASSERT_TRUE(Export(tree, path).written);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("Sipariş Zamanı,No\r\nBugün-   09:05,7\r\n"));
}

TEST(GridExport, CancelIsSilentAndFailureIsReported)
{
    QTemporaryDir dir;
    QTableWidget grid;
    Fill(grid);
    // Needed for the visibility check at the end, since a widget that was never shown reports
    // itself as not visible.
    grid.show();
    Exported run = Export(grid, QString());
    EXPECT_FALSE(run.written);
    EXPECT_TRUE(run.failures.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    // The subfolder does not exist, so neither format can create its file.
    for (const char* name : {"/yok/liste.xlsx", "/yok/liste.csv"}) {
        // Assigning a fresh result drops the failures of the previous pass, so exactly one is
        // expected each time.
        run = Export(grid, dir.path() + QString::fromUtf8(name));
        EXPECT_FALSE(run.written);
        ASSERT_EQ(run.failures.size(), 1) << name;
        EXPECT_TRUE(run.failures[0].startsWith(QStringLiteral("Dosya kaydedilemedi:\n") + dir.path())) << name;
    }
    // The grid is shown again after the dialog.
    EXPECT_TRUE(grid.isVisible());
}

} // namespace
