// A new call from the caller-ID host to its card drawn on the dine-out bar, among 1,000,000
// stored calls: the host announces it ("NEWCALL=[0]"), the host link fetches it ("KILL 0")
// and parses it, Register_Call stores it, the bar reloads its recent calls (nobody logged on:
// the call is only stored and listed) and the strip draws its cards. Reference: the bare
// client of bench_calls fetching the same record, then the same CALLS row inserted with bound
// values and the recent-calls statement run bare (every column read). Before each side's
// round the calls of earlier rounds leave the bar, so both see the same list. Own and
// reference take turns round by round; the ratio own / reference is median [min-max].
//
//   bench_call_line [sqlite|postgres|both] [--rounds N] [--calls N] [--cards N] [--folder DIR]
//
// Offscreen, pictures from the icon archive beside the program. SQLite runs in a temporary
// folder (or DIR); PostgreSQL in a schema of its own on the server that the PG* variables name
// (run it under pg_virtualenv).
#include "BareCallerIdClient.h"
#include "BenchDatabase.h"
#include "CallBarLogic.h"
#include "CallStripView.h"
#include "FormDineOut.h"
#include "HRConnector.h"
#include "Interleaved.h"
#include "ModuleCalls.h"
#include "ModuleOrderHandler.h"
#include "ModuleTavlo.h"
#include "SchemaBuilder.h"
#include "TavloContext.h"
#include "TestCallerIdHost.h"

#include <QApplication>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <stdexcept>
#include <string>

namespace {

using benchdb::out;

constexpr long kCustomers = 10000;
const QString kPort = QStringLiteral("B");
const QString kSerial = QStringLiteral("DEV01");

// The number of customer i.
QString number(long i)
{
    return QStringLiteral("0532%1").arg(1000000 + i);
}

// `calls` calls of last year (one in ten taken off the bar) of 10,000 customers with one number
// each, then `cards` calls of today whose open orders keep them on the bar.
void seed(Database& db, long calls, int cards, const QDateTime& now)
{
    benchdb::Begin_Bulk_Rows(db);
    const QString series = benchdb::Series();
    const QVariant old = db.dialect().bindDate(now.date().addYears(-1));
    const QVariant today = db.dialect().bindDate(now.date());
    TransactionScope tx(db);
    db.execute(series.arg(kCustomers)
               + QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Record_Type, CST_Subscriber_Code, CST_Name, "
                                "CST_Notes) SELECT i, 0, 'K' || CAST(i AS VARCHAR(20)), 'Müşteri Ayşe Çelik', "
                                "'Zili çalmayın' FROM n"));
    db.execute(series.arg(kCustomers)
               + QStringLiteral("INSERT INTO CLIDATA (CLI_Customer_Sequence, CLI_Sub_Sequence, CLI_Phone_Number) "
                                "SELECT i, 1, '0532' || CAST(1000000 + i AS VARCHAR(20)) FROM n"));
    db.execute(series.arg(calls)
                   + QStringLiteral("INSERT INTO CALLS (CAL_Sequence, CAL_Year, CAL_Month, CAL_Day, CAL_Hour, CAL_Minute, "
                                    "CAL_Telekom_ID, CAL_Valid_Date, CAL_Order_Sequence, CAL_Caller_Customer, "
                                    "CAL_New_Added, CAL_Port_Number, CAL_Call_Type) SELECT i, ?, ?, ?, 12, i % 60, "
                                    "'0532' || CAST(1000000 + 1 + i % %1 AS VARCHAR(20)), ?, 0, 1 + i % %1, ?, 'B', "
                                    "CASE WHEN i % 10 = 0 THEN 6 ELSE 0 END FROM n")
                         .arg(kCustomers),
               {now.date().year() - 1, now.date().month(), qMin(now.date().day(), 28), old, SqlDialect::bindBool(false)});
    for (int i = 1; i <= cards; ++i) {
        const long call = calls + i;
        db.execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Type, ORH_Customer, ORH_Status, ORH_Action_Date, "
                                  "ORH_Target_Date, ORH_Target_Hour, ORH_Target_Minute, ORH_Delivery_Address, "
                                  "ORH_Address_Description, ORH_Grand_Total, ORH_Total_Collected) "
                                  "VALUES (?, 0, ?, ?, ?, ?, ?, ?, ?, 'Eczanenin karşısı', ?, 0)"),
                   {i, i, i % 4, today, today, now.time().hour(), now.time().minute(),
                    QStringLiteral("Atatürk Cad. Gül Sok. No %1 Kadıköy").arg(i), 120.5 + i});
        db.execute(QStringLiteral("INSERT INTO CALLS (CAL_Sequence, CAL_Year, CAL_Month, CAL_Day, CAL_Hour, CAL_Minute, "
                                  "CAL_Telekom_ID, CAL_Valid_Date, CAL_Order_Sequence, CAL_Caller_Customer, "
                                  "CAL_New_Added, CAL_Port_Number, CAL_Call_Type) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'B', 0)"),
                   {qlonglong(call), now.date().year(), now.date().month(), now.date().day(), now.time().hour(),
                    now.time().minute(), number(i), today, i, i, SqlDialect::bindBool(i % 2 == 0)});
    }
    tx.commit();
    benchdb::End_Bulk_Rows(db);
}

