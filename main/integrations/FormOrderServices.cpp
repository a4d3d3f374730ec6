/*
 * Hosts a UCRouter in a tool window that lives mostly in the system tray, with a short log laid
 * over the router's lower edge. The first activation of the window starts the router and then
 * hides the window if there is a tray. One timer blinks the tray and window icons and, on every
 * tenth tick, hides a window the mouse has left. Closing merely hides or minimizes the window
 * until the application announces its end.
 */
#include "FormOrderServices.h"

#include "UCRouter.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace {

// The two tray pictures: a green light on and off.
QIcon Light(const QColor& color)
{
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(color);
    painter.setPen(QColor(64, 64, 64));
    painter.drawEllipse(2, 2, 12, 12);
    return QIcon(p);
}

} // namespace

FormOrderServices::FormOrderServices(UCRouter* router, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint), m_router(router),
      m_log(new QLabel(this)), m_flash(new QTimer(this)), m_tray(new QSystemTrayIcon(this)),
      m_cursor([] { return QCursor::pos(); }), m_trayAvailable(QSystemTrayIcon::isSystemTrayAvailable())
{
    setWindowTitle(QStringLiteral("PRV/Tavlo - Sipariş Servisleri"));
    // router must not be null; the window becomes its parent and so deletes it. setParent hides a
    // widget, therefore the show afterwards.
    m_router->setParent(this);
    m_router->show();
    m_log->setFont(QFont(QStringLiteral("Verdana"), 8));
    m_log->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pictures[0] = Light(QColor(0, 192, 0));
    m_pictures[1] = Light(QColor(0, 80, 0));
    setWindowIcon(m_pictures[0]);
    m_tray->setIcon(m_pictures[0]);

    m_flash->setInterval(1000);
    connect(m_flash, &QTimer::timeout, this, &FormOrderServices::Flash_Tick);
    connect(m_tray, &QSystemTrayIcon::activated, this, &FormOrderServices::trayActivated);
    // The program's end closes the window; its close box only hides it.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_ending = true; });
    m_flash->start();
    setTooltip(QStringLiteral("PRV/Tavlo - Sipariş Servisleri"));
    m_tray->show();

    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // On a 1920 x 1080 screen the window becomes 1536 x 864 and its corner lands at 375, 166,
        // as right() is 1919 and bottom() 1079.
        resize(area.width() * 8 / 10, area.height() * 8 / 10);
        // Bottom right, above the task bar (120 and 730 twips).
        move(area.right() - width() - 8, area.bottom() - height() - 49);
    }
}

void FormOrderServices::setTooltip(const QString& text)
{
    // m_tooltip is kept at exactly 64 characters, cut or padded with blanks; the tray gets it
    // without the padding.
    m_tooltip = text.left(64).leftJustified(64, QLatin1Char(' '));
    m_tray->setToolTip(m_tooltip.trimmed());
}

int FormOrderServices::Interval() const
{
    return m_flash->interval();
}

void FormOrderServices::setInterval(int milliseconds)
{
    // This also sets the pace of the automatic hiding, which counts ticks: 1000 means a test every
    // 10 seconds, 500 every 5.
    m_flash->setInterval(milliseconds);
}

void FormOrderServices::ShowMessage(const QString& header, const QString& message)
{
    m_lines.prepend(header + QStringLiteral(" : ") + message);
    // An unattended process runs for days: the log keeps its newest lines only.
    while (m_lines.size() > kLogLines)
        m_lines.removeLast();
    m_log->setText(m_lines.join(QStringLiteral("\r\n")));
}

QString FormOrderServices::logText() const
{
    return m_log->text();
}

void FormOrderServices::Flash_Tick()
{
    ++m_counter;
    // Odd ticks show the bright light, even ones the dark.
    const QIcon& picture = m_pictures[m_counter % 2 == 0 ? 1 : 0];
    setWindowIcon(picture);
    m_tray->setIcon(picture);
    // Without a tray the window is not hidden, since no icon could bring it back.
    if (m_counter % 10 != 0 || !isVisible() || !m_trayAvailable)
        return;
    const QPoint cursor = m_cursor();
    const QPoint corner = frameGeometry().topLeft();
    // Two sides suffice because the window starts near the bottom right of the screen. With the
    // corner at 375, 166, a cursor at 400, 100 is above it and the window hides.
    if (!(cursor.x() > corner.x() && cursor.y() > corner.y()))
        hide();
}

void FormOrderServices::trayActivated(QSystemTrayIcon::ActivationReason reason)
{
    if (reason != QSystemTrayIcon::DoubleClick)
        return;
    setVisible(!isVisible());
}

bool FormOrderServices::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && m_firstActivation) {
        // Cleared before Start, so that another activation arriving meanwhile cannot start the
        // router twice.
        m_firstActivation = false;
        m_router->Start();
        if (m_trayAvailable)
            QTimer::singleShot(0, this, &QWidget::hide);
    }
    return QWidget::event(event);
}

void FormOrderServices::closeEvent(QCloseEvent* event)
{
    if (m_ending) {
        m_tray->hide();
        event->accept();
        return;
    }
    event->ignore();
    if (m_trayAvailable)
        hide();
    else
        showMinimized();
}

void FormOrderServices::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The host's title band stays above the window's edge.
    m_router->setGeometry(0, -UCRouter::kHeaderBand, width(), std::max(0, height() - 32));
    m_log->setGeometry(100, m_router->geometry().bottom() + 1 - 28, width(), 64);
    m_log->raise();
}
