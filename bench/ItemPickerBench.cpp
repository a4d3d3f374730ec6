// The item picker's category tree on a generated menu: the picker's one statement for the
// whole tree against the walk of one statement per category and one per category's items
// (values bound), which builds the same nodes. Own and reference take turns round by round;
// each ratio is own / reference, median [min-max].
//
//   bench_item_picker [sqlite|postgres|both] [--categories N] [--items N] [--rounds N]
//
// SQLite runs in a temporary folder; PostgreSQL in a schema of its own on the server that the
// PG* variables name (run it under pg_virtualenv).
#include "BenchDatabase.h"
#include "Database.h"
#include "Interleaved.h"
#include "ItemPickerLogic.h"
#include "Money.h"
#include "SchemaBuilder.h"
#include "Texts.h"

#include <QCoreApplication>
#include <QLocale>
#include <QSqlQuery>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

struct Options {
    long categories = 500; // a fifth of them on level 1, the rest below those
    long items = 5000;     // spread over the categories; every third has two options
    int rounds = 15;
};

using benchdb::out;

void generate(Database& db, const Options& o)
{
    TransactionScope tx(db);
    const long top = std::max(1L, o.categories / 5);
    for (long c = 0; c < o.categories; ++c) {
        const bool first = c < top;
        const QString owner = first ? QString("") : QStringLiteral(".%1").arg(c % top + 100, 3, 10, QLatin1Char('0'));
        const QString code = first ? QStringLiteral(".%1").arg(c + 100, 3, 10, QLatin1Char('0'))
                                   : owner + QStringLiteral(".%1").arg(c + 100, 3, 10, QLatin1Char('0'));
        db.execute(QStringLiteral("INSERT INTO CATEGORIES (CAT_Code, CAT_Level, CAT_Owner_Code, CAT_User_Code, "
                                  "CAT_Description, CAT_Fix, CAT_IsPassive, CAT_WOPrinter, CAT_IsConsoleElement) "
                                  "VALUES (?, ?, ?, ?, ?, 0, 0, '', 1)"),
                   {code, first ? 1 : 2, owner, QStringLiteral("K%1").arg(c), QStringLiteral("Kategori %1").arg(c)});
    }
    QSqlQuery q = db.query(QStringLiteral("SELECT CAT_Code FROM CATEGORIES WHERE CAT_IsConsoleElement = 1 ORDER BY CAT_Code"));
    QStringList codes;
    while (q.next())
        codes << q.value(0).toString();
    for (long i = 1; i <= o.items; ++i) {
        db.execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_Category_Code, ITM_User_Code, ITM_Description, "
                                  "ITM_Price_Rank_1, ITM_IsPassive) VALUES (?, ?, ?, ?, ?, 0)"),
                   {qlonglong(i), codes[int(i % codes.size())], QStringLiteral("U%1").arg(i, 6, 10, QLatin1Char('0')),
                    QStringLiteral("Ürün %1").arg(i), double(i % 100) + 0.5});
        if (i % 3 == 0)
            for (int k = 1; k <= 2; ++k)
                db.execute(QStringLiteral("INSERT INTO IPROPERTIES (IPR_Item_Sequence, IPR_Sub_Sequence, IPR_Description) "
                                          "VALUES (?, ?, ?)"),
                           {qlonglong(i), k, QStringLiteral("Seçenek %1").arg(k)});
    }
    tx.commit();
}

