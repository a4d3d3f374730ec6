#pragma once

#include <QList>

// The arithmetic of the column ruler: where the column edges stand and how a drag of an edge
// turns into a new column width. Positions in twips at the current zoom, widths in characters.
namespace RulerLogic {

// The right edge of each visible column as the ruler draws it (x starts at the zoomed left
// margin and is rounded after each column); -1 for a column that is not visible.
QList<double> Marker_Edges(const QList<int>& widths, const QList<bool>& visible, int marginLeft, int charWidth,
                           double zoom);

// The edge lines that a press paints on the page (x + w − 30 for each visible column), and the
// column whose edge the press caught: the mouse lies strictly between x + w − 90 and
// x + w + 10; when two zones overlap the later column wins. -1 when no edge is caught.
struct PressHit {
    QList<double> edgeLines;
    int column = -1;
};
PressHit Hit_Test(double mouseX, const QList<int>& widths, const QList<bool>& visible, int marginLeft, int charWidth,
                  double zoom);

// Characters moved so far: the distance (rounded to whole twips) over the character width,
// rounded half to even.
int Drag_Delta(double mouseX, double startX, int charWidth);
// The width after the drag: the delta over the zoom plus the old width, rounded half to even.
// No lower limit: an edge dragged past the column's start gives zero or less.
int New_Width(int oldWidth, int delta, double zoom);

} // namespace RulerLogic
