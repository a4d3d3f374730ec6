/*
 * Carries an update from the server to the restarted program. Check_For_Update has to come first:
 * it fetches the signed info file, fills m_info and decides m_trusted, the flag without which
 * Download_Update_Files and Install_Update_Files do nothing. The downloads land in the work folder
 * under their listed names, and the install then takes the same names from there. Restart_Program
 * depends on the options alone and, when run as root, gives up those rights before starting the
 * program.
 */
#include "UpdaterLogic.h"

#include "UpdateInfoFetch.h"
#include "UpdateSignature.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

bool UpdaterLogic::Valid_Argument(const QString& argument)
{
    return argument == QLatin1String("Pravik") || argument == QLatin1String("TavloConsole");
}

// A name other than "Pravik" gets the second program's values, here and in Settings_Group, so the
// argument should have passed Valid_Argument first.
QString UpdaterLogic::Info_File_Name(const QString& program)
{
    return program == QLatin1String("Pravik") ? QStringLiteral("PRAVIK.UPDATE.INFO") : QStringLiteral("TAVLO.UPDATE.INFO");
}

QString UpdaterLogic::Settings_Group(const QString& program)
{
    return program == QLatin1String("Pravik") ? QStringLiteral("Ordolin/Vovuv Edozaz") : QStringLiteral("Ordolin/Tavlo");
}

UpdaterLogic::UpdaterLogic(Options options) : m_options(std::move(options))
{
}

QUrl UpdaterLogic::fileUrl(const QString& name) const
{
    // Trailing slashes are dropped so that the join has exactly one: "host//" gives
    // "host/download/update/...". The name is percent-encoded, so "a b#.so" becomes "a%20b%23.so"
    // and the "#" does not start a fragment.
    QString base = m_options.server.trimmed();
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + QStringLiteral("/download/update/") + QString::fromLatin1(QUrl::toPercentEncoding(name)));
}

UpdaterLogic::Check UpdaterLogic::Check_For_Update(const ProgramVersion& installed)
{
    // Cleared before anything can fail, so an early return never leaves the files of a previous
    // check installable.
    m_info = {};
    m_trusted = false;
    m_untrustedReason.clear();
    QDir().mkpath(m_options.workFolder);
    const QDir work(m_options.workFolder);
    const QString infoName = Info_File_Name(m_options.program);
    const QString infoPath = work.filePath(QStringLiteral("UPDATE.INFO"));
    const QString signaturePath = infoPath + QStringLiteral(".SIG");
    // A copy: the tighter cap and deadline hold for the info file and its signature, while the
    // update files are later fetched with the original limits.
    UpdateDownload::Limits limits = m_options.limits;
    // The cap and deadline of the main program's notice, which reads the same file.
    limits.maxBytes = UpdateInfoFetch::kMaxBytes;
    limits.totalMs = std::min(limits.totalMs, UpdateInfoFetch::kTimeoutMs);
    // A blank server address ends here without a request. The empty argument is where the file
    // downloads pass their SHA-256; the info file is vouched for by its signature instead.
    if (m_options.server.trimmed().isEmpty() || !UpdateDownload::fetch(m_network, fileUrl(infoName), infoPath, {}, limits).ok)
        return Check::Unreadable;
    const bool signatureArrived = UpdateDownload::fetch(m_network, fileUrl(infoName + QStringLiteral(".SIG")), signaturePath, {}, limits).ok;
    QFile infoFile(infoPath);
    QFile signatureFile(signaturePath);
    if (!infoFile.open(QIODevice::ReadOnly))
        return Check::Unreadable;
    // A signature that did not arrive becomes an empty one, which fails the 64-byte length test,
    // so the outcome is Untrusted and not Unreadable. Testing signatureArrived first also keeps a
    // .SIG file left by an earlier run from being read.
    const QByteArray signature = signatureArrived && signatureFile.open(QIODevice::ReadOnly) ? signatureFile.readAll() : QByteArray();
    const UpdateSignature::Checked checked = UpdateSignature::Check_Update_Info(infoFile.readAll(), signature, m_options.publicKey);
    if (!checked.valid) {
        m_untrustedReason = m_options.keyError.isEmpty() ? checked.reason : m_options.keyError;
        return Check::Untrusted;
    }
    // Must be set before offered(), which reads it. With Version_Unreadable the info stays
    // available for display, but m_trusted is still false, so nothing can be downloaded.
    m_info = checked.info;
    // A version that cannot be read is neither newer nor older: it is said as it is.
    if (!offered().valid())
        return Check::Version_Unreadable;
    // Newer and Current return with the flag set, so the installed version can also be fetched and
    // installed again. The other orders fall out of the switch and have it taken back.
    m_trusted = true;
    switch (ProgramVersion::Compare(offered(), installed)) {
    case ProgramVersion::Order::Newer: return Check::Newer;
    case ProgramVersion::Order::Same: return Check::Current;
    case ProgramVersion::Order::Older:
    case ProgramVersion::Order::Unknown: break;
    }
    // Signed yet not newer: an older release is never put back over a newer one.
    m_trusted = false;
    return Check::Older;
}

