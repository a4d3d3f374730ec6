#pragma once

#include <QByteArray>
#include <QList>
#include <QVariant>
#include <QVariantList>
#include <vector>

// How a value goes to the server: its one table of conversions, a row per QMetaType, used by
// every way Database binds through libpq (the held writes' pipeline, forEachNativeRow's reads)
// and written to read as QtSql's PostgreSQL driver sends the value (query, execute, forEachRow
// bind through it). So a value is stored and compared alike whichever way it went; a type that
// needs a conversion of its own is added here, once.
class PostgresValues
{
public:
    // One value as the server reads it: text, or binary for bytes; `type` 0 lets the server
    // infer it as for a bound value.
    struct Value {
        QByteArray bytes;
        bool null = false;
        unsigned type = 0;
        int format = 0;
    };

    // The value as the server reads QtSql's bound value; false for a type the table does not
    // name (a null value of any type is NULL).
    static bool toValue(const QVariant& v, Value& out);
    // All of `binds`; false when one is of a type the table does not name.
    static bool toValues(const QVariantList& binds, std::vector<Value>& out);
    // All of `binds`, a type the table does not name going as its text (as SQLite binds it).
    static void toValuesOrText(const QVariantList& binds, std::vector<Value>& out);
    // The types the table names, for the tests that run each of them through every way of
    // binding.
    static QList<int> types();
};
