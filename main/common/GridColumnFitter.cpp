/*
 * Sizes a table's columns in two steps. Measure finds the width that each visible column's header
 * and texts need and then calls Apply, which passes those widths with the set shares to
 * GridColumnFit::Widths and sets the answer on the view. Later resizes run Apply alone and reuse
 * the last measurement, so changed texts need a new Measure.
 */
#include "GridColumnFitter.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableView>
#include <algorithm>

namespace {

constexpr int kMeasuredRows = 1000; // at each end of a longer list
constexpr int kSlack = 4;           // the grid line and a little air beside the text

} // namespace

GridColumnFitter* GridColumnFitter::Attach(QTableView* view)
{
    if (auto* fitter = view->findChild<GridColumnFitter*>(QString(), Qt::FindDirectChildrenOnly))
        return fitter;
    return new GridColumnFitter(view);
}

GridColumnFitter::GridColumnFitter(QTableView* view) : QObject(view), m_view(view), m_viewport(view->viewport())
{
    view->setWordWrap(false);
    view->setTextElideMode(Qt::ElideRight);
    m_viewport->installEventFilter(this);
}

void GridColumnFitter::setColumns(std::vector<GridColumnFit::Column> columns, int less)
{
    m_columns = std::move(columns);
    m_less = less;
}

void GridColumnFitter::Measure()
{
    const QAbstractItemModel* model = m_view->model();
    const int columns = model ? model->columnCount() : 0;
    const int rows = model ? model->rowCount() : 0;
    m_needed.assign(size_t(columns), 0);
    for (int c = 0; c < columns; ++c) {
        if (m_view->isColumnHidden(c))
            continue;
        int width = m_view->horizontalHeader()->sectionSizeHint(c);
        const auto measure = [&](int from, int to) {
            for (int r = from; r < to; ++r)
                width = std::max(width, m_view->sizeHintForIndex(model->index(r, c)).width());
        };
        // Up to 2000 rows are all measured; of 2001 rows, rows 0 to 999 and 1001 to 2000 are, and
        // row 1000 is left out.
        if (rows <= 2 * kMeasuredRows) {
            measure(0, rows);
        } else {
            measure(0, kMeasuredRows);
            measure(rows - kMeasuredRows, rows);
        }
        m_needed[size_t(c)] = width + kSlack;
    }
    Apply();
}

void GridColumnFitter::Apply()
{
    const QAbstractItemModel* model = m_view->model();
    if (m_applying || !model)
        return;
    // Columns added since the last Measure have no measured width and are left as they are; before
    // the first Measure this is 0.
    const int columns = std::min(model->columnCount(), int(m_needed.size()));
    std::vector<GridColumnFit::Column> fit(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) {
        if (size_t(c) < m_columns.size())
            fit[size_t(c)] = m_columns[size_t(c)];
        fit[size_t(c)].needed = std::max(fit[size_t(c)].needed, m_needed[size_t(c)]);
        if (m_view->isColumnHidden(c))
            fit[size_t(c)] = {0, 0, true};
    }
    const std::vector<int> widths = GridColumnFit::Widths(m_view->viewport()->width() - m_less, fit);
    // Setting widths can show or hide a scroll bar, which resizes the viewport and comes back here
    // through the event filter; the flag stops that nested call.
    m_applying = true;
    for (int c = 0; c < columns; ++c)
        if (!m_view->isColumnHidden(c))
            m_view->setColumnWidth(c, widths[size_t(c)]);
    m_applying = false;
}

bool GridColumnFitter::eventFilter(QObject* watched, QEvent* event)
{
    // Compared by address only: the view may be half destroyed when its viewport's last events come.
    if (event->type() == QEvent::Resize && watched == m_viewport)
        Apply();
    return QObject::eventFilter(watched, event);
}
