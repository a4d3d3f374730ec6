/*
 * Reads stock fiches through one shared SELECT, keeps them as rows of stored values and makes
 * their column texts on demand. Prepare_Stock_List fills the list and picks the current row; the
 * moves, refreshes, additions and removals then work on that index, which is -1 when no row is
 * current. Sort reorders the rows and finds the current one again by its key. A failed listing is
 * caught here, while the single-row reads let DbError pass to the caller, also out of Next and
 * Previous.
 */
#include "StockListLogic.h"

#include "Database.h"
#include "MoneyText.h"
#include "Regional.h"
#include "SqlDialect.h"
#include "StockDetailLogic.h"
#include "Texts.h"

#include <QSqlQuery>
#include <algorithm>

namespace {

// Read takes these columns by position, 0 to 9, so a change of order here must be made there too.
// The left join keeps a fiche whose account has no customer record; its name then reads as an
// empty text.
const QString kSelect = QStringLiteral(
    "SELECT STH_Sequence, STH_Action_Date, STH_Type, STH_WayBill_Number, STH_Invoice_Number, STH_Grand_Total, "
    "STH_Inlet_WareHouse, STH_Outlet_WareHouse, STH_Source_Order, CST_Name "
    "FROM STOCKS_H LEFT JOIN CUSTOMERS ON CUSTOMERS.CST_Sequence = STOCKS_H.STH_Account ");

} // namespace

StockListLogic::StockListLogic(Environment env) : m_env(std::move(env))
{
    auto names = std::make_shared<Names>();
    names->Types = m_env.Type_Names;
    names->Warehouses = m_env.Warehouses;
    m_names = std::move(names);
}

QString StockListLogic::Row::Text(int column) const
{
    // The column constants are qualified because inside Row the plain names Date and Type mean its
    // own fields.
    switch (column) {
    case StockListLogic::FicheNo:
        return QString::number(Key);
    case StockListLogic::Date:
        return Regional::Short_Date(Date);
    case StockListLogic::Type:
        if (Labels && Type >= 0 && Type < int(Labels->Types.size()))
            return Labels->Types[size_t(Type)];
        return {};
    case StockListLogic::Warehouse:
        return Labels ? Labels->Warehouse_Text(Type, Inlet, Outlet) : QString();
    case StockListLogic::Account:
        // A transfer names the warehouse the goods enter.
        if (Type > 8)
            return Labels ? Labels->Warehouse(Inlet) : QString();
        return Texts::rightTrimmed(Account_Name);
    case StockListLogic::WayBill:
        return WayBill_Number;
    case StockListLogic::Invoice:
        return Invoice_Number;
    case StockListLogic::Amount:
        return MoneyText::Text(Grand_Total, MoneyText::Grouped_Half_Up());
    case StockListLogic::SourceOrder:
        return Source_Order == 0 ? QString() : QString::number(Source_Order);
    default:
        return {};
    }
}

QString StockListLogic::Names::Warehouse(long sequence) const
{
    for (const auto& w : Warehouses)
        if (w.WRH_Sequence == sequence)
            return w.WRH_Description;
    return {};
}

QString StockListLogic::Names::Warehouse_Text(int type, long inlet, long outlet) const
{
    // For a fiche of type 9 from warehouse 1 to warehouse 2 this gives the name of 1 and " >>>",
    // while Row::Text puts the name of 2 in the account column. A warehouse without a record
    // leaves just the arrow, and types not listed here give an empty text.
    switch (type) {
    case 0:
    case 1:
    case 3:
    case 9:
        return Warehouse(outlet) + QStringLiteral(" >>>");
    case 2:
    case 4:
        return Warehouse(inlet) + QStringLiteral(" <<<");
    case 8:
        return Warehouse(inlet);
    default:
        return {};
    }
}

QString StockListLogic::Warehouse_Name(long sequence) const
{
    return m_names->Warehouse(sequence);
}

QString StockListLogic::Warehouse_Text(int type, long inlet, long outlet) const
{
    return m_names->Warehouse_Text(type, inlet, outlet);
}

// Nothing is cleared first, so a read that throws midway can leave earlier rows in out.
// Prepare_Stock_List empties its list in that case; the single-row callers read into a local
// vector.
void StockListLogic::Read(const QString& where, const QVariantList& binds, std::vector<Row>& out)
{
    Database& db = *m_env.Db;
    const SqlDialect& dialect = db.dialect();
    // Only the stored values are kept: a month holds thousands of fiches, and their texts are
    // made for the rows shown.
    auto read = [&](const QSqlQuery& q) {
        Row& r = out.emplace_back();
        r.Key = long(q.value(0).toLongLong());
        r.Date = dialect.readDate(q.value(1));
        r.Type = q.value(2).toInt();
        r.WayBill_Number = q.value(3).toString();
        r.Invoice_Number = q.value(4).toString();
        r.Grand_Total = Stored_Money(q.value(5));
        r.Inlet = long(q.value(6).toLongLong());
        r.Outlet = long(q.value(7).toLongLong());
        r.Source_Order = long(q.value(8).toLongLong());
        r.Account_Name = q.value(9).toString();
        r.Labels = m_names;
    };
    db.forEachRow(kSelect + where, binds, read);
}

