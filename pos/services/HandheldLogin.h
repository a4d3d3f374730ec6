#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

// Who may use the handheld pages: the users, the login check, the login cookies and the
// refusals after repeated wrong passwords. UI thread; the clock is the caller's.
namespace HandheldLogin {

struct Terminal_User {
    qint32 EMP_Sequence = 0;
    QString EMP_Name;
    QString EMP_Program_Password; // as stored: a hash, or a legacy clear value
};

// A query value as the login form sends it: "+" is a blank and "%XX" a byte of Windows-1254,
// the pages' code page. A broken escape is kept as it is.
QString Decode_Form_Value(const QString& raw);

// The index of the user with this name and password, the last one when several match; -1
// for none. Passwords are checked against the stored value in constant time.
int Find_User(const QList<Terminal_User>& users, const QString& name, const QString& password);

// Random login cookies, each naming one employee, the address it was given to and the stored
// password it was given for. A cookie is kept by its SHA-256 digest, so looking one up takes
// no time that depends on how much of a guess was right. A session ends at its logout, after
// `idleSeconds` without a request, or when its employee's stored password no longer matches.
class Sessions
{
public:
    struct Session {
        qint32 employee = 0;
        QByteArray password; // digest of the stored password value at login
        QString client;
        qint64 lastUsedMs = 0; // of the clock given, since the epoch: compared at every request
    };
    // The digest a session keeps of a stored password value.
    static QByteArray Password_Digest(const QString& stored);

    // A new cookie value for the employee, replacing that employee's cookie from `client`.
    // Sessions idle for longer than `idleSeconds` are dropped on the way.
    QByteArray Open(qint32 employee, const QString& stored, const QString& client, const QDateTime& now,
                    int idleSeconds);
    // The live session of a cookie used from `client`, its idle time restarted; null when the
    // cookie is unknown, idle too long (then dropped) or comes from another address. The
    // pointer lives until the next call.
    const Session* Use(const QByteArray& cookie, const QString& client, const QDateTime& now, int idleSeconds);
    void Close(const QByteArray& cookie);
    // Ends every session of the employee.
    void End_Employee(qint32 employee);

    // How the session of a cookie ended: Live while it lasts (another address may still be
    // refused), Never_Given for a cookie this run of the server never gave (given before a
    // restart, or made up). The latest endings only.
    enum class Ending { Never_Given, Live, Logged_Out, Replaced, Idle, Password_Changed };
    Ending Ended(const QByteArray& cookie) const;

private:
    static bool Idle_Too_Long(const Session& s, qint64 nowMs, int idleSeconds);
    void Record(const QByteArray& digest, Ending why);
    QHash<QByteArray, Session> m_sessions; // by the cookie's digest
    QHash<QByteArray, Ending> m_ended;     // by the cookie's digest, bounded
};

// Wrong logins per address: after `Free_Attempts` failures every further login from the
// address is refused for a wait that doubles with each failure (1 s, 2 s, ... at most 15 min).
class Attempts
{
public:
    static constexpr int Free_Attempts = 5;
    bool Allowed(const QString& client, const QDateTime& now) const;
    void Failed(const QString& client, const QDateTime& now);
    void Succeeded(const QString& client);

private:
    struct Record {
        int failures = 0;
        QDateTime until;
    };
    QHash<QString, Record> m_records;
};

} // namespace HandheldLogin
