/*
 * Turns a query's records into the typed grid of a report. shape resets the table's columns,
 * Grid_Fill::add appends one numbered row per record while it sums the numeric fields, and finish
 * closes the grid with a totals row. Variant_Field and Native_Field offer the same methods, so one
 * add template serves both public fillers. Field k sits in grid column k + 1 throughout, because
 * column 0 holds the row number. Label_Totals needs that closing row, so it has to come after a
 * fill.
 */
#include "ReportFiller.h"

#include "Database.h"
#include "NativeRow.h"
#include "SqlDialect.h"

namespace ReportFiller {

using namespace ReportTable;

namespace {

// The grid's columns from the worker's fields: "Sıra No", one per field, an empty last one.
void shape(Table& table, const Columns& columns)
{
    const int fields = int(columns.kinds.size());
    // Three fields give five grid columns: the number in 0, the fields in 1 to 3 and the empty one
    // in 4.
    const int gridColumns = fields + 2;
    table.captions = QStringList{QStringLiteral("Sıra No")};
    // value() gives an empty caption where fewer captions than kinds were named, so the caption
    // count, which Table::columns() reports, stays at fields + 2.
    for (int k = 0; k < fields; ++k)
        table.captions << columns.captions.value(k);
    table.captions << QString();
    table.types = QString(gridColumns, QLatin1Char('T'));
    for (const auto& [column, type] : columns.types)
        if (column < gridColumns)
            table.types[column] = type;
    table.sumFlags.clear();
    // The flags go by grid column, not by field: a 1 in `summed` means field 0.
    for (int c = 0; c < gridColumns; ++c)
        table.sumFlags << (columns.summed.count(c) ? QStringLiteral("++") : QStringLiteral("??"));
    table.kinds.assign(size_t(gridColumns), Kind::Text);
    table.kinds[0] = Kind::Whole;
    for (int k = 0; k < fields; ++k)
        table.kinds[size_t(k) + 1] = columns.kinds[size_t(k)];
    table.rows.clear();
    // A table filled again after a sort would otherwise still show its closing row as the sorted
    // footer.
    table.sorted = false;
}

// A field through QtSql.
struct Variant_Field {
    QVariant v;
    bool isNull() const { return v.isNull(); }
    qint64 whole() const { return v.toLongLong(); }
    double real() const { return v.toDouble(); }
    Money money() const { return Money::fromVariant(v); }
    QDate date(const SqlDialect& dialect) const { return dialect.readDate(v); }
    QString text() const { return v.toString(); }
};

// A field as the engine holds it.
struct Native_Field {
    // Borrowed from the row callback, so a reader must not outlive the add call it was made for.
    const NativeRow& row;
    int k;
    bool isNull() const { return row.isNull(k); }
    qint64 whole() const { return row.rounded(k); }
    double real() const { return row.real(k); }
    Money money() const { return row.money(k); }
    QDate date(const SqlDialect& dialect) const { return Native_Date(row, k, dialect); }
    QString text() const { return row.string(k); }
};

// The data rows and the sums of one fill; the totals row closes it.
class Grid_Fill
{
public:
    // m_totals is sized from m_fields, which therefore has to stay declared before it. The table,
    // dialect and columns are held by reference and must outlive the fill.
    Grid_Fill(Table& table, const SqlDialect& dialect, const Columns& columns)
        : m_table(table), m_dialect(dialect), m_columns(columns), m_fields(int(columns.kinds.size())),
          m_totals(size_t(m_fields) + 2)
    {
        shape(table, columns);
    }

    // Room for `rows` data rows and the totals, where the count is known before the first.
    void expect(int rows) { m_table.rows.reserve(m_table.rows.size() + size_t(rows) + 1); }

