/*
 * Creates the page of each panel and connects it to the rest of the program. Make picks the maker
 * from a table, or a greyed caption when the rights do not allow the panel. The orders and
 * customers makers also fill the shared list hooks, through which the main window and the call
 * windows reach those lists. Pages that offer couriers are remembered, so that a change in the
 * settings page can be passed on to them. A pointer to a page stays null while that page has not
 * been made.
 */
#include "MainPanels.h"

#include "DbError.h"
#include "FormPrintPreview.h"
#include "MainWindowLogic.h"
#include "ModuleGeneral.h"
#include "ModuleZestro.h"
#include "OrderSlipPreview.h"
#include "PravikContext.h"
#include "UCCaseEdit.h"
#include "UCCaseList.h"
#include "UCCustomerList.h"
#include "UCDateRange.h"
#include "UCMassDispatchs.h"
#include "UCOrderList.h"
#include "UCPrintFormViewer.h"
#include "UCReports.h"
#include "UCRouter.h"
#include "UCSettings.h"
#include "UCStockList.h"

#include <QLabel>
#include <QMessageBox>

using namespace MainWindowLogic;

// In the order of the panels; the calls panel's page stays empty (its list is the calls strip).
const MainPanels::Entry MainPanels::kTable[] = {
    {Calls, &MainPanels::makeCalls},
    {Orders, &MainPanels::makeOrders},
    {Stock, &MainPanels::makeStock},
    {Cash, &MainPanels::makeCash},
    {Customers, &MainPanels::makeCustomers},
    {Reports, &MainPanels::makeReports},
    {MassDispatch, &MainPanels::makeMassDispatch},
    {MainWindowLogic::Services, &MainPanels::makeServices},
    {Settings, &MainPanels::makeSettings},
};

MainPanels::MainPanels(PravikContext& ctx, Hooks hooks, Order_Routing_Sink& routing, Message_Router* router,
                       UCRouter* routerPage, MainListHooks& lists, QWidget* window)
    : m_ctx(ctx), m_hooks(std::move(hooks)), m_routing(routing), m_router(router), m_routerPage(routerPage),
      m_lists(lists), m_window(window)
{
}

MainPanels::~MainPanels() = default;

// The day comes from the main window's clock hook, not from the system directly.
QDate MainPanels::today() const
{
    return m_hooks.Main.Now().date();
}

QWidget* MainPanels::Make(int panel, bool enabled)
{
    // Stops the build when a panel is added without a row in the table, or the other way round.
    static_assert(std::size(kTable) == size_t(kPanels));
    // Comes before the rights check: the calls page is an empty widget, not a caption, even when
    // the panel is not allowed.
    if (panel == Calls)
        return makeCalls();
    if (!enabled)
        return makePlaceholder(panel);
    // Found by the panel number in the row, so the result does not depend on the order of the
    // rows.
    for (const Entry& e : kTable)
        if (e.panel == panel)
            return (this->*e.make)();
    return makePlaceholder(panel);
}

QWidget* MainPanels::makePlaceholder(int panel)
{
    // Made without a parent, like the other simple pages; whoever places the page takes it over.
    auto* label = new QLabel(Panel_Caption(panel));
    label->setAlignment(Qt::AlignCenter);
    label->setEnabled(false);
    return label;
}

QWidget* MainPanels::makeCalls()
{
    return new QWidget;
}

