#pragma once

#include "OrderWindowLogic.h"

#include <QWidget>

class TavloShell;
class UCButton;
class UCLogControl;
class QLabel;

// What the dine-out call bar and the dine-in floor share: the lock when activated with nobody
// logged on, the operator's log-on, suspend and log-out, the close question that ends the
// program, and the close button that dims the window behind the log control on its cover.
class FloorWindow : public QWidget
{
    Q_OBJECT
public:
    FloorWindow(TavloShell& shell, const QString& objectName, const QString& title, QWidget* parent = nullptr);

    // Sets the operator of the terminal, enables the window and lifts its dimming.
    virtual void Operator_Logged_On(qint32 employee);
    // Suspend and log-out: nobody is logged on, and the window locks again.
    void Log_Out();
    // The close question: asks, and on "Evet" logs and ends the program (true).
    bool Ask_To_Close();
    // What "Evet" to the close question does, without asking (a stop signal).
    void End_Program();
    // A log-control button: 0 close the program (asked), 1 suspend, 2 log out.
    virtual void Close_Operation(int index);
    // An order window this one hears released its slot (order -1: it deleted its new order).
    virtual void Order_Form_Closed(qint32 call, qint32 order)
    {
        Q_UNUSED(call);
        Q_UNUSED(order);
    }

    // The close button dims the window: its picture under the glass on the cover, the log
    // control on it just left of the button. A click on the cover lifts it.
    void Dim();
    void Undim();
    UCButton* closeButton() const { return m_close; }
    QLabel* cover() const { return m_cover; }
    UCLogControl* logControl() const { return m_log; }
    QLabel* operatorLabel() const { return m_operator; }

protected:
    // Whether the close of an order window concerns this window: by default the ones it opened.
    virtual bool Hears_Order_Window(const QObject* opener, OrderWindowLogic::Source source) const
    {
        Q_UNUSED(source);
        return opener == this;
    }
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    virtual void lockedChanged(bool locked) { Q_UNUSED(locked); }
    // The cover came (true) or went: the window's timer stops while it is up.
    virtual void dimmedChanged(bool dimmed) { Q_UNUSED(dimmed); }
    virtual QString closeQuestion() const;
    // The window is ending after a confirmed close question.
    bool ending() const { return m_ending; }

    TavloShell& m_shell;

private:
    void lockIfNobody();
    void placeLogControl();
    void listenTo(QWidget* orderWindow);

    UCButton* m_close;
    QLabel* m_cover;
    UCLogControl* m_log;
    QLabel* m_operator;
    bool m_ending = false;
};
