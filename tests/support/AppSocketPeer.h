#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <atomic>
#include <mutex>
#include <thread>

// The printer at the far end of a private CUPS queue (PrivateCups): listens on a free port of
// 127.0.0.1 and takes one job per connection, its bytes whole, in the order the jobs arrive.
// It reads on a thread of its own, so a job arrives even while the test's thread is busy in a
// print call; waits run a local event loop on the calling thread. Stops in the destructor.
class AppSocketPeer : public QObject {
    Q_OBJECT
public:
    AppSocketPeer();
    ~AppSocketPeer() override;

    // False when no port could be opened.
    bool listening() const { return listenFd_ >= 0; }
    quint16 port() const { return port_; }
    // "socket://127.0.0.1:PORT", the device of a queue that prints here.
    QString deviceUri() const;

    // The jobs received so far (each connection's bytes, from connect to close).
    QList<QByteArray> jobs() const;
    int jobCount() const;

    // Waits until at least `count` jobs have arrived or `ms` milliseconds have passed; the
    // calling thread's events are served meanwhile. True when they arrived.
    bool waitForJobs(int count, int ms = 30000);

signals:
    // A job has arrived whole (delivered on the thread that created the peer).
    void jobReceived();

private:
    void serve();

    int listenFd_ = -1;
    int stopPipe_[2] = {-1, -1};
    quint16 port_ = 0;
    mutable std::mutex mutex_;
    QList<QByteArray> jobs_;
    std::thread thread_;
};
