#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The dispatch groups (delivery routes) as the program context holds them after start-up. The
// orders folder fills and reads them (ModuleMDGroups.h); the context only carries them.
namespace ModuleMDGroups {

struct MDGroup_Record {
    long sequence = 0;
    QString description;
    int routingDay = 0;      // 0 none, 1 Monday .. 7 Sunday
    QStringList regionCodes; // the served regions' codes
};

struct MDGroups_Caches {
    std::vector<MDGroup_Record> MDGroups_Cache; // in sequence order
    QString MDGroups_List_Source;               // "001|Kuzey" items joined by TAB
    QString First_MDGroup_Code;                 // the first group's sequence as "000"
};

} // namespace ModuleMDGroups
