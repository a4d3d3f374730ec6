/*
 * Turns a search text into one SQL statement and groups its rows into customer entries, looks up
 * couriers, and does the arithmetic of the touch strips. The text's prefix picks one of three
 * customer statements that share a column list, so one reading loop serves them by position. The
 * grouping relies on the statements sorting the rows of a customer together. The strip functions
 * hold no state: position and speed come from the caller, who repeats the glide step until it
 * returns false.
 */
#include "CustomerListLogic.h"

#include "CustomerSearchKeys.h"
#include "Database.h"
#include "SqlDialect.h"

#include <QSqlQuery>
#include <algorithm>

namespace CustomerListLogic {

namespace {

// Load_Customers reads these columns by position (0 to 3, 5 and 6), so a change of order here must
// be made there too. CLI_Phone_Number needs the CLIDATA join that each statement adds.
const QString kColumns = QStringLiteral(
    "SELECT CUSTOMERS.CST_Sequence, CST_Subscriber_Code, CST_Name, CST_Distinc_Address, CST_Record_Type, "
    "CLI_Phone_Number, CST_LoyalityId FROM CUSTOMERS ");

// The column is upper-cased in SQL to match a pattern folded by turkishUpper. Its name goes into
// the SQL text unbound, so pass only names written in the code.
QString Like(const char* column)
{
    return SqlDialect::likeClause(SqlDialect::upperTr(QLatin1StringView(column)));
}

} // namespace

Statement Free_Text_Statement(const SqlDialect& dialect, const QString& searchText)
{
    const QString folded = SqlDialect::turkishUpper(searchText);
    const QString pattern = SqlDialect::likePattern(folded, true, true);
    Statement out;
    out.Sql = kColumns + QStringLiteral("LEFT JOIN CLIDATA ON CLI_Customer_Sequence = CUSTOMERS.CST_Sequence "
                                        "WHERE CST_Record_Type = 0 AND ");
    // A text long enough for the folded-text indexes compares only the customers they name
    // (and the holder of the text as loyalty id); the LIKE below still decides per row, so a
    // customer found by one number lists that number.
    if (const auto keys = CustomerSearchKeys::Folded(dialect, folded)) {
        out.Sql += QStringLiteral("CUSTOMERS.CST_Sequence IN (") + keys->Sql
            + QStringLiteral(" UNION SELECT CST_Sequence AS K FROM CUSTOMERS WHERE CST_LoyalityId = ?) AND ");
        // The binds follow the placeholders in the text: those of the key query, then the loyalty
        // id, and only then those of the LIKE part. The loyalty id is compared exactly, so it is
        // bound unfolded.
        out.Binds << keys->Binds << searchText;
    }
    // The parentheses keep the OR terms under the record type and key conditions before them.
    out.Sql += QStringLiteral("(") + Like("CST_Subscriber_Code") + QStringLiteral(" OR ") + Like("CST_Name")
        + QStringLiteral(" OR ") + Like("CST_Distinc_Address") + QStringLiteral(" OR ") + Like("CST_Path_Defination")
        + QStringLiteral(" OR CST_LoyalityId = ? OR ") + Like("CLI_Phone_Number")
        + QStringLiteral(") ORDER BY CST_Name, CUSTOMERS.CST_Sequence, CLI_Sub_Sequence LIMIT ?");
    // The limit counts rows, not customers: one with three numbers uses three of the 50, and the
    // last customer listed can lose some numbers.
    out.Binds << pattern << pattern << pattern << pattern << searchText << pattern << kFreeTextRows;
    return out;
}

Customers Load_Customers(Database& db, const QString& searchText)
{
    QString sql;
    QVariantList binds;
    const QString phonePrefix = QLatin1String(kByPhone);
    const QString loyaltyPrefix = QLatin1String(kByLoyalty);
    if (searchText.startsWith(phonePrefix)) {
        sql = kColumns + QStringLiteral("INNER JOIN CLIDATA ON CLI_Customer_Sequence = CUSTOMERS.CST_Sequence "
                                        "WHERE CLI_Phone_Number = ? AND CST_Record_Type = 0 "
                                        "ORDER BY CST_Name, CUSTOMERS.CST_Sequence, CLI_Sub_Sequence");
        binds << searchText.mid(phonePrefix.size(), 100);
    } else if (searchText.startsWith(loyaltyPrefix)) {
        sql = kColumns + QStringLiteral("INNER JOIN CLIDATA ON CLI_Customer_Sequence = CUSTOMERS.CST_Sequence "
                                        "WHERE CST_LoyalityId = ? "
                                        "ORDER BY CST_Name, CUSTOMERS.CST_Sequence, CLI_Sub_Sequence");
        binds << searchText.mid(loyaltyPrefix.size(), 100);
    } else {
        const Statement text = Free_Text_Statement(db.dialect(), searchText);
        sql = text.Sql;
        binds = text.Binds;
    }
    Customers out;
    QSqlQuery q = db.query(sql, binds);
    while (q.next()) {
        const qint32 seq = q.value(0).toInt();
        // Only the entry before is compared, which is why the statements sort by CST_Sequence
        // after the name: two customers of one name would otherwise mix their rows. Keys 7, 7, 9
        // give two entries, the first with two numbers.
        if (out.empty() || out.back().Sequence != seq) {
            Customer_Entry e;
            e.Sequence = seq;
            e.Subscriber_Code = q.value(1).toString();
            e.Name = q.value(2).toString();
            e.Address = q.value(3).toString();
            e.Loyalty_Id = q.value(6).toString();
            out.push_back(std::move(e));
        }
        Customer_Entry& e = out.back();
        // The number is null when the LEFT JOIN found none; the entry then stays with an empty
        // list.
        if (!q.value(5).isNull() && e.Phones.size() < kMaxPhones)
            e.Phones << q.value(5).toString();
    }
    return out;
}

int Loyalty_Entry(const Customers& list, const QString& code)
{
    // A single hit is not enough: the free text may have matched a name or a number, so the id
    // itself is compared.
    if (list.size() == 1 && list.front().Loyalty_Id == code)
        return 0;
    return -1;
}

std::vector<Porter_Entry> Load_Porters(Database& db, const QString& searchText)
{
    std::vector<Porter_Entry> out;
    QSqlQuery q = db.query(QStringLiteral("SELECT EMP_Sequence, EMP_Name FROM EMPLOYEES WHERE EMP_Is_Porter = ? AND ")
                               + Like("EMP_Name") + QStringLiteral(" ORDER BY EMP_Name, EMP_Sequence"),
                           {SqlDialect::bindBool(true),
                            SqlDialect::likePattern(SqlDialect::turkishUpper(searchText.trimmed()), true, true)});
    while (q.next())
        out.push_back({q.value(0).toInt(), q.value(1).toString()});
    return out;
}

qint32 Porter_By_Card(Database& db, const QString& code)
{
    const QVariant v = db.scalar(QStringLiteral("SELECT EMP_Sequence FROM EMPLOYEES WHERE EMP_Is_Porter = ? AND "
                                                "EMP_Card_Id = ? ORDER BY EMP_Sequence"),
                                 {SqlDialect::bindBool(true), code});
    return v.isValid() ? v.toInt() : -1;
}

int Rows_Per_Column(int stripHeight)
{
    // Rounded down but at least one: a height of 200 gives 3 rows, 40 gives 1.
    return std::max(1, stripHeight / 64);
}

int Entry_At(int x, int y, int columnPitch, int rowPitch, int rows, int count)
{
    // Tested before dividing, as integer division rounds towards zero and would put x = -5 in the
    // first column.
    if (x < 0 || y < 0)
        return -1;
    // Entries fill a column downwards before the next one starts. With pitches 100 and 64 and 3
    // rows, the point (250, 70) is 2 * 3 + 1 = 7.
    const int index = (x / columnPitch) * rows + y / rowPitch;
    return index < count ? index : -1;
}

int Flick_Speed(int moved, qint64 elapsedMs)
{
    if (elapsedMs <= 0)
        return 0;
    // 30 pixels in 60 ms give 50; 500 pixels in 10 ms give 5000, cut to 1000.
    const int v = int(double(moved) / double(elapsedMs) * 100);
    return std::clamp(v, -1000, 1000);
}

int Flick_Velocity(int moved, qint64 elapsedMs)
{
    // Doubled after the limit, so the result reaches up to 2000 either way.
    return Flick_Speed(moved, elapsedMs) * 2;
}

bool Glide_Step(int& velocity, int& start, int stripLength, int frameLength, double slowing)
{
    if (std::abs(velocity) <= 1)
        return false;
    // The cut to a whole number brings the speed down to 1 or 0 in the end, provided `slowing` is
    // above 1: 100 becomes 83, and 2 becomes 1.
    velocity = int(velocity / slowing);
    if (start >= 0)
        start = 0;
    else if (start + velocity + stripLength > frameLength)
        start = std::min(0, start + velocity);
    else
        start = std::min(0, frameLength - stripLength);
    return std::abs(velocity) > 1;
}

} // namespace CustomerListLogic
