/*
 * Runs the docked bar of recent calls for delivery orders. Calls arrive from the host link, go
 * through the call logic into the stored list, and are drawn as cards on the strip; the selected
 * card decides which action buttons show. Most handlers follow one pattern: change or reload the
 * list, set the selection in the window and on the strip, redraw, then update the buttons. The 500
 * ms timer moves the bar with the pointer and also gates the look at stored orders, so stopping it
 * quiets both. Database errors are logged and the bar carries on.
 */
#include "FormDineOut.h"

#include "CallStripView.h"
#include "DbError.h"
#include "FormCustomerManager.h"
#include "FormDebuger.h"
#include "FormOrderManager.h"
#include "FormSearchOrder.h"
#include "FramePlacement.h"
#include "HRConnector.h"
#include "HRConnectorView.h"
#include "ModuleOrderHandler.h"
#include "ModuleTavlo.h"
#include "OrderPrinting.h"
#include "TavloContext.h"
#include "TavloShell.h"
#include "UCButton.h"
#include "UCSMSDispatcher.h"
#include "UCYemekSepeti.h"
#include "WaveSoundPlayer.h"

#include <QApplication>
#include <QCursor>
#include <QFont>
#include <QHBoxLayout>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// Captions are read as UTF-8 and picture names as Latin-1. An empty picture name leaves the button
// without an icon.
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
// The status controls' size in the button row: as high as its touch buttons.
constexpr QSize kStatusSize(80, 48);

// A place in a layout for a widget that stands outside it.
class Status_Slot : public QWidget
{
public:
    using QWidget::QWidget;
    // Receives the slot's geometry, in the parent's coordinates, after each move or resize, so the
    // outside widget can follow the layout. Left unset, the slot is just an empty space.
    std::function<void(const QRect&)> placed;

protected:
    void moveEvent(QMoveEvent* e) override
    {
        QWidget::moveEvent(e);
        if (placed)
            placed(geometry());
    }
    void resizeEvent(QResizeEvent* e) override
    {
        QWidget::resizeEvent(e);
        if (placed)
            placed(geometry());
    }
};
} // namespace

// The build order matters: buildButtons makes the row, dockRow rearranges it and creates the pin
// that Set_Pinned needs, and the later builders insert themselves relative to widgets already in
// that row.
FormDineOut::FormDineOut(TavloShell& shell, QWidget* parent)
    : FloorWindow(shell, QStringLiteral("FormDineOut"), QStringLiteral("Tavlo - Paket Servis"), parent),
      m_calls(shell.context().db()), m_logic(shell.context(), m_calls)
{
    // Not started here: logging an operator on starts it, so the bar neither folds nor dims by
    // itself before that.
    m_timer.setInterval(500);
    connect(&m_timer, &QTimer::timeout, this, [this] { Show_Hide_Step(QCursor::pos()); });
    // Other tills, the handhelds, the main program and the web change orders too: the cards look
    // at their orders now and then, one read by the orders' keys.
    m_followTimer.setInterval(kFollowMs);
    connect(&m_followTimer, &QTimer::timeout, this, &FormDineOut::Follow_Stored_Orders);
    // Runs from the start, but Follow_Stored_Orders returns at once while the 500 ms timer is
    // stopped.
    m_followTimer.start();
    QHBoxLayout* row = buildButtons();
    dockRow(row);
    buildStrip(row);
    // The pin starts open when the dine-in window runs as well.
    Set_Pinned(shell.context().Dine_In_Mode);
    // The shared context now holds a function that points at this window, so the destructor has to
    // clear it.
    shell.context().New_Call_Arrived = [this](qint32 call) { New_Call_Arrived_Procedure(call); };
    buildHostLink(row);
    auto* sound = new WaveSoundPlayer(this);
    m_playSound = [sound](const QString& file) { sound->Play(file); };
    buildMessageStatus(row);
    // The delivery platform's panel beside it, only when the integration is on.
    if (shell.context().POS.Delivery_Platform_Enabled)
        buildPlatformPanel(row);
}

