#pragma once

#include "ModuleWindows.h"
#include "MonitorLogic.h"

#include <QWidget>
#include <array>
#include <functional>
#include <memory>

struct PravikContext;
class QChart;
class QChartView;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTableWidget;
class UCListSelector;

// The management dashboard: order graphs (page 0), the courier table (page 1) and the stock
// grid with its quick movement (page 2). Loads a page when it is shown or a period is chosen;
// failures of a load leave the page empty, a refused movement shows its reason.
class UCMonitor : public QWidget
{
    Q_OBJECT
public:
    struct Services {
        std::function<QDate()> Today;                                      // the machine's date
        std::function<ModuleWindows::ChromeResult(const QString&)> Open_Browser; // the browser window
        std::function<void(const QString&)> Show_Message;                  // a message box
        std::function<double()> Random;                                    // a fraction in [0, 1)
    };

    explicit UCMonitor(PravikContext& ctx, Services services = {}, QWidget* parent = nullptr);
    ~UCMonitor() override;

    // Page 0 for 7 days and the stock item list; nothing without a connection.
    void BuildControls();
    // Shows page 0..2 and loads it; any other index changes nothing.
    void SwitchReport(int index);
    int currentPage() const;

    void isButton1_Click(int period);
    void isButton2_Click(int period);
    QPushButton* orderPeriodButton(int i) const { return m_orderPeriods.at(size_t(i)); }
    QPushButton* courierPeriodButton(int i) const { return m_courierPeriods.at(size_t(i)); }

    QChart* dailyChart() const;
    QChart* productChart() const;
    QChart* regionChart() const;
    const Graph_Model& graph(int index) const { return m_graphs.at(size_t(index)); }

    QTableWidget* courierGrid() const { return m_grid2; }
    const std::vector<Courier_Entry>& couriers() const { return m_couriers; }
    // The map link of a courier grid row (a click in column 1).
    void Open_Map(int row);

    QTableWidget* stockGrid() const { return m_grid1; }
    // Opens the quick movement for a stock grid row; chooses its type 0..3; writes it.
    void Open_Movement(int row);
    void isButton3_Click(int index);
    void isButton4_Click();
    QWidget* movementPanel() const { return m_edit; }
    QLineEdit* quantityBox() const { return m_quantity; }
    UCListSelector* warehouse1() const { return m_warehouse1; }
    UCListSelector* warehouse2() const { return m_warehouse2; }

private:
    QWidget* buildOrderPage();
    QWidget* buildCourierPage();
    QWidget* buildStockPage();
    QWidget* titled(const QString& title, std::array<QPushButton*, 4>* buttons, const QStringList& captions);
    void setChart(int index, QChart* chart);
    void loadCourierTable(int period);
    void loadStockGrid();
    bool connected() const;
    void message(const QString& text);

    PravikContext& m_ctx;
    Services m_services;
    std::unique_ptr<MonitorLogic> m_logic;
    QStackedWidget* m_pages = nullptr;
    std::array<QPushButton*, 4> m_orderPeriods{};
    std::array<QPushButton*, 4> m_courierPeriods{};
    std::array<QChartView*, 3> m_views{};
    std::array<Graph_Model, 3> m_graphs{};
    QTableWidget* m_grid2 = nullptr;
    std::vector<Courier_Entry> m_couriers;
    QTableWidget* m_grid1 = nullptr;
    std::vector<MonitorLogic::Stock_Item> m_stockItems;
    QWidget* m_edit = nullptr;
    QLabel* m_item = nullptr;
    QLabel* m_caption1 = nullptr;
    QLabel* m_caption2 = nullptr;
    QLineEdit* m_quantity = nullptr;
    UCListSelector* m_warehouse1 = nullptr;
    UCListSelector* m_warehouse2 = nullptr;
    std::array<QPushButton*, 4> m_types{};
    int m_type = 2;
    long m_movementItem = 0;
    QString m_movementCode;
};
