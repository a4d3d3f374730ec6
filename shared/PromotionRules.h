#pragma once

#include <QDateTime>
#include <array>
#include <optional>
#include <vector>

// The timed promotions of an item as both programs read them, and the rule that says which
// one is in force. Pure: no database, no clock.
namespace PromotionRules {

// One PROMOTIONS row. Times are minutes from midnight (the hour may be 24: "24:00" is 1440).
struct Promotion {
    int subSequence = 0;
    bool active = false;
    std::array<bool, 7> days{}; // Monday to Sunday
    std::array<int, 7> start{};
    std::array<int, 7> end{};
    int type = 0; // 0 fixed price, 1 percentage off, 2 "N/n"
    double value1 = 0;
    double value2 = 0;
};

// "hh:mm" with hours 0 to 24 and minutes 0 to 59 as minutes from midnight; nothing otherwise.
std::optional<int> Clock_Minutes(const QString& text);
// Minutes as "hh:mm".
QString Clock_Text(int minutes);

// N of an "N/n" promotion as the pricing counts it: rounded to a whole number, ties to even.
long Whole_Units(double value);

// The index in `rows` of the promotion in force at `moment`: active, its weekday set, the
// minute of the day inside that day's window with both ends included (a window that ends
// before it starts never holds). Of several, the one with the highest sub-sequence wins. An
// "N/n" whose N counts as 0 units frees nothing and is never in force.
std::optional<size_t> In_Force(const QDateTime& moment, const std::vector<Promotion>& rows);

} // namespace PromotionRules
