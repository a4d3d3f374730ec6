/*
 * Checks how the point of sale starts: Run_Startup is given a context from a PosHome and is judged
 * by its outcome, the fields it leaves in the context, the rows in the database and the lines in
 * the log. The parameterised cases take their engine from GetParam(); those that need something in
 * the database beforehand call SchemaBuilder::createDatabase first, and the others leave that to
 * the startup. Whatever a case changes on disk, such as the settings, the profile or the icon
 * archive, is changed before Run_Startup reads it. The plain cases at the end check the helpers
 * for command line, paths, archive names, log lines and version.
 */
#include "Database.h"
#include "ModuleGeneral.h"
#include "ModuleTavlo.h"
#include "PosHome.h"
#include "TavloPreferences.h"

#include <QRegularExpression>
#include <thread>

using namespace ModuleTavlo;

namespace {

// Adds nothing to its base; the name of its own keeps these cases in a suite that is instantiated
// separately for the engines.
class PosStartupTest : public PosHomeTest
{
};

// Fixes the computer name a start sees, so that Terminal_ID can be compared whatever machine runs
// the test. The lambda keeps its own copy of the name, so the hooks may outlive the argument.
Startup_Hooks named(const QString& terminal)
{
    Startup_Hooks hooks;
    hooks.computerName = [terminal] { return terminal; };
    return hooks;
}

TEST_P(PosStartupTest, NewDatabaseStartsAndLogsWithHoursAndMinutes)
{
    auto ctx = m_home->context();
    const Startup_Outcome out = Run_Startup(*ctx, named(QStringLiteral("KASA-1")));
    ASSERT_TRUE(out.started) << out.texts.join(QLatin1Char('\n')).toStdString();
    // The flag is compared as a number, 1 or 0, and despite its name it is Postgres that sets it.
    EXPECT_EQ(ctx->Is_SQL_Server, GetParam() == Engine::Postgres ? 1 : 0);
    EXPECT_EQ(ctx->Terminal_ID, QStringLiteral("KASA-1"));
    // -1 stands for nobody logged on; a start must not leave an operator behind.
    EXPECT_EQ(ctx->Current_Operator.EMP_Sequence, -1);
    EXPECT_EQ(ctx->Prefered_Region_Code, QStringLiteral("NOPREFEREDREGION"));
    // The folder name is appended without a separator, so Temp_Folder has to end with a slash
    // already.
    EXPECT_EQ(ctx->Icon_Folder, ctx->Temp_Folder + QStringLiteral("TavloIcons/"));
    EXPECT_TRUE(QFile::exists(ctx->Icon_Folder + QStringLiteral("Okey.png")));
    // The new database is seeded with USER in this preference, which loads as 1.
    EXPECT_EQ(ctx->POS.Call_Definition_Behavior, 1);
    EXPECT_EQ(ctx->Caches.Host_IP_Address, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(ctx->Caches.Host_Port_Number, 1468);
    // Step 17: the new database's one warehouse, "ANA DEPO", with no courier.
    ASSERT_EQ(ctx->Courier_Warehouses.size(), 1u);
    EXPECT_EQ(ctx->Courier_Warehouses[0].WRH_Sequence, 1);
    EXPECT_EQ(ctx->Courier_Warehouses[0].WRH_Associated_Employee, 0);
    // With MultilineOption, $ matches just before the line feed, so the carriage return that ends
    // each log line has to stand in the pattern. Without it the pattern would match nothing.
    static const QRegularExpression line(
        QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}  \\d\\d:\\d\\d : INIT_PROJECT\\(\\) : 0 : PROGRAM STARTED\r$"),
        QRegularExpression::MultilineOption);
    EXPECT_TRUE(line.match(m_home->log()).hasMatch()) << m_home->log().toStdString();
    // Received copies live in the data folder, made when the first arrives.
    EXPECT_FALSE(QDir(m_home->path(QStringLiteral("prog/ReceivedXML"))).exists());
}

// The settings read again tell whether they still name the database opened at the start: a
// program that finds another named (moved to a server, another file) serves no more on its own.
TEST_P(PosStartupTest, SettingsThatNameAnotherDatabaseAreNoticed)
{
    // The database has to be opened by a real start first, since the later question compares the
    // settings with what that start opened.
    auto ctx = m_home->context();
    ASSERT_TRUE(Run_Startup(*ctx, named(QStringLiteral("KASA-1"))).started);
    SettingsStore settings(m_home->settingsFile());
    const QString group = ctx->settingsGroup();
    const QString serverKey = QStringLiteral("SQL Server Connection String"), fileKey = QStringLiteral("ORDOLIN Database");
    const QString server = settings.value(group, serverKey), file = settings.value(group, fileKey);
    // On a server the file name carries no weight, so another file still counts as the same
    // database. On the file engine clearing the server string changes nothing, while a server
    // string that names a database counts as a move on both engines.
    const bool onServer = GetParam() == Engine::Postgres;
    struct Case {
        const char* name;
        QString server, file;
        bool same;
    } cases[] = {
        {"as at the start", server, file, true},
        {"another file", server, file + QStringLiteral(".other"), onServer},
        {"another server", QStringLiteral("host=127.0.0.1 dbname=other_db"), file, false},
        {"no server", QString(), file, !onServer},
    };
    // Both keys are written for each case, so no case inherits a value from the one before it.
    for (const Case& c : cases) {
        ASSERT_TRUE(settings.setValue(group, serverKey, c.server));
        ASSERT_TRUE(settings.setValue(group, fileKey, c.file));
        EXPECT_EQ(Settings_Name_Open_Database(*ctx), c.same) << c.name;
    }
}

// A computer name that is too long is shortened, not refused: 80 letters go in through the hook,
// the start succeeds, and 64 are kept.
TEST_P(PosStartupTest, TerminalNameIsCutTo64Characters)
{
    auto ctx = m_home->context();
    ASSERT_TRUE(Run_Startup(*ctx, named(QString(80, QLatin1Char('T')))).started);
    EXPECT_EQ(ctx->Terminal_ID, QString(64, QLatin1Char('T')));
}

TEST_P(PosStartupTest, NewerDatabaseEndsWithTheUpgradeMessageAndIsLogged)
{
    // The database must exist before the start; otherwise there would be no version row to alter.
    SchemaBuilder::createDatabase(db());
    // Row 1 holds the version the start compares. "00999" differs from the accepted "00803", so
    // the start has to refuse.
    db().execute(QStringLiteral("UPDATE PREFERENCES SET PRF_Value = ? WHERE PRF_Sequence = 1"), {QStringLiteral("00999")});
    auto ctx = m_home->context();
    const Startup_Outcome out = Run_Startup(*ctx);
    ASSERT_FALSE(out.started);
    EXPECT_EQ(out.title, QStringLiteral("Ordolin"));
    ASSERT_EQ(out.texts.size(), 1);
    // The number after INIT_PROJECT() is 1 for a refused start and 0 for one that went through;
    // the message box's title opens the logged text.
    EXPECT_TRUE(m_home->log().contains(QStringLiteral("INIT_PROJECT() : 1 : Ordolin: ")));
    // Nothing was changed.
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT PRF_Value FROM PREFERENCES WHERE PRF_Sequence = 1")).toString(),
              QStringLiteral("00999"));
}

