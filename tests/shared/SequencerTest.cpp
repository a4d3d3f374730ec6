#include "ModuleSequencer.h"
#include "ProgramEnd.h"
#include "RowsRead.h"
#include "SchemaBuilder.h"
#include "SchemaCatalogue.h"
#include "TestDatabase.h"
#include "Worker.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSqlQuery>
#include <map>
#include <set>
#include <thread>

using namespace ModuleSequencer;

namespace {

class SequencerTest : public NewDatabaseTest
{
protected:
    QVariant counter(const char* column)
    {
        return db().scalar(QStringLiteral("SELECT SEQ_Sequence FROM SEQUENCER WHERE SEQ_Seq_Field = ?"), {QLatin1StringView(column)});
    }
    void setCounter(const char* table, const char* column, const QVariant& value)
    {
        db().execute(QStringLiteral("DELETE FROM SEQUENCER WHERE SEQ_Seq_Field = ?"), {QLatin1StringView(column)});
        db().execute(QStringLiteral("INSERT INTO SEQUENCER VALUES (?, ?, ?, 0)"),
                     {QLatin1StringView(table), QLatin1StringView(column), value});
    }
};

TEST(Sequencer, DigitsValue)
{
    EXPECT_EQ(Digits_Value(QStringLiteral("M.0042")), 42);
    EXPECT_EQ(Digits_Value(QStringLiteral("A1B2C3")), 123);
    EXPECT_EQ(Digits_Value(QStringLiteral("M.")), 0);
    EXPECT_EQ(Digits_Value(QString()), 0);
    EXPECT_EQ(Digits_Value(QStringLiteral("M.00000000002147483647")), 2147483647);
    EXPECT_EQ(Digits_Value(QStringLiteral("2147483648")), std::nullopt);
    EXPECT_EQ(Digits_Value(QStringLiteral("99999999999999999999999")), std::nullopt);
}

TEST_P(SequencerTest, NewDatabaseGetsItsCountersWithoutAsking)
{
    db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence) VALUES (7), (41)"));
    db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code) VALUES (1, 'M.0007'), (2, 'M.0012')"));
    bool asked = false;
    Check_Sequencer(db(), [&](const QString&, const QString&) { return asked = true; });
    EXPECT_FALSE(asked);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM SEQUENCER")).toInt(), 11);
    EXPECT_EQ(counter("ORH_Sequence").toInt(), 41);
    EXPECT_EQ(counter("CAL_Sequence").toInt(), 0);
    EXPECT_EQ(counter("CST_Subscriber_Code").toInt(), 12);
    // An allocation right after a rebuild gives the largest stored key plus one.
    EXPECT_EQ(Get_Sequence(db(), QStringLiteral("ORH_Sequence")), 42);
    EXPECT_EQ(Get_Sequence(db(), QStringLiteral("ORH_Sequence")), 43);
    EXPECT_EQ(Get_Sequence(db(), QStringLiteral("CAL_Sequence")), 1);
    bool missing = true;
    EXPECT_FALSE(Counters_Behind(db(), missing));
    EXPECT_FALSE(missing);
}

TEST_P(SequencerTest, SubscriberCounterTakesTheLargestNumber)
{
    // By text "M.99" sorts after "M.100"; and a code beyond a key's range is skipped.
    db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code) VALUES "
                                "(1, '99'), (2, '100'), (3, 'M.0042'), (4, NULL), (5, '99999999999'), (6, 'ABC')"));
    QStringList logged;
    Rebuild_Sequencer(db(), [&](const QString& line) { logged << line; });
    EXPECT_EQ(counter("CST_Subscriber_Code").toInt(), 100);
    EXPECT_EQ(logged.size(), 1);
    EXPECT_EQ(Get_Sequence(db(), QStringLiteral("CST_Subscriber_Code")), 101);
}

// The largest subscriber code is the largest Digits_Value: leading zeros, digits between
// other characters, and numbers past 64 bits, which are reported and skipped.
TEST_P(SequencerTest, LargestSubscriberCodeFollowsDigitsValue)
{
    const QStringList codes{QStringLiteral("00000000000000000000042"), QStringLiteral("A1B2C3"),
                            QStringLiteral("M.00000000002147483647"), QStringLiteral("99999999999999999999999999"),
                            QStringLiteral("Ş-2147483648"), QStringLiteral("-"), QString("")};
    for (qsizetype i = 0; i < codes.size(); ++i)
        db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code) VALUES (?, ?)"), {int(i + 1), codes[i]});
    long expected = 0;
    int oversized = 0;
    for (const QString& code : codes) {
        const std::optional<long> v = Digits_Value(code);
        v ? void(expected = std::max(expected, *v)) : void(++oversized);
    }
    QStringList logged;
    const Managed_Pair& codePair = Managed_Pairs().back();
    ASSERT_TRUE(codePair.textCode);
    EXPECT_EQ(Largest_Key(db(), codePair, [&](const QString& line) { logged << line; }), expected);
    EXPECT_EQ(expected, 2147483647);
    EXPECT_EQ(logged.size(), oversized);
    EXPECT_EQ(oversized, 2);
}

