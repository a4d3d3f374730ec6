/*
 * Checks the SQL dialect and the connection wrapper against a real database, so that SQLite and
 * PostgreSQL give the same answers for dates, booleans, text, money, schema changes, transactions
 * and kept statements. The engine tests share one fixture, which makes the table DTEST before the
 * test body and offers a helper to fill it. Rows go in through that helper or execute and come
 * back through scalar, query or forEachRow, with dialect calls supplying the SQL fragments and
 * converting the values. Where visibility or locking matters, a second connection or a worker
 * process acts on the same database.
 */
#include "Database.h"
#include "Money.h"
#include "TestDatabase.h"
#include "Worker.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <time.h>

namespace {

// Holds the table the engine tests work on. Its five columns cover the kinds of value that the two
// engines store differently: a time, a boolean kept as a small integer, a text, and a decimal with
// four places.
class DialectTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it has to be asked
        // for here. Without this return the CREATE TABLE would run for a test that is not meant to
        // use a database.
        if (IsSkipped())
            return;
        // The "C" collation makes PostgreSQL compare DT_Name by bytes whatever the locale of the
        // database, which is what SQLite does by default. TextsSortInByteOrderOnBothEngines
        // depends on it.
        db().execute(QStringLiteral("CREATE TABLE DTEST (DT_Key INTEGER NOT NULL, DT_When TIMESTAMP, DT_Flag SMALLINT, "
                                    "DT_Name %1, DT_Amount NUMERIC(19,4), PRIMARY KEY (DT_Key))")
                         .arg(db().engine() == Engine::Postgres ? QStringLiteral("VARCHAR(64) COLLATE \"C\"")
                                                                : QStringLiteral("VARCHAR(64)")));
    }
    // Fills all five columns through bound values. A default-constructed time ends up as NULL in
    // DT_When, which BooleansAreZeroAndOne checks. The amount is fixed at 12.3456, the figure that
    // MoneyColumnsKeepFourDecimals expects back. A key already in the table raises DbError, and
    // the transaction test relies on that.
    void insert(int key, const QDateTime& when, bool flag, const QString& name)
    {
        db().execute(QStringLiteral("INSERT INTO DTEST (DT_Key, DT_When, DT_Flag, DT_Name, DT_Amount) VALUES (?, ?, ?, ?, ?)"),
                     {key, db().dialect().bindDateTime(when), SqlDialect::bindBool(flag), name, 12.3456});
    }
};

TEST_P(DialectTest, DatesRoundTripAndCompareEqual)
{
    // A leap day two seconds before midnight: a shift by a zone or a rounding to the day would
    // show in the comparison below.
    const QDateTime when(QDate(2024, 2, 29), QTime(23, 59, 58));
    insert(1, when, true, QStringLiteral("a"));
    // Stored at exactly midnight, so that a bound date without a time can equal it.
    insert(2, QDateTime(QDate(2024, 3, 1), QTime(0, 0)), false, QStringLiteral("b"));
    EXPECT_EQ(db().dialect().readDateTime(db().scalar(QStringLiteral("SELECT DT_When FROM DTEST WHERE DT_Key = 1"))), when);
    // Equality on a bound date value, as the daily counters do.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT DT_Key FROM DTEST WHERE DT_When = ?"), {db().dialect().bindDate(QDate(2024, 3, 1))})
                  .toInt(),
              2);
    // The comparison is strict: row 1 at 23:59:58 on 29 February counts, while row 2 equals the
    // bound midnight and does not, so the result is 1.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM DTEST WHERE DT_When < ?"),
                          {db().dialect().bindDateTime(QDateTime(QDate(2024, 3, 1), QTime(0, 0)))})
                  .toInt(),
              1);
    // The literal form that the upgrade's fills use.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM DTEST WHERE DT_When = ") + SqlDialect::dateLiteral(QDate(2024, 3, 1)))
                  .toInt(),
              1);
}

// The day of a date column read by hand agrees with the full reader on every text it takes,
// and hands the rest to it; stored values of either engine give their day.
TEST_P(DialectTest, TheDayOfADateColumn)
{
    const SqlDialect& d = db().dialect();
    // Well-formed texts stand beside near misses: a missing time, a fraction, a leading blank,
    // days and months that do not exist (30 February, 29 February 2023, month 13), hour 24, a
    // one-digit month, a letter within the year and the year 0. No result is written down per
    // text; the rule is only that readDate gives the same day as readDateTime, invalid dates
    // included.
    const char* const texts[] = {
        "2024-02-29 23:59:58", "2024-02-29", "2020-01-01 00:00:00", "0001-01-01 00:00:00", "2024-02-29T10:00:00",
        "2024-02-29 10:00", "2024-02-29 10:00:00.123", " 2024-02-29 10:00:00", "2024-02-30 10:00:00", "2023-02-29",
        "2024-13-01 00:00:00", "2024-02-29 24:00:00", "2024-02-29 10:60:00", "2024-02-29 10:00:60", "2024-2-29 10:00:00",
        "2024-02-29x10:00:00", "20a4-02-29 10:00:00", "0000-01-01 00:00:00", "", "yarın",
    };
    for (const char* text : texts) {
        const QVariant value = QString::fromUtf8(text);
        EXPECT_EQ(d.readDate(value), d.readDateTime(value).date()) << text;
    }
    EXPECT_EQ(d.readDate(QDate(2024, 3, 1)), QDate(2024, 3, 1));
    // A value that is already a date and time keeps its own day, even an hour before midnight.
    EXPECT_EQ(d.readDate(QDateTime(QDate(2024, 3, 1), QTime(23, 0))), QDate(2024, 3, 1));
    EXPECT_FALSE(d.readDate(QVariant()).isValid());
    insert(1, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)), true, QStringLiteral("a"));
    insert(2, QDateTime(QDate(2024, 3, 1), QTime(0, 0)), true, QStringLiteral("b"));
    // The same on what the drivers really return for a TIMESTAMP column, whichever type that is:
    // two seconds before midnight still belongs to 29 February, and midnight itself to 1 March.
    EXPECT_EQ(d.readDate(db().scalar(QStringLiteral("SELECT DT_When FROM DTEST WHERE DT_Key = ?"), {1})), QDate(2024, 2, 29));
    EXPECT_EQ(d.readDate(db().scalar(QStringLiteral("SELECT DT_When FROM DTEST WHERE DT_Key = ?"), {2})), QDate(2024, 3, 1));
}

