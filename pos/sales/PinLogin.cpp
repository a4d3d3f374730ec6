#include "PinLogin.h"

#include "Database.h"
#include "PasswordHash.h"

#include <QElapsedTimer>
#include <algorithm>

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
    qint32 found = -1;
    QString stored;
    while (q.next()) {
        const QString raw = q.value(1).toString();
        const QString candidate = raw.trimmed();
        if (!candidate.isEmpty() && PasswordHash::verify(pin, candidate)) {
            found = q.value(0).toInt();
            stored = raw;
            break;
        }
    }
    q.finish();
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
