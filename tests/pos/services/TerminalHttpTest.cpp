#include "BlockingExchange.h"
#include "FileModes.h"
#include "Gunzip.h"
#include "HttpRequestRoute.h"
#include "SettingsStore.h"
#include "TerminalHttpServer.h"
#include "TerminalServerLog.h"

#if defined(__SANITIZE_ADDRESS__)
#define ORDOLIN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORDOLIN_ASAN 1
#endif
#endif
#ifndef ORDOLIN_ASAN
#define ORDOLIN_ASAN 0
#endif
#if ORDOLIN_ASAN
// The sanitizer's runtime gives the heap in use (its header does not come with every compiler).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <chrono>
#include <future>
#include <thread>

using HttpRequestRoute::Kind;

namespace {

struct RouteCase {
    const char* name;
    QByteArray method;
    QByteArray version;
    QByteArray target;
    Kind kind;
    QString command;
    QString fileName; // StaticFile
    bool logLine;     // NoReply
};

class RequestRoutes : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RequestRoutes, GiveTheirCommandOrFile)
{
    const RouteCase& c = GetParam();
    const HttpRequestRoute::Route r = HttpRequestRoute::Route_Request(c.method, c.version, c.target);
    EXPECT_EQ(r.kind, c.kind);
    if (c.kind == Kind::NotImplemented)
        return;
    EXPECT_EQ(r.command, c.command);
    if (c.kind == Kind::StaticFile) {
        EXPECT_EQ(r.fileName, c.fileName);
    }
    if (c.kind == Kind::NoReply) {
        EXPECT_EQ(r.logLine, c.logLine);
    }
}

const QByteArray G = "GET";
const QByteArray V = "HTTP/1.1";

INSTANTIATE_TEST_SUITE_P(
    Table, RequestRoutes,
    ::testing::Values(
        RouteCase{"Root", G, V, "/", Kind::Page, "/", {}, false},
        RouteCase{"Post", "POST", V, "/TVT", Kind::NotImplemented, {}, {}, false},
        RouteCase{"Head", "HEAD", V, "/TVT", Kind::Page, "/TVT", {}, false},
        RouteCase{"HeadOfPicture", "HEAD", V, "/favicon.ico", Kind::StaticFile, "/FAVICON", "favicon.ico", false},
        RouteCase{"Options", "OPTIONS", V, "/TVT", Kind::NotImplemented, {}, {}, false},
        RouteCase{"Http2", G, "HTTP/2", "/TVT", Kind::NotImplemented, {}, {}, false},
        RouteCase{"LowerCase", G, "HTTP/1.0", "/tvt", Kind::Page, "/TVT", {}, false},
        RouteCase{"QueryIgnoredForCommand", G, V, "/TVT?USER=1", Kind::Page, "/TVT", {}, false},
        RouteCase{"ItemPicture", G, V, "/TvtRes-Item-000012.PNG", Kind::StaticFile, "/TVTRES-ITEM-",
                  "TvtRes-Item-000012.PNG", false},
        RouteCase{"FavIcon", G, V, "/favicon.ico", Kind::StaticFile, "/FAVICON", "favicon.ico", false},
        RouteCase{"Script", G, V, "/TvtRes-Scripts.js", Kind::StaticFile, "/TVTRES-SCRIPTS", "TvtRes-Scripts.js", false},
        RouteCase{"BlankInName", G, V, "/TvtRes-A%20B.png", Kind::StaticFile, "/TVTRES-A", "TvtRes-A B.png", false},
        RouteCase{"FavIconBare", G, V, "/favicon", Kind::NoReply, "/FAVICON", {}, false},
        RouteCase{"Unknown", G, V, "/FOO", Kind::NoReply, "/FOO", {}, true},
        RouteCase{"DotDot", G, V, "/../etc/x.png", Kind::NoReply, "/", {}, true},
        RouteCase{"EncodedDotDot", G, V, "/%2e%2e/x.png", Kind::NoReply, "/", {}, true},
        RouteCase{"EncodedDotDotUpper", G, V, "/%2E%2E%2Fx.png", Kind::NoReply, "/", {}, true},
        RouteCase{"Backslash", G, V, "/TvtRes-\\..\\x.png", Kind::NoReply, "/TVTRES-", {}, true},
        RouteCase{"EncodedBackslash", G, V, "/a%5cb.png", Kind::NoReply, "/A", {}, true},
        RouteCase{"Nul", G, V, QByteArray("/TvtRes-a\0.png", 14), Kind::NoReply, "/TVTRES-A", {}, true},
        RouteCase{"EncodedNul", G, V, "/TvtRes-a%00.png", Kind::NoReply, "/TVTRES-A", {}, true},
        RouteCase{"SubFolder", G, V, "/sub/x.png", Kind::NoReply, "/SUB", {}, true},
        RouteCase{"OtherExtension", G, V, "/TvtRes-x.exe", Kind::NoReply, "/TVTRES-X", {}, true}),
    [](const ::testing::TestParamInfo<RouteCase>& info) { return std::string(info.param.name); });

TEST(RequestRoutes, LongQueryIsCutBeforeAnyKeyIsRead)
{
    const QByteArray query = "USER=001&" + QByteArray(591, 'x');
    const auto r = HttpRequestRoute::Route_Request("GET", "HTTP/1.1", "/TABLESELECT?" + query);
    ASSERT_EQ(r.kind, Kind::Page);
    EXPECT_EQ(r.query.size(), 512);
    EXPECT_EQ(r.query, QString::fromLatin1(query.left(512)));
    EXPECT_EQ(r.target.size(), 13 + 600);
}

TEST(QueryValues, FixedAndVariableWidths)
{
    using namespace HttpRequestRoute;
    const QString q = QStringLiteral("USER=001&TABLE=002.013&UNAME=Ay%FEe&UPASS=&CNT=2");
    EXPECT_EQ(Fixed_Value(q, QStringLiteral("USER="), 3, QStringLiteral("000")), QStringLiteral("001"));
    EXPECT_EQ(Fixed_Value(q, QStringLiteral("TABLE="), 7, QStringLiteral("000.000")), QStringLiteral("002.013"));
    EXPECT_EQ(Fixed_Value(q, QStringLiteral("NODE="), 3, QStringLiteral("000")), QStringLiteral("000"));
    EXPECT_EQ(Fixed_Value(QStringLiteral("USER=1a"), QStringLiteral("USER="), 3, QStringLiteral("000")),
              QStringLiteral("1a"));
    EXPECT_EQ(Variable_Value(q, QStringLiteral("UNAME="), 100), QStringLiteral("Ay%FEe"));
    EXPECT_EQ(Variable_Value(q, QStringLiteral("UPASS="), 100), QString());
    EXPECT_EQ(Variable_Value(q, QStringLiteral("CNT="), 10), QStringLiteral("2"));
    EXPECT_EQ(Variable_Value(QStringLiteral("PRT=12345678901234"), QStringLiteral("PRT="), 10),
              QStringLiteral("1234567890"));
    EXPECT_EQ(Variable_Value(q, QStringLiteral("QTY="), 10), QString());
}

TEST(PageBytes, TurkishInCodePageOthersAsReferences)
{
    const QByteArray b = TerminalHttpServer::Page_Bytes(QStringLiteral("Ayşe İğ € 😀 <"));
    EXPECT_EQ(b, QByteArray("Ay\xFE" "e \xDD\xF0 \x80 &#128512; <"));
}

TEST(PageBytes, EdgeUnits)
{
    struct Case {
        QString text;
        QByteArray bytes;
    };
    const QString many = QString(300, QChar(0x4E2D)) + QStringLiteral("ş");
    QByteArray manyBytes;
    for (int i = 0; i < 300; ++i)
        manyBytes += "&#20013;";
    manyBytes += '\xFE';
    const Case cases[] = {
        {QString(), QByteArray()},
        {QString(QChar(0)) + QStringLiteral("a"), QByteArray("\0a", 2)},
        {QStringLiteral("\u00FF\u0100"), QByteArray("\xFF&#256;")}, // ÿ has a byte, Ā none
        {QString(QChar(0xD83D)) + QStringLiteral("x"), QByteArray("&#65533;x")},  // a lone high half
        {QStringLiteral("x") + QString(QChar(0xDE00)), QByteArray("x&#65533;")},  // a lone low half
        {QString(QChar(0xD83D)), QByteArray("&#65533;")},                         // a high half at the end
        {many, manyBytes}, // references far longer than the text
    };
    for (const Case& c : cases)
        EXPECT_EQ(TerminalHttpServer::Page_Bytes(c.text), c.bytes) << c.text.toStdString();
}