// Without a code too large to count, the embedded engine finds the largest code itself; its
// digits rule is Digits_Value's, Turkish letters and all.
TEST_P(SequencerTest, LargestSubscriberCodeInsideTheEngine)
{
    const QStringList codes{QStringLiteral("M.0099"), QStringLiteral("M.0100"), QStringLiteral("Ş12ğ3"),
                            QStringLiteral("İ-7ç3"),  QStringLiteral("-"),      QString(""),
                            QStringLiteral("2147483647"), QStringLiteral("0002147483646")};
    for (qsizetype i = 0; i < codes.size(); ++i)
        db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code) VALUES (?, ?)"),
                     {int(i + 1), codes[i]});
    if (db().engine() == Engine::Sqlite) {
        ASSERT_TRUE(db().hasDigitsFunction());
        for (const QString& code : codes)
            EXPECT_EQ(db().scalar(QStringLiteral("SELECT ordolin_digits(?)"), {code}).toLongLong(),
                      *Digits_Value(code))
                << qPrintable(code);
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT ordolin_digits('M.21474836480')")).toLongLong(), -1);
        EXPECT_TRUE(db().scalar(QStringLiteral("SELECT ordolin_digits(NULL)")).isNull());
    }
    QStringList logged;
    EXPECT_EQ(Largest_Key(db(), Managed_Pairs().back(), [&](const QString& line) { logged << line; }), 2147483647);
    EXPECT_TRUE(logged.isEmpty());
    db().execute(QStringLiteral("DELETE FROM CUSTOMERS WHERE CST_Sequence >= 7"));
    EXPECT_EQ(Largest_Key(db(), Managed_Pairs().back(), {}), 123);
    db().execute(QStringLiteral("DELETE FROM CUSTOMERS"));
    EXPECT_EQ(Largest_Key(db(), Managed_Pairs().back(), {}), 0);
}

// The largest code as the loop over every code found it (Digits_Value, codes past 32 bits
// skipped and named), without handing the codes over: the server reads its index of the
// codes' numbers, the embedded engine its digits function; only the codes too large to count
// come to the program.
TEST_P(SequencerTest, LargestCodeWithoutReadingEveryCode)
{
    EXPECT_TRUE(Make_Code_Index(db()) == (GetParam() == Engine::Postgres));
    EXPECT_FALSE(Make_Code_Index(db()));
    const struct {
        std::vector<const char*> codes; // nullptr: NULL
        long largest;
        int oversized;
    } cases[] = {
        {{}, 0, 0},
        {{"M.0099", "M.0100", "ABC", nullptr, ""}, 100, 0},
        {{"-", "", "abc", nullptr}, 0, 0},
        {{"0000000000000000000000042", "Ş-12ğ3", "İ٣4"}, 123, 0},
        {{"12-34", " 0099 ", "1 000"}, 1234, 0},
        {{"٤٢", "４２", "7"}, 7, 0}, // digits of other scripts do not count
        {{"2147483647", "2147483648", "M.99999999999999999999", "0002147483646"}, 2147483647, 2},
        {{"99999999999", "0"}, 0, 1},
    };
    for (const auto& c : cases) {
        db().execute(QStringLiteral("DELETE FROM CUSTOMERS"));
        long byLoop = 0;
        int skipped = 0;
        for (size_t i = 0; i < c.codes.size(); ++i) {
            const QString code = c.codes[i] ? QString::fromUtf8(c.codes[i]) : QString();
            db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code) VALUES (?, ?)"),
                         {int(i + 1), c.codes[i] ? QVariant(code) : QVariant(QMetaType::fromType<QString>())});
            if (!c.codes[i])
                continue;
            const std::optional<long> v = Digits_Value(code);
            v ? void(byLoop = std::max(byLoop, *v)) : void(++skipped);
        }
        ASSERT_EQ(byLoop, c.largest) << c.codes.size();
        ASSERT_EQ(skipped, c.oversized);
        QStringList logged;
        RowsRead::start();
        EXPECT_EQ(Largest_Key(db(), Managed_Pairs().back(), [&](const QString& line) { logged << line; }), c.largest)
            << c.codes.size();
        RowsRead::stop();
        EXPECT_EQ(logged.size(), c.oversized);
        for (auto [sql, rows] : RowsRead::count().mostBySql.asKeyValueRange())
            EXPECT_LE(rows, std::max(c.oversized, 1)) << qPrintable(sql);
    }
    if (GetParam() == Engine::Postgres) {
        // With no other way the server takes the index, not the table.
        db().execute(QStringLiteral("SET enable_seqscan = off"));
        const QString digits = Server_Digits(QStringLiteral("CST_Subscriber_Code"));
        QSqlQuery plan = db().query(QStringLiteral("EXPLAIN SELECT MAX(%1) FROM CUSTOMERS WHERE %1 <= 2147483647").arg(digits));
        QString text;
        while (plan.next())
            text += plan.value(0).toString() + QLatin1Char('\n');
        db().execute(QStringLiteral("RESET enable_seqscan"));
        EXPECT_TRUE(text.contains(QString::fromLatin1(kCodeIndex), Qt::CaseInsensitive)) << qPrintable(text);
    }
}

