#include "TerminalHttpServer.h"

#include "HandheldPages.h"
#include "SettingsStore.h"

#include <QFile>
#include <QHash>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>
#include <microhttpd.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>

namespace {

const char* const Server_Name = "TAVLO HTTP Server";

// The owner's loop marks each turn at least this often while it is free; one that has not
// turned for Owner_Stuck_Ms is waiting on something (a statement), and the keeper stands in.
constexpr int Heartbeat_Ms = 100;
constexpr qint64 Owner_Stuck_Ms = 300;
// How often the keeper looks at the bounds, and at most how long it sleeps while standing in.
constexpr qint64 Keeper_Look_Ms = 250;
constexpr qint64 Keeper_Serving_Ms = 50;

qint64 Steady_Ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString Address_Text(const sockaddr* address)
{
    if (!address)
        return {};
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof text);
    else if (address->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof text);
    return QString::fromLatin1(text);
}

QString Local_Address(MHD_Connection* connection)
{
    const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
    if (!info)
        return {};
    sockaddr_storage local{};
    socklen_t size = sizeof local;
    if (getsockname(info->connect_fd, reinterpret_cast<sockaddr*>(&local), &size) != 0)
        return {};
    return Address_Text(reinterpret_cast<const sockaddr*>(&local));
}

// The headers every reply has, up to the connection's "close".
void Common_Headers(MHD_Response* response, const char* contentType, bool cache)
{
    MHD_set_response_options(response, MHD_RF_HTTP_1_0_SERVER, MHD_RO_END);
    MHD_add_response_header(response, MHD_HTTP_HEADER_SERVER, Server_Name);
    if (contentType)
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, contentType);
    if (cache)
        MHD_add_response_header(response, MHD_HTTP_HEADER_CACHE_CONTROL, "max-age=3600");
}

// A reply of `body` with those headers.
MHD_Response* Body_Response(const QByteArray& body, MHD_ResponseMemoryMode mode, const char* contentType, bool cache)
{
    MHD_Response* response =
        MHD_create_response_from_buffer(size_t(body.size()), const_cast<char*>(body.constData()), mode);
    if (!response)
        return nullptr;
    Common_Headers(response, contentType, cache);
    return response;
}

// Adds the headers of a page reply and queues it; the response is let go here.
MHD_Result Queue_Response(MHD_Connection* connection, unsigned status, MHD_Response* response,
                          const char* contentType, bool cache, const QByteArray& setCookie)
{
    Common_Headers(response, contentType, cache);
    if (!setCookie.isEmpty()) {
        // HttpOnly: the page script never needs it; the login travels with each request.
        const QByteArray value = setCookie == "-"
                                     ? QByteArray(TerminalHttpServer::Cookie_Name) + "=; Path=/; Max-Age=0; HttpOnly"
                                     : QByteArray(TerminalHttpServer::Cookie_Name) + '=' + setCookie
                                           + "; Path=/; HttpOnly; SameSite=Strict";
        MHD_add_response_header(response, MHD_HTTP_HEADER_SET_COOKIE, value.constData());
    }
    MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
    const MHD_Result result = MHD_queue_response(connection, status, response);
    MHD_destroy_response(response);
    return result;
}

MHD_Result Queue(MHD_Connection* connection, unsigned status, const QByteArray& body, const char* contentType,
                 bool cache, const QByteArray& setCookie = {})
{
    // The library keeps a share of the page until it is sent instead of a copy of its bytes:
    // an order page is hundreds of kilobytes.
    auto* kept = new QByteArray(body);
    MHD_Response* response = MHD_create_response_from_buffer_with_free_callback_cls(
        size_t(kept->size()), const_cast<char*>(kept->constData()),
        [](void* share) { delete static_cast<QByteArray*>(share); }, kept);
    if (!response) {
        delete kept;
        return MHD_NO;
    }
    return Queue_Response(connection, status, response, contentType, cache, setCookie);
}

