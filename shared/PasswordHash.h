#pragma once

#include <QByteArray>
#include <QString>

// Program passwords and PINs are stored as salted slow hashes:
//   "pbkdf2-sha256$<rounds>$<salt, base64>$<key, base64>"
// A stored value without that prefix is a legacy clear password; callers check it once with
// verify() and then replace it with hash().
namespace PasswordHash {

constexpr int kDefaultRounds = 100000;

// The rounds of a new hash made without a count: kDefaultRounds, unless a test program lowered
// them with useTestRounds().
int defaultRounds();
// For test programs only, before any hash is made: new hashes take `rounds` (at least 1000),
// so that tests that set passwords do not spend most of their time hashing.
void useTestRounds(int rounds);

// A new hash of the password with a fresh random salt.
QString hash(const QString& password, int rounds = defaultRounds());
// True when the stored text is a hash made by hash().
bool isHashed(const QString& stored);
// Compares in constant time (for the length of the stored key). An empty stored value never
// matches: an account without a password must get one first.
bool verify(const QString& password, const QString& stored);

// The 32-byte PBKDF2-HMAC-SHA256 key of the password's UTF-8 bytes; empty if it cannot be made.
QByteArray deriveKey(const QString& password, const QByteArray& salt, int rounds);

// Compares two byte strings in constant time for their length.
bool equalConstantTime(const QByteArray& a, const QByteArray& b);

// How many slow hashes verify() has computed in this process, on every thread: tests count
// what a log-on costs with it.
long slowVerifications();

} // namespace PasswordHash
