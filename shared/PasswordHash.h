#pragma once

#include <QString>

// Program passwords and PINs are stored as salted slow hashes:
//   "pbkdf2-sha256$<rounds>$<salt, base64>$<key, base64>"
// A stored value without that prefix is a legacy clear password; callers check it once with
// verify() and then replace it with hash().
namespace PasswordHash {

constexpr int kDefaultRounds = 100000;

// A new hash of the password with a fresh random salt.
QString hash(const QString& password, int rounds = kDefaultRounds);
// True when the stored text is a hash made by hash().
bool isHashed(const QString& stored);
// Compares in constant time (for the length of the stored key). An empty stored value never
// matches: an account without a password must get one first.
bool verify(const QString& password, const QString& stored);

} // namespace PasswordHash
