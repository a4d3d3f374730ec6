/*
 * Checks that parseServer turns a server description, given as key=value words or as a postgresql
 * address, into the fields of ConnectionSettings, and that maskPassword hides the password in such
 * texts. Broken text has to give false and a message that does not repeat the password.
 */
#include "ConnectionSettings.h"

#include <gtest/gtest.h>

TEST(ConnectionSettings, ParsesKeywordForm)
{
    ConnectionSettings s;
    QString error;
    // The parser sees \' inside the single quotes and reads it as a plain quote; the quotes also
    // keep the blank.
    ASSERT_TRUE(ConnectionSettings::parseServer(
        QStringLiteral("host=db.local port=5433 dbname=ORDOLIN user=PRVUSER password='p a\\'ss' sslmode=require"), s, &error))
        << error.toStdString();
    EXPECT_EQ(s.kind, ConnectionSettings::Kind::Server);
    EXPECT_EQ(s.host, QStringLiteral("db.local"));
    EXPECT_EQ(s.port, 5433);
    EXPECT_EQ(s.databaseName, QStringLiteral("ORDOLIN"));
    EXPECT_EQ(s.user, QStringLiteral("PRVUSER"));
    EXPECT_EQ(s.password, QStringLiteral("p a'ss"));
    // A key without a field of its own goes to options, its value quoted anew.
    EXPECT_EQ(s.options, QStringList{QStringLiteral("sslmode='require'")});
}

TEST(ConnectionSettings, ParsesAddressForm)
{
    ConnectionSettings s;
    // %40 is decoded to @ only after the address is split, so the host stays db.
    ASSERT_TRUE(ConnectionSettings::parseServer(QStringLiteral("postgresql://PRVUSER:s%40cret@db:6000/ORDOLIN?sslmode=disable"), s));
    EXPECT_EQ(s.host, QStringLiteral("db"));
    EXPECT_EQ(s.port, 6000);
    EXPECT_EQ(s.user, QStringLiteral("PRVUSER"));
    EXPECT_EQ(s.password, QStringLiteral("s@cret"));
    EXPECT_EQ(s.databaseName, QStringLiteral("ORDOLIN"));
}

TEST(ConnectionSettings, RefusesBrokenTextWithoutEchoingThePassword)
{
    // Third text: an unclosed quote, whose value "open" must not reach the message.
    for (const char* text : {"host", "port=abc", "password='open", "ho$t=x", "port=70000"}) {
        ConnectionSettings s;
        QString error;
        EXPECT_FALSE(ConnectionSettings::parseServer(QString::fromLatin1(text), s, &error)) << text;
        EXPECT_FALSE(error.isEmpty());
        EXPECT_FALSE(error.contains(QStringLiteral("open")));
    }
}

TEST(ConnectionSettings, MasksPasswords)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"host=x password=geheim user=u", "host=x password=*** user=u"},
        {"host=x password = 'ge heim\\'x' user=u", "host=x password = *** user=u"},
        {"Password=abc;Server=x", "Password=***;Server=x"},
        {"postgresql://u:geheim@h/db", "postgresql://u:***@h/db"},
        {"/home/u/ORDOLIN.MDB", "/home/u/ORDOLIN.MDB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(maskPassword(QString::fromLatin1(c.in)).toStdString(), c.out);
}
