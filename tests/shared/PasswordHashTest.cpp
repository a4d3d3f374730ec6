#include "PasswordHash.h"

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
