#pragma once
// The SMS status-message router's page on the service host: the account, the queue and the
// failures of this run. The logic lives in InfoMessagesLogic; this page owns it, shows it and
// runs its one-second timer once started.

#include "InfoMessagesLogic.h"

#include <QTimer>
#include <QWidget>
#include <memory>

class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;

class UCRouterInfoMessages : public QWidget
{
    Q_OBJECT
public:
    UCRouterInfoMessages(InfoMessagesLogic::Environment env, const ModulePreferences::Preferences& prefs,
                         QWidget* parent = nullptr);
    ~UCRouterInfoMessages() override;

    InfoMessagesLogic& logic() { return *m_logic; }
    // As the logic's; AutoStart also starts the timer and shows the lists.
    void AutoStart();
    void Operate_Message_Queue(int code, qint32 record, int oldStatus, int newStatus)
    {
        m_logic->Operate_Message_Queue(code, record, oldStatus, newStatus);
    }

    QTableWidget* queueGrid() const { return m_queue; }
    QTableWidget* errorGrid() const { return m_errors; }
    QPushButton* errorTab() const { return m_errorTab; }

private:
    void showTab(int index);
    void Fill_Queue_List();
    void Fill_Error_List();

    std::unique_ptr<InfoMessagesLogic> m_logic;
    QTimer m_timer;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QLineEdit* m_originator = nullptr;
    QPushButton* m_queueTab = nullptr;
    QPushButton* m_errorTab = nullptr;
    QStackedWidget* m_pages = nullptr;
    QTableWidget* m_queue = nullptr;
    QTableWidget* m_errors = nullptr;
};
