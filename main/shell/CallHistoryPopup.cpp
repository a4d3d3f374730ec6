/*
 * Opens and closes a framed box by focus. Toggle shows it and focuses the inner widget; the event
 * filter then waits for that widget to lose the focus and lets MainWindowLogic decide from the
 * cursor position whether to hide.
 */
#include "CallHistoryPopup.h"

#include "MainWindowLogic.h"

#include <QCursor>
#include <QEvent>
#include <QVBoxLayout>

CallHistoryPopup::CallHistoryPopup(QWidget* parent) : QFrame(parent), m_inner(new QWidget(this))
{
    setObjectName(QStringLiteral("pSearchCalls1"));
    setStyleSheet(QStringLiteral("QFrame#pSearchCalls1 { background: white; border: 1px solid #C0C0C0; }"));
    m_inner->setObjectName(QStringLiteral("pSearchCalls2"));
    m_inner->setFocusPolicy(Qt::ClickFocus);
    m_inner->installEventFilter(this);
    auto* inner = new QVBoxLayout(m_inner);
    inner->setContentsMargins(6, 6, 6, 6);
    inner->setSpacing(1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->addWidget(m_inner);
    // An explicit hide keeps the box closed when its parent is shown.
    hide();
}

QVBoxLayout* CallHistoryPopup::innerLayout() const
{
    return static_cast<QVBoxLayout*>(m_inner->layout());
}

void CallHistoryPopup::Toggle()
{
    if (isVisible()) {
        hide();
        return;
    }
    show();
    raise();
    // Without the focus here, no FocusOut would ever come to close the box.
    m_inner->setFocus(Qt::PopupFocusReason);
}

bool CallHistoryPopup::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_inner && event->type() == QEvent::FocusOut && isVisible()) {
        // Global coordinates, to match QCursor::pos().
        const QRect onScreen(mapToGlobal(QPoint(0, 0)), size());
        if (MainWindowLogic::History_Closes_On_Focus_Out(onScreen, QCursor::pos()))
            hide();
    }
    return QFrame::eventFilter(watched, event);
}
