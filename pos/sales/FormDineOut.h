#pragma once

#include "FloorWindow.h"

#include <QPointer>
#include <QTimer>

class FormSearchOrder;
class UCSMSDispatcher;

// The dine-out window until the call bar is built: the shared floor behaviour, the call
// simulator's and the order search's buttons and the refresh timer that runs while someone is
// logged on.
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
    // The search button: shows the order search, not modal, and gives it the focus.
    FormSearchOrder* Open_Search_Order();
    UCButton* searchButton() const { return m_search; }
    FormSearchOrder* searchWindow() const;
    // Takes a call just registered; until the call bar is built it only remembers it.
    void New_Call_Arrived_Procedure(qint32 call);
    qint32 lastCall() const { return m_lastCall; }
    UCSMSDispatcher* smsDispatcher() const { return m_sms; }

protected:
    void lockedChanged(bool locked) override;

private:
    QTimer m_timer; // the call bar's refresh; stopped while nobody is logged on
    UCButton* m_newCall;
    UCButton* m_search;
    QPointer<FormSearchOrder> m_searchWindow;
    qint32 m_lastCall = 0;
    UCSMSDispatcher* m_sms = nullptr;
};
