#include "ModuleWindowsUi.h"

#include <QBitmap>
#include <QCursor>
#include <QPixmap>
#include <QWidget>

namespace ModuleWindows {

void Make_Topmost(QWidget* window)
{
    if (!window)
        return;
    const bool visible = window->isVisible();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window->setAttribute(Qt::WA_ShowWithoutActivating, true);
    // Changing a window's flags hides it; show it again as it was.
    if (visible)
        window->show();
}

void Set_Transparent_Color(QWidget* window, const QColor& color)
{
    if (!window)
        return;
    const QPixmap picture = window->grab();
    window->setMask(picture.createMaskFromColor(color, Qt::MaskInColor));
}

QPoint Get_Cursor_Position()
{
    return QCursor::pos();
}

} // namespace ModuleWindows
