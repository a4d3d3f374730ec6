// The point of sale's order window on a delivered 40-line order with three options a line, of
// a customer with 20,000 journal lines: its save (lines, header, voucher, stock fiche and the
// customer's totals in one transaction under the order's lock) against the same rows written
// bare in one transaction, and its load against the bare queries of the same rows. Own and
// reference take turns round by round; each ratio is own / reference, median [min-max].
//
//   bench_order_window [sqlite|postgres|both] [--rounds N] [--folder DIR]
//
// SQLite runs in a temporary folder (or DIR); PostgreSQL in a schema of its own on the server
// that the PG* variables name (run it under pg_virtualenv).
#include "BenchDatabase.h"
#include "CheckoutLogic.h"
#include "CheckoutStore.h"
#include "Interleaved.h"
#include "ModuleItemTree.h"
#include "OrderLinesLogic.h"
#include "OrderWindowLogic.h"
#include "SchemaBuilder.h"
#include "TavloAccounting.h"
#include "TavloContext.h"

#include <QCoreApplication>
#include <QSqlRecord>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// This also sets how many items are seeded: order line i carries item i, so the seed, the loop
// that fills the order and the checks on the line count all hang on it. The report labels spell
// out 40 as text.
constexpr int kLines = 40;
constexpr qint32 kCustomer = 5;
constexpr long kJournalLines = 20000;

using benchdb::out;

// Needs the schema in place, and must run before the item tree is loaded, because the tree is read
// from the rows written here.
void seed(Database& db)
{
    TransactionScope tx(db);
    db.execute(QStringLiteral("INSERT INTO CATEGORIES (CAT_Code, CAT_User_Code, CAT_Description, CAT_IsPassive, "
                              "CAT_IsConsoleElement) VALUES ('.077', 'A', 'Kategori', 0, 1)"));
    // The totals start at 0 although journal lines follow. Those lines alone come to 20,000 x 10 =
    // 200,000 debit and 20,000 x 4 = 80,000 credit, which the bare side's last UPDATE sums up.
    db.execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Name, CST_Record_Type, CST_Carried_Debit, "
                              "CST_Carried_Credit, CST_Total_Debit, CST_Total_Credit, CST_Live_Status, "
                              "CST_Avg_Ordering_Trend) VALUES (?, 'Müşteri', 0, 0, 0, 0, 0, 1, 0)"),
               {kCustomer});
    for (int i = 1; i <= kLines; ++i) {
        // Item 7, for example, gets the code U007 and the prices 17 and 18 in ranks 1 and 2; the
        // other four ranks are 0.
        db.execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Category_Code, "
                                  "ITM_Price_Rank_1, ITM_Price_Rank_2, ITM_Price_Rank_3, ITM_Price_Rank_4, "
                                  "ITM_Price_Rank_5, ITM_Price_Rank_6, ITM_Unit, ITM_VAT_Ratio, ITM_VAT_Ratio2, "
                                  "ITM_VAT_Included, ITM_IsPassive, ITM_Type, ITM_Order_Default) "
                                  "VALUES (?, ?, ?, '.077', ?, ?, 0, 0, 0, 0, 0, 8, 8, 1, 0, 0, 0)"),
                   {i, QStringLiteral("U%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("Ürün %1").arg(i), 10.0 + i,
                    11.0 + i});
        // The options cost 0.5, 1.0 and 1.5, and only the third has a stock link, to its own item.
        // None is preselected, so the order has to choose them explicitly.
        for (int k = 1; k <= 3; ++k)
            db.execute(QStringLiteral("INSERT INTO IPROPERTIES (IPR_Item_Sequence, IPR_Sub_Sequence, IPR_Description, "
                                      "IPR_Procedure, IPR_PriceOrRatio, IPR_Stock_Link, IPR_PreSelected, "
                                      "IPR_Tandem_Group, IPR_ShortCut, IPR_isExternal) "
                                      "VALUES (?, ?, ?, 1, ?, ?, 0, '', '', 0)"),
                       {i, k, QStringLiteral("Seçenek %1").arg(k), 0.5 * k, k == 3 ? i : 0});
    }
    // The customer's past journal: 20,000 lines of other vouchers.
    db.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                              "INSERT INTO VOUCHERS (VCH_Sequence, VCH_Sub_Sequence, VCH_GL_Account, VCH_Statement, "
                              "VCH_Voucher_Type, VCH_Line_Type, VCH_Relevant_Type, VCH_Relevant_ID, VCH_Debit, "
                              "VCH_Credit, VCH_Source_Record_type, VCH_Source_Record_Sequence, VCH_Case_Operation_ID, "
                              "VCH_Payment_Type) SELECT 5000000 + i / 4, 1 + i % 4, '120', 'Geçmiş', "
                              "'ORDER_REALIZATION', 'CUSTOMER_DEBIT', 'CUSTOMER', ?, 10, 4, 'ORDERS', 0, 0, 0 FROM n")
                   .arg(kJournalLines),
               {kCustomer});
    tx.commit();
}

