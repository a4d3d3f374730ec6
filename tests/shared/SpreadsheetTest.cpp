/*
 * Drives Spreadsheet through real files: each case puts bytes on disk, calls the writer or a
 * reader, and compares the cells or the reason for the refusal. The inputs come from three places:
 * the Writer itself, packages put together from XML strings by writePackage, and workbooks that a
 * script makes once for the SpreadsheetFiles fixture. Comparisons run at two levels, as padded
 * display texts where several file kinds must agree, and as exact QVariant values where the type
 * of a cell or its being null counts. The package cases share kWorkbook and kRels and change them
 * by text replacement, so the wording of those two strings matters to cases far below.
 */
#include "Spreadsheet.h"

#include "BiffFlags.h"
#include "PackageFile.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTime>
#include <algorithm>
#include <gtest/gtest.h>
#include <zip.h>

namespace {

// A file that cannot be opened gives an empty array, the same as an empty file. The
// before-and-after comparisons rely on this: for the file that does not exist both readings are
// empty and so equal.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The QFile closes when the function returns, which flushes its buffer, so a reader called next
// finds the bytes on disk. A short write counts as a failure.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Targets are relative to the xl folder, so worksheets/sheet1.xml must be packed as
// xl/worksheets/sheet1.xml. Later cases insert text at "</Relationships>" and at "<Relationship "
// with its blank; the blank keeps the root element, whose name goes on with an s, out of the
// replacement. A replace that finds nothing changes nothing, so a case would then test the
// unchanged part.
const QByteArray kRels = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>
</Relationships>)";
// The sheet reaches its part through r:id="rId1", which must match the Id in kRels. The "<sheets>"
// tag is the place where later cases insert nested elements or the 1904 setting, so it has to stay
// spelt this way.
const QByteArray kWorkbook = R"(<?xml version="1.0" encoding="UTF-8"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<sheets><sheet name="Müşteriler" sheetId="1" r:id="rId1"/></sheets></workbook>)";

} // namespace

// Runs twice on one path: first with refused calls mixed in, where close must fail and leave no
// file, then with just the accepted calls, whose result is read back. Cells go in by row and
// column counted from 0.
TEST(Spreadsheet, WritesAndReadsBackSheetsOfTextAndNumbers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rapor.xlsx"));
    {
        Spreadsheet::Writer w(path);
        ASSERT_TRUE(w.addSheet(QStringLiteral("Sayfa1")));
        EXPECT_TRUE(w.writeText(0, 0, QStringLiteral("Ürün"), true));
        EXPECT_TRUE(w.writeText(0, 1, QStringLiteral("Tutar"), true));
        EXPECT_TRUE(w.writeText(1, 0, QStringLiteral("Pide, kıymalı \"özel\"")));
        EXPECT_TRUE(w.writeNumber(1, 1, 1234.5));
        EXPECT_TRUE(w.writeNumber(3, 2, -0.125)); // a gap row and a gap column
        // Row 3 has been written already, so row 2 is behind the writer and is refused.
        EXPECT_FALSE(w.writeText(2, 0, QStringLiteral("rows go forward only")));
        EXPECT_FALSE(w.addSheet(QStringLiteral("Sayfa1"))); // the name is taken
        EXPECT_FALSE(w.addSheet(QStringLiteral("a/b")));
        ASSERT_TRUE(w.addSheet(QStringLiteral("Sayfa2")));
        EXPECT_TRUE(w.writeText(0, 0, QStringLiteral("ikinci")));
        // Row indexes start at 0, so the last usable row is kMaxRows - 1 and kMaxRows itself is
        // the first one refused.
        EXPECT_FALSE(w.writeText(Spreadsheet::kMaxRows, 0, QStringLiteral("beyond")));
        // An earlier refusal makes the workbook fail as a whole.
        QString error;
        EXPECT_FALSE(w.close(&error));
        EXPECT_FALSE(error.isEmpty());
    }
    // The path did not exist before, so a file here would mean that the failed close still
    // published its output.
    EXPECT_FALSE(QFile::exists(path));

    {
        Spreadsheet::Writer w(path);
        ASSERT_TRUE(w.addSheet(QStringLiteral("Sayfa1")));
        w.writeText(0, 0, QStringLiteral("Ürün"), true);
        w.writeText(0, 1, QStringLiteral("Tutar"), true);
        w.writeText(1, 0, QStringLiteral("Pide, kıymalı \"özel\""));
        w.writeNumber(1, 1, 1234.5);
        w.writeNumber(3, 2, -0.125);
        ASSERT_TRUE(w.addSheet(QStringLiteral("Sayfa2")));
        w.writeText(0, 0, QStringLiteral("ikinci"));
        QString error;
        ASSERT_TRUE(w.close(&error)) << error.toStdString();
    }
    QString error;
    const auto sheets = Spreadsheet::read(path, &error);
    ASSERT_TRUE(sheets) << error.toStdString();
    ASSERT_EQ(sheets->size(), 2);
    const Spreadsheet::Sheet& s = sheets->at(0);
    EXPECT_EQ(s.name, QStringLiteral("Sayfa1"));
    // The highest row written is index 3, which makes four rows: the untouched row 2 comes back as
    // an empty list, and the two columns skipped before -0.125 come back as null cells. Both keep
    // later cells at their own row and column index.
    ASSERT_EQ(s.rows.size(), 4);
    EXPECT_EQ(s.rows[0], (QList<QVariant>{QStringLiteral("Ürün"), QStringLiteral("Tutar")}));
    EXPECT_EQ(s.rows[1], (QList<QVariant>{QStringLiteral("Pide, kıymalı \"özel\""), 1234.5}));
    EXPECT_TRUE(s.rows[2].isEmpty());
    EXPECT_EQ(s.rows[3], (QList<QVariant>{QVariant(), QVariant(), -0.125}));
    EXPECT_EQ(sheets->at(1).name, QStringLiteral("Sayfa2"));
    EXPECT_EQ(sheets->at(1).rows.value(0), QList<QVariant>{QStringLiteral("ikinci")});
}

