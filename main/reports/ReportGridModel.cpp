/*
 * Presents a report table to Qt's views, making text, alignment, colour and font on request from
 * the table it owns. Changes go through apply, which wraps them in a model reset; sortBy is that
 * path with Sort_Rows. To_Report_Grid turns a table into the texts and marks the hand-off needs.
 */
#include "ReportGridModel.h"

#include <QColor>
#include <QFont>

using namespace ReportTable;

ReportGridModel::ReportGridModel(Table table, QObject* parent)
    : QAbstractTableModel(parent), m_table(std::move(table))
{
}

int ReportGridModel::rowCount(const QModelIndex& parent) const
{
    // The model is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : int(m_table.rows.size());
}

int ReportGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_table.columns();
}

QVariant ReportGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    const Row& row = m_table.rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return Cell_Text(m_table, index.row(), index.column());
    case Qt::TextAlignmentRole: {
        const int a = Cell_Align(m_table, index.row(), index.column());
        const Qt::Alignment h = a == 2 ? Qt::AlignRight : (a == 3 ? Qt::AlignHCenter : Qt::AlignLeft);
        return QVariant::fromValue(h | Qt::AlignVCenter);
    }
    case Qt::BackgroundRole:
        // An empty answer leaves data rows to the view's own background.
        if (row.role == RowRole::Data)
            return {};
        return m_table.sorted ? QColor(208, 208, 208) : QColor(240, 240, 240);
    case Qt::FontRole: {
        const bool closingSorted = row.role != RowRole::Data && m_table.sorted;
        const size_t c = size_t(index.column());
        // Rows may hold fewer cells than the grid has columns, as filled data rows do, so the
        // index is tested first.
        if (closingSorted || (c < row.cells.size() && row.cells[c].bold)) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    }
    default:
        return {};
    }
}

QVariant ReportGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_table.columns())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return m_table.captions[section];
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

bool ReportGridModel::sortBy(int column, bool descending)
{
    return apply([&](Table& t) { return Sort_Rows(t, column, descending); });
}

bool ReportGridModel::apply(const std::function<bool(Table&)>& change)
{
    // The reset must open before the rows move, since views hold indexes into them. It is sent
    // even when the change is refused.
    beginResetModel();
    const bool done = change(m_table);
    endResetModel();
    return done;
}

ReportGrid ReportGridModel::To_Report_Grid(const Table& table)
{
    ReportGrid grid;
    grid.title = table.title;
    grid.captions = table.captions;
    grid.columnTypes = table.types;
    grid.sumFlags = table.sumFlags;
    // Rows are taken in their present order, so a sorted grid is handed over sorted.
    for (int r = 0; r < int(table.rows.size()); ++r) {
        ReportGrid::Row row;
        row.cells = Row_Texts(table, r);
        row.mark = table.rows[size_t(r)].exported ? ReportGrid::Data_Row_Mark : 0;
        grid.rows << row;
    }
    return grid;
}