// Makes the twelve buttons and returns the row that the other builders extend. Index 0 is the
// new-call button, made separately; the loop fills 1 to 11, so the position in m_buttons is the
// number buttonClicked switches on.
QHBoxLayout* FormDineOut::buildButtons()
{
    m_newCall = new UCButton(this);
    m_newCall->setMinimumSize(180, 48);
    m_newCall->SetCaption(QStringLiteral("Yeni Çağrı"));
    m_newCall->SetIcon(m_shell.context().Icon_Folder, QStringLiteral("Phone.Png"));
    m_newCall->SetBackColor(QColor(70, 70, 70));
    // The first touch button of the bar.
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, m_newCall);
    connect(m_newCall, &UCButton::Clicked, this, &FormDineOut::Open_Call_Simulator);
    m_search = new UCButton(this);
    m_search->setMinimumSize(180, 48);
    m_search->SetCaption(QStringLiteral("Sipariş Ara"));
    m_search->SetIcon(m_shell.context().Icon_Folder, QStringLiteral("Search.Png"));
    m_search->SetBackColor(QColor(70, 70, 70));
    static_cast<QVBoxLayout*>(layout())->insertWidget(2, m_search);
    connect(m_search, &UCButton::Clicked, this, [this] { Open_Search_Order(); });
    m_buttons[0] = m_newCall;
    auto* row = new QHBoxLayout;
    for (int i = 1; i < 12; ++i) {
        auto* b = new UCButton(this);
        // Buttons 1 and 2 are small icon buttons that show from the start. Buttons 3 to 11 depend
        // on the selected card and stay hidden until Show_Action_Buttons picks them.
        b->setMinimumSize(i < 3 ? 44 : 148, 40);
        b->SetCaption(QString::fromUtf8(kFaces[i].caption));
        if (*kFaces[i].picture)
            b->SetIcon(m_shell.context().Icon_Folder, QString::fromLatin1(kFaces[i].picture));
        b->SetBackColor(i < 3 ? QColor(0x10, 0x10, 0x10) : QColor(70, 70, 70));
        b->setVisible(i < 3);
        connect(b, &UCButton::Clicked, this, [this, i] { buttonClicked(i); });
        row->addWidget(b);
        m_buttons[size_t(i)] = b;
    }
    row->addStretch();
    static_cast<QVBoxLayout*>(layout())->insertLayout(3, row);
    return row;
}

// Gathers the controls into the single row. Must run after buildButtons, whose widgets it moves,
// and before buildStrip, which counts on where the second row was put.
void FormDineOut::dockRow(QHBoxLayout* row)
{
    // One row over the strip: the docked bar holds the row and the cards. A small screen puts
    // the action buttons on a second row.
    auto* v = static_cast<QVBoxLayout*>(layout());
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(2);
    // The folded bar is lower than its contents: it cuts them off.
    v->setSizeConstraint(QLayout::SetNoConstraint);
    const QScreen* screen = QGuiApplication::primaryScreen();
    m_smallScreen = screen && CallBarPlacement::Small_Screen(screen->geometry());
    // Taking a widget out of a layout does not delete it or change its parent, so the same three
    // widgets can be put into the row below.
    v->removeWidget(operatorLabel());
    v->removeWidget(m_newCall);
    v->removeWidget(m_search);
    // Each insertion pushes the rest to the right: operator, search and refresh take places 0 to
    // 2, and buttons 1 to 11 follow them.
    row->insertWidget(0, operatorLabel());
    row->insertWidget(1, m_search);
    m_search->setMinimumSize(110, 40);
    m_refresh = new UCButton(this);
    m_refresh->setMinimumSize(44, 40);
    m_refresh->SetIcon(m_shell.context().Icon_Folder, QStringLiteral("Refresh.png"));
    m_refresh->SetBackColor(QColor(0x10, 0x10, 0x10));
    row->insertWidget(2, m_refresh);
    // Flush_Call_List clears the selection and updates the buttons; the loop then hides 3 to 11
    // whatever that update chose to show.
    connect(m_refresh, &UCButton::Clicked, this, [this] {
        Flush_Call_List();
        for (int i = 3; i < 12; ++i)
            m_buttons[size_t(i)]->hide();
    });
    if (m_smallScreen) {
        auto* actions = new QHBoxLayout;
        for (int i = 3; i < 12; ++i) {
            row->removeWidget(m_buttons[size_t(i)]);
            actions->addWidget(m_buttons[size_t(i)]);
        }
        actions->addStretch();
        // Directly below the main row. buildStrip relies on this when it skips one more place on a
        // small screen.
        v->insertLayout(v->indexOf(row) + 1, actions);
    }
    m_newCall->setMinimumSize(110, 40);
    // Added after the row's stretch, so this button, the pin and the close button stand at the
    // right end.
    row->addWidget(m_newCall);
    m_pin = new UCButton(this);
    m_pin->setMinimumSize(44, 40);
    m_pin->SetBackColor(QColor(70, 70, 70));
    connect(m_pin, &UCButton::Clicked, this, [this] { Set_Pinned(!m_pinned); });
    row->addWidget(m_pin);
    // Dims the bar behind the log control (close, suspend, log out).
    closeButton()->setFixedSize(44, 40);
    m_placement = new FramePlacement(this);
    row->addWidget(closeButton());
}

