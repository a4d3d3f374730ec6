/*
 * Checks how ReportModel reads a report file, whole or in steps. A file consists of lines whose
 * first character gives the record type: 1 for a title, 2 for headers, 3 for widths, 4 for totals,
 * 5 for kinds and 9 for a data row, with each field after a 2, 3, 4, 5 or 9 ended by a TAB.
 * Load_Report_File reads to the end at once, while Open_Report_File reads a head that
 * Continue_Load, Ensure_Rows or Finish_Load later extends. Both ways must end in the same state,
 * including the measured widths and the error status. Tests either write files with ReportFile or
 * spell out the bytes where the record rules themselves matter.
 */
#include "ReportModel.h"
#include "ViewerTestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ViewerTest;
using Status = ReportModel::LoadStatus;

namespace {

// GoogleTest builds a new fixture for each test, so every test starts with its own empty directory
// and a count of zero.
class ReportModelTest : public ::testing::Test
{
protected:
    // Loads a report file made of the given lines (each ended by CR LF).
    ReportModel::LoadResult load(const QByteArray& lines, ReportModel& model)
    {
        // The counter gives each load a file of its own, so a second load in the same test does
        // not overwrite the file behind the first model.
        const QString path = m_dir.filePath(QStringLiteral("R%1.TXT").arg(++m_count));
        Write_File(path, lines);
        return model.Load_Report_File(path);
    }
    // Just builds a name inside the temporary directory; the file need not exist, which the test
    // for a missing file relies on.
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    int m_count = 0;
};

// Each line is taken as a C string and so ends at its first NUL. Input with a NUL inside has to be
// built from an array and an explicit length instead.
QByteArray crlf(std::initializer_list<const char*> lines)
{
    QByteArray out;
    for (const char* l : lines)
        out += QByteArray(l) + "\r\n";
    return out;
}

} // namespace

TEST_F(ReportModelTest, WhatTheWriterWritesReadsBackToTheSameRecords)
{
    ReportFile::Report r;
    r.titles << QStringLiteral("KASA RAPORU") << QStringLiteral(" Şube: Kadıköy") << QStringLiteral("Üçüncü");
    r.headers << "Sıra" << "Açıklama" << "Adet" << "Sayı" << "Oran" << "Tutar2" << "Ağırlık" << "Bakiye" << "Kod" << "Boş";
    // The ten lists run in parallel, one entry per column. The 6 belongs to the column of kind Z,
    // whose mask takes its length from the width and becomes \"000000\".
    r.widths << "15" << "15" << "15" << "15" << "15" << "15" << "15" << "15" << "6" << "15";
    r.totals << "??" << "??" << "++" << "++" << "??" << "++" << "++" << "++" << "??" << "??";
    r.kinds << "N" << "T" << "F" << "N" << "1" << "2" << "3" << "C" << "Z" << "";
    // The values cover what a text format could easily damage: leading blanks, quotes, commas,
    // grouping points and leading zeros. They must come back character for character.
    r.rows << QStringList{"1", " baş boşluklu", "3", "1.000", "2,5", "10,25", "0,125", "-4,00", "000012", ""};
    r.rows << QStringList{"2", "İçinde \"tırnak\", virgül", "", "7", "0,0", "0,00", "1,000", "(1,00)", "000100", "not"};
    // Ten empty fields must come back as ten empty strings, which is not the same as the empty
    // list returned for a row that does not exist.
    r.rows << QStringList(10, QString());
    const QString file = path(QStringLiteral("RAPTEMP.TXT"));
    ASSERT_TRUE(ReportFile::Write_Report_File(file, r));

    ReportModel m;
    const auto loaded = m.Load_Report_File(file);
    ASSERT_TRUE(loaded.ok());
    EXPECT_FALSE(loaded.truncated);
    EXPECT_EQ(loaded.skippedLines, 0);
    EXPECT_EQ(m.Title_Count, 3);
    EXPECT_EQ(m.Report_Titles[0], r.titles[0]);
    EXPECT_EQ(m.Report_Titles[1], r.titles[1]); // leading blanks stay
    EXPECT_EQ(m.Report_Titles[2], r.titles[2]);
    EXPECT_EQ(m.Column_Count(), 10);
    EXPECT_EQ(m.Column_Headers, r.headers);
    EXPECT_EQ(m.Column_Totals, (QList<bool>{false, false, true, true, false, true, true, true, false, false}));
    using RM = ReportModel;
    EXPECT_EQ(m.Column_Kinds, (QList<int>{RM::kKindNumber, RM::kKindText, RM::kKindNumber, RM::kKindNumber,
                                          RM::kKindNumber, RM::kKindNumber, RM::kKindNumber, RM::kKindCurrency,
                                          RM::kKindNumber, RM::kKindNone}));
    // The format follows from the kind: N and F give whole numbers, 1 to 3 that many decimals, C
    // parentheses for negatives, T plain text, and an empty kind no format.
    EXPECT_EQ(m.Column_Formats, (QStringList{"#,##0", "@", "#,##0", "#,##0", "#,##0.0", "#,##0.00", "#,##0.000",
                                             "#,##0.00;(#,##0.00)", "000000", ""}));
    ASSERT_EQ(m.Row_Count(), 3);
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(m.Row(n + 1), r.rows[n]) << n;
    // Rows count from 1, so 0 and 4 both lie outside a report of three rows and give an empty
    // list.
    EXPECT_TRUE(m.Row(0).isEmpty());
    EXPECT_TRUE(m.Row(4).isEmpty());
}

