// The item grid's search on a generated menu of 20,000 items: a search with 50 hits (the
// statement, the hits' pictures decoded and their four buttons drawn) against the same bound
// statement run bare with the same pictures decoded and nothing drawn. Own and reference take
// turns round by round; each ratio is own / reference, median [min-max].
//
//   bench_item_search [sqlite|postgres|both] [--items N] [--rounds N]
//
// SQLite runs in a temporary folder; PostgreSQL in a schema of its own on the server that the
// PG* variables name (run it under pg_virtualenv). Runs on the offscreen platform.
#include "BenchDatabase.h"
#include "Database.h"
#include "Interleaved.h"
#include "ItemSelectorLogic.h"
#include "SchemaBuilder.h"
#include "TavloContext.h"
#include "c32bppDIB.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <memory>
#include <span>

namespace {

struct Options {
    long items = 20000;
    int rounds = 15;
};

using benchdb::out;

// The word of the search: one item in 200 carries it, so that more than 50 match.
const char* const kWord = "şiş";

QByteArray Picture(int k)
{
    QImage image(48 + k % 3, 40, QImage::Format_ARGB32);
    image.fill(QColor(30 + k % 50, 120, 200, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// 100 categories; 60 % of the items with a picture.
void generate(Database& db, const Options& o)
{
    TransactionScope tx(db);
    for (int c = 0; c < 100; ++c)
        db.execute(QStringLiteral("INSERT INTO CATEGORIES (CAT_Code, CAT_User_Code, CAT_Description, CAT_IsPassive, "
                                  "CAT_IsConsoleElement) VALUES (?, ?, ?, 0, 1)"),
                   {QStringLiteral(".%1").arg(c + 100), QStringLiteral("K%1").arg(c, 3, 10, QChar(u'0')),
                    QStringLiteral("Kategori %1").arg(c)});
    const QByteArray pictures[] = {Picture(0), Picture(1), Picture(2)};
    for (long i = 1; i <= o.items; ++i) {
        const QString description = i % 200 == 7 ? QStringLiteral("Kuzu Şiş %1").arg(i) : QStringLiteral("Ürün %1").arg(i);
        db.execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Barcode, "
                                  "ITM_ShortCut, ITM_Category_Code, ITM_Price_Rank_1, ITM_Unit, ITM_VAT_Ratio, "
                                  "ITM_VAT_Included, ITM_IsPassive, ITM_Type, ITM_Image) "
                                  "VALUES (?, ?, ?, ?, ?, ?, ?, 0, 8, 1, 0, 0, ?)"),
                   {qlonglong(i), QStringLiteral("U%1").arg(i, 6, 10, QChar(u'0')), description,
                    QStringLiteral("869%1").arg(i, 10, 10, QChar(u'0')), QStringLiteral("S%1").arg(i),
                    QStringLiteral(".%1").arg(i % 100 + 100), double(i % 90) + 0.5,
                    i % 5 < 3 ? QVariant(pictures[i % 3]) : QVariant(QByteArray())});
    }
    tx.commit();
}

// The same statement bound and read bare, each hit's stored picture decoded.
int Bare_Search(Database& db, const ItemSelectorLogic::Statement& statement, std::vector<std::unique_ptr<c32bppDIB>>& decoded)
{
    QSqlQuery q = db.query(statement.Sql, statement.Binds);
    decoded.clear();
    while (q.next()) {
        for (int c = 0; c < 14; ++c)
            q.value(c);
        const QByteArray stored = q.value(14).toByteArray();
        c32bppDIB& dib = *decoded.emplace_back(std::make_unique<c32bppDIB>());
        dib.InitializeDIB(64, 64);
        if (!stored.isEmpty())
            dib.LoadPicture_Stream(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(stored.constData()),
                                                                 size_t(stored.size())));
    }
    return int(decoded.size());
}

void runEngine(const benchdb::Place& place, const Options& o, bench::RatioTable& table, const QString& engine)
{
    TavloContext ctx;
    ctx.DB_Connection = benchdb::open(place.location());
    Database& db = ctx.db();
    SchemaBuilder::createDatabase(db);
    generate(db, o);
    QTemporaryDir icons;
    ModuleItemTree::Load_Settings s;
    s.Icon_Folder = icons.path() + QLatin1Char('/');
    s.Profile = &ctx.Profile;
    ctx.Tree = ModuleItemTree::Load_Item_Tree(db, s);

    ItemSelectorLogic logic(ctx.Tree);
    ItemSelectorLogic::Search_Settings settings;
    settings.Weighed_Flag = QStringLiteral("29");
    settings.Counted_Flag = QStringLiteral("28");
    settings.Icon_Folder = s.Icon_Folder;
    settings.Profile = &ctx.Profile;
    settings.Draw_Buttons = true;
    const QString word = QString::fromUtf8(kWord);
    const ItemSelectorLogic::Statement statement = ItemSelectorLogic::Search_Statement(word);
    std::vector<std::unique_ptr<c32bppDIB>> decoded;
    decoded.reserve(ItemSelectorLogic::kSearchLimit);

    const auto first = logic.Search(db, word, settings);
    const int bare = Bare_Search(db, statement, decoded);
    if (!first.error.isEmpty() || logic.FindedItemCount() != 50 || bare != 50)
        out(QStringLiteral("%1: hits %2 against %3 bare (%4)").arg(engine).arg(logic.FindedItemCount()).arg(bare).arg(first.error));
    table.add(bench::Compare(
        (engine + QStringLiteral(": search, 50 of %1 items, drawn").arg(o.items)).toStdString(), o.rounds,
        [&] { logic.Search(db, word, settings); }, [&] { Bare_Search(db, statement, decoded); }));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Options o;
    const QString which = benchdb::Read_Command_Line(
        app.arguments().mid(1),
        {{QStringLiteral("--items"), benchdb::Into(o.items)}, {QStringLiteral("--rounds"), benchdb::Into(o.rounds)}});
    bench::Pin_To_One_Core();
    bench::RatioTable table;
    const int code = benchdb::Exit_Code_Of([&] {
        benchdb::Run_On_Places(which, QStringLiteral("search.db"),
                               [&](benchdb::Place& place, const QString& engine) { runEngine(place, o, table, engine); });
    });
    if (code == 0)
        table.print("Item grid search", "own", "bare");
    return code;
}
