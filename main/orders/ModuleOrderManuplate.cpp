/*
 * Looks up items and system customers, and creates orders together with their default lines.
 * Global_Add_New_Order hands the work to addNewOrder, which in one transaction reads the customer,
 * settles courier or route, draws the key, inserts the default lines and writes the header last.
 * The key comes before the lines because they carry it, and the header comes after them because it
 * stores the sums they add to vatSum and grandTotal. A DbError during creation is logged through
 * the context and turned into -1, while the lookups and the single-line and totals helpers let it
 * pass to their caller.
 */
#include "ModuleOrderManuplate.h"

#include "AppContext.h"
#include "Database.h"
#include "LineIdentifiers.h"
#include "ModuleGeneral.h"
#include "ModuleMDGroups.h"
#include "ModuleSequencer.h"
#include "NewOrderHeader.h"
#include "OrderCustomer.h"
#include "SqlDialect.h"

#include <QDate>
#include <cmath>

namespace ModuleOrderManuplate {

// Finds one item by user code or by sequence number. A missing connection, text that is no number
// when searching by sequence, or no matching row all give a default record, so callers have to
// test the result before using it.
Item_Record Find_Item(Database* db, const QString& text, bool byCode, int priceRank)
{
    if (!db)
        return {};
    static const QString kSelect = QStringLiteral(
        "SELECT ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Price_Rank_1, ITM_Price_Rank_2, ITM_Price_Rank_3, "
        "ITM_Price_Rank_4, ITM_Price_Rank_5, ITM_Price_Rank_6, ITM_VAT_Ratio, ITM_VAT_Included, ITM_Deposit_Type, "
        "ITM_Unit FROM ITEMS WHERE ");
    QSqlQuery q;
    if (byCode) {
        // Only the part before the first blank is the code, so a list text such as "A12 Cola" is
        // looked up as "A12".
        const qsizetype blank = text.indexOf(QLatin1Char(' '));
        const QString code = (blank < 0 ? text : text.left(blank)).trimmed();
        q = db->query(kSelect + QStringLiteral("ITM_User_Code = ?"), {code});
    } else {
        bool ok = false;
        const qlonglong sequence = text.trimmed().toLongLong(&ok);
        if (!ok)
            return {};
        q = db->query(kSelect + QStringLiteral("ITM_Sequence = ?"), {sequence});
    }
    if (!q.next())
        return {};
    Item_Record r;
    r.Sequence = long(q.value(0).toLongLong());
    r.User_Code = q.value(1).toString();
    r.Description = q.value(2).toString();
    // Ranks count from 0 here while the columns count from 1: rank 2 reads column 5,
    // ITM_Price_Rank_3. A rank outside 0 to 5 leaves the price at its default, unlike
    // Insert_Order_Lines, which falls back to the first price.
    if (priceRank >= 0 && priceRank <= 5)
        r.Price = Money::fromVariant(q.value(3 + priceRank));
    r.VAT_Ratio = q.value(9).toFloat();
    r.VAT_Included = SqlDialect::readBool(q.value(10));
    r.Deposit_Item = q.value(11).toInt() == 1;
    r.Unit = q.value(12).toInt();
    return r;
}

QString Get_First_Region_Code(Database& db)
{
    return db.scalar(QStringLiteral("SELECT RGN_Code FROM REGIONS ORDER BY RGN_Code LIMIT 1")).toString();
}

// Returns the customer record that stands for a record type and creates it on first use. When
// several exist, the lowest CST_Sequence is taken, so repeated calls agree on the same one.
long Get_System_Customer(Database& db, int recordType)
{
    static const QString kFind =
        QStringLiteral("SELECT CST_Sequence FROM CUSTOMERS WHERE CST_Record_Type = ? ORDER BY CST_Sequence");
    {
        // The inner block destroys the query before the sequence is drawn and the record inserted,
        // so no read is left open across the writes.
        QSqlQuery q = db.query(kFind, {recordType});
        if (q.next())
            return long(q.value(0).toLongLong());
    }
    QString code;
    QString name;
    if (recordType == Hot_Sale_Account) {
        code = QStringLiteral("FS-STATIC");
        name = QStringLiteral("PRV SICAK SATIS MÜŞTERİ KAYDI");
    } else if (recordType == Auto_Assigned_Account) {
        code = QStringLiteral("??");
        name = QStringLiteral("Otomatik Atanmış Hesap");
    }
    const long key = ModuleSequencer::Get_Sequence(db, QStringLiteral("CST_Sequence"));
    db.execute(QStringLiteral(
                   "INSERT INTO CUSTOMERS (CST_Sequence, CST_Last_Action_Date, CST_Subscriber_Code, CST_Name, "
                   "CST_Region_Code, CST_Tax_Office, CST_Tax_Number, CST_Invoice_Address, CST_Distinc_Address, "
                   "CST_Path_Defination, CST_EMail_Address, CST_Notes, CST_Table_Code, CST_LoyalityId, CST_GL_Account, "
                   "CST_Use_Invoice, CST_Record_Type, CST_Total_Debit, CST_Total_Credit, CST_Carried_Debit, "
                   "CST_Carried_Credit, CST_Common_Sequence, CST_Lat, CST_Lon, CST_Default_Item, "
                   "CST_Avg_Ordering_Trend, CST_Discount_Ratio_1, CST_Live_Status, CST_Card_Type, CST_TV_Price_Rank, "
                   "CST_Bad_Fields) VALUES (?, ?, ?, ?, ?, '', '', '', '', '', '', '', '', '', '', ?, ?, 0, 0, 0, 0, 0, "
                   "0, 0, 0, 0, 0, 0, 0, 1, ?)"),
               {qlonglong(key), db.dialect().bindDate(QDate::currentDate()), code, name, Get_First_Region_Code(db),
                SqlDialect::bindBool(false), recordType, QString(32, QLatin1Char('0'))});
    return key;
}

// ---- Order creation ----------------------------------------------------------------------

namespace {

const QString kAddPlace = QStringLiteral("Global_Add_New_Order()");
const QString kDefaultsPlace = QStringLiteral("Insert_Order_Defaults()");

// Write_Log is optional: without it errors go unreported, but the flow of the creation stays the
// same.
void logError(const Order_Creation_Context& ctx, const QString& place, const QString& text)
{
    if (ctx.Write_Log)
        ctx.Write_Log(place, 0, text);
}

// readItemRows reads these columns by position: 0 and 1 identify the item, 2 to 7 are the six
// prices, 8 and 9 the VAT. The FROM clause is left out so that a caller can append a quantity as
// column 10; any change in the order has to be made in both places.
const QString kItemColumns = QStringLiteral(
    "SELECT ITM_Sequence, ITM_User_Code, ITM_Price_Rank_1, ITM_Price_Rank_2, ITM_Price_Rank_3, ITM_Price_Rank_4, "
    "ITM_Price_Rank_5, ITM_Price_Rank_6, ITM_VAT_Ratio, ITM_VAT_Included");

// Reads item rows of kItemColumns; a further column, when there is one, is the quantity.
std::vector<Default_Item_Row> readItemRows(QSqlQuery& q, bool withQuantity)
{
    std::vector<Default_Item_Row> rows;
    while (q.next()) {
        Default_Item_Row r;
        r.Sequence = long(q.value(0).toLongLong());
        r.User_Code = q.value(1).toString();
        for (int i = 0; i < 6; ++i)
            r.Prices[std::size_t(i)] = Money::fromVariant(q.value(2 + i));
        r.VAT_Ratio = q.value(8).toFloat();
        r.VAT_Included = SqlDialect::readBool(q.value(9));
        // Without a quantity column the row keeps the default quantity of Default_Item_Row.
        if (withQuantity)
            r.Quantity = q.value(10).toFloat();
        rows.push_back(r);
    }
    return rows;
}

} // namespace

// The result borrows from its arguments: the connection is a raw pointer, the groups are pointed
// to and the log function captures ctx by reference. It must therefore not outlive either of them.
Order_Creation_Context Creation_Context(AppContext& ctx, const ModuleMDGroups::MDGroups_Caches* groups)
{
    Order_Creation_Context c;
    c.db = ctx.DB_Connection.get();
    c.Terminal_ID = ctx.Terminal_ID;
    c.MassDispatch_Mode = ctx.Decoded.MassDispatch_Mode;
    c.Items_Have_Order_Defaults = ctx.Items_Have_Order_Defaults;
    c.Regions_Have_Default_Items = ctx.Regions_Have_Default_Items;
    c.MDGroups = groups;
    c.Write_Log = [&ctx](const QString& place, long number, const QString& text) {
        ModuleGeneral::Write_Log(ctx, place, number, text);
    };
    return c;
}

// Computes the amounts of one line. Price 10, quantity 3, discount 10 and VAT 20 give gross 30,
// discount 3 and net 27. With VAT included, the VAT is 27 - 27 / 1.2 = 4.50 and the total stays
// 27; otherwise the VAT is 27 * 0.2 = 5.40 and the total 32.40.
Line_Amounts Price_Default_Line(Money unitPrice, float quantity, int discountRatio, float vatRatio, bool vatIncluded)
{
    Line_Amounts a;
    a.Gross = unitPrice * double(quantity);
    // The discount is cut to two decimals, not rounded: 5 percent of 9.99 is 0.4995 and becomes
    // 0.49, which leaves a net of 9.50.
    a.Discount = ((a.Gross * double(discountRatio)) / 100.0).truncate2();
    a.Net = a.Gross - a.Discount;
    // The ratio is single precision, as the stored column is; the products are then rounded
    // to four decimals, which absorbs its representation error.
    const float r = vatRatio / 100.0f;
    Money total;
    if (vatIncluded) {
        a.VAT = (a.Net - a.Net / double(1.0f + r)).roundHalfUp2();
        total = a.Net;
    } else {
        a.VAT = (a.Net * double(r)).roundHalfUp2();
        total = a.Net + a.VAT;
    }
    a.Total = total.roundHalfUp2();
    return a;
}

// Recomputes an order's totals from its stored lines. ORD_Total_Price contains the VAT, so the
// order total is the difference: a line of 32.40 with 5.40 VAT adds 27.00, 5.40 and 32.40.
Order_Totals Sum_Stored_Lines(Database& db, long order)
{
    Order_Totals t;
    QSqlQuery q = db.query(QStringLiteral("SELECT ORD_Total_Price, ORD_Total_VAT FROM ORDERS_D WHERE ORD_Sequence = ?"),
                           {qlonglong(order)});
    while (q.next()) {
        const Money total = Money::fromVariant(q.value(0));
        const Money vat = Money::fromVariant(q.value(1));
        t.Order_Total += total - vat;
        t.Order_VAT += vat;
        t.Grand_Total += total;
    }
    return t;
}

// Stores the three totals as given, without checking them against the lines; Sum_Stored_Lines
// yields a matching set.
void Write_Order_Totals(Database& db, long order, const Order_Totals& totals)
{
    db.execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Order_Total = ?, ORH_Order_VAT = ?, ORH_Grand_Total = ? "
                              "WHERE ORH_Sequence = ?"),
               {totals.Order_Total.toVariant(), totals.Order_VAT.toVariant(), totals.Grand_Total.toVariant(),
                qlonglong(order)});
}