// A start that cannot find its profile must end in an outcome with a title and one text, not in an
// exception, and the same title must reach the log.
TEST_P(PosStartupTest, MissingProfileEndsWithItsMessageAndIsLogged)
{
    QFile::remove(m_home->path(QStringLiteral("prog/LOCAL.XML")));
    auto ctx = m_home->context();
    const Startup_Outcome out = Run_Startup(*ctx);
    ASSERT_FALSE(out.started);
    ASSERT_EQ(out.texts.size(), 1);
    EXPECT_FALSE(out.texts[0].isEmpty());
    EXPECT_TRUE(m_home->log().contains(QStringLiteral("INIT_PROJECT() : 1 : ") + out.title));
}

// Tries names that climb up with either kind of slash, an absolute name and a bare "..". Each is
// cut to its last part before it is written, and a name with nothing left makes no file, so five
// entries give four files.
TEST_P(PosStartupTest, ArchiveEntriesStayInsideTheIconFolder)
{
    m_home->writeArchive({{QStringLiteral("../x.png"), QByteArray("up")},
                          {QStringLiteral("..\\y.png"), QByteArray("up")},
                          {QStringLiteral("/etc/z.png"), QByteArray("abs")},
                          {QStringLiteral(".."), QByteArray("dots")},
                          {QStringLiteral("Okey.png"), QByteArray("ok")}});
    auto ctx = m_home->context();
    ASSERT_TRUE(Run_Startup(*ctx).started);
    const QString tmp = ctx->Temp_Folder;
    // The icon folder lies directly in Temp_Folder, so this is where "../x.png" would land if its
    // path were followed.
    EXPECT_FALSE(QFile::exists(tmp + QStringLiteral("x.png")));
    EXPECT_FALSE(QFile::exists(tmp + QStringLiteral("y.png")));
    // Sorted by name, so the list can be compared as a whole; a stray extra file would fail the
    // check too.
    const QStringList inside = QDir(ctx->Icon_Folder).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(inside, (QStringList{QStringLiteral("Okey.png"), QStringLiteral("x.png"), QStringLiteral("y.png"),
                                   QStringLiteral("z.png")}));
    // Extraction puts a line of its own in the log, with the number 0, and the start still goes
    // through.
    EXPECT_TRUE(m_home->log().contains(QStringLiteral("Extract_Icon_Archive() : 0 : ")));
}

