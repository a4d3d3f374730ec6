#pragma once

#include "Database.h"

#include <QString>

// The oldest database the upgrade accepts: the ten base tables in the columns they always
// had (the old quantity, grand-total, deposit and voucher columns included, the telephone
// number only 25 wide), no index, and PREFERENCES with row 1 holding `version`.
void createOldestDatabase(Database& db, const QString& version = QStringLiteral("00700"));

// A few rows in the oldest layout, enough for every conversion to have something to do:
// customers 1 to 3 (codes M.0007, M.0012, none), orders 10 (customer 1, old status 5 "delivered",
// collected 25.5, 2020-03-01), 11 (customer 1, old status 6 "cancelled", nothing collected,
// 2020-05-02) and 12 (customer 3, status 2, collected 10, 2021-01-01), lines 10/1 (2 pieces),
// 10/2 (1.5, 1 returned) and 11/1 (3), items 1 to 3 (deposit flag set, clear, empty),
// employees 0 to 2, one call, two telephone numbers and one voucher.
void fillOldestRows(Database& db);

// Every row of every table of the catalogue that exists, sorted by key, as text; for
// comparing a database before and after a run.
QString dumpAllRows(Database& db);
