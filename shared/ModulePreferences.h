#pragma once

#include <QString>
#include <vector>

struct AppContext;
class Database;

// The numbered settings shared by all workstations (table PREFERENCES), cached at start-up.
namespace ModulePreferences {

struct Preference_Record {
    int PRF_Sequence = 0;
    QString PRF_Description; // first 255 characters, untrimmed
    QString PRF_Value;       // first 255 characters, untrimmed
};

// The cache of one program run, in ascending PRF_Sequence.
struct Preferences {
    std::vector<Preference_Record> Preferences_Cache;
    bool Preferences_Added = false;
};

// Values and descriptions are cut to this many characters, on both engines alike.
constexpr int kMaxText = 255;

// Fills the cache from the table (replacing what it held). Throws DbError.
void Load_Preferences(Database& db, Preferences& prefs);
// The cached value with trailing blanks removed; "" when the row is missing.
QString Get_Preference(const Preferences& prefs, int number);
// Updates an existing row (value right-trimmed, cut to 255 characters); a missing row is left
// missing. The cache is not touched: readers see the new value at the next start.
// Does nothing without an open connection. Throws DbError.
void Set_Preference(Database* db, int number, const QString& value);

} // namespace ModulePreferences