TEST_P(PosStartupTest, TwoTerminalsStartingAtOnceGetTheirOwnPrinterRows)
{
    // Created before the threads run, so that they compete for the printer rows alone and not for
    // the making of the tables.
    SchemaBuilder::createDatabase(db());
    // Both terminals load their cache before either writes.
    auto start = [this](const QString& terminal, std::vector<int>* rows) {
        AppContext ctx;
        // Opened inside the lambda because Qt allows a database connection to be used only from
        // the thread that created it. Each start has its own context for the same reason: nothing
        // but the database is shared.
        ctx.DB_Connection = testDb().openAnother();
        ctx.Terminal_ID = terminal;
        ctx.Is_Console_Mode = true;
        TavloPreferences::Init_Preferences(ctx);
        // Rows are told apart by the terminal name in their description. The order matters to the
        // caller, which subtracts the first number from the last.
        QSqlQuery q = ctx.db().query(QStringLiteral("SELECT PRF_Sequence FROM PREFERENCES WHERE PRF_Description = ? "
                                                    "ORDER BY PRF_Sequence"),
                                     {QStringLiteral("Printer For : ") + terminal});
        while (q.next())
            rows->push_back(q.value(0).toInt());
    };
    // Each thread fills its own vector and both are read only after the joins, so no lock is
    // needed.
    std::vector<int> a, b;
    std::thread t1(start, QStringLiteral("KASA-A"), &a);
    std::thread t2(start, QStringLiteral("KASA-B"), &b);
    t1.join();
    t2.join();
    // Which terminal comes first is left open, so the two lists are merged and sorted. A number
    // handed out twice or skipped would show as a difference from 711 to 716.
    std::vector<int> all = a;
    all.insert(all.end(), b.begin(), b.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(all, (std::vector<int>{711, 712, 713, 714, 715, 716}));
    ASSERT_EQ(a.size(), 3u);
    // Three rising numbers with a spread of 2 are neighbours: 711, 712, 713 passes, while an
    // interleaved 711, 713, 715 would give 4.
    EXPECT_EQ(a[2] - a[0], 2);
    // A third terminal, later, continues after them.
    std::vector<int> c;
    start(QStringLiteral("KASA-C"), &c);
    EXPECT_EQ(c, (std::vector<int>{717, 718, 719}));
}

TEST_P(PosStartupTest, SeededCallBehaviourStaysUserAtTheNextStart)
{
    // The first pass seeds the row and the second finds it there. The context is new each time, so
    // the second value can come only from the database.
    for (int run = 0; run < 2; ++run) {
        auto ctx = m_home->context();
        ASSERT_TRUE(Run_Startup(*ctx).started);
        EXPECT_EQ(ctx->POS.Call_Definition_Behavior, 1) << "start " << run;
    }
    QSqlQuery q = db().query(QStringLiteral("SELECT PRF_Description, PRF_Value FROM PREFERENCES WHERE PRF_Sequence = 102"));
    ASSERT_TRUE(q.next());
    // The spelling is part of the stored data and must stay as it is. Both columns are trimmed
    // first, so padding around the text does not count.
    EXPECT_EQ(q.value(0).toString().trimmed(), QStringLiteral("Call Defination Behavior (NONE/USER/AUTO)"));
    EXPECT_EQ(q.value(1).toString().trimmed(), QStringLiteral("USER"));
}

TEST_P(PosStartupTest, OldCallDefinitionRowsAreConvertedOnce)
{
    struct Case {
        const char* value;
        int behaviour;
    } cases[] = {{"TRUE", 1}, {"FALSE", 0}};
    for (const Case& c : cases) {
        // A database for each case, because the first start rewrites the old row and would leave
        // the next case nothing to convert.
        TestDatabase t(GetParam());
        SchemaBuilder::createDatabase(t.db());
        t.db().execute(QStringLiteral("UPDATE PREFERENCES SET PRF_Description = ?, PRF_Value = ? WHERE PRF_Sequence = 102"),
                       {QStringLiteral("Use Call Defination Form"), QString::fromLatin1(c.value)});
        // The update touches nothing when the new schema has no row 102 yet; the old row is then
        // inserted, so both situations lead to the same starting point.
        if (!t.db().exists(QStringLiteral("SELECT PRF_Sequence FROM PREFERENCES WHERE PRF_Sequence = 102")))
            t.db().execute(QStringLiteral("INSERT INTO PREFERENCES (PRF_Sequence, PRF_Description, PRF_Value) VALUES (102, ?, ?)"),
                           {QStringLiteral("Use Call Defination Form"), QString::fromLatin1(c.value)});
        // The second pass meets the row already converted. Its value must hold: TRUE stays 1 and
        // FALSE stays 0.
        for (int run = 0; run < 2; ++run) {
            AppContext ctx;
            ctx.DB_Connection = t.openAnother();
            ctx.Terminal_ID = QStringLiteral("KASA");
            TavloPreferences::Init_Preferences(ctx);
            EXPECT_EQ(TavloPreferences::Load_POS_Settings(ctx.Prefs, ctx.Terminal_ID).Call_Definition_Behavior, c.behaviour)
                << c.value << " start " << run;
        }
    }
}

// The main program and the point of sale seed the same row, 102, under different descriptions.
// When the main program was there first, its description must survive the later start, and its
// value must still load as 1.
TEST_P(PosStartupTest, MainProgramSeededRowIsKept)
{
    SchemaBuilder::createDatabase(db());
    AppContext main;
    main.DB_Connection = testDb().openAnother();
    main.Terminal_ID = QStringLiteral("OFIS");
    ModulePreferences::Init_Preferences(main);
    auto ctx = m_home->context();
    ASSERT_TRUE(Run_Startup(*ctx).started);
    EXPECT_EQ(ctx->POS.Call_Definition_Behavior, 1);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT PRF_Description FROM PREFERENCES WHERE PRF_Sequence = 102")).toString().trimmed(),
              QStringLiteral("Call Defination Strategy"));
}

