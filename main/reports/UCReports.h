#pragma once

#include "ReportCentreLogic.h"
#include "ReportFilters.h"

#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <vector>
#include <memory>

struct PravikContext;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QSplitter;
class QTableView;
class QVBoxLayout;
class ReportGridModel;
class UCCustomerSelector;
class UCDateRange;
class UCDBTreeSelector;
class UCListSelector;
class UCStockCodeSelector;

// The report centre on the main window's reports panel: the filter panel of the chosen
// report, "Raporu Hazırla", the result grid and "Yazdır" to the report viewer. Failures are
// told in a box titled "Ordolin"; the panel stays usable. UI thread; the context outlives it.
class UCReports : public QWidget
{
    Q_OBJECT
public:
    explicit UCReports(PravikContext& ctx, QWidget* parent = nullptr);
    ~UCReports() override;

    // Shows the filter panel of a report code; the title goes above the panel.
    void Set_Selection_Window(int code, const QString& title);

    // The list of the cash boxes: "XX|Tüm Kasalar", "00|Merkez Kasa", then the collecting
    // employees ("07|Per.Kas. : name"), TAB-joined. Without a connection the first two and a TAB.
    static QString Cash_Box_List_Source(Database* db);
    // The courier and cash box filters read again (couriers and employees made or changed
    // meanwhile); what each shows stays chosen.
    void Refresh_Couriers();

    struct Filter_Slot {
        QString caption;
        QWidget* control = nullptr;
        bool stretch = false;
    };
    const std::array<Filter_Slot, 11>& Filter_Slots() const { return m_slots; }
    int Report_Code() const { return m_code; }

    // "Raporu Hazırla", a header click, "Yazdır".
    void Run_Report();
    void Sort_Report_Grid(int column);
    void Send_Report_To_Viewer();

    QTableView* grid() const { return m_grid; }
    ReportGridModel* model() const { return m_model; }
    QPushButton* runButton() const { return m_run; }
    QPushButton* printButton() const { return m_print; }
    QLabel* reportTitle() const { return m_header; }
    // Filter controls the tests set.
    UCDateRange* dateRange() const { return m_dateRange1; }
    QButtonGroup* optionGroup(const QString& panel) const;
    UCListSelector* courierFilter() const { return m_lists[0]; }
    UCListSelector* cashBoxFilter() const { return m_lists[1]; }
    UCStockCodeSelector* stockCodeSelector(int i) const { return m_stock[size_t(i)]; }

    // The box of a failure; tests replace it.
    std::function<void(const QString& text)> Show_Error;

private:
    // The page's parts: the left pane (prompt, caption, filter panel), the right pane (title,
    // print button, grid), the filter controls the reports share and the panels of options.
    void buildCasesPane();
    void buildViewerPane();
    void buildFilterControls();
    void buildOptionPanels();
    QWidget* optionPanel(const QString& name, const QStringList& options, QButtonGroup** group);
    void Layout_Filter_Panel();
    // Sets the filter pane's share of the width: between 15 % and 40 %, and no less than its
    // choices need while 40 % allows it.
    void fitFilterPane(int left);
    void hideAll();
    ReportFilters readFilters() const;
    void showTable(ReportTable::Table table);
    QString courierSource() const;

    PravikContext& m_ctx;
    ReportCentreLogic m_logic;
    int m_code = 0;
    std::array<Filter_Slot, 11> m_slots;

    QLabel* m_label1;
    QWidget* m_filters;
    QVBoxLayout* m_filterLayout;
    QPushButton* m_run;
    QLabel* m_header;
    QLabel* m_empty;
    QPushButton* m_print;
    QTableView* m_grid;
    ReportGridModel* m_model = nullptr;
    QSplitter* m_splitter;

    UCDateRange* m_dateRange1;
    UCDateRange* m_dateRange2;
    std::array<UCListSelector*, 7> m_lists{};
    UCDBTreeSelector* m_region;
    std::array<UCStockCodeSelector*, 4> m_stock{};
    UCCustomerSelector* m_customer = nullptr;
    QCheckBox* m_detail;
    std::vector<QWidget*> m_panels;
    std::map<QString, QButtonGroup*> m_groups;
    std::map<QString, QWidget*> m_panelByName;
    std::vector<QCheckBox*> m_checks;
};
