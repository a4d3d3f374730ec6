#pragma once

#include "ItemRecipeLogic.h"

#include <QWidget>
#include <array>

class Database;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QTableWidgetItem;

// The recipe page of the item card: the production method and the raw-material grid over an
// ItemRecipeLogic, with the delete column, the tick column and copy and paste. The grid ends
// with an empty new row into which a raw material's user code is typed. Database errors of a
// look-up are shown in a box and change nothing.
class UCItemRecipe : public QWidget
{
    Q_OBJECT
public:
    enum Column { Col_No, Col_Material, Col_Usage, Col_Loss, Col_Quantity, Col_Price, Col_Cost, Col_Delete, Col_Tick, Col_Count };

    UCItemRecipe(Database& db, ItemRecipeLogic& logic, QWidget* parent = nullptr);

    // Shows the logic's method and lines.
    void Refresh();
    QTableWidget* grid() const { return m_grid; }
    QRadioButton* methodButton(int method) const { return m_methods[size_t(method)]; }
    QPushButton* copyButton() const { return m_copy; }
    QPushButton* pasteButton() const { return m_paste; }

signals:
    void RecipeEdited();
    void ProductionMethodChange(int method);

private:
    void fillRow(int row);
    void cellChanged(QTableWidgetItem* item);
    void cellClicked(int row, int column);
    void edited();

    Database& m_db;
    ItemRecipeLogic& m_logic;
    QTableWidget* m_grid;
    std::array<QRadioButton*, 3> m_methods{};
    QPushButton* m_copy;
    QPushButton* m_paste;
    bool m_ready = false;
};
