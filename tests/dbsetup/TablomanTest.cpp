/*
 * Tests the move of a local SQLite database to a PostgreSQL server, first through TablomanLogic
 * and then through the windows built on it. TablomanTest gives each test a source database, a
 * settings file path and server names of its own, and drops the server objects afterwards. The
 * usual path is created(), which connects and creates, then Transfer, then the connection records
 * that point the programs at the server. Results are checked over separate connections by
 * comparing serverRows() with sourceRows(). PromptLog takes the place of the message boxes, and
 * two tests at the level of single functions need no server.
 */
#include "AppContext.h"
#include "FileModes.h"
#include "FormDBALogin.h"
#include "FormDBCreator.h"
#include "FormDBTransfer.h"
#include "ModuleTabloman.h"
#include "ModuleGeneral.h"
#include "SchemaBuilder.h"
#include "TablomanLogic.h"
#include "TableTransfer.h"
#include "TestDatabase.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QApplication>
#include <QAbstractButton>
#include <functional>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// A variable that is set but empty counts as missing and gives the fallback, so an empty PGPORT
// behaves like none.
QString env(const char* name, const char* fallback = "")
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? QString::fromUtf8(fallback) : v;
}

// The administrator's login of the test cluster, as a person would type it.
QString serverField()
{
    // The port is appended only when the environment names one: localhost with 5433 becomes
    // localhost:5433, otherwise the host stands alone.
    const QString port = env("PGPORT");
    const QString host = env("PGHOST", "localhost");
    return port.isEmpty() ? host : host + QLatin1Char(':') + port;
}
QString adminUser() { return env("PGUSER", "postgres"); }
QString adminPassword() { return env("PGPASSWORD"); }

// Connects to the postgres database and not to the one under test, because PostgreSQL cannot drop
// the database a session is connected to. The caller owns the connection, and many tests use it
// for a single statement.
std::unique_ptr<Database> openAdmin()
{
    ConnectionSettings s;
    ConnectionSettings::parseServer(QString(), s);
    s.databaseName = QStringLiteral("postgres");
    return Database::open(s);
}

// A value for each column type; rows differ by `n`. Text holds Turkish letters and the copy
// format's special characters, cut to the column's width.
QVariant valueFor(Database& db, const Schema::ColumnDef& c, int n)
{
    // The values are chosen so that a conversion error shows: fractions, a leap day, quotes, line
    // ends and raw bytes. SmallInt takes n itself, while Int and Identity take 100 + n to stay
    // clear of the seed rows.
    switch (c.type) {
    case Schema::ColType::Int:
    case Schema::ColType::Identity:
        return 100 + n;
    case Schema::ColType::SmallInt:
        return n;
    case Schema::ColType::Bool:
        return n % 2;
    case Schema::ColType::Double:
        return 2.25 + n;
    case Schema::ColType::Money:
        return 1234.5678 + n;
    case Schema::ColType::DateTime:
        // The row number goes into the minutes, so n = 1 gives 13:46:07. It has to stay below 15,
        // or the minute would pass 59 and the time would be invalid.
        return db.dialect().bindDateTime(QDateTime(QDate(2024, 2, 29), QTime(13, 45 + n, 7)));
    case Schema::ColType::VarChar:
        // The number stands in front so that rows still differ when a narrow column cuts the text
        // down to its first characters.
        return (QString::number(n) + QStringLiteral("Çağrı ŞİŞLİ ığüöç\t\\x\n")).left(c.width);
    case Schema::ColType::Text:
        return QStringLiteral("Uzun metin %1: İstanbul'da \"sipariş\"\r\nikinci satır\\").arg(n);
    case Schema::ColType::Blob: {
        QByteArray picture("\x89PNG\r\n\x1a\n", 8);
        // XOR with n only reorders the 256 byte values, so each blob contains all of them, zero
        // included, while two rows still have different blobs.
        for (int i = 0; i < 256; ++i)
            picture += char(i ^ n);
        return picture;
    }
    }
    return {};
}

// Three rows in every copied table: two full ones and one with NULL in every column outside the
// key. Keys start at 101 so that the seed rows stay apart.
void fillSource(Database& db)
{
    for (const QString& name : TablomanLogic::transferTables()) {
        const Schema::TableDef* t = Schema::findTable(name);
        // ASSERT leaves only this function; the calling test goes on, and the failure is still
        // reported.
        ASSERT_NE(t, nullptr) << name.toStdString();
        for (int n = 1; n <= 3; ++n) {
            QStringList columns;
            QVariantList values;
            for (const Schema::ColumnDef& c : t->columns) {
                // Key columns are matched without regard to case, as the key list and the column
                // list may spell a name differently. They are never NULL and get values distinct
                // for each row: K101 to K103 for text, 1 to 3 January 2023 for dates, and the
                // values of valueFor for other types.
                const bool key = std::find_if(t->primaryKey.begin(), t->primaryKey.end(), [&](const char* k) {
                                     return qstricmp(k, c.name) == 0;
                                 }) != t->primaryKey.end();
                columns << QLatin1StringView(c.name);
                // Row 3 is the sparse one. Columns declared NOT NULL still receive a value there,
                // since the insert would fail otherwise.
                if (n == 3 && !key && !c.notNull)
                    values << QVariant();
                else if (key && c.type == Schema::ColType::VarChar)
                    values << QStringLiteral("K%1").arg(100 + n);
                else if (key && c.type == Schema::ColType::DateTime)
                    values << db.dialect().bindDateTime(QDateTime(QDate(2023, 1, n), QTime(8, 0)));
                else
                    values << valueFor(db, c, n);
            }
            // Table and column names come from the schema definition and are placed in the text,
            // while the values are bound, one question mark for each: three values give "?, ?, ?".
            db.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                           .arg(name, columns.join(QStringLiteral(", ")), QStringList(values.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                       values);
        }
    }
}

// The rows of a table in key order, each value in a form both engines give alike.
QStringList tableRows(Database& db, const QString& name)
{
    const Schema::TableDef* t = Schema::findTable(name);
    QStringList columns;
    for (const Schema::ColumnDef& c : t->columns)
        columns << QLatin1StringView(c.name);
    QStringList key;
    for (const char* k : t->primaryKey)
        key << QLatin1StringView(k);
    QStringList rows;
    // Columns are listed in the order of the definition and rows are sorted by the whole primary
    // key, so the results of two engines can be compared line by line.
    QSqlQuery q = db.query(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(columns.join(QStringLiteral(", ")), name, key.join(QStringLiteral(", "))));
    while (q.next()) {
        QStringList row;
        for (int i = 0; i < int(t->columns.size()); ++i) {
            const QVariant v = q.value(i);
            if (v.isNull()) {
                // A word of its own keeps NULL apart from an empty string and from 0, which the
                // conversions below would otherwise produce for it.
                row << QStringLiteral("NULL");
                continue;
            }
            switch (t->columns[size_t(i)].type) {
            case Schema::ColType::DateTime:
                row << db.dialect().readDateTime(v).toString(Qt::ISODate);
                break;
            case Schema::ColType::Money:
                // Four decimals, as in 1235.5678, hide the different ways in which the engines
                // hand over a money value.
                row << QString::number(v.toDouble(), 'f', 4);
                break;
            case Schema::ColType::Double:
                // Seventeen significant digits distinguish any two different doubles, so a value
                // that lost precision in the copy is noticed.
                row << QString::number(v.toDouble(), 'g', 17);
                break;
            case Schema::ColType::Blob:
                row << QString::fromLatin1(v.toByteArray().toHex());
                break;
            case Schema::ColType::VarChar:
            case Schema::ColType::Text:
                row << v.toString();
                break;
            default:
                // Integers and booleans both end up here; true and 1 give the same text.
                row << QString::number(v.toLongLong());
            }
        }
        rows << row.join(QLatin1Char('|'));
    }
    return rows;
}

// Fixture for the tests that need a server. Its names contain the process id and a random number,
// so runs at the same time do not touch each other's database or role.
class TablomanTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, but TearDown still runs, and then
        // without names or a source.
        if (!postgresAvailable())
            GTEST_SKIP() << "no PostgreSQL server in the environment (PGHOST)";
        const QString tag = QStringLiteral("t%1_%2").arg(::getpid()).arg(QRandomGenerator::global()->generate() & 0xffffff);
        m_names.database = QStringLiteral("ordolin_") + tag;
        m_names.role = QStringLiteral("prvuser_") + tag;
        // Only the path is chosen here. Neither the file nor its folder exists yet, which several
        // tests rely on when they check that nothing was written.
        m_settingsFile = QDir(m_dir.path()).filePath(QStringLiteral("config/Marvane Software/Ordolin.ini"));
        m_source = std::make_unique<TestDatabase>(Engine::Sqlite);
        // The source starts with the full schema and its seed rows; fillSource adds the rest where
        // a test needs it.
        SchemaBuilder::createDatabase(m_source->db());
    }

    void TearDown() override
    {
        m_source.reset();
        // The prefix shows that SetUp got as far as choosing names. After a skip it does not
        // match, so no connection is tried and no object with a default name is dropped.
        if (m_names.role.startsWith(QLatin1String("prvuser_t"))) {
            std::unique_ptr<Database> admin = openAdmin();
            for (const QString& name : {m_names.database, m_names.database.toUpper()})
                admin->execute(admin->scalar(QStringLiteral("SELECT format('DROP DATABASE IF EXISTS %I WITH (FORCE)', ?::text)"), {name}).toString());
            // The role comes after the databases, because PostgreSQL refuses to drop a role that
            // still owns one.
            admin->execute(admin->scalar(QStringLiteral("SELECT format('DROP ROLE IF EXISTS %I', ?::text)"), {m_names.role}).toString());
        }
    }

    // Each call acts like a new run of the tool: the objects share the source file, the settings
    // file and the names, but nothing that an earlier one held in memory.
    std::unique_ptr<TablomanLogic> makeLogic()
    {
        return std::make_unique<TablomanLogic>(m_source->settings().embeddedPath, SettingsStore(m_settingsFile), m_names);
    }

    // A logic object logged in, with the database created.
    std::unique_ptr<TablomanLogic> created()
    {
        // The checks are EXPECT and not ASSERT because ASSERT can only be used in functions that
        // return void. Tests that depend on the creation therefore look at the state of the
        // returned object or at the next step.
        auto logic = makeLogic();
        EXPECT_TRUE(logic->Connect_Server(serverField(), adminUser(), adminPassword()));
        EXPECT_FALSE(logic->Database_Exists());
        const TablomanLogic::Step step = logic->Create_Database();
        EXPECT_TRUE(step.ok) << step.message.toStdString();
        return logic;
    }

    // A connection to the created database as the administrator.
    std::unique_ptr<Database> openTarget()
    {
        ConnectionSettings s;
        ConnectionSettings::parseServer(QString(), s);
        s.databaseName = m_names.database;
        return Database::open(s);
    }

    // One text for each copied table, the name and a colon followed by its rows joined with
    // slashes. A new connection is opened for each call, so only committed rows are seen.
    QStringList serverRows()
    {
        std::unique_ptr<Database> target = openTarget();
        QStringList out;
        for (const QString& t : TablomanLogic::transferTables())
            out << t + QLatin1Char(':') + tableRows(*target, t).join(QLatin1Char('/'));
        return out;
    }
    // Has the same shape as serverRows(), which is what makes the two lists directly comparable.
    QStringList sourceRows()
    {
        QStringList out;
        for (const QString& t : TablomanLogic::transferTables())
            out << t + QLatin1Char(':') + tableRows(m_source->db(), t).join(QLatin1Char('/'));
        return out;
    }

