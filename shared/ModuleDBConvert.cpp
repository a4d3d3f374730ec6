#include "ModuleDBConvert.h"

#include "c32bppDIB.h"

#include "Database.h"
#include "ModuleSequencer.h"
#include "ProgramEnd.h"
#include "SchemaBuilder.h"
#include "TextIndexes.h"
#include "SchemaCatalogue.h"

#include <QRandomGenerator>
#include <algorithm>
#include <cmath>

namespace ModuleDBConvert {

const QString kMissingVersionText =
    QStringLiteral("Çok eski bir veri tabanı sürümünden yükseltme yapmaya çalışıyorsunuz. Bu işlem uygulanamaz. ");
const QString kNewerDatabaseText =
    QStringLiteral("Bağlanmaya çalıştığınız veri tabanı, programdan daha yüksek bir sürüm numarasına sahip. Herhangi bir "
                   "soruna sebep olmamak için program sonlandırılacaktır. ");

namespace {

const QLatin1StringView kSchemaLock(SchemaBuilder::kSchemaLock);
const QLatin1StringView kStatusVersion("00788");

const Schema::TableDef& catalogueTable(const QString& table)
{
    const Schema::TableDef* t = Schema::findTable(table);
    if (!t)
        throw DbError(QStringLiteral("Bilinmeyen tablo: %1").arg(table));
    return *t;
}

const Schema::IndexDef& catalogueIndex(const Schema::TableDef& table, const QString& index)
{
    for (const Schema::IndexDef& i : table.indexes)
        if (index.compare(QLatin1StringView(i.name), Qt::CaseInsensitive) == 0)
            return i;
    throw DbError(QStringLiteral("Bilinmeyen indeks: %1").arg(index));
}

// Drops a column of an old layout when it is present. The names are those written in this
// file; nothing from outside reaches them.
void dropColumn(Database& db, const QString& table, const QString& column)
{
    if (!Column_Exists(db, table, column))
        return;
    for (const QString& stmt : db.dialect().dropColumnStatements(db.qdb(), table, column))
        db.execute(stmt);
}

// The stored version of row 1, trimmed; nullopt when there is no row (or no table).
std::optional<QString> readStoredVersion(Database& db)
{
    if (!Table_Exists(db, QStringLiteral("PREFERENCES")))
        return std::nullopt;
    QSqlQuery q = db.query(QStringLiteral("SELECT PRF_Value FROM PREFERENCES WHERE PRF_Sequence = 1"));
    if (!q.next())
        return std::nullopt;
    return q.value(0).toString().trimmed();
}

// Versions compare as texts, character code by character code.
bool sortsBefore(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

struct StepContext {
    Database& db;
    const Upgrade_Options& options;

    void added() const
    {
        if (options.keepResponsive)
            options.keepResponsive();
    }
    void log(const QString& text) const
    {
        if (options.log)
            options.log(text);
    }
};

// How a column added by the upgrade is filled in the rows already there.
struct Fill {
    enum Kind {
        ByType,     // as Add_Column fills it
        Constant,   // with `value`, an SQL constant of this file
        Expression, // with `value`, an expression over the row's other columns
        Empty,      // not at all: the conversion that follows writes every row
    };
    Fill(const char* c) : column(c) {}
    Fill(const char* c, const char* constant) : column(c), kind(Constant), value(QString::fromUtf8(constant)) {}
    static Fill expression(const char* c, const char* expr)
    {
        Fill f(c);
        f.kind = Expression;
        f.value = QString::fromUtf8(expr);
        return f;
    }
    static Fill empty(const char* c)
    {
        Fill f(c);
        f.kind = Empty;
        return f;
    }

    const char* column;
    Kind kind = ByType;
    QString value;
};

// Adds the catalogue's column with `fill` (an SQL constant; empty: none) in every row already there.
void addColumn(Database& db, const QString& table, const QString& column, const QString& fill)
{
    const Schema::TableDef& t = catalogueTable(table);
    const Schema::ColumnDef* c = t.column(column);
    if (!c)
        throw DbError(QStringLiteral("Bilinmeyen alan: %1.%2").arg(table, column));
    const QString name = QLatin1StringView(t.name);
    if (fill.isEmpty())
        db.execute(db.dialect().addColumnStatement(name, *c));
    else
        for (const QString& stmt : db.dialect().addFilledColumnStatements(name, *c, fill))
            db.execute(stmt);
}

// Adds the columns of `fills` that the table lacks, each filled by the statements that add it
// (the server writes no row for a constant). Columns already there (left by a broken earlier
// run) take their constants, and expression fills their values, in one UPDATE of only the rows
// that differ, so that no table is written once per column. `today` serves the date columns
// filled by type; `added` is called after each column added.
void fillColumns(Database& db, const QString& table, const std::vector<Fill>& fills, const QDate& today,
                 const std::function<void()>& added = {})
{
    QStringList set, differs;
    for (const Fill& f : fills) {
        const QString column = QLatin1StringView(f.column);
        const bool present = Column_Exists(db, table, column);
        if (!present) {
            if (f.kind == Fill::ByType)
                Add_Column(db, table, column, today);
            else
                addColumn(db, table, column, f.kind == Fill::Constant ? f.value : QString());
            if (added)
                added();
        }
        if (f.kind == Fill::Expression || (present && f.kind == Fill::Constant)) {
            set << column + QStringLiteral(" = ") + f.value;
            differs << column + QStringLiteral(" IS DISTINCT FROM ") + f.value;
        }
    }
    if (!set.isEmpty())
        db.execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                       .arg(table, set.join(QStringLiteral(", ")), differs.join(QStringLiteral(" OR "))));
}

struct Step {
    int number;
    std::function<bool(StepContext&)> needed;
    std::function<void(StepContext&)> run;
};

// Step builders for the three common forms of the step list.
Step createTable(int number, const char* table)
{
    const QString name = QLatin1StringView(table);
    return {number, [name](StepContext& c) { return !Table_Exists(c.db, name); },
            [name](StepContext& c) {
                Create_Table(c.db, name);
                c.added();
            }};
}

// The test of the steps that add columns: the first of them is missing.
std::function<bool(StepContext&)> missing(const char* table, const char* column)
{
    return [name = QString(QLatin1StringView(table)), col = QString(QLatin1StringView(column))](StepContext& c) {
        return !Column_Exists(c.db, name, col);
    };
}

Step addColumns(int number, const char* table, std::vector<Fill> fills)
{
    const QString name = QLatin1StringView(table);
    return {number, missing(table, fills.front().column),
            [name, fills](StepContext& c) { fillColumns(c.db, name, fills, c.options.today, [&c] { c.added(); }); }};
}

// A conversion that adds its columns itself, run while the first of them is missing.
Step convertWhenMissing(int number, const char* table, const char* column, void (*convert)(Database&))
{
    return {number, missing(table, column), [convert](StepContext& c) {
                convert(c.db);
                c.added();
            }};
}

// Columns added, then a conversion that fills them.
Step addColumnsThen(int number, const char* table, std::vector<Fill> fills, std::function<void(StepContext&)> convert)
{
    Step step = addColumns(number, table, std::move(fills));
    step.run = [add = step.run, convert](StepContext& c) {
        add(c);
        convert(c);
    };
    return step;
}

// Creates an index of the catalogue unless it exists.
void ensureIndex(Database& db, const QString& table, const QString& index)
{
    if (Index_Exists(db, table, index))
        return;
    const Schema::TableDef& t = catalogueTable(table);
    db.execute(db.dialect().createIndexStatement(t, catalogueIndex(t, index)));
}

Step createIndex(int number, const char* table, const char* index)
{
    const QString name = QLatin1StringView(table);
    const QString idx = QLatin1StringView(index);
    return {number, [name, idx](StepContext& c) { return !Index_Exists(c.db, name, idx); },
            [name, idx](StepContext& c) { ensureIndex(c.db, name, idx); }};
}

Step always(int number, std::function<void(StepContext&)> run)
{
    return {number, [](StepContext&) { return true; }, std::move(run)};
}

const std::vector<Step>& upgradeSteps()
{
    static const std::vector<Step> steps = [] {
        std::vector<Step> s;
        s.push_back(createTable(1, "PREFERENCES"));
        s.push_back(createTable(2, "RESERVATIONS"));
        s.push_back(createTable(3, "IPROPERTIES"));
        s.push_back(createTable(4, "OPROPERTIES"));
        s.push_back(createTable(5, "TABLEDEFS"));
        s.push_back(createTable(6, "WORKSHOPLIST"));
        s.push_back(createTable(7, "PORTDEFS"));
        s.push_back({8, [](StepContext& c) { return !Table_Exists(c.db, QStringLiteral("OPAYMENTS")); },
                     [](StepContext& c) {
                         Create_Payments_Table(c.db);
                         c.added();
                     }});
        s.push_back(createTable(9, "PROMOTIONS"));
        s.push_back(createTable(10, "TVTBASKET"));
        s.push_back(createTable(11, "SCHEDULES"));
        s.push_back(createTable(12, "FILEARCHIVE"));
        s.push_back(createTable(13, "WAREHOUSES"));
        s.push_back(createTable(14, "STOCKS_D"));
        s.push_back(createTable(15, "STOCKS_H"));
        s.push_back(createTable(16, "IRECIPES"));
        s.push_back(createTable(17, "CROSSREFS"));
        s.push_back(createTable(18, "CSTEXTADDR"));
        s.push_back(createTable(19, "IDEPOSITS"));
        s.push_back(createTable(20, "MDGROUPS"));
        s.push_back(createTable(21, "MASSDISPATCHS"));
        s.push_back(createTable(22, "TBLBASKET"));
        s.push_back(createTable(23, "TRNSCONTROL"));
        s.push_back(addColumns(24, "CATEGORIES", {"CAT_IsPassive"}));
        s.push_back(addColumns(25, "ITEMS", {"ITM_Unit"}));
        s.push_back(addColumnsThen(26, "ITEMS", {"ITM_Barcode"}, [](StepContext& c) {
            ensureIndex(c.db, QStringLiteral("ITEMS"), QStringLiteral("IDX_ITM_Barcode"));
        }));
        s.push_back(addColumns(27, "ITEMS", {"ITM_Speed_Sale"}));
        s.push_back(addColumns(28, "ITEMS", {"ITM_Image"}));
        s.push_back(addColumnsThen(29, "ITEMS", {"ITM_SmallImage"}, [](StepContext& c) {
            if (!c.options.makeThumbnail)
                c.log(QStringLiteral("Ürün resimlerinin küçük resimleri oluşturulmadı: resim okuyucu yok."));
            else
                Build_Item_Thumbnails(c.db, c.options.makeThumbnail, c.options.log);
        }));
        s.push_back(addColumns(30, "ITEMS", {"ITM_IsPassive"}));
        s.push_back(addColumns(31, "ORDERS_H", {"ORH_PayMethod"}));
        s.push_back(addColumns(32, "ORDERS_H", {"ORH_WayBill_Number"}));
        s.push_back(addColumns(33, "ORDERS_H", {"ORH_Invoice_Number"}));
        s.push_back(addColumnsThen(34, "ORDERS_H", {"ORH_Note"}, [](StepContext& c) {
            Fill_Empty_Order_Notes(c.db);
        }));
        s.push_back(addColumnsThen(35, "CUSTOMERS", {Fill::empty("CST_Last_Action_Date")}, [](StepContext& c) {
            Fill_Last_Action_Dates(c.db);
        }));
        s.push_back(addColumns(36, "CUSTOMERS", {{"CST_Record_Type", "0"}}));
        s.push_back(addColumns(37, "CUSTOMERS", {{"CST_Table_Code", "''"}}));
        s.push_back(addColumns(38, "ORDERS_H", {{"ORH_Table_Code", "''"}}));
        s.push_back(convertWhenMissing(39, "CALLS", "CAL_Port_Number", Convert_Port_Numbers));
        s.push_back(addColumnsThen(40, "CALLS", {"CAL_Call_Type"}, [](StepContext& c) {
            Convert_Call_Types(c.db);
        }));
        s.push_back(addColumns(41, "EMPLOYEES", {{"EMP_LivePWD", "''"}}));
        s.push_back(addColumnsThen(42, "EMPLOYEES", {"EMP_Unique_Identifier"}, [](StepContext& c) {
            Assign_Employee_Identifiers(c.db);
        }));
        s.push_back(addColumns(43, "CUSTOMERS", {{"CST_TV_Price_Rank", "1"}}));
        s.push_back(addColumns(44, "ORDERS_H", {{"ORH_TV_Price_Rank", "1"}}));
        s.push_back(addColumns(45, "ORDERS_H", {{"ORH_Operator", "0"}}));
        s.push_back(addColumns(46, "ORDERS_H", {{"ORH_Terminal", "''"}}));
        s.push_back(addColumns(47, "CALLS", {{"CAL_Operator", "0"}}));
        s.push_back(addColumns(48, "CALLS", {{"CAL_Terminal", "''"}}));
        s.push_back(addColumns(49, "REGIONS", {{"RGN_LiveID", "''"}}));
        s.push_back(addColumns(50, "ORDERS_H", {{"ORH_Live_Status", "0"}}));
        s.push_back(addColumns(51, "CUSTOMERS", {{"CST_Common_Sequence", "0"}}));
        s.push_back(addColumns(52, "ORDERS_H", {{"ORH_Common_Sequence", "0"}}));
        s.push_back({53, missing("ORDERS_H", "ORH_Delivery_Date"), [](StepContext& c) {
                         // The target date comes only with step 58; before it, the order date is
                         // what that step would copy into it.
                         const bool target = Column_Exists(c.db, QStringLiteral("ORDERS_H"), QStringLiteral("ORH_Target_Date"));
                         fillColumns(c.db, QStringLiteral("ORDERS_H"),
                                     {Fill::expression("ORH_Delivery_Date", target ? "ORH_Target_Date" : "ORH_Action_Date")},
                                     c.options.today);
                         c.added();
                     }});
        s.push_back(addColumns(54, "ORDERS_H", {{"ORH_Status_Changed", "0"}}));
        s.push_back(addColumns(55, "REGIONS", {{"RGN_Prefered", "0"}}));
        s.push_back(addColumns(56, "CALLS", {{"CAL_Device_Serial", "'UNDEFINED'"}}));
        s.push_back(addColumns(57, "VOUCHERS", {{"VCH_Payment_Type", "0"}}));
        s.push_back(addColumns(58, "ORDERS_H", {Fill::expression("ORH_Target_Date", "ORH_Action_Date")}));
        s.push_back(addColumns(59, "ORDERS_H", {{"ORH_Target_Hour", "0"}, {"ORH_Target_Minute", "0"}}));
        s.push_back({60, [](StepContext& c) { return Column_Exists(c.db, QStringLiteral("ORDERS_D"), QStringLiteral("ORD_Quantity")); },
                     [](StepContext& c) {
                         Split_Order_Quantities(c.db);
                         c.added();
                     }});
        s.push_back({61, [](StepContext& c) { return Column_Exists(c.db, QStringLiteral("ORDERS_H"), QStringLiteral("ORH_Order_TotalVAT")); },
                     [](StepContext& c) {
                         Convert_Grand_Total(c.db);
                         c.added();
                     }});
        s.push_back(always(62, [](StepContext& c) { Drop_Obsolete_Voucher_Columns(c.db); }));
        s.push_back(convertWhenMissing(63, "ORDERS_D", "ORD_Promo_Sequence", Fill_Promotion_Columns));
        s.push_back(addColumns(64, "CATEGORIES", {{"CAT_WOPrinter", "''"}}));
        s.push_back(addColumns(65, "EMPLOYEES", {{"EMP_Can_Toll_Collect", "0"}}));
        s.push_back(addColumns(66, "TABLEDEFS",
                               {"TBL_Sketch_Image", {"TBL_Table_Left", "-1"}, {"TBL_Table_Right", "-1"}, {"TBL_Table_Top", "-1"},
                                {"TBL_Table_Bottom", "-1"}}));
        s.push_back(addColumns(67, "ORDERS_D", {{"ORD_Unique_Identifier", "0"}}));
        s.push_back(addColumns(68, "TVTBASKET", {{"TVT_Unique_Identifier", "0"}}));
        s.push_back(addColumns(69, "ORDERS_H", {{"ORH_Stock_Fiche", "0"}}));
        s.push_back(addColumns(70, "ITEMS", {{"ITM_ProdMethod", "0"}}));
        s.push_back(addColumns(71, "ORDERS_D", {{"ORD_Detail_Status", "0"}}));
        s.push_back(addColumns(72, "ORDERS_H", {{"ORH_ysOrderId", "''"}}));
        s.push_back(addColumns(73, "IPROPERTIES", {{"IPR_isExternal", "0"}}));
        s.push_back(addColumns(74, "CUSTOMERS", {{"CST_Lat", "0"}, {"CST_Lon", "0"}}));
        s.push_back({75, [](StepContext& c) { return !Column_Exists(c.db, QStringLiteral("OPROPERTIES"), QStringLiteral("OPR_Description")); },
                     [](StepContext& c) {
                         c.db.execute(QStringLiteral("DROP TABLE OPROPERTIES"));
                         Create_Table(c.db, QStringLiteral("OPROPERTIES"));
                         c.added();
                     }});
        s.push_back(addColumns(76, "REGIONS", {{"RGN_Default_Item", "0"}}));
        s.push_back(addColumns(77, "EMPLOYEES", {{"EMP_Module_Rights", "'1111111111111111'"}}));
        s.push_back(convertWhenMissing(78, "ITEMS", "ITM_Deposit_Type", Convert_Deposit_Types));
        s.push_back({79, [](StepContext& c) { return Column_Exists(c.db, QStringLiteral("CUSTOMERS"), QStringLiteral("CST_Deposit_Inlet")); },
                     [](StepContext& c) { dropColumn(c.db, QStringLiteral("CUSTOMERS"), QStringLiteral("CST_Deposit_Inlet")); }});
        s.push_back({80, [](StepContext& c) { return Column_Exists(c.db, QStringLiteral("CUSTOMERS"), QStringLiteral("CST_Deposit_Outlet")); },
                     [](StepContext& c) { dropColumn(c.db, QStringLiteral("CUSTOMERS"), QStringLiteral("CST_Deposit_Outlet")); }});
        s.push_back(addColumns(81, "CUSTOMERS", {{"CST_Carried_Debit", "0"}, {"CST_Carried_Credit", "0"}}));
        s.push_back(addColumns(82, "SCHEDULES", {{"SCH_Suspend", "0"}, "SCH_Suspend_Due"}));
        s.push_back(addColumns(83, "ORDERS_H", {"ORH_Note_Complaint", "ORH_Cancel_Reason"}));
        s.push_back(addColumns(84, "ORDERS_H", {{"ORH_MDP_Group", "0"}}));
        s.push_back(addColumns(85, "ORDERS_H", {{"ORH_MDP_Sequence", "0"}}));
        s.push_back(addColumns(86, "REGIONS", {{"RGN_MDP_Group", "0"}}));
        s.push_back(always(87, [](StepContext& c) { Check_Phone_Number_Width(c.db); }));
        s.push_back(addColumns(88, "CUSTOMERS", {{"CST_Avg_Ordering_Trend", "0"}}));
        s.push_back(addColumns(89, "CUSTOMERS", {{"CST_Default_Item", "0"}}));
        s.push_back(addColumns(90, "CALLS", {{"CAL_IVR_Encoded_Items", "''"}}));
        s.push_back(addColumns(91, "MDGROUPS", {{"MDG_Routing_Day", "0"}, {"MDG_Routing_Regions", "''"}}));
        s.push_back(addColumns(92, "CUSTOMERS", {{"CST_Bad_Fields", "'00000000000000000000000000000000'"}}));
        s.push_back(addColumns(93, "CUSTOMERS", {{"CST_Discount_Ratio_1", "0"}}));
        s.push_back(addColumns(94, "CLIDATA", {{"CLI_Flag_IVR", "0"}}));
        s.push_back(addColumns(95, "ORDERS_D", {{"ORD_Total_Discount", "0"}, {"ORD_Discount_Ratio", "0"}}));
        s.push_back(addColumnsThen(96, "ITEMS", {{"ITM_ShortCut", "''"}}, [](StepContext& c) {
            ensureIndex(c.db, QStringLiteral("ITEMS"), QStringLiteral("IDX_ITM_ShortCut"));
        }));
        s.push_back(addColumns(97, "IPROPERTIES", {{"IPR_ShortCut", "''"}}));
        s.push_back(addColumns(98, "IPROPERTIES", {{"IPR_Stock_Link", "0"}}));
        s.push_back(addColumns(99, "OPROPERTIES", {{"OPR_Stock_Link", "0"}}));
        s.push_back(createIndex(100, "CALLS", "IDX_CAL_Terminal"));
        s.push_back(createIndex(101, "CLIDATA", "IDX_CLI_Customer_Sequence"));
        s.push_back(createIndex(102, "OPAYMENTS", "IDX_OPY_Order_Sequence"));
        s.push_back(createIndex(103, "REGIONS", "IDX_RGN_Fix"));
        s.push_back(createIndex(104, "EMPLOYEES", "IDX_EMP_Is_Porter"));
        s.push_back(createIndex(105, "ITEMS", "IDX_ITM_Barcode"));
        s.push_back(createIndex(106, "ORDERS_H", "IDX_ORH_Live_Status"));
        s.push_back(createIndex(107, "ORDERS_H", "IDX_ORH_YsOrderId"));
        s.push_back(addColumns(108, "TVTBASKET", {{"TVT_Total_Discount", "0"}, {"TVT_Discount_Ratio", "0"}}));
        s.push_back(addColumns(109, "ITEMS", {{"ITM_Type", "0"}}));
        s.push_back(addColumns(110, "CUSTOMERS", {{"CST_Live_Status", "0"}}));
        s.push_back(addColumns(111, "ITEMS", {{"ITM_Live_Status", "0"}}));
        s.push_back(addColumns(112, "ITEMS", {{"ITM_Vat_Ratio2", "0"}}));
        s.push_back(addColumns(113, "CATEGORIES", {{"CAT_IsConsoleElement", "1"}}));
        // The version is read again inside the lock: another program may have mapped the
        // codes meanwhile, and mapping them twice would turn current codes 5 and 6 into others.
        s.push_back({114,
                     [](StepContext& c) {
                         const std::optional<QString> v = readStoredVersion(c.db);
                         return sortsBefore(v.value_or(QString()), kStatusVersion);
                     },
                     [](StepContext& c) { Map_Old_Statuses(c.db, readStoredVersion(c.db).value_or(QString())); }});
        s.push_back(addColumns(115, "CUSTOMERS", {{"CST_LoyalityId", "''"}}));
        s.push_back(createIndex(116, "CUSTOMERS", "IDX_CST_LoyalityId"));
        s.push_back(addColumns(117, "ORDERS_H", {{"ORH_LoyalityId", "''"}}));
        s.push_back(addColumns(118, "ORDERS_H", {{"ORH_Lat", "0"}, {"ORH_Lon", "0"}}));
        s.push_back(addColumns(119, "CUSTOMERS", {{"CST_GL_Account", "''"}}));
        s.push_back(addColumns(120, "ITEMS", {{"ITM_GL_Account_153", "''"}}));
        s.push_back(addColumns(121, "ITEMS", {{"ITM_GL_Account_600", "''"}}));
        s.push_back(addColumns(122, "ITEMS", {{"ITM_GL_Account_610", "''"}}));
        s.push_back(addColumns(123, "ITEMS", {{"ITM_GL_Account_191", "''"}}));
        s.push_back(addColumns(124, "ITEMS", {{"ITM_GL_Account_391", "''"}}));
        s.push_back(addColumns(125, "EMPLOYEES", {{"EMP_Card_Id", "''"}}));
        s.push_back(createIndex(126, "ORDERS_H", "IDX_ORH_LoyalityId"));
        s.push_back(always(127, [](StepContext& c) { Compute_Effective_Quantity(c.db, c.options.pointOfSaleQuantities); }));
        // The update column is a date column: the fill of Add_Column writes today's date.
        s.push_back(addColumns(128, "EMPLOYEES", {{"EMP_Last_Location_Lat", "0"}, {"EMP_Last_Location_Lon", "0"}, "EMP_Last_Location_Update"}));
        s.push_back(always(129, [](StepContext& c) { Check_Device_Serial_Width(c.db); }));
        s.push_back(addColumns(130, "CALLS", {{"CAL_Unique_Id", "''"}, {"CAL_Last_Event", "''"}, {"CAL_Duration", "0"}}));
        s.push_back(createIndex(131, "CALLS", "IDX_CAL_Unique_Id"));
        s.push_back(addColumns(132, "IDEPOSITS", {{"IDP_Sold_Deposit", "0"}}));
        s.push_back(addColumns(133, "IPROPERTIES", {{"IPR_PreSelected", "0"}, {"IPR_Tandem_Group", "''"}}));
        s.push_back(addColumnsThen(134, "EMPLOYEES", {"EMP_Associated_Warehouse"}, [](StepContext& c) {
            Link_Employee_Warehouses(c.db);
        }));
        s.push_back(addColumns(135, "ORDERS_H", {{"ORH_Total_Pieces", "0"}}));
        s.push_back(addColumns(136, "CUSTOMERS", {{"CST_Card_Type", "0"}}));
        // Empty: the PIN panel fills an employee's entry at the first log-on with the slow hash.
        s.push_back(addColumns(137, "EMPLOYEES", {{"EMP_PIN_Lookup", "''"}}));
        s.push_back(always(138, [](StepContext& c) { Check_Platform_Order_Id_Width(c.db); }));
        // The customer totals' sums read from an index of their own (see the catalogue).
        s.push_back(createIndex(139, "VOUCHERS", "IDX_VCH_Relevant_Sums"));
        // The kitchen sheets owed until a printer took them.
        s.push_back(createTable(140, "WORKSHOPOWED"));
        // Who saved a bill last, for a refusal to name (ORH_Terminal is the order's terminal).
        s.push_back(addColumns(141, "ORDERS_H", {{"ORH_Last_Writer", "''"}}));
        return s;
    }();
    return steps;
}

// Whether the live table holds an index of the catalogue. The index of the file archive had
// another name on server databases; either counts. So does the key's own index, as for
// Index_Exists.
bool catalogueIndexPresent(const LiveTable& live, const Schema::IndexDef& i)
{
    const QLatin1StringView name(i.name);
    if (live.hasIndex(name) || live.primaryKeyName.compare(name, Qt::CaseInsensitive) == 0)
        return true;
    return name == QLatin1StringView("INX_ARC_CustomerOrder") && live.hasIndex(QLatin1StringView("IDX_ARC_CustomerOrder"));
}

const LiveTable* findLive(const std::vector<LiveTable>& live, QLatin1StringView table)
{
    for (const LiveTable& l : live)
        if (l.name.compare(table, Qt::CaseInsensitive) == 0)
            return &l;
    return nullptr;
}

// Whether the conversions look rows up by the index (a last-order date per customer would
// otherwise scan every order once per customer).
bool lookupIndex(const Schema::IndexDef& i)
{
    return QLatin1StringView(i.name) == QLatin1StringView("IDX_ORH_Customer");
}

// Creates the catalogue's indexes whose columns are all present; with `lookupsOnly`, only
// those the conversions look rows up by.
int createPresentIndexes(Database& db, bool lookupsOnly)
{
    int made = 0;
    const std::vector<LiveTable> live = db.dialect().readAllTables(db.qdb());
    for (const Schema::TableDef& t : Schema::tables()) {
        const LiveTable* l = findLive(live, QLatin1StringView(t.name));
        if (!l)
            continue;
        for (const Schema::IndexDef& i : t.indexes) {
            bool columns = true;
            for (const char* c : i.columns)
                columns = columns && l->column(QLatin1StringView(c));
            if (columns && (!lookupsOnly || lookupIndex(i)) && !catalogueIndexPresent(*l, i)) {
                db.execute(db.dialect().createIndexStatement(t, i));
                ++made;
            }
        }
    }
    return made;
}

QString fillPrefix(const Schema::ColumnDef& c)
{
    const QString upgrade = QLatin1StringView(c.upgradeType);
    if (!upgrade.isEmpty())
        return upgrade.left(3).toUpper();
    switch (c.type) {
    case Schema::ColType::Int:
    case Schema::ColType::SmallInt:
        return QStringLiteral("INT");
    case Schema::ColType::Bool:
        return QStringLiteral("BIT");
    case Schema::ColType::Double:
        return QStringLiteral("FLO");
    case Schema::ColType::VarChar:
        return QStringLiteral("VAR");
    case Schema::ColType::DateTime:
        return QStringLiteral("DAT");
    default:
        return {};
    }
}

} // namespace

// ---- Existence tests and builders ------------------------------------------------------------

bool Table_Exists(Database& db, const QString& table)
{
    return db.tableExists(table);
}

bool Column_Exists(Database& db, const QString& table, const QString& column)
{
    return db.columnExists(table, column);
}

bool Index_Exists(Database& db, const QString& table, const QString& index)
{
    return db.indexExists(table, index);
}

void Add_Column(Database& db, const QString& table, const QString& column, const QDate& today)
{
    const Schema::ColumnDef* c = catalogueTable(table).column(column);
    if (!c)
        throw DbError(QStringLiteral("Bilinmeyen alan: %1.%2").arg(table, column));
    const QString prefix = fillPrefix(*c);
    QString fill;
    if (prefix == QLatin1String("INT") || prefix == QLatin1String("FLO") || prefix == QLatin1String("BIT")
        || prefix == QLatin1String("SMA"))
        fill = QStringLiteral("0");
    else if (prefix == QLatin1String("VAR") || prefix == QLatin1String("CHA"))
        fill = QStringLiteral("''");
    else if (prefix == QLatin1String("DAT"))
        fill = SqlDialect::dateLiteral(today);
    addColumn(db, table, column, fill);
}

void Create_Table(Database& db, const QString& table)
{
    SchemaBuilder::createTable(db, catalogueTable(table), SchemaBuilder::Seed::TableOnly);
}

// ---- Conversions ----------------------------------------------------------------------------

void Create_Payments_Table(Database& db)
{
    Create_Table(db, QStringLiteral("OPAYMENTS"));
    // The pay method column comes with a later step; until then every method counts as 0,
    // the value that step fills in.
    const QString method = Column_Exists(db, QStringLiteral("ORDERS_H"), QStringLiteral("ORH_PayMethod"))
        ? QStringLiteral("CASE WHEN ORH_PayMethod BETWEEN 0 AND 7 THEN ORH_PayMethod ELSE 0 END")
        : QStringLiteral("0");
    db.execute(QStringLiteral("INSERT INTO OPAYMENTS (OPY_Order_Sequence, OPY_PayType, OPY_Payment) "
                              "SELECT ORH_Sequence, %1, ORH_Total_Collected FROM ORDERS_H "
                              "WHERE ORH_Total_Collected > 0 ORDER BY ORH_Sequence")
                   .arg(method));
}

QSize Thumbnail_Size(int width, int height)
{
    if (width <= 0 || height <= 0)
        return {0, 0};
    float factor = 1.0f;
    if (width > 64 || height > 64)
        factor = height < width ? 64.0f / float(width) : 64.0f / float(height);
    return {int(std::nearbyint(float(width) * factor)), int(std::nearbyint(float(height) * factor))};
}

std::optional<QByteArray> Make_Item_Thumbnail(const QByteArray& picture)
{
    c32bppDIB source;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(picture.constData());
    if (!source.LoadPicture_Stream(std::span<const std::uint8_t>(bytes, size_t(picture.size())), 0, 0, 0, 0, false, 32))
        return std::nullopt;
    c32bppDIB thumbnail;
    source.CopyImageTo(thumbnail);
    if (thumbnail.Width() <= 0 || thumbnail.Height() <= 0)
        return std::nullopt;
    const QSize size = Thumbnail_Size(thumbnail.Width(), thumbnail.Height());
    if (!thumbnail.Resize(size.width(), size.height()))
        return std::nullopt;
    std::vector<std::uint8_t> png;
    if (!thumbnail.SaveToStream_PNG(png))
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(png.data()), qsizetype(png.size()));
}

