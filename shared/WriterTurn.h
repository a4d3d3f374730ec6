#pragma once

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>

// The write turn of one embedded database file, shared by every connection of every program
// on this machine. SQLite's own busy handler lets the writer that just committed take the
// lock again at once, so a waiter can starve behind busy neighbours; here writers pass a
// turnstile instead. A side file beside the database ("<file>-turn") carries two locks: byte
// 0 is the entrance, byte 1 the turn. A writer takes the entrance, then the turn, then gives
// the entrance back, and gives the turn back after its commit or rollback. Whoever holds the
// entrance is the next writer, so the one that just wrote cannot go ahead of it; the others
// meet only at the entrance, in no fixed order.
//
// The locks are Linux open-file-description locks: each turn has its own, so two connections
// of one program wait for each other like two programs, and a program that dies loses its
// locks with it. When the side file cannot be opened (a read-only folder), the turn does
// nothing and SQLite's busy timeout alone decides. Used on one thread.
// While it lives, a write turn wanted on this thread waits at most `wait` (never longer than
// the connection's own limit): a server answering many terminals on one thread refuses the
// write it cannot begin soon, with nothing begun, instead of holding every other request
// behind it. Scopes nest; the innermost one counts.
class ShortTurnWait
{
public:
    explicit ShortTurnWait(std::chrono::milliseconds wait);
    ~ShortTurnWait();
    ShortTurnWait(const ShortTurnWait&) = delete;
    ShortTurnWait& operator=(const ShortTurnWait&) = delete;
    // Whether a write was refused under it because another connection held the turn.
    bool refused() const;

    // The innermost scope's wait on this thread; negative when there is none.
    static std::chrono::milliseconds current();
    // A write was refused for that wait.
    static void noteRefused();

private:
    std::chrono::milliseconds m_outer;
    std::uint64_t m_refusals;
};

class WriterTurn
{
public:
    explicit WriterTurn(const QString& databasePath);
    ~WriterTurn();
    WriterTurn(const WriterTurn&) = delete;
    WriterTurn& operator=(const WriterTurn&) = delete;

    // The side file of a database.
    static QString sideFile(const QString& databasePath);

    // Whether the side file is open; without it every acquire succeeds at once.
    bool active() const { return m_fd >= 0; }
    bool held() const { return m_held; }

    // Waits for the turn at most `wait`, and no longer once `stop` says so (asked at each
    // pause); false when it was not had (nothing is held then). Without a rival it costs two
    // system calls.
    bool acquire(std::chrono::milliseconds wait, const std::function<bool()>& stop = {});
    // Gives the turn back; nothing when it is not held.
    void release();

private:
    // Polls one lock of the side file until it is had or the deadline passes.
    bool waitFor(std::int64_t start, std::int64_t length, std::chrono::steady_clock::time_point deadline,
                 const std::function<bool()>& stop);
    // An unexpected failure of the locks: the turn stands aside from then on (closing drops its locks).
    void giveUp();
    std::chrono::microseconds pause(double& step);

    int m_fd = -1;
    bool m_held = false;
    std::uint32_t m_random = 0;
};
