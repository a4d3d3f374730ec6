#include "HandheldLogin.h"

#include "PasswordHash.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringDecoder>

namespace HandheldLogin {

QString Decode_Form_Value(const QString& raw)
{
    auto hexValue = [](QChar c) -> int {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9')
            return u - '0';
        if (u >= 'a' && u <= 'f')
            return u - 'a' + 10;
        if (u >= 'A' && u <= 'F')
            return u - 'A' + 10;
        return -1;
    };
    QByteArray bytes;
    bytes.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c == QLatin1Char('+')) {
            bytes += ' ';
            continue;
        }
        if (c == QLatin1Char('%') && i + 2 < raw.size()) {
            const int high = hexValue(raw.at(i + 1));
            const int low = hexValue(raw.at(i + 2));
            if (high >= 0 && low >= 0) {
                bytes += char(high * 16 + low);
                i += 2;
                continue;
            }
        }
        // Characters of the target are single bytes already.
        bytes += c.unicode() < 0x100 ? char(c.unicode()) : '?';
    }
    QStringDecoder decoder("windows-1254");
    return decoder.decode(bytes);
}

int Find_User(const QList<Terminal_User>& users, const QString& name, const QString& password)
{
    for (qsizetype i = users.size() - 1; i >= 0; --i) {
        const Terminal_User& u = users.at(i);
        if (u.EMP_Name == name && PasswordHash::verify(password, u.EMP_Program_Password))
            return int(i);
    }
    return -1;
}

namespace {

QByteArray Cookie_Digest(const QByteArray& cookie)
{
    return QCryptographicHash::hash(cookie, QCryptographicHash::Sha256);
}

} // namespace

QByteArray Sessions::Password_Digest(const QString& stored)
{
    return QCryptographicHash::hash(stored.toUtf8(), QCryptographicHash::Sha256);
}

bool Sessions::Idle_Too_Long(const Session& s, const QDateTime& now, int idleSeconds)
{
    // A clock set back ends the session as well: its idle time is unknown then.
    const qint64 idle = s.lastUsed.secsTo(now);
    return idle < 0 || idle > idleSeconds;
}

QByteArray Sessions::Open(qint32 employee, const QString& stored, const QString& client, const QDateTime& now,
                          int idleSeconds)
{
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        if ((it->employee == employee && it->client == client) || Idle_Too_Long(*it, now, idleSeconds))
            it = m_sessions.erase(it);
        else
            ++it;
    }
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray cookie = QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
    m_sessions.insert(Cookie_Digest(cookie), Session{employee, Password_Digest(stored), client, now});
    return cookie;
}

const Sessions::Session* Sessions::Use(const QByteArray& cookie, const QString& client, const QDateTime& now,
                                       int idleSeconds)
{
    if (cookie.isEmpty())
        return nullptr;
    const auto it = m_sessions.find(Cookie_Digest(cookie));
    if (it == m_sessions.end())
        return nullptr;
    if (Idle_Too_Long(*it, now, idleSeconds)) {
        m_sessions.erase(it);
        return nullptr;
    }
    // A cookie carried to another address is refused there and stays good where it was given.
    if (it->client != client)
        return nullptr;
    it->lastUsed = now;
    return &*it;
}

void Sessions::Close(const QByteArray& cookie)
{
    m_sessions.remove(Cookie_Digest(cookie));
}

void Sessions::End_Employee(qint32 employee)
{
    m_sessions.removeIf([employee](const auto& it) { return it.value().employee == employee; });
}

bool Attempts::Allowed(const QString& client, const QDateTime& now) const
{
    const auto it = m_records.constFind(client);
    return it == m_records.cend() || !it->until.isValid() || now >= it->until;
}

void Attempts::Failed(const QString& client, const QDateTime& now)
{
    Record& r = m_records[client];
    ++r.failures;
    if (r.failures >= Free_Attempts) {
        const int steps = qMin(r.failures - Free_Attempts, 10);
        r.until = now.addSecs(qMin<qint64>(qint64(1) << steps, 15 * 60));
    }
}

void Attempts::Succeeded(const QString& client)
{
    m_records.remove(client);
}

} // namespace HandheldLogin
