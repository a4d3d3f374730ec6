#pragma once

#include <vector>

// How a grid's columns share its width: each column takes its share of the width, but a column
// that must show its texts whole (dates, numbers, amounts, short codes) is never narrower than
// they are, and a text column never narrower than its own texts up to `floor` (a short caption
// stays whole) nor its `least`. When that is too wide, the text columns give way first, then the
// whole columns wider than their texts; when even that does not fit, the grid scrolls sideways.
// Pixels; pure.
namespace GridColumnFit {

struct Column {
    double share = 0; // of the available width; 0 with no share of its own
    int needed = 0;   // the width its widest text takes, header included
    bool whole = true; // its texts are never cut
    int least = 0;     // a text column never gives way below this (a caption it must show whole)
};

// One width per column. With no share in any column every column gets what it needs.
std::vector<int> Widths(int available, const std::vector<Column>& columns, int floor = 80);

} // namespace GridColumnFit
