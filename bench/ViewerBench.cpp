// Report viewer benchmark: a generated report of many rows (one million by default, about
// 100 MB), the time until the first page is shown and the peak memory of that, the read of the
// rest, the page flips, the jump to the last page (which sums every page), and the exports;
// `wc -l` over the same file is the floor. Each measurement runs in a process of its own so that
// its peak memory is its own. The first page and `wc -l` then take turns for a number of rounds
// (which goes first alternates), both timed alike from the start of their process: the viewer
// until its first page is shown, `wc -l` until it exits. Each viewer goes on to read the whole
// report and tells its rows, which must be the lines `wc -l` counts less the six head lines;
// the ratio first page / `wc -l` of each round is summed up as median [min-max].
//
//   bench_viewer [rows] [folder] [rounds]      runs everything and prints a summary (7 rounds)
//   BENCH_VIEWER_WHOLE=1 bench_viewer …       the same with the whole report read first
//
// Runs off screen unless a display platform is chosen.
#include "FrmRaporix.h"
#include "Interleaved.h"
#include "ModuleViewer.h"
#include "ReportExport.h"
#include "ReportFile.h"
#include "ReportModel.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <limits>

#include <sys/resource.h>
#include <time.h>

namespace {

double peakMegabytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0; // kilobytes on Linux
}

// The monotonic clock, which the parent and its children share.
qint64 monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The head of the generated report: two titles and the four column records.
constexpr qint64 kHeadLines = 6;
// What the program reads before its first page.
constexpr qint64 kHeadBytes = qint64(1) << 20;

void print(const QString& line)
{
    QTextStream(stdout) << line << Qt::endl;
}

int generate(const QString& path, qint64 rows)
{
    QElapsedTimer t;
    t.start();
    ReportFile::Writer w(path);
    w.writeTitle(QStringLiteral("SATIŞ DETAY RAPORU"));
    w.writeTitle(QStringLiteral("01.01.2024 - 31.12.2024"));
    w.writeRecord(ReportFile::Headers, {"Sıra No", "Tarih", "Müşteri", "Ürün", "Adet", "Tutar", "Not"});
    w.writeRecord(ReportFile::Widths, QStringList(7, QStringLiteral("15")));
    w.writeRecord(ReportFile::Totals, {"??", "??", "??", "??", "++", "++", "??"});
    w.writeRecord(ReportFile::Kinds, {"N", "T", "T", "T", "F", "C", "T"});
    const QStringList customers{"Ayşe Yılmaz", "Mehmet Öztürk", "Gül Şahin", "İbrahim Çelik", "Zeynep Doğan"};
    const QStringList items{"Lahmacun", "Kıymalı Pide", "Adana Dürüm", "Künefe", "Ayran"};
    for (qint64 n = 1; n <= rows; ++n) {
        const int k = int(n % 5);
        const QString date = QStringLiteral("%1.%2.2024")
                                 .arg(n % 28 + 1, 2, 10, QLatin1Char('0'))
                                 .arg(n % 12 + 1, 2, 10, QLatin1Char('0'));
        w.writeRecord(ReportFile::Data,
                      {QString::number(n), date, customers[k], items[(k + int(n / 5)) % 5], QString::number(n % 7 + 1),
                       QStringLiteral("%1,%2").arg(n % 900 + 10).arg(n % 100, 2, 10, QLatin1Char('0')),
                       QStringLiteral("Kapıda ödeme, zili çalmayın; apartman kapı kodu 4512")});
    }
    if (!w.commit()) {
        print(QStringLiteral("error: cannot write %1").arg(path));
        return 1;
    }
    print(QStringLiteral("generate_ms %1").arg(t.elapsed()));
    return 0;
}