// The embedded engine keeps the largest subscriber code: codes written later by any
// connection, ours or another tool's without the program's functions, are noted by plain
// triggers and folded in by the start check; a deleted code does not lower it; a lost trigger
// makes the watch again from all codes. The server reads its index instead.
TEST_P(SequencerTest, KeptLargestCodeFollowsEveryWrite)
{
    db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code) VALUES (1, 'M.0007'), (2, 'M.0012')"));
    const bool embedded = GetParam() == Engine::Sqlite;
    EXPECT_EQ(Make_Code_Watch(db()), embedded);
    EXPECT_FALSE(Make_Code_Watch(db()));
    EXPECT_EQ(Kept_Largest_Code(db()), embedded ? std::optional<long>(12) : std::nullopt);

    if (embedded) {
        // Another tool: a plain connection that knows nothing of the program's functions.
        const QString name = QStringLiteral("other-tool");
        {
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            other.setDatabaseName(testDb().connectionString());
            ASSERT_TRUE(other.open());
            QSqlQuery q(other);
            ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code) VALUES (3, 'K-0500')")));
            ASSERT_TRUE(q.exec(QStringLiteral("UPDATE CUSTOMERS SET CST_Subscriber_Code = 'M.0900' WHERE CST_Sequence = 1")));
            ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code) VALUES (4, '99999999999')")));
            other.close();
        }
        QSqlDatabase::removeDatabase(name);
    } else {
        db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code) VALUES (3, 'K-0500')"));
        db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Subscriber_Code = 'M.0900' WHERE CST_Sequence = 1"));
        db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code) VALUES (4, '99999999999')"));
    }
    setCounter("CUSTOMERS", "CST_Subscriber_Code", 12);
    QStringList logged;
    Check_Sequencer(db(), {}, [&](const QString& line) { logged << line; });
    EXPECT_EQ(counter("CST_Subscriber_Code").toInt(), 900);
    EXPECT_EQ(logged.filter(QStringLiteral("çok büyük")).size(), 1);
    bool missing = true;
    EXPECT_FALSE(Counters_Behind(db(), missing));

    db().execute(QStringLiteral("DELETE FROM CUSTOMERS WHERE CST_Sequence = 1"));
    if (embedded) {
        // Folded and emptied: the next start reads one row, and names the large code no more.
        EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1StringView(Schema::kCodeWatchTable))).toInt(), 0);
        logged.clear();
        EXPECT_EQ(Kept_Largest_Code(db(), [&](const QString& line) { logged << line; }), 900);
        EXPECT_TRUE(logged.isEmpty());
        // A table copied into a new layout loses its triggers: the watch is made again from
        // the codes there are.
        db().execute(QStringLiteral("DROP TRIGGER SEQUENCER_CODE_AU"));
        EXPECT_TRUE(Make_Code_Watch(db()));
        EXPECT_EQ(Kept_Largest_Code(db()), 500);
        db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Subscriber_Code = 'M.0700' WHERE CST_Sequence = 3"));
        EXPECT_EQ(Kept_Largest_Code(db()), 700);
    }
    EXPECT_EQ(Get_Sequence(db(), QStringLiteral("CST_Subscriber_Code")), 901);
}

TEST_P(SequencerTest, RebuildNeverLowersACounter)
{
    db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence) VALUES (50)"));
    db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence) VALUES (50)"));
    setCounter("ORDERS_H", "ORH_Sequence", 100); // ahead of its table: keys handed out, not yet saved
    setCounter("ITEMS", "ITM_Sequence", 10);     // behind its table
    bool missing = false;
    EXPECT_TRUE(Counters_Behind(db(), missing));
    EXPECT_TRUE(missing);
    Rebuild_Sequencer(db());
    EXPECT_EQ(counter("ORH_Sequence").toInt(), 100);
    EXPECT_EQ(counter("ITM_Sequence").toInt(), 50);
    EXPECT_EQ(Get_Sequence(db(), QStringLiteral("ORH_Sequence")), 101);
}

