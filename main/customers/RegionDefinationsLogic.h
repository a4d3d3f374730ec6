#pragma once

#include "ModuleDBTreeSelector.h"

#include <QString>
#include <optional>
#include <vector>

class Database;

// The delivery-region tree of the settings screen: reading the tree, numbering and adding
// regions, the three refusals of a delete and writing the detail panel. Needs QtCore/QtSql
// only; used on the thread that owns the connection. Database errors throw DbError.
class RegionDefinationsLogic
{
public:
    using Node = ModuleDBTreeSelector::Code_Tree::Node;

    // The detail panel: texts as typed, selector keys as the selectors hold them.
    struct Fields {
        QString User_Code;
        QString Description;
        QString Minimal_Order; // "#,##0.00"
        QString Owner = QStringLiteral("000");
        QString Price_Range = QStringLiteral("0");
        QString Default_Item = QStringLiteral("0000");
        QString LiveID;
        bool Prefered = false;
    };

    // `dispatchGroups`: regions carry a dispatch group instead of a courier.
    RegionDefinationsLogic(Database& db, bool dispatchGroups);

    // Node 0 is the root "Bölge Tanımları"; below it the regions by owner and level, in code
    // order, each after its parent.
    std::vector<Node> Load_Region_List();

    // The panel of a region; nothing when the code is empty or has no row.
    std::optional<Fields> Show_Region(const QString& code);
    // The next free child code of an owner code (the largest number plus one); nothing when
    // the owner already has a child numbered 999, as a fourth digit would break the ranges.
    std::optional<QString> Next_Child_Code(const QString& ownerCode);

    struct Added {
        QString Code;
        int Level = 1;
    };
    // Adds a "Yeni Bölge" child under `parentCode` (empty: a top region). The number is taken
    // and the row inserted under the database write lock, so two workstations adding under
    // the same parent get different codes. Nothing when the parent is full or gone.
    std::optional<Added> Add_Region(const QString& parentCode);

    // The first refusal of a delete, empty when the region may go. A failing test throws, so
    // nothing is deleted on a guess.
    QString Delete_Refusal(const QString& code);
    // Deletes the region when no refusal holds (tested again under the write lock); returns
    // the refusal otherwise.
    QString Delete_Region(const QString& code);

    // Writes the panel into the region's row.
    void Update_Region(const QString& code, const Fields& fields);

    bool Dispatch_Groups() const { return m_dispatchGroups; }

private:
    Database& m_db;
    bool m_dispatchGroups;
};
