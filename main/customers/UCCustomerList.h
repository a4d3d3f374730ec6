#pragma once

#include "CustomerListLogic.h"

#include <QWidget>
#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class UCCustomerEdit;
struct PravikContext;
namespace PrintForms {
class Printer_Access;
}

// The customers page of the main window: the region tree, the list of customers found with
// its record-count label, and the embedded customer card below both. The list follows the
// card: saved rows are re-read, new customers appended, deleted ones removed, and the card's
// next and previous buttons walk the list. Database errors of a request are shown in a box.
class UCCustomerList : public QWidget
{
    Q_OBJECT
public:
    // `messageRouting` is the main window's routing entry, which the card uses for the orders it
    // hands to a region's courier.
    explicit UCCustomerList(PravikContext& ctx, std::function<void(int, long, int, int)> messageRouting = {},
                            QWidget* parent = nullptr);
    ~UCCustomerList() override;

    // 0 or less: a new customer on the card; otherwise the list shows that one customer.
    void EditCustomer(long sequence);
    // The card's answer: -1 unchanged, 6 saved, 7 not saved, 2 cancelled (stay on the page).
    int QuerySaveChanges();
    // The account note of the selected customer in the print preview, not modal; with no
    // customer selected it says so.
    void DumpBillInfo();
    // An information box under "Ordolin" when not set; tests watch the texts.
    std::function<void(const QString& text)> Inform;
    // The printers the account note goes to (the system's when not set).
    void setPrinters(std::function<std::unique_ptr<PrintForms::Printer_Access>()> printers)
    {
        m_printers = std::move(printers);
    }
    void setBackColor(const QColor&);
    void DisposeControl();
    // Builds the region tree, lists every customer and sets up the card; called once.
    void BuildControls();
    void Recursive_Load(QTreeWidgetItem* node, int level);
    void Special_List(int kind);
    // A customer made or changed elsewhere (a call, a call window, an order; 0 when not known):
    // its row is re-read, and customers made since the list was loaded are added when the list
    // shown would hold them. The card and the selection stay. The page does it itself each time
    // it is shown. A database error is logged.
    void Customer_Changed(long sequence);

    CustomerListLogic& logic() { return *m_logic; }
    UCCustomerEdit* card() const { return m_card; }
    QTreeWidget* regionTree() const { return m_tree; }
    QTreeView* listView() const { return m_list; }
    QLabel* recordCountLabel() const { return m_label; }
    long billCustomer() const { return m_logic->Bill_Customer; }

signals:
    void CategoryButtonClicked();
    void CategoryNodeClicked(const QString& key);
    void ListItemClicked(const QString& key);
    void LocateTheOrder(long order);
    void RecordChanged(long sequence);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class Model;
    void load(const std::function<long()>& request);
    void afterLoad(long first);
    void selectRow(int row);
    void nodeClicked(QTreeWidgetItem* item);
    void itemClicked(int row);
    void walk(bool next);
    void Arrange_Controls();
    void reportError(const QString& text);
    void loadRegionTree();

    PravikContext& m_ctx;
    std::function<std::unique_ptr<PrintForms::Printer_Access>()> m_printers;
    std::unique_ptr<CustomerListLogic> m_logic;
    Model* m_model = nullptr;
    QFrame* m_left = nullptr;
    QFrame* m_listPanel = nullptr;
    QTreeWidget* m_tree = nullptr;
    int m_treeGeneration = -1; // the caches' load the region tree was built from
    QTreeView* m_list = nullptr;
    QLabel* m_label = nullptr;
    UCCustomerEdit* m_card = nullptr;
    double m_widthRatio = 0.3;
    double m_heightRatio = 0;
    bool m_dragging = false;
    bool m_dragWidth = false;
};
