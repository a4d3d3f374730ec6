#pragma once

#include "MainListHooks.h"
#include "MainPanels.h"
#include "MainWindowLogic.h"
#include "MonitorPane.h"
#include "PdfViewer.h"

#include <QDateTime>
#include <QMainWindow>
#include <QPointer>
#include <array>
#include <functional>
#include <optional>
#include <memory>
#include <vector>

struct PravikContext;
class CallHistoryPopup;
class FormProduction;
class MainWindowSlider;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class ReportTree;
class UCReports;
class UCCaseEdit;
class UCCaseList;
class UCCalls;
class UCMonitor;
class QFrame;
class UCDateRange;
class UCCustomerList;
class UCOrderList;
class UCRouter;
class UCMassDispatchs;
class UCSettings;
class UCStockList;
class UCSystemHealth;
class MainCallServices;
class MainLeftColumn;
class MainMenus;
class MainSubMenus;

// The main window: the menu panels the operator's rights allow, the calls strip, the detail
// area of the chosen panel, the health panel and the menus. It owns the hosted controls and
// the timer of the run's background work; it owns the run's connection until it closes.
class FormCIDMain : public QMainWindow
{
    Q_OBJECT
public:
    // What the window uses of the program; tests replace what they watch.
    struct Services {
        Message_Router* Router = nullptr;       // none: a router that does nothing
        bool Run_Timer = true;                  // false: the caller drives Timer_Tick()
        std::function<QDateTime()> Now;         // the machine's clock when empty
        // Connects the call list to the caller-ID host; the call list's own link when empty.
        std::function<void(const QString& host, qint32 port)> Open_Client_Port;
        MainWindowLogic::Program_Start Programs; // empty parts: the program's own
        // Asks whether a newer build is offered and calls `answer` when the reply comes (perhaps
        // never); the update server's info, fetched without waiting (UpdateInfoFetch), when empty.
        std::function<void(std::function<void(bool offered)> answer)> Newer_Build_Offered;
        // Yes/No question (title, text) and an information box; message boxes when empty.
        std::function<bool(const QString&, const QString&)> Ask;
        std::function<void(const QString&, const QString&)> Inform;
        // Where the category export is written; a save dialog when empty ("" cancels).
        std::function<QString()> Categories_File;
        // Opens a help document (a full path); the desktop's PDF viewer, started detached, when
        // empty. False when it could not be opened.
        std::function<bool(const QString& path)> Open_Document;
        // Where the desktop's PDF viewer is looked for; this process's folders when empty.
        std::function<PdfViewer::Environment()> Desktop;
        // The web-service account of an employee for the dispatch windows; none when empty.
        std::function<std::optional<QString>(long employee)> Service_Account;
    };

    // What the window asks of the list controls of its panels.
    using List_Hooks = MainListHooks;

    explicit FormCIDMain(PravikContext& ctx, QWidget* parent = nullptr);
    FormCIDMain(PravikContext& ctx, Services services, QWidget* parent = nullptr);
    ~FormCIDMain() override;

    // ---- What other windows call ----
    void LocateOrder(long order);
    void Edit_Customer_In_List(long customer);
    // The routing entry of the whole program.
    void Message_Routing(int code, long record, int oldStatus, int newStatus);
    Order_Routing_Sink& routingSink() { return *m_routing; }
    UCSystemHealth* healthPanel() const { return m_health; }
    UCCalls* callsStrip() const { return m_calls; }
    // The calls strip's event: opens or closes the call-history pop-up, its current list marked.
    void OpenCloseCallHistory();
    CallHistoryPopup* callHistory() const { return m_history; }
    MainWindowSlider* slider() const { return m_slider; }
    QWidget* leftColumn() const;
    QWidget* detailArea() const;
    // The hosted lists of the panels (null when the panel's right is missing).
    UCOrderList* orderList() const { return m_panels->orderList(); }
    UCRouter* routerPanel() const { return m_routerPage; }
    UCStockList* stockList() const { return m_panels->stockList(); }
    UCCustomerList* customerList() const { return m_panels->customerList(); }
    UCSettings* settingsPanel() const { return m_panels->settings(); }
    UCCaseEdit* caseEditor() const { return m_panels->caseEdit(); }
    ReportTree* reportTree() const { return m_reportTree; }
    UCReports* reports() const { return m_panels->reports(); }
    UCCaseList* caseList() const { return m_panels->caseList(); }
    UCMassDispatchs* massDispatchs() const { return m_panels->massDispatchs(); }
    List_Hooks& listHooks() { return m_lists; }

    // ---- Dashboard pane ----
    UCMonitor* monitor() const { return m_monitor->monitor(); }
    QPushButton* monitorHandle() const { return m_monitor->handle(); }
    QPushButton* traceButton(int index) const { return m_monitor->traceButton(index); }
    QFrame* monitorPane() const { return m_monitor->pane(); }
    // The handle opens the pane (70 % of the window, page 0) or closes it to a strip.
    void picHandle_Click();
    // A page button: the dashboard fills the pane's inner area and shows that page.
    void isbTrace_Click(int index);

