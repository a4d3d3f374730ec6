#include "Database.h"
#include "DbError.h"
#include "NativeRow.h"
#include "TestDatabase.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <limits>

namespace {

class QueuedWritesTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        db().execute(QStringLiteral("CREATE TABLE QW_ROWS (QW_Key INTEGER NOT NULL, QW_Text VARCHAR(40), "
                                    "QW_Number INTEGER, PRIMARY KEY (QW_Key))"));
    }
    int rows() { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM QW_ROWS")).toInt(); }
    bool server() const { return GetParam() == Engine::Postgres; }
    void queueRow(int key, const QString& text)
    {
        db().queue(QStringLiteral("INSERT INTO QW_ROWS (QW_Key, QW_Text, QW_Number) VALUES (?, ?, ?)"), {key, text, key * 10});
    }
};

// Writes held in a transaction are seen by the reads after them and by other connections after
// the commit; on the server they went as batches, one before the read and one with the commit.
TEST_P(QueuedWritesTest, ReadsAfterHeldWritesSeeThemAndTheCommitStoresThem)
{
    const int batches = db().batchesSent();
    {
        TransactionScope tx(db());
        queueRow(1, QStringLiteral("bir"));
        queueRow(2, QStringLiteral("iki"));
        db().queue(QStringLiteral("UPDATE QW_ROWS SET QW_Text = ? WHERE QW_Key = ?"), {QStringLiteral("İKİ"), 2});
        EXPECT_EQ(db().writesQueued(), server() ? 3 : 0);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT QW_Text FROM QW_ROWS WHERE QW_Key = ?"), {2}).toString(),
                  QStringLiteral("İKİ"));
        EXPECT_EQ(db().writesQueued(), 0);
        queueRow(3, QStringLiteral("üç"));
        db().queue(QStringLiteral("DELETE FROM QW_ROWS WHERE QW_Key = ?"), {1});
        tx.commit();
    }
    EXPECT_EQ(db().batchesSent() - batches, server() ? 2 : 0);
    auto other = testDb().openAnother();
    QStringList seen;
    QSqlQuery q = other->query(QStringLiteral("SELECT QW_Key, QW_Text, QW_Number FROM QW_ROWS ORDER BY QW_Key"));
    while (q.next())
        seen << QStringLiteral("%1 %2 %3").arg(q.value(0).toInt()).arg(q.value(1).toString()).arg(q.value(2).toInt());
    EXPECT_EQ(seen, (QStringList{QStringLiteral("2 İKİ 20"), QStringLiteral("3 üç 30")}));

    // Every kind of statement that reads or commands sends what is held first.
    const std::vector<std::pair<const char*, std::function<void(Database&)>>> readers = {
        {"execute", [](Database& d) { d.execute(QStringLiteral("UPDATE QW_ROWS SET QW_Number = QW_Number + 1")); }},
        {"exists", [](Database& d) { d.exists(QStringLiteral("SELECT 1 FROM QW_ROWS WHERE QW_Key = ?"), {9}); }},
        {"query", [](Database& d) { d.query(QStringLiteral("SELECT QW_Key FROM QW_ROWS")); }},
        {"forEachRow", [](Database& d) { d.forEachRow(QStringLiteral("SELECT QW_Key FROM QW_ROWS WHERE QW_Key > ?"), {0}, [](const QSqlQuery&) {}); }},
        {"qdb", [](Database& d) { d.qdb(); }},
    };
    int key = 100;
    for (const auto& [name, read] : readers) {
        TransactionScope tx(db());
        queueRow(++key, QStringLiteral("x"));
        read(db());
        EXPECT_EQ(db().writesQueued(), 0) << name;
        EXPECT_TRUE(db().exists(QStringLiteral("SELECT 1 FROM QW_ROWS WHERE QW_Key = ?"), {key})) << name;
        tx.commit();
    }
}