// A page in parts, each kept by its share until the reply is gone (the order page's tiles are
// shared by every reply). Few parts go out from where they are. Many (the plain order page has
// two for each item) are copied into one buffer that the library sends from: read into the
// library's blocks instead, the page took a turn of its loop for each block. The buffers come
// back to `spares` and serve the next replies, so that a page of hundreds of kilobytes does not
// take and give back fresh memory each time.
MHD_Result Queue_Parts(MHD_Connection* connection, const QByteArrayList& parts, bool gzip, bool varies,
                       const QByteArray& setCookie, std::vector<QByteArray>& spares)
{
    constexpr qsizetype Most_Listed = 32;
    // At most 16 kept, and about 8 MB in all: a menu of thousands of items makes pages of
    // megabytes, and those keep fewer.
    constexpr size_t Most_Spares = 16;
    constexpr qsizetype Most_Spare_Bytes = 8 * 1024 * 1024;
    struct Kept {
        QByteArrayList parts;
        std::vector<MHD_IoVec> vectors;
        QByteArray whole;
        std::vector<QByteArray>* spares = nullptr;
    };
    auto* kept = new Kept;
    const auto release = [](void* share) {
        auto* k = static_cast<Kept*>(share);
        if (k->spares && k->spares->size() < Most_Spares
            && qsizetype(k->spares->size() + 1) * k->whole.capacity() <= Most_Spare_Bytes)
            k->spares->push_back(std::move(k->whole));
        delete k;
    };
    MHD_Response* response = nullptr;
    if (parts.size() <= Most_Listed) {
        kept->parts = parts;
        kept->vectors.reserve(size_t(parts.size()));
        for (const QByteArray& part : std::as_const(kept->parts))
            if (!part.isEmpty())
                kept->vectors.push_back({part.constData(), size_t(part.size())});
        response = MHD_create_response_from_iovec(kept->vectors.data(), unsigned(kept->vectors.size()), release, kept);
    } else {
        qsizetype total = 0;
        for (const QByteArray& part : parts)
            total += part.size();
        if (!spares.empty()) {
            kept->whole = std::move(spares.back());
            spares.pop_back();
        }
        kept->whole.resize(total);
        char* at = kept->whole.data();
        for (const QByteArray& part : parts) {
            std::memcpy(at, part.constData(), size_t(part.size()));
            at += part.size();
        }
        kept->spares = &spares;
        response = MHD_create_response_from_buffer_with_free_callback_cls(
            size_t(total), const_cast<char*>(kept->whole.constData()), release, kept);
    }
    if (!response) {
        delete kept;
        return MHD_NO;
    }
    if (gzip)
        MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_ENCODING, "gzip");
    if (varies)
        MHD_add_response_header(response, MHD_HTTP_HEADER_VARY, MHD_HTTP_HEADER_ACCEPT_ENCODING);
    return Queue_Response(connection, MHD_HTTP_OK, response, "text/html", false, setCookie);
}

} // namespace

struct TerminalHttpServer::Request {
    QByteArray target;   // raw, from the request line
    MHD_Connection* connection = nullptr;
    HttpRequestRoute::Route route;
    QString client;
    QByteArray cookie;
    QByteArray page;
    QByteArrayList parts; // the page in parts, when it came so
    bool gzip = false;    // the client takes gzip; then: the parts are gzip
    bool varies = false;
    QByteArray setCookie;
    bool routed = false;
    bool ready = false;
    quint64 number = 0; // while it waits for its page
    qint64 due = 0;     // its bound (steady ms)
    bool begun = false; // its page is being built
};

