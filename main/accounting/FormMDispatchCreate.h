#pragma once

#include "MDispatchCreateLogic.h"
#include "MassDispatchEnvironment.h"

#include <QWidget>

class QCheckBox;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class UCDateRange;
class UCListSelector;

// "Toplu Sevkiyat Oluşturma": page 1 chooses the groups, dates and orders, page 2 the courier
// and the two warehouses; "Uygula" writes the dispatch and, with the service integration, hands
// the orders to the web router and follows its progress. Modeless; used on the UI thread.
// Failures reach the user in boxes titled "PRV".
class FormMDispatchCreate : public QWidget
{
    Q_OBJECT
public:
    explicit FormMDispatchCreate(Mass_Dispatch_Environment env, QWidget* parent = nullptr);
    ~FormMDispatchCreate() override;

    void Prepare_Order_List();
    void Load_MdGroup_List();
    // The web router's progress: 1 an order sent, 2 one rejected, 9 the end of its pass.
    void CallBack_Sonexa_Send_Progress(int state);

    // Called with the dispatch after "KAPAT", to refresh the list page.
    std::function<void(long dispatch)> Closed_With_Dispatch;

    UCDateRange* dateRange() const { return m_range; }
    QRadioButton* basisOption(int index) const { return m_basis[index]; }
    QTreeWidget* groupList() const { return m_groups; }
    QTreeWidget* orderList() const { return m_orders; }
    QCheckBox* allOrdersBox() const { return m_all; }
    QCheckBox* skipEmptyBox() const { return m_skipEmpty; }
    QTableWidget* totalsGrid() const { return m_grid; }
    UCListSelector* courierSelector() const { return m_courier; }
    UCListSelector* inletSelector() const { return m_inlet; }
    UCListSelector* outletSelector() const { return m_outlet; }
    QProgressBar* progressBar(int index) const { return m_bars[index]; }
    QPushButton* stepButton(int index) const { return m_steps[index]; }
    QPushButton* closeButton() const { return m_close; }
    QWidget* page(int index) const { return m_pages[index]; }
    QWidget* runPanel() const { return m_run; }
    long dispatchNumber() const { return m_dispatch; }
    bool rejected() const { return m_rejected; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void groupTicked();
    void recount();
    void next();
    void back();
    void apply();
    void closeRun();
    void courierChanged();
    void showPage(int index);
    void detach();
    MDispatchCreateLogic::Filter filter() const;
    std::vector<long> tickedOrders() const;

    Mass_Dispatch_Environment m_env;
    MDispatchCreateLogic m_logic;
    std::vector<long> m_tickedGroups;
    long m_dispatch = 0;
    bool m_rejected = false;
    bool m_attached = false;
    bool m_filling = false;

    QWidget* m_pages[2];
    UCDateRange* m_range;
    QRadioButton* m_basis[2];
    QTreeWidget* m_groups;
    QTreeWidget* m_orders;
    QCheckBox* m_all;
    QCheckBox* m_skipEmpty;
    QTableWidget* m_grid;
    UCListSelector* m_courier;
    UCListSelector* m_inlet;
    UCListSelector* m_outlet;
    QWidget* m_run;
    QProgressBar* m_bars[3];
    QPushButton* m_steps[3];
    QPushButton* m_close;
};
