#pragma once

#include "CallBarLogic.h"
#include "CallBarPlacement.h"
#include "CallStrip.h"
#include "FloorWindow.h"
#include "ModuleCalls.h"

#include <QFont>
#include <QPointer>
#include <QTimer>
#include <array>
#include <functional>

class FramePlacement;
class CallStripView;
class FormSearchOrder;
class HRConnector;
class HRConnectorView;
class QHBoxLayout;
class PlatformPanel;
class UCSMSDispatcher;

// The dine-out call bar: the shared floor behaviour, the recent calls, what a new call does,
// the action buttons of the selected call, the hot sale, the call simulator's and the order
// search's buttons and the refresh timer that runs while someone is logged on.
class FormDineOut : public FloorWindow
{
    Q_OBJECT
public:
    explicit FormDineOut(TavloShell& shell, QWidget* parent = nullptr);
    ~FormDineOut() override;
    void Operator_Logged_On(qint32 employee) override;
    bool timerRunning() const { return m_timer.isActive(); }
    // The show-and-hide timer and the connector's; tests tick them by hand.
    QTimer& showHideTimer() { return m_timer; }
    QTimer& hostTimer() { return m_hostTimer; }
    QTimer& followTimer() { return m_followTimer; }
    // The follow timer's step: a card whose order another program (or window) changed, delivered,
    // cancelled or removed shows it, or leaves, without a click. The selection stays on its call.
    // Nothing while the bar is locked, dimmed, a button works or the strip is touched or moving.
    void Follow_Stored_Orders();
    static constexpr int kFollowMs = 5000;

    // "Yeni Çağrı": waits for an open message box, then shows the call simulator, not modal.
    void Open_Call_Simulator();
    UCButton* newCallButton() const { return m_newCall; }
    // The search button: shows the order search, not modal, and gives it the focus.
    FormSearchOrder* Open_Search_Order();
    UCButton* searchButton() const { return m_search; }
    UCButton* refreshButton() const { return m_refresh; }
    FormSearchOrder* searchWindow() const;
    // A call row has just been stored: the unknown-number rule, the open-order link, the
    // automatic order, then the list again and the new-call sound.
    void New_Call_Arrived_Procedure(qint32 call);
    qint32 lastCall() const { return m_lastCall; }
    UCSMSDispatcher* smsDispatcher() const { return m_sms; }
    // The delivery platform's panel; none unless its integration is on.
    PlatformPanel* platformPanel() const { return m_platform; }
    // Button 9: the selected platform order confirmed to the platform, then here.
    void Confirm_Platform_Order();

    // Clears the selection and reloads the whole list.
    void Flush_Call_List();
    void Order_Form_Closed(qint32 call, qint32 order) override;
    void Add_New_Order_Complated(qint32 order, qint32 call);
    // Selects an entry (-1 none) and shows its action buttons.
    void Select_Call(int index);
    int selectedCall() const { return m_selected; }
    void Update_Action_Buttons();
    // The buttons 0 to 11; 10 is never shown and 9 only with the delivery-platform panel.
    UCButton* actionButton(int i) const { return m_buttons[size_t(i)]; }
    ModuleCalls& recentCalls() { return m_calls; }
    // What the cards are drawn with now: the time, the telephone format, the status texts and
    // the 8-point measures of `font`.
    static CallStrip::Card_Context Card_Context_Of(const TavloContext& ctx, const QFont& font);
    HRConnector* hostConnector() const { return m_host; }
    HRConnectorView* hostIcon() const { return m_hostIcon; }
    // 0 close the program (asked when a service runs), 1 suspend, 2 log out.
    void Close_Operation(int index) override;
    // The services the close question names; the host link belongs to the caller-ID connector.
    void Set_Host_Linked(std::function<bool()> linked) { m_hostLinked = std::move(linked); }
    // Plays a wave file from the icon folder without waiting; the sound card unless another
    // player is given (an empty one keeps the bar silent).
    void Set_Sound_Player(std::function<void(const QString&)> play) { m_playSound = std::move(play); }

    CallStripView* strip() const { return m_strip; }
    // Docks the window against the task bar of its screen (the screen's available geometry).
    void CalcFormPositions();
    // The show/hide timer's step with the pointer at `pointer` (global coordinates).
    void Show_Hide_Step(const QPoint& pointer);
    void Show_Bar();
    void Collapse_Bar();
    bool collapsed() const { return m_collapsed; }
    QRect expandedGeometry() const { return m_expanded; }
    // The layout step of the first showing and of every resize after it: the search button
    // only with preference 167.
    void Arrange_Controls();
    // The pin: while it holds the bar open ("ON") the bar only dims.
    bool pinned() const { return m_pinned; }
    void Set_Pinned(bool on);
    // The 700 ms tick: blink the untouched calls' cards, the connector's timed work.
    void Blink_Tick();

protected:
    // Orders opened from the search too: a card's order may have closed there.
    bool Hears_Order_Window(const QObject* opener, OrderWindowLogic::Source source) const override
    {
        return opener == this || source != OrderWindowLogic::Source::Dine_In;
    }
    void lockedChanged(bool locked) override;
    void dimmedChanged(bool dimmed) override;
    QString closeQuestion() const override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    // The pointer coming over the bar opens it at once, not at the next tick.
    void enterEvent(QEnterEvent* e) override;

private:
    QTimer m_timer; // show and hide; stopped while nobody is logged on or a button works
    UCButton* m_newCall;
    UCButton* m_search;
    UCButton* m_refresh;
    QPointer<FormSearchOrder> m_searchWindow;
    // The bar's parts, left to right as built: the touch buttons, their one docked row, the
    // strip of cards, the caller-ID link, the order messages' status and the platform's panel.
    QHBoxLayout* buildButtons();
    void dockRow(QHBoxLayout* row);
    void buildStrip(QHBoxLayout* row);
    void buildHostLink(QHBoxLayout* row);
    void buildMessageStatus(QHBoxLayout* row);
    void buildPlatformPanel(QHBoxLayout* row);
    void buttonClicked(int i);
    void Hot_Sale();
    void Open_Customer_Window(int mode, qint32 node, int callIndex);
    void Open_Order(qint32 order, qint32 call);
    void Refresh_Selected();
    const Recent_Call_Record* selectedEntry() const;
    void failed(const QString& place, const QString& message);

    qint32 m_lastCall = 0;
    UCSMSDispatcher* m_sms = nullptr;
    ModuleCalls m_calls;
    CallBarLogic m_logic;
    std::array<UCButton*, 12> m_buttons{};
    int m_selected = -1;
    HRConnector* m_host = nullptr;
    HRConnectorView* m_hostIcon = nullptr;
    QTimer m_hostTimer; // the connector's timed work
    QTimer m_followTimer; // the cards' orders as stored
    bool m_followFailed = false; // a failed look is logged once, until one succeeds
    void Show_Action_Buttons();
    bool m_activated = false;
    std::function<bool()> m_hostLinked;
    std::function<void(const QString&)> m_playSound;

    void stripTouched(int previous, int selected);
    void stripDoubleTouched();
    CallStripView* m_strip = nullptr;
    UCButton* m_pin = nullptr;
    bool m_pinned = false;
    bool m_collapsed = false;
    bool m_smallScreen = false;
    QRect m_expanded;
    FramePlacement* m_placement = nullptr;
    int m_taskBarHeight = 0;
    CallBarPlacement::Show_Hide m_showHide;
    PlatformPanel* m_platform = nullptr;
};
