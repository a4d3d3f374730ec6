/*
 * Builds the rows, the selection and the count label of an order list from database queries. A
 * request becomes a Condition, SQL text with its binds, which is appended to the shared columns
 * and joins; each row read is then formatted into display texts. The rows and the current and
 * loaded indexes stay in the object between calls, so single rows can be added, refreshed or
 * removed without a reload. The last request and the last search are kept too, so that they can be
 * run again or listed without their limit.
 */
#include "OrderListLogic.h"

#include "CountedOrders.h"
#include "Database.h"
#include "ModuleGeneral.h"
#include "Money.h"
#include "MoneyText.h"
#include "Texts.h"
#include "TextIndexes.h"

#include <QSqlQuery>
#include <algorithm>

const QString OrderListLogic::kAdvancedSearchRequest = QStringLiteral("**** START ADVANCED SERACH ****");

namespace {

// Minutes since midnight, so that a time compares as one number: 14:30 gives 14 * 60 + 30 = 870.
// The outer parentheses keep the sum whole wherever it is put into a condition.
const QString kOrderMinutes = QStringLiteral("((ORH_Order_Hour * 60) + ORH_Order_Minute)");
const QString kTargetMinutes = QStringLiteral("((ORH_Target_Hour * 60) + ORH_Target_Minute)");

// Two digits of 0 to 99 appended; other values as they are.
void Append_Two_Digits(QString& out, int value)
{
    // The digit arithmetic below holds for two digits only, so a value such as 120 or -1 is
    // written out as a plain number instead.
    if (value < 0 || value > 99) {
        out += QString::number(value);
        return;
    }
    // For 7 this appends '0' and then '7'; for 42 it appends '4' and '2'.
    out += QChar(u'0' + value / 10);
    out += QChar(u'0' + value % 10);
}

// The date of a date column. SQLite hands it over as "yyyy-MM-dd hh:mm:ss" text, read here
// digit by digit: the general parser costs more than the rest of a row. Anything else goes
// through the dialect.
QDate Column_Date(const QVariant& value, const SqlDialect& dialect)
{
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        // Reads `count` digits from `from` with no bounds check of its own; the length test below
        // has to come before any call. "2024-03-05 00:00:00" gives 2024, 3 and 5.
        auto number = [&](int from, int count) {
            int n = 0;
            for (int i = from; i < from + count; ++i) {
                const char16_t c = text.at(i).unicode();
                if (c < u'0' || c > u'9')
                    return -1;
                n = n * 10 + (c - u'0');
            }
            return n;
        };
        if (text.size() >= 10 && text.at(4) == QLatin1Char('-') && text.at(7) == QLatin1Char('-')) {
            const QDate date(number(0, 4), number(5, 2), number(8, 2));
            if (date.isValid())
                return date;
        }
    }
    return dialect.readDateTime(value).date();
}

} // namespace

bool OrderListLogic::Criteria::any() const
{
    // With no criterion switched on, Advanced_Condition returns an empty condition, which
    // restricts nothing.
    return std::find(Use.begin(), Use.end(), true) != Use.end();
}

OrderListLogic::OrderListLogic(Environment env) : m_env(std::move(env)) {}

// ---- Statements -------------------------------------------------------------------------------

QString OrderListLogic::List_Columns()
{
    // Fill_Order_Node reads these columns by position, from 0 for ORH_Sequence to 20 for
    // ORH_Cancel_Reason. A column added or moved here shifts the numbers there, so add new ones at
    // the end. The trailing space separates the list from the FROM that follows.
    return QStringLiteral(
        "SELECT ORH_Sequence, ORH_Status, ORH_Type, ORH_Action_Date, ORH_Order_Hour, ORH_Order_Minute, "
        "ORH_Target_Date, ORH_Target_Hour, ORH_Target_Minute, ORH_Porter_Employee, ORH_Grand_Total, "
        "ORH_Total_Collected, ORH_Total_Pieces, CST_Subscriber_Code, CST_Name, CAL_Telekom_ID, CAL_Call_Type, "
        "EMP_Name, RGN_Description, MDG_Description, ORH_Cancel_Reason ");
}

