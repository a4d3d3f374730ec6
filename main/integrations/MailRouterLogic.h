#pragma once
// The e-mail router without its page: events of the event queue become HTML mails (calls
// from unknown numbers to the administrator, calls of known customers to the region's owner,
// new, changed and deleted orders to the order's courier), sent one by one through the SMTP
// server of the settings. A test mail decides whether the router runs.
//
// Runs on the UI thread; a send lets the program's events run while it waits (SmtpMailer).
// A database error while an event is taken is thrown as DbError to the service host's pass,
// which logs it. Every value put into a mail is HTML-escaped.

#include "SmtpMailer.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>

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
    };

    // Reads the settings and the switch (210).
    MailRouterLogic(Environment env, const ModulePreferences::Preferences& prefs);

    const Mail_Router_Settings& Settings() const { return m_settings; }
    // Preference 210 is "TRUE".
    bool Is_Enabled() const { return m_enabled; }
    // The running flag the service host reads.
    bool Connected() const { return m_running; }

    // Start_Router when the router is enabled; nothing otherwise.
    void AutoStart();
    // The test mail to the settings' own address; accepted: the settings are written back and
    // the router runs. Refused: a notice (not in the order-services mode), stopped.
    bool Start_Router();
    void Stop();

    // One event: 1, 2 mail a call; 3, 4, 5 an order; anything else nothing. Throws DbError.
    void Route_Message(int code, qint32 record);
    void Send_Message_Call(qint32 call);
    void Send_Message_Order(qint32 order, int code);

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
    bool sendMail(const QString& to, const QString& subject, const QString& html);
    void setRunning(bool running);
    void addSent(const QString& text);
    void addError(const QString& text);
    QString displayNumber(const QString& number) const;

    Environment m_env;
    Mail_Router_Settings m_settings;
    bool m_enabled = false;
    bool m_running = false;
    QString m_failure;
    QStringList m_sent;
    QStringList m_errors;
};
