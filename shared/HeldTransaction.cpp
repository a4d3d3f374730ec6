/*
 * Runs a body of saves in a database transaction while Hold collects the routing events raised in
 * it. Run empties the list at the start of each attempt and again on a DbError, so a Flush after
 * success sees just the events of the committed attempt. Run itself sends nothing: its caller must
 * Flush before the next Run, which would discard them.
 */
#include "HeldTransaction.h"

#include "Database.h"

Held_Transaction::Routing Held_Transaction::Holder()
{
    return [this](int code, long record, int oldStatus, int newStatus) { Hold(code, record, oldStatus, newStatus); };
}

void Held_Transaction::Hold(int code, long record, int oldStatus, int newStatus)
{
    m_held.push_back({code, record, oldStatus, newStatus});
}

void Held_Transaction::Statement()
{
    ++m_statement;
    if (m_statementHook)
        m_statementHook(m_statement);
}

std::optional<QString> Held_Transaction::Run(Database& db, const std::function<void()>& body)
{
    try {
        db.runTransaction([&] {
            // A run that the server rolled back for a conflict is run again from scratch.
            m_held.clear();
            m_statement = 0;
            body();
            Statement();
        });
    } catch (const DbError& e) {
        // Rolled back: nothing of it happened, so nothing is announced.
        m_held.clear();
        return e.message();
    }
    return std::nullopt;
}

void Held_Transaction::Flush(const Routing& routing)
{
    std::vector<Event> events;
    // Emptied before the first call, so an event that the routing itself raises into Hold waits
    // for a later Flush instead of growing the vector being walked.
    events.swap(m_held);
    if (!routing)
        return;
    for (const Event& e : events)
        routing(e.code, e.record, e.oldStatus, e.newStatus);
}

std::optional<QString> Held_Transaction::Run_And_Announce(Database& db, const std::function<void()>& body,
                                                          const Routing& routing)
{
    std::optional<QString> failure = Run(db, body);
    if (!failure)
        Flush(routing);
    return failure;
}
