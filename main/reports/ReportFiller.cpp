#include "ReportFiller.h"

#include "SqlDialect.h"

namespace ReportFiller {

using namespace ReportTable;

void Fill_Report_Grid(Table& table, QSqlQuery& query, const SqlDialect& dialect, const Columns& columns,
                      const After_Row& afterRow)
{
    const int fields = int(columns.kinds.size());
    const int gridColumns = fields + 2;
    table.captions = QStringList{QStringLiteral("Sıra No")};
    for (int k = 0; k < fields; ++k)
        table.captions << columns.captions.value(k);
    table.captions << QString();
    table.types = QString(gridColumns, QLatin1Char('T'));
    for (const auto& [column, type] : columns.types)
        if (column < gridColumns)
            table.types[column] = type;
    table.sumFlags.clear();
    for (int c = 0; c < gridColumns; ++c)
        table.sumFlags << (columns.summed.count(c) ? QStringLiteral("++") : QStringLiteral("??"));
    table.kinds.assign(size_t(gridColumns), Kind::Text);
    table.kinds[0] = Kind::Whole;
    for (int k = 0; k < fields; ++k)
        table.kinds[size_t(k) + 1] = columns.kinds[size_t(k)];
    table.rows.clear();
    table.sorted = false;

    std::vector<Money> totals(static_cast<size_t>(gridColumns));
    bool summedKindSeen = false;
    qint64 count = 0;
    while (query.next()) {
        Row row;
        row.cells.resize(size_t(gridColumns));
        row.cells[0].value = ++count;
        row.cells[0].align = 3;
        for (int k = 0; k < fields; ++k) {
            const QVariant v = query.value(k);
            Cell& cell = row.cells[size_t(k) + 1];
            const Kind kind = columns.kinds[size_t(k)];
            Money amount;
            switch (kind) {
            case Kind::Whole:
                amount = Money::fromInt(v.toLongLong());
                if (!v.isNull())
                    cell.value = v.toLongLong();
                break;
            case Kind::Double:
                amount = Money::fromDouble(v.toDouble());
                if (!v.isNull())
                    cell.value = v.toDouble();
                break;
            case Kind::Money:
                amount = Money::fromVariant(v);
                if (!v.isNull())
                    cell.value = qint64(amount.units());
                break;
            case Kind::Date:
                if (!v.isNull())
                    cell.value = dialect.readDate(v);
                break;
            case Kind::Text:
                if (!v.isNull())
                    cell.value = v.toString();
                break;
            }
            if (kind == Kind::Whole || kind == Kind::Double || kind == Kind::Money) {
                summedKindSeen = true;
                totals[size_t(k) + 1] += amount;
            }
        }
        table.rows.push_back(std::move(row));
        if (afterRow)
            afterRow(query, table, int(table.rows.size()) - 1);
    }
    if (!summedKindSeen)
        return;
    Row totalsRow;
    totalsRow.role = RowRole::Totals;
    totalsRow.exported = false;
    totalsRow.cells.resize(size_t(gridColumns));
    for (int c = 1; c <= fields; ++c) {
        if (!columns.summed.count(c))
            continue;
        Cell& cell = totalsRow.cells[size_t(c)];
        const Money sum = totals[size_t(c)];
        switch (table.kinds[size_t(c)]) {
        case Kind::Whole:
            cell.text = sum.toString(0);
            break;
        case Kind::Double:
            cell.text = Double_Text(sum.toDouble());
            break;
        default:
            cell.text = Money_Grouped(sum);
            break;
        }
        cell.hasText = true;
        cell.align = 2;
        cell.bold = true;
    }
    table.rows.push_back(std::move(totalsRow));
}

void Label_Totals(Table& table, int column, const QString& text)
{
    if (table.rows.empty() || table.rows.back().role != RowRole::Totals)
        return;
    table.setText(int(table.rows.size()) - 1, column, text, 0, true);
}

} // namespace ReportFiller