// The link of the problem page: the value of its href, the text after it.
QString Problem_Link(const QString& page)
{
    const qsizetype from = page.indexOf(QStringLiteral("href='"));
    if (from < 0)
        return {};
    const qsizetype to = page.indexOf(QLatin1Char('\''), from + 6);
    return page.mid(from + 6, to - from - 6) + QLatin1Char('|') + page.mid(to, 15);
}

TEST(ProblemPage, TheLinkRepeatsOnlyAnEncodedPath)
{
    const struct {
        const char* target;
        const char* link; // the href's value
    } cases[] = {
        {"/ORDEREDIT?USER=001&TABLE=001.002", "http://10.0.0.1:8080/ORDEREDIT?USER=001&TABLE=001.002"},
        {"/X'onmouseover='alert(1)", "http://10.0.0.1:8080/X%27onmouseover=%27alert(1)"},
        {"/a\"><script>alert(1)</script>", "http://10.0.0.1:8080/a%22%3E%3Cscript%3Ealert(1)%3C/script%3E"},
        {"/a b\\c`d{e}", "http://10.0.0.1:8080/a%20b%5Cc%60d%7Be%7D"},
        {"/%27already%20encoded", "http://10.0.0.1:8080/%27already%20encoded"},
        {"/T\xc3\xbcrk", "http://10.0.0.1:8080/T%C3%BCrk"},
        {"javascript:alert(1)", "http://10.0.0.1:8080/TVT"},
        {"http://evil.example/", "http://10.0.0.1:8080/TVT"},
        {"", "http://10.0.0.1:8080/TVT"},
    };
    for (const auto& c : cases) {
        const QString page = TerminalHttpServer::Problem_Page(QStringLiteral("10.0.0.1"), 8080, QString::fromUtf8(c.target));
        EXPECT_EQ(Problem_Link(page).toStdString(), std::string(c.link) + "|'>TERMİNAL SUNU") << c.target;
        EXPECT_EQ(page.count(QLatin1Char('\'')), 4) << c.target; // the picture's and the link's quotes only
        EXPECT_FALSE(page.contains(QStringLiteral("<script"))) << c.target;
    }
}

// The problem and busy pages name their code page and are laid out at the device's width.
TEST(ProblemPage, HeadNamesTheCodePageAndTheViewport)
{
    for (const QString& page : {TerminalHttpServer::Problem_Page(QStringLiteral("10.0.0.1"), 8080, QStringLiteral("/TVT")),
                                TerminalHttpServer::Busy_Page(QStringLiteral("10.0.0.1"), 8080, QStringLiteral("/TVT"))}) {
        EXPECT_TRUE(page.startsWith(QStringLiteral("<HTML><HEAD><meta http-equiv=\"Content-Type\" content=\"text/html; "
                                                   "charset=windows-1254\"><meta name=\"viewport\" "
                                                   "content=\"width=device-width, initial-scale=1\"></HEAD><body>")))
            << page.toStdString();
    }
}

TEST(WindowLog, NewestFirstAndBounded)
{
    QString log;
    for (int i = 0; i < 400; ++i)
        log = TerminalServerLog::Prepend_Line(log, QTime(9, 5, 7), QStringLiteral("10.0.0.%1").arg(i),
                                              QStringLiteral("Operatör ayrıldı"));
    EXPECT_EQ(log.size(), TerminalServerLog::Window_Log_Limit);
    EXPECT_TRUE(log.startsWith(QStringLiteral("09:05:07 10.0.0.399 - Operatör ayrıldı\r\n")));
}

TEST(WindowLog, PrintingStepsAreTracesNotWindowLines)
{
    EXPECT_TRUE(TerminalServerLog::Is_Trace(QStringLiteral("Print Step - 7")));
    EXPECT_TRUE(TerminalServerLog::Is_Trace(QStringLiteral("Print Step - 4A - True /opt/ordolin/SIPARIS_FISI.PVF")));
    EXPECT_FALSE(TerminalServerLog::Is_Trace(QStringLiteral("Sipariş Fişi Yazdırıldı (12)")));
    EXPECT_FALSE(TerminalServerLog::Is_Trace(QStringLiteral("/TVTRES-ITEM- : dosya yok")));
}

TEST(ErrorLog, AppendsLines)
{
    QTemporaryDir dir;
    const QString line = TerminalServerLog::Error_Line(QDateTime(QDate(2026, 3, 4), QTime(21, 7)),
                                                       QStringLiteral("CheckLogin"), 5, QStringLiteral("şifre"));
    EXPECT_TRUE(line.contains(QStringLiteral("21:07Funct : CheckLogin\t\t   Error : '5-şifre")));
    ASSERT_TRUE(TerminalServerLog::Write_Error_Log(dir.filePath(QStringLiteral("logs")), line));
    ASSERT_TRUE(TerminalServerLog::Write_Error_Log(dir.filePath(QStringLiteral("logs")), line));
    QFile file(dir.filePath(QStringLiteral("logs/HTSERVERERROR.LOG")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), (line + QStringLiteral("\r\n")).toUtf8().repeated(2));
}

TEST(ServerLimits, ReadFromTheSettingsWithinTheirRanges)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString group = QStringLiteral("Ordolin/Tavlo");
    {
        SettingsStore empty(dir.filePath(QStringLiteral("empty.ini")));
        const TerminalHttpServer::Limits l = TerminalHttpServer::Limits_From(empty);
        EXPECT_EQ(l.perAddress, 8);
        EXPECT_EQ(l.requestSeconds, 10);
        EXPECT_EQ(l.sessionMinutes, 30);
    }
    struct Case {
        const char* name;
        const char* value;
        int TerminalHttpServer::Limits::*field;
        int expected;
    };
    const Case cases[] = {
        {"HttpRequestSeconds", "25", &TerminalHttpServer::Limits::requestSeconds, 25},
        {"HttpRequestSeconds", "0", &TerminalHttpServer::Limits::requestSeconds, 10},
        {"HttpRequestSeconds", "1e3", &TerminalHttpServer::Limits::requestSeconds, 10},
        {"HttpSessionMinutes", "5", &TerminalHttpServer::Limits::sessionMinutes, 5},
        {"HttpSessionMinutes", "1441", &TerminalHttpServer::Limits::sessionMinutes, 30},
        {"HttpSessionMinutes", "-1", &TerminalHttpServer::Limits::sessionMinutes, 30},
        {"HttpMaxConnectionsPerAddress", "0", &TerminalHttpServer::Limits::perAddress, 0},
        {"HttpNewAddressShare", "16", &TerminalHttpServer::Limits::newAddressShare, 16},
        {"HttpNewAddressShare", "-1", &TerminalHttpServer::Limits::newAddressShare, 64},
        {"HttpSlowSeconds", "0", &TerminalHttpServer::Limits::slowSeconds, 0},
        {"HttpSlowSeconds", "5", &TerminalHttpServer::Limits::slowSeconds, 5},
        {"HttpSlowSeconds", "x", &TerminalHttpServer::Limits::slowSeconds, 2},
    };
    for (const Case& c : cases) {
        SettingsStore settings(dir.filePath(QStringLiteral("one.ini")));
        ASSERT_TRUE(settings.setValue(group, QLatin1String(c.name), QLatin1String(c.value)));
        EXPECT_EQ(TerminalHttpServer::Limits_From(settings).*c.field, c.expected) << c.name << '=' << c.value;
        QFile::remove(dir.filePath(QStringLiteral("one.ini")));
    }
}

// The error lines name the terminals' users: under the usual umask the folder and the file are
// their owner's only, and a file an older version left open is closed by the next line.
TEST(ErrorLog, IsPrivateToItsOwner)
{
    const FileModes::UsualUmask usualUmask;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("logs"));
    const QString file = QDir(folder).filePath(QStringLiteral("HTSERVERERROR.LOG"));
    ASSERT_TRUE(TerminalServerLog::Write_Error_Log(folder, QStringLiteral("bir")));
    EXPECT_EQ(FileModes::mode(folder), 0700);
    EXPECT_EQ(FileModes::mode(file), 0600);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0);
    ASSERT_TRUE(TerminalServerLog::Write_Error_Log(folder, QStringLiteral("iki")));
    EXPECT_EQ(FileModes::mode(folder), 0700);
    EXPECT_EQ(FileModes::mode(file), 0600);
}

