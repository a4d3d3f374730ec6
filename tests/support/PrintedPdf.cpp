/*
 * Examines PDF bytes by handing them to the poppler command-line tools and reading back words,
 * plain text, a page image or a page count. The functions that need a tool go through runOn, which
 * writes the bytes to a temporary file and reports failure as an empty result. Only looksWhole
 * judges the bytes directly.
 */
#include "PrintedPdf.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

namespace PrintedPdf {

namespace {

// Runs a poppler tool on the bytes (written to a file of a temporary folder); its standard
// output, or empty with `error` set.
QByteArray runOn(const QByteArray& pdf, const QString& program, QStringList args, QString* error,
                 QTemporaryDir* keep = nullptr)
{
    // This folder vanishes on return. A caller whose tool writes files passes `keep`, so that they
    // outlive the call.
    QTemporaryDir own;
    QTemporaryDir& dir = keep ? *keep : own;
    const QString in = dir.filePath(QStringLiteral("job.pdf"));
    QFile f(in);
    if (!f.open(QIODevice::WriteOnly) || f.write(pdf) != pdf.size()) {
        if (error)
            *error = QStringLiteral("cannot write ") + in;
        return {};
    }
    // Closing flushes the buffered bytes before the tool opens the file.
    f.close();
    // The folder's path is known only here, so callers write placeholders in their arguments.
    for (QString& a : args)
        a.replace(QStringLiteral("%IN%"), in).replace(QStringLiteral("%DIR%"), dir.path());
    QProcess p;
    p.start(program, args);
    // False from the wait means either that the tool did not start or that a minute passed; in the
    // latter case it still runs and is killed below.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = program + QStringLiteral(": ")
                     + (p.error() == QProcess::FailedToStart ? QStringLiteral("not found: install poppler-utils")
                                                             : QString::fromUtf8(p.readAllStandardError()));
        p.kill();
        p.waitForFinished(5000);
        return {};
    }
    return p.readAllStandardOutput();
}

} // namespace

bool looksWhole(const QByteArray& pdf)
{
    // The end marker may be followed by line ends, so it is sought in the last 64 bytes.
    return pdf.startsWith("%PDF-") && pdf.right(64).contains("%%EOF");
}

// Pages count from 1, as the counter rises at each page element before its words. If the tool
// fails, the reader stops at once on the empty input and the list is empty.
QList<Word> words(const QByteArray& pdf, QString* error)
{
    const QByteArray xhtml = runOn(pdf, QStringLiteral("pdftotext"),
                                   {QStringLiteral("-bbox"), QStringLiteral("%IN%"), QStringLiteral("-")}, error);
    QList<Word> result;
    QXmlStreamReader xml(xhtml);
    int page = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == QLatin1String("page")) {
            ++page;
        } else if (xml.name() == QLatin1String("word")) {
            const auto a = xml.attributes();
            Word w;
            w.page = page;
            const double x0 = a.value(QLatin1String("xMin")).toDouble();
            const double y0 = a.value(QLatin1String("yMin")).toDouble();
            const double x1 = a.value(QLatin1String("xMax")).toDouble();
            const double y1 = a.value(QLatin1String("yMax")).toDouble();
            w.box = QRectF(QPointF(x0, y0), QPointF(x1, y1));
            // Reading the text moves the reader to the end tag, so the attributes are taken first.
            w.text = xml.readElementText();
            result.append(w);
        }
    }
    return result;
}

QString text(const QByteArray& pdf, QString* error)
{
    return QString::fromUtf8(runOn(pdf, QStringLiteral("pdftotext"),
                                   {QStringLiteral("-layout"), QStringLiteral("%IN%"), QStringLiteral("-")}, error));
}

QImage page(const QByteArray& pdf, int pageNumber, int dpi, QString* error)
{
    // Passed to runOn as `keep`, since the picture is a file there and not standard output.
    QTemporaryDir dir;
    const QString n = QString::number(pageNumber);
    QString why;
    // With -singlefile the tool adds no page number to the name, so the result is exactly
    // page.png. The returned output tells nothing here; success is judged by whether the image
    // loads.
    runOn(pdf, QStringLiteral("pdftoppm"),
          {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-f"), n,
           QStringLiteral("-l"), n, QStringLiteral("-singlefile"), QStringLiteral("%IN%"), QStringLiteral("%DIR%/page")},
          &why, &dir);
    QImage image(dir.filePath(QStringLiteral("page.png")));
    if (image.isNull() && error)
        *error = why.isEmpty() ? QStringLiteral("pdftoppm drew nothing") : why;
    return image;
}

// Gives 0 when pdfinfo fails or prints no such line. The multiline option lets ^ match inside the
// output, so a line "Pages: 3" gives 3.
int pageCount(const QByteArray& pdf)
{
    const QString info = QString::fromUtf8(runOn(pdf, QStringLiteral("pdfinfo"), {QStringLiteral("%IN%")}, nullptr));
    static const QRegularExpression pages(QStringLiteral(R"(^Pages:\s+(\d+))"), QRegularExpression::MultilineOption);
    const auto m = pages.match(info);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

} // namespace PrintedPdf