TEST_P(SequencerTest, MissingOrBrokenCounterNeverGivesZero)
{
    db().execute(QStringLiteral("INSERT INTO VOUCHERS (VCH_Sequence, VCH_Sub_Sequence) VALUES (30, 1), (30, 2)"));
    // No row: made from the table's largest key.
    EXPECT_EQ(Get_Sequence(db(), QStringLiteral("VCH_Sequence")), 31);
    // An empty or negative counter is mended the same way.
    setCounter("VOUCHERS", "VCH_Sequence", QVariant(QMetaType::fromType<int>()));
    EXPECT_EQ(Get_Sequence(db(), QStringLiteral("VCH_Sequence")), 31);
    setCounter("VOUCHERS", "VCH_Sequence", -5);
    EXPECT_EQ(Get_Sequence(db(), QStringLiteral("VCH_Sequence")), 31);
    // A counter of another table's name does not count for this one.
    setCounter("WRONG", "VCH_Sequence", 500);
    EXPECT_EQ(Get_Sequence(db(), QStringLiteral("VCH_Sequence")), 31);
    // An empty table starts at 1.
    EXPECT_EQ(Get_Sequence(db(), QStringLiteral("STH_Sequence")), 1);
    // At the top of the key range there is no further key, and the refusal says so; the
    // counter stays where it was.
    const std::pair<const char*, const char*> full[] = {{"CALLS", "CAL_Sequence"}, {"CUSTOMERS", "CST_Subscriber_Code"}};
    for (const auto& [table, column] : full) {
        setCounter(table, column, 2147483647);
        try {
            // Asked in other letter case: the refusal names the column as the schema spells it.
            Get_Sequence(db(), QLatin1StringView(column).toString().toLower());
            ADD_FAILURE() << column;
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Sequencer Hatası. Bu alan için anahtar aralığı tükendi : ") + QLatin1StringView(column));
        }
        EXPECT_EQ(counter(column).toLongLong(), 2147483647);
    }
    // Only counted key columns.
    for (const char* column : {"ORD_Sequence", "XYZ_Sequence", ""}) {
        try {
            Get_Sequence(db(), QLatin1StringView(column));
            ADD_FAILURE() << column;
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("Sequencer Hatası. Bu alan için SEQ bilgisi mevcut değil : ") + QLatin1StringView(column));
        }
    }
}

TEST_P(SequencerTest, ZeroKeysAreDeletedAfterConfirmation)
{
    Rebuild_Sequencer(db());
    db().execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence) VALUES (0, 1), (5, 1)"));
    db().execute(QStringLiteral("INSERT INTO STOCKS_D (STD_Sequence, STD_Sub_Sequence) VALUES (0, 1)"));
    db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence) VALUES (5)"));
    db().execute(QStringLiteral("UPDATE SEQUENCER SET SEQ_Sequence = 5 WHERE SEQ_Seq_Field = 'ORH_Sequence'"));
    EXPECT_FALSE(No_Zero_Keys(db()));

    QString title, text;
    try {
        Check_Sequencer(db(), [&](const QString& t, const QString& x) {
            title = t;
            text = x;
            return false;
        });
        FAIL() << "cancel did not end the program";
    } catch (const ProgramEnd& end) {
        EXPECT_TRUE(end.text().isEmpty());
    }
    EXPECT_EQ(title, QStringLiteral("Ordolin"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("Sıralama Tablosu için Indexleme Gerekiyor")));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D")).toInt(), 2);

    Check_Sequencer(db(), [](const QString&, const QString&) { return true; });
    EXPECT_TRUE(No_Zero_Keys(db()));
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D")).toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM STOCKS_D")).toInt(), 0);
}

TEST_P(SequencerTest, BehindCounterIsRaisedWithoutAsking)
{
    Rebuild_Sequencer(db());
    db().execute(QStringLiteral("INSERT INTO CALLS (CAL_Sequence) VALUES (77)"));
    bool asked = false;
    Check_Sequencer(db(), [&](const QString&, const QString&) { return asked = true; });
    EXPECT_FALSE(asked);
    EXPECT_EQ(counter("CAL_Sequence").toInt(), 77);
}

TEST_P(SequencerTest, StartCheckRaisesTheCountersBehindAndReadsEachTableOnce)
{
    Rebuild_Sequencer(db());
    db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code) VALUES (1, '99999999999'), (2, 'M.0300')"));
    setCounter("ORDERS_H", "ORH_Sequence", 100);
    QStringList logged;
    Check_Sequencer(db(), {}, [&](const QString& line) { logged << line; });
    EXPECT_EQ(counter("CST_Subscriber_Code").toInt(), 300);
    EXPECT_EQ(counter("CST_Sequence").toInt(), 2);
    EXPECT_EQ(counter("ORH_Sequence").toInt(), 100);
    // The oversized code is reported by the one scan of the codes.
    EXPECT_EQ(logged.filter(QStringLiteral("çok büyük")).size(), 1);
    bool missing = true;
    EXPECT_FALSE(Counters_Behind(db(), missing));
    EXPECT_FALSE(missing);
}

