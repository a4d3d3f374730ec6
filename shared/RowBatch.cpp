#include "RowBatch.h"

#include "Database.h"

#include <algorithm>
#include <bit>

RowBatch::RowBatch(QString head, QString row)
    : m_head(std::move(head)), m_row(std::move(row)), m_valuesPerRow(int(m_row.count(QLatin1Char('?'))))
{
}

void RowBatch::add(const QVariantList& values)
{
    Q_ASSERT(values.size() == m_valuesPerRow);
    m_values += values;
    ++m_rows;
}

std::vector<int> RowBatch::chunks(int rows, int valuesPerRow, int maxValues)
{
    std::vector<int> out;
    if (rows <= 0)
        return out;
    const int fit = valuesPerRow > 0 ? std::max(1, maxValues / valuesPerRow) : kMaxRows;
    const int cap = int(std::bit_floor(unsigned(std::min(fit, kMaxRows))));
    while (rows >= cap) {
        out.push_back(cap);
        rows -= cap;
    }
    // A small rest goes as one statement of its own size: fewer round trips for the usual
    // order of a few dozen rows, and still at most kExactRows texts a table.
    for (int bit = cap / 2; bit > 0 && rows > kExactRows; bit /= 2) {
        if (rows & bit) {
            out.push_back(bit);
            rows -= bit;
        }
    }
    if (rows > 0)
        out.push_back(rows);
    return out;
}

QString RowBatch::statement(int rows) const
{
    QString sql;
    sql.reserve(m_head.size() + 8 + rows * (m_row.size() + 2));
    sql += m_head;
    sql += QLatin1String(" VALUES ");
    for (int i = 0; i < rows; ++i) {
        if (i > 0)
            sql += QLatin1String(", ");
        sql += m_row;
    }
    return sql;
}

int RowBatch::write(Database& db, const std::function<void()>& before)
{
    return send(db, before, false);
}

int RowBatch::queue(Database& db, const std::function<void()>& before)
{
    return send(db, before, true);
}

int RowBatch::send(Database& db, const std::function<void()>& before, bool held)
{
    const std::vector<int> sizes = chunks(m_rows, m_valuesPerRow, db.boundValuesLimit());
    // Forgotten before the first statement: a failure leaves nothing to be written twice.
    const QVariantList values = std::exchange(m_values, {});
    m_rows = 0;
    qsizetype from = 0;
    for (int n : sizes) {
        const qsizetype count = qsizetype(n) * m_valuesPerRow;
        if (before)
            before();
        if (held)
            db.queue(statement(n), values.mid(from, count));
        else
            db.execute(statement(n), values.mid(from, count));
        from += count;
    }
    return int(sizes.size());
}
