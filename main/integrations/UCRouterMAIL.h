#pragma once
// The e-mail router's page on the service host: its settings (read only), Stop and Start, a
// picture that turns while it runs, and the lists of mails sent and failures of this run. The
// logic lives in MailRouterLogic; this page owns it.

#include "MailRouterLogic.h"

#include <QTimer>
#include <QWidget>
#include <memory>

class QCheckBox;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTableWidget;

class UCRouterMAIL : public QWidget
{
    Q_OBJECT
public:
    UCRouterMAIL(MailRouterLogic::Environment env, const ModulePreferences::Preferences& prefs,
                 QWidget* parent = nullptr);
    ~UCRouterMAIL() override;

    MailRouterLogic& logic() { return *m_logic; }
    bool Connected() const { return m_logic->Connected(); }
    void AutoStart() { m_logic->AutoStart(); }
    void Route_Message(int code, qint32 record) { m_logic->Route_Message(code, record); }

    QPushButton* startButton() const { return m_start; }
    QPushButton* stopButton() const { return m_stop; }
    QPushButton* sentTab() const { return m_sentTab; }
    QPushButton* errorTab() const { return m_errorTab; }
    QTableWidget* sentGrid() const { return m_sent; }
    QTableWidget* errorGrid() const { return m_errors; }

signals:
    // The running state was set.
    void runningChanged();

private:
    void refresh();
    void showTab(int index);
    void drawPicture();

    std::unique_ptr<MailRouterLogic> m_logic;
    QTimer m_picture;
    int m_angle = 0;
    QLabel* m_turning = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_start = nullptr;
    QWidget* m_panel = nullptr;
    QPushButton* m_sentTab = nullptr;
    QPushButton* m_errorTab = nullptr;
    QStackedWidget* m_pages = nullptr;
    QTableWidget* m_sent = nullptr;
    QTableWidget* m_errors = nullptr;
    bool m_wasRunning = false;
};
