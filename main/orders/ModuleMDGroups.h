#pragma once

#include "MDGroupsCache.h"

#include <QDate>
#include <QString>

class Database;

// Dispatch groups (delivery routes): cached once at start-up, offered to the selectors as a
// list source, and asked which route serves a region next. QtCore/QtSql only.
namespace ModuleMDGroups {

// Fills the caches from MDGROUPS; empties them and stops without a connection. Throws DbError
// on a failing read.
void Load_MDGroups_Cache(MDGroups_Caches& caches, Database* db);

// The earliest route on or after today + leadDays that falls on the routing day of a group
// serving exactly this region code; among groups of the same date the lower sequence. Sets
// routeDate and group and returns true when found; otherwise routeDate is today + 10 days and
// group keeps the caller's value. A route 10 or more days ahead is never chosen.
bool FindDispatchGroup(const MDGroups_Caches& caches, const QString& regionCode, int leadDays, QDate& routeDate,
                       long& group, const QDate& today = QDate::currentDate());

} // namespace ModuleMDGroups
