/*
 * Builds an old, new or deliberately damaged database, runs Upgrade_Database or one of its steps
 * on it, and reads the rows and the layout back. The layout is measured against the catalogue, and
 * in one test against a freshly created database of the same engine. Tests on the oldest layout
 * call createOldestDatabase before fillOldestRows, while the others start from
 * SchemaBuilder::createDatabase and then drop or alter what they need broken. The date is a
 * constant handed in through the options, so date fills can be compared exactly. The thumbnail
 * size and picture tests at the end of the chain need no database.
 */
#include "ModuleDBConvert.h"
#include "c32bppDIB.h"
#include "ModuleSequencer.h"
#include "OldestDatabase.h"
#include "ProgramEnd.h"
#include "SchemaBuilder.h"
#include "TestDatabase.h"
#include "TextIndexes.h"
#include "Worker.h"

#include <QSqlQuery>
#include <algorithm>

using namespace ModuleDBConvert;

namespace {

// Passed in wherever the upgrade or the creation of a database needs today's date. The tests
// expect this very day in filled date columns, so reading the clock instead would make them fail.
const QDate kToday(2026, 12, 13);

// The helpers all go through db(), so what a test builds, damages and reads back with them is one
// and the same database.
class UpgradeTest : public EngineTest
{
protected:
    // Leaves pointOfSaleQuantities at its default. The test that needs the other quantity rule
    // sets the flag on its own copy.
    Upgrade_Options options() const
    {
        Upgrade_Options o;
        o.today = kToday;
        return o;
    }
    QVariant value(const QString& sql, const QVariantList& binds = {}) { return db().scalar(sql, binds); }
    // Gives one difference per line, so an empty string means that the layout matches. The column
    // order is ignored unless Exact is asked for, because a column added to an existing table
    // lands at its end, while a new database has it in the catalogue's place.
    QString catalogueDiffs(SchemaBuilder::ColumnOrder order = SchemaBuilder::ColumnOrder::Any)
    {
        return SchemaBuilder::compareWithCatalogue(db(), order).join(QLatin1Char('\n'));
    }
    // An engine may need more than one statement to lose a column, so the dialect's list is run in
    // the order given. Indexes on the column go with it, which matters to tests that compare the
    // whole layout afterwards.
    void dropColumn(const QString& table, const QString& column)
    {
        for (const QString& s : db().dialect().dropColumnStatements(db().qdb(), table, column))
            db().execute(s);
    }
    // Only updates, so row 1 has to be there already, as it is after createDatabase. Without that
    // row the statement would change nothing and raise no error.
    void setVersion(const QString& v)
    {
        db().execute(QStringLiteral("UPDATE PREFERENCES SET PRF_Value = ? WHERE PRF_Sequence = 1"), {v});
    }
};

// Every declared column default of a database, as "TABLE.COLUMN=default", sorted.
QStringList declaredDefaults(Database& db)
{
    QSqlQuery q = db.query(db.engine() == Engine::Sqlite
                               ? QStringLiteral("SELECT m.name, p.name, p.dflt_value FROM sqlite_master m, pragma_table_info(m.name) p "
                                                "WHERE m.type = 'table' AND p.dflt_value IS NOT NULL")
                               : QStringLiteral("SELECT table_name, column_name, column_default FROM information_schema.columns "
                                                "WHERE table_schema = current_schema() AND column_default IS NOT NULL"));
    QStringList out;
    // Table and column names are put in upper case, since PostgreSQL folds unquoted names to lower
    // case and SQLite keeps them as written. The default itself stays in the engine's own wording,
    // so two lists can be compared only when they come from the same engine.
    while (q.next())
        out << q.value(0).toString().toUpper() + QLatin1Char('.') + q.value(1).toString().toUpper() + QLatin1Char('=')
                + q.value(2).toString();
    // The queries have no ORDER BY, so without sorting two equal databases could give different
    // lists.
    out.sort();
    return out;
}

TEST_P(UpgradeTest, UpgradeIndexesTheFoldedTextsOfTheRowsThere)
{
    createOldestDatabase(db());
    fillOldestRows(db());
    Upgrade_Database(db(), QStringLiteral("00803"), options());
    for (const TextIndexDef* index : TextIndexes::all())
        EXPECT_TRUE(db().dialect().textIndexPresent(db().qdb(), *index)) << index->name;
    const TextIndexDef& names = TextIndexes::customerNames();
    // Looks a term up the way the index expects it: the term is put in upper case by the Turkish
    // rules first, so "ışıl" is searched as "IŞIL". The keys are sorted because the query promises
    // no order.
    auto keys = [&](const char* term) {
        std::vector<long> out;
        QSqlQuery q = db().query(db().dialect().textIndexKeys(names),
                                 db().dialect().textIndexBinds(names, SqlDialect::turkishUpper(QString::fromUtf8(term))));
        while (q.next())
            out.push_back(long(q.value(0).toLongLong()));
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(keys("ışıl"), (std::vector<long>{2}));
    EXPECT_EQ(keys("AYŞ"), (std::vector<long>{1}));
    // Kept after the upgrade (SQLite's tables copied into the catalogue's layout lose their
    // triggers, which the closing check makes again).
    db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Name = ? WHERE CST_Sequence = 3"), {QStringLiteral("Işıklı Ömer")});
    // The term is the start of "ışıl", which found customer 2 above, and also of the new name
    // "Işıklı Ömer", so both rows must come. Customer 3 appears only if the UPDATE reached the
    // index as well as the table.
    EXPECT_EQ(keys("ışı"), (std::vector<long>{2, 3}));
    EXPECT_EQ(keys("ömer"), (std::vector<long>{3}));
    EXPECT_EQ(TextIndexes::ensure(db()), 0);
}

TEST_P(UpgradeTest, OldestDatabaseBecomesTheCatalogue)
{
    createOldestDatabase(db());
    fillOldestRows(db());
    // The result is kept because storedVersion tells the version found before the run, 00700. The
    // preference row cannot tell that any more, as it holds 00803 by then.
    const Upgrade_Result r = Upgrade_Database(db(), QStringLiteral("00803"), options());
    EXPECT_TRUE(r.upgraded);
    EXPECT_EQ(r.storedVersion, QStringLiteral("00700"));
    // Steps of each kind found their work on the oldest layout.
    for (int n : {2, 8, 13, 23, 24, 29, 53, 58, 60, 61, 62, 78, 79, 80, 87, 114, 127, 129, 134, 136, 137, 139, 140, 141})
        EXPECT_NE(std::find(r.stepsRun.begin(), r.stepsRun.end(), n), r.stepsRun.end()) << n;
    // Columns the upgrade added stand at the end of their tables, so the comparison leaves the
    // column order aside.
    EXPECT_TRUE(catalogueDiffs().isEmpty()) << catalogueDiffs().toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT PRF_Value FROM PREFERENCES WHERE PRF_Sequence = 1")).toString().trimmed(),
              QStringLiteral("00803"));

    // A new database of the same engine, for comparison of the layouts as the engine reads them.
    TestDatabase fresh(GetParam());
    SchemaBuilder::createDatabase(fresh.db(), kToday);
    const std::vector<LiveTable> upgraded = SchemaBuilder::readLiveCatalogue(db());
    const std::vector<LiveTable> created = SchemaBuilder::readLiveCatalogue(fresh.db());
    // This must stop the test and not just record a failure, because the loop below uses the same
    // index for both lists. Tables are paired by position, so both readings have to list them in
    // the same order.
    ASSERT_EQ(upgraded.size(), created.size());
    for (size_t i = 0; i < created.size(); ++i) {
        QStringList a, b;
        for (const LiveColumn& c : upgraded[i].columns)
            a << c.name.toUpper() + QLatin1Char(' ') + c.type;
        for (const LiveColumn& c : created[i].columns)
            b << c.name.toUpper() + QLatin1Char(' ') + c.type;
        // Sorting takes the column order out of the comparison: only the names and types have to
        // agree, not the places at which the upgrade added them.
        a.sort();
        b.sort();
        EXPECT_EQ(a, b) << created[i].name.toStdString();
        EXPECT_EQ(upgraded[i].primaryKey.join(QLatin1Char(',')).toUpper(), created[i].primaryKey.join(QLatin1Char(',')).toUpper());
        EXPECT_EQ(upgraded[i].indexes.size(), created[i].indexes.size()) << created[i].name.toStdString();
    }
    // Columns added with their fill keep no default: a row inserted later leaves them empty,
    // as in a new database.
    EXPECT_EQ(declaredDefaults(db()), declaredDefaults(fresh.db()));
    // Only the key is given, so each other column shows what the table itself supplies. A default
    // left over from filling the old rows would appear here as a value instead of NULL.
    db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence) VALUES (99)"));
    EXPECT_TRUE(value(QStringLiteral("SELECT ORH_Table_Code FROM ORDERS_H WHERE ORH_Sequence = 99")).isNull());
    EXPECT_TRUE(value(QStringLiteral("SELECT ORH_TV_Price_Rank FROM ORDERS_H WHERE ORH_Sequence = 99")).isNull());
}

