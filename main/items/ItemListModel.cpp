/*
 * Holds the item rows in memory and offers them to a Qt view, leaving the cell texts to
 * ItemListLogic. The list is filled as a whole by Set_Rows or changed row by row, with each change
 * wrapped in the signals Qt views need to stay in step. Positions are plain row numbers that shift
 * on sorting and removal, so Find and Key translate between them and the lasting item keys. A sort
 * order is not remembered: rows set or appended later stay where they are put.
 */
#include "ItemListModel.h"

#include <algorithm>

ItemListModel::ItemListModel(const ItemListLogic& logic, QObject* parent) : QAbstractTableModel(parent), m_logic(logic)
{
}

int ItemListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ItemListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(ItemListLogic::Headers().size());
}

QVariant ItemListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const ItemListLogic::Row& r = m_rows[size_t(index.row())];
    if (role == Qt::DisplayRole)
        return m_logic.Cell(r, index.column());
    // Gives the item's key from whichever column is asked, so a view's user can identify the row
    // without its position.
    if (role == Qt::UserRole)
        return qlonglong(r.key);
    // Column 3 is the price, as numbered in ItemListLogic::Cell.
    if (role == Qt::TextAlignmentRole && index.column() == 3)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant ItemListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return ItemListLogic::Headers().value(section);
    return {};
}

void ItemListModel::sort(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return;
    emit layoutAboutToBeChanged();
    // Taken after the signal, because views may create persistent indexes while handling it.
    const QModelIndexList before = persistentIndexList();
    // Row numbers are sorted instead of the rows, and each text is made once here rather than in
    // every comparison.
    std::vector<size_t> was(m_rows.size());
    QStringList texts;
    texts.reserve(qsizetype(m_rows.size()));
    for (size_t i = 0; i < was.size(); ++i) {
        was[i] = i;
        texts << m_logic.Cell(m_rows[i], column);
    }
    std::stable_sort(was.begin(), was.end(), [&](size_t a, size_t b) {
        const int c = QString::compare(texts[qsizetype(a)], texts[qsizetype(b)]);
        // Descending order swaps the test instead of reversing the result, so rows with equal
        // texts keep their previous order both ways.
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    std::vector<ItemListLogic::Row> sorted;
    std::vector<int> moved(m_rows.size());
    for (size_t i = 0; i < was.size(); ++i) {
        // was maps new to old positions and moved is its inverse. Texts C, A, B sorted ascending
        // give was = 1, 2, 0 and moved = 2, 0, 1, so an index on row 0 moves to row 2.
        moved[was[i]] = int(i);
        sorted.push_back(std::move(m_rows[was[i]]));
    }
    m_rows = std::move(sorted);
    QModelIndexList after;
    for (const QModelIndex& i : before)
        after << index(moved[size_t(i.row())], i.column());
    // Without this a selection or current cell would stay on its row number and point to another
    // item after the sort.
    changePersistentIndexList(before, after);
    emit layoutChanged();
}

void ItemListModel::Set_Rows(std::vector<ItemListLogic::Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void ItemListModel::Clear()
{
    Set_Rows({});
}

int ItemListModel::Append(const ItemListLogic::Row& row)
{
    // The new row's position is the old size; Qt wants it announced before the row is inserted.
    const int at = int(m_rows.size());
    beginInsertRows({}, at, at);
    m_rows.push_back(row);
    endInsertRows();
    return at;
}

// Keeps the row in its place even if its sort text changed, and reports the full width of the row
// as changed. A position outside the list is ignored.
void ItemListModel::Replace(int position, const ItemListLogic::Row& row)
{
    if (position < 0 || position >= int(m_rows.size()))
        return;
    m_rows[size_t(position)] = row;
    emit dataChanged(index(position, 0), index(position, columnCount() - 1));
}

void ItemListModel::Remove(int position)
{
    if (position < 0 || position >= int(m_rows.size()))
        return;
    beginRemoveRows({}, position, position);
    m_rows.erase(m_rows.begin() + position);
    endRemoveRows();
}

// Returns 0 for a position outside the list, so callers can pass -1 for "no row" without checking
// first.
long ItemListModel::Key(int position) const
{
    return position >= 0 && position < int(m_rows.size()) ? m_rows[size_t(position)].key : 0;
}

QString ItemListModel::Cell(int position, int column) const
{
    return position >= 0 && position < int(m_rows.size()) ? m_logic.Cell(m_rows[size_t(position)], column) : QString();
}

// Searches from the top, so the cost grows with the list. The result holds until rows are next
// sorted, removed or replaced as a whole; -1 means the key is not listed.
int ItemListModel::Find(long key) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].key == key)
            return int(i);
    return -1;
}
