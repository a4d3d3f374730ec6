/*
 * Runs a cupsd for one test and drives it with the stock CUPS command-line tools. The constructor
 * writes a configuration into a temporary folder, launches the daemon on a free loopback port and,
 * once a TCP probe succeeds, points the process's environment and libcups at it; the destructor
 * stops the daemon and puts both back. Queue changes and job queries go through run(), which
 * reports failure through a flag and toolError_. Job queries parse ipptool's output with
 * attributeLines(), from which jobIds() and jobAttributes() build what the smaller readers use.
 */
#include "PrivateCups.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <csignal>
#include <dlfcn.h>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// The queue's device: one connection per job, the job's file sent once. Exit 1 (failed) when
// nobody listens, so that the job is aborted rather than retried.
const char* const kBackend = R"SH(#!/bin/bash
if [ $# -eq 0 ]; then echo 'network socket "Unknown" "AppSocket (test)"'; exit 0; fi
rest=${DEVICE_URI#socket://}
host=${rest%%:*}
port=${rest#*:}
port=${port%%[/?]*}
exec 3<>"/dev/tcp/$host/$port" || exit 1
cat "${6:-/dev/stdin}" >&3 || exit 1
exec 3>&-
exit 0
)SH";

// `which-jobs all` brings back finished and aborted jobs too; without it Get-Jobs lists only jobs
// not yet completed. `my-jobs false` includes the jobs of other user names. A status other than
// successful-ok makes ipptool exit with an error, which run() turns into `ok` false.
const char* const kGetJobs = R"({
  OPERATION Get-Jobs
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR name requesting-user-name $user
  ATTR keyword which-jobs all
  ATTR boolean my-jobs false
  ATTR keyword requested-attributes job-id
  STATUS successful-ok
}
)";

const char* const kGetJobAttributes = R"({
  OPERATION Get-Job-Attributes
  GROUP operation-attributes-tag
  ATTR charset attributes-charset utf-8
  ATTR naturalLanguage attributes-natural-language en
  ATTR uri printer-uri $uri
  ATTR integer job-id $job
  ATTR name requesting-user-name $user
  ATTR keyword requested-attributes all
  STATUS successful-ok
}
)";

QString findTool(const QString& name)
{
    // /usr/sbin is not on an ordinary user's PATH.
    QString path = QStandardPaths::findExecutable(name);
    if (path.isEmpty())
        path = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
    return path;
}

bool writeFile(const QString& path, const QByteArray& bytes, QFileDevice::Permissions mode)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size()
        && f.setPermissions(mode);
}

// libcups remembers the server it asked first; told again here, it drops the old connection.
// Qt's print support reaches CUPS through the same libcups (loaded once per process).
void tellLibcups(const char* server)
{
    using SetServer = void (*)(const char*);
    void* lib = dlopen("libcups.so.2", RTLD_LAZY | RTLD_NOLOAD);
    if (!lib)
        lib = dlopen("libcups.so.2", RTLD_LAZY);
    if (!lib)
        return;
    if (auto set = reinterpret_cast<SetServer>(dlsym(lib, "cupsSetServer")))
        set(server);
    // Kept loaded: the print plugin uses it for the rest of the process.
}

quint16 freePort()
{
    // Port 0 lets the kernel pick an unused port. The probe closes when it goes out of scope, so
    // the number comes back free but not reserved; 0 means that listening failed.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}

} // namespace

PrivateCups::PrivateCups()
{
    // Read before anything sets the variable. The flag is kept apart from the value because an
    // empty CUPS_SERVER and an unset one both read as an empty array, and the destructor has to
    // tell them apart.
    hadPreviousServer_ = qEnvironmentVariableIsSet("CUPS_SERVER");
    previousServer_ = qgetenv("CUPS_SERVER");
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return;
    }
    QString why;
    // A port seen free can be taken before cupsd binds it: try another.
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (startOnce(why)) {
            // Environment and libcups are switched only after the server answers, so a failed
            // start leaves both as they were.
            qputenv("CUPS_SERVER", server().toUtf8());
            tellLibcups(server().toUtf8().constData());
            return;
        }
        stop();
    }
    // The added line break keeps error_ non-empty even when the log is empty, which matters
    // because started() tests only that. `why` comes from the last attempt.
    error_ = why + QStringLiteral("\n") + log().right(4000);
}

