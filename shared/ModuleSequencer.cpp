#include "ModuleSequencer.h"

#include "Database.h"
#include "ProgramEnd.h"
#include "SchemaBuilder.h"
#include "SchemaCatalogue.h"

#include <QSqlQuery>

#include <algorithm>
#include <limits>
#include <vector>

namespace ModuleSequencer {

const QString kRepairText =
    QStringLiteral("Sıralama Tablosu için Indexleme Gerekiyor : İşleme devam edebilmeniz için indexleme tablosunun yeniden "
                   "düzenlenmesi gerekli.\r\n\r\nbu işlem tek kullanıcı modda yapılmalı. Öncelikle (varsa) diğer "
                   "kullanıcıların sistemden ayrılmalarını sağlayın.\r\n\r\nİşlemi başlatmak için 'TAMAM' butonuna "
                   "tıklayın.\r\n\r\nBu işlem sadece bir kaç saniye sürecektir.");

namespace {

const Managed_Pair kPairs[] = {
    {"CALLS", "CAL_Sequence", true},      {"CUSTOMERS", "CST_Sequence", true},  {"FILEARCHIVE", "ARC_Sequence", true},
    {"ITEMS", "ITM_Sequence", true},      {"ORDERS_H", "ORH_Sequence", true},   {"ORDERS_D", "ORD_Sequence", false},
    {"RESERVATIONS", "RES_Sequence", true}, {"STOCKS_H", "STH_Sequence", true}, {"STOCKS_D", "STD_Sequence", false},
    {"VOUCHERS", "VCH_Sequence", true},   {"MDGROUPS", "MDG_Sequence", true},   {"MASSDISPATCHS", "MDP_Sequence", true},
    {"CUSTOMERS", "CST_Subscriber_Code", true, true},
};

// Key columns are 32-bit: a counter at the top cannot give another key.
constexpr qlonglong kLargestKey = std::numeric_limits<qint32>::max();

const Managed_Pair* findCounted(const QString& column)
{
    for (const Managed_Pair& p : kPairs)
        if (p.counted && column.compare(QLatin1StringView(p.column), Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

void report(const std::function<void(const QString&)>& log, const QString& text)
{
    if (log)
        log(text);
}

// A code whose number does not fit a key: it is not counted.
void reportOversized(const std::function<void(const QString&)>& log, const QString& table, const QString& column,
                     const QString& code)
{
    report(log, QStringLiteral("%1.%2: \"%3\" bir anahtar için çok büyük, sayılmadı.").arg(table, column, code.left(64)));
}

// Raises the pair's counter to at least `largest`, creating the row when it is missing; one
// statement, so that it never lowers a counter that another program raised meanwhile.
void raiseCounter(Database& db, const Managed_Pair& pair, long largest)
{
    const SqlDialect& d = db.dialect();
    db.execute(QStringLiteral("INSERT INTO SEQUENCER (SEQ_Table_Name, SEQ_Seq_Field, SEQ_Sequence, SEQ_Immediate_Lock) "
                              "VALUES (?, ?, ?, 0) ON CONFLICT (SEQ_Table_Name, SEQ_Seq_Field) DO UPDATE SET SEQ_Sequence = ")
                   + d.greatest(QStringLiteral("COALESCE(SEQUENCER.SEQ_Sequence, 0)"), QStringLiteral("excluded.SEQ_Sequence")),
               {QLatin1StringView(pair.table), QLatin1StringView(pair.column), qlonglong(largest)});
}

// The last of the next `count` keys of a counter (table and column bound), in one statement;
// none when the row is missing, empty, negative or too near the top of the key range for them
// all (a counter that is empty or negative is taken as missing, never counted on from).
std::optional<long> takeKeys(Database& db, const QVariantList& key, long count)
{
    QVariantList binds{qlonglong(count)};
    binds += key;
    binds << qlonglong(kLargestKey - count);
    const QVariant v = db.scalar(QStringLiteral("UPDATE SEQUENCER SET SEQ_Sequence = SEQ_Sequence + ? "
                                                "WHERE SEQ_Table_Name = ? AND SEQ_Seq_Field = ? "
                                                "AND SEQ_Sequence >= 0 AND SEQ_Sequence <= ? RETURNING SEQ_Sequence"),
                                 binds);
    if (v.isValid() && !v.isNull() && v.toLongLong() >= count)
        return long(v.toLongLong());
    return std::nullopt;
}

// Keys committed on the key connection for a save that then rolls back are given back, so
// that a failed save leaves the counters as they were: only while the counter still stands at
// the last of them (nobody took a key since) and no row holds one of them (none was stored
// some other way).
void giveBackOnRollback(Database& db, const Managed_Pair& pair, long last, long count)
{
    db.onRollback(QStringLiteral("UPDATE SEQUENCER SET SEQ_Sequence = SEQ_Sequence - ? WHERE SEQ_Table_Name = ? "
                                 "AND SEQ_Seq_Field = ? AND SEQ_Sequence = ? AND NOT EXISTS (SELECT 1 FROM %1 "
                                 "WHERE %2 BETWEEN ? AND ?)")
                      .arg(QLatin1StringView(pair.table), QLatin1StringView(pair.column)),
                  {qlonglong(count), QLatin1StringView(pair.table), QLatin1StringView(pair.column), qlonglong(last),
                   qlonglong(last - count + 1), qlonglong(last)});
}

// The largest digits value of a text column inside the embedded engine: one pass over the
// column without handing every code over. A code too large to count (-1) takes a second pass,
// which hands over only those codes to name them in the log.
// `table` and `codeColumn` name the codes in the log.
long digitsLargest(Database& db, const QString& column, const QString& from, const QString& table,
                   const QString& codeColumn, const std::function<void(const QString&)>& log)
{
    QSqlQuery m = db.query(QStringLiteral("SELECT MAX(ordolin_digits(%1)), MIN(ordolin_digits(%1)) FROM %2 "
                                          "WHERE %1 IS NOT NULL")
                               .arg(column, from));
    if (!m.next())
        return 0;
    if (m.value(1).isNull() || m.value(1).toLongLong() >= 0)
        return m.value(0).isNull() ? 0 : long(m.value(0).toLongLong());
    m.finish();
    db.forEachRow(QStringLiteral("SELECT %1 FROM %2 WHERE ordolin_digits(%1) < 0").arg(column, from), {},
                  [&](const QSqlQuery& q) { reportOversized(log, table, codeColumn, q.value(0).toString()); });
    const QVariant v = db.scalar(QStringLiteral("SELECT MAX(ordolin_digits(%1)) FROM %2 WHERE ordolin_digits(%1) >= 0")
                                     .arg(column, from));
    return v.isNull() ? 0 : long(v.toLongLong());
}

const char* const kWatchTriggers[] = {"SEQUENCER_CODE_AI", "SEQUENCER_CODE_AU"};

} // namespace

std::span<const Managed_Pair> Managed_Pairs()
{
    return kPairs;
}

std::optional<long> Digits_Value(const QString& text)
{
    qlonglong value = 0;
    for (QChar ch : text) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            continue;
        value = value * 10 + (ch.unicode() - u'0');
        if (value > kLargestKey)
            return std::nullopt;
    }
    return long(value);
}

long Largest_Key(Database& db, const Managed_Pair& pair, const std::function<void(const QString&)>& log)
{
    const QString table = QLatin1StringView(pair.table);
    const QString column = QLatin1StringView(pair.column);
    const Schema::ColumnDef* def = Schema::findColumn(table, column);
    if (def && def->type != Schema::ColType::VarChar) {
        const QVariant v = db.scalar(QStringLiteral("SELECT MAX(%1) AS NDX FROM %2").arg(column, table));
        return v.isNull() ? 0 : long(v.toLongLong());
    }
    // A code carries its number among other characters; the largest number counts, not the
    // largest text ("M.0099" sorts after "M.0100").
    if (db.engine() == Engine::Postgres && table == QLatin1String("CUSTOMERS")) {
        // Through the index on the codes' numbers: the largest that fits a key, and the few
        // codes too large to count, which are named in the log.
        const QString digits = Server_Digits(column);
        const QVariant v = db.scalar(QStringLiteral("SELECT MAX(%1) FROM %2 WHERE %1 <= %3").arg(digits, table).arg(kLargestKey));
        if (log)
            db.forEachRow(QStringLiteral("SELECT %1 FROM %2 WHERE %3 > %4").arg(column, table, digits).arg(kLargestKey), {},
                          [&](const QSqlQuery& q) {
                              reportOversized(log, table, column, q.value(0).toString());
                          });
        return v.isNull() ? 0 : long(v.toLongLong());
    }
    if (db.hasDigitsFunction())
        return digitsLargest(db, column, table, table, column, log);
    long largest = 0;
    QSqlQuery q = db.query(QStringLiteral("SELECT %1 AS THEVALUE FROM %2 WHERE %1 IS NOT NULL").arg(column, table));
    while (q.next()) {
        const QString text = q.value(0).toString();
        const std::optional<long> v = Digits_Value(text);
        if (!v)
            reportOversized(log, table, column, text);
        else if (*v > largest)
            largest = *v;
    }
    return largest;
}

QString Server_Digits(const QString& column)
{
    // Only the ASCII digits, as Digits_Value; an exact number of any length, NULL without digits.
    return QStringLiteral("(NULLIF(regexp_replace(%1, '[^0-9]', '', 'g'), '')::numeric)").arg(column);
}

bool Make_Code_Index(Database& db)
{
    if (db.engine() != Engine::Postgres)
        return false;
    const QString table = QStringLiteral("CUSTOMERS");
    const QString index = QLatin1StringView(kCodeIndex);
    if (db.indexExists(table, index))
        return false;
    TransactionScope tx(db, QLatin1StringView(SchemaBuilder::kSchemaLock));
    if (db.indexExists(table, index))
        return false;
    db.execute(QStringLiteral("CREATE INDEX %1 ON %2 (%3)").arg(index, table, Server_Digits(QStringLiteral("CST_Subscriber_Code"))));
    tx.commit();
    return true;
}

bool Make_Code_Watch(Database& db, const std::function<void(const QString&)>& log)
{
    if (db.engine() != Engine::Sqlite || !db.hasDigitsFunction())
        return false;
    const QString watch = QLatin1StringView(Schema::kCodeWatchTable);
    const QString largest = QLatin1StringView(Schema::kCodeLargestTable);
    auto present = [&] {
        const QStringList triggers = db.dialect().triggerNames(db.qdb());
        for (const char* t : kWatchTriggers)
            if (!triggers.contains(QLatin1StringView(t)))
                return false;
        return db.tableExists(watch) && db.exists(QStringLiteral("SELECT 1 FROM %1").arg(largest));
    };
    if (present())
        return false;
    TransactionScope tx(db, QLatin1StringView(SchemaBuilder::kSchemaLock));
    if (present())
        return false;
    // Triggers first, then the scan, in one write transaction: no code is written between.
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (SCW_Code TEXT)").arg(watch));
    db.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (SCL_Largest INTEGER NOT NULL)").arg(largest));
    for (const char* t : kWatchTriggers)
        db.execute(QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(QLatin1StringView(t)));
    db.execute(QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON CUSTOMERS WHEN NEW.CST_Subscriber_Code IS NOT NULL "
                              "BEGIN INSERT INTO %2 (SCW_Code) VALUES (NEW.CST_Subscriber_Code); END")
                   .arg(QLatin1StringView(kWatchTriggers[0]), watch));
    db.execute(QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF CST_Subscriber_Code ON CUSTOMERS "
                              "WHEN NEW.CST_Subscriber_Code IS NOT NULL "
                              "BEGIN INSERT INTO %2 (SCW_Code) VALUES (NEW.CST_Subscriber_Code); END")
                   .arg(QLatin1StringView(kWatchTriggers[1]), watch));
    const long all = digitsLargest(db, QStringLiteral("CST_Subscriber_Code"), QStringLiteral("CUSTOMERS"),
                                   QStringLiteral("CUSTOMERS"), QStringLiteral("CST_Subscriber_Code"), log);
    db.execute(QStringLiteral("DELETE FROM %1").arg(watch));
    db.execute(QStringLiteral("DELETE FROM %1").arg(largest));
    db.execute(QStringLiteral("INSERT INTO %1 (SCL_Largest) VALUES (?)").arg(largest), {qlonglong(all)});
    tx.commit();
    return true;
}

std::optional<long> Kept_Largest_Code(Database& db, const std::function<void(const QString&)>& log)
{
    if (db.engine() != Engine::Sqlite || !db.hasDigitsFunction()
        || !db.tableExists(QLatin1StringView(Schema::kCodeLargestTable)))
        return std::nullopt;
    const QString watch = QLatin1StringView(Schema::kCodeWatchTable);
    const QString largest = QLatin1StringView(Schema::kCodeLargestTable);
    // The usual start: nothing noted since, one row read.
    QSqlQuery q = db.query(QStringLiteral("SELECT (SELECT MAX(SCL_Largest) FROM %1), EXISTS (SELECT 1 FROM %2)")
                               .arg(largest, watch));
    if (!q.next() || q.value(0).isNull())
        return std::nullopt;
    const long kept = long(q.value(0).toLongLong());
    const bool noted = q.value(1).toBool();
    q.finish();
    if (!noted)
        return kept;
    TransactionScope tx(db);
    const long seen = digitsLargest(db, QStringLiteral("SCW_Code"), watch, QStringLiteral("CUSTOMERS"),
                                    QStringLiteral("CST_Subscriber_Code"), log);
    db.execute(QStringLiteral("UPDATE %1 SET SCL_Largest = MAX(SCL_Largest, ?)").arg(largest), {qlonglong(seen)});
    db.execute(QStringLiteral("DELETE FROM %1").arg(watch));
    const long now = long(db.scalar(QStringLiteral("SELECT MAX(SCL_Largest) FROM %1").arg(largest)).toLongLong());
    tx.commit();
    return now;
}

long Get_Sequence(Database& db, const QString& keyColumn)
{
    return Get_Sequence_Block(db, keyColumn, 1);
}

long Get_Sequence_Block(Database& db, const QString& keyColumn, long count)
{
    const Managed_Pair* pair = findCounted(keyColumn);
    if (!pair)
        throw DbError(QString::fromUtf8(kNoCounterText) + keyColumn);
    // No block is as large as the key range, and none is empty: a count past it is used up.
    if (count < 1 || count > kLargestKey)
        throw DbError(QString::fromUtf8(count < 1 ? kNoCounterText : kRangeUsedUpText) + QLatin1StringView(pair->column));
    const QVariantList key{QLatin1StringView(pair->table), QLatin1StringView(pair->column)};
    // Inside a save on the server the keys are taken and committed on the key connection, so
    // the counter row is not held until the save ends.
    Database& keys = db.keyConnection();
    if (const std::optional<long> last = takeKeys(keys, key, count)) {
        if (&keys != &db && !pair->textCode)
            giveBackOnRollback(db, *pair, *last, count);
        return *last - count + 1;
    }
    // A missing or broken counter row is made on the caller's connection, inside its own
    // transaction when it has one (a save that rolls back leaves the counters as they were),
    // from the table's largest key under the counter lock, so that two programs that find it
    // missing at once agree on it. The open transaction then holds the row.
    {
        TransactionScope tx(db, QStringLiteral("ordolin-sequencer"));
        raiseCounter(db, *pair, Largest_Key(db, *pair));
        tx.commit();
    }
    db.keepKeysHere();
    if (const std::optional<long> last = takeKeys(db, key, count))
        return *last - count + 1;
    // No key: tell a used-up range from a counter that could not be made.
    const QVariant top = db.scalar(QStringLiteral("SELECT SEQ_Sequence FROM SEQUENCER WHERE SEQ_Table_Name = ? AND "
                                                  "SEQ_Seq_Field = ?"),
                                   key);
    const bool usedUp = top.isValid() && !top.isNull() && top.toLongLong() > kLargestKey - count;
    throw DbError(QString::fromUtf8(usedUp ? kRangeUsedUpText : kNoCounterText) + QLatin1StringView(pair->column));
}

std::vector<long> Get_Sequences(Database& db, std::span<const QString> keyColumns)
{
    std::vector<long> out(keyColumns.size(), 0);
    Database& keys = db.keyConnection();
    // The counters that one statement may raise together: counted row keys, each once.
    std::vector<const Managed_Pair*> together;
    std::vector<size_t> at;
    for (size_t i = 0; i < keyColumns.size(); ++i) {
        const Managed_Pair* pair = findCounted(keyColumns[i]);
        if (pair && !pair->textCode && std::find(together.begin(), together.end(), pair) == together.end()) {
            together.push_back(pair);
            at.push_back(i);
        }
    }
    if (&keys != &db && together.size() > 1) {
        QStringList which;
        QVariantList binds;
        for (const Managed_Pair* pair : together) {
            which << QStringLiteral("(SEQ_Table_Name = ? AND SEQ_Seq_Field = ?)");
            binds << QLatin1StringView(pair->table) << QLatin1StringView(pair->column);
        }
        binds << qlonglong(kLargestKey - 1);
        // The rows are locked in the order of their names before any is raised.
        keys.forEachRow(QStringLiteral("WITH l AS (SELECT SEQ_Table_Name AS t, SEQ_Seq_Field AS f FROM SEQUENCER WHERE ")
                            + which.join(QStringLiteral(" OR "))
                            + QStringLiteral(" ORDER BY 1, 2 FOR UPDATE) UPDATE SEQUENCER SET SEQ_Sequence = SEQ_Sequence + 1 "
                                             "FROM l WHERE SEQ_Table_Name = l.t AND SEQ_Seq_Field = l.f AND "
                                             "SEQ_Sequence >= 0 AND SEQ_Sequence <= ? "
                                             "RETURNING SEQ_Table_Name, SEQ_Seq_Field, SEQ_Sequence"),
                        binds, [&](const QSqlQuery& q) {
                            const long last = long(q.value(2).toLongLong());
                            for (size_t k = 0; k < together.size(); ++k) {
                                const Managed_Pair& pair = *together[k];
                                if (last < 1 || out[at[k]] != 0 || q.value(0).toString() != QLatin1StringView(pair.table)
                                    || q.value(1).toString() != QLatin1StringView(pair.column))
                                    continue;
                                out[at[k]] = last;
                                giveBackOnRollback(db, pair, last, 1);
                            }
                        });
    }
    for (size_t i = 0; i < keyColumns.size(); ++i)
        if (out[i] == 0)
            out[i] = Get_Sequence(db, keyColumns[i]);
    return out;
}

long Insert_With_Key(Database& db, const QString& keyColumn, const QString& insertHead, const QString& values,
                     const QVariantList& binds)
{
    const Managed_Pair* pair = findCounted(keyColumn);
    if (!pair || pair->textCode)
        throw DbError(QString::fromUtf8(kNoCounterText) + keyColumn);
    if (db.engine() == Engine::Postgres && !db.inTransaction()) {
        // takeKeys for one key, folded into the insert: no row when the counter is missing,
        // broken or at the top, and then nothing is written.
        QVariantList all{QLatin1StringView(pair->table), QLatin1StringView(pair->column), qlonglong(kLargestKey - 1)};
        all += binds;
        const QVariant key = db.scalar(
            QStringLiteral("WITH k AS (UPDATE SEQUENCER SET SEQ_Sequence = SEQ_Sequence + 1 WHERE SEQ_Table_Name = ? "
                           "AND SEQ_Seq_Field = ? AND SEQ_Sequence >= 0 AND SEQ_Sequence <= ? RETURNING SEQ_Sequence) ")
                + insertHead + QStringLiteral(" SELECT k.SEQ_Sequence, ") + values + QStringLiteral(" FROM k RETURNING ")
                + QLatin1StringView(pair->column),
            all);
        if (key.isValid() && !key.isNull())
            return long(key.toLongLong());
    }
    TransactionScope tx(db);
    const long key = Get_Sequence(db, keyColumn);
    QVariantList all{qlonglong(key)};
    all += binds;
    db.execute(insertHead + QStringLiteral(" VALUES (?, ") + values + QStringLiteral(")"), all);
    tx.commit();
    return key;
}

namespace {

// A counted pair as the start-up check finds it: its counter row and its table's largest key.
struct CounterState {
    const Managed_Pair* pair;
    bool rowPresent = false;
    QVariant counter;
    long largest = 0;

