/*
 * Lays the visible columns side by side from the zoomed left margin, each as wide as its
 * characters times the character width times the zoom. Hit_Test finds the column whose edge a
 * press caught. Drag_Delta turns the mouse travel into characters, the delta that New_Width adds
 * to the old width.
 */
#include "RulerLogic.h"

#include "ModuleViewer.h"

using ModuleViewer::Round_Half_Even;

namespace RulerLogic {

QList<double> Marker_Edges(const QList<int>& widths, const QList<bool>& visible, int marginLeft, int charWidth,
                           double zoom)
{
    QList<double> edges;
    double x = double(Round_Half_Even(zoom * marginLeft));
    for (qsizetype c = 0; c < widths.size(); ++c) {
        // A column beyond the end of `visible` counts as hidden; its -1 keeps the result index
        // equal to the column index.
        if (c >= visible.size() || !visible[c]) {
            edges << -1;
            continue;
        }
        const double edge = x + zoom * widths[c] * charWidth;
        edges << edge;
        // The stored edge stays fractional, only the next start is rounded: after an edge at
        // 1500.6 the next column starts at 1501.
        x = double(Round_Half_Even(edge));
    }
    return edges;
}

PressHit Hit_Test(double mouseX, const QList<int>& widths, const QList<bool>& visible, int marginLeft, int charWidth,
                  double zoom)
{
    PressHit hit;
    double x = zoom * marginLeft;
    for (qsizetype c = 0; c < widths.size(); ++c) {
        if (c >= visible.size() || !visible[c])
            continue;
        const double w = zoom * widths[c] * charWidth;
        hit.edgeLines << x + w - 30;
        if (mouseX > x + w - 90 && mouseX < x + w + 10)
            hit.column = int(c);
        x += w;
    }
    return hit;
}

int Drag_Delta(double mouseX, double startX, int charWidth)
{
    const double moved = double(Round_Half_Even(mouseX - startX));
    // With charWidth 120, 180 twips are 1.5 and give 2, 300 are 2.5 and also give 2; qMax keeps a
    // zero width from dividing.
    return int(Round_Half_Even(moved / qMax(1, charWidth)));
}

int New_Width(int oldWidth, int delta, double zoom)
{
    return int(Round_Half_Even(delta / zoom + oldWidth));
}

} // namespace RulerLogic
