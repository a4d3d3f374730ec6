// The web ordering router's queue pass over 200 orders of five lines each, sent to the test
// peer on 127.0.0.1 (no added latency), against the same 1,200 requests posted bare from
// bodies prepared beforehand with one network manager. The pass reads each order and its
// lines, builds the records, waits for each reply and stores each outcome in its own short
// transaction. Both take turns round by round; each ratio is own / reference, median
// [min-max]. Measured with the commits flushed to disk and without the flush.
//
//   bench_zestro [sqlite|postgres|both] [--rounds N] [--folder DIR]
//
// SQLite runs in a temporary folder (or DIR); PostgreSQL in a schema of its own on the server
// that the PG* variables name (run it under pg_virtualenv).
#include "BenchDatabase.h"
#include "Interleaved.h"
#include "ModuleZestro.h"
#include "SchemaBuilder.h"
#include "TestZestroPeer.h"
#include "ZestroRouterLogic.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

namespace {

using benchdb::out;

constexpr int kOrders = 200;
constexpr int kLines = 5;
const QDateTime kNow(QDate(2026, 5, 4), QTime(10, 0));

void fill(Database& db, int orders)
{
    TransactionScope tx(db);
    db.execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_LiveID) VALUES (7, ?, 'K1')"),
               {QStringLiteral("Ayşe Kurye")});
    db.execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name) VALUES (40, ?, ?)"),
               {QStringLiteral("C-40"), QStringLiteral("Şişli Ev")});
    for (int o = 1; o <= orders; ++o) {
        db.execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Customer, ORH_Status, ORH_Live_Status, "
                                  "ORH_Action_Date, ORH_Order_Hour, ORH_Order_Minute, ORH_Porter_Employee, "
                                  "ORH_Grand_Total, ORH_PayMethod, ORH_Toll_Collected, ORH_Total_Collected, "
                                  "ORH_Delivery_Address, ORH_Note) VALUES (?, 40, 0, 0, ?, 10, 0, 7, 99.95, 0, 0, 0, ?, ?)"),
                   {o, db.dialect().bindDate(kNow.date()), QStringLiteral("Çarşı Sok. No:%1").arg(o),
                    QStringLiteral("zili çalın")});
        for (int l = 1; l <= kLines; ++l)
            db.execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, "
                                      "ORD_Unit_Price, ORD_VAT_Ratio, ORD_VAT_Included, ORD_Total_VAT, "
                                      "ORD_Total_Price, ORD_Qty_1, ORD_Qty_6) VALUES (?, ?, ?, 19.99, 10, 1, 1.82, "
                                      "19.99, 1, 0)"),
                       {o, l, 100 + l});
    }
    tx.commit();
}

// The reference: every body posted and its reply read, one after another.
void postBare(QNetworkAccessManager& manager, const QUrl& url, const QList<QByteArray>& bodies)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    for (const QByteArray& body : bodies) {
        QNetworkReply* reply = manager.post(request, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        if (!reply->isFinished())
            loop.exec();
        reply->readAll();
        delete reply;
    }
}

void runEngine(Engine engine, const QString& folder, int rounds, int orders, bench::RatioTable& table)
{
    benchdb::Place place(engine, folder, QStringLiteral("zestro.db"));
    auto db = benchdb::open(place.location());
    SchemaBuilder::createDatabase(*db);
    const QString name = benchdb::Engine_Name(engine);
    out(name + QStringLiteral(": ") + benchdb::durability(*db));
    fill(*db, orders);

    TestZestroPeer peer;
    peer.accountRecords = {QStringLiteral("{sx_sequence=12}{sx_sub_sequence=0}{sx_user_name=firma}{sx_expire=2030-01-01}"),
                           QStringLiteral("{sx_sequence=12}{sx_sub_sequence=1}{sx_user_name=K1}")};
    ZestroRouterLogic::Environment env;
    env.db = db.get();
    env.server = peer.server();
    env.now = [] { return kNow; };
    ZestroRouterLogic router(env);
    if (!router.Connect_Service({QStringLiteral("12"), QStringLiteral("firma"), QStringLiteral("gizli")}))
        throw std::runtime_error("the peer refused the login");
    router.timer().stop();

    // Runs before each side: the orders are queued only once per pass, or the bare side's
    // turn would leave a second set of events for the next pass to send.
    const auto queueAll = [&] {
        db->execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 0, ORH_Live_Status = 0"));
        peer.exchanges.clear();
        peer.orders.clear();
        peer.details.clear();
        if (router.Intake().empty() && router.Work_List().empty())
            for (int o = 1; o <= orders; ++o)
                router.Route_Message(3, o, true);
    };
    // The reference posts exactly what a pass posts.
    queueAll();
    router.Trace_Queue();
    QList<QByteArray> bodies;
    for (const TestZestroPeer::Exchange& e : peer.exchanges)
        bodies.append(e.body);
    if (bodies.size() != orders * (kLines + 1) || !router.Work_List().empty())
        throw std::runtime_error("the pass did not send every order");
    QNetworkAccessManager manager;
    const QUrl url(router.transport().url());

    for (const bool flushed : {true, false}) {
        if (!flushed) {
            db->execute(QString::fromLatin1(benchdb::No_Flush(engine)));
            out(name + QStringLiteral(": ") + benchdb::durability(*db));
        }
        const QString what = name + QStringLiteral(", %1: pass, %2 orders of %3 lines")
                                        .arg(flushed ? QStringLiteral("flushed") : QStringLiteral("no flush"))
                                        .arg(orders)
                                        .arg(kLines);
        const auto pass = [&] {
            router.Trace_Queue();
            if (peer.exchanges.size() != bodies.size())
                throw std::runtime_error("the pass sent another number of requests than the bare side");
        };
        table.add(bench::Compare(
            what.toStdString(), rounds, pass, [&] { postBare(manager, url, bodies); }, 1, queueAll));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return benchdb::Run_On_Engines(app.arguments().mid(1), 7, "Web ordering queue pass", "queue pass", "bare posts",
                                   [](Engine engine, const QString& folder, int rounds, bench::RatioTable& table) {
                                       runEngine(engine, folder, rounds, kOrders, table);
                                   });
}
