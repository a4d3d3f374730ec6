/*
 * Converts clock times to minutes from midnight and back, and picks the promotion in force in one
 * pass over rows that need not be sorted.
 */
#include "PromotionRules.h"

#include <cmath>

namespace PromotionRules {

std::optional<int> Clock_Minutes(const QString& text)
{
    if (text.size() != 5 || text[2] != u':')
        return std::nullopt;
    bool okH = false, okM = false;
    const int h = text.left(2).toInt(&okH);
    const int m = text.mid(3, 2).toInt(&okM);
    if (!okH || !okM || h < 0 || h > 24 || m < 0 || m > 59)
        return std::nullopt;
    return h * 60 + m;
}

QString Clock_Text(int minutes)
{
    return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QChar(u'0')).arg(minutes % 60, 2, 10, QChar(u'0'));
}

long Whole_Units(double value)
{
    return long(std::nearbyint(value)); // the default rounding mode is ties to even
}

std::optional<size_t> In_Force(const QDateTime& moment, const std::vector<Promotion>& rows)
{
    // An invalid date has day 0 and so gives -1 here, which the range check below turns into no
    // promotion.
    const int day = moment.date().dayOfWeek() - 1; // Monday = 0
    const int minute = moment.time().hour() * 60 + moment.time().minute();
    std::optional<size_t> winner;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Promotion& p = rows[i];
        if (!p.active || day < 0 || day > 6 || !p.days[size_t(day)])
            continue;
        // Seconds are dropped, so an end of 660 still holds at 11:00:59.
        if (minute < p.start[size_t(day)] || minute > p.end[size_t(day)])
            continue;
        // An N of 0.5 rounds to the even 0 and is skipped; 1.5 counts as 2.
        if (p.type == 2 && Whole_Units(p.value1) == 0)
            continue;
        // Strictly greater, so of equal sub-sequences the earlier row stays.
        if (!winner || p.subSequence > rows[*winner].subSequence)
            winner = i;
    }
    return winner;
}

} // namespace PromotionRules
