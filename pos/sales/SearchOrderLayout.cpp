/*
 * Places the parts of a window from its size alone. The panels build on each other: List_Panel
 * starts from Field_Panel and Open_Button from List_Panel, so a changed constant moves what lies
 * to the right as well.
 */
#include "SearchOrderLayout.h"

#include "FormSearchOrderLogic.h"

namespace SearchOrderLayout {

namespace {
constexpr int kFieldPanelLeft = 16;
constexpr int kPanelTop = 88;
constexpr int kFieldPanelWidth = 300;
constexpr int kBottomMargin = 16;
constexpr int kGap = 8;
constexpr int kRightMargin = 88;
constexpr int kBoxTops[FormSearchOrderLogic::kFieldCount] = {51, 146, 239, 332, 425};
} // namespace

QRect Window_Rect(const QRect& screen)
{
    // Multiplied before dividing to lose less: a screen 1366 wide at x 0 gives left 136 and width
    // 1092.
    return QRect(screen.left() + screen.width() / 10, screen.top() + screen.height() / 10, screen.width() * 8 / 10,
                 screen.height() * 8 / 10);
}

QRect Header(int windowWidth)
{
    return QRect(16, 16, windowWidth - 32, 64);
}

QRect Field_Panel(int windowHeight)
{
    return QRect(kFieldPanelLeft, kPanelTop, kFieldPanelWidth, windowHeight - kBottomMargin - kPanelTop);
}

QRect List_Panel(int windowWidth, int windowHeight)
{
    const QRect fields = Field_Panel(windowHeight);
    const int left = fields.left() + fields.width() + kGap;
    // A window 1024 wide gives left 324 and width 612.
    return QRect(left, fields.top(), windowWidth - kRightMargin - left, fields.height());
}

QPoint Open_Button(int windowWidth, int windowHeight)
{
    const QRect list = List_Panel(windowWidth, windowHeight);
    return QPoint(list.left() + list.width() + kGap, list.top());
}

QRect List_Surface(const QRect& listPanel)
{
    return QRect(4, 4, listPanel.width() - 8, listPanel.height() - 8);
}

int Field_Base(int field)
{
    return 94 * field;
}

QRect Field_Box(int field)
{
    // The field must lie in 0 to kFieldCount - 1, as it indexes the array directly.
    return QRect(70, kBoxTops[field], 210, 28);
}

int Row_Top(int row, int offset)
{
    return FormSearchOrderLogic::kRowPitch * row + offset + 4;
}

bool Row_Shown(int top, int surfaceHeight)
{
    // Rows partly above the edge still count, down to a top of -59.
    return top >= -59 && top < surfaceHeight;
}

} // namespace SearchOrderLayout
