/*
 * Gives the program its desktop services on a Unix system through Qt and a few POSIX calls:
 * finding folders, downloading a file, reading the version text embedded in a program, and
 * starting other programs. The functions keep no state between calls. Opening a page in the
 * browser puts its profile into the per-user temporary folder, and starting a program takes the
 * working directory from the program's own path. The download and the browser call return only
 * when their work has ended, but run a local event loop meanwhile, so the caller's timers and
 * window events still fire and may re-enter its code.
 */
#include "ModuleWindows.h"

#include "DbError.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace ModuleWindows {

namespace {

// A folder is ours when it is a real directory (not a link), owned by us and closed to others.
bool isPrivateFolder(const QByteArray& path)
{
    // lstat looks at the entry itself; stat would follow a link and report the owner and type of
    // its target.
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    // Group and other bits are removed, not just refused: 0755 & 077 leaves 055, so the folder is
    // set to 0700, while 0700 & 077 is 0 and needs no change.
    if ((st.st_mode & 077) != 0 && ::chmod(path.constData(), 0700) != 0)
        return false;
    return true;
}

QString withSeparator(const QString& path)
{
    return path.endsWith(QLatin1Char('/')) ? path : path + QLatin1Char('/');
}

} // namespace

QString Get_Temp_Folder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    const QString fixed = QDir(base).filePath(QStringLiteral("ordolin-%1").arg(::geteuid()));
    const QByteArray fixedPath = QFile::encodeName(fixed);
    // EEXIST is the normal case after the first run; a folder that was already there counts only
    // if it passes isPrivateFolder.
    if (::mkdir(fixedPath.constData(), 0700) == 0 || errno == EEXIST) {
        if (isPrivateFolder(fixedPath))
            return withSeparator(fixed);
    }
    // The fixed name is taken by someone else: use a fresh private folder for this run.
    QByteArray templ = QFile::encodeName(QDir(base).filePath(QStringLiteral("ordolin-XXXXXX")));
    // mkdtemp writes the chosen name over the X characters in templ, so the path is read back from
    // that buffer. Two calls that come this far return different folders.
    if (::mkdtemp(templ.data()) != nullptr)
        return withSeparator(QFile::decodeName(templ));
    return {};
}

QString Get_Computer_Name()
{
    const QString name = QSysInfo::machineHostName();
    if (name.isEmpty())
        throw DbError(QStringLiteral("A system call returned an error code of %1").arg(errno));
    return name;
}

// The generic locations carry no application name, so callers append their own subfolder. Unlike
// Get_Temp_Folder, the path comes without a trailing slash; an unknown csidl gives an empty
// string.
QString Get_Special_Folder(long csidl)
{
    QStandardPaths::StandardLocation loc;
    switch (csidl) {
    case CSIDL_DESKTOP:
        loc = QStandardPaths::DesktopLocation;
        break;
    case CSIDL_PERSONAL:
        loc = QStandardPaths::DocumentsLocation;
        break;
    case CSIDL_APPDATA:
        loc = QStandardPaths::GenericConfigLocation;
        break;
    case CSIDL_LOCAL_APPDATA:
        loc = QStandardPaths::GenericDataLocation;
        break;
    default:
        return {};
    }
    return QStandardPaths::writableLocation(loc);
}

bool Download_Url_To_File(const QString& url, const QString& file, int timeoutMs)
{
    const QUrl u(url);
    if (!u.isValid() || (u.scheme() != QLatin1String("http") && u.scheme() != QLatin1String("https")))
        return false;
    QNetworkAccessManager nam;
    QNetworkRequest request(u);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);

    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // or aborted download leaves an earlier file untouched.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    QNetworkReply* reply = nam.get(request);
    bool writeFailed = false;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        if (out.write(reply->readAll()) < 0)
            writeFailed = true;
    });
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    // The timer limits the whole transfer, redirects included, not the pause between packets.
    // abort() makes the reply finish with an error, which ends the loop and fails the check below.
    QObject::connect(&timer, &QTimer::timeout, reply, &QNetworkReply::abort);
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    timer.start(timeoutMs);
    // A reply that has already finished would not emit the signal again, and the loop would never
    // quit.
    if (!reply->isFinished())
        loop.exec();
    if (reply->bytesAvailable() > 0 && out.write(reply->readAll()) < 0)
        writeFailed = true;
    // Without an HTTP answer the attribute is empty and gives 0, which lies outside 200 to 299.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300 && !writeFailed;
    reply->deleteLater();
    if (!ok) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

