#include "Database.h"
#include "DbError.h"
#include "Money.h"
#include "NativeRow.h"
#include "PostgresValues.h"
#include "SqliteValues.h"
#include "TestDatabase.h"

#include <QDateTime>
#include <QSet>
#include <QSqlQuery>
#include <limits>
#include <sqlite3.h>

namespace {

// Every kind of value the program binds, every type of the engine's table of conversions
// among them, written through QtSql and through each way of binding on the engine itself
// (SQLite's C interface for execute's writes, the server's held writes, the native rows' reads
// on both), and read back as the engine stores it: all must store the same type and value.
class BindersTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        const QString blob = server() ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
        db().execute(QStringLiteral("CREATE TABLE BV_ROWS (BV_Key INTEGER NOT NULL, BV_Int INTEGER, BV_Small SMALLINT, "
                                    "BV_Big BIGINT, BV_Double DOUBLE PRECISION, BV_Money NUMERIC(19,4), "
                                    "BV_Time TIMESTAMP, BV_Text VARCHAR(200), BV_Long TEXT, BV_Blob %1, "
                                    "PRIMARY KEY (BV_Key))")
                         .arg(blob));
    }
    bool server() const { return GetParam() == Engine::Postgres; }

    static QString insert(const char* column)
    {
        return QStringLiteral("INSERT INTO BV_ROWS (BV_Key, %1) VALUES (?, ?)").arg(QLatin1StringView(column));
    }
    // What the row of `key` holds in `column`: SQLite's storage class and its literal, the
    // server's text of the column's type; or the refusal's code when the write failed.
    QString stored(int key, const char* column)
    {
        const QString sql = server()
            ? QStringLiteral("SELECT pg_typeof(%1)::text || ' ' || COALESCE(%1::text, 'NULL') FROM BV_ROWS WHERE BV_Key = ?")
            : QStringLiteral("SELECT typeof(%1) || ' ' || quote(%1) FROM BV_ROWS WHERE BV_Key = ?");
        const QVariant v = db().scalar(sql.arg(QLatin1StringView(column)), {key});
        return v.isValid() ? v.toString() : QStringLiteral("no row");
    }
    // Runs `write` and gives what it stored at `key`, or "refused". The server names a refused
    // value by how it came: QtSql sends a typed literal (42804, a boolean for a smallint), a
    // pipeline's value is text to be read as the column's type (22P02).
    QString outcome(int key, const char* column, const std::function<void()>& write)
    {
        try {
            write();
        } catch (const DbError&) {
            return QStringLiteral("refused");
        }
        return stored(key, column);
    }
    // Through QtSql: a statement prepared and bound by Qt's driver.
    QString byQtSql(int key, const char* column, const QVariant& value)
    {
        return outcome(key, column, [&] { db().query(insert(column), {key, value}); });
    }
    // Through the engine's binding: on SQLite execute's write, on the server a held write sent
    // in the transaction's pipeline.
    QString byEngine(int key, const char* column, const QVariant& value)
    {
        return outcome(key, column, [&] {
            if (!server()) {
                db().execute(insert(column), {key, value});
                return;
            }
            TransactionScope tx(db());
            db().queue(insert(column), {key, value});
            tx.commit();
        });
    }
    // Through the native rows' statement (forEachNativeRow), here a write that returns its row.
    QString byNativeRow(int key, const char* column, const QVariant& value)
    {
        return outcome(key, column, [&] {
            int returned = 0;
            db().forEachNativeRow(insert(column) + QStringLiteral(" RETURNING BV_Key"), {key, value},
                                  [&returned](const NativeRow& r) { returned = r.integer(0); });
            if (returned != key)
                throw DbError(QStringLiteral("no row returned"));
        });
    }
    // The types the engine's own table of conversions names.
    QList<int> tableTypes() const { return server() ? PostgresValues::types() : SqliteValues::types(); }
};

struct BoundValue {
    const char* name;
    const char* column;
    QVariant value;
    const char* liteType; // SQLite's storage class of what QtSql stores
};