QString OrderListLogic::List_Source()
{
    // The left joins keep orders that have no customer, region, call, courier or group. The join
    // to CALLS gives an order one row per call, which the reader has to fold back into one. The
    // WHERE is there so that each condition can simply begin with AND.
    return QStringLiteral(
        "FROM (((((ORDERS_H "
        "LEFT JOIN CUSTOMERS ON CUSTOMERS.CST_Sequence = ORDERS_H.ORH_Customer) "
        "LEFT JOIN REGIONS ON CUSTOMERS.CST_Region_Code = REGIONS.RGN_Code) "
        "LEFT JOIN CALLS ON ORDERS_H.ORH_Sequence = CALLS.CAL_Order_Sequence) "
        "LEFT JOIN EMPLOYEES ON ORDERS_H.ORH_Porter_Employee = EMPLOYEES.EMP_Sequence) "
        "LEFT JOIN MDGROUPS ON ORDERS_H.ORH_MDP_Group = MDGROUPS.MDG_Sequence) "
        "WHERE ORH_Sequence > 0 ");
}

OrderListLogic::Condition OrderListLogic::Window_Condition(int listType, int kind, const QDate& day,
                                                           const QDateTime& now, const SqlDialect& dialect)
{
    // Order times are searched backwards from now and target times forwards, so the two kinds
    // differ in more than the column they use.
    const bool target = kind != kOrderTimeList;
    const QString dateColumn = target ? QStringLiteral("ORH_Target_Date") : QStringLiteral("ORH_Action_Date");
    const int h = now.time().hour();
    const int m = now.time().minute();
    const int t = 60 * h + m;
    Condition c;
    switch (listType) {
    case Last_Hour:
    case Last_4_Hours: {
        const int n = listType == Last_Hour ? 1 : 4;
        if (!target) {
            // With n = 4 at 14:30 the window starts on the same day at 60 * 10 + 30 = 630 minutes.
            // No upper bound is set in this case.
            if (h - n >= 0) {
                c.sql = QStringLiteral("AND ORH_Action_Date = ? AND %1 >= ? ").arg(kOrderMinutes);
                c.binds = {dialect.bindDate(day), 60 * (h - n) + m};
            } else {
                // The window began before midnight. With n = 1 at 00:20 it takes yesterday from 60
                // * 23 + 20 = 1400 minutes on and today up to minute 20. The outer parentheses
                // keep the OR from escaping the conditions it is joined to.
                c.sql = QStringLiteral("AND ((ORH_Action_Date = ? AND %1 >= ?) OR (ORH_Action_Date = ? AND %1 <= ?)) ")
                            .arg(kOrderMinutes);
                c.binds = {dialect.bindDate(day.addDays(-1)), 60 * (h - n + 24) + m, dialect.bindDate(day), t};
            }
        } else {
            // Both ends fall on the same day as long as the end hour is at most 23: with n = 1 at
            // 14:30 this is minutes 870 to 930.
            if (h + n <= 23) {
                c.sql = QStringLiteral("AND ORH_Target_Date = ? AND %1 >= ? AND %1 <= ? ").arg(kTargetMinutes);
                c.binds = {dialect.bindDate(day), t, 60 * (h + n) + m};
            } else {
                // The window runs past midnight. With n = 4 at 22:15 it takes this day from minute
                // 1335 on and the next day up to 60 * 2 + 15 = 135. The binds follow the order of
                // the question marks, so change both together.
                c.sql = QStringLiteral("AND ((ORH_Target_Date = ? AND %1 >= ?) OR (ORH_Target_Date = ? AND %1 <= ?)) ")
                            .arg(kTargetMinutes);
                c.binds = {dialect.bindDate(day), t, dialect.bindDate(day.addDays(1)), 60 * (h + n - 24) + m};
            }
        }
        break;
    }
    case Today:
        c.sql = QStringLiteral("AND %1 = ? ").arg(dateColumn);
        c.binds = {dialect.bindDate(day)};
        break;
    case Last_2_Days:
    case Last_7_Days:
    case Last_30_Days: {
        // Both ends are included, so the span is one less than the number of days. Seven days
        // ending on 10 March start on 4 March; for target times they run from 10 to 16 March.
        const int span = listType == Last_2_Days ? 1 : listType == Last_7_Days ? 6 : 29;
        const QDate from = target ? day : day.addDays(-span);
        const QDate to = target ? day.addDays(span) : day;
        c.sql = QStringLiteral("AND %1 >= ? AND %1 <= ? ").arg(dateColumn);
        c.binds = {dialect.bindDate(from), dialect.bindDate(to)};
        break;
    }
    case Locate_Order:
        // The located order's day by order time on both list kinds.
        c.sql = QStringLiteral("AND ORH_Action_Date = ? ");
        c.binds = {dialect.bindDate(day)};
        break;
    default:
        break;
    }
    return c;
}

