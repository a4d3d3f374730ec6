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

// Random login cookies, each naming one user index. Unbounded in number of logins is not a
// worry: a login replaces the earlier cookie of the same user index on the same address.
class Sessions
{
public:
    // A new cookie value for the user, replacing that user's cookie from `client`.
    QByteArray Open(int user, const QString& client);
    // The user index of a cookie; -1 when unknown.
    int User_Of(const QByteArray& cookie) const;
    void Close(const QByteArray& cookie);

private:
    struct Session {
        int user = -1;
        QString client;
    };
    QHash<QByteArray, Session> m_sessions;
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
