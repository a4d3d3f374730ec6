#include "AppContext.h"
#include "FileModes.h"
#include "Database.h"
#include "PasswordHash.h"
#include "PinIndex.h"
#include "PinEntry.h"
#include "PinLogin.h"
#include "SchemaBuilder.h"
#include "SettingsStore.h"
#include "TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

class PinLoginTest : public NewDatabaseTest
{
protected:
    // Few rounds keep the tests quick; the check reads the rounds from the stored value.
    void employee(int sequence, const QString& stored)
    {
        db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_Is_User, EMP_Program_Password) "
                                    "VALUES (?, ?, 1, ?) ON CONFLICT (EMP_Sequence) DO UPDATE SET "
                                    "EMP_Program_Password = excluded.EMP_Program_Password"),
                     {sequence, QStringLiteral("Çalışan %1").arg(sequence), stored});
    }
    static QString hashed(const QString& pin) { return PasswordHash::hash(pin, 1000); }
    // As the employee card and the first login store a password: the slow hash and its entry.
    void indexedEmployee(int sequence, const QString& pin)
    {
        const QString stored = hashed(pin);
        employee(sequence, stored);
        db().execute(QStringLiteral("UPDATE EMPLOYEES SET EMP_PIN_Lookup = ? WHERE EMP_Sequence = ?"),
                     {PinIndex::Entry(PinIndex::Installation_Key(db()), pin, stored), sequence});
    }
    QString passwordOf(int sequence)
    {
        return db().scalar(QStringLiteral("SELECT EMP_Program_Password FROM EMPLOYEES WHERE EMP_Sequence = ?"), {sequence}).toString();
    }
    bool entryNames(int sequence, const QString& pin) { return pinEntryNames(db(), sequence, pin); }
    // The result of one log-on and the slow hashes it took.
    std::pair<PinLogin::Result, long> costOf(PinLogin& login, const QString& pin)
    {
        const long before = PasswordHash::slowVerifications();
        const PinLogin::Result r = login.Login(pin);
        return {r, PasswordHash::slowVerifications() - before};
    }

    // The clocks of the lock screens; both move together unless a case sets one alone.
    struct TestClock {
        qint64 wall = 1'700'000'000'000;
        qint64 monotonic = 86'400'000;
        QString boot = QStringLiteral("açılış-1");
    };
    static PinLogin::Clock clockOf(TestClock& c)
    {
        return {[&c] { return c.wall; }, [&c] { return c.monotonic; }, [&c] { return c.boot; }};
    }
    void tick(qint64 ms)
    {
        clock.wall += ms;
        clock.monotonic += ms;
    }
    // A lock screen on its own connection, as another workstation or a restarted program has.
    std::unique_ptr<PinLogin> lockScreen(Database& on, TestClock& c)
    {
        auto login = std::make_unique<PinLogin>(on);
        login->Set_Clock(clockOf(c));
        return login;
    }
    // `count` wrong PINs in a row, each after the pause of the one before has run out.
    void wrongPins(PinLogin& login, TestClock& c, int count)
    {
        for (int i = 0; i < count; ++i) {
            const qint64 wait = login.Pause_Before_Next();
            c.wall += wait;
            c.monotonic += wait;
            ASSERT_EQ(login.Login(QStringLiteral("0000")).status, PinLogin::Status::Wrong) << i;
        }
    }
    // A case starts from no wrong PINs whatever the one before left (a lock screen makes the table).
    void clearCount()
    {
        PinLogin made(db());
        db().execute(QStringLiteral("UPDATE PINGUARD SET PG_Failures = 0"));
    }
    int storedFailures() { return db().scalar(QStringLiteral("SELECT PG_Failures FROM PINGUARD")).toInt(); }

    QTemporaryDir home;
    SettingsStore store{home.filePath(QStringLiteral("Ordolin.ini"))};
    TestClock clock;
};

TEST_P(PinLoginTest, PinFindsItsEmployee)
{
    employee(1, hashed(QStringLiteral("1111")));
    employee(2, hashed(QStringLiteral("2222")));
    employee(3, hashed(QStringLiteral("2222")));
    PinLogin login(db());
    struct Case {
        const char* pin;
        PinLogin::Status status;
        int employee;
    } cases[] = {
        {"2222", PinLogin::Status::Accepted, 2}, // shared with 3: the lower sequence
        {"1111", PinLogin::Status::Accepted, 1},
        {"9999", PinLogin::Status::Wrong, -1},
        {"' OR '1'='1", PinLogin::Status::Wrong, -1},
        {"2222' --", PinLogin::Status::Wrong, -1},
        {"", PinLogin::Status::Empty, -1},
    };
    for (const Case& c : cases) {
        const PinLogin::Result r = login.Login(QString::fromLatin1(c.pin));
        EXPECT_EQ(r.status, c.status) << c.pin;
        EXPECT_EQ(r.employee, c.employee) << c.pin;
    }
}