TEST_F(ReportModelTest, LoadsTheSalesFixture)
{
    ReportModel m;
    const auto loaded = m.Load_Report_File(Fixture(QStringLiteral("SALES.TXT")));
    ASSERT_TRUE(loaded.ok());
    EXPECT_EQ(loaded.skippedLines, 2); // the records 7 and 8
    EXPECT_EQ(m.Title_Count, 2);
    EXPECT_EQ(m.Row_Count(), 5);
    // Measured widths: the longest text of each column (header, width, flag, kind and data
    // fields alike); the currency column grows by 40 %: 8 + 8 / 2.5 = 11.2 gives 11.
    EXPECT_EQ(m.Column_Widths, (QList<int>{7, 5, 14, 4, 4, 8, 7, 11, 6, 11}));
    EXPECT_EQ(m.Column_Formats[8], QStringLiteral("00000")); // five zeros: the width record said 5
    // Row returns the fields as they stand in the file. \"abc\" stays in a column of numbers, and
    // \"123\" gets no leading zeros although the mask of its column is 00000.
    EXPECT_EQ(m.Row(3), (QStringList{"3", " 1003", "Ayran", "1", "abc", "0,00", "0,000", "-12,50", "123", "iade"}));
}

TEST_F(ReportModelTest, TitlesBeyondTheTenthAreCountedNotKept)
{
    QByteArray lines;
    // Twelve titles go beyond the ten that are kept. Title_Count still reports 12, and the page
    // height calculation depends on that number, so code that walks Report_Titles must not use the
    // count as its limit.
    for (int i = 1; i <= 12; ++i)
        lines += "1Başlık " + QByteArray::number(i) + "\r\n";
    lines += "2A\t\r\n";
    ReportModel m;
    ASSERT_TRUE(load(lines, m).ok());
    EXPECT_EQ(m.Title_Count, 12);
    EXPECT_EQ(m.Report_Titles[9], QStringLiteral("Başlık 10"));

    // A report without title records is valid; the count is 0 and the title slots are empty.
    ReportModel none;
    ASSERT_TRUE(load(crlf({"2A\t", "9x\t"}), none).ok());
    EXPECT_EQ(none.Title_Count, 0);
    EXPECT_TRUE(none.Report_Titles[0].isEmpty());
}

TEST_F(ReportModelTest, WidthsAreMeasuredAndCapped)
{
    const QByteArray seventy(70, 'x');
    const QByteArray forty(40, '9');
    ReportModel m;
    // Widths count characters, not bytes: \"Kısa\" measures 4 although its ı takes two bytes in
    // UTF-8. The currency column gets its 40 % extra before the cap of 50 is applied.
    ASSERT_TRUE(load("2Kısa\tUzun\tPara\t\r\n5T\tT\tC\t\r\n9a\t" + seventy + "\t" + forty + "\t\r\n", m).ok());
    EXPECT_EQ(m.Column_Widths, (QList<int>{4, 50, 50})); // 70 → 50; 40 → 56 → 50
}

