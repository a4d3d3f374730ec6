/*
 * Reads items with their category name and price, and turns a row into the texts of the browser's
 * columns. The public reads differ just in their WHERE clause and bound values; the private read
 * adds the common SELECT and ordering and converts the result. Column numbers form a contract
 * between Headers, Cell and ItemListModel, so a new column has to be added in all of them.
 */
#include "ItemListLogic.h"

#include "Database.h"
#include "MoneyText.h"
#include "SqlDialect.h"
#include "Texts.h"

#include <QSqlQuery>

namespace {

// read takes these columns by position. The trailing space separates the text from the clause
// appended to it.
const char kSelect[] = "SELECT ITM_Sequence, ITM_User_Code, ITM_Description, CAT_Description, ITM_Price_Rank_1, ITM_Unit "
                       "FROM ITEMS INNER JOIN CATEGORIES ON CAT_Code = ITM_Category_Code ";

} // namespace

ItemListLogic::ItemListLogic(Database& db, std::vector<ModuleLocalization::Unit_Record> units, QLocale locale)
    : m_db(db), m_locale(std::move(locale))
{
    m_profile.Units = std::move(units);
}

// where is pasted into the statement as SQL, so callers pass fixed clauses with "?" marks and hand
// the values over in binds, in the same order.
std::vector<ItemListLogic::Row> ItemListLogic::read(const QString& where, const QVariantList& binds)
{
    std::vector<Row> rows;
    // The key breaks ties of equal codes, so that a list reads the same every time.
    m_db.forEachRow(QLatin1StringView(kSelect) + where + QStringLiteral(" ORDER BY ITM_User_Code, ITM_Sequence"), binds,
                    [&rows](const QSqlQuery& q) {
                        rows.push_back({long(q.value(0).toLongLong()),
                                        Texts::rightTrimmed(q.value(1).toString()),
                                        Texts::rightTrimmed(q.value(2).toString()),
                                        Texts::rightTrimmed(q.value(3).toString()), Money::fromVariant(q.value(4)),
                                        q.value(5).toInt()});
                    });
    return rows;
}

std::vector<ItemListLogic::Row> ItemListLogic::Read_All()
{
    return read({}, {});
}

std::vector<ItemListLogic::Row> ItemListLogic::Read_Subtree(const QString& code)
{
    // Tree code columns compare bytewise on both engines, so "." sorts before the digits.
    return read(QStringLiteral("WHERE ITM_Category_Code >= ? AND ITM_Category_Code <= ?"),
                {code, code + QStringLiteral(".999")});
}

std::vector<ItemListLogic::Row> ItemListLogic::Read_Search(const QString& text)
{
    // The column is upper-cased in SQL and the search text in C++; both must follow the same
    // letter rules, or matching descriptions are missed.
    return read(QStringLiteral("WHERE ") + SqlDialect::likeClause(SqlDialect::upperTr(QStringLiteral("ITM_Description"))),
                {SqlDialect::likePattern(SqlDialect::turkishUpper(text), true, true)});
}

std::optional<ItemListLogic::Row> ItemListLogic::Read_Row(long key)
{
    std::vector<Row> rows = read(QStringLiteral("WHERE ITM_Sequence = ?"), {qlonglong(key)});
    if (rows.empty())
        return std::nullopt;
    return rows.front();
}

QStringList ItemListLogic::Headers()
{
    return {QStringLiteral("Ürün Kodu"), QStringLiteral("Ürün Tanımı"), QStringLiteral("Grubu"),
            QStringLiteral("Fiyatı (Kd.1)"), QStringLiteral("Birimi")};
}

QStringList ItemListLogic::Cells(const Row& row) const
{
    QStringList cells;
    for (int c = 0; c < 5; ++c)
        cells << Cell(row, c);
    return cells;
}

QString ItemListLogic::Cell(const Row& row, int column) const
{
    switch (column) {
    case 0: return row.userCode;
    case 1: return row.description;
    case 2: return row.category;
    case 3: return MoneyText::Text(row.price, MoneyText::Locale_Format(m_locale));
    case 4: return ModuleLocalization::Unit_Name(m_profile, row.unit);
    default: return {};
    }
}

// position is where the row stood before its removal and count includes that row. Removing
// position 1 of 5 gives 1, now held by the next row; removing position 4 of 5 gives 3; removing
// the single row of a list gives -1 for both.
ItemListLogic::Refs ItemListLogic::After_Delete(int position, int count)
{
    const int p = position + 1; // the list counts its rows from 1
    if (p < count - 1)
        return {position, position}; // the following row, moved up into the removed place
    if (p > 1)
        return {position - 1, position - 1};
    return {};
}