struct TerminalHttpCallbacks {
    static void connection(void* cls, MHD_Connection* connection, void**, MHD_ConnectionNotificationCode code)
    {
        auto* self = static_cast<TerminalHttpServer*>(cls);
        if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
            self->m_reading.remove(connection);
            const auto at = self->m_addressOf.constFind(connection);
            if (at != self->m_addressOf.constEnd()) {
                const auto held = self->m_openFrom.find(*at);
                if (held != self->m_openFrom.end() && --*held <= 0)
                    self->m_openFrom.erase(held);
                self->m_addressOf.erase(at);
            }
            return;
        }
        const MHD_ConnectionInfo* peer = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        const QString address = peer ? Address_Text(peer->client_addr) : QString();
        self->m_addressOf.insert(connection, address);
        ++self->m_openFrom[address];
        self->m_peakOpen = qMax(self->m_peakOpen, int(self->m_addressOf.size()));
        const MHD_ConnectionInfo* info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
        if (!info)
            return;
        self->m_reading.insert(connection, {self->m_clock() + qint64(self->m_limits.requestSeconds) * 1000,
                                            info->connect_fd, Steady_Ms()});
    }

    static MHD_Result accept(void* cls, const sockaddr* address, socklen_t)
    {
        auto* self = static_cast<TerminalHttpServer*>(cls);
        ++self->m_accepted;
        return self->admits(Address_Text(address)) ? MHD_YES : MHD_NO;
    }

    static void* uriLog(void*, const char* uri, MHD_Connection*)
    {
        auto* request = new TerminalHttpServer::Request;
        request->target = QByteArray(uri);
        return request;
    }

    static void completed(void*, MHD_Connection*, void** state, MHD_RequestTerminationCode)
    {
        delete static_cast<TerminalHttpServer::Request*>(*state);
        *state = nullptr;
    }

    static MHD_Result access(void* cls, MHD_Connection* connection, const char*, const char* method,
                             const char* version, const char*, size_t* uploadDataSize, void** state)
    {
        auto* self = static_cast<TerminalHttpServer*>(cls);
        auto* request = static_cast<TerminalHttpServer::Request*>(*state);
        // The head is complete: the request's deadline is met.
        self->m_reading.remove(connection);
        if (!request)
            return MHD_NO;
        if (request->ready && !request->parts.isEmpty())
            return Queue_Parts(connection, request->parts, request->gzip, request->varies, request->setCookie,
                              self->m_spareReplies);
        if (request->ready)
            return Queue(connection, MHD_HTTP_OK, request->page, "text/html", false, request->setCookie);
        if (request->routed)
            return MHD_NO; // a body arrived after the head: requests carry none
        request->routed = true;
        request->connection = connection;
        request->client = Address_Text(
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS)->client_addr);
        request->route = HttpRequestRoute::Route_Request(QByteArray(method), QByteArray(version), request->target,
                                                         self->m_limits.queryChars);
        const HttpRequestRoute::Route& route = request->route;
        using HttpRequestRoute::Kind;
        if (route.kind == Kind::NotImplemented) {
            MHD_Response* response = MHD_create_response_from_buffer(0, nullptr, MHD_RESPMEM_PERSISTENT);
            MHD_set_response_options(response, MHD_RF_HTTP_1_0_SERVER, MHD_RO_END);
            MHD_add_response_header(response, MHD_HTTP_HEADER_SERVER, Server_Name);
            MHD_add_response_header(response, MHD_HTTP_HEADER_CONNECTION, "close");
            const MHD_Result result = MHD_queue_response(connection, MHD_HTTP_NOT_IMPLEMENTED, response);
            MHD_destroy_response(response);
            return result;
        }
        const bool hasBody = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH)
                             || MHD_lookup_connection_value(connection, MHD_HEADER_KIND,
                                                            MHD_HTTP_HEADER_TRANSFER_ENCODING)
                             || *uploadDataSize > 0;
        if (hasBody) {
            self->log(request->client, route.command + QStringLiteral(" : gövdeli istek reddedildi"));
            return MHD_NO;
        }
        if (route.kind == Kind::NoReply) {
            if (route.logLine) {
                QString line = route.command + QStringLiteral(" : ") + QStringLiteral("  >>PAGE CAN'T PREPARED : ")
                               + route.command;
                if (!route.refusal.isEmpty())
                    line += QStringLiteral(" (") + route.refusal + QLatin1Char(')');
                self->log(request->client, line);
            }
            return MHD_NO;
        }
        if (route.kind == Kind::StaticFile) {
            if (MHD_Response* response = self->staticResponse(route, request->client))
                return MHD_queue_response(connection, MHD_HTTP_OK, response);
            // A file that is not there is "not found", never an empty picture.
            return Queue(connection, MHD_HTTP_NOT_FOUND, {}, "text/plain", false);
        }
        // A page that reads nothing goes out at once, whatever the database does.
        if (const auto fixed = self->m_fixedPages.constFind(route.command); fixed != self->m_fixedPages.constEnd())
            return Queue(connection, MHD_HTTP_OK, *fixed, "text/html", false);
        // A page: built outside the library, once its run is over (runLibrary).
        if (const char* cookie = MHD_lookup_connection_value(connection, MHD_COOKIE_KIND, TerminalHttpServer::Cookie_Name))
            request->cookie = QByteArray(cookie);
        request->gzip = TerminalHttpServer::Accepts_Gzip(
            MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_ACCEPT_ENCODING));
        MHD_suspend_connection(connection);
        request->number = ++self->m_requestCount;
        request->due = Steady_Ms() + qMax(0, self->m_limits.answerMs);
        self->m_pending.append(request);
        return MHD_YES;
    }
};

TerminalHttpServer::Limits TerminalHttpServer::Limits_From(const SettingsStore& settings)
{
    Limits l;
    const QString group = QStringLiteral("Ordolin/Tavlo");
    auto read = [&](const char* name, int fallback, int low, int high) {
        bool ok = false;
        const int v = settings.value(group, QLatin1String(name)).toInt(&ok);
        return ok && v >= low && v <= high ? v : fallback;
    };
    l.port = quint16(read("HttpPort", l.port, 1, 65535));
    l.connections = read("HttpMaxConnections", l.connections, 1, 65536);
    l.perAddress = read("HttpMaxConnectionsPerAddress", l.perAddress, 0, 65536);
    l.newAddressShare = read("HttpNewAddressShare", l.newAddressShare, 0, 32768);
    l.slowSeconds = read("HttpSlowSeconds", l.slowSeconds, 0, 3600);
    l.idleSeconds = read("HttpIdleSeconds", l.idleSeconds, 1, 3600);
    l.requestSeconds = read("HttpRequestSeconds", l.requestSeconds, 1, 3600);
    l.sessionMinutes = read("HttpSessionMinutes", l.sessionMinutes, 1, 24 * 60);
    l.headBytes = read("HttpMaxHeadBytes", l.headBytes, 4096, 1024 * 1024);
    l.queryChars = read("HttpMaxQueryChars", l.queryChars, 1, 65536);
    return l;
}

