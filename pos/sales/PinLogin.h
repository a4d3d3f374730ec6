#pragma once

#include <QString>
#include <functional>

struct AppContext;
class Database;

// The operator's PIN check of the lock screen, without the window. The PIN alone names the
// operator: the employee is found by the keyed fast hash of the PIN (PinIndex) and checked with
// its slow hash; employees whose fast entry is missing or stale are checked with the slow hash
// each and get their entry at their first log-on. Of two employees sharing a PIN the lower
// sequence logs on. A legacy clear password that matches is replaced by its hash. A database
// error (DbError) goes to the caller.
//
// Wrong PINs in a row are counted in the database (table PINGUARD, made on first need), where
// every workstation reads them: wrong PINs at any lock screen add up, and neither a restart nor
// the private settings file gives fresh tries. A right PIN anywhere clears the count. The pause
// follows from the count and the time of the last wrong PIN, taken on the machine's monotonic
// clock (time since the machine started, the same in every program of the machine and never
// set by anyone), so a wall clock moved forward does not end it. A wrong PIN stored by another
// machine, or before this machine restarted, is timed once by the wall clock (never longer
// than the whole pause) and from then on by this program's monotonic clock. Every wrong PIN
// that starts a pause is logged as one line. Used on the UI thread.
class PinLogin
{
public:
    // Reads the count (a database error leaves it for the first PIN to read).
    explicit PinLogin(Database& db, std::function<void(const QString&)> log = {});
    // The program's connection; the log is the program log ("Login()").
    explicit PinLogin(AppContext& ctx);

    enum class Status { Accepted, Empty, Wrong, Waiting };
    struct Result {
        Status status = Status::Wrong;
        qint32 employee = -1; // the employee logged on when Accepted
    };

    // Checks a PIN. An empty PIN is refused without a look-up; while a pause after repeated
    // wrong PINs is running (see Pause_Before_Next) every PIN is refused with Waiting.
    Result Login(const QString& pin);

    // True when no employee has a program password yet: nobody can log on until one is set
    // in the main program.
    bool No_PIN_Set();
    static QString No_PIN_Notice();

    // Milliseconds the next try must wait after `failures` wrong PINs in a row: none for the
    // first five, then 1 s, doubling up to 60 s.
    static int Pause_After(int failures);
    // The count as last read from the database.
    int Failures() const { return m_failures; }
    // Milliseconds still to wait before a PIN is taken again (0: none), read from the database
    // now; never more than the pause the count gives, whichever clock was set back.
    qint64 Pause_Before_Next();

    // The clocks the pause is measured on; tests set their own.
    struct Clock {
        std::function<qint64()> wallMs;      // milliseconds since 1970
        std::function<qint64()> monotonicMs; // milliseconds since the machine started
        std::function<QString()> bootId;     // names this start of the machine; empty: unknown
    };
    static Clock System_Clock();
    void Set_Clock(Clock clock) { m_clock = std::move(clock); }

private:
    // The stored row: the count and where the last wrong PIN stood on each clock.
    struct Record {
        int failures = 0;
        qint64 wallMs = 0;
        QString bootId;
        qint64 monotonicMs = 0;
        bool operator==(const Record&) const = default;
    };
    Record read();
    qint64 remaining(const Record& r);

    Database& m_db;
    std::function<void(const QString&)> m_log;
    Clock m_clock = System_Clock();
    int m_failures = 0;
    bool m_tableReady = false;
    // A pause timed by the wall clock is held here, on this program's monotonic clock.
    Record m_heldFor;
    qint64 m_heldUntil = 0;
};
