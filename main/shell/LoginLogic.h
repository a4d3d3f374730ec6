#pragma once

#include <QList>
#include <QString>

class Database;

// What the login window does, without the window: the list of employees who may log in and
// the check of a program password. Passwords are stored as salted hashes; a legacy clear
// value is accepted once and replaced by its hash. An account without a password must get
// one before it can be used.
class LoginLogic
{
public:
    explicit LoginLogic(Database& db) : m_db(db) {}

    struct Employee_Choice {
        int Sequence;
        QString Code; // the sequence in three digits, the key of the list ("004")
        QString Name; // trimmed
    };
    struct Employee_Choices {
        QList<Employee_Choice> Entries; // by sequence
        int Default_Index = -1;         // the built-in administrator when listed, else the first
    };
    // The employees allowed to use the program.
    Employee_Choices Login_Choices();
    // The same list as "000|Name" items joined by TAB.
    QString Employee_List_Source();

    // What the login window says while an account without a password is chosen: the next
    // step sets its first password.
    static constexpr char kNoPasswordNotice[] = "Bu hesabın henüz şifresi yok; şimdi yeni bir şifre belirlenecek.";
    // kNoPasswordNotice for an account that may log in and has no password yet; "" otherwise.
    QString Login_Notice(int employee);

    enum class Result { Accepted, WrongPassword, PasswordNotSet };
    // Checks the typed password of an employee who may log in.
    Result Check(int employee, const QString& typed);

    // Gives an account that has no password its first one. Returns "" on success, else the
    // message to show. Refuses when the account already has a password.
    QString Set_First_Password(int employee, const QString& password, const QString& confirmation);

    static constexpr int kMinimumLength = 4;

private:
    // The stored value; null when the employee is missing or may not log in.
    QString storedPassword(int employee);

    Database& m_db;
};
