#pragma once

#include <QString>
#include <functional>

struct AppContext;
class Database;
class SettingsStore;

// The operator's PIN check of the lock screen, without the window. The PIN alone names the
// operator: the employee is found by the keyed fast hash of the PIN (PinIndex) and checked with
// its slow hash; employees whose fast entry is missing or stale are checked with the slow hash
// each and get their entry at their first log-on. Of two employees sharing a PIN the lower
// sequence logs on. A legacy clear password that matches is replaced by its hash. A database
// error (DbError) goes to the caller.
//
// Wrong PINs in a row and the time of the next allowed try are kept in the workstation's
// private settings file (`settingsGroup`), so that neither a new lock screen nor a restart of
// the program gives fresh tries; every wrong PIN that starts a pause is logged as one line.
// Used on the UI thread.
class PinLogin
{
public:
    PinLogin(Database& db, SettingsStore& settings, QString settingsGroup,
             std::function<void(const QString&)> log = {});
    // The program's connection and settings file; the log is the program log ("Login()").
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
    int Failures() const { return m_failures; }
    // Milliseconds still to wait before a PIN is taken again (0: none), never more than the
    // pause the count gives, should the clock have been set back. The clock is passed in, so
    // the rule can be followed without waiting.
    qint64 Pause_Before_Next(qint64 nowMs) const;
    // The clock (milliseconds since 1970, as the kept time is); tests set their own.
    void Set_Clock(qint64 (*clock)()) { m_clock = clock; }

    // The names of the kept values in the settings group.
    static QString Failures_Setting();
    static QString Next_Try_Setting();

private:
    Database& m_db;
    SettingsStore& m_settings;
    QString m_group;
    std::function<void(const QString&)> m_log;
    int m_failures = 0;
    qint64 m_blockedUntil = 0;
    qint64 (*m_clock)() = nullptr;
    qint64 now() const;
    // Takes the kept count and time (another lock screen or an earlier run may have set them).
    void load();
    void save();
};
