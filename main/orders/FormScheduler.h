#pragma once

#include "FormSchedulerLogic.h"

#include <QDialog>
#include <array>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class UCListSelector;
struct PravikContext;

// "Çizelgeli (Periyodik) Sipariş Üretme": the due list of a day, the run's parameters and the
// run with its progress and the numbers of the orders made. A thin window over
// FormSchedulerLogic; not modal, deleted when closed.
class FormScheduler : public QDialog
{
    Q_OBJECT
public:
    explicit FormScheduler(FormSchedulerLogic::Environment env, QWidget* parent = nullptr);
    ~FormScheduler() override;

    // The dialog's needs from the main program's run: connection, terminal, modes, the
    // couriers or dispatch groups for the selector, the units and the target-time offset.
    static FormSchedulerLogic::Environment Environment_Of(PravikContext& ctx);

    FormSchedulerLogic& logic() { return m_logic; }
    QLabel* statusLabel() const { return m_status; }
    QPushButton* stepButton() const { return m_button; }
    QTableWidget* grid() const { return m_grid; }
    QStackedWidget* panels() const { return m_panels; }
    QLineEdit* orderDateBox() const { return m_orderDate; }
    QLineEdit* deliveryDateBox() const { return m_deliveryDate; }
    QLineEdit* processingDateBox() const { return m_processingDate; }
    QPlainTextEdit* createdOrdersBox() const { return m_created; }
    QRadioButton* choice(int index) const { return m_choices[std::size_t(index)]; }
    UCListSelector* selector() const { return m_selector; }

private:
    void refreshDueList();
    void showChoice();
    void pressButton();

    FormSchedulerLogic m_logic;
    QStackedWidget* m_panels;
    QLineEdit* m_processingDate;
    QTableWidget* m_grid;
    QLineEdit* m_orderDate;
    QLineEdit* m_deliveryDate;
    std::array<QRadioButton*, 3> m_choices{};
    UCListSelector* m_selector;
    QProgressBar* m_progress;
    QPlainTextEdit* m_created;
    QLabel* m_status;
    QPushButton* m_button;
};
