#pragma once

#include "DateRangeLogic.h"
#include "MessageRouter.h"
#include "ModuleRights.h"
#include "OrderEditLogic.h"

#include <QDateTime>
#include <QRect>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <vector>

struct PravikContext;
class Database;

// The main window without its widgets: which panels and menu entries the operator may use,
// the panel switch with its save questions, the timer with the deferred start, the routing
// entry, the restart and updater starts and the update check. QtCore only.
namespace MainWindowLogic {

inline constexpr int kPanels = 9;
enum Panel { Calls = 0, Orders, Stock, Cash, Customers, Reports, MassDispatch, Services, Settings };
// The header caption of a panel.
QString Panel_Caption(int panel);

// What decides the panels and the menus.
struct Panel_Inputs {
    ModuleRights::Rights Rights{};
    bool Console = false;
    bool MassDispatch_Mode = false;     // preference 151
    QString Terminal_ID;
    QString Services_Terminal_ID;       // preference 200
    bool Autostart_Sonexa = false;      // preference 223
    bool Run_Zestro_As_Service = false; // preference 227
    bool Autostart_Mail_Router = false; // preference 210
};
Panel_Inputs Inputs_Of(const PravikContext& ctx);

using Panel_Set = std::array<bool, kPanels>;
Panel_Set Enabled_Panels(const Panel_Inputs& in);
// The lowest enabled panel below the settings panel; 0 when there is none.
int Start_Panel(const Panel_Set& enabled);

// The entries of the "Araçlar" and "Veri" menus.
enum class Menu_Entry {
    Scheduler, Send_Message, Designer, Sketch, Updater, Backup,
    Import_Customers_Excel, Import_Customers_Xml, Import_Customers_VCard, Import_Items_Excel,
    Export_Orders, Export_Categories
};
struct Menu_State {
    bool visible = true;
    bool enabled = true;
};
// Each entry needs the right of what it works on; the mode hides the entries of the other
// program.
Menu_State Menu_Entry_State(Menu_Entry entry, const Panel_Inputs& in);

// ---- The sub-menus of the panels ----

// One button of a panel's sub-menu.
struct Sub_Menu_Button {
    QString group;      // the header over the group this button starts; empty inside a group
    QString caption;    // with the leading blanks that leave room for the marker
    int index = 0;      // the button's number in its panel
    int target = 0;     // what the command is given: period, list kind, service or settings page
    bool shown = true;
    // false: greyed, because the rights do not allow it (the entries that repeat a menu entry
    // follow that entry's state)
    bool enabled = true;
};
// The buttons of a panel in order (orders: its six periods, with the captions of list type 0);
// the calls and reports panels have none.
std::vector<Sub_Menu_Button> Sub_Menu(int panel, const Panel_Inputs& in);
// The caption of period button 0..5 of the orders panel under list-type tab 0 or 1.
QString Period_Caption(int tab, int period);
// The group header over period button 0..5 under list-type tab 0 or 1: "Bu gün" over 0, the days
// before ("Önceki günler") or after ("Sonraki günler", the delivery plan) over 3; empty otherwise.
QString Period_Group_Caption(int tab, int period);
// A click recolours the captions of the panel's buttons (orders, stock, cash, dispatch).
bool Sub_Menu_Recolours(int panel);
// The marker moves beside the clicked button (every panel but the accounts; on the stock
// panel only for its periods).
bool Sub_Menu_Marks(int panel, int index);
// Caption colours of a clicked button and of the others.
inline constexpr const char* kSubMenuCurrentColour = "#8080FF";
inline constexpr const char* kSubMenuOtherColour = "#404040";
// The buttons of the call-history pop-up: "Bu gün" over the last hour, the last four hours and
// today, "Önceki günler" over the last two days. Each one's target is its period of the call list.
std::vector<Sub_Menu_Button> Call_History_Menu();
// Period buttons 0 to 3 of the stock, cash and dispatch panels: from today minus 0, 1, 6 or 29
// days to today; any other button: an invalid range.
DateRangeLogic::Range Period_Range(int button, const QDate& today);

// ---- The window layout ----

// The slider between the left column and the right side. Its left 20 pixels toggle the left
// column; pressing further right drags the calls strip's lower edge, whose height is kept as a
// share of the container's height. Pixels are the slider's own (it lies at the container's top).
class Slider_State
{
public:
    static constexpr int kToggleWidth = 20;
    static constexpr double kMinRatio = 0.1;
    static constexpr double kMaxRatio = 0.4;
    // A click on the container left of this expands a collapsed left column.
    static constexpr int kContainerToggleWidth = 32;

