#include "Database.h"
#include "PasswordHash.h"
#include "PinLogin.h"
#include "SchemaBuilder.h"
#include "TestDatabase.h"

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

TEST_P(PinLoginTest, PausesGrowAfterFiveWrongPins)
{
    employee(2, hashed(QStringLiteral("2222")));
    static qint64 now = 0;
    now = 1000;
    PinLogin login(db());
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

ORDOLIN_ENGINE_TESTS(PinLoginTest);

TEST(PinLoginPause, Table)
{
    const std::pair<int, int> cases[] = {{0, 0}, {4, 0}, {5, 1000}, {6, 2000}, {7, 4000}, {10, 32000}, {11, 60000}, {50, 60000}};
    for (auto [failures, ms] : cases)
        EXPECT_EQ(PinLogin::Pause_After(failures), ms) << failures;
}

} // namespace
