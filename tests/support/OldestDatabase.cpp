/*
 * Builds a database in an old layout out of the present schema catalogue, fills it with a few
 * fixed rows and turns table contents into text for comparison. The layout comes from walking the
 * catalogue's base tables, leaving out columns that carry an upgrade type and splicing in the old
 * columns listed here. The rows use those old columns, so createOldestDatabase has to run before
 * fillOldestRows. The dump reads whatever catalogue tables and columns exist at that moment, so it
 * works on the old layout and on an upgraded one.
 */
#include "OldestDatabase.h"

#include "SchemaCatalogue.h"

#include <QSet>
#include <QSqlRecord>

namespace {

// The anchor in `after` may also be another old column of the same table, which lets several old
// columns follow one another: VCH_Credit leads to VCH_Inlet, that to VCH_Outlet, and so on to
// VCH_Total_PriceVAT.
struct OldColumn {
    const char* table;
    const char* after; // inserted after this catalogue column
    const char* name;
    const char* type;
};

// Columns of the old layouts that the upgrade converts and drops.
const OldColumn kOldColumns[] = {
    {"ORDERS_H", "ORH_Order_VAT", "ORH_Order_TotalVAT", "NUMERIC(19,4)"},
    {"ORDERS_D", "ORD_Total_Price", "ORD_Quantity", "REAL"},
    {"ORDERS_D", "ORD_Quantity", "ORD_Return", "REAL"},
    {"CUSTOMERS", "CST_Notes", "CST_Deposit_Inlet", "DOUBLE PRECISION"},
    {"CUSTOMERS", "CST_Deposit_Inlet", "CST_Deposit_Outlet", "DOUBLE PRECISION"},
    {"ITEMS", "ITM_Order_Default", "ITM_Depoted", "SMALLINT"},
    {"VOUCHERS", "VCH_Credit", "VCH_Inlet", "DOUBLE PRECISION"},
    {"VOUCHERS", "VCH_Inlet", "VCH_Outlet", "DOUBLE PRECISION"},
    {"VOUCHERS", "VCH_Outlet", "VCH_Unit_Price", "NUMERIC(19,4)"},
    {"VOUCHERS", "VCH_Unit_Price", "VCH_VAT_Ratio", "DOUBLE PRECISION"},
    {"VOUCHERS", "VCH_VAT_Ratio", "VCH_Total_Price", "NUMERIC(19,4)"},
    {"VOUCHERS", "VCH_Total_Price", "VCH_Total_VAT", "NUMERIC(19,4)"},
    {"VOUCHERS", "VCH_Total_VAT", "VCH_Total_PriceVAT", "NUMERIC(19,4)"},
};

// Adds the old columns anchored to `after`, then calls itself with each added name to find the
// ones anchored to that. For ORDERS_D and ORD_Total_Price it adds ORD_Quantity, then ORD_Return.
// The anchors must not form a circle, or the recursion would not end; an entry whose anchor is
// never reached is silently left out.
void appendOld(QStringList& cols, const char* table, const QString& after)
{
    for (const OldColumn& o : kOldColumns)
        if (QLatin1StringView(o.table) == QLatin1StringView(table) && after == QLatin1StringView(o.after)) {
            cols << QLatin1StringView(o.name) + QLatin1Char(' ') + QLatin1StringView(o.type);
            appendOld(cols, table, QLatin1StringView(o.name));
        }
}

// Values are bound by position, so they must match `columns` in number and order. Table and column
// names go into the statement's text as they are.
void insert(Database& db, const QString& table, const QStringList& columns, const QVariantList& values)
{
    QStringList marks;
    for (int i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
               values);
}

} // namespace