// The walk of one statement per category and one per category's items, as the picker once
// read its tree; it makes the same nodes as the picker.
std::vector<ItemPickerLogic::Node> Walk_Tree(Database& db, const QLocale& locale)
{
    std::vector<ItemPickerLogic::Node> tree(1);
    std::function<void(int, const QString&, int)> load = [&](int parent, const QString& tag, int level) {
        QSqlQuery c = db.query(QStringLiteral("SELECT CAT_User_Code, CAT_Description, CAT_Code FROM CATEGORIES "
                                              "WHERE CAT_Owner_Code = ? AND CAT_Level = ? AND CAT_IsPassive = 0 "
                                              "AND CAT_IsConsoleElement = 1 ORDER BY CAT_Code"),
                               {tag.size() > 1 ? tag.mid(1, 100).trimmed() : QString(""), level}); // "", never NULL
        // The server's driver keeps one open result per connection: the rows are read first.
        std::vector<std::pair<QString, QString>> rows; // code, text
        while (c.next())
            rows.emplace_back(c.value(2).toString(), ItemPickerLogic::Coded_Text(Texts::rightTrimmed(c.value(0).toString()),
                                                                                 Texts::rightTrimmed(c.value(1).toString())));
        c.finish();
        for (const auto& [code, text] : rows) {
            const int node = int(tree.size());
            ItemPickerLogic::Node n;
            n.text = text;
            n.tag = u'C' + code;
            n.parent = parent;
            tree[size_t(parent)].children.push_back(node);
            tree.push_back(n);
            QSqlQuery i = db.query(QStringLiteral("SELECT ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Price_Rank_1, "
                                                  "IPR_Item_Sequence FROM (ITEMS LEFT JOIN IPROPERTIES ON "
                                                  "ITEMS.ITM_Sequence = IPROPERTIES.IPR_Item_Sequence) "
                                                  "WHERE ITM_Category_Code = ? AND ITM_IsPassive = 0 ORDER BY ITM_User_Code"),
                                   {code});
            QVariant last;
            while (i.next()) {
                if (i.value(0) == last)
                    continue;
                last = i.value(0);
                const bool options = !i.value(4).isNull();
                const QString user = Texts::rightTrimmed(i.value(1).toString());
                ItemPickerLogic::Node item;
                item.text = ItemPickerLogic::Item_Text(user, Texts::rightTrimmed(i.value(2).toString()),
                                                       Money::fromVariant(i.value(3)), options, locale);
                item.tag = (options ? u'P' : u'I') + user;
                item.parent = node;
                tree[size_t(node)].children.push_back(int(tree.size()));
                tree[size_t(node)].bold = true;
                tree.push_back(item);
            }
            load(node, n.tag, level + 1);
        }
    };
    load(0, QString(), 1);
    return tree;
}

void runEngine(const benchdb::Place& place, const Options& o, bench::RatioTable& table, const QString& engine)
{
    auto db = benchdb::open(place.location());
    SchemaBuilder::createDatabase(*db);
    generate(*db, o);
    const QLocale locale(QLocale::Turkish, QLocale::Turkey);
    ItemPickerLogic picker(db.get(), locale);
    picker.setOpenItemProperties(true);
    const std::vector<ItemPickerLogic::Node> own = picker.Build_Category_Tree();
    const std::vector<ItemPickerLogic::Node> reference = Walk_Tree(*db, locale);
    bool same = own.size() == reference.size();
    for (size_t i = 1; same && i < own.size(); ++i)
        same = own[i].text == reference[i].text && own[i].tag == reference[i].tag && own[i].parent == reference[i].parent
               && own[i].bold == reference[i].bold;
    if (!same)
        throw std::runtime_error("the two trees differ");
    out(QStringLiteral("%1: the same %2 nodes").arg(engine).arg(own.size()));
    table.add(bench::Compare(
        (engine + QStringLiteral(": category tree, %1 categories, %2 items").arg(o.categories).arg(o.items)).toStdString(),
        o.rounds, [&] { picker.Build_Category_Tree(); }, [&] { Walk_Tree(*db, locale); }));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options o;
    const QString which = benchdb::Read_Command_Line(app.arguments().mid(1),
                                                     {{QStringLiteral("--categories"), benchdb::Into(o.categories)},
                                                      {QStringLiteral("--items"), benchdb::Into(o.items)},
                                                      {QStringLiteral("--rounds"), benchdb::Into(o.rounds)}});
    bench::Pin_To_One_Core();
    bench::RatioTable table;
    const int code = benchdb::Exit_Code_Of([&] {
        benchdb::Run_On_Places(which, QStringLiteral("picker.db"),
                               [&](benchdb::Place& place, const QString& engine) { runEngine(place, o, table, engine); });
    });
    if (code == 0)
        table.print("Item picker", "one statement", "one per category");
    return code;
}
