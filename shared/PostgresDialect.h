/*
 * Supplies the PostgreSQL form of the SQL and schema look-ups that SqlDialect leaves to each
 * engine. Methods that return text or statement lists leave the running to their caller, while
 * those given a QSqlDatabase can look at the live schema. The class adds no data members, so its
 * answers rest on the arguments and the database.
 */
#pragma once

#include "SqlDialect.h"

// The server engine: PostgreSQL, every text column in byte order ("C" collation) so that
// sorting and MAX() of texts agree with the embedded engine.
class PostgresDialect final : public SqlDialect
{
public:
    Engine engine() const override { return Engine::Postgres; }
    QString sqlDayInterval() const override { return QStringLiteral("day"); }
    QString columnType(const Schema::ColumnDef& column) const override;
    // In PostgreSQL an identity column is not a key by itself; PRIMARY KEY has to be declared as
    // well.
    bool identityTypeIsKey() const override { return false; }
    QVariant bindDateTime(const QDateTime& value) const override;
    QVariant bindDateTimeMs(const QDateTime& value) const override;
    QString addDays(const QString& dateExpr, const QString& daysExpr) const override;
    QString daysBetween(const QString& fromExpr, const QString& toExpr) const override;
    QString greatest(const QString& a, const QString& b) const override;
    QString dateText(const QString& column) const override;
    QStringList tableNames(QSqlDatabase& db) const override;
    bool tableExists(QSqlDatabase& db, const QString& table) const override;
    // PostgreSQL folds unquoted names to lower case: a column created as IK_Name stands in the
    // catalogue as ik_name, and a look-up by the declared name has to allow for that.
    bool columnExists(QSqlDatabase& db, const QString& table, const QString& column) const override;
    bool indexExists(QSqlDatabase& db, const QString& table, const QString& index) const override;
    int columnWidth(QSqlDatabase& db, const QString& table, const QString& column) const override;
    LiveTable readTable(QSqlDatabase& db, const QString& table) const override;
    std::vector<LiveTable> readAllTables(QSqlDatabase& db) const override;
    QStringList addFilledColumnStatements(const QString& table, const Schema::ColumnDef& column,
                                          const QString& fill) const override;
    QStringList dropColumnStatements(QSqlDatabase& db, const QString& table, const QString& column) const override;
    QStringList widenColumnStatements(const QString& table, const QString& column, int width) const override;
    bool columnTypeAcceptable(const Schema::ColumnDef& column, const QString& liveType) const override;
    QStringList conformTableStatements(QSqlDatabase& db, const Schema::TableDef& table,
                                       const LiveTable& live) const override;
    QStringList sessionSetup(int commandTimeoutSeconds) const override;
    QStringList beginTransaction(const QString& exclusiveName) const override;
    // A PostgreSQL trigger calls a function instead of holding its statements itself, so the
    // function must exist before the trigger that names it; keep the order of the list.
    QStringList createTriggerStatements(const QString& name, const QString& table, const QString& event,
                                        const QString& condition, const QString& action) const override;
    QStringList triggerNames(QSqlDatabase& db) const override;
    QStringList createTextIndexStatements(QSqlDatabase& db, const TextIndexDef& index) const override;
    bool textIndexPresent(QSqlDatabase& db, const TextIndexDef& index) const override;
    QString textIndexKeys(const TextIndexDef& index) const override;
    // The folded search text enters only here, as bound values; the SQL of textIndexKeys depends
    // on the index definition alone.
    QVariantList textIndexBinds(const TextIndexDef& index, const QString& folded) const override;
    QString textIndexNewestKeys(const TextIndexDef& index) const override;
    // The limit is passed here and not to textIndexNewestKeys, so one statement text serves
    // different limits.
    QVariantList textIndexNewestBinds(const TextIndexDef& index, const QString& folded, int limit) const override;
    QStringList lockWaitStatements(int ms) const override;
    // Starts with a blank because it is appended to a SELECT. The rows read stay locked until the
    // transaction ends.
    QString rowLockClause() const override { return QStringLiteral(" FOR UPDATE"); }
    // PostgreSQL lets transactions write different rows at the same time, so a plain read doesn't
    // keep others from changing the row before it is written; rowLockClause does.
    bool oneWriterAtATime() const override { return false; }
    // The id is given to the transaction by this read if it had none yet (the saves write anyway).
    QString transactionMark() const override { return QStringLiteral("CAST(pg_current_xact_id() AS text)"); }
    // The placeholder takes the text that transactionMark gave. PostgreSQL answers 'committed',
    // 'aborted' or 'in progress', and null for an id too old to be known, so a caller must be
    // ready for null.
    QString transactionFate() const override { return QStringLiteral("SELECT pg_xact_status(CAST(? AS xid8))"); }

    // The advisory-lock key of a name: FNV-1a over its UTF-8 bytes, kept in 63 bits.
    static qint64 lockKey(const QString& name);
    // The schema that the trigram extension of the folded-text indexes is made in.
    static constexpr char kTrigramSchema[] = "ordolin_trgm";
};