TerminalHttpServer::TerminalHttpServer(QString iconFolder, PageHandler pageHandler, LogSink log, QObject* parent)
    : QObject(parent), m_iconFolder(std::move(iconFolder)), m_pageHandler(std::move(pageHandler)),
      m_log(std::move(log)), m_clock([] {
          return qint64(std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count());
      })
{
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &TerminalHttpServer::runLibrary);
    m_watch = new QTimer(this);
    m_watch->setInterval(1000);
    connect(m_watch, &QTimer::timeout, this, &TerminalHttpServer::watchListening);
    m_heartbeat = new QTimer(this);
    m_heartbeat->setInterval(Heartbeat_Ms);
    connect(m_heartbeat, &QTimer::timeout, this, [this] { m_ownerSeen = Steady_Ms(); });
    m_ownerSeen = Steady_Ms();
    m_keeper = std::thread([this] { keep(); });
}

TerminalHttpServer::~TerminalHttpServer()
{
    {
        const std::lock_guard lock(m_keeperMutex);
        m_keeperStop = true;
    }
    m_keeperWake.notify_all();
    m_keeper.join();
    stop();
}

void TerminalHttpServer::setClockForTests(Clock clock)
{
    const std::lock_guard lock(m_baton);
    m_clock = std::move(clock);
}

void TerminalHttpServer::setFixedPages(QHash<QString, QByteArray> pages)
{
    const std::lock_guard lock(m_baton);
    m_fixedPages = std::move(pages);
}

void TerminalHttpServer::log(const QString& client, const QString& message)
{
    if (!m_log)
        return;
    if (QThread::currentThread() == thread()) {
        m_log(client, message);
        return;
    }
    QMetaObject::invokeMethod(this, [this, client, message] { m_log(client, message); }, Qt::QueuedConnection);
}

bool TerminalHttpServer::start(const Limits& limits, QString* error)
{
    stop();
    const std::lock_guard lock(m_baton);
    m_limits = limits;
    // No error log of the library: every refusal it makes is one a client provoked.
    const unsigned flags = MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_SUPPRESS_DATE_NO_CLOCK;
    // The addresses' shares are kept here (admits), where every connection taken is counted.
    m_daemon = MHD_start_daemon(
        flags, limits.port, &TerminalHttpCallbacks::accept, this,
        reinterpret_cast<MHD_AccessHandlerCallback>(&TerminalHttpCallbacks::access), this, MHD_OPTION_CONNECTION_LIMIT,
        unsigned(limits.connections), MHD_OPTION_CONNECTION_TIMEOUT, unsigned(limits.idleSeconds),
        MHD_OPTION_CONNECTION_MEMORY_LIMIT, size_t(limits.headBytes), MHD_OPTION_URI_LOG_CALLBACK,
        &TerminalHttpCallbacks::uriLog, nullptr, MHD_OPTION_NOTIFY_COMPLETED, &TerminalHttpCallbacks::completed,
        nullptr, MHD_OPTION_NOTIFY_CONNECTION, &TerminalHttpCallbacks::connection, this, MHD_OPTION_END);
    if (!m_daemon) {
        if (error)
            *error = QStringLiteral("%1 numaralı kapı dinlenemedi").arg(limits.port);
        return false;
    }
    const MHD_DaemonInfo* info = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_EPOLL_FD);
    m_notifier = new QSocketNotifier(info->epoll_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminalHttpServer::runLibrary);
    armTimer();
    m_acceptedAtWatch = m_accepted;
    m_stuckLooks = 0;
    m_watch->start();
    m_ownerSeen = Steady_Ms();
    m_heartbeat->start();
    return true;
}

void TerminalHttpServer::stop()
{
    const std::lock_guard lock(m_baton);
    if (!m_daemon)
        return;
    // Suspended connections must be resumed before the library lets them go.
    for (Request* r : std::as_const(m_pending))
        MHD_resume_connection(r->connection);
    m_pending.clear();
    for (Request* r : std::as_const(m_inBatch))
        MHD_resume_connection(r->connection);
    m_inBatch.clear();
    delete m_notifier;
    m_notifier = nullptr;
    m_timer->stop();
    m_watch->stop();
    m_heartbeat->stop();
    MHD_stop_daemon(m_daemon);
    m_daemon = nullptr;
    m_spareReplies.clear();
    m_reading.clear();
    m_addressOf.clear();
    m_openFrom.clear();
    // Read again at the next start: the folder may have been unpacked anew meanwhile.
    for (const Static_File& file : std::as_const(m_statics))
        MHD_destroy_response(file.response);
    m_statics.clear();
}

