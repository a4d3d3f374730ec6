#pragma once
// Line events applied to stored calls. QtCore/QtSql only; the connection's thread.

#include "CallerIdProtocol.h"

#include <QString>

class Database;

namespace CallLineEvents {

// Writes the event word and the duration into the stored calls whose CAL_Unique_Id is the
// event's call identifier (every value bound). Only the five event words change a call, and
// an empty call identifier matches none (fixed-column calls have none). Returns the number of
// calls changed. Throws DbError.
int Apply_Line_Event(Database& db, const CallerIdProtocol::Line_Event_Record& event);

// The line status a call window shows for an event: "ÇALIYOR", "CEVAPLANDI",
// "TAMAMLANDI (mm:ss)" with the duration, "CEVAPSIZ"; an empty text for any other word
// (the window then keeps what it shows).
QString Status_Text(const QString& event, qint32 durationSeconds);

} // namespace CallLineEvents