TEST_P(BindersTest, BothBindersStoreTheSameTypesAndValues)
{
    const QDateTime moment(QDate(2026, 12, 16), QTime(14, 5, 7, 89));
    const QString turkish = QStringLiteral("İĞÜŞÖÇ ığüşöç 'tek' \"çift\" ?");
    const QByteArray bytes("\x00\x01\xff\x00z", 5);
    const std::vector<BoundValue> cases = {
        {"invalid", "BV_Int", QVariant(), "null"},
        {"null int", "BV_Int", QVariant(QMetaType::fromType<int>()), "null"},
        {"null double", "BV_Double", QVariant(QMetaType::fromType<double>()), "null"},
        {"null string", "BV_Text", QVariant(QString()), "null"},
        {"null bytes", "BV_Blob", QVariant(QByteArray()), "null"},
        {"null date", "BV_Time", QVariant(QDate()), "null"},
        {"null time", "BV_Text", QVariant(QTime()), "null"},
        {"null date-time", "BV_Time", QVariant(QDateTime()), "null"},
        {"dialect's null date-time", "BV_Time", db().dialect().bindDateTime(QDateTime()), "null"},
        {"int", "BV_Int", QVariant(42), "integer"},
        {"zero", "BV_Int", QVariant(0), "integer"},
        {"negative int", "BV_Int", QVariant(-17), "integer"},
        {"short", "BV_Small", QVariant::fromValue<short>(-7), "integer"},
        {"large int64", "BV_Big", QVariant(qint64(9007199254740993LL)), "integer"},
        {"negative int64", "BV_Big", QVariant(qint64(-5000000000LL)), "integer"},
        {"largest int64", "BV_Big", QVariant(std::numeric_limits<qint64>::max()), "integer"},
        {"unsigned", "BV_Big", QVariant(4000000000u), "integer"},
        {"unsigned 64-bit", "BV_Big", QVariant(qulonglong(12345)), "integer"},
        {"unsigned short", "BV_Small", QVariant::fromValue<ushort>(65000), "integer"},
        {"long", "BV_Big", QVariant::fromValue<long>(-6000000000L), "integer"},
        {"unsigned long", "BV_Big", QVariant::fromValue<ulong>(7000000000UL), "integer"},
        {"int into a real", "BV_Double", QVariant(3), "real"},
        {"double", "BV_Double", QVariant(1.5), "real"},
        {"fraction", "BV_Double", QVariant(0.1), "real"},
        {"negative fraction", "BV_Double", QVariant(-2.75), "real"},
        {"small fraction", "BV_Double", QVariant(1e-7), "real"},
        {"long fraction", "BV_Double", QVariant(123456789.123456789), "real"},
        {"float", "BV_Double", QVariant(2.5f), "real"},
        {"money", "BV_Money", Money::fromUnits(123456).toVariant(), "real"},
        {"negative money", "BV_Money", Money::fromUnits(-5000).toVariant(), "real"},
        {"whole money", "BV_Money", Money::fromInt(250).toVariant(), "integer"}, // NUMERIC affinity
        {"money as text", "BV_Money", QVariant(QStringLiteral("12.3456")), "real"},
        {"bool true", "BV_Small", QVariant(true), "integer"},
        {"bool false", "BV_Small", QVariant(false), "integer"},
        {"dialect's bool", "BV_Small", SqlDialect::bindBool(true), "integer"},
        {"text", "BV_Text", QVariant(turkish), "text"},
        {"long text", "BV_Long", QVariant(turkish.repeated(50)), "text"},
        {"empty text", "BV_Text", QVariant(QStringLiteral("")), "text"},
        {"digits as text", "BV_Text", QVariant(QStringLiteral("0042")), "text"},
        {"bytes", "BV_Blob", QVariant(bytes), "blob"},
        {"empty bytes", "BV_Blob", QVariant(QByteArray("")), "blob"},
        {"date", "BV_Time", QVariant(QDate(2026, 2, 28)), "text"},
        {"time", "BV_Text", QVariant(QTime(9, 8, 7, 6)), "text"},
        {"date-time", "BV_Time", QVariant(moment), "text"},
        {"date-time in UTC", "BV_Time", QVariant(moment.toUTC()), "text"},
        {"dialect's date-time", "BV_Time", db().dialect().bindDateTime(moment), "text"},
        {"dialect's date-time with ms", "BV_Time", db().dialect().bindDateTimeMs(moment), "text"},
        {"dialect's date", "BV_Time", db().dialect().bindDate(QDate(2026, 1, 2)), "text"},
    };
    // Every conversion of the table is run (a type added to it needs a case here).
    QSet<int> covered;
    for (const BoundValue& c : cases)
        if (!c.value.isNull())
            covered.insert(c.value.typeId());
    for (const int type : tableTypes())
        EXPECT_TRUE(covered.contains(type)) << "no case binds a " << QMetaType(type).name();
    int key = 0;
    for (const BoundValue& c : cases) {
        const QString qtSql = byQtSql(++key, c.column, c.value);
        const QString engine = byEngine(++key, c.column, c.value);
        const QString native = byNativeRow(++key, c.column, c.value);
        EXPECT_EQ(engine.toStdString(), qtSql.toStdString()) << c.name;
        EXPECT_EQ(native.toStdString(), qtSql.toStdString()) << c.name << " (native row)";
        if (!server()) {
            EXPECT_TRUE(qtSql.startsWith(QLatin1StringView(c.liteType) + QLatin1Char(' '))) << c.name << ": " << qtSql.toStdString();
        }
    }
    // Each write above went the way it was meant to: on SQLite the engine's kept statements,
    // on the server the held writes' pipeline.
    if (server())
        EXPECT_GT(db().batchesSent(), 0);
    else
        EXPECT_EQ(db().execute(QStringLiteral("DELETE FROM BV_ROWS WHERE BV_Key > ?"), {0}), key);
}

