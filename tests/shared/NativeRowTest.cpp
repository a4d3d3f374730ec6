#include "Database.h"
#include "DbError.h"
#include "NativeRow.h"
#include "TestDatabase.h"

#include <QSqlQuery>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

class NativeRowTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        create(db(), QStringLiteral("NUMERIC(19,4)"));
        struct Row {
            int key;
            QVariant text, amount, count;
        };
        const QVariant null;
        const std::vector<Row> rows = {
            {1, QStringLiteral("İğdır Şişli Çarşı  "), 125.5, 7},
            {2, QString(""), 0.0, 0},
            {3, null, null, null},
            {4, QStringLiteral("ı/I i/İ ğüşöç"), -3.1416, -7},
            {5, QStringLiteral("Masa 12"), 12345678.9999, qlonglong(9000000000)},
            {6, QStringLiteral("125"), 110, 2147483647},
        };
        for (const Row& r : rows)
            db().execute(QStringLiteral("INSERT INTO NR_VALUES (NR_Key, NR_Text, NR_Amount, NR_Count) VALUES (?, ?, ?, ?)"),
                         {r.key, r.text, r.amount, r.count});
    }
    static void create(Database& on, const QString& amountType)
    {
        on.execute(QStringLiteral("CREATE TABLE NR_VALUES (NR_Key INTEGER NOT NULL, NR_Text VARCHAR(60), NR_Amount %1, "
                                  "NR_Count BIGINT, PRIMARY KEY (NR_Key))")
                       .arg(amountType));
    }
    // Each row's columns as text: what the native read makes of them.
    QStringList nativeRows(const QString& sql, const QVariantList& binds)
    {
        QStringList out;
        db().forEachNativeRow(sql, binds, [&out](const NativeRow& r) {
            QStringList cells;
            for (int c = 0; c < 4; ++c)
                cells << (r.isNull(c) ? QStringLiteral("NULL")
                                      : QStringLiteral("%1|%2|%3").arg(r.string(c)).arg(r.integer(c)).arg(r.money(c).toString()));
            out << cells.join(u';');
        });
        return out;
    }
    static const QString kAll;
};

const QString NativeRowTest::kAll =
    QStringLiteral("SELECT NR_Key, NR_Text, NR_Amount, NR_Count FROM NR_VALUES WHERE NR_Key >= ? ORDER BY NR_Key");

// Texts, whole numbers and amounts read natively are what QtSql reads, NULLs included.
TEST_P(NativeRowTest, ValuesAreThoseQtSqlReads)
{
    QStringList qt;
    db().forEachRow(kAll, {1}, [&qt](const QSqlQuery& q) {
        QStringList cells;
        cells << QString::number(q.value(0).toLongLong());
        cells << (q.value(1).isNull() ? QStringLiteral("NULL") : q.value(1).toString());
        cells << (q.value(2).isNull() ? QStringLiteral("NULL") : Money::fromVariant(q.value(2)).toString());
        cells << (q.value(3).isNull() ? QStringLiteral("NULL") : QString::number(q.value(3).toLongLong()));
        qt << cells.join(u';');
    });
    QStringList native;
    db().forEachNativeRow(kAll, {1}, [&native](const NativeRow& r) {
        QStringList cells;
        cells << QString::number(r.integer(0));
        cells << (r.isNull(1) ? QStringLiteral("NULL") : r.string(1));
        cells << (r.isNull(2) ? QStringLiteral("NULL") : r.money(2).toString());
        cells << (r.isNull(3) ? QStringLiteral("NULL") : QString::number(r.integer(3)));
        native << cells.join(u';');
    });
    ASSERT_EQ(qt.size(), 6);
    EXPECT_EQ(native, qt);
    // The server hands its result over whole and tells its size; SQLite steps and cannot.
    const int whole = db().engine() == Engine::Postgres ? 6 : -1;
    db().forEachNativeRow(kAll, {1}, [whole](const NativeRow& r) { EXPECT_EQ(r.resultRows(), whole); });
    EXPECT_EQ(native[0], QStringLiteral("1;İğdır Şişli Çarşı  ;125.5000;7"));
    EXPECT_EQ(native[1], QStringLiteral("2;;0.0000;0"));
    EXPECT_EQ(native[2], QStringLiteral("3;NULL;NULL;NULL"));
    EXPECT_EQ(native[3], QStringLiteral("4;ı/I i/İ ğüşöç;-3.1416;-7"));
    EXPECT_EQ(native[4], QStringLiteral("5;Masa 12;12345678.9999;9000000000"));
    // A NULL reads as nothing in every form, and so does a column past the last.
    db().forEachNativeRow(kAll, {3}, [](const NativeRow& r) {
        if (r.integer(0) != 3)
            return;
        EXPECT_TRUE(r.text(1).isEmpty());
        EXPECT_EQ(r.integer(3), 0);
        EXPECT_EQ(r.money(2), Money());
        EXPECT_TRUE(r.isNull(4));
        EXPECT_TRUE(r.isNull(-1));
    });
}

