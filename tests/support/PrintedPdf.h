#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

// What a printed PDF (a job received by an AppSocketPeer) shows, read with poppler-utils.
namespace PrintedPdf {

struct Word {
    QString text;
    int page = 1;     // from 1
    QRectF box;       // points (1/72 inch) from the page's top left corner
};

// Whether the bytes are a whole PDF (header and end-of-file mark).
bool looksWhole(const QByteArray& pdf);

// Every word with its box, page by page, as `pdftotext -bbox` reads them; empty when the bytes
// are no PDF or the tool is missing (`error`, when given, says which).
QList<Word> words(const QByteArray& pdf, QString* error = nullptr);

// The text of the pages in reading order (`pdftotext -layout`), pages separated by form feeds.
QString text(const QByteArray& pdf, QString* error = nullptr);

// One page drawn at `dpi` (`pdftoppm`); a null image on error.
QImage page(const QByteArray& pdf, int pageNumber = 1, int dpi = 72, QString* error = nullptr);

// The number of pages (`pdfinfo`), 0 on error.
int pageCount(const QByteArray& pdf);

} // namespace PrintedPdf
