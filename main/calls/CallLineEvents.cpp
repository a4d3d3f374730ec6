/*
 * Writes a line event to the stored calls with the same unique id, and turns an event word and its
 * duration into a Turkish status text.
 */
#include "CallLineEvents.h"

#include "Database.h"

namespace CallLineEvents {

int Apply_Line_Event(Database& db, const CallerIdProtocol::Line_Event_Record& event)
{
    // An unknown event word or an empty id leaves the table untouched.
    if (!CallerIdProtocol::Is_Known_Event(event.event) || event.uniqueCallId.isEmpty())
        return 0;
    return db.execute(QStringLiteral("UPDATE CALLS SET CAL_Last_Event = ?, CAL_Duration = ? "
                                     "WHERE CAL_Unique_Id = ?"),
                      {event.event, event.duration, event.uniqueCallId});
}

QString Status_Text(const QString& event, qint32 durationSeconds)
{
    if (event == u"RING")
        return QStringLiteral("ÇALIYOR");
    if (event == u"ANSWER")
        return QStringLiteral("CEVAPLANDI");
    if (event == u"BYE") {
        // A negative duration counts as zero; 125 seconds give 02:05, and 3600 give 60:00 because
        // minutes are not split into hours.
        const qint32 seconds = qMax(durationSeconds, 0);
        return QStringLiteral("TAMAMLANDI (%1:%2)")
            .arg(seconds / 60, 2, 10, QLatin1Char('0'))
            .arg(seconds % 60, 2, 10, QLatin1Char('0'));
    }
    if (event == u"REJECT" || event == u"CANCEL")
        return QStringLiteral("CEVAPSIZ");
    return {};
}

} // namespace CallLineEvents
