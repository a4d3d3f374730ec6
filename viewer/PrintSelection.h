#pragma once

#include <QList>

// The print dialog's choice of pages and the pages that the print loop prints from it.
namespace PrintSelection {

enum class Choice { All, Range, Odd, Even };

// What the dialog hands over: all pages 1 and the page count; a range its two spinner
// values, as they are (a range whose start lies after its end prints nothing); odd pages
// −1 and −1; even pages −2 and −2.
struct HandOff {
    qint64 from = 1;
    qint64 to = 1;
    bool operator==(const HandOff&) const = default;
};
HandOff Hand_Off(Choice choice, qint64 rangeFrom, qint64 rangeTo, qint64 pageCount);

// The pages to print, in increasing order: from..to when both are above 0 (limited to the
// pages that exist), otherwise every page, only the even ones when `from` is −2, only the
// odd ones for any other value.
QList<qint64> Pages_To_Print(qint64 from, qint64 to, qint64 pageCount);

} // namespace PrintSelection