// A column of a step that adds several, left behind by a broken earlier run, takes the step's
// value in every row, as one the step adds itself.
TEST_P(UpgradeTest, ColumnLeftBehindTakesTheStepValue)
{
    struct Left {
        const char* table;
        const char* column;
        const char* stored;   // the value the broken run left in one row
        const char* expected; // in every row after the upgrade
    };
    const Left cases[] = {
        {"ORDERS_D", "ORD_Promo_Name", "'x'", ""},   // step 63, not its first column
        {"ORDERS_D", "ORD_Qty_3", "7", "0"},         // the quantity split
        {"CUSTOMERS", "CST_Lon", "5", "0"},          // step 74
        {"ORDERS_H", "ORH_Target_Minute", "9", "0"}, // step 59
    };
    // The broken run is imitated in two parts: the oldest database is built first, then each
    // column of the list is added by hand before the upgrade gets to see it.
    createOldestDatabase(db());
    fillOldestRows(db());
    for (const Left& l : cases) {
        const QString table = QLatin1StringView(l.table), column = QLatin1StringView(l.column);
        // The column definition comes from the catalogue, so the leftover has the right type and
        // only its contents are wrong. The pointer is used unchecked, so a case must name a column
        // the catalogue knows.
        db().execute(db().dialect().addColumnStatement(table, *Schema::findColumn(table, column)));
        // The stored value is pasted in as SQL text, which is why the text case brings its own
        // quotes. Rows are picked by the lowest value of the first key column alone: in ORDERS_D,
        // whose key has two columns, that means all lines of the lowest order. The other rows get
        // no value here.
        db().execute(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %4 = (SELECT MIN(%4) FROM %1)")
                         .arg(table, column, QLatin1StringView(l.stored),
                              QLatin1StringView(Schema::findTable(table)->primaryKey.front())));
    }
    Upgrade_Database(db(), QStringLiteral("00803"), options());
    for (const Left& l : cases) {
        QSqlQuery q = db().query(QStringLiteral("SELECT %1 FROM %2").arg(QLatin1StringView(l.column), QLatin1StringView(l.table)));
        int rows = 0;
        while (q.next()) {
            ++rows;
            // Asked apart from the value, because a NULL also reads as an empty string and would
            // pass for the case that expects "".
            EXPECT_FALSE(q.value(0).isNull()) << l.column;
            EXPECT_EQ(q.value(0).toString(), QLatin1StringView(l.expected)) << l.column;
        }
        // Without a minimum number of rows an empty table would pass, since the loop above would
        // then have checked nothing.
        EXPECT_GE(rows, 3) << l.table;
    }
    EXPECT_TRUE(catalogueDiffs().isEmpty()) << catalogueDiffs().toStdString();
}

