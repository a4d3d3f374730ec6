#include "AppContext.h"
#include "FileModes.h"
#include "ModuleGeneral.h"
#include "ModulePreferences.h"
#include "ProgramEnd.h"
#include "RowsRead.h"
#include "SchemaBuilder.h"
#include "TestDatabase.h"
#include "Worker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

using namespace ModuleGeneral;

namespace {

// A home of its own for every test: documents, settings and temporary folders inside it.
class StartupTest : public EngineTest
{
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(m_home.isValid());
        qputenv("HOME", m_home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", QDir(m_home.path()).filePath(QStringLiteral("config")).toUtf8());
        qputenv("TMPDIR", QDir(m_home.path()).filePath(QStringLiteral("tmp")).toUtf8());
        QDir(m_home.path()).mkpath(QStringLiteral("tmp"));
        QDir(m_home.path()).mkpath(QStringLiteral("prog"));
        // The programs find their localisation profile beside them.
        QFile::copy(QStringLiteral(SHIPPED_LOCAL_XML), QDir(m_home.path()).filePath(QStringLiteral("prog/LOCAL.XML")));
        m_settingsFile = QDir(m_home.path()).filePath(QStringLiteral("config/Marvane Software/Ordolin.ini"));
    }

    std::unique_ptr<AppContext> makeContext(const QString& commandLine = {})
    {
        auto ctx = std::make_unique<AppContext>();
        ctx->Program_Folder = QDir(m_home.path()).filePath(QStringLiteral("prog"));
        ctx->Executable_Name = QStringLiteral("Pravik");
        ctx->Registry_Branch = QStringLiteral("Vovuv Edozaz");
        ctx->Command_Line = commandLine;
        ctx->Settings = SettingsStore(m_settingsFile);
        return ctx;
    }

    // Points the settings at this test's database.
    void configureDatabase(const QString& group = QStringLiteral("Ordolin/Vovuv Edozaz"))
    {
        SettingsStore s(m_settingsFile);
        if (testDb().engine() == Engine::Postgres)
            s.setValue(group, QStringLiteral("SQL Server Connection String"), testDb().connectionString());
        else
            s.setValue(group, QStringLiteral("ORDOLIN Database"), testDb().connectionString());
    }

