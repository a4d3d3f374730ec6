#pragma once

#include "ReportHandOff.h"
#include "ReportTable.h"

#include <QAbstractTableModel>
#include <functional>

// The grid's model over a report table: texts are made when a cell is shown. Header cells
// and the totals row on light grey, the sorted footer bold on a darker grey. UI thread.
class ReportGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit ReportGridModel(ReportTable::Table table, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    const ReportTable::Table& table() const { return m_table; }
    // Sorts as the header click asks; false when refused (see ReportTable::Sort_Rows).
    bool sortBy(int column, bool descending);
    // Changes the table in place (a sort) and tells the views.
    bool apply(const std::function<bool(ReportTable::Table&)>& change);

    // The grid as the hand-off writes it: exported rows carry Data_Row_Mark.
    static ReportGrid To_Report_Grid(const ReportTable::Table& table);

private:
    ReportTable::Table m_table;
};
