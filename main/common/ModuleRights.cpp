/*
 * Turns an employee's stored rights string into sixteen flags, with a fallback when the employee
 * has no row.
 */
#include "ModuleRights.h"

#include "Database.h"

namespace ModuleRights {

Rights Decode_Rights(const QString& rightsString)
{
    Rights r{};
    for (int i = 0; i < 16; ++i)
        r[i] = i < rightsString.size() && rightsString[i] == QLatin1Char('1');
    return r;
}

Rights Load_Employee_Rights(Database& db, int employee, bool showCallsList)
{
    Rights r{};
    QSqlQuery q = db.query(QStringLiteral("SELECT EMP_Module_Rights FROM EMPLOYEES WHERE EMP_Sequence = ?"), {employee});
    if (q.next())
        r = Decode_Rights(q.value(0).toString());
    else
        r.fill(employee == 0);
    // Overwrites whatever was decoded or filled, so the first stored character never decides entry
    // 0.
    r[0] = showCallsList;
    return r;
}

} // namespace ModuleRights
