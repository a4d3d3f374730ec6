#pragma once

#include <QList>
#include <QVariant>

struct sqlite3_stmt;

// How a value goes to SQLite: the embedded engine's one table of conversions, a row per
// QMetaType, written after QtSql's SQLite driver (which binds query's and forEachRow's values
// itself) and used by every way Database binds on the engine itself (execute's writes through
// SqliteBinder, forEachNativeRow's reads). So a value is stored and compared alike whichever
// way it went; a type that needs a conversion of its own is added here, once.
class SqliteValues
{
public:
    // Binds one value at `at` (from 1): a null value, a null string or byte array and an
    // invalid date, time or date-time as NULL, int and bool as int, unsigned int and 64-bit as
    // int64, double as real, bytes as a blob, a date-time as ISO text with milliseconds, a time
    // as "hh:mm:ss.zzz", any other type as its text. Strings and bytes are not copied: `v` must
    // outlive the statement's next reset. Gives SQLite's code.
    static int bind(sqlite3_stmt* s, int at, const QVariant& v);
    // The types the table names (every other type binds as its text), for the tests that run
    // each of them through every way of binding.
    static QList<int> types();
};