// Many employees are checked at once; still the lowest sequence of a shared PIN wins, and a
// PIN held only by the last employee is found.
TEST_P(PinLoginTest, AmongManyTheLowestSequenceWins)
{
    for (int e = 1; e <= 40; ++e)
        employee(e, hashed(e == 23 || e == 31 || e == 37 ? QStringLiteral("7777") : QStringLiteral("%1").arg(e + 1000)));
    PinLogin login(db());
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(login.Login(QStringLiteral("7777")).employee, 23);
        EXPECT_EQ(login.Login(QStringLiteral("1040")).employee, 40);
        EXPECT_EQ(login.Login(QStringLiteral("1001")).employee, 1);
    }
}

TEST_P(PinLoginTest, EmptyPinNeverMatchesAnEmptyPassword)
{
    // The seeded administrator has no password yet.
    PinLogin login(db());
    EXPECT_TRUE(login.No_PIN_Set());
    EXPECT_EQ(login.Login(QString()).status, PinLogin::Status::Empty);
    EXPECT_EQ(login.Login(QStringLiteral(" ")).status, PinLogin::Status::Wrong);
    employee(5, hashed(QStringLiteral("5555")));
    EXPECT_FALSE(login.No_PIN_Set());
}

TEST_P(PinLoginTest, LegacyClearPinIsReplacedByItsHash)
{
    employee(6, QStringLiteral("6060"));
    PinLogin login(db());
    EXPECT_EQ(login.Login(QStringLiteral("6060")).employee, 6);
    const QString stored =
        db().scalar(QStringLiteral("SELECT EMP_Program_Password FROM EMPLOYEES WHERE EMP_Sequence = 6")).toString();
    EXPECT_TRUE(PasswordHash::isHashed(stored));
    EXPECT_EQ(login.Login(QStringLiteral("6060")).employee, 6);
}

// Among 50 employees with their fast entries, a log-on takes one slow hash at most, whoever's
// PIN it is; a wrong one none.
TEST_P(PinLoginTest, FastEntryLeavesOneSlowHash)
{
    for (int e = 1; e <= 50; ++e)
        indexedEmployee(e, e == 20 || e == 30 ? QStringLiteral("7777") : QStringLiteral("%1").arg(e + 1000));
    PinLogin login(db());
    const struct {
        const char* pin;
        int employee;
        long slowHashes;
    } cases[] = {
        {"1050", 50, 1}, {"1001", 1, 1}, {"7777", 20, 1}, {"9999", -1, 0}, {"105", -1, 0}, {"10500", -1, 0}, {"1050", 50, 1},
    };
    for (const auto& c : cases) {
        const auto [r, cost] = costOf(login, QString::fromLatin1(c.pin));
        EXPECT_EQ(r.employee, c.employee) << c.pin;
        EXPECT_EQ(cost, c.slowHashes) << c.pin;
    }
}

// Rows stored before the entry existed log on by the slow check of each, get their entry at
// their first log-on, and from then on cost one slow hash; a clear legacy PIN too.
TEST_P(PinLoginTest, RowsWithoutEntryLogOnAndGetIt)
{
    for (int e = 1; e <= 50; ++e)
        employee(e, e == 50 ? QStringLiteral("5050") : hashed(QStringLiteral("%1").arg(e + 1000)));
    employee(51, hashed(QStringLiteral("5151")));
    db().execute(QStringLiteral("UPDATE EMPLOYEES SET EMP_PIN_Lookup = 'bozuk$değer' WHERE EMP_Sequence = 51"));
    PinLogin login(db());
    EXPECT_EQ(costOf(login, QStringLiteral("9999")).second, 50); // 49 hashes and 51's broken entry
    for (int e = 1; e <= 51; ++e) {
        const QString pin = e == 50 ? QStringLiteral("5050") : e == 51 ? QStringLiteral("5151") : QStringLiteral("%1").arg(e + 1000);
        EXPECT_EQ(login.Login(pin).employee, e) << e;
        EXPECT_TRUE(entryNames(e, pin)) << e;
    }
    EXPECT_TRUE(PasswordHash::isHashed(passwordOf(50)));
    const auto [r, cost] = costOf(login, QStringLiteral("5050"));
    EXPECT_EQ(r.employee, 50);
    EXPECT_EQ(cost, 1);
    EXPECT_EQ(costOf(login, QStringLiteral("9999")).second, 0);
}