// One request on a fresh connection; everything the server sent until it closed.
QByteArray Exchange(quint16 port, const QByteArray& request)
{
    QTcpSocket socket;
    QByteArray received;
    QEventLoop loop;
    QObject::connect(&socket, &QTcpSocket::connected, [&] { socket.write(request); });
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError e) {
        if (e != QAbstractSocket::RemoteHostClosedError)
            loop.quit();
    });
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    loop.exec();
    received += socket.readAll();
    return received;
}

QByteArray Body_Of(const QByteArray& reply)
{
    const qsizetype end = reply.indexOf("\r\n\r\n");
    return end < 0 ? QByteArray() : reply.mid(end + 4);
}

QByteArray Header_Of(const QByteArray& reply, const QByteArray& name)
{
    for (const QByteArray& line : reply.left(reply.indexOf("\r\n\r\n")).split('\n'))
        if (line.toLower().startsWith(name.toLower() + ':'))
            return line.mid(name.size() + 1).trimmed();
    return {};
}

// Adds what the socket receives to `received` until the server closes it; false when it is
// still open after a minute.
bool Read_Until_Closed(QTcpSocket& socket, QByteArray* received)
{
    // Waits up to a minute for the server to close the connection.
    const bool closed = QTest::qWaitFor(
        [&] {
            *received += socket.readAll();
            return socket.state() == QAbstractSocket::UnconnectedState;
        },
        60000);
    *received += socket.readAll();
    return closed;
}

class ServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(icons.isValid());
        QFile picture(icons.filePath(QStringLiteral("TvtRes-Item-000012.PNG")));
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
        picture.write(pictureBytes);
        picture.close();
        server = std::make_unique<TerminalHttpServer>(
            icons.path() + QLatin1Char('/'),
            [this](const HttpRequestRoute::Route& r, const TerminalHttpServer::Client_Request& request) {
                seen.append(r.command + QLatin1Char('|') + r.query + QLatin1Char('|') + request.client
                            + QLatin1Char('|') + QString::fromLatin1(request.cookie));
                begun = true;
                if (pageHook)
                    pageHook(r.command);
                gzipAsked.append(request.gzip);
                if (replies.contains(r.command))
                    return replies.value(r.command);
                return TerminalHttpServer::Page_Reply{pages.value(r.command), cookies.value(r.command)};
            },
            [this](const QString& client, const QString& message) { log.append(client + QStringLiteral(" - ") + message); });
        TerminalHttpServer::Limits limits;
        limits.port = 0;
        QString error;
        ASSERT_TRUE(server->start(limits, &error)) << error.toStdString();
        port = server->port();
        ASSERT_NE(port, 0);
    }

    // Starts again for slow clients that never end their requests (the server's clock stands
    // still): two connections an address, `connections` in all, `share` for new addresses; the
    // statuses page answers "1;0".
    TerminalHttpServer::Limits restartForSlowClients(int connections, int share, int slowSeconds)
    {
        pages.insert(QStringLiteral("/GETTABLESTATUSES"), QStringLiteral("1;0"));
        server->setClockForTests([] { return qint64(1000); });
        TerminalHttpServer::Limits limits;
        limits.port = 0;
        limits.connections = connections;
        limits.perAddress = 2;
        limits.newAddressShare = share;
        limits.slowSeconds = slowSeconds;
        limits.idleSeconds = 600;
        EXPECT_TRUE(server->start(limits));
        port = server->port();
        return limits;
    }

    // Starts again with the per-address limit lifted, the statuses page answering "1;0".
    void restartWithoutAddressLimit(TerminalHttpServer::Limits& limits)
    {
        limits.port = 0;
        limits.perAddress = 0;
        ASSERT_TRUE(server->start(limits));
        port = server->port();
        pages.insert(QStringLiteral("/GETTABLESTATUSES"), QStringLiteral("1;0"));
    }

    QTemporaryDir icons;
    const QByteArray pictureBytes = QByteArray("\x89PNG\r\n\x1a\n\0\0\x01\xff", 12);
    QMap<QString, QString> pages;
    QMap<QString, QByteArray> cookies;
    QMap<QString, TerminalHttpServer::Page_Reply> replies; // given whole, before `pages`
    QList<bool> gzipAsked;
    QStringList seen;
    std::atomic<bool> begun{false};             // a page handler was asked
    std::function<void(const QString&)> pageHook; // runs in the handler, before its reply
    QStringList log;
    std::unique_ptr<TerminalHttpServer> server;
    quint16 port = 0;
};