OrderListLogic::Condition OrderListLogic::Text_Condition(const QString& term, const SqlDialect& dialect, int limit)
{
    // The term is folded to Turkish upper case because the columns are compared through upperTr;
    // both sides must be folded alike to match. The pattern finds the term anywhere in a text.
    const QString folded = SqlDialect::turkishUpper(term);
    const QString pattern = SqlDialect::likePattern(folded, true, true);
    auto like = [](const char* column) { return SqlDialect::likeClause(SqlDialect::upperTr(QLatin1StringView(column))); };
    Condition keys;
    // The UNION drops an order that matches in several tables, so it takes up one place under the
    // limit. Only the piece of SQL with %1 and %2 goes through arg(), which leaves the index
    // statements around it untouched.
    if (SqlDialect::textIndexServes(folded)) {
        // Each table's own folded text, joined back to the orders as the list joins them.
        const TextIndexDef& orders = TextIndexes::orders();
        const TextIndexDef& names = TextIndexes::customerNames();
        const TextIndexDef& callers = TextIndexes::callers();
        // The orders' own texts match most often (an address on every day): with a limit only
        // the newest of them can be shown, so the index stops after those. The other members
        // reach the orders through other tables, in no order of the key, and stay whole.
        keys.sql = (limit >= 0 ? dialect.textIndexNewestKeys(orders) : dialect.textIndexKeys(orders))
            + QStringLiteral(" UNION SELECT ORH_Sequence AS K FROM ORDERS_H WHERE ORH_Customer IN (SELECT K FROM (")
            + dialect.textIndexKeys(names)
            + QStringLiteral(") AS N) UNION SELECT ORH_Sequence AS K FROM ORDERS_H WHERE ORH_Customer IN "
                             "(SELECT CST_Sequence FROM CUSTOMERS WHERE CST_Region_Code IN "
                             "(SELECT RGN_Code FROM REGIONS WHERE %1)) "
                             "UNION SELECT ORH_Sequence AS K FROM ORDERS_H WHERE ORH_Porter_Employee IN "
                             "(SELECT EMP_Sequence FROM EMPLOYEES WHERE %2) "
                             "UNION SELECT CAL_Order_Sequence AS K FROM CALLS WHERE CAL_Sequence IN (SELECT K FROM (")
                  .arg(like("RGN_Description"), like("EMP_Name"))
            + dialect.textIndexKeys(callers) + QStringLiteral(") AS L)");
        // The binds stand in the order of the statement: the orders' texts, customer names, region
        // pattern, courier pattern, callers. A UNION member moved above has to move here as well.
        keys.binds << (limit >= 0 ? dialect.textIndexNewestBinds(orders, folded, limit) : dialect.textIndexBinds(orders, folded))
                   << dialect.textIndexBinds(names, folded) << pattern
                   << pattern << dialect.textIndexBinds(callers, folded);
    } else {
        // Too short for the indexes: the orders from the newest on, the calls asked per order
        // so that an order with several calls counts once against the limit.
        QStringList parts;
        // Each column adds one clause and one bind, so the two lists stay in step; the test on the
        // calls below adds the sixth of both.
        for (const char* column : {"CUSTOMERS.CST_Name", "ORDERS_H.ORH_Delivery_Address", "ORDERS_H.ORH_Address_Description",
                                   "EMPLOYEES.EMP_Name", "REGIONS.RGN_Description"}) {
            parts << like(column);
            keys.binds << pattern;
        }
        parts << QStringLiteral("EXISTS (SELECT 1 FROM CALLS WHERE CALLS.CAL_Order_Sequence = ORDERS_H.ORH_Sequence AND ")
                + like("CALLS.CAL_Telekom_ID") + QLatin1Char(')');
        keys.binds << pattern;
        // The clauses are joined by OR directly after WHERE. Another condition added to this
        // statement would need parentheses around them.
        keys.sql = QStringLiteral("SELECT ORDERS_H.ORH_Sequence AS K FROM ((ORDERS_H "
                                  "LEFT JOIN CUSTOMERS ON CUSTOMERS.CST_Sequence = ORDERS_H.ORH_Customer) "
                                  "LEFT JOIN REGIONS ON CUSTOMERS.CST_Region_Code = REGIONS.RGN_Code) "
                                  "LEFT JOIN EMPLOYEES ON ORDERS_H.ORH_Porter_Employee = EMPLOYEES.EMP_Sequence WHERE ")
            + parts.join(QStringLiteral(" OR "));
    }
    // K > 0 drops calls that belong to no order before the limit is applied, so that they take no
    // place among the newest matches. Sorting by K downwards makes the limit keep the highest
    // order numbers. A negative limit leaves LIMIT and its bind out together.
    Condition c;
    c.sql = QStringLiteral(" AND ORH_Sequence IN (SELECT K FROM (") + keys.sql
        + QStringLiteral(") AS M WHERE K > 0 ORDER BY K DESC") + (limit >= 0 ? QStringLiteral(" LIMIT ?") : QString())
        + QStringLiteral(") ");
    c.binds = keys.binds;
    if (limit >= 0)
        c.binds << limit;
    return c;
}