TEST_F(ReportModelTest, ColumnExtentsKeepTheCandidatesForTheWidestField)
{
    // Column 1: many short fields, one wide and one long; column 2: amounts.
    QByteArray lines = "2Ad\tTutar\t\r\n5T\tC\t\r\n";
    // The two hundred rows repeat ten short texts and bring amounts from 0,50 to 199,50. The
    // fields that decide the extents come after them, so they must still find a place among
    // candidates already collected.
    for (int n = 0; n < 200; ++n)
        lines += "9ab" + QByteArray::number(n % 10) + "\t" + QByteArray::number(n) + ",50\t\r\n";
    lines += "9WWWW\t1.365,00\t\r\n9iiiiiiiiiii\t-7,25\t\r\n9ab1\t999,99\t\r\n";
    ReportModel m;
    ASSERT_TRUE(load(lines, m).ok());
    ASSERT_EQ(m.Column_Extents.size(), 2);
    const auto& names = m.Column_Extents[0];
    EXPECT_TRUE(names.widest.contains(QStringLiteral("WWWW")));        // widest in a proportional font
    EXPECT_TRUE(names.widest.contains(QStringLiteral("iiiiiiiiiii"))); // longest
    EXPECT_EQ(names.widest.count(QStringLiteral("ab1")), 1);            // each text once
    // The list stays this short however many rows the report has, so measuring it in a real font
    // costs the same for any report.
    EXPECT_LE(names.widest.size(), 2 * ReportModel::ColumnExtent::kCandidates);

    // The largest amount is kept under two readings because the separators are ambiguous until a
    // locale is chosen.
    const auto& amounts = m.Column_Extents[1];
    // With a decimal comma: 1.365,00 stands for 1365, 999,99 for up to 1000 once rounded.
    EXPECT_EQ(amounts.largestComma, 1365);
    // With a decimal point the comma is no separator: 999,99 stands for 99999.
    EXPECT_EQ(amounts.largestPoint, 99999);
    // The sign is recorded apart from the size, since −7,25 is far from the largest amount and
    // would otherwise leave no trace.
    EXPECT_TRUE(amounts.negative);
    EXPECT_FALSE(names.negative);

    // −1 stands for a column without any digits, which a largest amount of 0 could not express.
    ReportModel noDigits;
    ASSERT_TRUE(load("2A\t\r\n9x\t\r\n", noDigits).ok());
    EXPECT_EQ(noDigits.Column_Extents.value(0).largestComma, -1);
}

