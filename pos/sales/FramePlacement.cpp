#include "FramePlacement.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>

FramePlacement::FramePlacement(QWidget* window) : QObject(window), m_window(window)
{
    window->installEventFilter(this);
}

QRect FramePlacement::Client_Rect(const QRect& outer, const QMargins& frame)
{
    const QRect client = outer.marginsRemoved(frame);
    return QRect(client.topLeft(), client.size().expandedTo(QSize(1, 1)));
}

namespace {
// The frame the window manager last gave a window of the program: a window whose own frame
// is not known yet is placed with it, so that it is seldom resized once shown.
QMargins g_lastFrame;
} // namespace

QMargins FramePlacement::frame() const
{
    if (m_window->windowFlags().testFlag(Qt::FramelessWindowHint))
        return {};
    const QWindow* handle = m_window->windowHandle();
    if (!handle) // not made yet: the frame is looked at again when it is shown
        return m_estimate ? g_lastFrame : QMargins();
    const QMargins own = handle->frameMargins();
    if (own.isNull())
        return g_lastFrame;
    g_lastFrame = own;
    return own;
}

void FramePlacement::Place(const QRect& outer, bool estimateFrame)
{
    m_outer = outer;
    m_estimate = estimateFrame;
    apply();
}

void FramePlacement::apply()
{
    if (!m_outer.isValid() || m_applying)
        return;
    m_applying = true;
    m_used = frame();
    const QRect client = Client_Rect(m_outer, m_used);
    if (m_window->minimumSize() == m_window->maximumSize())
        m_window->setFixedSize(client.size());
    m_window->setGeometry(client);
    m_window->update();
    m_applying = false;
}

bool FramePlacement::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate:
    case QEvent::Paint:
        // The frame comes with none of these for sure, so each looks; a maximised window is
        // the window manager's to place. Applied after the event, never inside a paint.
        if (watched == m_window && m_outer.isValid() && !m_pending &&
            !(m_window->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) &&
            frame() != m_used) {
            if (event->type() == QEvent::Show) {
                apply(); // a frame known already goes on before the window is first drawn
                break;
            }
            m_pending = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_pending = false;
                    apply();
                },
                Qt::QueuedConnection);
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
