#pragma once

#include "CustomerHistoryLogic.h"

#include <QWidget>
#include <array>

class QPushButton;
class QStackedWidget;
class QTableWidget;
class QToolButton;

// Page "Raporlar" of the customer card: five history lists behind their tab buttons, each
// filled at the first visit of its tab for the loaded customer, and the export button.
class CustomerReportsPage : public QWidget
{
    Q_OBJECT
public:
    CustomerReportsPage(CustomerHistoryLogic& logic, QWidget* parent = nullptr);

    // A new customer on the card: every list empties and is read again at its next visit.
    void Reset(long customer);
    // Shows tab k, reading its list when it has not been read for this customer.
    void Show_Tab(int tab);
    int Shown_Tab() const { return m_shown; }
    QTableWidget* grid(int tab) const { return m_grids[size_t(tab)]; }
    QPushButton* exportButton() const { return m_export; }
    const CustomerHistoryLogic::Grid& data(int tab) const { return m_data[size_t(tab)]; }

    // Fills a table from a list: caption row, separator row, then the rows.
    static void Fill_Grid(QTableWidget* table, const CustomerHistoryLogic::Grid& grid);

signals:
    void LocateTheOrder(long order);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void cellClicked(int tab, int row, int column);
    void exportShown();

    CustomerHistoryLogic& m_logic;
    long m_customer = 0;
    int m_shown = 0;
    std::array<bool, 5> m_loaded{};
    std::array<CustomerHistoryLogic::Grid, 5> m_data;
    std::array<QToolButton*, 5> m_tabs{};
    std::array<QTableWidget*, 5> m_grids{};
    QStackedWidget* m_stack = nullptr;
    QPushButton* m_export = nullptr;
};

// The pie gauges of page " Analizler", drawn with QPainter.
class CustomerGauges : public QWidget
{
    Q_OBJECT
public:
    explicit CustomerGauges(QWidget* parent = nullptr);
    void Set_Percentages(qint32 collectionSuccess, qint32 cancelTendency);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qint32 m_success = 100;
    qint32 m_cancel = 0;
};

// Page " Analizler": the figures table beside the gauges, computed on every opening.
class CustomerAnalysisPage : public QWidget
{
    Q_OBJECT
public:
    CustomerAnalysisPage(CustomerHistoryLogic& logic, QWidget* parent = nullptr);
    void Prepare_Customer_Analysis(long customer);
    QTableWidget* figures() const { return m_figures; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    CustomerHistoryLogic& m_logic;
    CustomerGauges* m_gauges;
    QTableWidget* m_figures;
};
