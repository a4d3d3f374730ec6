/*
 * Runs whole backups against a test database and checks the archive, the recorded preferences and
 * what is left in the folders. The fixture prepares a temporary, a program and a target folder
 * plus preference rows; a test then builds a BackupJob, calls Run with a fixed time and looks at
 * the target folder and at rows 11 and 12. The tests that take an engine parameter branch on it
 * where SQLite and PostgreSQL differ. One test runs the backup in child processes and kills them,
 * then expects a normal run to clear up after them. The tests at the end need no database: they
 * check partial-file clean-up, names, messages and the reading of stored dates.
 */
#include "BackupJob.h"
#include "BackupRows.h"
#include "FileModes.h"
#include "cZipArchive.h"
#include "ModulePreferences.h"
#include "TestDatabase.h"
#include "ZipCheck.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// A failed ASSERT leaves only this helper: the calling test is marked as failed but goes on. The
// file is closed on return, so the next step can read it.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(data), data.size());
}

// Reads the table itself and not the prefs snapshot taken in SetUp, so it shows what Run has
// stored.
QString prefValue(Database& db, int number)
{
    return db.scalar(QStringLiteral("SELECT PRF_Value FROM PREFERENCES WHERE PRF_Sequence = ?"), {number}).toString();
}

// Gives each test its own folders under m_dir and a database with known preferences. prefs is a
// snapshot loaded at the end of SetUp: a test that changes a preference afterwards must load it
// again before passing it to Run.
class Backup : public NewDatabaseTest
{
protected:
    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        // A skip in the base class returns only from the base SetUp, so this one has to stop by
        // itself before it uses db().
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_dir.isValid());
        temp = m_dir.filePath(QStringLiteral("temp"));
        program = m_dir.filePath(QStringLiteral("program"));
        // The space and the non-ASCII letter take such a path through the backup and the zip tools
        // in each test that writes here.
        target = m_dir.filePath(QStringLiteral("Yedekler Ş"));
        QDir().mkpath(temp);
        QDir().mkpath(program);
        QDir().mkpath(target);
        // The rows must be there before the values are set below; their twelve also keep the row
        // count of the restore check above 10.
        Seed_Backup_Rows(db());
        writeFile(program + QStringLiteral("/LOCAL.XML"), "<CLI_RULES VERSION=\"1.2\"/>");
        // The two templates differ in size and content, so an entry of 5000 bytes can only be this
        // one.
        writeFile(program + QStringLiteral("/FATURA.PVF"), QByteArray(5000, 'F'));
        writeFile(program + QStringLiteral("/SIPARIS_FISI.PVF"), QByteArray(3000, 'S'));
        // Four kinds of slot: 301 and 305 name files that exist, 302 names a file never created,
        // and 306 has no path before its first semicolon. A backup must succeed with all four and
        // archive just the first two.
        ModulePreferences::Set_Preference(&db(), 301, program + QStringLiteral("/FATURA.PVF;Dikey;1;NS"));
        ModulePreferences::Set_Preference(&db(), 302, program + QStringLiteral("/YOK.PVF;Dikey;1;NS"));
        ModulePreferences::Set_Preference(&db(), 305, program + QStringLiteral("/SIPARIS_FISI.PVF;Yatay;2;A4"));
        ModulePreferences::Set_Preference(&db(), 306, QStringLiteral(";Dikey;1;NS"));
        // Known old values for the time and place of the last backup; expectNothingRecorded looks
        // for exactly these after a failed run.
        ModulePreferences::Set_Preference(&db(), 11, QStringLiteral("2024-01-02 03:04:05"));
        ModulePreferences::Set_Preference(&db(), 12, QStringLiteral("/eski/konum"));
        ModulePreferences::Load_Preferences(db(), prefs);
    }

    // Builds a new job for each call over the shared folders. Only the missing-program case passes
    // a pg_dump path; the others leave it empty.
    BackupJob job(const QString& pgDump = QString())
    {
        return BackupJob({&db(), temp, program, false, pgDump});
    }

    // For use after a failed run: rows 11 and 12 must still hold the values from SetUp, and
    // neither folder may list a file. It can't follow a successful run in the same test, since
    // that changes all of this.
    void expectNothingRecorded()
    {
        EXPECT_EQ(prefValue(db(), 11), QStringLiteral("2024-01-02 03:04:05"));
        EXPECT_EQ(prefValue(db(), 12), QStringLiteral("/eski/konum"));
        EXPECT_TRUE(QDir(target).entryList(QDir::Files).isEmpty());
        EXPECT_TRUE(QDir(temp).entryList(QDir::Files).isEmpty());
    }

    QTemporaryDir m_dir;
    QString temp, program, target;
    ModulePreferences::Preferences prefs;
    // A fixed time keeps names and stored values predictable. Its seconds show the difference in
    // precision: the archive name ends in 1830, while row 11 receives 18:30:12.
    const QDateTime now = QDateTime(QDate(2024, 3, 5), QTime(18, 30, 12));
};

