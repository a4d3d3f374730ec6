/*
 * Runs a Python SMTP server as a child process for the mail tests. The constructor makes a
 * certificate and waits for the port; after that, commands go through the child's standard input
 * and output, while mails and login attempts are read back from files in the temporary directory.
 * A failed start leaves the port at 0, so ready() must be checked first.
 */
#include "TestSmtpPeer.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

TestSmtpPeer::TestSmtpPeer(const QString& mode)
{
    const QString cert = m_dir.filePath(QStringLiteral("cert.pem"));
    const QString key = m_dir.filePath(QStringLiteral("key.pem"));
    QDir(m_dir.path()).mkdir(QStringLiteral("mails"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert, QStringLiteral("-days"), QStringLiteral("2"),
                   QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1")});
    // Also taken when openssl cannot be started, since waitForFinished then returns false.
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
        m_error = QStringLiteral("openssl: ") + QString::fromUtf8(openssl.readAllStandardError());
        return;
    }
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral(SMTP_PEER_PYTHON),
                    {QStringLiteral(SMTP_PEER_SCRIPT), mode, cert, key, m_dir.filePath(QStringLiteral("mails"))});
    QByteArray out;
    // The line may arrive in pieces, so output is gathered up to a newline; the 20 seconds apply
    // to each wait, not to the whole start.
    while (m_process.waitForReadyRead(20000)) {
        out += m_process.readAllStandardOutput();
        if (out.contains('\n'))
            break;
    }
    // "READY 2525" gives port 2525; text that is no number gives 0, which ready() reports as
    // false.
    if (out.startsWith("READY "))
        m_port = out.mid(6).trimmed().toInt();
    else
        m_error = QStringLiteral("peer did not start: ") + QString::fromUtf8(out);
}

TestSmtpPeer::~TestSmtpPeer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // End of input comes first, leaving the peer five seconds to exit before it is killed.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

QString TestSmtpPeer::caFile() const
{
    return m_dir.filePath(QStringLiteral("cert.pem"));
}

QList<QJsonObject> TestSmtpPeer::mails() const
{
    QList<QJsonObject> list;
    QDir dir(m_dir.filePath(QStringLiteral("mails")));
    // Order comes from the file names compared as text, not from file times.
    for (const QString& name : dir.entryList({QStringLiteral("mail-*.json")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            list.append(QJsonDocument::fromJson(f.readAll()).object());
    }
    return list;
}

QStringList TestSmtpPeer::authLog() const
{
    QFile f(m_dir.filePath(QStringLiteral("mails/auth.log")));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

bool TestSmtpPeer::command(const QByteArray& line, const QByteArray& answer)
{
    m_process.write(line + '\n');
    QByteArray out;
    // The peer's own thread stops or starts its server; a minute covers a busy machine.
    while (!out.contains('\n') && m_process.waitForReadyRead(60000))
        out += m_process.readAllStandardOutput();
    // The whole output must equal the answer: "STOPPED" and a newline passes, any extra line
    // fails.
    if (out.trimmed() == answer)
        return true;
    m_error = QStringLiteral("the SMTP peer did not answer %1: %2").arg(QString::fromLatin1(line), QString::fromUtf8(out));
    return false;
}

bool TestSmtpPeer::stopListening()
{
    return command("stop", "STOPPED");
}

bool TestSmtpPeer::startListening()
{
    return command("start", "STARTED");
}