MHD_Response* TerminalHttpServer::staticResponse(const HttpRequestRoute::Route& route, const QString& client)
{
    // The pictures and the script do not change while the server runs: each is read once and
    // its one reply is queued on every connection that asks, from the kept bytes.
    const auto kept = m_statics.constFind(route.fileName);
    if (kept != m_statics.constEnd())
        return kept->response;
    QFile file(m_iconFolder + route.fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        // Not kept: a file that appears later is served then.
        log(client, route.command + (file.exists() ? QStringLiteral(" : dosya okunamadı") : QStringLiteral(" : dosya yok")));
        return nullptr;
    }
    Static_File entry;
    entry.bytes = file.readAll();
    // The bytes' storage stays where it is while the entry lives, moved or not.
    entry.response = Body_Response(entry.bytes, MHD_RESPMEM_PERSISTENT, route.contentType.constData(), true);
    if (!entry.response)
        return nullptr;
    MHD_add_response_header(entry.response, MHD_HTTP_HEADER_CONNECTION, "close");
    return m_statics.insert(route.fileName, std::move(entry))->response;
}

quint16 TerminalHttpServer::port() const
{
    const std::lock_guard lock(m_baton);
    return boundPort();
}

quint16 TerminalHttpServer::boundPort() const
{
    if (!m_daemon)
        return 0;
    const MHD_DaemonInfo* info = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_BIND_PORT);
    return info ? info->port : m_limits.port;
}

int TerminalHttpServer::connectionCount() const
{
    const std::lock_guard lock(m_baton);
    return openConnections();
}

int TerminalHttpServer::openConnections() const
{
    if (!m_daemon)
        return 0;
    const MHD_DaemonInfo* info = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_CURRENT_CONNECTIONS);
    return info ? int(info->num_connections) : 0;
}

void TerminalHttpServer::runLibrary()
{
    m_ownerSeen = Steady_Ms();
    m_ownerWoken = false;
    std::unique_lock lock(m_baton);
    if (!m_daemon || m_inRun)
        return;
    runOnce();
    // The pages asked for in that run are built and sent in this same turn of the event loop.
    // Those asked for meanwhile (or while a page is being built) wait for the next turn: one
    // batch at most holds the loop up. The lock is let go while they are built.
    if (!m_pending.isEmpty() && !m_building) {
        lock.unlock();
        buildPendingPages();
        m_ownerSeen = Steady_Ms();
        lock.lock();
        if (m_daemon && !m_inRun)
            runOnce();
    }
    if (!m_daemon)
        return;
    if (!m_pending.isEmpty() && !m_buildQueued) {
        m_buildQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_buildQueued = false;
            runLibrary();
        });
    }
    armTimer();
}

void TerminalHttpServer::runOnce()
{
    m_inRun = true;
    closeOverdueRequests();
    m_peakOpen = int(m_addressOf.size());
    MHD_run(m_daemon);
    // At its connection limit the library takes the listening socket out of its watch, and
    // puts it back only at the start of a later run. When connections ended in this one,
    // nothing may ever call it again (no open connection left to wake it, no time-out), while
    // new ones wait in the listen queue: it runs once more now.
    if (m_daemon && m_peakOpen >= m_limits.connections && int(m_addressOf.size()) < m_limits.connections)
        MHD_run(m_daemon);
    m_inRun = false;
}

void TerminalHttpServer::closeOverdueRequests()
{
    if (m_reading.isEmpty())
        return;
    const qint64 now = m_clock();
    closeReadingWhere([now](const Reading& r) { return r.deadline <= now; }, [this](int count) {
        return QStringLiteral("İstek %1 saniyede tamamlanmadı: %2 bağlantı kapatıldı").arg(m_limits.requestSeconds).arg(count);
    });
}

int TerminalHttpServer::closeReadingWhere(const std::function<bool(const Reading&)>& due,
                                          const std::function<QString(int)>& message)
{
    QHash<QString, int> closed; // by client address, for one log line each
    for (auto it = m_reading.begin(); it != m_reading.end();) {
        if (!due(*it)) {
            ++it;
            continue;
        }
        // The library owns the socket: shut down, not closed, it reads the end at its next
        // run and lets the connection go as one the client dropped.
        ::shutdown(it->socket, SHUT_RDWR);
        const MHD_ConnectionInfo* info = MHD_get_connection_info(it.key(), MHD_CONNECTION_INFO_CLIENT_ADDRESS);
        ++closed[info ? Address_Text(info->client_addr) : QString()];
        it = m_reading.erase(it);
    }
    for (auto it = closed.cbegin(); it != closed.cend(); ++it)
        log(it.key(), message(it.value()));
    return int(closed.size());
}

void TerminalHttpServer::armTimer()
{
    MHD_UNSIGNED_LONG_LONG ms = 0;
    if (!m_daemon) {
        m_timer->stop();
        return;
    }
    qint64 wait = MHD_get_timeout(m_daemon, &ms) == MHD_YES ? qint64(qMin<MHD_UNSIGNED_LONG_LONG>(ms, 60 * 1000))
                                                             : qint64(-1);
    if (!m_reading.isEmpty()) {
        const qint64 now = m_clock();
        qint64 earliest = std::numeric_limits<qint64>::max();
        for (const Reading& r : std::as_const(m_reading))
            earliest = qMin(earliest, r.deadline);
        const qint64 untilDeadline = std::clamp<qint64>(earliest - now, 0, 60 * 1000);
        wait = wait < 0 ? untilDeadline : qMin(wait, untilDeadline);
    }
    if (wait >= 0)
        m_timer->start(int(wait));
    else
        m_timer->stop();
}

