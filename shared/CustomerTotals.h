#pragma once

#include <QDate>
#include <functional>

class Database;
class SqlDialect;

// The running totals and ordering figures of a customer row, one rule for both programs: the
// totals are the carried opening values plus the sums of the customer's "CUSTOMER" lines in
// VOUCHERS, per side; the ordering figures come from the orders that are not cancelled. Used on
// the thread that owns the connection. Database errors throw DbError.
namespace CustomerTotals {

// The newest order date (1 January 1900 without orders) and the interval: the days from the
// oldest to the newest order divided by the number of orders (0 without orders).
struct Ordering_Trend {
    QDate Last_Date = QDate(1900, 1, 1);
    double Interval = 0;
};
Ordering_Trend Get_Ordering_Trend(Database& db, long customer);

// Recomputes one customer's totals and ordering figures and marks the customer changed for the
// web ordering service (CST_Live_Status 0); raises no event, the caller announces the change
// where it has a router. Locks the customer row before summing (SELECT ... FOR UPDATE on the
// server) and keeps it locked until the caller's transaction ends, so that postings of two
// workstations for one customer sum one after the other. Runs as a savepoint of the caller's
// transaction, its own transaction when none is open: a failure takes back this routine's work
// only and throws DbError. `beforeStatement` (may be empty) is called before each statement.
// Returns false, changing nothing, for a key without a row.
bool Update_Customer_Totals(Database& db, long customer, const std::function<void()>& beforeStatement = {});

// Writes the ordering figures of every customer in one transaction, only into the rows whose
// figures changed; the system accounts (record types 2 and 3) are left as stored. Totals, live
// status and events stay untouched.
void Update_Ordering_Trends(Database& db);

// A read of the ordering figures of every customer with an order that is not cancelled, by
// the rule above, for readers that must not write them: one row per customer with the columns
// TREND_CUSTOMER, TREND_LAST (the newest order's date and time) and TREND_INTERVAL. Customers
// without such an order have no row. Binds nothing.
QString Ordering_Trends_Query(const SqlDialect& dialect);

} // namespace CustomerTotals