// A date column selected through dateText comes as the stored local time in canonical text,
// without a zone applied, and readDate gives its day; NULL stays NULL.
TEST_P(DialectTest, ADateColumnSelectedAsText)
{
    const SqlDialect& d = db().dialect();
    // One row to store and what must come back: the text written into the SQL, the text dateText
    // must yield, and the day readDate must take from it.
    struct Case {
        int key;
        const char* stored; // nullptr: NULL
        const char* text;
        QDate day;
    };
    const std::vector<Case> cases{
        {1, "2024-01-01 00:00:00", "2024-01-01 00:00:00", QDate(2024, 1, 1)},   // midnight
        {2, "2023-12-31 23:59:59", "2023-12-31 23:59:59", QDate(2023, 12, 31)}, // the year's last second
        {3, "2024-02-29 12:00:00", "2024-02-29 12:00:00", QDate(2024, 2, 29)},  // leap day
        {4, nullptr, nullptr, QDate()},
        // An hour that central Europe skips in spring: kept as stored, no zone applied.
        {5, "2020-03-29 02:30:00", "2020-03-29 02:30:00", QDate(2020, 3, 29)},
        {6, "1999-12-31 23:00:00", "1999-12-31 23:00:00", QDate(1999, 12, 31)},
    };
    // The time is written into the statement as a quoted literal and not bound, so no QDateTime
    // conversion can alter it on the way in. Only the reading side is under test.
    for (const Case& c : cases)
        db().execute(QStringLiteral("INSERT INTO DTEST (DT_Key, DT_When) VALUES (?, %1)")
                         .arg(c.stored ? QStringLiteral("'%1'").arg(QLatin1StringView(c.stored)) : QStringLiteral("NULL")),
                     {c.key});
    QSqlQuery q = db().query(QStringLiteral("SELECT DT_Key, ") + d.dateText(QStringLiteral("DT_When"))
                             + QStringLiteral(" FROM DTEST ORDER BY DT_Key"));
    // The cases are listed by rising key and the query sorts by DT_Key, so row and case advance
    // together.
    for (const Case& c : cases) {
        ASSERT_TRUE(q.next()) << c.key;
        EXPECT_EQ(q.value(0).toInt(), c.key);
        const QVariant value = q.value(1);
        // For NULL the value has to stay null and not become an empty text, and the day read from
        // it has to be invalid.
        if (!c.stored) {
            EXPECT_TRUE(value.isNull());
            EXPECT_FALSE(d.readDate(value).isValid());
            continue;
        }
        // The type matters as well as the text: a driver that turned the column into a QDateTime
        // could apply a zone, and the hour skipped in spring would then not survive.
        EXPECT_EQ(value.typeId(), QMetaType::QString) << c.key;
        EXPECT_EQ(value.toString(), QLatin1StringView(c.text)) << c.key;
        EXPECT_EQ(d.readDate(value), c.day) << c.key;
    }
    EXPECT_FALSE(q.next());
    // A time kept to the millisecond (journal rows) gives its day on both engines.
    db().execute(QStringLiteral("INSERT INTO DTEST (DT_Key, DT_When) VALUES (?, ?)"),
                 {7, d.bindDateTimeMs(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999)))});
    const QVariant ms = db().scalar(QStringLiteral("SELECT ") + d.dateText(QStringLiteral("DT_When"))
                                    + QStringLiteral(" FROM DTEST WHERE DT_Key = ?"),
                                    {7});
    // Only the part up to the seconds is compared, because a fraction may follow it. The prefix
    // also shows that 23:59:59.999 is not rounded up, which would move the row into the next year.
    EXPECT_TRUE(ms.toString().startsWith(QStringLiteral("2024-12-31 23:59:59"))) << ms.toString().toStdString();
    EXPECT_EQ(d.readDate(ms), QDate(2024, 12, 31));
}

// A stored time that the local zone skipped (a daylight-saving gap) still gives its day.
TEST(DialectDates, ADayWhoseStoredTimeTheLocalZoneSkipped)
{
    // The value alone cannot tell an unset TZ from an empty one, so whether it was set is kept
    // separately and decides between restoring and removing it.
    const QByteArray zone = qgetenv("TZ");
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    // Clocks in Berlin went from 02:00 straight to 03:00 on 29 March 2020, so 02:30 did not exist
    // there as a local time. tzset makes the C library take up the changed variable.
    qputenv("TZ", "Europe/Berlin");
    tzset();
    const std::unique_ptr<SqlDialect> d = SqlDialect::create(Engine::Sqlite);
    const QVariant inGap = QStringLiteral("2020-03-29 02:30:00");
    // Both results are taken before TZ is put back and checked only afterwards, so that a failed
    // expectation cannot leave the changed zone to later tests in the same process.
    const QDate day = d->readDate(inGap);
    const bool gapSeen = !d->readDateTime(inGap).isValid();
    if (hadZone)
        qputenv("TZ", zone);
    else
        qunsetenv("TZ");
    tzset();
    EXPECT_EQ(day, QDate(2020, 3, 29));
    // If readDateTime accepted the time, the zone data in use had no gap and the case did not
    // arise. The day has been checked by then, so only the special meaning of the test is lost.
    if (!gapSeen)
        GTEST_SKIP() << "the zone database has no gap there";
}

TEST_P(DialectTest, DateArithmetic)
{
    // The start is 28 February of a leap year, so each calculation below has to cross a month end,
    // and the two forward ones also pass 29 February.
    insert(1, QDateTime(QDate(2024, 2, 28), QTime(10, 30)), true, QStringLiteral("a"));
    const SqlDialect& d = db().dialect();
    const QVariant plus = db().scalar(QStringLiteral("SELECT ") + d.addDays(QStringLiteral("DT_When"), QStringLiteral("2"))
                                      + QStringLiteral(" FROM DTEST"));
    // Two days on from 28 February 2024 is 1 March, by way of the 29th, and the time 10:30 is
    // kept.
    EXPECT_EQ(d.readDateTime(plus), QDateTime(QDate(2024, 3, 1), QTime(10, 30)));
    const QVariant minus = db().scalar(QStringLiteral("SELECT ") + d.addDays(QStringLiteral("DT_When"), QStringLiteral("-30"))
                                       + QStringLiteral(" FROM DTEST"));
    // Going back 28 days from 28 February reaches 31 January and two more reach the 29th, again at
    // 10:30.
    EXPECT_EQ(d.readDateTime(minus), QDateTime(QDate(2024, 1, 29), QTime(10, 30)));
    const QVariant days = db().scalar(QStringLiteral("SELECT ") + d.daysBetween(QStringLiteral("DT_When"), QStringLiteral("?"))
                                          + QStringLiteral(" FROM DTEST"),
                                      {d.bindDateTime(QDateTime(QDate(2024, 3, 2), QTime(1, 0)))});
    // Calendar days are counted, not full spans of 24 hours. From 28 February 10:30 to 2 March
    // 01:00 only 2 days and 14.5 hours pass, but the date changes three times, so the answer is 3.
    EXPECT_EQ(days.toInt(), 3);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT ") + d.greatest(QStringLiteral("3"), QStringLiteral("7"))).toInt(), 7);
}