TEST_F(ServerTest, LongPageArrivesWholeWithByteLength)
{
    QString page = QStringLiteral("<body>ş");
    while (page.size() < 4999)
        page += QLatin1Char('a' + page.size() % 26);
    page += QStringLiteral("€");
    pages.insert(QStringLiteral("/TVT"), page);
    const QByteArray reply = Exchange(port, "GET /TVT?USER=001 HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_TRUE(reply.startsWith("HTTP/1.0 200 OK\r\n")) << reply.left(200).toStdString();
    EXPECT_EQ(Header_Of(reply, "Server"), "TAVLO HTTP Server");
    EXPECT_EQ(Header_Of(reply, "Content-Type"), "text/html");
    const QByteArray body = Body_Of(reply);
    EXPECT_EQ(body, TerminalHttpServer::Page_Bytes(page));
    EXPECT_EQ(Header_Of(reply, "Content-Length").toLongLong(), body.size());
    EXPECT_EQ(seen, QStringList{QStringLiteral("/TVT|USER=001|127.0.0.1|")});
}

struct EncodingCase {
    const char* name;
    const char* header; // null: none
    bool gzip;
};

class AcceptEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(AcceptEncoding, TakesGzipWhenNamedWithAWeight)
{
    EXPECT_EQ(TerminalHttpServer::Accepts_Gzip(GetParam().header), GetParam().gzip);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AcceptEncoding,
    ::testing::Values(EncodingCase{"None", nullptr, false}, EncodingCase{"Empty", "", false},
                      EncodingCase{"Gzip", "gzip", true}, EncodingCase{"Browser", "gzip, deflate, br, zstd", true},
                      EncodingCase{"Upper", "GZIP", true}, EncodingCase{"Old", "x-gzip", true},
                      EncodingCase{"Weighted", "deflate;q=1.0, gzip;q=0.5", true},
                      EncodingCase{"RefusedByWeight", "gzip;q=0, deflate", false},
                      EncodingCase{"RefusedWithBlanks", "gzip ; q=0.000", false},
                      EncodingCase{"Identity", "identity", false}, EncodingCase{"Star", "*", true},
                      EncodingCase{"StarButNotGzip", "*, gzip;q=0", false}, EncodingCase{"Gzipped", "gzipped", false}),
    [](const ::testing::TestParamInfo<EncodingCase>& info) { return std::string(info.param.name); });

// A page in parts goes out whole, as gzip with its header for a client that takes it; a page
// whose form depends on the request's Accept-Encoding says so to caches.
TEST_F(ServerTest, PageInPartsGoesOutWholeWithItsEncoding)
{
    const QByteArray plain = QByteArray("<html>") + QByteArray(200000, 'x') + "</html>";
    QByteArray gzip;
    {
        z_stream z{};
        ASSERT_EQ(deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
        gzip.resize(qsizetype(deflateBound(&z, uLong(plain.size()))));
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
        z.avail_in = uInt(plain.size());
        z.next_out = reinterpret_cast<Bytef*>(gzip.data());
        z.avail_out = uInt(gzip.size());
        ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
        gzip.resize(qsizetype(z.total_out));
        deflateEnd(&z);
    }
    const auto split = [](const QByteArray& bytes, qsizetype size) {
        QByteArrayList parts;
        for (qsizetype at = 0; at < bytes.size(); at += size)
            parts.append(bytes.mid(at, size));
        parts.insert(1, QByteArray()); // an empty part is no part
        return parts;
    };
    struct Case {
        const char* name;
        const char* acceptEncoding; // null: no header
        bool gzip;
        bool varies;
        qsizetype partSize; // few parts or thousands (the plain order page's)
    };
    const Case cases[] = {{"plain, no header", nullptr, false, true, 7001},
                          {"plain in many parts", nullptr, false, true, 97},
                          {"gzip", "gzip, deflate", true, true, 7001},
                          {"gzip in many parts", "gzip", true, true, 13},
                          {"plain that does not vary", "gzip", false, false, 50000}};
    for (const Case& c : cases) {
        TerminalHttpServer::Page_Reply reply;
        reply.parts = split(c.gzip ? gzip : plain, c.partSize);
        reply.gzip = c.gzip;
        reply.varies = c.varies;
        replies.insert(QStringLiteral("/ORDEREDIT"), reply);
        gzipAsked.clear();
        QByteArray request = "GET /ORDEREDIT?USER=001 HTTP/1.1\r\n";
        if (c.acceptEncoding)
            request += QByteArray("Accept-Encoding: ") + c.acceptEncoding + "\r\n";
        const QByteArray answer = Exchange(port, request + "\r\n");
        ASSERT_TRUE(answer.startsWith("HTTP/1.0 200 OK\r\n")) << c.name;
        EXPECT_EQ(gzipAsked, QList<bool>{c.acceptEncoding != nullptr}) << c.name;
        const QByteArray body = Body_Of(answer);
        EXPECT_EQ(Header_Of(answer, "Content-Length").toLongLong(), body.size()) << c.name;
        EXPECT_EQ(Header_Of(answer, "Content-Type"), "text/html") << c.name;
        EXPECT_EQ(Header_Of(answer, "Content-Encoding"), c.gzip ? QByteArray("gzip") : QByteArray()) << c.name;
        EXPECT_EQ(Header_Of(answer, "Vary"), c.varies ? QByteArray("Accept-Encoding") : QByteArray()) << c.name;
        QByteArray decoded = body;
        if (c.gzip)
            ASSERT_TRUE(Gunzip(body, &decoded)) << c.name;
        EXPECT_EQ(decoded, plain) << c.name;
    }
    // A page given whole has neither header.
    replies.clear();
    pages.insert(QStringLiteral("/TVT"), QStringLiteral("ok"));
    const QByteArray whole = Exchange(port, "GET /TVT HTTP/1.1\r\nAccept-Encoding: gzip\r\n\r\n");
    EXPECT_EQ(Body_Of(whole), "ok");
    EXPECT_EQ(Header_Of(whole, "Content-Encoding"), QByteArray());
    EXPECT_EQ(Header_Of(whole, "Vary"), QByteArray());
}

TEST_F(ServerTest, LoginCookieGoesBothWays)
{
    pages.insert(QStringLiteral("/CHECKLOGIN"), QStringLiteral("ok"));
    cookies.insert(QStringLiteral("/CHECKLOGIN"), "abc123");
    const QByteArray reply = Exchange(port, "GET /CHECKLOGIN HTTP/1.1\r\n\r\n");
    EXPECT_EQ(Header_Of(reply, "Set-Cookie"), "TVTLOGIN=abc123; Path=/; HttpOnly; SameSite=Strict");
    pages.insert(QStringLiteral("/TABLESELECT"), QStringLiteral("ok"));
    Exchange(port, "GET /TABLESELECT?USER=000 HTTP/1.1\r\nCookie: other=1; TVTLOGIN=abc123\r\n\r\n");
    EXPECT_EQ(seen.value(1), QStringLiteral("/TABLESELECT|USER=000|127.0.0.1|abc123"));
}

TEST_F(ServerTest, NonGetGetsOnlyTheNotImplementedHead)
{
    for (const QByteArray& method : {QByteArray("POST"), QByteArray("PUT"), QByteArray("head")}) {
        const QByteArray reply = Exchange(port, method + " /TVT HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\n\r\n");
        EXPECT_TRUE(reply.startsWith("HTTP/1.0 501 Not Implemented\r\n")) << method.toStdString();
        EXPECT_EQ(Header_Of(reply, "Server"), "TAVLO HTTP Server");
        EXPECT_TRUE(Body_Of(reply).isEmpty());
    }
    EXPECT_TRUE(seen.isEmpty());
}

// HEAD is answered as GET without the body: the same status and headers, the length of the
// body GET gets, whichever way the page goes out.
// While a page handler holds the owner's thread (a statement waiting on a silent server), the
// pages that read nothing are still served, a page that was not begun gets the busy page at its
// bound without its handler ever being asked, and the page being built gets the problem page at
// its bound; its handler's late page is dropped. The terminals' requests come from a thread of
// their own; the handler lets go only once they have all been answered.
TEST_F(ServerTest, APageThatWaitsHoldsNoOtherTerminal)
{
    TerminalHttpServer::Limits limits;
    limits.port = 0;
    limits.answerMs = 300;
    ASSERT_TRUE(server->start(limits));
    port = server->port();
    const QByteArray login = TerminalHttpServer::Page_Bytes(QStringLiteral("<giriş>"));
    server->setFixedPages({{QStringLiteral("/TVT"), login}});
    std::promise<void> answered;
    std::shared_future<void> allAnswered = answered.get_future().share();
    bool waited = false;
    pages.insert(QStringLiteral("/GETTABLESTATUSES"), QStringLiteral("1;0"));
    TerminalHttpServer::Page_Reply late;
    late.page = QStringLiteral("geç kalan sayfa");
    replies.insert(QStringLiteral("/TABLESELECT"), late);
    // The handler of the tables page waits until the terminals have their answers.
    pageHook = [&](const QString& command) {
        if (command == QLatin1String("/TABLESELECT"))
            waited = allAnswered.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
    };

    QByteArray held, loginPage, notBegun;
    std::atomic<bool> finished{false};
    std::thread terminals([&] {
        std::thread first([&] { held = Blocking_Exchange(port, "GET /TABLESELECT?USER=001 HTTP/1.1\r\n\r\n"); });
        // The tables page is being built before the others ask.
        for (int i = 0; i < 6000 && !begun.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        loginPage = Blocking_Exchange(port, "GET /TVT HTTP/1.1\r\n\r\n");
        notBegun = Blocking_Exchange(port, "GET /OPENITEM?USER=001 HTTP/1.1\r\n\r\n");
        first.join();
        answered.set_value();
        finished = true;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.load(); }, 180000)) << "the terminals' answers";
    terminals.join();
    EXPECT_TRUE(waited) << "every answer came while the handler held the thread";
    EXPECT_EQ(Body_Of(loginPage), login);
    EXPECT_TRUE(Body_Of(notBegun).contains("Sistem me\xFE" "gul")) << notBegun.toStdString();
    EXPECT_TRUE(Body_Of(notBegun).contains("/OPENITEM?USER=001'"));
    EXPECT_TRUE(Body_Of(held).contains("PROBLEM")) << held.toStdString();
    EXPECT_TRUE(Body_Of(held).contains("/TABLESELECT?USER=001'"));
    EXPECT_FALSE(held.contains(TerminalHttpServer::Page_Bytes(late.page)));
    EXPECT_EQ(seen.size(), 1) << seen.join(QLatin1Char(',')).toStdString(); // only the tables page was built
    // Served as before once the thread is free.
    EXPECT_EQ(Body_Of(Exchange(port, "GET /GETTABLESTATUSES HTTP/1.1\r\n\r\n")), "1;0");
}

TEST_F(ServerTest, HeadGivesTheHeadOfGet)
{
    QString page = QStringLiteral("<body>ş");
    page += QString(3000, QLatin1Char('a'));
    pages.insert(QStringLiteral("/TVT"), page);
    TerminalHttpServer::Page_Reply parts;
    parts.parts = {QByteArray("<b>"), QByteArray(5000, 'x'), QByteArray("</b>")};
    parts.varies = true;
    replies.insert(QStringLiteral("/ORDEREDIT"), parts);
    const struct {
        const char* name;
        QByteArray target;
        QByteArray extra;
    } cases[] = {
        {"page", "/TVT", {}},
        {"parts", "/ORDEREDIT?USER=001", {}},
        {"problem page", "/OPENITEM?USER=001", {}},
        {"picture", "/TvtRes-Item-000012.PNG", {}},
        {"missing picture", "/TvtRes-Item-000099.PNG", {}},
        {"with cookie", "/CHECKLOGIN", "Cookie: TVTLOGIN=x\r\n"},
    };
    cookies.insert(QStringLiteral("/CHECKLOGIN"), "abc");
    pages.insert(QStringLiteral("/CHECKLOGIN"), QStringLiteral("in"));
    for (const auto& c : cases) {
        const QByteArray get = Exchange(port, "GET " + c.target + " HTTP/1.1\r\nHost: x\r\n" + c.extra + "\r\n");
        const QByteArray head = Exchange(port, "HEAD " + c.target + " HTTP/1.1\r\nHost: x\r\n" + c.extra + "\r\n");
        const qsizetype getEnd = get.indexOf("\r\n\r\n");
        ASSERT_GT(getEnd, 0) << c.name;
        EXPECT_EQ(head, get.left(getEnd + 4)) << c.name; // the head whole, nothing after it
        EXPECT_EQ(Header_Of(head, "Content-Length").toLongLong(), Body_Of(get).size()) << c.name;
        EXPECT_FALSE(Body_Of(get).isEmpty() && QByteArray(c.name) != "missing picture") << c.name;
    }
}

TEST_F(ServerTest, BlankPageBecomesProblemPageWithoutTheLoginQuery)
{
    const QByteArray reply = Exchange(port, "GET /CHECKLOGIN?UNAME=a&UPASS=secret& HTTP/1.1\r\n\r\n");
    const QByteArray body = Body_Of(reply);
    EXPECT_TRUE(body.contains("href='http://127.0.0.1:" + QByteArray::number(port) + "/CHECKLOGIN'"));
    EXPECT_FALSE(body.contains("secret"));
    const QByteArray retry = Body_Of(Exchange(port, "GET /ORDEREDIT?USER=001&TABLE=001.002 HTTP/1.1\r\n\r\n"));
    EXPECT_TRUE(retry.contains("/ORDEREDIT?USER=001&TABLE=001.002'>TERM\xDDNAL SUNUCUSUNDA"));
}

TEST_F(ServerTest, TheProblemPageNeverEchoesARawTarget)
{
    const QByteArray body =
        Body_Of(Exchange(port, "GET /ORDEREDIT?USER=001&X='><img/src=x/onerror=alert(1)> HTTP/1.1\r\n\r\n"));
    ASSERT_TRUE(body.contains("PROBLEM")) << body.toStdString();
    EXPECT_TRUE(body.contains("href='http://127.0.0.1:" + QByteArray::number(port)
                              + "/ORDEREDIT?USER=001&X=%27%3E%3Cimg/src=x/onerror=alert(1)%3E'>"))
        << body.toStdString();
    EXPECT_FALSE(body.contains("<img/src=x"));
}

TEST_F(ServerTest, StaticFilesFromIconFolderOnly)
{
    const QByteArray reply = Exchange(port, "GET /TvtRes-Item-000012.PNG HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(reply.startsWith("HTTP/1.0 200 OK\r\n"));
    EXPECT_EQ(Header_Of(reply, "Content-Type"), "image/png");
    EXPECT_EQ(Header_Of(reply, "Cache-Control"), "max-age=3600");
    EXPECT_EQ(Body_Of(reply), pictureBytes);

    // A missing picture or script is not found (never an empty picture), with a log line.
    for (const QByteArray& target : {QByteArray("/TvtRes-Item-000099.PNG"), QByteArray("/TvtRes-Yok.js")}) {
        const QByteArray missing = Exchange(port, "GET " + target + " HTTP/1.1\r\n\r\n");
        EXPECT_TRUE(missing.startsWith("HTTP/1.0 404 Not Found\r\n")) << missing.toStdString();
        EXPECT_EQ(Header_Of(missing, "Content-Length"), "0");
        EXPECT_NE(Header_Of(missing, "Content-Type"), "image/png");
        EXPECT_TRUE(Header_Of(missing, "Cache-Control").isEmpty()); // found once it is there
    }
    EXPECT_EQ(log.size(), 2);
    EXPECT_TRUE(log.value(0).contains(QStringLiteral("dosya yok"))) << log.value(0).toStdString();

    log.clear();
    for (const QByteArray& target : {QByteArray("/FOO"), QByteArray("/%2e%2e/TvtRes-Item-000012.PNG"),
                                    QByteArray("/x/../TvtRes-Item-000012.PNG")}) {
        EXPECT_TRUE(Exchange(port, "GET " + target + " HTTP/1.1\r\n\r\n").isEmpty()) << target.toStdString();
    }
    EXPECT_EQ(log.size(), 3);
    EXPECT_TRUE(log.value(0).contains(QStringLiteral("  >>PAGE CAN'T PREPARED : /FOO")));
    log.clear();
    EXPECT_TRUE(Exchange(port, "GET /favicon HTTP/1.1\r\n\r\n").isEmpty());
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(ServerTest, StaticFileReadOnceUntilRestart)
{
    const QByteArray target = "GET /TvtRes-Item-000012.PNG HTTP/1.1\r\n\r\n";
    const QByteArray first = Exchange(port, target);
    ASSERT_EQ(Body_Of(first), pictureBytes);
    // The kept reply goes out whole, with its heads, to every later request.
    const QString path = icons.filePath(QStringLiteral("TvtRes-Item-000012.PNG"));
    ASSERT_TRUE(QFile::remove(path));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Exchange(port, target), first) << i;
    EXPECT_TRUE(log.isEmpty());

    // A file that could not be read is tried again at the next request.
    const QByteArray later = "GET /TvtRes-Item-000013.PNG HTTP/1.1\r\n\r\n";
    EXPECT_TRUE(Exchange(port, later).startsWith("HTTP/1.0 404 Not Found\r\n"));
    QFile added(icons.filePath(QStringLiteral("TvtRes-Item-000013.PNG")));
    ASSERT_TRUE(added.open(QIODevice::WriteOnly));
    added.write("late");
    added.close();
    EXPECT_EQ(Body_Of(Exchange(port, later)), "late");

    // A restart reads the folder again.
    QFile changed(path);
    ASSERT_TRUE(changed.open(QIODevice::WriteOnly));
    changed.write("new");
    changed.close();
    TerminalHttpServer::Limits limits;
    limits.port = 0;
    ASSERT_TRUE(server->start(limits));
    EXPECT_EQ(Body_Of(Exchange(server->port(), target)), "new");
}

TEST_F(ServerTest, BoundedRequestsAreRefusedAndServerGoesOn)
{
    pages.insert(QStringLiteral("/GETTABLESTATUSES"), QStringLiteral("1;0"));
    // A head over the limit, a body announced on a GET, and garbage.
    const QByteArray bigHead = "GET /GETTABLESTATUSES HTTP/1.1\r\nX-Fill: " + QByteArray(1 << 20, 'a') + "\r\n\r\n";
    const QByteArray bigReply = Exchange(port, bigHead);
    EXPECT_FALSE(bigReply.startsWith("HTTP/1.0 200")) << bigReply.left(100).toStdString();
    EXPECT_FALSE(Exchange(port, "GET /GETTABLESTATUSES HTTP/1.1\r\nContent-Length: 1000000000000\r\n\r\nab")
                     .contains("1;0"));
    EXPECT_FALSE(Exchange(port, QByteArray("\x01\x02garbage\r\n\r\n")).contains("200 OK"));
    EXPECT_EQ(Body_Of(Exchange(port, "GET /GETTABLESTATUSES HTTP/1.1\r\n\r\n")), "1;0");
}

TEST_F(ServerTest, IdleConnectionsDoNotStarveAPlainClient)
{
    // Per-address limit lifted: 300 idle connections from 127.0.0.1, some with half a head.
    TerminalHttpServer::Limits limits;
    ASSERT_NO_FATAL_FAILURE(restartWithoutAddressLimit(limits));
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    int connected = 0;
    QEventLoop loop;
    for (int i = 0; i < 300; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        QTcpSocket* s = socket.get();
        QObject::connect(s, &QTcpSocket::connected, [&, s, i] {
            if (i % 2)
                s->write("GET /GETTABLESTATUSES HTTP/1.1\r\nX-Slow: ");
            if (++connected == 300)
                loop.quit();
        });
        s->connectToHost(QStringLiteral("127.0.0.1"), port);
        idle.push_back(std::move(socket));
    }
    loop.exec();
    for (int round = 0; round < 3; ++round)
        EXPECT_EQ(Body_Of(Exchange(port, "GET /GETTABLESTATUSES HTTP/1.1\r\n\r\n")), "1;0");
}

// A client sending its head one line at a time keeps the connection from idling, so only a
// deadline from the accept bounds it: on the server's clock, set by hand here.
TEST_F(ServerTest, RequestNotWholeByItsDeadlineIsClosed)
{
    qint64 clock = 1000;
    server->setClockForTests([&clock] { return clock; });
    pages.insert(QStringLiteral("/GETTABLESTATUSES"), QStringLiteral("1;0"));
    const int deadline = TerminalHttpServer::Limits().requestSeconds * 1000;
    QTcpSocket inTime;
    QTcpSocket late;
    for (QTcpSocket* s : {&inTime, &late}) {
        s->connectToHost(QStringLiteral("127.0.0.1"), port);
        ASSERT_TRUE(s->waitForConnected(60000)) << "a connection to the server within a minute";
        s->write("GET /GETTABLESTATUSES HTTP/1.1\r\nX-Slow: 1\r\n");
        s->flush();
    }
    // Waits up to a minute for the server to take both connections.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->connectionCount() == 2; }, 60000))
        << "the server did not accept both connections within a minute";

    // Just before the deadline a head that ends is answered.
    clock += deadline - 1;
    late.write("X-Slow: 2\r\n");
    inTime.write("\r\n");
    QByteArray reply;
    EXPECT_TRUE(Read_Until_Closed(inTime, &reply)) << "the server did not answer the request in time within a minute";
    EXPECT_EQ(Body_Of(reply), "1;0");
    EXPECT_TRUE(log.isEmpty()) << log.join(QLatin1Char('\n')).toStdString();

    // At the deadline the other one is closed, whatever it still sends; a plain terminal goes on.
    clock += 1;
    EXPECT_EQ(Body_Of(Exchange(port, "GET /GETTABLESTATUSES HTTP/1.1\r\n\r\n")), "1;0");
    late.write("X-Slow: 3\r\n");
    QByteArray lateReply;
    EXPECT_TRUE(Read_Until_Closed(late, &lateReply)) << "the server did not close the overdue connection within a minute";
    EXPECT_FALSE(lateReply.contains("1;0"));
    EXPECT_EQ(log, QStringList{QStringLiteral("127.0.0.1 - İstek %1 saniyede tamamlanmadı: 1 bağlantı kapatıldı")
                                   .arg(deadline / 1000)});
    // Waits up to a minute for the library to let the closed connection go.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->connectionCount() == 0; }, 60000))
        << server->connectionCount() << " connections left after a minute";
}

// Each address gets a small share of the connections: the ones over it are closed at once, and a
// terminal at another address is answered while the held ones wait.
TEST_F(ServerTest, EachAddressHasItsShare)
{
    pages.insert(QStringLiteral("/GETTABLESTATUSES"), QStringLiteral("1;0"));
    const int share = TerminalHttpServer::Limits().perAddress;
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = 0; i < share + 4; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        ASSERT_TRUE(s->bind(QHostAddress(QStringLiteral("127.0.0.2")), 0)) << s->errorString().toStdString();
        s->connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
        ASSERT_TRUE(s->waitForConnected(60000)) << "a connection to the server within a minute";
        s->write("GET /GETTABLESTATUSES HTTP/1.1\r\n");
        sockets.push_back(std::move(s));
    }
    const auto closed = [&] {
        return int(std::count_if(sockets.begin(), sockets.end(),
                                 [](const auto& s) { return s->state() == QAbstractSocket::UnconnectedState; }));
    };
    // Waits up to a minute for the server to close the connections over the share.
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed() >= 4; }, 60000)) << closed() << " closed after a minute";
    EXPECT_EQ(Body_Of(Exchange(port, "GET /GETTABLESTATUSES HTTP/1.1\r\n\r\n")), "1;0");
    EXPECT_EQ(closed(), 4);
    EXPECT_EQ(server->connectionCount(), share);
}