// Column order follows the catalogue, with each old column directly behind its anchor.
void createOldestDatabase(Database& db, const QString& version)
{
    const SqlDialect& d = db.dialect();
    for (const Schema::TableDef& t : Schema::tables()) {
        if (!t.baseTable)
            continue;
        QStringList cols;
        for (const Schema::ColumnDef& c : t.columns) {
            const QLatin1StringView name(c.name);
            // Two columns were narrower then: the telephone number and the password (before
            // it held a hash).
            const int oldWidth = name == QLatin1StringView("CLI_Phone_Number") ? 25
                : name == QLatin1StringView("EMP_Program_Password")            ? 50
                                                                                : 0;
            // A column with an upgrade type does not belong to the old layout, except the two
            // narrower ones, which existed with another width. Skipping here also skips appendOld
            // below, so an old column cannot be anchored to a column left out.
            if (!oldWidth && c.upgradeType[0] != '\0')
                continue;
            // The catalogue entry is shared and constant, so the width is changed on a copy.
            Schema::ColumnDef old = c;
            if (oldWidth)
                old.width = oldWidth;
            cols << d.columnDefinition(old);
            appendOld(cols, t.name, name);
        }
        QStringList key;
        for (const char* k : t.primaryKey)
            key << QLatin1StringView(k);
        cols << QStringLiteral("PRIMARY KEY (") + key.join(QStringLiteral(", ")) + QLatin1Char(')');
        db.execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(QLatin1StringView(t.name), cols.join(QStringLiteral(", "))));
    }
    // PREFERENCES is created from its present definition, outside the loop. It must therefore not
    // be marked as a base table, or this second CREATE TABLE would fail.
    db.execute(d.createTableStatement(*Schema::findTable(QStringLiteral("PREFERENCES"))));
    db.execute(QStringLiteral("INSERT INTO PREFERENCES (PRF_Sequence, PRF_Description, PRF_Value) VALUES (1, 'Database Version', ?)"),
               {version});
}

// The keys are written out, so the tables must be empty: a second call would insert the same keys
// again.
void fillOldestRows(Database& db)
{
    const SqlDialect& d = db.dialect();
    auto date = [&](int y, int m, int day) { return d.bindDate(QDate(y, m, day)); };
    insert(db, QStringLiteral("CATEGORIES"), {QStringLiteral("CAT_Code"), QStringLiteral("CAT_Level"), QStringLiteral("CAT_Description")},
           {QStringLiteral(".001"), 1, QStringLiteral("Tüm Ürün ve Hizmetler")});
    insert(db, QStringLiteral("REGIONS"), {QStringLiteral("RGN_Code"), QStringLiteral("RGN_Level"), QStringLiteral("RGN_Description")},
           {QStringLiteral(".001"), 1, QStringLiteral("Tüm Bölgeler")});
    const QStringList cst{QStringLiteral("CST_Sequence"), QStringLiteral("CST_Subscriber_Code"), QStringLiteral("CST_Name"),
                          QStringLiteral("CST_Total_Debit"), QStringLiteral("CST_Deposit_Inlet")};
    insert(db, QStringLiteral("CUSTOMERS"), cst, {1, QStringLiteral("M.0007"), QStringLiteral("Ayşe"), 12.5, 2.0});
    insert(db, QStringLiteral("CUSTOMERS"), cst, {2, QStringLiteral("M.0012"), QStringLiteral("Işıl"), 0, 0.0});
    insert(db, QStringLiteral("CUSTOMERS"), cst, {3, QString(), QStringLiteral("Ömer"), 0, 0.0});
    const QStringList orh{QStringLiteral("ORH_Sequence"), QStringLiteral("ORH_Type"),           QStringLiteral("ORH_Status"),
                          QStringLiteral("ORH_Action_Date"), QStringLiteral("ORH_Order_Total"), QStringLiteral("ORH_Order_TotalVAT"),
                          QStringLiteral("ORH_Total_Collected"), QStringLiteral("ORH_Customer")};
    // The totals with VAT lie 5 above the plain ones (25 and 30, 35 and 40, 45 and 50), so a
    // mix-up of the two columns shows. Order 10 is collected only in part: 30 less 25.5 leaves
    // 4.5.
    insert(db, QStringLiteral("ORDERS_H"), orh, {10, 0, 5, date(2020, 3, 1), 25.0, 30.0, 25.5, 1});
    insert(db, QStringLiteral("ORDERS_H"), orh, {11, 0, 6, date(2020, 5, 2), 35.0, 40.0, 0, 1});
    insert(db, QStringLiteral("ORDERS_H"), orh, {12, 0, 2, date(2021, 1, 1), 45.0, 50.0, 10.0, 3});
    const QStringList ord{QStringLiteral("ORD_Sequence"), QStringLiteral("ORD_Sub_Sequence"), QStringLiteral("ORD_Item_Sequence"),
                          QStringLiteral("ORD_Quantity"), QStringLiteral("ORD_Return")};
    insert(db, QStringLiteral("ORDERS_D"), ord, {10, 1, 1, 2.0, 0.0});
    insert(db, QStringLiteral("ORDERS_D"), ord, {10, 2, 2, 1.5, 1.0});
    insert(db, QStringLiteral("ORDERS_D"), ord, {11, 1, 1, 3.0, 0.0});
    const QStringList itm{QStringLiteral("ITM_Sequence"), QStringLiteral("ITM_User_Code"), QStringLiteral("ITM_Description"),
                          QStringLiteral("ITM_Depoted")};
    insert(db, QStringLiteral("ITEMS"), itm, {1, QStringLiteral("SU"), QStringLiteral("Damacana"), 1});
    insert(db, QStringLiteral("ITEMS"), itm, {2, QStringLiteral("PIDE"), QStringLiteral("Pide"), 0});
    // A variant made from the type alone is a null integer, so the flag is stored as NULL,
    // distinct from the 0 of item 2.
    insert(db, QStringLiteral("ITEMS"), itm, {3, QStringLiteral("AYRAN"), QStringLiteral("Ayran"), QVariant(QMetaType::fromType<int>())});
    const QStringList emp{QStringLiteral("EMP_Sequence"), QStringLiteral("EMP_Name"), QStringLiteral("EMP_Is_Porter")};
    insert(db, QStringLiteral("EMPLOYEES"), emp, {0, QStringLiteral("Administrator"), 0});
    insert(db, QStringLiteral("EMPLOYEES"), emp, {1, QStringLiteral("Kurye"), 1});
    insert(db, QStringLiteral("EMPLOYEES"), emp, {2, QStringLiteral("Kasa"), 0});
    // The call has the telephone number that CLIDATA gives customer 1 below, and the date of order
    // 10.
    insert(db, QStringLiteral("CALLS"), {QStringLiteral("CAL_Sequence"), QStringLiteral("CAL_Telekom_ID"), QStringLiteral("CAL_Valid_Date")},
           {1, QStringLiteral("02125550101"), date(2020, 3, 1)});
    const QStringList cli{QStringLiteral("CLI_Customer_Sequence"), QStringLiteral("CLI_Sub_Sequence"), QStringLiteral("CLI_Phone_Number")};
    insert(db, QStringLiteral("CLIDATA"), cli, {1, 0, QStringLiteral("02125550101")});
    insert(db, QStringLiteral("CLIDATA"), cli, {2, 0, QStringLiteral("05325550102")});
    // The voucher points to order 10 and debits 30, that order's total with VAT.
    insert(db, QStringLiteral("VOUCHERS"),
           {QStringLiteral("VCH_Sequence"), QStringLiteral("VCH_Sub_Sequence"), QStringLiteral("VCH_Voucher_Type"),
            QStringLiteral("VCH_Source_Record_Sequence"), QStringLiteral("VCH_Debit"), QStringLiteral("VCH_Credit"),
            QStringLiteral("VCH_Total_Price")},
           {1, 1, QStringLiteral("ORDER_REALIZATION"), 10, 30.0, 0, 30.0});
}