    QTemporaryDir m_home;
    QString m_settingsFile;
};

TEST_P(StartupTest, FirstStartCreatesTheWholeDatabase)
{
    configureDatabase();
    auto ctx = makeContext();
    ASSERT_EQ(INIT_PROJECT(*ctx), InitResult::Started);
    EXPECT_EQ(ctx->Is_SQL_Server, GetParam() == Engine::Postgres ? 1 : 0);
    EXPECT_TRUE(SchemaBuilder::compareWithCatalogue(ctx->db()).isEmpty());
    EXPECT_EQ(ctx->db().scalar(QStringLiteral("SELECT PRF_Value FROM PREFERENCES WHERE PRF_Sequence = 1")).toString(),
              QStringLiteral("00803"));
    EXPECT_FALSE(Is_Database_Set_Up(*ctx));
    EXPECT_LE(ctx->Terminal_ID.size(), 64);
    EXPECT_FALSE(ctx->Terminal_ID.isEmpty());
    EXPECT_TRUE(ctx->Temp_Folder.endsWith(QLatin1Char('/')));
    EXPECT_EQ(QFile::permissions(ctx->Temp_Folder) & (QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
    EXPECT_EQ(ctx->Data_Folder, QDir(m_home.path()).filePath(QStringLiteral("Documents/Ordolin/Logs")));
    EXPECT_EQ(ctx->All_Items_List_Source, QStringLiteral("0000|Yok / Seçilmedi\t"));
    // The shipped profile, every preference with its default, this terminal's printer rows
    // (",0": no printer yet) and the caches.
    EXPECT_EQ(ctx->Profile.Currency_Symbol, QStringLiteral("TL"));
    // Row 1, the 117 catalogue rows and three printer rows.
    EXPECT_EQ(ctx->db().scalar(QStringLiteral("SELECT COUNT(*) FROM PREFERENCES")).toInt(), 1 + 117 + 3);
    EXPECT_EQ(ModulePreferences::Get_Preference(ctx->Prefs, 101), ctx->Profile.App_Styles[0].DESC);
    EXPECT_EQ(ctx->Decoded.Application_Style_Index, 0);
    EXPECT_EQ(ModulePreferences::Get_Preference(ctx->Prefs, 711), QStringLiteral(",0"));
    EXPECT_EQ(ctx->Decoded.Order_Slip_Printers, (std::array<QString, 3>{}));
    EXPECT_TRUE(ctx->Decoded.Auto_Order_On_Call);
    EXPECT_EQ(ctx->Caches.Host_IP_Address, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(ctx->Caches.Host_Port_Number, 1468);
    EXPECT_EQ(SettingsStore(m_settingsFile).value(QStringLiteral("Ordolin/Vovuv Edozaz"), QStringLiteral("Hostrel Port Number")),
              QStringLiteral("1468"));
    EXPECT_EQ(ctx->Caches.Warehouses_List_Source.left(4), QStringLiteral("001|"));
    EXPECT_EQ(ctx->Caches.Porter_List_Source, QStringLiteral("000|Yok / Belirtilmiyor"));
    EXPECT_EQ(ctx->Caches.Stock_Type_Names[9], QStringLiteral("Depolararası Sevk Fişi"));
    EXPECT_TRUE(QFile::exists(ctx->Temp_Folder + QStringLiteral("single-location.html")));
    // Received copies live in the data folder, made when the first arrives.
    EXPECT_FALSE(QDir(ctx->Program_Folder).exists(QStringLiteral("ReceivedXML")));
    QFile log(QDir(ctx->Data_Folder).filePath(QStringLiteral("PRAVIK.LOG")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("INIT_PROJECT() : 0 : PROGRAM STARTED"));
    // The settings file may hold a password: it is private to its owner.
    EXPECT_EQ(QFile::permissions(m_settingsFile) & (QFileDevice::ReadOther | QFileDevice::ReadGroup), QFileDevice::Permissions());
}

// A start reads no more rows from a database of 10,000 customers than from an empty one: no
// statement hands over the codes or anything else that grows with the customers.
TEST_P(StartupTest, StartReadsAHandfulOfRowsWhateverTheCustomers)
{
    configureDatabase();
    ASSERT_EQ(INIT_PROJECT(*makeContext()), InitResult::Started);
    const auto countedStart = [&] {
        auto ctx = makeContext();
        RowsRead::start();
        EXPECT_EQ(INIT_PROJECT(*ctx), InitResult::Started);
        RowsRead::stop();
        return RowsRead::count();
    };
    const RowsRead::Count empty = countedStart();

    // Codes of every form, one too large to count; the counter is left behind them.
    const QStringList forms{QStringLiteral("%1"), QStringLiteral("M.%1"), QStringLiteral("Ş-%1-ğ"), QStringLiteral("00%1")};
    {
        TransactionScope tx(db());
        for (int first = 1; first <= 10000; first += 500) {
            QStringList rows;
            QVariantList binds;
            for (int c = first; c < first + 500; ++c) {
                rows << QStringLiteral("(?, ?, ?)");
                binds << c << forms[c % forms.size()].arg(c) << QStringLiteral("Müşteri %1").arg(c);
            }
            db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name) VALUES ")
                             + rows.join(QStringLiteral(", ")),
                         binds);
        }
        db().execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Subscriber_Code = '99999999999' WHERE CST_Sequence = 77"));
        tx.commit();
    }
    const RowsRead::Count large = countedStart();
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT SEQ_Sequence FROM SEQUENCER WHERE SEQ_Seq_Field = 'CST_Subscriber_Code'")).toInt(),
              10000);
    for (auto [sql, rows] : large.mostBySql.asKeyValueRange()) {
        EXPECT_LE(rows, empty.mostBySql.value(sql, 0) + 1) << qPrintable(sql);
        EXPECT_LT(rows, 1000) << qPrintable(sql); // the catalogue and the settings are read whole
    }
    EXPECT_LE(large.total, empty.total + 5);
}

TEST_P(StartupTest, SettingsSurviveRestartAndConsoleUsesStyleOne)
{
    configureDatabase();
    configureDatabase(QStringLiteral("Ordolin/Tavlo"));
    auto first = makeContext();
    ASSERT_EQ(INIT_PROJECT(*first), InitResult::Started);
    ModulePreferences::Set_Preference(first->DB_Connection.get(), 150, QStringLiteral("NONE"));
    first.reset();

    auto second = makeContext();
    ASSERT_EQ(INIT_PROJECT(*second), InitResult::Started);
    EXPECT_EQ(ModulePreferences::Get_Preference(second->Prefs, 150), QStringLiteral("NONE"));
    EXPECT_FALSE(second->Decoded.Auto_Order_On_Call);

    // The console of the same computer shares its printer rows and always uses style 1.
    auto console = makeContext();
    console->Executable_Name = QStringLiteral("TavloConsole");
    console->Registry_Branch = QStringLiteral("Tavlo");
    console->Is_Console_Mode = true;
    ASSERT_EQ(INIT_PROJECT(*console), InitResult::Started);
    EXPECT_EQ(console->Decoded.Application_Style_Index, 1);
    EXPECT_EQ(console->Decoded.Order_Slip_Printers, second->Decoded.Order_Slip_Printers);
    EXPECT_EQ(console->db().scalar(QStringLiteral("SELECT COUNT(*) FROM PREFERENCES WHERE PRF_Sequence > 710 AND PRF_Sequence < 801"))
                  .toInt(),
              3);
}

TEST_P(StartupTest, ProfileProblemsEndTheProgramWithTheirMessage)
{
    configureDatabase();
    const QString profile = QDir(m_home.path()).filePath(QStringLiteral("prog/LOCAL.XML"));
    struct Case {
        QByteArray bytes; // empty: no file
        const char* title;
        const char* textStart;
    } cases[] = {
        {QByteArray(), "Ordolin", "Yerel Ayarlar Dosyası \"LOCAL.XML\" Bulunamadı."},
        {"<LOCALIZATION><VERSION>1.1</VERSION><CLI_RULES/></LOCALIZATION>", "PRV", "Dizinde eski versiyon"},
        {"<LOCALIZATION><VERSION>1.2</VERSION></LOCALIZATION>", "PRV", "Bu program versiyon 1.1"},
        {"<LOCALIZATION><VERSION>1.2", "Ordolin", "Yerel Ayarlar Dosyası"},
    };
    for (const Case& c : cases) {
        QFile::remove(profile);
        if (!c.bytes.isEmpty()) {
            QFile f(profile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        auto ctx = makeContext();
        try {
            INIT_PROJECT(*ctx);
            ADD_FAILURE() << "started without a usable profile: " << c.textStart;
        } catch (const ProgramEnd& e) {
            EXPECT_EQ(e.title(), QString::fromUtf8(c.title));
            EXPECT_TRUE(e.text().startsWith(QString::fromUtf8(c.textStart))) << e.text().toStdString();
        }
    }
}

// The profile is checked before anything is written: a refused start on a new folder leaves
// no database behind (no embedded file; no table in the empty server database) and no log
// folder.
TEST_P(StartupTest, RefusedProfileOnANewFolderWritesNothing)
{
    const bool server = GetParam() == Engine::Postgres;
    if (server)
        configureDatabase(); // an empty server database; the embedded file is the default one
    const QString program = QDir(m_home.path()).filePath(QStringLiteral("prog"));
    const QString profile = QDir(program).filePath(QStringLiteral("LOCAL.XML"));
    for (const QByteArray& bytes : {QByteArray(), QByteArray("<LOCALIZATION><VERSION>1.1</VERSION><CLI_RULES/></LOCALIZATION>"),
                                    QByteArray("<LOCALIZATION><VERSION>1.2")}) {
        QFile::remove(profile);
        if (!bytes.isEmpty()) {
            QFile f(profile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        auto ctx = makeContext();
        EXPECT_THROW(INIT_PROJECT(*ctx), ProgramEnd) << bytes.constData();
        EXPECT_FALSE(ctx->DB_Connection);
        EXPECT_FALSE(QFile::exists(QDir(program).filePath(QStringLiteral("ORDOLIN.MDB"))));
        EXPECT_FALSE(QFile::exists(QDir(m_home.path()).filePath(QStringLiteral("Documents/Ordolin"))));
        if (server)
            EXPECT_TRUE(SchemaBuilder::isEmptyDatabase(db()));
    }
    // With the profile back, the same folder starts and gets its database.
    QFile::remove(profile);
    ASSERT_TRUE(QFile::copy(QStringLiteral(SHIPPED_LOCAL_XML), profile));
    auto ctx = makeContext();
    ASSERT_EQ(INIT_PROJECT(*ctx), InitResult::Started);
    EXPECT_EQ(QFile::exists(QDir(program).filePath(QStringLiteral("ORDOLIN.MDB"))), !server);
    EXPECT_FALSE(SchemaBuilder::isEmptyDatabase(ctx->db()));
}

// A settings file written by hand (mode 0644) that holds the connection and everything the
// start would add stays unchanged, and is private to its owner after one start.
TEST_P(StartupTest, HandWrittenSettingsFileBecomesPrivate)
{
    configureDatabase();
    const QString group = QStringLiteral("Ordolin/Vovuv Edozaz");
    SettingsStore settings(m_settingsFile);
    settings.setValue(group, QStringLiteral("Hostrel IP Adress"), QStringLiteral("127.0.0.1"));
    settings.setValue(group, QStringLiteral("Hostrel Port Number"), QStringLiteral("1468"));
    const auto world = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    ASSERT_TRUE(QFile::setPermissions(m_settingsFile, world));
    QFile file(m_settingsFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    if (GetParam() == Engine::Postgres)
        EXPECT_FALSE(settings.value(group, QStringLiteral("SQL Server Connection String")).isEmpty());

    auto ctx = makeContext();
    ASSERT_EQ(INIT_PROJECT(*ctx), InitResult::Started);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before); // nothing was added
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
        | QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_EQ(QFile::permissions(m_settingsFile) & others, QFileDevice::Permissions());
    EXPECT_TRUE(QFile::permissions(m_settingsFile).testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
}

TEST_P(StartupTest, SecondInstanceEndsUnlessRestart)
{
    configureDatabase();
    auto first = makeContext();
    ASSERT_EQ(INIT_PROJECT(*first), InitResult::Started);
    auto second = makeContext();
    EXPECT_EQ(INIT_PROJECT(*second), InitResult::AlreadyRunning);
    EXPECT_FALSE(second->DB_Connection);
    EXPECT_EQ(INIT_PROJECT(*makeContext(QStringLiteral("restart"))), InitResult::AlreadyRunning);
    EXPECT_EQ(INIT_PROJECT(*makeContext(QStringLiteral("RESTART"))), InitResult::Started);
    // Another run mode is another executable and may run beside it.
    auto console = makeContext();
    console->Executable_Name = QStringLiteral("TavloConsole");
    console->Registry_Branch = QStringLiteral("Vovuv Edozaz");
    EXPECT_EQ(INIT_PROJECT(*console), InitResult::Started);
    first.reset();
    EXPECT_EQ(INIT_PROJECT(*makeContext()), InitResult::Started);
}

TEST_P(StartupTest, BrokenServerConnectionShowsMaskedText)
{
    SettingsStore(m_settingsFile)
        .setValue(QStringLiteral("Ordolin/Vovuv Edozaz"), QStringLiteral("SQL Server Connection String"),
                  QStringLiteral("host=127.0.0.1 port=1 dbname=ORDOLIN user=PRVUSER password=geheim connect_timeout=3"));
    auto ctx = makeContext();
    try {
        INIT_PROJECT(*ctx);
        FAIL() << "connected to nothing";
    } catch (const DbError& e) {
        const QString text = Startup_Failure_Text(e.message(), ctx->Connection_Text);
        EXPECT_TRUE(text.startsWith(QStringLiteral("Veri tabanı, Disk veya Ağ hatası.\r\n\r\n")));
        EXPECT_TRUE(text.endsWith(QStringLiteral("\r\n\r\nhost=127.0.0.1 port=1 dbname=ORDOLIN user=PRVUSER password=*** "
                                                 "connect_timeout=3")))
            << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("geheim")));
    }
    EXPECT_FALSE(ctx->DB_Connection);
}

TEST_P(StartupTest, UnreadableOrMissingDatabaseFails)
{
    if (GetParam() == Engine::Postgres)
        GTEST_SKIP() << "embedded file only";
    SettingsStore s(m_settingsFile);
    const QString group = QStringLiteral("Ordolin/Vovuv Edozaz");
    // A folder that does not exist.
    s.setValue(group, QStringLiteral("ORDOLIN Database"), QDir(m_home.path()).filePath(QStringLiteral("nowhere/ORDOLIN.MDB")));
    EXPECT_THROW(INIT_PROJECT(*makeContext()), DbError);
    EXPECT_FALSE(QFile::exists(QDir(m_home.path()).filePath(QStringLiteral("nowhere"))));
    // A file that is not a database.
    const QString junk = QDir(m_home.path()).filePath(QStringLiteral("junk.mdb"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    s.setValue(group, QStringLiteral("ORDOLIN Database"), junk);
    auto ctx = makeContext();
    try {
        INIT_PROJECT(*ctx);
        FAIL() << "opened a file that is no database";
    } catch (const DbError& e) {
        EXPECT_EQ(ctx->Connection_Text, junk);
    }
    ctx.reset(); // releases the instance lock of the failed start
    // An empty value with the group present gives an empty path, which fails too.
    s.setValue(group, QStringLiteral("ORDOLIN Database"), QStringLiteral("\t  "));
    EXPECT_THROW(INIT_PROJECT(*makeContext()), DbError);
}

TEST_P(StartupTest, DefaultDatabaseIsBesideTheProgram)
{
    if (GetParam() == Engine::Postgres)
        GTEST_SKIP() << "embedded file only";
    auto ctx = makeContext();
    EXPECT_EQ(Get_Database_Path(*ctx), QDir(ctx->Program_Folder).filePath(QStringLiteral("ORDOLIN.MDB")));
    // Blanks only: still the embedded file.
    SettingsStore(m_settingsFile).setValue(QStringLiteral("Ordolin/Vovuv Edozaz"), QStringLiteral("SQL Server Connection String"),
                                           QStringLiteral("   "));
    EXPECT_FALSE(Read_SQL_Connection_String(*ctx));
    EXPECT_EQ(ctx->SQL_Connection_String, QStringLiteral("NOTFOUND"));
    SettingsStore(m_settingsFile).setValue(QStringLiteral("Ordolin/Vovuv Edozaz"), QStringLiteral("ORDOLIN Database"),
                                           QStringLiteral("/x/ORDOLIN\x01.MDB  "));
    EXPECT_EQ(Get_Database_Path(*ctx), QStringLiteral("/x/ORDOLIN.MDB"));
}

// The embedded file holds the outside services' passwords: a new one, its -wal and -shm are
// readable by their owner only under the usual umask, and files an older version left 0644
// are tightened by the next start.
TEST_P(StartupTest, EmbeddedDatabaseFilesArePrivate)
{
    if (GetParam() == Engine::Postgres)
        GTEST_SKIP() << "embedded file only";
    const FileModes::UsualUmask usualUmask;
    const QString path = QDir(m_home.path()).filePath(QStringLiteral("prog/ORDOLIN.MDB"));
    const QStringList files{path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")};
    {
        auto ctx = makeContext();
        ASSERT_EQ(INIT_PROJECT(*ctx), InitResult::Started);
        ASSERT_EQ(ctx->Connection_Text, path);
        for (const QString& file : files)
            EXPECT_EQ(FileModes::mode(file), 0600) << file.toStdString();
    }
    // Another program keeps the side files while the modes are loosened.
    auto other = Database::open(ConnectionSettings::embedded(path));
    ASSERT_GT(other->scalar(QStringLiteral("SELECT COUNT(*) FROM PREFERENCES")).toInt(), 0);
    for (const QString& file : files)
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0644), 0) << file.toStdString();
    auto ctx = makeContext();
    ASSERT_EQ(INIT_PROJECT(*ctx), InitResult::Started);
    for (const QString& file : files)
        EXPECT_EQ(FileModes::mode(file), 0600) << file.toStdString();
}

// The logs and the orders received hold customers' names, addresses and telephone numbers:
// under the usual umask a first start makes them owner-only, and a start after an older
// version left them open to every user of the machine closes them, the writer turn's side
// file of the embedded database with them.
TEST_P(StartupTest, LogsAndReceivedOrdersArePrivate)
{
    const FileModes::UsualUmask usualUmask;
    const bool embedded = GetParam() == Engine::Sqlite;
    if (!embedded)
        configureDatabase();
    const QString logs = QDir(m_home.path()).filePath(QStringLiteral("Documents/Ordolin/Logs"));
    const QString received = QDir(logs).filePath(QStringLiteral("ReceivedXML"));
    const QString programReceived = QDir(m_home.path()).filePath(QStringLiteral("prog/ReceivedXML"));
    const QString turn = QDir(m_home.path()).filePath(QStringLiteral("prog/ORDOLIN.MDB-turn"));
    {
        auto ctx = makeContext();
        ASSERT_EQ(INIT_PROJECT(*ctx), InitResult::Started);
        ASSERT_EQ(ctx->Data_Folder, logs);
        EXPECT_EQ(FileModes::mode(logs), 0700);
        EXPECT_EQ(FileModes::mode(QDir(logs).filePath(QStringLiteral("PRAVIK.LOG"))), 0600);
        EXPECT_FALSE(QFileInfo::exists(programReceived));
        if (embedded)
            EXPECT_EQ(FileModes::mode(turn), 0600);
    }

    // As an older version left them: folders 0755, files 0644.
    ASSERT_TRUE(QDir().mkpath(received));
    const QStringList files{QDir(logs).filePath(QStringLiteral("PRAVIK.LOG")), QDir(logs).filePath(QStringLiteral("TAVLO.LOG")),
                            QDir(logs).filePath(QStringLiteral("YS-WEBSERVICE.LOG")),
                            QDir(received).filePath(QStringLiteral("2026-03-07-o-1.XML"))};
    for (const QString& file : files) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::Append)) << file.toStdString();
        f.write("Ayşe Yılmaz, Kızılay, 0532 111 22 33\r\n");
    }
    QStringList loose = files;
    loose << logs << received;
    if (embedded)
        loose << turn;
    for (const QString& path : loose)
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), QFileInfo(path).isDir() ? 0755 : 0644), 0) << path.toStdString();

