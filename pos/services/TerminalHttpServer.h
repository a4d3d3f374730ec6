#pragma once

#include "HttpRequestRoute.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class QSocketNotifier;
class QTimer;
class SettingsStore;
struct MHD_Daemon;
struct MHD_Connection;
struct MHD_Response;

// The handheld server's HTTP transport. The library's epoll descriptor is watched from the
// event loop of the thread that owns the object (the UI thread) and its time-outs run on a
// timer; every page handler and log line runs on that thread. A page request is suspended
// inside the library, its page is built by `pageHandler` from the event loop, then the
// connection is resumed and answered. Replies are HTTP/1.0 and the connection closes after
// each. The body goes out as the socket takes it, not in fixed slices: a peer reads the same
// bytes either way.
// A statement that waits on a silent database server holds that thread for seconds, so a
// keeper thread of its own stands in while the owner's loop has not turned for a while: it runs
// the library under the same lock, serves the pictures and the fixed pages (setFixedPages) and
// keeps the page requests for the owner. Whoever holds the lock also answers every page request
// at its bound (Limits::answerMs): the busy page when its page was not begun (nothing was done),
// the problem page when it was, its late page then dropped.
class TerminalHttpServer : public QObject
{
    Q_OBJECT
public:
    struct Limits {
        quint16 port = 8080;
        int connections = 512;
        // A small share each, so that many addresses are needed to fill `connections`.
        int perAddress = 8;      // 0: no limit
        // The last connections up to `connections` go only to addresses that have no
        // connection still reading its request: a terminal still gets in while slow clients
        // from many addresses hold the rest. At most half of `connections`.
        int newAddressShare = 64;
        // While every connection is taken and others wait, a connection still reading its
        // request after this many seconds (a terminal sends its head at once) is closed, so
        // that slow clients from however many addresses never keep a terminal out. 0: never.
        int slowSeconds = 2;
        int idleSeconds = 10;
        // The whole request must have arrived this long after its connection was accepted,
        // however steadily it trickles; a connection still reading its request then is closed.
        int requestSeconds = 10;
        int headBytes = 16 * 1024;
        int queryChars = 512;
        int sessionMinutes = 30; // a login unused this long ends
        // A page request is answered within this many milliseconds of its arrival, whatever
        // its handler waits on: a statement's own end and a wait for the write turn.
        int answerMs = 4000;
    };
    // From the point of sale's settings group, each with the default above.
    static Limits Limits_From(const SettingsStore& settings);

    struct Client_Request {
        QString client;     // the peer's address
        QByteArray cookie;  // the value of the login cookie, empty when none came
        // The requests built in one go share a number above 0: they all arrived before the
        // first of them was built. 0: alone.
        quint64 batch = 0;
        bool gzip = false; // the client takes a gzip body (Accept-Encoding)
    };
    struct Page_Reply {
        QString page;        // empty or blank: a failure, answered with the problem page
        QByteArray setCookie; // a new login cookie value; "-" ends it
        QByteArray bytes;     // when not empty, the page as its wire bytes (Page_Bytes), `page` unused
        // When not empty, the page's wire bytes in parts sent one after another, never joined
        // (`page` and `bytes` unused); `gzip`: the parts are a gzip stream of them.
        QByteArrayList parts{};
        bool gzip = false;
        bool varies = false; // the reply depends on the request's Accept-Encoding
        bool busy = false;    // the database was busy with another program's write: the busy page
        QString problem;      // the failure page's link text when not the general one (HTML)
    };
    // Builds the page of a Page route.
    using PageHandler = std::function<Page_Reply(const HttpRequestRoute::Route&, const Client_Request&)>;
    // The name of the login cookie.
    static constexpr const char* Cookie_Name = "TVTLOGIN";
    // One line of the window log: client text and message.
    using LogSink = std::function<void(const QString& client, const QString& message)>;

    explicit TerminalHttpServer(QString iconFolder, PageHandler pageHandler, LogSink log,
                                QObject* parent = nullptr);
    ~TerminalHttpServer() override;

    // Starts listening on all addresses. False with `error` set when the port cannot be had.
    bool start(const Limits& limits, QString* error = nullptr);
    void stop();
    bool isRunning() const { return m_daemon != nullptr; }
    quint16 port() const;
    // The connections the library holds now, idle and suspended ones included.
    int connectionCount() const;

    // A monotonic clock in milliseconds for the request deadlines; tests set their own.
    using Clock = std::function<qint64()>;
    void setClockForTests(Clock clock);
    // Pages that read nothing (the root and the login page), by command, as their wire bytes:
    // answered at once by whichever thread runs the library, the handler never asked.
    void setFixedPages(QHash<QString, QByteArray> pages);

