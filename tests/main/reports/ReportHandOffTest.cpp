/*
 * Checks the way of a finished report grid to the external viewer: Build_Report_File turns the
 * grid into file content, Write_Report_File puts it on disk, and Send_Report_To_Viewer writes the
 * file and then starts the program in Program_Folder with its path. A small shell script is
 * planted as the viewer and leaves its arguments in a file. The viewer runs as its own process, so
 * the tests poll for that file, or wait briefly to see that it does not appear.
 */
#include "AppContext.h"
#include "ReportHandOff.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened gives the same empty result as an empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The grid of the summary delivery plan with one item line and the filler's totals row.
ReportGrid deliveryPlan()
{
    ReportGrid g;
    g.title = QStringLiteral("İCMAL TESLİMAT PLANI");
    g.captions << QStringLiteral("Sıra No") << QStringLiteral("Ürün Kodu") << QStringLiteral("Ürün Tanımı")
               << QStringLiteral("Toplam Miktar") << QStringLiteral("Tutar") << QString();
    // One type code per column, six in all, matching the six captions and the six flags below.
    g.columnTypes = QStringLiteral("TTT3CT");
    g.sumFlags << "??" << "??" << "??" << "??" << "++" << "??";
    g.rows << ReportGrid::Row{{"1", " 1001", " Pide", "2", "90,00", ""}, ReportGrid::Data_Row_Mark};
    // The mark 0 in place of Data_Row_Mark is what keeps this totals row out of the file.
    g.rows << ReportGrid::Row{{"", "", "TOPLAM", "", "90,00", ""}, 0};
    return g;
}

// A stand-in viewer that records its arguments beside itself.
QString plantViewer(const QString& folder)
{
    // Returns the path of the arguments file, not of the program. The script writes the argument
    // count and then each argument on its own line, first to args.tmp and then by mv to args.txt,
    // so a test that sees args.txt finds it complete.
    const QString path = QDir(folder).filePath(QStringLiteral("Raporix"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$(dirname \"$0\")/args.tmp\"\n"
            "mv \"$(dirname \"$0\")/args.tmp\" \"$(dirname \"$0\")/args.txt\"\n");
    // Close before starting: the script must be flushed to disk, and Linux refuses to execute a
    // file still open for writing.
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return QDir(folder).filePath(QStringLiteral("args.txt"));
}

QByteArray waitFor(const QString& path)
{
    // Gives up after 20 seconds and then returns an empty array, so a viewer that never ran shows
    // up as a failed comparison and not as a hang.
    QDeadlineTimer deadline(20000);
    while (!QFile::exists(path) && !deadline.hasExpired())
        QThread::msleep(20);
    return readAll(path);
}

} // namespace

TEST(ReportHandOff, WritesOneFieldPerGridColumnAndOnlyMarkedRows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("RAPTEMP.TXT"));
    ASSERT_TRUE(ReportFile::Write_Report_File(path, ReportHandOff::Build_Report_File(deliveryPlan())));
    // The first character of each line tells its sort: 1 title, 2 captions, 3 widths, 4 sum flags,
    // 5 types, 9 data. "315" is therefore line sort 3 followed by the width 15. Every field ends
    // with a tab, the last one too, so the empty sixth column still shows as a tab of its own.
    EXPECT_EQ(readAll(path), QStringLiteral("1İCMAL TESLİMAT PLANI\r\n"
                                            "2Sıra No\tÜrün Kodu\tÜrün Tanımı\tToplam Miktar\tTutar\t\t\r\n"
                                            "315\t15\t15\t15\t15\t15\t\r\n"
                                            "4??\t??\t??\t??\t++\t??\t\r\n"
                                            "5T\tT\tT\t3\tC\tT\t\r\n"
                                            "91\t 1001\t Pide\t2\t90,00\t\t\r\n")
                                 .toUtf8());
}