TEST_P(DialectTest, BooleansAreZeroAndOne)
{
    insert(1, {}, true, QStringLiteral("a"));
    insert(2, {}, false, QStringLiteral("b"));
    // The flags were written through bindBool and are now compared with the literals for SQL text.
    // The two forms have to agree, or conditions built from the literals would miss rows written
    // through bindings.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT DT_Key FROM DTEST WHERE DT_Flag = ") + db().dialect().sqlTrue()).toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT DT_Key FROM DTEST WHERE DT_Flag = ") + db().dialect().sqlFalse()).toInt(), 2);
    EXPECT_TRUE(db().scalar(QStringLiteral("SELECT DT_When FROM DTEST WHERE DT_Key = 1")).isNull());
}

// In Turkish the capital of i is İ and the capital of ı is I. Column and typed text are therefore
// raised by the same Turkish rule before they are compared: "istan" becomes "İSTAN" and finds
// "İSTANBUL ŞUBESİ", whereas an ordinary upper case would give "ISTAN" and miss it.
TEST_P(DialectTest, TurkishCaseInsensitiveLikeWithEscapedWildcards)
{
    const QStringList names{QStringLiteral("İSTANBUL ŞUBESİ"), QStringLiteral("ıspanak çorbası"), QStringLiteral("Iğdır"),
                            QStringLiteral("istasyon"), QStringLiteral("%50 indirim"), QStringLiteral("a_b")};
    for (int i = 0; i < names.size(); ++i)
        insert(i + 1, {}, false, names[i]);
    // Runs one search as a user would type it and returns the names found in key order. The typed
    // text is raised first and then made into a pattern that matches anywhere in the name, as
    // "şubesi" at the end of the first name needs.
    auto matches = [&](const QString& typed) {
        QStringList out;
        QSqlQuery q = db().query(QStringLiteral("SELECT DT_Name FROM DTEST WHERE ")
                                     + SqlDialect::likeClause(SqlDialect::upperTr(QStringLiteral("DT_Name")))
                                     + QStringLiteral(" ORDER BY DT_Key"),
                                 {SqlDialect::likePattern(SqlDialect::turkishUpper(typed), true, true)});
        while (q.next())
            out << q.value(0).toString();
        return out;
    };
    EXPECT_EQ(matches(QStringLiteral("istan")), QStringList{QStringLiteral("İSTANBUL ŞUBESİ")});
    EXPECT_EQ(matches(QStringLiteral("şubesi")), QStringList{QStringLiteral("İSTANBUL ŞUBESİ")});
    EXPECT_EQ(matches(QStringLiteral("ISPANAK")), QStringList{QStringLiteral("ıspanak çorbası")});
    EXPECT_EQ(matches(QStringLiteral("ığdır")), QStringList{QStringLiteral("Iğdır")});
    EXPECT_EQ(matches(QStringLiteral("İSTASYON")), QStringList{QStringLiteral("istasyon")});
    // Typed wildcards are plain characters.
    EXPECT_EQ(matches(QStringLiteral("%5")), QStringList{QStringLiteral("%50 indirim")});
    // As a wildcard the underscore would stand for any one character and find all six names;
    // escaped, it finds only the one that contains it.
    EXPECT_EQ(matches(QStringLiteral("_")), QStringList{QStringLiteral("a_b")});
}

// In UTF-8 byte order digits come before capitals, capitals before small letters, and Ç after all
// of ASCII because its first byte is above 127. "100" precedes "99" since texts are compared
// character by character, not as numbers.
TEST_P(DialectTest, TextsSortInByteOrderOnBothEngines)
{
    const QStringList names{QStringLiteral("b"), QStringLiteral("Z"), QStringLiteral("Ç"), QStringLiteral("a"),
                            QStringLiteral("100"), QStringLiteral("99")};
    for (int i = 0; i < names.size(); ++i)
        insert(i + 1, {}, false, names[i]);
    QStringList sorted;
    QSqlQuery q = db().query(QStringLiteral("SELECT DT_Name FROM DTEST ORDER BY DT_Name"));
    while (q.next())
        sorted << q.value(0).toString();
    EXPECT_EQ(sorted, (QStringList{QStringLiteral("100"), QStringLiteral("99"), QStringLiteral("Z"), QStringLiteral("a"),
                                   QStringLiteral("b"), QStringLiteral("Ç")}));
}

// PostgreSQL folds unquoted names to lower case while SQLite keeps them as they were written, so a
// lookup by exact spelling would give different answers on the two engines.
TEST_P(DialectTest, ExistenceTestsIgnoreCase)
{
    db().execute(QStringLiteral("CREATE INDEX IDX_DT_Name ON DTEST (DT_Name)"));
    for (const char* table : {"DTEST", "dtest", "DTest"}) {
        EXPECT_TRUE(db().tableExists(QString::fromLatin1(table))) << table;
        EXPECT_TRUE(db().columnExists(QString::fromLatin1(table), QStringLiteral("dt_NAME"))) << table;
        EXPECT_TRUE(db().indexExists(QString::fromLatin1(table), QStringLiteral("idx_dt_name"))) << table;
    }
    EXPECT_FALSE(db().tableExists(QStringLiteral("DTEST2")));
    // A name that is only the beginning of an existing column must not count as that column.
    EXPECT_FALSE(db().columnExists(QStringLiteral("DTEST"), QStringLiteral("DT_Nam")));
    EXPECT_FALSE(db().indexExists(QStringLiteral("DTEST"), QStringLiteral("IDX_DT_Key")));
    // The declared length is read back from the live table, with names in another case than they
    // were created. A column without a length, such as the INTEGER key, gives -1.
    EXPECT_EQ(db().dialect().columnWidth(db().qdb(), QStringLiteral("dtest"), QStringLiteral("DT_NAME")), 64);
    EXPECT_EQ(db().dialect().columnWidth(db().qdb(), QStringLiteral("DTEST"), QStringLiteral("DT_Key")), -1);
}

