#pragma once

#include "Intake.h"
#include "NewCallLogic.h"

#include <QWidget>
#include <functional>

class QFrame;
class QKeyEvent;
class QLabel;
class QPushButton;
class QTimer;

// The pop-up of a known caller: number, name, address and balance, what happened to the
// call, its line events and a countdown of about 67 seconds (stopped by an answer). Top-most,
// one per call; it frees its registry slot when it goes.
class FormNewCall : public QWidget
{
    Q_OBJECT
public:
    // What the window asks of the main window.
    struct Host {
        std::function<QString(const QString&)> Format_Number;
        // Brings the main window up, shows the last hour's calls, rebuilds the order list and
        // locates the order.
        std::function<void(long order)> Open_Order;
    };

    FormNewCall(ModuleCallManuplate::Intake& intake, Host host, QWidget* parent = nullptr);
    ~FormNewCall() override;

    void Set_FormData(int slot, const ModuleCallManuplate::Popup_Data& data);
    // A call that waits to be stored (NewCallLogic::Set_Waiting).
    void Set_Waiting(int slot, const ModuleCallManuplate::Popup_Data& data);
    void Set_LineEvent(const QString& event, long duration);

    const NewCallLogic& logic() const { return m_logic; }
    QPushButton* openButton() const { return m_open; }
    QPushButton* createButton() const { return m_create; }
    QLabel* statusLabel() const { return m_status; }
    QLabel* balanceLabel() const { return m_balance; }
    QTimer* timer() const { return m_timer; }

protected:
    // Escape closes the pop-up, as its close box does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void tick();
    void show_();
    void openOrder();
    void createOrder();

    ModuleCallManuplate::Intake& m_intake;
    Host m_host;
    NewCallLogic m_logic;
    QLabel* m_number;
    QLabel* m_name;
    QLabel* m_time;
    QLabel* m_status;
    QLabel* m_address;
    QLabel* m_balance;
    QLabel* m_description;
    QPushButton* m_open;
    QPushButton* m_create;
    QFrame* m_progress;
    QTimer* m_timer;
};
