/*
 * Builds the SQL of the customers list, runs it and keeps the rows with the indexes that follow
 * the card. Statement and Special_Statement turn a request into a Query; Load runs it, folds the
 * number rows into one row per customer and keeps the request in m_shown, which Follow_Customer
 * later runs again in narrowed form. Current, Refresh and Selected are positions in Rows, so
 * removing and sorting rows must move them too. Row contents are made in fill, whichever statement
 * a row comes from.
 */
#include "CustomerListLogic.h"

#include "CustomerCardLogic.h"
#include "CustomerSearchKeys.h"
#include "Database.h"
#include "ModuleAccounting.h"
#include "ModuleGeneral.h"
#include "Regional.h"
#include "Texts.h"

#include <QSqlQuery>
#include <algorithm>
#include <numeric>
#include <set>

namespace {

// Customers without a region row are listed too, with an empty region; rows come in customer
// and slot order, so that a customer's numbers are adjacent and its first number comes first.
const QString kSelect = QStringLiteral(
    "SELECT C.CST_Sequence, C.CST_Subscriber_Code, C.CST_Name, L.CLI_Phone_Number, R.RGN_Description, C.CST_Distinc_Address, "
    "C.CST_Total_Debit, C.CST_Total_Credit, C.CST_Last_Action_Date "
    "FROM CUSTOMERS C LEFT JOIN CLIDATA L ON C.CST_Sequence = L.CLI_Customer_Sequence "
    "LEFT JOIN REGIONS R ON R.RGN_Code = C.CST_Region_Code ");
// Load spots a customer's further numbers by comparing with the row before, so without this order
// a customer could be listed and counted twice.
const QString kOrder = QStringLiteral(" ORDER BY C.CST_Sequence, L.CLI_Sub_Sequence");

// The list statement of a condition (without "WHERE"; empty: every customer).
QString listSql(const QString& condition)
{
    // kSelect ends with a blank and kOrder starts with one, so a condition needs no blanks of its
    // own at either end.
    return kSelect + (condition.isEmpty() ? QString() : QStringLiteral("WHERE ") + condition) + kOrder;
}

// Folds the column only; the bound pattern must have gone through turkishUpper as well, or the two
// sides would not meet.
QString likeTr(const QString& column)
{
    return SqlDialect::likeClause(SqlDialect::upperTr(column));
}

} // namespace

CustomerListLogic::CustomerListLogic(Database& db, Environment env) : m_db(db), m_env(std::move(env))
{
    // A caller can hand over an empty function, and calling that in Special_Statement would throw
    // std::bad_function_call.
    if (!m_env.Today)
        m_env.Today = [] { return QDate::currentDate(); };
}

// The cell text by column number, which sortRows also compares for the columns that have no value
// of their own to sort by. An unknown column gives an empty text.
QString CustomerListLogic::List_Row::text(int column) const
{
    switch (column) {
    case Col_Code:
        return Code;
    case Col_Name:
        return Name;
    case Col_Phone:
        return Phone;
    case Col_Address:
        return Address;
    case Col_Balance:
        return Balance_Text;
    case Col_Date:
        return Date_Text;
    case Col_Region:
        return Region;
    default:
        return {};
    }
}

