#pragma once

#include "SqlDialect.h"

struct sqlite3;

// The embedded engine: one SQLite file in WAL mode.
class SqliteDialect final : public SqlDialect
{
public:
    // Adds the program's own SQL functions to an open connection: ordolin_digits(text), the
    // number the digits of a code make (-1 when it is over 2^31 - 1, NULL for NULL), so that
    // the largest code is found inside the engine. False when the driver's engine cannot be
    // reached; callers then read the codes themselves.
    static bool Register_Functions(QSqlDatabase& db);
    // The engine's own handle of an open connection; nullptr when the driver gives none.
    static sqlite3* engineHandle(QSqlDatabase& db);

    Engine engine() const override { return Engine::Sqlite; }
    QString sqlDayInterval() const override { return QStringLiteral("days"); }
    QString columnType(const Schema::ColumnDef& column) const override;
    bool identityTypeIsKey() const override { return true; }
    QVariant bindDateTime(const QDateTime& value) const override;
    QVariant bindDateTimeMs(const QDateTime& value) const override;
    QString addDays(const QString& dateExpr, const QString& daysExpr) const override;
    QString daysBetween(const QString& fromExpr, const QString& toExpr) const override;
    QString greatest(const QString& a, const QString& b) const override;
    // Dates are stored as that text already.
    QString dateText(const QString& column) const override { return column; }
    QStringList tableNames(QSqlDatabase& db) const override;
    bool tableExists(QSqlDatabase& db, const QString& table) const override;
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
    QStringList createTriggerStatements(const QString& name, const QString& table, const QString& event,
                                        const QString& condition, const QString& action) const override;
    QStringList triggerNames(QSqlDatabase& db) const override;
    QStringList createTextIndexStatements(QSqlDatabase& db, const TextIndexDef& index) const override;
    bool textIndexPresent(QSqlDatabase& db, const TextIndexDef& index) const override;
    QString textIndexKeys(const TextIndexDef& index) const override;
    QVariantList textIndexBinds(const TextIndexDef& index, const QString& folded) const override;
    QString textIndexNewestKeys(const TextIndexDef& index) const override;
    QVariantList textIndexNewestBinds(const TextIndexDef& index, const QString& folded, int limit) const override;
    QStringList lockWaitStatements(int ms) const override;
    QString rowLockClause() const override { return QString(); }
    bool oneWriterAtATime() const override { return true; }
    QString transactionMark() const override { return QStringLiteral("NULL"); }
    QString transactionFate() const override { return QString(); }
};