// Keys taken inside a transaction. On the server they are committed at once on the key
// connection: another program sees the counter moved and takes the next key without waiting
// for the transaction. A transaction that rolls back gives its keys back, unless another key
// was taken since or the key is stored meanwhile; subscriber codes are not given back. SQLite
// takes them inside the transaction, which alone writes until it ends.
TEST_P(SequencerTest, KeysTakenInsideATransaction)
{
    Rebuild_Sequencer(db());
    const bool server = !db().dialect().oneWriterAtATime();
    // Bounded, so that a counter left locked fails the case instead of stalling it.
    std::unique_ptr<Database> other = Database::open(testDb().settings(), 20);
    enum class Meanwhile { Nothing, OtherKey, Stored };
    struct Case {
        const char* name;
        std::vector<const char*> columns;
        bool commit;
        Meanwhile meanwhile;
        // What the counters end at, after `before` (each taken counter moved by one): the
        // taken keys stay on the server, go back on both engines, or only stay on the server.
        enum { Kept, GivenBack, KeptOnServer } end;
    };
    const Case cases[] = {
        {"committed", {"ORH_Sequence"}, true, Meanwhile::Nothing, Case::Kept},
        {"rolled back", {"ORH_Sequence", "VCH_Sequence", "ORH_Sequence"}, false, Meanwhile::Nothing, Case::GivenBack},
        {"rolled back after another key", {"STH_Sequence"}, false, Meanwhile::OtherKey, Case::KeptOnServer},
        {"rolled back after the key was stored", {"ORH_Sequence"}, false, Meanwhile::Stored, Case::KeptOnServer},
        {"a subscriber code rolled back", {"CST_Subscriber_Code"}, false, Meanwhile::Nothing, Case::KeptOnServer},
    };
    for (const Case& c : cases) {
        if (c.meanwhile != Meanwhile::Nothing && !server)
            continue; // no second writer while the transaction is open
        std::map<QString, long> before, taken;
        for (const char* column : c.columns)
            before[QLatin1StringView(column)] = long(counter(column).toLongLong());
        {
            TransactionScope tx(db());
            for (const char* column : c.columns) {
                const long key = Get_Sequence(db(), QLatin1StringView(column));
                taken[QLatin1StringView(column)] = key;
                EXPECT_EQ(other->scalar(QStringLiteral("SELECT SEQ_Sequence FROM SEQUENCER WHERE SEQ_Seq_Field = ?"),
                                        {QLatin1StringView(column)})
                              .toLongLong(),
                          server ? key : before[QLatin1StringView(column)])
                    << c.name;
            }
            const QString first = QLatin1StringView(c.columns.front());
            if (c.meanwhile == Meanwhile::OtherKey) {
                EXPECT_EQ(Get_Sequence(*other, first), taken[first] + 1) << c.name;
            }
            if (c.meanwhile == Meanwhile::Stored)
                other->execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence) VALUES (?)"), {qlonglong(taken[first])});
            if (c.commit)
                tx.commit();
        }
        for (const auto& [column, from] : before) {
            long expected = c.meanwhile == Meanwhile::OtherKey ? taken[column] + 1 : taken[column];
            if (c.end == Case::GivenBack || (c.end == Case::KeptOnServer && !server))
                expected = from;
            EXPECT_EQ(counter(column.toLatin1().constData()).toLongLong(), expected) << c.name << " " << qPrintable(column);
        }
    }
}