// The values in Binds must stand in the order of the question marks in Condition. A kind without a
// case here leaves the condition empty, which lists customers of every record type, not just those
// of type 0 as Kind_All does.
CustomerListLogic::Query CustomerListLogic::Statement(int kind, const QString& text) const
{
    Query q;
    switch (kind) {
    case Kind_All:
        q.Condition = QStringLiteral("C.CST_Record_Type = 0");
        break;
    case Kind_Region:
        q.Condition = QStringLiteral("C.CST_Region_Code >= ? AND C.CST_Region_Code <= ? AND C.CST_Record_Type = 0");
        // The subtree is a range of texts: for region 1.2 the bounds are 1.2 and 1.2.999, so 1.2.5
        // falls between them and 1.3 lies above.
        q.Binds = {text, text + QStringLiteral(".999")};
        break;
    case Kind_Search: {
        // Code and the addresses take the text as typed, name and number without its outer
        // blanks; both sides in Turkish upper case, so "ı" finds "I" and "i" finds "İ".
        const QString raw = SqlDialect::likePattern(SqlDialect::turkishUpper(text), true, true);
        const QString trimmed = SqlDialect::likePattern(SqlDialect::turkishUpper(text.trimmed()), true, true);
        // The LIKE stays on the customers the indexes name: it decides, per number row, which
        // rows are listed (a customer found by its second number shows that number).
        const QString match = QStringLiteral("(") + likeTr(QStringLiteral("C.CST_Subscriber_Code")) + QStringLiteral(" OR ")
            + likeTr(QStringLiteral("C.CST_Distinc_Address")) + QStringLiteral(" OR ")
            + likeTr(QStringLiteral("C.CST_Path_Defination")) + QStringLiteral(" OR ")
            + likeTr(QStringLiteral("C.CST_Invoice_Address")) + QStringLiteral(" OR ") + likeTr(QStringLiteral("C.CST_Name"))
            + QStringLiteral(" OR ") + SqlDialect::likeClause(QStringLiteral("L.CLI_Phone_Number")) + QStringLiteral(")");
        // One value for each LIKE above, in the same order: code, three addresses, name, number.
        // The number's pattern is not upper-cased because its column is compared as stored.
        const QVariantList matchBinds = {raw, raw, raw, raw, trimmed, SqlDialect::likePattern(text.trimmed(), true, true)};
        q.Condition = QStringLiteral("C.CST_Record_Type = 0 AND ");
        // Without keys the condition is the LIKE part alone, which gives the same kind of result
        // by comparing more customers.
        if (const auto keys = CustomerSearchKeys::Of(m_db.dialect(), SqlDialect::turkishUpper(text),
                                                     SqlDialect::turkishUpper(text.trimmed()), text.trimmed())) {
            q.Condition += QStringLiteral("C.CST_Sequence IN (") + keys->Sql + QStringLiteral(") AND ");
            // The key values come first because their subselect stands before the LIKE part in the
            // condition.
            q.Binds = keys->Binds;
        }
        q.Condition += match;
        q.Binds << matchBinds;
        // The first customers found, then their matching rows.
        q.Cut_Sql = kSelect
            + QStringLiteral("WHERE C.CST_Sequence IN (SELECT DISTINCT C.CST_Sequence FROM CUSTOMERS C "
                             "LEFT JOIN CLIDATA L ON C.CST_Sequence = L.CLI_Customer_Sequence WHERE ")
            + q.Condition + QStringLiteral(" ORDER BY C.CST_Sequence LIMIT ?) AND ") + match + kOrder;
        // Values in the order of the text: those of the inner condition, the limit, then the LIKE
        // values a second time for the outer match. The limit is 201 for a kLimit of 200; the one
        // customer too many is how Load learns that the list is cut. DISTINCT makes the limit
        // count customers, not number rows.
        q.Cut_Binds = q.Binds;
        q.Cut_Binds << kLimit + 1 << matchBinds;
        break;
    }
    case Kind_One:
        q.Condition = QStringLiteral("C.CST_Sequence = ?");
        // The sequence arrives as text; a text that is no number becomes 0.
        q.Binds = {text.toLongLong()};
        break;
    default:
        break;
    }
    // Built for a search with Cut_Sql too, since Load runs this one when Limited is off, as it is
    // after a click on the label.
    q.Sql = listSql(q.Condition);
    return q;
}

// Not const, as kind 3 writes to the database while the statement is being made, even if the
// caller never runs it.
CustomerListLogic::Query CustomerListLogic::Special_Statement(int kind)
{
    const SqlDialect& d = m_db.dialect();
    const QDate today = m_env.Today();
    // This date is taken as "no action yet": kinds 0 and 1 keep such customers out, kind 2 asks
    // for exactly them.
    const QVariant never = d.bindDate(QDate(1900, 1, 1));
    Query q;
    switch (kind) {
    case 0:
    case 1:
        q.Condition = QStringLiteral("(C.CST_Last_Action_Date < ?) AND (C.CST_Last_Action_Date > ?)");
        // On 31 March kind 0 lists the customers whose last action lies before 1 March; kind 1
        // goes back 60 days instead of 30.
        q.Binds = {d.bindDate(today.addDays(kind == 0 ? -30 : -60)), never};
        break;
    case 2:
        q.Condition = QStringLiteral("(C.CST_Last_Action_Date = ?)");
        q.Binds = {never};
        break;
    case 3:
        // Must run before the statement does, because the condition compares with the trend
        // column. A customer with a trend of 7 and a last action 10 days ago is listed; one with a
        // trend of 0 is not.
        ModuleAccounting::Update_Ordering_Trends(m_db);
        q.Condition = d.daysBetween(QStringLiteral("C.CST_Last_Action_Date"), QStringLiteral("?"))
            + QStringLiteral(" > C.CST_Avg_Ordering_Trend AND C.CST_Avg_Ordering_Trend > 0");
        q.Binds = {d.bindDate(today)};
        break;
    default:
        break;
    }
    q.Sql = listSql(q.Condition);
    return q;
}

