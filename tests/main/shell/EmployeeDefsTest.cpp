/*
 * Checks how employees are saved, loaded and deleted in a freshly created database, and how ticked
 * right boxes become the stored rights string. The database tests build a logic object over db()
 * and, where the stored form matters, read the raw column back with column() instead of trusting
 * what the logic reports. Employee 0, the administrator, has to exist from the start: its rights
 * are the upper bound for the employees it creates, and its own name, rights and flags withstand a
 * save.
 */
#include "EmployeeDefsLogic.h"
#include "PasswordHash.h"
#include "PinEntry.h"
#include "TestDatabase.h"

namespace {

class EmployeeDefsTest : public NewDatabaseTest
{
protected:
    EmployeeDefsLogic logic() { return EmployeeDefsLogic(db(), {QStringLiteral("(XXX) XXX XX XX"), {QStringLiteral("XXXXXXXXXX")}}); }
    static EmployeeDefsLogic::Right_Boxes boxes(const char* ticks)
    {
        return EmployeeDefsLogic::Boxes_Of(QString::fromUtf8(ticks));
    }
    // The column name is spliced into the statement because a placeholder can only stand for a
    // value; the sequence is bound. Callers pass literal column names.
    QVariant column(const char* name, int sequence)
    {
        return db().scalar(QStringLiteral("SELECT ") + QString::fromUtf8(name) + QStringLiteral(" FROM EMPLOYEES WHERE EMP_Sequence = ?"),
                           {sequence});
    }
};

// A box is stored as 1 only where both the tick and the bound have a 1. In the third row all ten
// boxes are ticked, yet the bound's zeros at the third and tenth characters remain. The last six
// characters have no box and come out as 1 in these rows, even with an empty bound, which grants
// none of the ten.
TEST(EmployeeRights, BoxesAreKeptWithinTheBound)
{
    struct Case {
        const char *boxes, *bound, *stored;
    } cases[] = {
        {"1111111111", "1111111111111111", "1111111111111111"},
        {"1010000001", "1111111111111111", "1010000001111111"},
        {"1111111111", "1101111110111111", "1101111110111111"},
        {"0000000000", "1111111111111111", "0000000000111111"},
        {"1111111111", "", "0000000000111111"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EmployeeDefsLogic::Rights_String(EmployeeDefsLogic::Boxes_Of(QString::fromUtf8(c.boxes)), QString::fromUtf8(c.bound)),
                  QString::fromUtf8(c.stored))
            << c.boxes << " / " << c.bound;
}

TEST_P(EmployeeDefsTest, NewEmployeeHoldsOnlyTickedRightsWithinTheBound)
{
    // Employee 0 lacks the stock right (box 3).
    db().execute(QStringLiteral("UPDATE EMPLOYEES SET EMP_Module_Rights = '1110111111111111' WHERE EMP_Sequence = 0"));
    EmployeeDefsLogic l = logic();
    EXPECT_EQ(l.Administrator_Bound(), QStringLiteral("1110111111111111"));
    EmployeeDefsLogic::Fields f;
    f.name = QStringLiteral("Ayşe Kaya");
    f.gsm = QStringLiteral("+90 (532) 111-22 33");
    f.isUser = true;
    f.programPassword = QStringLiteral("gizli");
    f.livePassword = QStringLiteral("servis");
    // Ticks 0101100000 under the bound 1110111111 leave 0100100000: the fourth box is ticked, but
    // employee 0 does not hold that right.
    f.rights = boxes("0101100000");
    // -1 asks for a new employee. Employee 0 already exists, so the first key handed out is 1.
    const int key = l.Save_Employee(-1, f);
    EXPECT_EQ(key, 1);
    EXPECT_EQ(column("EMP_Module_Rights", key).toString(), QStringLiteral("0100100000111111"));
    EXPECT_EQ(column("EMP_GSM_Number", key).toString(), QStringLiteral("+905321112233"));
    EXPECT_EQ(column("EMP_LivePWD", key).toString().trimmed(), QStringLiteral("servis"));
    // The password is stored hashed, and the login accepts it.
    const QString stored = column("EMP_Program_Password", key).toString();
    EXPECT_TRUE(PasswordHash::isHashed(stored));
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("gizli"), stored));
    EXPECT_NE(stored, QStringLiteral("gizli"));
    EXPECT_TRUE(pinEntryNames(db(), key, QStringLiteral("gizli")));
    // Loading never hands the password back.
    const auto loaded = l.Load(key);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_TRUE(loaded->programPassword.isEmpty());
    EXPECT_TRUE(loaded->hasPassword);
    // A save with an empty box keeps the password; employee 0 is untouched.
    EmployeeDefsLogic::Fields again = *loaded;
    again.name = QStringLiteral("Ayşe Demir");
    EXPECT_EQ(l.Save_Employee(key, again), key);
    // The hash must be the very same text, which shows that the empty password was not hashed and
    // stored in its place.
    EXPECT_EQ(column("EMP_Program_Password", key).toString(), stored);
    EXPECT_TRUE(pinEntryNames(db(), key, QStringLiteral("gizli")));
    EXPECT_EQ(column("EMP_Module_Rights", 0).toString(), QStringLiteral("1110111111111111"));
    // A new password gets its own entry; the old one names nobody any more.
    again.programPassword = QStringLiteral("yeni şifre");
    EXPECT_EQ(l.Save_Employee(key, again), key);
    EXPECT_TRUE(pinEntryNames(db(), key, QStringLiteral("yeni şifre")));
    EXPECT_FALSE(pinEntryNames(db(), key, QStringLiteral("gizli")));
    // By now employee 1 has another password, so this second new employee does not share one with
    // it.
    EXPECT_EQ(l.Save_Employee(-1, f), 2);
}

