/*
 * Gives the viewer's tests their files, settings, sample reports and a way to read printed PDFs
 * back. The PDF helpers run the command line tools pdfinfo and pdftotext, which must be on the
 * PATH, and wait up to 60 seconds for them.
 */
#include "ViewerTestSupport.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace ViewerTest {

QString Fixture(const QString& name)
{
    return QStringLiteral(VIEWER_FIXTURES "/") + name;
}

QByteArray Read_File(const QString& path)
{
    QFile f(path);
    // An unreadable file gives the same empty array as an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void Write_File(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(bytes);
}

QLocale Turkish()
{
    return QLocale(QLocale::Turkish, QLocale::Turkey);
}

ModuleViewer::ViewerSettings Test_Settings()
{
    ModuleViewer::ViewerSettings s;
    s.FontName = QStringLiteral("DejaVu Sans");
    return s;
}

ReportFile::Report Numbered_Report(int rows, const QString& title)
{
    ReportFile::Report r;
    r.titles << title;
    r.headers << QStringLiteral("Sıra No") << QStringLiteral("Ürün") << QStringLiteral("Tutar");
    r.widths << "15" << "15" << "15";
    r.totals << "??" << "??" << "++";
    r.kinds << "N" << "T" << "C";
    // The amount has no thousands separator: row 1234 holds "1234,00".
    for (int n = 1; n <= rows; ++n)
        r.rows << QStringList{QString::number(n), QStringLiteral("Ürün %1").arg(n), QStringLiteral("%1,00").arg(n)};
    return r;
}

int Pdf_Pages(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {pdf});
    // A tool that can't be started also ends here, because waitForFinished then returns false.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return -1;
    const auto m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString Pdf_Text(const QString& pdf, int page)
{
    QProcess p;
    // The same number for -f and -l limits the output to one page, and the last "-" sends it to
    // standard output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"),
                                          QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                          QString::number(page), pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace ViewerTest