int Build_Item_Thumbnails(Database& db, const Thumbnail_Maker& makeThumbnail, const std::function<void(const QString&)>& log)
{
    if (!makeThumbnail)
        return 0;
    std::vector<qlonglong> items;
    QSqlQuery q = db.query(QStringLiteral("SELECT ITM_Sequence FROM ITEMS WHERE ITM_Image IS NOT NULL ORDER BY ITM_Sequence"));
    while (q.next())
        items.push_back(q.value(0).toLongLong());
    q.finish();
    int stored = 0;
    for (qlonglong item : items) {
        const QByteArray picture = db.scalar(QStringLiteral("SELECT ITM_Image FROM ITEMS WHERE ITM_Sequence = ?"), {item}).toByteArray();
        if (picture.isEmpty())
            continue;
        const std::optional<QByteArray> thumb = makeThumbnail(picture);
        if (!thumb) {
            if (log)
                log(QStringLiteral("Ürün %1: resim okunamadı, küçük resmi oluşturulmadı.").arg(item));
            continue;
        }
        db.execute(QStringLiteral("UPDATE ITEMS SET ITM_SmallImage = ? WHERE ITM_Sequence = ?"), {*thumb, item});
        ++stored;
    }
    return stored;
}

void Fill_Empty_Order_Notes(Database& db)
{
    db.execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Note = '' WHERE ORH_Note IS NULL"));
}