    // One data row from `field(k)`, the reader of field k; gives its index. The empty last
    // column gets no cell of its own (the grid reads it as empty): a million rows spared a
    // cell each.
    template <class Field_Of>
    int add(const Field_Of& field)
    {
        Row& row = m_table.rows.emplace_back();
        // One cell for the number and one per field; code that indexes cells by grid column must
        // allow for the missing last one.
        row.cells.resize(size_t(m_fields) + 1);
        row.cells[0].value = ++m_count;
        row.cells[0].align = 3;
        for (int k = 0; k < m_fields; ++k) {
            const auto v = field(k);
            Cell& cell = row.cells[size_t(k) + 1];
            const Kind kind = m_columns.kinds[size_t(k)];
            // Null only keeps the cell empty; the amount is read regardless, and a null QVariant
            // converts to 0, so the sum does not move.
            const bool null = v.isNull();
            Money amount;
            switch (kind) {
            case Kind::Whole: {
                const qint64 whole = v.whole();
                amount = Money::fromInt(whole);
                if (!null)
                    cell.value = whole;
                break;
            }
            case Kind::Double: {
                const double real = v.real();
                amount = Money::fromDouble(real);
                if (!null)
                    cell.value = real;
                break;
            }
            case Kind::Money:
                amount = v.money();
                // Stored as plain units; the kind of the column is what tells the display and the
                // sort to turn them back into Money.
                if (!null)
                    cell.value = qint64(amount.units());
                break;
            case Kind::Date:
                if (!null)
                    cell.value = v.date(m_dialect);
                break;
            case Kind::Text:
                if (!null)
                    cell.value = v.text();
                break;
            }
            if (kind == Kind::Whole || kind == Kind::Double || kind == Kind::Money) {
                // Set by the kind, even for a null field, so a result with no rows gets no totals
                // row while one of nulls alone does.
                m_summedKindSeen = true;
                // Numeric fields are summed whether flagged or not; finish picks out the flagged
                // columns.
                m_totals[size_t(k) + 1] += amount;
            }
        }
        return int(m_table.rows.size()) - 1;
    }

    // The totals row, when a whole, double or money field was read at all.
    void finish()
    {
        if (!m_summedKindSeen)
            return;
        Row totalsRow;
        totalsRow.role = RowRole::Totals;
        // Keeps the row out of the report file: To_Report_Grid gives it mark 0 and
        // Build_Report_File skips it.
        totalsRow.exported = false;
        totalsRow.cells.resize(size_t(m_fields) + 2);
        for (int c = 1; c <= m_fields; ++c) {
            if (!m_columns.summed.count(c))
                continue;
            Cell& cell = totalsRow.cells[size_t(c)];
            const Money sum = m_totals[size_t(c)];
            switch (m_table.kinds[size_t(c)]) {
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
            // The cell has no value, only this text, and without the flag it would show empty.
            cell.hasText = true;
            cell.align = 2;
            cell.bold = true;
        }
        m_table.rows.push_back(std::move(totalsRow));
    }

private:
    Table& m_table;
    const SqlDialect& m_dialect;
    const Columns& m_columns;
    const int m_fields;
    std::vector<Money> m_totals;
    bool m_summedKindSeen = false;
    qint64 m_count = 0;
};

} // namespace

void Fill_Report_Grid(Table& table, QSqlQuery& query, const SqlDialect& dialect, const Columns& columns,
                      const After_Row& afterRow)
{
    Grid_Fill fill(table, dialect, columns);
    // next() moves before it reads, so the query must be executed and still stand before its first
    // record.
    while (query.next()) {
        const int row = fill.add([&query](int k) { return Variant_Field{query.value(k)}; });
        // The row is complete here and the totals row not yet added, so `row` is the last index of
        // the table.
        if (afterRow)
            afterRow(query, table, row);
    }
    fill.finish();
}

void Fill_Native_Report_Grid(Table& table, Database& db, const QString& sql, const QVariantList& binds,
                             const Columns& columns, const Native_After_Row& afterRow)
{
    Grid_Fill fill(table, db.dialect(), columns);
    bool first = true;
    db.forEachNativeRow(sql, binds, [&](const NativeRow& r) {
        // The count is asked once, on the first record; 1000 rows reserve 1001 places in an empty
        // table. Where it is not positive the rows simply grow as they come.
        if (first && r.resultRows() > 0)
            fill.expect(r.resultRows());
        first = false;
        const int row = fill.add([&r](int k) { return Native_Field{r, k}; });
        if (afterRow)
            afterRow(r, table, row);
    });
    fill.finish();
}

QDate Native_Date(const NativeRow& row, int column, const SqlDialect& dialect)
{
    const QDate day = row.day(column);
    // An invalid day is the sign that the engine's text needs the dialect's own reading.
    return day.isValid() ? day : dialect.readDate(QVariant(row.string(column)));
}

void Label_Totals(Table& table, int column, const QString& text)
{
    // Checks the last row alone, which is where both finish and Sort_Rows leave the totals.
    if (table.rows.empty() || table.rows.back().role != RowRole::Totals)
        return;
    // Alignment 0 leaves the cell's own alignment as it is.
    table.setText(int(table.rows.size()) - 1, column, text, 0, true);
}

} // namespace ReportFiller