bool TerminalHttpServer::admits(const QString& address) const
{
    const int held = m_openFrom.value(address);
    if (m_limits.perAddress > 0 && held >= m_limits.perAddress)
        return false;
    const int share = std::clamp(m_limits.newAddressShare, 0, m_limits.connections / 2);
    return held == 0 || int(m_addressOf.size()) < m_limits.connections - share || !slowFrom(address);
}

bool TerminalHttpServer::slowFrom(const QString& address) const
{
    for (auto it = m_reading.cbegin(); it != m_reading.cend(); ++it)
        if (m_addressOf.value(it.key()) == address)
            return true;
    return false;
}

bool TerminalHttpServer::closeSlowWhenFull(bool othersWait)
{
    if (m_limits.slowSeconds <= 0 || !othersWait || openConnections() < m_limits.connections)
        return false;
    const qint64 before = Steady_Ms() - qint64(m_limits.slowSeconds) * 1000;
    const int closed = closeReadingWhere([before](const Reading& r) { return r.since <= before; }, [this](int count) {
        return QStringLiteral("Sunucu dolu: isteğini %1 saniyede tamamlamayan %2 bağlantı kapatıldı")
            .arg(m_limits.slowSeconds)
            .arg(count);
    });
    return closed > 0;
}

void TerminalHttpServer::watchListening()
{
    m_ownerSeen = Steady_Ms();
    std::unique_lock lock(m_baton);
    if (!m_daemon || m_inRun || m_building)
        return;
    const MHD_DaemonInfo* info = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_LISTEN_FD);
    pollfd listening{info ? info->listen_fd : -1, POLLIN, 0};
    const bool waiting = listening.fd >= 0 && ::poll(&listening, 1, 0) > 0 && (listening.revents & POLLIN);
    const bool tookNone = m_accepted == m_acceptedAtWatch;
    m_acceptedAtWatch = m_accepted;
    if (closeSlowWhenFull(waiting)) {
        lock.unlock();
        runLibrary();
        lock.lock();
        if (!m_daemon)
            return;
    }
    // Connections wait at two looks in a row with none taken between them, below the limit.
    if (!waiting || !tookNone || openConnections() >= m_limits.connections) {
        m_stuckLooks = 0;
        return;
    }
    if (++m_stuckLooks < 2)
        return;
    const QString server = QStringLiteral("SUNUCU");
    if (m_stuckLooks == 2) {
        lock.unlock();
        log(server, QStringLiteral("Bekleyen bağlantılar alınmıyordu: dinleme yeniden kuruldu"));
        runLibrary();
        return;
    }
    Limits limits = m_limits;
    limits.port = boundPort();
    lock.unlock();
    QString error;
    if (start(limits, &error))
        log(server, QStringLiteral("Bekleyen bağlantılar alınmıyordu: sunucu yeniden başlatıldı"));
    else
        log(server, QStringLiteral("Bekleyen bağlantılar alınmıyordu; sunucu yeniden başlatılamadı: ") + error);
}

void TerminalHttpServer::dropListeningForTests()
{
    const std::lock_guard lock(m_baton);
    const MHD_DaemonInfo* epoll = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_EPOLL_FD);
    const MHD_DaemonInfo* listening = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_LISTEN_FD);
    if (epoll && listening)
        ::epoll_ctl(epoll->epoll_fd, EPOLL_CTL_DEL, listening->listen_fd, nullptr);
}

void TerminalHttpServer::buildPendingPages()
{
    // What each page is built from is copied out: a request answered at its bound meanwhile is
    // gone with its connection, and only its number is looked up again.
    struct Job {
        quint64 number;
        HttpRequestRoute::Route route;
        Client_Request request;
    };
    std::vector<Job> jobs;
    {
        const std::lock_guard lock(m_baton);
        ++m_batch;
        jobs.reserve(size_t(m_pending.size()));
        for (Request* r : std::exchange(m_pending, {})) {
            m_inBatch.insert(r->number, r);
            jobs.push_back({r->number, r->route, Client_Request{r->client, r->cookie, m_batch, r->gzip}});
        }
    }
    m_building = true;
    for (Job& job : jobs) {
        {
            const std::lock_guard lock(m_baton);
            Request* r = m_inBatch.value(job.number);
            if (!r)
                continue; // answered at its bound while it waited
            if (Steady_Ms() >= r->due) {
                m_inBatch.remove(job.number);
                answerLate(r);
                continue;
            }
            r->begun = true;
        }
        Page_Reply reply;
        if (m_pageHandler)
            reply = m_pageHandler(job.route, job.request);
        const std::lock_guard lock(m_baton);
        if (Request* r = m_inBatch.take(job.number))
            deliver(r, std::move(reply));
    }
    m_building = false;
}