TEST_F(ReportModelTest, RecordRulesOfTheReader)
{
    ReportModel m;
    // Z before any width has no zeros; " N" and a lone "+" match nothing; " ++" counts.
    ASSERT_TRUE(load(crlf({"5Z\t N\tT\t", "35\t7\t", "5T\tZ\t", "4 ++\t+\t", "2a\tb\tc\t", "9a\tb", "9",
                           "0x\t", "6y\t", "7z\t", "8w\t", "Abc\t", " 9\t", ""}),
                     m)
                    .ok());
    // The first kind record asked for Z, but a later one says T, and the later record wins.
    EXPECT_EQ(m.Column_Formats[0], QStringLiteral("@"));
    // By the time the second kind record asks for Z, the width record has set 7, hence seven
    // zeros. Records take effect in file order.
    EXPECT_EQ(m.Column_Formats[1], QStringLiteral("0000000"));
    // The second kind record has just two fields, so the third column keeps the T from the first.
    EXPECT_EQ(m.Column_Formats[2], QStringLiteral("@"));
    EXPECT_EQ(m.Column_Kinds[1], ReportModel::kKindNumber);
    EXPECT_EQ(m.Column_Totals, (QList<bool>{true, false, false}));
    // Two lines count as rows, \"9a\" and the lone \"9\". The line \" 9\" begins with a blank, so
    // its first character is not a record type.
    ASSERT_EQ(m.Row_Count(), 2);
    EXPECT_EQ(m.Row(1), QStringList{"a"}); // "b" has no TAB after it
    EXPECT_TRUE(m.Row(2).isEmpty());

    // The mask is built when the kind record is read. With no width before it there are no zeros
    // to put in, and the format stays empty.
    ReportModel first;
    ASSERT_TRUE(load(crlf({"5Z\t", "2h\t"}), first).ok());
    EXPECT_EQ(first.Column_Formats[0], QString());

    // A width far beyond any column only makes a mask of at most 255 zeros.
    ReportModel huge;
    ASSERT_TRUE(load(crlf({"399999999999\t-4\t", "5Z\tZ\t"}), huge).ok());
    EXPECT_EQ(huge.Column_Formats[0], QString(255, QLatin1Char('0')));
    // A negative width gives no zeros, just like a missing one.
    EXPECT_EQ(huge.Column_Formats[1], QString());

    // A leading blank matters for kinds but not for totals: \" N\" is not recognised, while \"
    // ++\" above is.
    ReportModel blank;
    ASSERT_TRUE(load(crlf({"5 N\t"}), blank).ok());
    EXPECT_EQ(blank.Column_Formats[0], QString());
    EXPECT_EQ(blank.Column_Kinds[0], ReportModel::kKindNone);
}

TEST_F(ReportModelTest, LongRowsAndManyColumnsArriveWhole)
{
    // A row of 730 characters: the old 510-character record cut fields off here.
    QStringList fields;
    // Each field has 7 + 53 = 60 characters but 7 + 106 = 113 bytes, since ş takes two bytes in
    // UTF-8. A limit that counted bytes would be reached sooner than one that counted characters.
    for (int c = 0; c < 12; ++c)
        fields << QStringLiteral("alan%1-").arg(c, 2, 10, QLatin1Char('0')) + QString(53, QChar(u'ş'));
    QStringList many;
    for (int c = 0; c < 200; ++c)
        many << QString::number(c);
    ReportFile::Report r;
    // Headers are the only column record given; widths, totals and kinds are left out, and the
    // report must load all the same.
    r.headers = QStringList(200, QStringLiteral("h"));
    r.rows << fields << many;
    const QString file = path(QStringLiteral("LONG.TXT"));
    ASSERT_TRUE(ReportFile::Write_Report_File(file, r));
    ReportModel m;
    ASSERT_TRUE(m.Load_Report_File(file).ok());
    // The row comes back with its own twelve fields and is not padded to the 200 columns, so
    // callers must not index a row by the column count.
    EXPECT_EQ(m.Row(1), fields);
    EXPECT_EQ(m.Row(2), many);
    EXPECT_EQ(m.Column_Count(), 200);
}

TEST_F(ReportModelTest, AViewerKeepsItsReportWhenTheNextOneIsHandedOver)
{
    const QString file = path(QStringLiteral("RAPTEMP.TXT"));
    ASSERT_TRUE(ReportFile::Write_Report_File(file, Numbered_Report(3, QStringLiteral("BİRİNCİ"))));
    ReportModel first;
    ASSERT_TRUE(first.Load_Report_File(file).ok());
    // The second report goes to the same path while the first model is still in use. The checks on
    // the first come after this write, so they would fail if its rows changed with the file.
    ASSERT_TRUE(ReportFile::Write_Report_File(file, Numbered_Report(5, QStringLiteral("İKİNCİ"))));
    ReportModel second;
    ASSERT_TRUE(second.Load_Report_File(file).ok());
    EXPECT_EQ(first.Row_Count(), 3);
    EXPECT_EQ(first.Row(3), (QStringList{"3", "Ürün 3", "3,00"}));
    EXPECT_EQ(second.Row_Count(), 5);
    EXPECT_EQ(second.Report_Titles[0], QStringLiteral("İKİNCİ"));
}

