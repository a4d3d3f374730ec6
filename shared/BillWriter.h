#pragma once

#include "BillLines.h"

#include <QString>
#include <QtGlobal>

class Database;

// Who saved a bill last, as a refusal names it. Every save of a bill's lines from a till, a
// handheld or the main program's editor stamps ORH_Last_Writer with its terminal's name, and
// the web change clears it; ORH_Terminal keeps its meaning (the order's terminal, which reports
// read).
namespace BillWriter {

// The terminal of the stored header's last save; an empty name where the stamp does not tell
// (rows from before the column, the web change, or `self`: a save that does not stamp came
// after this terminal's own). Throws DbError.
BillLines::Writer Stored(Database& db, qint64 order, const QString& self);

} // namespace BillWriter
