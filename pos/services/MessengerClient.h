#pragma once
// A messenger-protocol client: logs an account on (dispatch server, notification server,
// passport login over HTTPS), keeps its contact list, groups and presences, sets its own
// presence, and holds conversations on up to 64 switchboard channels with a queue of received
// messages. Nothing in the programs hosts it.
//
// UI thread only (sockets and network replies run on the event loop; nothing here waits).
// Failures arrive as the Error signal with a number and a text; the password lives only in this
// object's memory and goes out only inside the HTTPS login request.

#include "MessengerProtocol.h"

#include <QObject>
#include <QSslConfiguration>
#include <array>

class QNetworkAccessManager;
class QNetworkReply;
class QTcpSocket;
class QTimer;
class SettingsStore;

struct Messenger_Settings {
    QString dispatchHost = QStringLiteral("messenger.example");
    quint16 dispatchPort = 1863;
    // The passport nexus; its path is the protocol's.
    QString nexusUrl = QStringLiteral("https://nexus.passport.example/rdr/pprdr.asp");
    // The service's web site, URL-encoded, as the login header names it.
    QString siteUrl = QStringLiteral("http%3A%2F%2Fmessenger.example%2F");
    QString productId = QStringLiteral("PRD7QK2M9XZ4WB8T");
    QString clientKey = QStringLiteral("Kt4#pX9!vR2mZ7qL");
    // A switchboard that does not answer within this time frees its channel.
    int channelTimeoutMs = 15000;
};

class MessengerClient : public QObject
{
    Q_OBJECT
public:
    using Settings = Messenger_Settings;
    // The settings group "Ordolin/Tavlo", names beginning with "Messenger "; missing values
    // keep the defaults above.
    static Settings Read_Settings(const SettingsStore& store);

    explicit MessengerClient(Settings settings = Settings{}, QObject* parent = nullptr);
    ~MessengerClient() override;

    // The TLS configuration of the login requests (its CA certificates decide whom to trust).
    void Set_Ssl_Configuration(const QSslConfiguration& config) { m_ssl = config; }

    bool SendComplate() const { return m_sendComplete; }
    bool Connected() const { return m_s.state == 5; }
    int ConnectionState() const { return m_s.state; }
    QString LoginName() const { return m_s.loginName; }
    int ContactListCount() const { return int(m_s.contacts.size()); }
    QString NickName() const { return m_s.nickName; }

    void Initialize(const QString& address, const QString& password);
    void Connect();
    void DisConnect();
    bool ChangeUserState(const QString& stateName);
    bool ContactJoined(const QString& address) const;
    QString Groups(int index) const;
    QString ContactList(int index) const;
    QString NickList(int index) const;
    quint8 GroupMembership(int index) const;
    QString StateList(int index) const;
    bool FetchFromReceiveQueue(int& channel, QString& contact, QString& message);
    void CallContact(const QString& address);
    int GetChannelByContactID(const QString& address) const;
    void SendMessage(int channel, const QString& message, const QString& header = {});

signals:
    void LoggedOn();
    void LoggedOff();
    void StateChanged();
    void ContactListChanged();
    void Ring(const QString& address, const QString& nickname);
    void ContactConnected(const QString& address, int channel);
    void ContactDisconnected(const QString& address, int channel);
    void ContactJoinedConversation(const QString& address);
    void ChannelDropped(int channel);
    void ContactTyping(const QString& address, int channel);
    void NewMessageReceived(int entry);
    void TooManyConnectionRequest();
    void MessageQueueOverflow();
    void Error(int number, const QString& description);

private:
    void run(const QList<MessengerProtocol::Action>& actions);
    void serverReadyRead();
    void channelReadyRead(int channel);
    void channelClosed(int channel);
    void openChannel(int channel, const QString& host, quint16 port, const QByteArray& first);
    void closeChannel(int channel);
    void startPassport(const QString& challenge);
    void passportGet(const QString& url);
    void passportResponse(QNetworkReply* reply);
    void sendServer(const QString& text);

    Settings m_settings;
    QString m_password;
    MessengerProtocol::Session m_s;
    MessengerProtocol::Receive_Queue m_queue;
    MessengerProtocol::Line_Splitter m_lines;
    std::array<MessengerProtocol::Block_Splitter, MessengerProtocol::kChannels> m_blocks;
    QTcpSocket* m_main;
    std::array<QTcpSocket*, MessengerProtocol::kChannels> m_channels{};
    std::array<QTimer*, MessengerProtocol::kChannels> m_channelTimers{};
    std::array<QByteArray, MessengerProtocol::kChannels> m_first; // sent once the channel connects
    std::array<bool, MessengerProtocol::kChannels> m_closing{};
    QNetworkAccessManager* m_http = nullptr;
    QSslConfiguration m_ssl = QSslConfiguration::defaultConfiguration();
    QString m_challenge;
    QString m_loginAddress; // empty until the nexus named it
    bool m_sendComplete = false;
    bool m_disconnecting = false;
};