// A negative amount is negated before formatting, so that the brackets replace the minus sign;
// zero takes the plain form.
QString CustomerListLogic::Format_List_Balance(Money balance, const QLocale& locale)
{
    if (balance < Money())
        return QLatin1Char('(') + CustomerCardLogic::Format_Amount(-balance, locale) + QLatin1Char(')');
    return CustomerCardLogic::Format_Amount(balance, locale);
}

// Reads the columns by position, so a change to the column order in kSelect must be made here as
// well. The query must already stand on a row.
CustomerListLogic::List_Row CustomerListLogic::fill(const QSqlQuery& q) const
{
    List_Row r;
    r.Sequence = long(q.value(0).toLongLong());
    r.Code = Texts::rightTrimmed(q.value(1).toString());
    r.Name = Texts::rightTrimmed(q.value(2).toString());
    // The left join gives NULL for a customer without a number; the phone then stays empty and is
    // not red.
    if (!q.value(3).isNull()) {
        QString digits = ModuleGeneral::Phone_Digits(q.value(3).toString());
        QString formatted;
        if (ModuleGeneral::Format_Phone_Number(digits, formatted, m_env.Phone_Display_Mask, m_env.Phone_Valid_Masks)) {
            r.Phone = formatted;
        } else {
            // A number that cannot be formatted is still shown, as stored, and marked red.
            r.Phone = Texts::rightTrimmed(q.value(3).toString());
            r.Phone_Red = true;
        }
    }
    r.Region = Texts::rightTrimmed(q.value(4).toString());
    r.Address = Texts::rightTrimmed(q.value(5).toString());
    const Money debit = Money::fromVariant(q.value(6));
    const Money credit = Money::fromVariant(q.value(7));
    // A debit of 100 and a credit of 130 give -30, shown in brackets and in red.
    r.Balance = debit - credit;
    r.Balance_Text = Format_List_Balance(r.Balance, m_env.Locale);
    r.Balance_Red = credit > debit;
    const QDate date = m_db.dialect().readDateTime(q.value(8)).date();
    // Earlier dates, the 1900 marker among them, leave Last_Date invalid and the text empty.
    if (date.isValid() && date > QDate(2000, 1, 1)) {
        r.Last_Date = date;
        r.Date_Text = Regional::Short_Date(date);
    }
    return r;
}

long CustomerListLogic::Load(const Query& query)
{
    // All that belongs to the previous list goes before the statement runs, so an error thrown by
    // the query leaves an empty list and not old rows under a new request. The sort column is kept
    // on purpose of the later sortRows call.
    Rows.clear();
    Current = Refresh = Selected = -1;
    Bill_Customer = 0;
    Label_Link.reset();
    Label_Enabled = false;
    m_shown = query;
    m_newestSeen = 0;
    const bool cut = query.Limited && !query.Cut_Sql.isEmpty();
    QSqlQuery q = cut ? m_db.query(query.Cut_Sql, query.Cut_Binds) : m_db.query(query.Sql, query.Binds);
    long n = 0;
    long last = 0;
    bool any = false;
    // One pass: rows of a customer are adjacent; its first row fills the item, the count goes
    // on past the limit for the label.
    while (q.next()) {
        const long sequence = long(q.value(0).toLongLong());
        // The flag lets a first customer with sequence 0 through, which would otherwise look like
        // a repeat of the starting value.
        if (any && sequence == last)
            continue;
        any = true;
        last = sequence;
        // Taken before the limit is tested, so that customers counted but not listed raise it as
        // well.
        m_newestSeen = std::max(m_newestSeen, sequence);
        ++n;
        if (!query.Limited || n <= kLimit)
            Rows.push_back(fill(q));
    }
    if (n == 0) {
        Label_Text = QStringLiteral(" Hiç kayıt bulunamadı.");
    } else if (query.Limited && n > kLimit) {
        Label_Enabled = true;
        // With 250 customers counted the label starts with "200/250"; a cut statement stops at
        // 201, so the total is unknown and "200+" is shown.
        Label_Text = (cut ? QStringLiteral("200+") : QStringLiteral("200/") + QString::number(n))
            + QStringLiteral(" Kayıt Listeleniyor. Tümünü Listelemek için bu linke tıklayın.");
        Label_Link = query;
        Label_Link->Limited = false;
    } else {
        Label_Text = QString::number(n) + QStringLiteral(" Kayıt Listelendi.");
    }
    // The limit has already picked customers by sequence, so only those listed are sorted. Sorting
    // comes before the indexes are set, which makes the first row on screen the current one.
    if (m_sortColumn >= 0)
        sortRows();
    if (Rows.empty())
        return 0;
    Current = Refresh = Selected = 0;
    Bill_Customer = Rows[0].Sequence;
    return Bill_Customer;
}