// One request from `address` on a fresh connection; the reply, empty when the server had not
// answered and closed within a minute.
QByteArray Exchange_From(const QString& address, quint16 port, const QByteArray& request)
{
    QTcpSocket socket;
    if (!socket.bind(QHostAddress(address), 0))
        return {};
    QObject::connect(&socket, &QTcpSocket::connected, [&] { socket.write(request); });
    socket.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
    QByteArray received;
    if (!Read_Until_Closed(socket, &received))
        return {};
    return received;
}

// Clients that send their head one line every `pause` ms from many addresses (127.0.1.x), each
// connecting again as soon as its connection is closed, until they are dropped.
class Slow_Clients
{
public:
    Slow_Clients(quint16 port, int addresses, int perAddress, int pause = 200) : m_port(port)
    {
        for (int a = 0; a < addresses; ++a)
            for (int i = 0; i < perAddress; ++i)
                m_clients.push_back({QStringLiteral("127.0.1.%1").arg(a + 1), nullptr});
        QObject::connect(&m_trickle, &QTimer::timeout, [this] {
            for (Client& c : m_clients)
                if (c.socket && c.socket->state() == QAbstractSocket::ConnectedState)
                    c.socket->write("X-Slow: 1\r\n");
        });
        for (size_t c = 0; c < m_clients.size(); ++c)
            connectAgain(c);
        m_trickle.start(pause);
    }
    ~Slow_Clients()
    {
        m_trickle.stop();
        for (Client& c : m_clients)
            if (c.socket) {
                c.socket->disconnect();
                c.socket->abort();
            }
    }
    // How many connections the server has closed so far.
    int closed() const { return m_closed; }

private:
    struct Client {
        QString address;
        std::unique_ptr<QTcpSocket> socket;
    };
    void connectAgain(size_t c)
    {
        Client& client = m_clients[c];
        if (client.socket) {
            client.socket->disconnect();
            client.socket.release()->deleteLater();
        }
        client.socket = std::make_unique<QTcpSocket>();
        QTcpSocket* s = client.socket.get();
        s->bind(QHostAddress(client.address), 0);
        QObject::connect(s, &QTcpSocket::connected, [s] { s->write("GET /GETTABLESTATUSES HTTP/1.1\r\n"); });
        QObject::connect(s, &QTcpSocket::readyRead, [s] { s->readAll(); });
        QObject::connect(s, &QAbstractSocket::stateChanged, [this, c](QAbstractSocket::SocketState state) {
            if (state != QAbstractSocket::UnconnectedState)
                return;
            ++m_closed;
            // Dropped with the clients.
            QTimer::singleShot(0, &m_trickle, [this, c] { connectAgain(c); });
        });
        s->connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), m_port);
    }

    quint16 m_port;
    std::vector<Client> m_clients;
    QTimer m_trickle;
    int m_closed = 0;
};

