#pragma once
// The web ordering service's accounts as the rest of the program sees them: the records of
// the last accepted LOGIN (record 0 the firm, then the courier accounts) and the courier
// account of an employee. Mass dispatch reads them; the web router replaces them at login.
// Used on the UI thread only.

#include "ZestroWire.h"

#include <optional>

namespace ModuleZestro {

// The records of the last LOGIN; one empty record until the first. Replaced whole at login.
QList<ZestroWire::Service_Account_Record>& Service_Accounts();

// The courier account's sub-sequence of an employee over Service_Accounts() (last match
// wins), or -1; `name` gets the employee's name, or "BULUNAMADI". Throws DbError. The answer
// is a sub-sequence, not a position: Account_By_Sub_Sequence gives its record.
qint16 Get_Employee_Service_Account(Database& db, qint32 employee, QString* name);

// The user name of an employee's courier account over `accounts`, as the dispatch windows show
// it; nothing when the employee or its account is missing. Throws DbError.
std::optional<QString> Employee_Account_Id(Database& db, const QList<ZestroWire::Service_Account_Record>& accounts,
                                           qint32 employee);
// The same over Service_Accounts(), the records of the web router's last login.
std::optional<QString> Employee_Account_Id(Database& db, qint32 employee);

// Whether some account of Service_Accounts() is bound to that employee.
bool Is_Porter_Account(qint32 employee);

} // namespace ModuleZestro