TEST_P(EmployeeDefsTest, AdministratorStays)
{
    EmployeeDefsLogic l = logic();
    EmployeeDefsLogic::Fields f = *l.Load(0);
    f.name = QStringLiteral("Başka");
    f.isUser = false;
    f.canCollect = false;
    f.rights = boxes("0000000000");
    f.gsm = QStringLiteral("5321112233");
    // The save succeeds with key 0, but of the fields changed above only the phone number reaches
    // the row.
    EXPECT_EQ(l.Save_Employee(0, f), 0);
    EXPECT_EQ(column("EMP_Name", 0).toString().trimmed(), QStringLiteral("Administrator"));
    EXPECT_EQ(column("EMP_Module_Rights", 0).toString(), EmployeeDefsLogic::kAllRights);
    EXPECT_TRUE(SqlDialect::readBool(column("EMP_Is_User", 0)));
    EXPECT_TRUE(SqlDialect::readBool(column("EMP_Can_Toll_Collect", 0)));
    EXPECT_EQ(column("EMP_GSM_Number", 0).toString(), QStringLiteral("5321112233"));
    EXPECT_FALSE(l.Delete_Employee(0));
    EXPECT_TRUE(db().exists(QStringLiteral("SELECT EMP_Sequence FROM EMPLOYEES WHERE EMP_Sequence = 0")));
    const auto list = l.Load_Employee_List();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].sequence, 0);
}

TEST_P(EmployeeDefsTest, PasswordsAndReferences)
{
    EmployeeDefsLogic::Fields f;
    f.isUser = true;
    f.programPassword = QStringLiteral("Abc");
    EXPECT_FALSE(EmployeeDefsLogic::Passwords_Match(f, QStringLiteral("abc")));
    EXPECT_TRUE(EmployeeDefsLogic::Passwords_Match(f, QStringLiteral("Abc")));
    // For an employee who is not a user the repeated password does not matter, so even a different
    // text passes.
    f.isUser = false;
    EXPECT_TRUE(EmployeeDefsLogic::Passwords_Match(f, QStringLiteral("x")));

    EmployeeDefsLogic l = logic();
    f.name = QStringLiteral("Kurye");
    f.isPorter = true;
    const int key = l.Save_Employee(-1, f);
    EXPECT_FALSE(l.References_Of(key).any());
    db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Porter_Employee) VALUES (7, ?)"), {key});
    // Without a WHERE this hits each region the new database came with, hence "at least 1" below
    // instead of an exact count.
    db().execute(QStringLiteral("UPDATE REGIONS SET RGN_Owner_Employee = ?"), {key});
    db().execute(QStringLiteral("INSERT INTO WAREHOUSES (WRH_Sequence, WRH_Description, WRH_Associated_Employee) VALUES (5, 'Depo', ?)"),
                 {key});
    const EmployeeDefsLogic::References r = l.References_Of(key);
    EXPECT_EQ(r.orders, 1);
    EXPECT_GE(r.regions, 1);
    EXPECT_EQ(r.warehouses, 1);
    // The references just made do not stop the deletion. A caller that wants to warn about them
    // has to ask References_Of before it deletes.
    EXPECT_TRUE(l.Delete_Employee(key));
    EXPECT_FALSE(l.Load(key).has_value());
}

// TEST_P bodies run only for an instantiated suite, so a new fixture needs its own line like this
// one.
ORDOLIN_ENGINE_TESTS(EmployeeDefsTest);

} // namespace
