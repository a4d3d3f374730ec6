#pragma once

#include "TouchPicture.h"
#include "WindowSlots.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

struct TavloContext;
class FormSplash;
class FloorWindow;
class QWidget;

// The screen routines of the point of sale that need windows: the touch message box, the
// screen lock with the PIN panel, layered windows and the window slots. One per program run,
// on the UI thread.
class TavloShell : public QObject
{
    Q_OBJECT
public:
    explicit TavloShell(TavloContext& ctx, QObject* parent = nullptr);
    ~TavloShell() override;

    TavloContext& context() { return m_ctx; }

    // Shows the touch message box modal and gives the pressed button's bit.
    int Show_Message(const QString& iconFile, const QString& message, int buttons);
    // Keeps the event loop running while a message box or the PIN panel is being prepared.
    void Wait_For_Dialog();

    // The start-up splash: top-most at (400, 80), not activated.
    FormSplash* Show_Start_Splash();
    FormSplash* splash() const;

    void Register_Floor_Window(FloorWindow* window);
    const QList<QPointer<FloorWindow>>& floorWindows() const { return m_floors; }
    // Disables every top-level window (the floor windows also dimmed to 200) and turns the
    // splash into the PIN panel. Does nothing while the screen is locked already.
    void Lock_Screen();
    bool isLocked() const { return m_locked; }
    // Hands the employee to every floor window and enables the windows the lock disabled.
    void Operator_Logged_On(qint32 employee);

    // Opens (through `create`, or the slot's kept window) or focuses the window of an order; a
    // full table gives the touch message instead. A window opened is shown, focused and then
    // handed to `bind` with its slot. Returns the slot, -1 when full or when `create` made no
    // window.
    int Open_Order_Window(QObject* source, qint32 orderSequence, qint32 callSequence,
                          const std::function<QWidget*()>& create,
                          const std::function<void(QWidget*, int)>& bind = {});
    void Release_Order_Window(int slot);
    // Gives the focus (and so the front) to every window that shows the order; a hidden or
    // disabled one stays as it is.
    void Focus_Order_Window(qint32 orderSequence);
    int Open_Customer_Window(WindowSlots::Customer_Key key, const std::function<QWidget*()>& create);
    void Release_Customer_Window(int slot);

    static void Set_Window_Alpha(QWidget* window, int alpha);
    // Pixels of `colour` in the window's picture become transparent (through the window mask).
    static void Set_Window_Color_Key(QWidget* window, const QImage& picture, QColor colour);
    static int Taskbar_Height();

    // The dimming picture shared by the floor windows.
    void Load_Dim_Picture();
    const TouchPicture& dimPicture() const { return m_dim; }

signals:
    void operatorLoggedOn(qint32 employee);
    // Open_Order_Window made a new window; it is kept for the slot's next orders, so whoever
    // waits for its closes connects once, here.
    void orderWindowMade(QWidget* window);

private:
    TavloContext& m_ctx;
    QPointer<FormSplash> m_splash;
    QList<QPointer<FloorWindow>> m_floors;
    QList<QPointer<QWidget>> m_lockedWindows;
    bool m_locked = false;
    TouchPicture m_dim;
};