// The same values bound straight through SqliteValues::bind read back as Qt's driver stored
// them: SQLite's own statement, without Database around it.
TEST(SqliteBinderTest, BindStoresWhatQtSqlStores)
{
    sqlite3* lite = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &lite), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(lite, "CREATE TABLE T (V)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(lite, "INSERT INTO T (V) VALUES (?)", -1, &insert, nullptr), SQLITE_OK);
    const QDateTime moment(QDate(2026, 12, 16), QTime(14, 5, 7, 89));
    const std::vector<std::pair<QVariant, QString>> cases = {
        {QVariant(), QStringLiteral("null NULL")},
        {QVariant(QString()), QStringLiteral("null NULL")},
        {QVariant(QDateTime()), QStringLiteral("null NULL")},
        {QVariant(true), QStringLiteral("integer 1")},
        {QVariant(-17), QStringLiteral("integer -17")},
        {QVariant(qint64(9007199254740993LL)), QStringLiteral("integer 9007199254740993")},
        {QVariant(-2.75), QStringLiteral("real -2.75")},
        {QVariant(QStringLiteral("İğ'ş")), QStringLiteral("text 'İğ''ş'")},
        {QVariant(QByteArray("\x00\xff", 2)), QStringLiteral("blob X'00FF'")},
        {QVariant(QDate(2026, 2, 28)), QStringLiteral("text '2026-02-28'")},
        {QVariant(QTime(9, 8, 7, 6)), QStringLiteral("text '09:08:07.006'")},
        {QVariant(moment), QStringLiteral("text '2026-12-16T14:05:07.089'")},
    };
    for (const auto& [value, expected] : cases) {
        ASSERT_EQ(SqliteValues::bind(insert, 1, value), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_reset(insert);
        sqlite3_stmt* read = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(lite, "SELECT typeof(V) || ' ' || quote(V) FROM T WHERE rowid = last_insert_rowid()",
                                     -1, &read, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(read), SQLITE_ROW);
        EXPECT_EQ(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(read, 0))), expected)
            << value.typeName();
        sqlite3_finalize(read);
    }
    sqlite3_finalize(insert);
    sqlite3_close(lite);
}

ORDOLIN_ENGINE_TESTS(BindersTest);

} // namespace
