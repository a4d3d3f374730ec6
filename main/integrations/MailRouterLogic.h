#pragma once
// The e-mail router without its page: events of the event queue become HTML mails (calls
// from unknown numbers to the administrator, calls of known customers to the region's owner,
// new, changed and deleted orders to the order's courier), sent one by one through the SMTP
// server of the settings. A test mail decides whether the router runs.
//
// Runs on the UI thread; a send lets the program's events run while it waits (SmtpMailer).
// A database error while an event is taken is thrown as DbError to the service host's pass,
// which logs it. Every value put into a mail is HTML-escaped.
//
// Queue rows (Take_Queue_Row) leave the e-mail bit only when their mail was accepted, could
// never be built (no order, no courier, a bad address) or was refused for good. A row is
// claimed before its send (the bit moves from Mail to Mail_Sending in one conditional
// statement), so a second services host on the same database never sends it too, and a row
// whose send may have reached the server is never sent again. A failed send gives the row
// back and waits: the router pauses 30 s, 1, 2, 4, then 5 minutes at most after each failure
// in a row, and the failed row waits on its own from 1 minute up to 5, so that other rows go
// first. Only the first failure of an episode (until a send passes again) adds an error line.

#include "RetryPause.h"
#include "SmtpMailer.h"

#include <QString>
#include <QStringList>
#include <QDateTime>
#include <array>
#include <functional>
#include <map>
#include <set>

class Database;
namespace ModulePreferences {
struct Preferences;
}

// The settings of the router's page (preferences 209, 203, 204, 205, 217, 218).
struct Mail_Router_Settings {
    QString address;   // 209: the sender, and the recipient of the test mail
    QString server;    // 203
    QString user;      // 204
    QString password;  // 205
    int port = 587;    // 217
    bool ssl = false;  // 218 "TRUE"
    Smtp_Account account() const;
    // A user name without a password: the relay is not configured.
    bool missingPassword() const { return !user.trimmed().isEmpty() && password.isEmpty(); }
};

class MailRouterLogic
{
public:
    inline static const QString kTestSubject = QStringLiteral("TEST");
    inline static const QString kTestBody = QStringLiteral("PRAVIK SİPARİŞ TAKİBİ MAIL ROUTER MODÜLÜ TEST MAILİ");

    struct Environment {
        Database* db = nullptr;
        std::array<QString, 9> payTypeNames;   // payment types 0 to 8
        QString phoneDisplayMask;
        QStringList phoneValidMasks;
        bool orderServicesMode = false;        // a failed start raises no health-panel notice
        Smtp_Options smtp;                     // time limits and trusted certificates
        // Sends one mail; default: a new SmtpMailer per mail with the settings' account.
        std::function<Mail_Result(const Mail_Router_Settings&, const QString& to, const QString& subject,
                                  const QString& html)>
            send;
        std::function<void(quint8, quint8, const QString&, const QString&)> notice;
        // The running state or a list changed: the page redraws.
        std::function<void()> changed;
        // The router's clock for its pauses; the machine's when empty.
        std::function<QDateTime()> now;
        // One line per queue row given up or not settled: the procedure and the reason.
        std::function<void(const QString& place, long number, const QString& text)> log;
    };

    // What the health panel shows: never started, running, stopped by hand, or on but its
    // last send failed (Last_Failure).
    enum class State { Off, Running, Stopped, Failing };

    // The first and the longest pause after failed sends, in seconds.
    static constexpr int kFirstPause = RetryPause::kFirst;
    static constexpr int kLongestPause = RetryPause::kLongest;

    // Reads the settings and the switch (210).
    MailRouterLogic(Environment env, const ModulePreferences::Preferences& prefs);

    const Mail_Router_Settings& Settings() const { return m_settings; }
    // Preference 210 is "TRUE".
    bool Is_Enabled() const { return m_enabled; }
    // The running flag the service host reads.
    bool Connected() const { return m_running; }

