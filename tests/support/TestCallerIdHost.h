#pragma once
// A caller-ID host for tests and the benchmark, on 127.0.0.1: answers "HALO", "STATUS",
// "COUNT" and "KILL <index>" from its buffer of records as the host does, and lets a test
// push lines, split them over writes, stay silent or close the link.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>

class QTcpServer;
class QTcpSocket;

class TestCallerIdHost : public QObject
{
    Q_OBJECT
public:
    explicit TestCallerIdHost(QObject* parent = nullptr);
    ~TestCallerIdHost() override;

    quint16 port() const;

    // The buffer of call records, oldest first (record text, Windows-1254 encoded on send).
    QList<QString> buffer;
    // The state text after "STATUS=".
    QString status = QStringLiteral("[DEVICE PLUGGED]");
    // Requests that get no answer at all (for the time limit), by their first word.
    QStringList silentFor;
    // Called with every request before it is answered; returns true when it answered itself.
    std::function<bool(const QString& request)> onRequest;

    // Every request received, as sent (without CR LF).
    QStringList requests;
    int connections() const { return m_connections; }
    bool clientConnected() const;

    // Sends one line (CR LF added) in one write.
    void sendLine(const QString& line);
    // Sends raw bytes as they are.
    void sendRaw(const QByteArray& bytes);
    // Sends a line in two writes, the second after the event loop ran for a moment.
    void sendLineSplit(const QString& line, qsizetype at);
    // Answers a request as the host does.
    void answer(const QString& request);
    // Closes the client's connection.
    void closeClient();
    // Stops listening (connections are refused until listenAgain).
    void stopListening();
    bool listenAgain();

    // The records of the buffer index of "KILL <index>" answers.
    static QString killedLine(int index, const QString& record);

private:
    void onNewConnection();
    void onReadyRead();

    QTcpServer* m_server;
    QTcpSocket* m_client = nullptr;
    QByteArray m_input;
    quint16 m_port = 0;
    int m_connections = 0;
};

// Pumps the event loop until the condition holds or the bound runs out (a failure bound, never
// a measure of speed). Returns the condition.
bool waitUntil(const std::function<bool()>& condition, int boundMs = 10000);
