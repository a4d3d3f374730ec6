#include "ModuleCheckIntegrations.h"

#include "Database.h"
#include "Money.h"

#include <algorithm>
#include <utility>

namespace ModuleCheckIntegrations {

void Begin_Operation(Database& db, int operation, long operand, const QDateTime& now)
{
    // Millisecond time and no failure on a conflict: two workstations (or one quick re-save)
    // may open the same pair within one second, and the end deletes every row of the pair.
    db.execute(QStringLiteral("INSERT INTO TRNSCONTROL (TRC_Time, TRC_Operation, TRC_Operand, TRC_Complated) "
                              "VALUES (?, ?, ?, ?) ON CONFLICT (TRC_Time, TRC_Operation, TRC_Operand) DO NOTHING"),
               {db.dialect().bindDateTimeMs(now), operation, qlonglong(operand), SqlDialect::bindBool(false)});
}

void End_Operation(Database& db, int operation, long operand)
{
    db.execute(QStringLiteral("DELETE FROM TRNSCONTROL WHERE TRC_Operation = ? AND TRC_Operand = ?"),
               {operation, qlonglong(operand)});
}

namespace {

void report(const std::function<void(const QString&)>& log, const QString& text)
{
    if (log)
        log(text);
}

// The repair of one pair; returns the action taken.
Recovery_Action repair(Database& db, int operation, long operand, Recovery_Books* books,
                       const std::function<void(const QString&)>& log)
{
    Recovery_Action action{operation, operand, Recovery_Action::Marked, 0};
    auto totals = [&](long customer) {
        action.kind = Recovery_Action::Customer_Totals;
        action.target = customer;
        if (books)
            books->Update_Customer_Totals(db, customer);
        else
            report(log, QStringLiteral("İşlem %1 / %2: %3 numaralı hesabın toplamları yeniden hesaplanmalı.")
                            .arg(operation).arg(operand).arg(customer));
    };
    auto deleteVoucher = [&] {
        db.execute(QStringLiteral("DELETE FROM VOUCHERS WHERE VCH_Sequence = ?"), {qlonglong(operand)});
        action.kind = Recovery_Action::Voucher_Deleted;
        action.target = operand;
    };
    // The totals of the account that a record names, when its state asks for them.
    auto totalsOf = [&](const QString& sql, const std::function<bool(int)>& due) {
        QSqlQuery q = db.query(sql, {qlonglong(operand)});
        if (!q.next() || !due(q.value(0).toInt()))
            return;
        const long account = long(q.value(1).toLongLong());
        q.finish();
        totals(account);
    };
    switch (operation) {
    case Order_Save:
    case Order_Postings: // delivered or cancelled
        totalsOf(QStringLiteral("SELECT ORH_Status, ORH_Customer FROM ORDERS_H WHERE ORH_Sequence = ?"),
                 [](int status) { return status > 7; });
        break;
    case Stock_Fiche_Save:
    case Stock_Fiche_Second:
        totalsOf(QStringLiteral("SELECT STH_Type, STH_Account FROM STOCKS_H WHERE STH_Sequence = ?"),
                 [](int type) { return type < 8; });
        break;
    case Cash_Entry_Save:
    case Cash_Entry_Delete: {
        QSqlQuery q = db.query(QStringLiteral("SELECT SUM(VCH_Debit) AS DBT, SUM(VCH_Credit) AS CRD FROM VOUCHERS "
                                              "WHERE VCH_Sequence = ?"),
                               {qlonglong(operand)});
        Money debit = Money::fromInt(-1), credit = Money::fromInt(-1);
        if (q.next()) {
            if (!q.value(0).isNull())
                debit = Money::fromVariant(q.value(0));
            if (!q.value(1).isNull())
                credit = Money::fromVariant(q.value(1));
        }
        q.finish();
        if (debit != credit)
            deleteVoucher();
        break;
    }
    case Voucher_Remove:
        deleteVoucher();
        break;
    case Account_Change:
        totals(operand);
        break;
    default:
        break;
    }
    return action;
}

} // namespace

std::vector<Recovery_Action> Recover_Operations(Database& db, const QDateTime& now, Recovery_Books* books,
                                                const std::function<void(const QString&)>& log)
{
    std::vector<std::pair<int, long>> pairs;
    {
        // Rows younger than two minutes may belong to a save that another workstation is
        // still writing.
        QSqlQuery q = db.query(QStringLiteral("SELECT TRC_Time, TRC_Operation, TRC_Operand FROM TRNSCONTROL "
                                              "WHERE TRC_Complated = 0 AND TRC_Time < ? ORDER BY TRC_Time, TRC_Operation"),
                               {db.dialect().bindDateTimeMs(now.addSecs(-120))});
        while (q.next()) {
            const std::pair<int, long> p{q.value(1).toInt(), long(q.value(2).toLongLong())};
            // Marking a pair marks all its rows; a second row of the pair needs nothing more.
            if (p.first > 0 && std::find(pairs.begin(), pairs.end(), p) == pairs.end())
                pairs.push_back(p);
        }
    }
    std::vector<Recovery_Action> actions;
    for (const auto& [operation, operand] : pairs) {
        TransactionScope tx(db);
        actions.push_back(repair(db, operation, operand, books, log));
        db.execute(QStringLiteral("UPDATE TRNSCONTROL SET TRC_Complated = 1 WHERE TRC_Operation = ? AND TRC_Operand = ? "
                                  "AND TRC_Complated = 0"),
                   {operation, qlonglong(operand)});
        tx.commit();
    }
    // Handled rows are never read again; without this the table would only grow.
    db.execute(QStringLiteral("DELETE FROM TRNSCONTROL WHERE TRC_Complated = 1 AND TRC_Time < ?"),
               {db.dialect().bindDateTimeMs(now.addDays(-30))});
    return actions;
}

bool Recovery_Timer::Check_Transactions(Database& db, Recovery_Books* books, const std::function<void(const QString&)>& log)
{
    if (++m_counter <= 600)
        return false;
    m_counter = 0;
    Recover_Operations(db, m_clock(), books, log);
    return true;
}

void Clean_Orphan_Rows(Database& db)
{
    TransactionScope tx(db);
    db.execute(QStringLiteral("DELETE FROM VOUCHERS WHERE VCH_Voucher_Type = 'ORDER_REALIZATION' AND NOT EXISTS "
                              "(SELECT 1 FROM ORDERS_H WHERE ORDERS_H.ORH_Sequence = VOUCHERS.VCH_Source_Record_Sequence)"));
    db.execute(QStringLiteral("DELETE FROM ORDERS_D WHERE NOT EXISTS "
                              "(SELECT 1 FROM ORDERS_H WHERE ORDERS_H.ORH_Sequence = ORDERS_D.ORD_Sequence)"));
    db.execute(QStringLiteral("DELETE FROM STOCKS_D WHERE NOT EXISTS "
                              "(SELECT 1 FROM STOCKS_H WHERE STOCKS_H.STH_Sequence = STOCKS_D.STD_Sequence)"));
    tx.commit();
}

} // namespace ModuleCheckIntegrations
