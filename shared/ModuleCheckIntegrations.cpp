#include "ModuleCheckIntegrations.h"

#include "Database.h"
#include "Money.h"
#include "SchemaCatalogue.h"

#include <QSqlQuery>
#include <algorithm>
#include <span>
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

void End_Operations(Database& db, std::initializer_list<int> operations, long operand)
{
    QString marks;
    QVariantList binds{qlonglong(operand)};
    for (int operation : operations) {
        marks += marks.isEmpty() ? QStringLiteral("?") : QStringLiteral(", ?");
        binds << operation;
    }
    db.queue(QStringLiteral("DELETE FROM TRNSCONTROL WHERE TRC_Operand = ? AND TRC_Operation IN (%1)").arg(marks), binds);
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

namespace {

// Keys whose rows may have lost their header since the last clean-up, written by triggers:
// a header deleted or renumbered, a line or an order voucher written or renumbered. Kind 0
// asks for the whole check (rows written before the watch). A trigger reads no other table
// than the watch: SQLite's table rebuild (new table, copy, drop, rename) fails while a
// trigger of another table names the one dropped.
const char* const kWatchTable = Schema::kOrphanWatchTable;
enum WatchKind { Whole_Check = 0, Order_Key = 1, Stock_Key = 2 };

struct Watch_Trigger {
    const char* name;
    const char* table;
    const char* event;
    const char* condition;
    WatchKind kind;
    const char* key;
};

#define ORDOLIN_ORDER_VOUCHER(row) row ".VCH_Voucher_Type = 'ORDER_REALIZATION' AND " row ".VCH_Source_Record_Sequence IS NOT NULL"
const Watch_Trigger kWatchTriggers[] = {
    {"TRG_OPW_ORH_DELETE", "ORDERS_H", "DELETE", "1 = 1", Order_Key, "OLD.ORH_Sequence"},
    {"TRG_OPW_ORH_UPDATE", "ORDERS_H", "UPDATE OF ORH_Sequence", "OLD.ORH_Sequence <> NEW.ORH_Sequence", Order_Key,
     "OLD.ORH_Sequence"},
    {"TRG_OPW_ORD_INSERT", "ORDERS_D", "INSERT", "1 = 1", Order_Key, "NEW.ORD_Sequence"},
    {"TRG_OPW_ORD_UPDATE", "ORDERS_D", "UPDATE OF ORD_Sequence", "OLD.ORD_Sequence <> NEW.ORD_Sequence", Order_Key,
     "NEW.ORD_Sequence"},
    {"TRG_OPW_VCH_INSERT", "VOUCHERS", "INSERT", ORDOLIN_ORDER_VOUCHER("NEW"), Order_Key, "NEW.VCH_Source_Record_Sequence"},
    {"TRG_OPW_VCH_UPDATE", "VOUCHERS", "UPDATE OF VCH_Voucher_Type, VCH_Source_Record_Sequence", ORDOLIN_ORDER_VOUCHER("NEW"),
     Order_Key, "NEW.VCH_Source_Record_Sequence"},
    {"TRG_OPW_STH_DELETE", "STOCKS_H", "DELETE", "1 = 1", Stock_Key, "OLD.STH_Sequence"},
    {"TRG_OPW_STH_UPDATE", "STOCKS_H", "UPDATE OF STH_Sequence", "OLD.STH_Sequence <> NEW.STH_Sequence", Stock_Key,
     "OLD.STH_Sequence"},
    {"TRG_OPW_STD_INSERT", "STOCKS_D", "INSERT", "1 = 1", Stock_Key, "NEW.STD_Sequence"},
    {"TRG_OPW_STD_UPDATE", "STOCKS_D", "UPDATE OF STD_Sequence", "OLD.STD_Sequence <> NEW.STD_Sequence", Stock_Key,
     "NEW.STD_Sequence"},
};
#undef ORDOLIN_ORDER_VOUCHER

QString watchInsert(int kind, const QString& key)
{
    return QStringLiteral("INSERT INTO %1 (OPW_Kind, OPW_Key) VALUES (%2, %3) ON CONFLICT (OPW_Kind, OPW_Key) DO NOTHING")
        .arg(QLatin1StringView(kWatchTable)).arg(kind).arg(key);
}

bool watchComplete(Database& db)
{
    const QStringList present = db.dialect().triggerNames(db.qdb());
    for (const Watch_Trigger& t : kWatchTriggers)
        if (!present.contains(QLatin1StringView(t.name)))
            return false;
    return db.tableExists(QLatin1StringView(kWatchTable));
}

// The statements of the whole check, for rows written before the watch.
const char* const kWholeCheck[] = {
    "DELETE FROM VOUCHERS WHERE VCH_Voucher_Type = 'ORDER_REALIZATION' AND NOT EXISTS "
    "(SELECT 1 FROM ORDERS_H WHERE ORDERS_H.ORH_Sequence = VOUCHERS.VCH_Source_Record_Sequence)",
    "DELETE FROM ORDERS_D WHERE NOT EXISTS (SELECT 1 FROM ORDERS_H WHERE ORDERS_H.ORH_Sequence = ORDERS_D.ORD_Sequence)",
    "DELETE FROM STOCKS_D WHERE NOT EXISTS (SELECT 1 FROM STOCKS_H WHERE STOCKS_H.STH_Sequence = STOCKS_D.STD_Sequence)",
};

// The same deletes for the rows of some keys: `%1` stands for the list of bound keys. The
// voucher type is wrapped so that SQLite, which has no statistics, looks the vouchers up by
// their source (a few rows) and not by their type (nearly all of them); NULL is no match
// either way.
const char* const kOrderKeyCheck[] = {
    "DELETE FROM VOUCHERS WHERE COALESCE(VCH_Voucher_Type, '') = 'ORDER_REALIZATION' AND VCH_Source_Record_Sequence IN (%1) "
    "AND NOT EXISTS "
    "(SELECT 1 FROM ORDERS_H WHERE ORDERS_H.ORH_Sequence = VOUCHERS.VCH_Source_Record_Sequence)",
    "DELETE FROM ORDERS_D WHERE ORD_Sequence IN (%1) AND NOT EXISTS "
    "(SELECT 1 FROM ORDERS_H WHERE ORDERS_H.ORH_Sequence = ORDERS_D.ORD_Sequence)",
};
const char* const kStockKeyCheck[] = {
    "DELETE FROM STOCKS_D WHERE STD_Sequence IN (%1) AND NOT EXISTS "
    "(SELECT 1 FROM STOCKS_H WHERE STOCKS_H.STH_Sequence = STOCKS_D.STD_Sequence)",
};

// Runs `statements` for `keys`, a fixed number of keys per statement (the last group filled
// up with its last key), so that each statement keeps one prepared form.
void checkKeys(Database& db, std::span<const char* const> statements, const std::vector<qlonglong>& keys)
{
    constexpr qsizetype kGroup = 200;
    QStringList marks;
    for (qsizetype i = 0; i < kGroup; ++i)
        marks << QStringLiteral("?");
    const QString list = marks.join(QStringLiteral(", "));
    for (size_t from = 0; from < keys.size(); from += kGroup) {
        QVariantList binds;
        for (qsizetype i = 0; i < kGroup; ++i)
            binds << keys[std::min(keys.size() - 1, from + size_t(i))];
        for (const char* sql : statements)
            db.execute(QString::fromLatin1(sql).arg(list), binds);
    }
}

} // namespace

bool Watch_Orphans(Database& db)
{
    if (watchComplete(db))
        return true;
    try {
        TransactionScope tx(db, QStringLiteral("ordolin-orphan-watch"));
        // Triggers need the tables to themselves for a moment: a save that another program
        // holds open is not waited for, the watch is made at a later start.
        for (const QString& stmt : db.dialect().lockWaitStatements(500))
            db.execute(stmt);
        if (watchComplete(db))
            return true;
        const QString table = QLatin1StringView(kWatchTable);
        if (!db.tableExists(table))
            db.execute(QStringLiteral("CREATE TABLE %1 (OPW_Kind SMALLINT NOT NULL, OPW_Key INTEGER NOT NULL, "
                                      "PRIMARY KEY (OPW_Kind, OPW_Key))")
                           .arg(table));
        for (const Watch_Trigger& t : kWatchTriggers)
            for (const QString& stmt : db.dialect().createTriggerStatements(
                     QLatin1StringView(t.name), QLatin1StringView(t.table), QLatin1StringView(t.event),
                     QLatin1StringView(t.condition), watchInsert(t.kind, QLatin1StringView(t.key))))
                db.execute(stmt);
        // Rows written while a trigger was missing were not watched.
        db.execute(watchInsert(Whole_Check, QStringLiteral("0")));
        tx.commit();
        return true;
    } catch (const DbError&) {
        return false;
    }
}

void Clean_Orphan_Rows(Database& db)
{
    const bool watched = Watch_Orphans(db);
    TransactionScope tx(db);
    // The keys are taken out of the watch before their rows are checked: a key that a
    // program adds meanwhile stays for the next clean-up.
    bool whole = !watched;
    std::vector<qlonglong> orders, stocks;
    if (watched) {
        QSqlQuery q = db.query(QStringLiteral("DELETE FROM %1 RETURNING OPW_Kind, OPW_Key").arg(QLatin1StringView(kWatchTable)));
        while (q.next()) {
            const int kind = q.value(0).toInt();
            whole = whole || kind == Whole_Check;
            (kind == Stock_Key ? stocks : orders).push_back(q.value(1).toLongLong());
        }
    }
    if (whole) {
        for (const char* sql : kWholeCheck)
            db.execute(QString::fromLatin1(sql));
    } else {
        // An order voucher without source has no header to find and never has a key to watch.
        db.execute(QStringLiteral("DELETE FROM VOUCHERS WHERE VCH_Source_Record_Sequence IS NULL "
                                  "AND COALESCE(VCH_Voucher_Type, '') = 'ORDER_REALIZATION'"));
        checkKeys(db, kOrderKeyCheck, orders);
        checkKeys(db, kStockKeyCheck, stocks);
    }
    tx.commit();
}

} // namespace ModuleCheckIntegrations
