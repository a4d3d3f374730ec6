/*
 * Turns incoming phone calls and platform orders into customers and orders, by way of a list of
 * recent calls and a bar of buttons. The constructor wires the connector, the status panels and
 * three callbacks on the shared context, and the destructor takes those callbacks back. The state
 * that ties the methods together is m_selected, an index into m_calls.Recent_Calls: handlers read
 * the entry through selectedEntry, act on it through m_logic, reload the list and then let
 * Update_Action_Buttons choose what the bar shows. An index holds for one loading of the list, so
 * a reload is followed by a fresh search, a reset or a deliberate reuse of the index.
 */
#include "FormDineOut.h"

#include "DbError.h"
#include "FormCustomerManager.h"
#include "FormDebuger.h"
#include "FormOrderManager.h"
#include "FormSearchOrder.h"
#include "HRConnector.h"
#include "ModuleOrderHandler.h"
#include "ModuleTavlo.h"
#include "OrderPrinting.h"
#include "TavloContext.h"
#include "TavloShell.h"
#include "UCButton.h"
#include "UCSMSDispatcher.h"
#include "UCYemekSepeti.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
// The position in kFaces is the number that buttonClicked switches on, so entries cannot be
// reordered alone. An empty caption leaves a picture-only button, and an empty picture name skips
// SetIcon.
struct Button_Face {
    const char* caption;
    const char* picture;
};
// Buttons 0 to 11 of the bar; 10 has no face and is never shown.
const Button_Face kFaces[12] = {
    {"Yeni Çağrı", "Call.png"},           {"", "CustomerAdd.png"},        {"", "Fast.png"},
    {"Ortak Numara", "Common.png"},       {"Müşteriyi Düzenle", "CustomerEdit.png"},
    {"Sipariş Oluştur", "OrderAdd.png"},  {"Siparişi Düzenle", "OrderEdit.png"},
    {"Numarayı Kaydet", "SaveNumber.png"}, {"Listeden Kaldır", "DelList.png"},
    {"Siparişi Onayla", "OrderAccept.png"}, {"", ""},                    {"Kurye Ata", "SetPorter.png"},
};
} // namespace

// Each insert index counts the layout as it stands at that moment. With a base layout that begins
// with A, the steps give A, call, search, row; then the message panel goes to 0 and the platform
// panel to 1, so the end is messages, platform, A, call, search, row. Moving one insert changes
// the places of the others.
FormDineOut::FormDineOut(TavloShell& shell, QWidget* parent)
    : FloorWindow(shell, QStringLiteral("FormDineOut"), QStringLiteral("Tavlo - Paket Servis"), parent),
      m_calls(shell.context().db()), m_logic(shell.context(), m_calls)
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
    // The call button takes place 0 but keeps its own handler, which is why the loop below starts
    // at 1 and buttonClicked has no case 0.
    m_buttons[0] = m_newCall;
    auto* row = new QHBoxLayout;
    for (int i = 1; i < 12; ++i) {
        auto* b = new UCButton(this);
        b->setMinimumSize(i < 3 ? 44 : 148, 40);
        b->SetCaption(QString::fromUtf8(kFaces[i].caption));
        if (*kFaces[i].picture)
            b->SetIcon(shell.context().Icon_Folder, QString::fromLatin1(kFaces[i].picture));
        b->SetBackColor(i < 3 ? QColor(0x10, 0x10, 0x10) : QColor(70, 70, 70));
        // Buttons 1 and 2 need no selected call and stay visible; from 3 on they wait for
        // Update_Action_Buttons.
        b->setVisible(i < 3);
        connect(b, &UCButton::Clicked, this, [this, i] { buttonClicked(i); });
        row->addWidget(b);
        m_buttons[size_t(i)] = b;
    }
    row->addStretch();
    static_cast<QVBoxLayout*>(layout())->insertLayout(3, row);
    // This callback holds a bare pointer to the window, so it must be cleared before the window is
    // gone. The two set further down hold a QPointer and test it instead.
    shell.context().New_Call_Arrived = [this](qint32 call) { New_Call_Arrived_Procedure(call); };
    m_host = new HRConnector(this);
    connect(m_host, &HRConnector::CallArrived, this,
            [this](const QString& port, quint8 month, quint8 day, quint8 hour, quint8 minute, const QString& number,
                   const QString& serial) {
                // Qt does not support exceptions that leave a slot, so a database error has to end
                // here, as a log entry.
                try {
                    ModuleOrderHandler::Register_Call(m_shell.context(), port, month, day, hour, minute, number, serial,
                                                      QString(), QDate::currentDate());
                } catch (const DbError& e) {
                    failed(QStringLiteral("FormDineOut.CallArrived()"), e.message());
                }
            });
    // Asked when the window is about to close and not stored as a flag, since the link can come
    // and go while the window is open.
    m_hostLinked = [this] { return m_host->ConnectionStatus() == 1; };
    // Only configured here; showEvent starts it after Connect, so the first tick finds the
    // connector already set up.
    m_hostTimer.setInterval(700);
    connect(&m_hostTimer, &QTimer::timeout, m_host, &HRConnector::TimedOperations);
    // The order messages' status on top, shown only when they are switched on.
    m_sms = new UCSMSDispatcher(shell.context(), {}, this);
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, m_sms);
    m_sms->setVisible(shell.context().POS.SMS_Information_Enabled);
    shell.context().Send_Order_Message = [sms = QPointer<UCSMSDispatcher>(m_sms)](qint32 order, qint32 customer,
                                                                                 int status, int old) {
        if (sms)
            sms->addMessage(order, customer, status, old);
    };
    // The delivery platform's panel beside it, only when the integration is on.
    if (shell.context().POS.Delivery_Platform_Enabled) {
        UCYemekSepeti::Environment env;
        env.message = [this](const QString& icon, const QString& text) { m_shell.Show_Message(icon, text, 4); };
        env.playSound = [this](const QString& file) {
            if (m_playSound)
                m_playSound(file);
        };
        auto* ys = new UCYemekSepeti(shell.context(), env, {}, this);
        static_cast<QVBoxLayout*>(layout())->insertWidget(1, ys);
        // The reload moves entries, so a platform order also drops the current selection.
        connect(ys, &UCYemekSepeti::NewOrderArrived, this, [this] { Flush_Call_List(); });
        m_platform = ys;
        // Once the panel is gone, callers still get a definite answer, kNotSent.
        shell.context().Update_Platform_Status = [ys = QPointer<UCYemekSepeti>(ys)](const QString& id, int status) {
            return ys ? ys->UpdateOrderStatus(id, status) : PlatformPanelLogic::kNotSent;
        };
    }
}