// `only`: prints the clock when the first page is shown, then reads the rest and prints the
// rows.
int firstPage(const QString& path, bool only)
{
    QElapsedTimer t;
    t.start();
    ReportModel model;
    // BENCH_VIEWER_WHOLE=1: the whole report read before the window, as the viewer did before
    // it read in steps.
    const qint64 head = qEnvironmentVariableIsSet("BENCH_VIEWER_WHOLE") ? std::numeric_limits<qint64>::max() : kHeadBytes;
    if (!model.Open_Report_File(path, head).ok())
        return 1;
    const qint64 loaded = t.elapsed();
    ModuleViewer::ViewerSettings settings;
    settings.FontName = QStringLiteral("DejaVu Sans");
    FrmRaporix window(model, settings, nullptr, QLocale(QLocale::Turkish, QLocale::Turkey));
    window.resize(1366, 768);
    window.show();
    QCoreApplication::processEvents();
    const qint64 shownAt = monotonicNs();
    const qint64 shown = t.elapsed();
    if (only) {
        print(QStringLiteral("shown_at_ns %1").arg(shownAt));
        if (!window.Complete_Load())
            return 1;
        print(QStringLiteral("rows %1").arg(model.Row_Count()));
        return 0;
    }
    const double peak = peakMegabytes();
    // The rest is read in steps from the event loop, as in the program.
    t.restart();
    while (!model.Is_Loaded())
        QCoreApplication::processEvents();
    const qint64 readAll = t.elapsed();
    if (!model.Load_State().ok())
        return 1;

    t.restart();
    for (int i = 0; i < 20; ++i)
        window.Next_Page();
    const double flip = t.elapsed() / 20.0;
    t.restart();
    window.Last_Page();
    const qint64 last = t.elapsed();
    t.restart();
    window.First_Page();
    window.Last_Page();
    const qint64 lastAgain = t.elapsed();
    print(QStringLiteral("head_load_ms %1\nfirst_page_ms %2\nfirst_page_peak_mb %3\nrows %4\npages %5\n"
                         "page_flip_ms %6\nlast_page_ms %7\nlast_page_again_ms %8\npeak_after_last_page_mb %9\n"
                         "read_rest_ms %10")
              .arg(loaded)
              .arg(shown)
              .arg(peak, 0, 'f', 1)
              .arg(model.Row_Count())
              .arg(window.Page_Count())
              .arg(flip, 0, 'f', 2)
              .arg(last)
              .arg(lastAgain)
              .arg(peakMegabytes(), 0, 'f', 1)
              .arg(readAll));
    return 0;
}

int exportFile(const QString& path, const QString& kind, const QString& out)
{
    ReportModel model;
    if (!model.Load_Report_File(path).ok())
        return 1;
    QElapsedTimer t;
    t.start();
    QString error;
    const bool ok = kind == u"xlsx"
        ? ReportExport::Export_Workbook(model, out, QLocale(QLocale::Turkish, QLocale::Turkey), &error)
        : ReportExport::Export_Text(model, ReportExport::TextFormat::Csv, out, &error);
    if (!ok) {
        print(QStringLiteral("error: %1").arg(error));
        return 1;
    }
    print(QStringLiteral("%1_export_ms %2\n%1_export_peak_mb %3\n%1_bytes %4")
              .arg(kind)
              .arg(t.elapsed())
              .arg(peakMegabytes(), 0, 'f', 1)
              .arg(QFileInfo(out).size()));
    return 0;
}

int baseline()
{
    QMainWindow w;
    w.resize(1366, 768);
    w.show();
    QCoreApplication::processEvents();
    print(QStringLiteral("qt_window_peak_mb %1").arg(peakMegabytes(), 0, 'f', 1));
    return 0;
}

// Runs this program again with the arguments and returns what it printed.
QString child(const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QCoreApplication::applicationFilePath(), args);
    p.waitForFinished(-1);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// `wc -l` from its start to its exit, and the lines it counted (-1 when it failed).
double timedWcL(const QString& path, qint64* lines = nullptr)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(QStringLiteral("wc"), {QStringLiteral("-l"), path});
    p.waitForFinished(-1);
    const double ms = double(t.nsecsElapsed()) / 1e6;
    if (lines) {
        bool ok = false;
        const qint64 n = QString::fromUtf8(p.readAllStandardOutput()).section(u' ', 0, 0).toLongLong(&ok);
        *lines = ok && p.exitCode() == 0 ? n : -1;
    }
    return ms;
}