void TerminalHttpServer::deliver(Request* r, Page_Reply reply)
{
    r->setCookie = reply.setCookie;
    r->ready = true;
    if (!reply.parts.isEmpty()) {
        r->parts = std::move(reply.parts);
        r->gzip = reply.gzip;
        r->varies = reply.varies;
    } else if (!reply.bytes.isEmpty()) {
        r->gzip = false;
        r->page = std::move(reply.bytes);
    } else {
        r->gzip = false;
        QString& page = reply.page;
        // The login query holds a password: never echoed back.
        const QString& target = r->route.command == QLatin1String("/CHECKLOGIN") ? r->route.path : r->route.target;
        if (reply.busy)
            page = Busy_Page(Local_Address(r->connection), boundPort(), target);
        else if (page.trimmed().isEmpty())
            page = Problem_Page(Local_Address(r->connection), boundPort(), target, reply.problem);
        r->page = Page_Bytes(page);
    }
    MHD_resume_connection(r->connection);
}

qint64 TerminalHttpServer::answerOverdue(qint64 now)
{
    qint64 next = 0;
    const auto ahead = [&](qint64 due) { next = next == 0 ? due : qMin(next, due); };
    for (qsizetype i = 0; i < m_pending.size();) {
        Request* r = m_pending.at(i);
        if (r->due > now) {
            ahead(r->due);
            ++i;
            continue;
        }
        m_pending.removeAt(i);
        answerLate(r);
    }
    for (auto it = m_inBatch.begin(); it != m_inBatch.end();) {
        Request* r = it.value();
        if (r->due > now) {
            ahead(r->due);
            ++it;
            continue;
        }
        it = m_inBatch.erase(it);
        answerLate(r);
    }
    return next;
}

void TerminalHttpServer::answerLate(Request* r)
{
    ++m_answeredLate;
    log(r->client, r->route.command + QStringLiteral(" : sayfa %1 ms içinde hazırlanamadı").arg(m_limits.answerMs));
    // Not begun: nothing was done, and the same request again does what it would have done.
    // Begun: what its handler does is not known yet.
    Page_Reply late;
    late.busy = !r->begun;
    deliver(r, std::move(late));
}

void TerminalHttpServer::keep()
{
    while (true) {
        qint64 next = 0;
        bool stuck = false;
        bool running = false;
        int epoll = -1;
        {
            const std::lock_guard lock(m_baton);
            running = m_daemon != nullptr;
            if (running) {
                const qint64 now = Steady_Ms();
                const quint64 late = m_answeredLate;
                next = answerOverdue(now);
                stuck = now - m_ownerSeen >= Owner_Stuck_Ms;
                // The late answers go out now: the owner may be about to wait again.
                if (m_answeredLate != late && !stuck && !m_inRun)
                    runOnce();
                if (stuck && !m_inRun) {
                    // Serves what reads nothing; the pages asked for wait for the owner.
                    runOnce();
                    next = answerOverdue(Steady_Ms());
                    if (!m_pending.isEmpty() && !m_ownerWoken.exchange(true))
                        QMetaObject::invokeMethod(this, [this] { runLibrary(); }, Qt::QueuedConnection);
                }
                if (const MHD_DaemonInfo* info = MHD_get_daemon_info(m_daemon, MHD_DAEMON_INFO_EPOLL_FD))
                    epoll = info->epoll_fd;
            }
        }
        const qint64 now = Steady_Ms();
        qint64 wait = stuck ? Keeper_Serving_Ms : Keeper_Look_Ms;
        if (next > 0)
            wait = std::clamp<qint64>(next - now, 0, wait);
        // Stands in as soon as the owner's loop counts as stuck.
        if (running && !stuck)
            wait = std::clamp<qint64>(m_ownerSeen + Owner_Stuck_Ms - now, 1, wait);
        if (stuck && epoll >= 0) {
            // Standing in: woken by the library's sockets as the owner's loop would be.
            pollfd ready{epoll, POLLIN, 0};
            ::poll(&ready, 1, int(wait));
            const std::lock_guard lock(m_keeperMutex);
            if (m_keeperStop)
                return;
            continue;
        }
        std::unique_lock lock(m_keeperMutex);
        if (m_keeperWake.wait_for(lock, std::chrono::milliseconds(wait), [this] { return m_keeperStop; }))
            return;
    }
}

