#include "TestDatabase.h"

#include "PasswordHash.h"
#include "RowsRead.h"
#include "SchemaBuilder.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>
#include <QtGlobal>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace {

bool postgresWanted()
{
    return qEnvironmentVariableIsSet("PGHOST") || qgetenv("ORDOLIN_TEST_POSTGRES") == "required";
}

ConnectionSettings serverFromEnvironment()
{
    // Host, port, user and password come from the PG* variables through libpq itself.
    ConnectionSettings s;
    ConnectionSettings::parseServer(QString(), s);
    return s;
}

QString uniqueName(const char* prefix)
{
    return QStringLiteral("%1_%2_%3")
        .arg(QLatin1StringView(prefix))
        .arg(::getpid())
        .arg(QRandomGenerator::global()->generate64() & 0xffffffffffULL);
}

// The program's connection to the server's maintenance database, which creates and drops the
// tests' schemas and databases. A server process is dear to start (on a loaded machine a tenth
// of a second of processor time), and each of those steps used to open one of its own. Kept
// for the main thread only, since a connection is used on the thread that opened it, and
// closed after the last test, while the application object still lives.
class KeptAdmin : public testing::Environment
{
public:
    // Runs `work` with the connection: the kept one on the main thread (opened again when the
    // server ended it), a fresh one on any other thread.
    template <typename Work>
    static auto with(Work work)
    {
        const QCoreApplication* app = QCoreApplication::instance();
        if (!app || QThread::currentThread() != app->thread() || s_closed)
            return work(*Database::open(serverFromEnvironment()));
        static KeptAdmin* const kept = [] {
            auto* k = new KeptAdmin;
            testing::AddGlobalTestEnvironment(k); // owned by GoogleTest
            return k;
        }();
        if (kept->m_db) {
            try {
                return work(*kept->m_db);
            } catch (const DbError&) {
                // A test may have ended every server process: once more on a new connection.
                kept->m_db.reset();
            }
        }
        kept->m_db = Database::open(serverFromEnvironment());
        return work(*kept->m_db);
    }

    void TearDown() override
    {
        m_db.reset();
        s_closed = true;
    }

private:
    std::unique_ptr<Database> m_db;
    static inline bool s_closed = false;
};

void runAsAdmin(const QString& sql)
{
    KeptAdmin::with([&](Database& admin) { admin.execute(sql); });
}

// How a test's database is cloned from the template: by copying its files where the server
// can (15 and later), which costs it a fraction of writing every page to its log.
QString cloneStrategy()
{
    static const QString strategy = KeptAdmin::with([](Database& admin) {
        return admin.scalar(QStringLiteral("SELECT current_setting('server_version_num')::int")).toInt() >= 150000
            ? QStringLiteral(" STRATEGY FILE_COPY")
            : QString();
    });
    return strategy;
}

// The schema of the tables in a filled database on the server, the same in every clone.
constexpr char kFilledSchema[] = "t_filled";

ConnectionSettings serverDatabase(const QString& database)
{
    ConnectionSettings s;
    ConnectionSettings::parseServer(
        QStringLiteral("dbname=%1 options='-c search_path=%2'").arg(database, QLatin1StringView(kFilledSchema)), s);
    return s;
}

// A filled SQLite file at `path`, with the seed rows of `day`; closed, so that its write-ahead
// log is folded into the file.
void makeSqliteTemplate(const QString& path, const QDate& day)
{
    std::unique_ptr<Database> db = Database::open(ConnectionSettings::embedded(path));
    SchemaBuilder::createDatabase(*db, day);
}

// A filled database on the server, with the seed rows of `day`; closed, since a database being
// read cannot be cloned. Its name.
QString makeServerTemplate(const QDate& day, const std::function<void(const QString&)>& admin)
{
    const QString name = uniqueName("t_tpl");
    admin(QStringLiteral("CREATE DATABASE ") + name);
    std::unique_ptr<Database> db = Database::open(serverDatabase(name));
    db->execute(QStringLiteral("CREATE SCHEMA ") + QLatin1StringView(kFilledSchema));
    SchemaBuilder::createDatabase(*db, day);
    return name;
}

// The run's templates as their file names them (empty where none was made).
struct RunTemplateNames {
    QDate day;
    QString sqliteFile;
    QString serverDatabase;
};

RunTemplateNames readRunTemplates(const QString& file)
{
    RunTemplateNames names;
    QFile f(file);
    if (file.isEmpty() || !f.open(QIODevice::ReadOnly))
        return names;
    const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (lines.size() < 3)
        return names;
    names.day = QDate::fromString(lines.at(0), Qt::ISODate);
    names.sqliteFile = lines.at(1);
    names.serverDatabase = lines.at(2);
    return names;
}

// Those of this program's run, read once.
const RunTemplateNames& runTemplates()
{
    static const RunTemplateNames names = readRunTemplates(qEnvironmentVariable("ORDOLIN_TEST_TEMPLATES"));
    return names;
}

// The filled database of this test program on each engine: the run's when it has one of today,
// else made on first use (again when the day of its seed rows has passed) and removed when the
// program's tests end.
class FilledTemplates : public testing::Environment
{
public:
    // The SQLite file to copy.
    QString sqliteFile()
    {
        const RunTemplateNames& run = runTemplates();
        if (run.day == QDate::currentDate() && !run.sqliteFile.isEmpty() && QFile::exists(run.sqliteFile))
            return run.sqliteFile;
        if (!m_folder || m_sqliteDay != QDate::currentDate()) {
            m_folder = std::make_unique<QTemporaryDir>();
            m_sqliteDay = QDate::currentDate();
            makeSqliteTemplate(QDir(m_folder->path()).filePath(QStringLiteral("ORDOLIN.MDB")), m_sqliteDay);
        }
        return QDir(m_folder->path()).filePath(QStringLiteral("ORDOLIN.MDB"));
    }

