/*
 * Makes one backup from start to end. Run locks the temporary folder, has the database dumped into
 * a dated file there, packs that file with the templates and the profile into the archive, and
 * writes the backup preferences last. dumpSqlite and dumpPostgres keep one contract: true on
 * success, else false with `error` filled, which Run wraps for the message box. The static helpers
 * only build names and texts, and removeLeftovers relies on the name patterns they produce.
 */
#include "BackupJob.h"

#include "ConnectionSettings.h"
#include "Database.h"
#include "DbError.h"
#include "ModulePreferences.h"
#include "PostgresDialect.h"
#include "cZipArchive.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

QString failure(const QString& error)
{
    return QStringLiteral("Yedekleme başarısız oldu\n\nHata : ") + error;
}

// A field of a password file line: ":" and "\" escaped.
QString passFileField(const QString& value)
{
    // The password file splits its lines at ":", so a value a:b\c has to be written as a\:b\\c to
    // be read back whole.
    QString out;
    for (QChar c : value) {
        if (c == QLatin1Char(':') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

} // namespace

QString BackupJob::Archive_Name(bool consoleMode, const QDateTime& openedAt)
{
    // "MM" is the month and "mm" the minute: a window opened on 5 March 2024 at 14:07 gives
    // PRV-2024-03-05-1407.ARCH. Both prefixes and the ending must stay in step with the patterns
    // in removeLeftovers.
    return (consoleMode ? QStringLiteral("TV-") : QStringLiteral("PRV-")) +
           openedAt.toString(QStringLiteral("yyyy-MM-dd-hhmm")) + QStringLiteral(".ARCH");
}

QString BackupJob::Dump_File_Name(const QDate& today)
{
    // Only the day is in the name, so a second run on the same day meets the same path; Run
    // deletes an old file there before dumping.
    return QStringLiteral("DATABASE-") + today.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".BCK");
}

QString BackupJob::Template_Path(const QString& preferenceValue)
{
    // "a.tpl;2" gives "a.tpl"; a text without ";" comes back whole and an empty one stays empty.
    return preferenceValue.section(QLatin1Char(';'), 0, 0);
}

QString BackupJob::Location_Prompt()
{
    return QStringLiteral("Lütfen bir yedekleme konumu seçin");
}

QString BackupJob::Location_Message(const QString& location, bool chosen)
{
    // While nothing is chosen the prompt wins whatever `location` holds; only a chosen path that
    // is no folder gets quoted back as invalid.
    if (chosen && QFileInfo(location).isDir())
        return {};
    if (!chosen)
        return Location_Prompt();
    return QStringLiteral("\"") + location + QStringLiteral("\"\nGeçersiz bir konum\nLütfen farklı bir yedekleme konumu seçin");
}

QString BackupJob::Dump_Path(const QDate& today) const
{
    return QDir(m_setup.tempFolder).filePath(Dump_File_Name(today));
}

QStringList BackupJob::Archive_Sources(const ModulePreferences::Preferences& prefs) const
{
    QStringList files;
    // Both ends count, so ten preferences are read, and their order is the order in the archive.
    for (int number = 301; number <= 310; ++number) {
        const QString path = ModulePreferences::Resolve_Template_File(
            Template_Path(ModulePreferences::Get_Preference(prefs, number)), m_setup.programFolder);
        // Unset preferences and missing files are passed over without a word, so a lost template
        // doesn't stop the backup of the data.
        if (!path.isEmpty() && QFileInfo(path).isFile())
            files << path;
    }
    const QString profile = QDir(m_setup.programFolder).filePath(QStringLiteral("LOCAL.XML"));
    if (QFileInfo(profile).isFile())
        files << profile;
    return files;
}

bool BackupJob::dumpSqlite(const QString& path, QString& error)
{
    // A consistent copy while other programs keep working; the target is a bound value.
    try {
        // SQLite refuses to vacuum into a file that already has content, which is why Run clears
        // the path first.
        m_setup.db->execute(QStringLiteral("VACUUM INTO ?"), {path});
    } catch (const DbError& e) {
        error = e.message();
        return false;
    }
    return true;
}

bool BackupJob::dumpPostgres(const QString& path, QString& error)
{
    // A configured program is taken as a path as it stands; only an empty setting leads to a
    // search.
    const QString program = m_setup.pgDumpProgram.isEmpty()
                                ? QStandardPaths::findExecutable(QStringLiteral("pg_dump"))
                                : m_setup.pgDumpProgram;
    if (program.isEmpty() || !QFileInfo(program).isExecutable()) {
        error = QStringLiteral("pg_dump programı bulunamadı; postgresql-client paketini kurun.");
        return false;
    }
    const ConnectionSettings& s = m_setup.db->settings();
    // With --no-password pg_dump fails instead of waiting for a prompt that nobody could answer
    // here.
    QStringList args{QStringLiteral("--format=custom"), QStringLiteral("--no-password"),
                     QStringLiteral("--file=") + path};
    // Settings without a value are left out, so that pg_dump falls back to its own defaults for
    // them.
    if (!s.host.isEmpty())
        args << QStringLiteral("--host=") + s.host;
    if (s.port > 0)
        args << QStringLiteral("--port=") + QString::number(s.port);
    if (!s.user.isEmpty())
        args << QStringLiteral("--username=") + s.user;
    // A connection confined to one schema by its search path backs up that schema.
    static const QRegularExpression searchPath(QStringLiteral("search_path=([A-Za-z_][A-Za-z0-9_]*)"));
    // An option holding "search_path=shop,public" captures "shop", since the name ends at the
    // comma. When no option matches, no --schema is passed and the whole database is dumped.
    for (const QString& option : s.options) {
        const QRegularExpressionMatch m = searchPath.match(option);
        if (m.hasMatch()) {
            // With the trigram extension that its search indexes use, which lives apart.
            args << QStringLiteral("--schema=") + m.captured(1)
                 << QStringLiteral("--schema=") + QLatin1StringView(PostgresDialect::kTrigramSchema)
                 << QStringLiteral("--extension=pg_trgm");
        }
    }
    if (!s.databaseName.isEmpty())
        args << QStringLiteral("--dbname=") + s.databaseName;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password goes through a private password file, never the command line.
    QTemporaryFile passFile(QDir(m_setup.tempFolder).filePath(QStringLiteral("pgpass-XXXXXX")));
    // passFile is declared outside this block because its destructor deletes the file, which must
    // still be there while pg_dump runs.
    if (!s.password.isEmpty()) {
        if (!passFile.open()) {
            error = passFile.errorString();
            return false;
        }
        // PostgreSQL's client library ignores a password file that group or others can read. The
        // mode is set before the password is written.
        passFile.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // The four stars match any host, port, database and user, so the single line fits whatever
        // connection the arguments describe.
        passFile.write(QStringLiteral("*:*:*:*:%1\n").arg(passFileField(s.password)).toUtf8());
        // Closing flushes the line to disk for pg_dump to read; the file itself stays until
        // passFile is destroyed.
        passFile.close();
        env.insert(QStringLiteral("PGPASSFILE"), passFile.fileName());
        // An inherited PGPASSWORD would take precedence over the password file.
        env.remove(QStringLiteral("PGPASSWORD"));
    }

    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    p.setProcessEnvironment(env);
    // The local loop keeps events flowing while pg_dump works, so other handlers of this thread
    // can run before this function returns.
    QEventLoop loop;
    bool failedToStart = false;
    QObject::connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&p, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        // A crash also arrives here, but finished follows it and ends the loop; after a failed
        // start finished never comes.
        if (e == QProcess::FailedToStart) {
            failedToStart = true;
            loop.quit();
        }
    });
    p.start();
    // A start can fail inside start() itself. A quit() before exec() has no effect, so entering
    // the loop then would wait forever.
    if (!failedToStart && p.state() != QProcess::NotRunning)
        loop.exec();
    if (failedToStart) {
        error = QStringLiteral("pg_dump programı başlatılamadı: ") + p.errorString();
        return false;
    }
    // The exit code means something only after a normal exit, hence the order of the two tests.
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString text = maskPassword(QString::fromLocal8Bit(p.readAllStandardError()).trimmed());
        error = text.isEmpty() ? QStringLiteral("pg_dump %1 koduyla bitti").arg(p.exitCode()) : text;
        return false;
    }
    return true;
}

