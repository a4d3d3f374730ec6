#pragma once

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
    // The close button: asks, and on "Evet" logs and ends the program (true).
    bool Ask_To_Close();
    // An order window this one opened released its slot (order -1: it deleted its new order).
    // The stand-ins have nothing to refresh.
    virtual void Order_Form_Closed(qint32 call, qint32 order)
    {
        Q_UNUSED(call);
        Q_UNUSED(order);
    }

    UCButton* suspendButton() const { return m_suspend; }
    UCButton* logOutButton() const { return m_logOut; }
    UCButton* closeButton() const { return m_close; }
    QLabel* operatorLabel() const { return m_operator; }

protected:
    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    virtual void lockedChanged(bool locked) { Q_UNUSED(locked); }
    virtual QString closeQuestion() const;

    TavloShell& m_shell;

private:
    void lockIfNobody();

    UCButton* m_suspend;
    UCButton* m_logOut;
    UCButton* m_close;
    QLabel* m_operator;
    bool m_ending = false;
};