    // The calls strip starts 150 pixels high on a screen of that many pixels.
    explicit Slider_State(int screenHeight);

    void Mouse_Down(int x);
    // True when the calls strip changed height (the window is laid out again).
    bool Mouse_Move(int x, int y, int containerHeight);
    // Ends a drag. True when the left column toggled: the cursor was the default one, as after a
    // press in the toggle strip.
    bool Mouse_Up();
    // True when a collapsed left column expanded.
    bool Container_Mouse_Up(int x);

    double Ratio() const { return m_ratio; }
    bool Left_Expanded() const { return m_expanded; }
    bool Dragging() const { return m_dragging; }
    // The north-south sizing cursor is shown (else the default one).
    bool Sizing_Cursor() const { return m_sizing; }

private:
    double m_ratio;
    int m_lastY = 0;
    bool m_dragging = false;
    bool m_sizing = false;
    bool m_expanded = true;
};

// The dashboard's pane at the right edge of the container: closed to a strip with its handle
// beside it, both over the window's parts. Pixels.
inline constexpr int kMonitorEdge = 8;          // between the pane and the container's right edge
inline constexpr int kMonitorClosedWidth = 16;
inline constexpr int kMonitorHandleWidth = 40;
// The column at the right edge that the strip and the handle take: the window's parts end before
// it, so that neither covers a button or a column (the open pane alone lies over them).
inline constexpr int kMonitorReserve = kMonitorEdge + kMonitorClosedWidth + kMonitorHandleWidth;

// Where the window's parts lie in the container, in pixels.
struct Window_Layout {
    QRect Calls;    // the calls strip
    QRect Slider;
    QRect Detail;   // the detail area
    QRect Health;   // the health panel
    QRect History;  // the call-history pop-up
    int Grip_Top = 0; // the slider's grip, in the slider's pixels
};
// The layout of a container of that size. `callsShown`: Module_Rights entry 0. The calls strip
// and the detail area end 4 pixels before the dashboard's column (kMonitorReserve).
Window_Layout Layout_Window(const QSize& container, bool leftExpanded, double callsRatio, bool callsShown);

// The call-history pop-up closes when its inner box loses the focus while the cursor is outside
// it and the 40 pixels above it (the calls strip's header, whose link toggles the pop-up).
// Screen pixels.
bool History_Closes_On_Focus_Out(const QRect& popup, const QPoint& cursor);

// ---- The panel switch ----

// Answers of a list's save question.
inline constexpr int kNothingPending = -1;
inline constexpr int kAnswerYes = 6;
inline constexpr int kAnswerNo = 7;
inline constexpr int kAnswerCancel = 2;

class Panel_Switch
{
public:
    struct Hooks {
        // The save question of the list of panels 1 to 4 (kNothingPending or the answer).
        std::function<int(int panel)> Query_Save;
        // The settings of panel 8 changed during the run, and clearing that.
        std::function<bool()> Settings_Changed;
        std::function<void()> Clear_Settings_Changed;
        // The restart question; true for Yes. Then Restart starts the new instance (the
        // program ends when it started).
        std::function<bool()> Ask_Restart;
        std::function<void()> Restart;
    };

    explicit Panel_Switch(Hooks hooks) : m_hooks(std::move(hooks)) {}