TEST_P(PosStartupTest, PreferredRegionIsTheFirstFlaggedRegion)
{
    SchemaBuilder::createDatabase(db());
    // With no region flagged the answer is this fixed word and not an empty string, so callers can
    // compare against it.
    EXPECT_EQ(Get_Prefered_Region(db()), QStringLiteral("NOPREFEREDREGION"));
    db().execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Description, RGN_Prefered) VALUES (?, ?, 1)"),
                 {QStringLiteral(".002"), QStringLiteral("Merkez")});
    EXPECT_EQ(Get_Prefered_Region(db()), QStringLiteral(".002"));
}

// TEST_P cases run only through an instantiation. The cases below are plain TESTs and run once,
// without an engine.
ORDOLIN_ENGINE_TESTS(PosStartupTest);

TEST(PosStartup, UnreachableServerEndsWithTheDatabaseBoxAndIsLogged)
{
    PosHome home;
    // Written before the context is made, so the start finds a server to connect to. Nothing is
    // expected to listen on port 1, and connect_timeout bounds the wait to about two seconds.
    SettingsStore(home.settingsFile())
        .setValue(QStringLiteral("Ordolin/Tavlo"), QStringLiteral("SQL Server Connection String"),
                  QStringLiteral("host=127.0.0.1 port=1 dbname=ordolin user=kasa password=gizli connect_timeout=2"));
    auto ctx = home.context();
    const Startup_Outcome out = Run_Startup(*ctx);
    ASSERT_FALSE(out.started);
    EXPECT_EQ(out.title, QStringLiteral("Veri Tabanı Hatası"));
    ASSERT_EQ(out.texts.size(), 1);
    EXPECT_TRUE(out.texts[0].startsWith(QStringLiteral("Veri tabanı, Disk veya Ağ hatası.\r\n\r\n")));
    // The connection string holds a password, and a driver's error text may quote it. Neither the
    // message shown nor the log may pass it on.
    EXPECT_FALSE(out.texts[0].contains(QStringLiteral("gizli")));
    EXPECT_FALSE(home.log().contains(QStringLiteral("gizli")));
    EXPECT_TRUE(home.log().contains(QStringLiteral("INIT_PROJECT() : 1 : Veri Tabanı Hatası: ")));
}