void FormDineOut::buildStrip(QHBoxLayout* row)
{
    auto* v = static_cast<QVBoxLayout*>(layout());
    m_strip = new CallStripView(m_calls.Recent_Calls, this);
    // The strip goes right under the main row, or one place lower when the small screen's action
    // row is between them: with the row at index 1 that is 2 or 3.
    v->insertWidget(v->indexOf(row) + (m_smallScreen ? 2 : 1), m_strip);
    m_strip->hide();
    // Given as a function because the context holds the current time and texts from the profile;
    // each call builds a fresh one.
    m_strip->Set_Context_Source([this] { return Card_Context_Of(m_shell.context(), font()); });
    // The folder is copied into the function here, so a later change of Icon_Folder does not reach
    // the strip's pictures.
    m_strip->Set_Picture_Source([folder = m_shell.context().Icon_Folder](const QString& name) {
        return QImage(ModuleTavlo::Icon_Path(folder, name));
    });
    connect(m_strip, &CallStripView::Touch_Ended, this, &FormDineOut::stripTouched);
    connect(m_strip, &CallStripView::Double_Touched, this, &FormDineOut::stripDoubleTouched);
}

// Creates the link and its icon and wires the incoming calls. Connecting waits for the first
// showEvent, which also starts the 700 ms timer.
void FormDineOut::buildHostLink(QHBoxLayout* row)
{
    m_host = new HRConnector(this);
    // The link's state beside the first button, the operator's only sight of it.
    m_hostIcon = new HRConnectorView(*m_host, m_shell.context().Icon_Folder, this);
    // Inserting at the new-call button's own index puts the icon just to its left. The message
    // status and the platform slot use the same trick.
    row->insertWidget(row->indexOf(m_newCall), m_hostIcon);
    connect(m_host, &HRConnector::CallArrived, this,
            [this](const QString& port, quint8 month, quint8 day, quint8 hour, quint8 minute, const QString& number,
                   const QString& serial) {
                // The bar comes up before the call is stored, so the operator sees it rise even if
                // storing fails.
                activateWindow();
                Show_Bar();
                try {
                    // The error is caught inside the handler because an exception must not escape
                    // into Qt's event loop.
                    ModuleOrderHandler::Register_Call(m_shell.context(), port, month, day, hour, minute, number, serial,
                                                      QString(), QDate::currentDate());
                } catch (const DbError& e) {
                    failed(QStringLiteral("FormDineOut.CallArrived()"), e.message());
                }
            });
    // Kept as a function that closeQuestion calls when the window is about to close; a connection
    // status of 1 counts as linked.
    m_hostLinked = [this] { return m_host->ConnectionStatus() == 1; };
    m_hostTimer.setInterval(700);
    connect(&m_hostTimer, &QTimer::timeout, this, &FormDineOut::Blink_Tick);
}

void FormDineOut::buildMessageStatus(QHBoxLayout* row)
{
    // The order messages' status on top, shown only when they are switched on.
    // In the button row right of the link's icon: a row of its own would push the cards out of
    // the docked bar.
    m_sms = new UCSMSDispatcher(m_shell.context(), {}, this);
    m_sms->setFixedSize(kStatusSize);
    m_sms->DisplayStatus();
    row->insertWidget(row->indexOf(m_newCall), m_sms);
    m_sms->setVisible(m_shell.context().POS.SMS_Information_Enabled);
    // The context may be asked to send after the control is gone; the guarded pointer then makes
    // the call do nothing.
    m_shell.context().Send_Order_Message = [sms = QPointer<UCSMSDispatcher>(m_sms)](qint32 order, qint32 customer,
                                                                                 int status, int old) {
        if (sms)
            sms->addMessage(order, customer, status, old);
    };
}