// Writes one line with amounts already computed. The unit price is bound twice, for ORD_Unit_Price
// and ORD_Price_In_Parameter, and the quantity twice, for ORD_Qty_1 and ORD_Qty_6, so the order of
// the binds has to follow the placeholders exactly. Each call draws a new line identifier.
void Insert_Order_Line(Database& db, const New_Order_Line& line)
{
    db.execute(QStringLiteral(
                   "INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Item_Code, "
                   "ORD_Unit_Price, ORD_Price_In_Parameter, ORD_VAT_Ratio, ORD_VAT_Included, ORD_Total_Price, "
                   "ORD_Total_Discount, ORD_Discount_Ratio, ORD_Total_VAT, ORD_Qty_1, ORD_Qty_2, ORD_Qty_3, ORD_Qty_4, "
                   "ORD_Qty_5, ORD_Qty_6, ORD_Promo_Sequence, ORD_Promo_Name, ORD_Promo_Type, ORD_Promo_Price1, "
                   "ORD_Promo_Price2, ORD_Unique_Identifier, ORD_Detail_Status) "
                   "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, 0, 0, 0, ?, -1, '', 0, 0, 0, ?, 0)"),
               {qlonglong(line.Order), line.Sub_Sequence, qlonglong(line.Item), line.Item_Code,
                line.Unit_Price.toVariant(), line.Unit_Price.toVariant(), double(line.VAT_Ratio),
                SqlDialect::bindBool(line.VAT_Included), line.Total.toVariant(), line.Discount.toVariant(),
                double(line.Discount_Ratio), line.VAT.toVariant(), double(line.Quantity), double(line.Quantity),
                LineIdentifiers::Next_Line_Identifier()});
}

