#pragma once

// The dine-in floor of the floor and handheld benchmarks: lounges "001"… of tables
// "001.001"…, the first `open` tables each with an open bill (status 0 to 4, a customer of its
// own, waiter 7001 "Garson") and `closed` closed bills spread over the tables.

#include "Database.h"

#include <QString>

namespace benchdb {

QString Floor_Table_Code(int lounge, int table);
void Seed_Floor(Database& db, int lounges, int tables, int open, int closed);

// The floor's refresh statement as the point of sale runs it; one value, the closed status.
extern const char* const Floor_States_Join;
constexpr int Floor_Closed_Status = 8;

} // namespace benchdb
