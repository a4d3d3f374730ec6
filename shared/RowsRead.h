#pragma once

#include <QHash>
#include <QString>

// For tests and benchmarks: the rows that statements hand to the program, on every connection
// of the process, while a count runs. The embedded engine reports each row it steps out (its
// own catalogue reads included); on the server the whole result of a statement that Database
// runs is counted when it arrives. Thread-safe.
namespace RowsRead {

// Embedded connections opened from now on report their rows; the programs never arm it, so
// their reads pay nothing. The test database fixture arms it; start() arms it too.
void arm();
bool armed();

// Starts a count from zero.
void start();
// Ends it; what was counted stays readable.
void stop();
bool counting();

struct Count {
    qint64 total = 0;
    // The most rows one run of each statement gave, by statement text.
    QHash<QString, qint64> mostBySql;
};
Count count();

// Reports of the database layer. A run of a statement begins (its rows count from zero again),
// one of its rows is read, or its whole result came at once.
void runStarted(const void* statement);
void rowRead(const void* statement, const char* sql);
void resultRead(const QString& sql, qint64 rows);

} // namespace RowsRead
