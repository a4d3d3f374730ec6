#pragma once

#include "ModuleDBTreeSelector.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class Database;

// The dispatch groups of the settings page: listing, loading, saving and deleting groups, and
// the region tree they tick. QtCore/QtSql only; used on the thread that owns the connection.
// Database errors throw DbError.
class MassDispatchGroupsLogic
{
public:
    using Node = ModuleDBTreeSelector::Code_Tree::Node;

    static constexpr int kDescriptionLength = 64;

    struct Entry {
        long Sequence = 0;
        QString Description;
    };
    struct Group {
        QString Description;
        int Routing_Day = 0; // 0 none, 1 Monday … 7 Sunday
        QStringList Region_Codes; // in the order of the region tree
    };

    explicit MassDispatchGroupsLogic(Database& db) : m_db(db) {}

    // The groups by number.
    std::vector<Entry> Load_MDGroups_List();
    // Node 0 is the root "Güzergah Tanımları"; below it the regions by owner and level.
    std::vector<Node> Load_Region_List();
    // Nothing when no group has that number.
    std::optional<Group> Load_Group(long sequence);
    // Writes the group under `sequence`, or as a new group from the key counter when no row
    // has that number (-1 for a new one), so a number is never given twice. The description
    // keeps its first 64 characters. Returns the number written.
    long Save_MDGroups(long sequence, const Group& group);

    enum class Delete_Result { Deleted, Gone, Open_Orders };
    // Refuses while open orders not yet dispatched still name the group: they would lose
    // their route. Counted and deleted in one transaction.
    Delete_Result Delete_MDGroup(long sequence);

private:
    Database& m_db;
};
