#include "Database.h"
#include "DbError.h"
#include "RowBatch.h"
#include "TestDatabase.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Rows per statement for a number of rows, values per row and bound-value limit.
TEST(RowBatchChunksTest, PowersOfTwoUnderTheRowCapAndTheValueLimitThenOneSmallRest)
{
    struct Case {
        int rows, valuesPerRow, maxValues;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {0, 17, 32766, {}},
        {1, 17, 32766, {1}},
        // Up to 32 rows go as one statement of their own size.
        {3, 3, 65535, {3}},
        {20, 17, 32766, {20}},
        {31, 3, 65535, {31}},
        {32, 17, 32766, {32}},
        {33, 17, 32766, {32, 1}},
        {40, 5, 32766, {32, 8}},
        {270, 17, 32766, {256, 14}},
        {256, 17, 32766, {256}},
        {600, 17, 32766, {256, 256, 64, 24}},
        // The value limit sets the chunk: 999 / 17 = 58 rows fit, so chunks of 32.
        {100, 17, 999, {32, 32, 32, 4}},
        {300, 150, 32766, {128, 128, 32, 12}},
        {300, 150, 65535, {256, 32, 12}},
        // The small rest never holds more rows than the limit lets through: 13 fit, so 8.
        {20, 1, 13, {8, 8, 4}},
        {7, 100, 450, {4, 3}},
        // A row wider than the limit still goes one at a time.
        {3, 2000, 999, {1, 1, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RowBatch::chunks(c.rows, c.valuesPerRow, c.maxValues), c.expected)
            << c.rows << " rows of " << c.valuesPerRow << " under " << c.maxValues;
}

class RowBatchTest : public EngineTest
{
protected:
    // Two tables of `columns` columns: the first a whole number, the others text.
    void makeTables(int columns)
    {
        m_columns = columns;
        for (const char* table : {"RB_BATCH", "RB_SINGLE"}) {
            QString sql = QStringLiteral("CREATE TABLE %1 (RB_Key INTEGER NOT NULL").arg(QLatin1String(table));
            for (int c = 1; c < columns; ++c)
                sql += QStringLiteral(", RB_C%1 VARCHAR(40)").arg(c);
            db().execute(sql + QStringLiteral(", PRIMARY KEY (RB_Key))"));
        }
    }
    QString columnList() const
    {
        QString list = QStringLiteral("RB_Key");
        for (int c = 1; c < m_columns; ++c)
            list += QStringLiteral(", RB_C%1").arg(c);
        return list;
    }
    // The row of key k: text with quotes, Turkish letters and an empty value, and NULLs.
    QVariantList rowOf(int k) const
    {
        QVariantList values = {k};
        for (int c = 1; c < m_columns; ++c) {
            if ((k + c) % 7 == 0)
                values << QVariant(QMetaType::fromType<QString>());
            else if ((k + c) % 5 == 0)
                values << QString();
            else
                values << QStringLiteral("Şeker'%1 ığü %2").arg(k).arg(c);
        }
        return values;
    }
    QString placeholders() const
    {
        QString row = QStringLiteral("(?");
        for (int c = 1; c < m_columns; ++c)
            row += QStringLiteral(", ?");
        return row + QLatin1Char(')');
    }
    QString dump(const char* table)
    {
        QString out;
        QSqlQuery q = db().query(QStringLiteral("SELECT %1 FROM %2 ORDER BY RB_Key").arg(columnList(), QLatin1String(table)));
        while (q.next()) {
            for (int i = 0; i < q.record().count(); ++i)
                out += (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString()) + QLatin1Char('|');
            out += QLatin1Char('\n');
        }
        return out;
    }

    int m_columns = 0;
};

// Rows written in batches are the rows written one INSERT per row, whatever the count, also
// when the engine's bound-value limit splits a wide table's rows into smaller chunks.
TEST_P(RowBatchTest, WritesTheRowsOneInsertPerRowWrites)
{
    struct Case {
        int columns, rows;
    };
    for (const Case& c : {Case{3, 0}, Case{3, 1}, Case{3, 20}, Case{3, 33}, Case{3, 257}, Case{3, 700}, Case{150, 300}}) {
        makeTables(c.columns);
        const QString head = QStringLiteral("INSERT INTO %1 (") + columnList() + QLatin1Char(')');
        RowBatch batch(head.arg(QStringLiteral("RB_BATCH")), placeholders());
        for (int k = 1; k <= c.rows; ++k)
            batch.add(rowOf(k));
        EXPECT_EQ(batch.rows(), c.rows);
        {
            TransactionScope tx(db());
            int before = 0;
            const int statements = batch.write(db(), [&] { ++before; });
            EXPECT_EQ(statements, before);
            EXPECT_EQ(statements, int(RowBatch::chunks(c.rows, c.columns, db().boundValuesLimit()).size()));
            for (int k = 1; k <= c.rows; ++k)
                db().execute(head.arg(QStringLiteral("RB_SINGLE")) + QStringLiteral(" VALUES ") + placeholders(), rowOf(k));
            tx.commit();
        }
        EXPECT_TRUE(batch.empty());
        const QString single = dump("RB_SINGLE");
        EXPECT_EQ(dump("RB_BATCH"), single) << c.columns << " columns, " << c.rows << " rows";
        EXPECT_EQ(single.count(QLatin1Char('\n')), c.rows);
        db().execute(QStringLiteral("DROP TABLE RB_BATCH"));
        db().execute(QStringLiteral("DROP TABLE RB_SINGLE"));
    }
    if (GetParam() == Engine::Sqlite)
        EXPECT_GE(db().boundValuesLimit(), 32766);
    else
        EXPECT_EQ(db().boundValuesLimit(), 65535);
}

// A row refused in a later chunk throws; the transaction then rolls back the earlier chunks,
// and the batch is empty, so nothing is written twice by a run again.
TEST_P(RowBatchTest, ARefusedRowInALaterChunkRollsBackEveryChunk)
{
    makeTables(3);
    db().execute(QStringLiteral("INSERT INTO RB_BATCH (RB_Key, RB_C1, RB_C2) VALUES (290, 'var', 'olan')"));
    RowBatch batch(QStringLiteral("INSERT INTO RB_BATCH (RB_Key, RB_C1, RB_C2)"), QStringLiteral("(?, ?, ?)"));
    for (int k = 1; k <= 300; ++k)
        batch.add(rowOf(k));
    int statements = 0;
    {
        TransactionScope tx(db());
        EXPECT_THROW(batch.write(db(), [&] { ++statements; }), DbError);
    }
    // Chunks of 256, 32 and 12 rows: the third, keys 289 to 300, holds the refused key.
    EXPECT_EQ(statements, 3);
    EXPECT_TRUE(batch.empty());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM RB_BATCH")).toInt(), 1);
}

// Rows held through queue are the rows write stores; a refused one throws by the commit at the
// latest, and the transaction keeps none of the batch.
TEST_P(RowBatchTest, HeldRowsAreTheWrittenRowsAndARefusedOneLeavesNone)
{
    makeTables(3);
    const QString head = QStringLiteral("INSERT INTO %1 (RB_Key, RB_C1, RB_C2)");
    RowBatch held(head.arg(QStringLiteral("RB_BATCH")), placeholders());
    RowBatch written(head.arg(QStringLiteral("RB_SINGLE")), placeholders());
    for (int k = 1; k <= 40; ++k) {
        held.add(rowOf(k));
        written.add(rowOf(k));
    }
    {
        TransactionScope tx(db());
        EXPECT_EQ(held.queue(db()), 2);
        EXPECT_EQ(written.write(db()), 2);
        tx.commit();
    }
    EXPECT_TRUE(held.empty());
    EXPECT_EQ(dump("RB_BATCH"), dump("RB_SINGLE"));

    for (int k = 20; k <= 60; ++k)
        held.add(rowOf(k));
    EXPECT_THROW(
        {
            TransactionScope tx(db());
            held.queue(db());
            tx.commit();
        },
        DbError);
    EXPECT_TRUE(held.empty());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM RB_BATCH")).toInt(), 40);
}

ORDOLIN_ENGINE_TESTS(RowBatchTest);

} // namespace
