/*
 * Takes jobs on a loopback TCP port with a worker thread, one job per connection. The constructor
 * opens the stop pipe and the listener before it starts the thread; the thread appends each
 * finished job under the mutex and then queues the signal that wakes waitForJobs. The destructor
 * writes to the pipe, joins the thread and only then closes the descriptors.
 */
#include "AppSocketPeer.h"

#include <QEventLoop>
#include <QTimer>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

AppSocketPeer::AppSocketPeer()
{
    if (pipe2(stopPipe_, O_CLOEXEC) != 0)
        return;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 16) != 0
        || getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        close(fd);
        return;
    }
    listenFd_ = fd;
    port_ = ntohs(addr.sin_port);
    // Started last, since serve() reads listenFd_ and the pipe without a lock; after an earlier
    // return there is no thread to join.
    thread_ = std::thread([this] { serve(); });
}

AppSocketPeer::~AppSocketPeer()
{
    if (thread_.joinable()) {
        const char stop = 1;
        // The byte is never read, so the pipe stays readable and ends whichever poll in serve()
        // sees it first.
        [[maybe_unused]] const auto n = write(stopPipe_[1], &stop, 1);
        thread_.join();
    }
    for (int fd : {listenFd_, stopPipe_[0], stopPipe_[1]})
        if (fd >= 0)
            close(fd);
}

QString AppSocketPeer::deviceUri() const
{
    return QStringLiteral("socket://127.0.0.1:%1").arg(port_);
}

QList<QByteArray> AppSocketPeer::jobs() const
{
    std::lock_guard lock(mutex_);
    return jobs_;
}

int AppSocketPeer::jobCount() const
{
    std::lock_guard lock(mutex_);
    return int(jobs_.size());
}

bool AppSocketPeer::waitForJobs(int count, int ms)
{
    if (jobCount() >= count)
        return true;
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    // For a caller on the peer's own thread, a job that lands after the check above is not missed:
    // its signal is queued and delivered only once the loop runs.
    connect(this, &AppSocketPeer::jobReceived, &loop, [&] {
        if (jobCount() >= count)
            loop.quit();
    });
    limit.start(ms);
    loop.exec();
    return jobCount() >= count;
}

// One connection at a time: the queue sends its jobs one after another, and reading each to
// its end keeps the jobs apart.
void AppSocketPeer::serve()
{
    while (true) {
        pollfd wait[2] = {{listenFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
        if (poll(wait, 2, -1) < 0)
            continue;
        if (wait[1].revents)
            return;
        const int conn = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (conn < 0)
            continue;
        QByteArray job;
        bool stopped = false;
        while (true) {
            pollfd io[2] = {{conn, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
            if (poll(io, 2, -1) < 0)
                continue;
            // Looked at before the data, so a job cut off by the stop is dropped, not stored.
            if (io[1].revents) {
                stopped = true;
                break;
            }
            char buf[65536];
            const ssize_t n = read(conn, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            // A connection closed without sending anything still counts as a job, an empty one.
            if (n <= 0)
                break;
            job.append(buf, n);
        }
        close(conn);
        if (stopped)
            return;
        {
            std::lock_guard lock(mutex_);
            jobs_.append(job);
        }
        QMetaObject::invokeMethod(this, [this] { emit jobReceived(); }, Qt::QueuedConnection);
    }
}
