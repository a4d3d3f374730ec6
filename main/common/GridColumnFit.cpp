#include "GridColumnFit.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

namespace GridColumnFit {

std::vector<int> Widths(int available, const std::vector<Column>& columns, int floor)
{
    available = std::max(0, available);
    const size_t n = columns.size();
    std::vector<int> widths(n, 0);
    const bool shared = std::any_of(columns.begin(), columns.end(), [](const Column& c) { return c.share > 0; });
    if (!shared) {
        for (size_t i = 0; i < n; ++i)
            widths[i] = std::max(0, columns[i].needed);
        return widths;
    }
    // How narrow a column may become: a whole one its texts, a text one its texts up to the floor
    // (a short caption stays whole), never below its least.
    const auto narrowest = [floor](const Column& c) {
        const int needed = std::max(0, c.needed);
        return c.whole ? needed : std::max(c.least, std::min(needed, floor));
    };
    for (size_t i = 0; i < n; ++i)
        widths[i] = std::max(int(std::floor(std::max(0.0, columns[i].share) * available)), narrowest(columns[i]));

    // Too wide: the text columns give first, then whole columns wider than their texts, each by
    // what it can give, to the pixel.
    const auto giveFrom = [&](const std::function<bool(const Column&)>& gives) {
        const long long total = std::accumulate(widths.begin(), widths.end(), 0LL);
        if (total <= available)
            return;
        std::vector<int> give(n, 0);
        long long can = 0;
        for (size_t i = 0; i < n; ++i)
            if (gives(columns[i])) {
                give[i] = std::max(0, widths[i] - narrowest(columns[i]));
                can += give[i];
            }
        if (can <= 0)
            return;
        const long long take = std::min<long long>(total - available, can);
        long long taken = 0;
        for (size_t i = 0; i < n; ++i)
            if (give[i] > 0) {
                const int part = int(take * give[i] / can);
                widths[i] -= part;
                taken += part;
            }
        // The rounding's remainder from the columns that still can give, the last first.
        for (size_t k = n; k-- > 0 && taken < take;) {
            if (give[k] <= 0)
                continue;
            const int more = int(std::min<long long>(take - taken, widths[k] - narrowest(columns[k])));
            widths[k] -= more;
            taken += more;
        }
    };
    giveFrom([](const Column& c) { return !c.whole; });
    giveFrom([](const Column& c) { return c.whole; });
    return widths;
}

} // namespace GridColumnFit