// Numbers keep their value under a number format, days are date cells: nothing of the sheet is
// text that a spreadsheet program would read by its own regional settings.
TEST(Spreadsheet, NumbersUnderTheirFormatAndDatesAsDates)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bicimli.xlsx"));
    {
        Spreadsheet::Writer w(path);
        EXPECT_TRUE(w.writeNumber(0, 0, 2.0, QStringLiteral("#,##0.000")));
        EXPECT_TRUE(w.writeNumber(0, 1, -1234.5, QStringLiteral("#,##0.00;(#,##0.00)")));
        // Uses the same format text as the first cell. The count over xl/styles.xml below must be
        // 1, so the second use has to share the entry of the first.
        EXPECT_TRUE(w.writeNumber(0, 2, 7, QStringLiteral("#,##0.000"))); // the format made once
        EXPECT_TRUE(w.writeDate(0, 3, QDate(2026, 12, 15), QStringLiteral("dd.mm.yyyy")));
        // A null date and a day before 1900 are refused, yet close must still succeed a few lines
        // on. That differs from the refused texts and sheet names of the first test, which spoil
        // the whole workbook.
        EXPECT_FALSE(w.writeDate(1, 0, QDate(), QStringLiteral("dd.mm.yyyy")));
        EXPECT_FALSE(w.writeDate(1, 0, QDate(1899, 12, 31), QStringLiteral("dd.mm.yyyy")));
        QString error;
        ASSERT_TRUE(w.close(&error)) << error.toStdString();
    }
    QString error;
    const auto sheets = Spreadsheet::read(path, &error);
    ASSERT_TRUE(sheets) << error.toStdString();
    EXPECT_EQ(sheets->at(0).rows.value(0), (QList<QVariant>{2.0, -1234.5, 7.0, QDate(2026, 12, 15)}));
    // The read-back shows values but not formats, so the styles part is taken straight out of the
    // zip.
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    ASSERT_TRUE(z);
    zip_file_t* f = zip_fopen(z, "xl/styles.xml", 0);
    ASSERT_TRUE(f);
    QByteArray styles(1 << 16, '\0');
    // zip_fread gives the number of bytes read or -1 on failure; the max turns -1 into 0, so a
    // failed read leaves an empty array and the checks below fail with a message. The buffer holds
    // 65,536 bytes, and a longer styles part would be cut there.
    styles.truncate(qsizetype(std::max<zip_int64_t>(zip_fread(f, styles.data(), zip_uint64_t(styles.size())), 0)));
    zip_fclose(f);
    zip_close(z);
    EXPECT_EQ(styles.count("formatCode=\"#,##0.000\""), 1) << styles.constData();
    EXPECT_TRUE(styles.contains("formatCode=\"dd.mm.yyyy\"")) << styles.constData();
}

// The first writer goes out of scope without close, and the old bytes must still be there. The
// second is given a folder that does not exist; its error is looked for at close, not at the
// constructor or the write.
TEST(Spreadsheet, AFailedWriteKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("eski.xlsx"));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old contents");
    old.close();
    {
        Spreadsheet::Writer w(path);
        w.writeText(0, 0, QStringLiteral("never closed"));
    }
    EXPECT_EQ(readAll(path), "old contents");
    // Hidden files are listed too, so a leftover temporary file with a leading dot would raise the
    // count above the one old file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);

    Spreadsheet::Writer nowhere(QStringLiteral("/nonexistent-folder/x.xlsx"));
    nowhere.writeText(0, 0, QStringLiteral("x"));
    QString error;
    EXPECT_FALSE(nowhere.close(&error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(Spreadsheet, ReadsSharedStringsAndCellTypesOfOtherWriters)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("baska.xlsx"));
    // The second string is split into formatted runs: "Şe" and "hir " must join to "Şehir " with
    // the trailing blank kept, while the x inside rPh, a phonetic hint, must not get into the
    // text.
    const QByteArray shared = R"(<?xml version="1.0" encoding="UTF-8"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="2" uniqueCount="2">
<si><t>Ad</t></si>
<si><r><t>Şe</t></r><r><rPr><b/></rPr><t xml:space="preserve">hir </t></r><rPh><t>x</t></rPh></si>
</sst>)";
    // Cells B1 and the whole of row 2 are left out on purpose. The reader has to place cells by
    // their references, giving a null at index 1 of the first row and three rows in all, not two.
    // Row 3 then holds one cell for each of the types b, str, plain number and inlineStr.
    const QByteArray sheet = R"(<?xml version="1.0" encoding="UTF-8"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
<row r="1"><c r="A1" t="s"><v>0</v></c><c r="C1" t="s"><v>1</v></c></row>
<row r="3"><c r="A3" t="b"><v>1</v></c><c r="B3" t="str"><v>formül</v></c><c r="C3"><v>2.5E3</v></c><c r="D3" t="inlineStr"><is><t>satır içi</t></is></c></row>
</sheetData></worksheet>)";
    ASSERT_TRUE(writePackage(path, {{"xl/workbook.xml", kWorkbook},
                                    {"xl/_rels/workbook.xml.rels", kRels},
                                    {"xl/sharedStrings.xml", shared},
                                    {"xl/worksheets/sheet1.xml", sheet}}));
    QString error;
    const auto sheets = Spreadsheet::read(path, &error);
    ASSERT_TRUE(sheets) << error.toStdString();
    ASSERT_EQ(sheets->size(), 1);
    EXPECT_EQ(sheets->at(0).name, QStringLiteral("Müşteriler"));
    const auto& rows = sheets->at(0).rows;
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (QList<QVariant>{QStringLiteral("Ad"), QVariant(), QStringLiteral("Şehir ")}));
    EXPECT_EQ(rows[2], (QList<QVariant>{true, QStringLiteral("formül"), 2500.0, QStringLiteral("satır içi")}));

    // Over the size limit of an entry: refused before it is unpacked.
    Spreadsheet::ReadLimits tiny;
    // Each of the four XML parts is longer than 100 bytes, so it does not matter which one the
    // reader opens first.
    tiny.maxEntryBytes = 100;
    EXPECT_FALSE(Spreadsheet::read(path, &error, tiny));
    EXPECT_TRUE(error.contains(QStringLiteral("larger than")));
}