TEST_F(ReportModelTest, BadFilesGiveTheirMessages)
{
    struct Case {
        const char* name;
        // Held as a byte array and not as a C string, because two of the cases contain NUL bytes.
        QByteArray bytes;
        Status status;
        const char* message;
    };
    static const char pngBytes[] = "\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01";
    static const char nulBytes[] = "1Başlık\r\n9a\0\t\r\n";
    // The length is sizeof minus 1: it leaves out the terminator that the compiler adds but keeps
    // the NULs inside, at which a plain C string would end.
    const QByteArray png(pngBytes, sizeof(pngBytes) - 1);
    // Lines of blanks and TABs count as empty, whereas lines with unknown record types count as
    // content without records. A NUL byte makes the file not a text, even after a valid title
    // line.
    const Case cases[] = {
        {"EMPTY.TXT", QByteArray(), Status::Empty, "Rapor dosyası boş"},
        {"BLANK.TXT", "\r\n  \r\n\t\r\n", Status::Empty, "Rapor dosyası boş"},
        {"UNKNOWN.TXT", crlf({"7kayıt\t", "Xyz", "0"}), Status::NoRecords, "Rapor dosyasında hiç rapor kaydı yok"},
        {"BINARY.PNG", png, Status::NotText, "Dosya bir rapor dosyası değil"},
        {"NUL.TXT", QByteArray(nulBytes, sizeof(nulBytes) - 1), Status::NotText, "Dosya bir rapor dosyası değil"},
    };
    for (const Case& c : cases) {
        ReportModel m;
        const QString file = path(QLatin1String(c.name));
        Write_File(file, c.bytes);
        const auto result = m.Load_Report_File(file);
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_TRUE(ReportModel::Load_Message(result, file).startsWith(QString::fromUtf8(c.message))) << c.name;
        EXPECT_TRUE(ReportModel::Load_Message(result, file).endsWith(file)) << c.name;
        // After a failed load the model has no rows, so a viewer cannot show part of a file that
        // was refused.
        EXPECT_EQ(m.Row_Count(), 0) << c.name;
    }

    ReportModel m;
    auto result = m.Load_Report_File(path(QStringLiteral("missing.TXT")));
    EXPECT_EQ(result.status, Status::CannotOpen);
    EXPECT_TRUE(ReportModel::Load_Message(result, QStringLiteral("x")).startsWith(QStringLiteral("Rapor dosyası açılamadı:\nx")));
    // A directory exists but cannot be read as a report, so it gets the same status as a missing
    // file.
    EXPECT_EQ(m.Load_Report_File(m_dir.path()).status, Status::CannotOpen);
    result = m.Load_Report_File(QString());
    EXPECT_EQ(result.status, Status::NoPath);
    EXPECT_TRUE(ReportModel::Load_Message(result, QString()).startsWith(QStringLiteral("Gösterilecek rapor dosyası")));

    // Over the configured limits.
    const QString big = path(QStringLiteral("BIG.TXT"));
    Write_File(big, crlf({"2a\t", "9bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\t"}));
    ReportFile::Limits limits;
    limits.maxFileBytes = 20;
    EXPECT_EQ(m.Load_Report_File(big, limits).status, Status::TooLarge);
    // The limits are reset first, so that the size limit of 20 bytes does not refuse the file
    // before the line limit of 16 is reached.
    limits = {};
    limits.maxLineBytes = 16;
    EXPECT_EQ(m.Load_Report_File(big, limits).status, Status::LineTooLong);
    EXPECT_EQ(m.Row_Count(), 0);
}

