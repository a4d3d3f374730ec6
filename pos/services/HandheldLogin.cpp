#include "HandheldLogin.h"

#include "PasswordHash.h"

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

QByteArray Sessions::Open(int user, const QString& client)
{
    for (auto it = m_sessions.begin(); it != m_sessions.end();) {
        if (it->user == user && it->client == client)
            it = m_sessions.erase(it);
        else
            ++it;
    }
    quint32 words[8];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray cookie = QByteArray(reinterpret_cast<const char*>(words), sizeof words).toHex();
    m_sessions.insert(cookie, Session{user, client});
    return cookie;
}

int Sessions::User_Of(const QByteArray& cookie) const
{
    const auto it = m_sessions.constFind(cookie);
    return it == m_sessions.cend() ? -1 : it->user;
}

void Sessions::Close(const QByteArray& cookie)
{
    m_sessions.remove(cookie);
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
