#include "ModuleOrderServices.h"

#include "ModuleTavlo.h"
#include "QueueRowWriter.h"
#include "TavloContext.h"

#include <QDateTime>

namespace ModuleOrderServices {

void Queue_Status_Message(TavloContext& ctx, int messageType, qint32 record, int oldStatus, int newStatus)
{
    const auto& s = ctx.POS;
    Insert_Queue_Row(ctx, QueueRowWriter::Service_Set(s.Autostart_Sonexa, s.SMS_Information_Enabled, s.Autostart_Mail_Router),
                     messageType, record, oldStatus, newStatus);
}

void Insert_Queue_Row(TavloContext& ctx, int serviceSet, int messageType, qint32 record, int oldStatus, int newStatus)
{
    const QString failure = QueueRowWriter::Insert_Row(ctx.db(), QDateTime::currentDateTime(), serviceSet,
                                                       {messageType, record, oldStatus, newStatus, false});
    // The routers' own writer stays silent on a failure; a line in the log says what was lost
    // (the server's message can span lines).
    if (!failure.isEmpty())
        ModuleTavlo::Write_Log(ctx, QStringLiteral("Insert_Queue_Row()"), 0, failure.simplified());
}

} // namespace ModuleOrderServices
