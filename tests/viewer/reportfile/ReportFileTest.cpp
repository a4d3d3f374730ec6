/*
 * Checks the report format from both ends: the bytes written for a Report, and the lines, record
 * types and fields read back from raw bytes. A record is one line that starts with a type digit;
 * apart from the title, whose text stands alone, its fields each end with a TAB. The writing tests
 * use a temporary folder that goes away with the test. The line reading tests feed bytes from
 * memory through lines(), which runs a LineReader to its end and collects what it delivered.
 */
#include "ReportFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ReportFile;

namespace {

// A file that cannot be opened reads as empty, so a missing report shows up as a failed comparison
// in the test.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct SeenLine {
    qint64 offset;
    QByteArray bytes;
    bool ended;
};

// Loops until next() returns false, and only then asks for the status, which tells a normal end
// from a refusal. The bytes of each line are copied, so the list does not depend on the reader's
// storage.
QList<SeenLine> lines(const QByteArray& data, qint64 chunk, ReadStatus* status = nullptr, Limits limits = {})
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    LineReader reader(buffer, limits, chunk);
    LineReader::Line line;
    QList<SeenLine> out;
    while (reader.next(line))
        out.append({line.offset, line.bytes.toByteArray(), line.ended});
    if (status)
        *status = reader.status();
    return out;
}

} // namespace

TEST(ReportFile, WritesTheSummaryDeliveryPlanByteForByte)
{
    Report r;
    r.titles << QStringLiteral("İCMAL TESLİMAT PLANI");
    // The sixth header is empty but still gets its TAB, which is why the expected line ends with
    // two: one closes "Tutar", one closes the empty field.
    r.headers << QStringLiteral("Sıra No") << QStringLiteral("Ürün Kodu") << QStringLiteral("Ürün Tanımı")
              << QStringLiteral("Toplam Miktar") << QStringLiteral("Tutar") << QString();
    r.widths = QStringList(6, QStringLiteral("15"));
    r.totals << "??" << "??" << "??" << "??" << "++" << "??";
    r.kinds << "T" << "T" << "T" << "3" << "C" << "T";
    r.rows << QStringList{"1", " 1001", " Pide", "2", "90,00", ""};
    QTemporaryDir dir;
    const QString path = dir.filePath(QLatin1String(kFileName));
    ASSERT_TRUE(Write_Report_File(path, r));
    const QByteArray expected = QStringLiteral(
        "1İCMAL TESLİMAT PLANI\r\n"
        "2Sıra No\tÜrün Kodu\tÜrün Tanımı\tToplam Miktar\tTutar\t\t\r\n"
        "315\t15\t15\t15\t15\t15\t\r\n"
        "4??\t??\t??\t??\t++\t??\t\r\n"
        "5T\tT\tT\t3\tC\tT\t\r\n"
        "91\t 1001\t Pide\t2\t90,00\t\t\r\n").toUtf8();
    EXPECT_EQ(readAll(path), expected);
}

TEST(ReportFile, CellTextCannotBreakTheRecordStructure)
{
    // A note with a line break and a tab would otherwise start a new record or a new field.
    EXPECT_EQ(Format_Record(Data, {QStringLiteral("a\r\n9x\ty"), QStringLiteral("b\x01")}),
              QByteArray("9a  9x y\tb \t"));
    // Each control character becomes one space, so the TAB and the line feed here leave the
    // title's length unchanged.
    EXPECT_EQ(Format_Title(QStringLiteral("Başlık\tiki\nsatır")), QStringLiteral("1Başlık iki satır").toUtf8());
    EXPECT_EQ(Clean_Text(QStringLiteral("düz metin")), QStringLiteral("düz metin"));
}

TEST(ReportFile, ReplacingTheFileLeavesAnOpenReaderOnTheOldOne)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QLatin1String(kFileName));
    Report first;
    first.titles << QStringLiteral("BİRİNCİ");
    ASSERT_TRUE(Write_Report_File(path, first));
    // Nothing is read through this handle until the second report is written. A writer that
    // truncated the file in place would therefore make readLine() return the second title.
    QFile reader(path);
    ASSERT_TRUE(reader.open(QIODevice::ReadOnly));
    Report second;
    second.titles << QStringLiteral("İKİNCİ");
    ASSERT_TRUE(Write_Report_File(path, second));
    EXPECT_TRUE(reader.readLine().startsWith(QStringLiteral("1BİRİNCİ").toUtf8()));
    EXPECT_TRUE(readAll(path).startsWith(QStringLiteral("1İKİNCİ").toUtf8()));
}

