#pragma once

#include "PromotionsLogic.h"

#include <QWidget>
#include <array>

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableWidget;
class QToolButton;

// The promotions page of the item card: the list of the item's promotions on the left and
// the editor of the selected one on the right, bound to the card's PromotionsLogic.
class UCPromoDefs : public QWidget
{
    Q_OBJECT
public:
    explicit UCPromoDefs(PromotionsLogic& logic, QWidget* parent = nullptr);

    // Shows the logic's slots with the editor emptied and disabled.
    void Refresh();
    QTableWidget* grid() const { return m_grid; }

signals:
    void DataChanged();

private:
    void select(int row);
    void showEditor(const PromotionsLogic::Editor& e);
    void enableEditor(bool on);
    void chooseType(int type);
    void apply();

    PromotionsLogic& m_logic;
    int m_selected = -1;
    QTableWidget* m_grid;
    QLineEdit* m_name;
    QCheckBox* m_active;
    std::array<QCheckBox*, 7> m_days{};
    std::array<QLineEdit*, 7> m_windows{};
    std::array<QRadioButton*, 3> m_types{};
    std::array<QLineEdit*, 3> m_values{};
    QLabel* m_error;
    QToolButton* m_add;
    QToolButton* m_delete;
    QToolButton* m_apply;
};