// Goes from no file at all, over a file that is no zip, to packages that open but lack something
// needed. Each must give no sheets; the message text is checked just where the cause has to be
// named.
TEST(Spreadsheet, RefusesWhatIsNoWorkbook)
{
    QTemporaryDir dir;
    QString error;
    EXPECT_FALSE(Spreadsheet::read(dir.filePath(QStringLiteral("missing.xlsx")), &error));
    EXPECT_FALSE(error.isEmpty());

    const QString text = dir.filePath(QStringLiteral("text.xlsx"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("just some text, no package");
    f.close();
    EXPECT_FALSE(Spreadsheet::read(text, &error));

    // A package without a workbook entry, and one with a broken shared string index.
    const QString noBook = dir.filePath(QStringLiteral("nobook.xlsx"));
    ASSERT_TRUE(writePackage(noBook, {{"hello.txt", "hi"}}));
    EXPECT_FALSE(Spreadsheet::read(noBook, &error));
    const QString badIndex = dir.filePath(QStringLiteral("badindex.xlsx"));
    // The string table holds one entry, so 0 is its single valid index and the cell's 7 points
    // past the end. The refusal has to mention the shared string, which shows that it was not
    // caused by another part of this very short package.
    ASSERT_TRUE(writePackage(badIndex, {{"xl/workbook.xml", kWorkbook},
                                        {"xl/_rels/workbook.xml.rels", kRels},
                                        {"xl/sharedStrings.xml", "<sst><si><t>a</t></si></sst>"},
                                        {"xl/worksheets/sheet1.xml",
                                         "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>7</v></c></row>"
                                         "</sheetData></worksheet>"}}));
    EXPECT_FALSE(Spreadsheet::read(badIndex, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("shared string")));

    // A package cut short.
    const QByteArray whole = readAll(badIndex);
    const QString cut = dir.filePath(QStringLiteral("cut.xlsx"));
    QFile c(cut);
    ASSERT_TRUE(c.open(QIODevice::WriteOnly));
    // A zip keeps its central directory at the end, so the first half of the bytes has lost the
    // list of its entries.
    c.write(whole.left(whole.size() / 2));
    c.close();
    EXPECT_FALSE(Spreadsheet::read(cut, &error));
}

// A parser that goes one call deeper for each element could run out of stack on such input, so the
// reader must turn it down with a reason. Each case spoils one of the four parts and keeps the
// other three good, which ties the reported failure to that part.
TEST(Spreadsheet, PartsNestedTooDeepOrWithTooManyAttributesAreRefusedWithoutACrash)
{
    // `levels` elements one inside the other around a text.
    const auto nested = [](int levels) {
        return QByteArray("<b>").repeated(levels) + "x" + QByteArray("</b>").repeated(levels);
    };
    const QByteArray sheetHead = "<worksheet><sheetData><row r=\"1\">";
    const QByteArray sheetTail = "</row></sheetData></worksheet>";
    const QByteArray plainSheet = sheetHead + "<c r=\"A1\" t=\"s\"><v>0</v></c>" + sheetTail;
    const QByteArray plainStrings = "<sst><si><t>a</t></si></sst>";
    // The names run from x0 to x199999 and are all different, because XML forbids the same
    // attribute twice in one element; with repeated names the part could be refused for that and
    // not for the number of attributes.
    QByteArray flood;
    for (int i = 0; i < 200000; ++i)
        flood += " x" + QByteArray::number(i) + "=\"1\"";
    const QByteArray deepCell = sheetHead + "<c r=\"A1\" t=\"inlineStr\"><is><t>" + nested(100000) + "</t></is></c>" + sheetTail;
    // The last case marks the accepted edge: worksheet, sheetData, row, c, is and t make six open
    // elements, and 58 nested ones bring the depth to 64. The deep cases use 100,000 levels, far
    // past it. Only the cell value case expects Damaged, since there the first inner element is
    // already wrong.
    const struct {
        const char* name;
        QByteArray sheet, strings, workbook, rels;
        Spreadsheet::ReadFailure failure;
    } cases[] = {
        {"inline string cell", deepCell, plainStrings, kWorkbook, kRels, Spreadsheet::ReadFailure::TooDeep},
        {"shared string", plainSheet, "<sst><si><t>" + nested(100000) + "</t></si></sst>", kWorkbook, kRels,
         Spreadsheet::ReadFailure::TooDeep},
        // A value holds no elements: refused at the first, however deep they go.
        {"cell value", sheetHead + "<c r=\"A1\"><v>" + nested(100000) + "</v></c>" + sheetTail, plainStrings, kWorkbook,
         kRels, Spreadsheet::ReadFailure::Damaged},
        {"sheet data", sheetHead + nested(100000) + sheetTail, plainStrings, kWorkbook, kRels,
         Spreadsheet::ReadFailure::TooDeep},
        {"workbook", plainSheet, plainStrings, QByteArray(kWorkbook).replace("<sheets>", nested(100000) + "<sheets>"),
         kRels, Spreadsheet::ReadFailure::TooDeep},
        {"relationships", plainSheet, plainStrings, kWorkbook,
         QByteArray(kRels).replace("</Relationships>", nested(100000) + "</Relationships>"),
         Spreadsheet::ReadFailure::TooDeep},
        // A row, a cell or a string with 200,000 attributes: refused before the part is read.
        {"row with 200,000 attributes", QByteArray(plainSheet).replace("<row r=\"1\"", "<row r=\"1\"" + flood),
         plainStrings, kWorkbook, kRels, Spreadsheet::ReadFailure::TooManyAttributes},
        {"cell with 200,000 attributes", QByteArray(plainSheet).replace("<c r=\"A1\"", "<c r=\"A1\"" + flood),
         plainStrings, kWorkbook, kRels, Spreadsheet::ReadFailure::TooManyAttributes},
        {"shared string with 200,000 attributes", plainSheet, "<sst><si><t" + flood + ">a</t></si></sst>", kWorkbook,
         kRels, Spreadsheet::ReadFailure::TooManyAttributes},
        {"relationship with 200,000 attributes", plainSheet, plainStrings, kWorkbook,
         QByteArray(kRels).replace("<Relationship ", "<Relationship" + flood + " "), Spreadsheet::ReadFailure::TooManyAttributes},
        // Nested as deep as the reader allows (six levels down to <t>): read, the nested text kept.
        {"inline string at the limit",
         sheetHead + "<c r=\"A1\" t=\"inlineStr\"><is><t>" + nested(58) + "</t></is></c>" + sheetTail,
         plainStrings, kWorkbook, kRels, Spreadsheet::ReadFailure::None},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        // The case name becomes the file name, so a new name must not hold a slash.
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".xlsx"));
        ASSERT_TRUE(writePackage(path, {{"xl/workbook.xml", c.workbook},
                                        {"xl/_rels/workbook.xml.rels", c.rels},
                                        {"xl/sharedStrings.xml", c.strings},
                                        {"xl/worksheets/sheet1.xml", c.sheet}}))
            << c.name;
        // Taken before the read and compared after it, for accepted and refused packages alike:
        // reading must not alter the file.
        const QByteArray before = readAll(path);
        Spreadsheet::ReadFailure failure = Spreadsheet::ReadFailure::None;
        QString error;
        const auto sheet = Spreadsheet::readFirstSheet(path, &failure, &error);
        EXPECT_EQ(failure, c.failure) << c.name << ": " << error.toStdString();
        if (c.failure == Spreadsheet::ReadFailure::None) {
            ASSERT_TRUE(sheet) << c.name;
            ASSERT_EQ(sheet->rows.size(), 1) << c.name;
            EXPECT_EQ(sheet->rows[0].value(0).toString(), QStringLiteral("x")) << c.name;
        } else {
            EXPECT_FALSE(sheet) << c.name;
            EXPECT_FALSE(error.isEmpty()) << c.name;
        }
        EXPECT_EQ(readAll(path), before) << c.name;
    }
}

// Letters count in base 26 with A as 1, and the result is one less. For AZ that is 1 * 26 + 26 - 1
// = 51, in either letter case; for XFD it is 24 * 676 + 6 * 26 + 4 - 1 = 16383, the last column.
// XFE lies past it and gives -1, as do references without letters, without digits or with letters
// after the digits.
TEST(Spreadsheet, CellReferences)
{
    const std::pair<const char*, int> cases[] = {{"A1", 0}, {"B7", 1}, {"Z9", 25}, {"AA12", 26}, {"az3", 51},
                                                 {"XFD1", 16383}, {"XFE1", -1}, {"1A", -1}, {"A", -1}, {"", -1},
                                                 {"A1B", -1}};
    for (const auto& [ref, column] : cases)
        EXPECT_EQ(Spreadsheet::columnOfReference(QString::fromLatin1(ref)), column) << ref;
}

