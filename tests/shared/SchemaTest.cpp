/*
 * Checks the schema catalogue on its own, then the databases built from it. The first test needs
 * no database: it walks the catalogue in memory for repeated names, for keys or indexes that name
 * absent columns, and for the expected totals. The others start from the fixture's empty database,
 * call SchemaBuilder::createDatabase and read back the layout, the seed rows, the generated queue
 * numbers or, after a forced failure, what is left.
 */
#include "SchemaBuilder.h"
#include "TestDatabase.h"

#include <QSqlQuery>

namespace {

using SchemaTest = EngineTest;

TEST(SchemaCatalogue, HoldsEveryTableAndColumnOnce)
{
    int tables = 0, columns = 0;
    QStringList indexNames;
    for (const Schema::TableDef& t : Schema::tables()) {
        ++tables;
        QStringList names;
        for (const Schema::ColumnDef& c : t.columns) {
            ++columns;
            // Compared without case because SQL takes unquoted names that differ only in case as
            // the same column.
            EXPECT_FALSE(names.contains(QLatin1StringView(c.name), Qt::CaseInsensitive)) << c.name;
            names << QLatin1StringView(c.name);
            if (c.type == Schema::ColType::VarChar)
                EXPECT_GT(c.width, 0) << c.name;
        }
        for (const char* k : t.primaryKey)
            EXPECT_TRUE(t.column(QLatin1StringView(k))) << t.name << "." << k;
        for (const Schema::IndexDef& i : t.indexes) {
            // Unlike the column names, this list lives outside the table loop, so an index name
            // must be unique across the whole catalogue.
            EXPECT_FALSE(indexNames.contains(QLatin1StringView(i.name), Qt::CaseInsensitive)) << i.name;
            indexNames << QLatin1StringView(i.name);
            for (const char* c : i.columns)
                EXPECT_TRUE(t.column(QLatin1StringView(c))) << i.name << " " << c;
        }
    }
    // Adding or dropping a table or column means changing these totals, and a table also changes
    // the 36 in NewDatabaseMatchesTheCatalogue.
    EXPECT_EQ(tables, 36);
    EXPECT_EQ(columns, 461);
    // The lookup ignores case but must match the whole name: the second text begins with the real
    // column ORH_Sequence and is still refused.
    EXPECT_TRUE(Schema::isKnownColumn(QStringLiteral("orders_h"), QStringLiteral("ORH_YSORDERID")));
    EXPECT_FALSE(Schema::isKnownColumn(QStringLiteral("ORDERS_H"), QStringLiteral("ORH_Sequence; DROP TABLE X")));
}

TEST_P(SchemaTest, NewDatabaseMatchesTheCatalogue)
{
    ASSERT_TRUE(SchemaBuilder::isEmptyDatabase(db()));
    ASSERT_TRUE(SchemaBuilder::createDatabase(db(), QDate(2026, 12, 13)));
    EXPECT_FALSE(SchemaBuilder::isEmptyDatabase(db()));
    const QStringList diffs = SchemaBuilder::compareWithCatalogue(db());
    EXPECT_TRUE(diffs.isEmpty()) << diffs.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(SchemaBuilder::readLiveCatalogue(db()).size(), 36u);
    // A second creation finds the tables and does nothing.
    EXPECT_FALSE(SchemaBuilder::createDatabase(db()));
}

TEST_P(SchemaTest, SeedRowsAndVersion)
{
    SchemaBuilder::createDatabase(db(), QDate(2026, 12, 13));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT PRF_Value FROM PREFERENCES WHERE PRF_Sequence = 1")).toString(),
              QStringLiteral("00803"));
    EXPECT_FALSE(db().exists(QStringLiteral("SELECT 1 FROM PREFERENCES WHERE PRF_Sequence = 2")));
    QSqlQuery e = db().query(QStringLiteral("SELECT EMP_Name, EMP_Is_User, EMP_Module_Rights, EMP_Program_Password, "
                                            "EMP_Last_Location_Update, EMP_Can_Toll_Collect FROM EMPLOYEES"));
    ASSERT_TRUE(e.next());
    EXPECT_EQ(e.value(0).toString(), QStringLiteral("Administrator"));
    EXPECT_EQ(e.value(1).toInt(), 1);
    EXPECT_EQ(e.value(2).toString(), QStringLiteral("1111111111111111"));
    EXPECT_EQ(e.value(3).toString(), QString());
    // A null QString equals an empty one, so the comparison above would also pass for NULL; this
    // line requires a stored empty string.
    EXPECT_FALSE(e.value(3).isNull());
    // The date comes from the argument given to createDatabase, so the result does not depend on
    // the day the test runs.
    EXPECT_EQ(db().dialect().readDateTime(e.value(4)).date(), QDate(2026, 12, 13));
    EXPECT_EQ(e.value(5).toInt(), 1);
    EXPECT_FALSE(e.next());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT CAT_Description FROM CATEGORIES WHERE CAT_Code = '.001'")).toString(),
              QStringLiteral("Tüm Ürün ve Hizmetler"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT RGN_Description FROM REGIONS WHERE RGN_Code = '.001'")).toString(),
              QStringLiteral("Tüm Bölgeler"));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT WRH_Description FROM WAREHOUSES WHERE WRH_Sequence = 1 AND WRH_Fix = 1"))
                  .toString(),
              QStringLiteral("ANA DEPO"));
}

TEST_P(SchemaTest, QueueRowsAreNumberedByTheDatabase)
{
    SchemaBuilder::createDatabase(db());
    db().execute(QStringLiteral("INSERT INTO MSGQUEUE (MSQ_Message_Type, MSQ_Node_Sequence) VALUES (3, 10)"));
    db().execute(QStringLiteral("INSERT INTO MSGQUEUE (MSQ_Message_Type, MSQ_Node_Sequence) VALUES (3, 11)"));
    // The inserts leave MSQ_Sequence out. COUNT(DISTINCT) skips NULLs, so 2 means both rows got a
    // number and the numbers differ.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(DISTINCT MSQ_Sequence) FROM MSGQUEUE")).toInt(), 2);
}

TEST_P(SchemaTest, FailedCreationLeavesNothing)
{
    // A view that takes the name of a table makes creation fail half-way.
    db().execute(QStringLiteral("CREATE VIEW VOUCHERS AS SELECT 1 AS X"));
    EXPECT_THROW(SchemaBuilder::createDatabase(db()), DbError);
    // The view was made before the failed call, so a database holding only that view must still
    // count as empty.
    EXPECT_TRUE(SchemaBuilder::isEmptyDatabase(db()));
    EXPECT_FALSE(db().tableExists(QStringLiteral("CALLS")));
}

ORDOLIN_ENGINE_TESTS(SchemaTest);

} // namespace
