#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class Database;

// The region and category trees that the code-tree selectors show: cached at start-up, and
// read again when a definition editor changes them. Rows are stored as codes with a level and
// an owner code. QtCore/QtSql only; used on the thread that owns the connection.
namespace ModuleDBTreeSelector {

struct Code_Tree_Record {
    QString code;
    QString description;
    int level = 0;
    QString ownerCode;
};

enum Tree_Kind { Regions = 1, Categories = 2 };

// Both caches, in code order. Owned by the program's context for the whole run.
struct Code_Tree_Caches {
    std::vector<Code_Tree_Record> Region_Tree_Cache;
    std::vector<Code_Tree_Record> Category_Tree_Cache;
    // Counts the loads: a selector built from an older load builds its tree again.
    int Generation = 0;

    const std::vector<Code_Tree_Record>& of(const QString& source) const;
};

// Fills the cache of one kind from its table; nothing happens without a connection. Throws
// DbError on a failing read.
void Load_Code_Tree(Code_Tree_Caches& caches, Database* db, int kind);
// Both kinds, in the start-up's order.
void Load_Code_Trees(Code_Tree_Caches& caches, Database* db);

// The caption of the synthetic root of a source table.
QString Root_Text(const QString& source);

// The text of a region or category node: "user code.description", or the description alone
// without a user code.
QString Node_Text(const QString& userCode, const QString& description);
// Codes have three digits a level: a 1000th child would not fit.
inline constexpr int kLargestChildNumber = 999;
// The next child code under `ownerCode` ("" for the top level) given the codes of its
// children: the largest number + 1 as "000"; nothing when number 999 is taken.
std::optional<QString> Next_Child_Code(const QString& ownerCode, const QStringList& childCodes);

// A tree built from a cache: node 0 is the synthetic root (empty code); under it the rows of
// level 1 without owner, under each node the rows of the next level that it owns, in cache
// order. Rows whose owner is missing or not one level up are left out with their subtrees.
class Code_Tree
{
public:
    struct Node {
        QString text;
        QString code;
        int parent = -1;
        std::vector<int> children;
    };

    Code_Tree() = default;
    // Built in one pass over the rows.
    Code_Tree(const std::vector<Code_Tree_Record>& rows, const QString& rootText);

    const std::vector<Node>& nodes() const { return m_nodes; }
    // The node whose code equals `code` (the root for an empty code), -1 when none; the last
    // one when several match.
    int find(const QString& code) const;
    // The texts from the top down to `node`, the root left out; the root's own text for the
    // root.
    QStringList Path_Texts(int node) const;
    // The path joined with "  /  ".
    QString Path_Caption(int node) const;
    // Each text of the path followed by three blanks.
    QString Flat_Text(int node) const;

private:
    std::vector<Node> m_nodes;
};

// The region tree read now, not from the cache, each node as "user code.description", under a
// root of that text: the settings screens that edit regions or route dispatch groups by them.
// Throws DbError on a failing read.
std::vector<Code_Tree::Node> Region_Tree(Database& db, const QString& rootText);

} // namespace ModuleDBTreeSelector