OrderListLogic::Condition OrderListLogic::Advanced_Condition(const Criteria& criteria, const SqlDialect& dialect)
{
    Condition c;
    QStringList parts;
    // Both helpers add a clause and its binds in the same step, which keeps the question marks and
    // the values in the same order. Both ends of a range are included.
    auto range = [&](const char* column, const QDate& from, const QDate& to) {
        parts << QStringLiteral("%1 >= ? AND %1 <= ? ").arg(QLatin1String(column));
        c.binds << dialect.bindDate(from) << dialect.bindDate(to);
    };
    auto equal = [&](const char* column, const QVariant& value) {
        parts << QStringLiteral("%1 = ? ").arg(QLatin1String(column));
        c.binds << value;
    };
    const auto& use = criteria.Use;
    if (use[Criteria::Action_Date])
        range("ORH_Action_Date", criteria.Action_From, criteria.Action_To);
    if (use[Criteria::Target_Date])
        range("ORH_Target_Date", criteria.Target_From, criteria.Target_To);
    if (use[Criteria::Customer])
        equal("ORH_Customer", qlonglong(criteria.Customer_Sequence));
    if (use[Criteria::Courier])
        equal("ORH_Porter_Employee", qlonglong(criteria.Courier_Sequence));
    if (use[Criteria::Caller_Number])
        equal("CAL_Telekom_ID", criteria.Caller_Id);
    if (use[Criteria::Order_Type])
        equal("ORH_Type", criteria.Type);
    if (use[Criteria::Order_Status])
        equal("ORH_Status", criteria.Status);
    // With nothing selected, sql stays empty rather than ending in a bare AND, and the list is
    // then not restricted.
    if (!parts.isEmpty())
        c.sql = QStringLiteral(" AND ") + parts.join(QStringLiteral(" AND ")) + QLatin1Char(' ');
    return c;
}

// ---- Lists --------------------------------------------------------------------------------------

void OrderListLogic::Log(const QString& text)
{
    // The log hook is optional. Every entry made here carries the same place name, whichever step
    // reported it.
    if (m_env.Log)
        m_env.Log(QStringLiteral("Prepare_Order_List()"), 0, text);
}

QString OrderListLogic::Count_Label_Text(int shown, int counted, bool limited)
{
    // With 100 shown and 250 counted a limited list reads "100 / 250"; with a negative count it
    // reads "100+". An empty list gets its own sentence, whatever the other arguments are.
    if (shown == 0)
        return QStringLiteral(" Hiç bir kayıt listelenmedi.");
    if (!limited)
        return QString::number(shown) + QStringLiteral(" Kayıt Listelendi.");
    // A text search stops one row after the shown ones and does not count the rest.
    const QString total = counted < 0 ? QStringLiteral("+") : QStringLiteral(" / ") + QString::number(counted);
    return QString::number(shown) + total + QStringLiteral(" Kayıt Listelendi. Tümünü Listelemek için buraya tıklayın...");
}

