/*
 * Puts a close button on a panel and follows the panel's events through an event filter. Resize
 * and Show put the button back into its corner, Show also brings the focus into the panel, and
 * both the button and Escape hide the panel without deleting it.
 */
#include "PanelCloser.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStyle>
#include <QToolButton>
#include <QWidget>

namespace {

constexpr int kButtonSize = 22;
constexpr int kButtonMargin = 6;

} // namespace

PanelCloser* PanelCloser::Attach(QWidget* panel)
{
    // Direct children only: the closer of a panel nested inside this one must not be taken for its
    // own.
    if (auto* closer = panel->findChild<PanelCloser*>(QString(), Qt::FindDirectChildrenOnly))
        return closer;
    return new PanelCloser(panel);
}

PanelCloser::PanelCloser(QWidget* panel) : QObject(panel), m_panel(panel)
{
    m_button = new QToolButton(panel);
    m_button->setAutoRaise(true);
    m_button->setIcon(panel->style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_button->setToolTip(QStringLiteral("Kapat"));
    m_button->setAccessibleName(QStringLiteral("Kapat"));
    m_button->setFocusPolicy(Qt::NoFocus);
    connect(m_button, &QToolButton::clicked, panel, &QWidget::hide);
    panel->installEventFilter(this);
    place();
}

void PanelCloser::place()
{
    // In a panel 300 wide the button starts at x = 300 - 22 - 6 = 272.
    m_button->setGeometry(m_panel->width() - kButtonSize - kButtonMargin, kButtonMargin, kButtonSize, kButtonSize);
    // Siblings created after the button would otherwise cover it.
    m_button->raise();
}

bool PanelCloser::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_panel)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Resize:
        place();
        break;
    case QEvent::Show:
        place();
        // The focus stays where the panel was opened from otherwise, and Escape would go there.
        if (!m_panel->isAncestorOf(QApplication::focusWidget()))
            m_panel->setFocus(Qt::OtherFocusReason);
        break;
    case QEvent::KeyPress:
        // Keys that the panel's fields leave unused come up to the panel.
        if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
            // The key is consumed here, so the panel's host does not get this Escape as well.
            m_panel->hide();
            return true;
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
