#pragma once

#include <QPoint>
#include <QSystemTrayIcon>
#include <QWidget>
#include <functional>

class QLabel;
class QTimer;
class UCRouter;

// The order-services instance's window: the services host above a log of the routers'
// messages, living in the notification area. It starts the host on its first activation and
// hides; a double click on the tray icon shows or hides it, and it hides once the mouse has
// left it. Its close box hides it; only the program's end closes it. On a desktop without a
// notification area nothing could show it again: there it never hides, and its close box
// minimises it.
class FormOrderServices : public QWidget
{
    Q_OBJECT
public:
    // `router` becomes the window's child.
    explicit FormOrderServices(UCRouter* router, QWidget* parent = nullptr);

    // The tooltip, always 64 characters (cut or padded with blanks).
    QString Tooltip() const { return m_tooltip; }
    void setTooltip(const QString& text);
    int Interval() const;
    void setInterval(int milliseconds);
    // Adds a line on top of the log; the oldest lines go beyond kLogLines.
    void ShowMessage(const QString& header, const QString& message);
    QString logText() const;
    static constexpr int kLogLines = 500;

    // One flash tick (the timer's work): the icon alternates; every tenth tick the window
    // hides when the mouse is above or left of it.
    void Flash_Tick();
    void setCursorSource(std::function<QPoint()> cursor) { m_cursor = std::move(cursor); }
    QSystemTrayIcon* trayIcon() const { return m_tray; }
    // Whether the desktop has a notification area is asked of it when the window is made.
    void Set_Tray_Available_For_Tests(bool available) { m_trayAvailable = available; }
    QTimer* flashTimer() const { return m_flash; }
    UCRouter* router() const { return m_router; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void trayActivated(QSystemTrayIcon::ActivationReason reason);

    UCRouter* m_router;
    QLabel* m_log;
    QStringList m_lines;
    QTimer* m_flash;
    QSystemTrayIcon* m_tray;
    QIcon m_pictures[2];
    QString m_tooltip;
    std::function<QPoint()> m_cursor;
    int m_counter = 0;
    bool m_firstActivation = true;
    bool m_ending = false;
    bool m_trayAvailable;
};