void BackupJob::removeLeftovers(const QString& folder) const
{
    for (const char* prefix : {"PRV-*.ARCH", "TV-*.ARCH"})
        cZipArchive::RemoveLeftovers(folder, QLatin1StringView(prefix));
    // Dumps of any day and pg_dump's password files of runs that never reached their end.
    QDir temp(m_setup.tempFolder);
    // The star after .BCK also takes files named after a dump with something appended. Call this
    // only under the exclusive lock, as these patterns match a live run's files too.
    for (const QString& name : temp.entryList({QStringLiteral("DATABASE-*.BCK*"), QStringLiteral("pgpass-*")},
                                              QDir::Files | QDir::Hidden | QDir::System))
        temp.remove(name);
}

BackupJob::Result BackupJob::Run(const QString& folder, const QString& archiveName,
                                 const ModulePreferences::Preferences& prefs, const QDateTime& now)
{
    // Every run holds a shared lock on the temporary folder for as long as it lives; the kernel
    // lets go of a killed run's lock, and no lock file is left behind. Only a run that finds no
    // other alive clears what killed runs left, so a running backup's dump is never taken.
    struct FolderLock {
        int fd = -1;
        // `running` is declared before `remover` and so destroyed after it: the dump is deleted
        // while the lock is still held.
        ~FolderLock()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } running;
    // Without O_CLOEXEC pg_dump would inherit the descriptor and could keep the lock alive after
    // this process was killed.
    running.fd = ::open(QFile::encodeName(m_setup.tempFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // If the folder can't be opened the run goes on, without a lock and without clearing
    // leftovers.
    if (running.fd >= 0) {
        // LOCK_NB makes the exclusive attempt give up at once when another run holds its shared
        // lock. The shared request after it may wait, but only while some other run holds the
        // exclusive lock for its clearing.
        if (::flock(running.fd, LOCK_EX | LOCK_NB) == 0)
            removeLeftovers(folder);
        ::flock(running.fd, LOCK_SH);
    }
    const QString dump = Dump_Path(now.date());
    // Deletes the dump on each way out of Run, success included, since by then the archive holds
    // its copy.
    struct Remover {
        QString path;
        ~Remover() { QFile::remove(path); }
    } remover{dump};
    if (QFileInfo::exists(dump) && !QFile::remove(dump))
        return {false, failure(QStringLiteral("Eski döküm dosyası silinemedi (") + dump + QStringLiteral(")"))};

    QString error;
    const bool dumped = m_setup.db->engine() == Engine::Sqlite ? dumpSqlite(dump, error) : dumpPostgres(dump, error);
    if (!dumped)
        return {false, failure(error)};
    // A dump step that reports success without leaving a file still counts as a failure.
    if (!QFileInfo(dump).isFile())
        return {false, failure(QStringLiteral("Veri tabanı dökümü oluşturulamadı (") + dump + QStringLiteral(")"))};

    cZipArchive zip;
    // An archive without the database is no backup: a failing dump entry stops the write.
    zip.Error = [](bool& cancel, const QString&, const QString&, int index) {
        // Index 0 is the dump because it is added first; keep that order. An error on a later
        // entry leaves `cancel` untouched, so a template that can't be read doesn't cost the
        // backup.
        if (index == 0)
            cancel = true;
    };
    if (!zip.AddFile(dump))
        return {false, failure(zip.LastError())};
    for (const QString& file : Archive_Sources(prefs))
        zip.AddFile(file); // a file gone meanwhile is left out, as a missing one is
    const QString archive = QDir(folder).filePath(archiveName);
    if (!zip.CompressArchive(archive, QString(), 6))
        return {false, failure(zip.LastError())};

    // When recording fails the run is reported as failed, although the finished archive stays in
    // the folder.
    try {
        ModulePreferences::Set_Last_Backup(m_setup.db, now);
        ModulePreferences::Set_Preference(m_setup.db, 12, folder);
    } catch (const DbError& e) {
        return {false, failure(e.message())};
    }
    return {true, QStringLiteral("Program verileri başarı ile yedeklendi...")};
}