// The order list. Its editor hands saves, deletions and status changes to the routing entry
// itself, after each commit; the list's events are not routed a second time.
QWidget* MainPanels::makeOrders()
{
    auto* list = new UCOrderList(m_ctx, &m_routing);
    m_orderList = list;
    // One preview serves both the list and its editor. Both get a bare pointer while m_slips owns
    // it, so it must stay alive as long as they may print. The function given here fills the
    // viewer with the order when a slip is asked for.
    m_slips = std::make_unique<OrderSlipPreview>(
        m_ctx.Decoded.Print_Document_Settings, m_ctx.Decoded.Order_Slip_Printers, m_window, OrderSlipPreview::Printers{},
        [this](UCPrintFormViewer& viewer, long order) {
            // The editor's buttons call this from a slot: a read error is shown, never thrown on.
            try {
                Fill_Order_Document(viewer, m_ctx.db(), PrintForms::Context_Of(m_ctx), order);
            } catch (const DbError& e) {
                ModuleGeneral::Write_Log(m_ctx, QStringLiteral("Order_Fiche_Selector()"), 0, e.message());
                QMessageBox::warning(&viewer, QStringLiteral("Ordolin"), e.message());
            }
        });
    list->setPrintHandoff(m_slips.get());
    list->editor()->setPrintHandoff(m_slips.get());
    QObject::connect(list, &UCOrderList::LocateTheCustomer, m_window,
                     [edit = m_hooks.Main.Edit_Customer](long customer) { edit(customer); });
    // These functions hold a bare pointer to the list and must not be called after it is gone.
    // Until this point they are empty, so callers that may run earlier have to test them.
    m_lists.Query_Save = [list] { return list->QuerySaveChanges(); };
    m_lists.Select_Period = [list](int period) {
        // The advanced search is put away before the list is prepared for the period.
        list->HideAdvancedSearch();
        list->Prepare_Order_List(period);
    };
    m_lists.Select_List_Type = [list](int kind) { list->Select_Order_List_Type(kind); };
    m_lists.Prepare_Order_List = [list](int type, const QDate& from, const QDate& to, long order) {
        list->Prepare_Order_List(type, from, to, order);
    };
    m_lists.On_Edit_Mode = [list] { return list->OnEditMode(); };
    m_lists.Customer_Edited = [list](long customer) { list->CustomerEdited(customer); };
    m_lists.Update_Single_Order = [list](long order) { list->Update_Single_Order_Node_With_Sequence(order); };
    return list;
}

QWidget* MainPanels::makeStock()
{
    m_stockList = new UCStockList(m_ctx);
    return m_stockList;
}

QWidget* MainPanels::makeCustomers()
{
    auto* list = new UCCustomerList(m_ctx, m_hooks.Main.Message_Routing);
    m_customerList = list;
    // The controls are built before the signals are connected and before the hooks make the list
    // reachable from outside.
    list->BuildControls();
    QObject::connect(list, &UCCustomerList::LocateTheOrder, m_window,
                     [locate = m_hooks.Main.Locate_Order](long order) { locate(order); });
    QObject::connect(list, &UCCustomerList::RecordChanged, m_window,
                     [changed = m_hooks.Customer_Record_Changed](long customer) { changed(customer); });
    // Fills the two customer parts of the hooks; the order parts belong to makeOrders, so the two
    // makers can run in either order.
    m_lists.Query_Save_Customers = [list] { return list->QuerySaveChanges(); };
    m_lists.Edit_Customer = [list](long customer) { list->EditCustomer(customer); };
    return list;
}

QWidget* MainPanels::makeServices()
{
    // The router page is made elsewhere and handed in; without one the panel shows its caption
    // only.
    if (m_routerPage)
        return m_routerPage;
    return makePlaceholder(MainWindowLogic::Services);
}

QWidget* MainPanels::makeSettings()
{
    m_settings = new UCSettings(m_ctx);
    // Couriers made or changed are offered at once wherever couriers are chosen.
    QObject::connect(m_settings, &UCSettings::CouriersChanged, m_window, [this] {
        // Pages are checked when the signal comes, not when it is connected, so a page made after
        // the settings page is refreshed too. The lists are read from the caches at that moment,
        // so the caches must already hold the new couriers.
        if (m_orderList)
            m_orderList->Refresh_Couriers(m_ctx.Caches.Porter_List_Source, m_ctx.Caches.Porter_Only_List_Source);
        if (m_caseEdit)
            m_caseEdit->Refresh_Couriers(m_ctx.Caches.Porter_List_Source);
        if (m_reports)
            m_reports->Refresh_Couriers();
    });
    return m_settings;
}

