#include "PinLogin.h"

#include "AppContext.h"
#include "Database.h"
#include "DbError.h"
#include "ModuleGeneral.h"
#include "PasswordHash.h"
#include "PinIndex.h"
#include "SchemaCatalogue.h"

#include <QDateTime>
#include <QFile>
#include <QSqlQuery>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Each check is a slow hash on purpose, so many stored values (employees that still lack their
// fast entry) are checked on every core at once; the lowest position that matches wins, as a
// check in order would find it.
std::ptrdiff_t firstMatch(const QString& pin, const std::vector<QString>& candidates, bool parallel)
{
    const size_t none = candidates.size();
    if (!parallel) {
        for (size_t i = 0; i < none; ++i)
            if (!candidates[i].isEmpty() && PasswordHash::verify(pin, candidates[i]))
                return std::ptrdiff_t(i);
        return -1;
    }
    std::atomic<size_t> next{0};
    std::atomic<size_t> best{none};
    auto work = [&] {
        for (;;) {
            const size_t i = next.fetch_add(1);
            if (i >= none || i >= best.load())
                return;
            if (!candidates[i].isEmpty() && PasswordHash::verify(pin, candidates[i])) {
                size_t current = best.load();
                while (i < current && !best.compare_exchange_weak(current, i)) {
                }
                return; // this worker's later positions are all higher
            }
        }
    };
    const size_t workers = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, std::max<size_t>(none, 1));
    std::vector<std::thread> threads;
    for (size_t k = 1; k < workers; ++k)
        threads.emplace_back(work);
    work();
    for (std::thread& t : threads)
        t.join();
    return best.load() == none ? -1 : std::ptrdiff_t(best.load());
}

constexpr const char* kGuardTable = Schema::kPinGuardTable;
// One row for every lock screen of the database.
QString guardName()
{
    return QStringLiteral("PIN");
}

QString bootIdOfMachine()
{
    QFile f(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.readLine(64)).trimmed();
}

} // namespace

PinLogin::PinLogin(Database& db, std::function<void(const QString&)> log) : m_db(db), m_log(std::move(log))
{
    try {
        read();
    } catch (const DbError&) {
        // The lock screen opens all the same; the first PIN reads the count again, and its
        // failure goes to the caller.
    }
}

PinLogin::PinLogin(AppContext& ctx)
    : PinLogin(ctx.db(), [&ctx](const QString& text) { ModuleGeneral::Write_Log(ctx, QStringLiteral("Login()"), 0, text); })
{
}

PinLogin::Clock PinLogin::System_Clock()
{
    // steady_clock is the machine's monotonic clock, counted from its start in every program.
    return {[] { return QDateTime::currentMSecsSinceEpoch(); },
            [] {
                return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now().time_since_epoch())
                                  .count());
            },
            [] {
                static const QString id = bootIdOfMachine();
                return id;
            }};
}

PinLogin::Record PinLogin::read()
{
    const QString table = QLatin1StringView(kGuardTable);
    if (!m_tableReady) {
        // Made under a lock of its own, so that lock screens starting together make it once.
        if (!m_db.tableExists(table)) {
            TransactionScope tx(m_db, QStringLiteral("ordolin-pin-guard"));
            if (!m_db.tableExists(table))
                m_db.execute(QStringLiteral("CREATE TABLE %1 (PG_Name VARCHAR(32) NOT NULL PRIMARY KEY, PG_Failures INTEGER NOT NULL, "
                                            "PG_Last_Failure BIGINT NOT NULL, PG_Boot VARCHAR(64) NOT NULL, "
                                            "PG_Since_Boot BIGINT NOT NULL)")
                                 .arg(table));
            tx.commit();
        }
        m_db.execute(QStringLiteral("INSERT INTO %1 (PG_Name, PG_Failures, PG_Last_Failure, PG_Boot, PG_Since_Boot) "
                                    "VALUES (?, 0, 0, '', 0) ON CONFLICT (PG_Name) DO NOTHING")
                         .arg(table),
                     {guardName()});
        m_tableReady = true;
    }
    Record r;
    QSqlQuery q = m_db.query(
        QStringLiteral("SELECT PG_Failures, PG_Last_Failure, PG_Boot, PG_Since_Boot FROM %1 WHERE PG_Name = ?").arg(table),
        {guardName()});
    if (q.next()) {
        r.failures = std::max(q.value(0).toInt(), 0);
        r.wallMs = q.value(1).toLongLong();
        r.bootId = q.value(2).toString().trimmed();
        r.monotonicMs = q.value(3).toLongLong();
    }
    q.finish();
    m_failures = r.failures;
    return r;
}

int PinLogin::Pause_After(int failures)
{
    if (failures < 5)
        return 0;
    const int doublings = std::min(failures - 5, 6);
    return std::min(1000 << doublings, 60000);
}

