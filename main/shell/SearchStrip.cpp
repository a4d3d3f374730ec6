/*
 * Restarts a single-shot timer on every text change and emits the text when the timer runs out, so
 * a burst of typing gives one signal.
 */
#include "SearchStrip.h"

#include <QTimer>

SearchStrip::SearchStrip(QWidget* parent)
    : QLineEdit(parent), m_settle(new QTimer(this))
{
    setStyleSheet(QStringLiteral("border: 1px solid #C0C0C0;"));
    hide();
    m_settle->setSingleShot(true);
    m_settle->setInterval(1000);
    connect(this, &QLineEdit::textChanged, m_settle, qOverload<>(&QTimer::start));
    connect(m_settle, &QTimer::timeout, this, [this] {
        if (!text().isEmpty())
            emit TermSettled(text());
    });
}

void SearchStrip::Open()
{
    m_settle->stop();
    clear();
    m_settle->stop(); // clearing a text counts as a change
    setGeometry(9, 9, 333, 20);
    raise();
    show();
    setFocus();
}

void SearchStrip::Dismiss()
{
    // Hiding does not stop a timer; without this a pending text would still be emitted from the
    // hidden strip.
    m_settle->stop();
    hide();
}

void SearchStrip::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    Dismiss();
}