// The host's version-4 record of a call now from customer 7's number.
QString record(const QDateTime& now)
{
    const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return QStringList{QStringLiteral("version:'4'"), QStringLiteral("content:'callinfo'"),
                       QStringLiteral("caller:'") + number(7) + QStringLiteral("'"),
                       QStringLiteral("callee:'") + kSerial + QStringLiteral("'"), QStringLiteral("callid:'C-1'"),
                       QStringLiteral("port:'") + kPort + QStringLiteral("'"),
                       QStringLiteral("month:'") + two(now.date().month()) + QStringLiteral("'"),
                       QStringLiteral("day:'") + two(now.date().day()) + QStringLiteral("'"),
                       QStringLiteral("hour:'") + two(now.time().hour()) + QStringLiteral("'"),
                       QStringLiteral("minute:'") + two(now.time().minute()) + QStringLiteral("'"),
                       QStringLiteral("laststatus:'RING'"), QStringLiteral("duration:'0'")}
        .join(u'\r');
}

const QString kInsertCall = QStringLiteral(
    "INSERT INTO CALLS (CAL_Sequence, CAL_Year, CAL_Month, CAL_Day, CAL_Hour, CAL_Minute, CAL_Telekom_ID, "
    "CAL_Valid_Date, CAL_Order_Sequence, CAL_Caller_Customer, CAL_New_Added, CAL_Port_Number, CAL_Call_Type, "
    "CAL_Operator, CAL_Terminal, CAL_Device_Serial, CAL_IVR_Encoded_Items) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, 0, ?, ?, ?, ?)");