OrderListLogic::Prepared OrderListLogic::Prepare_Order_List(int listType, QDate day, QDate secondDate, long located)
{
    Prepared out;
    const QDateTime now = m_env.Now();
    const QDate today = now.date();
    if (!day.isValid())
        day = today;
    if (!secondDate.isValid())
        secondDate = today;
    // Stored after the missing dates are filled in but before Locate_Order replaces the day, so a
    // rerun looks the located order's date up again.
    m_last = {listType, day, secondDate, located};
    m_lastType = listType;
    m_prepared = true;
    m_label = QStringLiteral("Hiç bir kayıt listelenmedi.");
    m_labelLink = false;
    // This has to be cleared for every request: while it is set, neither the end of this method
    // nor Recount_Label writes a count over the failure message.
    m_failed = false;

    Database* db = m_env.Db;
    if (!db) {
        // Without a database the rows already held stay as they are, and the label counts those.
        m_label = Count_Label_Text(int(m_rows.size()), 0, false);
        return out;
    }
    const SqlDialect& dialect = db->dialect();

    bool locatedExists = false;
    if (located > 0) {
        // The order is looked up first because Locate_Order shows the whole day it was taken on,
        // whatever day the caller passed. A failure here is logged and does not end the request.
        try {
            QSqlQuery q = db->query(QStringLiteral("SELECT ORH_Action_Date FROM ORDERS_H WHERE ORH_Sequence = ?"),
                                    {qlonglong(located)});
            if (q.next()) {
                locatedExists = true;
                if (listType == Locate_Order)
                    day = Column_Date(q.value(0), dialect);
            }
        } catch (const DbError& e) {
            Log(e.message());
        }
    }

    Condition c;
    bool counted = false;
    bool limitedText = false;
    switch (listType) {
    case Text_Search:
        // One row more than will be shown is asked for: its presence tells that there are further
        // matches, without counting them.
        c = Text_Condition(m_term, dialect, kShownLimit + 1);
        limitedText = true;
        // A search is remembered apart from the last request, so that List_All can repeat it
        // without a limit even though List_All then becomes the last request itself.
        m_limitedType = Text_Search;
        m_limitedTerm = m_term;
        break;
    case Advanced_Search:
        c = Advanced_Condition(m_criteria, dialect);
        counted = true;
        m_limitedType = Advanced_Search;
        m_limitedCriteria = m_criteria;
        break;
    case List_All:
        // If no search came before, the condition stays empty and all orders are listed.
        if (m_limitedType == Text_Search)
            c = Text_Condition(m_limitedTerm, dialect, -1);
        else if (m_limitedType == Advanced_Search)
            c = Advanced_Condition(m_limitedCriteria, dialect);
        break;
    case Locate_Order:
        // The kind is switched before the condition is built and the rows are filled, since both
        // depend on it. It stays switched for later requests.
        m_kind = kOrderTimeList;
        c = Window_Condition(listType, m_kind, day, now, dialect);
        break;
    default:
        c = Window_Condition(listType, m_kind, day, now, dialect);
        break;
    }

    int limit = -1;
    if (counted) {
        try {
            // This count only decides whether the list is cut. The total in the label comes from
            // the distinct orders met while reading, because the join can count an order once per
            // call.
            const long count = db->scalar(QStringLiteral("SELECT COUNT(ORH_Sequence) AS CNT ") + List_Source() + c.sql,
                                          c.binds)
                                   .toLongLong();
            if (count > kCountLimit)
                limit = kShownLimit;
        } catch (const DbError& e) {
            Log(e.message());
        }
    }

    if (limitedText)
        limit = kShownLimit;

    int select = -1;
    const bool located201 = listType == Locate_Order && located > 0;
    // A located order that is already on the list is only selected, so the rows and their order
    // stay and Reloaded remains false.
    if (located201 && Row_Of(located) >= 0) {
        select = Row_Of(located);
    } else {
        m_rows.clear();
        // The indexes point into the rows just cleared, so they must go with them; Sort_Rows uses
        // them to look rows up.
        m_current = m_loaded = -1;
        out.Reloaded = true;
    }

    int distinct = int(m_rows.size());
    // Locating an order that was not found runs no query and leaves the list empty. Otherwise the
    // highest order number comes first.
    if (out.Reloaded && !(located201 && !locatedExists)) {
        try {
            QSqlQuery q = db->query(List_Columns() + List_Source() + c.sql + QStringLiteral(" ORDER BY ORH_Sequence DESC"),
                                    c.binds);
            long previous = 0;
            distinct = 0;
            while (q.next()) {
                const long order = long(q.value(0).toLongLong());
                // Repeats come from an order linked to several calls; the order by key keeps
                // them together.
                if (distinct > 0 && order == previous)
                    continue;
                previous = order;
                ++distinct;
                // Past the limit rows are no longer stored but are still counted: with a limit of
                // 100 and 250 orders, 100 rows are kept and distinct ends at 250.
                if (limit < 0 || int(m_rows.size()) < limit) {
                    m_rows.push_back(Fill_Order_Node(q, today));
                    if (order == located)
                        select = int(m_rows.size()) - 1;
                }
            }
            // Rows read one by one can fail after the first: the list is then not whole.
            if (q.lastError().isValid())
                throw Sql::failure(db->qdb(), q.lastError(), q.lastQuery());
        } catch (const DbError& e) {
            // The rows read before the failure are dropped, so that part of a list is not shown as
            // if it were all of it.
            m_rows.clear();
            Read_Failed(e);
        }
        if (m_sorting) {
            Sort_Rows();
            // Sorting moves the rows, so the index noted while reading is stale and the order is
            // looked up again.
            select = select >= 0 ? Row_Of(located) : -1;
        }
    }

    if (m_rows.empty()) {
        m_current = m_loaded = -1;
    } else {
        // Without a located row the first one is selected. An empty list leaves Selected as
        // Prepared sets it.
        if (select < 0)
            select = 0;
        m_current = m_loaded = select;
        out.Selected = select;
    }
    // A text search was cut only if the extra row arrived, that is if distinct reached kShownLimit
    // + 1. For the other lists a limit is set only after the count went over kCountLimit.
    const bool more = limitedText ? distinct > kShownLimit : limit >= 0;
    if (!m_failed) {
        m_labelDetail.clear();
        m_label = Count_Label_Text(int(m_rows.size()), limitedText ? -1 : distinct, more);
        m_labelLink = more && !m_rows.empty();
    }
    return out;
}

