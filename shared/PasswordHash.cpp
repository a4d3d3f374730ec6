/*
 * Turns passwords into self-describing texts and checks them again. hash() draws a salt, derives a
 * key and joins scheme, rounds, salt and key with '$'; verify() splits such a text, derives a key
 * from the stored salt and rounds, and compares the two. Because the rounds travel in the text, a
 * changed default leaves older hashes checkable.
 */
#include "PasswordHash.h"

#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <openssl/evp.h>

namespace PasswordHash {

namespace {

const QLatin1StringView kScheme("pbkdf2-sha256");

std::atomic<int> g_rounds{kDefaultRounds};
std::atomic<long> g_verifications{0};

} // namespace

// libcrypto's PBKDF2 gives the same keys as Qt's in about a sixth of the time, and every
// log-on pays it.
QByteArray deriveKey(const QString& password, const QByteArray& salt, int rounds)
{
    const QByteArray secret = password.toUtf8();
    QByteArray key(32, Qt::Uninitialized);
    // libcrypto returns 1 on success. The empty array given otherwise can't match in verify(),
    // which compares it with a 32-byte key.
    if (PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                          int(salt.size()), rounds, EVP_sha256(), int(key.size()),
                          reinterpret_cast<unsigned char*>(key.data()))
        != 1)
        return {};
    return key;
}

bool equalConstantTime(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    // Differences are gathered over the whole length instead of stopping at the first, so the time
    // doesn't tell how many leading bytes agree.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

int defaultRounds()
{
    return g_rounds.load(std::memory_order_relaxed);
}

void useTestRounds(int rounds)
{
    g_rounds.store(std::max(rounds, 1000), std::memory_order_relaxed);
}

QString hash(const QString& password, int rounds)
{
    QByteArray salt(16, Qt::Uninitialized);
    // Fills whole 32-bit words, 16 / 4 = 4 of them; a salt length that is not a multiple of 4
    // would leave its last bytes uninitialized.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), salt.size() / 4);
    const QByteArray key = deriveKey(password, salt, rounds);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme)
        .arg(rounds)
        .arg(QString::fromLatin1(salt.toBase64(QByteArray::OmitTrailingEquals)),
             QString::fromLatin1(key.toBase64(QByteArray::OmitTrailingEquals)));
}

bool isHashed(const QString& stored)
{
    return stored.startsWith(kScheme + QLatin1Char('$'));
}

bool verify(const QString& password, const QString& stored)
{
    const QString s = stored.trimmed();
    if (s.isEmpty())
        return false;
    if (!isHashed(s))
        return equalConstantTime(password.toUtf8(), s.toUtf8());
    const QStringList parts = s.split(QLatin1Char('$'));
    if (parts.size() != 4)
        return false;
    bool ok = false;
    const int rounds = parts[1].toInt(&ok);
    // The upper bound limits how long one stored text can keep a check busy; a hash made with more
    // than 10000000 rounds would not verify.
    if (!ok || rounds < 1 || rounds > 10000000)
        return false;
    // This decoding skips characters outside base64, so damage shows only in the sizes checked
    // below.
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray key = QByteArray::fromBase64(parts[3].toLatin1());
    if (salt.isEmpty() || key.size() != 32)
        return false;
    g_verifications.fetch_add(1, std::memory_order_relaxed);
    return equalConstantTime(deriveKey(password, salt, rounds), key);
}

long slowVerifications()
{
    return g_verifications.load(std::memory_order_relaxed);
}

} // namespace PasswordHash