// The viewer from its start to its first page shown, and the rows it read in the end (-1 when
// it failed).
double timedFirstPage(const QString& path, qint64* rows)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const qint64 start = monotonicNs();
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--first-page-only"), path});
    p.waitForFinished(-1);
    qint64 shownAt = -1;
    *rows = -1;
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u"shown_at_ns "))
            shownAt = line.section(u' ', 1).toLongLong();
        else if (line.startsWith(u"rows ") && p.exitCode() == 0)
            *rows = line.section(u' ', 1).toLongLong();
    }
    return shownAt < 0 ? -1 : double(shownAt - start) / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    const QString mode = args.value(0);
    if (mode == u"--generate")
        return generate(args.value(1), args.value(2).toLongLong());
    if (mode == u"--first-page")
        return firstPage(args.value(1), false);
    if (mode == u"--first-page-only")
        return firstPage(args.value(1), true);
    if (mode == u"--export")
        return exportFile(args.value(1), args.value(2), args.value(3));
    if (mode == u"--baseline")
        return baseline();

    const qint64 rows = args.value(0, QStringLiteral("1000000")).toLongLong();
    QTemporaryDir temp(args.size() > 1 ? QDir(args.value(1)).filePath(QStringLiteral("bench-XXXXXX"))
                                       : QDir::tempPath() + QStringLiteral("/bench-XXXXXX"));
    const QString report = temp.filePath(QStringLiteral("RAPTEMP.TXT"));
    print(child({QStringLiteral("--generate"), report, QString::number(rows)}));
    print(QStringLiteral("file_mb %1").arg(QFileInfo(report).size() / 1048576.0, 0, 'f', 1));
    timedWcL(report); // warm the page cache
    double best = 1e18;
    for (int i = 0; i < 5; ++i)
        best = qMin(best, timedWcL(report));
    print(QStringLiteral("wc_l_ms %1").arg(best, 0, 'f', 1));
    print(child({QStringLiteral("--baseline")}));
    print(child({QStringLiteral("--first-page"), report}));

    // The first page against `wc -l`, taking turns.
    const int rounds = std::max(1, args.value(2, QStringLiteral("7")).toInt());
    std::vector<double> ratios, pages, floors;
    int failures = 0;
    for (int i = 0; i < rounds; ++i) {
        double page = 0, floor = 0;
        qint64 rowsRead = -1, lines = -1;
        if (i % 2 == 0) {
            page = timedFirstPage(report, &rowsRead);
            floor = timedWcL(report, &lines);
        } else {
            floor = timedWcL(report, &lines);
            page = timedFirstPage(report, &rowsRead);
        }
        // Both read the same report: the viewer's rows are wc's lines less the head.
        if (page < 0 || lines < 0 || rowsRead != rows || lines - kHeadLines != rowsRead) {
            ++failures;
            print(QStringLiteral("round %1 failed: viewer rows %2, wc -l lines %3").arg(i).arg(rowsRead).arg(lines));
            continue;
        }
        pages.push_back(page);
        floors.push_back(floor);
        ratios.push_back(floor > 0 ? page / floor : 0);
    }
    print(QStringLiteral("first_page_failures %1").arg(failures));
    if (ratios.empty())
        return 1;
    const bench::Spread r = bench::Summarise(ratios), p = bench::Summarise(pages), f = bench::Summarise(floors);
    print(QStringLiteral("first_page_vs_wc_l %1 [%2-%3] (%4 rounds; first page %5 ms [%6-%7], wc -l %8 ms median; "
                         "both from the start of their process)")
              .arg(r.median, 0, 'f', 2)
              .arg(r.min, 0, 'f', 2)
              .arg(r.max, 0, 'f', 2)
              .arg(rounds)
              .arg(p.median, 0, 'f', 0)
              .arg(p.min, 0, 'f', 0)
              .arg(p.max, 0, 'f', 0)
              .arg(f.median, 0, 'f', 1));
    print(child({QStringLiteral("--export"), report, QStringLiteral("csv"), temp.filePath(QStringLiteral("out.csv"))}));
    if (!qEnvironmentVariableIsSet("BENCH_SKIP_XLSX"))
        print(child({QStringLiteral("--export"), report, QStringLiteral("xlsx"), temp.filePath(QStringLiteral("out.xlsx"))}));
    return failures == 0 ? 0 : 1;
}
