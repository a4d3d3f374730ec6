#pragma once

#include "ModuleGeneralUi.h"
#include "OrderEditLogic.h"
#include "OrderListLogic.h"
#include "UCOrderEdit.h"

#include <QWidget>
#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class UCCustomerSelector;
class UCDateRange;
class UCListSelector;
struct PravikContext;

// The orders panel: the list of orders above, the order editor below, kept in step. What it
// lists and how rows read is decided by OrderListLogic; this window shows the rows, forwards
// the editor's saves and deletions to them and raises the order events for the main window.
class UCOrderList : public QWidget
{
    Q_OBJECT
public:
    // Everything the panel needs besides the connection.
    struct Setup {
        OrderListLogic::Environment List;
        OrderEditLogic::Environment Edit;
        UCOrderEdit::Sources Sources;
        QString Porter_Only_List;       // the advanced search's courier selector
        bool Console_Mode = false;      // the order types of the point-of-sale console
        bool AutoPrint_Order_Slip = false;
        Order_Print_Handoff* Print = nullptr; // the print preview for the automatic slip; may be null
    };
    // The set-up of the main program's context; `router` receives the editor's routing codes.
    static Setup From_Context(PravikContext& ctx, Order_Routing_Sink* router);

    UCOrderList(PravikContext& ctx, Order_Routing_Sink* router = nullptr, QWidget* parent = nullptr);
    UCOrderList(Database& db, Setup setup, QWidget* parent = nullptr);
    ~UCOrderList() override;

    // ---- Members the main window calls ------------------------------------------------------
    bool OnEditMode() const;
    // -1 when nothing is pending, else the answer (6 Yes, saved; 7 No; 2 Cancel).
    int QuerySaveChanges();
    void BuildControls();
    void SwitchToMe();
    // The couriers offered by the editor and the advanced search, read again.
    void Refresh_Couriers(const QString& porterList, const QString& porterOnlyList);
    void Select_Order_List_Type(int kind);
    void CustomerEdited(long customer);
    void HideAdvancedSearch();
    // Invalid dates mean today; a located order of 0 or below means none.
    void Prepare_Order_List(int listType, QDate day = {}, QDate secondDate = {}, long located = -1);
    // Lists the day of an order and selects it.
    void LocateOrder(long order);
    void Update_Single_Order_Node_With_Sequence(long order);
    // Saves the list as a spreadsheet (.xlsx or .csv).
    bool Export_List(const ModuleGeneral::Grid_Export_Dialogs& dialogs = {});

    // The print preview that shows the automatic slip after a save (preference 353); may be null.
    void setPrintHandoff(Order_Print_Handoff* preview) { m_setup.Print = preview; }
    // The Yes/No/Cancel question of QuerySaveChanges (6, 7 or 2); a message box unless set.
    void setQuestionHandler(std::function<int(const QString&)> ask) { m_ask = std::move(ask); }

    // ---- Inner widgets and logic, for the layout and for tests --------------------------------
    OrderListLogic& logic() { return *m_logic; }
    OrderEditLogic& editorLogic() { return *m_editLogic; }
    UCOrderEdit* editor() const { return m_edit; }
    QTreeWidget* list() const { return m_list; }
    QLabel* countLabel() const { return m_count; }
    QLabel* listLabel() const { return m_listLabel; }
    QFrame* advancedPanel() const { return m_adv; }
    QCheckBox* criterionBox(int index) const { return m_checks.at(size_t(index)); }
    UCDateRange* actionDateRange() const { return m_actionRange; }
    UCDateRange* targetDateRange() const { return m_targetRange; }
    UCCustomerSelector* customerSelector() const { return m_customer; }
    UCListSelector* courierSelector() const { return m_courier; }
    QLineEdit* callerBox() const { return m_caller; }
    UCListSelector* typeSelector() const { return m_type; }
    UCListSelector* statusSelector() const { return m_status; }
    QPushButton* queryButton() const { return m_query; }
    // Runs the advanced search of the ticked criteria.
    void Start_Query();
    // A click on the count label.
    void Count_Label_Clicked();
    // The list's row as the operator clicks it.
    void Row_Clicked(int row);

signals:
    void NewOrderAdded(long order);
    void OrderUpdated(long order);
    void OrderDeleted(long order);
    void OrderStatusChanged(long order, int newStatus, int oldStatus);
    void LocateTheCustomer(long customer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void build(Database& db);
    void buildAdvancedPanel(Database& db);
    void Layout_Search_Criteria();
    void Init_Search_Criteria();
    void applyHeaders();
    void applyWidths();
    void fitCustomerColumn();
    void fillItem(QTreeWidgetItem* item, const OrderListLogic::Row& row);
    void showRows();
    void showLabel();
    void selectRow(int row);
    // Loads the row into the editor; when the user cancels the question about unsaved
    // changes, the highlight goes back to the order the editor still shows.
    void followRow(int row, bool repaintFirst);
    void showPrepared(const OrderListLogic::Prepared& prepared);
    void lastRecordChanged(long order);
    void newRecordAdded(long order);
    void recordDeleted(long order);
    void step(int direction);
    void searchTerm(const QString& term);
    void headerClicked(int column);

    Setup m_setup;
    std::unique_ptr<OrderListLogic> m_logic;
    std::unique_ptr<OrderEditLogic> m_editLogic;
    std::function<int(const QString&)> m_ask;
    bool m_selecting = false; // the list's current row is being set by the program
    bool m_widthsWatched = false; // the name column follows the others' widths and the view's

    QSplitter* m_split = nullptr;
    QWidget* m_panel = nullptr;
    QLabel* m_listLabel = nullptr;
    QLabel* m_count = nullptr;
    QTreeWidget* m_list = nullptr;
    UCOrderEdit* m_edit = nullptr;

    QFrame* m_adv = nullptr;
    std::array<QCheckBox*, OrderListLogic::Criteria::Count> m_checks{};
    std::array<QWidget*, OrderListLogic::Criteria::Count> m_inputs{};
    UCDateRange* m_actionRange = nullptr;
    UCDateRange* m_targetRange = nullptr;
    UCCustomerSelector* m_customer = nullptr;
    UCListSelector* m_courier = nullptr;
    QLineEdit* m_caller = nullptr;
    UCListSelector* m_type = nullptr;
    UCListSelector* m_status = nullptr;
    QPushButton* m_query = nullptr;
};