// Slow clients from 64 addresses, more than the connections, fill them; then every request's
// deadline passes at once (on the server's clock, moved by hand), so that the server closes all
// its connections in one go while the others wait in the listen queue. Round after round it
// must take the waiting ones, whether or not a share is held for new addresses; afterwards a
// terminal is answered.
TEST_F(ServerTest, SlowClientsFromManyAddressesNeverStopTheAccepting)
{
    pages.insert(QStringLiteral("/GETTABLESTATUSES"), QStringLiteral("1;0"));
    for (const int share : {0, 8}) {
        SCOPED_TRACE(share);
        qint64 clock = 1000;
        server->setClockForTests([&clock] { return clock; });
        TerminalHttpServer::Limits limits;
        limits.port = 0;
        limits.connections = 48;
        limits.perAddress = 2;
        limits.newAddressShare = share;
        limits.idleSeconds = 600;
        ASSERT_TRUE(server->start(limits));
        port = server->port();
        {
            Slow_Clients slow(port, 64, 2);
            for (int round = 1; round <= 4; ++round) {
                SCOPED_TRACE(round);
                // Waits up to a minute for the server to hold all the connections it may.
                ASSERT_TRUE(QTest::qWaitFor([&] { return server->connectionCount() == limits.connections; }, 60000))
                    << "the server holds " << server->connectionCount() << " connections after a minute, "
                    << slow.closed() << " closed so far";
                const int closedBefore = slow.closed();
                clock += qint64(limits.requestSeconds) * 1000;
                // Waits up to a minute for the server to close them.
                ASSERT_TRUE(QTest::qWaitFor([&] { return slow.closed() >= closedBefore + limits.connections; }, 60000))
                    << slow.closed() - closedBefore << " closed after a minute";
            }
        }
        // Back on a clock that runs: the connections taken from the queue last go at their
        // deadlines, and the terminal's request has its own.
        server->setClockForTests([] { return QDateTime::currentMSecsSinceEpoch(); });
        EXPECT_EQ(Body_Of(Exchange_From(QStringLiteral("127.0.0.3"), port, "GET /GETTABLESTATUSES HTTP/1.0\r\n\r\n")),
                  "1;0")
            << server->connectionCount() << " connections";
        // Taken by the server itself, not by its watch over the listening socket.
        EXPECT_FALSE(log.join(QLatin1Char('\n')).contains(QStringLiteral("SUNUCU - ")))
            << log.filter(QStringLiteral("SUNUCU")).join(QLatin1Char('\n')).toStdString();
    }
}