    auto ctx = makeContext();
    ASSERT_EQ(INIT_PROJECT(*ctx), InitResult::Started);
    for (const QString& path : loose)
        EXPECT_EQ(FileModes::mode(path), QFileInfo(path).isDir() ? 0700 : 0600) << path.toStdString();
    // What the start reads it keeps: only the modes changed.
    EXPECT_TRUE(QFile::exists(QDir(received).filePath(QStringLiteral("2026-03-07-o-1.XML"))));
}

TEST_P(StartupTest, UnwritableDocumentsFolderFails)
{
    configureDatabase();
    QFile blocker(QDir(m_home.path()).filePath(QStringLiteral("Documents")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    auto ctx = makeContext();
    EXPECT_THROW(INIT_PROJECT(*ctx), DbError);
    EXPECT_FALSE(ctx->DB_Connection);
}

TEST_P(StartupTest, LockedEmbeddedFileReportsLocked)
{
    if (GetParam() == Engine::Postgres)
        GTEST_SKIP() << "embedded file only";
    SchemaBuilder::createDatabase(db());
    db().execute(QStringLiteral("PRAGMA locking_mode = EXCLUSIVE"));
    db().execute(QStringLiteral("BEGIN EXCLUSIVE"));
    db().execute(QStringLiteral("UPDATE PREFERENCES SET PRF_Value = PRF_Value"));
    ConnectionSettings s = testDb().settings();
    s.busyTimeoutMs = 200;
    try {
        std::unique_ptr<Database> other = Database::open(s);
        SchemaBuilder::isEmptyDatabase(*other);
        FAIL() << "read a locked file";
    } catch (const DbError& e) {
        // The user is told in Turkish that the database is busy; the log keeps SQLite's words.
        EXPECT_EQ(e.message(), QString::fromUtf8(Sql::kBusyText));
        EXPECT_TRUE(e.detail().contains(QStringLiteral("locked"))) << e.detail().toStdString();
    }
    db().execute(QStringLiteral("ROLLBACK"));
}

// The real program: a second start ends silently, "RESTART" starts beside the first.
// One program per user: a second start says in Turkish that it runs and ends with its own
// code, also on another data folder (the workstation's name and ports are the user's, not
// the folder's); "RESTART" starts all the same.
TEST(StartupProcess, SecondStartOfTheProgramSaysItRuns)
{
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("TMPDIR"), home.filePath(QStringLiteral("tmp")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QDir(home.path()).mkpath(QStringLiteral("tmp"));
    SettingsStore(home.filePath(QStringLiteral("config/Marvane Software/Ordolin.ini")))
        .setValue(QStringLiteral("Ordolin/Vovuv Edozaz"), QStringLiteral("ORDOLIN Database"),
                  home.filePath(QStringLiteral("ORDOLIN.MDB")));
    const QString logPath = home.filePath(QStringLiteral("Documents/Ordolin/Logs/PRAVIK.LOG"));
    auto startedCount = [&] {
        QFile f(logPath);
        return f.open(QIODevice::ReadOnly) ? int(f.readAll().count("PROGRAM STARTED")) : 0;
    };
    auto waitFor = [&](int count) {
        for (int i = 0; i < 600 && startedCount() < count; ++i)
            QThread::msleep(100);
        return startedCount() >= count;
    };

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(PRAVIK_BINARY), {});
    ASSERT_TRUE(waitFor(1));

    QProcessEnvironment elsewhere = env;
    elsewhere.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("other/config")));
    for (const QProcessEnvironment& e : {env, elsewhere}) {
        QProcess second;
        second.setProcessEnvironment(e);
        second.start(QStringLiteral(PRAVIK_BINARY), {});
        ASSERT_TRUE(second.waitForFinished(60000));
        EXPECT_EQ(second.exitCode(), 5);
        const QString said = QString::fromUtf8(second.readAllStandardError());
        EXPECT_TRUE(said.contains(QStringLiteral("Pravik zaten çalışıyor"))) << said.toStdString();
        EXPECT_EQ(startedCount(), 1);
    }

    QProcess restart;
    restart.setProcessEnvironment(env);
    restart.start(QStringLiteral(PRAVIK_BINARY), {QStringLiteral("RESTART")});
    ASSERT_TRUE(restart.waitForStarted(60000));
    EXPECT_TRUE(waitFor(2));
    EXPECT_EQ(restart.state(), QProcess::Running);

    for (QProcess* p : {&first, &restart}) {
        p->kill();
        p->waitForFinished(10000);
    }
    EXPECT_TRUE(QFile::exists(home.filePath(QStringLiteral("ORDOLIN.MDB"))));
}