QString UpdaterLogic::File_Label(const QString& name, int position, int count)
{
    return QStringLiteral("%1 (%2/%3)").arg(name).arg(position).arg(count);
}

bool UpdaterLogic::Download_Update_Files(const std::function<void(const QString&)>& fileStarted,
                                         const std::function<void(qint64, qint64)>& progress)
{
    // Stops at the first failure: when the second of three files fails, the first stays in the
    // work folder and the third is not requested.
    m_downloadError.clear();
    if (!m_trusted)
        return false;
    const int count = int(m_info.files.size());
    for (int i = 0; i < count; ++i) {
        const ModuleGeneral::Update_File& f = m_info.files[size_t(i)];
        if (fileStarted)
            fileStarted(File_Label(f.name, i + 1, count));
        const UpdateDownload::Result r =
            UpdateDownload::fetch(m_network, fileUrl(f.name), QDir(m_options.workFolder).filePath(f.name), f.sha256, m_options.limits, progress);
        if (!r.ok) {
            m_downloadError = QStringLiteral("%1: %2").arg(f.name, r.error);
            return false;
        }
    }
    return true;
}

UpdateInstaller::Result UpdaterLogic::Install_Update_Files()
{
    // The default result has ok false and an empty failedName, which is what a call without a
    // trusted check returns.
    UpdateInstaller::Result result;
    if (!m_trusted)
        return result;
    QStringList names;
    for (const ModuleGeneral::Update_File& f : m_info.files)
        names << f.name;
    result = UpdateInstaller::Install(m_options.programFolder, m_options.workFolder, names);
    // The info file and signature are removed only after a successful install; Install has deleted
    // the downloads itself by then.
    if (result.ok) {
        QFile::remove(QDir(m_options.workFolder).filePath(QStringLiteral("UPDATE.INFO")));
        QFile::remove(QDir(m_options.workFolder).filePath(QStringLiteral("UPDATE.INFO.SIG")));
    }
    return result;
}

QString UpdaterLogic::Installed_Text() const
{
    QStringList names;
    for (const ModuleGeneral::Update_File& f : m_info.files)
        names << f.name;
    return QStringLiteral("%1 (sürüm %2, derleme %3)").arg(names.join(QStringLiteral(", ")), m_info.version).arg(m_info.compile);
}

UpdaterLogic::Restart UpdaterLogic::Restart_Program()
{
    const QString program = QDir(m_options.programFolder).filePath(m_options.program);
    if (!m_options.root)
        return QProcess::startDetached(program, {}, m_options.programFolder) ? Restart::Started : Restart::Failed;
    // Run as root through pkexec: the program starts as the user who asked for the update.
    bool ok = false;
    // An unset or malformed PKEXEC_UID leaves ok false, and uid 0 would mean starting the program
    // as root; both end as NotAsRoot.
    const uint uid = qEnvironmentVariable("PKEXEC_UID").toUInt(&ok);
    if (!ok || uid == 0)
        return Restart::NotAsRoot;
    const passwd* user = ::getpwuid(uid);
    if (!user)
        return Restart::NotAsRoot;
    // Copied because getpwuid returns a record in static storage that a later lookup may
    // overwrite.
    const gid_t gid = user->pw_gid;
    const QByteArray name = user->pw_name;
    const QByteArray path = QFile::encodeName(program);
    const QByteArray folder = QFile::encodeName(m_options.programFolder);
    // pkexec gave this process root's home: the program reads its settings from the user's.
    // The environment is made before the fork, since the child may only call exec-safe functions.
    QList<QByteArray> env;
    // The old entries are left out, not just followed by new ones, because a lookup in an
    // environment with duplicates usually finds the first.
    for (char** e = environ; *e; ++e) {
        const QByteArray entry(*e);
        if (!entry.startsWith("HOME=") && !entry.startsWith("USER=") && !entry.startsWith("LOGNAME="))
            env << entry;
    }
    env << "HOME=" + QByteArray(user->pw_dir) << "USER=" + name << "LOGNAME=" + name;
    // These pointers lead into the buffers of `env`, so `env` must not change or go away before
    // execve. The closing null marks the end of the list.
    std::vector<char*> envp;
    for (QByteArray& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return Restart::Failed;
    if (child == 0) {
        // A grandchild of its own, so that nobody has to wait for it.
        if (::fork() != 0)
            ::_exit(0);
        ::setsid();
        // The order matters: groups and gid are changed while the process still has root rights,
        // which setuid gives up for good. If any step fails the process exits, so the program is
        // never started with root rights left over. The chdir comes last and is made with the
        // user's rights.
        if (::initgroups(name.constData(), gid) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 || ::chdir(folder.constData()) != 0)
            ::_exit(127);
        char* const argv[] = {const_cast<char*>(path.constData()), nullptr};
        ::execve(path.constData(), argv, envp.data());
        ::_exit(127);
    }
    // Reaps the short-lived child so that no zombie remains; it exits right after its own fork, so
    // the wait is brief.
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? Restart::Started : Restart::Failed;
}
