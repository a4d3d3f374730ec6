#pragma once

#include <QDialog>
#include <memory>

class QLabel;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class ModuleTerminalServer;
class TerminalHttpServer;
struct TavloContext;

// The handheld-server window: runs the HTTP server for the handheld terminals while it is
// open, keeps the log of served requests and sits in the notification area. Shown modal by
// the start-up again and again; `exec()` returns Stop_Program when the program is to end
// ("Durdur", "Yeniden Başlat" or a port that cannot be had), else the start-up shows it again.
class FormHttpServer : public QDialog
{
    Q_OBJECT
public:
    enum Result { Show_Again = QDialog::Rejected, Stop_Program = 100 };

    explicit FormHttpServer(TavloContext& ctx, QWidget* parent = nullptr);
    ~FormHttpServer() override;

    // Prepends a line to the window log; used by the pages and the printing while it runs.
    void LogTerminalEvent(const QString& client, const QString& message);
    QString logText() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void startServer();
    void countDown();
    void toggleShown();
    void flash();
    void restartProgram();

    TavloContext& m_ctx;
    QLabel* m_log = nullptr;
    QString m_logText;
    QSystemTrayIcon* m_tray = nullptr;
    QMenu* m_trayMenu = nullptr;
    QTimer* m_flashTimer = nullptr;
    QTimer* m_countdown = nullptr;
    int m_countdownLeft = 0;
    std::unique_ptr<ModuleTerminalServer> m_pages;
    TerminalHttpServer* m_server = nullptr;
    QString m_localAddress;
    bool m_started = false;
    bool m_activated = false;
    bool m_flashOn = false;
};
