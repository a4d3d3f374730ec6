/*
 * Turns stored calls into the rows, limit label and click results of the call list. Build_CallList
 * picks a WHERE clause by list type, reads rows through the shared kSelect and readRow pair, and
 * lets Limit_Label word the count. Waiting_Row makes the same kind of row from a call that is not
 * stored yet. Resolve_Undefined_Number may write a customer into calls before it rereads one of
 * them. No state is kept between calls; the caller passes in the database, the masks and mostly
 * the clock.
 */
#include "CallListLogic.h"

#include "Database.h"
#include "ModuleGeneral.h"

#include <QSet>

namespace CallList {

namespace {

// readRow reads these columns by position, so a change in their order must be made there too. The
// LEFT JOIN keeps calls whose customer is 0 or missing; their customer columns come back null. The
// trailing space lets a WHERE clause follow directly.
const QString kSelect = QStringLiteral(
    "SELECT CAL_Sequence, CAL_Telekom_ID, CAL_Valid_Date, CAL_Hour, CAL_Minute, CAL_Port_Number, "
    "CAL_Caller_Customer, CAL_Order_Sequence, CAL_New_Added, CST_Subscriber_Code, CST_Name, "
    "CST_Distinc_Address FROM CALLS LEFT JOIN CUSTOMERS ON CALLS.CAL_Caller_Customer = "
    "CUSTOMERS.CST_Sequence ");

// The number as the list shows it.
QString formatted(const Environment& env, const QString& number)
{
    QString in = number, out;
    ModuleGeneral::Format_Phone_Number(in, out, env.Phone_Display_Mask, env.Phone_Valid_Masks);
    // When formatting gives nothing, the unformatted number is shown, so the cell is blank only if
    // that is blank too.
    return out.isEmpty() ? in : out;
}

// One list row from the columns of kSelect; nulls read as 0, today, "0" for the port, or "".
Row readRow(Database& db, const Environment& env, const QSqlQuery& q, const QDate& today)
{
    Row r;
    r.sequence = q.value(0).toLongLong();
    r.number = q.value(1).toString();
    const QDateTime date = db.dialect().readDateTime(q.value(2));
    // A missing or unreadable date falls back to the caller's today, so the row still has a valid
    // day.
    r.date = date.isValid() ? date.date() : today;
    r.hour = q.value(3).toInt();
    r.minute = q.value(4).toInt();
    r.port = q.value(5).isNull() ? QStringLiteral("0") : q.value(5).toString();
    r.customer = q.value(6).toLongLong();
    r.order = q.value(7).toLongLong();
    r.isNew = q.value(8).toInt() != 0;
    r.subscriberCode = q.value(9).toString();
    r.name = q.value(10).toString();
    r.address = q.value(11).toString();
    r.formattedNumber = formatted(env, r.number);
    return r;
}

// Whole days as a half-open range, so that a stored time of day never hides a call.
void dayRange(const Database& db, const QDate& from, const QDate& to, QString& where, QVariantList& binds)
{
    where += QStringLiteral("CAL_Valid_Date >= ? AND CAL_Valid_Date < ? ");
    // The end day is moved on by one because the upper bound is exclusive: from and to both 5
    // March select from 5 March up to, but not including, 6 March. A from later than to selects
    // nothing.
    binds << db.dialect().bindDate(from) << db.dialect().bindDate(to.addDays(1));
}

} // namespace

QString Undefined_Number_Text()
{
    return QStringLiteral("<Tanımsız Telefon Numarası-Tanımlamak için buraya tıklayın...>");
}

QString Waiting_Call_Text()
{
    return QStringLiteral("<Veri tabanına ulaşılamadı; arama saklandı, ulaşılınca kaydedilecek>");
}

Row Waiting_Row(const Environment& env, const CallIntake::Waiting_Call& call)
{
    Row r;
    r.sequence = 0;
    r.date = call.taken.date();
    // Takes a time field from the record only if it is a whole number from 0 to last; otherwise
    // the time the call was taken stands in. For the hour, " 7" gives 7, while "", "x" and "24"
    // give the fallback.
    const auto field = [](const QString& text, int fallback, int last) {
        bool ok = false;
        const int v = text.trimmed().toInt(&ok);
        return ok && v >= 0 && v <= last ? v : fallback;
    };
    r.hour = field(call.record.hour, call.taken.time().hour(), 23);
    r.minute = field(call.record.minute, call.taken.time().minute(), 59);
    r.port = call.record.port.left(1);
    r.number = ModuleGeneral::Phone_Digits(call.record.callerNumber);
    r.formattedNumber = formatted(env, r.number);
    r.customer = 0;
    r.order = 0;
    return r;
}

QString Row::timeText() const
{
    return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

QString Row::orderText() const
{
    return hasOrder() ? QString::number(order) : QStringLiteral("-");
}

QString Limit_Label(int total, int limit, bool* isLink)
{
    // The link appears only under the default limit: 120 calls at limit 50 give "50 / 120" and a
    // link, while the same 120 at kAllLimit give the plain count. Exactly 50 calls need no link,
    // as all are listed.
    const bool link = limit == kDefaultLimit && total > kDefaultLimit;
    if (isLink)
        *isLink = link;
    if (link)
        return QStringLiteral("50 / %1 adet kayıt listelendi.Tümünü listelemek için bu linke tıklayın").arg(total);
    if (total == 0)
        return QStringLiteral("Hiç bir kayıt listelenmedi");
    return QStringLiteral("%1 adet kayıt listelendi").arg(total);
}

Result Build_CallList(Database& db, const Environment& env, int listType, const QDate& from,
                      const QDate& to, int limit, const QDateTime& now)
{
    Result result;
    result.listType = listType;
    // Each invalid date is replaced by today on its own. The two hour-based lists carry these
    // dates in the result but select by the clock instead.
    result.from = from.isValid() ? from : now.date();
    result.to = to.isValid() ? to : now.date();
    result.limit = limit > 0 ? limit : kDefaultLimit;

    const QDate today = now.date();
    const int h = now.time().hour();
    QString where = QStringLiteral("WHERE ");
    QVariantList binds;
    if (listType == kLastHour) {
        // From the start of the previous hour: the same as "today, hour h - 1 on", except
        // between 00:00 and 00:59, where it reaches back to yesterday 23:00.
        const QDateTime start = now.addSecs(-3600);
        where += QStringLiteral("((CAL_Valid_Date >= ? AND CAL_Valid_Date < ? AND CAL_Hour >= ?) "
                                "OR (CAL_Valid_Date >= ? AND CAL_Valid_Date < ?)) ");
        // At 00:20 on the 6th, start is 23:20 on the 5th: the first range takes the 5th from hour
        // 23, the second all of the 6th. At 14:20 start is the same day at 13:20, so the first
        // range takes today from hour 13 and the second, from tomorrow to tomorrow, is empty.
        binds << db.dialect().bindDate(start.date()) << db.dialect().bindDate(start.date().addDays(1))
              << start.time().hour() << db.dialect().bindDate(start.date().addDays(1))
              << db.dialect().bindDate(today.addDays(1));
    } else if (listType == kLastFourHours) {
        dayRange(db, today, today, where, binds);
        // At 05:10 the list starts at hour 1, at 14:10 at hour 10. Up to 04:59 the subtraction
        // would give 0 or less, so no hour condition is added.
        if (h > 4) {
            where += QStringLiteral("AND CAL_Hour >= ? ");
            binds << h - 4;
        }
    } else {
        dayRange(db, result.from, result.to, where, binds);
    }
    QSqlQuery q = db.query(kSelect + where + QStringLiteral("ORDER BY CAL_Sequence DESC"), binds);
    while (q.next()) {
        // Rows past the limit are still stepped over, because the label needs the full count. The
        // descending sequence order makes the kept rows the highest-numbered ones.
        if (result.total < result.limit)
            result.rows.append(readRow(db, env, q, today));
        ++result.total;
    }
    result.label = Limit_Label(result.total, result.limit, &result.labelIsLink);
    return result;
}

std::optional<Period> History_Period(int button, const QDate& today)
{
    switch (button) {
    case 0: return Period{kLastHour, today, today};
    case 1: return Period{kLastFourHours, today, today};
    case 2: return Period{kPeriod, today, today};
    case 3: return Period{kPeriod, today.addDays(-1), today};
    default: return std::nullopt;
    }
}

int History_Button(const Result& list, const QDate& today)
{
    // The values of these two list types are also their button numbers, so they can be returned as
    // they are.
    if (list.listType == kLastHour || list.listType == kLastFourHours)
        return list.listType;
    if (list.to != today)
        return -1;
    // With today the 6th, 6th to 6th is button 2 and 5th to 6th is button 3; any other start
    // matches no button.
    return list.from == today ? 2 : list.from == today.addDays(-1) ? 3 : -1;
}

bool Mark_Seen(Database& db, qint64 call)
{
    return db.execute(QStringLiteral("UPDATE CALLS SET CAL_New_Added = 0 WHERE CAL_Sequence = ?"), {call}) > 0;
}

Resolution Resolve_Undefined_Number(Database& db, const Environment& env, qint64 call)
{
    Resolution res;
    QString number;
    // A set, so that a number stored twice for the same customer still counts as one customer and
    // not as shared.
    QSet<qint64> customers;
    {
        QSqlQuery q = db.query(
            QStringLiteral("SELECT CLI_Customer_Sequence, CAL_Telekom_ID FROM CALLS LEFT JOIN CLIDATA "
                           "ON CALLS.CAL_Telekom_ID = CLIDATA.CLI_Phone_Number WHERE CAL_Sequence = ?"),
            {call});
        // The LEFT JOIN returns a row with a null customer when nobody has the number, so no row
        // at all means the call itself is gone. That case keeps the default kind, NoCall.
        bool found = false;
        while (q.next()) {
            found = true;
            number = q.value(1).toString();
            if (!q.value(0).isNull())
                customers.insert(q.value(0).toLongLong());
        }
        if (!found)
            return res;
    }
    // With several candidates nothing is written; the choice is left to the caller.
    if (customers.size() > 1) {
        res.kind = Resolution::Shared;
        return res;
    }
    if (customers.isEmpty()) {
        res.kind = Resolution::Unknown;
        return res;
    }
    // The number has meanwhile been given to one customer: so are its calls still without one.
    db.execute(QStringLiteral("UPDATE CALLS SET CAL_Caller_Customer = ? WHERE CAL_Telekom_ID = ? "
                              "AND CAL_Caller_Customer = 0"),
               {*customers.cbegin(), number});
    // Read after the update, so the row carries the new customer's code, name and address. A call
    // that already had a customer keeps it, since the update touches only calls with 0.
    QSqlQuery q = db.query(kSelect + QStringLiteral("WHERE CAL_Sequence = ?"), {call});
    if (!q.next())
        return res;
    res.kind = Resolution::Bound;
    res.row = readRow(db, env, q, QDate::currentDate());
    return res;
}

} // namespace CallList
