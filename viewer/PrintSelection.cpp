/*
 * Turns a page choice into a from/to pair and that pair into a page list, with negative values
 * marking odd or even.
 */
#include "PrintSelection.h"

namespace PrintSelection {

HandOff Hand_Off(Choice choice, qint64 rangeFrom, qint64 rangeTo, qint64 pageCount)
{
    switch (choice) {
    case Choice::All:
        return {1, pageCount};
    case Choice::Range:
        return {rangeFrom, rangeTo};
    case Choice::Odd:
        return {-1, -1};
    case Choice::Even:
        return {-2, -2};
    }
    return {1, pageCount};
}

QList<qint64> Pages_To_Print(qint64 from, qint64 to, qint64 pageCount)
{
    QList<qint64> pages;
    // The markers fail this test; so does {1, 0} from an empty report, whose loop below then adds
    // nothing.
    if (from > 0 && to > 0) {
        for (qint64 p = from; p <= qMin(to, pageCount); ++p)
            pages << p;
        return pages;
    }
    for (qint64 p = from == -2 ? 2 : 1; p <= pageCount; p += 2)
        pages << p;
    return pages;
}

} // namespace PrintSelection
