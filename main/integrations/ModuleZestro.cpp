/*
 * Holds one account list for the whole process and answers employee lookups from it; the overloads
 * without a list argument pass this shared one on.
 */
#include "ModuleZestro.h"

namespace ModuleZestro {

QList<ZestroWire::Service_Account_Record>& Service_Accounts()
{
    // Built on the first call with one empty record, so record 0 can be read before a login.
    static QList<ZestroWire::Service_Account_Record> accounts{ZestroWire::Service_Account_Record{}};
    return accounts;
}

qint16 Get_Employee_Service_Account(Database& db, qint32 employee, QString* name)
{
    return Get_Employee_Service_Account(db, Service_Accounts(), employee, name);
}

std::optional<QString> Employee_Account_Id(Database& db, const QList<ZestroWire::Service_Account_Record>& accounts,
                                           qint32 employee)
{
    QString name;
    const qint16 sub = Get_Employee_Service_Account(db, accounts, employee, &name);
    const ZestroWire::Service_Account_Record* account = Account_By_Sub_Sequence(accounts, sub);
    // Tested before use because an employee without an account yields -1, not a usable
    // sub-sequence.
    if (!account)
        return std::nullopt;
    return account->User_Name;
}

std::optional<QString> Employee_Account_Id(Database& db, qint32 employee)
{
    return Employee_Account_Id(db, Service_Accounts(), employee);
}

bool Is_Porter_Account(qint32 employee)
{
    // Zero or negative employees never match, even if a record holds that same number.
    for (const ZestroWire::Service_Account_Record& account : Service_Accounts())
        if (employee > 0 && account.Employee == employee)
            return true;
    return false;
}

} // namespace ModuleZestro