namespace {

using Failure = Spreadsheet::ReadFailure;

// Rows as lines of cells between bars, readable when a comparison fails.
std::vector<std::string> lines(const QList<QStringList>& rows)
{
    // Plain std::string values are used because GoogleTest prints them as text when two vectors
    // differ.
    std::vector<std::string> out;
    for (const QStringList& row : rows)
        out.push_back(row.join(QLatin1Char('|')).toStdString());
    return out;
}

// The texts of a sheet, every row padded to the widest.
QList<QStringList> texts(const Spreadsheet::Sheet& sheet)
{
    // Two passes: the first finds the widest row, the second fills shorter rows with empty texts.
    // A missing cell and a null cell therefore look the same here, so tests that must tell them
    // apart compare sheet.rows directly.
    qsizetype width = 0;
    for (const auto& row : sheet.rows)
        width = std::max(width, row.size());
    QList<QStringList> out;
    for (const auto& row : sheet.rows) {
        QStringList line;
        for (qsizetype c = 0; c < width; ++c)
            line << (c < row.size() ? Spreadsheet::cellText(row[c]) : QString());
        out << line;
    }
    return out;
}

// Rows 5 and 6 as the fixtures hold them from C5, the date and time in Turkish form.
QList<QStringList> expectedPlain()
{
    // Six rows of 27 empty texts cover A1 to AA6. Indexes start at 0, so C5 is rows[4][2] and AA6
    // is rows[5][26]; the first four rows stay empty because reading starts at A1 and not at the
    // first filled cell.
    QList<QStringList> rows(6, QStringList(27));
    rows[4][2] = QStringLiteral("Çağrı Öztürk");
    rows[4][3] = QStringLiteral("12,5");
    rows[4][4] = QStringLiteral("12,5");
    rows[4][5] = QStringLiteral("05.01.2024");
    rows[4][6] = QStringLiteral("#DIV/0!");
    rows[5][2] = QStringLiteral("İĞÜŞÖÇ ığüşöç");
    rows[5][3] = QStringLiteral("42");
    rows[5][4] = QStringLiteral("05.01.2024 14:30");
    rows[5][5] = QStringLiteral("DOĞRU");
    rows[5][26] = QStringLiteral("AA sütunu");
    return rows;
}

// Builds the same table as expectedPlain: four line breaks for the empty rows 1 to 4, then two
// delimiters to skip columns A and B. With a comma as delimiter 12,5 must be quoted, or it would
// split into two cells. The 21 delimiters lead from column index 5 to 26, which is AA.
QByteArray plainCsvLines(char delimiter)
{
    const QByteArray d(1, delimiter);
    QByteArray number = "12,5";
    if (delimiter == ',')
        number = "\"12,5\"";
    return "\n\n\n\n" + d + d + "Çağrı Öztürk" + d + number + d + number + d + "05.01.2024" + d + "#DIV/0!\n" + d + d
           + "İĞÜŞÖÇ ığüşöç" + d + "42" + d + "05.01.2024 14:30" + d + "DOĞRU" + QByteArray(21, delimiter) + "AA sütunu\n";
}

// Hidden entries and folders are included, so anything left behind by a read shows up when two
// listings are compared.
QStringList folderListing(const QString& path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// The workbooks of other programs, made once for all cases by the fixture script.
class SpreadsheetFiles : public ::testing::Test
{
protected:
    // Runs once before the first test of the suite. The script gets up to two minutes; if it does
    // not start, runs over, crashes or ends with a code other than 0, s_made stays false. The
    // outcome is kept in statics so that SetUp can report it for every test along with the
    // script's own error output.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        QProcess maker;
        maker.start(QStringLiteral(SHEET_PYTHON), {QStringLiteral(SHEET_MAKER), s_dir->path()});
        s_made = maker.waitForFinished(120000) && maker.exitStatus() == QProcess::NormalExit && maker.exitCode() == 0;
        s_makerErrors = QString::fromUtf8(maker.readAllStandardError());
    }
    // Deleting the QTemporaryDir also removes the folder with the script's workbooks and whatever
    // the tests wrote there.
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on workbooks
    // that were not made.
    void SetUp() override { ASSERT_TRUE(s_made) << s_makerErrors.toStdString(); }
    // Usable only between SetUpTestSuite and TearDownTestSuite, while s_dir points to a folder.
    static QString file(const char* name) { return s_dir->filePath(QString::fromLatin1(name)); }

    // One folder serves the whole suite: a file written by one test is still there for the next,
    // so folder listings are compared within a test and not against a fixed list.
    static inline QTemporaryDir* s_dir = nullptr;
    static inline bool s_made = false;
    static inline QString s_makerErrors;
};

TEST_F(SpreadsheetFiles, FirstSheetFromA1OfEveryKind)
{
    const QByteArray utf8 = plainCsvLines(';');
    const QByteArray windows = QStringEncoder("windows-1254").encode(QString::fromUtf8(utf8));
    // Makes sure that the encoding really changed the bytes; otherwise the code page case would
    // only repeat the UTF-8 one.
    ASSERT_NE(windows, utf8);
    // An empty csv means that the script has made the file already.
    struct Case {
        const char* name;
        QByteArray csv; // written by the test when not empty
    } cases[] = {
        {"plain.xlsx", {}},
        {"plain.xls", {}},
        {"bom-semicolon.csv", "\xEF\xBB\xBF" + QByteArray(utf8).replace("\n", "\r\n")},
        {"comma.csv", plainCsvLines(',')},
        {"turkish-codepage.csv", windows},
    };
    for (const Case& c : cases) {
        if (!c.csv.isEmpty()) {
            ASSERT_TRUE(writeFile(file(c.name), c.csv));
        }
        // Starts with a wrong value on purpose: finding None afterwards proves that a successful
        // read sets the reason itself.
        Failure failure = Failure::TooLarge;
        QString error;
        const auto sheet = Spreadsheet::readFirstSheet(file(c.name), &failure, &error);
        ASSERT_TRUE(sheet) << c.name << ": " << error.toStdString();
        EXPECT_EQ(failure, Failure::None) << c.name;
        // CSV cells are all texts while workbook cells have types, so the five files can only be
        // compared by their display texts. The typed values of the two workbooks are checked in
        // the loop below.
        EXPECT_EQ(lines(texts(*sheet)), lines(expectedPlain())) << c.name;
    }
    // Workbooks keep what the cells are: the hidden first sheet's date is a date.
    for (const char* name : {"plain.xlsx", "plain.xls"}) {
        // The failure pointer may be null, and the error argument may be left out, when the caller
        // wants just the sheet.
        const auto sheet = Spreadsheet::readFirstSheet(file(name), nullptr);
        ASSERT_TRUE(sheet) << name;
        EXPECT_EQ(sheet->name, QStringLiteral("Gizli")) << name;
        EXPECT_EQ(sheet->rows[4][5], QVariant(QDate(2024, 1, 5))) << name;
        EXPECT_EQ(sheet->rows[5][4], QVariant(QDateTime(QDate(2024, 1, 5), QTime(14, 30)))) << name;
        EXPECT_EQ(sheet->rows[4][4], QVariant(12.5)) << name;
        EXPECT_EQ(sheet->rows[5][3], QVariant(42.0)) << name;
        EXPECT_EQ(sheet->rows[5][5], QVariant(true)) << name;
        const auto all = Spreadsheet::read(file(name));
        ASSERT_TRUE(all) << name;
        ASSERT_EQ(all->size(), 2) << name;
        EXPECT_EQ(all->at(1).name, QStringLiteral("İkinci")) << name;
    }
}

// Both readers, for the first sheet and for the whole book, must give the same reason for each
// file. The two CSV files are written before the listing is taken, so they belong to the state
// that has to stay the same.
TEST_F(SpreadsheetFiles, HostileFilesGiveAReasonAndLeaveEverythingAsItWas)
{
    ASSERT_TRUE(writeFile(file("open-quote.csv"), "Ad;Not\nAli;\"kapanmayan tırnak\nVeli;1\n"));
    // A doubled quote inside quotes closes nothing.
    ASSERT_TRUE(writeFile(file("open-doubled.csv"), "Ad;Not\nAli;\"iki \"\" tırnak\n"));
    const struct {
        const char* name;
        Failure failure;
    } cases[] = {
        {"bomb.xlsx", Failure::TooLarge},       {"rows.xlsx", Failure::TooLarge},
        {"rows.xls", Failure::TooLarge},        {"rows.csv", Failure::TooLarge},
        {"strings.xlsx", Failure::CellTooLong}, {"cut.xls", Failure::Damaged},
        {"open-quote.csv", Failure::Damaged},   {"open-doubled.csv", Failure::Damaged},
        {"text.xlsx", Failure::NotASpreadsheet},
        {"missing.xls", Failure::Missing},
    };
    const QStringList before = folderListing(s_dir->path());
    for (const auto& c : cases) {
        const QByteArray bytes = readAll(file(c.name));
        Failure failure = Failure::None;
        QString error;
        EXPECT_FALSE(Spreadsheet::readFirstSheet(file(c.name), &failure, &error)) << c.name;
        EXPECT_EQ(failure, c.failure) << c.name << ": " << error.toStdString();
        EXPECT_FALSE(error.isEmpty()) << c.name;
        // Cleared so that the second check cannot pass on the reason left by the first call.
        failure = Failure::None;
        // The arguments come in another order than in readFirstSheet: here the error is second and
        // the failure last, after the limits.
        EXPECT_FALSE(Spreadsheet::read(file(c.name), &error, Spreadsheet::ReadLimits(), &failure)) << c.name;
        EXPECT_EQ(failure, c.failure) << c.name;
        EXPECT_EQ(readAll(file(c.name)), bytes) << c.name;
    }
    EXPECT_EQ(folderListing(s_dir->path()), before);
}

TEST_F(SpreadsheetFiles, AMacroIsNeverRunOnlyTheCellsAreRead)
{
    // The rows must equal those of plain.xlsx, so the script has to give both workbooks the same
    // first sheet. The listing around the two reads shows whether reading left anything in the
    // folder.
    const QStringList before = folderListing(s_dir->path());
    const auto withMacro = Spreadsheet::readFirstSheet(file("macro.xlsx"), nullptr);
    const auto plain = Spreadsheet::readFirstSheet(file("plain.xlsx"), nullptr);
    ASSERT_TRUE(withMacro);
    ASSERT_TRUE(plain);
    EXPECT_EQ(withMacro->rows, plain->rows);
    EXPECT_EQ(folderListing(s_dir->path()), before);
}

// BiffFlags takes the raw bytes of the file and gives, for each sheet, just the truth and error
// cells. The first sheet has two, the error in G5 (row 4, column 6) and the truth value; the
// second has none but is still listed, so sheets can be matched by position.
TEST_F(SpreadsheetFiles, XlsTruthAndErrorCellsFromTheWorkbookStream)
{
    const QByteArray whole = readAll(file("plain.xls"));
    const auto flags = BiffFlags::read(whole);
    ASSERT_TRUE(flags);
    ASSERT_EQ(flags->size(), 2);
    EXPECT_EQ(flags->at(0).name, QStringLiteral("Gizli"));
    EXPECT_EQ(flags->at(1).name, QStringLiteral("İkinci"));
    ASSERT_EQ(flags->at(0).cells.size(), 2);
    EXPECT_EQ(flags->at(0).cells[0].row, 4);
    EXPECT_EQ(flags->at(0).cells[0].column, 6);
    EXPECT_EQ(flags->at(0).cells[0].value, QVariant(QStringLiteral("#DIV/0!")));
    EXPECT_EQ(flags->at(0).cells[1].value, QVariant(true));
    EXPECT_TRUE(flags->at(1).cells.isEmpty());

    // Cut or spoilt anywhere: never read outside the bytes (the sanitizer watches), and the
    // reader either reads the book or calls it damaged.
    const QString cut = file("cut-here.xls");
    // Starts at 0, so empty input is covered too. 61 is odd and shares no factor with a power of
    // two, so the cuts keep shifting against any block size of that kind. The results of BiffFlags
    // are dropped, because here it only matters that the calls come back.
    for (qsizetype n = 0; n < whole.size(); n += 61) {
        BiffFlags::read(whole.left(n));
        QByteArray spoilt = whole;
        // The two bytes FF 7F, read as a little-endian 16-bit number as xls stores them, make
        // 32,767, so where they hit a length field it claims far more data than follows.
        spoilt[n] = char(0xFF);
        if (n + 1 < spoilt.size())
            spoilt[n + 1] = char(0x7F);
        BiffFlags::read(spoilt);
        ASSERT_TRUE(writeFile(cut, whole.left(n)));
        Failure failure = Failure::None;
        Spreadsheet::readFirstSheet(cut, &failure);
        EXPECT_TRUE(failure == Failure::None || failure == Failure::Damaged || failure == Failure::NotASpreadsheet) << n;
    }
    // The folder is shared with the other tests of the suite, so the scratch file is taken out
    // again.
    QFile::remove(cut);

    // The last pair is a code outside the list of errors and must give an empty text.
    const std::pair<int, const char*> codes[] = {{0x00, "#NULL!"}, {0x07, "#DIV/0!"}, {0x0F, "#VALUE!"}, {0x17, "#REF!"},
                                                 {0x1D, "#NAME?"}, {0x24, "#NUM!"},   {0x2A, "#N/A"},    {0x2B, ""}};
    for (const auto& [code, text] : codes)
        EXPECT_EQ(BiffFlags::errorText(code), QString::fromLatin1(text)) << code;
}

TEST(Spreadsheet, LimitsHoldAtTheirEdge)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("edge.csv"));
    // Cell length counts UTF-16 units, not bytes. 32,767 letters ş take 65,534 bytes and still
    // fit; an emoji takes two units, so 16,383 of them make 32,766 and fit, while 16,384 make
    // 32,768 and do not. For columns, 16,383 semicolons put the x in column 16,384, the last one
    // allowed. Blank lines after the last filled row are dropped and do not count towards the
    // 32,767 rows.
    const struct {
        const char* what;
        QByteArray csv;
        bool fits;
        // Applies just to cases that do not fit; those over the cell length name their own reason.
        Failure refused = Failure::TooLarge;
    } cases[] = {
        {"32,767 rows", QByteArray("x\n").repeated(32767), true},
        {"32,768 rows", QByteArray("x\n").repeated(32768), false},
        {"32,768 lines, the last ones empty", QByteArray("x\n").repeated(32767) + "\n\n", true},
        {"16,384 columns", QByteArray(16383, ';') + "x\n", true},
        {"16,385 columns", QByteArray(16384, ';') + "x\n", false},
        {"32,767 characters", QByteArray(32767, 'x'), true},
        {"32,768 characters", QByteArray(32768, 'x'), false, Failure::CellTooLong},
        {"32,767 Turkish letters", QByteArray("ş").repeated(32767), true},
        {"32,766 characters in pairs of two", QByteArray("😀").repeated(16383), true},
        {"32,768 characters in pairs of two", QByteArray("😀").repeated(16384), false, Failure::CellTooLong},
        {"a field of 100,000 bytes", QByteArray(100000, 'x'), false, Failure::CellTooLong},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(writeFile(path, c.csv));
        Failure failure = Failure::None;
        const auto sheet = Spreadsheet::readFirstSheet(path, &failure);
        EXPECT_EQ(bool(sheet), c.fits) << c.what;
        EXPECT_EQ(failure, c.fits ? Failure::None : c.refused) << c.what;
    }

    // The cell cap counts from A1 to each row's last cell.
    ASSERT_TRUE(writeFile(path, ";;x\n;;;y\n"));
    Spreadsheet::ReadLimits limits;
    // The first row counts 3 cells and the second 4, empty ones included, which makes exactly 7;
    // with a cap of 6 the same bytes are refused.
    limits.maxCells = 7;
    Failure failure = Failure::None;
    EXPECT_TRUE(Spreadsheet::readFirstSheet(path, &failure, nullptr, limits));
    limits.maxCells = 6;
    EXPECT_FALSE(Spreadsheet::readFirstSheet(path, &failure, nullptr, limits));
    EXPECT_EQ(failure, Failure::TooLarge);
    // The file size, before it is read.
    limits = Spreadsheet::ReadLimits();
    // The text has 9 bytes, one more than allowed. The limits were set back to their defaults
    // first, so the cell cap of 6 cannot be what refuses it.
    limits.maxEntryBytes = 8;
    EXPECT_FALSE(Spreadsheet::readFirstSheet(path, &failure, nullptr, limits));
    EXPECT_EQ(failure, Failure::TooLarge);
}

