#pragma once

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class Database;

// The saves and deletes of an editor: each runs in one database transaction, and the routing
// events raised inside it are held back until it commits, so that a change rolled back
// announces nothing. Its statements are counted for a hook (tests break a save at any of
// them). Used on the connection's thread; not copyable, as the routing it gives out refers
// to it.
class Held_Transaction
{
public:
    using Routing = std::function<void(int code, long record, int oldStatus, int newStatus)>;

    explicit Held_Transaction(std::function<void(int statement)> statementHook = {})
        : m_statementHook(std::move(statementHook))
    {
    }
    Held_Transaction(const Held_Transaction&) = delete;
    Held_Transaction& operator=(const Held_Transaction&) = delete;

    // A routing that holds the events given to it here (for the environments of routines that
    // raise events inside the transaction).
    Routing Holder();
    void Hold(int code, long record, int oldStatus = 0, int newStatus = 0);
    // Counts a statement and calls the hook with its running number within the transaction.
    void Statement();

    // Runs `body` in one transaction, counting from the first statement again, with nothing
    // held from before; a last statement is counted before the commit. A transaction that the
    // server rolled back for a conflict runs again (Database::runTransaction), so the body must
    // start from the state it was given each time. A DbError from the body or the commit rolls
    // everything back, drops what was held and comes back as its message; no value when
    // committed. Other exceptions pass on (the transaction rolled back).
    std::optional<QString> Run(Database& db, const std::function<void()>& body);
    // Hands the held events in their order to `routing` (when set) and forgets them.
    void Flush(const Routing& routing);
    // Run, then Flush to `routing` once committed; the failure's message otherwise.
    std::optional<QString> Run_And_Announce(Database& db, const std::function<void()>& body, const Routing& routing);

    size_t Held() const { return m_held.size(); }

private:
    struct Event {
        int code;
        long record;
        int oldStatus;
        int newStatus;
    };
    std::function<void(int)> m_statementHook;
    std::vector<Event> m_held;
    int m_statement = 0;
};