PrivateCups::~PrivateCups()
{
    // The server must be gone before the members are destroyed, since dir_ then deletes the folder
    // it writes to.
    stop();
    if (hadPreviousServer_)
        qputenv("CUPS_SERVER", previousServer_);
    else
        qunsetenv("CUPS_SERVER");
    tellLibcups(hadPreviousServer_ ? previousServer_.constData() : nullptr);
}

QString PrivateCups::server() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port_);
}

QString PrivateCups::log() const
{
    QFile f(dir_.filePath(QStringLiteral("log/error_log")));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Can run again in the same folder on a retry: mkpath() accepts folders that exist, the files are
// truncated and rewritten, and links already there stay.
bool PrivateCups::writeConfig(quint16 port, QString& why)
{
    const QDir d(dir_.path());
    for (const char* sub : {"root", "spool", "cache", "state", "tmp", "log", "bin", "bin/backend"}) {
        if (!d.mkpath(QString::fromLatin1(sub))) {
            why = QStringLiteral("cannot create %1").arg(QString::fromLatin1(sub));
            return false;
        }
    }
    const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    const auto open = owner | QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
                      | QFileDevice::ExeOther;
    QFile::setPermissions(d.filePath(QStringLiteral("tmp")), owner);
    QFile::setPermissions(d.filePath(QStringLiteral("spool")), owner);
    QFile::setPermissions(d.filePath(QStringLiteral("bin/backend")), open);

    // The server's programs are the system's; only the backend is ours. cupsd checks, when it
    // runs as root, that a backend and its folder belong to root and are written by no one
    // else; a backend of mode 0700 then runs as root, otherwise as the configured user.
    for (const char* sub : {"daemon", "filter", "cgi-bin", "notifier", "monitor", "driver"}) {
        const QString system = QStringLiteral("/usr/lib/cups/") + QString::fromLatin1(sub);
        if (QFileInfo::exists(system))
            QFile::link(system, d.filePath(QStringLiteral("bin/") + QString::fromLatin1(sub)));
    }
    if (!writeFile(d.filePath(QStringLiteral("bin/backend/socket")), kBackend, owner)) {
        why = QStringLiteral("cannot write the backend");
        return false;
    }

    const QString root = dir_.path();
    QByteArray conf;
    conf += "Listen 127.0.0.1:" + QByteArray::number(port) + "\n";
    conf += "LogLevel debug\nMaxLogSize 0\nBrowsing No\nWebInterface No\nDefaultShared No\n";
    // Jobs and their files stay after printing, so their attributes can be read.
    conf += "PreserveJobHistory Yes\nPreserveJobFiles Yes\nMaxJobs 0\n";
    // A job whose device does not answer ends at once instead of being retried later.
    conf += "ErrorPolicy abort-job\n";
    // Only this machine reaches the server, and everything is allowed without logging on.
    conf += "DefaultAuthType None\n";
    conf += "<Location />\n  Order deny,allow\n  Deny all\n  Allow 127.0.0.1\n</Location>\n";
    // `<Limit All>` covers every IPP operation, so lpadmin, cupsreject and cupsaccept work without
    // a password. The private access and values lines stop the server from withholding job details
    // from users who do not own the job.
    conf += "<Policy default>\n  JobPrivateAccess all\n  JobPrivateValues none\n"
            "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
            "  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";

    QByteArray files;
    // Makes a path below the temporary folder absolute: the key ErrorLog with log/error_log names
    // the very file that log() reads.
    const auto line = [&](const char* key, const QString& sub) {
        files += QByteArray(key) + ' ' + QDir(root).filePath(sub).toUtf8() + '\n';
    };
    line("ServerRoot", QStringLiteral("root"));
    line("RequestRoot", QStringLiteral("spool"));
    line("CacheDir", QStringLiteral("cache"));
    line("StateDir", QStringLiteral("state"));
    line("TempDir", QStringLiteral("tmp"));
    line("ServerBin", QStringLiteral("bin"));
    line("AccessLog", QStringLiteral("log/access_log"));
    line("ErrorLog", QStringLiteral("log/error_log"));
    line("PageLog", QStringLiteral("log/page_log"));
    line("Printcap", QStringLiteral("printcap"));
    files += "DataDir /usr/share/cups\nFileDevice No\n";
    // cupsd refuses to work as root's user; as an ordinary user it works as that user.
    if (geteuid() != 0) {
        if (const passwd* pw = getpwuid(geteuid()))
            files += "User " + QByteArray(pw->pw_name) + '\n';
        if (const group* gr = getgrgid(getegid())) {
            files += "Group " + QByteArray(gr->gr_name) + '\n';
            files += "SystemGroup " + QByteArray(gr->gr_name) + '\n';
        }
    }
    if (!writeFile(d.filePath(QStringLiteral("cupsd.conf")), conf, owner & ~QFileDevice::ExeOwner)
        || !writeFile(d.filePath(QStringLiteral("cups-files.conf")), files, owner & ~QFileDevice::ExeOwner)) {
        why = QStringLiteral("cannot write the configuration");
        return false;
    }
    return true;
}

// Works in a fixed order: find the program, pick a port, write that port into the configuration,
// start the daemon, wait until it accepts connections. When this returns false, cupsd_ may still
// hold a live process, so the caller has to call stop().
bool PrivateCups::startOnce(QString& why)
{
    const QString cupsd = findTool(QStringLiteral("cupsd"));
    if (cupsd.isEmpty()) {
        why = QStringLiteral("cupsd not found: install cups-daemon (scripts/deps.sh test)");
        return false;
    }
    port_ = freePort();
    if (port_ == 0) {
        why = QStringLiteral("no free port on 127.0.0.1");
        return false;
    }
    if (!writeConfig(port_, why))
        return false;
    cupsd_ = std::make_unique<QProcess>();
    cupsd_->setProcessChannelMode(QProcess::MergedChannels);
    // Both output streams go to a file, so no pipe can fill up and block the daemon while nobody
    // reads. The log folder must exist by now; writeConfig() creates it.
    cupsd_->setStandardOutputFile(dir_.filePath(QStringLiteral("log/cupsd.out")));
    const pid_t parent = getpid();
    // A group of its own, so that stopping it reaches the backends it started; and it dies with
    // the test even when the test crashes before its destructor runs.
    cupsd_->setChildProcessModifier([parent] {
        // Makes the child's process ID its group ID as well, which is why stop() can signal the
        // group through processId().
        setsid();
        // The kernel sends this signal when the thread that started the child ends, so the fixture
        // must be created on a thread that outlives it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the test died before prctl() took hold, no signal would come; a changed parent ID
        // reveals that, and the child exits before it becomes cupsd.
        if (getppid() != parent)
            _exit(1);
    });
    // `-f` keeps cupsd in the foreground, so the process QProcess watches is the server itself.
    // `-c` and `-s` name both configuration files, so the system's own are not used.
    cupsd_->start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), dir_.filePath(QStringLiteral("cupsd.conf")),
                          QStringLiteral("-s"), dir_.filePath(QStringLiteral("cups-files.conf"))});
    if (!cupsd_->waitForStarted(10000)) {
        why = QStringLiteral("cupsd did not start: ") + cupsd_->errorString();
        return false;
    }
    if (!waitUntilListening(15000)) {
        why = QStringLiteral("cupsd is not listening on ") + server();
        return false;
    }
    return true;
}