void Fill_Last_Action_Dates(Database& db)
{
    db.execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Last_Action_Date = COALESCE((SELECT MAX(ORH_Action_Date) "
                              "FROM ORDERS_H WHERE ORH_Customer = CUSTOMERS.CST_Sequence), ?)"),
               {db.dialect().bindDate(QDate(1900, 1, 1))});
}

void Convert_Port_Numbers(Database& db)
{
    fillColumns(db, QStringLiteral("CALLS"), {{"CAL_Port_Number", "'X'"}}, QDate());
}

void Convert_Call_Types(Database& db)
{
    db.execute(QStringLiteral("UPDATE CALLS SET CAL_Call_Type = 0 WHERE CAL_Call_Type IS NULL"));
}

void Assign_Employee_Identifiers(Database& db)
{
    std::vector<qlonglong> employees;
    QSqlQuery q = db.query(QStringLiteral("SELECT EMP_Sequence FROM EMPLOYEES ORDER BY EMP_Sequence"));
    while (q.next())
        employees.push_back(q.value(0).toLongLong());
    q.finish();
    // One generator for all rows: reseeding from the clock per row gave equal identifiers.
    QRandomGenerator* random = QRandomGenerator::global();
    for (qlonglong e : employees) {
        const int id = int(std::nearbyint(random->generateDouble() * 1000000.0));
        db.execute(QStringLiteral("UPDATE EMPLOYEES SET EMP_Unique_Identifier = ? WHERE EMP_Sequence = ?"), {id, e});
    }
}

