#pragma once

#include "SchemaCatalogue.h"

#include <QByteArray>
#include <QString>

class Database;

// The fast way to an employee by PIN. Beside the slow hash of a program password each employee
// row keeps an entry (EMP_PIN_Lookup) made of an HMAC-SHA256 of the password under the
// installation key and a tag that ties the entry to the slow hash it was made with: the PIN
// panel finds the employee by the HMAC and checks that one row with the slow hash. An entry
// whose tag does not fit the row's slow hash (a password set by a program that did not know the
// entry, another key) counts as missing, so a stale entry never names an employee.
//
// The installation key is 32 random bytes kept in a table of its own in the database
// (kKeyTable), made on first need: every workstation of the database reaches it, and other
// users of a machine read neither the embedded file (mode 0600) nor the server (credentials).
// Used on the thread that owns the connection.
namespace PinIndex {

inline constexpr const char* kKeyTable = Schema::kInstallKeysTable;

// The installation key, made and stored on first need (two programs that make it at once
// agree on one). Throws DbError when it can be neither read nor stored.
QByteArray Installation_Key(Database& db);

// The HMAC of a PIN under the key: what an entry is searched by.
QByteArray Pin_Code(const QByteArray& key, const QString& pin);

// The entry to store beside `slowHash`, the stored slow hash of `password`.
QString Entry(const QByteArray& key, const QString& password, const QString& slowHash);

// True when the entry was made with this key for this slow hash (compared in constant time).
bool Entry_Current(const QByteArray& key, const QString& entry, const QString& slowHash);
// True when the entry's HMAC is `pinCode` (compared in constant time). Check Entry_Current
// first: only a current entry names its employee.
bool Entry_Matches(const QString& entry, const QByteArray& pinCode);

// A new password as it is stored: the slow hash and its entry.
struct Stored_Password {
    QString hash;
    QString entry;
};
Stored_Password Store(Database& db, const QString& password);

} // namespace PinIndex
