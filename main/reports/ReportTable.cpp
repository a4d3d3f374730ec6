#include "ReportTable.h"

#include "ModuleLocalization.h"
#include "MoneyText.h"
#include "Regional.h"

#include <algorithm>
#include <cmath>

namespace ReportTable {

void Table::setText(int row, int column, const QString& text, int align, bool bold)
{
    Row& r = rows[size_t(row)];
    if (int(r.cells.size()) <= column)
        r.cells.resize(size_t(column) + 1);
    Cell& c = r.cells[size_t(column)];
    c.text = text;
    c.hasText = true;
    if (align)
        c.align = align;
    c.bold = c.bold || bold;
}

QString Double_Text(double value)
{
    return Regional::Quantity_Text(value, 3);
}

QString Money_Text(Money value)
{
    return MoneyText::Text(value, MoneyText::Plain());
}

QString Money_Grouped(Money value)
{
    return MoneyText::Text(value, MoneyText::Grouped());
}

namespace {

const Cell* cellAt(const Table& table, int row, int column)
{
    if (row < 0 || row >= int(table.rows.size()))
        return nullptr;
    const Row& r = table.rows[size_t(row)];
    return column >= 0 && column < int(r.cells.size()) ? &r.cells[size_t(column)] : nullptr;
}

Kind kindOf(const Table& table, int column)
{
    return column >= 0 && column < int(table.kinds.size()) ? table.kinds[size_t(column)] : Kind::Text;
}

QString valueText(Kind kind, const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    switch (kind) {
    case Kind::Whole:
        return QString::number(v.toLongLong());
    case Kind::Double:
        return Double_Text(v.toDouble());
    case Kind::Money:
        // With the thousands point, as the totals below it: "1234,50" beside "1.234,50" read as two kinds.
        return Money_Grouped(Money::fromUnits(v.toLongLong()));
    case Kind::Date:
        return Regional::Short_Date(v.toDate());
    case Kind::Text:
        break;
    }
    return v.toString();
}

// The sort key of a numeric type code: the typed value, or the number a text begins with.
double numericKey(const Table& table, int row, int column)
{
    const Cell* c = cellAt(table, row, column);
    if (!c)
        return 0;
    const Kind kind = kindOf(table, column);
    if (!c->value.isNull() && c->value.isValid() && kind != Kind::Text && kind != Kind::Date)
        return kind == Kind::Money ? Money::fromUnits(c->value.toLongLong()).toDouble() : c->value.toDouble();
    QString text = Cell_Text(table, row, column);
    // Shown money and unit-formatted quantities carry the Turkish marks.
    if (text.contains(QLatin1Char(',')))
        text = text.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
    return ModuleLocalization::Numeric_Value(text);
}

bool sortsNumerically(QChar type)
{
    return QStringLiteral("NF123C").contains(type);
}

} // namespace

QString Cell_Text(const Table& table, int row, int column)
{
    const Cell* c = cellAt(table, row, column);
    if (!c)
        return {};
    return c->hasText ? c->text : valueText(kindOf(table, column), c->value);
}

QStringList Row_Texts(const Table& table, int row)
{
    QStringList texts;
    for (int c = 0; c < table.columns(); ++c)
        texts << Cell_Text(table, row, c);
    return texts;
}

int Cell_Align(const Table& table, int row, int column)
{
    const Cell* c = cellAt(table, row, column);
    if (c && c->align)
        return c->align;
    switch (kindOf(table, column)) {
    case Kind::Whole:
    case Kind::Double:
    case Kind::Money:
        return 2;
    default:
        return 1;
    }
}

bool Sort_Rows(Table& table, int column, bool descending)
{
    if (table.rows.size() < 2 || column < 0 || column >= table.columns())
        return false;
    const QChar type = column < table.types.size() ? table.types[column] : QLatin1Char('T');
    if (type != QLatin1Char('T') && !sortsNumerically(type))
        return false;
    // Only a closing totals or footer row stays behind; every data row takes part.
    auto end = table.rows.end();
    if (table.rows.back().role != RowRole::Data)
        --end;
    std::vector<int> order(size_t(end - table.rows.begin()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    // Every key is made once per row, for the column and those to its right that break ties.
    struct Keys {
        int kind = 0; // 0 does not sort, 1 numeric, 2 text
        std::vector<double> numbers;
        QStringList texts;
    };
    std::vector<Keys> keys(size_t(table.columns() - column));
    for (int c = column; c < table.columns(); ++c) {
        Keys& k = keys[size_t(c - column)];
        const QChar t = c < table.types.size() ? table.types[c] : QLatin1Char('T');
        k.kind = sortsNumerically(t) ? 1 : (t == QLatin1Char('T') ? 2 : 0);
        if (k.kind == 1) {
            k.numbers.reserve(order.size());
            for (int i : order)
                k.numbers.push_back(numericKey(table, i, c));
        } else if (k.kind == 2) {
            k.texts.reserve(qsizetype(order.size()));
            for (int i : order)
                k.texts << Cell_Text(table, i, c);
        }
    }
    auto compare = [&](int a, int b) {
        for (const Keys& k : keys) {
            int r = 0;
            if (k.kind == 1) {
                const double x = k.numbers[size_t(a)], y = k.numbers[size_t(b)];
                r = x < y ? -1 : (x > y ? 1 : 0);
            } else if (k.kind == 2) {
                r = k.texts[a].compare(k.texts[b], Qt::CaseSensitive);
            }
            if (r != 0)
                return descending ? r > 0 : r < 0;
        }
        return false;
    };
    std::stable_sort(order.begin(), order.end(), compare);
    std::vector<Row> sorted;
    sorted.reserve(table.rows.size());
    for (int i : order)
        sorted.push_back(std::move(table.rows[size_t(i)]));
    for (auto it = end; it != table.rows.end(); ++it)
        sorted.push_back(std::move(*it));
    table.rows = std::move(sorted);
    table.sorted = true;
    return true;
}

} // namespace ReportTable