TEST(ReportHandOff, HeaderOnlyGridAndGridOrder)
{
    ReportGrid g = deliveryPlan();
    g.rows.clear();
    const ReportFile::Report empty = ReportHandOff::Build_Report_File(g);
    // Without rows the five header parts are still complete, each list but the title having one
    // entry per caption.
    EXPECT_EQ(empty.titles.size(), 1);
    EXPECT_EQ(empty.headers.size(), 6);
    EXPECT_EQ(empty.widths.size(), 6);
    EXPECT_EQ(empty.totals.size(), 6);
    EXPECT_EQ(empty.kinds.size(), 6);
    EXPECT_TRUE(empty.rows.isEmpty());

    // Sorted rows go out in the grid's order; short rows are filled to the grid's width, and
    // missing types and flags take "T" and "??".
    g.columnTypes = QStringLiteral("N");
    g.sumFlags = QStringList{"++"};
    g.rows << ReportGrid::Row{{"3", "C"}, ReportGrid::Data_Row_Mark} << ReportGrid::Row{{"1", "A"}, ReportGrid::Data_Row_Mark}
           << ReportGrid::Row{{"2", "B"}, ReportGrid::Data_Row_Mark};
    const ReportFile::Report sorted = ReportHandOff::Build_Report_File(g);
    ASSERT_EQ(sorted.rows.size(), 3);
    EXPECT_EQ(sorted.rows[0], (QStringList{"3", "C", "", "", "", ""}));
    EXPECT_EQ(sorted.rows[2][1], QStringLiteral("B"));
    EXPECT_EQ(sorted.kinds, (QStringList{"N", "T", "T", "T", "T", "T"}));
    EXPECT_EQ(sorted.totals, (QStringList{"++", "??", "??", "??", "??", "??"}));
}

TEST(ReportHandOff, StartsTheViewerWithThePathAsItsOnlyArgument)
{
    QTemporaryDir programs;
    QTemporaryDir temp;
    // A temporary folder with a blank in its name: the path must still arrive as one argument.
    const QString tempFolder = temp.filePath(QStringLiteral("geçici klasör")) + QLatin1Char('/');
    ASSERT_TRUE(QDir().mkpath(tempFolder));
    // The viewer lives in another folder than the report, so its arguments file cannot mix with
    // the report's output.
    const QString args = plantViewer(programs.path());
    AppContext ctx;
    ctx.Program_Folder = programs.path();
    ctx.Temp_Folder = tempFolder;

    const ReportHandOff::Result r = ReportHandOff::Send_Report_To_Viewer(ctx, deliveryPlan());
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.path, tempFolder + QStringLiteral("RAPTEMP.TXT"));
    EXPECT_TRUE(readAll(r.path).startsWith(QStringLiteral("1İCMAL").toUtf8()));
    // "1" is the argument count: had the blank in the folder name split the path, it would be 2.
    // Waiting here also lets the script finish before the temporary folders are removed.
    EXPECT_EQ(waitFor(args), "1\n" + r.path.toUtf8() + "\n");
}

TEST(ReportHandOff, ReportsFailuresAndStartsNoViewerWithoutAFile)
{
    QTemporaryDir programs;
    const QString args = plantViewer(programs.path());
    AppContext ctx;
    ctx.Program_Folder = programs.path();

    // An empty folder setting counts as a failed write and does not fall back to another folder.
    ctx.Temp_Folder = QString();
    auto r = ReportHandOff::Send_Report_To_Viewer(ctx, deliveryPlan());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("Rapor dosyası yazılamadı")));

    ctx.Temp_Folder = QStringLiteral("/nonexistent-folder/");
    r = ReportHandOff::Send_Report_To_Viewer(ctx, deliveryPlan());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.startsWith(QStringLiteral("Rapor dosyası yazılamadı:\n/nonexistent-folder/RAPTEMP.TXT")));
    // Gives a viewer started by mistake time to leave its arguments file; checking at once could
    // pass before the script had run.
    QThread::msleep(200);
    EXPECT_FALSE(QFile::exists(args));

    // The viewer's program is missing: the file is written, the user is told.
    QTemporaryDir temp;
    // The file name is appended directly to Temp_Folder, so the setting must end with the slash.
    ctx.Temp_Folder = temp.path() + QLatin1Char('/');
    ctx.Program_Folder = temp.filePath(QStringLiteral("no-programs-here"));
    r = ReportHandOff::Send_Report_To_Viewer(ctx, deliveryPlan());
    EXPECT_FALSE(r.ok);
    // The result carries the path even when ok is false, and the written file is left in place.
    EXPECT_TRUE(QFile::exists(r.path));
    EXPECT_EQ(r.message, QStringLiteral("Rapor görüntüleyici başlatılamadı:\n") + ctx.Program_Folder + QStringLiteral("/Raporix"));
}
