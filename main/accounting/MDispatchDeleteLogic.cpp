/*
 * Undoes a mass dispatch: its orders are released, and its stock fiche and header are removed in
 * one transaction. Delete_Dispatch rereads the row through Read_Dispatch and settles each refusal
 * before the first write. Withdrawal_Orders must be called before the deletion, which clears the
 * order link it selects by.
 */
#include "MDispatchDeleteLogic.h"

#include "Database.h"

#include <QSqlQuery>

std::optional<MDispatchDeleteLogic::Dispatch> MDispatchDeleteLogic::Read_Dispatch(long dispatch)
{
    QSqlQuery q = m_db.query(QStringLiteral("SELECT MDP_Status, MDP_Sequence, MDP_Stock_Fiche FROM MASSDISPATCHS "
                                            "WHERE MDP_Sequence = ?"),
                             {qlonglong(dispatch)});
    if (!q.next())
        return std::nullopt;
    // The fiche is column 2; column 1 repeats the number asked for and is not read.
    return Dispatch{q.value(0).toInt(), long(q.value(2).toLongLong())};
}

std::vector<long> MDispatchDeleteLogic::Withdrawal_Orders(long dispatch)
{
    std::vector<long> out;
    QSqlQuery q = m_db.query(QStringLiteral("SELECT ORH_Sequence FROM ORDERS_H WHERE ORH_MDP_Sequence = ? AND ORH_Status > 0 "
                                            "ORDER BY ORH_Sequence"),
                             {qlonglong(dispatch)});
    while (q.next())
        out.push_back(long(q.value(0).toLongLong()));
    return out;
}

MDispatchDeleteLogic::Outcome MDispatchDeleteLogic::Delete_Dispatch(long dispatch)
{
    Outcome outcome = Outcome::Deleted;
    try {
        m_db.runTransaction([&] {
            outcome = Outcome::Deleted;
            const std::optional<Dispatch> d = Read_Dispatch(dispatch);
            if (!d) {
                outcome = Outcome::Gone;
                // Ends the body before any write, and the captured outcome carries the reason out.
                return;
            }
            if (!Deletable(d->Status)) {
                outcome = Outcome::Not_Deletable;
                return;
            }
            // Counted again here: the stored status may be older than the orders, and a
            // delivered order put back to new would keep its voucher and fiche.
            const int closed = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H WHERE ORH_MDP_Sequence = ? "
                                                          "AND ORH_Status >= ?"),
                                           {qlonglong(dispatch), kClosed})
                                   .toInt();
            // Orders at 0, 3 and 8 give a count of 1, and that one order stops the whole deletion.
            if (closed > 0) {
                outcome = Outcome::Closed_Orders;
                return;
            }
            m_db.execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 0, ORH_MDP_Sequence = 0, ORH_Porter_Employee = 0, "
                                        "ORH_Live_Status = 0 WHERE ORH_MDP_Sequence = ? AND ORH_Status < ?"),
                         {qlonglong(dispatch), kClosed});
            // Header and lines of the fiche share this key, which was read before the dispatch row
            // holding it is deleted.
            m_db.execute(QStringLiteral("DELETE FROM STOCKS_H WHERE STH_Sequence = ?"), {qlonglong(d->Fiche)});
            m_db.execute(QStringLiteral("DELETE FROM STOCKS_D WHERE STD_Sequence = ?"), {qlonglong(d->Fiche)});
            m_db.execute(QStringLiteral("DELETE FROM MASSDISPATCHS WHERE MDP_Sequence = ?"), {qlonglong(dispatch)});
        });
    } catch (const DbError&) {
        // Returned directly, because outcome may still say Deleted when a statement throws.
        return Outcome::Failed;
    }
    return outcome;
}