void Split_Order_Quantities(Database& db)
{
    const QString table = QStringLiteral("ORDERS_D");
    const bool returns = Column_Exists(db, table, QStringLiteral("ORD_Return"));
    // The effective quantity stays empty here: the always-step that follows fills exactly the
    // empty ones, with the formula of the run mode.
    fillColumns(db, table,
                {Fill::expression("ORD_Qty_1", "ORD_Quantity"), returns ? Fill::expression("ORD_Qty_2", "ORD_Return") : Fill("ORD_Qty_2", "0"),
                 {"ORD_Qty_3", "0"}, {"ORD_Qty_4", "0"}, {"ORD_Qty_5", "0"}, Fill::empty("ORD_Qty_6")},
                QDate());
    dropColumn(db, table, QStringLiteral("ORD_Quantity"));
    dropColumn(db, table, QStringLiteral("ORD_Return"));
}

void Convert_Grand_Total(Database& db)
{
    const QString table = QStringLiteral("ORDERS_H");
    if (!Column_Exists(db, table, QStringLiteral("ORH_Grand_Total")))
        db.execute(db.dialect().addColumnStatement(table, *Schema::findColumn(table, QStringLiteral("ORH_Grand_Total"))));
    db.execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Grand_Total = ORH_Order_TotalVAT WHERE ORH_Grand_Total IS NULL"));
    dropColumn(db, table, QStringLiteral("ORH_Order_TotalVAT"));
}

