/*
 * Checks that the rule which tells merged, cancelled and sold orders apart gives the same answer
 * in the program and in SQL. One test inserts an order per case, reads the rows back and compares
 * Is_Merged_Away and four SQL conditions with the case's flags. Two plain tests cover Merged_Into,
 * which takes the table name back out of a merge reason, and Owed, which gives the amount still
 * open.
 */
#include "CountedOrders.h"
#include "TestDatabase.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

struct Counted_Case {
    const char* name;
    QVariant status;
    QVariant reason;
    // At most one of the three is true; an order without a status has none of them.
    bool merged, cancelled, sold;
};

// The one rule in its two forms: what the program decides of a row it read and what a statement
// selects agree, on both engines, for merges of this version and of earlier ones.
class CountedOrdersTest : public NewDatabaseTest
{
};

TEST_P(CountedOrdersTest, TheProgramAndTheStatementsTellTheSameOrdersApart)
{
    const QString merged = CountedOrders::Merge_Reason(QStringLiteral("MASA 5"));
    EXPECT_EQ(merged, QStringLiteral("MASA 5 adisyonuna birleştirildi"));
    // Three of the ten cases are merged, so the count at the end expects 10 - 3 = 7. Another
    // merged case needs that 3 raised too.
    const Counted_Case cases[] = {
        {"open", 1, QString(), false, false, true},
        {"delivered", 8, QString(), false, false, true},
        {"cancelled", 9, QStringLiteral("müşteri vazgeçti"), false, true, false},
        {"cancelled without a reason", 9, QVariant(QMetaType(QMetaType::QString)), false, true, false},
        {"merged", 9, merged, true, false, false},
        {"merged, the reason padded", 9, merged + QStringLiteral("   "), true, false, false},
        {"merged into a table of a long name", 9, CountedOrders::Merge_Reason(QString(200, u'Ş')), true, false, false},
        {"the words elsewhere in a reason", 9, merged + QStringLiteral(" değil"), false, true, false},
        {"a delivered order with the words", 8, merged, false, false, true},
        {"no status", QVariant(QMetaType(QMetaType::Int)), QString(), false, false, false},
    };
    // Keys run in array order, so ORDER BY ORH_Sequence returns the rows in step with the cases.
    int key = 0;
    for (const Counted_Case& c : cases) {
        ++key;
        db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Status, ORH_Cancel_Reason) VALUES (?, ?, ?)"),
                     {key, c.status, c.reason});
    }
    // The four conditions become columns 3 to 6. CASE turns a condition that is NULL, as a
    // comparison with a missing status is, into 0.
    const QString sql = QStringLiteral("SELECT ORH_Sequence, ORH_Status, ORH_Cancel_Reason, "
                                       "CASE WHEN %1 THEN 1 ELSE 0 END, CASE WHEN %2 THEN 1 ELSE 0 END, "
                                       "CASE WHEN %3 THEN 1 ELSE 0 END, CASE WHEN %4 THEN 1 ELSE 0 END "
                                       "FROM ORDERS_H H ORDER BY ORH_Sequence")
                            .arg(CountedOrders::Merged_Away(QStringLiteral("H.")), CountedOrders::Not_Merged_Away(QStringLiteral("H.")),
                                 CountedOrders::Cancelled(QStringLiteral("H.")), CountedOrders::Sold(QStringLiteral("H.")));
    QSqlQuery q = db().query(sql);
    for (const Counted_Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(q.next());
        // A NULL status is read as 0 and a NULL reason as an empty text, so neither looks like a
        // merge.
        EXPECT_EQ(CountedOrders::Is_Merged_Away(q.value(1).toInt(), q.value(2).toString()), c.merged);
        EXPECT_EQ(q.value(3).toInt(), c.merged ? 1 : 0);
        // Must be 1 for NULL columns too, where a bare NOT around a NULL comparison would drop the
        // row.
        EXPECT_EQ(q.value(4).toInt(), c.merged ? 0 : 1);
        EXPECT_EQ(q.value(5).toInt(), c.cancelled ? 1 : 0);
        EXPECT_EQ(q.value(6).toInt(), c.sold ? 1 : 0);
    }
    // Every order but a merged one is counted among all orders.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H WHERE ") + CountedOrders::Not_Merged_Away()).toInt(),
              int(std::size(cases)) - 3);
}

TEST(CountedOrders, AMergedBillsReasonNamesTheTableItWentTo)
{
    // Blanks after the merge words are ignored, but another word after them means no merge and an
    // empty name.
    const struct {
        QString reason;
        QString into;
    } cases[] = {
        {CountedOrders::Merge_Reason(QStringLiteral("MASA 5")), QStringLiteral("MASA 5")},
        {CountedOrders::Merge_Reason(QStringLiteral("BAHÇE 2")) + QStringLiteral("   "), QStringLiteral("BAHÇE 2")},
        {QStringLiteral("müşteri vazgeçti"), QString()},
        {CountedOrders::Merge_Reason(QStringLiteral("MASA 5")) + QStringLiteral(" değil"), QString()},
        {QString(), QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountedOrders::Merged_Into(c.reason), c.into) << c.reason.toStdString();
}

TEST(CountedOrders, NothingIsOwedOnACancelledOrMergedOrder)
{
    const Money total = Money::fromInt(180);
    const Money paid = Money::fromInt(30);
    // 180 - 30 = 150 is owed while the order stands; with status 9 the same amounts give zero.
    EXPECT_EQ(CountedOrders::Owed(1, total, paid), Money::fromInt(150));
    EXPECT_EQ(CountedOrders::Owed(8, total, total), Money());
    EXPECT_EQ(CountedOrders::Owed(9, total, Money()), Money());
    EXPECT_EQ(CountedOrders::Owed(9, total, paid), Money());
}

ORDOLIN_ENGINE_TESTS(CountedOrdersTest);

} // namespace