// A row stored under the next key: key and row together or neither, the counter moved only
// when the row is stored, a missing or broken counter made first.
TEST_P(SequencerTest, RowStoredUnderTheNextKey)
{
    const QString head = QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Customer, ORH_Delivery_Address)");
    const QString values = QStringLiteral("?, ?");
    const QString address = QStringLiteral("Gül'ün evi; Kadıköy");
    auto rows = [&] { return db().scalar(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H")).toInt(); };
    auto stored = [&](long key) {
        QSqlQuery q = db().query(QStringLiteral("SELECT ORH_Customer, ORH_Delivery_Address FROM ORDERS_H WHERE ORH_Sequence = ?"),
                                 {qlonglong(key)});
        return q.next() ? QVariantList{q.value(0).toInt(), q.value(1).toString()} : QVariantList{};
    };

    setCounter("ORDERS_H", "ORH_Sequence", 100);
    EXPECT_EQ(Insert_With_Key(db(), QStringLiteral("ORH_Sequence"), head, values, {7, address}), 101);
    EXPECT_EQ(Insert_With_Key(db(), QStringLiteral("ORH_Sequence"), head, values, {8, address}), 102);
    EXPECT_EQ(stored(101), (QVariantList{7, address}));
    EXPECT_EQ(stored(102), (QVariantList{8, address}));
    EXPECT_EQ(counter("ORH_Sequence").toLongLong(), 102);

    // A missing, empty or negative counter is made from the table first.
    db().execute(QStringLiteral("DELETE FROM SEQUENCER WHERE SEQ_Seq_Field = 'ORH_Sequence'"));
    EXPECT_EQ(Insert_With_Key(db(), QStringLiteral("ORH_Sequence"), head, values, {9, address}), 103);
    setCounter("ORDERS_H", "ORH_Sequence", QVariant(QMetaType::fromType<int>()));
    EXPECT_EQ(Insert_With_Key(db(), QStringLiteral("ORH_Sequence"), head, values, {9, address}), 104);
    setCounter("ORDERS_H", "ORH_Sequence", -5);
    EXPECT_EQ(Insert_With_Key(db(), QStringLiteral("ORH_Sequence"), head, values, {9, address}), 105);
    EXPECT_EQ(counter("ORH_Sequence").toLongLong(), 105);

    // Failures store nothing and leave the counter: the top of the key range, a key another
    // row holds (the counter behind its table), a failing insert, a column without a counter.
    db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Customer) VALUES (301, 99)"));
    const struct {
        const char* name;
        const char* column;
        QVariant counterBefore;
        QString values;
        QString message;
    } failures[] = {
        {"top", "ORH_Sequence", 2147483647, values,
         QStringLiteral("Sequencer Hatası. Bu alan için anahtar aralığı tükendi : ORH_Sequence")},
        {"taken key", "ORH_Sequence", 300, values, QString()},
        {"failing insert", "ORH_Sequence", 200, QStringLiteral("?, ?, ?"), QString()},
        {"no counter", "ORD_Sequence", QVariant(), values,
         QStringLiteral("Sequencer Hatası. Bu alan için SEQ bilgisi mevcut değil : ORD_Sequence")},
        {"text code", "CST_Subscriber_Code", QVariant(), values,
         QStringLiteral("Sequencer Hatası. Bu alan için SEQ bilgisi mevcut değil : CST_Subscriber_Code")},
    };
    for (const auto& f : failures) {
        if (f.counterBefore.isValid())
            setCounter("ORDERS_H", "ORH_Sequence", f.counterBefore);
        const QVariant before = counter("ORH_Sequence");
        const int rowsBefore = rows();
        try {
            Insert_With_Key(db(), QLatin1StringView(f.column), head, f.values, {10, address});
            ADD_FAILURE() << f.name;
        } catch (const DbError& e) {
            if (!f.message.isEmpty())
                EXPECT_EQ(e.message(), f.message) << f.name;
        }
        EXPECT_EQ(rows(), rowsBefore) << f.name;
        EXPECT_EQ(counter("ORH_Sequence"), before) << f.name;
    }
    EXPECT_EQ(stored(301), (QVariantList{99, QString()}));

    // Inside a transaction that rolls back: neither the row nor the key stays.
    setCounter("ORDERS_H", "ORH_Sequence", 400);
    {
        TransactionScope tx(db());
        EXPECT_EQ(Insert_With_Key(db(), QStringLiteral("ORH_Sequence"), head, values, {11, address}), 401);
    }
    EXPECT_EQ(stored(401), QVariantList{});
    EXPECT_EQ(counter("ORH_Sequence").toLongLong(), 400);
}

// A block of keys is taken as one key is: the counter moves by the count in one step, a missing
// counter is made first, and a block past the top of the key range is refused whole.
TEST_P(SequencerTest, BlocksOfKeys)
{
    setCounter("ORDERS_H", "ORH_Sequence", 100);
    EXPECT_EQ(Get_Sequence_Block(db(), QStringLiteral("ORH_Sequence"), 50), 101);
    EXPECT_EQ(counter("ORH_Sequence").toLongLong(), 150);
    EXPECT_EQ(Get_Sequence(db(), QStringLiteral("ORH_Sequence")), 151);
    EXPECT_EQ(Get_Sequence_Block(db(), QStringLiteral("ORH_Sequence"), 1), 152);

    db().execute(QStringLiteral("INSERT INTO VOUCHERS (VCH_Sequence, VCH_Sub_Sequence) VALUES (30, 1)"));
    db().execute(QStringLiteral("DELETE FROM SEQUENCER WHERE SEQ_Seq_Field = 'VCH_Sequence'"));
    EXPECT_EQ(Get_Sequence_Block(db(), QStringLiteral("VCH_Sequence"), 5), 31);
    EXPECT_EQ(counter("VCH_Sequence").toLongLong(), 35);

    const QString usedUp = QStringLiteral("Sequencer Hatası. Bu alan için anahtar aralığı tükendi : CAL_Sequence");
    const QString noCounter = QStringLiteral("Sequencer Hatası. Bu alan için SEQ bilgisi mevcut değil : CAL_Sequence");
    const struct {
        long count;
        const QString& refusal;
    } refused[] = {{4, usedUp}, {2147483647L, usedUp}, {0, noCounter}, {-1, noCounter}};
    for (const auto& c : refused) {
        setCounter("CALLS", "CAL_Sequence", 2147483647 - 3);
        try {
            Get_Sequence_Block(db(), QStringLiteral("CAL_Sequence"), c.count);
            ADD_FAILURE() << c.count;
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), c.refusal) << c.count;
        }
        EXPECT_EQ(counter("CAL_Sequence").toLongLong(), 2147483647 - 3) << c.count;
    }
    EXPECT_EQ(Get_Sequence_Block(db(), QStringLiteral("CAL_Sequence"), 3), 2147483647 - 2);
    EXPECT_EQ(counter("CAL_Sequence").toLongLong(), 2147483647);
}