void Drop_Obsolete_Voucher_Columns(Database& db)
{
    for (const char* col : {"VCH_Inlet", "VCH_Outlet", "VCH_Unit_Price", "VCH_VAT_Ratio", "VCH_Total_Price", "VCH_Total_VAT",
                            "VCH_Total_PriceVAT"})
        dropColumn(db, QStringLiteral("VOUCHERS"), QLatin1StringView(col));
}

void Fill_Promotion_Columns(Database& db)
{
    fillColumns(db, QStringLiteral("ORDERS_D"),
                {{"ORD_Promo_Sequence", "-1"}, {"ORD_Promo_Name", "''"}, {"ORD_Promo_Type", "0"}, {"ORD_Promo_Price1", "0"},
                 {"ORD_Promo_Price2", "0"}},
                QDate());
}

void Convert_Deposit_Types(Database& db)
{
    fillColumns(db, QStringLiteral("ITEMS"), {{"ITM_Deposit_Type", "0"}, {"ITM_Deposit_Mirror", "0"}}, QDate());
    // A table without the old flag has no deposit items to carry over.
    if (!Column_Exists(db, QStringLiteral("ITEMS"), QStringLiteral("ITM_Depoted")))
        return;
    db.execute(QStringLiteral("UPDATE ITEMS SET ITM_Deposit_Type = 1 WHERE ITM_Depoted IS NOT NULL AND ITM_Depoted <> 0"));
    dropColumn(db, QStringLiteral("ITEMS"), QStringLiteral("ITM_Depoted"));
}

