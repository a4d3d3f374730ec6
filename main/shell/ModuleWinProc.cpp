#include "ModuleWinProc.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QWheelEvent>
#include <QWidget>

namespace ModuleWinProc {

namespace {

QPointer<QAbstractSlider>& target()
{
    static QPointer<QAbstractSlider> slider;
    return slider;
}

// A widget on the way from the receiver up to the main window that scrolls by itself.
bool scrollsItself(QWidget* receiver, QWidget* mainWindow)
{
    for (QWidget* w = receiver; w && w != mainWindow; w = w->parentWidget()) {
        if (qobject_cast<QAbstractScrollArea*>(w) || qobject_cast<QAbstractSlider*>(w)
            || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w))
            return true;
    }
    return false;
}

// Watches the wheel turns over the main window and its own context menu; turns over a
// control that scrolls by itself are left to it.
class Main_Window_Proc : public QObject
{
public:
    static inline const QString kName = QStringLiteral("Main_Window_Proc");

    explicit Main_Window_Proc(QWidget* mainWindow) : QObject(mainWindow), m_window(mainWindow)
    {
        setObjectName(kName);
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        if (event->type() == QEvent::ContextMenu && receiver == m_window)
            return true; // swallowed
        if (event->type() != QEvent::Wheel || !receiver->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(receiver);
        auto* wheel = static_cast<QWheelEvent*>(event);
        // A turn no child takes goes on to the parents: only the widget under the mouse counts.
        if (widget->window() != m_window || widget->childAt(wheel->position().toPoint())
            || scrollsItself(widget, m_window))
            return false;
        QAbstractSlider* bar = target();
        if (bar && bar->isEnabled()) {
            const bool away = wheel->angleDelta().y() > 0;
            bar->setValue(Wheel_Step(bar->value(), bar->singleStep(), bar->minimum(), bar->maximum(), away));
        }
        return false; // the window sees the wheel as before
    }

private:
    QWidget* m_window;
};

} // namespace

int Wheel_Step(int value, int smallChange, int minimum, int maximum, bool awayFromUser)
{
    if (awayFromUser)
        return value - smallChange >= minimum ? value - smallChange : value;
    return value + smallChange <= maximum ? value + smallChange : value;
}

void Set_Wheel_Scroll_Target(QAbstractSlider* scrollBar)
{
    target() = scrollBar;
}

QAbstractSlider* Wheel_Scroll_Target()
{
    return target();
}

void Hook_Main_Window(QWidget* mainWindow)
{
    target() = nullptr;
    if (!mainWindow || mainWindow->findChild<QObject*>(Main_Window_Proc::kName, Qt::FindDirectChildrenOnly))
        return;
    new Main_Window_Proc(mainWindow);
}

void Unhook_Main_Window(QWidget* mainWindow)
{
    if (!mainWindow)
        return;
    delete mainWindow->findChild<QObject*>(Main_Window_Proc::kName, Qt::FindDirectChildrenOnly);
}

} // namespace ModuleWinProc