// A block taken inside a transaction that rolls back goes back as one key does: on the server
// only while the counter still stands at its last key and no row holds any of its keys; SQLite
// takes it inside the transaction.
TEST_P(SequencerTest, BlockTakenInsideATransaction)
{
    const bool server = !db().dialect().oneWriterAtATime();
    std::unique_ptr<Database> other = Database::open(testDb().settings(), 20);
    enum class Meanwhile { Nothing, OtherKey, MiddleStored, Committed };
    const struct {
        const char* name;
        Meanwhile meanwhile;
    } cases[] = {{"rolled back", Meanwhile::Nothing},
                 {"rolled back after another key", Meanwhile::OtherKey},
                 {"rolled back after a key of the block was stored", Meanwhile::MiddleStored},
                 {"committed", Meanwhile::Committed}};
    for (const auto& c : cases) {
        if ((c.meanwhile == Meanwhile::OtherKey || c.meanwhile == Meanwhile::MiddleStored) && !server)
            continue; // no second writer while the transaction is open
        setCounter("ORDERS_H", "ORH_Sequence", 1000);
        long first = 0;
        {
            TransactionScope tx(db());
            first = Get_Sequence_Block(db(), QStringLiteral("ORH_Sequence"), 10);
            EXPECT_EQ(first, 1001) << c.name;
            EXPECT_EQ(other->scalar(QStringLiteral("SELECT SEQ_Sequence FROM SEQUENCER WHERE SEQ_Seq_Field = 'ORH_Sequence'"))
                          .toLongLong(),
                      server ? 1010 : 1000)
                << c.name;
            if (c.meanwhile == Meanwhile::OtherKey) {
                EXPECT_EQ(Get_Sequence(*other, QStringLiteral("ORH_Sequence")), 1011) << c.name;
            }
            if (c.meanwhile == Meanwhile::MiddleStored)
                other->execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence) VALUES (?)"), {qlonglong(first + 4)});
            if (c.meanwhile == Meanwhile::Committed)
                tx.commit();
        }
        const long expected = c.meanwhile == Meanwhile::Nothing ? 1000 : c.meanwhile == Meanwhile::OtherKey ? 1011 : 1010;
        EXPECT_EQ(counter("ORH_Sequence").toLongLong(), expected) << c.name;
        db().execute(QStringLiteral("DELETE FROM ORDERS_H"));
    }
}