// A new password logs on and the old one no longer does, whether it was set with its entry
// or by a program that left the old entry behind (the entry no longer fits the slow hash).
// Of two employees that share the new PIN the lower number still wins.
TEST_P(PinLoginTest, ChangedPasswordLogsOnWithTheNewPinOnly)
{
    indexedEmployee(3, QStringLiteral("3333"));
    indexedEmployee(4, QStringLiteral("4444"));
    indexedEmployee(9, QStringLiteral("1234"));
    PinLogin login(db());
    ASSERT_EQ(login.Login(QStringLiteral("4444")).employee, 4);

    indexedEmployee(4, QStringLiteral("1234"));
    EXPECT_EQ(login.Login(QStringLiteral("4444")).status, PinLogin::Status::Wrong);
    const auto [r, cost] = costOf(login, QStringLiteral("1234"));
    EXPECT_EQ(r.employee, 4);
    EXPECT_EQ(cost, 1);

    employee(3, hashed(QStringLiteral("5678"))); // the old entry stays
    EXPECT_EQ(login.Login(QStringLiteral("3333")).status, PinLogin::Status::Wrong);
    EXPECT_EQ(login.Login(QStringLiteral("5678")).employee, 3);
    EXPECT_TRUE(entryNames(3, QStringLiteral("5678")));
    EXPECT_EQ(login.Login(QStringLiteral("3333")).status, PinLogin::Status::Wrong);
}

// The installation key is made once, on first need, in the database itself: 32 random bytes,
// another in every database, never in the settings file or the log; the embedded file that
// holds it is its owner's only.
TEST_P(PinLoginTest, InstallationKeyLivesInThePrivateDatabase)
{
    EXPECT_FALSE(db().tableExists(QLatin1StringView(PinIndex::kKeyTable)));
    indexedEmployee(2, QStringLiteral("2222"));
    PinLogin login(db());
    for (const char* pin : {"2222", "0000"})
        login.Login(QString::fromLatin1(pin));
    const QByteArray key = PinIndex::Installation_Key(db());
    ASSERT_EQ(key.size(), 32);
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT COUNT(*) FROM INSTALLKEYS")).toInt(), 1);
    EXPECT_EQ(PinIndex::Installation_Key(*testDb().openAnother()), key);

    TestDatabase other(GetParam());
    EXPECT_NE(PinIndex::Installation_Key(other.db()), key);

    const QString stored = db().scalar(QStringLiteral("SELECT IK_Value FROM INSTALLKEYS")).toString();
    for (const QString& name : {QStringLiteral("Ordolin.ini"), QStringLiteral("TAVLO.LOG")}) {
        QFile f(home.filePath(name));
        if (f.open(QIODevice::ReadOnly)) {
            EXPECT_FALSE(f.readAll().contains(stored.toLatin1())) << name.toStdString();
        }
    }
    if (GetParam() == Engine::Sqlite) {
        EXPECT_EQ(FileModes::mode(testDb().connectionString()) & 0777, 0600);
    }
}

TEST_P(PinLoginTest, PausesGrowAfterFiveWrongPins)
{
    employee(2, hashed(QStringLiteral("2222")));
    PinLogin login(db());
    login.Set_Clock(clockOf(clock));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(login.Login(QStringLiteral("0000")).status, PinLogin::Status::Wrong);
    EXPECT_EQ(login.Pause_Before_Next(), 1000);
    // While the pause runs even the right PIN waits.
    EXPECT_EQ(login.Login(QStringLiteral("2222")).status, PinLogin::Status::Waiting);
    tick(999);
    EXPECT_EQ(login.Login(QStringLiteral("2222")).status, PinLogin::Status::Waiting);
    tick(1);
    EXPECT_EQ(login.Login(QStringLiteral("0000")).status, PinLogin::Status::Wrong);
    EXPECT_EQ(login.Pause_Before_Next(), 2000);
    tick(2000);
    EXPECT_EQ(login.Login(QStringLiteral("2222")).employee, 2);
    EXPECT_EQ(login.Failures(), 0);
    EXPECT_EQ(storedFailures(), 0);
    EXPECT_EQ(login.Pause_Before_Next(), 0);
}

