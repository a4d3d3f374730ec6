#include "ModuleWindowsUi.h"

#include <QApplication>
#include <QBitmap>
#include <QCursor>
#include <QMainWindow>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <algorithm>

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

QWidget* Main_Window()
{
    if (auto* active = qobject_cast<QMainWindow*>(QApplication::activeWindow()))
        return active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w) && w->isVisible())
            return w;
    return nullptr;
}

void Centre_On(QWidget* window, const QWidget* owner)
{
    if (!window)
        return;
    // A window not sized yet takes the size that showing it would give.
    if (!window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    const bool onOwner = owner && owner->isVisible();
    const QScreen* screen = onOwner ? owner->screen() : window->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    if (area.isValid())
        window->resize(window->size().boundedTo(area.size()).expandedTo(window->minimumSize()));
    // Inner areas, centre on centre: the frame of a window not shown yet is not known.
    QRect placed(QPoint(), window->size());
    placed.moveCenter(onOwner ? owner->geometry().center() : area.center());
    if (area.isValid()) {
        placed.moveLeft(std::max(area.left(), std::min(placed.left(), area.right() + 1 - placed.width())));
        placed.moveTop(std::max(area.top(), std::min(placed.top(), area.bottom() + 1 - placed.height())));
    }
    window->setGeometry(placed);
}

} // namespace ModuleWindows