// Old columns that the catalogue does not know are left out of the text. A missing table leaves no
// trace, while an empty one still leaves its name.
QString dumpAllRows(Database& db)
{
    QString out;
    for (const Schema::TableDef& t : Schema::tables()) {
        if (!db.tableExists(QLatin1StringView(t.name)))
            continue;
        // The columns the table has, read once: a look-up a column took most of the time of a
        // dump on the server.
        QSet<QString> present;
        // The condition is never true, so no row is fetched, yet the result still describes the
        // columns.
        const QSqlRecord record =
            db.query(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(QLatin1StringView(t.name))).record();
        // Both sides are compared in upper case, because engines may report unquoted names in
        // different case.
        for (int i = 0; i < record.count(); ++i)
            present.insert(record.fieldName(i).toUpper());
        QStringList cols, key;
        // Catalogue order, not the table's own, so a column added later by an upgrade prints in
        // the same place as one created with the table.
        for (const Schema::ColumnDef& c : t.columns)
            if (present.contains(QString::fromLatin1(c.name).toUpper()))
                cols << QLatin1StringView(c.name);
        for (const char* k : t.primaryKey)
            key << QLatin1StringView(k);
        // Without the sort by key the engine could return rows in any order, and two dumps of
        // equal data could differ.
        QSqlQuery q = db.query(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                   .arg(cols.join(QStringLiteral(", ")), QLatin1StringView(t.name), key.join(QStringLiteral(", "))));
        out += QLatin1StringView(t.name) + QLatin1Char('\n');
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < cols.size(); ++i) {
                const QVariant v = q.value(i);
                // NULL is spelled out so that it differs from an empty text.
                values << (v.isNull() ? QStringLiteral("NULL") : v.toString());
            }
            out += values.join(QLatin1Char('|')) + QLatin1Char('\n');
        }
    }
    return out;
}
