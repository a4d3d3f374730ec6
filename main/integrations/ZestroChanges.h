#pragma once
// What changed at the web ordering service (GETCHANGES) applied to the database, and the
// acknowledgement of exactly the applied changes (SETCHANGES). Each order line is applied in
// one transaction with its journal rows 2001 and 2008; its routing event is raised after the
// commit. A line that fails at any statement leaves the order as it was and is not
// acknowledged, so the service sends it again. Used on the thread that owns the connection.

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

class Database;

namespace ZestroChanges {

// Ids above this are the service's own numbers (common sequences).
inline constexpr qint64 kServiceNumbers = 2000000000;

// The local customer carrying that service number; the hot-sale system customer when none
// does. DbError passes to the caller.
long Locate_Customer_From_Common_Sequence(Database& db, qint64 serviceNumber);

} // namespace ZestroChanges