// Numbers read natively as doubles and as rounded whole numbers are what QtSql's toDouble and
// toLongLong make of every column: whole numbers, amounts, texts that are numbers and texts
// that are not, NULLs.
TEST_P(NativeRowTest, RealsAreThoseQtSqlReads)
{
    const QString sql = QStringLiteral("SELECT NR_Key, NR_Text, NR_Amount, NR_Count, NR_Amount * 2 FROM NR_VALUES "
                                       "WHERE NR_Key >= ? ORDER BY NR_Key");
    std::vector<std::vector<double>> qt, native;
    std::vector<std::vector<qint64>> qtWhole, nativeWhole;
    db().forEachRow(sql, {1}, [&](const QSqlQuery& q) {
        qt.push_back({});
        qtWhole.push_back({});
        for (int c = 0; c < 5; ++c) {
            qt.back().push_back(q.value(c).toDouble());
            qtWhole.back().push_back(q.value(c).toLongLong());
        }
    });
    db().forEachNativeRow(sql, {1}, [&](const NativeRow& r) {
        native.push_back({});
        nativeWhole.push_back({});
        for (int c = 0; c < 5; ++c) {
            native.back().push_back(r.real(c));
            nativeWhole.back().push_back(r.rounded(c));
        }
    });
    ASSERT_EQ(qt.size(), 6u);
    EXPECT_EQ(native, qt);
    EXPECT_EQ(nativeWhole, qtWhole);
    EXPECT_EQ(nativeWhole[0][2], 126); // 125.5
    EXPECT_EQ(nativeWhole[3][4], -6);  // -6.2832
    EXPECT_EQ(nativeWhole[4][3], 9000000000);
    EXPECT_EQ(native[0][2], 125.5);
    EXPECT_EQ(native[0][1], 0.0);  // "İğdır Şişli Çarşı  "
    EXPECT_EQ(native[2][2], 0.0);  // NULL
    EXPECT_EQ(native[3][4], -6.2832);
    EXPECT_EQ(native[4][3], 9000000000.0);
    EXPECT_EQ(native[5][1], 125.0); // the text "125"
}

// The day of a date's text in the forms both engines give it; anything else is no day.
TEST_P(NativeRowTest, DayOfADatesText)
{
    struct Case {
        QVariant text;
        QDate day;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("2025-02-28"), QDate(2025, 2, 28)},
        {QStringLiteral("2025-02-28 10:11:12"), QDate(2025, 2, 28)},
        {QStringLiteral("2024-12-31 23:59:59.5"), QDate(2024, 12, 31)},
        {QStringLiteral("2024-01-01 00:00:00.123456"), QDate(2024, 1, 1)},
        {QStringLiteral("2024-01-01T08:00:00"), QDate(2024, 1, 1)},
        {QStringLiteral("28.02.2025"), QDate()},
        {QStringLiteral("2025-2-28"), QDate()},
        {QStringLiteral("2025-02-30"), QDate()},
        {QStringLiteral("2025-02-28x"), QDate()},
        {QString(""), QDate()},
        {QVariant(), QDate()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toString().toStdString());
        QDate read(1900, 1, 1);
        db().forEachNativeRow(QStringLiteral("SELECT NR_Key, CAST(? AS VARCHAR(40)) FROM NR_VALUES WHERE NR_Key = 1"),
                              {c.text}, [&read](const NativeRow& r) { read = r.day(1); });
        EXPECT_EQ(read, c.day);
    }
}

