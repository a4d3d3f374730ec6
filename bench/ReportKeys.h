#pragma once

// What the report benchmarks compare: the report's grid and the rows of a hand-written
// statement reduced to the same keys, per row its key and one amount in hundredths.

#include "BenchDatabase.h"
#include "CBare.h"
#include "Money.h"
#include "ReportTable.h"

#include <QString>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace reportkeys {

using ReportTable::Kind;
using ReportTable::Table;

// What both sides of a report must agree on: per row its key and an amount in hundredths.
using Keys = std::vector<std::pair<QString, qint64>>;

inline qint64 Hundredths(double value)
{
    return std::llround(value * 100);
}

// A number as the grid shows it: "1.234,5", "(3,50)" for a negative amount.
inline double Turkish_Number(QString text)
{
    text = text.trimmed();
    const bool negative = text.startsWith(QLatin1Char('(')) && text.endsWith(QLatin1Char(')'));
    if (negative)
        text = text.mid(1, text.size() - 2);
    text.remove(QLatin1Char('.'));
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    const double value = text.toDouble();
    return negative ? -value : value;
}

// The data rows' typed values: the key columns joined, the amount as its kind holds it.
inline std::function<Keys(const Table&)> Grid_Keys(std::vector<int> keyColumns, int amountColumn)
{
    return [keyColumns, amountColumn](const Table& t) {
        Keys keys;
        const bool money = t.kinds.at(size_t(amountColumn)) == Kind::Money;
        for (const ReportTable::Row& r : t.rows) {
            // Rows below the data (summaries) hold no key.
            if (r.role != ReportTable::RowRole::Data || r.cells[size_t(keyColumns.front())].value.isNull())
                continue;
            QString key;
            for (int c : keyColumns)
                key += r.cells[size_t(c)].value.toString() + QLatin1Char('|');
            const QVariant& v = r.cells[size_t(amountColumn)].value;
            keys.push_back({key, money ? std::llround(double(v.toLongLong()) / (Money::kScale / 100))
                                       : Hundredths(v.toDouble())});
        }
        return keys;
    };
}

// The data rows' shown texts: the key columns joined, the amount read back from its text.
inline std::function<Keys(const Table&)> Text_Keys(std::vector<int> keyColumns, int amountColumn)
{
    return [keyColumns, amountColumn](const Table& t) {
        Keys keys;
        for (const ReportTable::Row& r : t.rows) {
            if (r.role != ReportTable::RowRole::Data || r.cells[size_t(keyColumns.front())].text.isEmpty())
                continue;
            QString key;
            for (int c : keyColumns)
                key += r.cells[size_t(c)].text + QLatin1Char('|');
            keys.push_back({key, Hundredths(Turkish_Number(r.cells[size_t(amountColumn)].text))});
        }
        return keys;
    };
}

inline QString Text_Of(const std::optional<std::string>& value)
{
    return value ? QString::fromStdString(*value) : QString();
}

inline std::function<Keys(const CBare::Rows&)> Reference_Keys(std::vector<int> keyColumns, int amountColumn)
{
    return [keyColumns, amountColumn](const CBare::Rows& rows) {
        Keys keys;
        for (const auto& r : rows) {
            QString key;
            for (int c : keyColumns)
                key += Text_Of(r[size_t(c)]) + QLatin1Char('|');
            keys.push_back({key, Hundredths(Text_Of(r[size_t(amountColumn)]).toDouble())});
        }
        return keys;
    };
}

inline void Print_Difference(const Keys& own, const Keys& reference)
{
    for (size_t i = 0; i < std::max(own.size(), reference.size()); ++i) {
        const auto show = [i](const Keys& k) {
            return i < k.size() ? k[i].first + QStringLiteral(" %1").arg(k[i].second) : QStringLiteral("-");
        };
        if (i >= own.size() || i >= reference.size() || own[i] != reference[i]) {
            benchdb::out(QStringLiteral("    first difference at row %1: %2 against %3").arg(i + 1).arg(show(own), show(reference)));
            return;
        }
    }
}


// The two sides agree: the same keys in the same order, or as sets when `sorted`.
inline bool Agree(Keys own, Keys reference, bool sorted = false)
{
    if (sorted) {
        std::sort(own.begin(), own.end());
        std::sort(reference.begin(), reference.end());
    }
    return own == reference;
}

} // namespace reportkeys