// Several counters at once give the next key of each, in the order asked, as one by one would:
// a counter named twice gives two keys, a missing one is made as Get_Sequence makes it, a
// transaction that rolls back gives them back. On the server they are raised at once on the key
// connection, and two programs asking for the same counters in opposite orders never deadlock
// nor share a key.
TEST_P(SequencerTest, SeveralCountersAtOnce)
{
    Rebuild_Sequencer(db());
    const bool server = !db().dialect().oneWriterAtATime();
    std::unique_ptr<Database> other = testDb().openAnother();
    setCounter("VOUCHERS", "VCH_Sequence", 70);
    setCounter("STOCKS_H", "STH_Sequence", 30);
    db().execute(QStringLiteral("DELETE FROM SEQUENCER WHERE SEQ_Seq_Field = 'CAL_Sequence'"));
    db().execute(QStringLiteral("INSERT INTO CALLS (CAL_Sequence) VALUES (9)"));
    const struct {
        const char* name;
        std::vector<QString> columns;
        bool commit;
        std::vector<long> keys;
    } cases[] = {
        {"rolled back", {QStringLiteral("STH_Sequence"), QStringLiteral("VCH_Sequence"), QStringLiteral("STH_Sequence")}, false, {31, 71, 32}},
        {"committed, one counter missing", {QStringLiteral("VCH_Sequence"), QStringLiteral("CAL_Sequence"), QStringLiteral("STH_Sequence")}, true, {71, 10, 31}},
    };
    for (const auto& c : cases) {
        {
            TransactionScope tx(db());
            EXPECT_EQ(Get_Sequences(db(), c.columns), c.keys) << c.name;
            EXPECT_EQ(other->scalar(QStringLiteral("SELECT SEQ_Sequence FROM SEQUENCER WHERE SEQ_Seq_Field = 'VCH_Sequence'"))
                          .toLongLong(),
                      server ? 71 : 70)
                << c.name;
            if (c.commit)
                tx.commit();
        }
        EXPECT_EQ(counter("VCH_Sequence").toLongLong(), c.commit ? 71 : 70) << c.name;
        EXPECT_EQ(counter("STH_Sequence").toLongLong(), c.commit ? 31 : 30) << c.name;
    }
    EXPECT_EQ(counter("CAL_Sequence").toLongLong(), 10);
    // A used-up counter is refused by name, and the transaction's other keys go back with it.
    setCounter("VOUCHERS", "VCH_Sequence", 2147483647);
    try {
        TransactionScope tx(db());
        Get_Sequences(db(), std::vector<QString>{QStringLiteral("STH_Sequence"), QStringLiteral("VCH_Sequence")});
        ADD_FAILURE() << "a used-up counter gave a key";
    } catch (const DbError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Sequencer Hatası. Bu alan için anahtar aralığı tükendi : VCH_Sequence"));
    }
    EXPECT_EQ(counter("STH_Sequence").toLongLong(), 31);
    if (!server)
        return; // one writer at a time: nothing to race
    setCounter("VOUCHERS", "VCH_Sequence", 70);
    const int rounds = 150;
    std::vector<long> taken[2];
    QString failure[2];
    auto take = [&](int who) {
        try {
            std::unique_ptr<Database> own = testDb().openAnother();
            std::vector<QString> columns{QStringLiteral("VCH_Sequence"), QStringLiteral("STH_Sequence")};
            if (who == 1)
                std::swap(columns[0], columns[1]);
            for (int i = 0; i < rounds; ++i) {
                TransactionScope tx(*own);
                for (long key : Get_Sequences(*own, columns))
                    taken[who].push_back(key);
                tx.commit();
            }
        } catch (const DbError& e) {
            failure[who] = e.message();
        }
    };
    std::thread second(take, 1);
    take(0);
    second.join();
    EXPECT_TRUE(failure[0].isEmpty() && failure[1].isEmpty()) << failure[0].toStdString() << failure[1].toStdString();
    std::set<long> vouchers, fiches;
    for (int who = 0; who < 2; ++who)
        for (size_t i = 0; i < taken[who].size(); ++i)
            ((i % 2 == 0) == (who == 0) ? vouchers : fiches).insert(taken[who][i]);
    EXPECT_EQ(vouchers.size(), size_t(2 * rounds));
    EXPECT_EQ(fiches.size(), size_t(2 * rounds));
    EXPECT_EQ(counter("VCH_Sequence").toLongLong(), 70 + 2 * rounds);
    EXPECT_EQ(counter("STH_Sequence").toLongLong(), 31 + 2 * rounds);
}

// Eight programs take keys from one counter at once while a ninth rebuilds the counters in a
// loop: every key is handed out once, none is 0, and the counter ends at the last one.
TEST_P(SequencerTest, EightProgramsShareOneCounter)
{
    const int programs = 8, keys = 2000;
    db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence) VALUES (500)"));
    Rebuild_Sequencer(db());
    const QString stop = QDir(testDb().folder()).filePath(QStringLiteral("stop"));
    auto rebuilder = Worker::start({QStringLiteral("rebuild"), Worker::databaseArg(testDb()), stop});
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int i = 0; i < programs; ++i)
        workers.push_back(Worker::start({QStringLiteral("alloc"), Worker::databaseArg(testDb()), QStringLiteral("ORH_Sequence"),
                                         QString::number(keys)}));
    QSet<qlonglong> seen;
    qlonglong largest = 0;
    int count = 0;
    for (auto& w : workers) {
        ASSERT_TRUE(w->waitForFinished(300000)) << "worker did not finish";
        EXPECT_EQ(w->exitCode(), 0) << w->readAllStandardError().toStdString();
        for (const QByteArray& line : w->readAllStandardOutput().split('\n')) {
            if (line.isEmpty())
                continue;
            const qlonglong key = line.toLongLong();
            EXPECT_GT(key, 500);
            seen.insert(key);
            largest = std::max(largest, key);
            ++count;
        }
    }
    QFile(stop).open(QIODevice::WriteOnly);
    ASSERT_TRUE(rebuilder->waitForFinished(60000));
    EXPECT_EQ(rebuilder->exitCode(), 0) << rebuilder->readAllStandardError().toStdString();
    EXPECT_EQ(count, programs * keys);
    EXPECT_EQ(seen.size(), programs * keys);
    EXPECT_EQ(largest, 500 + programs * keys); // no gap at the end
    EXPECT_EQ(counter("ORH_Sequence").toLongLong(), largest);
}

ORDOLIN_ENGINE_TESTS(SequencerTest);

} // namespace
