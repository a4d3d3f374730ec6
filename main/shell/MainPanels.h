#pragma once

#include "MainListHooks.h"
#include "MainWindowHooks.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

struct PravikContext;
class Message_Router;
class Order_Print_Handoff;
class Order_Routing_Sink;
class QWidget;
class UCCaseEdit;
class UCCaseList;
class UCCustomerList;
class UCDateRange;
class UCMassDispatchs;
class UCOrderList;
class UCReports;
class UCRouter;
class UCSettings;
class UCStockList;

// The pages of the main window's detail area, one per panel, made from one table: each entry
// names the panel and how its list is made and wired. Caption and right of a panel are
// MainWindowLogic's (Panel_Caption, Enabled_Panels). Used on the GUI thread; the pages are
// handed to the caller's detail area, which owns them; this object owns the order editor's
// print hand-off and must outlive the order list.
class MainPanels
{
public:
    // What the pages ask of the main window beside its common hooks.
    struct Hooks {
        MainWindowHooks Main;
        std::function<void(long customer)> Customer_Record_Changed;
        // The cash panel's date range; null before the sub-menu made it.
        std::function<const UCDateRange*()> Cash_Range;
        // The dispatch page's parts the caller may replace (empty: the page's own).
        bool Run_Timer = true;
        std::function<bool(const QString&, const QString&)> Ask;
        std::function<void(const QString&, const QString&)> Inform;
        std::function<std::optional<QString>(long employee)> Service_Account;
    };

    // `routing` is the orders editor's routing entry, `router` the dispatch page's; `routerPage`
    // is the services page (null: the panel keeps an empty page). `lists` is filled as the
    // order and customer lists are made. `window` parents the previews and the slip hand-off.
    MainPanels(PravikContext& ctx, Hooks hooks, Order_Routing_Sink& routing, Message_Router* router,
               UCRouter* routerPage, MainListHooks& lists, QWidget* window);
    ~MainPanels();

    // The page of `panel`: its list, or an empty page with its caption when `enabled` is false.
    QWidget* Make(int panel, bool enabled);

    UCOrderList* orderList() const { return m_orderList; }
    UCCustomerList* customerList() const { return m_customerList; }
    UCStockList* stockList() const { return m_stockList; }
    UCSettings* settings() const { return m_settings; }
    UCReports* reports() const { return m_reports; }
    UCCaseList* caseList() const { return m_caseList; }
    UCCaseEdit* caseEdit() const { return m_caseEdit; }
    UCMassDispatchs* massDispatchs() const { return m_massDispatchs; }

private:
    struct Entry {
        int panel;
        QWidget* (MainPanels::*make)();
    };
    static const Entry kTable[];

    QWidget* makePlaceholder(int panel);
    QWidget* makeCalls();
    QWidget* makeOrders();
    QWidget* makeStock();
    QWidget* makeCash();
    QWidget* makeCustomers();
    QWidget* makeReports();
    QWidget* makeMassDispatch();
    QWidget* makeServices();
    QWidget* makeSettings();
    QDate today() const;

    PravikContext& m_ctx;
    Hooks m_hooks;
    Order_Routing_Sink& m_routing;
    Message_Router* m_router;
    UCRouter* m_routerPage;
    MainListHooks& m_lists;
    QWidget* m_window;
    std::unique_ptr<Order_Print_Handoff> m_slips;
    UCOrderList* m_orderList = nullptr;
    UCCustomerList* m_customerList = nullptr;
    UCStockList* m_stockList = nullptr;
    UCSettings* m_settings = nullptr;
    UCReports* m_reports = nullptr;
    UCCaseList* m_caseList = nullptr;
    UCCaseEdit* m_caseEdit = nullptr;
    UCMassDispatchs* m_massDispatchs = nullptr;
};