TEST_F(ReportModelTest, ATruncatedFileShowsWhatWasComplete)
{
    const QByteArray whole = Read_File(Fixture(QStringLiteral("SALES.TXT")));
    // The cut leaves \"0,5\" of \"0,50\" at the end, with no TAB after it.
    const QByteArray cut = whole.left(whole.lastIndexOf("0,50") + 3); // "…\t0,0\t0,5"
    ReportModel m;
    const auto result = load(cut, m);
    ASSERT_TRUE(result.ok());
    // A cut file still loads as ok; truncated is a separate flag. Callers that check ok() alone
    // would miss that rows may be lacking.
    EXPECT_TRUE(result.truncated);
    EXPECT_TRUE(ReportModel::Load_Message(result, QStringLiteral("f")).startsWith(QStringLiteral("Rapor dosyası eksik")));
    ASSERT_EQ(m.Row_Count(), 5);
    // The unfinished \"0,5\" is left out, because a field counts only once its TAB has been read.
    // Shown as it is, it would look like a complete value.
    EXPECT_EQ(m.Row(5), (QStringList{"5", " 1005", "Çay", "0", "0,0"}));

    // Cut inside the column records: the report shows with what it has.
    ReportModel early;
    // The position found is the start of the line break before the width record, so ten bytes keep
    // that break, the 3 and seven bytes more. The header record before it is complete, which is
    // why ten columns are known.
    const auto header = load(whole.left(whole.indexOf("\r\n3") + 10), early);
    ASSERT_TRUE(header.ok());
    EXPECT_TRUE(header.truncated);
    EXPECT_EQ(early.Column_Count(), 10);
    EXPECT_EQ(early.Row_Count(), 0);
}

namespace {

// Everything a whole read gives, to compare a read in steps with it.
struct ReadOutcome {
    bool ok = false;
    bool truncated = false;
    qint64 skipped = 0;
    int titles = 0;
    QStringList headers;
    QList<int> widths;
    QList<int> maxLengths;
    QList<QStringList> extents; // widest texts, then the two largest amounts and the sign
    QList<QStringList> rows;
};

ReadOutcome outcome(const ReportModel& m)
{
    ReadOutcome o;
    // The state is taken from the model and not from the return value of a load, because a read in
    // steps has no single call that returns the final result.
    o.ok = m.Load_State().ok();
    o.truncated = m.Load_State().truncated;
    o.skipped = m.Load_State().skippedLines;
    o.titles = m.Title_Count;
    o.headers = m.Column_Headers;
    o.widths = m.Column_Widths;
    o.maxLengths = m.Column_Max_Lengths;
    // Each column's extents are flattened into one list of strings, so that two outcomes can be
    // compared with a plain ==.
    for (const auto& e : m.Column_Extents)
        o.extents << (e.widest + QStringList{QString::number(e.largestComma), QString::number(e.largestPoint),
                                             e.negative ? QStringLiteral("-") : QString()});
    // The views passed to the callback do not own their bytes, so each field is copied into a
    // QString before the callback returns.
    m.Read_Rows(1, m.Row_Count(), [&o](qint64, const QList<QByteArrayView>& fields) {
        QStringList row;
        for (QByteArrayView f : fields)
            row << QString::fromUtf8(f);
        o.rows << row;
    });
    return o;
}

// Uses EXPECT throughout, so one run reports each part that differs and not just the first.
void expectSame(const ReadOutcome& a, const ReadOutcome& b, const std::string& what)
{
    EXPECT_EQ(a.ok, b.ok) << what;
    EXPECT_EQ(a.truncated, b.truncated) << what;
    EXPECT_EQ(a.skipped, b.skipped) << what;
    EXPECT_EQ(a.titles, b.titles) << what;
    EXPECT_EQ(a.headers, b.headers) << what;
    EXPECT_EQ(a.widths, b.widths) << what;
    EXPECT_EQ(a.maxLengths, b.maxLengths) << what;
    EXPECT_EQ(a.extents, b.extents) << what;
    EXPECT_EQ(a.rows.size(), b.rows.size()) << what;
    // The rows are compared as a single true or false, so a mismatch does not print hundreds of
    // rows into the log.
    EXPECT_TRUE(a.rows == b.rows) << what;
}

} // namespace