std::optional<long> CustomerListLogic::Label_Clicked()
{
    if (!Label_Enabled || !Label_Link)
        return std::nullopt;
    // The copy is needed: Load resets Label_Link before it has stored its argument, and a
    // reference into it would dangle.
    const Query whole = *Label_Link;
    return Load(whole);
}

std::optional<CustomerListLogic::List_Row> CustomerListLogic::Read_Row(long sequence)
{
    const Query query = Statement(Kind_One, QString::number(sequence));
    QSqlQuery q = m_db.query(query.Sql, query.Binds);
    if (!q.next())
        return std::nullopt;
    return fill(q);
}

// When the customer is gone the old row stays as it is. The row keeps its place even if the value
// of the sort column has changed.
bool CustomerListLogic::Refresh_Customer_Row()
{
    if (Refresh < 0 || Refresh >= int(Rows.size()))
        return false;
    std::optional<List_Row> row = Read_Row(Rows[size_t(Refresh)].Sequence);
    if (!row)
        return false;
    Rows[size_t(Refresh)] = std::move(*row);
    return true;
}

bool CustomerListLogic::Append_Customer_Row(long sequence)
{
    std::optional<List_Row> row = Read_Row(sequence);
    if (!row)
        return false;
    // Followed in already (Follow_Customer), the customer keeps its one row.
    int index = Row_Of(sequence);
    if (index < 0) {
        // Goes to the end whatever the sort; the rows are put in order again by the next Load or
        // header click.
        Rows.push_back(std::move(*row));
        index = int(Rows.size()) - 1;
    } else {
        Rows[size_t(index)] = std::move(*row);
    }
    Current = Refresh = index;
    return true;
}

int CustomerListLogic::Row_Of(long sequence) const
{
    const auto found = std::find_if(Rows.begin(), Rows.end(), [sequence](const List_Row& r) { return r.Sequence == sequence; });
    return found == Rows.end() ? -1 : int(found - Rows.begin());
}

CustomerListLogic::Followed CustomerListLogic::Follow_Customer(long sequence)
{
    Followed result;
    if (!m_shown)
        return result;
    if (sequence > 0) {
        const int listed = Row_Of(sequence);
        if (listed >= 0) {
            // A listed customer is re-read without testing the request again, so it stays even if
            // its new data no longer fits.
            if (std::optional<List_Row> row = Read_Row(sequence)) {
                Rows[size_t(listed)] = std::move(*row);
                result.Reread = listed;
            }
        }
    }
    // The request shown, narrowed to the customer given and to those made since it ran.
    const QString narrowed = QStringLiteral("(C.CST_Sequence = ? OR C.CST_Sequence > ?)");
    // The two extra values follow those of the condition, as narrowed stands last. With
    // m_newestSeen at 500 and customer 320 given, the query looks at 320 and at 501 and above.
    QVariantList binds = m_shown->Binds;
    binds << qlonglong(sequence) << qlonglong(m_newestSeen);
    QSqlQuery q = m_db.query(
        listSql(m_shown->Condition.isEmpty() ? narrowed : QStringLiteral("(") + m_shown->Condition + QStringLiteral(") AND ") + narrowed),
        binds);
    // m_newestSeen is not raised here, so a later call finds the added customers again; this set
    // is what keeps them from being added twice.
    std::set<long> listed;
    for (const List_Row& r : Rows)
        listed.insert(r.Sequence);
    while (q.next()) {
        const long found = long(q.value(0).toLongLong());
        if (!listed.insert(found).second)
            continue; // listed already, or a further number of a customer just added
        Rows.push_back(fill(q));
        ++result.Appended;
    }
    if (result.Appended > 0 && !Label_Enabled)
        Label_Text = QString::number(Rows.size()) + QStringLiteral(" Kayıt Listelendi.");
    return result;
}