void OrderListLogic::Read_Failed(const DbError& e)
{
    Log(e.detail().isEmpty() ? e.message() : e.message() + QLatin1Char(' ') + e.detail());
    // It says so rather than that there are no orders.
    m_failed = true;
    // A short sentence that fits the label; why, at the length the driver gives it, goes
    // to its tooltip.
    m_label = QStringLiteral("Liste okunamadı.");
    m_labelDetail = e.message();
    m_labelLink = false;
}

bool OrderListLogic::Select_Order_List_Type(int kind)
{
    // Only the kind changes; the rows keep their old time texts until the list is prepared again.
    // The result tells whether a request exists that Rerun_Last_Request can repeat.
    m_kind = kind;
    return m_prepared;
}

OrderListLogic::Prepared OrderListLogic::Rerun_Last_Request()
{
    return Prepare_Order_List(m_last.type, m_last.day, m_last.second, m_last.located);
}

int OrderListLogic::Row_Of(long order) const
{
    // The search runs from the end, where Add_Order_Node puts new rows on an unsorted list. If an
    // order is held twice, its last row is found.
    for (int i = int(m_rows.size()) - 1; i >= 0; --i)
        if (m_rows[size_t(i)].Order == order)
            return i;
    return -1;
}

// ---- Rows ---------------------------------------------------------------------------------------

QString OrderListLogic::Time_Text(const QDate& date, int hour, int minute, const QDate& today)
{
    // Built by hand: the list fills thousands of rows.
    QString out;
    out.reserve(20);
    // 5 March 2024 at 9:07 gives "05.03.2024   09:07", and the same time today gives "Bugün-
    // 09:07". An invalid date adds nothing, so only the spaces and the time remain.
    if (date == today) {
        out += QStringLiteral("Bugün-");
    } else if (date.isValid()) {
        Append_Two_Digits(out, date.day());
        out += QLatin1Char('.');
        Append_Two_Digits(out, date.month());
        out += QLatin1Char('.');
        out += QString::number(date.year()).rightJustified(4, QLatin1Char('0'));
    }
    out += QStringLiteral("   ");
    Append_Two_Digits(out, hour);
    out += QLatin1Char(':');
    Append_Two_Digits(out, minute);
    return out;
}

