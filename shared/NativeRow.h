#pragma once

#include "Money.h"

#include <QByteArrayView>
#include <QDate>
#include <QString>

struct sqlite3_stmt;
struct pg_result;

// One row of Database::forEachNativeRow as the engine holds it, read without QVariant or
// UTF-16 copies. Valid only inside the call that hands it out; columns count from 0, and a
// column past the row's last reads as NULL.
class NativeRow
{
public:
    bool isNull(int column) const;
    // A whole-number column's value. A stored number as SQLite converts it (a double
    // truncated); text, and the server's text form, read whole as a whole number, else 0.
    // NULL gives 0.
    qint64 integer(int column) const;
    // The value as UTF-8 text (SQLite's text of the value, the server's text form); empty for
    // NULL. Points into the engine's buffers.
    QByteArrayView text(int column) const;
    QString string(int column) const { return QString::fromUtf8(text(column)); }
    // A number as QVariant::toDouble reads it through QtSql: SQLite's numbers as stored, text
    // (the server's text form) read as a number in C form, else 0. NULL gives 0.
    double real(int column) const;
    // A whole number as QVariant::toLongLong makes it of what QtSql reads: reals (SQLite's, the
    // server's NUMERIC and floating-point columns) rounded to the nearest, whole numbers exact,
    // other text as integer() reads it. NULL gives 0.
    qint64 rounded(int column) const;
    // The day of a date column as both engines give its text ("yyyy-MM-dd", then the end, a
    // blank or a "T" and the time in any form); invalid for NULL and any other text.
    QDate day(int column) const;
    // An amount as Money::fromVariant reads it through QtSql: whole numbers exactly, SQLite's
    // doubles rounded to four decimals, text exactly (the server's NUMERIC); NULL gives 0.
    Money money(int column) const;
    // How many rows the whole result holds, where the engine hands it over whole (the server);
    // -1 where rows are stepped one by one (SQLite).
    int resultRows() const;

private:
    friend class NativeRowStatements;
    friend class PostgresPipeline;
    NativeRow(sqlite3_stmt* lite, const pg_result* server);
    bool outside(int column) const { return column < 0 || column >= m_columns; }
    enum class Stored { Null, Number, Text };
    Stored stored(int column) const;

    sqlite3_stmt* m_lite = nullptr;
    const pg_result* m_server = nullptr;
    int m_columns = 0;
    int m_row = 0; // the server's row
};