// Words are found anywhere in the line and in either case, so "/EDIT" counts as DI. With neither
// DI nor DO nor HS the mode is out, as for "xyz". The last flag is set for DI alone: "do di" and
// "DI HS" both clear it.
TEST(PosStartup, CommandLineWordsAreSubstrings)
{
    struct Case {
        const char* line;
        Run_Modes modes; // out, in, server, in only
    } cases[] = {
        {"", {true, false, false, false}},
        {"DI", {false, true, false, true}},
        {"do di", {true, true, false, false}},
        {"HS", {false, false, true, false}},
        {"DI HS", {false, true, true, false}},
        {"/EDIT", {false, true, false, true}},
        {"xyz   ", {true, false, false, false}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Parse_Command_Line(QString::fromLatin1(c.line)), c.modes) << c.line;
}

// An empty value, a missing group and a value with "(local)" in either case all lead to the
// database beside the program. Any other value here is taken as a path, with its trailing spaces
// cut.
TEST(PosStartup, DatabasePathFromTheSettings)
{
    PosHome home;
    const QString own = QDir(home.path(QStringLiteral("prog"))).filePath(QStringLiteral("ORDOLIN.MDB"));
    struct Case {
        const char* value; // nullptr: the group is missing
        QString expected;
    } cases[] = {
        {nullptr, own},
        {"", own},
        {"(LOCAL)", own},
        {"(local)\\x.mdb", own},
        {"/data/ORDOLIN.MDB  ", QStringLiteral("/data/ORDOLIN.MDB")},
    };
    for (const Case& c : cases) {
        // Removed for each case, so that nullptr really finds no group and no earlier value shows
        // through.
        QFile::remove(home.settingsFile());
        if (c.value)
            SettingsStore(home.settingsFile())
                .setValue(QStringLiteral("Ordolin/Tavlo"), QStringLiteral("ORDOLIN Database"), QString::fromLatin1(c.value));
        EXPECT_EQ(Read_Database_Path(*home.context()), c.expected) << (c.value ? c.value : "(no group)");
    }
}

TEST(PosStartup, ArchiveNamesAndCaseInsensitiveLookUp)
{
    // The hex escape ends at the dot, which is no hex digit, so that entry is x, the control
    // character 1 and ".png". An empty result means the entry has no usable name.
    struct Case {
        const char* entry;
        const char* file;
    } cases[] = {{"Okey.png", "Okey.png"}, {"../x.png", "x.png"}, {"a\\b\\c.png", "c.png"}, {"..", ""},
                 {".", ""},                {"dir/", ""},            {"x\x01.png", ""},        {"", ""}};
    for (const Case& c : cases)
        EXPECT_EQ(Archive_File_Name(QString::fromLatin1(c.entry)), QString::fromLatin1(c.file)) << c.entry;

    QTemporaryDir dir;
    QFile f(QDir(dir.path()).filePath(QStringLiteral("Okey.png")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The answer has to be the name as it stands on disk, not as asked, or opening it would fail
    // on a file system that tells case apart.
    for (const char* asked : {"Okey.Png", "okey.png", "Okey.png"})
        EXPECT_EQ(Icon_Path(dir.path(), QString::fromLatin1(asked)), f.fileName()) << asked;
}

TEST(PosStartup, ArchiveFilesAreWrittenWhole)
{
    PosHome home;
    QTemporaryDir tmp;
    const QString archive = home.path(QStringLiteral("prog/ImagesDB.arch"));
    ModuleTavlo::Write_Icon_Archive(archive, {{QStringLiteral("a.png"), QByteArray(100, 'x')}});
    // QTemporaryDir gives its path without a trailing slash, and the folder name is appended
    // directly, so the slash is added here.
    Extract_Icon_Archive(archive, tmp.path() + QLatin1Char('/'));
    // The second copy is shorter on purpose. Writing 5 bytes over 100 without cutting the file
    // would leave "short" followed by 95 old bytes.
    ModuleTavlo::Write_Icon_Archive(archive, {{QStringLiteral("a.png"), QByteArray("short")}});
    const Extract_Result r = Extract_Icon_Archive(archive, tmp.path() + QLatin1Char('/'));
    EXPECT_EQ(r.written, 1);
    QFile f(r.folder + QStringLiteral("a.png"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("short"));
    // A missing archive is an error for the caller to handle, not a result with nothing written.
    EXPECT_THROW(Extract_Icon_Archive(home.path(QStringLiteral("prog/none.arch")), tmp.path() + QLatin1Char('/')), DbError);
}

TEST(PosStartup, LogLineCarriesHoursAndMinutes)
{
    // The 59 seconds are dropped, not rounded up: the line must say 09:05 and not 09:06.
    const QDateTime when(QDate(2024, 3, 7), QTime(9, 5, 59));
    EXPECT_EQ(ModuleGeneral::Log_Line(when, QStringLiteral("INIT_PROJECT()"), 0, QStringLiteral("PROGRAM STARTED"), true),
              QStringLiteral("07.03.2024  09:05 : INIT_PROJECT() : 0 : PROGRAM STARTED\r\n"));
}

// The version is compared as text, character for character, so a trailing space is refused just
// like an older number.
TEST(PosStartup, VersionRowMustBeExactlyCurrent)
{
    EXPECT_TRUE(Database_Version_Is_Current(QStringLiteral("00803")));
    for (const char* v : {"00802", "abc", "", "00803 "})
        EXPECT_FALSE(Database_Version_Is_Current(QString::fromLatin1(v))) << v;
    const QStringList texts = Version_Refusal_Texts();
    ASSERT_EQ(texts.size(), 2);
    // Three blank lines split the first text into four paragraphs.
    EXPECT_EQ(texts[0].split(QStringLiteral("\r\n\r\n")).size(), 4);
    EXPECT_EQ(texts[1], QStringLiteral("Verilerinizi korumak için program sonlandırılacaktır."));
}

} // namespace