// The connector is a child object, and children are deleted after this body has run, so m_host can
// still be used here.
FormDineOut::~FormDineOut()
{
    m_shell.context().New_Call_Arrived = nullptr;
    m_shell.context().Send_Order_Message = nullptr;
    m_shell.context().Update_Platform_Status = nullptr;
    m_hostTimer.stop();
    m_host->DisConnect();
}

void FormDineOut::Open_Call_Simulator()
{
    m_shell.Wait_For_Dialog();
    auto* w = new FormDebuger(m_shell.context());
    // The simulator has no parent, so this attribute is what frees it. A further press builds
    // another one.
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
            // The search starts from an order and not from a call, hence -1 in the call's place.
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

// Selects the new call first and opens windows afterwards, because Open_Customer_Window takes the
// number and address from the selected entry. Both windows can open for one call if the result
// asks for both.
void FormDineOut::New_Call_Arrived_Procedure(qint32 call)
{
    m_lastCall = call;
    CallBarLogic::New_Call_Result r;
    try {
        r = m_logic.New_Call_Arrived(call);
    } catch (const DbError& e) {
        // The call's writes are undone together; the bar shows what is stored.
        failed(QStringLiteral("FormDineOut.New_Call_Arrived_Procedure()"), e.message());
        // A second failure is swallowed, as the first is already logged; the index is then looked
        // up in whatever list there is.
        try {
            m_calls.Load_Recent_Calls();
        } catch (const DbError&) {
        }
        r.index = m_calls.Find_Call_Index(call);
    }
    m_selected = r.index;
    // The index may point at no entry, for instance when the call was not found after an error, so
    // it is tested before a window opens on it.
    if (r.openCustomerWindow && selectedEntry())
        Open_Customer_Window(CustomerWindowLogic::Unknown_Number, call, m_selected);
    if (r.openOrder > 0)
        Open_Order(r.openOrder, call);
    Update_Action_Buttons();
    if (m_playSound)
        m_playSound(m_shell.context().Icon_Folder + QStringLiteral("Ding.Wav"));
}

// Returns null when nothing usable is selected. With five entries the valid indexes are 0 to 3;
// with an empty list the limit is -1 and no index passes. The pointer leads into Recent_Calls, so
// copy what is needed before the list is loaded again.
const Recent_Call_Record* FormDineOut::selectedEntry() const
{
    // The empty last slot is no card.
    if (m_selected < 0 || m_selected >= m_calls.Recent_Calls.size() - 1)
        return nullptr;
    return &m_calls.Recent_Calls.at(m_selected);
}

void FormDineOut::Select_Call(int index)
{
    m_selected = index;
    Update_Action_Buttons();
}

// Must run after each change of m_selected or of the list, or the bar offers actions for the
// former entry. Buttons 0 to 2 are left alone.
void FormDineOut::Update_Action_Buttons()
{
    const QList<int> shown = CallBarLogic::Action_Buttons(m_shell.context(), selectedEntry(), m_platform != nullptr);
    for (int i = 3; i < 12; ++i)
        m_buttons[size_t(i)]->setVisible(shown.contains(i));
}

// Reloads and deselects. Use it when entries may have moved, since an old index would then point
// at another call.
void FormDineOut::Flush_Call_List()
{
    m_selected = -1;
    try {
        m_calls.Load_Recent_Calls();
    } catch (const DbError& e) {
        failed(QStringLiteral("FormDineOut.Flush_Call_List()"), e.message());
    }
    Update_Action_Buttons();
}

// Reloads but keeps the index, handing it to the loader; for actions that change the selected
// entry without removing it.
void FormDineOut::Refresh_Selected()
{
    try {
        m_calls.Load_Recent_Calls(m_selected);
    } catch (const DbError& e) {
        failed(QStringLiteral("FormDineOut.Refresh_Selected()"), e.message());
    }
    Update_Action_Buttons();
}

// Passes the call to the loader and then deselects. The deselection also happens after a failed
// load, so the bar is updated either way.
void FormDineOut::Order_Form_Closed(qint32 call, qint32 order)
{
    Q_UNUSED(order);
    try {
        m_calls.Load_Recent_Calls(-1, call);
    } catch (const DbError& e) {
        failed(QStringLiteral("FormDineOut.Order_Form_Closed()"), e.message());
    }
    Select_Call(-1);
}

// An order of zero or less means that none was made: the list is refreshed and nothing opens. The
// index is searched after the reload because it must fit the new list.
void FormDineOut::Add_New_Order_Complated(qint32 order, qint32 call)
{
    Flush_Call_List();
    if (order <= 0)
        return;
    Select_Call(m_calls.Find_Call_Index(call));
    Open_Order(order, call);
}

void FormDineOut::Open_Order(qint32 order, qint32 call)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FormOrderManager::Open(m_shell, this, order, call, m_shell.context().POS.AutoPrint_Dine_Out);
    QApplication::restoreOverrideCursor();
}