TEST_P(DialectTest, AlterFormsAddDropAndWiden)
{
    // The index is there for the last step: SQLite refuses to drop a column that an index still
    // uses, so the drop statements have to deal with the index first and must be run in the order
    // given.
    db().execute(QStringLiteral("CREATE INDEX IDX_DT_Name ON DTEST (DT_Name)"));
    const Schema::ColumnDef extra{"DT_Extra", Schema::ColType::VarChar, 8, false, ""};
    db().execute(db().dialect().addColumnStatement(QStringLiteral("DTEST"), extra));
    EXPECT_TRUE(db().columnExists(QStringLiteral("DTEST"), QStringLiteral("DT_Extra")));
    // The column starts with room for 8 characters and the update below writes 20. PostgreSQL
    // would refuse that text if the widening had not taken effect; SQLite does not enforce the
    // length.
    for (const QString& s : db().dialect().widenColumnStatements(QStringLiteral("DTEST"), QStringLiteral("DT_Extra"), 32))
        db().execute(s);
    insert(1, {}, false, QStringLiteral("x"));
    db().execute(QStringLiteral("UPDATE DTEST SET DT_Extra = ?"), {QString(20, QLatin1Char('e'))});
    // An indexed column can be dropped on both engines.
    for (const QString& s : db().dialect().dropColumnStatements(db().qdb(), QStringLiteral("DTEST"), QStringLiteral("DT_Name")))
        db().execute(s);
    EXPECT_FALSE(db().columnExists(QStringLiteral("DTEST"), QStringLiteral("DT_Name")));
}

TEST_P(DialectTest, IndexAndKeyNamesReadFromTheDatabaseAreQuoted)
{
    // Names that another tool may have given: a quote, brackets, a space, a semicolon.
    db().execute(QStringLiteral("CREATE INDEX \"Idx \"\"Name\"\" [1]; x\" ON DTEST (DT_Name)"));
    // Within a quoted name a doubled quote stands for one, so this index name begins and ends with
    // a quote character. It also covers a second column, and still has to go when DT_Name is
    // dropped.
    db().execute(QStringLiteral("CREATE INDEX \"\"\"Idx2\"\"\" ON DTEST (DT_Name, DT_Flag)"));
    for (const QString& s : db().dialect().dropColumnStatements(db().qdb(), QStringLiteral("DTEST"), QStringLiteral("DT_Name")))
        db().execute(s);
    EXPECT_FALSE(db().columnExists(QStringLiteral("DTEST"), QStringLiteral("DT_Name")));
    EXPECT_TRUE(db().dialect().readTable(db().qdb(), QStringLiteral("DTEST")).indexes.empty());

    // A key of another name and other columns is replaced by the catalogue's.
    const Schema::ColumnDef columns[] = {{"DK_A", Schema::ColType::Int, 0, true, ""}, {"DK_B", Schema::ColType::Int, 0, true, ""}};
    const char* const key[] = {"DK_A", "DK_B"};
    // The wanted table has the key (DK_A, DK_B), while the live one below is created with a key on
    // DK_A alone, under a name that holds quotes and brackets.
    const Schema::TableDef table{"DKEY", false, columns, key, {}};
    db().execute(QStringLiteral("CREATE TABLE DKEY (DK_A INTEGER NOT NULL, DK_B INTEGER NOT NULL, "
                                "CONSTRAINT \"\"\"Key\"\" [A]\" PRIMARY KEY (DK_A))"));
    // The two rows are unique under the old key and under the new one, so neither can refuse them
    // and both have to survive the change.
    db().execute(QStringLiteral("INSERT INTO DKEY VALUES (1, 1), (2, 1)"));
    // The whole list is worked out from the layout as it was read before the first statement runs,
    // so the statements build on each other and must be executed in order.
    for (const QString& s : db().dialect().conformTableStatements(db().qdb(), table, db().dialect().readTable(db().qdb(), QStringLiteral("DKEY"))))
        db().execute(s);
    EXPECT_TRUE(db().dialect().readTable(db().qdb(), QStringLiteral("DKEY")).hasPrimaryKeyOf(table));
    // SQLite cannot alter a primary key in place, so the count confirms that the rows are still
    // there after the replacement.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM DKEY")).toInt(), 2);
}

