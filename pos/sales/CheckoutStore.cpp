/*
 * Reads and replaces an order's stored payments when its checkout is accepted. Collect puts the
 * steps into one transaction: Lock_Payments locks the header row, reads the payments again and
 * compares them with those the checkout loaded, and Write_Payments follows only when they match.
 * The steps belong in the same transaction, because the row lock ends with it and the comparison
 * would then prove nothing about the later write.
 */
#include "CheckoutStore.h"

#include "Database.h"
#include "RowBatch.h"

#include <QSqlQuery>

namespace CheckoutStore {

Payments Read_Payments(Database& db, qint32 order)
{
    Payments stored{};
    db.forEachRow(QStringLiteral("SELECT OPY_PayType, OPY_Payment FROM OPAYMENTS WHERE OPY_Order_Sequence = ?"),
                  {order}, [&](const QSqlQuery& q) {
                      if (q.value(0).isNull())
                          return;
                      const int type = q.value(0).toInt();
                      // The type is an index into Payments, so one outside the range must not
                      // reach the array. Several rows of one type add up.
                      if (type >= 0 && type < CheckoutLogic::kPayTypes)
                          stored[size_t(type)] += Money::fromVariant(q.value(1));
                  });
    return stored;
}

Lock_Result Lock_Payments(Database& db, qint32 order, const Payments& loaded)
{
    Lock_Result result;
    if (!db.inTransaction()) {
        // Calls itself once more from inside the new transaction, where the test above no longer
        // holds.
        db.runTransaction([&] { result = Lock_Payments(db, order, loaded); });
        return result;
    }
    // Another terminal collecting this order waits here until this transaction ends, and then
    // finds the payments written by it.
    const bool found = db.exists(QStringLiteral("SELECT ORH_Sequence FROM ORDERS_H WHERE ORH_Sequence = ?")
                                     + db.dialect().rowLockClause(),
                                 {order});
    // Read only after the lock: an earlier read could miss payments that another terminal commits
    // while this one waits.
    result.Stored = Read_Payments(db, order);
    // A missing header outranks differing payments; Stored is filled either way.
    if (!found)
        result.State = Lock_State::Order_Missing;
    else if (result.Stored != loaded)
        result.State = Lock_State::Collected_Elsewhere;
    return result;
}

void Write_Payments(Database& db, qint32 order, const CheckoutLogic::Close_Result& result)
{
    // Clearing all rows first means a pay type absent from the new result leaves no old row
    // behind.
    db.execute(QStringLiteral("DELETE FROM OPAYMENTS WHERE OPY_Order_Sequence = ?"), {order});
    RowBatch rows(QStringLiteral("INSERT INTO OPAYMENTS (OPY_Order_Sequence, OPY_PayType, OPY_Payment)"),
                  QStringLiteral("(?, ?, ?)"));
    for (const auto& [type, amount] : CheckoutLogic::Payment_Rows(result))
        rows.add({order, type, amount.toVariant()});
    rows.write(db);
}

Lock_Result Collect(Database& db, qint32 order, const CheckoutLogic::Close_Result& result)
{
    Lock_Result outcome;
    db.runTransaction([&] {
        outcome = Lock_Payments(db, order, result.Loaded);
        if (outcome.State == Lock_State::Unchanged)
            Write_Payments(db, order, result);
    });
    return outcome;
}

} // namespace CheckoutStore