void Check_Phone_Number_Width(Database& db)
{
    const QString table = QStringLiteral("CLIDATA"), column = QStringLiteral("CLI_Phone_Number");
    if (!Column_Exists(db, table, column))
        return;
    // SQLite does not enforce widths; its declared width is set by the layout check.
    if (db.dialect().columnWidth(db.qdb(), table, column) != 32)
        for (const QString& stmt : db.dialect().widenColumnStatements(table, column, 32))
            db.execute(stmt);
}

namespace {

// Widens a text column narrower than `width`; the stored texts stay as they are.
void widenTextColumn(Database& db, const QString& table, const QString& column, int width)
{
    const int now = db.dialect().columnWidth(db.qdb(), table, column);
    // -1: missing, or text without a limit, which is wide enough.
    if (now > 0 && now < width)
        for (const QString& stmt : db.dialect().widenColumnStatements(table, column, width))
            db.execute(stmt);
}

} // namespace

void Check_Device_Serial_Width(Database& db)
{
    widenTextColumn(db, QStringLiteral("CALLS"), QStringLiteral("CAL_Device_Serial"), 64);
}

void Check_Platform_Order_Id_Width(Database& db)
{
    // The old 16 characters cut longer platform ids, and two orders sharing their start became one.
    widenTextColumn(db, QStringLiteral("ORDERS_H"), QStringLiteral("ORH_ysOrderId"), 64);
}

