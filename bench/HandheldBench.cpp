// The handheld server under wrk on 127.0.0.1: the table statuses of 8 lounges of 128 tables
// (100 open and 100,000 closed bills), an open table's order page over 30 categories of 30
// items (plain, and gzip for a client that takes it: its bytes on the wire are printed), the
// lounges-and-tables page and a 20 KB item picture, at 1, 10 and 50 clients;
// against a bare libmicrohttpd handler on its own thread that sends the same prepared bytes,
// running the page's statements bare through the engine's C interface first (the floor's
// join served by the status index; the picture: transport only).
//
//   bench_handheld [sqlite|postgres|both] [--rounds N] [--seconds S]
//
// At 10 and 50 clients the pages are also measured against a second bare handler that sends the
// bytes alone, running no statement: the server reads the floor once for the requests it takes
// in one go, where the first bare handler runs the statements for each, so a ratio below 1
// against that one shows the sharing, not a floor to beat.
// Own and bare take turns round by round (which goes first alternates). Each ratio is own /
// bare time per request (bare rps / own rps), median [min-max] over the rounds; the closing
// lines give the median requests per second and p50/p99 latency of each side. After each
// round both servers' replies are fetched and compared with the page's bytes; the differing
// ones are counted and fail the run. First, each page built in-process (handler and wire
// bytes) against its statements run bare, 30 rounds: the pages' cost apart from the
// transport. The per-address connection limit is lifted (50 clients from one address).
// wrk and curl: scripts/deps.sh bench.
#include "BenchDatabase.h"
#include "BenchFloor.h"
#include "DbError.h"
#include "Gunzip.h"
#include "HttpRequestRoute.h"
#include "Interleaved.h"
#include "ModuleItemTree.h"
#include "ModuleLocalization.h"
#include "ModuleLounges.h"
#include "ModuleTerminalServer.h"
#include "PasswordHash.h"
#include "RawConnection.h"
#include "SchemaBuilder.h"
#include "TavloPreferences.h"
#include "TerminalHttpServer.h"
#include "Database.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <microhttpd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace {

constexpr int kLounges = 8;
constexpr int kTables = 128;
constexpr int kOpen = 100;
constexpr int kClosed = 100000;
constexpr int kCategories = 30;
constexpr int kItems = 30;
const int kClients[] = {1, 10, 50};

// The floor, and its waiter as the one handheld user.
void seed(Database& db)
{
    benchdb::Seed_Floor(db, kLounges, kTables, kOpen, kClosed);
    db.execute(QStringLiteral("UPDATE EMPLOYEES SET EMP_Program_Password = ?, EMP_Is_User = ? WHERE EMP_Sequence = ?"),
               {PasswordHash::hash(QStringLiteral("x")), 1, 7001});
}

// 30 categories of 30 items, each with a price, as the point of sale loads them.
void fillTree(ModuleItemTree::Item_Tree& tree)
{
    tree.Categories.resize(kCategories);
    for (int c = 0; c < kCategories; ++c) {
        ModuleItemTree::Tree_Category& category = tree.Categories[size_t(c)];
        category.Code = category.User_Code = QStringLiteral("K%1").arg(c + 1, 2, 10, QLatin1Char('0'));
        category.Description = QStringLiteral("Kategori %1 ğüşıöç").arg(c + 1);
        category.Item_Count = kItems;
        category.Items.resize(kItems);
        for (int i = 0; i < kItems; ++i) {
            ModuleItemTree::Tree_Item& item = category.Items[size_t(i)];
            item.Sequence = c * kItems + i + 1;
            item.Category_Index = qint16(c);
            item.Item_Index = qint16(i);
            item.User_Code = QStringLiteral("U%1").arg(item.Sequence);
            item.Description = QStringLiteral("Ürün %1 şiş").arg(item.Sequence);
            item.Prices[0] = Money::fromInt(10 + i);
            tree.By_Sequence.insert(item.Sequence, {c, i});
        }
    }
    tree.Item_Tree_Loaded = true;
    tree.Item_Total_Count = tree.Item_Loaded_Count = kCategories * kItems;
}

