#pragma once

#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// A CUPS server of the test's own (`cupsd -f`, cups-daemon) in a temporary folder: its
// configuration, spool, kept jobs, logs and state live there, it listens on a free port of
// 127.0.0.1 only and knows only the queues the test adds. While it runs, `CUPS_SERVER` names it
// (for the test's process and libcups on the creating thread), so Qt's print support and the
// printer lists see only its queues; the destructor stops it and its children and restores the
// previous server. Runs as root or as an ordinary user. Used on one thread, the test's.
//
// Queues are raw: what the program prints reaches the queue's device unchanged. Devices are
// `socket://127.0.0.1:PORT` (an AppSocketPeer); a small backend of the fixture's own sends each
// job in one connection, once, whatever its copies, and fails the job (it is aborted) when
// nobody listens. Jobs are kept after printing; their attributes (copies, orientation) are read
// with ipptool.
class PrivateCups {
public:
    PrivateCups();
    ~PrivateCups();
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    // False when the server did not start; error() says why, with the end of its log.
    bool started() const { return error_.isEmpty(); }
    QString error() const { return error_; }
    // "127.0.0.1:PORT"
    QString server() const;
    QString folder() const { return dir_.path(); }
    // The server's log (error_log), for a failing test's message.
    QString log() const;
    // What the last CUPS tool that failed said.
    QString toolError() const { return toolError_; }

    // Adds a raw queue, enabled and accepting, that prints to `deviceUri`. Returns an empty
    // string, or lpadmin's message.
    QString addQueue(const QString& name, const QString& deviceUri);
    QString removeQueue(const QString& name);
    // The queue refuses new jobs (`cupsreject`), or takes them again (`cupsaccept`). Returns an
    // empty string, or the tool's message.
    QString rejectJobs(const QString& name);
    QString acceptJobs(const QString& name);
    // A device on a port of 127.0.0.1 that nobody listens on.
    static QString deadDeviceUri();

    // The queue's jobs, every state, oldest first; empty when there are none or on error.
    QList<int> jobIds(const QString& queue) const;
    // The newest job of the queue, 0 when none.
    int lastJob(const QString& queue) const;
    // A job's attributes as ipptool shows them (name → value, lists comma-separated); empty
    // on error.
    QMap<QString, QString> jobAttributes(const QString& queue, int jobId) const;
    // The job's copies ("copies", 1 when not given).
    int copies(const QString& queue, int jobId) const;
    // The job's orientation: "orientation-requested" ("portrait", "landscape", ...) when
    // given, else "landscape" when the job's option of that name is true, else "". Qt turns a
    // landscape page itself (a wide PDF page, sent with landscape=false): tests of Qt's jobs
    // look at the page's shape (PrintedPdf::page).
    QString orientation(const QString& queue, int jobId) const;
    // The job's "job-state" ("pending", "processing", "completed", "aborted", ...).
    QString jobState(const QString& queue, int jobId) const;
    // Waits, serving the thread's events, until the job's state is one of `states` or `ms`
    // milliseconds have passed. True when it got there.
    bool waitForJobState(const QString& queue, int jobId, const QStringList& states, int ms = 30000) const;

private:
    bool startOnce(QString& why);
    void stop();
    bool writeConfig(quint16 port, QString& why);
    bool waitUntilListening(int ms);
    // Runs a CUPS tool for at most 30 s; its standard output, or with `ok` false its messages.
    QString run(const QString& program, const QStringList& args, bool* ok) const;
    QString ipptool(const QString& queue, const QString& testFile, const QStringList& vars, bool* ok) const;

    QTemporaryDir dir_;
    std::unique_ptr<QProcess> cupsd_;
    quint16 port_ = 0;
    QString error_;
    mutable QString toolError_;
    QByteArray previousServer_;
    bool hadPreviousServer_ = false;
};
