#pragma once

// The reference of the search benchmarks: one statement run through the engine's own C
// interface (sqlite3, libpq), not through Database and Qt, every column of every row read as
// text. Failures throw std::runtime_error with the engine's text.

#include "SqlDialect.h"

#include <QString>
#include <QVariantList>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;
struct pg_result;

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

    // Every value of every row as the engine gives it as text; no value for NULL. Whole
    // numbers and reals are bound as such, dates as "yyyy-MM-dd hh:mm:ss", the rest as text.
    using Rows = std::vector<std::vector<std::optional<std::string>>>;
    Rows rows(const QString& sql, const QVariantList& binds);

private:
    // The statement prepared with its values bound; the caller finalizes it.
    sqlite3_stmt* prepareLite(const QString& sql, const QVariantList& binds);
    // The server's rows ("?" numbered as "$n"); the caller clears the result. Throws on error.
    pg_result* execPg(const QString& sql, const QVariantList& binds);

    Engine m_engine;
    sqlite3* m_lite = nullptr;
    pg_conn* m_pg = nullptr;
};
