#pragma once
// One small SMTP client over libcurl for the e-mail router and the bulk wizard: an HTML mail
// to one recipient, over SMTPS (the SSL setting or port 465) or SMTP with STARTTLS required,
// so that the login never crosses a clear link. A relay set up without a user name is used
// without login.
//
// Runs on the caller's (UI) thread: a send drives a libcurl multi handle and lets the
// program's events run while it waits, within the time limits of Smtp_Options. The password
// is handed to libcurl only; no text this class returns holds it.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <memory>

struct Smtp_Account {
    QString server;
    int port = 587;
    bool ssl = false;      // implicit TLS; port 465 implies it too
    QString user;          // empty: no login
    QString password;
    QString sender;
};

struct Smtp_Options {
    int connectTimeoutMs = 15000;
    int timeoutMs = 60000;   // the whole mail, connection included
    QString caFile;          // extra trusted certificates (PEM); empty: the system's
};

// The outcome of one mail: accepted, or refused with a number (the server's reply code, else
// libcurl's error number) and a description.
struct Mail_Result {
    bool accepted = false;
    // The server refused this mail for good (a 5xx reply to its recipient or to its content),
    // or its address can never be sent to: sending it again would get the same answer. Any
    // other failure (no connection, time limit, login, a 4xx reply) may pass.
    bool permanent = false;
    long number = 0;
    QString description;
    // " Hata (" number ") : " description.
    QString failureText() const;
};

class SmtpMailer
{
public:
    SmtpMailer(Smtp_Account account, Smtp_Options options = {});
    ~SmtpMailer();
    SmtpMailer(const SmtpMailer&) = delete;
    SmtpMailer& operator=(const SmtpMailer&) = delete;

    // Sends one mail; a mailer kept for several mails reuses its connection. A call made from
    // the events that run while this mailer waits is refused, not nested.
    Mail_Result Send(const QString& to, const QString& subject, const QString& html);

    // The message as sent: headers (subject without line breaks, RFC 2047 encoded) and the
    // body as UTF-8 HTML in base64.
    static QByteArray Compose(const QString& from, const QString& to, const QString& subject, const QString& html,
                              const QDateTime& date);
    // The subject header's value: CR and LF become blanks, then encoded words of UTF-8.
    static QByteArray Encode_Subject(const QString& subject);
    // The URL libcurl is given: "smtps://server:port" or "smtp://server:port".
    static QString Server_Url(const Smtp_Account& account);

private:
    struct Handle;
    Smtp_Account m_account;
    Smtp_Options m_options;
    std::unique_ptr<Handle> m_handle;
    bool m_busy = false;
};