// The rows of a table that the save writes, as stored.
struct Rows {
    // This name goes into the SQL as text, so it must be a fixed table name and not outside input.
    QString table;
    QStringList columns;
    // Each list holds its values in the order of columns; insert pairs the two by position alone.
    std::vector<QVariantList> values;
};

// Takes the column names from the result of SELECT *, so a column added to the schema is carried
// along without a change here. Only key is bound; table and where are joined into the text.
Rows capture(Database& db, const QString& table, const QString& where, const QVariant& key)
{
    Rows rows{table, {}, {}};
    QSqlQuery q = db.query(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + where +
                               QStringLiteral(" = ?"),
                           {key});
    // Read before the first next(), so the columns are known even if no row matches. values then
    // stays empty and insert writes nothing.
    const QSqlRecord record = q.record();
    for (int i = 0; i < record.count(); ++i)
        rows.columns << record.fieldName(i);
    while (q.next()) {
        QVariantList v;
        for (int i = 0; i < record.count(); ++i)
            v << q.value(i);
        rows.values.push_back(v);
    }
    return rows;
}

// Builds one statement with a ? for each column (three columns give "?, ?, ?") and runs it once
// per row. It opens no transaction, so the caller must hold one to get a single commit.
void insert(Database& db, const Rows& rows)
{
    const QString sql = QStringLiteral("INSERT INTO ") + rows.table + QStringLiteral(" (") + rows.columns.join(QStringLiteral(", ")) +
                        QStringLiteral(") VALUES (") + QStringList(rows.columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")) +
                        QStringLiteral(")");
    for (const QVariantList& v : rows.values)
        db.execute(sql, v);
}

// Builds the order through the program's own window, delivers it, captures the stored rows and
// only then times save and load. The capture has to follow the delivery, because it is the
// delivered state that the bare side writes back.
void runEngine(Engine engine, const QString& folder, int rounds, bench::RatioTable& table)
{
    // Declared before ctx, so it is destroyed after it: the context that holds the connection goes
    // before the place where the database lives.
    benchdb::Place place(engine, folder, QStringLiteral("order_window.db"));
    TavloContext ctx;
    ctx.DB_Connection = benchdb::open(place.location());
    Database& db = ctx.db();
    SchemaBuilder::createDatabase(db);
    seed(db);
    const QString name = benchdb::Engine_Name(engine);
    out(name + QStringLiteral(": ") + benchdb::durability(db));
    ctx.POS.Auto_Open_Properties = true;
    ctx.POS.Pay_Type_List[0].Name = QStringLiteral("Nakit");
    ctx.Current_Operator.May_Collect = true;
    TavloAccounting::Load_Warehouses(&db, ctx.Courier_Warehouses);
    ModuleItemTree::Load_Settings settings;
    settings.Profile = &ctx.Profile;
    // Must follow seed. The loop below looks each item up in this tree by its sequence.
    ctx.Tree = ModuleItemTree::Load_Item_Tree(db, settings);

    const QDate today = QDate::currentDate();
    const qint32 order =
        ModuleOrderHandler::Create_Order_Header(ctx, kCustomer, today, 12, 0, 0, QString(), today).Sequence;
    OrderLinesLogic lines(ctx);
    OrderWindowLogic window(ctx, lines);
    // Hands the window the order's number; Load_Order takes no argument, so this has to come
    // first.
    window.Set_Form_Parameters(0, order, -1, false, OrderWindowLogic::Source::Search);
    if (!window.Load_Order())
        throw std::runtime_error("order not loaded");
    for (int i = 1; i <= kLines; ++i) {
        // value() returns a default-made pair, without an error, for a sequence the tree does not
        // hold, so items 1 to kLines must all have been seeded.
        const auto at = ctx.Tree.By_Sequence.value(i);
        lines.AddToOrderList(at.first, at.second, 1, 1);
        // The three flags stand for the three options that seed gives each item. A change to that
        // number has to be made in both places.
        lines.Receive_IProperties(false, {true, true, true}, at.first, at.second, 1, 1, Money(), Money(), 0);
    }
    window.fields().Delivery_Address = QStringLiteral("Adres");
    using O = OrderWindowLogic::Outcome;
    if (window.Save_Order(false, true).Status != O::Saved)
        throw std::runtime_error("first save failed");
    CheckoutLogic checkout;
    checkout.Set_Order(order, lines.GrandTotal(), 0, 0, Money(), CheckoutStore::Read_Payments(db, order));
    // The || stops at a checkout that was not accepted, so the order is never closed with its
    // result.
    if (checkout.Accept() != CheckoutLogic::Accept_Status::Accepted
        || window.Close_Paid_Order(checkout.Result()).Status != O::Saved)
        throw std::runtime_error("delivery failed");
    if (lines.Line_Count() != kLines)
        throw std::runtime_error("lines lost");

    // What the save writes, as the own side left it.
    const QVariant voucher =
        db.scalar(QStringLiteral("SELECT ORH_Voucher_Sequence FROM ORDERS_H WHERE ORH_Sequence = ?"), {order});
    const QVariant fiche = db.scalar(QStringLiteral("SELECT ORH_Stock_Fiche FROM ORDERS_H WHERE ORH_Sequence = ?"), {order});
    // Captured once, ahead of the timing, so the bare side pays for writing rows but not for
    // reading them.
    const std::vector<Rows> written = {
        capture(db, QStringLiteral("ORDERS_D"), QStringLiteral("ORD_Sequence"), order),
        capture(db, QStringLiteral("OPROPERTIES"), QStringLiteral("OPR_Order_Sequence"), order),
        capture(db, QStringLiteral("VOUCHERS"), QStringLiteral("VCH_Sequence"), voucher),
        capture(db, QStringLiteral("STOCKS_H"), QStringLiteral("STH_Sequence"), fiche),
        capture(db, QStringLiteral("STOCKS_D"), QStringLiteral("STD_Sequence"), fiche),
    };
    // Runs parallel to written: entry t names the key column of table t. A new table needs an
    // entry in both, and the choice of key value in bare goes by the same index.
    const char* const keys[] = {"ORD_Sequence", "OPR_Order_Sequence", "VCH_Sequence", "STH_Sequence", "STD_Sequence"};
    const Rows header = capture(db, QStringLiteral("ORDERS_H"), QStringLiteral("ORH_Sequence"), order);
    QStringList sets;
    QVariantList headerValues;
    // The key is left out of the SET list and bound last, for the WHERE. The comparison ignores
    // case because PostgreSQL reports unquoted column names in lower case.
    for (int i = 0; i < header.columns.size(); ++i)
        if (header.columns[i].compare(QLatin1String("ORH_Sequence"), Qt::CaseInsensitive) != 0) {
            sets << header.columns[i] + QStringLiteral(" = ?");
            headerValues << header.values.front()[i];
        }
    headerValues << order;
    const QString updateHeader =
        QStringLiteral("UPDATE ORDERS_H SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ORH_Sequence = ?");

    // Failed rounds are counted instead of thrown, so that both measurements run to their end; the
    // total is checked after them.
    int failures = 0;
    const auto bare = [&] {
        TransactionScope tx(db);
        // All deletes come before the inserts, so the captured keys are free again on each run.
        // Tables 0 and 1 go by the order, 2 by the voucher, 3 and 4 by the fiche.
        for (size_t t = 0; t < written.size(); ++t)
            db.execute(QStringLiteral("DELETE FROM ") + written[t].table + QStringLiteral(" WHERE ") +
                           QLatin1String(keys[t]) + QStringLiteral(" = ?"),
                       {t < 2 ? QVariant(order) : (t == 2 ? voucher : fiche)});
        for (const Rows& rows : written)
            insert(db, rows);
        db.execute(updateHeader, headerValues);
        // Runs after the inserts so that the sums take in the order's own voucher lines. The
        // customer is bound three times, once for each subquery and once for the WHERE.
        db.execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Total_Debit = (SELECT COALESCE(SUM(VCH_Debit), 0) FROM VOUCHERS "
                                  "WHERE VCH_Relevant_Type = 'CUSTOMER' AND VCH_Relevant_ID = ?), CST_Total_Credit = "
                                  "(SELECT COALESCE(SUM(VCH_Credit), 0) FROM VOUCHERS WHERE VCH_Relevant_Type = 'CUSTOMER' "
                                  "AND VCH_Relevant_ID = ?) WHERE CST_Sequence = ?"),
                   {kCustomer, kCustomer, kCustomer});
        tx.commit();
    };
    table.add(bench::Compare((name + QStringLiteral(": save a delivered 40-line order / bare rows")).toStdString(), rounds,
                             [&] {
                                 if (window.Save_Order(false, true).Status != O::Saved)
                                     ++failures;
                             },
                             bare, 3));

    const auto bareLoad = [&] {
        qint64 touched = 0;
        // Binds the order alone, so each statement passed in must have exactly one ?. Counting the
        // values that are not null makes the loop fetch every cell.
        const auto read = [&](const QString& sql) {
            QSqlQuery q = db.query(sql, {order});
            while (q.next())
                for (int i = 0; i < q.record().count(); ++i)
                    touched += q.value(i).isNull() ? 0 : 1;
        };
        read(QStringLiteral("SELECT ORH_Customer, ORH_Delivery_Address, ORH_Address_Description, ORH_Porter_Employee, "
                            "ORH_Status, ORH_Type, ORH_Target_Date, ORH_Target_Hour, ORH_Target_Minute, ORH_LoyalityId, "
                            "ORH_ysOrderId, ORH_Delivery_Date, ORH_Delivery_Hour, ORH_Delivery_Minute, ORH_Toll_Collected, "
                            "ORH_PayMethod, ORH_Common_Sequence, ORH_Table_Code, ORH_Order_Hour, ORH_Order_Minute, ORH_Note, "
                            "CST_Subscriber_Code, CST_Name, CST_Record_Type, CST_Discount_Ratio_1, CST_Total_Debit, "
                            "CST_Total_Credit, CAL_Telekom_ID, CAL_Port_Number, CAL_Call_Type FROM ((ORDERS_H INNER JOIN "
                            "CUSTOMERS ON CUSTOMERS.CST_Sequence = ORDERS_H.ORH_Customer) LEFT JOIN CALLS ON "
                            "ORDERS_H.ORH_Sequence = CALLS.CAL_Order_Sequence) WHERE ORH_Sequence = ?"));
        read(QStringLiteral("SELECT OPY_PayType, OPY_Payment FROM OPAYMENTS WHERE OPY_Order_Sequence = ?"));
        read(QStringLiteral("SELECT * FROM OPROPERTIES WHERE OPR_Order_Sequence = ? ORDER BY OPR_OrdLine_Sequence, "
                            "OPR_Sub_Sequence"));
        read(QStringLiteral("SELECT * FROM ORDERS_D WHERE ORD_Sequence = ? ORDER BY ORD_Sub_Sequence"));
        if (touched == 0)
            ++failures;
    };
    table.add(bench::Compare((name + QStringLiteral(": load a delivered 40-line order / bare queries")).toStdString(),
                             rounds,
                             [&] {
                                 // Demanding exactly 40 lines also shows that a load replaces the
                                 // lines of the one before: if they piled up, the second load
                                 // would give 80.
                                 if (!window.Load_Order() || lines.Line_Count() != kLines)
                                     ++failures;
                             },
                             bareLoad, 3));
    if (failures > 0)
        throw std::runtime_error(std::to_string(failures) + " rounds failed");
}

} // namespace

int main(int argc, char** argv)
{
    // Has to exist before arguments() is called and before Qt loads its SQL drivers, which are
    // plugins.
    QCoreApplication app(argc, argv);
    return benchdb::Run_On_Engines(app.arguments().mid(1), 20, "Order window", "order window", "bare", runEngine);
}
