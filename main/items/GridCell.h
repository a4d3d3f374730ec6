#pragma once

#include <QColor>
#include <QString>
#include <QTableWidgetItem>

// The grids' dark grey of computed cells and blue of typed or counted ones.
inline const QColor kGridGrey(86, 86, 86);
inline const QColor kGridBlue(0, 0, 192);

// A cell of the item pages' grids: enabled and selectable, editable when asked, in its colour.
inline QTableWidgetItem* Grid_Cell(const QString& text, bool editable, const QColor& colour)
{
    auto* item = new QTableWidgetItem(text);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable)
        flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    item->setForeground(colour);
    return item;
}
