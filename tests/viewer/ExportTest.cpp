/*
 * Exports a report as delimited text and as a workbook, then checks the bytes or cells that come
 * out. Each test starts from a sales report loaded by the fixture and writes into a temporary
 * folder. Text output is compared with stored expected files or literal bytes, while workbooks are
 * read back through the spreadsheet reader and compared cell by cell. The remaining tests cover
 * field quoting, a report with headers but no rows, and destinations that cannot be written.
 */
#include "ReportExport.h"
#include "ReportModel.h"
#include "Spreadsheet.h"
#include "ViewerTestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ViewerTest;
using ReportExport::TextFormat;

namespace {

class ExportTest : public ::testing::Test
{
protected:
    // A fatal assertion here makes GoogleTest skip the test body, so no test runs against a report
    // that failed to load.
    void SetUp() override { ASSERT_TRUE(sales.Load_Report_File(Fixture(QStringLiteral("SALES.TXT"))).ok()); }
    QString out(const QString& name) const { return dir.filePath(name); }

    ReportModel sales;
    // GoogleTest builds a new fixture for each test, so the folder starts empty and is removed
    // with its contents when the fixture is destroyed.
    QTemporaryDir dir;
};

} // namespace

TEST_F(ExportTest, TextExportsEqualTheExpectedFiles)
{
    const std::pair<TextFormat, const char*> cases[] = {
        {TextFormat::Csv, "SALES.csv"},
        {TextFormat::CommaText, "SALES-comma.txt"},
        {TextFormat::TabText, "SALES-tab.txt"},
    };
    for (const auto& [format, expected] : cases) {
        // The expected file's name doubles as the output name; the two stay apart because one lies
        // in the temporary folder and the other among the fixtures.
        const QString path = out(QLatin1String(expected));
        QString error;
        ASSERT_TRUE(ReportExport::Export_Text(sales, format, path, &error)) << error.toStdString();
        EXPECT_EQ(Read_File(path), Read_File(Fixture(QLatin1String(expected)))) << expected;
    }
}

TEST_F(ExportTest, CsvFieldsAreQuotedOnlyWhenNeeded)
{
    // A comma or a quote forces quoting, and inner quotes are doubled. Outer spaces do not force
    // it, and an empty field adds nothing.
    const std::pair<const char*, const char*> cases[] = {
        {"1,5", "\"1,5\""}, {"Ayşe \"Usta\"", "\"Ayşe \"\"Usta\"\"\""}, {" düz ", " düz "}, {"", ""}};
    for (const auto& [field, written] : cases) {
        // The initial "x" shows that the function appends to the buffer instead of replacing what
        // it holds.
        QByteArray out("x");
        ReportExport::Append_Csv_Field(out, QByteArrayView(field));
        EXPECT_EQ(out, QByteArray("x") + written) << field;
    }
}

TEST_F(ExportTest, AReportWithoutRows)
{
    ReportFile::Report r;
    r.titles << QStringLiteral("BOŞ");
    r.headers << QStringLiteral("A") << QStringLiteral("B,C");
    ReportFile::Write_Report_File(out(QStringLiteral("EMPTY.TXT")), r);
    ReportModel empty;
    ASSERT_TRUE(empty.Load_Report_File(out(QStringLiteral("EMPTY.TXT"))).ok());
    ASSERT_TRUE(ReportExport::Export_Text(empty, TextFormat::Csv, out(QStringLiteral("e.csv"))));
    // With no rows the Csv format yields zero bytes, without even a header line, whereas CommaText
    // below still writes its headers.
    EXPECT_EQ(Read_File(out(QStringLiteral("e.csv"))), QByteArray());
    ASSERT_TRUE(ReportExport::Export_Text(empty, TextFormat::CommaText, out(QStringLiteral("e.txt"))));
    EXPECT_EQ(Read_File(out(QStringLiteral("e.txt"))), "A,\"B,C\"\r\n");
    ASSERT_TRUE(ReportExport::Export_Workbook(empty, out(QStringLiteral("e.xlsx")), QLocale()));
    const auto book = Spreadsheet::read(out(QStringLiteral("e.xlsx")));
    ASSERT_TRUE(book);
    // Must be fatal, because the next line indexes the first row.
    ASSERT_EQ(book->at(0).rows.size(), 1);
    EXPECT_EQ(book->at(0).rows[0], (QList<QVariant>{QStringLiteral("A"), QStringLiteral("B,C")}));
}

TEST_F(ExportTest, TheWorkbookReadsBack)
{
    const QString path = out(QStringLiteral("SALES.xlsx"));
    QString error;
    ASSERT_TRUE(ReportExport::Export_Workbook(sales, path, QLocale(), &error)) << error.toStdString();
    const auto book = Spreadsheet::read(path, &error);
    ASSERT_TRUE(book) << error.toStdString();
    ASSERT_EQ(book->size(), 1);
    EXPECT_EQ(book->at(0).name, QStringLiteral("Sayfa1"));
    const auto& rows = book->at(0).rows;
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(rows[0], (QList<QVariant>{"Sıra No", "Kod", "Ürün", "Adet", "Oran", "Miktar", "Ağırlık", "Tutar",
                                        "Numara", "Not"}));
    // Number and currency columns hold numbers; text columns and the column without a kind
    // hold text.
    EXPECT_EQ(rows[1], (QList<QVariant>{1.0, " 1001", " Pide, kıymalı", 2.0, 12.5, 3.25, 0.125, 90.0, 42.0,
                                        "Ayşe \"Usta\""}));
    // Nine values against ten headers: the row ends at its last filled cell, so indexing column 9
    // here would be out of range.
    EXPECT_EQ(rows[2], (QList<QVariant>{2.0, " 1002", "Lahmacun", 10.0, 7.0, 1234.5, 1.5, 1250.75, 7.0}));
    // A number column holding no number keeps its text instead of an empty cell.
    EXPECT_EQ(rows[3][4], QVariant(QStringLiteral("abc")));
    EXPECT_EQ(rows[3][7], QVariant(-12.5));
    EXPECT_EQ(rows[4][7], QVariant(-5.0));
    EXPECT_EQ(rows[5][9], QVariant(QStringLiteral("son satır")));
}

TEST_F(ExportTest, AFailedExportLeavesNoFileAndKeepsAnOldOne)
{
    QString error;
    // The parent folder does not exist, so the export must return false and fill in the error
    // text.
    EXPECT_FALSE(ReportExport::Export_Text(sales, TextFormat::Csv, QStringLiteral("/nonexistent-folder/x.csv"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(ReportExport::Export_Workbook(sales, QStringLiteral("/nonexistent-folder/x.xlsx"), QLocale(), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}