public:
    QTemporaryDir m_dir;
    QString m_settingsFile;
    TablomanLogic::Names m_names;
    std::unique_ptr<TestDatabase> m_source;
};

// Takes the password out of the connection record that the logic would write, by parsing it as the
// programs' settings are parsed. Several tests need it to log in as the role or to search the
// messages for it.
QString rolePasswordOf(const TablomanLogic& logic)
{
    ConnectionSettings s;
    ConnectionSettings::parseServer(logic.connectionRecord(), s);
    return s.password;
}

// Checks a fresh database from three sides: the structure against the schema catalogue, the seed
// rows by value, and the owner and rights in PostgreSQL's own system tables.
TEST_F(TablomanTest, CreationMakesTheWholeSchemaOwnedByALoginOnlyRole)
{
    auto logic = created();
    EXPECT_TRUE(logic->databaseReady());
    EXPECT_TRUE(logic->createdThisRun());
    std::unique_ptr<Database> target = openTarget();
    // The comparison returns the differences it found, so an empty list means that the structure
    // matches.
    EXPECT_EQ(SchemaBuilder::compareWithCatalogue(*target), QStringList());
    EXPECT_EQ(target->scalar(QStringLiteral("SELECT count(*) FROM EMPLOYEES WHERE EMP_Sequence = 0 AND EMP_Name = 'Administrator'")).toInt(), 1);
    EXPECT_EQ(target->scalar(QStringLiteral("SELECT count(*) FROM EMPLOYEES")).toInt(), 1);
    EXPECT_EQ(target->scalar(QStringLiteral("SELECT CAT_Description FROM CATEGORIES WHERE CAT_Code = '.001'")).toString(),
              QStringLiteral("Tüm Ürün ve Hizmetler"));
    EXPECT_EQ(target->scalar(QStringLiteral("SELECT RGN_Description FROM REGIONS WHERE RGN_Code = '.001'")).toString(),
              QStringLiteral("Tüm Bölgeler"));
    EXPECT_EQ(target->scalar(QStringLiteral("SELECT PRF_Value FROM PREFERENCES WHERE PRF_Sequence = 1")).toString(), QStringLiteral("00803"));

    // Every table, index and sequence of the schema belongs to the role, and so does the database.
    EXPECT_EQ(target->scalar(QStringLiteral("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                            "WHERE n.nspname = 'public' AND pg_get_userbyid(c.relowner) <> ?"),
                             {m_names.role})
                  .toInt(),
              0);
    // Gives the zero above its meaning: a count of objects with a wrong owner would also be 0 if
    // the schema were empty.
    EXPECT_GT(target->scalar(QStringLiteral("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                            "WHERE n.nspname = 'public'"))
                  .toInt(),
              100);
    EXPECT_EQ(target->scalar(QStringLiteral("SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = current_database()")).toString(),
              m_names.role);
    QSqlQuery role = target->query(QStringLiteral("SELECT rolcanlogin, rolsuper, rolcreatedb, rolcreaterole, rolinherit FROM pg_roles "
                                                  "WHERE rolname = ?"),
                                   {m_names.role});
    ASSERT_TRUE(role.next());
    // The role may log in, but it is no superuser and may create neither databases nor roles.
    EXPECT_TRUE(role.value(0).toBool());
    EXPECT_FALSE(role.value(1).toBool());
    EXPECT_FALSE(role.value(2).toBool());
    EXPECT_FALSE(role.value(3).toBool());
}

TEST_F(TablomanTest, ExistingDatabaseInAnyLetterCaseIsUsedAndNothingIsCreated)
{
    // The quotes keep the upper case, which PostgreSQL would otherwise fold to lower case and so
    // create the very name the tool uses.
    openAdmin()->execute(QStringLiteral("CREATE DATABASE \"%1\"").arg(m_names.database.toUpper()));
    auto logic = makeLogic();
    ASSERT_TRUE(logic->Connect_Server(serverField(), adminUser(), adminPassword()));
    EXPECT_TRUE(logic->Database_Exists());
    EXPECT_TRUE(logic->databaseReady());
    EXPECT_FALSE(logic->createdThisRun());
    // Finding a database says nothing about the role's password, so the logic has to obtain it
    // later from the settings or from the user.
    EXPECT_FALSE(logic->rolePasswordKnown());
    std::unique_ptr<Database> admin = openAdmin();
    EXPECT_EQ(admin->scalar(QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = ?"), {m_names.role}).toInt(), 0);
    // Comparing in lower case finds either spelling. A count of 1 shows that no second database
    // was made beside the existing one.
    EXPECT_EQ(admin->scalar(QStringLiteral("SELECT count(*) FROM pg_database WHERE lower(datname) = ?"), {m_names.database}).toInt(), 1);
}

TEST_F(TablomanTest, CreationThatFailsLeavesTheServerAsBefore)
{
    // A role of that name exists already: nothing is made, nothing of it stays.
    openAdmin()->execute(QStringLiteral("CREATE ROLE %1").arg(m_names.role));
    auto logic = makeLogic();
    ASSERT_TRUE(logic->Connect_Server(serverField(), adminUser(), adminPassword()));
    const TablomanLogic::Step step = logic->Create_Database();
    EXPECT_FALSE(step.ok);
    // The message must name the role in the way, yet hold no PASSWORD clause, as it would if it
    // quoted a statement that sets one.
    EXPECT_TRUE(step.message.contains(m_names.role)) << step.message.toStdString();
    EXPECT_FALSE(step.message.contains(QLatin1String("PASSWORD"), Qt::CaseInsensitive)) << step.message.toStdString();
    EXPECT_FALSE(logic->databaseReady());
    EXPECT_FALSE(logic->rolePasswordKnown());
    EXPECT_EQ(openAdmin()->scalar(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = ?"), {m_names.database}).toInt(), 0);
}

// A second database on a server where the role is left from an earlier one: refused with what to
// do, then, with the administrator's consent, the role owns the new database and gets a new
// password that logs in.
TEST_F(TablomanTest, ASecondCreationReusesTheRoleThatIsThereWithConsent)
{
    {
        // The inner block ends the first run before its database is dropped, so the second logic
        // object starts without the password the first one knew.
        auto first = created();
        ASSERT_TRUE(first->databaseReady());
    }
    std::unique_ptr<Database> admin = openAdmin();
    // Only the database goes; the role stays behind, as it would on a server that was used before.
    admin->execute(admin->scalar(QStringLiteral("SELECT format('DROP DATABASE %I WITH (FORCE)', ?::text)"), {m_names.database})
                       .toString());
    // Taking the login right away makes the test stricter: a second creation that only set a new
    // password would leave a role that cannot log in, and the connection at the end would fail.
    admin->execute(admin->scalar(QStringLiteral("SELECT format('ALTER ROLE %I NOLOGIN', ?::text)"), {m_names.role}).toString());
    const auto databases = [&] {
        return admin->scalar(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = ?"), {m_names.database}).toInt();
    };

    auto logic = makeLogic();
    ASSERT_TRUE(logic->Connect_Server(serverField(), adminUser(), adminPassword()));
    ASSERT_FALSE(logic->Database_Exists());
    // Without consent the call fails, marks the reason in roleExists and leaves no database. The
    // count is taken on the administrator's connection, independent of the logic object.
    const TablomanLogic::Step refused = logic->Create_Database();
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.roleExists);
    EXPECT_TRUE(refused.message.contains(QStringLiteral("DROP ROLE ") + m_names.role)) << refused.message.toStdString();
    EXPECT_EQ(databases(), 0);
    EXPECT_FALSE(logic->rolePasswordKnown());

    // The argument is the consent. The same object may be asked again after a refusal, without a
    // new connection.
    const TablomanLogic::Step step = logic->Create_Database(true);
    ASSERT_TRUE(step.ok) << step.message.toStdString();
    EXPECT_TRUE(logic->databaseReady());
    EXPECT_TRUE(logic->createdThisRun());
    EXPECT_EQ(databases(), 1);
    std::unique_ptr<Database> target = openTarget();
    EXPECT_EQ(SchemaBuilder::compareWithCatalogue(*target), QStringList());
    EXPECT_EQ(target->scalar(QStringLiteral("SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                            "WHERE n.nspname = 'public' AND pg_get_userbyid(c.relowner) <> ?"),
                             {m_names.role})
                  .toInt(),
              0);
    EXPECT_EQ(target->scalar(QStringLiteral("SELECT pg_get_userbyid(datdba) FROM pg_database WHERE datname = current_database()"))
                  .toString(),
              m_names.role);
    // The new password logs in as the role.
    ConnectionSettings s;
    ConnectionSettings::parseServer(QString(), s);
    s.databaseName = m_names.database;
    s.user = m_names.role;
    // The login uses the password from the record, and current_user then confirms that the session
    // really runs as the role and not as the administrator.
    s.password = rolePasswordOf(*logic);
    ASSERT_FALSE(s.password.isEmpty());
    std::unique_ptr<Database> asRole = Database::open(s);
    EXPECT_EQ(asRole->scalar(QStringLiteral("SELECT current_user")).toString(), m_names.role);
}

TEST_F(TablomanTest, WrongPasswordIsToldWithoutItAndTheLoginMayBeRetried)
{
    auto logic = makeLogic();
    // Letters outside ASCII make sure that the search in the error text also covers a password
    // that needs encoding.
    const QString wrong = QStringLiteral("yanlış-şifre-4711");
    QString error;
    EXPECT_FALSE(logic->Connect_Server(serverField(), adminUser(), wrong, &error));
    EXPECT_FALSE(logic->connected());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(error.contains(wrong)) << error.toStdString();
    EXPECT_FALSE(error.contains(adminPassword())) << error.toStdString();
    // A failed login must leave the object usable: the second attempt goes through the same object
    // and the same error variable.
    EXPECT_TRUE(logic->Connect_Server(serverField(), adminUser(), adminPassword(), &error));
    EXPECT_TRUE(logic->connected());
}

TEST_F(TablomanTest, QuotesAndSeparatorsInTheFieldsAddNoConnectionOption)
{
    // Each would log in if the field were pasted into a connection text.
    const QString real = adminPassword();
    struct Case {
        QString server, user, password;
    };
    // In each row one field carries a further option after a blank, a quote or a semicolon. Pasted
    // into a text, the first row would read password=x password=..., and the later entry would
    // win. The fields must be passed as single values, so each login has to fail.
    const Case cases[] = {
        {serverField(), adminUser(), QStringLiteral("x password=") + real},
        {serverField(), adminUser(), QStringLiteral("x' password='") + real},
        {serverField(), adminUser(), QStringLiteral("x;Password=") + real},
        {serverField(), QStringLiteral("nobody user=") + adminUser(), real},
        {serverField(), QStringLiteral("nobody' user='") + adminUser(), real},
        {serverField(), QStringLiteral("nobody;User Id=") + adminUser(), real},
        {QStringLiteral("yok.invalid host=") + env("PGHOST", "localhost"), adminUser(), real},
    };
    for (const Case& c : cases) {
        auto logic = makeLogic();
        QString error;
        EXPECT_FALSE(logic->Connect_Server(c.server, c.user, c.password, &error)) << c.user.toStdString() << " " << c.server.toStdString();
        // The real password is part of what was typed in some rows, so an error that repeats the
        // field would reveal it.
        EXPECT_FALSE(error.contains(real)) << error.toStdString();
    }
}

TEST_F(TablomanTest, ServerFieldTakesAPortAfterAColon)
{
    struct Case {
        const char* server;
        bool ok;
    };
    const QString port = env("PGPORT", "5432");
    const QString host = env("PGHOST", "localhost");
    // The first row stands for the normal host and port. The others are appended to the host: 0
    // and 70000 lie outside the ports 1 to 65535, and the last is no number.
    const Case cases[] = {{"", true}, {":0", false}, {":70000", false}, {":beş", false}};
    for (const Case& c : cases) {
        auto logic = makeLogic();
        QString server = QString::fromUtf8(c.server);
        server = server.isEmpty() ? host + QLatin1Char(':') + port : host + server;
        QString error;
        EXPECT_EQ(logic->Connect_Server(server, adminUser(), adminPassword(), &error), c.ok) << server.toStdString();
        // The error text has to be filled exactly when the login fails, so a success must leave it
        // empty.
        EXPECT_EQ(error.isEmpty(), c.ok) << server.toStdString();
    }
}

TEST_F(TablomanTest, FixtureWithRowsInEveryTableCopiesEqual)
{
    fillSource(m_source->db());
    auto logic = created();
    // The seed rows that creation inserts do not count as existing rows, or a first transfer would
    // ask for permission to replace them.
    EXPECT_FALSE(logic->Has_Existing_Rows());
    const TablomanLogic::Step step = logic->Transfer();
    ASSERT_TRUE(step.ok) << step.message.toStdString();
    // Compares the contents of all transfer tables, seed rows included.
    EXPECT_EQ(serverRows(), sourceRows());

    std::unique_ptr<Database> target = openTarget();
    EXPECT_EQ(SchemaBuilder::compareWithCatalogue(*target), QStringList());
    EXPECT_EQ(target->scalar(QStringLiteral("SELECT PRF_Value FROM PREFERENCES WHERE PRF_Sequence = 1")).toString(), QStringLiteral("00803"));
    // The queue's counter goes on after the copied keys.
    target->execute(QStringLiteral("INSERT INTO MSGQUEUE (MSQ_Message_Type) VALUES (1)"));
    // The copied keys are 101 to 103. If the transfer did not move the sequence forward, the
    // insert without a key would take a low number and the maximum would still be 103.
    EXPECT_EQ(target->scalar(QStringLiteral("SELECT MAX(MSQ_Sequence) FROM MSGQUEUE")).toInt(), 104);
    EXPECT_TRUE(logic->Has_Existing_Rows());
}

TEST_F(TablomanTest, AnyOfTheAccountTablesCountsAsExistingRows)
{
    auto logic = created();
    // The tables are emptied before each round, so that the answer depends on the one table that
    // then gets a row.
    for (const char* table : {"CUSTOMERS", "ITEMS", "ORDERS_H", "STOCKS_H", "VOUCHERS"}) {
        std::unique_ptr<Database> target = openTarget();
        target->execute(QStringLiteral("DELETE FROM CUSTOMERS"));
        target->execute(QStringLiteral("DELETE FROM ITEMS"));
        target->execute(QStringLiteral("DELETE FROM ORDERS_H"));
        target->execute(QStringLiteral("DELETE FROM STOCKS_H"));
        target->execute(QStringLiteral("DELETE FROM VOUCHERS"));
        EXPECT_FALSE(logic->Has_Existing_Rows()) << table;
        const Schema::TableDef* t = Schema::findTable(QLatin1StringView(table));
        QStringList key;
        QVariantList values;
        // Only the key columns are filled, all with 7; this works because the remaining columns
        // accept NULL or have a default.
        for (const char* k : t->primaryKey) {
            key << QLatin1StringView(k);
            values << 7;
        }
        target->execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(QLatin1StringView(table), key.join(QStringLiteral(", ")), QStringList(values.size(), QStringLiteral("?")).join(QStringLiteral(", "))),
                        values);
        EXPECT_TRUE(logic->Has_Existing_Rows()) << table;
    }
}

// One row is deleted and another changed in the source after the first transfer. The deleted
// customer must vanish from the server too, which a transfer that only added or updated rows would
// miss.
TEST_F(TablomanTest, SecondTransferReplacesTheServerRows)
{
    fillSource(m_source->db());
    auto logic = created();
    ASSERT_TRUE(logic->Transfer().ok);
    m_source->db().execute(QStringLiteral("DELETE FROM CUSTOMERS WHERE CST_Sequence = 101"));
    m_source->db().execute(QStringLiteral("UPDATE ITEMS SET ITM_Description = ? WHERE ITM_Sequence = 102"), {QStringLiteral("Yeni ad ğİ")});
    EXPECT_TRUE(logic->Has_Existing_Rows());
    const TablomanLogic::Step step = logic->Transfer();
    ASSERT_TRUE(step.ok) << step.message.toStdString();
    EXPECT_EQ(serverRows(), sourceRows());
}

TEST_F(TablomanTest, RefusedRowIsNamedAndTheServerKeepsItsRows)
{
    struct Case {
        const char* table;
        const char* sql;
        const char* key;
        const char* column;
    };
    // The key and the column belong to the test as much as the refusal: the message has to lead
    // the user to the one value that needs mending.
    const Case cases[] = {
        {"CUSTOMERS", "UPDATE CUSTOMERS SET CST_Subscriber_Code = ? WHERE CST_Sequence = 102", "CST_Sequence = 102", "CST_Subscriber_Code"},
        {"ORDERS_H", "UPDATE ORDERS_H SET ORH_Action_Date = ? WHERE ORH_Sequence = 103", "ORH_Sequence = 103", "ORH_Action_Date"},
    };
    fillSource(m_source->db());
    auto logic = created();
    ASSERT_TRUE(logic->Transfer().ok);
    // The server is filled by a good transfer first, so that a failed one has rows to lose.
    const QStringList before = serverRows();
    for (const Case& c : cases) {
        const QString path = QDir(m_dir.path()).filePath(QStringLiteral("%1.MDB").arg(QLatin1StringView(c.table)));
        // The same rows with one value the server cannot take.
        m_source->db().execute(QStringLiteral("VACUUM INTO ?"), {path});
        std::unique_ptr<Database> copy = Database::open(ConnectionSettings::embedded(path));
        // SQLite stores both values without complaint, since it enforces neither a column's length
        // nor its date type. PostgreSQL refuses 60 letters in the subscriber code and words in a
        // date.
        const QVariant bad = QLatin1StringView(c.table) == QLatin1String("CUSTOMERS") ? QVariant(QString(60, QLatin1Char('x')))
                                                                                    : QVariant(QStringLiteral("tarih değil"));
        copy->execute(QLatin1StringView(c.sql), {bad});
        // The connection is closed before the logic opens the same file as its source.
        copy.reset();
        TablomanLogic other(path, SettingsStore(m_settingsFile), m_names);
        ASSERT_TRUE(other.Connect_Server(serverField(), adminUser(), adminPassword()));
        ASSERT_TRUE(other.Database_Exists());
        const TablomanLogic::Step step = other.Transfer();
        EXPECT_FALSE(step.ok) << c.table;
        for (const char* part : {c.table, c.key, c.column})
            EXPECT_TRUE(step.message.contains(QLatin1StringView(part))) << step.message.toStdString();
        // All tables are compared, not only the refused one: tables copied before the failure must
        // be back to their old rows as well.
        EXPECT_EQ(serverRows(), before) << c.table;
    }
}

TEST_F(TablomanTest, ConnectionRecordGoesToEachGroupThatDoesNotPointHere)
{
    // The settings groups of the two programs. A group may be missing, exist without a record,
    // hold a record for another database, or already point here.
    const QString pos = QStringLiteral("Ordolin/Tavlo");
    const QString main = QStringLiteral("Ordolin/Vovuv Edozaz");
    const QString value = QLatin1StringView(TablomanLogic::kConnectionValue);
    const QString other = QStringLiteral("host=elsewhere dbname=x");
    auto logic = created();
    ASSERT_TRUE(logic->Transfer().ok);
    // The exact record the logic would write, used below as the value of a group that needs no
    // change.
    const QString here = logic->connectionRecord();
    struct Case {
        const char* name;
        std::optional<QString> posValue, mainValue; // nullopt: the group does not exist
        QStringList written;
    };
    // An empty QString means a group without a record, and nullopt no group at all. All groups
    // that do not point here are written, also those that pointed elsewhere. If only the point of
    // sale group holds the right record, just the main group is listed.
    const Case cases[] = {
        {"both empty", QString(), QString(), {pos, main}},
        {"point of sale elsewhere", other, QString(), {pos, main}},
        {"main elsewhere", QString(), other, {pos, main}},
        {"only the main group", std::nullopt, QString(), {pos, main}},
        // Programs started beside their database have no group at all.
        {"no group", std::nullopt, std::nullopt, {pos, main}},
        {"both elsewhere", other, other, {pos, main}},
        {"blank counts as none", QStringLiteral("   "), QString(), {pos, main}},
        {"point of sale here already", here, std::nullopt, {main}},
        {"both here already", here, here, {}},
    };
    for (const Case& c : cases) {
        // Each case starts without a file. The test then changes it through a store of its own, so
        // the logic, which was made earlier, has to notice changes made outside it.
        QFile::remove(m_settingsFile);
        SettingsStore store(m_settingsFile);
        // A group exists when it holds any value, as the programs leave their database path.
        for (const auto& [group, v] : {std::pair{pos, c.posValue}, std::pair{main, c.mainValue}}) {
            if (!v)
                continue;
            // The path entry makes the group exist without giving it a connection record; the
            // second value is written only if the case has one.
            store.setValue(group, QStringLiteral("ORDOLIN Database"), QStringLiteral("/x/ORDOLIN.MDB"));
            if (!v->isEmpty())
                store.setValue(group, value, *v);
        }
        // Asked before writing, the list must equal what the write then reports; the two calls
        // have to apply the same rule.
        EXPECT_EQ(logic->Groups_Not_Pointing(), c.written) << c.name;
        EXPECT_EQ(logic->Write_Connection_Records(), c.written) << c.name;
        for (const QString& group : {pos, main}) {
            // Whatever the group held before, it must now name the role and the database, and the
            // record must open a connection as it stands.
            const QString now = store.value(group, value);
            ConnectionSettings s;
            ASSERT_TRUE(ConnectionSettings::parseServer(now, s)) << c.name;
            EXPECT_EQ(s.user, m_names.role);
            EXPECT_EQ(s.databaseName, m_names.database);
            EXPECT_NO_THROW(Database::open(s)) << c.name;
            EXPECT_TRUE(store.groupExists(group)) << c.name;
        }
        EXPECT_TRUE(logic->Verify_Connection_Records().isEmpty()) << c.name;
        // The file holds the role's password in its records, so only its owner may read or write
        // it.
        EXPECT_EQ(FileModes::mode(m_settingsFile), 0600) << c.name;
    }
}

TEST_F(TablomanTest, ExistingDatabaseNeedsTheRolePasswordCheckedByALogin)
{
    // Holds the whole connection record, despite its name; the password itself is parsed out of it
    // into made.
    std::string password;
    {
        auto first = created();
        ASSERT_TRUE(first->Transfer().ok);
        password = first->connectionRecord().toStdString();
    }
    ConnectionSettings made;
    ASSERT_TRUE(ConnectionSettings::parseServer(QString::fromStdString(password), made));
    // Gives one program a group without a record, so there is something to write but no password
    // to find.
    SettingsStore(m_settingsFile).setValue(QStringLiteral("Ordolin/Tavlo"), QStringLiteral("ORDOLIN Database"), QStringLiteral("/x"));

    auto logic = makeLogic();
    ASSERT_TRUE(logic->Connect_Server(serverField(), adminUser(), adminPassword()));
    ASSERT_TRUE(logic->Database_Exists());
    EXPECT_FALSE(logic->rolePasswordKnown());
    // No record holds it here.
    EXPECT_FALSE(logic->Read_Role_Password_From_Settings());
    // As long as the password is unknown nothing is written, although groups are waiting. An empty
    // result therefore does not mean that the programs point here.
    EXPECT_TRUE(logic->Write_Connection_Records().isEmpty());
    QString error;
    // A guess is tried by a real login. Its failure must neither mark the password as known nor
    // repeat the guess in the error.
    EXPECT_FALSE(logic->Check_Role_Password(QStringLiteral("tahmin"), &error));
    EXPECT_FALSE(error.contains(QLatin1String("tahmin"))) << error.toStdString();
    EXPECT_FALSE(logic->rolePasswordKnown());
    EXPECT_TRUE(logic->Write_Connection_Records().isEmpty());
    EXPECT_TRUE(SettingsStore(m_settingsFile).value(QStringLiteral("Ordolin/Tavlo"), QLatin1StringView(TablomanLogic::kConnectionValue)).isEmpty());
    EXPECT_TRUE(logic->Check_Role_Password(made.password, &error));
    // Once a login has proved the password, both groups are written, including the one that did
    // not exist.
    EXPECT_EQ(logic->Write_Connection_Records(), (QStringList{QStringLiteral("Ordolin/Tavlo"), QStringLiteral("Ordolin/Vovuv Edozaz")}));
}

// Goes beyond the record itself and runs the programs' own start-up with it, to show that the tool
// and the programs agree on its form and its place.
TEST_F(TablomanTest, TheSharedStartUpRunsOnTheWrittenRecord)
{
    fillSource(m_source->db());
    auto logic = created();
    ASSERT_TRUE(logic->Transfer().ok);
    const QString home = QDir(m_dir.path()).filePath(QStringLiteral("home"));
    QDir().mkpath(home + QStringLiteral("/tmp"));
    QDir().mkpath(home + QStringLiteral("/prog"));
    // Points code that uses the home or the temporary folder to the test's own directory. Both
    // folders are made beforehand.
    qputenv("HOME", home.toUtf8());
    qputenv("TMPDIR", (home + QStringLiteral("/tmp")).toUtf8());
    ASSERT_TRUE(QFile::copy(QStringLiteral(SHIPPED_LOCAL_XML), home + QStringLiteral("/prog/LOCAL.XML")));
    // The main program also has its local database path set, so the start-up has a choice and must
    // prefer the server.
    SettingsStore(m_settingsFile).setValue(QStringLiteral("Ordolin/Vovuv Edozaz"), QStringLiteral("ORDOLIN Database"),
                                           m_source->settings().embeddedPath);
    ASSERT_EQ(logic->Write_Connection_Records(), (QStringList{QStringLiteral("Ordolin/Tavlo"), QStringLiteral("Ordolin/Vovuv Edozaz")}));

    AppContext ctx;
    ctx.Program_Folder = home + QStringLiteral("/prog");
    ctx.Executable_Name = QStringLiteral("Pravik");
    // The branch is the last part of the group name Ordolin/Vovuv Edozaz; with another value the
    // start-up would look in a different group.
    ctx.Registry_Branch = QStringLiteral("Vovuv Edozaz");
    ctx.Settings = SettingsStore(m_settingsFile);
    ASSERT_EQ(ModuleGeneral::INIT_PROJECT(ctx), ModuleGeneral::InitResult::Started);
    EXPECT_EQ(ctx.Is_SQL_Server, 1);
    // The session must run as the role from the record, and the three customers are those of
    // fillSource.
    EXPECT_EQ(ctx.db().scalar(QStringLiteral("SELECT current_user")).toString(), m_names.role);
    EXPECT_EQ(ctx.db().scalar(QStringLiteral("SELECT count(*) FROM CUSTOMERS")).toInt(), 3);
    EXPECT_EQ(SchemaBuilder::compareWithCatalogue(ctx.db()), QStringList());
}

} // namespace

// Checks single values in the text format of PostgreSQL's COPY, where tab separates fields, a line
// feed ends a row, and \N stands for NULL.
TEST(TableTransferField, ValuesTakeTheCopyTextForm)
{
    struct Case {
        QVariant value;
        Schema::ColType type;
        QByteArray text;
    };
    // NULL gives \N for either kind of null variant, while a text that really reads \N gets its
    // backslash doubled and stays text. Bytes 00 ff become \\x00ff: COPY removes one backslash and
    // the bytea type reads \x00ff. An empty blob is a bare prefix and so differs from NULL. For
    // 0.1 the 17 digits show, while 2.25 is exact and stays short.
    const Case cases[] = {
        {QVariant(), Schema::ColType::VarChar, "\\N"},
        {QVariant(QMetaType::fromType<QString>()), Schema::ColType::Int, "\\N"},
        {QStringLiteral("a\tb\nc\rd\\e"), Schema::ColType::VarChar, "a\\tb\\nc\\rd\\\\e"},
        {QStringLiteral("Şişli ığ"), Schema::ColType::Text, "Şişli ığ"},
        {QStringLiteral("\\N"), Schema::ColType::Text, "\\\\N"},
        {QByteArray("\x00\xff", 2), Schema::ColType::Blob, "\\\\x00ff"},
        {QByteArray(), Schema::ColType::Blob, "\\\\x"},
        {qlonglong(-42), Schema::ColType::Int, "-42"},
        {2.25, Schema::ColType::Double, "2.25"},
        {0.1, Schema::ColType::Money, "0.10000000000000001"},
        {QStringLiteral("2024-02-29 13:45:00"), Schema::ColType::DateTime, "2024-02-29 13:45:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TableTransfer::copyField(c.value, int(c.type)), c.text) << c.text.toStdString();
}

namespace {

// The prompts of the windows, recorded; questions and passwords answered from lists.
struct PromptLog {
    QStringList shown; // "title|text" of every box, questions included
    // Taken from the front, one for each question. With none left the answer is No, so an
    // unexpected question cannot confirm anything.
    QList<bool> answers;
    // Taken in the same way; an empty list acts as a cancelled prompt. Password prompts are not
    // added to shown, so the box counts in the tests leave them out.
    QStringList passwords;

    TablomanPrompts prompts()
    {
        // The functions hold a pointer to this log, so it must outlive the prompts and must not be
        // moved while they are in use.
        TablomanPrompts p;
        p.critical = [this](QWidget*, const QString& title, const QString& text) { shown << title + QLatin1Char('|') + text; };
        p.information = p.critical;
        p.question = [this](QWidget*, const QString& title, const QString& text) {
            shown << title + QLatin1Char('|') + text;
            return !answers.isEmpty() && answers.takeFirst();
        };
        p.password = [this](QWidget*, const QString&, const QString&) -> std::optional<QString> {
            if (passwords.isEmpty())
                return std::nullopt;
            return passwords.takeFirst();
        };
        return p;
    }
};

// Adds nothing but a suite name of its own for the tests that drive the windows.
class TablomanWindowTest : public TablomanTest
{
};

TEST_F(TablomanWindowTest, LoginToldOnFailureAndClosedOnSuccess)
{
    auto logic = makeLogic();
    PromptLog log;
    const TablomanPrompts prompts = log.prompts();
    FormDBALogin login(*logic, prompts);
    EXPECT_EQ(login.windowTitle(), QStringLiteral(" PostgreSQL Sunucusuna Giriş"));
    EXPECT_EQ(login.userBox()->text(), QStringLiteral("postgres"));
    EXPECT_TRUE(login.passwordBox()->text().isEmpty());
    EXPECT_EQ(login.passwordBox()->echoMode(), QLineEdit::Password);
    // The fields are filled and the button is clicked without showing the dialog, so the whole
    // login runs within click().
    login.serverBox()->setText(serverField());
    login.userBox()->setText(adminUser());
    login.passwordBox()->setText(QStringLiteral("yanlış"));
    login.connectButton()->click();
    EXPECT_EQ(log.shown, QStringList{QStringLiteral("Tabloman|Sunucuya bağlantı başarısız.\n\nLütfen bağlantı parametrelerini gözden geçirin.")});
    // A failed login leaves the dialog open for another try. The second click uses the same dialog
    // with only the password changed.
    EXPECT_EQ(login.result(), int(QDialog::Rejected));
    EXPECT_FALSE(logic->connected());
    login.passwordBox()->setText(adminPassword());
    login.connectButton()->click();
    EXPECT_EQ(login.result(), int(QDialog::Accepted));
    EXPECT_TRUE(logic->connected());
}

TEST_F(TablomanWindowTest, DatabaseWindowCreatesOnlyWhatIsMissing)
{
    auto logic = makeLogic();
    ASSERT_TRUE(logic->Connect_Server(serverField(), adminUser(), adminPassword()));
    PromptLog log;
    const TablomanPrompts prompts = log.prompts();
    {
        FormDBCreator creator(*logic, prompts);
        // The window looks for the database when it is made: with none there, only the create
        // button is usable, and the next button waits for success.
        EXPECT_TRUE(creator.createButton()->isEnabled());
        EXPECT_FALSE(creator.nextButton()->isEnabled());
        // The texts name ORDOLIN, although the test's database has a name of its own; the window's
        // wording does not follow the names given to the logic.
        EXPECT_EQ(creator.label3()->text(), QStringLiteral("Belirttiğiniz sunucu üzerinde \"ORDOLIN\" veri tabanı bulunamadı. Veri "
                                                           "tabanını şimdi yaratmak ister misiniz?"));
        creator.createButton()->click();
        EXPECT_TRUE(log.shown.isEmpty()) << log.shown.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(creator.createButton()->isEnabled());
        EXPECT_TRUE(creator.nextButton()->isEnabled());
        EXPECT_EQ(creator.label3()->text(),
                  QStringLiteral("\"ORDOLIN\" Veri Tabanı başarı ile yaratıldı. Devam etmek için \"İleri\" butonunu tıklayın."));
    }
    // A new logic object and a new window stand for a later run, which finds the database and has
    // nothing to create.
    auto again = makeLogic();
    ASSERT_TRUE(again->Connect_Server(serverField(), adminUser(), adminPassword()));
    FormDBCreator creator(*again, prompts);
    EXPECT_FALSE(creator.createButton()->isEnabled());
    EXPECT_TRUE(creator.nextButton()->isEnabled());
    EXPECT_EQ(creator.label3()->text(),
              QStringLiteral("Veri tabanı mevcut (daha önce yaratılmış). Devam etmek için \"İleri\" butonuna tıklayın."));
}

TEST_F(TablomanWindowTest, DatabaseWindowAsksBeforeReusingARoleThatIsThere)
{
    openAdmin()->execute(QStringLiteral("CREATE ROLE %1").arg(m_names.role));
    auto logic = makeLogic();
    ASSERT_TRUE(logic->Connect_Server(serverField(), adminUser(), adminPassword()));
    PromptLog log;
    const TablomanPrompts prompts = log.prompts();
    FormDBCreator creator(*logic, prompts);
    // The refusal produces two boxes: the question about the role, then the failure with the DROP
    // ROLE advice. The window stays as it was, so the user can try again.
    log.answers = {false};
    creator.createButton()->click();
    ASSERT_EQ(log.shown.size(), 2);
    EXPECT_TRUE(log.shown[0].startsWith(QStringLiteral("Tabloman|Sunucuda \"%1\" kullanıcısı (rolü) zaten var.").arg(m_names.role)))
        << log.shown[0].toStdString();
    EXPECT_TRUE(log.shown[1].startsWith(QStringLiteral("Tabloman|\"ORDOLIN\" veri tabanı yaratılamadı.")));
    EXPECT_TRUE(log.shown[1].contains(QStringLiteral("DROP ROLE ") + m_names.role)) << log.shown[1].toStdString();
    EXPECT_TRUE(creator.createButton()->isEnabled());
    EXPECT_FALSE(creator.nextButton()->isEnabled());
    EXPECT_EQ(openAdmin()->scalar(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = ?"), {m_names.database}).toInt(), 0);

    log.shown.clear();
    // Consent on the second click leaves the question as the only box, and the database now
    // exists.
    log.answers = {true};
    creator.createButton()->click();
    ASSERT_EQ(log.shown.size(), 1); // the question only
    EXPECT_FALSE(creator.createButton()->isEnabled());
    EXPECT_TRUE(creator.nextButton()->isEnabled());
    EXPECT_EQ(creator.label3()->text(),
              QStringLiteral("\"ORDOLIN\" Veri Tabanı başarı ile yaratıldı. Devam etmek için \"İleri\" butonunu tıklayın."));
    EXPECT_EQ(openAdmin()->scalar(QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = ?"), {m_names.database}).toInt(), 1);
}

TEST_F(TablomanWindowTest, TransferAsksBeforeReplacingAndTellsTheOutcome)
{
    fillSource(m_source->db());
    auto logic = created();
    PromptLog log;
    const TablomanPrompts prompts = log.prompts();
    FormDBTransfer transfer(*logic, prompts);
    EXPECT_FALSE(transfer.nextButton()->isEnabled());
    // One answer is enough, because the server has no rows to replace yet. It belongs to the
    // question about the connection record that follows the copy.
    log.answers = {true};
    transfer.transferButton()->click();
    const QString done = QStringLiteral("Tabloman|Kayıtlar sunucudaki PostgreSQL veri tabanına aktarıldı.\n\n") + QString::fromUtf8(ModuleTabloman::kMoveDoneText);
    ASSERT_EQ(log.shown.size(), 2) << log.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.shown[0].startsWith(QStringLiteral("Tabloman|PostgreSQL bağlantı kaydı henüz oluşturulmadı.")));
    EXPECT_EQ(log.shown[1], done);
    EXPECT_EQ(serverRows(), sourceRows());

    // Filled now: the question comes first, and No changes nothing.
    m_source->db().execute(QStringLiteral("DELETE FROM ITEMS"));
    log.shown.clear();
    log.answers = {false};
    transfer.Transfer_Clicked();
    const QString question = QStringLiteral("Tabloman|PostgreSQL Veri Tabanında mevcut bir takım kayıtlar bulundu.\n\nYeniden aktarım yapmanız bu "
                                            "(mevcut) kayıtların silinmesine yol açacaktır.\n\nAktarımı yine de onaylıyor musunuz?");
    EXPECT_EQ(log.shown, QStringList{question});
    EXPECT_NE(serverRows(), sourceRows());
    log.shown.clear();
    log.answers = {true};
    // The programs point here already: no record question.
    transfer.Transfer_Clicked();
    EXPECT_EQ(log.shown, (QStringList{question, done}));
    EXPECT_EQ(serverRows(), sourceRows());
}

TEST_F(TablomanWindowTest, RecordOfAnExistingDatabaseWaitsForTheRightPassword)
{
    // Kept from the first run, as an administrator might have noted it; the second run starts
    // without it.
    QString password;
    {
        auto first = created();
        ASSERT_TRUE(first->Transfer().ok);
        ConnectionSettings s;
        ConnectionSettings::parseServer(first->connectionRecord(), s);
        password = s.password;
    }
    SettingsStore(m_settingsFile).setValue(QStringLiteral("Ordolin/Vovuv Edozaz"), QStringLiteral("ORDOLIN Database"), QStringLiteral("/x"));
    auto logic = makeLogic();
    ASSERT_TRUE(logic->Connect_Server(serverField(), adminUser(), adminPassword()));
    ASSERT_TRUE(logic->Database_Exists());
    PromptLog log;
    const TablomanPrompts prompts = log.prompts();

    // Declining gives the question and then a box saying that the move is incomplete and that the
    // programs go on with the local file.
    log.answers = {false};
    EXPECT_FALSE(ModuleTabloman::Offer_Connection_Record(*logic, prompts));
    ASSERT_EQ(log.shown.size(), 2) << log.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.shown.value(0).startsWith(QStringLiteral("Tabloman|PostgreSQL bağlantı kaydı henüz oluşturulmadı.")));
    EXPECT_TRUE(log.shown.value(1).startsWith(QStringLiteral("Tabloman|Taşıma tamamlanmadı.")));
    EXPECT_TRUE(log.shown.value(1).contains(QStringLiteral("Pravik ve Tavlo yerel veri tabanı dosyasını kullanmaya devam ediyor.")));
    EXPECT_TRUE(logic->Groups_Not_Pointing().contains(QStringLiteral("Ordolin/Vovuv Edozaz")));

    log.shown.clear();
    log.answers = {true};
    // The wrong guess is followed by an error and a second prompt. That makes three boxes: the
    // question, the error and the success text.
    log.passwords = {QStringLiteral("tahmin-1"), password};
    EXPECT_TRUE(ModuleTabloman::Offer_Connection_Record(*logic, prompts));
    ASSERT_EQ(log.shown.size(), 3) << log.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.shown[1].startsWith(QStringLiteral("Tabloman|Bu şifre ile bağlanılamadı.")));
    EXPECT_FALSE(log.shown[1].contains(QLatin1String("tahmin-1")));
    EXPECT_EQ(log.shown[2], QStringLiteral("Tabloman|") + QString::fromUtf8(ModuleTabloman::kMoveDoneText));
    EXPECT_TRUE(logic->Groups_Not_Pointing().isEmpty());
}

// Every text the tool gives: its boxes and whatever Qt's message handler receives while it runs.
struct OutputLog {
    // Qt takes a plain function as message handler, so the lambda cannot capture the object and
    // finds its list through this static pointer. Only one OutputLog can therefore be in use at a
    // time.
    static inline QStringList* lines = nullptr;
    QStringList captured;
    QtMessageHandler previous;
    OutputLog()
    {
        // The pointer is set before the handler is installed, and the destructor goes the other
        // way round: a message that arrived while the pointer is null would be written through it.
        // Captured messages are not passed on to the previous handler.
        lines = &captured;
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { *lines << text; });
    }
    ~OutputLog()
    {
        qInstallMessageHandler(previous);
        lines = nullptr;
    }
};

// The programs' records, read and opened as their start-up does.
void expectProgramsOnTheServer(const QString& settingsFile, const TablomanLogic::Names& names, int customers)
{
    for (const char* branch : {"Vovuv Edozaz", "Tavlo"}) {
        AppContext ctx;
        ctx.Registry_Branch = QLatin1StringView(branch);
        ctx.Settings = SettingsStore(settingsFile);
        ASSERT_TRUE(ModuleGeneral::Read_SQL_Connection_String(ctx)) << branch;
        // The local path does not exist, so the checks that follow can only succeed over the
        // server connection.
        ModuleGeneral::Open_Program_Database(ctx, QStringLiteral("/nonexistent/ORDOLIN.MDB"));
        EXPECT_EQ(ctx.Is_SQL_Server, 1) << branch;
        EXPECT_EQ(ctx.db().scalar(QStringLiteral("SELECT current_database()")).toString(), names.database) << branch;
        EXPECT_EQ(ctx.db().scalar(QStringLiteral("SELECT current_user")).toString(), names.role) << branch;
        EXPECT_EQ(ctx.db().scalar(QStringLiteral("SELECT count(*) FROM CUSTOMERS")).toInt(), customers) << branch;
    }
}

// Reads the password as it was stored for Tavlo, which shows what a program would find, unlike
// rolePasswordOf, which asks the logic.
QString rolePassword(const QString& settingsFile)
{
    ConnectionSettings s;
    ConnectionSettings::parseServer(SettingsStore(settingsFile).value(QStringLiteral("Ordolin/Tavlo"),
                                                                      QLatin1StringView(TablomanLogic::kConnectionValue)),
                                    s);
    return s.password;
}

TEST_F(TablomanWindowTest, MoveWithoutSettingsGroupsEndsWithBothProgramsOnTheServer)
{
    fillSource(m_source->db());
    // Programs started beside their database: no settings file at all.
    ASSERT_FALSE(QFile::exists(m_settingsFile));
    // Starts before the creation, so messages from the step that makes the password are searched
    // as well.
    OutputLog output;
    auto logic = created();
    PromptLog log;
    const TablomanPrompts prompts = log.prompts();
    {
        FormDBTransfer transfer(*logic, prompts);
        log.answers = {true};
        transfer.transferButton()->click();
    }
    ASSERT_EQ(log.shown.size(), 2) << log.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(log.shown[1], QStringLiteral("Tabloman|Kayıtlar sunucudaki PostgreSQL veri tabanına aktarıldı.\n\n")
                                + QString::fromUtf8(ModuleTabloman::kMoveDoneText));
    expectProgramsOnTheServer(m_settingsFile, m_names, 3);
    EXPECT_EQ(FileModes::mode(m_settingsFile), 0600);
    EXPECT_TRUE(logic->Groups_Not_Pointing().isEmpty());

    const QString password = rolePassword(m_settingsFile);
    // Sets a lower limit for the length of the generated password before it is searched for in the
    // boxes and in Qt's messages.
    ASSERT_GE(password.size(), 16);
    for (const QString& text : log.shown + output.captured)
        EXPECT_FALSE(text.contains(password)) << text.toStdString();
}

TEST_F(TablomanWindowTest, LaterRunTakesTheRolePasswordFromTheRecordWithoutAsking)
{
    fillSource(m_source->db());
    {
        auto first = created();
        // Transfer and Point_Programs together do without windows what the transfer window does,
        // so both records exist at first.
        ASSERT_TRUE(first->Transfer().ok);
        ASSERT_TRUE(first->Point_Programs().ok);
    }
    // Pravik's record lost (a settings group written again by hand, say); Tavlo's holds the password.
    SettingsStore store(m_settingsFile);
    // Removes only the record of one program. The other still holds the password, which the new
    // run has to find there.
    store.remove(QStringLiteral("Ordolin/Vovuv Edozaz"), QLatin1StringView(TablomanLogic::kConnectionValue));
    auto logic = makeLogic();
    ASSERT_TRUE(logic->Connect_Server(serverField(), adminUser(), adminPassword()));
    ASSERT_TRUE(logic->Database_Exists());
    EXPECT_FALSE(logic->rolePasswordKnown());
    PromptLog log;
    const TablomanPrompts prompts = log.prompts();
    log.answers = {true};
    // The entry is bait: that it is still in the list afterwards proves that the password was not
    // asked for.
    log.passwords = {QStringLiteral("never asked")};
    OutputLog output;
    EXPECT_TRUE(ModuleTabloman::Offer_Connection_Record(*logic, prompts));
    EXPECT_EQ(log.passwords.size(), 1);
    ASSERT_EQ(log.shown.size(), 2) << log.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(log.shown[1], QStringLiteral("Tabloman|") + QString::fromUtf8(ModuleTabloman::kMoveDoneText));
    expectProgramsOnTheServer(m_settingsFile, m_names, 3);
    const QString password = rolePassword(m_settingsFile);
    for (const QString& text : log.shown + output.captured)
        EXPECT_FALSE(text.contains(password)) << text.toStdString();
}

TEST_F(TablomanWindowTest, RecordThatCannotBePointedIsToldAndClaimsNoSuccess)
{
    struct Case {
        const char* name;
        bool answer;
        bool settingsBlocked; // the settings file's folder is a file: not even root writes there
        bool roleRefused;     // the server refuses the programs' role
        const char* told;
    };
    // The three ways in which the last step can fail: the user says no, the settings file cannot
    // be made, or the server does not let the role in. In all of them two boxes appear, and the
    // second must say that the move is not complete.
    const Case cases[] = {
        {"declined", false, false, false, "Bağlantı kaydı yazılmadı. Pravik ve Tavlo yerel veri tabanı dosyasını kullanmaya devam ediyor."},
        {"settings file cannot be written", true, true, false, "Bağlantı kaydı ayar dosyasına yazılamadı"},
        {"role cannot log in", true, false, true, "Tavlo: bağlantı kaydı ile sunucuya bağlanılamadı"},
    };
    fillSource(m_source->db());
    auto logic = created();
    ASSERT_TRUE(logic->Transfer().ok);
    // One case replaces the member with a path that cannot be written, so the original is restored
    // at the start of each round.
    const QString settingsFile = m_settingsFile;
    for (const Case& c : cases) {
        m_settingsFile = settingsFile;
        if (c.settingsBlocked) {
            const QString folder = QDir(m_dir.path()).filePath(QStringLiteral("blocked"));
            // Opening the file for writing creates an ordinary file where the settings path
            // expects a folder.
            QFile f(folder);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            m_settingsFile = folder + QStringLiteral("/Ordolin.ini");
        }
        auto run = std::make_unique<TablomanLogic>(m_source->settings().embeddedPath, SettingsStore(m_settingsFile), m_names);
        ASSERT_TRUE(run->Connect_Server(serverField(), adminUser(), adminPassword()));
        ASSERT_TRUE(run->Database_Exists());
        // Must come before the login right is withdrawn below, because the password is checked by
        // logging in.
        ASSERT_TRUE(run->Check_Role_Password(rolePasswordOf(*logic))) << c.name;
        if (c.roleRefused) {
            std::unique_ptr<Database> admin = openAdmin();
            // The role stays without login from here on, so this case has to remain the last in
            // the table.
            admin->execute(admin->scalar(QStringLiteral("SELECT format('ALTER ROLE %I NOLOGIN', ?::text)"), {m_names.role}).toString());
        }
        PromptLog log;
        const TablomanPrompts prompts = log.prompts();
        log.answers = {c.answer};
        OutputLog output;
        EXPECT_FALSE(ModuleTabloman::Offer_Connection_Record(*run, prompts)) << c.name;
        ASSERT_EQ(log.shown.size(), 2) << c.name << log.shown.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(log.shown[1].startsWith(QStringLiteral("Tabloman|Taşıma tamamlanmadı."))) << c.name;
        EXPECT_TRUE(log.shown[1].contains(QString::fromUtf8(c.told))) << c.name << log.shown[1].toStdString();
        EXPECT_FALSE(log.shown[1].contains(QStringLiteral("Taşıma tamamlandı"))) << c.name;
        // Nothing half-written: both programs still open the file.
        SettingsStore store(m_settingsFile);
        // In the third case the records can only be found unusable after the settings were there
        // to try, and still neither the record nor the group may remain.
        for (const QString& group : TablomanLogic::programGroups()) {
            EXPECT_FALSE(store.contains(group, QLatin1StringView(TablomanLogic::kConnectionValue))) << c.name;
            EXPECT_FALSE(store.groupExists(group)) << c.name;
        }
        for (const QString& text : log.shown + output.captured)
            EXPECT_FALSE(text.contains(rolePasswordOf(*logic))) << c.name << text.toStdString();
    }
}

TEST_F(TablomanWindowTest, CopyThatFailsMidwayLeavesTheProgramsOnTheFile)
{
    // The bad value replaces a good one in a single row, so the other tables and rows could be
    // copied.
    fillSource(m_source->db());
    // A row the server refuses, in a table copied after others.
    m_source->db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Action_Date = ? WHERE ORH_Sequence = 103"), {QStringLiteral("tarih değil")});
    auto logic = created();
    PromptLog log;
    const TablomanPrompts prompts = log.prompts();
    // More answers than needed, so that a wrongly asked question would be confirmed and show up in
    // the counts.
    log.answers = {true, true};
    {
        FormDBTransfer transfer(*logic, prompts);
        transfer.transferButton()->click();
        EXPECT_TRUE(transfer.transferButton()->isEnabled());
    }
    // The failure is the only box: after a failed copy the connection record is not offered.
    ASSERT_EQ(log.shown.size(), 1) << log.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(log.shown[0].startsWith(QStringLiteral("Tabloman|Veri aktarımı başarısız oldu; sunucudaki kayıtlar değişmedi.")));
    EXPECT_TRUE(log.shown[0].contains(QStringLiteral("ORDERS_H")));
    EXPECT_TRUE(log.shown[0].contains(QStringLiteral("Taşıma tamamlanmadı. Pravik ve Tavlo yerel veri tabanı dosyasını kullanmaya devam ediyor.")));
    EXPECT_FALSE(QFile::exists(m_settingsFile));
    // A created but unfilled database is marked as pending, which is what blocks the records
    // below, even though this run knows the password.
    EXPECT_TRUE(logic->Transfer_Pending());
    // The copy's tables hold only what creation put there.
    EXPECT_EQ(openTarget()->scalar(QStringLiteral("SELECT count(*) FROM CUSTOMERS")).toInt(), 0);

    // Neither this run's end nor a later run points the programs at the unfilled database.
    log.shown.clear();
    EXPECT_FALSE(ModuleTabloman::Offer_Connection_Record(*logic, prompts));
    EXPECT_TRUE(logic->Write_Connection_Records().isEmpty());
    // A new object sees the same state, so it is kept outside the object that made the database.
    auto later = makeLogic();
    ASSERT_TRUE(later->Connect_Server(serverField(), adminUser(), adminPassword()));
    ASSERT_TRUE(later->Database_Exists());
    EXPECT_TRUE(later->Transfer_Pending());
    EXPECT_FALSE(ModuleTabloman::Offer_Connection_Record(*later, prompts));
    // One box from each of the two refused offers, with the same text and the advice to run the
    // transfer.
    ASSERT_EQ(log.shown.size(), 2);
    for (const QString& text : log.shown) {
        EXPECT_TRUE(text.startsWith(QStringLiteral("Tabloman|Taşıma tamamlanmadı.\n\nSunucudaki veri tabanına kayıtlar henüz eksiksiz "
                                                   "aktarılmadı"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("TRANSFER ET"))) << text.toStdString();
    }
    EXPECT_FALSE(QFile::exists(m_settingsFile));

    // Mended, the transfer completes the move, though no run knows the password the role was
    // made with: the unfilled database's role gets a new one.
    EXPECT_FALSE(later->rolePasswordKnown());
    // NULL is a valid date here, so the mended source can be copied as a whole.
    m_source->db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Action_Date = NULL WHERE ORH_Sequence = 103"));
    log.shown.clear();
    log.answers = {true};
    // Continues in the later run, which never learned a password. The transfer has to complete and
    // still end with records that log in.
    FormDBTransfer transfer(*later, prompts);
    transfer.transferButton()->click();
    EXPECT_FALSE(later->Transfer_Pending());
    EXPECT_TRUE(log.shown.value(1).endsWith(QString::fromUtf8(ModuleTabloman::kMoveDoneText))) << log.shown.join(QLatin1Char('\n')).toStdString();
    expectProgramsOnTheServer(m_settingsFile, m_names, 3);
}

// No server needed: the boxes only.
TEST(TablomanBoxes, UseQtTurkishButtons)
{
    // Called before the box is made, so that its buttons get their Turkish texts.
    ModuleTabloman::Prepare_Application();
    const TablomanPrompts prompts = TablomanPrompts::boxes();
    QStringList buttons;
    // question() blocks in the box's own event loop, so the check is queued beforehand and runs
    // once that loop starts. It collects the texts and then clicks No to end the wait.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // The ampersand marks the shortcut letter and is removed, so the words compare without it.
        for (QAbstractButton* b : box->buttons())
            buttons << b->text().remove(QLatin1Char('&'));
        box->button(QMessageBox::No)->click();
    });
    EXPECT_FALSE(prompts.question(nullptr, QStringLiteral("PRV"), QStringLiteral("Soru")));
    // The order of the buttons depends on the platform's style, so they are sorted before the
    // comparison.
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Evet"), QStringLiteral("Hayır")}));
}

} // namespace