// Prices and inserts the items one by one, numbering them on from lineCounter. A DbError leaves
// the loop, so the items after the failing one are not inserted, while the lines committed before
// it stay in the enclosing transaction.
void Insert_Order_Lines(Database& db, long order, int& lineCounter, const std::vector<Default_Item_Row>& items,
                        int priceRank, int discountRatio, Money& vatSum, Money& grandTotal)
{
    // The rank is an index into the six prices; anything outside 1 to 5 uses the first price.
    const std::size_t rank = priceRank >= 1 && priceRank <= 5 ? std::size_t(priceRank) : 0;
    for (const Default_Item_Row& item : items) {
        const int line = lineCounter + 1;
        const Money price = item.Prices[rank];
        const Line_Amounts a = Price_Default_Line(price, item.Quantity, discountRatio, item.VAT_Ratio, item.VAT_Included);
        TransactionScope row(db);
        Insert_Order_Line(db, {order, line, item.Sequence, item.User_Code, price, item.VAT_Ratio, item.VAT_Included,
                               a.Total, a.Discount, discountRatio, a.VAT, item.Quantity});
        row.commit();
        lineCounter = line;
        vatSum += a.VAT;
        grandTotal += a.Total;
    }
}

// Adds default lines from up to four sources in a fixed order: the customer's default item, items
// marked as order defaults, the region's item and the every-order schedule. The sources are not
// compared, so an item found in two of them gets two lines. ctx.db must not be null.
void Insert_Order_Defaults(const Order_Creation_Context& ctx, long customer, const QString& regionCode, long order,
                           int priceRank, int discountRatio, Money& vatSum, Money& grandTotal, bool everyOrder,
                           long defaultItem)
{
    Database& db = *ctx.db;
    // Shared by all groups through the lambda's capture, so that line numbers run on from one
    // source to the next.
    int lineCounter = 0;
    auto group = [&](const QString& sql, const QVariantList& binds, bool withQuantity) {
        try {
            // Each step in a savepoint of its own, so that a failure leaves the order's
            // transaction usable for the next group and the header.
            std::vector<Default_Item_Row> rows;
            {
                TransactionScope read(db);
                QSqlQuery q = db.query(sql, binds);
                rows = readItemRows(q, withQuantity);
                // The rows are already copied, so the statement is closed before its savepoint
                // ends and before the inserts begin.
                q.finish();
                read.commit();
            }
            Insert_Order_Lines(db, order, lineCounter, rows, priceRank, discountRatio, vatSum, grandTotal);
        } catch (const DbError& e) {
            // The error stops here: the order is still created, with the lines that did succeed.
            logError(ctx, kDefaultsPlace, e.message());
        }
    };
    if (defaultItem > 0)
        group(kItemColumns + QStringLiteral(" FROM ITEMS WHERE ITM_Sequence = ?"), {qlonglong(defaultItem)}, false);
    if (ctx.Items_Have_Order_Defaults)
        group(kItemColumns + QStringLiteral(" FROM ITEMS WHERE ITM_Order_Default = ? ORDER BY ITM_Sequence"),
              {SqlDialect::bindBool(true)}, false);
    if (ctx.Regions_Have_Default_Items)
        group(kItemColumns + QStringLiteral(" FROM ITEMS, REGIONS WHERE REGIONS.RGN_Default_Item = ITEMS.ITM_Sequence "
                                            "AND REGIONS.RGN_Code = ?"),
              {regionCode}, false);
    // Every-order lines take the schedule's own quantity, as the order editor does.
    if (everyOrder)
        group(kItemColumns + QStringLiteral(", SCHEDULES.SCH_Quantity FROM ITEMS, SCHEDULES "
                                            "WHERE SCHEDULES.SCH_Item = ITEMS.ITM_Sequence "
                                            "AND SCHEDULES.SCH_Customer = ? AND SCHEDULES.SCH_Period = 5 "
                                            "ORDER BY SCHEDULES.SCH_Sub_Sequence"),
              {qlonglong(customer)}, true);
}