qint64 PinLogin::remaining(const Record& r)
{
    const qint64 pause = Pause_After(r.failures);
    if (pause == 0)
        return 0;
    const qint64 monotonic = m_clock.monotonicMs();
    // Stored on this machine since it started: measured exactly, whatever the wall clock says.
    if (!r.bootId.isEmpty() && r.bootId == m_clock.bootId())
        return std::clamp<qint64>(pause - (monotonic - r.monotonicMs), 0, pause);
    // Another machine's or an earlier start's: the wall clock gives the rest once, and this
    // program counts it down on its own clock, so that moving the wall clock later ends nothing.
    if (!(m_heldFor == r)) {
        m_heldFor = r;
        m_heldUntil = monotonic + std::clamp<qint64>(r.wallMs + pause - m_clock.wallMs(), 0, pause);
    }
    return std::clamp<qint64>(m_heldUntil - monotonic, 0, pause);
}

qint64 PinLogin::Pause_Before_Next()
{
    return remaining(read());
}

PinLogin::Result PinLogin::Login(const QString& pin)
{
    if (pin.isEmpty())
        return {Status::Empty, -1};
    if (Pause_Before_Next() > 0)
        return {Status::Waiting, -1};
    // The employee is found by the keyed fast hash of the PIN; only that row and the rows whose
    // entry is missing or stale (set before the entry existed) get the slow check.
    const QByteArray key = PinIndex::Installation_Key(m_db);
    const QByteArray code = PinIndex::Pin_Code(key, pin);
    QSqlQuery q = m_db.query(QStringLiteral("SELECT EMP_Sequence, EMP_Program_Password, EMP_PIN_Lookup FROM EMPLOYEES "
                                            "WHERE EMP_Program_Password IS NOT NULL ORDER BY EMP_Sequence"));
    std::vector<qint32> sequences;
    std::vector<QString> raws, candidates;
    std::vector<bool> indexed;
    while (q.next()) {
        const QString raw = q.value(1).toString();
        if (raw.trimmed().isEmpty())
            continue; // no password yet: nothing logs on as this employee
        const QString entry = q.value(2).toString();
        const bool current = PinIndex::Entry_Current(key, entry, raw);
        if (current && !PinIndex::Entry_Matches(entry, code))
            continue;
        sequences.push_back(q.value(0).toInt());
        raws.push_back(raw);
        candidates.push_back(raw.trimmed());
        indexed.push_back(current);
    }
    q.finish();
    // Rows found by their entry are checked in order, so that a shared PIN costs one slow hash.
    const bool unindexed = std::find(indexed.begin(), indexed.end(), false) != indexed.end();
    const std::ptrdiff_t match = firstMatch(pin, candidates, unindexed);
    const qint32 found = match < 0 ? -1 : sequences[size_t(match)];
    const QString stored = match < 0 ? QString() : raws[size_t(match)];
    if (found < 0) {
        // Counted in one statement, so that wrong PINs at two lock screens at once both count.
        QSqlQuery up = m_db.query(QStringLiteral("UPDATE %1 SET PG_Failures = PG_Failures + 1, PG_Last_Failure = ?, PG_Boot = ?, "
                                                 "PG_Since_Boot = ? WHERE PG_Name = ? RETURNING PG_Failures")
                                      .arg(QLatin1StringView(kGuardTable)),
                                  {m_clock.wallMs(), m_clock.bootId(), m_clock.monotonicMs(), guardName()});
        m_failures = up.next() ? up.value(0).toInt() : m_failures + 1;
        up.finish();
        if (m_log && Pause_After(m_failures) > 0)
            m_log(QStringLiteral("Üst üste %1 hatalı PIN; sonraki deneme %2 sn sonra.")
                      .arg(m_failures)
                      .arg(Pause_After(m_failures) / 1000));
        return {Status::Wrong, -1};
    }
    if (m_failures != 0) {
        m_db.execute(QStringLiteral("UPDATE %1 SET PG_Failures = 0 WHERE PG_Name = ?").arg(QLatin1StringView(kGuardTable)),
                     {guardName()});
        m_failures = 0;
    }
    // Unless another workstation changed the password meanwhile: a legacy clear value is
    // replaced by its hash, a missing entry is filled.
    if (!PasswordHash::isHashed(stored.trimmed())) {
        const QString hash = PasswordHash::hash(pin);
        m_db.execute(QStringLiteral("UPDATE EMPLOYEES SET EMP_Program_Password = ?, EMP_PIN_Lookup = ? WHERE EMP_Sequence = ? "
                                    "AND EMP_Program_Password = ?"),
                     {hash, PinIndex::Entry(key, pin, hash), found, stored});
    } else if (!indexed[size_t(match)]) {
        m_db.execute(QStringLiteral("UPDATE EMPLOYEES SET EMP_PIN_Lookup = ? WHERE EMP_Sequence = ? AND EMP_Program_Password = ?"),
                     {PinIndex::Entry(key, pin, stored), found, stored});
    }
    return {Status::Accepted, found};
}

bool PinLogin::No_PIN_Set()
{
    return !m_db.exists(QStringLiteral("SELECT EMP_Sequence FROM EMPLOYEES WHERE EMP_Program_Password IS NOT NULL "
                                       "AND TRIM(EMP_Program_Password) <> ''"));
}

QString PinLogin::No_PIN_Notice()
{
    return QStringLiteral("Henüz hiçbir çalışanın PIN'i yok. Lütfen önce Pravik'te bir çalışana şifre belirleyin.");
}