bool Map_Old_Statuses(Database& db, const QString& storedVersion)
{
    if (!sortsBefore(storedVersion, kStatusVersion))
        return false;
    db.execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = CASE ORH_Status WHEN 6 THEN 9 ELSE 8 END WHERE ORH_Status IN (5, 6)"));
    db.execute(QStringLiteral("UPDATE PREFERENCES SET PRF_Value = ? WHERE PRF_Sequence = 1"), {QString(kStatusVersion)});
    return true;
}

void Compute_Effective_Quantity(Database& db, bool pointOfSaleQuantities)
{
    // Only lines without it: a stored effective quantity was computed by its own program and
    // run mode, which a later start of another mode must not rewrite.
    if (pointOfSaleQuantities)
        db.execute(QStringLiteral("UPDATE ORDERS_D SET ORD_Qty_6 = ORD_Qty_1 * ORD_Qty_2 WHERE ORD_Qty_6 IS NULL"));
    else
        db.execute(QStringLiteral("UPDATE ORDERS_D SET ORD_Qty_6 = ORD_Qty_1 WHERE ORD_Qty_6 IS NULL"));
}

void Link_Employee_Warehouses(Database& db)
{
    // Every row: employees without a warehouse get 0.
    db.execute(QStringLiteral("UPDATE EMPLOYEES SET EMP_Associated_Warehouse = COALESCE((SELECT MAX(WRH_Sequence) "
                              "FROM WAREHOUSES WHERE WAREHOUSES.WRH_Associated_Employee = EMPLOYEES.EMP_Sequence "
                              "AND WAREHOUSES.WRH_Associated_Employee > 0), 0)"));
}

// ---- Checks of every start -----------------------------------------------------------------

bool Check_Sequencer_Table(Database& db)
{
    const QString table = QStringLiteral("SEQUENCER");
    if (Index_Exists(db, table, QStringLiteral("INX_SEQ_Seq_Field")))
        return false; // the table is there with its index: nothing to lock for
    TransactionScope tx(db, kSchemaLock);
    bool changed = false;
    if (!Table_Exists(db, table)) {
        Create_Table(db, table);
        changed = true;
    } else if (!Index_Exists(db, table, QStringLiteral("INX_SEQ_Seq_Field"))) {
        const Schema::TableDef& t = catalogueTable(table);
        const LiveTable live = db.dialect().readTable(db.qdb(), table);
        bool sameLayout = live.columns.size() == t.columns.size() && live.hasPrimaryKeyOf(t);
        for (const Schema::ColumnDef& c : t.columns) {
            const LiveColumn* l = live.column(c.name);
            sameLayout = sameLayout && l && db.dialect().columnTypeAcceptable(c, l->type);
        }
        if (sameLayout) {
            db.execute(db.dialect().createIndexStatement(t, t.indexes.front()));
        } else {
            // Another layout (the set-up tool's) is replaced, but its counters are kept: keys
            // handed out from them must never be handed out again.
            struct Counter {
                QString table, field;
                qlonglong value;
            };
            std::vector<Counter> counters;
            if (Column_Exists(db, table, QStringLiteral("SEQ_Table_Name")) && Column_Exists(db, table, QStringLiteral("SEQ_Seq_Field"))
                && Column_Exists(db, table, QStringLiteral("SEQ_Sequence"))) {
                QSqlQuery q = db.query(QStringLiteral("SELECT SEQ_Table_Name, SEQ_Seq_Field, MAX(SEQ_Sequence) FROM SEQUENCER "
                                                      "WHERE SEQ_Table_Name IS NOT NULL AND SEQ_Seq_Field IS NOT NULL "
                                                      "GROUP BY SEQ_Table_Name, SEQ_Seq_Field"));
                while (q.next())
                    counters.push_back({q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), q.value(2).toLongLong()});
            }
            db.execute(QStringLiteral("DROP TABLE SEQUENCER"));
            Create_Table(db, table);
            for (const Counter& c : counters)
                db.execute(QStringLiteral("INSERT INTO SEQUENCER (SEQ_Table_Name, SEQ_Seq_Field, SEQ_Sequence, SEQ_Immediate_Lock) "
                                          "VALUES (?, ?, ?, 0) ON CONFLICT (SEQ_Table_Name, SEQ_Seq_Field) DO NOTHING"),
                           {c.table, c.field, c.value});
        }
        changed = true;
    }
    tx.commit();
    return changed;
}

bool Check_Message_Queue(Database& db)
{
    if (Table_Exists(db, QStringLiteral("MSGQUEUE")))
        return false;
    TransactionScope tx(db, kSchemaLock);
    if (Table_Exists(db, QStringLiteral("MSGQUEUE")))
        return false;
    Create_Table(db, QStringLiteral("MSGQUEUE"));
    tx.commit();
    return true;
}