TEST_P(UpgradeTest, ConversionsCarryTheOldData)
{
    // One upgrade serves all the checks below, each of which reads another part of the data. A
    // failed ASSERT ends the whole test, so the parts after it are then not checked.
    createOldestDatabase(db());
    fillOldestRows(db());
    Upgrade_Database(db(), QStringLiteral("00803"), options());
    const SqlDialect& d = db().dialect();

    // Payments from the collected totals; the pay method was not a column yet, so type 0.
    QSqlQuery p = db().query(QStringLiteral("SELECT OPY_Order_Sequence, OPY_PayType, OPY_Payment FROM OPAYMENTS ORDER BY 1"));
    // Payments are expected for orders 10 and 12 only, so order 11 must give none.
    // PaymentsTakeTheirMethodWhenItExists shows which totals are passed over: 0 and NULL.
    ASSERT_TRUE(p.next());
    EXPECT_EQ(p.value(0).toInt(), 10);
    EXPECT_EQ(p.value(1).toInt(), 0);
    EXPECT_DOUBLE_EQ(p.value(2).toDouble(), 25.5);
    ASSERT_TRUE(p.next());
    EXPECT_EQ(p.value(0).toInt(), 12);
    EXPECT_FALSE(p.next());

    // Old status codes, grand totals, delivery dates (from the order date: the target date came later).
    QSqlQuery h = db().query(QStringLiteral("SELECT ORH_Sequence, ORH_Status, ORH_Grand_Total, ORH_Delivery_Date, ORH_Target_Date, "
                                            "ORH_Note, ORH_TV_Price_Rank, ORH_Status_Changed FROM ORDERS_H ORDER BY 1"));
    // The three arrays follow the query's order by sequence, so index 0 is order 10, index 1 order
    // 11 and index 2 order 12. The codes 8 and 9 are what the old codes 5 and 6 become, as
    // OldStatusesAreMappedOnce shows; 2 is no code that the mapping changes.
    const int status[] = {8, 9, 2};
    const double grand[] = {30, 40, 50};
    const QDate dates[] = {QDate(2020, 3, 1), QDate(2020, 5, 2), QDate(2021, 1, 1)};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(h.next());
        EXPECT_EQ(h.value(1).toInt(), status[i]);
        EXPECT_DOUBLE_EQ(h.value(2).toDouble(), grand[i]);
        // The engines store dates in different forms, so the dialect turns the value into a
        // QDateTime before the day is compared.
        EXPECT_EQ(d.readDateTime(h.value(3)).date(), dates[i]);
        EXPECT_EQ(d.readDateTime(h.value(4)).date(), dates[i]);
        EXPECT_EQ(h.value(5).toString(), QString());
        // An empty and a null QString compare as equal, so the line above cannot tell '' from
        // NULL. The note has to be an empty text and not a missing one.
        EXPECT_FALSE(h.value(5).isNull());
        EXPECT_EQ(h.value(6).toInt(), 1);
        EXPECT_EQ(h.value(7).toInt(), 0);
    }

    // Quantities: entered, returned, and the effective quantity of the main program.
    QSqlQuery l = db().query(QStringLiteral("SELECT ORD_Qty_1, ORD_Qty_2, ORD_Qty_3, ORD_Qty_6, ORD_Promo_Sequence, ORD_Promo_Name "
                                            "FROM ORDERS_D ORDER BY ORD_Sequence, ORD_Sub_Sequence"));
    // Without the point-of-sale flag the effective quantity is the entered one and the second
    // quantity plays no part: the middle line has 1.5 and 1, and ORD_Qty_6 must be 1.5.
    const double q1[] = {2, 1.5, 3}, q2[] = {0, 1, 0};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(l.next());
        EXPECT_DOUBLE_EQ(l.value(0).toDouble(), q1[i]);
        EXPECT_DOUBLE_EQ(l.value(1).toDouble(), q2[i]);
        EXPECT_DOUBLE_EQ(l.value(2).toDouble(), 0);
        EXPECT_DOUBLE_EQ(l.value(3).toDouble(), q1[i]);
        EXPECT_EQ(l.value(4).toInt(), -1);
        EXPECT_EQ(l.value(5).toString(), QString());
    }

    // Deposit flag: set, clear, empty.
    for (auto [item, type] : {std::pair{1, 1}, std::pair{2, 0}, std::pair{3, 0}}) {
        EXPECT_EQ(value(QStringLiteral("SELECT ITM_Deposit_Type FROM ITEMS WHERE ITM_Sequence = ?"), {item}).toInt(), type) << item;
        // The mirror is filled with 0 and not copied from the deposit type: item 1 has type 1 and
        // still gets 0 here.
        EXPECT_EQ(value(QStringLiteral("SELECT ITM_Deposit_Mirror FROM ITEMS WHERE ITM_Sequence = ?"), {item}).toInt(), 0);
    }
    // The old column may go only after its values were carried over. From here on ITM_Deposit_Type
    // is the one place that holds them.
    EXPECT_FALSE(db().columnExists(QStringLiteral("ITEMS"), QStringLiteral("ITM_Depoted")));

    // Last order dates; a customer without orders gets 1 January 1900.
    auto lastAction = [&](int c) {
        return d.readDateTime(value(QStringLiteral("SELECT CST_Last_Action_Date FROM CUSTOMERS WHERE CST_Sequence = ?"), {c})).date();
    };
    // The days for customers 1 and 3 are among the order dates checked above. The fixed day for
    // customer 2 keeps the column filled, so a reader of it need not deal with NULL.
    EXPECT_EQ(lastAction(1), QDate(2020, 5, 2));
    EXPECT_EQ(lastAction(2), QDate(1900, 1, 1));
    EXPECT_EQ(lastAction(3), QDate(2021, 1, 1));
    EXPECT_EQ(value(QStringLiteral("SELECT CST_Bad_Fields FROM CUSTOMERS WHERE CST_Sequence = 1")).toString(), QString(32, QLatin1Char('0')));

    // Calls, employees, categories, the main warehouse.
    EXPECT_EQ(value(QStringLiteral("SELECT CAL_Port_Number || CAL_Device_Serial FROM CALLS")).toString(), QStringLiteral("XUNDEFINED"));
    // In the check before this one the two texts are joined with ||, which gives NULL as soon as
    // one side is NULL. That single comparison therefore proves that both columns were filled.
    EXPECT_EQ(value(QStringLiteral("SELECT CAL_Call_Type FROM CALLS")).toInt(), 0);
    QSqlQuery e = db().query(QStringLiteral("SELECT EMP_Unique_Identifier, EMP_Module_Rights, EMP_Last_Location_Update, "
                                            "EMP_Associated_Warehouse, EMP_PIN_Lookup FROM EMPLOYEES"));
    int employees = 0;
    while (e.next()) {
        ++employees;
        // Only the range is checked, 0 to 1000000 with both ends allowed, because the test counts
        // on no particular number.
        EXPECT_GE(e.value(0).toInt(), 0);
        EXPECT_LE(e.value(0).toInt(), 1000000);
        EXPECT_EQ(e.value(1).toString(), QStringLiteral("1111111111111111"));
        // A date column added to rows that already exist takes the day from the options, which is
        // why the exact day can be expected.
        EXPECT_EQ(d.readDateTime(e.value(2)).date(), kToday);
        EXPECT_EQ(e.value(3).toInt(), 0);
        // No fast PIN entry yet: the PIN panel fills it at the employee's first log-on.
        EXPECT_EQ(e.value(4).toString(), QString());
        EXPECT_FALSE(e.value(4).isNull());
    }
    // Proves that the loop went over all three employees. With no rows at all the checks inside it
    // would have passed unseen.
    EXPECT_EQ(employees, 3);
    EXPECT_EQ(value(QStringLiteral("SELECT CAT_IsConsoleElement FROM CATEGORIES")).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT WRH_Description FROM WAREHOUSES WHERE WRH_Sequence = 1")).toString(), QStringLiteral("ANA DEPO"));
    // The widths are read from the live table, so they show that existing columns were widened and
    // not only that new ones are declared wide enough. The phone number read just below shows that
    // the contents outlived the change.
    EXPECT_EQ(d.columnWidth(db().qdb(), QStringLiteral("CLIDATA"), QStringLiteral("CLI_Phone_Number")), 32);
    EXPECT_EQ(d.columnWidth(db().qdb(), QStringLiteral("EMPLOYEES"), QStringLiteral("EMP_Program_Password")), 128);
    EXPECT_EQ(value(QStringLiteral("SELECT CLI_Phone_Number FROM CLIDATA WHERE CLI_Customer_Sequence = 2")).toString(),
              QStringLiteral("05325550102"));
    // The obsolete columns are gone, the voucher stays.
    for (const char* col : {"VCH_Inlet", "VCH_Total_PriceVAT"})
        EXPECT_FALSE(db().columnExists(QStringLiteral("VOUCHERS"), QLatin1StringView(col)));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM VOUCHERS")).toInt(), 1);
}

// Takes a picture of all rows and of the layout after a first upgrade, then upgrades twice more,
// first with an equal version and then by force. Neither run may alter the picture, so each step
// has to recognise work that is already done.
TEST_P(UpgradeTest, SecondRunChangesNothing)
{
    createOldestDatabase(db());
    fillOldestRows(db());
    Upgrade_Database(db(), QStringLiteral("00803"), options());
    // An order saved after the upgrade with today's codes 5 and 6 must keep them.
    db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Status) VALUES (13, 5), (14, 6)"));
    // This line follows the point-of-sale rule, 2 times 3 gives 6, while the upgraded lines have
    // ORD_Qty_6 equal to ORD_Qty_1. Both kinds must outlive the later runs, whichever rule those
    // are given.
    db().execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Qty_1, ORD_Qty_2, ORD_Qty_6) "
                                "VALUES (13, 1, 2, 3, 6)"));
    // Taken after the extra rows were inserted and before the second run. Taken earlier, it would
    // report these inserts as changes made by the upgrade.
    const QString rows = dumpAllRows(db());
    // The exact comparison need not be empty here, since the upgrade added columns at the ends of
    // tables. It serves as a record of the column order, which has to be the same text at the end.
    const QString layout = catalogueDiffs(SchemaBuilder::ColumnOrder::Exact);

    // With an equal version no step runs, but the closing checks do, so the empty repair list is a
    // result of its own: the first upgrade left them nothing to mend.
    const Upgrade_Result equal = Upgrade_Database(db(), QStringLiteral("00803"), options());
    EXPECT_FALSE(equal.upgraded);
    EXPECT_TRUE(equal.stepsRun.empty());
    EXPECT_TRUE(equal.repairs.isEmpty()) << equal.repairs.join(QLatin1Char('\n')).toStdString();

    // The other quantity rule is switched on deliberately. Lines that already have an effective
    // quantity must keep it, so changing the rule between two runs may not change a single row.
    Upgrade_Options pos = options();
    pos.pointOfSaleQuantities = true;
    // This tag skips the version comparison and lets the steps run on a database that is already
    // up to date.
    const Upgrade_Result anyway = Upgrade_Database(db(), QLatin1StringView(kUpgradeAnyway), pos);
    EXPECT_TRUE(anyway.upgraded);
    EXPECT_TRUE(anyway.repairs.isEmpty()) << anyway.repairs.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dumpAllRows(db()), rows);
    EXPECT_EQ(catalogueDiffs(SchemaBuilder::ColumnOrder::Exact), layout);
    // The program's own tag is recorded, so that the next start is not refused.
    EXPECT_EQ(value(QStringLiteral("SELECT PRF_Value FROM PREFERENCES WHERE PRF_Sequence = 1")).toString().trimmed(),
              QStringLiteral("00803"));
}

