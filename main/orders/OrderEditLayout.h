#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <vector>

// Where the order editor's parts go, in pixels (15 twips each), and the texts that depend only
// on counts: the window places its widgets from these.
namespace OrderEditLayout {

constexpr double kMinShare = 0.4;
constexpr double kMaxShare = 0.8;
// The header page's height; the scroll bar covers what the header area cannot show.
constexpr int kPageHeight = 500;

// The header's share of the editor's height at start: the lines take the rest only when the
// order lines module is on.
double Initial_Share(bool linesModule);
// The share for the mouse at `mouseY` (pixels from the editor's top) while the splitter is
// dragged, held between 0.4 and 0.8.
double Drag_Share(int mouseY, int innerHeight);

struct Areas {
    QRect Header;
    QRect Splitter;
    QRect Lines;   // empty without the order lines module
    QRect Picker;
};
Areas Arrange(QSize editor, double share, bool linesModule);

// The toolbar row for buttons of these widths, given from the right edge leftwards (print,
// next, previous, cancel, save and new, save, delete, new): their rectangles, same order.
std::vector<QRect> Toolbar(int editorWidth, const std::vector<int>& widths);

// The scroll bar's range for a page in an area of this height (0 when the page fits).
int Scroll_Range(int pageHeight, int areaHeight);

// The hint drawn on the empty header: how to start an order, or what to define first.
QStringList Hint_Lines(long customers, long items, long employees);

} // namespace OrderEditLayout