void waitFor(const bool& flag)
{
    while (!flag)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

struct Options {
    int rounds = 15;
    long calls = 1000000;
    int cards = 10;
};
Options options;

void runEngine(benchdb::Place& place, const QString& name, bench::RatioTable& table)
{
    TavloContext ctx;
    ctx.DB_Connection = benchdb::open(place.location());
    Database& db = ctx.db();
    SchemaBuilder::createDatabase(db);
    const QDateTime start = QDateTime::currentDateTime();
    seed(db, options.calls, options.cards, start);
    out(QStringLiteral("%1: %2 calls stored, %3 on the bar; %4").arg(name).arg(options.calls).arg(options.cards)
            .arg(benchdb::durability(db)));
    ctx.Terminal_ID = QStringLiteral("KASA1");
    ctx.Current_Operator.EMP_Sequence = -1;

    QTemporaryDir temp;
    const ModuleTavlo::Extract_Result icons = ModuleTavlo::Extract_Icon_Archive(
        QCoreApplication::applicationDirPath() + QStringLiteral("/ImagesDB.arch"), temp.path() + QLatin1Char('/'));
    ctx.Icon_Folder = icons.folder;

    // The bar: its list, its logic and its strip, wired as the dine-out window wires them.
    ModuleCalls calls(db);
    CallBarLogic bar(ctx, calls);
    CallStripView strip(calls.Recent_Calls);
    strip.Set_Context_Source([&] { return FormDineOut::Card_Context_Of(ctx, strip.font()); });
    strip.Set_Picture_Source(
        [folder = icons.folder](const QString& n) { return QImage(ModuleTavlo::Icon_Path(folder, n)); });
    strip.resize(1400, CallStripView::kFrameHeight);
    bool drawn = false;
    qint32 lastCall = 0;
    ctx.New_Call_Arrived = [&](qint32 call) {
        const CallBarLogic::New_Call_Result r = bar.New_Call_Arrived(call);
        strip.Set_Selected(r.index);
        strip.Display_Calls();
        lastCall = call;
        drawn = true;
    };

    TestCallerIdHost ownHost, refHost;
    HRConnector link;
    HRConnector::Timing timing;
    timing.firstFetchMs = 3600 * 1000; // no "COUNT" cycle during the rounds: the announcement fetches
    link.setTiming(timing);
    QObject::connect(&link, &HRConnector::CallArrived, &link,
                     [&](const QString& port, quint8 month, quint8 day, quint8 hour, quint8 minute,
                         const QString& caller, const QString& serial) {
                         ModuleOrderHandler::Register_Call(ctx, port, month, day, hour, minute, caller, serial,
                                                           QString(), QDate::currentDate());
                     });
    link.Connect(QStringLiteral("127.0.0.1"), ownHost.port());
    if (!waitUntil([&] { return link.ConnectionStatus() == 1; }))
        throw std::runtime_error("the host link did not connect");

    // The reference: bench_calls' bare client, then the row and the statement bare.
    BareCallerIdClient bare(refHost.port(), false);
    long bareKey = options.calls + options.cards + 5000000;
    long rowsRead = 0;
    bool bareDone = false;
    bare.onRecord = [&](const QByteArray&) {
        const QDateTime now = QDateTime::currentDateTime();
        db.execute(kInsertCall, {qlonglong(++bareKey), now.date().year(), now.date().month(), now.date().day(),
                                 now.time().hour(), now.time().minute(), number(7), db.dialect().bindDate(now.date()), 7,
                                 SqlDialect::bindBool(true), kPort, -1, ctx.Terminal_ID, kSerial, QString()});
        QSqlQuery q = db.query(ModuleCalls::Whole_List_Statement());
        const int columns = q.record().count();
        while (q.next())
            for (int i = 0; i < columns; ++i)
                rowsRead += q.value(i).isNull() ? 0 : 1;
        bareDone = true;
    };

    const qint32 seeded = qint32(options.calls + options.cards);
    const auto own = [&] {
        drawn = false;
        ownHost.buffer = {record(QDateTime::currentDateTime())};
        ownHost.sendLine(QStringLiteral("NEWCALL=[0]"));
        waitFor(drawn);
    };
    const auto reference = [&] {
        bareDone = false;
        refHost.buffer = {record(QDateTime::currentDateTime())};
        refHost.sendLine(QStringLiteral("NEWCALL=[0]"));
        waitFor(bareDone);
    };
    // Untimed: the calls of earlier rounds leave the bar.
    const auto setUp = [&] {
        db.execute(QStringLiteral("UPDATE CALLS SET CAL_Call_Type = 6 WHERE CAL_Sequence > ? AND CAL_Call_Type = 0"),
                   {seeded});
    };
    table.add(bench::Compare((name + QStringLiteral(": NEWCALL to card drawn / bare client, insert, query")).toStdString(),
                             options.rounds, own, reference, 2, setUp));
    if (strip.cards() != options.cards + 1 || calls.Find_Call_Index(lastCall) != 0 || rowsRead == 0)
        throw std::runtime_error("the new call is not the first of " + std::to_string(options.cards + 1) + " cards");
    out(QStringLiteral("  %1 cards drawn after the last call").arg(strip.cards()));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QString folder;
    const QString which = benchdb::Read_Command_Line(app.arguments().mid(1),
                                                     {{QStringLiteral("--rounds"), benchdb::Into(options.rounds)},
                                                      {QStringLiteral("--calls"), benchdb::Into(options.calls)},
                                                      {QStringLiteral("--cards"), benchdb::Into(options.cards)},
                                                      {QStringLiteral("--folder"), benchdb::Into(folder)}});
    bench::Pin_To_One_Core();
    bench::RatioTable table;
    const int code = benchdb::Exit_Code_Of([&] {
        benchdb::Run_On_Places(which, QStringLiteral("call_line.db"),
                               [&](benchdb::Place& place, const QString& engine) { runEngine(place, engine, table); });
    });
    if (code == 0)
        table.print("New call to card", "bar", "bare");
    return code;
}
