#include "QueueRowWriter.h"

#include "Database.h"
#include "DbError.h"

namespace QueueRowWriter {

int Service_Set(bool web, bool sms, bool mail)
{
    return (web ? Web : 0) | (mail ? Mail : 0) | (sms ? Sms : 0);
}

QString Insert_Row(Database& db, const QDateTime& at, int serviceSet, const Queue_Event& e)
{
    if (serviceSet == 0)
        return {};
    try {
        db.execute(QStringLiteral("INSERT INTO MSGQUEUE (MSQ_Message_Time, MSQ_Message_Type, MSQ_Node_Sequence, "
                                  "MSQ_Old_Status, MSQ_New_Status, MSQ_Try_Count, MSQ_Immediate_Send, MSQ_Service_Set) "
                                  "VALUES (?, ?, ?, ?, ?, 0, ?, ?)"),
                   {db.dialect().bindDateTime(at), e.Code, qlonglong(e.Record), e.Old_Status, e.New_Status,
                    SqlDialect::bindBool(e.Immediate), serviceSet});
    } catch (const DbError& err) {
        return err.message();
    }
    return {};
}

} // namespace QueueRowWriter
