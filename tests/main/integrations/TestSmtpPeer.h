#pragma once
// The SMTP peer of the mail tests (smtp_peer.py on aiosmtpd) on 127.0.0.1, with a certificate
// made for 127.0.0.1 by the test itself.

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class TestSmtpPeer
{
public:
    // "starttls", "smtps", "plain", "stall", "cut" (starttls that closes the connection
    // after accepting a mail) or "cutdata" (starttls that drops the connection once a mail's
    // data has come, without answering it; the test mail is answered). The accepted login is "kurye" / "s3cret!".
    explicit TestSmtpPeer(const QString& mode);
    ~TestSmtpPeer();

    bool ready() const { return m_port > 0; }
    QString error() const { return m_error; }
    int port() const { return m_port; }
    // The certificate to trust.
    QString caFile() const;
    // The mails accepted so far, oldest first: from, to, subject (decoded), headers, body,
    // content_type, charset, authenticated, tls.
    QList<QJsonObject> mails() const;
    // One line per AUTH attempt: mechanism, whether TLS was on, whether it succeeded.
    QStringList authLog() const;
    // Closes the port (connections are refused) and listens on it again; each waits up to a
    // minute for the peer to say it is done. False with error() set when it did not.
    bool stopListening();
    bool startListening();

private:
    bool command(const QByteArray& line, const QByteArray& answer);

    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    QString m_error;
};
