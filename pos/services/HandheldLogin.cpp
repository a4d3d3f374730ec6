/*
 * Decodes the login form's values, finds the user they name, and keeps the login sessions and the
 * wrong logins per address. Both classes hold their state in hashes and take the time from the
 * caller. A session starts in Open, is renewed by Use, and is removed by Open, Use, Close or
 * End_Employee, which note the reason through Record so that Ended can give it later. Attempts
 * stands apart: Allowed reads the wait that Failed sets and Succeeded clears.
 */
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
        // Two characters must follow the sign: "%2" at the end of the text falls through and is
        // copied as it stands.
        if (c == QLatin1Char('%') && i + 2 < raw.size()) {
            const int high = hexValue(raw.at(i + 1));
            const int low = hexValue(raw.at(i + 2));
            if (high >= 0 && low >= 0) {
                // "%C7" gives 12 * 16 + 7 = 199, the byte of "Ç" in Windows-1254. Bytes are
                // gathered first and decoded together at the end.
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

bool Sessions::Idle_Too_Long(const Session& s, qint64 nowMs, int idleSeconds)
{
    // A clock set back ends the session as well: its idle time is unknown then.
    const qint64 idle = (nowMs - s.lastUsedMs) / 1000;
    // The division drops the fraction: with a limit of 60 s, a session idle for 60.9 s counts as
    // 60 and still lives. A clock set back by less than a second counts as 0.
    return idle < 0 || idle > idleSeconds;
}

QByteArray Sessions::Open(qint32 employee, const QString& stored, const QString& client, const QDateTime& now,
                          int idleSeconds)
{
    const qint64 nowMs = now.toMSecsSinceEpoch();
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        const bool replaced = it->employee == employee && it->client == client;
        if (replaced || Idle_Too_Long(*it, nowMs, idleSeconds)) {
            Record(it.key(), replaced ? Ending::Replaced : Ending::Idle);
            it = m_sessions.erase(it);
        } else {
            ++it;
        }
    }
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    // Eight words of 32 bits are 32 random bytes, written as 64 hex digits. Only the digest is
    // stored, so this return is the one chance to get the cookie's value.
    const QByteArray cookie = QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
    m_sessions.insert(Cookie_Digest(cookie), Session{employee, Password_Digest(stored), client, nowMs});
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
    // Converted once: a local time's conversion is dear, and this runs at every request.
    const qint64 nowMs = now.toMSecsSinceEpoch();
    if (Idle_Too_Long(*it, nowMs, idleSeconds)) {
        Record(it.key(), Ending::Idle);
        m_sessions.erase(it);
        return nullptr;
    }
    // A cookie carried to another address is refused there and stays good where it was given.
    if (it->client != client)
        return nullptr;
    // Renewed only after both checks, so a request from another address does not prolong the
    // session. The password digest is not compared here; it goes out with the session.
    it->lastUsedMs = nowMs;
    return &*it;
}

void Sessions::Close(const QByteArray& cookie)
{
    const QByteArray digest = Cookie_Digest(cookie);
    // Recorded only when a session was really removed: a second logout does not overwrite an
    // earlier ending, and an unknown cookie leaves no entry.
    if (m_sessions.remove(digest))
        Record(digest, Ending::Logged_Out);
}

void Sessions::Record(const QByteArray& digest, Ending why)
{
    // Kept for telling a terminal why it is logged out; forgotten in bulk so it never grows.
    if (m_ended.size() >= 4096)
        m_ended.clear();
    m_ended.insert(digest, why);
}

Sessions::Ending Sessions::Ended(const QByteArray& cookie) const
{
    if (cookie.isEmpty())
        return Ending::Never_Given;
    const QByteArray digest = Cookie_Digest(cookie);
    return m_sessions.contains(digest) ? Ending::Live : m_ended.value(digest, Ending::Never_Given);
}

void Sessions::End_Employee(qint32 employee)
{
    m_sessions.removeIf([this, employee](const auto& it) {
        if (it.value().employee != employee)
            return false;
        Record(it.key(), Ending::Password_Changed);
        return true;
    });
}

bool Attempts::Allowed(const QString& client, const QDateTime& now) const
{
    const auto it = m_records.constFind(client);
    // `until` stays invalid before the fifth failure, so the first ones bring no wait.
    return it == m_records.cend() || !it->until.isValid() || now >= it->until;
}

void Attempts::Failed(const QString& client, const QDateTime& now)
{
    Record& r = m_records[client];
    ++r.failures;
    if (r.failures >= Free_Attempts) {
        // The fifth failure gives 1 s, the sixth 2 s, the fourteenth 512 s; from the fifteenth on,
        // 1024 s is cut to 900. The cap of 10 keeps the shift small however many failures follow.
        const int steps = qMin(r.failures - Free_Attempts, 10);
        r.until = now.addSecs(qMin<qint64>(qint64(1) << steps, 15 * 60));
    }
}

void Attempts::Succeeded(const QString& client)
{
    m_records.remove(client);
}

} // namespace HandheldLogin
