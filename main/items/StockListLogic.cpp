#include "StockListLogic.h"

#include "Database.h"
#include "Regional.h"
#include "SqlDialect.h"
#include "StockDetailLogic.h"
#include "Texts.h"

#include <QSqlQuery>
#include <algorithm>

namespace {

const QString kSelect = QStringLiteral(
    "SELECT STH_Sequence, STH_Action_Date, STH_Type, STH_WayBill_Number, STH_Invoice_Number, STH_Grand_Total, "
    "STH_Inlet_WareHouse, STH_Outlet_WareHouse, STH_Source_Order, CST_Name "
    "FROM STOCKS_H LEFT JOIN CUSTOMERS ON CUSTOMERS.CST_Sequence = STOCKS_H.STH_Account ");

// The day of a date column. The embedded engine's canonical text is read by hand: parsing it
// through QDateTime formats and the local time zone cost more than the rest of a row.
QDate Day_Of(const SqlDialect& dialect, const QVariant& value)
{
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        const QStringView v(text);
        if (v.size() >= 10 && v.at(4) == u'-' && v.at(7) == u'-') {
            bool y = false, m = false, d = false;
            const QDate day(v.left(4).toInt(&y), v.mid(5, 2).toInt(&m), v.mid(8, 2).toInt(&d));
            if (y && m && d && day.isValid())
                return day;
        }
    }
    return dialect.readDateTime(value).date();
}

} // namespace

QString StockListLogic::Row::Text(int column) const
{
    switch (column) {
    case StockListLogic::FicheNo:
        return QString::number(Key);
    case StockListLogic::Date:
        return Regional::Short_Date(Date);
    case StockListLogic::Type:
        return Type_Name;
    case StockListLogic::Warehouse:
        return Warehouse_Text;
    case StockListLogic::Account:
        return Account_Text;
    case StockListLogic::WayBill:
        return WayBill_Number;
    case StockListLogic::Invoice:
        return Invoice_Number;
    case StockListLogic::Amount:
        return Regional::Turkish().toString(Grand_Total.roundHalfUp2().toDouble(), 'f', 2);
    case StockListLogic::SourceOrder:
        return Source_Order == 0 ? QString() : QString::number(Source_Order);
    default:
        return {};
    }
}

QString StockListLogic::Warehouse_Name(long sequence) const
{
    for (const auto& w : m_env.Warehouses)
        if (w.WRH_Sequence == sequence)
            return w.WRH_Description;
    return {};
}

QString StockListLogic::Warehouse_Text(int type, long inlet, long outlet) const
{
    switch (type) {
    case 0:
    case 1:
    case 3:
    case 9:
        return Warehouse_Name(outlet) + QStringLiteral(" >>>");
    case 2:
    case 4:
        return Warehouse_Name(inlet) + QStringLiteral(" <<<");
    case 8:
        return Warehouse_Name(inlet);
    default:
        return {};
    }
}

std::vector<StockListLogic::Row> StockListLogic::Read(const QString& where, const QVariantList& binds)
{
    Database& db = *m_env.Db;
    std::vector<Row> out;
    QSqlQuery q = db.query(kSelect + where, binds);
    while (q.next()) {
        Row r;
        r.Key = long(q.value(0).toLongLong());
        r.Date = Day_Of(db.dialect(), q.value(1));
        r.Type = q.value(2).toInt();
        if (r.Type >= 0 && r.Type < int(m_env.Type_Names.size()))
            r.Type_Name = m_env.Type_Names[size_t(r.Type)];
        r.WayBill_Number = q.value(3).toString();
        r.Invoice_Number = q.value(4).toString();
        r.Grand_Total = Stored_Money(q.value(5));
        const long inlet = long(q.value(6).toLongLong());
        const long outlet = long(q.value(7).toLongLong());
        r.Source_Order = long(q.value(8).toLongLong());
        r.Warehouse_Text = Warehouse_Text(r.Type, inlet, outlet);
        r.Account_Text = r.Type > 8 ? Warehouse_Name(inlet) : Texts::rightTrimmed(q.value(9).toString());
        out.push_back(std::move(r));
    }
    return out;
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
    m_rows.clear();
    m_current = -1;
    m_sortColumn = -1;
    m_ascending = true;
    try {
        m_rows = Read(where, binds);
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

bool StockListLogic::Refresh_Current()
{
    if (m_current < 0)
        return false;
    std::vector<Row> rows = Read(QStringLiteral("WHERE STH_Sequence = ?"), {qlonglong(m_rows[size_t(m_current)].Key)});
    if (rows.empty())
        return false;
    m_rows[size_t(m_current)] = std::move(rows.front());
    return true;
}

bool StockListLogic::Add_Row(long key)
{
    std::vector<Row> rows = Read(QStringLiteral("WHERE STH_Sequence = ?"), {qlonglong(key)});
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
    if (removed < int(m_rows.size()))
        return removed;
    return removed - 1;
}

long StockListLogic::Next()
{
    if (m_current < 0)
        return 0;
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
    auto less = [column](const Row& a, const Row& b) {
        if (column == StockListLogic::Date)
            return a.Date < b.Date;
        if (column == Amount)
            return a.Grand_Total < b.Grand_Total;
        return a.Text(column) < b.Text(column);
    };
    if (m_ascending)
        std::stable_sort(m_rows.begin(), m_rows.end(), less);
    else
        std::stable_sort(m_rows.begin(), m_rows.end(), [&](const Row& a, const Row& b) { return less(b, a); });
    if (m_current >= 0)
        for (size_t i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].Key == current)
                m_current = int(i);
}
