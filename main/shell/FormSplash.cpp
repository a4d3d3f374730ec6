/*
 * Paints a fixed-size window with a gradient, a title and a version line, and closes it by a
 * single-shot timer. The countdown begins only when Start_Timer is called, and calling it again
 * restarts it.
 */
#include "FormSplash.h"

#include <QPainter>
#include <QTimer>

FormSplash::FormSplash(const QString& productTitle, bool consoleMode, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool), m_title(productTitle),
      m_console(consoleMode), m_timer(new QTimer(this))
{
    // Closing deletes the object, so it must be created with new, and its pointer must not be used
    // after the timer has fired.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(675, 255);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &QWidget::close);
}

void FormSplash::Start_Timer()
{
    m_timer->start(10000);
}

void FormSplash::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, m_console ? QColor(0x2d, 0x5a, 0x27) : QColor(0x1f, 0x3a, 0x6b));
    g.setColorAt(1, m_console ? QColor(0x14, 0x2e, 0x12) : QColor(0x0d, 0x1b, 0x36));
    p.fillRect(rect(), g);

    QFont title(QStringLiteral("Verdana"));
    title.setPointSizeF(20.25);
    title.setBold(true);
    title.setItalic(true);
    p.setFont(title);
    p.setPen(Qt::white);
    // Leaves a text box 625 by 125 pixels at (20,40), with the lines aligned to its right edge.
    p.drawText(rect().adjusted(20, 40, -30, -90), Qt::AlignRight | Qt::AlignTop,
               m_title + QStringLiteral("  \n " ORDOLIN_TITLE_VERSION "   "));

    QFont small(QStringLiteral("Verdana"));
    small.setPointSizeF(9.75);
    p.setFont(small);
    p.setPen(QColor(0xb0, 0xb0, 0xb0));
    p.drawText(rect().adjusted(20, 0, -30, -20), Qt::AlignRight | Qt::AlignBottom,
               QStringLiteral(" Ver.") + QStringLiteral(ORDOLIN_VERSION) + QStringLiteral(" [080220]"));
}