// Must follow buildMessageStatus, because the slot is inserted at m_sms's index in the row.
void FormDineOut::buildPlatformPanel(QHBoxLayout* row)
{
    UCYemekSepeti::Environment env;
    env.message = [this](const QString& icon, const QString& text) { m_shell.Show_Message(icon, text, 4); };
    // m_playSound is looked up when a sound is due, not copied now, so a player set later is used
    // here too.
    env.playSound = [this](const QString& file) {
        if (m_playSound)
            m_playSound(file);
    };
    auto* ys = new UCYemekSepeti(m_shell.context(), env, {}, this);
    // Its state buttons open over the cards: the row keeps a slot of its folded size and
    // the panel stands on it, outside the layout.
    auto* slot = new Status_Slot(this);
    // Fixed to the panel's size at this moment. When the panel grows later the slot keeps its
    // size, so the row does not shift.
    slot->setFixedSize(ys->size());
    // Moves the panel to the slot's corner whenever the layout places the slot, and raises it so
    // that it lies above the cards.
    slot->placed = [ys](const QRect& r) {
        ys->move(r.topLeft());
        ys->raise();
    };
    row->insertWidget(row->indexOf(m_sms), slot);
    connect(ys, &UCYemekSepeti::NewOrderArrived, this, [this] { Flush_Call_List(); });
    m_platform = ys;
    // With the panel gone the caller gets kNotSent, so it can tell that no status went out.
    m_shell.context().Update_Platform_Status = [ys = QPointer<UCYemekSepeti>(ys)](const QString& id, int status) {
        return ys ? ys->UpdateOrderStatus(id, status) : PlatformPanelLogic::kNotSent;
    };
}

// Collects what drawing a card needs: the time, phone formatting, status texts and text measures.
// The phone formatter keeps a reference to ctx, so ctx must outlive the returned value.
CallStrip::Card_Context FormDineOut::Card_Context_Of(const TavloContext& ctx, const QFont& font)
{
    CallStrip::Card_Context c;
    c.now = QDateTime::currentDateTime();
    c.formatPhone = [&ctx](const QString& n) {
        QString number = n, formatted;
        ModuleTavlo::Format_Phone_Number(ctx, number, formatted);
        return formatted;
    };
    const auto& styles = ctx.Profile.App_Styles;
    // Status texts come from the second style, so at least two styles must exist; otherwise the
    // defaults stay. The loop stops at the shorter of the two lists.
    if (styles.size() > 1)
        for (size_t i = 0; i < c.statusTexts.size() && i < styles[1].OSTDESCS.size(); ++i)
            c.statusTexts[i] = styles[1].OSTDESCS[i];
    QFont bold(font);
    bold.setPointSize(8);
    bold.setBold(true);
    QFont regular(font);
    regular.setPointSize(8);
    c.boldMeasure = ScreenRoutines::Kept_Measure_With(bold);
    c.regularMeasure = ScreenRoutines::Kept_Measure_With(regular);
    // The 8 point measures are already made above, so the same two fonts can be reused at 9 points
    // for amounts and statuses. Moving these lines up would change the first pair.
    bold.setPointSize(9);
    regular.setPointSize(9);
    c.amountMeasure = ScreenRoutines::Kept_Measure_With(bold);
    c.statusMeasure = ScreenRoutines::Kept_Measure_With(regular);
    return c;
}

// Clears the three functions the context holds before the window goes, so a call, order message or
// platform status arriving later does not run into a destroyed window. Then the timers stop and
// the link is closed.
FormDineOut::~FormDineOut()
{
    m_shell.context().New_Call_Arrived = nullptr;
    m_shell.context().Send_Order_Message = nullptr;
    m_shell.context().Update_Platform_Status = nullptr;
    m_hostTimer.stop();
    m_followTimer.stop();
    m_host->DisConnect();
}

void FormDineOut::Open_Call_Simulator()
{
    m_shell.Wait_For_Dialog();
    auto* w = new FormDebuger(m_shell.context());
    // The window deletes itself on closing, so no pointer to it is kept; each touch opens a new
    // one.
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
            // The -1 says that no call belongs to the order, and false switches off the automatic
            // printing.
            FormOrderManager::Open(m_shell, source, OrderWindowLogic::Source::Search, order, -1, false);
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

// Lets the logic store and classify the call, then shows the list and acts on the result: a
// customer window for an unknown number, the order's window if there is an order. Buttons and
// sound come last and also run after a database failure.
void FormDineOut::New_Call_Arrived_Procedure(qint32 call)
{
    m_lastCall = call;
    CallBarLogic::New_Call_Result r;
    try {
        r = m_logic.New_Call_Arrived(call);
    } catch (const DbError& e) {
        // The call's writes are undone together; the bar shows what is stored.
        failed(QStringLiteral("FormDineOut.New_Call_Arrived_Procedure()"), e.message());
        // A second failure is ignored because the first is already logged; the list is then
        // searched as it stands.
        try {
            m_calls.Load_Recent_Calls();
        } catch (const DbError&) {
        }
        r.index = m_calls.Find_Call_Index(call);
    }
    m_selected = r.index;
    m_strip->Set_Selected(m_selected);
    m_strip->Display_Calls(CallStripView::Slide_In);
    // Find_Call_Index may yield no card, so the selection is checked before a window is opened for
    // it.
    if (r.openCustomerWindow && selectedEntry())
        Open_Customer_Window(CustomerWindowLogic::Unknown_Number, call, m_selected);
    if (r.openOrder > 0)
        Open_Order(r.openOrder, call);
    Update_Action_Buttons();
    if (m_playSound)
        m_playSound(m_shell.context().Icon_Folder + QStringLiteral("Ding.Wav"));
}

// Returns the selected card, or null. With four entries, indexes 0 to 2 are cards and 3 is the
// empty slot. The pointer goes into the list itself, so do not use it after the list has been
// reloaded; copy the values first.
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
    m_strip->Set_Selected(index);
    Update_Action_Buttons();
}

