#pragma once

#include <QDateTime>
#include <QString>

class Database;

// One event of the queue MSGQUEUE as the routers receive it.
struct Queue_Event {
    int Code = 0;
    long Record = 0;
    int Old_Status = 0;
    int New_Status = 0;
    bool Immediate = false;
};

// The one writer of MSGQUEUE rows, for the main program's routing host and the point of
// sale's order services alike. Used on the thread that owns the connection.
namespace QueueRowWriter {

// The service-set bits of a row, one per router. Mail_Sending is never written with a new
// row: the e-mail router moves Mail to it while it sends the row's mail (its claim).
enum Service { Web = 1, Sms = 2, Mail = 4, Mail_Sending = 8 };

// The set of the routers that are switched on.
int Service_Set(bool web, bool sms, bool mail);

// Writes one row for the routers of `serviceSet`, stamped `at`, no try made yet; nothing when
// the set is 0. Returns an empty text, or the statement's error (then nothing is written).
QString Insert_Row(Database& db, const QDateTime& at, int serviceSet, const Queue_Event& event);

} // namespace QueueRowWriter