// Two programs upgrade the same old database at once: they take turns step by step, both
// start, and the result is that of one upgrade.
TEST_P(UpgradeTest, TwoProgramsUpgradeTogether)
{
    createOldestDatabase(db());
    fillOldestRows(db());
    // The vector owns the processes. If an ASSERT below leaves the test early, destroying a
    // QProcess also ends the program that it still runs.
    std::vector<std::unique_ptr<QProcess>> programs;
    // Both programs are started before either is waited for. Waiting inside this loop would run
    // them one after the other, and they would never meet in the database.
    for (int i = 0; i < 2; ++i)
        programs.push_back(Worker::start({QStringLiteral("upgrade"), Worker::databaseArg(testDb())}));
    for (auto& p : programs) {
        // Waits up to 300000 ms, five minutes, for each program. The exit code means something
        // only once the program has finished, hence the ASSERT before it is read.
        ASSERT_TRUE(p->waitForFinished(300000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
    }
    EXPECT_TRUE(catalogueDiffs().isEmpty()) << catalogueDiffs().toStdString();
    // If both programs had filled the same table, it would show here as more than two payments or
    // a second warehouse.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM OPAYMENTS")).toInt(), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM WAREHOUSES")).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT ORH_Status FROM ORDERS_H WHERE ORH_Sequence = 11")).toInt(), 9);
    EXPECT_EQ(value(QStringLiteral("SELECT PRF_Value FROM PREFERENCES WHERE PRF_Sequence = 1")).toString().trimmed(),
              QStringLiteral("00803"));
}

// createDatabase records the version itself. It has to be the tag used here: with a lower one the
// run would count as an upgrade, and with a higher one it would be refused.
TEST_P(UpgradeTest, NewDatabaseNeedsNothing)
{
    SchemaBuilder::createDatabase(db(), kToday);
    const QString rows = dumpAllRows(db());
    const Upgrade_Result r = Upgrade_Database(db(), QStringLiteral("00803"), options());
    EXPECT_FALSE(r.upgraded);
    EXPECT_TRUE(r.repairs.isEmpty()) << r.repairs.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dumpAllRows(db()), rows);
    // No column was added later, so even the column order has to be the catalogue's.
    EXPECT_TRUE(catalogueDiffs(SchemaBuilder::ColumnOrder::Exact).isEmpty());
}

struct VersionCase {
    // nullptr and "" are different cases: without the row the upgrade is refused, while a row with
    // an empty value counts as an old version and is upgraded.
    const char* stored; // nullptr: no row 1
    const char* tag;
    // The two refusals reach the caller as a ProgramEnd with different texts. The other two come
    // back as a result, told apart by its upgraded flag.
    enum { RefusedMissing, RefusedNewer, Upgraded, Equal } outcome;
};

// The outcomes fit a comparison of versions as trimmed text. "A0001" and "UPGRADEANYWAY" count as
// newer than "00803" because letters sort after digits, an empty value sorts before everything,
// and "  00803  " is equal once its blanks are gone. Used as the program's tag, UPGRADEANYWAY is
// accepted whatever is stored, even a newer version or none.
TEST_P(UpgradeTest, VersionDecision)
{
    const VersionCase cases[] = {
        {nullptr, "00803", VersionCase::RefusedMissing},
        {"00804", "00803", VersionCase::RefusedNewer},
        {"UPGRADEANYWAY", "00803", VersionCase::RefusedNewer},
        {"A0001", "00803", VersionCase::RefusedNewer},
        {"00788", "00803", VersionCase::Upgraded},
        {"00801", "00803", VersionCase::Upgraded},
        {"", "00803", VersionCase::Upgraded},
        {"  00803  ", "00803", VersionCase::Equal},
        {"00804", "UPGRADEANYWAY", VersionCase::Upgraded},
        {nullptr, "UPGRADEANYWAY", VersionCase::Upgraded},
    };
    // All cases share this database. It is complete from the start, so a case depends on its
    // version row and not on work left for the steps.
    SchemaBuilder::createDatabase(db(), kToday);
    for (const VersionCase& c : cases) {
        // Names the case in the report of any failure below. The test for nullptr is needed
        // because a std::string must not be built from a null pointer.
        SCOPED_TRACE(std::string(c.stored ? c.stored : "(none)") + " / " + c.tag);
        // Clears what the case before left behind, be it its own value or a version recorded by
        // the upgrade. For a nullptr case this is the whole preparation.
        db().execute(QStringLiteral("DELETE FROM PREFERENCES WHERE PRF_Sequence = 1"));
        if (c.stored)
            db().execute(QStringLiteral("INSERT INTO PREFERENCES (PRF_Sequence, PRF_Description, PRF_Value) VALUES (1, '', ?)"),
                         {QString::fromLatin1(c.stored)});
        try {
            const Upgrade_Result r = Upgrade_Database(db(), QString::fromLatin1(c.tag), options());
            // Reaching this line means that nothing was thrown, so a case that expects a refusal
            // fails here.
            EXPECT_TRUE(c.outcome == VersionCase::Upgraded || c.outcome == VersionCase::Equal);
            EXPECT_EQ(r.upgraded, c.outcome == VersionCase::Upgraded);
            const QVariant now = value(QStringLiteral("SELECT PRF_Value FROM PREFERENCES WHERE PRF_Sequence = 1"));
            if (c.outcome == VersionCase::Equal) {
                // The stored text must come back with its outer blanks: the trimming is for the
                // comparison alone and is not written back.
                EXPECT_EQ(now.toString(), QString::fromLatin1(c.stored)); // nothing recorded
            } else if (c.stored && QLatin1StringView(c.stored) < QLatin1StringView("00803")) {
                // Reached for "00788", "00801" and the empty value, which all sort below 00803.
                // What is recorded for a newer or missing version under the UPGRADEANYWAY tag is
                // not checked here.
                EXPECT_EQ(now.toString(), QStringLiteral("00803"));
            }
        } catch (const ProgramEnd& end) {
            EXPECT_EQ(end.title(), QStringLiteral("Ordolin"));
            EXPECT_EQ(end.icon(), ProgramEnd::Icon::Error);
            // Each refusal has its own text, so a case refused for the wrong reason fails too. A
            // case that should have been upgraded or found equal ends in the last branch.
            if (c.outcome == VersionCase::RefusedMissing)
                EXPECT_EQ(end.text(), kMissingVersionText);
            else if (c.outcome == VersionCase::RefusedNewer)
                EXPECT_EQ(end.text(), kNewerDatabaseText);
            else
                ADD_FAILURE() << "refused";
            // Nothing changed.
            EXPECT_EQ(value(QStringLiteral("SELECT PRF_Value FROM PREFERENCES WHERE PRF_Sequence = 1")).toString(),
                      QString::fromLatin1(c.stored ? c.stored : ""));
        }
    }
    EXPECT_EQ(kMissingVersionText, QStringLiteral("Çok eski bir veri tabanı sürümünden yükseltme yapmaya çalışıyorsunuz. Bu işlem "
                                                  "uygulanamaz. "));
}

// A missing table is to be treated like a missing version row: the same refusal with the same
// text, and not a database error from the query that looks for the version.
TEST_P(UpgradeTest, DatabaseWithoutPreferencesTableIsRefused)
{
    createOldestDatabase(db());
    db().execute(QStringLiteral("DROP TABLE PREFERENCES"));
    try {
        Upgrade_Database(db(), QStringLiteral("00803"), options());
        FAIL() << "upgraded a database without version";
    } catch (const ProgramEnd& end) {
        EXPECT_EQ(end.text(), kMissingVersionText);
    }
    // The refusal has to come before any table is made, so the counter table, which belongs to the
    // current layout, must not be there.
    EXPECT_FALSE(db().tableExists(QStringLiteral("SEQUENCER")));
}

// The database already has the program's version, so no step will mend the damage done here. What
// comes back is the work of the closing checks alone.
TEST_P(UpgradeTest, ClosingChecksRunAlsoOnAnEqualVersion)
{
    SchemaBuilder::createDatabase(db(), kToday);
    // The counter table without its index keeps its counters; a missing queue comes back.
    db().execute(QStringLiteral("DROP INDEX INX_SEQ_Seq_Field"));
    db().execute(QStringLiteral("DROP TABLE MSGQUEUE"));
    // The values go in by column position: table, field, last number, lock.
    db().execute(QStringLiteral("INSERT INTO SEQUENCER VALUES ('ORDERS_H', 'ORH_Sequence', 41, 0)"));
    const Upgrade_Result r = Upgrade_Database(db(), QStringLiteral("00803"), options());
    EXPECT_FALSE(r.upgraded);
    // One repair for the index and one for the queue table. A third would mean that the counter
    // table itself had been touched.
    EXPECT_EQ(r.repairs.size(), 2) << r.repairs.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(catalogueDiffs(SchemaBuilder::ColumnOrder::Exact).isEmpty());
    // The next number after 41 is 42. A counter table made anew without its rows would not know
    // the 41, and numbers already used by orders could be given out again.
    EXPECT_EQ(ModuleSequencer::Get_Sequence(db(), QStringLiteral("ORH_Sequence")), 42);
}

// This counter table differs from the catalogue's in three ways: its lock column has another name,
// its index starts with IDX instead of INX, and it has no primary key. The version is equal, so
// the closing checks must replace it, and the 900 has to be carried over for the next number to be
// 901.
TEST_P(UpgradeTest, SetUpToolCounterTableIsReplacedKeepingItsCounters)
{
    SchemaBuilder::createDatabase(db(), kToday);
    db().execute(QStringLiteral("DROP TABLE SEQUENCER"));
    db().execute(QStringLiteral("CREATE TABLE SEQUENCER (SEQ_Table_Name VARCHAR(16) NOT NULL, SEQ_Seq_Field VARCHAR(32) NOT NULL, "
                                "SEQ_Sequence INTEGER, STD_Immadiate_Lock SMALLINT)"));
    db().execute(QStringLiteral("CREATE INDEX IDX_SEQ_Seq_Field ON SEQUENCER (SEQ_Seq_Field)"));
    db().execute(QStringLiteral("INSERT INTO SEQUENCER VALUES ('CALLS', 'CAL_Sequence', 900, 0)"));
    Upgrade_Database(db(), QStringLiteral("00803"), options());
    EXPECT_TRUE(catalogueDiffs(SchemaBuilder::ColumnOrder::Exact).isEmpty()) << catalogueDiffs().toStdString();
    EXPECT_EQ(ModuleSequencer::Get_Sequence(db(), QStringLiteral("CAL_Sequence")), 901);
}

// Drops a column from a complete database, lets Add_Column put it back, and looks at what the row
// already there has received.
TEST_P(UpgradeTest, AddColumnFillsByTypeText)
{
    struct Fill {
        const char* table;
        const char* column;
        const char* expected; // nullptr: stays empty
    };
    // The fill depends on the type's exact name and not on its kind. SMALLINT gets 0 but TINYINT
    // stays empty, and FLOAT gets 0 but REAL and MONEY stay empty. A type changed in the catalogue
    // can therefore change what old rows receive.
    const Fill fills[] = {
        {"CALLS", "CAL_Operator", "0"},           // INT
        {"CALLS", "CAL_Terminal", ""},            // CHAR(64)
        {"CALLS", "CAL_Unique_Id", ""},           // VARCHAR(40)
        {"CUSTOMERS", "CST_Lat", "0"},            // FLOAT
        {"CUSTOMERS", "CST_Card_Type", "0"},      // SMALLINT
        {"CUSTOMERS", "CST_Carried_Debit", nullptr}, // MONEY
        {"CUSTOMERS", "CST_Discount_Ratio_1", nullptr}, // TINYINT
        {"CLIDATA", "CLI_Flag_IVR", "0"},         // BIT
        {"ITEMS", "ITM_Image", nullptr},          // IMAGE
        {"ORDERS_D", "ORD_Qty_1", nullptr},       // REAL NULL
    };
    SchemaBuilder::createDatabase(db(), kToday);
    // Each table of the list gets one row with nothing but its key. That is why the SELECT in the
    // loop needs no WHERE.
    db().execute(QStringLiteral("INSERT INTO CALLS (CAL_Sequence) VALUES (1)"));
    db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence) VALUES (1)"));
    db().execute(QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence) VALUES (1, 0)"));
    db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence) VALUES (1)"));
    db().execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence) VALUES (1, 1)"));
    for (const Fill& f : fills) {
        // The column has to be gone first, so that Add_Column really adds it and fills the row.
        dropColumn(QLatin1StringView(f.table), QLatin1StringView(f.column));
        Add_Column(db(), QLatin1StringView(f.table), QLatin1StringView(f.column), kToday);
        const QVariant v = value(QStringLiteral("SELECT %1 FROM %2").arg(QLatin1StringView(f.column), QLatin1StringView(f.table)));
        if (f.expected)
            EXPECT_EQ(v.toString(), QLatin1StringView(f.expected)) << f.column;
        else
            EXPECT_TRUE(v.isNull()) << f.column;
    }
    // A date column takes today's date.
    dropColumn(QStringLiteral("CUSTOMERS"), QStringLiteral("CST_Last_Action_Date"));
    Add_Column(db(), QStringLiteral("CUSTOMERS"), QStringLiteral("CST_Last_Action_Date"), kToday);
    // The whole time is compared and not just the day: the fill is midnight at the start of
    // kToday.
    EXPECT_EQ(db().dialect().readDateTime(value(QStringLiteral("SELECT CST_Last_Action_Date FROM CUSTOMERS"))),
              QDateTime(kToday, QTime(0, 0)));
    // No default stays behind: a row inserted now leaves the added columns empty.
    db().execute(QStringLiteral("INSERT INTO CALLS (CAL_Sequence) VALUES (2)"));
    EXPECT_TRUE(value(QStringLiteral("SELECT CAL_Operator FROM CALLS WHERE CAL_Sequence = 2")).isNull());
    // Searched in upper case because declaredDefaults puts the names in upper case. The row
    // inserted above shows the effect, this shows that the table's declaration is free of the
    // default too.
    EXPECT_TRUE(declaredDefaults(db()).join(QLatin1Char(' ')).indexOf(QStringLiteral("CAL_OPERATOR")) < 0)
        << declaredDefaults(db()).join(QLatin1Char(' ')).toStdString();
    // Same columns and types as a new database (the indexes of the dropped columns aside).
    for (const QString& diff : SchemaBuilder::compareWithCatalogue(db(), SchemaBuilder::ColumnOrder::Any))
        EXPECT_FALSE(diff.contains(QStringLiteral("column"))) << diff.toStdString();
    // The caller gives no type, so a column name that the catalogue does not have cannot be added
    // and must end in an error.
    EXPECT_THROW(Add_Column(db(), QStringLiteral("CALLS"), QStringLiteral("CAL_Nothing"), kToday), DbError);
}