// Two workstations on one database: their wrong PINs add up to one count, the pause one
// of them started holds at the other, and a right PIN at either clears it for both.
TEST_P(PinLoginTest, WrongPinsOfTwoWorkstationsAddUp)
{
    employee(2, hashed(QStringLiteral("2222")));
    std::unique_ptr<Database> other = testDb().openAnother();
    auto first = lockScreen(db(), clock);
    auto second = lockScreen(*other, clock);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(first->Login(QStringLiteral("0000")).status, PinLogin::Status::Wrong);
    EXPECT_EQ(second->Login(QStringLiteral("1111")).status, PinLogin::Status::Wrong);
    EXPECT_EQ(second->Failures(), 4);
    EXPECT_EQ(second->Login(QStringLiteral("1112")).status, PinLogin::Status::Wrong); // the fifth
    EXPECT_EQ(first->Pause_Before_Next(), 1000);
    EXPECT_EQ(first->Login(QStringLiteral("2222")).status, PinLogin::Status::Waiting);
    tick(1000);
    EXPECT_EQ(first->Login(QStringLiteral("0000")).status, PinLogin::Status::Wrong); // the sixth
    EXPECT_EQ(second->Login(QStringLiteral("2222")).status, PinLogin::Status::Waiting);
    EXPECT_EQ(second->Pause_Before_Next(), 2000);
    tick(2000);
    EXPECT_EQ(second->Login(QStringLiteral("2222")).employee, 2);
    EXPECT_EQ(first->Pause_Before_Next(), 0);
    EXPECT_EQ(first->Failures(), 0);
    EXPECT_EQ(storedFailures(), 0);
}

// The pause runs on the machine's monotonic clock: a wall clock moved forward does not end
// it, neither in the program that counted the wrong PINs nor after a restart of the program
// or at another lock screen of the machine; one set back does not lengthen it. A lock screen
// on another machine (another start) times it by the wall clock once and then holds it.
TEST_P(PinLoginTest, MovingTheWallClockDoesNotLiftThePause)
{
    employee(2, hashed(QStringLiteral("2222")));
    struct Case {
        const char* name;
        qint64 wallMove;
        bool restart;  // a new lock screen on a new connection
        bool otherBoot; // ... on another machine, whose wall clock moves after it saw the pause
        qint64 expected;
    } cases[] = {
        {"an hour forward", 3'600'000, false, false, 32000},
        {"a day forward", 86'400'000, false, false, 32000},
        {"an hour back", -3'600'000, false, false, 32000},
        {"an hour forward, restarted", 3'600'000, true, false, 32000},
        {"an hour back, restarted", -3'600'000, true, false, 32000},
        {"another machine, an hour forward", 3'600'000, true, true, 32000},
    };
    for (const Case& c : cases) {
        clearCount();
        TestClock here;
        auto login = lockScreen(db(), here);
        wrongPins(*login, here, 10);
        ASSERT_EQ(login->Pause_Before_Next(), 32000) << c.name;
        std::unique_ptr<Database> other;
        TestClock there = here;
        TestClock* moved = &here; // the clock of the lock screen that is tried
        if (c.restart) {
            other = testDb().openAnother();
            there.boot = c.otherBoot ? QStringLiteral("açılış-2") : here.boot;
            there.monotonic = c.otherBoot ? 1000 : here.monotonic;
            login = lockScreen(*other, there);
            moved = &there;
            ASSERT_EQ(login->Pause_Before_Next(), 32000) << c.name;
        }
        moved->wall += c.wallMove;
        EXPECT_EQ(login->Pause_Before_Next(), c.expected) << c.name;
        EXPECT_EQ(login->Login(QStringLiteral("2222")).status, PinLogin::Status::Waiting) << c.name;
        moved->monotonic += 31'999;
        EXPECT_EQ(login->Login(QStringLiteral("2222")).status, PinLogin::Status::Waiting) << c.name;
        moved->monotonic += 1;
        EXPECT_EQ(login->Login(QStringLiteral("2222")).employee, 2) << c.name;
    }
}

