#include "Database.h"
#include "SqlDialect.h"
#include "TestDatabase.h"
#include "TransactionScope.h"

#include <QDate>

namespace {

class LargeWriteTest : public NewDatabaseTest
{
};

} // namespace

// A statement late in a transaction that moves the dates of 300,000 orders (their index with
// them) is stored, as a generated book's data is made: SQLite keeps the old pages of such a
// statement in a journal of its own, which must be let go to a file once it grows.
TEST_P(LargeWriteTest, AStatementRewritingManyRowsLateInATransactionIsStored)
{
    constexpr int kOrders = 300000, kFirst = 1000000;
    const SqlDialect& d = db().dialect();
    {
        TransactionScope tx(db());
        db().execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                    "INSERT INTO ORDERS_H (ORH_Sequence, ORH_Customer, ORH_Status, ORH_Action_Date) "
                                    "SELECT %2 + i, 2 + i % 999, 8, ? FROM n")
                         .arg(kOrders)
                         .arg(kFirst),
                     {d.bindDate(QDate(2024, 1, 1))});
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Action_Date = %1 WHERE ORH_Sequence > %2")
                         .arg(d.addDays(QStringLiteral("ORH_Action_Date"),
                                        QStringLiteral("(ORH_Sequence - %1) % 700").arg(kFirst)))
                         .arg(kFirst));
        tx.commit();
    }
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H WHERE ORH_Sequence > ?"), {kFirst}).toInt(),
              kOrders);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H WHERE ORH_Sequence > ? AND ORH_Action_Date = ?"),
                          {kFirst, d.bindDate(QDate(2024, 1, 1))})
                  .toInt(),
              kOrders / 700);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H WHERE ORH_Sequence > ? AND ORH_Action_Date = ?"),
                          {kFirst, d.bindDate(QDate(2024, 1, 1).addDays(699))})
                  .toInt(),
              kOrders / 700);
}

ORDOLIN_ENGINE_TESTS(LargeWriteTest);