TEST_P(UpgradeTest, PaymentsTakeTheirMethodWhenItExists)
{
    createOldestDatabase(db());
    // The oldest layout lacks this column. It has to be there before the payments are made, since
    // that step looks at the layout to decide where the method comes from.
    Add_Column(db(), QStringLiteral("ORDERS_H"), QStringLiteral("ORH_PayMethod"), kToday);
    // Order 1 keeps its method 3. Orders 2 and 6 have 8 and -1, which are not taken over and
    // become 0, as does the NULL of order 5. Orders 3 and 4 collected 0 and NULL and so get no
    // payment, although they have a method.
    db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Total_Collected, ORH_PayMethod) VALUES "
                                "(1, 10, 3), (2, 10, 8), (3, 0, 2), (4, NULL, 2), (5, 10, NULL), (6, 10, -1)"));
    Create_Payments_Table(db());
    QSqlQuery q = db().query(QStringLiteral("SELECT OPY_Order_Sequence, OPY_PayType FROM OPAYMENTS ORDER BY 1"));
    QStringList got;
    while (q.next())
        got << QStringLiteral("%1:%2").arg(q.value(0).toInt()).arg(q.value(1).toInt());
    EXPECT_EQ(got, (QStringList{QStringLiteral("1:3"), QStringLiteral("2:0"), QStringLiteral("5:0"), QStringLiteral("6:0")}));
}