TEST_P(DialectTest, TransactionsRollBackCommitAndNest)
{
    {
        // Left without commit: the end of the block has to undo the insert, and the count that
        // follows must be 0.
        TransactionScope tx(db());
        insert(1, {}, false, QStringLiteral("gone"));
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM DTEST")).toInt(), 0);
    {
        // The outer scope is committed with two scopes inside it. The first inner one ends without
        // commit and must undo only its own row 2; the second is committed, so rows 1 and 3 remain
        // and the count is 2.
        TransactionScope tx(db(), QStringLiteral("test-lock"));
        insert(1, {}, false, QStringLiteral("kept"));
        {
            TransactionScope inner(db());
            insert(2, {}, false, QStringLiteral("inner gone"));
        }
        {
            TransactionScope inner(db());
            insert(3, {}, false, QStringLiteral("inner kept"));
            inner.commit();
        }
        tx.commit();
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM DTEST")).toInt(), 2);
    EXPECT_FALSE(db().inTransaction());
    // A failing statement inside a scope leaves nothing behind.
    try {
        // Row 4 goes in without trouble, then key 1 collides with the row kept above. The
        // exception leaves the block before commit, so the destructor of tx rolls row 4 back and
        // the count stays at 2.
        TransactionScope tx(db());
        insert(4, {}, false, QStringLiteral("x"));
        insert(1, {}, false, QStringLiteral("duplicate key"));
        tx.commit();
        FAIL() << "duplicate key accepted";
    } catch (const DbError&) {
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM DTEST")).toInt(), 2);
}

// Both scopes ask for the same lock name from a single thread. tx still exists when tx2 begins, so
// the lock has to be given up by commit and not only by the destructor; otherwise the second scope
// would wait for something this thread can no longer do.
TEST_P(DialectTest, ExclusiveScopesOfTwoConnectionsTakeTurns)
{
    std::unique_ptr<Database> other = testDb().openAnother();
    TransactionScope tx(db(), QStringLiteral("turns"));
    insert(1, {}, false, QStringLiteral("first"));
    tx.commit();
    TransactionScope tx2(*other, QStringLiteral("turns"));
    other->execute(QStringLiteral("INSERT INTO DTEST (DT_Key) VALUES (2)"));
    tx2.commit();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM DTEST")).toInt(), 2);
}

// Another program changing the schema (an upgrade, a layout repair) must not make this
// program's statements fail: SQLite reports such a change to a statement that started
// while it happened.
TEST_P(DialectTest, StatementsRunWhileAnotherProgramChangesTheSchema)
{
    insert(1, {}, true, QStringLiteral("a"));
    std::unique_ptr<QProcess> churn = Worker::start({QStringLiteral("churn"), Worker::databaseArg(testDb()), QStringLiteral("1500")});
    // The loop must not start before the worker reports that it is at work, or the early rounds
    // would run against a schema nobody is changing.
    ASSERT_TRUE(Worker::waitForLine(*churn, "CHURNING"));
    int rounds = 0;
    while (churn->state() != QProcess::NotRunning) {
        // Each round looks up the table and the column and reads through a statement with a value,
        // so both catalogue queries and kept statements meet the changing schema. An exception
        // ends the test and names the round.
        ASSERT_NO_THROW({
            EXPECT_TRUE(db().tableExists(QStringLiteral("DTEST")));
            EXPECT_TRUE(db().columnExists(QStringLiteral("DTEST"), QStringLiteral("DT_Name")));
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT DT_Name FROM DTEST WHERE DT_Key = ?"), {1}).toString(), QStringLiteral("a"));
        }) << "round " << rounds;
        ++rounds;
        // No event loop runs here, so this call with a zero timeout is what lets QProcess notice
        // that the worker has ended. Without it state() would go on reporting a running process
        // and the loop would not finish.
        churn->waitForFinished(0);
    }
    EXPECT_EQ(churn->exitCode(), 0) << churn->readAllStandardError().toStdString();
    // If the worker had ended before the first round, nothing would have been tested.
    EXPECT_GT(rounds, 0);
}

// The amount is bound as a double, and SQLite has no exact decimal type to keep it in. Reading
// through Money must still give 12.3456, for the plain column and for a SUM, whose result may
// arrive as another type.
TEST_P(DialectTest, MoneyColumnsKeepFourDecimals)
{
    insert(1, {}, false, QStringLiteral("a"));
    EXPECT_EQ(Money::fromVariant(db().scalar(QStringLiteral("SELECT DT_Amount FROM DTEST"))).toString().toStdString(), "12.3456");
    EXPECT_EQ(Money::fromVariant(db().scalar(QStringLiteral("SELECT SUM(DT_Amount) FROM DTEST"))).toString().toStdString(),
              "12.3456");
}

// Flattens a table into one line of text, so that two layouts compare with a single expectation
// and a failure prints both in full. Upper case removes the difference in how the engines store
// names. The key name follows the key columns after a blank, so an empty name leaves that blank in
// the text.
QString describe(const LiveTable& t)
{
    QStringList parts{t.name};
    for (const LiveColumn& c : t.columns)
        parts << c.name + QLatin1Char(' ') + c.type;
    parts << QStringLiteral("key ") + t.primaryKey.join(QLatin1Char(',')) + QLatin1Char(' ') + t.primaryKeyName;
    for (const LiveIndex& i : t.indexes)
        parts << QStringLiteral("index ") + i.name + QLatin1Char('(') + i.columns.join(QLatin1Char(',')) + QLatin1Char(')');
    return parts.join(QStringLiteral("; ")).toUpper();
}

TEST_P(DialectTest, LayoutsReadBackAsCreated)
{
    // The key lists DL_A before DL_B, the reverse of the column order, and must be read back as
    // (DL_A, DL_B).
    db().execute(QStringLiteral("CREATE TABLE DLAYOUT (DL_B INTEGER NOT NULL, DL_A VARCHAR(16) NOT NULL, DL_Note TEXT, "
                                "DL_Ratio DOUBLE PRECISION, PRIMARY KEY (DL_A, DL_B))"));
    // Created before IDX_DL_One but expected after it: indexes are read back in the order of their
    // names, while the columns inside each keep the order they were declared in.
    db().execute(QStringLiteral("CREATE INDEX IDX_DL_Two ON DLAYOUT (DL_Ratio, DL_B)"));
    db().execute(QStringLiteral("CREATE INDEX IDX_DL_One ON DLAYOUT (DL_Note)"));
    db().execute(QStringLiteral("CREATE INDEX IDX_DT_Name ON DTEST (DT_Name)"));
    const SqlDialect& d = db().dialect();
    const LiveTable layout = d.readTable(db().qdb(), QStringLiteral("dLayout"));
    // PostgreSQL names an unnamed primary key after its table with _pkey added; on SQLite the name
    // is read back empty.
    const QString key = db().engine() == Engine::Postgres ? QStringLiteral("DLAYOUT_PKEY") : QString();
    EXPECT_EQ(describe(layout), QStringLiteral("DLAYOUT; DL_B INTEGER; DL_A VARCHAR(16); DL_NOTE TEXT; DL_RATIO DOUBLE PRECISION; "
                                               "KEY DL_A,DL_B %1; INDEX IDX_DL_ONE(DL_NOTE); INDEX IDX_DL_TWO(DL_RATIO,DL_B)")
                                    .arg(key));
    // An unknown table is no error; it is recognised by the empty name of the result.
    EXPECT_TRUE(d.readTable(db().qdb(), QStringLiteral("DNONE")).name.isEmpty());
    // Every table read at once reads as each read alone, in the order of the names.
    const std::vector<LiveTable> all = d.readAllTables(db().qdb());
    QStringList names;
    for (const LiveTable& t : all) {
        names << t.name.toUpper();
        EXPECT_EQ(describe(t), describe(d.readTable(db().qdb(), t.name)));
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("DLAYOUT"), QStringLiteral("DTEST")}));
}

// Statements with values are prepared once per connection: on the server one statement
// stays prepared, and SQLite's kept statement holds no snapshot between its calls.
TEST_P(DialectTest, RepeatedStatementIsPreparedOnce)
{
    // This first insert gets its statement prepared before the counter is read, so the second
    // insert further down adds nothing to the count.
    insert(1, {}, true, QStringLiteral("a"));
    const QString select = QStringLiteral("SELECT DT_Name FROM DTEST WHERE DT_Key = ?");
    const int before = db().statementsPrepared();
    EXPECT_EQ(db().scalar(select, {1}).toString(), QStringLiteral("a"));
    // With no matching row scalar gives an invalid value. This call and the exists after it use
    // the same text as the first select, so the three together cost one prepare.
    EXPECT_FALSE(db().scalar(select, {2}).isValid());
    EXPECT_FALSE(db().exists(select, {2}));
    EXPECT_EQ(db().statementsPrepared(), before + 1);
    insert(2, {}, true, QStringLiteral("b")); // the insert was kept by the first one
    EXPECT_EQ(db().scalar(select, {2}).toString(), QStringLiteral("b"));
    EXPECT_EQ(db().statementsPrepared(), before + 1);
    // pg_prepared_statements lists what the current session holds, with the placeholder in the
    // server's form $1. The counting query carries no values and so does not find itself.
    if (db().engine() == Engine::Postgres) {
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM pg_prepared_statements "
                                             "WHERE statement LIKE '%SELECT DT_Name FROM DTEST WHERE DT_Key = $1%'"))
                      .toInt(),
                  1);
    }
    // A row another program writes after a call is seen by the next call of the statement,
    // also after a call that read only the first of several rows.
    std::unique_ptr<Database> other = testDb().openAnother();
    // The first call asks for keys above 0, for which rows 1 and 2 qualify, yet exists needs only
    // the first. Had the statement been left open there, it would go on reading from its old
    // snapshot and miss row 3, which the other connection writes next.
    const QString after = QStringLiteral("SELECT DT_Key FROM DTEST WHERE DT_Key > ? ORDER BY DT_Key");
    EXPECT_TRUE(db().exists(after, {0}));
    other->execute(QStringLiteral("INSERT INTO DTEST (DT_Key, DT_Name) VALUES (?, ?)"), {3, QStringLiteral("c")});
    EXPECT_EQ(db().scalar(after, {2}).toInt(), 3);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM DTEST WHERE DT_Key >= ?"), {1}).toInt(), 3);
    // The number kept stays bounded, the least recently used going first.
    for (int i = 0; i < Database::kKeptStatements + 5; ++i)
        db().scalar(QStringLiteral("SELECT %1 FROM DTEST WHERE DT_Key = ?").arg(i), {1});
    // The loop ran five more different texts than are kept, so the bound is reached exactly and
    // the older statements, select among them, have been pushed out. That is why the next call of
    // select costs one new prepare.
    EXPECT_EQ(db().statementsKept(), Database::kKeptStatements);
    const int full = db().statementsPrepared();
    db().scalar(select, {1});
    EXPECT_EQ(db().statementsPrepared(), full + 1);
}

