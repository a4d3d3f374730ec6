/*
 * Lists the employees who may log in, checks a typed password and sets an account's first one. The
 * methods share storedPassword, whose result has three cases: null for no such user, empty for no
 * password yet, and otherwise the stored value. Its callers depend on null and empty staying
 * distinct.
 */
#include "LoginLogic.h"

#include "Database.h"
#include "PasswordHash.h"
#include "PinIndex.h"

LoginLogic::Employee_Choices LoginLogic::Login_Choices()
{
    Employee_Choices choices;
    QSqlQuery q = m_db.query(QStringLiteral("SELECT EMP_Sequence, EMP_Name FROM EMPLOYEES WHERE EMP_Is_User = ")
                             + m_db.dialect().sqlTrue() + QStringLiteral(" ORDER BY EMP_Sequence"));
    while (q.next()) {
        const int sequence = q.value(0).toInt();
        // Employee 0 is the preferred default; without one the first entry is taken.
        if (sequence == 0)
            choices.Default_Index = int(choices.Entries.size());
        // Pads the code to three digits: 7 becomes 007, while 1234 stays as it is.
        choices.Entries.push_back({sequence, QStringLiteral("%1").arg(sequence, 3, 10, QLatin1Char('0')),
                                   q.value(1).toString().trimmed()});
    }
    if (choices.Default_Index < 0 && !choices.Entries.isEmpty())
        choices.Default_Index = 0;
    return choices;
}

QString LoginLogic::Employee_List_Source()
{
    QStringList items;
    for (const Employee_Choice& e : Login_Choices().Entries)
        items << e.Code + QLatin1Char('|') + e.Name;
    return items.join(QLatin1Char('\t'));
}

QString LoginLogic::storedPassword(int employee)
{
    QSqlQuery q = m_db.query(QStringLiteral("SELECT EMP_Program_Password FROM EMPLOYEES WHERE EMP_Sequence = ? AND "
                                            "EMP_Is_User = ")
                                 + m_db.dialect().sqlTrue(),
                             {employee});
    if (!q.next())
        return {};
    const QString v = q.value(0).toString().trimmed();
    // A NULL column also reads as a null string, so it is turned into a non-null empty one;
    // otherwise it would look like a missing user.
    return v.isNull() ? QString("") : v;
}

QString LoginLogic::Login_Notice(int employee)
{
    const QString stored = storedPassword(employee);
    return !stored.isNull() && stored.isEmpty() ? QString::fromUtf8(kNoPasswordNotice) : QString();
}

// An unknown employee gets the same answer as a wrong password. A stored value that is not hashed
// yet is replaced only after the typed password has matched it.
LoginLogic::Result LoginLogic::Check(int employee, const QString& typed)
{
    const QString stored = storedPassword(employee);
    if (stored.isNull())
        return Result::WrongPassword;
    if (stored.isEmpty())
        return Result::PasswordNotSet;
    if (!PasswordHash::verify(typed, stored))
        return Result::WrongPassword;
    if (!PasswordHash::isHashed(stored)) {
        // Replace the legacy clear value, unless another workstation did it meanwhile.
        const PinIndex::Stored_Password p = PinIndex::Store(m_db, typed);
        // Hash and lookup entry are written together, so both belong to the same password.
        m_db.execute(QStringLiteral("UPDATE EMPLOYEES SET EMP_Program_Password = ?, EMP_PIN_Lookup = ? WHERE EMP_Sequence = ? "
                                    "AND EMP_Program_Password = ?"),
                     {p.hash, p.entry, employee, stored});
    }
    return Result::Accepted;
}

// Returns an empty string on success and otherwise the message to show.
QString LoginLogic::Set_First_Password(int employee, const QString& password, const QString& confirmation)
{
    if (password.size() < kMinimumLength)
        return QStringLiteral("Şifre en az %1 karakter olmalıdır.").arg(kMinimumLength);
    if (password != confirmation)
        return QStringLiteral("Şifreler birbirini tutmuyor.");
    const QString stored = storedPassword(employee);
    if (stored.isNull() || !stored.isEmpty())
        return QStringLiteral("Bu kullanıcının şifresi zaten belirlenmiş.");
    // Only an account that still has no password is changed: two workstations racing here
    // cannot overwrite each other's choice.
    const PinIndex::Stored_Password p = PinIndex::Store(m_db, password);
    const int n = m_db.execute(QStringLiteral("UPDATE EMPLOYEES SET EMP_Program_Password = ?, EMP_PIN_Lookup = ? "
                                              "WHERE EMP_Sequence = ? "
                                              "AND (EMP_Program_Password IS NULL OR TRIM(EMP_Program_Password) = '')"),
                               {p.hash, p.entry, employee});
    // No row changed means the account got a password, or disappeared, after the check above.
    if (n != 1)
        return QStringLiteral("Bu kullanıcının şifresi zaten belirlenmiş.");
    return {};
}
