#include "PinLogin.h"

#include "AppContext.h"
#include "Database.h"
#include "ModuleGeneral.h"
#include "PasswordHash.h"
#include "PinIndex.h"
#include "SettingsStore.h"

#include <QDateTime>
#include <algorithm>
#include <atomic>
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

} // namespace

PinLogin::PinLogin(Database& db, SettingsStore& settings, QString settingsGroup, std::function<void(const QString&)> log)
    : m_db(db), m_settings(settings), m_group(std::move(settingsGroup)), m_log(std::move(log))
{
    load();
}

PinLogin::PinLogin(AppContext& ctx)
    // A group of its own: the program's group, once it exists, is read as configured.
    : PinLogin(ctx.db(), ctx.Settings, ctx.settingsGroup() + QStringLiteral(" PIN"),
               [&ctx](const QString& text) { ModuleGeneral::Write_Log(ctx, QStringLiteral("Login()"), 0, text); })
{
}

QString PinLogin::Failures_Setting()
{
    return QStringLiteral("Wrong PINs");
}

QString PinLogin::Next_Try_Setting()
{
    return QStringLiteral("Next PIN Try");
}

qint64 PinLogin::now() const
{
    // Wall-clock time, as the kept time must mean the same after a restart.
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

void PinLogin::load()
{
    bool countRead = false;
    bool timeRead = false;
    const int failures = m_settings.value(m_group, Failures_Setting()).toInt(&countRead);
    const qint64 until = m_settings.value(m_group, Next_Try_Setting()).toLongLong(&timeRead);
    if (countRead && failures >= 0)
        m_failures = failures;
    if (timeRead)
        m_blockedUntil = until;
}

void PinLogin::save()
{
    // A settings file that cannot be written leaves the count in memory for this lock screen.
    m_settings.setValue(m_group, Failures_Setting(), QString::number(m_failures));
    m_settings.setValue(m_group, Next_Try_Setting(), QString::number(m_blockedUntil));
}

int PinLogin::Pause_After(int failures)
{
    if (failures < 5)
        return 0;
    const int doublings = std::min(failures - 5, 6);
    return std::min(1000 << doublings, 60000);
}

qint64 PinLogin::Pause_Before_Next(qint64 nowMs) const
{
    return std::clamp<qint64>(m_blockedUntil - nowMs, 0, Pause_After(m_failures));
}

PinLogin::Result PinLogin::Login(const QString& pin)
{
    if (pin.isEmpty())
        return {Status::Empty, -1};
    load();
    const qint64 t = now();
    if (Pause_Before_Next(t) > 0)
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
        ++m_failures;
        m_blockedUntil = t + Pause_After(m_failures);
        save();
        if (m_log && Pause_After(m_failures) > 0)
            m_log(QStringLiteral("Üst üste %1 hatalı PIN; sonraki deneme %2 sn sonra.")
                      .arg(m_failures)
                      .arg(Pause_After(m_failures) / 1000));
        return {Status::Wrong, -1};
    }
    if (m_failures != 0 || m_blockedUntil != 0) {
        m_failures = 0;
        m_blockedUntil = 0;
        save();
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
