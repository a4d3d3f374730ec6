#pragma once
// The web ordering router's page on the services host: the login strip with Start and Stop,
// and, while connected, the status panel (spinner, lamps, countdown, uptime, counters,
// today's statistics) and the sent and error lists. The logic is ZestroRouterLogic; this page
// owns it. UI thread only.

#include "WebQueueService.h"
#include "ZestroRouterLogic.h"

#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;

class UCRouterZestro : public QWidget, public Web_Queue_Service
{
    Q_OBJECT
public:
    // `login`: preferences 220 to 222; `autostart`: Autostart_Sonexa.
    UCRouterZestro(ZestroRouterLogic::Environment env, const ZestroRouterLogic::Login& login, bool autostart,
                   QWidget* parent = nullptr);
    ~UCRouterZestro() override;

    ZestroRouterLogic& logic() { return *m_logic; }

    // Queue_Service / Web_Queue_Service
    void AutoStart() override;
    bool Connected() override { return m_logic->Connected(); }
    void Route_Message(const Queue_Event& event) override;
    void Pause() override { m_logic->Pause(); }
    void Restart() override { m_logic->Restart(); }
    void SetCallBack(std::function<void(int state)> progress) override { m_logic->SetCallBack(std::move(progress)); }
    QString Slowness() const override { return m_logic->Slowness(); }

    QPushButton* startButton() const { return m_start; }
    QPushButton* stopButton() const { return m_stop; }
    QWidget* messagesPane() const { return m_pane; }
    QLabel* statusLine() const { return m_status; }
    QTableWidget* sentGrid() const { return m_sent; }
    QTableWidget* errorGrid() const { return m_errors; }
    QPushButton* tab(int index) const { return m_tabs[index]; }
    QLineEdit* passwordBox() const { return m_password; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void refresh();
    void showTab(int index);
    void drawSpinner();
    void drawBars();
    ZestroRouterLogic::Login typedLogin() const;

    std::unique_ptr<ZestroRouterLogic> m_logic;
    bool m_autostart = false;
    QLineEdit* m_member = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_stop = nullptr;
    QWidget* m_pane = nullptr;
    QPushButton* m_tabs[3] = {};
    QStackedWidget* m_pages = nullptr;
    QLabel* m_spinner = nullptr;
    QLabel* m_lampOk = nullptr;
    QLabel* m_lampFail = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_countdown = nullptr;
    QLabel* m_uptime = nullptr;
    QLabel* m_statsBar = nullptr;
    QLabel* m_counters[8] = {};
    QTableWidget* m_sent = nullptr;
    QTableWidget* m_errors = nullptr;
    bool m_wasConnected = false;
    int m_shownSent = -1;
    int m_shownErrors = -1;
};
