#include "Spreadsheet.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zip.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Builds a package from its entries, as another spreadsheet program would write it.
bool writePackage(const QString& path, const QList<std::pair<const char*, QByteArray>>& entries)
{
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!z)
        return false;
    for (const auto& [name, bytes] : entries) {
        void* copy = malloc(size_t(bytes.size()));
        memcpy(copy, bytes.constData(), size_t(bytes.size()));
        zip_source_t* src = zip_source_buffer(z, copy, zip_uint64_t(bytes.size()), 1);
        if (!src || zip_file_add(z, name, src, ZIP_FL_OVERWRITE) < 0)
            return false;
    }
    return zip_close(z) == 0;
}

const QByteArray kRels = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>
</Relationships>)";
const QByteArray kWorkbook = R"(<?xml version="1.0" encoding="UTF-8"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<sheets><sheet name="Müşteriler" sheetId="1" r:id="rId1"/></sheets></workbook>)";

} // namespace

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
        EXPECT_FALSE(w.writeText(2, 0, QStringLiteral("rows go forward only")));
        EXPECT_FALSE(w.addSheet(QStringLiteral("Sayfa1"))); // the name is taken
        EXPECT_FALSE(w.addSheet(QStringLiteral("a/b")));
        ASSERT_TRUE(w.addSheet(QStringLiteral("Sayfa2")));
        EXPECT_TRUE(w.writeText(0, 0, QStringLiteral("ikinci")));
        EXPECT_FALSE(w.writeText(Spreadsheet::kMaxRows, 0, QStringLiteral("beyond")));
        // An earlier refusal makes the workbook fail as a whole.
        QString error;
        EXPECT_FALSE(w.close(&error));
        EXPECT_FALSE(error.isEmpty());
    }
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
    ASSERT_EQ(s.rows.size(), 4);
    EXPECT_EQ(s.rows[0], (QList<QVariant>{QStringLiteral("Ürün"), QStringLiteral("Tutar")}));
    EXPECT_EQ(s.rows[1], (QList<QVariant>{QStringLiteral("Pide, kıymalı \"özel\""), 1234.5}));
    EXPECT_TRUE(s.rows[2].isEmpty());
    EXPECT_EQ(s.rows[3], (QList<QVariant>{QVariant(), QVariant(), -0.125}));
    EXPECT_EQ(sheets->at(1).name, QStringLiteral("Sayfa2"));
    EXPECT_EQ(sheets->at(1).rows.value(0), QList<QVariant>{QStringLiteral("ikinci")});
}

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
    const QByteArray shared = R"(<?xml version="1.0" encoding="UTF-8"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="2" uniqueCount="2">
<si><t>Ad</t></si>
<si><r><t>Şe</t></r><r><rPr><b/></rPr><t xml:space="preserve">hir </t></r><rPh><t>x</t></rPh></si>
</sst>)";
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
    tiny.maxEntryBytes = 100;
    EXPECT_FALSE(Spreadsheet::read(path, &error, tiny));
    EXPECT_TRUE(error.contains(QStringLiteral("larger than")));
}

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
    c.write(whole.left(whole.size() / 2));
    c.close();
    EXPECT_FALSE(Spreadsheet::read(cut, &error));
}

TEST(Spreadsheet, CellReferences)
{
    const std::pair<const char*, int> cases[] = {{"A1", 0}, {"B7", 1}, {"Z9", 25}, {"AA12", 26}, {"az3", 51},
                                                 {"XFD1", 16383}, {"XFE1", -1}, {"1A", -1}, {"A", -1}, {"", -1},
                                                 {"A1B", -1}};
    for (const auto& [ref, column] : cases)
        EXPECT_EQ(Spreadsheet::columnOfReference(QString::fromLatin1(ref)), column) << ref;
}
