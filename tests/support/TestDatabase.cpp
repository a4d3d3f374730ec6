#include "TestDatabase.h"

#include "PasswordHash.h"
#include "RowsRead.h"
#include "SchemaBuilder.h"

#include <QCoreApplication>
#include <QDir>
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

TestDatabase::TestDatabase(Engine engine) : m_engine(engine)
{
    // Passwords that the code under test sets are hashed at a test cost; a test of the hash
    // itself keeps the programs' cost.
    PasswordHash::useTestRounds(1000);
    // The connections of the tests can count the rows they read.
    RowsRead::arm();
    if (engine == Engine::Sqlite) {
        m_settings = ConnectionSettings::embedded(QDir(m_dir.path()).filePath(QStringLiteral("ORDOLIN.MDB")));
        m_db = Database::open(m_settings);
        return;
    }
    m_schema = QStringLiteral("t_%1_%2").arg(::getpid()).arg(QRandomGenerator::global()->generate64() & 0xffffffffffULL);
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
    EngineTest::SetUp();
    if (!IsSkipped())
        SchemaBuilder::createDatabase(db());
}
