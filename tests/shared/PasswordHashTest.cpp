#include "PasswordHash.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <gtest/gtest.h>

TEST(PasswordHash, HashVerifiesOnlyTheRightPassword)
{
    const QString stored = PasswordHash::hash(QStringLiteral("gizli'şifre"), 1000);
    EXPECT_TRUE(PasswordHash::isHashed(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("gizli")));
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("gizli'şifre"), stored));
    EXPECT_FALSE(PasswordHash::verify(QStringLiteral("gizli'sifre"), stored));
    EXPECT_FALSE(PasswordHash::verify(QString(), stored));
    // Two hashes of one password differ by their salt.
    EXPECT_NE(stored, PasswordHash::hash(QStringLiteral("gizli'şifre"), 1000));
}

// The cost that the programs use (the test programs hash at a lower one).
TEST(PasswordHash, ProductionCostHashVerifies)
{
    const QString stored = PasswordHash::hash(QStringLiteral("1234"), PasswordHash::kDefaultRounds);
    EXPECT_TRUE(stored.startsWith(QStringLiteral("pbkdf2-sha256$100000$"))) << stored.toStdString();
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("1234"), stored));
    EXPECT_FALSE(PasswordHash::verify(QStringLiteral("1235"), stored));
}

TEST(PasswordHash, LegacyAndBrokenValues)
{
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("1234"), QStringLiteral("1234")));
    EXPECT_FALSE(PasswordHash::verify(QStringLiteral("123"), QStringLiteral("1234")));
    // An empty stored password never matches, not even an empty typed one.
    EXPECT_FALSE(PasswordHash::verify(QString(), QString()));
    EXPECT_FALSE(PasswordHash::verify(QString(), QStringLiteral("   ")));
    for (const char* broken : {"pbkdf2-sha256$", "pbkdf2-sha256$x$AAAA$BBBB", "pbkdf2-sha256$0$AAAA$BBBB",
                               "pbkdf2-sha256$1000$$", "pbkdf2-sha256$1000$AAAAAAAA$AAAA"})
        EXPECT_FALSE(PasswordHash::verify(QStringLiteral("x"), QString::fromLatin1(broken))) << broken;
}

// Hashes stored before the key came from libcrypto were made by Qt's PBKDF2: they must still
// verify, so both derivations must give the same key.
TEST(PasswordHash, KeysMatchTheEarlierDerivation)
{
    // The published PBKDF2-HMAC-SHA256 vector ("passwd", "salt", 1 round), its first 32 bytes.
    EXPECT_EQ(PasswordHash::deriveKey(QStringLiteral("passwd"), QByteArrayLiteral("salt"), 1).toHex(),
              QByteArrayLiteral("55ac046e56e3089fec1691c22544b605f94185216dde0465e68b9d57c20dacbc"));
    const QByteArray salt = QByteArray::fromHex("00ff10e0a5c3375d9e8812af44b0c701");
    for (const QString& password : {QString(), QStringLiteral("1234"), QStringLiteral("gizli'şifre"),
                                    QStringLiteral("İĞÜŞÖÇ ığüşöç"), QString(300, QLatin1Char('x'))}) {
        const QByteArray earlier =
            QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, 1000, 32);
        EXPECT_EQ(PasswordHash::deriveKey(password, salt, 1000), earlier) << password.size();
        if (password.isEmpty())
            continue;
        const QString stored = QStringLiteral("pbkdf2-sha256$1000$%1$%2")
                                   .arg(QString::fromLatin1(salt.toBase64(QByteArray::OmitTrailingEquals)),
                                        QString::fromLatin1(earlier.toBase64(QByteArray::OmitTrailingEquals)));
        EXPECT_TRUE(PasswordHash::verify(password, stored));
    }
}
