#pragma once

#include "Database.h"
#include "SchemaBuilder.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// The engines a database test runs on: both, always, so that the list of tests does not
// depend on the environment. PostgreSQL tests run when the environment names a server
// (PGHOST, as the test command's throwaway cluster sets it) and are skipped otherwise; with
// ORDOLIN_TEST_POSTGRES=required a missing server fails them instead.
std::vector<Engine> testEngines();
bool postgresAvailable();
// Names the engine in test output.
inline void PrintTo(Engine engine, std::ostream* os)
{
    *os << (engine == Engine::Sqlite ? "Sqlite" : "Postgres");
}
std::string engineName(const testing::TestParamInfo<Engine>& info);

// A fresh database: a new SQLite file in a temporary folder, or a new schema on the
// PostgreSQL server (dropped again at the end). Other connections and child processes reach
// it through settings() or connectionString().
// Filled: it holds the whole schema and its seed rows of today, copied from one made once per
// test program (a file copy; on the server a database cloned from a template database, its
// tables in a schema of their own as ever): creating the schema took most of a short case's time.
class TestDatabase
{
public:
    enum class Contents { Empty, Filled };
    explicit TestDatabase(Engine engine, Contents contents = Contents::Empty);
    ~TestDatabase();

    Engine engine() const { return m_engine; }
    Database& db() { return *m_db; }
    const ConnectionSettings& settings() const { return m_settings; }
    // The server connection string (PostgreSQL) or the file path (SQLite).
    QString connectionString() const;
    // A second, independent connection to the same database.
    std::unique_ptr<Database> openAnother() const;
    // The folder the test may use for its files.
    QString folder() const { return m_dir.path(); }

private:
    Engine m_engine;
    QTemporaryDir m_dir;
    QString m_schema;
    QString m_database; // the cloned database of a filled one on the server
    ConnectionSettings m_settings;
    std::unique_ptr<Database> m_db;
};

// The filled databases of a whole test run, made once before its first test program and
// dropped after its last (the test programs "TestTemplates.Make" and "TestTemplates.Drop"):
// a program whose environment names their file (ORDOLIN_TEST_TEMPLATES) clones them instead of
// making its own, as long as their seed rows are of today. Each returns a process exit code.
namespace RunTemplates {
int make(const QString& file);
int drop(const QString& file);
} // namespace RunTemplates

// Parameterised fixture: TEST_P(MyTest, …) runs on every engine of testEngines().
class EngineTest : public testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        open(TestDatabase::Contents::Empty);
    }
    void open(TestDatabase::Contents contents)
    {
        if (GetParam() == Engine::Postgres && !postgresAvailable())
            GTEST_SKIP() << "no PostgreSQL server in the environment (PGHOST)";
        m_test = std::make_unique<TestDatabase>(GetParam(), contents);
    }
    void TearDown() override { m_test.reset(); }
    Database& db() { return m_test->db(); }
    TestDatabase& testDb() { return *m_test; }

private:
    std::unique_ptr<TestDatabase> m_test;
};

// The same, with the database already holding the whole schema and its seed rows.
class NewDatabaseTest : public EngineTest
{
protected:
    void SetUp() override;
};

#define ORDOLIN_ENGINE_TESTS(Suite) \
    INSTANTIATE_TEST_SUITE_P(Engines, Suite, testing::ValuesIn(testEngines()), engineName)
