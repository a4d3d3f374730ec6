#include "ZestroChanges.h"

#include "Database.h"
#include "ModuleOrderManuplate.h"

namespace ZestroChanges {

long Locate_Customer_From_Common_Sequence(Database& db, qint64 serviceNumber)
{
    const QVariant found = db.scalar(QStringLiteral("SELECT CST_Sequence FROM CUSTOMERS WHERE CST_Common_Sequence = ?"),
                                     {serviceNumber});
    if (found.isValid() && !found.isNull())
        return found.toLongLong();
    return ModuleOrderManuplate::Get_System_Customer(db, ModuleOrderManuplate::Hot_Sale_Account);
}

} // namespace ZestroChanges
