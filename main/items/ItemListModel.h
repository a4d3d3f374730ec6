#pragma once

#include "ItemListLogic.h"

#include <QAbstractTableModel>
#include <vector>

// The rows of the item browser's list for a view: the five cells of each item as text, the
// item's key under Qt::UserRole. Sorting compares the cells as text. QtCore only.
class ItemListModel : public QAbstractTableModel
{
public:
    explicit ItemListModel(const ItemListLogic& logic, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    void Set_Rows(std::vector<ItemListLogic::Row> rows);
    void Clear();
    // Appends a row; its position.
    int Append(const ItemListLogic::Row& row);
    // Rewrites the cells and key of a row.
    void Replace(int position, const ItemListLogic::Row& row);
    void Remove(int position);
    long Key(int position) const;
    QString Cell(int position, int column) const;
    // The position of the row with the key; -1 when none.
    int Find(long key) const;

private:
    // Cells are made when a view asks for them: a list of thousands of rows fills at once.
    const ItemListLogic& m_logic;
    std::vector<ItemListLogic::Row> m_rows;
};
