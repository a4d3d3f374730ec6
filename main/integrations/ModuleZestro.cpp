#include "ModuleZestro.h"

namespace ModuleZestro {

QList<ZestroWire::Service_Account_Record>& Service_Accounts()
{
    static QList<ZestroWire::Service_Account_Record> accounts{ZestroWire::Service_Account_Record{}};
    return accounts;
}

qint16 Get_Employee_Service_Account(Database& db, qint32 employee, QString* name)
{
    return Get_Employee_Service_Account(db, Service_Accounts(), employee, name);
}

bool Is_Porter_Account(qint32 employee)
{
    for (const ZestroWire::Service_Account_Record& account : Service_Accounts())
        if (employee > 0 && account.Employee == employee)
            return true;
    return false;
}

} // namespace ModuleZestro