// Rows read through a kept statement: each row once and in order, one prepare for many
// calls; a reader that stops with an exception leaves the statement usable and holding no
// snapshot. Statements without values or with a star run as before.
TEST_P(DialectTest, RowsReadThroughAKeptStatement)
{
    // Odd keys get the flag true and even keys false, so the flag splits the rows into 1, 3, 5 and
    // 2, 4.
    for (int key = 1; key <= 5; ++key)
        insert(key, {}, key % 2 == 1, QStringLiteral("n%1").arg(key));
    const QString odd = QStringLiteral("SELECT DT_Key, DT_Name FROM DTEST WHERE DT_Flag = ? ORDER BY DT_Key DESC");
    QStringList seen;
    auto read = [&](const QSqlQuery& q) { seen << q.value(1).toString(); };
    const int before = db().statementsPrepared();
    EXPECT_EQ(db().forEachRow(odd, {SqlDialect::bindBool(true)}, read), 3);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("n5"), QStringLiteral("n3"), QStringLiteral("n1")}));
    seen.clear();
    EXPECT_EQ(db().forEachRow(odd, {SqlDialect::bindBool(false)}, read), 2);
    EXPECT_EQ(seen, (QStringList{QStringLiteral("n4"), QStringLiteral("n2")}));
    // A flag value that no row has: the count is 0 and the reader is not called. Three calls with
    // different values have still needed only one prepare.
    EXPECT_EQ(db().forEachRow(odd, {7}, read), 0);
    EXPECT_EQ(db().statementsPrepared(), before + 1);

    int calls = 0;
    // The reader throws at its first row while two more are waiting. The exception has to reach
    // the caller, and the reader must not be called again.
    EXPECT_THROW(db().forEachRow(odd, {SqlDialect::bindBool(true)},
                                 [&](const QSqlQuery&) {
                                     ++calls;
                                     throw DbError(QStringLiteral("dur"));
                                 }),
                 DbError);
    EXPECT_EQ(calls, 1);
    std::unique_ptr<Database> other = testDb().openAnother();
    other->execute(QStringLiteral("INSERT INTO DTEST (DT_Key, DT_Flag, DT_Name) VALUES (?, ?, ?)"),
                   {7, SqlDialect::bindBool(true), QStringLiteral("n7")});
    seen.clear();
    // The same text runs again after the broken read. It returns the three odd rows and the new
    // row 7, which comes first in descending order, so neither the statement nor an old snapshot
    // was left hanging.
    EXPECT_EQ(db().forEachRow(odd, {SqlDialect::bindBool(true)}, read), 4);
    EXPECT_EQ(seen.front(), QStringLiteral("n7"));

    seen.clear();
    EXPECT_EQ(db().forEachRow(QStringLiteral("SELECT DT_Key, DT_Name FROM DTEST ORDER BY DT_Key"), {}, read), 6);
    EXPECT_EQ(seen.back(), QStringLiteral("n7"));
    const int kept = db().statementsPrepared();
    EXPECT_EQ(db().forEachRow(QStringLiteral("SELECT * FROM DTEST WHERE DT_Key > ?"), {4},
                              [](const QSqlQuery& q) { EXPECT_GT(q.value(0).toInt(), 4); }),
              2);
    // A statement with a star runs through the same call but leaves the counter alone. The keys
    // above 4 are 5 and 7, hence the two rows.
    EXPECT_EQ(db().statementsPrepared(), kept);
    EXPECT_THROW(db().forEachRow(QStringLiteral("SELECT DT_None FROM DTEST WHERE DT_Key = ?"), {1}, read), DbError);
}

