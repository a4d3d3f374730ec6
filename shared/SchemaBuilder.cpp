/*
 * Builds the catalogue's tables in a database and reports where an existing database departs from
 * them. Creation runs in one transaction: under the schema lock it checks for emptiness, creates
 * each table with its indexes and seed rows, adds the text indexes and commits. Comparison reads
 * the live tables first, drops what the layout does not describe, and then collects text lines
 * instead of stopping at the first difference. Both directions walk Schema::tables(), so a table
 * added there is created and checked without a change here.
 */
#include "SchemaBuilder.h"

#include "Database.h"
#include "TextIndexes.h"

#include <algorithm>

namespace SchemaBuilder {

bool isEmptyDatabase(Database& db)
{
    // One catalogue table is enough for false, in whatever case the engine reports its name.
    // Tables foreign to the catalogue do not count, so a database holding only those is still
    // empty.
    const QStringList present = db.dialect().tableNames(db.qdb());
    for (const Schema::TableDef& t : Schema::tables())
        if (present.contains(QLatin1StringView(t.name), Qt::CaseInsensitive))
            return false;
    return true;
}

namespace {

// A row that a table starts with. Rows for a new database only (the administrator, the root
// codes, the version) are left out when the upgrade or a repair creates the table later.
struct SeedRow {
    const char* table;
    bool newDatabaseOnly;
    const char* statement;
    // A function and not a stored list, because the values can depend on the connection: the
    // EMPLOYEES row binds its date through the dialect. The lambdas below capture nothing, which
    // is what lets them convert to this plain pointer.
    QVariantList (*values)(Database& db, const QDate& today);
};

const SeedRow kSeedRows[] = {
    {"CATEGORIES", true,
     "INSERT INTO CATEGORIES (CAT_Code, CAT_Level, CAT_Owner_Code, CAT_User_Code, CAT_Description, CAT_Fix, "
     "CAT_IsPassive, CAT_WOPrinter, CAT_IsConsoleElement) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
     [](Database&, const QDate&) {
         return QVariantList{QStringLiteral(".001"), 1, QString(""), QStringLiteral("STD.000"),
                             QStringLiteral("Tüm Ürün ve Hizmetler"), 1, 0, QString(""), 0};
     }},
    {"EMPLOYEES", true,
     "INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_GSM_Number, EMP_EMail_Address, EMP_LiveID, EMP_Is_Porter, "
     "EMP_Is_User, EMP_Program_Password, EMP_Unique_Identifier, EMP_LivePWD, EMP_Can_Toll_Collect, EMP_Module_Rights, "
     "EMP_Card_Id, EMP_Last_Location_Lat, EMP_Last_Location_Lon, EMP_Last_Location_Update, EMP_Associated_Warehouse) "
     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
     [](Database& db, const QDate& today) {
         // Values go by position: these 17 stand for the 17 columns named in the INSERT.
         // EMP_PIN_Lookup is not among them, so the row leaves it unset.
         return QVariantList{0, QStringLiteral("Administrator"), QString(""), QString(""), QString(""), 0, 1, QString(""), 0,
                             QString(""), 1, QStringLiteral("1111111111111111"), QString(""), 0.0, 0.0,
                             db.dialect().bindDate(today), 0};
     }},
    {"REGIONS", true,
     "INSERT INTO REGIONS (RGN_Code, RGN_Level, RGN_Owner_Code, RGN_User_Code, RGN_Description, RGN_Owner_Employee, "
     "RGN_Price_Range, RGN_Minimal_Order, RGN_Fix, RGN_LiveID, RGN_Prefered, RGN_Default_Item, RGN_MDP_Group) "
     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
     [](Database&, const QDate&) {
         return QVariantList{QStringLiteral(".001"), 1, QString(""), QStringLiteral("STD.000"), QStringLiteral("Tüm Bölgeler"),
                             0, 0, 0.0, 1, QString(""), 0, 0, 0};
     }},
    // Stock documents need the main warehouse whenever the table exists.
    {"WAREHOUSES", false,
     "INSERT INTO WAREHOUSES (WRH_Sequence, WRH_Description, WRH_Associated_Employee, WRH_Fix) VALUES (?, ?, ?, ?)",
     [](Database&, const QDate&) { return QVariantList{1, QStringLiteral("ANA DEPO"), 0, 1}; }},
    {"PREFERENCES", true, "INSERT INTO PREFERENCES (PRF_Sequence, PRF_Description, PRF_Value) VALUES (?, ?, ?)",
     [](Database&, const QDate&) {
         return QVariantList{1, QStringLiteral("Database Version"), QLatin1StringView(kSchemaTag)};
     }},
};

} // namespace

void insertSeedRows(Database& db, const Schema::TableDef& table, Seed seed, const QDate& today)
{
    // The whole list is scanned, so a table may have several seed rows or none. With
    // Seed::TableOnly, WAREHOUSES still gets its row, while CATEGORIES gets nothing.
    for (const SeedRow& row : kSeedRows)
        if (QLatin1StringView(row.table) == QLatin1StringView(table.name) && (seed == Seed::NewDatabase || !row.newDatabaseOnly))
            db.execute(QLatin1StringView(row.statement), row.values(db, today));
}

void createTable(Database& db, const Schema::TableDef& table, Seed seed, const QDate& today)
{
    for (const QString& stmt : db.dialect().createTableStatements(table))
        db.execute(stmt);
    // The rows can go in only after the statements above have made the table.
    insertSeedRows(db, table, seed, today);
}

bool createDatabase(Database& db, const QDate& today)
{
    // The lock comes before the check for emptiness. In the other order two workstations could
    // both find the database empty and both start creating.
    TransactionScope tx(db, QLatin1StringView(kSchemaLock));
    // Another workstation may have created it while this one waited for the lock.
    if (!isEmptyDatabase(db))
        return false;
    for (const Schema::TableDef& t : Schema::tables())
        createTable(db, t, Seed::NewDatabase, today);
    // Still before the commit, so that a failure here also undoes the tables made above.
    TextIndexes::create(db);
    tx.commit();
    return true;
}

std::vector<LiveTable> readLiveCatalogue(Database& db)
{
    std::vector<LiveTable> out;
    // A table's own text index objects are dropped inside the loop, separately from whole tables,
    // since they hang on tables that do belong to the layout.
    for (LiveTable& t : db.dialect().readAllTables(db.qdb())) {
        // The text indexes and the program's own tables are no part of the layout.
        if (SqlDialect::isTextIndexObject(t.name) || Schema::isOwnTable(t.name))
            continue;
        std::erase_if(t.indexes, [](const LiveIndex& i) { return SqlDialect::isTextIndexObject(i.name); });
        out.push_back(std::move(t));
    }
    return out;
}

QStringList compareWithCatalogue(Database& db, ColumnOrder order)
{
    QStringList diffs;
    const std::vector<LiveTable> live = readLiveCatalogue(db);
    // Returns a pointer into `live`, which is const and outlives the lambda's uses; null means
    // that the database lacks the table.
    auto findLive = [&](const char* name) -> const LiveTable* {
        for (const LiveTable& t : live)
            if (t.name.compare(QLatin1StringView(name), Qt::CaseInsensitive) == 0)
                return &t;
        return nullptr;
    };
    for (const LiveTable& t : live)
        if (!Schema::findTable(t.name))
            diffs << QStringLiteral("extra table %1").arg(t.name);

    for (const Schema::TableDef& t : Schema::tables()) {
        const LiveTable* l = findLive(t.name);
        if (!l) {
            diffs << QStringLiteral("missing table %1").arg(QLatin1StringView(t.name));
            continue;
        }
        if (order == ColumnOrder::Exact) {
            // Running to the longer of the two lists reports a surplus on either side: with 5
            // columns expected and 6 found, position 6 reads "expected (none)".
            const size_t n = std::max(l->columns.size(), t.columns.size());
            for (size_t i = 0; i < n; ++i) {
                const QString want = i < t.columns.size()
                    ? QLatin1StringView(t.columns[i].name) + QLatin1Char(' ') + SqlDialect::normalisedType(t.columns[i])
                    : QStringLiteral("(none)");
                const QString have = i < l->columns.size() ? l->columns[i].name + QLatin1Char(' ') + l->columns[i].type
                                                           : QStringLiteral("(none)");
                if (want.compare(have, Qt::CaseInsensitive) != 0)
                    diffs << QStringLiteral("%1 column %2: expected %3, found %4").arg(QLatin1StringView(t.name)).arg(i + 1).arg(want, have);
            }
        } else {
            // Both lists are put in upper case because contains() is case-sensitive. Name and type
            // form one string, so a column whose type differs gives two lines, one missing and one
            // extra.
            QStringList want, have;
            for (const Schema::ColumnDef& c : t.columns)
                want << (QLatin1StringView(c.name) + QLatin1Char(' ') + SqlDialect::normalisedType(c)).toUpper();
            for (const LiveColumn& c : l->columns)
                have << (c.name + QLatin1Char(' ') + c.type).toUpper();
            for (const QString& w : want)
                if (!have.contains(w))
                    diffs << QStringLiteral("%1: missing column %2").arg(QLatin1StringView(t.name), w);
            for (const QString& h : have)
                if (!want.contains(h))
                    diffs << QStringLiteral("%1: extra column %2").arg(QLatin1StringView(t.name), h);
        }
        // The joined names keep their order, so a key on (A,B) differs from one on (B,A).
        QStringList key;
        for (const char* k : t.primaryKey)
            key << QLatin1StringView(k);
        if (key.join(QLatin1Char(',')).compare(l->primaryKey.join(QLatin1Char(',')), Qt::CaseInsensitive) != 0)
            diffs << QStringLiteral("%1 primary key: expected (%2), found (%3)")
                         .arg(QLatin1StringView(t.name), key.join(QLatin1Char(',')), l->primaryKey.join(QLatin1Char(',')));
        QStringList wantIdx, haveIdx;
        for (const Schema::IndexDef& i : t.indexes) {
            QStringList cols;
            for (const char* c : i.columns)
                cols << QLatin1StringView(c);
            wantIdx << (QLatin1StringView(i.name) + QLatin1Char('(') + cols.join(QLatin1Char(',')) + QLatin1Char(')')).toUpper();
        }
        for (const LiveIndex& i : l->indexes)
            haveIdx << (i.name + QLatin1Char('(') + i.columns.join(QLatin1Char(',')) + QLatin1Char(')')).toUpper();
        // Sorting makes the order of the indexes irrelevant; the order of columns inside an index
        // still counts.
        wantIdx.sort();
        haveIdx.sort();
        if (wantIdx != haveIdx)
            diffs << QStringLiteral("%1 indexes: expected [%2], found [%3]")
                         .arg(QLatin1StringView(t.name), wantIdx.join(QLatin1Char(' ')), haveIdx.join(QLatin1Char(' ')));
    }
    return diffs;
}

} // namespace SchemaBuilder