// With five rows, removing index 2 leaves the index at 2, now the former item 3, while removing
// index 3 goes back to 2. Bill_Customer is left as it was.
void CustomerListLogic::Remove_Customer_Row()
{
    if (Current < 0 || Current >= int(Rows.size()))
        return;
    const int i = Current + 1;
    const int c = int(Rows.size());
    // The rule as the page has always had it: c - 1, not c, so that removing the second to
    // last item also moves backwards.
    int next = -1;
    if (i < c - 1)
        next = Current; // the item after it, once this one is gone
    else if (i > 1)
        next = Current - 1;
    Rows.erase(Rows.begin() + Current);
    Current = Refresh = Selected = next;
}

// Re-reads the row being left first, so that changes made on the card show in the list; this
// happens even when there is no row to move to. Refresh stays on the old row until Item_Loaded is
// called.
long CustomerListLogic::move(int step)
{
    if (Current < 0 || Current >= int(Rows.size()))
        return 0;
    const int old = Current;
    Refresh = old;
    Refresh_Customer_Row();
    const int to = old + step;
    if (to < 0 || to >= int(Rows.size()))
        return 0;
    Current = Selected = to;
    Bill_Customer = Rows[size_t(to)].Sequence;
    return Bill_Customer;
}

long CustomerListLogic::Request_Next()
{
    return move(1);
}

long CustomerListLogic::Request_Previous()
{
    return move(-1);
}

long CustomerListLogic::Item_Clicked(int index)
{
    if (index < 0 || index >= int(Rows.size()))
        return 0;
    Current = Selected = index;
    Bill_Customer = Rows[size_t(index)].Sequence;
    return Bill_Customer;
}

void CustomerListLogic::Header_Clicked(int column)
{
    if (column < 0 || column >= Col_Count)
        return;
    // Another column takes over the present direction: after a descending sort by name, a click on
    // the balance sorts descending too.
    if (column == m_sortColumn)
        m_ascending = !m_ascending;
    m_sortColumn = column;
    sortRows();
}

// Sorts a list of positions instead of the rows, so that the way each row went is known and the
// three indexes can follow their customers.
void CustomerListLogic::sortRows()
{
    std::vector<int> order(Rows.size());
    std::iota(order.begin(), order.end(), 0);
    const int column = m_sortColumn;
    auto less = [&](int a, int b) {
        const List_Row& x = Rows[size_t(a)];
        const List_Row& y = Rows[size_t(b)];
        // Amounts and dates by value: their texts do not sort ("1.234,00" before "9,00").
        if (column == Col_Balance)
            return x.Balance < y.Balance;
        // An invalid date has the smallest Julian day, so customers without a date come first when
        // ascending.
        if (column == Col_Date)
            return x.Last_Date.toJulianDay() < y.Last_Date.toJulianDay();
        return QString::localeAwareCompare(x.text(column), y.text(column)) < 0;
    };
    // Descending swaps the arguments; negating the result would call equal rows less than each
    // other, which the sort does not allow. Equal rows keep their order both ways.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return m_ascending ? less(a, b) : less(b, a); });
    std::vector<List_Row> sorted;
    sorted.reserve(Rows.size());
    std::vector<int> where(Rows.size());
    for (size_t k = 0; k < order.size(); ++k) {
        // An order of 2, 0, 1 gives a where of 1, 2, 0: the row that was first is now second.
        sorted.push_back(std::move(Rows[size_t(order[k])]));
        where[size_t(order[k])] = int(k);
    }
    Rows = std::move(sorted);
    for (int* index : {&Current, &Refresh, &Selected})
        if (*index >= 0 && *index < int(where.size()))
            *index = where[size_t(*index)];
}