bool PrivateCups::waitUntilListening(int ms)
{
    QElapsedTimer spent;
    spent.start();
    while (spent.elapsed() < ms) {
        if (cupsd_->state() == QProcess::NotRunning)
            return false;
        QTcpSocket probe;
        QEventLoop loop;
        QTimer limit;
        limit.setSingleShot(true);
        QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(&probe, &QTcpSocket::connected, &loop, &QEventLoop::quit);
        // The delay also covers an error raised inside connectToHost(), before exec(): a quit()
        // called then would be lost, whereas the timer fires once the loop runs.
        QObject::connect(&probe, &QTcpSocket::errorOccurred, &loop, [&] {
            // Refused: not yet listening; ask again a little later.
            QTimer::singleShot(50, &loop, &QEventLoop::quit);
        });
        limit.start(1000);
        probe.connectToHost(QHostAddress::LocalHost, port_);
        loop.exec();
        if (probe.state() == QAbstractSocket::ConnectedState)
            return true;
    }
    return false;
}

void PrivateCups::stop()
{
    if (!cupsd_)
        return;
    if (cupsd_->state() != QProcess::NotRunning) {
        // processId() is 0 once the process has ended, and kill() with a group of 0 would signal
        // the test's own group; hence the check of the state first.
        const pid_t group = pid_t(cupsd_->processId());
        ::kill(-group, SIGTERM);
        if (!cupsd_->waitForFinished(10000)) {
            ::kill(-group, SIGKILL);
            cupsd_->waitForFinished(5000);
        }
    }
    cupsd_.reset();
}

