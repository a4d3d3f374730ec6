/*
 * Checks the choice of a dispatch group and route date for a region, and the loading of the groups
 * it searches. The first test builds its caches in memory and needs no database. The second writes
 * rows, loads them and passes the loaded cache to the same search, so the stored form of days and
 * regions is covered too.
 */
#include "ModuleMDGroups.h"
#include "TestDatabase.h"

#include <gtest/gtest.h>

using namespace ModuleMDGroups;

namespace {

// A fixed "today" keeps the expected distances constant. Routing days count from Monday as 1, so
// this date is day 3.
const QDate kWednesday(2024, 1, 3);

// Fills only the group records; the list source and first code keep their defaults.
MDGroups_Caches groups(std::initializer_list<MDGroup_Record> rows)
{
    MDGroups_Caches c;
    c.MDGroups_Cache.assign(rows);
    return c;
}

TEST(FindDispatchGroup, TheEarliestRouteOfAServingGroup)
{
    const QString region = QStringLiteral(".001.002");
    // The wanted region comes second, so a search that looked only at the first entry would fail.
    const QStringList served{QStringLiteral(".009"), region};
    struct Case {
        const char* name;
        MDGroups_Caches caches;
        bool found;
        // Monday is 5 days after Wednesday and Thursday 1. A group routed on Wednesday itself gets
        // 7, since the route is never today. When no group serves the region, the date is still
        // set, 10 days ahead, and the group is -1.
        int daysAhead; // of the route date when found
        long group;
    } cases[] = {
        {"Monday group", groups({{4, "Pzt", 1, served}}), true, 5, 4},
        {"Thursday group", groups({{4, "Prş", 4, served}}), true, 1, 4},
        {"both: tomorrow wins", groups({{2, "Pzt", 1, served}, {7, "Prş", 4, served}}), true, 1, 7},
        {"same day: lower sequence", groups({{3, "A", 5, served}, {8, "B", 5, served}}), true, 2, 3},
        {"Wednesday group: next week", groups({{5, "Çrş", 3, served}}), true, 7, 5},
        {"routing day 0", groups({{4, "--", 0, served}}), false, 10, -1},
        {"only the parent region", groups({{4, "Üst", 4, {QStringLiteral(".001")}}}), false, 10, -1},
        {"group without regions", groups({{4, "Boş", 4, {}}}), false, 10, -1},
        {"no groups", groups({}), false, 10, -1},
    };
    for (const Case& c : cases) {
        // Starts as a null date, for which daysTo gives 0. No case expects 0, so a route left
        // unset is noticed.
        QDate route;
        long group = -1;
        EXPECT_EQ(FindDispatchGroup(c.caches, region, 1, route, group, kWednesday), c.found) << c.name;
        EXPECT_EQ(kWednesday.daysTo(route), c.daysAhead) << c.name;
        EXPECT_EQ(group, c.group) << c.name;
    }
}

class DispatchGroupsTest : public NewDatabaseTest
{
protected:
    // Regions are passed as stored, in one text with tabs between the codes.
    void group(int sequence, const QString& description, int day, const QString& regions)
    {
        db().execute(QStringLiteral("INSERT INTO MDGROUPS (MDG_Sequence, MDG_Description, MDG_Routing_Day, "
                                    "MDG_Routing_Regions) VALUES (?, ?, ?, ?)"),
                     {sequence, description, day, regions});
    }
};

TEST_P(DispatchGroupsTest, LoadsTheCacheAndTheListSource)
{
    MDGroups_Caches caches;
    Load_MDGroups_Cache(caches, &db());
    EXPECT_TRUE(caches.MDGroups_Cache.empty());
    EXPECT_EQ(caches.MDGroups_List_Source, QString());
    EXPECT_EQ(caches.First_MDGroup_Code, QString());

    // Inserted as 12, 3, 7, so the ascending order expected below has to come from the load.
    group(12, QStringLiteral("Sahil Güzergâhı"), 4, QStringLiteral(".001.001\t.001.002"));
    group(3, QStringLiteral("Çarşı"), 1, QStringLiteral(".002"));
    group(7, QStringLiteral("Boş"), 2, QString());
    Load_MDGroups_Cache(caches, &db());
    ASSERT_EQ(caches.MDGroups_Cache.size(), 3u);
    // Numbers are padded to three digits, and entries are joined by tabs.
    EXPECT_EQ(caches.MDGroups_List_Source, QStringLiteral("003|Çarşı\t007|Boş\t012|Sahil Güzergâhı"));
    EXPECT_EQ(caches.First_MDGroup_Code, QStringLiteral("003"));
    EXPECT_EQ(caches.MDGroups_Cache[0].regionCodes, QStringList{QStringLiteral(".002")});
    // An empty region text gives an empty list, not a list with one empty code.
    EXPECT_TRUE(caches.MDGroups_Cache[1].regionCodes.isEmpty());
    EXPECT_EQ(caches.MDGroups_Cache[2].regionCodes, (QStringList{QStringLiteral(".001.001"), QStringLiteral(".001.002")}));
    EXPECT_EQ(caches.MDGroups_Cache[2].routingDay, 4);

    QDate route;
    long found = 0;
    // Group 12 runs on day 4, a Thursday, so the route is one day after the fixed Wednesday.
    EXPECT_TRUE(FindDispatchGroup(caches, QStringLiteral(".001.002"), 1, route, found, kWednesday));
    EXPECT_EQ(found, 12);
    EXPECT_EQ(route, kWednesday.addDays(1));

    // A null database empties the cache filled above instead of keeping the old groups.
    Load_MDGroups_Cache(caches, nullptr);
    EXPECT_TRUE(caches.MDGroups_Cache.empty());
    EXPECT_TRUE(caches.MDGroups_List_Source.isEmpty());
}

ORDOLIN_ENGINE_TESTS(DispatchGroupsTest);

} // namespace
