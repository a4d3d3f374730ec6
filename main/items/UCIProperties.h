#pragma once

#include "ItemOptionsLogic.h"

#include <QWidget>

class Database;
class QMenu;
class QTableWidget;

// The options page of the item card: one grid row per option and the empty new row after
// them, bound to the card's ItemOptionsLogic. Right click offers "Kopyala", "Yapıştır" and
// "Sil" over the ticked rows.
class UCIProperties : public QWidget
{
    Q_OBJECT
public:
    UCIProperties(Database& db, ItemOptionsLogic& logic, QWidget* parent = nullptr);

    // Shows the logic's rows (after a load or a paste).
    void Refresh();
    QTableWidget* grid() const { return m_grid; }
    QMenu* menu() const { return m_menu; }

signals:
    void OptionsEdited();

private:
    void cellChanged(int row, int column);
    void cellClicked(int row, int column);
    void updateMenu();
    void refreshLater();

    Database& m_db;
    ItemOptionsLogic& m_logic;
    QTableWidget* m_grid;
    QMenu* m_menu;
    bool m_binding = false;
};
