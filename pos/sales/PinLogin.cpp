#include "PinLogin.h"

#include "Database.h"
#include "PasswordHash.h"

#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

qint64 monotonicMs()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

// Each check is a slow hash on purpose, so the stored values are checked on every core at once;
// the lowest position that matches wins, as a check in order would find it.
std::ptrdiff_t firstMatch(const QString& pin, const std::vector<QString>& candidates)
{
    const size_t none = candidates.size();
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

qint64 PinLogin::now() const
{
    return m_clock ? m_clock() : monotonicMs();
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
    return std::max<qint64>(0, m_blockedUntil - nowMs);
}

PinLogin::Result PinLogin::Login(const QString& pin)
{
    if (pin.isEmpty())
        return {Status::Empty, -1};
    const qint64 t = now();
    if (Pause_Before_Next(t) > 0)
        return {Status::Waiting, -1};
    QSqlQuery q = m_db.query(QStringLiteral("SELECT EMP_Sequence, EMP_Program_Password FROM EMPLOYEES "
                                            "WHERE EMP_Program_Password IS NOT NULL ORDER BY EMP_Sequence"));
    std::vector<qint32> sequences;
    std::vector<QString> raws, candidates;
    while (q.next()) {
        sequences.push_back(q.value(0).toInt());
        raws.push_back(q.value(1).toString());
        candidates.push_back(raws.back().trimmed());
    }
    q.finish();
    const std::ptrdiff_t match = firstMatch(pin, candidates);
    const qint32 found = match < 0 ? -1 : sequences[size_t(match)];
    const QString stored = match < 0 ? QString() : raws[size_t(match)];
    if (found < 0) {
        ++m_failures;
        m_blockedUntil = t + Pause_After(m_failures);
        return {Status::Wrong, -1};
    }
    m_failures = 0;
    m_blockedUntil = 0;
    if (!PasswordHash::isHashed(stored.trimmed())) {
        // Replace the legacy clear value, unless another workstation did it meanwhile.
        m_db.execute(QStringLiteral("UPDATE EMPLOYEES SET EMP_Program_Password = ? WHERE EMP_Sequence = ? AND "
                                    "EMP_Program_Password = ?"),
                     {PasswordHash::hash(pin), found, stored});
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
