#pragma once

// The reference of the search benchmarks: one statement run through the engine's own C
// interface (sqlite3, libpq), not through Database and Qt, every column of every row read as
// text. Failures throw std::runtime_error with the engine's text.

#include "SqlDialect.h"

#include <QString>
#include <QVariantList>

struct sqlite3;
struct pg_conn;

class CBare
{
public:
    // `path`: the SQLite file, opened read-only, or the server's connection string.
    CBare(Engine engine, const QString& path);
    ~CBare();
    CBare(const CBare&) = delete;
    CBare& operator=(const CBare&) = delete;

    // Runs `sql` ("?" placeholders) with texts and whole numbers bound; the number of rows.
    long run(const QString& sql, const QVariantList& binds);

private:
    Engine m_engine;
    sqlite3* m_lite = nullptr;
    pg_conn* m_pg = nullptr;
};