// Follows one backup from the message through the archive to a restored database, so that the dump
// is proved usable and not merely present.
TEST_P(Backup, ArchiveHoldsARestorableDumpTemplatesAndProfile)
{
    const QString name = BackupJob::Archive_Name(false, now);
    BackupJob::Result r = job().Run(target, name, prefs, now);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(r.message, QStringLiteral("Program verileri başarı ile yedeklendi..."));

    // Spelled out instead of reusing name, so that a change in Archive_Name shows up here too.
    const QString archive = QDir(target).filePath(QStringLiteral("PRV-2024-03-05-1830.ARCH"));
    ASSERT_TRUE(QFile::exists(archive));
    EXPECT_EQ(zipcheck::unzipTest(archive).exitCode, 0);
    const QJsonObject view = zipcheck::pythonView(archive);
    EXPECT_TRUE(view.value(QStringLiteral("testzip")).isNull());
    const QJsonArray entries = view.value(QStringLiteral("entries")).toArray();
    QStringList names;
    for (const auto& e : entries)
        names << e.toObject().value(QStringLiteral("name")).toString();
    // The order counts as well: the dump, the templates by preference number, then the profile.
    // The absence of YOK.PVF shows that a missing template is passed over without failing the run.
    // The indexes 0 and 1 used below rest on this order.
    EXPECT_EQ(names, (QStringList{QStringLiteral("DATABASE-2024-03-05.BCK"), QStringLiteral("FATURA.PVF"),
                                  QStringLiteral("SIPARIS_FISI.PVF"), QStringLiteral("LOCAL.XML")}));
    QFile archiveFile(archive);
    ASSERT_TRUE(archiveFile.open(QIODevice::ReadOnly));
    // One agreeing set of headers for each of the four entries listed above.
    EXPECT_EQ(zipcheck::expectHeadersAgree(archiveFile.readAll()), 4);
    // A failed EXPECT does not end the test, so this check keeps entries[0] from reaching into an
    // empty array.
    ASSERT_FALSE(entries.isEmpty());
    // The entry's bytes arrive as hex text inside the JSON and are turned back into the dump
    // file's content here.
    const QByteArray dump = QByteArray::fromHex(entries[0].toObject().value(QStringLiteral("data")).toString().toLatin1());
    EXPECT_EQ(entries[1].toObject().value(QStringLiteral("size")).toInt(), 5000);

    // Recorded only now; the temporary dump is gone.
    EXPECT_EQ(prefValue(db(), 11), QStringLiteral("2024-03-05 18:30:12"));
    EXPECT_EQ(prefValue(db(), 12), target);
    ModulePreferences::Preferences after;
    ModulePreferences::Load_Preferences(db(), after);
    // Reads the stored text back through the program's own parser, so writing and reading must
    // agree to the second.
    EXPECT_EQ(ModulePreferences::Last_Backup(after), now);
    EXPECT_TRUE(QDir(temp).entryList(QDir::Files).isEmpty());

    // The restored copy must hold as many rows as the live table. The lower bound keeps an empty
    // table on both sides from passing as equal.
    const qint64 rows = db().scalar(QStringLiteral("SELECT COUNT(*) FROM PREFERENCES")).toLongLong();
    ASSERT_GT(rows, 10);
    const QString restored = m_dir.filePath(QStringLiteral("restored.db"));
    writeFile(restored, dump);
    // With SQLite the dump is itself a database file, so it is opened directly and checked by the
    // engine.
    if (GetParam() == Engine::Sqlite) {
        const QString conn = QStringLiteral("restored-check");
        {
            QSqlDatabase copy = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
            copy.setDatabaseName(restored);
            ASSERT_TRUE(copy.open());
            QSqlQuery q(copy);
            ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA integrity_check")));
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toString(), QStringLiteral("ok"));
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM PREFERENCES")));
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toLongLong(), rows);
        }
        // Qt wants no QSqlDatabase or QSqlQuery of a connection alive when it is removed; the
        // inner block ends the life of both first.
        QSqlDatabase::removeDatabase(conn);
        return;
    }
    // PostgreSQL: pg_restore fills a fresh database.
    const QString fresh = QStringLiteral("restore_%1").arg(QRandomGenerator::global()->generate() & 0xfffffff);
    // The new database is created and dropped over a separate connection, since PostgreSQL can't
    // drop the database a session is connected to.
    ConnectionSettings admin;
    ConnectionSettings::parseServer(QString(), admin);
    Database::open(admin)->execute(QStringLiteral("CREATE DATABASE ") + fresh);
    // With --no-owner the restored objects belong to the connecting user, so the roles named in
    // the dump need not match.
    const zipcheck::Result restore =
        zipcheck::run(QStandardPaths::findExecutable(QStringLiteral("pg_restore")),
                      {QStringLiteral("--no-owner"), QStringLiteral("--dbname=") + fresh, restored});
    EXPECT_EQ(restore.exitCode, 0) << restore.output.constData();
    {
        // The test's tables stand in its current schema and the dump keeps that schema name. The
        // copy's search_path must name it too, or PREFERENCES would not be found without a prefix.
        const QString schema = db().scalar(QStringLiteral("SELECT current_schema()")).toString();
        ConnectionSettings copy;
        ConnectionSettings::parseServer(QStringLiteral("dbname=%1 options='-c search_path=%2'").arg(fresh, schema), copy);
        EXPECT_EQ(Database::open(copy)->scalar(QStringLiteral("SELECT COUNT(*) FROM PREFERENCES")).toLongLong(), rows);
    }
    // PostgreSQL refuses to drop a database that still has sessions. The connection used for the
    // count was a temporary that ended with its statement.
    Database::open(admin)->execute(QStringLiteral("DROP DATABASE ") + fresh);
}

