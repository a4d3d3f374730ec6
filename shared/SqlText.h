#pragma once

#include <QByteArray>
#include <QString>

// What the database layer reads from a statement's text alone, before it runs it.
namespace SqlText {
// An INSERT, UPDATE or DELETE, whose count of changed rows is all its result.
bool isWrite(const QString& sql);
// Statements that change the schema; what was prepared before them may be stale.
bool isDdl(const QString& sql);
// Whether the result columns of a statement are fixed by its text (no SELECT *).
bool fixedColumns(const QString& sql);
// Whether a statement may write, by its first word: all but SELECT, VALUES, EXPLAIN, PRAGMA
// reads, VACUUM INTO and transaction control.
bool mayWrite(const QString& sql);
// The "?" placeholders of a statement as the server's $1, $2, ... in UTF-8; a "?" inside a
// quoted literal or name stays. `count` is the number of placeholders.
QByteArray numberedPlaceholders(const QString& sql, int& count);
} // namespace SqlText
