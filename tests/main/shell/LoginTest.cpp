/*
 * Exercises the login rules and the login window against a newly made database with a handful of
 * employees. The fixture adds three beside the administrator, who comes with sequence 0 and no
 * password: one with a hashed password, one who may not log in, and one with an old clear
 * password. The tests either ask LoginLogic directly or drive FormLogin's child widgets, found by
 * object name, and read the chosen operator back. Some calls change the stored password, so their
 * order within a test matters.
 */
#include "FormLogin.h"
#include "LoginLogic.h"
#include "PasswordHash.h"
#include "PinEntry.h"
#include "SchemaBuilder.h"
#include "TestDatabase.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>

namespace {

class LoginTest : public NewDatabaseTest
{
protected:
    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        // A skip in the base SetUp does not end this method, so it has to return by itself before
        // touching the database.
        if (IsSkipped())
            return;
        // Employee 4 gets a hash, 5 is no user, and 6 holds a clear password; the doubled quote in
        // the SQL text stores o'ld.
        db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_Is_User, EMP_Program_Password) "
                                    "VALUES (4, 'Ayşe', 1, ?), (5, 'Kurye', 0, 'x'), (6, 'Eski', 1, 'o''ld')"),
                     {PasswordHash::hash(QStringLiteral("doğru"), 1000)});
    }
    QString stored(int employee)
    {
        // Reads the column itself, past LoginLogic, so a test sees whether a check rewrote it.
        return db().scalar(QStringLiteral("SELECT EMP_Program_Password FROM EMPLOYEES WHERE EMP_Sequence = ?"), {employee}).toString();
    }
};

TEST_P(LoginTest, ListsTheEmployeesWhoMayLogIn)
{
    LoginLogic logic(db());
    // Entries are code|name joined by tabs, the code padded to three digits (4 becomes 004).
    // Employee 5 is missing because EMP_Is_User is 0.
    EXPECT_EQ(logic.Employee_List_Source(), QStringLiteral("000|Administrator\t004|Ayşe\t006|Eski"));
}

TEST_P(LoginTest, ChoicesStartAtTheAdministratorElseAtTheFirst)
{
    LoginLogic logic(db());
    LoginLogic::Employee_Choices c = logic.Login_Choices();
    ASSERT_EQ(c.Entries.size(), 3);
    EXPECT_EQ(c.Entries[1].Sequence, 4);
    EXPECT_EQ(c.Entries[1].Code, QStringLiteral("004"));
    EXPECT_EQ(c.Entries[1].Name, QStringLiteral("Ayşe"));
    EXPECT_EQ(c.Default_Index, 0);
    // With 0 and 4 barred, 6 is the one entry left and the default falls to index 0; with nobody
    // left it is -1.
    db().execute(QStringLiteral("UPDATE EMPLOYEES SET EMP_Is_User = 0 WHERE EMP_Sequence IN (0, 4)"));
    c = logic.Login_Choices();
    ASSERT_EQ(c.Entries.size(), 1);
    EXPECT_EQ(c.Entries[0].Sequence, 6);
    EXPECT_EQ(c.Default_Index, 0);
    db().execute(QStringLiteral("UPDATE EMPLOYEES SET EMP_Is_User = 0"));
    c = logic.Login_Choices();
    EXPECT_TRUE(c.Entries.isEmpty());
    EXPECT_EQ(c.Default_Index, -1);
}

TEST_P(LoginTest, ChecksHashedAndLegacyPasswords)
{
    LoginLogic logic(db());
    EXPECT_EQ(logic.Check(4, QStringLiteral("doğru")), LoginLogic::Result::Accepted);
    EXPECT_EQ(logic.Check(4, QStringLiteral("dogru")), LoginLogic::Result::WrongPassword);
    EXPECT_EQ(logic.Check(4, QStringLiteral("' OR '1'='1")), LoginLogic::Result::WrongPassword);
    // May not log in, whatever the password.
    EXPECT_EQ(logic.Check(5, QStringLiteral("x")), LoginLogic::Result::WrongPassword);
    // An employee who does not exist gives the same answer as a wrong password.
    EXPECT_EQ(logic.Check(99, QStringLiteral("x")), LoginLogic::Result::WrongPassword);
    // A legacy clear password (with a quote) works once and is then stored as a hash.
    EXPECT_EQ(logic.Check(6, QStringLiteral("o'l")), LoginLogic::Result::WrongPassword);
    // A failed try must leave the clear value as it was; the rewrite belongs to the accepted one.
    EXPECT_EQ(stored(6), QStringLiteral("o'ld"));
    EXPECT_EQ(logic.Check(6, QStringLiteral("o'ld")), LoginLogic::Result::Accepted);
    EXPECT_TRUE(PasswordHash::isHashed(stored(6)));
    EXPECT_TRUE(pinEntryNames(db(), 6, QStringLiteral("o'ld")));
    // This second login is checked against the hash that the first one stored.
    EXPECT_EQ(logic.Check(6, QStringLiteral("o'ld")), LoginLogic::Result::Accepted);
}