// A refused write among held ones throws, with the code execute gives for it, and the
// transaction leaves nothing; the connection goes on working.
TEST_P(QueuedWritesTest, ARefusedWriteInTheMiddleThrowsAndLeavesNothing)
{
    db().execute(QStringLiteral("INSERT INTO QW_ROWS (QW_Key, QW_Text, QW_Number) VALUES (5, 'var', 0)"));
    QString executeCode;
    {
        TransactionScope tx(db());
        try {
            db().execute(QStringLiteral("INSERT INTO QW_ROWS (QW_Key, QW_Text, QW_Number) VALUES (?, ?, ?)"),
                         {5, QStringLiteral("yine"), 50});
            ADD_FAILURE() << "a duplicate key was written";
        } catch (const DbError& e) {
            executeCode = e.code();
        }
    }
    ASSERT_FALSE(executeCode.isEmpty());

    // Thrown at the commit, and at a read.
    for (const bool atCommit : {true, false}) {
        QString code, sql;
        try {
            TransactionScope tx(db());
            queueRow(1, QStringLiteral("bir"));
            queueRow(5, QStringLiteral("yine"));
            queueRow(6, QStringLiteral("altı"));
            if (atCommit)
                tx.commit();
            else
                db().scalar(QStringLiteral("SELECT COUNT(*) FROM QW_ROWS"));
            ADD_FAILURE() << "the refused write went unnoticed";
        } catch (const DbError& e) {
            code = e.code();
            sql = e.sql();
        }
        EXPECT_EQ(code, executeCode) << atCommit;
        EXPECT_TRUE(sql.startsWith(QLatin1String("INSERT INTO QW_ROWS"))) << sql.toStdString();
        EXPECT_EQ(db().writesQueued(), 0);
        EXPECT_EQ(rows(), 1) << atCommit;
    }
    TransactionScope tx(db());
    queueRow(7, QStringLiteral("yedi"));
    tx.commit();
    EXPECT_EQ(rows(), 2);
}

// A held write refused as an inner scope begins throws there, and the transaction is then
// failed as a whole, while one refused inside the inner scope is undone with it alone.
TEST_P(QueuedWritesTest, ARefusalAtASavepointFailsTheWholeTransaction)
{
    db().execute(QStringLiteral("INSERT INTO QW_ROWS (QW_Key, QW_Text, QW_Number) VALUES (5, 'var', 0)"));
    TransactionScope tx(db());
    EXPECT_THROW(
        {
            TransactionScope inner(db());
            queueRow(5, QStringLiteral("yine"));
            inner.commit();
        },
        DbError);
    EXPECT_FALSE(db().transactionFailed());
    queueRow(6, QStringLiteral("altı"));
    EXPECT_EQ(rows(), 2);
    EXPECT_THROW(
        {
            queueRow(5, QStringLiteral("yine"));
            TransactionScope inner(db());
        },
        DbError);
    EXPECT_EQ(db().transactionFailed(), server());
}

// A failure caught inside a transaction is not committed as a success: the server has failed
// the whole transaction, so the commit throws and nothing is stored. SQLite failed only the
// statement.
TEST_P(QueuedWritesTest, ACommitAfterACaughtFailureThrowsOnTheServer)
{
    db().execute(QStringLiteral("INSERT INTO QW_ROWS (QW_Key, QW_Text, QW_Number) VALUES (5, 'var', 0)"));
    {
        TransactionScope tx(db());
        queueRow(6, QStringLiteral("altı"));
        try {
            queueRow(5, QStringLiteral("yine"));
            db().scalar(QStringLiteral("SELECT COUNT(*) FROM QW_ROWS"));
        } catch (const DbError&) {
        }
        if (server())
            EXPECT_THROW(tx.commit(), DbError);
        else
            tx.commit();
    }
    EXPECT_EQ(rows(), server() ? 1 : 2);
}