bool TerminalHttpServer::Accepts_Gzip(const char* header)
{
    if (!header)
        return false;
    std::optional<bool> named;
    bool any = false;
    for (const QByteArray& item : QByteArray(header).split(',')) {
        const QList<QByteArray> fields = item.split(';');
        const QByteArray coding = fields.first().trimmed().toLower();
        bool weighted = true;
        for (qsizetype i = 1; i < fields.size(); ++i) {
            const QByteArray field = fields.at(i).trimmed();
            if (field.size() > 2 && (field.startsWith("q=") || field.startsWith("Q="))) {
                bool ok = false;
                const double q = field.mid(2).trimmed().toDouble(&ok);
                weighted = ok && q > 0;
            }
        }
        if (coding == "gzip" || coding == "x-gzip")
            named = named.value_or(false) || weighted;
        else if (coding == "*")
            any = weighted;
    }
    return named.value_or(any);
}

QByteArray TerminalHttpServer::Page_Bytes(const QString& text)
{
    // The code page's upper half, decoded once: a byte whose round trip gives one character
    // stands for it; every other character goes out as a reference. Indexed by the UTF-16
    // unit, 0 where there is no byte; the characters beyond the first plane have none.
    static const std::array<char, 0x10000> bytes = [] {
        std::array<char, 0x10000> map{};
        QStringDecoder decoder("windows-1254", QStringConverter::Flag::Stateless);
        for (int b = 0x80; b < 0x100; ++b) {
            const QByteArray one(1, char(b));
            const QList<uint> points = QString(decoder.decode(one)).toUcs4();
            if (points.size() == 1 && points[0] != 0xFFFD && points[0] >= 0x80 && points[0] < 0x10000)
                map[points[0]] = char(b);
        }
        return map;
    }();
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    // One byte a unit nearly always: written in place, the rare reference appended.
    QByteArray out(size, Qt::Uninitialized);
    char* at = out.data();
    qsizetype used = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t u = units[i];
        if (u < 0x80 || bytes[u] != 0) {
            at[used++] = u < 0x80 ? char(u) : bytes[u];
            continue;
        }
        char32_t point = u;
        if (QChar::isHighSurrogate(u) && i + 1 < size && QChar::isLowSurrogate(units[i + 1]))
            point = QChar::surrogateToUcs4(u, units[++i]);
        else if (QChar::isSurrogate(u))
            point = QChar::ReplacementCharacter; // a lone half stands for no character
        char reference[16];
        const int length = std::snprintf(reference, sizeof reference, "&#%u;", unsigned(point));
        // Room for the reference and, at most, one byte for each unit still to come.
        const qsizetype needed = used + length + (size - i - 1);
        if (needed > out.size()) {
            out.resize(qMax(needed, out.size() + out.size() / 2));
            at = out.data();
        }
        std::memcpy(at + used, reference, size_t(length));
        used += length;
    }
    out.truncate(used);
    return out;
}

namespace {

// The link of the problem and busy pages: the request again, but the target is the peer's text.
// Only a path is repeated, every character outside the plain URL ones percent-encoded. Quotes,
// angle brackets and blanks cannot stay, so the link can neither end its attribute nor name
// another scheme or host; anything that is no path links to the login page.
QString Repeat_Link(const QString& localAddress, quint16 port, const QString& target)
{
    QString path = QStringLiteral("/TVT");
    if (target.startsWith(QLatin1Char('/'))) {
        static const QByteArray plain("/?&=.,-_~%:;+*!()$@");
        path.clear();
        for (const char c : target.toUtf8()) {
            const uchar b = uchar(c);
            if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || plain.contains(c))
                path += QLatin1Char(c);
            else
                path += QStringLiteral("%%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
        }
    }
    return QStringLiteral("http://") + localAddress + QLatin1Char(':') + QString::number(port) + path;
}

// The attention picture over a link of `text`.
QString Link_Page(const QString& link, const QString& text)
{
    return HandheldPages::Plain_Head()
           + QStringLiteral("<body><table width=100% height=100% border=0><tr><td align=center valign=center>"
                            "<img src='TvtRes-Attention.png'/><br/><br/><strong><a href='")
           + link + QStringLiteral("'>") + text + QStringLiteral("</a></strong></td></tr></table></body></HTML>");
}

} // namespace

QString TerminalHttpServer::Problem_Page(const QString& localAddress, quint16 port, const QString& target,
                                         const QString& text)
{
    return Link_Page(Repeat_Link(localAddress, port, target),
                     text.isEmpty() ? QStringLiteral("TERMİNAL SUNUCUSUNDA BİR PROBLEM OLUŞTU.<BR/>TEKRAR DENEMEK İÇİN "
                                                     "LÜTFEN BU LİNKE TIKLAYIN")
                                    : text);
}

QString TerminalHttpServer::Busy_Page(const QString& localAddress, quint16 port, const QString& target)
{
    // Nothing was written: the same request again does what this one would have done.
    return Link_Page(Repeat_Link(localAddress, port, target),
                     QStringLiteral("Sistem meşgul, birkaç saniye sonra tekrar deneyin"));
}