QWidget* MainPanels::makeReports()
{
    m_reports = new UCReports(m_ctx);
    return m_reports;
}

QWidget* MainPanels::makeCash()
{
    std::array<QString, 9> payTypes;
    // Copies the first nine pay type names, indexes 0 to 8, so the decoded list must have at least
    // that many.
    for (size_t i = 0; i < payTypes.size(); ++i)
        payTypes[i] = m_ctx.Decoded.Pay_Type_List[i].Name;
    m_caseList = new UCCaseList(
        m_ctx.db(), payTypes,
        [this] {
            // Asked anew at each call, so the list follows the range control. Without a control
            // the range is the current day alone, from today to today.
            const UCDateRange* range = m_hooks.Cash_Range();
            return range ? DateRangeLogic::Range{range->Min(), range->Max()} : DateRangeLogic::Range{today(), today()};
        },
        [this] { return today(); });
    auto* editor = new UCCaseEdit(m_ctx);
    m_caseEdit = editor;
    // The editor gets just the start of the same range, with the same fallback to today.
    editor->setRangeStart([this] {
        const UCDateRange* range = m_hooks.Cash_Range();
        return range ? range->Min() : today();
    });
    editor->setRouting(m_hooks.Main.Message_Routing);
    editor->setPrintReceipt([this, editor](long voucher, int line) {
        auto* preview = new FormPrintPreview(m_ctx.db(), PrintForms::Context_Of(m_ctx),
                                             m_ctx.Decoded.Print_Document_Settings, nullptr, editor);
        preview->setAttribute(Qt::WA_DeleteOnClose);
        // Stays false both when the receipt is not found and when reading fails; only the read
        // error shows a message here, and the caller learns of either through the returned false.
        bool found = false;
        try {
            found = preview->Prepare_Pay_Receipt(voucher, line);
        } catch (const DbError& e) {
            QMessageBox::warning(editor, QStringLiteral("Ordolin"), e.message());
        }
        if (!found) {
            // The preview was never shown, so no close would free it; it is deleted by hand.
            delete preview;
            return false;
        }
        preview->show();
        preview->activateWindow();
        return true;
    });
    m_caseList->setEditor(editor);
    return m_caseList;
}

QWidget* MainPanels::makeMassDispatch()
{
    Mass_Dispatch_Environment env;
    env.Ctx = &m_ctx;
    env.Router = m_router;
    env.Now = m_hooks.Main.Now;
    env.Service_Account = m_hooks.Service_Account;
    // A hook for the account wins; otherwise the account is looked up in the database for the
    // employee at each request.
    if (!env.Service_Account)
        env.Service_Account = [this](long employee) {
            return ModuleZestro::Employee_Account_Id(m_ctx.db(), qint32(employee));
        };
    env.Run_Timer = m_hooks.Run_Timer;
    env.Ask = m_hooks.Ask;
    env.Error = m_hooks.Inform;
    env.Open_Waybill = [this](long fiche) {
        auto* preview = new FormPrintPreview(m_ctx.db(), PrintForms::Context_Of(m_ctx),
                                             m_ctx.Decoded.Print_Document_Settings, nullptr, m_window);
        // The parent is the main window, so without this flag the preview could appear inside it
        // instead of as a separate window.
        preview->setWindowFlag(Qt::Window);
        preview->setAttribute(Qt::WA_DeleteOnClose);
        try {
            preview->Prepare_Irsaliye_MassDispatch(fiche);
        } catch (const DbError& e) {
            // Deleted before the message, which therefore has the main window as its parent and
            // not the preview.
            delete preview;
            QMessageBox::warning(m_window, QStringLiteral("Ordolin"), e.message());
            return;
        }
        preview->show();
        preview->activateWindow();
    };
    m_massDispatchs = new UCMassDispatchs(env);
    // A separate step after construction, done here so that the caller receives a page with its
    // controls in place.
    m_massDispatchs->Build_Controls();
    return m_massDispatchs;
}
