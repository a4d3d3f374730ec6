/*
 * Finds or creates the customer, phone, order and call rows that the point of sale needs for
 * itself, and applies the profile's telephone masks. The customer and phone makers open a
 * TransactionScope under one shared lock name before their first statement, then write through
 * Insert_Customer and Insert_Phone, which rely on that open scope and do not commit. Customer and
 * call keys are drawn from ModuleSequencer inside the same scope. Create_Manual_Order works in a
 * scope without that lock and leaves its result both in the return value and in the context.
 */
#include "ModuleTavloRecords.h"

#include "Database.h"
#include "ModuleGeneral.h"
#include "ModuleOrderHandler.h"
#include "ModuleSequencer.h"
#include "TavloContext.h"
#include "Texts.h"

namespace ModuleTavlo {

namespace {

// The columns in which the makers' customers differ; a text a maker does not set stays empty.
// Record_Type is 0 for a web customer, 1 for a table's and 2 for the fast-sale one, and the
// lookups below find their rows by it.
struct New_Customer {
    int Record_Type = 0;
    QString Name;
    QString Subscriber_Code;
    QString Table_Code;
    QString Invoice_Address;
    QString Distinc_Address;
    QString Path_Defination;
};

// Fills all the other columns with fixed starting values: price rank 1, empty texts, zero
// balances. The values are bound by position, so a new column needs its place in the column list,
// the VALUES list and the bindings alike. CST_Bad_Fields starts as 32 "0" characters. Must run
// inside the caller's transaction, after the key was drawn.
void Insert_Customer(TavloContext& ctx, qint32 key, const New_Customer& c, const QDate& today)
{
    Database& db = ctx.db();
    db.execute(QStringLiteral(
                   "INSERT INTO CUSTOMERS (CST_Sequence, CST_Record_Type, CST_Name, CST_Subscriber_Code, "
                   "CST_Table_Code, CST_Invoice_Address, CST_Distinc_Address, CST_Path_Defination, CST_Region_Code, "
                   "CST_Last_Action_Date, CST_TV_Price_Rank, CST_Bad_Fields, CST_Use_Invoice, CST_Tax_Office, "
                   "CST_Tax_Number, CST_EMail_Address, CST_Notes, CST_LoyalityId, CST_GL_Account, CST_Total_Debit, "
                   "CST_Total_Credit, CST_Carried_Debit, CST_Carried_Credit, CST_Common_Sequence, CST_Lat, CST_Lon, "
                   "CST_Avg_Ordering_Trend, CST_Default_Item, CST_Discount_Ratio_1, CST_Live_Status, CST_Card_Type) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?, '', '', '', '', '', '', 0, 0, 0, 0, 0, 0, 0, 0, 0, "
                   "0, 0, 0)"),
               {qlonglong(key), c.Record_Type, Texts::bound(c.Name), Texts::bound(c.Subscriber_Code), Texts::bound(c.Table_Code),
                Texts::bound(c.Invoice_Address), Texts::bound(c.Distinc_Address), Texts::bound(c.Path_Defination), Texts::bound(Get_Fixed_Region(ctx)),
                db.dialect().bindDate(today),
                QString(32, QLatin1Char('0')), SqlDialect::bindBool(false)});
}

// Relies on the caller holding the records lock: the next sub-sequence is read and then used, so
// two terminals doing this at once could both pick the same one. It does not look for duplicates;
// Add_Customer_Phone does that before calling.
void Insert_Phone(Database& db, qint32 customer, const QString& number)
{
    if (number.isEmpty())
        return;
    const QVariant max = db.scalar(
        QStringLiteral("SELECT MAX(CLI_Sub_Sequence) AS MXS FROM CLIDATA WHERE CLI_Customer_Sequence = ?"),
        {qlonglong(customer)});
    // MAX over no rows is null, which gives the first number 0; with 0 and 1 stored the next is 2.
    const int sub = max.isNull() ? 0 : max.toInt() + 1;
    db.execute(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number) "
                              "VALUES (?, ?, ?)"),
               {qlonglong(customer), sub, number});
}

} // namespace

// Ordering by code makes the choice stable when several regions are marked fixed. Insert_Customer
// stores the result in each new customer.
QString Get_Fixed_Region(TavloContext& ctx)
{
    const QVariant v = ctx.db().scalar(QStringLiteral("SELECT RGN_Code FROM REGIONS WHERE RGN_Fix = ? ORDER BY RGN_Code"),
                                       {SqlDialect::bindBool(true)});
    return v.isValid() ? v.toString() : QString();
}

