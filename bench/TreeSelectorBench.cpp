// The code-tree selector filling its tree from a cache of 10,000 regions: the selector's own
// fill (one pass over the rows) against a bare one-pass fill of the same tree widget, and
// against the per-node scan of every row (each node looks through the whole cache for its
// children). Own and reference take turns round by round; each ratio is own / reference,
// median [min-max].
//
//   bench_tree_selector [--regions N] [--rounds N]
#include "Interleaved.h"
#include "ModuleDBTreeSelector.h"
#include "UCDBTreeSelector.h"

#include <QApplication>
#include <QHash>
#include <QTreeWidget>
#include <cstdio>

using namespace ModuleDBTreeSelector;

namespace {

// Three levels: a tenth of a tenth on level 1, a tenth on level 2, the rest on level 3.
std::vector<Code_Tree_Record> regions(int count)
{
    std::vector<Code_Tree_Record> rows;
    const int top = std::max(1, count / 100);
    const int middle = std::max(1, count / 10);
    const auto code = [](int n) { return QStringLiteral(".%1").arg(n, 3, 10, QLatin1Char('0')); };
    for (int i = 1; i <= top; ++i)
        rows.push_back({code(i), QStringLiteral("Bölge %1").arg(i), 1, QString()});
    for (int i = 0; i < middle - top; ++i) {
        const QString owner = rows[size_t(i % top)].code;
        rows.push_back({owner + code(i / top + 1), QStringLiteral("Semt %1").arg(i), 2, owner});
    }
    const size_t seconds = rows.size();
    for (int i = 0; i < count - middle; ++i) {
        const Code_Tree_Record& owner = rows[size_t(top) + size_t(i) % (seconds - size_t(top))];
        rows.push_back({owner.code + code(int(i / (seconds - size_t(top))) + 1), QStringLiteral("Sokak %1").arg(i), 3, owner.code});
    }
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.code < b.code; });
    return rows;
}

void onePass(QTreeWidget& tree, const std::vector<Code_Tree_Record>& rows)
{
    tree.clear();
    auto* root = new QTreeWidgetItem(&tree, {Root_Text(QStringLiteral("REGIONS"))});
    QHash<QString, QTreeWidgetItem*> byCode;
    byCode.reserve(qsizetype(rows.size()));
    for (const Code_Tree_Record& r : rows) {
        QTreeWidgetItem* parent = r.ownerCode.isEmpty() ? root : byCode.value(r.ownerCode);
        if (!parent)
            continue;
        auto* item = new QTreeWidgetItem(parent, {r.description});
        item->setData(0, Qt::UserRole, r.code);
        byCode.insert(r.code, item);
    }
    root->setExpanded(true);
}

void scanPerNode(QTreeWidgetItem* parent, const QString& owner, int level, const std::vector<Code_Tree_Record>& rows)
{
    for (const Code_Tree_Record& r : rows)
        if (r.level == level && r.ownerCode == owner) {
            auto* item = new QTreeWidgetItem(parent, {r.description});
            item->setData(0, Qt::UserRole, r.code);
            scanPerNode(item, r.code, level + 1, rows);
        }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int count = 10000, rounds = 15;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--regions"))
            count = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--rounds"))
            rounds = args[i + 1].toInt();
    }
    bench::Pin_To_One_Core();
    Code_Tree_Caches caches;
    caches.Region_Tree_Cache = regions(count);
    std::printf("%zu regions\n", caches.Region_Tree_Cache.size());
    UCDBTreeSelector selector(&caches);
    QTreeWidget tree;
    bench::RatioTable table;
    table.add(bench::Compare("selector fill / one-pass fill", rounds,
                             [&] { selector.setSource(QStringLiteral("REGIONS")); },
                             [&] { onePass(tree, caches.Region_Tree_Cache); }));
    table.add(bench::Compare("selector fill / per-node scan", std::max(3, rounds / 5),
                             [&] { selector.setSource(QStringLiteral("REGIONS")); },
                             [&] {
                                 tree.clear();
                                 auto* root = new QTreeWidgetItem(&tree, {Root_Text(QStringLiteral("REGIONS"))});
                                 scanPerNode(root, QString(), 1, caches.Region_Tree_Cache);
                                 root->setExpanded(true);
                             }));
    table.print("Code-tree selector over a region cache", "selector", "reference");
    return 0;
}