TEST(Spreadsheet, CsvFieldsAndLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("alanlar.csv"));
    // The delimiter is settled by the first line, looking only outside quotes: a semicolon there
    // wins, otherwise it is the comma. A quote opens a quoted field only at the field's start;
    // later in the field it is an ordinary letter. Expected rows are as wide as the widest one,
    // because texts() pads them: "a;b" followed by "c" gives a second row of "c" and an empty
    // text.
    const struct {
        const char* what;
        QByteArray csv;
        QList<QStringList> rows;
    } cases[] = {
        {"the first line's semicolon wins over later commas", "a;b\nc,d;e\n", {{"a", "b"}, {"c,d", "e"}}},
        {"commas when the first line has no semicolon", "a,b\n\"c;d\",e\n", {{"a", "b"}, {"c;d", "e"}}},
        {"a quoted field keeps its quotes, line break and blanks", "\" a \"\"b\"\"\n c \";x\n", {{" a \"b\"\n c ", "x"}}},
        {"a semicolon in quotes does not choose it", "\"a;b\",c\n", {{"a;b", "c"}}},
        {"a quote inside a field is a letter", "5\" ekran;x\n", {{"5\" ekran", "x"}}},
        {"blank lines inside are rows, at the end they are not", "a\n\nb\r\n\r\n\r\n", {{"a"}, {""}, {"b"}}},
        {"CR LF ends a row once, a blank CR LF line is a row", "a\r\n\r\nb\r\n", {{"a"}, {""}, {"b"}}},
        {"CR alone ends a row", "a\rb\r", {{"a"}, {"b"}}},
        {"a line break in quotes stays as written", "\"x\r\ny\";z\r\n", {{"x\r\ny", "z"}}},
        {"a last line without its line break", "a;b\nc", {{"a", "b"}, {"c", ""}}},
        {"empty fields at a line's end do not widen it", "a;;\n;b\n", {{"a", ""}, {"", "b"}}},
        {"Windows-1254 letters", "\xDE\xFE\xDD\xFD\xD0\xF0;\x80\n", {{"ŞşİıĞğ", "€"}}},
        {"a quote right after the chosen semicolon opens a field", "a;\"b;c\"\n", {{"a", "b;c"}}},
        {"quotes on later lines: inside a field, opening one, doubled, over a line break",
         "a;b\nx\"y;\"p;\"\"q\"\"\"\n\"r\ns\";t\n", {{"a", "b"}, {"x\"y", "p;\"q\""}, {"r\ns", "t"}}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(writeFile(path, c.csv));
        QString error;
        const auto sheet = Spreadsheet::readFirstSheet(path, nullptr, &error);
        ASSERT_TRUE(sheet) << c.what << ": " << error.toStdString();
        EXPECT_EQ(lines(texts(*sheet)), lines(c.rows)) << c.what;
        // CSV has no sheet name, so the file name without its ending is used.
        EXPECT_EQ(sheet->name, QStringLiteral("alanlar")) << c.what;
    }
}

