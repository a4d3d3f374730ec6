/*
 * Loads the dispatch groups into caches the caller owns and picks the next route for a region from
 * them. Load_MDGroups_Cache has to run first: FindDispatchGroup reads the cached records alone,
 * and over empty caches it finds nothing.
 */
#include "ModuleMDGroups.h"

#include "Database.h"

namespace ModuleMDGroups {

namespace {

QString threeDigits(long n)
{
    return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}

} // namespace

void Load_MDGroups_Cache(MDGroups_Caches& caches, Database* db)
{
    caches = {};
    if (!db)
        return;
    QSqlQuery q = db->query(QStringLiteral("SELECT MDG_Sequence, MDG_Description, MDG_Routing_Day, MDG_Routing_Regions "
                                           "FROM MDGROUPS ORDER BY MDG_Sequence"));
    QStringList items;
    while (q.next()) {
        MDGroup_Record g;
        g.sequence = long(q.value(0).toLongLong());
        g.description = q.value(1).toString();
        g.routingDay = q.value(2).toInt();
        const QString regions = q.value(3).toString();
        if (!regions.isEmpty())
            g.regionCodes = regions.split(QLatin1Char('\t'));
        if (caches.MDGroups_Cache.empty())
            caches.First_MDGroup_Code = threeDigits(g.sequence);
        items << threeDigits(g.sequence) + QLatin1Char('|') + g.description;
        caches.MDGroups_Cache.push_back(std::move(g));
    }
    caches.MDGroups_List_Source = items.join(QLatin1Char('\t'));
}

bool FindDispatchGroup(const MDGroups_Caches& caches, const QString& regionCode, int leadDays, QDate& routeDate,
                       long& group, const QDate& today)
{
    routeDate = today.addDays(10);
    bool found = false;
    for (const MDGroup_Record& g : caches.MDGroups_Cache) {
        // QDate counts weekdays from 1 (Monday) to 7 (Sunday); a routing day outside that range
        // would keep the loop below from ending.
        if (g.routingDay < 1 || g.routingDay > 7 || !g.regionCodes.contains(regionCode))
            continue;
        // With today a Wednesday, leadDays 1 and routing day 2, the search starts on Thursday and
        // stops on Tuesday, today + 6. The strict comparison lets the first group in sequence
        // order keep a shared date.
        QDate candidate = today.addDays(leadDays);
        while (candidate.dayOfWeek() != g.routingDay)
            candidate = candidate.addDays(1);
        if (candidate < routeDate) {
            routeDate = candidate;
            group = g.sequence;
            found = true;
        }
    }
    return found;
}

} // namespace ModuleMDGroups
