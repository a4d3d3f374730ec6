/*
 * Turns a slide's elapsed time into a step and the step into a panel rectangle, and works out the
 * frames of the window and its strips. Nothing keeps state, so results depend only on the
 * arguments and the header's constants.
 */
#include "OrderWindowLayout.h"

#include <algorithm>

namespace OrderWindowLayout {

int Slide_Step(qint64 elapsedMs)
{
    // 0 to 9 ms give step 1, 10 to 19 ms step 2; the clamp holds late times at 10.
    return int(std::clamp<qint64>(elapsedMs / kSlideStepMs + 1, 1, kSlideSteps));
}

bool Slide_Done(qint64 elapsedMs)
{
    return elapsedMs >= qint64(kSlideSteps) * kSlideStepMs;
}

namespace {

// The options panel ends above the window's row of buttons, which its "Uygula" and "Vazgeç"
// covered; the checkout reaches the list's foot.
int Panel_Bottom(const QRect& list, Panel panel)
{
    return panel == Panel::Options ? list.bottom() - kButtonRowRoom : list.bottom();
}

} // namespace

QRect Final_Rect(const QRect& list, Panel panel)
{
    // QRect's corner points are inclusive, hence the - 1: a list left of 400 gives x 19 to 378.
    if (panel == Panel::Options)
        return QRect(QPoint(19, list.top()), QPoint(19 + std::max(200, list.left() - 40) - 1, Panel_Bottom(list, panel)));
    return QRect(18, list.top() - 5, std::max(300, list.left() - 40), list.height() + 5);
}

QRect Slide_Rect(const QRect& list, Panel panel, int step)
{
    if (step > kSlideSteps)
        return Final_Rect(list, panel);
    const QRect last = Final_Rect(list, panel);
    const int height = Panel_Bottom(list, panel) - (list.top() - 5) + 1;
    if (step <= 0)
        return QRect(list.left() - 40, list.top() - 5, 20, height);
    const int width = last.width() * step / kSlideSteps;
    // The floor matters at the minimum width: with list left 200, options at step 10 would
    // otherwise start at -20 instead of 19.
    return QRect(std::max(last.left(), list.left() - 20 - width), list.top() - 5, width, height);
}

QRect Window_Frame(const QRect& screen, const QRect& available)
{
    const int taskBar = std::max(0, screen.height() - available.height());
    int width = screen.width() <= 1360 ? screen.width() - 6 : 1360;
    int height = (screen.height() <= 780 ? screen.height() : 780) - (taskBar + 6);
    // The inner max keeps the upper bound from falling below 1, which std::clamp does not allow.
    width = std::clamp(width, 1, std::max(1, available.width()));
    height = std::clamp(height, 1, std::max(1, available.height()));
    return QRect(available.left() + (available.width() - width) / 2, available.top() + (available.height() - height) / 2,
                 width, height);
}

std::array<QRect, 3> Header_Frames(int itemPanelWidth)
{
    return {QRect(0, -1, 120, kStripHeight + 1), QRect(122, -1, 180, kStripHeight + 1),
            QRect(304, -1, std::max(0, itemPanelWidth - 304), kStripHeight + 1)};
}

std::array<QRect, 2> Totals_Frames(int stripWidth)
{
    // A strip narrower than 151 gets an empty second frame instead of a negative width.
    return {QRect(-1, -1, 150, kStripHeight + 1), QRect(151, -1, std::max(0, stripWidth - 151), kStripHeight + 1)};
}

} // namespace OrderWindowLayout
