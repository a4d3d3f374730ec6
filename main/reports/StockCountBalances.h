#pragma once

#include <QtGlobal>
#include <map>
#include <utility>
#include <vector>

class Database;

// What came into and went out of each warehouse for an item since that warehouse's last stock
// count (the newest line of a count fiche, type 8; every line without one), whatever the
// fiche type and date. One grouped statement per few thousand items. Throws DbError. Used on
// the thread that owns the connection (reports and the dashboard's stock page).
namespace StockCountBalances {

struct In_Out {
    double in = 0;
    double out = 0;
};

// Keyed by (item sequence, warehouse sequence); pairs without lines are missing.
using Balances = std::map<std::pair<qint64, qint64>, In_Out>;

Balances Since_Last_Count(Database& db, const std::vector<qint64>& items);

} // namespace StockCountBalances