// Two workstations start at once on a database that has no table yet: both start, the
// database is made once, and its counters and layout are what one start alone gives.
TEST_P(StartupTest, TwoProgramsStartTogetherOnANewDatabase)
{
    std::vector<std::unique_ptr<QProcess>> programs;
    for (int i = 0; i < 2; ++i) {
        const QString home = QDir(m_home.path()).filePath(QStringLiteral("station%1").arg(i));
        QDir(home).mkpath(QStringLiteral("tmp"));
        SettingsStore settings(QDir(home).filePath(QStringLiteral("config/Marvane Software/Ordolin.ini")));
        if (GetParam() == Engine::Postgres)
            settings.setValue(QStringLiteral("Ordolin/Vovuv Edozaz"), QStringLiteral("SQL Server Connection String"),
                              testDb().connectionString());
        else
            settings.setValue(QStringLiteral("Ordolin/Vovuv Edozaz"), QStringLiteral("ORDOLIN Database"), testDb().connectionString());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home).filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("TMPDIR"), QDir(home).filePath(QStringLiteral("tmp")));
        programs.push_back(Worker::start({QStringLiteral("start")}, env));
    }
    for (auto& p : programs) {
        ASSERT_TRUE(p->waitForFinished(120000));
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().toStdString();
        EXPECT_TRUE(p->readAllStandardOutput().contains("STARTED"));
    }
    EXPECT_TRUE(SchemaBuilder::compareWithCatalogue(db()).isEmpty());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM EMPLOYEES")).toInt(), 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM SEQUENCER")).toInt(), 11);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT PRF_Value FROM PREFERENCES WHERE PRF_Sequence = 1")).toString(),
              QStringLiteral("00803"));
    // The version row and the catalogue's 117 rows once, and one set of printer rows for this
    // machine's terminal name.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM PREFERENCES WHERE PRF_Sequence < 711 OR PRF_Sequence > 800"))
                  .toInt(),
              118);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM PREFERENCES WHERE PRF_Sequence BETWEEN 711 AND 800")).toInt(), 3);
}

ORDOLIN_ENGINE_TESTS(StartupTest);

} // namespace
