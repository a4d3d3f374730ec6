#pragma once

#include <QDialog>
#include <QTimer>
#include <QWidget>

class TavloShell;
class UCButton;
class QLabel;

// What the dine-out call bar and the dine-in floor share until their own screens are built:
// the lock when activated with nobody logged on, the operator's log-on, suspend and log-out,
// and the close question that ends the program.
class FloorWindow : public QWidget
{
    Q_OBJECT
public:
    FloorWindow(TavloShell& shell, const QString& objectName, const QString& title, QWidget* parent = nullptr);

    // Sets the operator of the terminal, enables the window and lifts its dimming.
    virtual void Operator_Logged_On(qint32 employee);
    // Suspend and log-out: nobody is logged on, and the window locks again.
    void Log_Out();
    // The close button: asks, and on "Evet" logs and ends the program.
    void Ask_To_Close();

    UCButton* suspendButton() const { return m_suspend; }
    UCButton* logOutButton() const { return m_logOut; }
    UCButton* closeButton() const { return m_close; }
    QLabel* operatorLabel() const { return m_operator; }

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    virtual void lockedChanged(bool locked) { Q_UNUSED(locked); }

    TavloShell& m_shell;

private:
    void lockIfNobody();

    UCButton* m_suspend;
    UCButton* m_logOut;
    UCButton* m_close;
    QLabel* m_operator;
    bool m_ending = false;
};

class FormDineOut : public FloorWindow
{
    Q_OBJECT
public:
    explicit FormDineOut(TavloShell& shell, QWidget* parent = nullptr);
    ~FormDineOut() override;
    void Operator_Logged_On(qint32 employee) override;
    bool timerRunning() const { return m_timer.isActive(); }

    // "Yeni Çağrı": waits for an open message box, then shows the call simulator, not modal.
    void Open_Call_Simulator();
    UCButton* newCallButton() const { return m_newCall; }
    // Takes a call just registered; until the call bar is built it only remembers it.
    void New_Call_Arrived_Procedure(qint32 call);
    qint32 lastCall() const { return m_lastCall; }

protected:
    void lockedChanged(bool locked) override;

private:
    QTimer m_timer; // the call bar's refresh; stopped while nobody is logged on
    UCButton* m_newCall;
    qint32 m_lastCall = 0;
};

class FormDineIn : public FloorWindow
{
    Q_OBJECT
public:
    explicit FormDineIn(TavloShell& shell, QWidget* parent = nullptr);
};

// The handheld-server window until the server is built: shown modal, again and again.
class FormHttpServer : public QDialog
{
    Q_OBJECT
public:
    explicit FormHttpServer(QWidget* parent = nullptr);
};