// `ok` must point to a bool, as it is written without a check. toolError_ is set on failure but
// not cleared on success, so it can describe an older call.
QString PrivateCups::run(const QString& program, const QStringList& args, bool* ok) const
{
    *ok = false;
    const QString path = findTool(program);
    if (path.isEmpty()) {
        toolError_ = program + QStringLiteral(" not found: install cups-client and cups-ipp-utils (scripts/deps.sh test)");
        return toolError_;
    }
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CUPS_SERVER"), server());
    // A fixed locale keeps the tools' output untranslated and in UTF-8, which fromUtf8() and
    // attributeLines() depend on.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    p.setProcessEnvironment(env);
    p.start(path, args);
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished(5000);
        toolError_ = program + QStringLiteral(" did not finish");
        return toolError_;
    }
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        toolError_ = program + QStringLiteral(": ") + err + out;
        return err.isEmpty() ? out : err;
    }
    *ok = true;
    return out;
}

QString PrivateCups::addQueue(const QString& name, const QString& deviceUri)
{
    // `-E` has to follow `-p`: there it enables the queue and lets it accept jobs, while ahead of
    // it the same option asks for encryption.
    bool ok = false;
    // CUPS 2.4 warns that raw queues are deprecated, and makes them.
    const QString msg = run(QStringLiteral("lpadmin"),
                            {QStringLiteral("-h"), server(), QStringLiteral("-p"), name, QStringLiteral("-E"),
                             QStringLiteral("-v"), deviceUri, QStringLiteral("-m"), QStringLiteral("raw")},
                            &ok);
    return ok ? QString() : (msg.isEmpty() ? QStringLiteral("lpadmin failed") : msg);
}

QString PrivateCups::removeQueue(const QString& name)
{
    bool ok = false;
    const QString msg = run(QStringLiteral("lpadmin"), {QStringLiteral("-h"), server(), QStringLiteral("-x"), name}, &ok);
    return ok ? QString() : (msg.isEmpty() ? QStringLiteral("lpadmin failed") : msg);
}

QString PrivateCups::rejectJobs(const QString& name)
{
    bool ok = false;
    const QString msg = run(QStringLiteral("cupsreject"), {QStringLiteral("-h"), server(), name}, &ok);
    return ok ? QString() : (msg.isEmpty() ? QStringLiteral("cupsreject failed") : msg);
}

QString PrivateCups::acceptJobs(const QString& name)
{
    bool ok = false;
    const QString msg = run(QStringLiteral("cupsaccept"), {QStringLiteral("-h"), server(), name}, &ok);
    return ok ? QString() : (msg.isEmpty() ? QStringLiteral("cupsaccept failed") : msg);
}

QString PrivateCups::deadDeviceUri()
{
    // freePort() has closed its probe by the time the URI is built, so the backend's connection is
    // refused, it exits 1 and the abort-job policy ends the job.
    return QStringLiteral("socket://127.0.0.1:%1").arg(freePort());
}

