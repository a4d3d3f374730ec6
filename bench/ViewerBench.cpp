// Report viewer benchmark: a generated report of many rows (one million by default, about
// 100 MB), the time until the first page is shown and the peak memory of that, the page flips,
// the jump to the last page (which sums every page), and the exports; `wc -l` over the same file
// is the floor. Each measurement runs in a process of its own so that its peak memory is its own.
// The first page and `wc -l` then take turns for a number of rounds (which goes first
// alternates), and the ratio first page / `wc -l` of each round is summed up as median
// [min-max].
//
//   bench_viewer [rows] [folder] [rounds]      runs everything and prints a summary (7 rounds)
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

#include <sys/resource.h>

namespace {

double peakMegabytes()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0; // kilobytes on Linux
}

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

// `only`: prints the time to the first page and stops there.
int firstPage(const QString& path, bool only)
{
    QElapsedTimer t;
    t.start();
    ReportModel model;
    if (!model.Load_Report_File(path).ok())
        return 1;
    const qint64 loaded = t.elapsed();
    ModuleViewer::ViewerSettings settings;
    settings.FontName = QStringLiteral("DejaVu Sans");
    FrmRaporix window(model, settings, nullptr, QLocale(QLocale::Turkish, QLocale::Turkey));
    window.resize(1366, 768);
    window.show();
    QCoreApplication::processEvents();
    const qint64 shown = t.elapsed();
    if (only) {
        print(QStringLiteral("first_page_ms %1").arg(shown));
        return 0;
    }
    const double peak = peakMegabytes();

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
    print(QStringLiteral("load_ms %1\nfirst_page_ms %2\nfirst_page_peak_mb %3\nrows %4\npages %5\n"
                         "page_flip_ms %6\nlast_page_ms %7\nlast_page_again_ms %8\npeak_after_last_page_mb %9")
              .arg(loaded)
              .arg(shown)
              .arg(peak, 0, 'f', 1)
              .arg(model.Row_Count())
              .arg(window.Page_Count())
              .arg(flip, 0, 'f', 2)
              .arg(last)
              .arg(lastAgain)
              .arg(peakMegabytes(), 0, 'f', 1));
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

double timedWcL(const QString& path)
{
    QElapsedTimer t;
    t.start();
    QProcess p;
    p.start(QStringLiteral("wc"), {QStringLiteral("-l"), path});
    p.waitForFinished(-1);
    return double(t.nsecsElapsed()) / 1e6;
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
    for (int i = 0; i < rounds; ++i) {
        double page = 0, floor = 0;
        auto firstPageMs = [&] {
            const QString out = child({QStringLiteral("--first-page-only"), report});
            return out.section(u' ', 1).toDouble();
        };
        if (i % 2 == 0) {
            page = firstPageMs();
            floor = timedWcL(report);
        } else {
            floor = timedWcL(report);
            page = firstPageMs();
        }
        pages.push_back(page);
        floors.push_back(floor);
        ratios.push_back(floor > 0 ? page / floor : 0);
    }
    const bench::Spread r = bench::Summarise(ratios), p = bench::Summarise(pages), f = bench::Summarise(floors);
    print(QStringLiteral("first_page_vs_wc_l %1 [%2-%3] (%4 rounds; first page %5 ms [%6-%7], wc -l %8 ms median)")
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
    return 0;
}
