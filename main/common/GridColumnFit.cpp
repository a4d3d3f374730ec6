#include "GridColumnFit.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace GridColumnFit {

std::vector<int> Widths(int available, const std::vector<Column>& columns, int floor)
{
    available = std::max(0, available);
    std::vector<int> widths(columns.size(), 0);
    const bool shared = std::any_of(columns.begin(), columns.end(), [](const Column& c) { return c.share > 0; });
    for (size_t i = 0; i < columns.size(); ++i) {
        const Column& c = columns[i];
        const int share = int(std::floor(std::max(0.0, c.share) * available));
        widths[i] = shared ? (c.whole ? std::max(share, c.needed) : share) : std::max(0, c.needed);
    }
    if (!shared)
        return widths;
    const long long total = std::accumulate(widths.begin(), widths.end(), 0LL);
    if (total <= available)
        return widths;
    // What each text column can give: down to its own texts or the floor.
    const auto floorOf = [&](const Column& c) { return std::max(c.least, std::min(std::max(0, c.needed), floor)); };
    std::vector<int> give(columns.size(), 0);
    long long can = 0;
    for (size_t i = 0; i < columns.size(); ++i)
        if (!columns[i].whole) {
            give[i] = std::max(0, widths[i] - floorOf(columns[i]));
            can += give[i];
        }
    if (can <= 0)
        return widths;
    const long long take = std::min<long long>(total - available, can);
    long long taken = 0;
    for (size_t i = 0; i < columns.size(); ++i)
        if (give[i] > 0) {
            const int part = int(take * give[i] / can);
            widths[i] -= part;
            taken += part;
        }
    // The rounding's remainder from the columns that still can give, the last first.
    for (size_t k = columns.size(); k-- > 0 && taken < take;) {
        if (give[k] <= 0)
            continue;
        const int more = int(std::min<long long>(take - taken, widths[k] - floorOf(columns[k])));
        widths[k] -= more;
        taken += more;
    }
    return widths;
}

} // namespace GridColumnFit