namespace {

// Rows of exact cells: a null pointer stands for an empty (null) cell.
QList<QList<QVariant>> cellRows(std::initializer_list<std::initializer_list<const char*>> rows)
{
    // A null pointer becomes an invalid QVariant, while "" becomes a QVariant holding an empty
    // string. The two do not compare equal, and the byte order mark case depends on that.
    QList<QList<QVariant>> out;
    for (const auto& row : rows) {
        QList<QVariant> cells;
        for (const char* cell : row)
            cells << (cell ? QVariant(QString::fromUtf8(cell)) : QVariant());
        out << cells;
    }
    return out;
}

std::string describe(const QList<QList<QVariant>>& rows)
{
    // Null cells print as <null> and empty texts as [], so a failure shows a difference that plain
    // text would hide.
    std::string out;
    for (const QList<QVariant>& row : rows) {
        for (const QVariant& cell : row)
            out += cell.isNull() ? std::string("<null>") : "[" + cell.toString().toStdString() + "]";
        out += "\n";
    }
    return out;
}

} // namespace

TEST(Spreadsheet, CsvCellsComeBackExactly)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("hucreler.csv"));
    // The encoding is chosen for the whole file, not for each cell. In the last case one FE byte
    // in the second row makes the reader take everything as Windows-1254, so ş in the first row,
    // stored as C5 9F, comes back as "ÅŸ". In "a\xC3;b" the C3 announces a second byte but a
    // semicolon follows, which has the same effect.
    const struct {
        const char* what;
        QByteArray csv;
        QList<QList<QVariant>> rows;
    } cases[] = {
        {"ASCII over several words of eight bytes", "abcdefghijklmnop qrstuvw;x;12345678\n",
         cellRows({{"abcdefghijklmnop qrstuvw", "x", "12345678"}})},
        {"Turkish letters between and after ASCII runs", "Çağrı Öztürk, Şişli İstanbul;ğ;aaaaaaaaİ\n",
         cellRows({{"Çağrı Öztürk, Şişli İstanbul", "ğ", "aaaaaaaaİ"}})},
        {"three- and four-byte characters among two-byte ones", "€ 5;😀 tamam;ş€😀a\n",
         cellRows({{"€ 5", "😀 tamam", "ş€😀a"}})},
        {"quoted cells with commas, doubled quotes and a line break", "\"a,b\"\"c\"\"\nd\",e\n",
         cellRows({{"a,b\"c\"\nd", "e"}})},
        {"BOM and CR LF", "\xEF\xBB\xBFşa;b\r\nc;d\r\n", cellRows({{"şa", "b"}, {"c", "d"}})},
        {"a BOM at a cell's start is dropped, inside a cell it is kept",
         "\xEF\xBB\xBF\xEF\xBB\xBF" "a;b\xEF\xBB\xBF" "c;\xEF\xBB\xBF;d\n", cellRows({{"a", "b\xEF\xBB\xBF" "c", "", "d"}})},
        {"empty cells are null, a row's trailing ones are left out", ";a;;b;;\n", cellRows({{nullptr, "a", nullptr, "b"}})},
        {"ragged rows and a blank line", "a\nb,c,d\n\ne", cellRows({{"a"}, {"b", "c", "d"}, {}, {"e"}})},
        {"a quoted cell that closes at the very end", "a;\"b;c\"", cellRows({{"a", "b;c"}})},
        {"a quoted empty cell is null", "\"\";x\n", cellRows({{nullptr, "x"}})},
        // Not UTF-8 anywhere in the file: every cell is read as Windows-1254.
        {"a two-byte letter cut at a cell's end", "a\xC3;b\n", cellRows({{"aÃ", "b"}})},
        {"an overlong form", "x\xC0\x80;y\n", cellRows({{"xÀ€", "y"}})},
        {"a byte that is not UTF-8 after valid rows", "ş;a\nb\xFE\n", cellRows({{"ÅŸ", "a"}, {"bş"}})},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(writeFile(path, c.csv));
        QString error;
        const auto sheet = Spreadsheet::readFirstSheet(path, nullptr, &error);
        ASSERT_TRUE(sheet) << c.what << ": " << error.toStdString();
        EXPECT_EQ(describe(sheet->rows), describe(c.rows)) << c.what;
        EXPECT_EQ(sheet->rows, c.rows) << c.what;
        // Digits such as 12345678 must stay text: CSV cells are not turned into numbers, dates or
        // truth values.
        for (const QList<QVariant>& row : sheet->rows)
            for (const QVariant& cell : row)
                EXPECT_TRUE(cell.isNull() || cell.typeId() == QMetaType::QString) << c.what;
    }
}

