#pragma once

#include "Database.h"

#include <QSqlQuery>
#include <vector>

// The rows of the event queue MSGQUEUE as the tests of its writers compare them.
namespace QueueRows {

struct Row {
    int code;
    long record;
    int oldStatus;
    int newStatus;
    int set;
    int tries;
    bool immediate;
    bool operator==(const Row&) const = default;
};

// Every row, oldest first.
inline std::vector<Row> read(Database& db)
{
    std::vector<Row> out;
    QSqlQuery q = db.query(QStringLiteral("SELECT MSQ_Message_Type, MSQ_Node_Sequence, MSQ_Old_Status, "
                                          "MSQ_New_Status, MSQ_Service_Set, MSQ_Try_Count, MSQ_Immediate_Send "
                                          "FROM MSGQUEUE ORDER BY MSQ_Sequence"));
    while (q.next())
        out.push_back({q.value(0).toInt(), long(q.value(1).toLongLong()), q.value(2).toInt(), q.value(3).toInt(),
                       q.value(4).toInt(), q.value(5).toInt(), q.value(6).toInt() != 0});
    return out;
}

} // namespace QueueRows