namespace {
// Put together at run time, so that only a real block carries the whole marker.
QByteArray versionMarker()
{
    return QByteArray("ORDOLIN-VERSION") + QByteArray("-BLOCK:");
}
} // namespace

// Each marker found is tried as the start of a block: one line per field, each at most 255 bytes
// and free of control characters. `info` is filled only from a complete block, otherwise its
// fields stay empty.
bool Parse_Version_Block(const QByteArray& bytes, File_Version_Info& info)
{
    info.fill(QString());
    const QByteArray marker = versionMarker();
    qsizetype at = 0;
    while ((at = bytes.indexOf(marker, at)) >= 0) {
        qsizetype pos = at + marker.size();
        // After a failed attempt the search goes on right behind this marker, so a real block
        // inside the rejected bytes is still found.
        at = pos;
        File_Version_Info read;
        bool ok = true;
        for (QString& field : read) {
            const qsizetype end = bytes.indexOf('\n', pos);
            if (end < 0 || end - pos > 255) {
                ok = false;
                break;
            }
            const QByteArray raw = bytes.mid(pos, end - pos);
            // The cast matters where char is signed: the bytes of a UTF-8 letter such as "ş" would
            // be negative and fail the comparison.
            for (char c : raw)
                ok = ok && static_cast<unsigned char>(c) >= 32;
            field = QString::fromUtf8(raw);
            pos = end + 1;
        }
        // A block is a string constant: its last line is followed by its terminating NUL.
        if (ok && pos < bytes.size() && bytes[pos] == '\0') {
            info = read;
            return true;
        }
    }
    return false;
}

bool Get_File_Version_Info(const QString& file, File_Version_Info& info)
{
    info.fill(QString());
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Programs are a few megabytes; refuse to read anything absurdly large.
    if (f.size() > 512LL * 1024 * 1024)
        return false;
    return Parse_Version_Block(f.readAll(), info);
}

// "/opt/app/prog" gives "/opt/app"; a path without a slash gives an empty string, as does "/prog".
QString Get_Parent_Folder(const QString& path)
{
    const qsizetype at = path.lastIndexOf(QLatin1Char('/'));
    return at < 0 ? QString() : path.left(at);
}

bool Shell_Execute_Program(const QString& file, const QStringList& parameters, bool elevate)
{
    QString program = file;
    QStringList args = parameters;
    const QString folder = Get_Parent_Folder(file);
    // Rights are raised only when the program's folder is not writable for the user. The call then
    // becomes pkexec with the program as first argument; without pkexec the program starts with
    // the user's own rights.
    if (elevate && !folder.isEmpty() && !QFileInfo(folder).isWritable()) {
        const QString pkexec = QStandardPaths::findExecutable(QStringLiteral("pkexec"));
        if (!pkexec.isEmpty()) {
            args.prepend(program);
            program = pkexec;
        }
    }
    return QProcess::startDetached(program, args, folder);
}

ChromeResult Open_In_Chrome_App(const QString& url, const QStringList& candidates)
{
    QString browser;
    for (const QString& c : candidates) {
        // An absolute candidate must be an executable file, a bare name is looked up in PATH; the
        // first hit in list order wins.
        browser = QFileInfo(c).isAbsolute() ? (QFileInfo(c).isExecutable() ? c : QString())
                                            : QStandardPaths::findExecutable(c);
        if (!browser.isEmpty())
            break;
    }
    if (browser.isEmpty())
        return ChromeResult::NotInstalled;
    QProcess process;
    process.setProgram(browser);
    // A profile of its own makes the browser a new instance that lives as long as its window;
    // with the user's profile a running browser takes the page and this one ends at once.
    process.setArguments({QStringLiteral("--app=") + url, QStringLiteral("--no-first-run"),
                          QStringLiteral("--user-data-dir=") + QDir(Get_Temp_Folder()).filePath(QStringLiteral("browser-profile"))});
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    process.start();
    if (!process.waitForStarted(10000))
        return ChromeResult::Failed;
    // A browser that ended during waitForStarted has already sent its signal, so entering the loop
    // then would wait forever.
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    return ChromeResult::Closed;
}

QString Chrome_Error_Text(ChromeResult result)
{
    switch (result) {
    case ChromeResult::Closed:
        return {};
    case ChromeResult::NotInstalled:
        return QStringLiteral("Chrome web tarayıcısı yüklü değil.");
    case ChromeResult::Failed:
        break;
    }
    return QStringLiteral("Bilinmeyen hata");
}

} // namespace ModuleWindows