TEST_P(LoginTest, AnAccountWithoutPasswordGetsOneFirst)
{
    LoginLogic logic(db());
    const QString notice = QStringLiteral("Bu hesabın henüz şifresi yok; şimdi yeni bir şifre belirlenecek.");
    EXPECT_EQ(logic.Login_Notice(0), notice);
    for (int other : {4, 5, 6, 99}) // with a password, not a user, missing
        EXPECT_EQ(logic.Login_Notice(other), QString()) << other;
    EXPECT_EQ(logic.Check(0, QString()), LoginLogic::Result::PasswordNotSet);
    EXPECT_EQ(logic.Check(0, QStringLiteral("anything")), LoginLogic::Result::PasswordNotSet);
    // Set_First_Password returns the reason for a refusal, empty on success. Three letters are
    // refused although both entries agree; abcd and abce are refused because they differ.
    EXPECT_FALSE(logic.Set_First_Password(0, QStringLiteral("abc"), QStringLiteral("abc")).isEmpty());
    EXPECT_FALSE(logic.Set_First_Password(0, QStringLiteral("abcd"), QStringLiteral("abce")).isEmpty());
    EXPECT_TRUE(logic.Set_First_Password(0, QStringLiteral("yönetici"), QStringLiteral("yönetici")).isEmpty());
    EXPECT_TRUE(PasswordHash::isHashed(stored(0)));
    EXPECT_TRUE(pinEntryNames(db(), 0, QStringLiteral("yönetici")));
    EXPECT_EQ(logic.Check(0, QStringLiteral("yönetici")), LoginLogic::Result::Accepted);
    EXPECT_EQ(logic.Login_Notice(0), QString());
    // The first password cannot be set twice.
    EXPECT_FALSE(logic.Set_First_Password(0, QStringLiteral("other1"), QStringLiteral("other1")).isEmpty());
    EXPECT_EQ(logic.Check(0, QStringLiteral("other1")), LoginLogic::Result::WrongPassword);
    // Employee 4 has a password already, so none can be set as a first one.
    EXPECT_FALSE(logic.Set_First_Password(4, QStringLiteral("other1"), QStringLiteral("other1")).isEmpty());
}

TEST_P(LoginTest, WindowRefusesAWrongPasswordAndTakesTheRightOne)
{
    LoginLogic logic(db());
    FormLogin form(logic, false);
    // Shown without exec(), so no nested event loop holds the test up while it drives the widgets.
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Giriş / Pravik Sipariş Takibi"));
    auto* employee = form.findChild<QComboBox*>(QStringLiteral("employee"));
    auto* password = form.findChild<QLineEdit*>(QStringLiteral("password"));
    auto* error = form.findChild<QLabel*>(QStringLiteral("error"));
    ASSERT_TRUE(employee && password && error);
    EXPECT_EQ(employee->currentData().toString(), QStringLiteral("000"));
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    employee->setCurrentIndex(employee->findData(QStringLiteral("004")));
    password->setText(QStringLiteral("yanlış"));
    // The first try goes through the Return key and the second through the button, so both ways of
    // submitting are covered.
    QTest::keyClick(password, Qt::Key_Return);
    EXPECT_EQ(error->text(), QStringLiteral("Hatalı Şifre. Lütfen tekrar deneyin."));
    EXPECT_TRUE(password->text().isEmpty());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.operatorSequence(), -1);
    password->setText(QStringLiteral("doğru"));
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("login")), Qt::LeftButton);
    EXPECT_EQ(form.operatorSequence(), 4);
    EXPECT_EQ(form.result(), QDialog::Accepted);
}

TEST_P(LoginTest, WindowSaysWhenTheChosenAccountHasNoPasswordYet)
{
    LoginLogic logic(db());
    FormLogin form(logic, false);
    form.show();
    auto* employee = form.findChild<QComboBox*>(QStringLiteral("employee"));
    auto* notice = form.findChild<QLabel*>(QStringLiteral("notice"));
    ASSERT_TRUE(employee && notice);
    // The administrator of a new database has none.
    EXPECT_EQ(employee->currentData().toString(), QStringLiteral("000"));
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->text(), QStringLiteral("Bu hesabın henüz şifresi yok; şimdi yeni bir şifre belirlenecek."));
    // The window must be at least as wide as the notice wants, or the text would be cut.
    EXPECT_GE(form.width(), notice->sizeHint().width());
    employee->setCurrentIndex(employee->findData(QStringLiteral("004")));
    EXPECT_FALSE(notice->isVisible());
    EXPECT_TRUE(notice->text().isEmpty());
    employee->setCurrentIndex(employee->findData(QStringLiteral("000")));
    EXPECT_TRUE(notice->isVisible());
}

TEST_P(LoginTest, CancelEndsWithoutOperator)
{
    LoginLogic logic(db());
    FormLogin form(logic, true);
    form.show();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Giriş / Tavlo Yönetim Modülü"));
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("cancel")), Qt::LeftButton);
    EXPECT_EQ(form.operatorSequence(), -1);
    EXPECT_EQ(form.result(), QDialog::Rejected);
}

// GoogleTest runs TEST_P bodies only for an instantiated suite, so the class has to be named here.
ORDOLIN_ENGINE_TESTS(LoginTest);

} // namespace