    bool behind() const { return !rowPresent || counter.isNull() || counter.toLongLong() < largest; }
};

// Every counted pair: the counters in one query, each table's largest key once, so that the
// check and the raise that follows it share the values (the subscriber codes are a scan).
std::vector<CounterState> readCounters(Database& db, const std::function<void(const QString&)>& log)
{
    std::vector<CounterState> out;
    QStringList rows;
    QVariantList binds;
    for (const Managed_Pair& p : kPairs) {
        if (!p.counted)
            continue;
        rows << QStringLiteral("(?, ?, ?)");
        binds << qlonglong(out.size()) << QLatin1StringView(p.table) << QLatin1StringView(p.column);
        out.push_back({&p, false, QVariant(), 0});
    }
    // The pairs are joined as bound values, so that a row matches exactly as the lookup of
    // Get_Sequence matches it. VALUES names its columns column1... on both engines.
    QSqlQuery q = db.query(QStringLiteral("SELECT v.column1, s.SEQ_Sequence FROM (VALUES ") + rows.join(QStringLiteral(", "))
                               + QStringLiteral(") AS v JOIN SEQUENCER s ON s.SEQ_Table_Name = v.column2 "
                                                "AND s.SEQ_Seq_Field = v.column3"),
                           binds);
    while (q.next()) {
        CounterState& state = out.at(size_t(q.value(0).toLongLong()));
        if (state.rowPresent)
            continue;
        state.rowPresent = true;
        state.counter = q.value(1);
    }
    q.finish();
    for (CounterState& state : out) {
        std::optional<long> kept;
        if (state.pair->textCode)
            kept = Kept_Largest_Code(db, log);
        state.largest = kept ? *kept : Largest_Key(db, *state.pair, log);
    }
    return out;
}

bool anyBehind(const std::vector<CounterState>& counters, bool& missingRow)
{
    missingRow = false;
    bool behind = false;
    for (const CounterState& state : counters) {
        missingRow = missingRow || !state.rowPresent;
        behind = behind || state.behind();
    }
    return behind;
}

} // namespace

bool Counters_Behind(Database& db, bool& missingRow, const std::function<void(const QString&)>& log)
{
    return anyBehind(readCounters(db, log), missingRow);
}

bool No_Zero_Keys(Database& db)
{
    for (const Managed_Pair& p : kPairs) {
        if (p.textCode)
            continue;
        if (db.exists(QStringLiteral("SELECT %1 FROM %2 WHERE %1 = 0 LIMIT 1").arg(QLatin1StringView(p.column), QLatin1StringView(p.table))))
            return false;
    }
    return true;
}

void Delete_Zero_Key_Rows(Database& db)
{
    TransactionScope tx(db);
    for (const Managed_Pair& p : kPairs) {
        if (p.textCode)
            continue;
        db.execute(QStringLiteral("DELETE FROM %2 WHERE %1 = 0").arg(QLatin1StringView(p.column), QLatin1StringView(p.table)));
    }
    tx.commit();
}

void Rebuild_Sequencer(Database& db, const std::function<void(const QString&)>& log)
{
    for (const Managed_Pair& p : kPairs)
        if (p.counted)
            raiseCounter(db, p, Largest_Key(db, p, log));
}

void Check_Sequencer(Database& db, const Confirm& confirm, const std::function<void(const QString&)>& log)
{
    const std::vector<CounterState> counters = readCounters(db, log);
    bool missingRow = false;
    const bool behind = anyBehind(counters, missingRow);
    const bool zeroKeys = !No_Zero_Keys(db);
    if (zeroKeys) {
        if (!missingRow && confirm && !confirm(QLatin1StringView(kRepairTitle), kRepairText))
            throw ProgramEnd(QLatin1StringView(kRepairTitle), QString(), ProgramEnd::Icon::None);
        Delete_Zero_Key_Rows(db);
        report(log, QStringLiteral("Anahtarı 0 olan kayıtlar silindi."));
    }
    if (behind) {
        // The largest keys read above serve: deleted rows only lower them, and programs
        // that insert meanwhile take their keys from the counters, which only ever rise.
        for (const CounterState& state : counters)
            if (state.behind())
                raiseCounter(db, *state.pair, state.largest);
        report(log, missingRow ? QStringLiteral("Sayaç tablosu tablolardan yeniden oluşturuldu.")
                               : QStringLiteral("Geride kalan sayaçlar tabloların en büyük anahtarına yükseltildi."));
    }
}

} // namespace ModuleSequencer
