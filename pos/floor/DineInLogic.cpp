/*
 * Opens, frees and finds the bills of tables, and derives which buttons the floor offers. A table
 * counts as taken only while its TBL_Active_Order names an order that exists and has a status
 * below 8. Claiming and freeing a table run under the floor lock, and the table states are read
 * again only after the commit. The order keys and statuses use -1 for a missing row, so
 * comparisons must test for it before testing for closed.
 */
#include "DineInLogic.h"

#include "Regional.h"

#include "Database.h"
#include "ModuleTavloRecords.h"
#include "Regional.h"
#include "TavloContext.h"
#include "Texts.h"

#include <QSqlQuery>

namespace DineInLogic {

namespace {
// Orders with a status below this count as open.
constexpr int kClosedStatus = 8;
} // namespace

Opened_Bill Open_Table_Bill(TavloContext& ctx, const QString& tableCode, const QDateTime& now,
                            const TableOperations::Statement_Hook& hook)
{
    // The customer is looked up before the transaction opens, so one made here stays even when the
    // table turns out to be taken.
    return Open_Customer_Bill(ctx, tableCode, ModuleTavlo::Get_Table_Customer(ctx, tableCode, now.date()), now, hook);
}

Opened_Bill Open_Customer_Bill(TavloContext& ctx, const QString& tableCode, qint32 customer, const QDateTime& now,
                               const TableOperations::Statement_Hook& hook)
{
    Database& db = ctx.db();
    Opened_Bill out;
    try {
        TransactionScope tx(db, QLatin1StringView(TableOperations::kFloorLock));
        // Read under the lock, so no other terminal can claim the table between this check and the
        // update below.
        const qint32 active = TableOperations::Stored_Active_Order(db, tableCode, hook);
        if (active < 0)
            return out;
        if (active > 0) {
            const int status = TableOperations::Order_Status(db, active, hook);
            // A table naming order 120 with status 4 gives back 120; with status 8, or -1 for a
            // missing order, it falls through to a new bill.
            if (status >= 0 && status < kClosedStatus) {
                out.Order = active;
                return out;
            }
        }
        if (hook)
            hook();
        const ModuleTavlo::Manual_Order made = ModuleTavlo::Create_Manual_Order(ctx, 1, customer, tableCode, now);
        // Returning before the commit drops whatever was written, and Order stays 0.
        if (made.Order <= 0)
            return out;
        if (hook)
            hook();
        db.execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = ? WHERE TBL_Code = ?"),
                   {qlonglong(made.Order), tableCode});
        tx.commit();
        out.Order = made.Order;
        out.Created = true;
        out.Default_Lines_Added = made.Default_Lines_Added;
        return out;
    } catch (...) {
        // The context's keys could otherwise name an order and call that were rolled back.
        ctx.Manual_Created_Order = -1;
        ctx.Manual_Created_Call = -1;
        throw;
    }
}

Stored_Bill Open_Table_Order(Database& db, ModuleLounges::Lounges& lounges, int lounge, int table, qint32 order)
{
    const int status = TableOperations::Order_Status(db, order);
    if (status < 0)
        return Stored_Bill::Missing;
    if (status < kClosedStatus)
        return Stored_Bill::Open;
    {
        TransactionScope tx(db, QLatin1StringView(TableOperations::kFloorLock));
        ModuleLounges::Free_Table(db, lounges, lounge, table, order);
        tx.commit();
    }
    // Refreshed after the commit, outside the floor lock, so the states show the freed table.
    ModuleLounges::Refresh_Table_States(db, lounges);
    return Stored_Bill::Freed;
}

bool Order_Form_Closed(Database& db, ModuleLounges::Lounges& lounges, qint32 order)
{
    bool freed = false;
    if (order > 0) {
        QSqlQuery q = db.query(QStringLiteral("SELECT ORH_Table_Code, ORH_Status FROM ORDERS_H WHERE ORH_Sequence = ?"),
                               {qlonglong(order)});
        if (q.next()) {
            // Trailing blanks are cut so that the code compares equal to TBL_Code.
            const QString table = Texts::rightTrimmed(q.value(0).toString());
            const int status = q.value(1).toInt();
            q.finish();
            if (status == 8 || status == 9) {
                TransactionScope tx(db, QLatin1StringView(TableOperations::kFloorLock));
                // The second condition protects a newer bill: if order 120 closes while the table
                // already names 125, no row changes and the result is false.
                freed = db.execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 0 "
                                                  "WHERE TBL_Code = ? AND TBL_Active_Order = ?"),
                                   {table, qlonglong(order)})
                        > 0;
                tx.commit();
            }
        }
    }
    ModuleLounges::Refresh_Table_States(db, lounges);
    return freed;
}

Button_Set Table_Buttons(const ModuleLounges::Table_Record* table, int storedStatus)
{
    Button_Set on{};
    if (!table)
        return on;
    // A closed or missing order leaves the table as good as free, so opening a bill is the only
    // action offered.
    if (table->Active_Order != 0 && (storedStatus < 0 || storedStatus >= kClosedStatus)) {
        on[Open_Bill] = true;
        return on;
    }
    // Depends on the customer alone, not on the bill. A free table with an ordinary customer
    // offers buttons 2 and 3; with an open bill it offers 1, 2, 4 and 5.
    on[Edit_Customer] = table->Customer_Sequence >= 0 && table->Customer_Record_Type == 0;
    if (table->Active_Order == 0) {
        on[Open_Bill] = true;
    } else {
        on[Change_Customer] = true;
        on[Edit_Bill] = true;
        on[Table_Operations] = true;
    }
    return on;
}

Button_Set Table_Buttons(Database& db, const ModuleLounges::Table_Record* table)
{
    // Without a table or an order no query runs, and -1 is passed on.
    const int status = table && table->Active_Order != 0 ? TableOperations::Order_Status(db, table->Active_Order) : -1;
    return Table_Buttons(table, status);
}

QString Clock_Text(const QDateTime& at)
{
    return Regional::Short_Date(at.date()) + QLatin1Char(' ') + Regional::Turkish().toString(at.date(), QStringLiteral("dddd"))
           + QStringLiteral("    ") + at.time().toString(QStringLiteral("HH:mm"));
}

QString Loyalty_Key(const QString& text)
{
    QString key;
    // Drops blanks and signs such as "-", "." and "%", but keeps letters and signs above the
    // digits: "12-34 5" gives "12345", and "?" stays.
    for (const QChar c : text)
        if (c.unicode() >= 48)
            key += c;
    return key;
}

Loyalty_Result Find_Order_By_Loyalty_Id(Database& db, const QString& text)
{
    Loyalty_Result out;
    if (text.trimmed().isEmpty())
        return out;
    const QString key = Loyalty_Key(text);
    if (!key.isEmpty()) {
        const QVariant found = db.scalar(QStringLiteral("SELECT ORH_Sequence FROM ORDERS_H "
                                                        "WHERE ORH_LoyalityId = ? AND ORH_Status < 8"),
                                         {key});
        if (found.isValid() && !found.isNull()) {
            out.Order = found.toInt();
            return out;
        }
    }
    // Also reached when the text had no key characters, as with "--"; a blank text returned
    // earlier without a beep.
    out.Beep = true;
    return out;
}

} // namespace DineInLogic