TEST_F(ReportModelTest, AReadInStepsEndsEqualToAWholeRead)
{
    ReportFile::Report numbered = Numbered_Report(700);
    // Row 651 is far beyond the head, so the width measured at opening is too small and has to
    // grow while the read goes on.
    numbered.rows[650][1] = QStringLiteral("Çok uzun bir ürün adı, sonlara doğru gelen"); // widens a column late
    // The largest amount also comes late, and it is negative through its parentheses, so both the
    // extents and the sign must still change near the end.
    numbered.rows[690][2] = QStringLiteral("(12.345,67)");
    const QString numberedPath = path(QStringLiteral("NUMBERED.TXT"));
    ASSERT_TRUE(ReportFile::Write_Report_File(numberedPath, numbered));
    const QByteArray sales = Read_File(Fixture(QStringLiteral("SALES.TXT")));
    const QString cutPath = path(QStringLiteral("CUT.TXT"));
    Write_File(cutPath, sales.left(sales.lastIndexOf("0,50") + 3));
    const QString oddPath = path(QStringLiteral("ODD.TXT"));
    // Unknown lines between the rows, and a title after them.
    Write_File(oddPath, crlf({"1Başlık", "2A\tB\t", "9a\t1\t", "7bilinmeyen", "9bb\t22\t", "", "1Son başlık", "9c\t3\t4\t"}));

    struct Case {
        const char* name;
        QString file;
        // head is the number of bytes asked for at opening, and step the number for each
        // Continue_Load.
        qint64 head;
        qint64 step;
    };
    // Sizes such as 1, 7 and 997 do not line up with the records, so the requested amounts end in
    // the middle of lines and even of characters such as ü, which take two bytes.
    const Case cases[] = {
        {"numbered, byte steps", numberedPath, 1, 1},
        {"numbered, small steps", numberedPath, 100, 997},
        {"numbered, large steps", numberedPath, 4096, 1 << 20},
        {"sales fixture", Fixture(QStringLiteral("SALES.TXT")), 1, 50},
        {"cut short", cutPath, 10, 7},
        {"odd records", oddPath, 1, 3},
    };
    for (const Case& c : cases) {
        ReportModel whole;
        ASSERT_TRUE(whole.Load_Report_File(c.file).ok()) << c.name;
        ASSERT_TRUE(whole.Is_Loaded());
        const ReadOutcome expected = outcome(whole);

        ReportModel stepped;
        ASSERT_TRUE(stepped.Open_Report_File(c.file, c.head).ok()) << c.name;
        // Even a head of one byte yields a row: opening reads on until the first one is there, so
        // a viewer has something to show straight away.
        EXPECT_GE(stepped.Row_Count(), 1) << c.name;
        int percent = stepped.Load_Percent();
        int steps = 0;
        while (!stepped.Is_Loaded()) {
            // Rows read between the steps do not move the read on.
            const QStringList first = stepped.Row(1);
            EXPECT_EQ(first, expected.rows.value(0)) << c.name;
            stepped.Continue_Load(c.step);
            ASSERT_TRUE(stepped.Load_State().ok()) << c.name;
            // Progress may stand still between two small steps but must never go back.
            EXPECT_GE(stepped.Load_Percent(), percent) << c.name;
            percent = stepped.Load_Percent();
            // The bound turns a read that makes no progress into a failed test instead of an
            // endless loop.
            ASSERT_LT(++steps, 1000000) << c.name;
        }
        EXPECT_EQ(stepped.Load_Percent(), 100);
        expectSame(outcome(stepped), expected, c.name);
    }
}