TEST_P(DialectTest, FailedStatementLeavesTheCacheUsable)
{
    const QString add = QStringLiteral("INSERT INTO DTEST (DT_Key, DT_Name) VALUES (?, ?)");
    const QString name = QStringLiteral("SELECT DT_Name FROM DTEST WHERE DT_Key = ?");
    db().execute(add, {1, QStringLiteral("a")});
    EXPECT_EQ(db().scalar(name, {1}).toString(), QStringLiteral("a"));
    // A violated key, alone and inside a transaction (which the server then aborts).
    EXPECT_THROW(db().execute(add, {1, QStringLiteral("again")}), DbError);
    // Key 2 is accepted and key 1 then fails. PostgreSQL refuses further commands in such a
    // transaction until it is rolled back, which the end of the scope does. Row 2 is gone with it,
    // and the kept insert has to work again straight afterwards for row 3.
    try {
        TransactionScope tx(db());
        db().execute(add, {2, QStringLiteral("b")});
        db().execute(add, {1, QStringLiteral("again")});
        tx.commit();
        ADD_FAILURE() << "duplicate key accepted";
    } catch (const DbError&) {
    }
    db().execute(add, {3, QStringLiteral("c")});
    EXPECT_EQ(db().scalar(name, {3}).toString(), QStringLiteral("c"));
    EXPECT_FALSE(db().exists(name, {2}));
    {
        TransactionScope tx(db());
        db().execute(add, {4, QStringLiteral("d")});
        tx.commit();
    }
    EXPECT_EQ(db().scalar(name, {4}).toString(), QStringLiteral("d"));
    // A statement that cannot be prepared is not kept; once its table exists it runs.
    const QString missing = QStringLiteral("SELECT COUNT(*) FROM DLATER WHERE DL_Key = ?");
    // The table does not exist yet, so preparing fails. If the failure were remembered under this
    // text, the same call would fail again after the CREATE TABLE, where it has to give 0.
    EXPECT_THROW(db().scalar(missing, {1}), DbError);
    db().execute(QStringLiteral("CREATE TABLE DLATER (DL_Key INTEGER)"));
    EXPECT_EQ(db().scalar(missing, {1}).toInt(), 0);
    EXPECT_EQ(db().scalar(name, {1}).toString(), QStringLiteral("a"));
}

// Kept statements follow the schema: a column widened or added by another program (the
// server then finds the kept plan stale and it is prepared again), DDL through the connection
// itself (which drops what was kept, so that the statement runs inside a transaction too),
// and statements whose columns are those the table has (SELECT *), which are never kept.
TEST_P(DialectTest, KeptStatementsFollowTheSchema)
{
    insert(1, {}, true, QStringLiteral("a"));
    const QString name = QStringLiteral("SELECT DT_Name FROM DTEST WHERE DT_Key = ?");
    const QString all = QStringLiteral("SELECT * FROM DTEST WHERE DT_Key = ?");
    // Counts the columns that SELECT * returns now, or 0 if the row is missing. DTEST starts with
    // five, so 6 and then 7 are expected as columns are added.
    auto columns = [&] {
        QSqlQuery q = db().query(all, {1});
        return q.next() ? q.record().count() : 0;
    };
    EXPECT_EQ(db().scalar(name, {1}).toString(), QStringLiteral("a"));
    EXPECT_EQ(db().scalar(all, {1}).toInt(), 1);
    std::unique_ptr<Database> other = testDb().openAnother();
    for (const QString& stmt : other->dialect().widenColumnStatements(QStringLiteral("DTEST"), QStringLiteral("DT_Name"), 128))
        other->execute(stmt);
    other->execute(QStringLiteral("ALTER TABLE DTEST ADD COLUMN DT_Extra INTEGER"));
    const int before = db().statementsPrepared();
    EXPECT_EQ(db().scalar(name, {1}).toString(), QStringLiteral("a"));
    EXPECT_EQ(db().scalar(all, {1}).toInt(), 1);
    EXPECT_EQ(columns(), 6);
    // At most one new prepare is allowed for the name query, since an engine may or may not need
    // it after the change. The star queries do not add to this count.
    EXPECT_LE(db().statementsPrepared(), before + 1);
    for (const QString& stmt : db().dialect().widenColumnStatements(QStringLiteral("DTEST"), QStringLiteral("DT_Name"), 200))
        db().execute(stmt);
    db().execute(QStringLiteral("ALTER TABLE DTEST ADD COLUMN DT_More INTEGER"));
    // Schema statements through this connection must leave nothing kept. The next reads run inside
    // a transaction, where a stale statement failing on PostgreSQL would abort the transaction,
    // and preparing it again would come too late.
    EXPECT_EQ(db().statementsKept(), 0);
    TransactionScope tx(db());
    EXPECT_EQ(db().scalar(name, {1}).toString(), QStringLiteral("a"));
    EXPECT_EQ(columns(), 7);
    tx.commit();
}

