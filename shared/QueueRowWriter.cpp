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
    const QVariant time = db.dialect().bindDateTime(at);
    const auto insert = [&] {
        db.execute(QStringLiteral("INSERT INTO MSGQUEUE (MSQ_Message_Time, MSQ_Message_Type, MSQ_Node_Sequence, "
                                  "MSQ_Old_Status, MSQ_New_Status, MSQ_Try_Count, MSQ_Immediate_Send, MSQ_Service_Set) "
                                  "VALUES (?, ?, ?, ?, ?, 0, ?, ?)"),
                   {time, e.Code, qlonglong(e.Record), e.Old_Status, e.New_Status, SqlDialect::bindBool(e.Immediate),
                    serviceSet});
    };
    try {
        insert();
    } catch (const DbError& err) {
        if (err.message() != QString::fromUtf8(Sql::kWriteUnknownText))
            return err.message();
        // The row may have been stored before the answer was lost: its time is a key of its
        // own, so it is looked for before it is written again (a second row would send the
        // order's messages twice).
        try {
            if (!db.exists(QStringLiteral("SELECT 1 FROM MSGQUEUE WHERE MSQ_Message_Time = ? AND MSQ_Message_Type = ? "
                                          "AND MSQ_Node_Sequence = ?"),
                           {time, e.Code, qlonglong(e.Record)}))
                insert();
        } catch (const DbError& again) {
            return again.message();
        }
    }
    return {};
}

} // namespace QueueRowWriter
