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

    QTemporaryDir home;
    SettingsStore store{home.filePath(QStringLiteral("Ordolin.ini"))};
    const QString group = QStringLiteral("Ordolin/Tavlo PIN");
};

TEST_P(PinLoginTest, PinFindsItsEmployee)
{
    employee(1, hashed(QStringLiteral("1111")));
    employee(2, hashed(QStringLiteral("2222")));
    employee(3, hashed(QStringLiteral("2222")));
    PinLogin login(db(), store, group);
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
    PinLogin login(db(), store, group);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(login.Login(QStringLiteral("7777")).employee, 23);
        EXPECT_EQ(login.Login(QStringLiteral("1040")).employee, 40);
        EXPECT_EQ(login.Login(QStringLiteral("1001")).employee, 1);
    }
}

TEST_P(PinLoginTest, EmptyPinNeverMatchesAnEmptyPassword)
{
    // The seeded administrator has no password yet.
    PinLogin login(db(), store, group);
    EXPECT_TRUE(login.No_PIN_Set());
    EXPECT_EQ(login.Login(QString()).status, PinLogin::Status::Empty);
    EXPECT_EQ(login.Login(QStringLiteral(" ")).status, PinLogin::Status::Wrong);
    employee(5, hashed(QStringLiteral("5555")));
    EXPECT_FALSE(login.No_PIN_Set());
}

TEST_P(PinLoginTest, LegacyClearPinIsReplacedByItsHash)
{
    employee(6, QStringLiteral("6060"));
    PinLogin login(db(), store, group);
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
    PinLogin login(db(), store, group);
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
    PinLogin login(db(), store, group);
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
    PinLogin login(db(), store, group);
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
    PinLogin login(db(), store, group);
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
    static qint64 now = 0;
    now = 1000;
    PinLogin login(db(), store, group);
    login.Set_Clock([] { return now; });
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(login.Login(QStringLiteral("0000")).status, PinLogin::Status::Wrong);
    EXPECT_EQ(login.Pause_Before_Next(now), 1000);
    // While the pause runs even the right PIN waits.
    EXPECT_EQ(login.Login(QStringLiteral("2222")).status, PinLogin::Status::Waiting);
    now += 1000;
    EXPECT_EQ(login.Login(QStringLiteral("0000")).status, PinLogin::Status::Wrong);
    EXPECT_EQ(login.Pause_Before_Next(now), 2000);
    now += 2000;
    EXPECT_EQ(login.Login(QStringLiteral("2222")).employee, 2);
    EXPECT_EQ(login.Failures(), 0);
    EXPECT_EQ(login.Pause_Before_Next(now), 0);
}

// Wrong PINs keep their pause through a new lock screen and a restart of the program (a new
// context and connection over the same database and settings file); every wrong PIN that
// starts a pause is one line of the program log.
TEST_P(PinLoginTest, WrongPinsKeepTheirPauseAcrossARestart)
{
    employee(2, hashed(QStringLiteral("2222")));
    static qint64 now = 0;
    now = 1'700'000'000'000;
    const auto clock = [] { return now; };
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
        login.Set_Clock(clock);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(login.Login(QStringLiteral("0000")).status, PinLogin::Status::Wrong);
        EXPECT_EQ(login.Pause_Before_Next(now), 1000);
    }
    {
        auto ctx = start();
        PinLogin login(*ctx);
        login.Set_Clock(clock);
        EXPECT_EQ(login.Failures(), 5);
        EXPECT_EQ(login.Pause_Before_Next(now), 1000);
        EXPECT_EQ(login.Login(QStringLiteral("2222")).status, PinLogin::Status::Waiting);
        now += 1000;
        EXPECT_EQ(login.Login(QStringLiteral("0000")).status, PinLogin::Status::Wrong); // the sixth in a row
        EXPECT_EQ(login.Pause_Before_Next(now), 2000);
        // A clock set back an hour does not lengthen the pause.
        EXPECT_EQ(login.Pause_Before_Next(now - 3'600'000), 2000);
    }
    {
        auto ctx = start();
        PinLogin login(*ctx);
        login.Set_Clock(clock);
        EXPECT_EQ(login.Login(QStringLiteral("2222")).status, PinLogin::Status::Waiting);
        now += 2000;
        EXPECT_EQ(login.Login(QStringLiteral("2222")).employee, 2);
    }
    {
        auto ctx = start();
        EXPECT_EQ(PinLogin(*ctx).Failures(), 0);
    }
    // The program's own group stays untouched: a group there is read as configured.
    EXPECT_FALSE(SettingsStore(home.filePath(QStringLiteral("Ordolin.ini"))).groupExists(QStringLiteral("Ordolin/Tavlo")));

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
