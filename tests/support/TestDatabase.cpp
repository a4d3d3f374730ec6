#include "TestDatabase.h"

#include "PasswordHash.h"
#include "RowsRead.h"
#include "SchemaBuilder.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QtGlobal>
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

// The schema of the tables in a filled database on the server, the same in every clone.
constexpr char kFilledSchema[] = "t_filled";

ConnectionSettings serverDatabase(const QString& database)
{
    ConnectionSettings s;
    ConnectionSettings::parseServer(
        QStringLiteral("dbname=%1 options='-c search_path=%2'").arg(database, QLatin1StringView(kFilledSchema)), s);
    return s;
}

// The filled database of this test program on each engine, made on first use (again when the
// day of its seed rows has passed) and removed when the program's tests end.
class FilledTemplates : public testing::Environment
{
public:
    // The SQLite file to copy.
    QString sqliteFile()
    {
        if (!m_folder || m_sqliteDay != QDate::currentDate()) {
            m_folder = std::make_unique<QTemporaryDir>();
            m_sqliteDay = QDate::currentDate();
            const QString path = QDir(m_folder->path()).filePath(QStringLiteral("ORDOLIN.MDB"));
            std::unique_ptr<Database> db = Database::open(ConnectionSettings::embedded(path));
            SchemaBuilder::createDatabase(*db, m_sqliteDay);
        }
        // Closed: the write-ahead log is folded into the file.
        return QDir(m_folder->path()).filePath(QStringLiteral("ORDOLIN.MDB"));
    }

    // The template database on the server.
    QString serverTemplate()
    {
        if (m_database.isEmpty() || m_serverDay != QDate::currentDate()) {
            dropServerTemplate();
            const QString name = uniqueName("t_tpl");
            Database::open(serverFromEnvironment())->execute(QStringLiteral("CREATE DATABASE ") + name);
            m_database = name;
            m_serverDay = QDate::currentDate();
            std::unique_ptr<Database> db = Database::open(serverDatabase(name));
            db->execute(QStringLiteral("CREATE SCHEMA ") + QLatin1StringView(kFilledSchema));
            SchemaBuilder::createDatabase(*db, m_serverDay);
        }
        // Closed: a database being read cannot be cloned.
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
            Database::open(serverFromEnvironment())->execute(QStringLiteral("DROP DATABASE IF EXISTS ") + m_database +
                                                             QStringLiteral(" WITH (FORCE)"));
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
        Database::open(serverFromEnvironment())
            ->execute(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(m_database, source));
        m_settings = serverDatabase(m_database);
        m_db = Database::open(m_settings);
        return;
    }
    m_schema = uniqueName("t");
    {
        std::unique_ptr<Database> admin = Database::open(serverFromEnvironment());
        admin->execute(QStringLiteral("CREATE SCHEMA ") + m_schema);
    }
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
            Database::open(serverFromEnvironment())
                ->execute(QStringLiteral("DROP DATABASE ") + m_database + QStringLiteral(" WITH (FORCE)"));
        } catch (const DbError&) {
        }
    }
    if (m_engine == Engine::Postgres && !m_schema.isEmpty()) {
        try {
            std::unique_ptr<Database> admin = Database::open(serverFromEnvironment());
            admin->execute(QStringLiteral("DROP SCHEMA ") + m_schema + QStringLiteral(" CASCADE"));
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
