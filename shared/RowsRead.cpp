/*
 * Counts rows in one process-wide tally: an atomic flag gates the reports, a mutex guards totals
 * and running counts. Engine rows come singly through runStarted and rowRead, keyed by statement
 * address; server results come whole through resultRead.
 */
#include "RowsRead.h"

#include <QMutex>
#include <atomic>
#include <unordered_map>

namespace RowsRead {

namespace {

std::atomic<bool> g_armed{false};
std::atomic<bool> g_on{false};
QMutex g_mutex;
Count g_count;
std::unordered_map<const void*, qint64> g_running;

void note(const QString& sql, qint64 rows)
{
    qint64& most = g_count.mostBySql[sql];
    most = std::max(most, rows);
}

} // namespace

void arm()
{
    g_armed = true;
}

bool armed()
{
    return g_armed.load(std::memory_order_relaxed);
}

void start()
{
    arm();
    const QMutexLocker lock(&g_mutex);
    g_count = {};
    g_running.clear();
    g_on = true;
}

void stop()
{
    g_on = false;
}

bool counting()
{
    return g_on.load(std::memory_order_relaxed);
}

Count count()
{
    const QMutexLocker lock(&g_mutex);
    return g_count;
}

void runStarted(const void* statement)
{
    if (!counting())
        return;
    const QMutexLocker lock(&g_mutex);
    // Restarting at zero makes mostBySql the largest single run: runs of 3 and 5 rows give 5,
    // while the total grows by 8.
    g_running[statement] = 0;
}

void rowRead(const void* statement, const char* sql)
{
    if (!counting())
        return;
    const QMutexLocker lock(&g_mutex);
    ++g_count.total;
    const qint64 rows = ++g_running[statement];
    note(QString::fromUtf8(sql), rows);
}

void resultRead(const QString& sql, qint64 rows)
{
    // A negative count is dropped, so it cannot lower the total.
    if (!counting() || rows < 0)
        return;
    const QMutexLocker lock(&g_mutex);
    g_count.total += rows;
    note(sql, rows);
}

} // namespace RowsRead