OrderListLogic::Row OrderListLogic::Fill_Order_Node(const QSqlQuery& q, const QDate& today) const
{
    // The database is used without a check, so callers make sure that it is there. The numbers
    // passed to value() are positions in List_Columns.
    const SqlDialect& dialect = m_env.Db->dialect();
    Row r;
    r.Order = long(q.value(0).toLongLong());
    r.Status = q.value(1).toInt();
    const int type = q.value(2).toInt();
    auto& t = r.Texts;
    if (m_kind == kOrderTimeList)
        t[0] = Time_Text(Column_Date(q.value(3), dialect), q.value(4).toInt(), q.value(5).toInt(), today);
    else
        t[0] = Time_Text(Column_Date(q.value(6), dialect), q.value(7).toInt(), q.value(8).toInt(), today);
    t[1] = QString::number(r.Order);
    // A missing profile, a style index outside the list or an unknown status leaves the status
    // text empty instead of reading past an array.
    if (m_env.Profile && m_env.Application_Style_Index >= 0
        && size_t(m_env.Application_Style_Index) < m_env.Profile->App_Styles.size() && r.Status >= 0
        && r.Status < ModuleLocalization::kStatusCount)
        t[2] = m_env.Profile->App_Styles[size_t(m_env.Application_Style_Index)].OSTDESCS[size_t(r.Status)];
    // A merged bill is no cancellation: it says where its lines went.
    if (const QString reason = Texts::rightTrimmed(q.value(20).toString()); CountedOrders::Is_Merged_Away(r.Status, reason))
        t[2] = reason;
    // An order without a call has null here from the left join, and its phone cell stays empty.
    if (!q.isNull(15)) {
        QString number = q.value(15).toString();
        QString formatted;
        if (m_env.Profile)
            ModuleGeneral::Format_Phone_Number(number, formatted, m_env.Profile->Phone_Display_Mask,
                                               m_env.Profile->Phone_Valid_Masks);
        else
            formatted = number.trimmed();
        t[3] = formatted;
    }
    // Type 8 replaces whatever the phone cell holds, while type 9 adds to it. Both therefore come
    // after the number has been formatted.
    if (type == 8)
        t[3] = QStringLiteral("(WEB App.)");
    else if (type == 9)
        t[3] += QStringLiteral(" (ivr)");
    t[4] = Texts::rightTrimmed(q.value(14).toString());
    t[5] = Texts::rightTrimmed(q.value(18).toString());
    t[6] = Texts::rightTrimmed(q.value(19).toString());
    if (q.value(9).toLongLong() > 0)
        t[7] = Texts::rightTrimmed(q.value(17).toString());
    const Money total = Money::fromVariant(q.value(10));
    // The last two cells change meaning with this setting: pieces and total, or total and what is
    // still owed. Column_Headers has to be given the same setting for the captions to fit.
    if (m_env.Scan_Pieces) {
        t[8] = QString::number(q.value(12).toInt());
        t[9] = MoneyText::Text(total, MoneyText::Grouped());
    } else {
        t[8] = MoneyText::Text(total, MoneyText::Grouped());
        t[9] = MoneyText::Text(CountedOrders::Owed(r.Status, total, Money::fromVariant(q.value(11))), MoneyText::Grouped());
    }
    return r;
}

bool OrderListLogic::Read_Row(long order, Row& row)
{
    // An order with several calls gives several rows, of which the first is taken. `row` is
    // written only when the order was found, so on false the caller's row is unchanged.
    QSqlQuery q = m_env.Db->query(List_Columns() + List_Source() + QStringLiteral("AND ORH_Sequence = ?"),
                                  {qlonglong(order)});
    if (!q.next())
        return false;
    row = Fill_Order_Node(q, m_env.Now().date());
    return true;
}

bool OrderListLogic::Refresh_Order_Node(int row)
{
    if (row < 0 || row >= int(m_rows.size()) || !m_env.Db)
        return false;
    return Read_Row(m_rows[size_t(row)].Order, m_rows[size_t(row)]);
}

int OrderListLogic::Add_Order_Node(long order)
{
    Row r;
    if (!m_env.Db || !Read_Row(order, r))
        return -1;
    // An unsorted list takes the new row at its end; a sorted one takes it where the current sort
    // puts it.
    const int at = m_sorting ? Sorted_Position(r) : int(m_rows.size());
    m_rows.insert(m_rows.begin() + at, r);
    // Rows at or after the insertion point move down by one, so the indexes follow their orders.
    // An index of -1 stays as it is, because `at` is never negative.
    if (m_current >= at)
        ++m_current;
    if (m_loaded >= at)
        ++m_loaded;
    Recount_Label();
    return at;
}