// A QString taken from a cell has to behave like any other: end in a zero, change without touching
// other cells, and outlive the sheet. This guards against cells that only point into memory shared
// with their neighbours or owned by the sheet.
TEST(Spreadsheet, CsvCellsAreTextsOfTheirOwn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ayri.csv"));
    ASSERT_TRUE(writeFile(path, "abc;şef;ghi\njkl;;mno\n"));
    auto sheet = Spreadsheet::readFirstSheet(path, nullptr);
    ASSERT_TRUE(sheet);
    for (const QList<QVariant>& row : sheet->rows)
        for (const QVariant& cell : row)
            if (!cell.isNull()) {
                const QString text = cell.toString();
                // The unit just behind the text must be the terminating zero and not the first
                // letter of the next cell.
                EXPECT_EQ(text.utf16()[text.size()], 0) << text.toStdString();
            }

    // Changing one cell leaves its neighbours as they were.
    QString changed = sheet->rows[0][1].toString();
    // The append needs more room than the cell had, and the write to index 0 changes a letter in
    // place; neither may reach the row in the sheet, which is compared just after.
    changed += QStringLiteral("-uzun bir ek");
    changed[0] = QLatin1Char('S');
    EXPECT_EQ(changed, QStringLiteral("Sef-uzun bir ek"));
    EXPECT_EQ(sheet->rows[0], cellRows({{"abc", "şef", "ghi"}})[0]);

    // Rows whose cells lie in more than one of the reader's blocks, and a cell as long as one.
    QByteArray csv;
    QList<QList<QVariant>> expected;
    for (int r = 0; r < 12; ++r) {
        // Each row holds about 10,000 characters, and the lengths grow by one per row so that the
        // cells do not start at evenly spaced places. The row added after the loop has a cell of
        // 32,767 characters, the longest that is accepted.
        const QByteArray a(7000 + r, char('a' + r)), b = QByteArray("ğ").repeated(3000 + r);
        csv += a + ";;" + b + "\n";
        expected << QList<QVariant>{QString::fromUtf8(a), QVariant(), QString::fromUtf8(b)};
    }
    csv += QByteArray(32767, 'z') + "\n";
    expected << QList<QVariant>{QString(32767, QLatin1Char('z'))};
    ASSERT_TRUE(writeFile(path, csv));
    auto big = Spreadsheet::readFirstSheet(path, nullptr);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->rows, expected);
    QString last = big->rows[11][2].toString();
    // The sheet goes away before the append, so the copied text must not depend on it. Row 11
    // holds 3000 + 11 = 3,011 letters, which the expected value repeats.
    big.reset();
    last.append(QStringLiteral("son"));
    EXPECT_EQ(last, QString::fromUtf8(QByteArray("ğ").repeated(3011) + "son"));

    // The last cell kept of all grows in place of the others and stays whole.
    QString kept = sheet->rows[0][0].toString();
    sheet.reset();
    kept += QString(200, QLatin1Char('x'));
    kept.prepend(QStringLiteral(">"));
    EXPECT_EQ(kept, QStringLiteral(">abc") + QString(200, QLatin1Char('x')));
    EXPECT_EQ(kept.utf16()[kept.size()], 0);
}

