#pragma once

#include <QRect>

// Geometry of the order search window as plain functions (pixels), so that the window only
// draws and forwards events.
namespace SearchOrderLayout {

// 80 % of the screen's width and height, 10 % in from its left and top.
QRect Window_Rect(const QRect& screen);
// The header strip of a window of that width.
QRect Header(int windowWidth);
// The search fields' panel: 300 wide, from y 88 down to 16 pixels above the bottom.
QRect Field_Panel(int windowHeight);
// The list's panel beside the fields, reaching to 88 pixels before the right edge.
QRect List_Panel(int windowWidth, int windowHeight);
// The open button's top-left corner, 8 pixels right of the list panel at its top.
QPoint Open_Button(int windowWidth, int windowHeight);
// The list surface inside its panel (panel coordinates).
QRect List_Surface(const QRect& listPanel);

// Search field j (0 to 4) on the field panel: the y its drawing starts from, and its box.
int Field_Base(int field);
QRect Field_Box(int field);

// Row i of the list at scroll offset `offset`: its top, and whether it is drawn on a surface
// of that height.
int Row_Top(int row, int offset);
bool Row_Shown(int top, int surfaceHeight);
constexpr int kRowHeight = 64;

} // namespace SearchOrderLayout