// The name carries no seconds, so runs at 18:30:12 and 18:30:32 write to the same file. The second
// must succeed, leave a single file and leave it whole.
TEST_P(Backup, SameMinuteReplacesTheArchive)
{
    const QString name = BackupJob::Archive_Name(false, now);
    ASSERT_TRUE(job().Run(target, name, prefs, now).ok);
    ASSERT_TRUE(job().Run(target, name, prefs, now.addSecs(20)).ok);
    EXPECT_EQ(QDir(target).entryList(QDir::Files), QStringList{name});
    EXPECT_EQ(zipcheck::unzipTest(QDir(target).filePath(name)).exitCode, 0);
}

// Each block breaks one condition of a backup and then checks that the message tells the reason
// and that nothing was stored. The blocks run in order and share the folders, so each must leave
// them usable for the next.
TEST_P(Backup, FailuresWriteNoArchiveAndRecordNothing)
{
    const QString name = BackupJob::Archive_Name(false, now);
    const QString blocker = m_dir.filePath(QStringLiteral("dosya"));
    writeFile(blocker, "x");
    {
        SCOPED_TRACE("target below a file");
        // No folder can be made below a regular file. The message names the file in the way, not
        // the longer path that was asked for.
        const BackupJob::Result r = job().Run(blocker + QStringLiteral("/alt"), name, prefs, now);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, QStringLiteral("Yedekleme başarısız oldu\n\nHata : File already exists (") + blocker +
                                 QStringLiteral(")"));
        expectNothingRecorded();
    }
    {
        SCOPED_TRACE("temporary folder gone");
        QDir(temp).removeRecursively();
        const BackupJob::Result r = job().Run(target, name, prefs, now);
        EXPECT_FALSE(r.ok);
        // The reason differs between the engines, so only the fixed opening is compared. That
        // opening has 33 characters; a size above 40 shows that a reason of at least 8 follows it.
        EXPECT_TRUE(r.message.startsWith(QStringLiteral("Yedekleme başarısız oldu\n\nHata : "))) << r.message.toStdString();
        EXPECT_GT(r.message.size(), 40);
        // The folder is put back before the check, which lists it, and for the next block, which
        // needs it to reach the pg_dump step.
        QDir().mkpath(temp);
        expectNothingRecorded();
    }
    if (GetParam() == Engine::Postgres) {
        SCOPED_TRACE("pg_dump missing");
        // The path lies in a folder that was never made, so the program can't be started; the user
        // must be told which package to install.
        const BackupJob::Result r = job(m_dir.filePath(QStringLiteral("yok/pg_dump"))).Run(target, name, prefs, now);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.message, QStringLiteral("Yedekleme başarısız oldu\n\nHata : pg_dump programı bulunamadı; "
                                            "postgresql-client paketini kurun."));
        expectNothingRecorded();
    }
}

