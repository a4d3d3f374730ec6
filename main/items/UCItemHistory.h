#pragma once

#include "ItemHistoryLogic.h"
#include "ModuleGeneralUi.h"

#include <QWidget>

class ItemHistoryModel;
class QPushButton;
class QStackedWidget;
class QTableView;

// The "Raporlar" page of the item card: the item's order lines and stock movements, each read
// when first asked for after an item load, and the export of the list shown. A failed read
// shows the database's message and leaves the list at its headings.
class UCItemHistory : public QWidget
{
    Q_OBJECT
public:
    explicit UCItemHistory(ItemHistoryLogic& logic, QWidget* parent = nullptr);

    // Both lists back to their headings, unread, for the item (0: none).
    void Reset(long item);
    // The page was opened: the order lines, read when not read since the reset.
    void Page_Opened();
    // The sub-buttons: the list read again and shown.
    void Show_Order_Lines();
    void Show_Stock_Lines();
    // Exports the list shown.
    bool Export(const ModuleGeneral::Grid_Export_Dialogs& dialogs = {});

    QTableView* orderView() const { return m_orderView; }
    QTableView* stockView() const { return m_stockView; }
    ItemHistoryModel* orderModel() const { return m_orders; }
    ItemHistoryModel* stockModel() const { return m_stock; }
    QPushButton* orderButton() const { return m_orderButton; }
    QPushButton* stockButton() const { return m_stockButton; }
    QPushButton* exportButton() const { return m_exportButton; }
    bool stockShown() const;

private:
    void read(bool stock);
    void show(bool stock);

    ItemHistoryLogic& m_logic;
    long m_item = 0;
    bool m_ordersRead = false;
    bool m_stockRead = false;
    ItemHistoryModel* m_orders;
    ItemHistoryModel* m_stock;
    QTableView* m_orderView;
    QTableView* m_stockView;
    QStackedWidget* m_lists;
    QPushButton* m_orderButton;
    QPushButton* m_stockButton;
    QPushButton* m_exportButton;
};