// Sets the visibility of 3 to 11 from the logic's list, without touching any other window.
// Follow_Stored_Orders uses it alone for that reason.
void FormDineOut::Show_Action_Buttons()
{
    const QList<int> shown = CallBarLogic::Action_Buttons(m_shell.context(), selectedEntry(), m_platform != nullptr);
    for (int i = 3; i < 12; ++i)
        m_buttons[size_t(i)]->setVisible(shown.contains(i));
}

void FormDineOut::Update_Action_Buttons()
{
    Show_Action_Buttons();
    const Recent_Call_Record* e = selectedEntry();
    // A known caller's order that has a window open comes to the front with its card.
    if (e && e->callerCustomer > 0 && e->orderSequence > 0)
        m_shell.Focus_Order_Window(e->orderSequence);
}

// Drops the selection and reloads everything. After a failed read the strip is still redrawn
// without a selection, so the window and the strip agree.
void FormDineOut::Flush_Call_List()
{
    m_selected = -1;
    try {
        m_calls.Load_Recent_Calls();
    } catch (const DbError& e) {
        failed(QStringLiteral("FormDineOut.Flush_Call_List()"), e.message());
    }
    m_strip->Set_Selected(-1);
    m_strip->Display_Calls();
    Update_Action_Buttons();
}

// Reloads with the selection's index and redraws that one card, keeping the selection. Suits
// changes that leave the card in its place; handlers that can remove a card redraw the whole
// strip.
void FormDineOut::Refresh_Selected()
{
    try {
        m_calls.Load_Recent_Calls(m_selected);
    } catch (const DbError& e) {
        failed(QStringLiteral("FormDineOut.Refresh_Selected()"), e.message());
    }
    m_strip->Display_Call_Node(m_selected);
    Update_Action_Buttons();
}

void FormDineOut::Order_Form_Closed(qint32 call, qint32 order)
{
    Q_UNUSED(call);
    Q_UNUSED(order);
    // The whole list: a card whose order the window delivered, cancelled or removed leaves.
    int removed = -1;
    try {
        removed = m_logic.Order_Window_Closed();
    } catch (const DbError& e) {
        failed(QStringLiteral("FormDineOut.Order_Form_Closed()"), e.message());
    }
    m_strip->Display_Calls(CallStripView::Close_Gap, removed);
    Select_Call(-1);
}

// Picks up changes made to the orders elsewhere. Skipped while the 500 ms timer is stopped
// (locked, dimmed or a button at work) or the strip is busy, and tried again on the next tick.
void FormDineOut::Follow_Stored_Orders()
{
    if (!m_timer.isActive() || m_strip->busy())
        return;
    const Recent_Call_Record* e = selectedEntry();
    // The call's number is remembered instead of the index, because removing a card shifts those
    // after it: with card 0 gone, the selected card 2 is found again at index 1.
    const qint32 selectedCall = e ? e->callSequence : -1;
    std::optional<int> removed;
    try {
        removed = m_logic.Follow_Stored_Orders();
        m_followFailed = false;
    } catch (const DbError& ex) {
        // Logs the first failure of a run of failures. A successful look resets the flag, so a
        // long outage does not fill the log every tick.
        if (!m_followFailed)
            failed(QStringLiteral("FormDineOut.Follow_Stored_Orders()"), ex.message());
        m_followFailed = true;
        return;
    }
    // Without a value the cards stay as they are drawn, and the selection and buttons are left
    // alone.
    if (!removed)
        return;
    m_selected = selectedCall > 0 ? m_calls.Find_Call_Index(selectedCall) : -1;
    m_strip->Set_Selected(m_selected);
    m_strip->Display_Calls(CallStripView::Close_Gap, *removed);
    // The buttons follow the card; its order's window is not brought forward by a look alone.
    Show_Action_Buttons();
}