// A rollback forgets the held writes unsent; an inner scope's rollback only its own.
TEST_P(QueuedWritesTest, ARollbackForgetsWhatWasHeld)
{
    const int batches = db().batchesSent();
    {
        TransactionScope tx(db());
        queueRow(1, QStringLiteral("bir"));
    }
    EXPECT_EQ(db().batchesSent(), batches);
    EXPECT_EQ(rows(), 0);
    {
        TransactionScope outer(db());
        queueRow(1, QStringLiteral("bir"));
        {
            TransactionScope inner(db());
            queueRow(2, QStringLiteral("iki"));
        }
        queueRow(3, QStringLiteral("üç"));
        outer.commit();
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT SUM(QW_Key) FROM QW_ROWS")).toInt(), 4);
}

// A read of engine rows after held writes sees them and goes in their round trip on the
// server; one with nothing held goes alone. A held write refused there throws with its own
// text, and the read hands out no row.
TEST_P(QueuedWritesTest, AReadAfterHeldWritesGoesInTheirRoundTrip)
{
    const auto keys = [this](int from) {
        QStringList seen;
        db().forEachNativeRow(QStringLiteral("SELECT QW_Key, QW_Text FROM QW_ROWS WHERE QW_Key >= ? ORDER BY QW_Key"),
                              {from}, [&](const NativeRow& r) {
                                  seen << QStringLiteral("%1 %2").arg(r.integer(0)).arg(r.string(1));
                              });
        return seen;
    };
    {
        TransactionScope tx(db());
        const int batches = db().batchesSent();
        queueRow(1, QStringLiteral("bir"));
        queueRow(2, QStringLiteral("iki"));
        EXPECT_EQ(keys(1), (QStringList{QStringLiteral("1 bir"), QStringLiteral("2 iki")}));
        EXPECT_EQ(db().writesQueued(), 0);
        EXPECT_EQ(db().batchesSent() - batches, server() ? 1 : 0);
        EXPECT_EQ(keys(2), QStringList{QStringLiteral("2 iki")});
        EXPECT_EQ(db().batchesSent() - batches, server() ? 1 : 0);
        tx.commit();
    }
    EXPECT_EQ(rows(), 2);

    db().execute(QStringLiteral("INSERT INTO QW_ROWS (QW_Key, QW_Text, QW_Number) VALUES (5, 'var', 0)"));
    QStringList handed = {QStringLiteral("none")};
    QString sql;
    try {
        TransactionScope tx(db());
        queueRow(6, QStringLiteral("altı"));
        queueRow(5, QStringLiteral("yine"));
        handed = keys(1);
        ADD_FAILURE() << "the refused write went unnoticed";
    } catch (const DbError& e) {
        sql = e.sql();
    }
    EXPECT_TRUE(sql.startsWith(QLatin1String("INSERT INTO QW_ROWS"))) << sql.toStdString();
    EXPECT_EQ(handed, QStringList{QStringLiteral("none")});
    EXPECT_EQ(rows(), 3);
}

// An inner scope whose SAVEPOINT goes with the next round trip undoes only its own writes,
// those held before it staying held; one that ran nothing costs no round trip. A write refused
// inside it is undone with it alone; a held write of the outer transaction refused with it
// fails the whole transaction on the server.
TEST_P(QueuedWritesTest, ASavepointSentWithTheNextRoundTripUndoesOnlyItsScope)
{
    const auto sum = [this] { return db().scalar(QStringLiteral("SELECT COALESCE(SUM(QW_Key), 0) FROM QW_ROWS")).toInt(); };
    const auto read = [this] { db().forEachNativeRow(QStringLiteral("SELECT QW_Key FROM QW_ROWS WHERE QW_Key > ?"), {0}, [](const NativeRow&) {}); };
    using Savepoint = TransactionScope::Savepoint;
    struct Case {
        const char* name;
        bool innerWrites, innerCommits;
        int stored;     // sum of the keys stored
        int batches;    // on the server
        int heldAfter;  // held after the inner scope, on the server
    };
    const std::vector<Case> cases = {
        {"committed", true, true, 1 + 2 + 3, 2, 0},
        {"rolled back", true, false, 1 + 3, 1, 1},
        {"empty, committed", false, true, 1 + 3, 1, 1},
        {"empty, rolled back", false, false, 1 + 3, 1, 1},
    };
    for (const Case& c : cases) {
        db().execute(QStringLiteral("DELETE FROM QW_ROWS"));
        const int batches = db().batchesSent();
        {
            TransactionScope tx(db());
            queueRow(1, QStringLiteral("bir"));
            {
                TransactionScope inner(db(), Savepoint::WithNext);
                if (c.innerWrites)
                    queueRow(2, QStringLiteral("iki"));
                if (c.innerCommits)
                    inner.commit();
            }
            EXPECT_EQ(db().writesQueued(), server() ? c.heldAfter : 0) << c.name;
            queueRow(3, QStringLiteral("üç"));
            tx.commit();
        }
        EXPECT_EQ(sum(), c.stored) << c.name;
        EXPECT_EQ(db().batchesSent() - batches, server() ? c.batches : 0) << c.name;
    }

    db().execute(QStringLiteral("DELETE FROM QW_ROWS"));
    db().execute(QStringLiteral("INSERT INTO QW_ROWS (QW_Key, QW_Text, QW_Number) VALUES (5, 'var', 0)"));
    {
        TransactionScope tx(db());
        queueRow(6, QStringLiteral("altı"));
        EXPECT_THROW(
            {
                TransactionScope inner(db(), Savepoint::WithNext);
                queueRow(5, QStringLiteral("yine"));
                read();
            },
            DbError);
        EXPECT_FALSE(db().transactionFailed());
        tx.commit();
    }
    EXPECT_EQ(sum(), 5 + 6);
    {
        TransactionScope tx(db());
        EXPECT_THROW(
            {
                queueRow(5, QStringLiteral("yine"));
                TransactionScope inner(db(), Savepoint::WithNext);
                read();
            },
            DbError);
        EXPECT_EQ(db().transactionFailed(), server());
    }
    EXPECT_EQ(sum(), 5 + 6);
}

// Outside a transaction a write runs at once.
TEST_P(QueuedWritesTest, OutsideATransactionAWriteRunsAtOnce)
{
    queueRow(1, QStringLiteral("bir"));
    EXPECT_EQ(db().writesQueued(), 0);
    EXPECT_EQ(testDb().openAnother()->scalar(QStringLiteral("SELECT COUNT(*) FROM QW_ROWS")).toInt(), 1);
}

// A "?" inside a quoted literal or name is no placeholder.
TEST_P(QueuedWritesTest, AQuestionMarkInsideQuotesStaysText)
{
    TransactionScope tx(db());
    db().queue(QStringLiteral("INSERT INTO QW_ROWS (QW_Key, QW_Text, \"qw_number\") VALUES (?, 'ne?''?', ?)"), {1, 2});
    db().queue(QStringLiteral("UPDATE QW_ROWS SET QW_Text = QW_Text || '?' || ? WHERE QW_Key = ?"), {QStringLiteral("!"), 1});
    tx.commit();
    QSqlQuery q = db().query(QStringLiteral("SELECT QW_Text, QW_Number FROM QW_ROWS WHERE QW_Key = 1"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), QStringLiteral("ne?'??!"));
    EXPECT_EQ(q.value(1).toInt(), 2);
}

// Values of every kind are stored as execute stores them.
TEST_P(QueuedWritesTest, ValuesOfEveryKindAreStoredAsExecuteStoresThem)
{
    db().execute(QStringLiteral("CREATE TABLE QW_VALUES (QV_Key INTEGER NOT NULL, QV_Int INTEGER, QV_Big BIGINT, "
                                "QV_Real DOUBLE PRECISION, QV_Text VARCHAR(60), QV_Date DATE, QV_Time TIME, "
                                "QV_Stamp TIMESTAMP, QV_Bytes %1, QV_Flag BOOLEAN, PRIMARY KEY (QV_Key))")
                     .arg(server() ? QStringLiteral("BYTEA") : QStringLiteral("BLOB")));
    const QByteArray bytes("\0\x01\xff'\\?x", 7);
    const QDateTime local(QDate(2024, 3, 31), QTime(2, 30, 15, 123));
    const QVariant nullText(QMetaType::fromType<QString>());
    // Key, whole number, large number, real, text, date, time, moment, bytes, truth.
    const std::vector<QVariantList> cases = {
        {1, 0, qlonglong(0), 0.0, QStringLiteral(""), QDate(2000, 1, 1), QTime(0, 0), local, QByteArray(""), true},
        {2, -7, std::numeric_limits<qlonglong>::max(), 0.1, QStringLiteral("Şeker'ığü \"?\" ÇÖ"), QDate(1999, 12, 31),
         QTime(23, 59, 59, 999), QDateTime(QDate(2026, 12, 15), QTime(1, 2, 3), Qt::UTC), bytes, false},
        {3, QVariant(), std::numeric_limits<qlonglong>::min(), 1e300, QString(), QDate(), QTime(), QDateTime(), QByteArray(), QVariant()},
        {4, QVariant(QMetaType::fromType<int>()), uint(4000000000u), -2.5e-300, nullText, QVariant(), QVariant(), QVariant(),
         QVariant(), QVariant(QMetaType::fromType<bool>())},
        {5, 2147483647, qulonglong(12345678901ull), 1.0 / 3.0, QStringLiteral("%_\\"), QDate(2024, 2, 29),
         QTime(12, 0, 0, 1), QDateTime(QDate(2024, 7, 1), QTime(12, 0), Qt::OffsetFromUTC, 3 * 3600),
         QByteArray(300, '\x80'), true},
        {6, short(-3), 123, 123456789.125, QStringLiteral("x"), QDate(2024, 1, 1), QTime(1, 1), local.addDays(200),
         QByteArray("a"), false},
    };
    const QString insert = QStringLiteral("INSERT INTO QW_VALUES (QV_Key, QV_Int, QV_Big, QV_Real, QV_Text, QV_Date, "
                                          "QV_Time, QV_Stamp, QV_Bytes, QV_Flag) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    {
        TransactionScope tx(db());
        for (const QVariantList& values : cases)
            db().execute(insert, values);
        for (QVariantList values : cases) {
            values[0] = values[0].toInt() + 100;
            db().queue(insert, values);
        }
        EXPECT_EQ(db().writesQueued(), server() ? int(cases.size()) : 0);
        tx.commit();
    }
    const auto row = [&](int key) {
        QSqlQuery q = db().query(QStringLiteral("SELECT * FROM QW_VALUES WHERE QV_Key = ?"), {key});
        QStringList out;
        if (!q.next())
            return out;
        for (int i = 1; i < q.record().count(); ++i) {
            const QVariant v = q.value(i);
            out << (v.isNull() ? QStringLiteral("<null>")
                    : v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                    : v.typeId() == QMetaType::Double ? QString::number(v.toDouble(), 'g', 17)
                                                        : v.toString());
        }
        return out;
    };
    for (const QVariantList& values : cases) {
        const int key = values[0].toInt();
        const QStringList executed = row(key);
        EXPECT_EQ(executed.size(), 9) << key;
        EXPECT_EQ(row(key + 100), executed) << key;
    }
}

ORDOLIN_ENGINE_TESTS(QueuedWritesTest);

} // namespace