TEST_P(UpgradeTest, EffectiveQuantityOnlyWhereEmpty)
{
    SchemaBuilder::createDatabase(db(), kToday);
    db().execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Qty_1, ORD_Qty_2, ORD_Qty_6) VALUES "
                                "(1, 1, 2, 3, NULL), (1, 2, 2, 3, 7)"));
    // With true the quantities are multiplied, so the first line becomes 2 times 3, which is 6.
    // The second line already has 7 and keeps it, although its product would be 6 as well.
    Compute_Effective_Quantity(db(), true);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT ORD_Qty_6 FROM ORDERS_D WHERE ORD_Sub_Sequence = 1")).toDouble(), 6);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT ORD_Qty_6 FROM ORDERS_D WHERE ORD_Sub_Sequence = 2")).toDouble(), 7);
    // Emptied again because the function fills only NULL. With the 6 still in place the second
    // rule would have nothing to do, and the line would not show the 2 it takes from ORD_Qty_1.
    db().execute(QStringLiteral("UPDATE ORDERS_D SET ORD_Qty_6 = NULL WHERE ORD_Sub_Sequence = 1"));
    Compute_Effective_Quantity(db(), false);
    EXPECT_DOUBLE_EQ(value(QStringLiteral("SELECT ORD_Qty_6 FROM ORDERS_D WHERE ORD_Sub_Sequence = 1")).toDouble(), 2);
}

TEST_P(UpgradeTest, OldStatusesAreMappedOnce)
{
    SchemaBuilder::createDatabase(db(), kToday);
    setVersion(QStringLiteral("00787"));
    db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Status) VALUES (1, 5), (2, 6), (3, 7)"));
    // Called on its own first, so that the version it records can be seen before the rest of the
    // upgrade moves it on. Recording 00788 is what makes the mapping happen only once.
    EXPECT_TRUE(Map_Old_Statuses(db(), QStringLiteral("00787")));
    EXPECT_EQ(value(QStringLiteral("SELECT PRF_Value FROM PREFERENCES WHERE PRF_Sequence = 1")).toString(), QStringLiteral("00788"));
    // Code 5 had an old meaning, now written as 8, and has another one today. This order is saved
    // after the mapping, so a second pass would wrongly turn its 5 into 8.
    db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Status) VALUES (4, 5)"));
    // The whole upgrade reads the recorded version again and leaves today's code 5 alone.
    Upgrade_Database(db(), QStringLiteral("00803"), options());
    QSqlQuery q = db().query(QStringLiteral("SELECT ORH_Status FROM ORDERS_H ORDER BY ORH_Sequence"));
    QList<int> got;
    while (q.next())
        got << q.value(0).toInt();
    // Orders 1 and 2 went from 5 to 8 and from 6 to 9, order 3 has a code that the mapping leaves
    // alone, and order 4 kept the 5 it was saved with.
    EXPECT_EQ(got, (QList<int>{8, 9, 7, 5}));
}

// Platform order ids were cut to 16 characters, so two ids sharing their start met in one order:
// a database of that width keeps its ids and takes a whole id after the upgrade.
TEST_P(UpgradeTest, PlatformOrderIdsGetTheirWholeWidth)
{
    SchemaBuilder::createDatabase(db(), kToday);
    // Dropping and adding the column again gives it its former width. Its index is lost on the
    // way, so the upgrade has to make that again as well, which is checked below.
    dropColumn(QStringLiteral("ORDERS_H"), QStringLiteral("ORH_ysOrderId"));
    db().execute(QStringLiteral("ALTER TABLE ORDERS_H ADD ORH_ysOrderId VARCHAR(16)"));
    // The first id has exactly 16 characters, the most that the narrow column can hold. The empty
    // one must stay empty through the widening.
    db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_ysOrderId) VALUES (41, 'LONGPLATFORMID-0'), (42, '')"));
    // Just below the program's tag, so that the run counts as an upgrade.
    setVersion(QStringLiteral("00802"));
    const Upgrade_Result r = Upgrade_Database(db(), QStringLiteral("00803"), options());
    EXPECT_TRUE(r.upgraded);
    EXPECT_EQ(db().dialect().columnWidth(db().qdb(), QStringLiteral("ORDERS_H"), QStringLiteral("ORH_ysOrderId")), 64);
    EXPECT_TRUE(catalogueDiffs().isEmpty()) << catalogueDiffs().toStdString();
    EXPECT_TRUE(Index_Exists(db(), QStringLiteral("ORDERS_H"), QStringLiteral("IDX_ORH_YsOrderId")));
    EXPECT_EQ(value(QStringLiteral("SELECT ORH_ysOrderId FROM ORDERS_H WHERE ORH_Sequence = 41")).toString(),
              QStringLiteral("LONGPLATFORMID-0"));
    EXPECT_EQ(value(QStringLiteral("SELECT ORH_ysOrderId FROM ORDERS_H WHERE ORH_Sequence = 42")).toString(), QString());
    // This id has 21 characters, and its first 16 are the id of order 41. Cut to the old width the
    // two would be the same, so the search below has to find order 43 and not 41.
    const QString whole = QStringLiteral("LONGPLATFORMID-000002");
    db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_ysOrderId) VALUES (43, ?)"), {whole});
    EXPECT_EQ(value(QStringLiteral("SELECT ORH_Sequence FROM ORDERS_H WHERE ORH_ysOrderId = ?"), {whole}).toInt(), 43);
}