    // Asks the panel being left, then makes `panel` current. False when Cancel stopped it.
    bool Switch_To(int panel);
    int Current() const { return m_current; }
    // The start panel, before the first switch.
    void Set_Current(int panel) { m_current = panel; }

private:
    Hooks m_hooks;
    int m_current = 0;
};

// ---- The timer ----

class Main_Timer
{
public:
    static constexpr int kFirstInterval = 2000;
    static constexpr int kInterval = 1000;

    struct Hooks {
        std::function<void(int ms)> Set_Interval;
        std::function<void(bool)> Show_Health_Panel;
        std::function<void()> Open_Client_Port;
        std::function<void()> Start_Routers;
        std::function<void()> Close_Splash;
        std::function<void()> Display_Health_Status;
        std::function<bool()> Check_Transactions; // true when the recovery pass ran
        std::function<void()> Tick_Counter;
    };
    struct Tick_Result {
        bool Deferred_Start = false;
        bool Recovered = false;
    };

    // `servicesRight`: Module_Rights entry 8.
    Main_Timer(bool console, bool servicesRight, Hooks hooks);

    // The first activation: the timer starts with its first interval.
    void Start();
    // One tick, the first one included.
    Tick_Result Tick();
    bool First_Tick_Pending() const { return m_firstTickPending; }
    int Interval() const { return m_interval; }

private:
    void deferredStart();
    void setInterval(int ms);

    bool m_console;
    bool m_servicesRight;
    Hooks m_hooks;
    bool m_firstTickPending = true;
    int m_interval = 0;
};

// ---- Routing ----

// The events of the order list that the main window routes.
enum class Order_List_Event { NewOrderAdded, OrderUpdated, OrderDeleted, OrderStatusChanged };
struct Routing_Call {
    int code = 0;
    long record = 0;
    int oldStatus = 0;
    int newStatus = 0;
    bool operator==(const Routing_Call&) const = default;
};
// The routing call of an order list event (the status change carries its new status first).
Routing_Call Route_Order_Event(Order_List_Event event, long order, int newStatus = 0, int oldStatus = 0);
inline constexpr int kRouteCustomerChanged = 21;

// The routing entry: hands every event to the router, never immediate.
class Main_Routing : public Order_Routing_Sink
{
public:
    explicit Main_Routing(Message_Router& router) : m_router(router) {}
    void Message_Routing(int code, long record, int oldStatus, int newStatus) override
    {
        m_router.Message_Routing(code, record, oldStatus, newStatus, false);
    }
    void Route(const Routing_Call& call) { Message_Routing(call.code, call.record, call.oldStatus, call.newStatus); }

private:
    Message_Router& m_router;
};

// ---- Other programs ----

struct Program_Start {
    // Starts a program with an argument list; true when it started.
    std::function<bool(const QString& program, const QStringList& arguments)> Start;
    // Starts the updater; true when it started.
    std::function<bool()> Start_Updater;
    // Reports a program that could not be started.
    std::function<void(const QString& text)> Report;
    // Ends the program at once.
    std::function<void()> End_Program;
};

// The program of this mode in the program folder.
QString Restart_Program_Path(const PravikContext& ctx);
// Starts this program again with "RESTART" and ends this one, only when the new one started;
// else reports it. True when it started.
bool Restart_Program(const PravikContext& ctx, const Program_Start& start);
// The same for the updater.
bool Run_Updater(const Program_Start& start);
QString Restart_Failure_Text(const QString& program);
QString Updater_Failure_Text();

// The restart question's title and text.
QString Restart_Question_Title();
QString Restart_Question_Text();

// ---- The update check ----

inline constexpr int kUpdateCheckPreference = 10;
QString New_Version_Caption();
QString New_Version_Text();
// With a newer build offered the notice is posted (type 2, identifier 0); else preference 10
// becomes today. Errors are ignored.
void Check_For_Update(Database* db, const std::function<bool()>& newerBuildOffered,
                      const std::function<void(quint8 type, quint8 id, const QString& caption, const QString& text)>& post,
                      const QDateTime& now);

} // namespace MainWindowLogic
