/*
 * Presents a finished history table to a Qt view without reading the database itself. The model
 * starts with headings and no rows, and Set_Table later swaps in a whole table. data looks up a
 * row's kind and mark by the same row number as its texts, and derives font, background, height
 * hint and picture from them.
 */
#include "ItemHistoryModel.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace {

// Drawn as a 10 pixel circle inside a 12 pixel transparent square, leaving a margin for the
// smoothed outline. QPixmap needs a QGuiApplication, so the model can only be built once one
// exists.
QIcon dot(const QColor& colour)
{
    QPixmap p(12, 12);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(colour.darker());
    painter.drawEllipse(1, 1, 10, 10);
    return QIcon(p);
}

} // namespace

ItemHistoryModel::ItemHistoryModel(ItemHistoryLogic::Table headings, QObject* parent)
    : QAbstractTableModel(parent), m_table(std::move(headings)),
      m_marks{dot(QColor(0xF0, 0xB0, 0x30)), dot(QColor(0x40, 0xA0, 0x40)), dot(QColor(0xD0, 0x40, 0x40))}
{
}

int ItemHistoryModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells of a table have no children, hence 0.
    return parent.isValid() ? 0 : int(m_table.rows.size());
}

int ItemHistoryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_table.headers.size());
}

QVariant ItemHistoryModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_table.rows.size()))
        return {};
    const auto kind = m_table.kinds[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        // value returns an empty text for a column past the end of the row, where operator[] would
        // assert or read outside the list.
        return m_table.rows[index.row()].value(index.column());
    case Qt::DecorationRole:
        if (index.column() == 0) {
            switch (m_table.marks[size_t(index.row())]) {
            case ItemHistoryLogic::Status_Mark::Open: return m_marks[0];
            case ItemHistoryLogic::Status_Mark::Delivered: return m_marks[1];
            case ItemHistoryLogic::Status_Mark::Cancelled: return m_marks[2];
            case ItemHistoryLogic::Status_Mark::None: break;
            }
        }
        return {};
    case Qt::FontRole:
        if (kind == ItemHistoryLogic::Row_Kind::Totals) {
            QFont f;
            f.setBold(true);
            return f;
        }
        return {};
    case Qt::BackgroundRole:
        if (kind == ItemHistoryLogic::Row_Kind::Separator)
            return QBrush(QColor(0xC8, 0xC8, 0xC8));
        return {};
    case Qt::SizeHintRole:
        if (kind == ItemHistoryLogic::Row_Kind::Separator)
            return QSize(0, 3);
        return {};
    default:
        return {};
    }
}

QVariant ItemHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return m_table.headers.value(section);
    if (role == Qt::FontRole) {
        QFont f;
        f.setBold(true);
        return f;
    }
    return {};
}

void ItemHistoryModel::Set_Table(ItemHistoryLogic::Table table)
{
    // The reset pair tells views that rows and columns may both have changed, since the headings
    // are replaced as well; a table passed here must therefore bring its headers. Persistent
    // indexes, and with them a view's selection, do not survive it.
    beginResetModel();
    m_table = std::move(table);
    endResetModel();
}