QString PrivateCups::ipptool(const QString& queue, const QString& testFile, const QStringList& vars, bool* ok) const
{
    const QString file = dir_.filePath(testFile);
    // The request files are written on first use and reused afterwards. Any name but get-jobs.test
    // gets the Get-Job-Attributes body, so a third request would need its own case here.
    if (!QFile::exists(file)) {
        const QByteArray body = testFile == QLatin1String("get-jobs.test") ? kGetJobs : kGetJobAttributes;
        writeFile(file, body, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QStringList args{QStringLiteral("-tv")};
    const passwd* pw = getpwuid(geteuid());
    args << QStringLiteral("-d") << QStringLiteral("user=") + QString::fromUtf8(pw ? pw->pw_name : "root");
    for (const QString& v : vars)
        args << QStringLiteral("-d") << v;
    args << QStringLiteral("ipp://%1/printers/%2").arg(server(), queue) << file;
    return run(QStringLiteral("ipptool"), args, ok);
}

namespace {

// "    name (type) = value" lines of ipptool -v, the response's attributes.
QList<std::pair<QString, QString>> attributeLines(const QString& out)
{
    // An indented `copies (integer) = 2` gives the captures copies, integer and 2, of which the
    // type is dropped. Lines that start at the left edge do not match.
    static const QRegularExpression line(QStringLiteral(R"(^\s+([a-z][a-z0-9-]*) \(([^)]*)\) = (.*)$)"));
    QList<std::pair<QString, QString>> result;
    bool inResponse = false;
    for (const QString& l : out.split(QLatin1Char('\n'))) {
        // ipptool -v first prints the request's attributes in the same layout, and for a job query
        // these include job-id; only what follows this mark belongs to the answer.
        if (l.contains(QLatin1String("RECEIVED:")))
            inResponse = true;
        if (!inResponse)
            continue;
        const auto m = line.match(l);
        if (m.hasMatch())
            result.append({m.captured(1), m.captured(3).trimmed()});
    }
    return result;
}

} // namespace

QList<int> PrivateCups::jobIds(const QString& queue) const
{
    bool ok = false;
    const QString out = ipptool(queue, QStringLiteral("get-jobs.test"), {}, &ok);
    QList<int> ids;
    if (!ok)
        return ids;
    for (const auto& [name, value] : attributeLines(out))
        if (name == QLatin1String("job-id"))
            ids.append(value.toInt());
    // CUPS numbers jobs upwards, so ascending order is oldest first however the server lists them;
    // lastJob() relies on it.
    std::sort(ids.begin(), ids.end());
    return ids;
}

int PrivateCups::lastJob(const QString& queue) const
{
    const QList<int> ids = jobIds(queue);
    return ids.isEmpty() ? 0 : ids.last();
}

QMap<QString, QString> PrivateCups::jobAttributes(const QString& queue, int jobId) const
{
    bool ok = false;
    const QString out = ipptool(queue, QStringLiteral("get-job-attributes.test"),
                                {QStringLiteral("job=%1").arg(jobId)}, &ok);
    QMap<QString, QString> attributes;
    if (!ok)
        return attributes;
    for (const auto& [name, value] : attributeLines(out))
        attributes.insert(name, value);
    return attributes;
}

int PrivateCups::copies(const QString& queue, int jobId) const
{
    const auto a = jobAttributes(queue, jobId);
    return a.contains(QStringLiteral("copies")) ? a.value(QStringLiteral("copies")).toInt() : 1;
}

QString PrivateCups::orientation(const QString& queue, int jobId) const
{
    const auto a = jobAttributes(queue, jobId);
    // orientation-requested wins even when landscape is set as well. With landscape=false alone
    // the result is empty, not "portrait".
    if (a.contains(QStringLiteral("orientation-requested")))
        return a.value(QStringLiteral("orientation-requested"));
    return a.value(QStringLiteral("landscape")) == QLatin1String("true") ? QStringLiteral("landscape") : QString();
}

QString PrivateCups::jobState(const QString& queue, int jobId) const
{
    return jobAttributes(queue, jobId).value(QStringLiteral("job-state"));
}

bool PrivateCups::waitForJobState(const QString& queue, int jobId, const QStringList& states, int ms) const
{
    QElapsedTimer spent;
    spent.start();
    while (true) {
        // The state is looked at before the clock, so even `ms` 0 asks once. Each look runs
        // ipptool and blocks until it ends, so the call can take longer than `ms`.
        if (states.contains(jobState(queue, jobId)))
            return true;
        if (spent.elapsed() >= ms)
            return false;
        // Asked again after a short pause; the thread's events are served meanwhile.
        QEventLoop loop;
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
        loop.exec();
    }
}
