#include "ReportTable.h"

#include "ModuleLocalization.h"
#include "MoneyText.h"
#include "Regional.h"

#include <QHash>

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
    // The whole numbers and money units the fillers store, read in place.
    if (c->value.typeId() == QMetaType::LongLong && kind != Kind::Text && kind != Kind::Date) {
        const qint64 held = *static_cast<const qint64*>(c->value.constData());
        return kind == Kind::Money ? Money::fromUnits(held).toDouble() : double(held);
    }
    if (!c->value.isNull() && c->value.isValid() && kind != Kind::Text && kind != Kind::Date)
        return kind == Kind::Money ? Money::fromUnits(c->value.toLongLong()).toDouble() : c->value.toDouble();
    QString text = Cell_Text(table, row, column);
    // Shown money and unit-formatted quantities carry the Turkish marks.
    if (text.contains(QLatin1Char(',')))
        text = text.remove(QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
    return ModuleLocalization::Numeric_Value(text);
}

// A cell's text as the grid shows it: the text it holds, read in place where it holds one (a
// worker's text, a text value), else made in `scratch`. The sort reads thousands of them.
const QString& shownText(const Table& table, int row, int column, QString& scratch)
{
    const Cell* c = cellAt(table, row, column);
    if (!c) {
        scratch.clear();
        return scratch;
    }
    if (c->hasText)
        return c->text;
    const Kind kind = kindOf(table, column);
    if (kind == Kind::Text && c->value.typeId() == QMetaType::QString)
        return *static_cast<const QString*>(c->value.constData());
    scratch = valueText(kind, c->value);
    return scratch;
}

bool sortsNumerically(QChar type)
{
    return QStringLiteral("NF123C").contains(type);
}

} // namespace

QString Cell_Text(const Table& table, int row, int column)
{
    QString scratch;
    return shownText(table, row, column, scratch);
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
    const size_t count = size_t(end - table.rows.begin());
    // Every key is made once per row, for the column and those to its right that break ties.
    // A text key becomes the rank of its text among the column's distinct texts, so that rows
    // compare by numbers alone; a column whose rows all hold the same key breaks no tie.
    std::vector<std::vector<double>> keys;
    QString scratch;
    for (int c = column; c < table.columns(); ++c) {
        const QChar t = c < table.types.size() ? table.types[c] : QLatin1Char('T');
        std::vector<double> k(count);
        if (sortsNumerically(t)) {
            for (size_t i = 0; i < count; ++i) {
                const double x = numericKey(table, int(i), c);
                k[i] = x == 0 ? 0.0 : x; // -0 ties with 0, as it compared before
            }
        } else if (t == QLatin1Char('T')) {
            // A column that shows one text on every row is found before any text is hashed.
            const QString first = shownText(table, 0, c, scratch);
            size_t differs = 1;
            while (differs < count && shownText(table, int(differs), c, scratch) == first)
                ++differs;
            if (differs == count) {
                if (c > column)
                    continue;
                keys.push_back(std::move(k)); // all zero: the columns to the right decide
                continue;
            }
            QHash<QString, int> ids;
            std::vector<int> idOf(count);
            QStringList distinct;
            for (size_t i = 0; i < count; ++i) {
                const QString& text = shownText(table, int(i), c, scratch);
                const auto found = ids.constFind(text);
                if (found != ids.constEnd()) {
                    idOf[i] = *found;
                } else {
                    idOf[i] = int(distinct.size());
                    ids.insert(text, idOf[i]);
                    distinct << text;
                }
            }
            std::vector<int> byText(size_t(distinct.size()));
            for (size_t d = 0; d < byText.size(); ++d)
                byText[d] = int(d);
            std::sort(byText.begin(), byText.end(), [&distinct](int a, int b) {
                return distinct[a].compare(distinct[b], Qt::CaseSensitive) < 0;
            });
            std::vector<int> rank(byText.size());
            for (size_t r = 0; r < byText.size(); ++r)
                rank[size_t(byText[r])] = int(r);
            for (size_t i = 0; i < count; ++i)
                k[i] = rank[size_t(idOf[i])];
        } else {
            continue; // a type that does not sort breaks no tie
        }
        if (c > column && std::all_of(k.begin(), k.end(), [&k](double x) { return x == k.front(); }))
            continue;
        if (descending)
            for (double& x : k)
                x = -x;
        keys.push_back(std::move(k));
    }
    // The first key beside its row, so that most comparisons read one array in order.
    struct Entry {
        double key;
        int row;
    };
    std::vector<Entry> order(count);
    for (size_t i = 0; i < count; ++i)
        order[i] = {keys.front()[i], int(i)};
    std::stable_sort(order.begin(), order.end(), [&keys](const Entry& a, const Entry& b) {
        if (a.key != b.key)
            return a.key < b.key;
        for (size_t k = 1; k < keys.size(); ++k) {
            const double x = keys[k][size_t(a.row)], y = keys[k][size_t(b.row)];
            if (x != y)
                return x < y;
        }
        return false;
    });
    std::vector<Row> sorted;
    sorted.reserve(table.rows.size());
    for (const Entry& e : order)
        sorted.push_back(std::move(table.rows[size_t(e.row)]));
    for (auto it = end; it != table.rows.end(); ++it)
        sorted.push_back(std::move(*it));
    table.rows = std::move(sorted);
    table.sorted = true;
    return true;
}

} // namespace ReportTable