    // The page text as it goes on the wire: Windows-1254, other characters as numeric
    // character references.
    static QByteArray Page_Bytes(const QString& text);
    // Whether an Accept-Encoding header's value (null: none came) takes gzip: named, or by
    // "*" when not named, with a weight above 0.
    static bool Accepts_Gzip(const char* header);
    // The page that replaces a failed handler's reply; its link repeats the request's path,
    // percent-encoded (the login page for a target that is no path). `text` is the link's
    // text (HTML); empty: the general one.
    static QString Problem_Page(const QString& localAddress, quint16 port, const QString& target,
                                const QString& text = {});
    // The page that replaces a reply refused because the database was busy; the same link.
    static QString Busy_Page(const QString& localAddress, quint16 port, const QString& target);
    // Takes the listening socket out of the library's watch behind its back, as a lost re-arm
    // would: only the watch over the listening socket brings it back.
    void dropListeningForTests();

    struct Request; // one request's state inside the library (public for the C callbacks)

private:
    void runLibrary();
    void runOnce();
    void buildPendingPages();
    // The page of `reply` goes to the suspended request `r`, which is resumed. Under the lock.
    void deliver(Request* r, Page_Reply reply);
    // Answers the page requests past their bound; the earliest bound still ahead (0: none).
    // Under the lock.
    qint64 answerOverdue(qint64 now);
    // Answers `r` past its bound: the busy page when its page was not begun, else the problem
    // page. Under the lock.
    void answerLate(Request* r);
    // The keeper thread: stands in for an owner whose loop does not turn.
    void keep();
    // A line of the window log from any thread: the owner's thread writes it.
    void log(const QString& client, const QString& message);
    quint16 boundPort() const;
    int openConnections() const;
    void armTimer();
    // Whether a connection may be taken from `address`: within its share, and in the last
    // connections only when it holds none.
    bool admits(const QString& address) const;
    // Connections wait in the listen queue and none was taken since the last look: the
    // listening socket is watched again, and if that does not help the server starts anew.
    void watchListening();
    // Closes the connections whose request is overdue; the library lets them go at its next run.
    void closeOverdueRequests();
    struct Reading;
    // Closes the connections still reading their request that are `due`, logging `message` of
    // their count once per address; gives the number of addresses.
    int closeReadingWhere(const std::function<bool(const Reading&)>& due, const std::function<QString(int)>& message);
    // When every connection is taken and others wait: closes those reading their request
    // longer than `slowSeconds`.
    bool closeSlowWhenFull(bool othersWait); // true when it closed some
    // Whether a connection from `address` is still reading its request.
    bool slowFrom(const QString& address) const;
    // The kept reply of a file of the icon folder; null when it cannot be read (logged).
    MHD_Response* staticResponse(const HttpRequestRoute::Route& route, const QString& client);

    friend struct TerminalHttpCallbacks;

    QString m_iconFolder;
    PageHandler m_pageHandler;
    LogSink m_log;
    Limits m_limits;
    MHD_Daemon* m_daemon = nullptr;
    QSocketNotifier* m_notifier = nullptr;
    QTimer* m_timer = nullptr;
    QList<Request*> m_pending; // suspended, waiting for their page
    QHash<quint64, Request*> m_inBatch; // taken into the batch being built, by number
    quint64 m_requestCount = 0;
    quint64 m_answeredLate = 0;
    QHash<QString, QByteArray> m_fixedPages;
    // Held by whoever runs the library or touches what it owns: the owner's thread or the keeper.
    mutable std::mutex m_baton;
    std::atomic<qint64> m_ownerSeen{0}; // when the owner's loop last turned (steady ms)
    std::atomic<bool> m_ownerWoken{false};
    QTimer* m_heartbeat = nullptr;
    std::mutex m_keeperMutex;
    std::condition_variable m_keeperWake;
    bool m_keeperStop = false;
    std::thread m_keeper;
    struct Static_File {
        QByteArray bytes;
        MHD_Response* response = nullptr; // sends `bytes` without copying them
    };
    QHash<QString, Static_File> m_statics; // by file name, while the server runs
    std::vector<QByteArray> m_spareReplies; // buffers of replies gone, for the next ones
    // Connections still reading their request, with their deadline on `m_clock` and socket.
    struct Reading {
        qint64 deadline = 0;
        int socket = -1;
        qint64 since = 0; // on the steady clock, whatever clock the tests set
    };
    QHash<MHD_Connection*, Reading> m_reading;
    Clock m_clock;
    bool m_buildQueued = false;
    quint64 m_batch = 0;
    bool m_inRun = false;
    bool m_building = false;
    QHash<MHD_Connection*, QString> m_addressOf; // every open connection's peer address
    QHash<QString, int> m_openFrom;              // open connections by address
    int m_peakOpen = 0;                          // the most open during the current run
    quint64 m_accepted = 0;                      // connections taken from the listen queue
    quint64 m_acceptedAtWatch = 0;
    int m_stuckLooks = 0;
    QTimer* m_watch = nullptr;
};
