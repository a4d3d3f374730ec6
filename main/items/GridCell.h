#pragma once

#include <QColor>
#include <QString>
#include <QTableWidgetItem>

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
