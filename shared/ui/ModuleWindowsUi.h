#pragma once

#include <QColor>
#include <QPoint>

class QWidget;

// The window helpers of ModuleWindows; they need widgets, so they live apart from the core.
namespace ModuleWindows {

// Keeps the window above all windows that are not top-most, without moving or activating it.
void Make_Topmost(QWidget* window);
// Pixels of exactly `color` in the window's picture become transparent: the window is shaped
// by a mask made from its rendered contents.
void Set_Transparent_Color(QWidget* window, const QColor& color);
// The mouse position in screen pixels.
QPoint Get_Cursor_Position();
// The program's main window: the active one, else the first one shown; null while none shows.
QWidget* Main_Window();
// Places a window that is about to be shown in the middle of `owner`, or of the screen's free
// area when there is no owner on screen, and keeps it inside that area: a window larger than
// the area is made as large as the area (not below its minimum size, when its top left corner
// stays in the area).
void Centre_On(QWidget* window, const QWidget* owner);

} // namespace ModuleWindows