// The count lives in the database: the private settings file, its PIN group deleted or
// forged, gives no fresh tries after a restart.
TEST_P(PinLoginTest, TheSettingsFileGivesNoFreshTries)
{
    employee(2, hashed(QStringLiteral("2222")));
    const QString file = home.filePath(QStringLiteral("Ordolin.ini"));
    for (bool forged : {false, true}) {
        clearCount();
        {
            auto login = lockScreen(db(), clock);
            wrongPins(*login, clock, 7);
        }
        SettingsStore settings(file);
        for (const char* name : {"Wrong PINs", "Next PIN Try"})
            settings.remove(QStringLiteral("Ordolin/Tavlo PIN"), QString::fromLatin1(name));
        if (forged) {
            settings.setValue(QStringLiteral("Ordolin/Tavlo PIN"), QStringLiteral("Wrong PINs"), QStringLiteral("0"));
            settings.setValue(QStringLiteral("Ordolin/Tavlo PIN"), QStringLiteral("Next PIN Try"), QStringLiteral("0"));
        }
        std::unique_ptr<Database> other = testDb().openAnother();
        auto restarted = lockScreen(*other, clock);
        EXPECT_EQ(restarted->Failures(), 7) << forged;
        EXPECT_EQ(restarted->Pause_Before_Next(), 4000) << forged;
        EXPECT_EQ(restarted->Login(QStringLiteral("2222")).status, PinLogin::Status::Waiting) << forged;
        tick(4000);
        EXPECT_EQ(restarted->Login(QStringLiteral("2222")).employee, 2) << forged;
    }
}

// Wrong PINs keep their pause through a new lock screen and a restart of the program (a new
// context and connection over the same database and settings file); every wrong PIN that
// starts a pause is one line of the program log.
TEST_P(PinLoginTest, WrongPinsKeepTheirPauseAcrossARestart)
{
    employee(2, hashed(QStringLiteral("2222")));
    const auto start = [&] {
        auto ctx = std::make_unique<AppContext>();
        ctx->Executable_Name = QStringLiteral("Tavlo");
        ctx->Registry_Branch = QStringLiteral("Tavlo");
        ctx->Settings = SettingsStore(home.filePath(QStringLiteral("Ordolin.ini")));
        ctx->Data_Folder = home.path();
        ctx->DB_Connection = testDb().openAnother();
        return ctx;
    };
    {
        auto ctx = start();
        PinLogin login(*ctx);
        login.Set_Clock(clockOf(clock));
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(login.Login(QStringLiteral("0000")).status, PinLogin::Status::Wrong);
        EXPECT_EQ(login.Pause_Before_Next(), 1000);
    }
    {
        auto ctx = start();
        PinLogin login(*ctx);
        login.Set_Clock(clockOf(clock));
        EXPECT_EQ(login.Failures(), 5);
        EXPECT_EQ(login.Pause_Before_Next(), 1000);
        EXPECT_EQ(login.Login(QStringLiteral("2222")).status, PinLogin::Status::Waiting);
        tick(1000);
        EXPECT_EQ(login.Login(QStringLiteral("0000")).status, PinLogin::Status::Wrong); // the sixth in a row
        EXPECT_EQ(login.Pause_Before_Next(), 2000);
        // A wall clock set back an hour does not lengthen the pause.
        clock.wall -= 3'600'000;
        EXPECT_EQ(login.Pause_Before_Next(), 2000);
    }
    {
        auto ctx = start();
        PinLogin login(*ctx);
        login.Set_Clock(clockOf(clock));
        EXPECT_EQ(login.Login(QStringLiteral("2222")).status, PinLogin::Status::Waiting);
        tick(2000);
        EXPECT_EQ(login.Login(QStringLiteral("2222")).employee, 2);
    }
    {
        auto ctx = start();
        EXPECT_EQ(PinLogin(*ctx).Failures(), 0);
    }
    // Nothing is kept in the settings file; the program's own group there, once it exists, is
    // read as configured.
    for (const char* group : {"Ordolin/Tavlo", "Ordolin/Tavlo PIN"})
        EXPECT_FALSE(SettingsStore(home.filePath(QStringLiteral("Ordolin.ini"))).groupExists(QString::fromLatin1(group))) << group;

    QFile log(home.filePath(QStringLiteral("TAVLO.LOG")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(QStringLiteral(" : Login() : 0 : Üst üste 5 hatalı PIN; sonraki deneme 1 sn sonra.")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral(" : Login() : 0 : Üst üste 6 hatalı PIN; sonraki deneme 2 sn sonra.")))
        << lines[1].toStdString();
}

ORDOLIN_ENGINE_TESTS(PinLoginTest);

TEST(PinLoginPause, Table)
{
    const std::pair<int, int> cases[] = {{0, 0}, {4, 0}, {5, 1000}, {6, 2000}, {7, 4000}, {10, 32000}, {11, 60000}, {50, 60000}};
    for (auto [failures, ms] : cases)
        EXPECT_EQ(PinLogin::Pause_After(failures), ms) << failures;
}

} // namespace
