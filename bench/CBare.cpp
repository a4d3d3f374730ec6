/*
 * Runs one SQL statement against either SQLite or PostgreSQL through their C interfaces, with the
 * constructor opening just the handle its engine needs. Both public calls branch on that engine:
 * prepareLite hands back a bound statement to step through, execPg a finished result to index. One
 * path reads each value and drops it, returning a count, while the other copies the values out.
 * Whoever receives a statement or result releases it once its rows are read.
 */
#include "CBare.h"

#include <libpq-fe.h>
#include <sqlite3.h>
#include <QDateTime>
#include <stdexcept>
#include <string>
#include <vector>

CBare::CBare(Engine engine, const QString& path) : m_engine(engine)
{
    if (engine == Engine::Sqlite) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &m_lite, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            throw std::runtime_error("sqlite3_open_v2");
    } else {
        m_pg = PQconnectdb(path.toUtf8().constData());
        if (PQstatus(m_pg) != CONNECTION_OK)
            throw std::runtime_error(PQerrorMessage(m_pg));
    }
}

CBare::~CBare()
{
    if (m_lite)
        sqlite3_close(m_lite);
    // The constructor opens one engine only, so the other handle is still null here and is passed
    // over.
    if (m_pg)
        PQfinish(m_pg);
}

namespace {

QByteArray Bind_Text(const QVariant& v)
{
    // The variant's type picks the layout: a date-time keeps its clock to whole seconds, as in
    // "2024-05-17 09:07:00", while a plain date gives "2024-05-17" with no time part.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toUtf8();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
    return v.toString().toUtf8();
}

bool Is_Whole(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    // Booleans count as whole, so SQLite receives true as the integer 1. PostgreSQL doesn't come
    // through here; its values all go as text.
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

} // namespace

long CBare::run(const QString& sql, const QVariantList& binds)
{
    long rows = 0;
    if (m_engine == Engine::Sqlite) {
        sqlite3_stmt* st = prepareLite(sql, binds);
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Asking for the text makes SQLite convert the value, so the reading is done although
            // nothing is kept.
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                (void)sqlite3_column_text(st, c);
            ++rows;
        }
        sqlite3_finalize(st);
        return rows;
    }
    PGresult* r = execPg(sql, binds);
    rows = PQntuples(r);
    for (int i = 0; i < rows; ++i)
        for (int c = 0; c < PQnfields(r); ++c)
            (void)PQgetvalue(r, i, c);
    PQclear(r);
    return rows;
}

sqlite3_stmt* CBare::prepareLite(const QString& sql, const QVariantList& binds)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(m_lite, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(m_lite));
    // SQLite numbers parameters from 1, so binds[0] goes to parameter 1.
    for (int i = 0; i < binds.size(); ++i) {
        const QVariant& b = binds[i];
        if (b.isNull())
            sqlite3_bind_null(st, i + 1);
        else if (Is_Whole(b))
            sqlite3_bind_int64(st, i + 1, b.toLongLong());
        else if (b.typeId() == QMetaType::Double)
            sqlite3_bind_double(st, i + 1, b.toDouble());
        else {
            const QByteArray t = Bind_Text(b);
            // SQLITE_TRANSIENT makes SQLite take its own copy; t is destroyed at the end of this
            // block, before the statement is stepped.
            sqlite3_bind_text(st, i + 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
    }
    return st;
}

pg_result* CBare::execPg(const QString& sql, const QVariantList& binds)
{
    QString numbered;
    int n = 0;
    // libpq wants numbered parameters: "a = ? AND b = ?" becomes "a = $1 AND b = $2", matching the
    // order of binds.
    for (QChar ch : sql)
        numbered += ch == QLatin1Char('?') ? QStringLiteral("$%1").arg(++n) : QString(ch);
    std::vector<QByteArray> values;
    std::vector<const char*> pointers;
    for (const QVariant& b : binds)
        values.push_back(Bind_Text(b));
    // A null pointer is how libpq is told NULL; the text of a null variant would arrive as an
    // empty string instead. The other pointers lead into values, which must live until
    // PQexecParams returns.
    for (int i = 0; i < binds.size(); ++i)
        pointers.push_back(binds[i].isNull() ? nullptr : values[size_t(i)].constData());
    // Without a type array the server infers each parameter's type from the statement. The final 0
    // asks for results as text.
    PGresult* r = PQexecParams(m_pg, numbered.toUtf8().constData(), int(pointers.size()), nullptr, pointers.data(), nullptr,
                               nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        // The message belongs to the result, so it is copied before PQclear frees it.
        const std::string error = PQresultErrorMessage(r);
        PQclear(r);
        throw std::runtime_error(error);
    }
    return r;
}

CBare::Rows CBare::rows(const QString& sql, const QVariantList& binds)
{
    Rows result;
    if (m_engine == Engine::Sqlite) {
        sqlite3_stmt* st = prepareLite(sql, binds);
        int step;
        const int columns = sqlite3_column_count(st);
        // The last step code is kept because the loop ends on failure as well as on completion;
        // only SQLITE_DONE means that all rows were read.
        while ((step = sqlite3_step(st)) == SQLITE_ROW) {
            std::vector<std::optional<std::string>> row(static_cast<size_t>(columns));
            // The type is asked before the text, since reading the text may convert the value. A
            // NULL column stays an empty optional, distinct from an empty string.
            for (int c = 0; c < columns; ++c)
                if (sqlite3_column_type(st, c) != SQLITE_NULL)
                    row[size_t(c)] = std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                                 size_t(sqlite3_column_bytes(st, c)));
            result.push_back(std::move(row));
        }
        // Finalizing comes before the check so that the throw doesn't leave the statement open.
        sqlite3_finalize(st);
        if (step != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(m_lite));
        return result;
    }
    PGresult* r = execPg(sql, binds);
    const int count = PQntuples(r), columns = PQnfields(r);
    result.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        std::vector<std::optional<std::string>> row(static_cast<size_t>(columns));
        for (int c = 0; c < columns; ++c)
            if (!PQgetisnull(r, i, c))
                row[size_t(c)] = std::string(PQgetvalue(r, i, c), size_t(PQgetlength(r, i, c)));
        result.push_back(std::move(row));
    }
    PQclear(r);
    return result;
}