    // Events of the hosted lists.
    void Order_List_Event(MainWindowLogic::Order_List_Event event, long order, int newStatus = 0, int oldStatus = 0);
    void Customer_Record_Changed(long customer);
    void New_Calls_Arrived();

    // ---- Panels ----
    const MainWindowLogic::Panel_Set& enabledPanels() const { return m_enabled; }
    int currentPanel() const { return m_switch->Current(); }
    // The panel switch, as a click on a header does it; false when the list left cancelled.
    bool Select_Panel(int panel);
    QPushButton* panelHeader(int panel) const;
    QWidget* panelBody(int panel) const;
    QWidget* detailPage(int panel) const { return m_pages.at(size_t(panel)); }
    // A button of a panel's sub-menu (null when the panel has no button of that number), and
    // the date range of the stock, cash and dispatch panels.
    QPushButton* subMenuButton(int panel, int index) const;
    UCDateRange* periodRange(int panel) const;
    // The stock sub-menu's click: periods 0 to 3 list that range's fiches; 4 and 5 the waybill
    // and invoice lists; 6 the production window. Any other index does nothing.
    void isbSelStock_Click(int index);
    // The cash panel's period buttons 0 to 3 set its range and list the central cash box.
    void Cash_Period_Click(int index);
    // The dispatch panel's period buttons 0 to 3 set its range and list its dispatches.
    void Dispatch_Period_Click(int index);
    // The production window while it is open.
    FormProduction* production() const;
    bool settingsChanged() const { return m_settingsChanged; }
    void setSettingsChanged(bool changed) { m_settingsChanged = changed; }

    // ---- Menus ----
    QAction* menuEntry(MainWindowLogic::Menu_Entry entry) const;
    QAction* action(const QString& caption) const;

    // ---- Timer ----
    // One tick of the timer, as the timer gives it.
    MainWindowLogic::Main_Timer::Tick_Result Timer_Tick();
    const MainWindowLogic::Main_Timer& timer() const { return *m_timer; }
    int timerInterval() const { return m_timer->Interval(); }

    // The menu commands.
    void Open_Scheduler();
    void Open_Send_Message();
    void Open_Backup();
    void Start_Updater();
    void Export_Categories();
    void Open_Sketch();
    void Open_Designer();
    void Show_About();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    MainWindowHooks windowHooks();
    MainWindowLogic::Panel_Switch::Hooks switchHooks();
    MainWindowLogic::Main_Timer::Hooks timerHooks();
    void wireCallsStrip();
    void buildMenus();
    void buildPanels();
    void rangeMade(int panel, UCDateRange* range);
    void buildCallHistory();
    void subMenuClicked(int panel, const MainWindowLogic::Sub_Menu_Button& button);
    // Sets the stock range to a period (0 "Bugün" to 3) of the window's clock and lists it.
    void listStockPeriod(int index, long locate);
    UCRouter* makeRouter();
    void firstActivation();
    // The update check's answer: the notice, or the day noted.
    void updateAnswered(bool offered);
    void arrangeLeftMenu();
    void layoutWindow();
    bool ask(const QString& title, const QString& text);
    void inform(const QString& title, const QString& text);
    QDateTime now() const;

    PravikContext& m_ctx;
    Services m_services;
    List_Hooks m_lists;
    MainWindowLogic::Panel_Inputs m_inputs;
    MainWindowLogic::Panel_Set m_enabled{};
    Message_Router* m_router = nullptr;
    UCRouter* m_routerPage = nullptr;
    // Owns the order editor's print hand-off: goes after the routing entry and the call services.
    std::unique_ptr<MainPanels> m_panels;
    QPointer<FormProduction> m_production;
    std::unique_ptr<MainWindowLogic::Main_Routing> m_routing;
    std::unique_ptr<MainWindowLogic::Panel_Switch> m_switch;
    std::unique_ptr<MainWindowLogic::Main_Timer> m_timer;
    std::unique_ptr<MainMenus> m_menus;
    std::unique_ptr<MainCallServices> m_callServices;
    bool m_settingsChanged = false;
    bool m_activated = false;

    QWidget* m_container = nullptr;
    std::unique_ptr<MainLeftColumn> m_left;
    std::array<QWidget*, MainWindowLogic::kPanels> m_pages{};
    std::unique_ptr<MainSubMenus> m_subMenus;
    int m_stockPeriod = -1; // the stock period marked (0 "Bugün" to 3), -1 for a range the user set
    QStackedWidget* m_detail = nullptr;
    ReportTree* m_reportTree = nullptr;
    bool m_caseListBuilt = false;
    UCSystemHealth* m_health = nullptr;
    UCCalls* m_calls = nullptr;
    MainWindowSlider* m_slider = nullptr;
    CallHistoryPopup* m_history = nullptr;
    QTimer* m_qtimer = nullptr;
    MonitorPane* m_monitor = nullptr; // the container's
};