// Does nothing while a transaction is open, as when the caller of Global_Add_New_Order began one
// itself. A failing rebuild is only logged, as the result of the creation is already settled.
void Raise_Order_Counter(const Order_Creation_Context& ctx)
{
    if (ctx.db->inTransaction())
        return;
    try {
        ModuleSequencer::Rebuild_Sequencer(*ctx.db);
    } catch (const DbError& e) {
        logError(ctx, kAddPlace, e.message());
    }
}

namespace {

// The creation itself; `keyTaken` tells a failure on a key that is already stored.
long addNewOrder(const Order_Creation_Context& ctx, long customer, const QDate& actionDate, QDate& targetDate, int hour,
                 int minute, long courier, int orderType, const QString& tableCode, long& commonSequence,
                 bool addDefaults, bool& keyTaken)
{
    Database& db = *ctx.db;
    try {
        TransactionScope tx(db);
        const Order_Customer c = Read_Order_Customer(db, customer);
        long porter = 0;
        long group = 0;
        // Works on a copy, so a failed creation leaves the caller's date as it was.
        QDate target = targetDate;
        // An unknown customer gets neither its region's courier nor the one asked for.
        if (c.Found) {
            // In mass dispatch mode the courier argument carries a dispatch group, not an
            // employee, and the porter stays 0; in the other mode the group stays 0. In both, -1
            // asks for the region's own setting.
            if (ctx.MassDispatch_Mode) {
                if (courier == -1) {
                    QDate routeDate;
                    // Starts from the region's group, which FindDispatchGroup leaves alone when no
                    // route fits. In that case its fallback date is ignored too, and the requested
                    // target date stands.
                    long routeGroup = long(c.Region_Dispatch_Group);
                    if (ctx.MDGroups
                        && ModuleMDGroups::FindDispatchGroup(*ctx.MDGroups, c.Region_Code, 1, routeDate, routeGroup,
                                                             ctx.Today))
                        target = routeDate;
                    group = routeGroup;
                } else {
                    group = courier;
                }
            } else {
                porter = courier == -1 ? long(c.Region_Owner_Employee) : courier;
            }
        }
        const long key = ModuleSequencer::Get_Sequence(db, QStringLiteral("ORH_Sequence"));
        // A counter behind its table hands out a key that is taken: that order is someone
        // else's, and must never be handed back as the one created here.
        if (db.exists(QStringLiteral("SELECT ORH_Sequence FROM ORDERS_H WHERE ORH_Sequence = ?"), {qlonglong(key)})) {
            logError(ctx, kAddPlace, QStringLiteral("ORH_Sequence %1 zaten kullanılıyor").arg(key));
            keyTaken = true;
            return -1;
        }
        Money vatSum, grandTotal;
        if (addDefaults)
            Insert_Order_Defaults(ctx, customer, c.Region_Code, key, c.Region_Price_Rank, c.Discount_Ratio, vatSum,
                                  grandTotal, c.Every_Order, long(c.Default_Item));
        // -1 starts a new common sequence with this order's key: key 501 gives 501. As the value
        // is handed back, a caller passing the same variable again ties the next order to 501.
        const long common = commonSequence == -1 ? key : commonSequence;
        Insert_New_Order_Header(db, {.Sequence = key, .Type = orderType, .Action_Date = actionDate,
                                     .Target_Date = target, .Hour = hour, .Minute = minute, .Delivery_Date = ctx.Today,
                                     .Delivery_Address = c.Address, .Address_Description = c.Address_Description,
                                     .VAT = vatSum, .Grand_Total = grandTotal, .Customer = customer,
                                     .Porter_Employee = porter, .Terminal = ctx.Terminal_ID, .Common_Sequence = common,
                                     .Table_Code = tableCode, .MDP_Group = group, .Lat = c.Lat, .Lon = c.Lon});
        tx.commit();
        // The caller's variables are changed only once the commit has succeeded.
        targetDate = target;
        commonSequence = common;
        return key;
    } catch (const DbError& e) {
        logError(ctx, kAddPlace, e.message());
        return -1;
    }
}

} // namespace

// Returns the new order's key, or -1 when nothing was created. A valid key does not prove that
// every default line was stored, since failures there are only logged.
long Global_Add_New_Order(const Order_Creation_Context& ctx, long customer, const QDate& actionDate, QDate& targetDate,
                          int hour, int minute, long courier, int orderType, const QString& tableCode,
                          long& commonSequence, bool addDefaults)
{
    bool keyTaken = false;
    const long created = addNewOrder(ctx, customer, actionDate, targetDate, hour, minute, courier, orderType, tableCode,
                                     commonSequence, addDefaults, keyTaken);
    // The counter is behind its table: move it past the stored keys (once the failed order is
    // rolled back) so that the next order gets a free key.
    if (keyTaken)
        Raise_Order_Counter(ctx);
    return created;
}

} // namespace ModuleOrderManuplate
