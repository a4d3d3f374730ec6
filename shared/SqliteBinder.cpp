#include "SqliteBinder.h"

#include "Database.h"

#include <QDateTime>
#include <QSqlError>
#include <sqlite3.h>

SqliteBinder::SqliteBinder(const QSqlDatabase& db, int& prepared)
    : m_db(db), m_prepared(prepared), m_kept(Database::kKeptStatements)
{
}

void SqliteBinder::Finalize::operator()(sqlite3_stmt* s) const
{
    sqlite3_finalize(s);
}

int SqliteBinder::bind(sqlite3_stmt* s, int at, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return sqlite3_bind_null(s, at);
    const auto copied = [s, at](const QString& text) {
        return sqlite3_bind_text16(s, at, text.utf16(), int(text.size() * qsizetype(sizeof(QChar))), SQLITE_TRANSIENT);
    };
    switch (v.typeId()) {
    case QMetaType::QString: {
        const QString* text = static_cast<const QString*>(v.constData());
        if (text->isNull())
            return sqlite3_bind_null(s, at);
        return sqlite3_bind_text16(s, at, text->unicode(), int(text->size() * qsizetype(sizeof(QChar))), SQLITE_STATIC);
    }
    case QMetaType::QByteArray: {
        const QByteArray* bytes = static_cast<const QByteArray*>(v.constData());
        if (bytes->isNull())
            return sqlite3_bind_null(s, at);
        return sqlite3_bind_blob(s, at, bytes->constData(), int(bytes->size()), SQLITE_STATIC);
    }
    case QMetaType::Int:
    case QMetaType::Bool:
        return sqlite3_bind_int(s, at, v.toInt());
    case QMetaType::Double:
        return sqlite3_bind_double(s, at, v.toDouble());
    case QMetaType::UInt:
    case QMetaType::LongLong:
        return sqlite3_bind_int64(s, at, v.toLongLong());
    case QMetaType::QDateTime: {
        const QDateTime* time = static_cast<const QDateTime*>(v.constData());
        return time->isValid() ? copied(time->toString(Qt::ISODateWithMs)) : sqlite3_bind_null(s, at);
    }
    case QMetaType::QTime: {
        const QTime* time = static_cast<const QTime*>(v.constData());
        return time->isValid() ? copied(time->toString(QStringLiteral("hh:mm:ss.zzz"))) : sqlite3_bind_null(s, at);
    }
    case QMetaType::QDate:
        if (!static_cast<const QDate*>(v.constData())->isValid())
            return sqlite3_bind_null(s, at);
        break;
    default:
        break;
    }
    return copied(v.toString());
}

int SqliteBinder::write(sqlite3* handle, const QString& sql, const QVariantList& binds)
{
    constexpr int kTries = 50;
    for (int attempt = 1;; ++attempt) {
        QSqlError error;
        if (sqlite3_stmt* const s = statement(handle, sql, error)) {
            if (sqlite3_bind_parameter_count(s) != binds.size())
                throw DbError(QStringLiteral("Parameter count mismatch"), sql);
            int rc = SQLITE_OK;
            for (qsizetype i = 0; i < binds.size() && rc == SQLITE_OK; ++i)
                rc = bind(s, int(i) + 1, binds.at(i));
            const bool bound = rc == SQLITE_OK;
            if (bound) {
                while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
                }
                // Some failures (one reported after the commit was carried out among them)
                // step gives only as SQLITE_ERROR; the reset gives their own code.
                if (rc == SQLITE_ERROR) {
                    const int own = sqlite3_reset(s);
                    if (own != SQLITE_OK)
                        rc = own;
                }
            }
            if (rc == SQLITE_DONE) {
                const int changed = sqlite3_changes(handle);
                // The values bound point into `binds`.
                sqlite3_reset(s);
                sqlite3_clear_bindings(s);
                return changed;
            }
            error = QSqlError(bound ? QStringLiteral("Unable to fetch row") : QStringLiteral("Unable to bind parameters"),
                              QString::fromUtf8(sqlite3_errmsg(handle)),
                              bound ? QSqlError::ConnectionError : QSqlError::StatementError, QString::number(rc));
            m_kept.remove(sql);
        }
        if (attempt >= kTries || !Sql::schemaChanged(m_db, error))
            throw Sql::failure(m_db, error, sql);
    }
}

sqlite3_stmt* SqliteBinder::statement(sqlite3* handle, const QString& sql, QSqlError& error)
{
    if (const Statement* const kept = m_kept.find(sql))
        return kept->get();
    sqlite3_stmt* s = nullptr;
    const void* tail = nullptr;
    const int rc = sqlite3_prepare16_v3(handle, sql.utf16(), int(sql.size() * qsizetype(sizeof(QChar))),
                                        SQLITE_PREPARE_PERSISTENT, &s, &tail);
    const bool alone =
        !tail || QStringView(static_cast<const QChar*>(tail), sql.constData() + sql.size()).trimmed().isEmpty();
    if (rc != SQLITE_OK || !s || !alone) {
        error = rc != SQLITE_OK || !s
            ? QSqlError(QStringLiteral("Unable to execute statement"), QString::fromUtf8(sqlite3_errmsg(handle)),
                        QSqlError::StatementError, QString::number(rc))
            : QSqlError(QStringLiteral("Unable to execute multiple statements at a time"), QString(),
                        QSqlError::StatementError, QString::number(SQLITE_MISUSE));
        sqlite3_finalize(s);
        return nullptr;
    }
    ++m_prepared;
    return m_kept.add(sql, Statement(s)).get();
}