TEST(ReportFile, AFailedWriteLeavesNoFile)
{
    Writer w(QStringLiteral("/nonexistent-folder/RAPTEMP.TXT"));
    EXPECT_FALSE(w.isOpen());
    w.writeTitle(QStringLiteral("x"));
    EXPECT_FALSE(w.commit());
    QString error;
    EXPECT_FALSE(Write_Report_File(QStringLiteral("/nonexistent-folder/RAPTEMP.TXT"), Report(), &error));
    EXPECT_FALSE(error.isEmpty());
    QTemporaryDir dir;
    {
        // The scope ends without commit(), so the destructor has to clear away what was written.
        // The listing below includes hidden files to catch a leftover temporary one too.
        Writer abandoned(dir.filePath(QStringLiteral("R.TXT")));
        abandoned.writeTitle(QStringLiteral("yarım"));
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

TEST(ReportFile, RecordTypes)
{
    // A leading digit gives its own value even where no name is used for it, as with 6, 7 and 8.
    // An empty line, a letter or a leading blank gives Unknown; blanks are not skipped to find a
    // digit.
    const std::pair<const char*, int> cases[] = {
        {"1Başlık", Title}, {"2a\t", Headers}, {"3", Widths}, {"4", Totals}, {"5", Kinds}, {"9", Data},
        {"0x", 0},          {"6", 6},          {"7", 7},      {"8", 8},      {"", Unknown}, {"A1", Unknown},
        {" 9", Unknown},
    };
    for (const auto& [line, type] : cases)
        EXPECT_EQ(Record_Type(QByteArrayView(line)), type) << line;
}

TEST(ReportFile, SplitsFieldsAsTheFormatSays)
{
    // The text is what follows the type digit. TAB ends a field and does not separate two, so
    // "x\t\t\ty" gives "x" and two empty fields, and the "y" is dropped.
    struct Case {
        const char* text;
        QStringList fields;
    };
    const Case cases[] = {
        {"a\tb", {"a"}},                      // text after the last TAB is no field
        {"", {}},                             // a line holding only its type digit
        {"   ", {}},
        {" a  \t  b\t", {" a", "  b"}},       // trailing blanks go, leading blanks stay
        {"\t\t", {"", ""}},
        {"x\t\t\ty", {"x", "", ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Split_Fields(QByteArrayView(c.text)), c.fields) << c.text;
    EXPECT_EQ(Split_Fields(QStringLiteral("Ürün \tŞ\t").toUtf8()), (QStringList{"Ürün", "Ş"}));
}

TEST(ReportFile, CountsCharactersNotBytes)
{
    EXPECT_EQ(Text_Length(QStringLiteral("Sıra No").toUtf8()), 7);
    EXPECT_EQ(Text_Length(QByteArrayView("")), 0);
    // Six letters of two bytes and a euro sign of three make 15 bytes, but 7 characters.
    EXPECT_EQ(Text_Length(QStringLiteral("İĞÜŞÖÇ€").toUtf8()), 7);
}

TEST(ReportFile, LineReaderHandlesLineEndsAndChunkBorders)
{
    const QByteArray data = "1abc\r\n2d\n\r\n9" + QByteArray(300, 'x') + "\r\n9end";
    for (qint64 chunk : {64, 100, 1 << 20}) {
        const auto seen = lines(data, chunk);
        ASSERT_EQ(seen.size(), 5) << chunk;
        EXPECT_EQ(seen[0].bytes, "1abc");
        EXPECT_EQ(seen[0].offset, 0);
        EXPECT_EQ(seen[1].bytes, "2d");
        EXPECT_EQ(seen[1].offset, 6);
        EXPECT_EQ(seen[2].bytes, "");
        EXPECT_EQ(seen[3].bytes.size(), 301);
        EXPECT_EQ(seen[3].offset, 11);
        EXPECT_TRUE(seen[3].ended);
        EXPECT_EQ(seen[4].bytes, "9end");
        EXPECT_FALSE(seen[4].ended);
    }
    EXPECT_TRUE(lines("", 64).isEmpty());
    // A final line end does not produce an extra empty line after it.
    const auto oneEnded = lines("9a\t\r\n", 64);
    ASSERT_EQ(oneEnded.size(), 1);
    EXPECT_TRUE(oneEnded[0].ended);
}

TEST(ReportFile, LineReaderRefusesBinaryAndOverlongLines)
{
    ReadStatus status;
    // The explicit length of 15 keeps the bytes after the NUL, where a plain C string would stop.
    lines(QByteArray("1title\r\n9a\0b\t\r\n", 15), 64, &status);
    EXPECT_EQ(status, ReadStatus::NotText);

    Limits small;
    // The limit leaves out the line end: 1 + 99 bytes plus "\r\n" still pass. The line of 501
    // bytes ends the reading, so "9later" is not delivered either.
    small.maxLineBytes = 100;
    const auto seen = lines("1ok\r\n9" + QByteArray(500, 'y') + "\r\n9later\r\n", 64, &status, small);
    EXPECT_EQ(status, ReadStatus::LineTooLong);
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].bytes, "1ok");
    // A line right at the limit is taken.
    lines("9" + QByteArray(99, 'z') + "\r\n", 64, &status, small);
    EXPECT_EQ(status, ReadStatus::Ok);
}
