#pragma once

#include "TerminalHttpServer.h"

#include <QDialog>
#include <memory>

class QLabel;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class ModuleTerminalServer;
struct TavloContext;

// The handheld-server window: listens for the handheld terminals from its construction to its
// destruction, keeps the log of served requests and sits in the notification area. It is
// shown once, never modal; showing and hiding it (the start, the tray, "Ekranı Gizle", the
// title bar, Escape) leave the server and the program's event loop alone. Without a tray to
// come back from, it minimises instead of hiding and its log menu offers "Durdur" and
// "Yeniden Başlat" too. `stopRequested` asks the program to end ("Durdur", and "Yeniden Başlat"
// once it started the program's successor); under a starter that restarts the program (run.sh
// sets ORDOLIN_STARTER_RESTARTS=1) "Yeniden Başlat" starts nothing and `restartRequested` asks
// the program to end with the code that has the starter start it again. Once the settings name
// another database than the one it opened (moved to a server), it restarts the same way, logged,
// rather than serve on the old one. A port
// that cannot be had leaves the window shown, with the reason in its log and in the error log.
// It sits at the right edge of the screen, above the task bar. Used on the UI thread.
class FormHttpServer : public QDialog
{
    Q_OBJECT
public:
    FormHttpServer(TavloContext& ctx, const TerminalHttpServer::Limits& limits, QWidget* parent = nullptr);
    ~FormHttpServer() override;

    // Prepends a line to the window log; used by the pages and the printing while it runs.
    void LogTerminalEvent(const QString& client, const QString& message);
    QString logText() const;
    bool isListening() const;
    quint16 port() const;
    // Shown and hidden as "Göster/Gizle", "Ekranı Gizle" and a tray double-click do.
    void toggleShown();
    QMenu* trayMenu() const { return m_trayMenu; }
    QMenu* logMenu() const { return m_logMenu; }
    void Set_Tray_Available_For_Tests(bool available) { m_trayAvailable = available; }
    // Restarts the program once the settings, which named the database it serves at its
    // start, name another; the window's timer runs it every second.
    void checkDatabaseNamed();

signals:
    void stopRequested();
    void restartRequested();

public slots:
    // Escape hides the window like its title bar does; it never ends the program.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void startServer(const TerminalHttpServer::Limits& limits);
    void activate();
    void countDown();
    void endCountDown();
    void hideToTray();
    void placeAtRightEdge();
    void flash();
    void restartProgram();


    TavloContext& m_ctx;
    QLabel* m_log = nullptr;
    QString m_logText;
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_trayMenu = nullptr;
    QMenu* m_logMenu = nullptr;
    QTimer* m_flashTimer = nullptr;
    QTimer* m_countdown = nullptr;
    int m_countdownLeft = 0;
    QString m_logStyle;
    std::unique_ptr<ModuleTerminalServer> m_pages;
    TerminalHttpServer* m_server = nullptr;
    QString m_localAddress;
    bool m_started = false;
    bool m_databaseNamed = false; // the settings named the database served at the start
    bool m_activated = false;
    bool m_flashOn = false;
    bool m_trayAvailable;
};