// A write through execute stores each value as QtSql's own binding stores it: the same type
// and the same value, NULLs and empty values included, whatever path execute takes.
TEST_P(DialectTest, WritesStoreWhatQtSqlStores)
{
    const bool lite = db().engine() == Engine::Sqlite;
    // PostgreSQL needs BIGINT for the numbers beyond 32 bits used below, while INTEGER on SQLite
    // holds 64 bits. B_Any has no type on SQLite, so it keeps a value in the form it was bound.
    db().execute(lite ? QStringLiteral("CREATE TABLE DBIND (B_Key INTEGER NOT NULL, B_Int INTEGER, B_Real DOUBLE PRECISION, "
                                       "B_Text VARCHAR(64), B_Bytes BLOB, B_When TIMESTAMP, B_Any)")
                      : QStringLiteral("CREATE TABLE DBIND (B_Key INTEGER NOT NULL, B_Int BIGINT, B_Real DOUBLE PRECISION, "
                                       "B_Text VARCHAR(64), B_Bytes BYTEA, B_When TIMESTAMP, B_Any TEXT)"));
    const QString insert = QStringLiteral(
        "INSERT INTO DBIND (B_Key, B_Int, B_Real, B_Text, B_Bytes, B_When, B_Any) VALUES (?, ?, ?, ?, ?, ?, ?)");
    const QDateTime when(QDate(2024, 2, 29), QTime(23, 59, 58, 125));
    struct Case {
        const char* name;
        QVariantList values; // B_Int .. B_Any
    };
    // An invalid QVariant, which is bound as NULL.
    const QVariant nothing;
    // The column without a type keeps what was bound on SQLite; the server's is text.
    const std::vector<Case> cases = {
        {"numbers", {7, 2.5, QStringLiteral("Çığ şöğüt İı"), QByteArray("\x00\x01\xff", 3), db().dialect().bindDateTime(when),
                     QStringLiteral("x")}},
        {"wide and unsigned", {qlonglong(1) << 40, 1e-7, QString(QLatin1String("")), QByteArray(""),
                               db().dialect().bindDate(when.date()), QStringLiteral("")}},
        {"bool and uint", {SqlDialect::bindBool(true), -0.0, QStringLiteral("a'b\"c"), QByteArray("z"), nothing, QString()}},
        {"nulls", {nothing, nothing, QString(), QByteArray(), nothing, nothing}},
        {"money", {uint(4000000000u), Money::fromInt(3).toVariant(), QStringLiteral("?"), nothing, nothing, 12.25}},
    };
    std::vector<QVariantList> any;
    if (lite) {
        // Types the server takes only as text go into the untyped column on SQLite alone.
        any = {{when}, {when.time()}, {when.date()}, {QDateTime()}, {QDate()}, {QTime()}, {short(3)}, {qulonglong(9)},
               {false}, {true}, {qlonglong(-5)}, {QByteArray("b")}};
    }
    int key = 0;
    // Writes the same values twice under consecutive keys, first through execute and then through
    // a plain QSqlQuery. The rows therefore come in pairs, keys 1 and 2 for the first case, 3 and
    // 4 for the second, and the comparison below relies on that. A failed ASSERT leaves only this
    // lambda, not the whole test.
    const auto both = [&](const QVariantList& values) {
        // Through execute, then through QtSql alone, one row each.
        QVariantList own = {++key};
        own += values;
        EXPECT_EQ(db().execute(insert, own), 1);
        QSqlQuery q(db().qdb());
        ASSERT_TRUE(q.prepare(insert));
        q.addBindValue(++key);
        for (const QVariant& v : values)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    };
    for (const Case& c : cases)
        both(c.values);
    for (const QVariantList& a : any)
        both({nothing, nothing, nothing, nothing, nothing, a.front()});
    const QStringList columns = {QStringLiteral("B_Int"), QStringLiteral("B_Real"), QStringLiteral("B_Text"),
                                 QStringLiteral("B_Bytes"), QStringLiteral("B_When"), QStringLiteral("B_Any")};
    QStringList shown;
    // Puts the type in front of the value, since the number 7 and the text 7 would otherwise look
    // alike: on SQLite they show as integer:7 and text:'7'. On PostgreSQL joining anything with
    // NULL gives NULL, so COALESCE turns that into a visible word.
    for (const QString& c : columns)
        shown << (lite ? QStringLiteral("typeof(%1) || ':' || quote(%1)").arg(c)
                       : QStringLiteral("COALESCE(pg_typeof(%1)::text || ':' || CAST(%1 AS TEXT), 'NULL')").arg(c));
    // Each row as one text, "type:value" per column.
    std::vector<std::vector<std::string>> rows;
    db().forEachRow(QStringLiteral("SELECT ") + shown.join(QStringLiteral(", "))
                        + QStringLiteral(" FROM DBIND WHERE B_Key > ? ORDER BY B_Key"),
                    {0}, [&](const QSqlQuery& q) {
                        std::vector<std::string> row;
                        for (int i = 0; i < int(columns.size()); ++i)
                            row.push_back(q.value(i).toString().toStdString());
                        rows.push_back(row);
                    });
    // The pairs are matched by position only, so a missing row would shift all that follow; the
    // count has to be right before they are compared.
    ASSERT_EQ(int(rows.size()), key);
    for (size_t i = 0; i + 1 < rows.size(); i += 2)
        EXPECT_EQ(rows[i], rows[i + 1]) << "case " << i / 2;
    // A few stored forms pinned as well: the null string is NULL, the empty one is not.
    if (lite) {
        // Each case takes two rows, so row 6 belongs to the fourth case, "nulls", and row 2 to the
        // second, which has the empty values. Within a row, index 2 is B_Text and index 3 is
        // B_Bytes.
        EXPECT_EQ(rows[6][2], "null:NULL");
        EXPECT_EQ(rows[2][2], "text:''");
        EXPECT_EQ(rows[0][2], "text:'Çığ şöğüt İı'");
        EXPECT_EQ(rows[0][3], "blob:X'0001FF'");
        EXPECT_EQ(rows[2][3], "blob:X''");
    }
}

// Writes keep their statements, a bounded number of them; a kept write follows the schema
// changed by this connection or another, and one that fails leaves nothing behind.
TEST_P(DialectTest, KeptWritesStayBoundedAndFollowTheSchema)
{
    const QString add = QStringLiteral("INSERT INTO DTEST (DT_Key, DT_Name) VALUES (?, ?)");
    db().execute(add, {1, QStringLiteral("a")});
    // Read after the first insert, so the second one, with the same text and other values, must
    // add nothing.
    const int before = db().statementsPrepared();
    db().execute(add, {2, QStringLiteral("b")});
    EXPECT_EQ(db().statementsPrepared(), before);
    // The number is put into the SQL text itself, which makes every update a statement of its own.
    // Together they push the insert out of the kept ones, so its next use costs exactly one
    // prepare. Each update touches only row 1 and reports 1.
    for (int i = 0; i < Database::kKeptStatements + 5; ++i)
        EXPECT_EQ(db().execute(QStringLiteral("UPDATE DTEST SET DT_Flag = %1 WHERE DT_Key = ?").arg(i), {1}), 1);
    const int full = db().statementsPrepared();
    db().execute(add, {3, QStringLiteral("c")});
    EXPECT_EQ(db().statementsPrepared(), full + 1);
    std::unique_ptr<Database> other = testDb().openAnother();
    // The insert names its columns, so it stays valid when the table gains one. It has to keep
    // working after a change made by the other connection, and again after one made by this
    // connection.
    other->execute(QStringLiteral("ALTER TABLE DTEST ADD COLUMN DT_Extra INTEGER"));
    db().execute(add, {4, QStringLiteral("d")});
    db().execute(QStringLiteral("ALTER TABLE DTEST ADD COLUMN DT_More INTEGER"));
    db().execute(add, {5, QStringLiteral("e")});
    // execute returns the number of rows changed: keys 4 and 5 match. This also shows that the
    // column just added can be written.
    EXPECT_EQ(db().execute(QStringLiteral("UPDATE DTEST SET DT_More = ? WHERE DT_Key >= ?"), {9, 4}), 2);
    EXPECT_THROW(db().execute(add, {5, QStringLiteral("again")}), DbError);
    // Too few values: SQLite refuses them (QtSql's server driver binds the rest as NULL).
    if (db().engine() == Engine::Sqlite)
        EXPECT_THROW(db().execute(add, {6}), DbError);
    // Key 6 is still free and the kept insert still usable after the failures above, so neither
    // left a row or a half-bound statement behind. Keys 1 to 6 then make the count of 6, and
    // deleting those above 4 removes two.
    EXPECT_EQ(db().execute(add, {6, QStringLiteral("f")}), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM DTEST WHERE DT_Key > ?"), {0}).toInt(), 6);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT DT_Name FROM DTEST WHERE DT_Key = ?"), {5}).toString(), QStringLiteral("e"));
    EXPECT_EQ(db().execute(QStringLiteral("DELETE FROM DTEST WHERE DT_Key > ?"), {4}), 2);
}

// googletest runs the TEST_P cases only for the parameters their suite is instantiated with; the
// plain TEST on the skipped hour needs none and runs once.
ORDOLIN_ENGINE_TESTS(DialectTest);

} // namespace
