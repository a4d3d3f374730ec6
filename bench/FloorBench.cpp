// The dine-in floor: the table states of the whole floor against their join run bare, and the
// table selector's frames against bare QPainter blits of the same pictures.
//
//   bench_floor [sqlite|postgres|both] [--rounds N] [--folder DIR]
//
// Database: 8 lounges of 128 tables, 300 open table bills and 100,000 closed ones;
// Refresh_Table_States (the join and the match of every row to its table) against the same
// statement stepped through the engine's C interface, every value of every row read. Drawing
// (with the SQLite run; start it with QT_QPA_PLATFORM=offscreen): a tile view of 128 tables,
// 1280 x 800, and a lounge of 24 tables on a 1600 x 1000 sketch, against filling the view and
// blitting the same tile pictures (or the sketch and one tint per table) with QPainter. Each
// ratio is own / reference, median [min-max] over interleaved rounds.
#include "BenchDatabase.h"
#include "BenchFloor.h"
#include "Interleaved.h"
#include "ModuleLounges.h"
#include "RawConnection.h"
#include "SchemaBuilder.h"
#include "UCLoungeButton.h"
#include "UCTableSelector.h"

#include <QApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <memory>
#include <stdexcept>

namespace {

constexpr int kLounges = 8;
constexpr int kTables = 128;
constexpr int kOpen = 300;
constexpr int kClosed = 100000;

void runEngine(Engine engine, const QString& folder, int rounds, bench::RatioTable& table)
{
    benchdb::Place place(engine, folder, QStringLiteral("floor.db"));
    auto db = benchdb::open(place.location());
    SchemaBuilder::createDatabase(*db);
    benchdb::Seed_Floor(*db, kLounges, kTables, kOpen, kClosed);
    if (engine == Engine::Postgres)
        db->execute(QStringLiteral("ANALYZE"));
    auto floor = std::make_unique<ModuleLounges::Lounges>();
    ModuleLounges::Load_Lounges(*db, *floor, [](const QString& line) { benchdb::out(line); });
    RawConnection raw(place);
    const int join = raw.prepare(benchdb::Floor_States_Join);
    int rows = 0;
    std::uint64_t values = 0;
    const QString name = benchdb::Engine_Name(engine);
    table.add(bench::Compare((name + QStringLiteral(": table states of 1,024 tables / bare join")).toStdString(), rounds,
                             [&] { ModuleLounges::Refresh_Table_States(*db, *floor); },
                             [&] { rows = raw.read(join, {RawConnection::Value::of(8)}, values); }, 3));
    int occupied = 0;
    for (const auto& l : *floor)
        for (int i = 0; i <= l.Last_Table_Index; ++i)
            occupied += l.Tables[size_t(i)].Occupied() ? 1 : 0;
    if (rows != kOpen || occupied != kOpen || values == 0)
        throw std::runtime_error("the floor does not hold the open bills");
}

// The selector's frames against plain blits of the same pictures.
void runDrawing(int rounds, bench::RatioTable& table)
{
    QTemporaryDir icons;
    auto floor = std::make_unique<ModuleLounges::Lounges>();
    ModuleLounges::Lounge_Record& tiles = (*floor)[0];
    tiles.Code = QStringLiteral("001");
    tiles.Description = QStringLiteral("Bahçe");
    tiles.Last_Table_Index = kTables - 1;
    for (int i = 0; i < kTables; ++i) {
        ModuleLounges::Table_Record& t = tiles.Tables[size_t(i)];
        t.Code = benchdb::Floor_Table_Code(0, i);
        t.Description = QStringLiteral("Masa %1").arg(i + 1);
        t.Active_Order = i % 3 == 0 ? 1000 + i : -1;
        t.Customer_Sequence = 5;
        t.Customer_Record_Type = i % 2;
        t.Customer_Code = QStringLiteral("C-%1").arg(i);
        t.Customer_Name = QStringLiteral("Ayşe Yılmaz");
        t.Waiter_Name = QStringLiteral("Garson Ali");
        t.Grand_Total = Money::fromInt(100 + i);
    }
    ModuleLounges::Lounge_Record& sketch = (*floor)[1];
    sketch = tiles;
    sketch.Code = QStringLiteral("002");
    sketch.Has_Sketch = true;
    sketch.Sketch_Picture = QImage(1600, 1000, QImage::Format_RGB32);
    sketch.Sketch_Picture.fill(QColor(220, 210, 190));
    sketch.Last_Table_Index = 23;
    for (int i = 0; i < 24; ++i) {
        ModuleLounges::Table_Record& t = sketch.Tables[size_t(i)];
        t.Left = (i % 6) * 260 + 10;
        t.Top = (i / 6) * 240 + 10;
        t.Right = t.Left + 250;
        t.Bottom = t.Top + 200;
    }
    UCTableSelector selector(*floor, icons.path() + QLatin1Char('/'), QStringLiteral("TL"));
    selector.resize(1280 + 160 + 8, 800 + 8);
    selector.show();
    selector.Refresh_UserControl();
    const QSize view = selector.viewRect().size();
    QImage plain(view, QImage::Format_ARGB32_Premultiplied);
    QImage tile(242, 88, QImage::Format_ARGB32_Premultiplied);
    tile.fill(QColor(60, 60, 60));
    table.add(bench::Compare("tile view of 128 tables / bare blits", rounds, [&] { selector.DisplaySlideNodes(-1); },
                             [&] {
                                 plain.fill(QColor(38, 38, 38));
                                 QPainter p(&plain);
                                 const int rows = (view.height() - 8) / 92;
                                 for (int i = 0; i < kTables; ++i) {
                                     const int x = (i / rows) * 246 + 8;
                                     if (x < view.width())
                                         p.drawImage(x, (i % rows) * 92 + 8, tile);
                                 }
                             },
                             3));
    emit selector.loungeButton(1)->Clicked();
    QImage tint(250, 200, QImage::Format_RGB32);
    tint.fill(QColor(255, 0, 0));
    table.add(bench::Compare("sketch frame of 24 tables / bare blits", rounds, [&] { selector.Refresh_UserControl(); },
                             [&] {
                                 QImage frame = sketch.Sketch_Picture.copy();
                                 QPainter p(&frame);
                                 p.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
                                 for (int i = 0; i < 24; ++i)
                                     p.drawImage(sketch.Tables[size_t(i)].Left, sketch.Tables[size_t(i)].Top, tint);
                             },
                             3));
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return benchdb::Run_On_Engines(app.arguments().mid(1), 30, "Floor", "own", "bare", [](Engine engine, const QString& folder,
                                                                                           int rounds, bench::RatioTable& t) {
        runEngine(engine, folder, rounds, t);
        if (engine == Engine::Sqlite)
            runDrawing(rounds, t);
    });
}