long StockListLogic::Prepare_Stock_List(int index, QDate from, QDate to, long locate, const QString& search)
{
    const SqlDialect& d = m_env.Db->dialect();
    const QDate today = m_env.Today();
    if (!from.isValid() || from == kNoDate)
        from = today;
    if (!to.isValid() || to == kNoDate)
        to = today;
    QString where;
    QVariantList binds;
    if (index == kDateRange) {
        // Dates may carry a time of day (fiches of other writers): the last day counts whole.
        where = QStringLiteral("WHERE STH_Action_Date >= ? AND STH_Action_Date < ? ");
        // The upper bound is exclusive: for 1 to 3 May the query takes dates from 1 May and before
        // 4 May, so a fiche of 3 May at 17:30 is listed.
        binds << d.bindDate(from) << d.bindDate(to.addDays(1));
    } else if (index == kSearch) {
        auto match = [](const QString& column) { return SqlDialect::likeClause(SqlDialect::upperTr(column)); };
        where = QStringLiteral("WHERE (%1 OR %2 OR %3) ")
                    .arg(match(QStringLiteral("CUSTOMERS.CST_Name")), match(QStringLiteral("STOCKS_H.STH_WayBill_Number")),
                         match(QStringLiteral("STOCKS_H.STH_Invoice_Number")));
        const QString pattern = SqlDialect::turkishUpper(SqlDialect::likePattern(search, true, true));
        binds << pattern << pattern << pattern;
    }
    where += QStringLiteral("ORDER BY STH_Action_Date DESC, STH_Sequence DESC");
    // The old state goes before the query runs, so a failed listing leaves no stale row or
    // position. With the sort column at -1, the next Sort starts ascending on whichever column it
    // gets.
    m_rows.clear();
    m_current = -1;
    m_sortColumn = -1;
    m_ascending = true;
    try {
        Read(where, binds, m_rows);
    } catch (const DbError& e) {
        m_rows.clear();
        if (m_env.Write_Log)
            m_env.Write_Log(QStringLiteral("Prepare_Stock_List()"), 0, e.message());
    }
    if (m_rows.empty())
        return 0;
    m_current = 0;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].Key == locate) {
            m_current = int(i);
            break;
        }
    return m_rows[size_t(m_current)].Key;
}

QString StockListLogic::Count_Text() const
{
    if (m_rows.empty())
        return QStringLiteral(" Hiç bir kayıt listelenmedi.");
    return QString::number(m_rows.size()) + QStringLiteral(" Kayıt Listelendi.");
}

long StockListLogic::Select(int row)
{
    if (row < 0 || row >= int(m_rows.size()))
        return 0;
    m_current = row;
    return m_rows[size_t(row)].Key;
}

// The row is replaced in its place, so a changed date or amount does not move it until the next
// sort or listing. When the fiche is gone, the old values stay in the list.
bool StockListLogic::Refresh_Current()
{
    if (m_current < 0)
        return false;
    std::vector<Row> rows;
    Read(QStringLiteral("WHERE STH_Sequence = ?"), {qlonglong(m_rows[size_t(m_current)].Key)}, rows);
    if (rows.empty())
        return false;
    m_rows[size_t(m_current)] = std::move(rows.front());
    return true;
}

bool StockListLogic::Add_Row(long key)
{
    std::vector<Row> rows;
    Read(QStringLiteral("WHERE STH_Sequence = ?"), {qlonglong(key)}, rows);
    if (rows.empty())
        return false;
    m_rows.push_back(std::move(rows.front()));
    m_current = int(m_rows.size()) - 1;
    return true;
}

int StockListLogic::Remove_Current()
{
    if (m_current < 0)
        return -1;
    const int removed = m_current;
    m_rows.erase(m_rows.begin() + removed);
    m_current = -1;
    // The following row has taken the removed index. With three rows, removing index 1 returns 1
    // (the former third row), removing index 2 also returns 1 (the row before it), and removing a
    // sole row returns -1.
    if (removed < int(m_rows.size()))
        return removed;
    return removed - 1;
}

long StockListLogic::Next()
{
    if (m_current < 0)
        return 0;
    // The row being left is read again even when there is no next one. The result can be ignored,
    // because a row that is gone keeps its place and the index still holds.
    Refresh_Current();
    if (m_current + 1 >= int(m_rows.size()))
        return 0;
    return Select(m_current + 1);
}

long StockListLogic::Previous()
{
    if (m_current < 0)
        return 0;
    Refresh_Current();
    if (m_current <= 0)
        return 0;
    return Select(m_current - 1);
}

void StockListLogic::Sort(int column)
{
    if (column < 0 || column >= ColumnCount)
        return;
    m_ascending = column == m_sortColumn ? !m_ascending : true;
    m_sortColumn = column;
    const long current = m_current >= 0 ? m_rows[size_t(m_current)].Key : 0;
    // Text columns compare their texts, each made once rather than at every comparison.
    const bool byText = column != Date && column != Amount;
    std::vector<QString> texts;
    if (byText) {
        texts.reserve(m_rows.size());
        for (const Row& r : m_rows)
            texts.push_back(r.Text(column));
    }
    // Positions are sorted instead of rows, because texts is indexed by a row's old position and
    // would fall out of step if the rows moved during the sort.
    std::vector<size_t> order(m_rows.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    auto less = [&](size_t a, size_t b) {
        if (column == Date)
            return m_rows[a].Date < m_rows[b].Date;
        if (column == Amount)
            return m_rows[a].Grand_Total < m_rows[b].Grand_Total;
        return texts[a] < texts[b];
    };
    // Descending swaps the arguments instead of negating less, which would put equal rows before
    // each other and break the ordering std::stable_sort requires. Equal rows keep their previous
    // order in both directions, so sorting by date and then by account leaves an account's rows in
    // date order.
    if (m_ascending)
        std::stable_sort(order.begin(), order.end(), less);
    else
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return less(b, a); });
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    for (size_t i : order)
        sorted.push_back(std::move(m_rows[i]));
    m_rows = std::move(sorted);
    if (m_current >= 0)
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].Key == current)
                m_current = int(i);
}