    // The template database on the server.
    QString serverTemplate()
    {
        const RunTemplateNames& run = runTemplates();
        if (run.day == QDate::currentDate() && !run.serverDatabase.isEmpty())
            return run.serverDatabase;
        if (m_database.isEmpty() || m_serverDay != QDate::currentDate()) {
            dropServerTemplate();
            m_serverDay = QDate::currentDate();
            m_database = makeServerTemplate(m_serverDay, runAsAdmin);
        }
        return m_database;
    }

    void TearDown() override
    {
        m_folder.reset();
        dropServerTemplate();
    }

private:
    void dropServerTemplate()
    {
        if (m_database.isEmpty())
            return;
        try {
            runAsAdmin(QStringLiteral("DROP DATABASE IF EXISTS ") + m_database + QStringLiteral(" WITH (FORCE)"));
        } catch (const DbError&) {
        }
        m_database.clear();
    }

    std::unique_ptr<QTemporaryDir> m_folder;
    QDate m_sqliteDay;
    QString m_database;
    QDate m_serverDay;
};

FilledTemplates& filledTemplates()
{
    // Owned by GoogleTest, which calls its TearDown after the last test.
    static FilledTemplates* const templates = [] {
        auto* t = new FilledTemplates;
        testing::AddGlobalTestEnvironment(t);
        return t;
    }();
    return *templates;
}

} // namespace

std::vector<Engine> testEngines()
{
    return {Engine::Sqlite, Engine::Postgres};
}

bool postgresAvailable()
{
    return postgresWanted();
}

std::string engineName(const testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::Sqlite ? "Sqlite" : "Postgres";
}

TestDatabase::TestDatabase(Engine engine, Contents contents) : m_engine(engine)
{
    // Passwords that the code under test sets are hashed at a test cost; a test of the hash
    // itself keeps the programs' cost.
    PasswordHash::useTestRounds(1000);
    // The connections of the tests can count the rows they read.
    RowsRead::arm();
    if (engine == Engine::Sqlite) {
        const QString path = QDir(m_dir.path()).filePath(QStringLiteral("ORDOLIN.MDB"));
        if (contents == Contents::Filled && !QFile::copy(filledTemplates().sqliteFile(), path))
            throw DbError(QStringLiteral("cannot copy the filled test database to ") + path);
        m_settings = ConnectionSettings::embedded(path);
        m_db = Database::open(m_settings);
        return;
    }
    if (contents == Contents::Filled) {
        const QString source = filledTemplates().serverTemplate();
        m_database = uniqueName("t");
        runAsAdmin(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(m_database, source) + cloneStrategy());
        m_settings = serverDatabase(m_database);
        m_db = Database::open(m_settings);
        return;
    }
    m_schema = uniqueName("t");
    runAsAdmin(QStringLiteral("CREATE SCHEMA ") + m_schema);
    const QString text = QStringLiteral("options='-c search_path=%1'").arg(m_schema);
    ConnectionSettings::parseServer(text, m_settings);
    m_db = Database::open(m_settings);
}

TestDatabase::~TestDatabase()
{
    m_db.reset();
    if (!m_database.isEmpty()) {
        try {
            // Also ends the connections that a program of the test left open.
            runAsAdmin(QStringLiteral("DROP DATABASE ") + m_database + QStringLiteral(" WITH (FORCE)"));
        } catch (const DbError&) {
        }
    }
    if (m_engine == Engine::Postgres && !m_schema.isEmpty()) {
        try {
            runAsAdmin(QStringLiteral("DROP SCHEMA ") + m_schema + QStringLiteral(" CASCADE"));
        } catch (const DbError&) {
        }
    }
}

QString TestDatabase::connectionString() const
{
    return m_engine == Engine::Sqlite ? m_settings.embeddedPath : m_settings.connectionString;
}

std::unique_ptr<Database> TestDatabase::openAnother() const
{
    return Database::open(m_settings);
}

void NewDatabaseTest::SetUp()
{
    open(TestDatabase::Contents::Filled);
}

namespace RunTemplates {

int make(const QString& file)
{
    try {
        const QDate day = QDate::currentDate();
        QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("ordolin-templates-XXXXXX")));
        if (!folder.isValid()) {
            std::fprintf(stderr, "cannot make a folder for the templates\n");
            return 1;
        }
        folder.setAutoRemove(false);
        const QString sqlite = QDir(folder.path()).filePath(QStringLiteral("ORDOLIN.MDB"));
        makeSqliteTemplate(sqlite, day);
        QString server;
        if (postgresWanted()) {
            std::unique_ptr<Database> admin = Database::open(serverFromEnvironment());
            server = makeServerTemplate(day, [&admin](const QString& sql) { admin->execute(sql); });
        }
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
        out.write((day.toString(Qt::ISODate) + QLatin1Char('\n') + sqlite + QLatin1Char('\n') + server + QLatin1Char('\n'))
                      .toUtf8());
        return out.flush() ? 0 : 1;
    } catch (const DbError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

int drop(const QString& file)
{
    const RunTemplateNames names = readRunTemplates(file);
    int code = 0;
    if (!names.serverDatabase.isEmpty()) {
        try {
            Database::open(serverFromEnvironment())
                ->execute(QStringLiteral("DROP DATABASE IF EXISTS ") + names.serverDatabase + QStringLiteral(" WITH (FORCE)"));
        } catch (const DbError& e) {
            std::fprintf(stderr, "%s\n", e.what());
            code = 1;
        }
    }
    if (!names.sqliteFile.isEmpty())
        QFileInfo(names.sqliteFile).dir().removeRecursively();
    QFile::remove(file);
    return code;
}

} // namespace RunTemplates
