#include "KeptStatements.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <memory>
#include <utility>

namespace {

// A handle that notes its statement's release, as finalising one would.
struct Noted {
    Noted(QStringList& released, QString sql) : released(&released), sql(std::move(sql)) {}
    Noted(Noted&& other) noexcept : released(std::exchange(other.released, nullptr)), sql(std::move(other.sql)) {}
    Noted& operator=(Noted&&) = delete;
    ~Noted()
    {
        if (released)
            released->append(sql);
    }
    QStringList* released;
    QString sql;
};

// The least recently used goes first once one more than the capacity is added; a find makes
// a statement the most recently used; removing and clearing release the handles.
TEST(KeptStatementsTest, TheLeastRecentlyUsedGoesFirst)
{
    QStringList released;
    KeptStatements<Noted> kept(3);
    const auto add = [&](const char* sql) { kept.add(QLatin1String(sql), Noted(released, QLatin1String(sql))); };
    add("a");
    add("b");
    add("c");
    EXPECT_EQ(kept.size(), 3);
    ASSERT_NE(kept.find(QStringLiteral("a")), nullptr); // a is now the most recently used
    EXPECT_EQ(kept.find(QStringLiteral("x")), nullptr);
    add("d");
    EXPECT_EQ(released, QStringList{QStringLiteral("b")});
    EXPECT_FALSE(kept.contains(QStringLiteral("b")));
    add("e");
    EXPECT_EQ(released, (QStringList{QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(kept.find(QStringLiteral("a"))->sql, QStringLiteral("a"));
    kept.remove(QStringLiteral("d"));
    kept.remove(QStringLiteral("not kept"));
    EXPECT_EQ(released.last(), QStringLiteral("d"));
    EXPECT_EQ(kept.size(), 2);
    kept.clear();
    EXPECT_TRUE(kept.empty());
    EXPECT_EQ(released.size(), 5);
}

// A handle found stays where it is while others come and go, up to the capacity.
TEST(KeptStatementsTest, AFoundHandleStaysValidWhileOthersAreAdded)
{
    KeptStatements<std::unique_ptr<int>> kept(64);
    int* const first = kept.add(QStringLiteral("first"), std::make_unique<int>(7)).get();
    for (int i = 0; i < 63; ++i)
        kept.add(QString::number(i), std::make_unique<int>(i));
    EXPECT_EQ(kept.size(), 64);
    EXPECT_EQ(kept.find(QStringLiteral("first"))->get(), first);
    kept.add(QStringLiteral("one more"), std::make_unique<int>(0));
    EXPECT_TRUE(kept.contains(QStringLiteral("first")));
    EXPECT_FALSE(kept.contains(QStringLiteral("0")));
}

} // namespace