    // Start_Router when the router is enabled; nothing otherwise.
    void AutoStart();
    // The test mail to the settings' own address; accepted: the router runs (the settings, which
    // nothing changes here, are not written back). Refused: a notice (not in the order-services mode), and the router runs
    // on, failing, so that the rows queued meanwhile go once the server answers. Without a
    // password for the user name it is not configured and stays stopped. True when accepted.
    bool Start_Router();
    void Stop();
    State Router_State() const;

    // What became of one event.
    enum class Outcome {
        Sent,         // accepted by the server
        Not_Sendable, // no mail can be made (missing record, recipient or address): never retried
        Later,        // the send failed and may pass later
        Refused,      // the server refused this mail for good
        None,         // a code the router does not mail
    };

    // One event: 1, 2 mail a call; 3, 4, 5 an order; anything else nothing. Throws DbError.
    Outcome Route_Message(int code, qint32 record);
    Outcome Send_Message_Call(qint32 call);
    Outcome Send_Message_Order(qint32 order, int code);

    // One MSGQUEUE row that holds the e-mail bit or the claim bit, as the dispatch pass read
    // it (`set` its service set, `tries` its try count). A row with the e-mail bit is claimed,
    // mailed and settled, unless the router or the row is pausing; a claimed row is settled
    // when this router's acceptance of it is not written yet, given up (logged, not sent
    // again) when its claim is older than 128 passes, and left alone otherwise (another host
    // sends it). Database failures are logged; the row is then tried again later.
    void Take_Queue_Row(qlonglong key, int code, qint32 record, int set, int tries);
    // Whether the router would try a row now (no pause running).
    bool Pausing() const;

    const QStringList& Sent_Lines() const { return m_sent; }
    const QStringList& Error_Lines() const { return m_errors; }
    QString Last_Failure() const { return m_failure; }

    // Refuses blank addresses, the special characters of the old check, control characters,
    // a missing or leading "@", a second "@", a domain without a dot; takes an address literal
    // of four numbers (first at most 239, the others at most 255) and any other domain whose
    // last label is two or more letters.
    static bool IsValidEmailAddress(const QString& address);

    struct Body_Row {
        QString label;
        QString value;
    };
    struct Order_Line_Row {
        QString sub, item, qty1, qty2, unitPrice, totalPrice;
    };
    // The HTML of a call (isOrder false) or an order mail; values are escaped here.
    static QString Mail_Body(const QString& heading, bool isOrder, const QString& sequence,
                             const QList<Body_Row>& rows, const QList<Order_Line_Row>& lines, const QString& total);

private:
    // Sends and notes the outcome in the router's health and pause.
    Outcome sendMail(const QString& to, const QString& subject, const QString& html);
    // The error line of a failed send, unless it repeats a failure of the same episode.
    void addSendError(Outcome outcome, const QString& text);
    QDateTime now() const;
    void log(const QString& text) const;
    // Clears the claim of a settled row; false (logged) when the statement failed.
    bool settle(qlonglong key);
    void setRunning(bool running);
    void addSent(const QString& text);
    void addError(const QString& text);
    QString displayNumber(const QString& number) const;

    Environment m_env;
    Mail_Router_Settings m_settings;
    bool m_enabled = false;
    bool m_running = false;
    bool m_started = false;   // started once in this run (stopped by hand when not running)
    bool m_failing = false;   // the last send failed and may pass later
    bool m_wasFailing = false; // the failing state before the send under way
    int m_pause = 0;          // seconds of the router's current pause; 0 while sends pass
    QDateTime m_pauseUntil;
    struct Row_Wait {
        int seconds = 0;
        QDateTime until;
    };
    std::map<qlonglong, Row_Wait> m_rowWaits; // rows whose last send failed
    std::set<qlonglong> m_unsettled;          // accepted, but the claim not cleared yet
    QString m_failure;
    QStringList m_sent;
    QStringList m_errors;
};