namespace {

// True when the live table has every column of the catalogue in a type that serves it, the
// catalogue's primary key and every index.
bool conforms(const SqlDialect& d, const Schema::TableDef& t, const LiveTable& live)
{
    for (const Schema::ColumnDef& c : t.columns) {
        const LiveColumn* l = live.column(c.name);
        if (!l || !d.columnTypeAcceptable(c, l->type))
            return false;
    }
    if (!live.hasPrimaryKeyOf(t))
        return false;
    for (const Schema::IndexDef& i : t.indexes)
        if (!catalogueIndexPresent(live, i))
            return false;
    return true;
}

} // namespace

QStringList Check_Table_Layouts(Database& db, const QDate& today, const std::function<void()>& keepResponsive)
{
    QStringList changes;
    // One read of every layout decides which tables need the lock at all; those are read
    // again inside it, where another program may have mended them meanwhile.
    const SqlDialect& d = db.dialect();
    const std::vector<LiveTable> snapshot = d.readAllTables(db.qdb());
    for (const Schema::TableDef& t : Schema::tables()) {
        const QString name = QLatin1StringView(t.name);
        const LiveTable* seen = findLive(snapshot, QLatin1StringView(t.name));
        if (seen && conforms(d, t, *seen))
            continue;
        TransactionScope tx(db, kSchemaLock);
        LiveTable live = d.readTable(db.qdb(), name);
        if (live.name.isEmpty()) {
            Create_Table(db, name);
            changes << QStringLiteral("%1 tablosu oluşturuldu.").arg(name);
            tx.commit();
            continue;
        }
        bool added = false;
        for (const Schema::ColumnDef& c : t.columns) {
            if (!live.column(QLatin1StringView(c.name))) {
                Add_Column(db, name, QLatin1StringView(c.name), today);
                added = true;
                changes << QStringLiteral("%1.%2 alanı eklendi.").arg(name, QLatin1StringView(c.name));
                if (keepResponsive)
                    keepResponsive();
            }
        }
        if (added)
            live = d.readTable(db.qdb(), name);
        try {
            const QStringList conform = d.conformTableStatements(db.qdb(), t, live);
            for (const QString& stmt : conform)
                db.execute(stmt);
            if (!conform.isEmpty()) {
                changes << QStringLiteral("%1 tablosunun alan türleri ve birincil anahtarı düzeltildi.").arg(name);
                // The embedded engine rebuilt the table with the catalogue's indexes.
                live = d.readTable(db.qdb(), name);
            }
        } catch (const DbError& e) {
            throw DbError(QStringLiteral("%1 tablosu düzeltilemedi: %2").arg(name, e.message()), e.sql());
        }
        for (const Schema::IndexDef& i : t.indexes) {
            if (!catalogueIndexPresent(live, i)) {
                db.execute(d.createIndexStatement(t, i));
                changes << QStringLiteral("%1 indeksi oluşturuldu.").arg(QLatin1StringView(i.name));
            }
        }
        tx.commit();
    }
    return changes;
}

// ---- The upgrade ----------------------------------------------------------------------------

Upgrade_Result Upgrade_Database(Database& db, const QString& tag, const Upgrade_Options& options)
{
    Upgrade_Result result;
    const bool anyway = tag == QLatin1StringView(kUpgradeAnyway);
    const std::optional<QString> stored = readStoredVersion(db);
    result.storedVersion = stored.value_or(QString());
    bool upgrade = anyway;
    if (!anyway) {
        if (!stored)
            throw ProgramEnd(QLatin1StringView(kRefusalTitle), kMissingVersionText);
        if (sortsBefore(tag, *stored))
            throw ProgramEnd(QLatin1StringView(kRefusalTitle), kNewerDatabaseText);
        upgrade = sortsBefore(*stored, tag);
    }

    if (upgrade) {
        StepContext ctx{db, options};
        auto done = [&](int number) {
            if (std::find(result.stepsRun.begin(), result.stepsRun.end(), number) == result.stepsRun.end())
                result.stepsRun.push_back(number);
            if (options.stepDone)
                options.stepDone(number);
        };
        auto indexes = [&](bool lookupsOnly) {
            TransactionScope tx(db, kSchemaLock);
            const bool made = createPresentIndexes(db, lookupsOnly) > 0;
            tx.commit();
            if (made)
                done(0);
        };
        // The indexes the conversions look rows up by come first, the others of the present
        // columns after the steps: every row a conversion rewrites would be written into
        // each of them too (the server writes a new version of the row into every index).
        indexes(true);
        for (const Step& step : upgradeSteps()) {
            TransactionScope tx(db, kSchemaLock);
            const bool needed = step.needed(ctx);
            if (needed)
                step.run(ctx);
            tx.commit();
            if (needed)
                done(step.number);
        }
        indexes(false);
    }

    // Closing checks, on every call.
    if (Check_Sequencer_Table(db))
        result.repairs << QStringLiteral("SEQUENCER tablosu düzenlendi.");
    if (Check_Message_Queue(db))
        result.repairs << QStringLiteral("MSGQUEUE tablosu oluşturuldu.");
    // Not in the catalogue (an index on an expression); made silently, as a new database needs it too.
    ModuleSequencer::Make_Code_Index(db);
    result.repairs << Check_Table_Layouts(db, options.today, options.keepResponsive);
    // After the layouts too: a copied CUSTOMERS table has lost the watch's triggers.
    ModuleSequencer::Make_Code_Watch(db, options.log);
    // After the layouts: a table that SQLite copied into a new layout lost its triggers. The
    // first run fills the indexes for the rows already there. Without them the server still
    // searches right, only slower (a server without pg_trgm), so the start goes on.
    try {
        TextIndexes::ensure(db);
    } catch (const DbError& e) {
        result.repairs << QStringLiteral("Arama dizinleri oluşturulamadı: ") + e.message();
    }
    if (options.log)
        for (const QString& r : result.repairs)
            options.log(r);

    if (upgrade) {
        // The program's own tag, also with "UPGRADEANYWAY": that word left in row 1 would
        // sort after every version and refuse the database at the next start.
        const QString record = anyway ? QString(QLatin1StringView(SchemaBuilder::kSchemaTag)) : tag;
        TransactionScope tx(db, kSchemaLock);
        const std::optional<QString> now = readStoredVersion(db);
        if (now && sortsBefore(*now, record))
            db.execute(QStringLiteral("UPDATE PREFERENCES SET PRF_Value = ? WHERE PRF_Sequence = 1"), {record});
        tx.commit();
        result.upgraded = true;
    }
    return result;
}

} // namespace ModuleDBConvert