// Reloads the list so a new card slides in, then selects the call and opens its order. An order of
// 0 or less means none was made: the list is refreshed and nothing opens. A failed reload does not
// stop the order from opening.
void FormDineOut::Add_New_Order_Complated(qint32 order, qint32 call)
{
    m_selected = -1;
    try {
        m_calls.Load_Recent_Calls();
    } catch (const DbError& e) {
        failed(QStringLiteral("FormDineOut.Add_New_Order_Complated()"), e.message());
    }
    m_strip->Set_Selected(-1);
    m_strip->Display_Calls(CallStripView::Slide_In);
    Update_Action_Buttons();
    if (order <= 0)
        return;
    Select_Call(m_calls.Find_Call_Index(call));
    Open_Order(order, call);
}

void FormDineOut::Open_Order(qint32 order, qint32 call)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    FormOrderManager::Open(m_shell, this, OrderWindowLogic::Source::Dine_Out, order, call,
                           m_shell.context().POS.AutoPrint_Dine_Out);
    QApplication::restoreOverrideCursor();
}

// Opens the customer window for a mode and node. The caller's number, address and order are passed
// on when a card is selected and callIndex is not negative; callers pass -1 when the window does
// not concern a card.
void FormDineOut::Open_Customer_Window(int mode, qint32 node, int callIndex)
{
    const Recent_Call_Record* e = selectedEntry();
    const QString number = e && callIndex >= 0 ? e->callerNumber : QString();
    const QString address = e && callIndex >= 0 ? e->deliveryAddress : QString();
    const qint32 callOrder = e && callIndex >= 0 ? e->orderSequence : 0;
    FormCustomerManager* form = nullptr;
    // The customer window can outlive the bar, so its closing function checks this guarded pointer
    // first.
    QPointer<FormDineOut> self(this);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The shell runs this function when it needs a new window. If it does not, form stays null and
    // the parameters below are not set again.
    const int slot = m_shell.Open_Customer_Window({mode, qint64(node)}, [&] {
        form = new FormCustomerManager(m_shell, [self](const FormCustomerManager::Closing& c) {
            if (!self)
                return;
            // Three ways to close: with a new order for this bar, which reloads and opens it; with
            // another target, where the window's call index becomes the selection; or with none,
            // where the present selection is refreshed.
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
    if (form)
        form->Set_Form_Parameters(mode, node, callIndex, QString(), slot, number, address, callOrder);
    QApplication::restoreOverrideCursor();
}

// Runs the action of button i on the selected card. Each case checks the card itself, so a touch
// without a selection does nothing. A database error in any case is logged below, and the timer is
// still restored.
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
                // Copied before the order is made, so the call number no longer depends on the
                // card pointer when the order opens.
                const qint32 call = e->callSequence;
                const qint32 order = m_logic.Create_Call_Order(call);
                if (order > 0)
                    Open_Order(order, call);
                Refresh_Selected();
            }
            break;
        case 6:
            if (e) {
                if (e->orderSequence > 0)
                    Open_Order(e->orderSequence, e->callSequence);
                // Refreshed even when the card has no order, which brings a stale card up to date.
                Refresh_Selected();
            }
            break;
        case 7:
            if (e)
                Open_Customer_Window(CustomerWindowLogic::Unknown_Number, e->callSequence, m_selected);
            break;
        case 8:
            if (e) {
                // The index is kept before the selection is cleared, because the strip needs it to
                // close the gap at the right place.
                const int removed = m_selected;
                m_logic.Remove_Call(e->callSequence);
                m_selected = -1;
                m_calls.Load_Recent_Calls();
                m_strip->Set_Selected(-1);
                m_strip->Display_Calls(CallStripView::Close_Gap, removed);
                Update_Action_Buttons();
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
    if (running)
        m_timer.start();
}

// Sends the confirmation through the platform panel, then prints and refreshes if it was accepted.
// The two failing results shown below each get a message, and neither prints.
void FormDineOut::Confirm_Platform_Order()
{
    const Recent_Call_Record* e = selectedEntry();
    if (!e || !m_platform)
        return;
    // Copied now because printing needs it after the confirmation, when the card pointer may no
    // longer be valid.
    const qint32 order = e->orderSequence;
    UCButton* button = m_buttons[9];
    // Keeps a second touch from sending the same confirmation again while the first is waiting for
    // its answer.
    button->setEnabled(false);
    const CallBarLogic::Confirm_Result r = m_logic.Confirm_Platform_Order(
        order, [this](const QString& id, int status) { return m_platform->UpdateOrderStatus(id, status); });
    button->setEnabled(true);
    if (r == CallBarLogic::Confirm_Result::Confirmed) {
        const TavloContext& ctx = m_shell.context();
        if (OrderPrinting* printing = ctx.Order_Printing) {
            if (ctx.POS.AutoPrint_Dine_Out) {
                printing->Print_Order_Fiche(order);
                printing->Print_Item_Labels(order);
            }
            // Work orders have their own setting, separate from AutoPrint_Dine_Out: they can print
            // when the fiche and labels do not.
            if (ctx.POS.Work_Order_Printing_Style > 0)
                printing->Print_Work_Orders(order, false, true);
        }
        Refresh_Selected();
    }
    else if (r == CallBarLogic::Confirm_Result::Not_Confirmed)
        m_shell.Show_Message(QStringLiteral("YemekSepeti2.png"),
                             QStringLiteral("YemekSepeti.com Sipariş Onayı başarısız oldu. \r\n\r\nLütfen tekrar deneyin."), 4);
    else if (r == CallBarLogic::Confirm_Result::Unanswered)
        m_shell.Show_Message(QStringLiteral("YemekSepeti2.png"), QString::fromUtf8(CallBarLogic::kConfirmUnanswered), 4);
}

// Either asks for a customer first or opens the order made at once. It has no error handling of
// its own; buttonClicked catches what the logic throws.
void FormDineOut::Hot_Sale()
{
    const CallBarLogic::Hot_Sale_Result r = m_logic.Hot_Sale();
    if (r.chooseCustomer)
        Open_Customer_Window(CustomerWindowLogic::Fast_Sale, -1, -1);
    else
        Add_New_Order_Complated(r.order, r.call);
}

// Everything after the base call runs on the first showing alone. The list is loaded before the
// link connects, so incoming calls meet a filled strip.
void FormDineOut::showEvent(QShowEvent* e)
{
    FloorWindow::showEvent(e);
    if (m_activated)
        return;
    m_activated = true;
    // Below the screen first, then docked: the bar rises into place.
    if (const QScreen* s = screen())
        move(x(), s->geometry().bottom() + 1);
    CalcFormPositions();
    Arrange_Controls();
    // The calls stored before the start are on the bar from its first showing.
    Flush_Call_List();
    m_shell.Wait_For_Dialog();
    const ModulePreferences::Start_Caches& c = m_shell.context().Caches;
    m_host->Connect(c.Host_IP_Address, c.Host_Port_Number);
    m_hostTimer.start();
    if (m_platform)
        m_platform->StartThis();
}

void FormDineOut::resizeEvent(QResizeEvent* e)
{
    FloorWindow::resizeEvent(e);
    if (m_activated)
        Arrange_Controls();
}

void FormDineOut::Arrange_Controls()
{
    // Without the search button the buttons after it close up to its place.
    m_search->setVisible(m_shell.context().POS.Console_Search_Button);
}

// Asks the logic for a question suited to the state of the two links. When it has none, an empty
// string is returned.
QString FormDineOut::closeQuestion() const
{
    return CallBarLogic::Close_Question(m_hostLinked && m_hostLinked(), m_platform && m_platform->Connected())
        .value_or(QString());
}

void FormDineOut::failed(const QString& place, const QString& message)
{
    ModuleTavlo::Write_Log(m_shell.context(), place, 0, message);
}

// Starts the 500 ms timer, which also lets Follow_Stored_Orders work again after a lock.
void FormDineOut::Operator_Logged_On(qint32 employee)
{
    FloorWindow::Operator_Logged_On(employee);
    m_timer.start();
}

// Unlocking does not restart the timer; Operator_Logged_On does.
void FormDineOut::lockedChanged(bool locked)
{
    if (locked)
        m_timer.stop();
}

// Brightening restarts the timer only with an operator logged on; with EMP_Sequence at -1 it stays
// stopped.
void FormDineOut::dimmedChanged(bool dimmed)
{
    if (dimmed)
        m_timer.stop();
    else if (m_shell.context().Current_Operator.EMP_Sequence != -1)
        m_timer.start();
}

void FormDineOut::Close_Operation(int index)
{
    FloorWindow::Close_Operation(index);
    // If the window is not ending after the operation, it stays on screen at the dimmed alpha of
    // 200.
    if (!ending())
        TavloShell::Set_Window_Alpha(this, 200);
}

// Works out the docked rectangle on the window's present screen and places the bar there.
// m_expanded and the task bar height are kept for folding and unfolding later.
void FormDineOut::CalcFormPositions()
{
    const QScreen* s = screen();
    if (!s)
        return;
    m_smallScreen = CallBarPlacement::Small_Screen(s->geometry());
    const CallBarPlacement::Dock_Result r = CallBarPlacement::Dock(
        s->geometry(), s->availableGeometry(), CallBarPlacement::Bar_Height(m_smallScreen));
    m_expanded = r.window;
    m_taskBarHeight = r.taskBarHeight;
    m_placement->Place(m_expanded);
    m_collapsed = false;
}

void FormDineOut::Show_Bar()
{
    // Reports the pointer as over the bar, so the folding logic counts from now even when a call,
    // not the pointer, brought it up. The returned step is not needed.
    m_showHide.Tick(true, m_pinned);
    // Moves the window only if it is folded; before the first docking m_expanded is not valid and
    // there is nowhere to go.
    if (m_expanded.isValid() && m_collapsed)
        m_placement->Place(m_expanded);
    m_collapsed = false;
    TavloShell::Set_Window_Alpha(this, 250);
}

void FormDineOut::Collapse_Bar()
{
    const QScreen* s = screen();
    if (!s || !m_expanded.isValid())
        return;
    m_placement->Place(CallBarPlacement::Collapsed(s->geometry(), m_expanded, m_taskBarHeight));
    m_collapsed = true;
    // The selection is kept while folded; the action buttons return with the next update of the
    // buttons.
    for (int i = 3; i < 12; ++i)
        m_buttons[size_t(i)]->hide();
}

// One step of the folding, from the timer or from the pointer entering. The logic decides from the
// pointer's place and the pin, and this applies the step.
void FormDineOut::Show_Hide_Step(const QPoint& pointer)
{
    // The area tested is what is on screen now: the folded frame when folded, else the docked
    // rectangle, or the plain frame before the first docking.
    const QRect shown = m_collapsed ? m_placement->outer() : (m_expanded.isValid() ? m_expanded : frameGeometry());
    switch (m_showHide.Tick(CallBarPlacement::Pointer_Over(pointer, shown), m_pinned)) {
    case CallBarPlacement::Show_Hide::Step::Show:
        Show_Bar();
        break;
    case CallBarPlacement::Show_Hide::Step::Dim:
        TavloShell::Set_Window_Alpha(this, 200);
        break;
    case CallBarPlacement::Show_Hide::Step::Collapse:
        TavloShell::Set_Window_Alpha(this, 200);
        // The step may come again while the bar is already folded; placing it once is enough.
        if (!m_collapsed)
            Collapse_Bar();
        break;
    case CallBarPlacement::Show_Hide::Step::None:
        break;
    }
}

// Reacts at once instead of waiting up to 500 ms for the next tick. While the timer is stopped,
// entering does nothing.
void FormDineOut::enterEvent(QEnterEvent* e)
{
    FloorWindow::enterEvent(e);
    if (m_timer.isActive())
        Show_Hide_Step(QCursor::pos());
}

void FormDineOut::Set_Pinned(bool on)
{
    m_pinned = on;
    m_pin->SetIcon(m_shell.context().Icon_Folder, on ? QStringLiteral("ItemUp.png") : QStringLiteral("ItemDown.png"));
}

// One 700 ms tick serves both the blinking cards and the link's timed work, so stopping this timer
// halts both.
void FormDineOut::Blink_Tick()
{
    m_strip->Blink();
    m_host->TimedOperations();
}

void FormDineOut::stripTouched(int previous, int selected)
{
    Q_UNUSED(previous);
    m_selected = selected;
    // The same bound as in selectedEntry: a touch on the empty last slot selects it but marks
    // nothing as seen.
    if (selected >= 0 && selected < m_calls.Recent_Calls.size() - 1) {
        Recent_Call_Record& entry = m_calls.Recent_Calls[selected];
        try {
            CallStrip::Mark_Call_Seen(m_shell.context().db(), entry);
        } catch (const DbError& e) {
            failed(QStringLiteral("FormDineOut.Mark_Call_Seen()"), e.message());
        }
        m_strip->Display_Call_Node(selected);
    }
    Update_Action_Buttons();
}

void FormDineOut::stripDoubleTouched()
{
    // The order's window, else saving the number, else a new order.
    for (int i : {6, 7, 5})
        if (!m_buttons[size_t(i)]->isHidden()) {
            // The whole bar is disabled while the action runs, so further touches do not start a
            // second one.
            setEnabled(false);
            buttonClicked(i);
            setEnabled(true);
            return;
        }
}