// The lookup runs after the lock is taken, so a terminal that had to wait sees the row the other
// one made. If several rows match, the lowest key wins.
qint32 Get_Table_Customer(TavloContext& ctx, const QString& tableCode, const QDate& today)
{
    Database& db = ctx.db();
    TransactionScope tx(db, QLatin1String(kRecordsLock));
    const QVariant found = db.scalar(
        QStringLiteral("SELECT CST_Sequence FROM CUSTOMERS WHERE CST_Record_Type = 1 AND CST_Table_Code = ? "
                       "ORDER BY CST_Sequence"),
        {tableCode});
    if (found.isValid())
        return found.toInt();
    // A table code without a definition is no error: the name then becomes "M/S: ()".
    const QVariant description =
        db.scalar(QStringLiteral("SELECT TBL_Description FROM TABLEDEFS WHERE TBL_Code = ?"), {tableCode});
    const qint32 key = qint32(ModuleSequencer::Get_Sequence(db, QStringLiteral("CST_Sequence")));
    New_Customer c;
    c.Record_Type = 1;
    c.Name = QStringLiteral("M/S: (") + (description.isValid() ? description.toString() : QString()) +
             QStringLiteral(")");
    c.Subscriber_Code = QLatin1String(kStaticSubscriber);
    c.Table_Code = tableCode;
    Insert_Customer(ctx, key, c, today);
    tx.commit();
    return key;
}

// Follows the same steps as Get_Table_Customer, but record type 2 alone identifies the row, so
// neither name nor table code takes part in the search.
qint32 Get_Fast_Sale_Customer(TavloContext& ctx, const QDate& today)
{
    Database& db = ctx.db();
    TransactionScope tx(db, QLatin1String(kRecordsLock));
    const QVariant found =
        db.scalar(QStringLiteral("SELECT CST_Sequence FROM CUSTOMERS WHERE CST_Record_Type = 2 ORDER BY CST_Sequence"));
    if (found.isValid())
        return found.toInt();
    const qint32 key = qint32(ModuleSequencer::Get_Sequence(db, QStringLiteral("CST_Sequence")));
    New_Customer c;
    c.Record_Type = 2;
    c.Name = QLatin1String(kFastSaleName);
    c.Subscriber_Code = QLatin1String(kStaticSubscriber);
    Insert_Customer(ctx, key, c, today);
    tx.commit();
    return key;
}

// Makes a new row on each successful call, without searching for the subscriber code first. The
// customer and both numbers are committed together, so a failure at the second number does not
// leave a half-made customer. With both numbers given they get sub-sequences 0 and 1; if the first
// is empty, the second gets 0.
qint32 Create_Web_Customer(TavloContext& ctx, const QString& subscriberCode, const QString& name,
                           const QString& invoiceAddress, const QString& pathDefinition, const QString& phone1,
                           const QString& phone2, const QDate& today)
{
    Database& db = ctx.db();
    TransactionScope tx(db, QLatin1String(kRecordsLock));
    const qint32 key = qint32(ModuleSequencer::Get_Sequence(db, QStringLiteral("CST_Sequence")));
    if (key <= 0)
        return -1;
    New_Customer c;
    c.Record_Type = 0;
    c.Name = SqlDialect::turkishUpper(name);
    c.Subscriber_Code = subscriberCode;
    c.Invoice_Address = invoiceAddress;
    // The address is kept twice: as received for the invoice, and upper-cased by Turkish rules
    // here.
    c.Distinc_Address = SqlDialect::turkishUpper(invoiceAddress);
    c.Path_Defination = SqlDialect::turkishUpper(pathDefinition);
    Insert_Customer(ctx, key, c, today);
    Insert_Phone(db, key, phone1);
    Insert_Phone(db, key, phone2);
    tx.commit();
    return key;
}

void Add_Customer_Phone(TavloContext& ctx, qint32 customer, const QString& number)
{
    TransactionScope tx(ctx.db(), QLatin1String(kRecordsLock));
    // A number the customer holds already is not stored twice (two terminals defining it).
    if (ctx.db().exists(QStringLiteral("SELECT CLI_Sub_Sequence FROM CLIDATA WHERE CLI_Customer_Sequence = ? "
                                       "AND CLI_Phone_Number = ?"),
                        {qlonglong(customer), number}))
        return;
    Insert_Phone(ctx.db(), customer, number);
    tx.commit();
}