// Opens a second connection whose password stands in its own settings, takes PGPASSWORD out of the
// environment and runs a backup over it. It succeeds only if the job hands the connection's
// password on to pg_dump.
TEST_P(Backup, ServerPasswordReachesPgDumpThroughAPrivateFile)
{
    if (GetParam() != Engine::Postgres)
        GTEST_SKIP() << "the embedded engine has no password";
    const QByteArray password = qgetenv("PGPASSWORD");
    if (password.isEmpty())
        GTEST_SKIP() << "the test server takes no password";
    // Schema and database are asked from the live connection, so that the second one sees the same
    // seeded tables.
    const QString schema = db().scalar(QStringLiteral("SELECT current_schema()")).toString();
    const QString database = db().scalar(QStringLiteral("SELECT current_database()")).toString();
    QString quoted = QString::fromUtf8(password);
    // Quoting for a libpq connection string. Backslashes must be doubled first: a'b becomes a\'b,
    // while the other order would double the new backslash too and end the value at the quote.
    quoted.replace(QStringLiteral("\\"), QStringLiteral("\\\\")).replace(QStringLiteral("'"), QStringLiteral("\\'"));
    ConnectionSettings withPassword;
    // The arg call with three values fills all places in one pass, so a percent sign in the
    // password is not taken for a place.
    ASSERT_TRUE(ConnectionSettings::parseServer(
        QStringLiteral("dbname=%1 password='%2' options='-c search_path=%3'").arg(database, quoted, schema), withPassword));
    std::unique_ptr<Database> other = Database::open(withPassword);
    // Only the connection's own password may let pg_dump in.
    qunsetenv("PGPASSWORD");
    const BackupJob::Result r =
        BackupJob({other.get(), temp, program, false, QString()}).Run(target, BackupJob::Archive_Name(false, now), prefs, now);
    // Put back before the first check, because later tests in this process connect with it.
    qputenv("PGPASSWORD", password);
    EXPECT_TRUE(r.ok) << r.message.toStdString();
    // Hidden files are listed too, so a password file left behind under a dot name would be found.
    EXPECT_TRUE(QDir(temp).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// Under the usual umask the archive is readable by its owner only: it holds the whole database.
TEST_P(Backup, ArchiveIsPrivateToItsOwner)
{
    // Must be in place before Run, because the mode of a newly created file depends on the umask
    // of the process.
    const FileModes::UsualUmask usualUmask;
    const QString name = BackupJob::Archive_Name(false, now);
    ASSERT_TRUE(job().Run(target, name, prefs, now).ok);
    EXPECT_EQ(FileModes::mode(QDir(target).filePath(name)), 0600);
}

// Backups killed at random moments, and last while the archive is being written, leave a
// partial archive and the dump behind; the next backup removes them and leaves only whole
// archives.
TEST_P(Backup, KilledBackupsLeaveNothingAfterTheNext)
{
    // A large template keeps the archive long enough in writing to be caught.
    QByteArray big(24 << 20, Qt::Uninitialized);
    // Random bytes hardly compress, so the archive stays about as large as the 24 MiB template.
    // The size divides evenly by 4, giving 6291456 words that fill the buffer to its end. The
    // fixed seed gives the same content each time.
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(big.data()), big.size() / 4);
    writeFile(program + QStringLiteral("/BUYUK.PVF"), big);
    ModulePreferences::Set_Preference(&db(), 303, program + QStringLiteral("/BUYUK.PVF;Dikey;1;NS"));
    // For the last run, which happens in this process; the worker loads the preferences from the
    // database itself.
    ModulePreferences::Load_Preferences(db(), prefs);

    // The prefix tells the worker which engine to open.
    const QString location =
        (GetParam() == Engine::Sqlite ? QStringLiteral("sqlite:") : QStringLiteral("pg:")) + testDb().connectionString();
    const auto start = [&] {
        // setsid makes the child the leader of a new group whose number equals its process id,
        // which is what lets killGroup reach the child and what it started.
        auto p = std::make_unique<QProcess>();
        // A group of its own, so that pg_dump dies with it.
        p->setChildProcessModifier([] { ::setsid(); });
        p->start(QStringLiteral(BACKUP_WORKER), {QStringLiteral("backup"), location, temp, program, target});
        return p;
    };
    // Returns once the worker has printed its first line, that is with its database open, so the
    // delays count from the start of the backup. It gives up when the worker ends or stays silent
    // for 120 seconds.
    const auto waitForStart = [](QProcess& p) {
        while (!p.canReadLine())
            if (p.state() == QProcess::NotRunning || !p.waitForReadyRead(120000))
                return false;
        return p.readLine().startsWith("START");
    };
    // A partial file bears the archive's name plus a dot and six characters, as in
    // PRV-2024-03-05-1830.ARCH.aB3dE9.
    const auto partials = [&] {
        return QDir(target).entryList({QStringLiteral("*.ARCH.??????")}, QDir::Files | QDir::Hidden);
    };

    // One whole run gives the span in which the kills fall.
    QElapsedTimer timer;
    timer.start();
    {
        auto p = start();
        ASSERT_TRUE(p->waitForFinished(300000));
        ASSERT_EQ(p->exitCode(), 0) << p->readAllStandardOutput().constData() << p->readAllStandardError().constData();
    }
    // The span also covers process start and opening the database, so a delay can outlast the
    // backup itself; such a round then simply leaves a finished archive. At least 1 keeps the
    // range of delays from being empty.
    const qint64 span = std::max<qint64>(timer.elapsed(), 1);

    // A new seed for each run varies the moments of the kills; the trace prints it on failure so
    // that the same delays can be tried again.
    const quint32 seed = QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Each child leads a group of its own; its number is taken while it surely runs, so that a
    // child already gone never turns the kill onto this test's own group.
    const auto killGroup = [](QProcess& p, qint64 group) {
        // processId gives 0 for a child that is not running, and kill with 0 reaches the caller's
        // own group.
        if (group > 0)
            ::kill(-pid_t(group), SIGKILL);
        return p.waitForFinished(60000);
    };
    for (int round = 0; round < 3; ++round) {
        auto p = start();
        ASSERT_TRUE(waitForStart(*p)) << p->readAllStandardError().constData();
        const qint64 group = p->processId();
        QThread::msleep(random.bounded(quint32(span)));
        ASSERT_TRUE(killGroup(*p, group));
    }
    // The last kill falls while the archive is written; on a busy machine a run can get through
    // that between two looks, and then the next one is tried.
    bool caught = false;
    for (int tries = 0; tries < 20 && !caught; ++tries) {
        auto p = start();
        ASSERT_TRUE(waitForStart(*p)) << p->readAllStandardError().constData();
        const qint64 group = p->processId();
        // Looks at the folder again after at most 2 ms, so the kill comes soon after the partial
        // file appears.
        while (partials().isEmpty() && !p->waitForFinished(2)) {
        }
        ASSERT_TRUE(killGroup(*p, group));
        // Looked at once more after the kill, since the partial file may have become the finished
        // archive between the look and the kill.
        caught = !partials().isEmpty();
    }
    ASSERT_TRUE(caught);
    // Each run clears what the runs before it left; the last one's leftovers at least are there.
    ASSERT_FALSE(partials().isEmpty());
    // The killed worker's dump stays as well, so the next run has something to clear in both
    // folders.
    EXPECT_FALSE(QDir(temp).entryList({QStringLiteral("DATABASE-*")}, QDir::Files).isEmpty());

    const QString name = BackupJob::Archive_Name(false, now);
    const BackupJob::Result r = job().Run(target, name, prefs, now);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_TRUE(partials().isEmpty()) << partials().join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(QDir(temp).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty())
        << QDir(temp).entryList(QDir::Files | QDir::Hidden | QDir::System).join(QLatin1Char(' ')).toStdString();
    // Several archives are normal here: the timed run and any round that finished are named by the
    // current minute, the last run by the fixed time in 2024. Hidden and system entries are listed
    // so that no leftover escapes the checks below.
    const QStringList archives = QDir(target).entryList(QDir::Files | QDir::Hidden | QDir::System);
    EXPECT_TRUE(archives.contains(name));
    for (const QString& archive : archives) {
        SCOPED_TRACE(archive.toStdString());
        EXPECT_TRUE(archive.endsWith(QLatin1String(".ARCH")));
        EXPECT_EQ(zipcheck::unzipTest(QDir(target).filePath(archive)).exitCode, 0);
    }
}

// A write in progress holds its partial file: another program's clean-up leaves it alone.
TEST(BackupLeftovers, RunningWriteKeepsItsPartialFile)
{
    // Three files with the same kind of six-character ending: one that will be locked, one that
    // nobody holds, and one whose name has no .ARCH before the ending and so falls outside the
    // pattern.
    QTemporaryDir dir;
    const QString alive = dir.filePath(QStringLiteral("PRV-2024-03-05-1830.ARCH.aB3dE9"));
    const QString dead = dir.filePath(QStringLiteral("PRV-2024-03-04-0900.ARCH.Zz0099"));
    const QString other = dir.filePath(QStringLiteral("PRV-notes.txt.aB3dE9"));
    for (const QString& f : {alive, dead, other})
        writeFile(f, "PK");
    QFile holder(alive);
    ASSERT_TRUE(holder.open(QIODevice::ReadOnly));
    // An flock lock belongs to the open file and not to the process, so the clean-up meets it even
    // though both run in this process.
    ASSERT_EQ(::flock(holder.handle(), LOCK_EX | LOCK_NB), 0);
    // The result counts the removed files: only the unheld archive goes.
    EXPECT_EQ(cZipArchive::RemoveLeftovers(dir.path(), QStringLiteral("PRV-*.ARCH")), 1);
    EXPECT_TRUE(QFile::exists(alive));
    EXPECT_FALSE(QFile::exists(dead));
    EXPECT_TRUE(QFile::exists(other));
    // Closing the file gives up the lock, and from then on the same file counts as a leftover and
    // is removed by the next call.
    holder.close();
    EXPECT_EQ(cZipArchive::RemoveLeftovers(dir.path(), QStringLiteral("PRV-*.ARCH")), 1);
    EXPECT_FALSE(QFile::exists(alive));
}

ORDOLIN_ENGINE_TESTS(Backup);

// At 08:05:59 the name ends in 0805: hours and minutes are padded to two digits and the seconds
// are dropped, not rounded. A template path is the text before the first semicolon, or the whole
// text if there is none.
TEST(BackupNames, ArchiveDumpAndTemplateNames)
{
    const QDateTime t(QDate(2024, 3, 5), QTime(8, 5, 59));
    EXPECT_EQ(BackupJob::Archive_Name(false, t), QStringLiteral("PRV-2024-03-05-0805.ARCH"));
    EXPECT_EQ(BackupJob::Archive_Name(true, t), QStringLiteral("TV-2024-03-05-0805.ARCH"));
    EXPECT_EQ(BackupJob::Dump_File_Name(t.date()), QStringLiteral("DATABASE-2024-03-05.BCK"));
    EXPECT_EQ(BackupJob::Template_Path(QStringLiteral("/opt/FATURA.PVF;Dikey;1;NS")), QStringLiteral("/opt/FATURA.PVF"));
    EXPECT_EQ(BackupJob::Template_Path(QStringLiteral(";Dikey;1;NS")), QString());
    EXPECT_EQ(BackupJob::Template_Path(QStringLiteral("/opt/x.PVF")), QStringLiteral("/opt/x.PVF"));
}

TEST(BackupNames, LocationMessages)
{
    QTemporaryDir dir;
    EXPECT_EQ(BackupJob::Location_Message(dir.path(), true), QString());
    // With false the text is not treated as a path but comes back unchanged as the message; with
    // true it is checked as a folder, and an empty result means it is usable.
    EXPECT_EQ(BackupJob::Location_Message(QStringLiteral("Lütfen bir yedekleme konumu seçin"), false),
              QStringLiteral("Lütfen bir yedekleme konumu seçin"));
    const QString gone = dir.filePath(QStringLiteral("silindi"));
    EXPECT_EQ(BackupJob::Location_Message(gone, true),
              QStringLiteral("\"") + gone + QStringLiteral("\"\nGeçersiz bir konum\nLütfen farklı bir yedekleme konumu seçin"));
    // Puts a regular file where the missing folder was looked for, so the path now exists but is
    // still no valid place.
    QFile f(gone);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_NE(BackupJob::Location_Message(gone, true), QString()); // a file is no folder
}

TEST(BackupNames, LastBackupReadsEveryStoredForm)
{
    struct Row {
        const char* text;
        QDateTime expected;
    };
    // Dots and slashes are read day first, so 5.3.2024 is 5 March. A date without a time means
    // midnight, and empty or unreadable text gives an invalid date.
    const std::vector<Row> rows = {
        {"2024-03-05 18:30:12", QDateTime(QDate(2024, 3, 5), QTime(18, 30, 12))},
        {"2024-03-05", QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {"05.03.2024", QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {"5.3.2024", QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {"05/03/2024", QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {"", QDateTime()},
        {"dün", QDateTime()},
    };
    for (const Row& r : rows) {
        ModulePreferences::Preferences p;
        // The row is put straight into the cache under number 11, so parsing is checked without a
        // database.
        p.Preferences_Cache.push_back({11, QStringLiteral("Last Backup Time"), QString::fromUtf8(r.text)});
        EXPECT_EQ(ModulePreferences::Last_Backup(p), r.expected) << r.text;
    }
}

} // namespace
