#pragma once

#include "GridColumnFit.h"

#include <QObject>
#include <vector>

class QTableView;

// Keeps a table view's columns fitted to its width as GridColumnFit shares it: the texts are
// measured when told (after a fill or a sort), the widths follow every resize of the view. Text
// is not wrapped, so that an amount never breaks over two lines. Belongs to the view; used on the
// UI thread.
class GridColumnFitter : public QObject
{
    Q_OBJECT
public:
    // The view's fitter, made on the first call and returned again on later ones.
    static GridColumnFitter* Attach(QTableView* view);

    // Per column: its share and whether its texts stay whole (`needed` is a least width). No
    // column at all: every column as wide as its texts. `less`: pixels of the view's width that
    // are not shared out.
    void setColumns(std::vector<GridColumnFit::Column> columns, int less = 0);
    // Measures the texts of the header and the rows (the first and last thousand of a longer
    // list), then lays the columns out.
    void Measure();
    // Lays the columns out for the view's present width.
    void Apply();

    // What the last measure found, per column (hidden ones 0).
    const std::vector<int>& neededWidths() const { return m_needed; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit GridColumnFitter(QTableView* view);

    QTableView* m_view;
    QObject* m_viewport;
    std::vector<GridColumnFit::Column> m_columns;
    std::vector<int> m_needed;
    int m_less = 0;
    bool m_applying = false;
};
