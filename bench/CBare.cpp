#include "CBare.h"

#include <libpq-fe.h>
#include <sqlite3.h>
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
    if (m_pg)
        PQfinish(m_pg);
}

long CBare::run(const QString& sql, const QVariantList& binds)
{
    long rows = 0;
    if (m_engine == Engine::Sqlite) {
        sqlite3_stmt* st = nullptr;
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(m_lite, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(m_lite));
        for (int i = 0; i < binds.size(); ++i) {
            if (binds[i].typeId() == QMetaType::QString) {
                const QByteArray b = binds[i].toString().toUtf8();
                sqlite3_bind_text(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
            } else {
                sqlite3_bind_int64(st, i + 1, binds[i].toLongLong());
            }
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c)
                (void)sqlite3_column_text(st, c);
            ++rows;
        }
        sqlite3_finalize(st);
        return rows;
    }
    QString numbered;
    int n = 0;
    for (QChar ch : sql)
        numbered += ch == QLatin1Char('?') ? QStringLiteral("$%1").arg(++n) : QString(ch);
    std::vector<QByteArray> values;
    std::vector<const char*> pointers;
    for (const QVariant& b : binds)
        values.push_back(b.toString().toUtf8());
    for (const QByteArray& v : values)
        pointers.push_back(v.constData());
    PGresult* r = PQexecParams(m_pg, numbered.toUtf8().constData(), int(pointers.size()), nullptr, pointers.data(), nullptr,
                               nullptr, 0);
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        const std::string error = PQresultErrorMessage(r);
        PQclear(r);
        throw std::runtime_error(error);
    }
    rows = PQntuples(r);
    for (int i = 0; i < rows; ++i)
        for (int c = 0; c < PQnfields(r); ++c)
            (void)PQgetvalue(r, i, c);
    PQclear(r);
    return rows;
}