// A picture of about 20 KB that does not compress.
QByteArray writePicture(const QString& path)
{
    QImage image(120, 60, QImage::Format_RGB888);
    QRandomGenerator random(51);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random.generate() & 0xffffff);
    if (!image.save(path, "PNG"))
        throw std::runtime_error("the picture cannot be written");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("the picture cannot be read");
    return file.readAll();
}

// The reference: libmicrohttpd on its own polling thread, each path answered with prepared
// bytes after its bare statements.
class BareServer
{
public:
    static constexpr const char* Gzip_Suffix = "+gzip"; // a path's gzip form
    struct Reply {
        QByteArray body;
        const char* contentType = nullptr;
        bool cache = false;
        std::vector<std::pair<int, std::vector<RawConnection::Value>>> statements;
        bool gzip = false; // sent to a client that takes gzip, as gzip
    };

    BareServer(RawConnection& raw, std::map<std::string, Reply> replies) : m_raw(raw), m_replies(std::move(replies))
    {
        m_daemon = MHD_start_daemon(MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_SUPPRESS_DATE_NO_CLOCK, 0,
                                    nullptr, nullptr, &BareServer::access, this, MHD_OPTION_CONNECTION_LIMIT, 512u,
                                    MHD_OPTION_CONNECTION_TIMEOUT, 10u, MHD_OPTION_END);
        if (!m_daemon)
            throw std::runtime_error("the bare server does not start");
    }
    ~BareServer() { MHD_stop_daemon(m_daemon); }
    BareServer(const BareServer&) = delete;
    BareServer& operator=(const BareServer&) = delete;

    quint16 port() const
    {
        const MHD_DaemonInfo* info = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT);
        return info ? info->port : 0;
    }

private:
    static MHD_Result access(void* cls, MHD_Connection* connection, const char* url, const char*, const char*,
                             const char*, size_t*, void**)
    {
        auto* self = static_cast<BareServer*>(cls);
        // A client that takes gzip gets the gzip form where there is one.
        const char* encodings = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_ACCEPT_ENCODING);
        auto found = self->m_replies.end();
        if (encodings && std::strstr(encodings, "gzip"))
            found = self->m_replies.find(std::string(url) + Gzip_Suffix);
        if (found == self->m_replies.end())
            found = self->m_replies.find(url);
        if (found == self->m_replies.end())
            return MHD_NO;
        const Reply& reply = found->second;
        try {
            for (const auto& [statement, values] : reply.statements)
                self->m_raw.rows(statement, values);
        } catch (const std::exception&) {
            return MHD_NO;
        }
        MHD_Response* response = MHD_create_response_from_buffer(
            size_t(reply.body.size()), const_cast<char*>(reply.body.constData()), MHD_RESPMEM_PERSISTENT);
        MHD_set_response_options(response, MHD_RF_HTTP_1_0_SERVER, MHD_RO_END);
        MHD_add_response_header(response, MHD_HTTP_HEADER_SERVER, "TAVLO HTTP Server");
        if (reply.contentType)
            MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, reply.contentType);
        if (reply.cache)
            MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "max-age=3600");
        if (reply.gzip)
            MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_ENCODING, "gzip");
        if (reply.gzip || found->first == "/ORDEREDIT")
            MHD_add_response_header(response, MHD_HTTP_HEADER_VARY, MHD_HTTP_HEADER_ACCEPT_ENCODING);
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
        const MHD_Result result = MHD_queue_response(connection, MHD_HTTP_OK, response);
        MHD_destroy_response(response);
        return result;
    }

    RawConnection& m_raw;
    std::map<std::string, Reply> m_replies;
    MHD_Daemon* m_daemon = nullptr;
};

struct WrkRun {
    double rps = 0, p50 = 0, p99 = 0; // requests per second, seconds
    long failed = 0;                   // socket errors and replies other than 2xx/3xx
};

double seconds(const QString& number, const QString& unit)
{
    const double v = number.toDouble();
    if (unit == QLatin1String("us"))
        return v / 1e6;
    if (unit == QLatin1String("ms"))
        return v / 1e3;
    if (unit == QLatin1String("m"))
        return v * 60;
    return v;
}

QString cookieHeader(const QByteArray& cookie)
{
    return QStringLiteral("Cookie: %1=%2").arg(QLatin1String(TerminalHttpServer::Cookie_Name), QString::fromLatin1(cookie));
}

