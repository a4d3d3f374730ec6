#pragma once

#include "ItemHistoryLogic.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <array>

// One history list of the item card for a view: the table's texts, the status pictures of the
// order lines, the totals row in bold and the separator row thin and grey.
class ItemHistoryModel : public QAbstractTableModel
{
public:
    explicit ItemHistoryModel(ItemHistoryLogic::Table headings, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void Set_Table(ItemHistoryLogic::Table table);
    const ItemHistoryLogic::Table& table() const { return m_table; }

private:
    ItemHistoryLogic::Table m_table;
    std::array<QIcon, 3> m_marks; // open, delivered, cancelled
};