int OrderListLogic::Remove_Order_Node(int row)
{
    const int count = int(m_rows.size());
    if (row < 0 || row >= count)
        return -1;
    m_rows.erase(m_rows.begin() + row);
    // The row after the removed one, else the one before: the first of two rows leaves the
    // other selected.
    int next = -1;
    // Of three rows, removing row 1 selects the old row 2, which is now row 1; removing row 2
    // selects row 1. Removing the only row leaves -1.
    if (row < count - 1)
        next = row;
    else if (row > 0)
        next = row - 1;
    m_current = m_loaded = next;
    Recount_Label();
    return next;
}

void OrderListLogic::Recount_Label()
{
    // A failure stays said; a cut-off search keeps its link (its total was counted once).
    if (!m_failed && !m_labelLink)
        m_label = Count_Label_Text(int(m_rows.size()), 0, false);
}

int OrderListLogic::Update_Single_Order_Node_With_Sequence(long order)
{
    const int row = Row_Of(order);
    // The row is returned even if the refresh found nothing; -1 means only that the order is not
    // on this list.
    if (row >= 0)
        Refresh_Order_Node(row);
    return row;
}

// ---- Sorting ------------------------------------------------------------------------------------

bool OrderListLogic::Row_Less(const Row& a, const Row& b) const
{
    // The texts are compared as they are displayed, not the values behind them. Descending swaps
    // the operands rather than negating the result, because equal rows must compare as not less in
    // both directions for the sort and the search to work.
    const QString& x = a.Texts[size_t(m_sortColumn)];
    const QString& y = b.Texts[size_t(m_sortColumn)];
    return m_sortDescending ? y < x : x < y;
}

void OrderListLogic::Sort_Rows()
{
    // Positions change in the sort, so both rows are remembered by order number and looked up
    // afterwards. The stable sort leaves rows with equal texts in the order they had.
    const long current = m_current >= 0 ? m_rows[size_t(m_current)].Order : -1;
    const long loaded = m_loaded >= 0 ? m_rows[size_t(m_loaded)].Order : -1;
    std::stable_sort(m_rows.begin(), m_rows.end(), [this](const Row& a, const Row& b) { return Row_Less(a, b); });
    m_current = current >= 0 ? Row_Of(current) : -1;
    m_loaded = loaded >= 0 ? Row_Of(loaded) : -1;
}

int OrderListLogic::Sorted_Position(const Row& row) const
{
    // This relies on the rows already being sorted by the same column and direction. A row with an
    // equal text goes after those present.
    const auto it = std::upper_bound(m_rows.begin(), m_rows.end(), row,
                                     [this](const Row& a, const Row& b) { return Row_Less(a, b); });
    return int(it - m_rows.begin());
}

void OrderListLogic::Sort_By_Column(int column)
{
    if (column < 0 || column >= kColumnCount)
        return;
    // The same column again turns the direction round; another column keeps the direction in use.
    // Once m_sorting is set, reloads and added rows follow the sort too.
    if (m_sorting && column == m_sortColumn)
        m_sortDescending = !m_sortDescending;
    m_sortColumn = column;
    m_sorting = true;
    Sort_Rows();
}

// ---- Captions -----------------------------------------------------------------------------------

std::array<QString, OrderListLogic::kColumnCount> OrderListLogic::Column_Headers(int kind, bool scanPieces)
{
    // The captions stand in the order of the texts that Fill_Order_Node writes, so a column moved
    // here must move there and in Columns_Shown.
    return {kind == kOrderTimeList ? QStringLiteral("Sipariş Zamanı") : QStringLiteral("Hedef Teslim Zamanı"),
            QStringLiteral("No"),
            QStringLiteral("Durum"),
            QStringLiteral("Telefon No"),
            QStringLiteral("Müşteri"),
            QStringLiteral("Bölge"),
            QStringLiteral("Sevk Grubu"),
            QStringLiteral("Teslimatçı"),
            scanPieces ? QStringLiteral("Adet") : QStringLiteral("Tutar"),
            scanPieces ? QStringLiteral("Tutar") : QStringLiteral("Bakiye")};
}

std::array<bool, OrderListLogic::kColumnCount> OrderListLogic::Columns_Shown(bool massDispatchMode)
{
    // Only the seventh column, the dispatch group, depends on the mode.
    return {true, true, true, true, true, true, massDispatchMode, true, true, true};
}

QString OrderListLogic::List_Label(int kind)
{
    return kind == kOrderTimeList ? QStringLiteral("Sipariş Listesi") : QStringLiteral("Hedef Teslim Listesi");
}