// Each kind of value binds as QtSql binds it.
TEST_P(NativeRowTest, ValuesBindAsQtSqlBindsThem)
{
    struct Case {
        const char* name;
        const char* sql;
        QVariant value;
        QList<int> keys;
    };
    const std::vector<Case> cases = {
        {"whole number", "SELECT NR_Key FROM NR_VALUES WHERE NR_Count = ? ORDER BY NR_Key", 7, {1}},
        {"64-bit number", "SELECT NR_Key FROM NR_VALUES WHERE NR_Count = ? ORDER BY NR_Key", qlonglong(9000000000), {5}},
        {"double", "SELECT NR_Key FROM NR_VALUES WHERE NR_Amount < ? ORDER BY NR_Key", 0.5, {2, 4}},
        {"Turkish text", "SELECT NR_Key FROM NR_VALUES WHERE NR_Text = ? ORDER BY NR_Key", QStringLiteral("ı/I i/İ ğüşöç"), {4}},
        {"empty text", "SELECT NR_Key FROM NR_VALUES WHERE NR_Text = ? ORDER BY NR_Key", QString(""), {2}},
        {"null", "SELECT NR_Key FROM NR_VALUES WHERE NR_Text = ? ORDER BY NR_Key", QVariant(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<int> keys;
        db().forEachNativeRow(QString::fromUtf8(c.sql), {c.value}, [&keys](const NativeRow& r) { keys << int(r.integer(0)); });
        EXPECT_EQ(keys, c.keys);
    }
}

// The statement is prepared once and kept; a failure throws DbError with the engine's code and
// leaves the connection usable; so does an exception from the caller's reading.
TEST_P(NativeRowTest, KeptStatementAndFailures)
{
    const int prepared = db().statementsPrepared();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(nativeRows(kAll, {4}).size(), 3);
    EXPECT_EQ(db().statementsPrepared() - prepared, 1);

    try {
        db().forEachNativeRow(QStringLiteral("SELECT NR_Key FROM NR_MISSING WHERE NR_Key = ?"), {1}, [](const NativeRow&) {});
        ADD_FAILURE() << "a missing table was read";
    } catch (const DbError& e) {
        EXPECT_FALSE(e.code().isEmpty());
        EXPECT_TRUE(e.message().contains(QStringLiteral("NR_MISSING"), Qt::CaseInsensitive)) << e.message().toStdString();
    }
    EXPECT_THROW(db().forEachNativeRow(kAll, {1}, [](const NativeRow&) { throw std::runtime_error("stop"); }),
                 std::runtime_error);
    EXPECT_EQ(nativeRows(kAll, {1}).size(), 6);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM NR_VALUES")).toInt(), 6);
    // Inside a transaction the read sees the transaction's own writes.
    {
        TransactionScope tx(db());
        db().queue(QStringLiteral("DELETE FROM NR_VALUES WHERE NR_Key = ?"), {6});
        EXPECT_EQ(nativeRows(kAll, {1}).size(), 5);
    }
    EXPECT_EQ(nativeRows(kAll, {1}).size(), 6);
}

// Another program changes the table under the kept statement: the next read runs on the table
// as it is now.
TEST_P(NativeRowTest, KeptStatementFollowsAnotherProgramsSchemaChange)
{
    ASSERT_EQ(nativeRows(kAll, {5}).size(), 2);
    auto other = testDb().openAnother();
    other->execute(QStringLiteral("DROP TABLE NR_VALUES"));
    create(*other, QStringLiteral("VARCHAR(20)"));
    other->execute(QStringLiteral("INSERT INTO NR_VALUES (NR_Key, NR_Text, NR_Amount, NR_Count) VALUES (?, ?, ?, ?)"),
                   {8, QStringLiteral("Şube"), QStringLiteral("12,5"), 3});
    EXPECT_EQ(nativeRows(kAll, {5}), QStringList{QStringLiteral("8|8|8.0000;Şube|0|0.0000;12,5|0|12.5000;3|3|3.0000")});
}

// A read kept while the database's mark stays: every commit, of this connection or another, and
// every schema change, moves it; inside a transaction there is none.
TEST_P(NativeRowTest, TheDatabasesMarkMovesWithEveryCommit)
{
    // The server's mark moves with the commits of every test program that shares it too.
    const bool alone = GetParam() == Engine::Sqlite;
    auto other = testDb().openAnother();
    const QString update = QStringLiteral("UPDATE NR_VALUES SET NR_Count = NR_Count + 1 WHERE NR_Key = ?");
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"own write", [&] { db().execute(update, {1}); }},
        {"own write held", [&] { db().queue(update, {2}); }},
        {"own transaction", [&] { db().runTransaction([&] { db().execute(update, {3}); }); }},
        {"another connection's write", [&] { other->execute(update, {4}); }},
        {"another connection's transaction", [&] { other->runTransaction([&] { other->execute(update, {5}); }); }},
        {"another connection's table", [&] { other->execute(QStringLiteral("CREATE TABLE NR_MORE (NR_Key INTEGER)")); }},
        {"another connection's row there", [&] { other->execute(QStringLiteral("INSERT INTO NR_MORE VALUES (1)")); }},
        {"own delete of every row", [&] { db().execute(QStringLiteral("DELETE FROM NR_MORE")); }},
    };
    for (const auto& [what, change] : changes) {
        const std::optional<Database::ContentMark> before = db().contentMark();
        ASSERT_TRUE(before) << what;
        if (alone)
            EXPECT_EQ(db().contentMark(), before) << what;
        change();
        EXPECT_NE(db().contentMark(), before) << what;
    }
    // Inside a transaction nothing is marked: what it wrote may yet be rolled back.
    EXPECT_THROW(db().runTransaction([&] {
        db().execute(update, {6});
        EXPECT_FALSE(db().contentMark());
        throw std::runtime_error("rolled back");
    }),
                 std::runtime_error);
    EXPECT_TRUE(db().contentMark());
}

ORDOLIN_ENGINE_TESTS(NativeRowTest);

} // namespace
