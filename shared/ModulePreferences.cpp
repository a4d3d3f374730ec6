#include "ModulePreferences.h"

#include "Database.h"
#include "Texts.h"

#include <algorithm>

namespace ModulePreferences {

void Load_Preferences(Database& db, Preferences& prefs)
{
    std::vector<Preference_Record> rows;
    QSqlQuery q = db.query(QStringLiteral("SELECT PRF_Sequence, PRF_Description, PRF_Value FROM PREFERENCES "
                                          "ORDER BY PRF_Sequence"));
    while (q.next())
        rows.push_back({q.value(0).toInt(), q.value(1).toString().left(kMaxText), q.value(2).toString().left(kMaxText)});
    prefs.Preferences_Cache = std::move(rows);
}

QString Get_Preference(const Preferences& prefs, int number)
{
    const auto& cache = prefs.Preferences_Cache;
    const auto it = std::lower_bound(cache.begin(), cache.end(), number,
                                     [](const Preference_Record& r, int n) { return r.PRF_Sequence < n; });
    if (it == cache.end() || it->PRF_Sequence != number)
        return {};
    return Texts::rightTrimmed(it->PRF_Value);
}

void Set_Preference(Database* db, int number, const QString& value)
{
    if (!db)
        return;
    db->execute(QStringLiteral("UPDATE PREFERENCES SET PRF_Value = ? WHERE PRF_Sequence = ?"),
                {Texts::rightTrimmed(value).left(kMaxText), number});
}

} // namespace ModulePreferences
