/*
 * Loads the region and category code tables into caches and builds trees from such rows. A load
 * replaces one cache with rows sorted by code; Code_Tree links rows by owner code into a node
 * array with the root at index 0, and find and the path methods work with indexes into that array.
 * Region_Tree reads the database itself instead of a cache, and its node texts also carry the user
 * code.
 */
#include "ModuleDBTreeSelector.h"

#include "Database.h"
#include "Texts.h"

#include <QHash>
#include <QSqlQuery>

namespace ModuleDBTreeSelector {

const std::vector<Code_Tree_Record>& Code_Tree_Caches::of(const QString& source) const
{
    return source == QLatin1String("REGIONS") ? Region_Tree_Cache : Category_Tree_Cache;
}

void Load_Code_Tree(Code_Tree_Caches& caches, Database* db, int kind)
{
    // Without a database the old cache and Generation stay as they were.
    if (!db)
        return;
    const bool regions = kind == Regions;
    QSqlQuery q = db->query(regions ? QStringLiteral("SELECT RGN_Code, RGN_Level, RGN_Owner_Code, RGN_Description FROM REGIONS "
                                                     "ORDER BY RGN_Code")
                                    : QStringLiteral("SELECT CAT_Code, CAT_Level, CAT_Owner_Code, CAT_Description FROM CATEGORIES "
                                                     "ORDER BY CAT_Code"));
    // The new rows are gathered apart and moved in whole at the end, replacing the old ones.
    std::vector<Code_Tree_Record> rows;
    while (q.next())
        rows.push_back({Texts::rightTrimmed(q.value(0).toString()), Texts::rightTrimmed(q.value(3).toString()),
                        q.value(1).toInt(), Texts::rightTrimmed(q.value(2).toString())});
    (regions ? caches.Region_Tree_Cache : caches.Category_Tree_Cache) = std::move(rows);
    ++caches.Generation;
}

void Load_Code_Trees(Code_Tree_Caches& caches, Database* db)
{
    Load_Code_Tree(caches, db, Regions);
    Load_Code_Tree(caches, db, Categories);
}

QString Root_Text(const QString& source)
{
    return source == QLatin1String("REGIONS") ? QStringLiteral("Tüm Bölgeler") : QStringLiteral("Ürün ve Hizmet Departmanları");
}

QString Node_Text(const QString& userCode, const QString& description)
{
    const QString user = Texts::rightTrimmed(userCode);
    const QString desc = Texts::rightTrimmed(description);
    return user.isEmpty() ? desc : user + u'.' + desc;
}

std::optional<QString> Next_Child_Code(const QString& ownerCode, const QStringList& childCodes)
{
    int largest = 0;
    // With owner "001", the code "001.004" has its number at position 4, so 4 is read and the next
    // code is "001.005". Gaps are not filled: only the largest number counts.
    for (const QString& code : childCodes)
        largest = std::max(largest, code.mid(ownerCode.size() + 1, 3).toInt());
    if (largest >= kLargestChildNumber)
        return std::nullopt;
    return ownerCode + u'.' + QStringLiteral("%1").arg(largest + 1, 3, 10, QChar(u'0'));
}

Code_Tree::Code_Tree(const std::vector<Code_Tree_Record>& rows, const QString& rootText)
{
    // The rows are indexed by code first, so that an owner is found wherever the engine's text
    // order put it; then each node is made once, walking down from the root.
    m_nodes.push_back({rootText, QString(), -1, {}});
    QHash<QString, int> byCode; // code -> row index
    for (int i = 0; i < int(rows.size()); ++i)
        byCode.insert(rows[size_t(i)].code, i);
    std::vector<std::vector<int>> childRows(rows.size());
    std::vector<int> rootRows;
    for (int i = 0; i < int(rows.size()); ++i) {
        const Code_Tree_Record& r = rows[size_t(i)];
        if (r.ownerCode.isEmpty()) {
            // A row without an owner hangs under the root only at level 1; at another level it is
            // left out.
            if (r.level == 1)
                rootRows.push_back(i);
            continue;
        }
        const auto owner = byCode.constFind(r.ownerCode);
        // The owner must be exactly one level up. A row that fails this gets no node, and neither
        // do the rows below it; since levels rise at every step, the walk can't run in a circle.
        if (owner != byCode.constEnd() && rows[size_t(*owner)].level == r.level - 1)
            childRows[size_t(*owner)].push_back(i);
    }
    // Depth first from the root, so that every node keeps its children in cache order.
    std::vector<std::pair<int, int>> stack; // (row, parent node)
    // Pushed in reverse because the stack gives back the last one first: for rows A, B it gets B,
    // then A, and A is made first.
    for (auto it = rootRows.rbegin(); it != rootRows.rend(); ++it)
        stack.emplace_back(*it, 0);
    while (!stack.empty()) {
        const auto [row, parent] = stack.back();
        stack.pop_back();
        const int node = int(m_nodes.size());
        m_nodes.push_back({rows[size_t(row)].description, rows[size_t(row)].code, parent, {}});
        // The parent is reached by index, since the push_back above may have moved the nodes.
        m_nodes[size_t(parent)].children.push_back(node);
        const std::vector<int>& kids = childRows[size_t(row)];
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            stack.emplace_back(*it, node);
    }
}

int Code_Tree::find(const QString& code) const
{
    if (m_nodes.empty())
        return -1;
    // An empty code stands for the root.
    if (code.isEmpty())
        return 0;
    int found = -1;
    for (int i = 1; i < int(m_nodes.size()); ++i)
        if (m_nodes[size_t(i)].code == code)
            found = i;
    return found;
}

QStringList Code_Tree::Path_Texts(int node) const
{
    if (node < 0 || node >= int(m_nodes.size()))
        return {};
    if (node == 0)
        return {m_nodes[0].text};
    QStringList texts;
    // Stops before node 0, so the root's text appears only in the path of the root itself.
    for (int n = node; n > 0; n = m_nodes[size_t(n)].parent)
        texts.prepend(m_nodes[size_t(n)].text);
    return texts;
}

QString Code_Tree::Path_Caption(int node) const
{
    return Path_Texts(node).join(QStringLiteral("  /  "));
}

QString Code_Tree::Flat_Text(int node) const
{
    QString out;
    for (const QString& t : Path_Texts(node))
        out += t + QStringLiteral("   ");
    return out;
}

std::vector<Code_Tree::Node> Region_Tree(Database& db, const QString& rootText)
{
    std::vector<Code_Tree_Record> rows;
    QSqlQuery q = db.query(QStringLiteral(
        "SELECT RGN_Code, RGN_Owner_Code, RGN_User_Code, RGN_Description, RGN_Level FROM REGIONS ORDER BY RGN_Code"));
    while (q.next())
        rows.push_back({Texts::rightTrimmed(q.value(0).toString()),
                        Node_Text(q.value(2).toString(), q.value(3).toString()), q.value(4).toInt(),
                        Texts::rightTrimmed(q.value(1).toString())});
    return Code_Tree(rows, rootText).nodes();
}

} // namespace ModuleDBTreeSelector