TEST_F(ReportModelTest, OpeningReadsTheHeadAndTheRowsAskedFor)
{
    const QString file = path(QStringLiteral("LARGE.TXT"));
    ASSERT_TRUE(ReportFile::Write_Report_File(file, Numbered_Report(20000)));
    ReportModel whole;
    ASSERT_TRUE(whole.Load_Report_File(file).ok());

    ReportModel m;
    const auto opened = m.Open_Report_File(file, 4096);
    ASSERT_TRUE(opened.ok());
    EXPECT_FALSE(m.Is_Loaded());
    EXPECT_EQ(m.Title_Count, 1);
    // The column records come before the rows, so headers, totals and formats are final after the
    // head. Widths are compared only at the end of this test, because they are measured from the
    // rows and can still grow.
    EXPECT_EQ(m.Column_Headers, whole.Column_Headers);
    EXPECT_EQ(m.Column_Totals, whole.Column_Totals);
    EXPECT_EQ(m.Column_Formats, whole.Column_Formats);
    EXPECT_GT(m.Row_Count(), 10);
    EXPECT_LT(m.Row_Count(), 1000);
    EXPECT_LT(m.Load_Percent(), 10);
    EXPECT_EQ(m.Load_State().status, Status::Ok);

    m.Ensure_Rows(1500);
    // Ensure_Rows may read somewhat more than it was asked for, but here it must stop well before
    // the end of 20000 rows.
    EXPECT_GE(m.Row_Count(), 1500);
    EXPECT_FALSE(m.Is_Loaded());
    for (qint64 row : {qint64(1), qint64(2), qint64(777), qint64(1500)})
        EXPECT_EQ(m.Row(row), whole.Row(row)) << row;
    // Row does not read on by itself. A row that lies further on in the file comes back empty
    // until Ensure_Rows or another read has reached it.
    EXPECT_TRUE(m.Row(m.Row_Count() + 1).isEmpty());

    // More rows than the report has: the whole report.
    m.Ensure_Rows(1000000);
    EXPECT_TRUE(m.Is_Loaded());
    EXPECT_EQ(m.Row_Count(), 20000);
    EXPECT_EQ(m.Row(20000), whole.Row(20000));
    EXPECT_EQ(m.Column_Widths, whole.Column_Widths);
}

TEST_F(ReportModelTest, DamageFoundLaterInTheReadIsToldThen)
{
    QByteArray good;
    {
        const QString file = path(QStringLiteral("GOOD.TXT"));
        ASSERT_TRUE(ReportFile::Write_Report_File(file, Numbered_Report(3000)));
        good = Read_File(file);
    }
    struct Case {
        const char* name;
        QByteArray bytes;
        Status status;
        bool truncated;
        const char* message;
    };
    // In each case 3000 good rows come before the damage, far beyond the 2048 bytes read at
    // opening. The NUL case passes its length of 6, since a C string would end after \"9a\".
    const Case cases[] = {
        {"NUL.TXT", good + QByteArray("9a\0\t\r\n", 6), Status::NotText, false, "Dosya bir rapor dosyası değil"},
        {"LONG.TXT", good + "9" + QByteArray(5000, 'x') + "\t\r\n", Status::LineTooLong, false,
         "Rapor dosyasında gösterilemeyecek kadar uzun bir satır var"},
        {"CUT.TXT", good + "9yarım\t1", Status::Ok, true, "Rapor dosyası eksik"},
    };
    for (const Case& c : cases) {
        const QString file = path(QLatin1String(c.name));
        Write_File(file, c.bytes);
        ReportFile::Limits limits;
        // 1000 bytes are enough for the numbered rows but not for the added line of 5000 x.
        limits.maxLineBytes = 1000;
        ReportModel m;
        const auto opened = m.Open_Report_File(file, 2048, limits);
        ASSERT_TRUE(opened.ok()) << c.name;
        // At this point the damage has not been reached, so the opening reports neither an error
        // nor a cut. Callers have to look at the state again when the read has ended.
        EXPECT_FALSE(opened.truncated) << c.name;
        EXPECT_TRUE(ReportModel::Load_Message(opened, file).isEmpty()) << c.name;
        const auto result = m.Finish_Load();
        // Is_Loaded means that the read is over, not that it succeeded; it is true for the refused
        // files too.
        EXPECT_TRUE(m.Is_Loaded()) << c.name;
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(result.truncated, c.truncated) << c.name;
        EXPECT_TRUE(ReportModel::Load_Message(result, file).startsWith(QString::fromUtf8(c.message))) << c.name;
        // As a whole read of the same file.
        ReportModel whole;
        const auto direct = whole.Load_Report_File(file, limits);
        EXPECT_EQ(direct.status, result.status) << c.name;
        EXPECT_EQ(whole.Row_Count(), m.Row_Count()) << c.name;
        // An error found late also takes away the rows that could be read before it. The cut file
        // keeps its rows and gains one, 3000 + 1, because the field \"yarım\" was complete.
        EXPECT_EQ(m.Row_Count(), c.status == Status::Ok ? 3001 : 0) << c.name;
        // A finished read stays as it ended.
        m.Continue_Load(100);
        EXPECT_EQ(m.Load_State().status, c.status) << c.name;
    }
}