TEST_P(UpgradeTest, EmployeesTakeTheWarehouseTheyOwn)
{
    SchemaBuilder::createDatabase(db(), kToday);
    // Both employees start with 9, a warehouse that this test does not create, so a value left
    // untouched can be told from one that was set.
    db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_Associated_Warehouse) VALUES (1, 'a', 9), (2, 'b', 9)"));
    db().execute(QStringLiteral("INSERT INTO WAREHOUSES (WRH_Sequence, WRH_Description, WRH_Associated_Employee) VALUES "
                                "(2, 'x', 1), (3, 'y', 1), (4, 'z', 0)"));
    Link_Employee_Warehouses(db());
    // Employee 1 owns warehouses 2 and 3 and gets the higher number. Employee 2 owns none, and its
    // 9 is reset to 0. Warehouse 4 names employee 0 as its owner, which counts as no owner:
    // employee 0 must not get the 4.
    EXPECT_EQ(value(QStringLiteral("SELECT EMP_Associated_Warehouse FROM EMPLOYEES WHERE EMP_Sequence = 1")).toInt(), 3);
    EXPECT_EQ(value(QStringLiteral("SELECT EMP_Associated_Warehouse FROM EMPLOYEES WHERE EMP_Sequence = 2")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT EMP_Associated_Warehouse FROM EMPLOYEES WHERE EMP_Sequence = 0")).toInt(), 0);
}

TEST(Thumbnails, LongerSideBecomes64)
{
    struct Case {
        int w, h, tw, th;
    };
    // The shorter side is scaled by 64 over the longer one and cut to a whole number: 64 x 65
    // gives 64 * 64 / 65 = 63.01, so 63. A very flat picture can lose its short side altogether,
    // as 1000 x 1 does with 0.064. Pictures within 64 keep their size and are not enlarged, and a
    // side of 0 gives 0 x 0.
    const Case cases[] = {{200, 100, 64, 32}, {50, 40, 50, 40}, {64, 65, 63, 64}, {64, 64, 64, 64},
                          {100, 200, 32, 64}, {65, 64, 64, 63}, {1000, 1, 64, 0}, {0, 10, 0, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(Thumbnail_Size(c.w, c.h), QSize(c.tw, c.th)) << c.w << "x" << c.h;
}

// The maker and the log are passed in as functions, so the choice of items and the storing can be
// tested without real pictures.
TEST_P(UpgradeTest, ThumbnailsFromTheInjectedMaker)
{
    SchemaBuilder::createDatabase(db(), kToday);
    // Covers three items: a picture without a thumbnail, a picture with an old thumbnail whose
    // maker will fail, and no picture at all.
    db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_Image, ITM_SmallImage) VALUES (1, ?, NULL), (2, ?, ?), (3, NULL, NULL)"),
                 {QByteArray("good"), QByteArray("bad"), QByteArray("old")});
    QStringList seen, logged;
    const int stored = Build_Item_Thumbnails(
        db(),
        [&](const QByteArray& picture) -> std::optional<QByteArray> {
            seen << QString::fromLatin1(picture);
            if (picture == "bad")
                return std::nullopt;
            return QByteArray("thumb of ") + picture;
        },
        [&](const QString& line) { logged << line; });
    // Only the thumbnail that was made counts as stored. The failed one gives a log line instead
    // and does not stop the run.
    EXPECT_EQ(stored, 1);
    // Item 2 is offered to the maker although it already has a thumbnail, while item 3, which has
    // no picture, is not offered at all.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("good"), QStringLiteral("bad")}));
    EXPECT_EQ(logged.size(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT ITM_SmallImage FROM ITEMS WHERE ITM_Sequence = 1")).toByteArray(), QByteArray("thumb of good"));
    // A picture that cannot be read must not cost the item the thumbnail it had.
    EXPECT_EQ(value(QStringLiteral("SELECT ITM_SmallImage FROM ITEMS WHERE ITM_Sequence = 2")).toByteArray(), QByteArray("old"));
    EXPECT_TRUE(value(QStringLiteral("SELECT ITM_SmallImage FROM ITEMS WHERE ITM_Sequence = 3")).isNull());
}

// The programs' own maker: any picture the suite reads becomes a PNG whose longer side is 64.
TEST(Thumbnails, MadeByThePictureSuite)
{
    struct Case {
        int w, h, tw, th;
    } cases[] = {{200, 100, 64, 32}, {50, 40, 50, 40}, {64, 65, 63, 64}};
    // Each picture goes the whole way: drawn in memory, saved as PNG, handed to the maker as
    // stored bytes, and its thumbnail read back by the same class to measure it.
    for (const Case& c : cases) {
        c32bppDIB picture;
        // The bitmap must have its size before pixels can be set. The colours only give the
        // picture some content, as just the format and the size of the thumbnail are checked.
        ASSERT_TRUE(picture.InitializeDIB(c.w, c.h));
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                picture.SetPixel(x, y, (x * 4) | ((y * 2) << 8));
        std::vector<std::uint8_t> png;
        ASSERT_TRUE(picture.SaveToStream_PNG(png));
        const std::optional<QByteArray> thumb =
            Make_Item_Thumbnail(QByteArray(reinterpret_cast<const char*>(png.data()), qsizetype(png.size())));
        ASSERT_TRUE(thumb.has_value()) << c.w << "x" << c.h;
        // The first four bytes of the PNG signature. The escape ends after 89 because P is not a
        // hexadecimal digit.
        EXPECT_TRUE(thumb->startsWith("\x89PNG"));
        c32bppDIB back;
        // The span only points into the thumbnail's bytes and does not copy them, so the thumbnail
        // has to stay alive and unchanged during the call.
        ASSERT_TRUE(back.LoadPicture_Stream(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(thumb->constData()),
                                                                          size_t(thumb->size()))));
        EXPECT_EQ(back.Width(), c.tw);
        EXPECT_EQ(back.Height(), c.th);
    }
    // Bytes that are no picture, and no bytes at all, give an empty result and not an exception,
    // so one bad item need not end a run over all items.
    EXPECT_FALSE(Make_Item_Thumbnail(QByteArray("not a picture at all, just some text bytes of no format")).has_value());
    EXPECT_FALSE(Make_Item_Thumbnail(QByteArray()).has_value());
}

// ---- Damaged layouts --------------------------------------------------------------------------

TEST_P(UpgradeTest, ColumnOfAnotherTypeIsConverted)
{
    // The version is equal, so it is the closing checks that have to notice the wrong types and
    // convert the columns with their contents.
    SchemaBuilder::createDatabase(db(), kToday);
    // A counter column holding text, a status held as text, a phone number too narrow.
    db().execute(QStringLiteral("DROP TABLE SEQUENCER"));
    db().execute(QStringLiteral("CREATE TABLE SEQUENCER (SEQ_Table_Name VARCHAR(16) NOT NULL, SEQ_Seq_Field VARCHAR(32) NOT NULL, "
                                "SEQ_Sequence VARCHAR(20), SEQ_Immediate_Lock SMALLINT, PRIMARY KEY (SEQ_Table_Name, SEQ_Seq_Field))"));
    db().execute(QStringLiteral("CREATE INDEX INX_SEQ_Seq_Field ON SEQUENCER (SEQ_Seq_Field)"));
    db().execute(QStringLiteral("INSERT INTO SEQUENCER VALUES ('ORDERS_H', 'ORH_Sequence', '41', 0)"));
    dropColumn(QStringLiteral("ORDERS_H"), QStringLiteral("ORH_Status"));
    // The new column stands at the end of the table, which is why the comparison below does not
    // ask for the exact column order.
    db().execute(QStringLiteral("ALTER TABLE ORDERS_H ADD ORH_Status VARCHAR(10)"));
    db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Status) VALUES (41, '8')"));
    const Upgrade_Result r = Upgrade_Database(db(), QStringLiteral("00803"), options());
    EXPECT_FALSE(r.repairs.isEmpty());
    EXPECT_TRUE(catalogueDiffs().isEmpty()) << catalogueDiffs().toStdString();
    // The addition needs a number: PostgreSQL has no + for a text and an integer. SQLite would
    // turn the text into a number by itself, so there the layout comparison above is the real
    // proof.
    EXPECT_EQ(value(QStringLiteral("SELECT ORH_Status + 1 FROM ORDERS_H")).toInt(), 9);
    EXPECT_EQ(ModuleSequencer::Get_Sequence(db(), QStringLiteral("ORH_Sequence")), 42);
}

TEST_P(UpgradeTest, TableMissingItsKeyGetsItBack)
{
    SchemaBuilder::createDatabase(db(), kToday);
    db().execute(QStringLiteral("DROP TABLE TRNSCONTROL"));
    // The columns are kept but no primary key is declared, so the engine would accept the same
    // journal row twice.
    db().execute(QStringLiteral("CREATE TABLE TRNSCONTROL (TRC_Time TIMESTAMP, TRC_Operation SMALLINT, TRC_Operand INTEGER, "
                                "TRC_Complated SMALLINT)"));
    db().execute(QStringLiteral("INSERT INTO TRNSCONTROL VALUES (?, 2001, 5, 0)"),
                 {db().dialect().bindDateTimeMs(QDateTime(kToday, QTime(10, 0)))});
    Upgrade_Database(db(), QStringLiteral("00803"), options());
    EXPECT_TRUE(catalogueDiffs().isEmpty()) << catalogueDiffs().toStdString();
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM TRNSCONTROL")).toInt(), 1);
    // The key is what lets a repeated journal row be ignored.
    db().execute(QStringLiteral("INSERT INTO TRNSCONTROL VALUES (?, 2001, 5, 0) ON CONFLICT (TRC_Time, TRC_Operation, TRC_Operand) DO NOTHING"),
                 {db().dialect().bindDateTimeMs(QDateTime(kToday, QTime(10, 0)))});
    // The insert before this gives the same time, operation and operand, so it must add nothing.
    // ON CONFLICT also needs a unique key on exactly these columns: without one the statement
    // itself would fail.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM TRNSCONTROL")).toInt(), 1);
}

TEST_P(UpgradeTest, FormerNameOfTheArchiveIndexCounts)
{
    SchemaBuilder::createDatabase(db(), kToday);
    db().execute(QStringLiteral("DROP INDEX INX_ARC_CustomerOrder"));
    db().execute(QStringLiteral("CREATE INDEX IDX_ARC_CustomerOrder ON FILEARCHIVE (ARC_Customer, ARC_Order, ARC_OrderLine)"));
    // The check is called directly first, to show that the former name alone is no reason for a
    // repair.
    EXPECT_TRUE(Check_Table_Layouts(db(), kToday).isEmpty());
    const Upgrade_Result r = Upgrade_Database(db(), QLatin1StringView(kUpgradeAnyway), options());
    EXPECT_TRUE(std::find(r.stepsRun.begin(), r.stepsRun.end(), 0) == r.stepsRun.end());
    // The index must not be made a second time under its present name. Two indexes over the same
    // columns would only cost time on each write.
    EXPECT_FALSE(Index_Exists(db(), QStringLiteral("FILEARCHIVE"), QStringLiteral("INX_ARC_CustomerOrder")));
    // The names are given in lower case on purpose: the lookup has to find them whatever their
    // case, since PostgreSQL stores unquoted names in lower case and SQLite as they were written.
    EXPECT_TRUE(Index_Exists(db(), QStringLiteral("filearchive"), QStringLiteral("idx_arc_customerorder")));
}

TEST_P(UpgradeTest, RecreatedTablesGetOnlyTheMainWarehouseRow)
{
    SchemaBuilder::createDatabase(db(), kToday);
    db().execute(QStringLiteral("DROP TABLE WAREHOUSES"));
    db().execute(QStringLiteral("DROP TABLE CATEGORIES"));
    db().execute(QStringLiteral("DROP TABLE EMPLOYEES"));
    // One repair for each dropped table. The check is called without the upgrade around it, so the
    // rows counted below can only come from making the tables again.
    EXPECT_EQ(Check_Table_Layouts(db(), kToday).size(), 3);
    EXPECT_EQ(value(QStringLiteral("SELECT WRH_Description FROM WAREHOUSES WHERE WRH_Sequence = 1 AND WRH_Fix = 1")).toString(),
              QStringLiteral("ANA DEPO"));
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM WAREHOUSES")).toInt(), 1);
    // The root codes and the administrator come with a new database only.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM CATEGORIES")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM EMPLOYEES")).toInt(), 0);
}

TEST_P(UpgradeTest, LayoutThatCannotBeRepairedIsRefusedByName)
{
    SchemaBuilder::createDatabase(db(), kToday);
    db().execute(QStringLiteral("DROP TABLE PORTDEFS"));
    db().execute(QStringLiteral("CREATE TABLE PORTDEFS (PDF_Sequence INTEGER, PDF_Device_Serial VARCHAR(255), "
                                "PDF_Port_Number VARCHAR(255), PDF_Synonim VARCHAR(255))"));
    // Two rows with the same PDF_Sequence make it impossible to give the table its key back, and
    // the repair may not choose one of them to throw away.
    db().execute(QStringLiteral("INSERT INTO PORTDEFS VALUES (1, 'a', '1', 'x'), (1, 'b', '2', 'y')"));
    try {
        Upgrade_Database(db(), QStringLiteral("00803"), options());
        FAIL() << "duplicate keys accepted";
    } catch (const DbError& e) {
        // Only the start is compared, since what follows the table's name is left open here. The
        // name tells the user which table has to be mended.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("PORTDEFS tablosu düzeltilemedi: "))) << e.message().toStdString();
    }
    // Nothing of the failed repair stays; the rows are still there to be mended by hand.
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM PORTDEFS")).toInt(), 2);
}

TEST_P(UpgradeTest, ServerRefusesTextInABinaryColumn)
{
    // SQLite does not hold a column to its declared type, so the refusal can be expected from
    // PostgreSQL alone.
    if (GetParam() != Engine::Postgres)
        GTEST_SKIP() << "SQLite keeps any value in any column";
    SchemaBuilder::createDatabase(db(), kToday);
    dropColumn(QStringLiteral("ITEMS"), QStringLiteral("ITM_Image"));
    db().execute(QStringLiteral("ALTER TABLE ITEMS ADD ITM_Image TEXT"));
    // The test puts no text into the column, so it is the type alone that leads to the refusal. A
    // text cannot simply be taken as the bytes of a picture, so no conversion is tried at a guess.
    EXPECT_THROW(Upgrade_Database(db(), QStringLiteral("00803"), options()), DbError);
}

// TEST_P only defines the tests. They run once the suite is given its parameters, here the engines
// that GetParam() hands back.
ORDOLIN_ENGINE_TESTS(UpgradeTest);

} // namespace
