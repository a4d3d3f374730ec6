#include "Database.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <atomic>

namespace Sql {

namespace {

// SQLite's "database schema has changed": another program changed the schema while this
// statement was being prepared or started. The statement did nothing, and a fresh one sees
// the new schema, so it is run again.
bool schemaChanged(const QSqlDatabase& db, const QSqlError& e)
{
    return db.driverName() == QLatin1String("QSQLITE")
           && (e.nativeErrorCode() == QLatin1String("17")
               || e.databaseText().contains(QLatin1String("database schema has changed")));
}

bool runOnce(QSqlQuery& q, const QString& sql, const QVariantList& binds)
{
    if (binds.isEmpty()) {
        // Without values the text runs as it is: the server cannot prepare statements such
        // as SET, BEGIN or CREATE.
        return q.exec(sql);
    }
    if (!q.prepare(sql))
        return false;
    for (const QVariant& v : binds)
        q.addBindValue(v);
    return q.exec();
}

} // namespace

QSqlQuery exec(QSqlDatabase& db, const QString& sql, const QVariantList& binds)
{
    constexpr int kSchemaTries = 50;
    for (int attempt = 1;; ++attempt) {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (runOnce(q, sql, binds))
            return q;
        const QSqlError e = q.lastError();
        if (attempt >= kSchemaTries || !schemaChanged(db, e))
            throw DbError(e.text(), sql);
    }
}

} // namespace Sql

namespace {

QString nextConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("ordolin-%1").arg(++counter);
}

QString driverError(const QSqlDatabase& db)
{
    const QSqlError e = db.lastError();
    QString text = e.driverText();
    if (!e.databaseText().isEmpty())
        text += (text.isEmpty() ? QString() : QStringLiteral(": ")) + e.databaseText();
    return maskPassword(text.trimmed());
}

} // namespace

Database::Database(const ConnectionSettings& settings, std::unique_ptr<SqlDialect> dialect, QSqlDatabase db, QString name)
    : m_settings(settings), m_dialect(std::move(dialect)), m_db(std::move(db)), m_connectionName(std::move(name))
{
}

std::unique_ptr<Database> Database::open(const ConnectionSettings& settings, int commandTimeoutSeconds)
{
    const QString name = nextConnectionName();
    const Engine engine = settings.kind == ConnectionSettings::Kind::Server ? Engine::Postgres : Engine::Sqlite;
    std::unique_ptr<SqlDialect> dialect = SqlDialect::create(engine);
    QString failure;
    {
        QSqlDatabase db;
        if (engine == Engine::Sqlite) {
            const QFileInfo file(settings.embeddedPath);
            if (settings.embeddedPath.trimmed().isEmpty() || !file.absoluteDir().exists()) {
                failure = QStringLiteral("Veri tabanı dosyasının klasörü bulunamadı.");
            } else {
                db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(settings.embeddedPath);
                db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(settings.busyTimeoutMs));
            }
        } else {
            db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            if (!settings.host.isEmpty())
                db.setHostName(settings.host);
            if (settings.port > 0)
                db.setPort(settings.port);
            if (!settings.databaseName.isEmpty())
                db.setDatabaseName(settings.databaseName);
            if (!settings.user.isEmpty())
                db.setUserName(settings.user);
            if (!settings.password.isEmpty())
                db.setPassword(settings.password);
            QStringList opts = settings.options;
            if (!settings.connectionString.contains(QLatin1String("connect_timeout"), Qt::CaseInsensitive))
                opts << QStringLiteral("connect_timeout=15");
            db.setConnectOptions(opts.join(QLatin1Char(';')));
        }
        if (failure.isEmpty() && !db.open())
            failure = driverError(db);
    }
    if (failure.isEmpty()) {
        std::unique_ptr<Database> out(new Database(settings, std::move(dialect), QSqlDatabase::database(name, false), name));
        try {
            // A file that is not a database fails here rather than at the first real query.
            out->query(QStringLiteral("SELECT 1"));
            for (const QString& stmt : out->dialect().sessionSetup(commandTimeoutSeconds))
                out->query(stmt);
        } catch (...) {
            out->close();
            throw;
        }
        return out;
    }
    QSqlDatabase::removeDatabase(name);
    throw DbError(failure);
}

Database::~Database()
{
    close();
}

void Database::close()
{
    if (m_connectionName.isEmpty())
        return;
    if (m_db.isOpen())
        m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
}

QSqlQuery Database::query(const QString& sql, const QVariantList& binds)
{
    return Sql::exec(m_db, sql, binds);
}

int Database::execute(const QString& sql, const QVariantList& binds)
{
    QSqlQuery q = Sql::exec(m_db, sql, binds);
    return q.numRowsAffected();
}

QVariant Database::scalar(const QString& sql, const QVariantList& binds)
{
    QSqlQuery q = Sql::exec(m_db, sql, binds);
    return q.next() ? q.value(0) : QVariant();
}

bool Database::exists(const QString& sql, const QVariantList& binds)
{
    QSqlQuery q = Sql::exec(m_db, sql, binds);
    return q.next();
}

TransactionScope::TransactionScope(Database& db, const QString& exclusiveName) : m_db(db)
{
    if (m_db.m_depth == 0) {
        for (const QString& stmt : m_db.dialect().beginTransaction(exclusiveName)) {
            try {
                m_db.query(stmt);
            } catch (...) {
                if (stmt != m_db.dialect().beginTransaction(exclusiveName).constFirst())
                    m_db.query(QStringLiteral("ROLLBACK"));
                throw;
            }
        }
    } else {
        m_savepoint = QStringLiteral("sp_%1").arg(++m_db.m_savepoint);
        m_db.query(QStringLiteral("SAVEPOINT ") + m_savepoint);
    }
    ++m_db.m_depth;
}

TransactionScope::~TransactionScope()
{
    if (m_done)
        return;
    --m_db.m_depth;
    try {
        if (m_savepoint.isEmpty()) {
            m_db.query(QStringLiteral("ROLLBACK"));
        } else {
            m_db.query(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_savepoint);
            m_db.query(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
        }
    } catch (const DbError&) {
        // The connection is gone or the engine already ended the transaction.
    }
}

void TransactionScope::commit()
{
    if (m_done)
        return;
    if (m_savepoint.isEmpty())
        m_db.query(QStringLiteral("COMMIT"));
    else
        m_db.query(QStringLiteral("RELEASE SAVEPOINT ") + m_savepoint);
    m_done = true;
    --m_db.m_depth;
}
