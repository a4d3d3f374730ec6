/*
 * Draws the state of a NewCallLogic as a small pop-up and passes the operator's clicks on. Each
 * setter formats the number, updates the logic and calls show_(), which copies all texts, button
 * captions and the timer state to the widgets. The timer drives tick(), which shortens or
 * lengthens the bar and closes the window when the logic says so. Closing deletes the window, and
 * the destructor gives its slot back to the registry in Intake.
 */
#include "FormNewCall.h"

#include "DbError.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTime>
#include <QTimer>

FormNewCall::FormNewCall(ModuleCallManuplate::Intake& intake, Host host, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint),
      m_intake(intake), m_host(std::move(host))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(m_logic.Caption);
    setFixedSize(414, 296);
    setStyleSheet(QStringLiteral("FormNewCall { background: #303840; }"));
    auto label = [this](int x, int y, int w, int h, const QString& style) {
        auto* l = new QLabel(this);
        l->setGeometry(x, y, w, h);
        l->setStyleSheet(style);
        return l;
    };
    m_number = label(12, 10, 220, 24, QStringLiteral("font: bold 12pt Verdana; color: #FF8000;"));
    m_name = label(12, 38, 220, 20, QStringLiteral("color: white;"));
    m_time = label(12, 62, 220, 16, QStringLiteral("font-size: 8pt; color: #E0E0E0;"));
    m_status = label(12, 80, 220, 16, QStringLiteral("font-size: 8pt; color: yellow;"));
    m_address = label(12, 100, 220, 110, QStringLiteral("color: white;"));
    m_address->setWordWrap(true);
    m_address->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_balance = label(12, 220, 220, 24, QStringLiteral("font: bold 12pt Verdana; color: white;"));
    m_description = label(244, 10, 160, 150, QStringLiteral("color: #404040; background: #E8E8E8;"));
    m_description->setWordWrap(true);
    m_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_open = new QPushButton(this);
    m_open->setGeometry(244, 170, 160, 32);
    m_create = new QPushButton(this);
    m_create->setGeometry(244, 210, 160, 32);
    m_progress = new QFrame(this);
    m_progress->setStyleSheet(QStringLiteral("background: #FF8000;"));
    // The bar begins at x = 23, so its width is the end position less 23; tick() computes it the
    // same way.
    m_progress->setGeometry(23, 282, NewCallLogic::kProgressStart - 23, 4);
    m_timer = new QTimer(this);
    m_timer->setInterval(NewCallLogic::kTickMs);
    connect(m_timer, &QTimer::timeout, this, &FormNewCall::tick);
    connect(m_open, &QPushButton::clicked, this, &FormNewCall::openOrder);
    connect(m_create, &QPushButton::clicked, this, &FormNewCall::createOrder);
    m_timer->start();
}

// The slot is the one given by Set_FormData or Set_Waiting. Releasing it here covers each way the
// window can go: the countdown, a button, Escape or its parent's end.
FormNewCall::~FormNewCall()
{
    m_intake.Popups.ReleasePopupSlot(m_logic.Slot);
}

void FormNewCall::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void FormNewCall::Set_FormData(int slot, const ModuleCallManuplate::Popup_Data& data)
{
    const QString formatted = m_host.Format_Number ? m_host.Format_Number(data.Number) : data.Number;
    // Name, address and balance come from the intake's Caller, which holds only the last caller
    // looked up. The window must therefore be filled before another call is looked up.
    m_logic.Set_FormData(slot, data, m_intake.Caller, formatted, QTime::currentTime());
    show_();
}

void FormNewCall::Set_Waiting(int slot, const ModuleCallManuplate::Popup_Data& data)
{
    const QString formatted = m_host.Format_Number ? m_host.Format_Number(data.Number) : data.Number;
    // No Caller is passed: a waiting call has not been looked up, and Caller may still describe
    // someone else.
    m_logic.Set_Waiting(slot, data, formatted);
    show_();
}

void FormNewCall::Set_LineEvent(const QString& event, long duration)
{
    m_logic.Set_LineEvent(event, duration);
    show_();
}

void FormNewCall::show_()
{
    setWindowTitle(m_logic.Caption);
    m_number->setText(m_logic.Number_Text);
    m_name->setText(m_logic.Name_Text);
    m_time->setText(m_logic.Time_Line);
    m_status->setText(m_logic.Status_Line);
    m_address->setText(m_logic.Address_Text);
    m_balance->setText(m_logic.Balance_Text);
    m_description->setText(m_logic.Description);
    // A single button stands where the second one does.
    const bool both = !m_logic.Open_Caption.isEmpty() && !m_logic.Create_Caption.isEmpty();
    m_open->setText(m_logic.Open_Caption);
    m_open->setVisible(!m_logic.Open_Caption.isEmpty());
    // With both captions set, the open button stands at y = 170 above the create button at 210.
    // Alone it moves down to 210.
    m_open->move(244, both ? 170 : 210);
    m_create->setText(m_logic.Create_Caption);
    m_create->setVisible(!m_logic.Create_Caption.isEmpty());
    // The timer is started only if it is idle, because start() on a running timer would begin its
    // interval anew with every redraw.
    if (m_logic.Timer_Running && !m_timer->isActive())
        m_timer->start();
    else if (!m_logic.Timer_Running)
        m_timer->stop();
}

void FormNewCall::tick()
{
    const bool closeNow = m_logic.Tick();
    // qMax keeps the width from going below zero once the end position falls left of 23.
    m_progress->setFixedWidth(qMax(0, m_logic.Progress_End() - 23));
    if (closeNow) {
        m_timer->stop();
        close();
    }
}

void FormNewCall::openOrder()
{
    if (m_host.Open_Order)
        m_host.Open_Order(m_logic.Order);
    close();
}

void FormNewCall::createOrder()
{
    long order = -1;
    try {
        // Passing true for createOrder makes the intake create an order and open no further pop-up
        // for the call. The order -1 means that none is given.
        order = m_intake.AssignCallToCustomer(m_logic.Call, m_logic.Customer, true, ModuleCallManuplate::Ordinary_Call, -1,
                                              false);
    } catch (const DbError& e) {
        QMessageBox::warning(this, QStringLiteral("Ordolin"), e.message());
        // The pop-up stays open after an error, so the operator can press the button again while
        // the countdown allows it.
        return;
    }
    if (m_host.Open_Order)
        m_host.Open_Order(order);
    close();
}