// Texts and order of the call go along only when callIndex is not negative; a new customer or a
// fast sale passes -1 and gets blanks and 0. They are copied before the window opens, since the
// entry may not survive a reload.
void FormDineOut::Open_Customer_Window(int mode, qint32 node, int callIndex)
{
    const Recent_Call_Record* e = selectedEntry();
    const QString number = e && callIndex >= 0 ? e->callerNumber : QString();
    const QString address = e && callIndex >= 0 ? e->deliveryAddress : QString();
    const qint32 callOrder = e && callIndex >= 0 ? e->orderSequence : 0;
    FormCustomerManager* form = nullptr;
    // The closing callback may run after this window is gone, so it goes through a QPointer and
    // returns when that is null.
    QPointer<FormDineOut> self(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int slot = m_shell.Open_Customer_Window({mode, qint64(node)}, [&] {
        form = new FormCustomerManager(m_shell, [self](const FormCustomerManager::Closing& c) {
            if (!self)
                return;
            // The closing data decides what follows: a new order is selected and opened, another
            // opener puts back the call index the form was given, and no opener just refreshes the
            // current entry.
            if (c.Target == CustomerWindowLogic::Opener::Dine_Out_Order)
                self->Add_New_Order_Complated(c.Order, c.Call);
            else if (c.Target != CustomerWindowLogic::Opener::None) {
                self->m_selected = c.Call_Index;
                self->Refresh_Selected();
            } else
                self->Refresh_Selected();
        });
        return form;
    });
    // The form is null when the shell did not run the factory above, and then nothing is set. The
    // parameters cannot be given inside the factory because the slot is known only once the shell
    // returns.
    if (form)
        form->Set_Form_Parameters(mode, node, callIndex, QString(), slot, number, address, callOrder);
    QApplication::restoreOverrideCursor();
}

void FormDineOut::buttonClicked(int i)
{
    // The refresh pauses while a button works.
    const bool running = m_timer.isActive();
    m_timer.stop();
    const Recent_Call_Record* e = selectedEntry();
    try {
        switch (i) {
        case 1:
            Open_Customer_Window(CustomerWindowLogic::New_Customer, 0, -1);
            break;
        case 2:
            Hot_Sale();
            break;
        case 3:
            if (e && e->callSequence > 0)
                Open_Customer_Window(CustomerWindowLogic::Common_Number, e->callSequence, m_selected);
            break;
        case 4:
            if (e && e->callerCustomer > 0)
                Open_Customer_Window(CustomerWindowLogic::Update_Customer, e->callerCustomer, m_selected);
            break;
        case 5:
            if (e) {
                // Copied because the entry pointer may no longer hold once the order window has
                // opened or the list was reloaded.
                const qint32 call = e->callSequence;
                const qint32 order = m_logic.Create_Call_Order(call);
                if (order > 0)
                    Open_Order(order, call);
                // Refreshes even if no order was created, so the card shows what is stored.
                Refresh_Selected();
            }
            break;
        case 6:
            if (e) {
                if (e->orderSequence > 0)
                    Open_Order(e->orderSequence, e->callSequence);
                Refresh_Selected();
            }
            break;
        case 7:
            if (e)
                Open_Customer_Window(CustomerWindowLogic::Unknown_Number, e->callSequence, m_selected);
            break;
        case 8:
            if (e) {
                // The entry leaves the list, so its index would name a neighbour; hence
                // Flush_Call_List and not Refresh_Selected.
                m_logic.Remove_Call(e->callSequence);
                Flush_Call_List();
            }
            break;
        case 9:
            Confirm_Platform_Order();
            break;
        case 11:
            if (e)
                Open_Customer_Window(CustomerWindowLogic::Assign_Courier_Mode, e->orderSequence, m_selected);
            break;
        default:
            break;
        }
    } catch (const DbError& e) {
        failed(QStringLiteral("FormDineOut.Button()"), e.message());
    }
    // Restarts only what was running, so a press does not start a timer that was stopped.
    if (running)
        m_timer.start();
}

void FormDineOut::Confirm_Platform_Order()
{
    const Recent_Call_Record* e = selectedEntry();
    if (!e || !m_platform)
        return;
    // Kept in a local because the entry may be reloaded while the platform is being asked, and
    // printing still needs the number.
    const qint32 order = e->orderSequence;
    UCButton* button = m_buttons[9];
    // Disabled for the length of the request, so that a second press cannot send the confirmation
    // twice.
    button->setEnabled(false);
    const CallBarLogic::Confirm_Result r = m_logic.Confirm_Platform_Order(
        order, [this](const QString& id, int status) { return m_platform->UpdateOrderStatus(id, status); });
    button->setEnabled(true);
    if (r == CallBarLogic::Confirm_Result::Confirmed) {
        const TavloContext& ctx = m_shell.context();
        // Paper is printed only after the platform has confirmed. Fiche and labels follow the
        // automatic printing setting; work orders follow their own style setting, so either can
        // come without the other.
        if (OrderPrinting* printing = ctx.Order_Printing) {
            if (ctx.POS.AutoPrint_Dine_Out) {
                printing->Print_Order_Fiche(order);
                printing->Print_Item_Labels(order);
            }
            if (ctx.POS.Work_Order_Printing_Style > 0)
                printing->Print_Work_Orders(order, false, true);
        }
        Refresh_Selected();
    }
    else if (r == CallBarLogic::Confirm_Result::Not_Confirmed)
        m_shell.Show_Message(QStringLiteral("YemekSepeti2.png"),
                             QStringLiteral("YemekSepeti.com Sipariş Onayı başarısız oldu. \r\n\r\nLütfen tekrar deneyin."), 4);
}

// Without a preset customer the customer window opens first, and its closing callback leads to the
// same Add_New_Order_Complated that is called directly here.
void FormDineOut::Hot_Sale()
{
    const CallBarLogic::Hot_Sale_Result r = m_logic.Hot_Sale();
    if (r.chooseCustomer)
        Open_Customer_Window(CustomerWindowLogic::Fast_Sale, -1, -1);
    else
        Add_New_Order_Complated(r.order, r.call);
}

void FormDineOut::showEvent(QShowEvent* e)
{
    FloorWindow::showEvent(e);
    if (m_activated)
        return;
    // Set before the wait, so a show event that arrives during it cannot connect a second time.
    // Hiding and showing the window again keeps the existing link.
    m_activated = true;
    m_shell.Wait_For_Dialog();
    const ModulePreferences::Start_Caches& c = m_shell.context().Caches;
    m_host->Connect(c.Host_IP_Address, c.Host_Port_Number);
    m_hostTimer.start();
    if (m_platform)
        m_platform->StartThis();
}

// An empty text stands for no question. The callable is tested first because calling an empty
// std::function throws.
QString FormDineOut::closeQuestion() const
{
    return CallBarLogic::Close_Question(m_hostLinked && m_hostLinked(), m_platform && m_platform->Connected())
        .value_or(QString());
}

// Errors from the handlers end as a log entry; the operator sees no message.
void FormDineOut::failed(const QString& place, const QString& message)
{
    ModuleTavlo::Write_Log(m_shell.context(), place, 0, message);
}

void FormDineOut::Operator_Logged_On(qint32 employee)
{
    FloorWindow::Operator_Logged_On(employee);
    m_timer.start();
}

// Unlocking does not start the timer again here; that is left to Operator_Logged_On.
void FormDineOut::lockedChanged(bool locked)
{
    if (locked)
        m_timer.stop();
}