// Runs an outside tool to its end while the event loop turns, so that the own server answers
// meanwhile; its standard output, or throws when it does not end within `limit` seconds.
QByteArray runTool(const QString& program, const QStringList& arguments, int limit, int* exitCode,
                   QProcess::ProcessChannelMode mode = QProcess::MergedChannels)
{
    QProcess tool;
    tool.setProcessChannelMode(mode);
    QEventLoop loop;
    QObject::connect(&tool, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&tool, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    guard.start(limit * 1000);
    tool.start(program, arguments);
    loop.exec();
    if (tool.state() != QProcess::NotRunning) {
        tool.kill();
        tool.waitForFinished();
        throw std::runtime_error((program + " did not finish").toStdString());
    }
    *exitCode = tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    return tool.readAllStandardOutput();
}

// The body of one reply, through curl (waits for the server up to a minute); empty when
// the request failed.
QByteArray fetchBody(const QString& url, const QByteArray& cookie, const QString& header = {})
{
    int exitCode = 0;
    QStringList arguments{QStringLiteral("-s"), QStringLiteral("-f"), QStringLiteral("--max-time"), QStringLiteral("60"),
                          QStringLiteral("-H"), cookieHeader(cookie)};
    if (!header.isEmpty())
        arguments << QStringLiteral("-H") << header;
    arguments << url;
    const QByteArray body = runTool(QStringLiteral("curl"), arguments, 65, &exitCode, QProcess::SeparateChannels);
    return exitCode == 0 ? body : QByteArray();
}

// One wrk run; the event loop turns meanwhile, so the own server answers. The failed requests
// (socket errors, time-outs, statuses other than 2xx/3xx) are counted and named.
WrkRun runWrk(const QString& wrk, const QString& url, int clients, int duration, const QByteArray& cookie,
              const QString& header = {})
{
    int exitCode = 0;
    QStringList arguments{QStringLiteral("-t"), QString::number(clients < 2 ? 1 : 2), QStringLiteral("-c"),
                          QString::number(clients), QStringLiteral("-d"), QStringLiteral("%1s").arg(duration),
                          QStringLiteral("--timeout"), QStringLiteral("10s"), QStringLiteral("--latency"),
                          QStringLiteral("-H"), cookieHeader(cookie)};
    if (!header.isEmpty())
        arguments << QStringLiteral("-H") << header;
    arguments << url;
    const QString text = QString::fromUtf8(runTool(wrk, arguments, duration + 30, &exitCode));
    if (exitCode != 0)
        throw std::runtime_error(("wrk against " + url + " failed:\n" + text).toStdString());
    WrkRun run;
    const auto socketErrors =
        QRegularExpression(QStringLiteral("Socket errors: connect (\\d+), read (\\d+), write (\\d+), timeout (\\d+)")).match(text);
    if (socketErrors.hasMatch())
        for (int i = 1; i <= 4; ++i)
            run.failed += socketErrors.captured(i).toLong();
    const auto statusErrors = QRegularExpression(QStringLiteral("Non-2xx or 3xx responses: (\\d+)")).match(text);
    if (statusErrors.hasMatch())
        run.failed += statusErrors.captured(1).toLong();
    if (run.failed > 0)
        std::printf("  %ld failed requests against %s (%d clients)\n", run.failed, qPrintable(url), clients);
    const auto rps = QRegularExpression(QStringLiteral("Requests/sec:\\s+([0-9.]+)")).match(text);
    const auto p50 = QRegularExpression(QStringLiteral("\\s50%\\s+([0-9.]+)(us|ms|s|m)")).match(text);
    const auto p99 = QRegularExpression(QStringLiteral("\\s99%\\s+([0-9.]+)(us|ms|s|m)")).match(text);
    if (!rps.hasMatch() || !p50.hasMatch() || !p99.hasMatch())
        throw std::runtime_error(("wrk's output not understood:\n" + text).toStdString());
    run.rps = rps.captured(1).toDouble();
    run.p50 = seconds(p50.captured(1), p50.captured(2));
    run.p99 = seconds(p99.captured(1), p99.captured(2));
    if (run.rps <= 0)
        throw std::runtime_error(("no request answered by " + url).toStdString());
    return run;
}

struct Line {
    std::string name;
    std::vector<WrkRun> own, bare;
    std::vector<WrkRun> bytesOnly; // the bare handler without statements, where measured
};

void printLines(const std::vector<Line>& lines)
{
    std::printf("\nHandheld server: median requests per second and latency p50/p99 (ms), own | bare"
                " | bare with bytes only\n");
    for (const Line& line : lines) {
        std::vector<double> o[3], b[3];
        for (const WrkRun& r : line.own) {
            o[0].push_back(r.rps);
            o[1].push_back(r.p50 * 1e3);
            o[2].push_back(r.p99 * 1e3);
        }
        for (const WrkRun& r : line.bare) {
            b[0].push_back(r.rps);
            b[1].push_back(r.p50 * 1e3);
            b[2].push_back(r.p99 * 1e3);
        }
        std::printf("  %-44s %8.0f rps %7.2f/%7.2f | %8.0f rps %7.2f/%7.2f", line.name.c_str(),
                    bench::Summarise(o[0]).median, bench::Summarise(o[1]).median, bench::Summarise(o[2]).median,
                    bench::Summarise(b[0]).median, bench::Summarise(b[1]).median, bench::Summarise(b[2]).median);
        if (!line.bytesOnly.empty()) {
            std::vector<double> y[3];
            for (const WrkRun& r : line.bytesOnly) {
                y[0].push_back(r.rps);
                y[1].push_back(r.p50 * 1e3);
                y[2].push_back(r.p99 * 1e3);
            }
            std::printf(" | bytes only %8.0f rps %7.2f/%7.2f", bench::Summarise(y[0]).median,
                        bench::Summarise(y[1]).median, bench::Summarise(y[2]).median);
        }
        std::printf("\n");
    }
    std::fflush(stdout);
}

void runEngine(benchdb::Place& place, const QString& engineName, int rounds, int duration, const QString& wrk,
               bench::RatioTable& table, std::vector<Line>& lines, int& checks, int& failures, long& ownFailed,
               long& bareFailed)
{
    auto db = benchdb::open(place.location());
    SchemaBuilder::createDatabase(*db);
    seed(*db);
    if (place.engine() == Engine::Postgres)
        db->execute(QStringLiteral("ANALYZE"));

    QTemporaryDir icons;
    if (!icons.isValid())
        throw std::runtime_error("no temporary folder");
    const QString folder = icons.path() + QLatin1Char('/');
    QFile script(folder + QStringLiteral("TvtRes-Scripts.js"));
    if (!script.open(QIODevice::WriteOnly))
        throw std::runtime_error("the page script cannot be written");
    script.close();
    const QString pictureName = QStringLiteral("TvtRes-Item-000012.PNG");
    const QByteArray picture = writePicture(folder + pictureName);

    ModuleLounges::Lounges lounges;
    ModuleLounges::Load_Lounges(*db, lounges, [](const QString& line) { benchdb::out(line); });
    ModuleItemTree::Item_Tree tree;
    fillTree(tree);
    ModuleLocalization::Localization profile;
    profile.Units = {ModuleLocalization::Unit_Record{}};
    TavloPreferences::POS_Settings pos;
    const auto quiet = [](const QString&, const QString&) {};
    ModuleTerminalServer pages(*db, lounges, tree, profile, pos, folder, folder + QStringLiteral("logs"), quiet,
                               [] { return QDateTime::currentDateTime(); });
    pages.InitializeServer();
    const TerminalHttpServer::Client_Request login{QStringLiteral("127.0.0.1"), {}};
    const QByteArray cookie =
        pages.Handle(HttpRequestRoute::Route_Request("GET", "HTTP/1.1", "/CHECKLOGIN?UNAME=Garson&UPASS=x"), login).setCookie;
    if (cookie.isEmpty() || pages.Users().isEmpty())
        throw std::runtime_error("the bench user does not log in");
    const QByteArray userKey = QByteArray::number(pages.Users().size() - 1).rightJustified(3, '0');

    TerminalHttpServer server(folder, [&pages](const HttpRequestRoute::Route& route,
                                               const TerminalHttpServer::Client_Request& request) {
        return pages.Handle_Wire(route, request);
    }, quiet);
    server.setFixedPages(pages.Fixed_Pages());
    TerminalHttpServer::Limits limits;
    limits.port = 0;
    limits.perAddress = 0;
    QString error;
    if (!server.start(limits, &error))
        throw std::runtime_error(error.toStdString());

    // The pages as the server builds them now, checked, become the bare side's bytes.
    const TerminalHttpServer::Client_Request asked{QStringLiteral("127.0.0.1"), cookie};
    const QByteArray statusesTarget = "/GETTABLESTATUSES";
    const QByteArray editPath = "/ORDEREDIT";
    const QByteArray editTarget = editPath + "?USER=" + userKey + "&TABLE=000.002";
    const QByteArray tablesPath = "/TABLESELECT";
    const QByteArray tablesTarget = tablesPath + "?USER=" + userKey;
    const QString statuses = pages.Handle(HttpRequestRoute::Route_Request("GET", "HTTP/1.1", statusesTarget), asked).page;
    const QString edit = pages.Handle(HttpRequestRoute::Route_Request("GET", "HTTP/1.1", editTarget), asked).page;
    const QString tablesPage = pages.Handle(HttpRequestRoute::Route_Request("GET", "HTTP/1.1", tablesTarget), asked).page;
    // The order page as a client that takes gzip gets it: the same page once decoded.
    TerminalHttpServer::Client_Request askedGzip = asked;
    askedGzip.gzip = true;
    QByteArray editGzip;
    {
        const TerminalHttpServer::Page_Reply zipped =
            pages.Handle_Wire(HttpRequestRoute::Route_Request("GET", "HTTP/1.1", editTarget), askedGzip);
        for (const QByteArray& part : zipped.parts)
            editGzip += part;
        QByteArray decoded;
        if (!zipped.gzip || !Gunzip(editGzip, &decoded) || decoded != TerminalHttpServer::Page_Bytes(edit))
            throw std::runtime_error("the gzip order page is not the order page");
    }
    if (statuses.count(QLatin1Char('\r')) < kLounges * kTables || !statuses.contains(QStringLiteral("100 a%C3%A7%C4%B1k"))
        || !edit.contains(QStringLiteral("Ürün 900 şiş")) || !tablesPage.contains(QStringLiteral("T.007.127")))
        throw std::runtime_error("the pages do not hold the floor or the items");

    RawConnection raw(place);
    const int join = raw.prepare(benchdb::Floor_States_Join);
    const int basket = raw.prepare("SELECT SUM(TBS_Total_Price) AS GTOT, SUM(TBS_Record_Changed) AS TCHN "
                                   "FROM TBLBASKET WHERE TBS_Table_Code = ?");
    // Each page behind the login reads its user's stored password first.
    const int session = raw.prepare("SELECT EMP_Program_Password FROM EMPLOYEES WHERE EMP_Sequence = ? AND "
                                    "EMP_Is_User = 1");
    const RawConnection::Row sessionRow{session, {RawConnection::Value::of(pages.Users().last().EMP_Sequence)}};
    const RawConnection::Value closed = RawConnection::Value::of(benchdb::Floor_Closed_Status);
    std::map<std::string, BareServer::Reply> replies;
    replies[statusesTarget.toStdString()] = {TerminalHttpServer::Page_Bytes(statuses), "text/html", false,
                                             {sessionRow, {join, {closed}}}};
    replies[editPath.toStdString()] = {TerminalHttpServer::Page_Bytes(edit), "text/html", false,
                                       {sessionRow,
                                        {basket, {RawConnection::Value::text(benchdb::Floor_Table_Code(0, 2).toStdString())}},
                                        {join, {closed}}}};
    replies[tablesPath.toStdString()] = {TerminalHttpServer::Page_Bytes(tablesPage), "text/html", false,
                                         {sessionRow, {join, {closed}}}};
    replies[editPath.toStdString() + BareServer::Gzip_Suffix] = replies.at(editPath.toStdString());
    replies[editPath.toStdString() + BareServer::Gzip_Suffix].body = editGzip;
    replies[editPath.toStdString() + BareServer::Gzip_Suffix].gzip = true;
    std::printf("%s: order page on the wire: plain %lld bytes, gzip %lld bytes (%.1f %%)\n", qPrintable(engineName),
                static_cast<long long>(replies.at(editPath.toStdString()).body.size()),
                static_cast<long long>(editGzip.size()),
                100.0 * double(editGzip.size()) / double(replies.at(editPath.toStdString()).body.size()));
    std::fflush(stdout);
    replies["/" + pictureName.toStdString()] = {picture, "image/png", true, {}};
    // The pages built in-process against their statements run bare: what the pages cost apart
    // from the transport.
    const auto built = [&](const QByteArray& target, const TerminalHttpServer::Client_Request& request) {
        const auto route = HttpRequestRoute::Route_Request("GET", "HTTP/1.1", target);
        return [&pages, request, route] {
            const TerminalHttpServer::Page_Reply reply = pages.Handle_Wire(route, request);
            if (reply.bytes.isEmpty())
                TerminalHttpServer::Page_Bytes(reply.page);
        };
    };
    const auto bareRows = [&](const std::string& path) {
        return [&raw, &replies, path] {
            for (const auto& [statement, values] : replies.at(path).statements)
                raw.rows(statement, values);
        };
    };
    table.add(bench::Compare((engineName + QStringLiteral(": statuses built / bare statement")).toStdString(), 30,
                             built(statusesTarget, asked), bareRows(statusesTarget.toStdString()), 3));
    table.add(bench::Compare((engineName + QStringLiteral(": order page built / bare statements")).toStdString(), 30,
                             built(editTarget, asked), bareRows(editPath.toStdString()), 3));
    table.add(bench::Compare((engineName + QStringLiteral(": order page gzip built / bare statements")).toStdString(), 30,
                             built(editTarget, askedGzip), bareRows(editPath.toStdString()), 3));
    // The floor is read again only after the database changed: here another connection commits
    // before each page and each bare run, untimed, so both read it afresh. The write changes a
    // value (on the embedded engine a row written as it was leaves the file as it was) of a
    // closed bill, which no page shows.
    RawConnection writer(place);
    const int touch =
        writer.prepare("UPDATE ORDERS_H SET ORH_Total_Collected = ORH_Total_Collected + 1 WHERE ORH_Sequence = ?");
    const std::function<void()> commitElsewhere = [&writer, touch] {
        writer.exec(touch, {RawConnection::Value::of(1)});
    };
    table.add(bench::Compare(
        (engineName + QStringLiteral(": order page gzip built after a commit elsewhere / bare statements")).toStdString(),
        30, built(editTarget, askedGzip), bareRows(editPath.toStdString()), 3, commitElsewhere));
    table.add(bench::Compare((engineName + QStringLiteral(": tables page built / bare statement")).toStdString(), 30,
                             built(tablesTarget, asked), bareRows(tablesPath.toStdString()), 3));
    const QString gzipHeader = QStringLiteral("Accept-Encoding: gzip");
    std::map<QString, QByteArray> expected; // by target and header: the bytes both sides must send
    expected[QString::fromLatin1(statusesTarget)] = replies.at(statusesTarget.toStdString()).body;
    expected[QString::fromLatin1(editTarget)] = replies.at(editPath.toStdString()).body;
    expected[QString::fromLatin1(editTarget) + gzipHeader] = editGzip;
    expected[QString::fromLatin1(tablesTarget)] = replies.at(tablesPath.toStdString()).body;
    expected[QLatin1Char('/') + pictureName] = picture;
    std::map<std::string, BareServer::Reply> bytesOnlyReplies = replies;
    for (auto& entry : bytesOnlyReplies)
        entry.second.statements.clear();
    BareServer bare(raw, std::move(replies));
    BareServer bytesOnly(raw, std::move(bytesOnlyReplies));

    const QString ownBase = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    const QString bareBase = QStringLiteral("http://127.0.0.1:%1").arg(bare.port());
    const QString bytesBase = QStringLiteral("http://127.0.0.1:%1").arg(bytesOnly.port());
    struct Target {
        const char* name;
        QString path;
        bool pageRead; // the bare handler runs statements for it
        QString header;  // sent besides the cookie
    };
    const Target targets[] = {
        {"statuses 1,024 tables", QString::fromLatin1(statusesTarget), true, {}},
        {"order page 900 items", QString::fromLatin1(editTarget), true, {}},
        {"order page 900 items, gzip", QString::fromLatin1(editTarget), true, gzipHeader},
        {"tables page 1,024 tables", QString::fromLatin1(tablesTarget), true, {}},
        {"picture 20 KB", QLatin1Char('/') + pictureName, false, {}},
    };
    for (const Target& target : targets)
        for (int clients : kClients) {
            Line line;
            line.name = QStringLiteral("%1: %2, %3 clients")
                            .arg(engineName, QLatin1String(target.name))
                            .arg(clients)
                            .toStdString();
            const bool againstBytes = target.pageRead && clients >= 10;
            bench::Comparison c, bytes;
            c.name = line.name;
            bytes.name = line.name + ", bytes only";
            runWrk(wrk, ownBase + target.path, clients, 1, cookie, target.header); // warm-up
            runWrk(wrk, bareBase + target.path, clients, 1, cookie, target.header);
            if (againstBytes)
                runWrk(wrk, bytesBase + target.path, clients, 1, cookie, target.header);
            for (int round = 0; round < rounds; ++round) {
                WrkRun o, b, y;
                if (round % 2 == 0) {
                    o = runWrk(wrk, ownBase + target.path, clients, duration, cookie, target.header);
                    b = runWrk(wrk, bareBase + target.path, clients, duration, cookie, target.header);
                    if (againstBytes)
                        y = runWrk(wrk, bytesBase + target.path, clients, duration, cookie, target.header);
                } else {
                    if (againstBytes)
                        y = runWrk(wrk, bytesBase + target.path, clients, duration, cookie, target.header);
                    b = runWrk(wrk, bareBase + target.path, clients, duration, cookie, target.header);
                    o = runWrk(wrk, ownBase + target.path, clients, duration, cookie, target.header);
                }
                // Every side's replies after each round: the same bytes, the ones the page was built as.
                const QByteArray& want = expected.at(target.path + target.header);
                for (const QString& base : {ownBase, bareBase, bytesBase}) {
                    if (base == bytesBase && !againstBytes)
                        continue;
                    if (fetchBody(base + target.path, cookie, target.header) != want)
                        ++failures;
                    ++checks;
                }
                ownFailed += o.failed;
                bareFailed += b.failed + y.failed;
                line.own.push_back(o);
                line.bare.push_back(b);
                c.own.push_back(1 / o.rps);
                c.reference.push_back(1 / b.rps);
                c.ratios.push_back(b.rps / o.rps);
                if (againstBytes) {
                    line.bytesOnly.push_back(y);
                    bytes.own.push_back(1 / o.rps);
                    bytes.reference.push_back(1 / y.rps);
                    bytes.ratios.push_back(y.rps / o.rps);
                }
            }
            table.add(std::move(c));
            if (againstBytes)
                table.add(std::move(bytes));
            lines.push_back(std::move(line));
        }
    server.stop();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 3;
    int duration = 3;
    const QString which = benchdb::Read_Command_Line(app.arguments().mid(1), {{QStringLiteral("--rounds"), benchdb::Into(rounds)},
                                                                              {QStringLiteral("--seconds"), benchdb::Into(duration)}});
    const QString wrk = QStandardPaths::findExecutable(QStringLiteral("wrk"));
    if (wrk.isEmpty()) {
        std::fprintf(stderr, "wrk is missing (scripts/deps.sh bench)\n");
        return 1;
    }
    bench::RatioTable table;
    std::vector<Line> lines;
    int checks = 0;
    int failures = 0;
    long ownFailed = 0;
    long bareFailed = 0;
    return benchdb::Exit_Code_Of([&] {
        benchdb::Run_On_Places(which, QStringLiteral("handheld.db"), [&](benchdb::Place& place, const QString& name) {
            runEngine(place, name, rounds, duration, wrk, table, lines, checks, failures, ownFailed, bareFailed);
        });
        table.print("Handheld server under wrk", "own", "bare");
        printLines(lines);
        std::printf("\nReplies compared after the rounds: %d, differing from the page's bytes: %d\n"
                    "Failed requests under wrk: own %ld, bare %ld\n",
                    checks, failures, ownFailed, bareFailed);
        if (failures > 0)
            throw std::runtime_error("the servers did not send the page's bytes");
    });
}
