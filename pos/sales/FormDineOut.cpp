#include "FormDineOut.h"

#include "FormDebuger.h"
#include "FormOrderManager.h"
#include "FormSearchOrder.h"
#include "TavloContext.h"
#include "TavloShell.h"
#include "UCButton.h"
#include "UCSMSDispatcher.h"

#include <QVBoxLayout>

FormDineOut::FormDineOut(TavloShell& shell, QWidget* parent)
    : FloorWindow(shell, QStringLiteral("FormDineOut"), QStringLiteral("Tavlo - Paket Servis"), parent)
{
    m_timer.setInterval(1000);
    m_newCall = new UCButton(this);
    m_newCall->setMinimumSize(180, 48);
    m_newCall->SetCaption(QStringLiteral("Yeni Çağrı"));
    m_newCall->SetIcon(shell.context().Icon_Folder, QStringLiteral("Phone.Png"));
    m_newCall->SetBackColor(QColor(70, 70, 70));
    // The first touch button of the bar.
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, m_newCall);
    connect(m_newCall, &UCButton::Clicked, this, &FormDineOut::Open_Call_Simulator);
    m_search = new UCButton(this);
    m_search->setMinimumSize(180, 48);
    m_search->SetCaption(QStringLiteral("Sipariş Ara"));
    m_search->SetIcon(shell.context().Icon_Folder, QStringLiteral("Search.Png"));
    m_search->SetBackColor(QColor(70, 70, 70));
    static_cast<QVBoxLayout*>(layout())->insertWidget(2, m_search);
    connect(m_search, &UCButton::Clicked, this, [this] { Open_Search_Order(); });
    shell.context().New_Call_Arrived = [this](qint32 call) { New_Call_Arrived_Procedure(call); };
    // The order messages' status on top, shown only when they are switched on.
    m_sms = new UCSMSDispatcher(shell.context(), {}, this);
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_sms);
    m_sms->setVisible(shell.context().POS.SMS_Information_Enabled);
    shell.context().Send_Order_Message = [sms = QPointer<UCSMSDispatcher>(m_sms)](qint32 order, qint32 customer,
                                                                                 int status, int old) {
        if (sms)
            sms->addMessage(order, customer, status, old);
    };
}

FormDineOut::~FormDineOut()
{
    m_shell.context().New_Call_Arrived = nullptr;
    m_shell.context().Send_Order_Message = nullptr;
}

void FormDineOut::Open_Call_Simulator()
{
    m_shell.Wait_For_Dialog();
    auto* w = new FormDebuger(m_shell.context());
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    // It and the PIN panel both stay on top: raised last, it is the upper one.
    w->raise();
    w->activateWindow();
}

FormSearchOrder* FormDineOut::Open_Search_Order()
{
    // One window for the bar's life, so that an order window opened from it can always tell it
    // when it closes; a window that was closed starts afresh.
    if (!m_searchWindow) {
        m_searchWindow = new FormSearchOrder(m_shell, this);
        // An order opened from the search prints nothing by itself.
        m_searchWindow->Set_Order_Window_Opener([this](QObject* source, qint32 order) {
            FormOrderManager::Open(m_shell, source, order, -1, false);
        });
    }
    else if (!m_searchWindow->isVisible())
        m_searchWindow->Reload();
    m_searchWindow->show();
    m_searchWindow->raise();
    m_searchWindow->activateWindow();
    return m_searchWindow;
}

FormSearchOrder* FormDineOut::searchWindow() const
{
    return m_searchWindow;
}

void FormDineOut::New_Call_Arrived_Procedure(qint32 call)
{
    m_lastCall = call;
}

void FormDineOut::Operator_Logged_On(qint32 employee)
{
    FloorWindow::Operator_Logged_On(employee);
    m_timer.start();
}

void FormDineOut::lockedChanged(bool locked)
{
    if (locked)
        m_timer.stop();
}