TEST(Spreadsheet, CsvQuoteLeftOpenAtTheEnd)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tirnak.csv"));
    // The four inputs are a quoted field that just ends, one whose last two quotes are a doubled
    // quote and so close nothing, one with a letter after its second quote, and one that swallows
    // the following line because line breaks and semicolons inside quotes are text. All must be
    // called damaged and not be returned as a shortened table.
    for (const QByteArray& csv : {QByteArray("a;\"b"), QByteArray("a;\"b\"\""), QByteArray("a;\"b\"c\n"),
                                  QByteArray("a;\"b\nc;d\n")}) {
        ASSERT_TRUE(writeFile(path, csv));
        Failure failure = Failure::None;
        EXPECT_FALSE(Spreadsheet::readFirstSheet(path, &failure)) << csv.toStdString();
        EXPECT_EQ(failure, Failure::Damaged) << csv.toStdString();
    }
}

TEST(Spreadsheet, DateFormatsOfOtherWriters)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("tarih.xlsx"));
    // A cell's s attribute is an index into cellXfs, whose entry names the number format. The
    // single entry in cellStyleXfs carries the date format 14 as a trap: a reader that counted it
    // would turn style 0 into a date. Formats 165, 166 and 168 hold letters in a colour name, in
    // quotes and after underscores, and must not be taken for dates.
    const QByteArray styles = R"(<?xml version="1.0" encoding="UTF-8"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="5"><numFmt numFmtId="164" formatCode="[$-41F]dd\.mm\.yyyy;@"/><numFmt numFmtId="165" formatCode="[Red]0.00"/>
<numFmt numFmtId="166" formatCode="&quot;d&quot;0"/><numFmt numFmtId="167" formatCode="h:mm"/><numFmt numFmtId="168" formatCode="#,##0.00 _T_L"/></numFmts>
<cellStyleXfs count="1"><xf numFmtId="14"/></cellStyleXfs>
<cellXfs count="7"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="165"/><xf numFmtId="166"/><xf numFmtId="167"/><xf numFmtId="168"/></cellXfs>
</styleSheet>)";
    // kRels has no link to a styles part, so one is added here.
    const QByteArray rels = QByteArray(kRels).replace(
        "</Relationships>",
        R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>)");
    // Day 1 is 1 January 1900, and the format counts a 29 February 1900 that did not exist as day
    // 60. Day 59 is therefore 28 February and 61 is 1 March, while 60 has no date and stays a
    // number. The fraction .604166666664 is a hair under 14.5 / 24, so the time must be rounded:
    // cutting it off would give 14:29:59. Style 9 lies past the seven entries and leaves a plain
    // number.
    const struct {
        const char* what;
        int style;
        const char* value;
        QVariant cell;
    } cases[] = {
        {"no format", 0, "45296", 45296.0},
        {"built-in short date", 1, "45296", QDate(2024, 1, 5)},
        {"Turkish date with a locale tag", 2, "45296", QDate(2024, 1, 5)},
        {"date and time", 1, "45296.604166666664", QDateTime(QDate(2024, 1, 5), QTime(14, 30))},
        {"the days before the missing 29 February 1900", 1, "59", QDate(1900, 2, 28)},
        {"the days after it", 1, "61", QDate(1900, 3, 1)},
        {"29 February 1900 stays a number", 1, "60", 60.0},
        {"a colour is no date", 3, "12.5", 12.5},
        {"a quoted letter is no date", 4, "7", 7.0},
        {"a time of day", 5, "0.5", QTime(12, 0)},
        {"escaped letters are no date", 6, "1234.5", 1234.5},
        {"a negative number under a date format", 1, "-3", -3.0},
        {"a style that does not exist", 9, "45296", 45296.0},
    };
    for (const auto& c : cases) {
        const QByteArray sheet = QByteArray(R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="A1" s=")")
                                 + QByteArray::number(c.style) + "\"><v>" + c.value + "</v></c></row></sheetData></worksheet>";
        ASSERT_TRUE(writePackage(path, {{"xl/workbook.xml", kWorkbook},
                                        {"xl/_rels/workbook.xml.rels", rels},
                                        {"xl/styles.xml", styles},
                                        {"xl/sharedStrings.xml", "<sst/>"},
                                        {"xl/worksheets/sheet1.xml", sheet}}));
        QString error;
        const auto read = Spreadsheet::readFirstSheet(path, nullptr, &error);
        ASSERT_TRUE(read) << c.what << ": " << error.toStdString();
        ASSERT_EQ(read->rows.size(), 1) << c.what;
        EXPECT_EQ(read->rows[0].value(0), c.cell) << c.what;
    }

    // The 1904 date system counts from 1 January 1904.
    const QByteArray book1904 = QByteArray(kWorkbook).replace("<sheets>", "<workbookPr date1904=\"1\"/><sheets>");
    ASSERT_TRUE(writePackage(path, {{"xl/workbook.xml", book1904},
                                    {"xl/_rels/workbook.xml.rels", rels},
                                    {"xl/styles.xml", styles},
                                    {"xl/sharedStrings.xml", "<sst/>"},
                                    {"xl/worksheets/sheet1.xml",
                                     R"(<worksheet><sheetData><row r="1"><c r="A1" s="1"><v>1</v></c></row></sheetData></worksheet>)"}}));
    const auto read = Spreadsheet::readFirstSheet(path, nullptr);
    ASSERT_TRUE(read);
    // Day 0 is 1 January 1904 in this system, so the value 1 is the 2nd.
    EXPECT_EQ(read->rows[0].value(0), QVariant(QDate(1904, 1, 2)));
}

TEST(Spreadsheet, CellTextsInTurkishForm)
{
    // Numbers show at most 15 significant digits, so 0.1 + 0.2 gives 0,3 while 123456789012.345
    // keeps all of its 15. There is no grouping of thousands, minus zero loses its sign, and very
    // large or small values take an exponent of at least two digits. Seconds appear when they are
    // not zero: 14:30 but 01:02:03.
    const struct {
        QVariant cell;
        const char* text;
    } cases[] = {
        {QVariant(), ""},
        {QStringLiteral(" metin "), " metin "},
        {12.5, "12,5"},
        {42.0, "42"},
        {-0.5, "-0,5"},
        {-0.0, "0"},
        {0.1 + 0.2, "0,3"},
        {123456789012.345, "123456789012,345"},
        {1234567.0, "1234567"},
        {1e20, "1E+20"},
        {0.000015, "1,5E-05"},
        {true, "DOĞRU"},
        {false, "YANLIŞ"},
        {QDate(2024, 1, 5), "05.01.2024"},
        {QTime(14, 30), "14:30"},
        {QTime(1, 2, 3), "01:02:03"},
        {QDateTime(QDate(2024, 12, 31), QTime(9, 5)), "31.12.2024 09:05"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Spreadsheet::cellText(c.cell), QString::fromUtf8(c.text)) << c.text;
}