// Slow clients from 64 addresses, each over its address's share, hold what they may and never
// end their requests (the server's clock stands still): a terminal at another address is still
// answered, from the connections held for new addresses, while they go on.
TEST_F(ServerTest, AShareOfTheConnectionsWaitsForNewAddresses)
{
    // Up to 104 from any address, then only from addresses that hold none: by then at least 52
    // of the 64 hold some, so the slow ones can take at most 12 of the last 16.
    const TerminalHttpServer::Limits limits = restartForSlowClients(120, 16, TerminalHttpServer::Limits().slowSeconds);
    Slow_Clients slow(port, 64, 2);
    // Waits up to a minute for the slow clients to hold all but the share.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->connectionCount() >= limits.connections - limits.newAddressShare; },
                                60000))
        << server->connectionCount() << " held after a minute";
    for (int terminal = 0; terminal < 6; ++terminal) {
        SCOPED_TRACE(terminal);
        EXPECT_EQ(Body_Of(Exchange_From(QStringLiteral("127.0.0.3"), port, "GET /GETTABLESTATUSES HTTP/1.0\r\n\r\n")),
                  "1;0");
    }
    EXPECT_GE(server->connectionCount(), limits.connections - limits.newAddressShare);
    EXPECT_LT(server->connectionCount(), limits.connections);
}

// Slow clients from more addresses than the server has connections, one each, take them all,
// the share for new addresses too, and never end their requests (the server's clock stands
// still): a terminal at another address is still answered, as the server closes the slow ones
// while it is full and others wait.
TEST_F(ServerTest, SlowClientsFromMoreAddressesThanConnectionsLeaveRoomForATerminal)
{
    const TerminalHttpServer::Limits limits = restartForSlowClients(48, 8, 1);
    Slow_Clients slow(port, 100, 1);
    // Waits up to a minute for the slow clients to hold every connection.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->connectionCount() == limits.connections; }, 60000))
        << server->connectionCount() << " held after a minute";
    for (int terminal = 0; terminal < 3; ++terminal) {
        SCOPED_TRACE(terminal);
        EXPECT_EQ(Body_Of(Exchange_From(QStringLiteral("127.0.0.3"), port, "GET /GETTABLESTATUSES HTTP/1.0\r\n\r\n")),
                  "1;0");
    }
    EXPECT_TRUE(log.join(QLatin1Char('\n')).contains(QStringLiteral("Sunucu dolu: isteğini 1 saniyede tamamlamayan")))
        << log.join(QLatin1Char('\n')).left(2000).toStdString();
}

// A listening socket that the library no longer watches while connections wait: the server
// notices, tries the watch again, then starts anew on the same port, and says so in the log.
TEST_F(ServerTest, AListeningSocketThatTakesNothingIsNoticedAndMended)
{
    pages.insert(QStringLiteral("/GETTABLESTATUSES"), QStringLiteral("1;0"));
    EXPECT_EQ(Body_Of(Exchange(port, "GET /GETTABLESTATUSES HTTP/1.1\r\n\r\n")), "1;0");
    server->dropListeningForTests();
    // Connections left in the queue go with the old socket: the terminal asks again.
    QByteArray body;
    // Waits up to a minute for an answer, asking again after each unanswered connection.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            body = Body_Of(Exchange_From(QStringLiteral("127.0.0.4"), port, "GET /GETTABLESTATUSES HTTP/1.0\r\n\r\n"));
            return body == "1;0";
        },
        60000))
        << body.toStdString();
    EXPECT_EQ(server->port(), port);
    EXPECT_TRUE(log.contains(QStringLiteral("SUNUCU - Bekleyen bağlantılar alınmıyordu: dinleme yeniden kuruldu")))
        << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("SUNUCU - Bekleyen bağlantılar alınmıyordu: sunucu yeniden başlatıldı")))
        << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(Body_Of(Exchange(port, "GET /GETTABLESTATUSES HTTP/1.1\r\n\r\n")), "1;0");
}

// `clients` clients at once, each from an address of its own, each sending `requests` requests
// one after another on fresh connections: `target(client, n)` its n-th, whose reply's body must
// be `expected(client, n)`. The count of replies that were not.
int Wrong_Replies_Of_Many_Clients(quint16 port, int clients, int requests,
                                  const std::function<QByteArray(int, int)>& target,
                                  const std::function<QByteArray(int, int)>& expected)
{
    QEventLoop loop;
    int finished = 0;
    int wrong = 0;
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    std::vector<int> done(size_t(clients), 0);
    std::vector<QByteArray> received(static_cast<size_t>(clients));
    std::function<void(int)> next = [&](int c) {
        auto socket = std::make_unique<QTcpSocket>();
        QTcpSocket* s = socket.get();
        const int n = done[size_t(c)];
        QObject::connect(s, &QTcpSocket::connected, [&target, s, c, n] {
            s->write("GET " + target(c, n) + " HTTP/1.1\r\n\r\n");
        });
        s->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(10 + c)), 0);
        QObject::connect(s, &QTcpSocket::readyRead, [&, s, c] { received[size_t(c)] += s->readAll(); });
        QObject::connect(s, &QTcpSocket::disconnected, [&, s, c, n] {
            received[size_t(c)] += s->readAll();
            if (Body_Of(received[size_t(c)]) != expected(c, n))
                ++wrong;
            received[size_t(c)].clear();
            if (++done[size_t(c)] < requests)
                QTimer::singleShot(0, [&, c] { next(c); });
            else if (++finished == clients)
                loop.quit();
        });
        s->connectToHost(QStringLiteral("127.0.0.1"), port);
        sockets.push_back(std::move(socket));
    };
    for (int c = 0; c < clients; ++c)
        next(c);
    loop.exec();
    return wrong;
}

TEST_F(ServerTest, ManyClientsEachGetTheirWholeReply)
{
    // Every reply must arrive whole and unmixed while the others are under way. A terminal an
    // address: together they are more than one address's share.
    constexpr int clients = 20;
    constexpr int requests = 25;
    QString big;
    while (big.size() < 6000)
        big += QStringLiteral("satır ğüşıöç ");
    pages.insert(QStringLiteral("/TVT"), big);
    const QByteArray expected = TerminalHttpServer::Page_Bytes(big);
    EXPECT_EQ(Wrong_Replies_Of_Many_Clients(
                  port, clients, requests, [](int, int) { return QByteArray("/TVT"); },
                  [&expected](int, int) { return expected; }),
              0);
    EXPECT_EQ(seen.size(), clients * requests);
}