Manual_Order Create_Manual_Order(TavloContext& ctx, int orderType, qint32 customer, const QString& tableCode,
                                 const QDateTime& now)
{
    // Reset first, so that an early return or an exception cannot leave the keys of an earlier
    // order in the context.
    ctx.Manual_Created_Order = -1;
    ctx.Manual_Created_Call = -1;
    Manual_Order made;
    const QDate today = now.date();
    const int hour = now.time().hour();
    const int minute = now.time().minute();
    const bool takeAway = orderType == 2 || orderType == 3 || orderType == 5 || orderType == 6;
    // Type 4, for example, ends here with order -1 and call 0, before any transaction is opened.
    if (orderType != 1 && !takeAway) {
        ctx.Manual_Created_Order = -1;
        ctx.Manual_Created_Call = 0;
        return made;
    }
    Database& db = ctx.db();
    TransactionScope tx(db);
    const ModuleOrderHandler::Created_Order order = ModuleOrderHandler::Create_Order_Header(
        ctx, customer, today, hour, minute, orderType,
        takeAway ? QString::fromLatin1(ModuleOrderHandler::kFastSaleOrDineOut) : tableCode, today);
    if (order.Sequence < 0) {
        tx.commit(); // keeps the counter moved past the stored keys; the header attempt is gone
        return made;
    }
    // The call row below refers to this key, so the header has to exist first.
    made.Order = order.Sequence;
    made.Default_Lines_Added = order.Default_Lines_Added;
    if (takeAway) {
        const qint32 call = qint32(ModuleSequencer::Get_Sequence(db, QStringLiteral("CAL_Sequence")));
        QString phone = QLatin1String(kFastSalePhone);
        // The fast-sale customer keeps the placeholder without a query; any other customer falls
        // back to it only when no number is stored.
        if (customer != ctx.Fast_Sale_Customer) {
            const QVariant first = db.scalar(
                QStringLiteral("SELECT CLI_Phone_Number FROM CLIDATA WHERE CLI_Customer_Sequence = ? "
                               "ORDER BY CLI_Sub_Sequence"),
                {qlonglong(customer)});
            if (first.isValid())
                phone = first.toString();
        }
        // Type 3 gives call type 3, type 5 gives 7, and types 2 and 6 give 1. Types 3 and 5 also
        // set CAL_New_Added in the row.
        const int callType = orderType == 3 ? 3 : orderType == 5 ? 7 : 1;
        db.execute(QStringLiteral("INSERT INTO CALLS (CAL_Sequence, CAL_Year, CAL_Month, CAL_Day, CAL_Hour, CAL_Minute, "
                                  "CAL_Telekom_ID, CAL_Valid_Date, CAL_Order_Sequence, CAL_Caller_Customer, "
                                  "CAL_New_Added, CAL_Port_Number, CAL_Call_Type, CAL_Operator, CAL_Terminal, "
                                  "CAL_Device_Serial, CAL_IVR_Encoded_Items) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'X', ?, ?, ?, '', '')"),
                   {qlonglong(call), today.year(), today.month(), today.day(), hour, minute, phone,
                    db.dialect().bindDate(today), qlonglong(made.Order), qlonglong(customer),
                    SqlDialect::bindBool(orderType == 3 || orderType == 5), callType,
                    qlonglong(ctx.Current_Operator.EMP_Sequence), Texts::bound(ctx.Terminal_ID)});
        made.Call = call;
    }
    tx.commit();
    // Set only after the commit, so the context never names rows that were rolled back. For type 1
    // the call is 0.
    ctx.Manual_Created_Order = made.Order;
    ctx.Manual_Created_Call = made.Call;
    return made;
}

// With 1200 as the day's lowest key, order 1207 is number 8. The number comes from key distance,
// not from a count, so a gap in the keys is a gap in the numbers.
qint32 Daily_Order_Number(TavloContext& ctx, const QDate& date, qint32 order)
{
    QSqlQuery q = ctx.db().query(QStringLiteral("SELECT MIN(ORH_Sequence) AS MXS FROM ORDERS_H WHERE ORH_Action_Date = ?"),
                                 {ctx.db().dialect().bindDate(date)});
    if (!q.next())
        return 0;
    // MIN without matching rows still returns one row, holding null; that is the day without
    // orders.
    if (q.value(0).isNull())
        return 1;
    return order - q.value(0).toInt() + 1;
}

bool Format_Phone_Number(const TavloContext& ctx, QString& number, QString& formatted)
{
    return ModuleGeneral::Format_Phone_Number(number, formatted, ctx.Profile.Phone_Display_Mask,
                                              ctx.Profile.Phone_Valid_Masks);
}

bool Is_Valid_Phone_Number(const TavloContext& ctx, const QString& number)
{
    return ModuleGeneral::Is_Valid_Phone_Number(number, ctx.Profile.Phone_Valid_Masks);
}

} // namespace ModuleTavlo
