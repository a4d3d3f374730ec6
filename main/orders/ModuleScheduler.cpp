/*
 * Turns periodic schedule lines into stored orders. Get_Due_Schedules runs one query per period
 * rule and leaves the sorted lines and their day in a Scheduler_State; Create_Scheduled_Orders
 * works from that state, so the fetch has to come before the run. The run handles the list
 * customer by customer, each in its own transaction, and stamps SCH_Last_Action with the state's
 * day. The due rules test that same column, which is how a stored run takes its lines off the next
 * list for the day. Shift_Business_Date stands apart and touches no data.
 */
#include "ModuleScheduler.h"

#include "Database.h"
#include "ModulePreferences.h"
#include "ModuleSequencer.h"
#include "SqlDialect.h"

#include <algorithm>

namespace ModuleScheduler {

using ModuleOrderManuplate::Order_Creation_Context;

namespace {

const QString kRunPlace = QStringLiteral("Create_Scheduled_Orders()");

// readDueRows reads these columns by position, so adding or moving one shifts its indexes. The
// text ends in a blank and binds suspend and period first, ready for a rule's condition to be
// appended.
const QString kDueSelect = QStringLiteral(
    "SELECT SCH_Customer, SCH_Sub_Sequence, SCH_Item, SCH_Quantity, SCH_Period, SCH_Timing, "
    "CST_Subscriber_Code, CST_Name, CST_Region_Code, RGN_Price_Range, "
    "ITM_User_Code, ITM_Description, ITM_Unit, ITM_VAT_Ratio, ITM_VAT_Included, "
    "ITM_Price_Rank_1, ITM_Price_Rank_2, ITM_Price_Rank_3, ITM_Price_Rank_4, ITM_Price_Rank_5, ITM_Price_Rank_6, "
    "SCH_Last_Order, SCH_Last_Action "
    "FROM SCHEDULES, ITEMS, CUSTOMERS, REGIONS "
    "WHERE ITEMS.ITM_Sequence = SCHEDULES.SCH_Item "
    "AND CUSTOMERS.CST_Sequence = SCHEDULES.SCH_Customer "
    "AND CUSTOMERS.CST_Region_Code = REGIONS.RGN_Code "
    "AND SCHEDULES.SCH_Suspend = ? AND SCHEDULES.SCH_Period = ? ");

void readDueRows(QSqlQuery& q, const SqlDialect& dialect, std::vector<Due_Schedule>& list)
{
    while (q.next()) {
        Due_Schedule d;
        d.Customer = long(q.value(0).toLongLong());
        d.Sub_Sequence = q.value(1).toInt();
        d.Item = long(q.value(2).toLongLong());
        d.Quantity = q.value(3).toFloat();
        d.Period = q.value(4).toInt();
        d.Timing = long(q.value(5).toLongLong());
        d.Subscriber_Code = q.value(6).toString();
        d.Customer_Name = q.value(7).toString();
        d.Region_Code = q.value(8).toString();
        const int rank = q.value(9).toInt();
        d.Item_Code = q.value(10).toString();
        d.Item_Description = q.value(11).toString();
        d.Item_Unit = q.value(12).toInt();
        d.VAT_Ratio = q.value(13).toFloat();
        d.VAT_Included = SqlDialect::readBool(q.value(14));
        // Ranks 0 to 5 pick columns 15 to 20: rank 2 reads column 17, ITM_Price_Rank_3. Without
        // the check rank 6 would take SCH_Last_Order for a price.
        if (rank >= 0 && rank <= 5)
            d.Unit_Price = Money::fromVariant(q.value(15 + rank));
        d.Last_Order = long(q.value(21).toLongLong());
        d.Last_Action = dialect.readDateTime(q.value(22)).date();
        d.Sort_Key = QStringLiteral("%1%2").arg(d.Customer, 10, 10, QLatin1Char('0')).arg(d.Sub_Sequence, 3, 10,
                                                                                          QLatin1Char('0'));
        list.push_back(d);
    }
}

} // namespace

// Suspensions are lifted first because the due queries take unsuspended lines; that update stands
// even when the list comes out empty.
long Get_Due_Schedules(Database& db, Scheduler_State& state, const QDate& date, const QDate& today)
{
    const SqlDialect& dialect = db.dialect();
    // A suspension ends on its due day.
    db.execute(QStringLiteral("UPDATE SCHEDULES SET SCH_Suspend = ? WHERE SCH_Suspend = ? AND SCH_Suspend_Due <= ?"),
               {SqlDialect::bindBool(false), SqlDialect::bindBool(true), dialect.bindDate(today)});
    // Reset before the early returns, so that they leave an empty list for the new day and not the
    // previous call's lines.
    state.Due_Schedules.clear();
    state.Processing_Date = date;
    if (!date.isValid())
        return 0;
    // Each rule below wants a last action before this date or before an earlier one, so when no
    // line passes this test the five queries would find nothing.
    if (!db.exists(QStringLiteral("SELECT SCH_Customer FROM SCHEDULES WHERE SCH_Last_Action < ?"),
                   {dialect.bindDate(date)}))
        return 0;

    const int weekday = date.dayOfWeek() - 1; // Monday 0 .. Sunday 6
    const int day = date.day();
    // On a month's last day the lines for the days it lacks come due too.
    const int lastDay = day == date.daysInMonth() ? 31 : day;
    // Yearly timings are coded as 31 × month + day, which is unique because a day is at most 31: 5
    // March is 93 + 5 = 98. On 28 February of a common year the range is 90 to 93, and 1 March
    // starts at 94.
    const int yearBase = 31 * date.month();
    const QVariant daily = dialect.bindDate(date);
    // Keeps a line from coming due again within ten days. For a second-week line stamped on the
    // 1st, the limit on the 8th still lies before the 1st, so it waits; on the 15th the limit is
    // the 5th and it is due.
    const QVariant tenDaysBack = dialect.bindDate(date.addDays(-10));
    const QVariant notSuspended = SqlDialect::bindBool(false);

    // Each rule's binds must match the placeholders of its condition in number and order.
    // Every_Order has no rule here: those lines join an order as default lines when it is created.
    struct Rule {
        int period;
        QString condition;
        QVariantList binds;
    } rules[] = {
        {Every_Day, QStringLiteral("AND SCH_Last_Action < ?"), {daily}},
        {Every_Week, QStringLiteral("AND SCH_Timing = ? AND SCH_Last_Action < ?"), {weekday, daily}},
        {Every_Second_Week, QStringLiteral("AND SCH_Timing = ? AND SCH_Last_Action < ?"), {weekday, tenDaysBack}},
        {Every_Month, QStringLiteral("AND SCH_Timing BETWEEN ? AND ? AND SCH_Last_Action < ?"),
         {day, lastDay, tenDaysBack}},
        {Every_Year, QStringLiteral("AND SCH_Timing BETWEEN ? AND ? AND SCH_Last_Action < ?"),
         {yearBase + day, yearBase + lastDay, tenDaysBack}},
    };
    std::vector<Due_Schedule> due;
    for (const Rule& rule : rules) {
        QVariantList binds{notSuspended, rule.period};
        binds.append(rule.binds);
        QSqlQuery q = db.query(kDueSelect + rule.condition, binds);
        readDueRows(q, dialect, due);
    }
    // All lines of one customer together, in sub-sequence order.
    std::stable_sort(due.begin(), due.end(), [](const Due_Schedule& a, const Due_Schedule& b) {
        // Create_Scheduled_Orders takes neighbours with the same customer as one order, so
        // customer has to be the first sort key.
        return a.Customer != b.Customer ? a.Customer < b.Customer : a.Sub_Sequence < b.Sub_Sequence;
    });
    // Handed over once all queries have succeeded; if one throws, the state keeps its empty list.
    state.Due_Schedules = std::move(due);
    return long(state.Due_Schedules.size());
}

Scheduled_Line_Amounts Price_Scheduled_Line(Money unitPrice, float quantity, int discountRatio, float vatRatio,
                                            bool vatIncluded)
{
    Scheduled_Line_Amounts a;
    a.Gross = unitPrice * double(quantity);
    // Cut, not rounded: 5 percent of 9.99 is 0.4995 and gives 0.49.
    a.Discount = ((a.Gross * double(discountRatio)) / 100.0).truncate2();
    a.Net = a.Gross - a.Discount;
    // Floored, not rounded: stored scheduled orders were priced so.
    const float r = vatRatio / 100.0f;
    if (vatIncluded) {
        a.Without_VAT = (a.Net / double(1.0f + r)).floor2();
        // Taken as the difference, so that both parts add up to the net exactly.
        a.VAT = a.Net - a.Without_VAT;
        a.Total = a.Net;
    } else {
        a.Without_VAT = a.Net;
        a.VAT = (a.Net * double(r)).floor2();
        a.Total = a.Net + a.VAT;
    }
    return a;
}

namespace {

// Runs inside the customer's transaction, after order creation has stored the default lines: the
// new line takes the number after the highest one, or 1 when there is none. The discount ratio is
// read at this moment, and a missing value counts as 0.
void addScheduledLine(Database& db, long customer, long order, const Due_Schedule& line)
{
    const QVariant ratio =
        db.scalar(QStringLiteral("SELECT CST_Discount_Ratio_1 FROM CUSTOMERS WHERE CST_Sequence = ?"), {qlonglong(customer)});
    const int discountRatio = ratio.isValid() ? ratio.toInt() : 0;
    const int sub =
        db.scalar(QStringLiteral("SELECT MAX(ORD_Sub_Sequence) FROM ORDERS_D WHERE ORD_Sequence = ?"), {qlonglong(order)})
            .toInt()
        + 1;
    const Scheduled_Line_Amounts a =
        Price_Scheduled_Line(line.Unit_Price, line.Quantity, discountRatio, line.VAT_Ratio, line.VAT_Included);
    // The values fill New_Order_Line by position, so they must follow its field order.
    ModuleOrderManuplate::Insert_Order_Line(db, {order, sub, line.Item, line.Item_Code, line.Unit_Price, line.VAT_Ratio,
                                                 line.VAT_Included, a.Total, a.Discount, discountRatio, a.VAT,
                                                 line.Quantity});
}

// The date parts come from the order time but hour and minute from run.Now. The operator column
// receives the run's courier value as given, so -1 is stored as -1. A failure here undoes the
// whole order, since both share a transaction.
void createCallRecord(const Order_Creation_Context& ctx, long order, long customer, const Run_Parameters& run)
{
    Database& db = *ctx.db;
    const long key = ModuleSequencer::Get_Sequence(db, QStringLiteral("CAL_Sequence"));
    const QDate day = run.Order_Time.date();
    db.execute(QStringLiteral("INSERT INTO CALLS (CAL_Sequence, CAL_Year, CAL_Month, CAL_Day, CAL_Hour, CAL_Minute, "
                              "CAL_Telekom_ID, CAL_Valid_Date, CAL_Order_Sequence, CAL_Caller_Customer, CAL_New_Added, "
                              "CAL_Port_Number, CAL_Call_Type, CAL_Operator, CAL_Terminal) "
                              "VALUES (?, ?, ?, ?, ?, ?, 'FASTSALE', ?, ?, ?, ?, 'X', 4, ?, ?)"),
               {qlonglong(key), day.year(), day.month(), day.day(), run.Now.time().hour(), run.Now.time().minute(),
                db.dialect().bindDateTime(run.Order_Time), qlonglong(order), qlonglong(customer),
                SqlDialect::bindBool(false), qlonglong(run.Courier), ctx.Terminal_ID});
}

} // namespace

std::vector<long> Create_Scheduled_Orders(const Order_Creation_Context& ctx, const Scheduler_State& state,
                                          const Run_Parameters& run, const Run_Callbacks& callbacks)
{
    Database& db = *ctx.db;
    const std::vector<Due_Schedule>& due = state.Due_Schedules;
    const int count = int(due.size());
    // The same day is written and compared in the claim below, so a second claim of a line for
    // this day changes no row.
    const QVariant stampDate = db.dialect().bindDate(state.Processing_Date);
    std::vector<long> created;
    std::size_t i = 0;
    while (i < due.size()) {
        // The lines of one customer stand together in the list.
        std::size_t end = i + 1;
        while (end < due.size() && due[end].Customer == due[i].Customer)
            ++end;
        const long customer = due[i].Customer;
        long order = -1;
        bool failed = false;
        try {
            TransactionScope tx(db);
            // Claim the lines first: a line that another run (another workstation, or a list
            // read before) has stamped for this day is left out, and a customer without lines
            // gets no order.
            std::vector<std::size_t> claimed;
            for (std::size_t k = i; k < end; ++k)
                if (db.execute(QStringLiteral("UPDATE SCHEDULES SET SCH_Last_Action = ? WHERE SCH_Customer = ? "
                                              "AND SCH_Sub_Sequence = ? AND SCH_Last_Action < ?"),
                               {stampDate, qlonglong(customer), due[k].Sub_Sequence, stampDate})
                    > 0)
                    claimed.push_back(k);
            // With nothing claimed the scope ends without a commit, and the customer counts
            // neither as created nor as failed.
            if (!claimed.empty()) {
                // Fresh for each customer, because order creation may change both: a dispatch
                // route sets the target date, and the -1 is replaced by the new key.
                QDate target = run.Target_Time.date();
                long common = -1;
                order = ModuleOrderManuplate::Global_Add_New_Order(
                    ctx, customer, run.Order_Time.date(), target, run.Order_Time.time().hour(),
                    run.Order_Time.time().minute(), run.Courier, 4,
                    run.Console_Mode ? QString::fromLatin1(kConsoleTableCode) : QString(), common, true);
                // A refused order comes back as -1 without an exception and is already logged.
                // Skipping the commit also undoes the claims, so the lines stay due.
                failed = order < 0;
            }
            if (order > 0) {
                if (run.Console_Mode)
                    createCallRecord(ctx, order, customer, run);
                for (std::size_t k : claimed) {
                    addScheduledLine(db, customer, order, due[k]);
                    db.execute(QStringLiteral("UPDATE SCHEDULES SET SCH_Last_Order = ? WHERE SCH_Customer = ? AND "
                                              "SCH_Sub_Sequence = ?"),
                               {qlonglong(order), qlonglong(customer), due[k].Sub_Sequence});
                }
                // Summed after the last insert, so that default and scheduled lines both count.
                ModuleOrderManuplate::Write_Order_Totals(db, order, ModuleOrderManuplate::Sum_Stored_Lines(db, order));
                tx.commit();
            }
        } catch (const DbError& e) {
            // The key may already be set when a later statement or the commit throws; resetting it
            // keeps a rolled-back order out of the result.
            order = -1;
            failed = true;
            if (ctx.Write_Log)
                ctx.Write_Log(kRunPlace, 0, e.message());
        }
        if (failed)
            ModuleOrderManuplate::Raise_Order_Counter(ctx); // the customer's transaction is rolled back by now
        if (order > 0) {
            created.push_back(order);
            if (callbacks.Order_Created)
                callbacks.Order_Created(order);
        }
        // Lines left out or failed count too, so the progress reaches the maximum: groups of 2 and
        // 3 lines report 1 to 2, then 3 to 5, of 5.
        for (std::size_t k = i; k < end; ++k)
            if (callbacks.Progress)
                callbacks.Progress(int(k) + 1, count);
        i = end;
    }
    return created;
}

QDateTime Shift_Business_Date(const ModulePreferences::Target_Time_Offset_Record& offset, const QDateTime& when)
{
    if (!offset.Enabled)
        return when;
    // Plain calendar arithmetic on the wall-clock time, without the local zone's gaps.
    QDateTime t(when.date(), when.time(), Qt::UTC);
    // Time past midnight carries into the date: 23:30 moved by 1 hour 45 minutes gives 01:15 on
    // the next day.
    t = t.addDays(offset.Days).addSecs(qint64(offset.Hours) * 3600 + qint64(offset.Minutes) * 60);
    return QDateTime(t.date(), t.time());
}

} // namespace ModuleScheduler