// Pages in many parts of other lengths, sent to many clients at once and one after another
// (their buffers serve the next replies), each arrive whole and as their own.
TEST_F(ServerTest, PagesInManyPartsOfOtherLengthsEachArriveAsTheirOwn)
{
    constexpr int clients = 12;
    constexpr int requests = 8;
    // The clients' lengths change from one request to the next.
    std::vector<QByteArray> bodies(clients + requests);
    for (size_t user = 0; user < bodies.size(); ++user) {
        QByteArray& bytes = bodies[user];
        const QByteArray mark = QByteArray::number(qulonglong(user)) + ':';
        while (bytes.size() < 3000 + 41017 * qsizetype(user % 5))
            bytes += mark;
    }
    TerminalHttpServer many(
        icons.path() + QLatin1Char('/'),
        [&bodies](const HttpRequestRoute::Route& r, const TerminalHttpServer::Client_Request&) {
            TerminalHttpServer::Page_Reply reply;
            const QByteArray& bytes =
                bodies.at(size_t(HttpRequestRoute::Fixed_Value(r.query, QStringLiteral("USER="), 3, {}).toInt()));
            for (qsizetype at = 0; at < bytes.size(); at += 97)
                reply.parts.append(bytes.mid(at, 97));
            return reply;
        },
        [](const QString&, const QString&) {});
    TerminalHttpServer::Limits limits;
    limits.port = 0;
    limits.perAddress = 0;
    ASSERT_TRUE(many.start(limits));
    EXPECT_EQ(Wrong_Replies_Of_Many_Clients(
                  many.port(), clients, requests,
                  [](int c, int n) { return "/ORDEREDIT?USER=" + QByteArray::number(c + n).rightJustified(3, '0'); },
                  [&bodies](int c, int n) { return bodies.at(size_t(c + n)); }),
              0);
}

TEST_F(ServerTest, HeadInSeveralSegments)
{
    pages.insert(QStringLiteral("/"), QStringLiteral("kök"));
    QTcpSocket socket;
    QByteArray received;
    QEventLoop loop;
    const QList<QByteArray> parts = {"GET / HT", "TP/1.1\r\nHo", "st: x\r\n\r\n"};
    qsizetype next = 0;
    auto sendNext = [&] {
        if (next < parts.size()) {
            socket.write(parts[next++]);
            socket.flush();
        }
    };
    QObject::connect(&socket, &QTcpSocket::connected, sendNext);
    // Each later segment goes once the earlier one has left the socket.
    QObject::connect(&socket, &QTcpSocket::bytesWritten, [&] { QTimer::singleShot(0, sendNext); });
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] { received += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, &loop, &QEventLoop::quit);
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    loop.exec();
    received += socket.readAll();
    EXPECT_EQ(Body_Of(received), QByteArray("k\xF6k"));
}

// Slow clients (slowloris, slow read) and a load of 20 clients x 500 requests from outside
// programs: a plain terminal keeps getting its statuses, every reply is whole, and no
// connection is left behind.
TEST_F(ServerTest, SlowClientsAndLoadLeaveAPlainTerminalServed)
{
    const QString slow = QStandardPaths::findExecutable(QStringLiteral("slowhttptest"));
    const QString bench = QStandardPaths::findExecutable(QStringLiteral("ab"));
    ASSERT_FALSE(slow.isEmpty() || bench.isEmpty())
        << "slowhttptest or ab is missing: scripts/deps.sh test installs slowhttptest and apache2-utils";
    // Deadlines of a few seconds, and attacks of twice their length with their pauses scaled
    // alike, so that each attack outlasts the deadlines that end its connections.
    TerminalHttpServer::Limits limits;
    limits.idleSeconds = 4;
    limits.requestSeconds = 4;
    ASSERT_NO_FATAL_FAILURE(restartWithoutAddressLimit(limits));
    const QString attackSeconds = QString::number(2 * limits.requestSeconds);
    QString big;
    while (big.size() < 20000)
        big += QStringLiteral("satır ğüşıöç ");
    pages.insert(QStringLiteral("/TVT"), big);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port);

    // Runs a program while the plain terminal asks for the statuses once a second.
    const auto runWhilePolled = [&](const QString& program, const QStringList& arguments, int* polls, int* wrong) {
        QProcess tool;
        tool.setProcessChannelMode(QProcess::MergedChannels);
        QEventLoop loop;
        QObject::connect(&tool, &QProcess::finished, &loop, &QEventLoop::quit);
        QObject::connect(&tool, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            poll.stop(); // the exchange runs its own loop
            ++*polls;
            if (Body_Of(Exchange(port, "GET /GETTABLESTATUSES HTTP/1.0\r\n\r\n")) != "1;0")
                ++*wrong;
            poll.start(1000);
        });
        poll.start(1000);
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
        guard.start(120 * 1000);
        tool.start(program, arguments);
        loop.exec();
        poll.stop();
        if (tool.state() != QProcess::NotRunning) {
            tool.kill();
            tool.waitForFinished();
        }
        return QString::fromUtf8(tool.readAll());
    };

    struct Attack {
        const char* name;
        QStringList arguments;
    };
    const Attack attacks[] = {
        {"slowloris", {QStringLiteral("-H"), QStringLiteral("-c"), QStringLiteral("300"), QStringLiteral("-i"),
                       QStringLiteral("2"), QStringLiteral("-r"), QStringLiteral("100"), QStringLiteral("-l"),
                       attackSeconds, QStringLiteral("-u"), base + QStringLiteral("/GETTABLESTATUSES")}},
        {"slow read", {QStringLiteral("-X"), QStringLiteral("-c"), QStringLiteral("300"), QStringLiteral("-r"),
                       QStringLiteral("100"), QStringLiteral("-w"), QStringLiteral("16"), QStringLiteral("-y"),
                       QStringLiteral("32"), QStringLiteral("-n"), QStringLiteral("2"), QStringLiteral("-z"),
                       QStringLiteral("16"), QStringLiteral("-l"), attackSeconds, QStringLiteral("-u"),
                       base + QStringLiteral("/TVT")}},
    };
    for (const Attack& a : attacks) {
        int polls = 0;
        int wrong = 0;
        const QString output = runWhilePolled(slow, a.arguments, &polls, &wrong);
        EXPECT_GT(polls, 0) << a.name << output.toStdString();
        EXPECT_EQ(wrong, 0) << a.name << " of " << polls;
    }

    // The process's live memory in KiB: under the address sanitizer its count of the heap in
    // use (freed blocks wait in its quarantine and keep the resident size up), else the
    // resident size.
    const auto residentKiB = [] {
#if ORDOLIN_ASAN
        return qint64(__sanitizer_get_current_allocated_bytes() / 1024);
#else
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return qint64(-1);
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmRSS:"))
                return line.mid(6).trimmed().split(' ').value(0).toLongLong();
        return qint64(-1);
#endif
    };
    int polls = 0;
    int wrong = 0;
    // A first round settles the allocator's pools and the process's own buffers; a second of
    // ten times as many requests must not leave the process much larger (20 KB a reply: a leak
    // of a tenth of that would be 20 MB).
    runWhilePolled(bench, {QStringLiteral("-n"), QStringLiteral("1000"), QStringLiteral("-c"), QStringLiteral("20"),
                           base + QStringLiteral("/TVT")},
                   &polls, &wrong);
    const qint64 before = residentKiB();
    const QString load =
        runWhilePolled(bench, {QStringLiteral("-n"), QStringLiteral("10000"), QStringLiteral("-c"), QStringLiteral("20"),
                               base + QStringLiteral("/TVT")},
                       &polls, &wrong);
    EXPECT_TRUE(load.contains(QStringLiteral("Complete requests:      10000"))) << load.toStdString();
    EXPECT_TRUE(load.contains(QStringLiteral("Failed requests:        0"))) << load.toStdString();
    EXPECT_FALSE(load.contains(QStringLiteral("Non-2xx"))) << load.toStdString();
    EXPECT_TRUE(load.contains(QStringLiteral("Document Length:        %1 bytes")
                                  .arg(TerminalHttpServer::Page_Bytes(big).size())))
        << load.toStdString();
    EXPECT_EQ(wrong, 0);

    // Closed and idle connections go (the idle ones at the time-out); none stays behind.
    QEventLoop settle;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (server->connectionCount() == 0)
            settle.quit();
    });
    check.start(100);
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &settle, &QEventLoop::quit);
    guard.start((limits.idleSeconds + 10) * 1000);
    settle.exec();
    EXPECT_EQ(server->connectionCount(), 0);
    const qint64 after = residentKiB();
    ASSERT_GT(before, 0);
    EXPECT_LT(after - before, 16 * 1024) << before << " KiB before, " << after << " KiB after";
    EXPECT_EQ(Body_Of(Exchange(port, "GET /GETTABLESTATUSES HTTP/1.1\r\n\r\n")), "1;0");
}

} // namespace
