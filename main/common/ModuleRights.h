#pragma once

#include <QString>
#include <array>

class Database;

// The rights of an employee: 16 characters "1"/"0" (calls, orders, reservations, stock, cash,
// customers, reports, mass dispatch, services, settings, then six that are always "1").
namespace ModuleRights {

using Rights = std::array<bool, 16>;

// Character i+1 gives entry i: "1" is true, anything else (or a missing character) false.
Rights Decode_Rights(const QString& rightsString);

// The rights of an employee; entry 0 then takes `showCallsList` (preference 120).
// Without an employee row only the built-in administrator (0) keeps every right; any other
// missing employee gets none. Throws DbError.
Rights Load_Employee_Rights(Database& db, int employee, bool showCallsList);

} // namespace ModuleRights
