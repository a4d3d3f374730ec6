/*
 * Shows the touch message box, locks the screen behind the PIN panel and manages the tables of
 * order and customer windows. The dialog flag and both tables live in the context, while the shell
 * keeps guarded pointers that turn null when a window dies. Opening a window runs in a fixed
 * order: choose a slot, wait for the dialog flag, get the window, take the slot, show it.
 * Lock_Screen records the windows it disables, and Operator_Logged_On enables those again.
 */
#include "TavloShell.h"

#include "FloorWindow.h"
#include "FormDialog.h"
#include "FormSplash.h"
#include "TavloContext.h"

#include <QApplication>
#include <QBitmap>
#include <QScreen>

TavloShell::TavloShell(TavloContext& ctx, QObject* parent) : QObject(parent), m_ctx(ctx) {}

TavloShell::~TavloShell()
{
    delete m_splash;
}

int TavloShell::Show_Message(const QString& iconFile, const QString& message, int buttons)
{
    // The flag stays up for the whole of exec, whose nested event loop still handles other events;
    // Wait_For_Dialog holds on it. The result goes into the context before the flag falls, so a
    // waiter finds the new answer.
    m_ctx.Dialog_Busy = true;
    FormDialog box(m_ctx.Icon_Folder);
    box.Set_Parameters(iconFile, message, buttons);
    box.exec();
    m_ctx.Dialog_Result = box.Dialog_Result();
    m_ctx.Dialog_Busy = false;
    return m_ctx.Dialog_Result;
}

void TavloShell::Wait_For_Dialog()
{
    // With the flag down this returns at once. Otherwise an event handler run inside the loop has
    // to lower it, since the caller's own code stands still until then.
    while (m_ctx.Dialog_Busy)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
}

FormSplash* TavloShell::Show_Start_Splash()
{
    QCoreApplication::processEvents();
    if (!m_splash)
        m_splash = new FormSplash(m_ctx);
    QCoreApplication::processEvents();
    m_splash->setAttribute(Qt::WA_ShowWithoutActivating);
    m_splash->move(400, 80);
    m_splash->show();
    QCoreApplication::processEvents();
    return m_splash;
}

void TavloShell::Register_Floor_Window(FloorWindow* window)
{
    m_floors << window;
}

void TavloShell::Lock_Screen()
{
    if (m_locked)
        return;
    m_locked = true;
    m_lockedWindows.clear();
    // Every top-level window, order windows included: nobody works on an open order of the
    // operator who stepped away.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // A window that is disabled already stays out of the list, so that the logon does not
        // enable one that was disabled for another reason.
        if (w == m_splash || !w->isVisible() || !w->isEnabled())
            continue;
        w->setEnabled(false);
        m_lockedWindows << w;
        if (qobject_cast<FloorWindow*>(w))
            Set_Window_Alpha(w, 200);
    }
    m_ctx.Dialog_Busy = true;
    if (m_splash && !m_splash->isPinPanel()) {
        delete m_splash;
        m_splash = nullptr;
    }
    if (!m_splash) {
        m_splash = new FormSplash(m_ctx);
        if (const QScreen* screen = QApplication::primaryScreen())
            m_splash->move(screen->geometry().center() - m_splash->rect().center());
    }
    // A panel kept from before may be connected already; a second connection would run the logon
    // twice for one signal.
    connect(m_splash, &FormSplash::loggedOn, this, &TavloShell::Operator_Logged_On, Qt::UniqueConnection);
    m_splash->setAttribute(Qt::WA_ShowWithoutActivating, false);
    m_splash->show();
    m_splash->raise();
    m_splash->activateWindow();
    m_splash->ParepareLoginForm();
    m_ctx.Dialog_Busy = false;
}

void TavloShell::Operator_Logged_On(qint32 employee)
{
    for (const QPointer<FloorWindow>& w : m_floors)
        if (w)
            w->Operator_Logged_On(employee);
    for (const QPointer<QWidget>& w : m_lockedWindows)
        if (w)
            w->setEnabled(true);
    m_lockedWindows.clear();
    m_locked = false;
    if (m_splash) {
        m_splash->hide();
        // The logon arrives through a signal of this panel, so deleting it here would destroy the
        // sender inside its own call. The pointer is cleared at once, so the next lock builds a
        // new panel.
        m_splash->deleteLater();
        m_splash = nullptr;
    }
    emit operatorLoggedOn(employee);
}

int TavloShell::Open_Order_Window(QObject* source, qint32 orderSequence, qint32 callSequence,
                                  const std::function<QWidget*()>& create,
                                  const std::function<void(QWidget*, int)>& bind)
{
    const WindowSlots::Slot_Choice choice = WindowSlots::Choose_Order_Slot(m_ctx.Order_Slots, orderSequence);
    if (choice.outcome == WindowSlots::Outcome::Full) {
        Show_Message(QStringLiteral("Poor.Png"), WindowSlots::Full_Message(true), 4);
        return -1;
    }
    WindowSlots::Order_Window_Slot& slot = m_ctx.Order_Slots[size_t(choice.slot)];
    if (choice.outcome == WindowSlots::Outcome::Focus) {
        if (auto* w = qobject_cast<QWidget*>(slot.window)) {
            w->activateWindow();
            if (w->isMinimized())
                w->showNormal();
        }
        return choice.slot;
    }
    Wait_For_Dialog();
    // Read after the wait, as handlers that ran meanwhile may have changed the slot. A window kept
    // from an earlier order is used again; create runs only when there is none.
    QObject* window = slot.window;
    if (!window) {
        window = create();
        // No window to show the order in: the slot stays free.
        if (!window)
            return -1;
        if (auto* w = qobject_cast<QWidget*>(window))
            emit orderWindowMade(w);
    }
    // The slot is filled before show and bind, so that code they set off already finds the order
    // in the table.
    WindowSlots::Take_Order_Slot(m_ctx.Order_Slots, choice.slot, window, orderSequence, callSequence, source);
    if (auto* w = qobject_cast<QWidget*>(window)) {
        w->show();
        w->activateWindow();
        if (bind)
            bind(w, choice.slot);
    }
    return choice.slot;
}

void TavloShell::Release_Order_Window(int slot)
{
    if (slot < 0 || slot >= WindowSlots::kOrderSlots)
        return;
    // The window is hidden, not closed, because Open_Order_Window shows it again for the slot's
    // next order. The source widget handed over at opening is enabled once the slot is released.
    if (auto* w = qobject_cast<QWidget*>(m_ctx.Order_Slots[size_t(slot)].window))
        w->hide();
    QObject* source = WindowSlots::Release_Order_Slot(m_ctx.Order_Slots, slot);
    if (auto* w = qobject_cast<QWidget*>(source))
        w->setEnabled(true);
}

void TavloShell::Focus_Order_Window(qint32 orderSequence)
{
    for (int slot : WindowSlots::Order_Slots_Showing(m_ctx.Order_Slots, orderSequence))
        if (auto* w = qobject_cast<QWidget*>(m_ctx.Order_Slots[size_t(slot)].window);
            w && w->isVisible() && w->isEnabled()) {
            w->raise();
            w->activateWindow();
        }
}

int TavloShell::Open_Customer_Window(WindowSlots::Customer_Key key, const std::function<QWidget*()>& create)
{
    const WindowSlots::Slot_Choice choice = WindowSlots::Choose_Customer_Slot(m_ctx.Customer_Slots, key);
    if (choice.outcome == WindowSlots::Outcome::Full) {
        Show_Message(QStringLiteral("Poor.Png"), WindowSlots::Full_Message(false), 4);
        return -1;
    }
    if (choice.outcome == WindowSlots::Outcome::Focus) {
        if (auto* w = qobject_cast<QWidget*>(m_ctx.Customer_Slots[size_t(choice.slot)].window)) {
            w->activateWindow();
            if (w->isMinimized())
                w->showNormal();
        }
        return choice.slot;
    }
    Wait_For_Dialog();
    QWidget* w = create();
    WindowSlots::Take_Customer_Slot(m_ctx.Customer_Slots, choice.slot, w, key);
    if (w) {
        w->show();
        w->activateWindow();
    }
    return choice.slot;
}

void TavloShell::Release_Customer_Window(int slot)
{
    WindowSlots::Release_Customer_Slot(m_ctx.Customer_Slots, slot);
}

void TavloShell::Set_Window_Alpha(QWidget* window, int alpha)
{
    // Qt takes an opacity from 0.0 to 1.0, so the lock's 200 becomes about 0.78.
    if (window)
        window->setWindowOpacity(std::clamp(alpha, 0, 255) / 255.0);
}

void TavloShell::Set_Window_Color_Key(QWidget* window, const QImage& picture, QColor colour)
{
    if (!window || picture.isNull())
        return;
    // Made this way, the bitmap leaves the key colour's pixels out of the window.
    window->setMask(QBitmap::fromImage(picture.createMaskFromColor(colour.rgb(), Qt::MaskInColor)));
}

int TavloShell::Taskbar_Height()
{
    const QScreen* screen = QApplication::primaryScreen();
    if (!screen)
        return 0;
    // Only space reserved at the top or bottom counts: 1080 pixels with 1040 available give 40,
    // and a bar at the side gives 0.
    return screen->geometry().height() - screen->availableGeometry().height();
}

void TavloShell::Load_Dim_Picture()
{
    m_dim.Load(m_ctx.Icon_Folder, QStringLiteral("black_glass.png"));
}

FormSplash* TavloShell::splash() const
{
    return m_splash.data();
}
