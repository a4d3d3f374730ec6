/*
 * Runs a messenger session over one main server socket, a fixed set of channel sockets and an HTTP
 * login. Incoming bytes are cut into lines or blocks, the protocol's dispatch functions read them
 * against the shared session m_s and return actions, and run() carries these out as writes,
 * connections or signals. Initialize has to set the account before Connect starts the session. The
 * flags m_disconnecting and m_closing mark links cut from this side, so that their socket signals
 * are not taken for a loss.
 */
#include "MessengerClient.h"

#include "SettingsStore.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

using namespace MessengerProtocol;

namespace {
const QString kSettingsGroup = QStringLiteral("Ordolin/Tavlo");
} // namespace

MessengerClient::Settings MessengerClient::Read_Settings(const SettingsStore& store)
{
    Settings s;
    // Passes the field's present value along as the default, so that a missing entry leaves the
    // preset of Settings in place.
    auto text = [&](const char* name, QString& value) {
        value = store.value(kSettingsGroup, QStringLiteral("Messenger ") + QLatin1String(name), value);
    };
    text("Dispatch Host", s.dispatchHost);
    text("Nexus URL", s.nexusUrl);
    text("Site URL", s.siteUrl);
    text("Product Id", s.productId);
    text("Client Key", s.clientKey);
    bool ok = false;
    const uint port = store.value(kSettingsGroup, QStringLiteral("Messenger Dispatch Port")).toUInt(&ok);
    // Text that is no number, 0 or a value such as 70000, which would not fit a quint16, leaves
    // the preset port.
    if (ok && port > 0 && port <= 65535)
        s.dispatchPort = quint16(port);
    return s;
}

MessengerClient::MessengerClient(Settings settings, QObject* parent)
    : QObject(parent), m_settings(std::move(settings)), m_main(new QTcpSocket(this))
{
    // The version line goes out on every connect of the main socket, so also after a
    // Connect_Server action has moved the session to another host.
    connect(m_main, &QTcpSocket::connected, this, [this] {
        sendServer(QStringLiteral("VER *%* MSNP9 MSNP8 MSNP7 MSNP6 MSNP5 MSNP4 CVRO"));
    });
    connect(m_main, &QTcpSocket::readyRead, this, &MessengerClient::serverReadyRead);
    connect(m_main, &QTcpSocket::disconnected, this, [this] {
        // A link cut by Connect, DisConnect or Connect_Server has the flag set and is ignored
        // here; any other loss during a session ends it in full.
        if (!m_disconnecting && m_s.state != 0)
            DisConnect();
    });
    connect(m_main, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        // The host closing the link is told by `disconnected`.
        if (e != QAbstractSocket::RemoteHostClosedError)
            emit Error(9900, QStringLiteral("%1 %2").arg(int(e)).arg(m_main->errorString()));
    });
    for (int i = 0; i < kChannels; ++i) {
        auto* socket = new QTcpSocket(this);
        m_channels[size_t(i)] = socket;
        // The timer is stopped before the stored command is sent, and the command is then cleared
        // so that it goes out once per connection.
        connect(socket, &QTcpSocket::connected, this, [this, i] {
            m_channelTimers[size_t(i)]->stop();
            if (!m_first[size_t(i)].isEmpty())
                m_channels[size_t(i)]->write(
                    Build_Command(QString::fromUtf8(m_first[size_t(i)]), m_s.channels[size_t(i)].ids.Take()));
            m_first[size_t(i)].clear();
        });
        connect(socket, &QTcpSocket::readyRead, this, [this, i] { channelReadyRead(i); });
        connect(socket, &QTcpSocket::disconnected, this, [this, i] { channelClosed(i); });
        // A failed connection attempt gives an error but no disconnected signal, so the channel is
        // released here. If both signals come, the second finds the channel already closed and
        // reports nothing.
        connect(socket, &QTcpSocket::errorOccurred, this, [this, i](QAbstractSocket::SocketError) {
            if (m_channels[size_t(i)]->state() == QAbstractSocket::UnconnectedState)
                channelClosed(i);
        });
        // One flag serves all channels: it turns true when the channel that has just written has
        // nothing left in its buffer.
        connect(socket, &QTcpSocket::bytesWritten, this, [this, i] {
            if (m_channels[size_t(i)]->bytesToWrite() == 0)
                m_sendComplete = true;
        });
        auto* timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, i] {
            if (m_channels[size_t(i)]->state() != QAbstractSocket::ConnectedState)
                channelClosed(i);
        });
        m_channelTimers[size_t(i)] = timer;
    }
    // Has to follow the loop, because Initialize closes every channel and needs its socket and
    // timer to exist.
    Initialize({}, {});
    m_sendComplete = false;
}

MessengerClient::~MessengerClient()
{
    // Keeps a late disconnected signal of the main socket from starting DisConnect on an object
    // that is being destroyed.
    m_disconnecting = true;
    m_password.fill(QLatin1Char(' '));
}

// Sets the credentials and empties the session data. The main socket is left alone until Connect
// aborts it, and StateChanged is emitted even when the state was 0 before.
void MessengerClient::Initialize(const QString& address, const QString& password)
{
    m_s.account = address;
    m_password.fill(QLatin1Char(' '));
    m_password = password;
    m_s.keys = {m_settings.productId, m_settings.clientKey};
    m_s.groups = {};
    m_s.contacts.clear();
    m_s.announced = 0;
    m_s.loginName.clear();
    m_s.nickName.clear();
    m_s.state = 0;
    emit StateChanged();
    for (int i = 0; i < kChannels; ++i)
        closeChannel(i);
}

void MessengerClient::Connect()
{
    m_s.serverIds.Reset();
    for (Channel& c : m_s.channels)
        c.ids.Reset();
    m_queue.Clear();
    // With the address empty, the next login asks the nexus URL again instead of reusing the last
    // session's login address.
    m_loginAddress.clear();
    m_lines.Clear();
    // The manager owns its replies, so deleting it also drops requests of the previous session,
    // whose answers could otherwise reach the new one.
    delete m_http;
    m_http = new QNetworkAccessManager(this);
    // Aborting an open link emits disconnected at once; without the flag that would run DisConnect
    // in the middle of this method.
    m_disconnecting = true;
    m_main->abort();
    m_disconnecting = false;
    m_main->connectToHost(m_settings.dispatchHost, m_settings.dispatchPort);
    m_s.state = 1;
    emit StateChanged();
}

void MessengerClient::DisConnect()
{
    // Stops re-entry: the abort below, or a slot of the signals emitted here, can lead back to
    // this method.
    if (m_disconnecting)
        return;
    m_disconnecting = true;
    if (m_main->state() == QAbstractSocket::ConnectedState) {
        m_main->write("OUT\r\n");
        // abort() throws away unsent data, so the OUT line has to be pushed to the system first.
        m_main->flush();
    }
    for (int i = 0; i < kChannels; ++i)
        closeChannel(i);
    m_main->abort();
    m_lines.Clear();
    // Taken before the reset, so that StateChanged is emitted only for a real change. LoggedOff
    // follows in either case.
    const bool changed = m_s.state != 0;
    m_s.state = 0;
    m_s.contacts.clear();
    m_s.announced = 0;
    m_s.loginName.clear();
    m_s.nickName.clear();
    if (changed)
        emit StateChanged();
    emit LoggedOff();
    delete m_http;
    // passportGet tests this pointer and sends nothing until Connect makes a new manager.
    m_http = nullptr;
    m_disconnecting = false;
}

void MessengerClient::sendServer(const QString& text)
{
    m_main->write(Build_Command(text, m_s.serverIds.Take()));
}

// False means that the name has no presence code and nothing was sent. True means only that the
// command was written, not that the server accepted it.
bool MessengerClient::ChangeUserState(const QString& stateName)
{
    const std::optional<QString> code = Presence_Code(stateName);
    if (!code)
        return false;
    sendServer(QStringLiteral("CHG *%* ") + *code + QLatin1Char(' '));
    return true;
}

// Compares the address exactly, case included; an unknown one counts as not joined.
bool MessengerClient::ContactJoined(const QString& address) const
{
    for (const Contact& c : m_s.contacts)
        if (c.address == address)
            return c.inConversation;
    return false;
}

QString MessengerClient::Groups(int index) const
{
    return index >= 0 && index < kGroups ? m_s.groups[size_t(index)] : QString();
}

// This and the next three getters read the same list, so one index names one contact in all of
// them until the list changes. An index out of range gives an empty value or 0.
QString MessengerClient::ContactList(int index) const
{
    return index >= 0 && index < int(m_s.contacts.size()) ? m_s.contacts[size_t(index)].address : QString();
}

QString MessengerClient::NickList(int index) const
{
    return index >= 0 && index < int(m_s.contacts.size()) ? m_s.contacts[size_t(index)].nickname : QString();
}

quint8 MessengerClient::GroupMembership(int index) const
{
    return index >= 0 && index < int(m_s.contacts.size()) ? m_s.contacts[size_t(index)].list : 0;
}

QString MessengerClient::StateList(int index) const
{
    return index >= 0 && index < int(m_s.contacts.size()) ? m_s.contacts[size_t(index)].presence : QString();
}

// Takes one entry per call; when the queue is empty it returns false and leaves the three
// arguments untouched.
bool MessengerClient::FetchFromReceiveQueue(int& channel, QString& contact, QString& message)
{
    const std::optional<Queue_Entry> e = m_queue.Fetch();
    if (!e)
        return false;
    channel = e->channel;
    contact = e->contact;
    message = e->message;
    return true;
}

// Does nothing, and says nothing, when no channel is free. The address waits in m_s.calling, which
// holds a single one, so a second call before the answer replaces the first.
void MessengerClient::CallContact(const QString& address)
{
    if (m_s.Free_Channel() < 0)
        return;
    m_s.calling = address;
    sendServer(QStringLiteral("XFR *%* SB "));
}

int MessengerClient::GetChannelByContactID(const QString& address) const
{
    return m_s.Channel_Of(address);
}

void MessengerClient::SendMessage(int channel, const QString& message, const QString& header)
{
    // Cleared before the check, so a refused message leaves the flag false beside error 9001. The
    // channel's next id is taken only for a message that is really written.
    m_sendComplete = false;
    if (channel < 0 || channel >= kChannels || m_channels[size_t(channel)]->state() != QAbstractSocket::ConnectedState) {
        emit Error(9001, QStringLiteral("Channel Closed"));
        return;
    }
    m_channels[size_t(channel)]->write(Message_Command(message, header, m_s.channels[size_t(channel)].ids.Take()));
}

void MessengerClient::serverReadyRead()
{
    for (const QByteArray& line : m_lines.Feed(m_main->readAll())) {
        run(Dispatch_Server_Line(m_s, QString::fromUtf8(line)));
        if (m_s.state == 0 && m_main->state() != QAbstractSocket::ConnectedState)
            return; // an OUT line ended the session
    }
}

void MessengerClient::channelReadyRead(int channel)
{
    QTcpSocket* socket = m_channels[size_t(channel)];
    for (const QByteArray& block : m_blocks[size_t(channel)].Feed(socket->readAll()))
        run(Dispatch_Channel_Block(m_s, m_queue, channel, block));
}

// Closes without any signal of this class, which suits closings decided here. Losses from outside
// come through channelClosed, which does the reporting.
void MessengerClient::closeChannel(int channel)
{
    m_channelTimers[size_t(channel)]->stop();
    QTcpSocket* socket = m_channels[size_t(channel)];
    Channel& c = m_s.channels[size_t(channel)];
    c.tag.clear();
    c.open = false;
    m_blocks[size_t(channel)].Clear();
    m_first[size_t(channel)].clear();
    // No close signals for a channel closed here.
    m_closing[size_t(channel)] = true;
    socket->abort();
    m_closing[size_t(channel)] = false;
}

void MessengerClient::channelClosed(int channel)
{
    if (m_closing[size_t(channel)])
        return;
    // Tag and open mark are copied first because closeChannel clears them. The tag may be empty in
    // the signal when the link failed before a contact was known.
    const QString tag = m_s.channels[size_t(channel)].tag;
    const bool wasOpen = m_s.channels[size_t(channel)].open;
    closeChannel(channel);
    // A channel that was neither open nor tagged has nothing to report, which also silences a
    // second signal for the same loss.
    if (!wasOpen && tag.isEmpty())
        return;
    emit ContactDisconnected(tag, channel);
    emit ChannelDropped(channel);
}

void MessengerClient::openChannel(int channel, const QString& host, quint16 port, const QByteArray& first)
{
    QTcpSocket* socket = m_channels[size_t(channel)];
    m_closing[size_t(channel)] = true;
    socket->abort();
    m_closing[size_t(channel)] = false;
    m_blocks[size_t(channel)].Clear();
    // Marked open before the link stands, so that channelClosed reports a failed or timed-out
    // attempt too. The tag is kept as it is, unlike in closeChannel.
    m_s.channels[size_t(channel)].open = true;
    // The first command goes once the switchboard answers; a silent one frees the channel.
    m_first[size_t(channel)] = first;
    m_channelTimers[size_t(channel)]->start(m_settings.channelTimeoutMs);
    socket->connectToHost(host, port);
}

void MessengerClient::run(const QList<Action>& actions)
{
    for (const Action& a : actions) {
        switch (a.kind) {
        case Action::Kind::Send:
            m_main->write(a.bytes);
            break;
        case Action::Kind::Send_Channel:
            m_channels[size_t(a.channel)]->write(a.bytes);
            break;
        case Action::Kind::Connect_Server:
            // The move to another server is no logoff: the flag holds DisConnect back, and the
            // state and the command ids carry on.
            m_disconnecting = true;
            m_main->abort();
            m_disconnecting = false;
            // Drops an unfinished line of the old server, which would otherwise be joined to the
            // first bytes of the new one.
            m_lines.Clear();
            m_main->connectToHost(a.host, a.port);
            break;
        case Action::Kind::Start_Passport:
            startPassport(a.text);
            break;
        case Action::Kind::Open_Channel:
            openChannel(a.channel, a.host, a.port, a.bytes);
            break;
        case Action::Kind::Close_Channel:
            closeChannel(a.channel);
            break;
        case Action::Kind::Disconnect:
            DisConnect();
            // The remaining actions belong to the session that has just ended, so they are
            // dropped.
            return;
        case Action::Kind::Event:
            switch (a.event) {
            case Action::Event::None: break;
            case Action::Event::LoggedOn: emit LoggedOn(); break;
            case Action::Event::StateChanged: emit StateChanged(); break;
            case Action::Event::ContactListChanged: emit ContactListChanged(); break;
            case Action::Event::Ring: emit Ring(a.text, a.text2); break;
            case Action::Event::ContactConnected: emit ContactConnected(a.text, a.channel); break;
            case Action::Event::ContactDisconnected: emit ContactDisconnected(a.text, a.channel); break;
            case Action::Event::ContactJoined: emit ContactJoinedConversation(a.text); break;
            case Action::Event::ContactTyping: emit ContactTyping(a.text, a.channel); break;
            case Action::Event::NewMessageReceived: emit NewMessageReceived(a.number); break;
            case Action::Event::TooManyConnectionRequest: emit TooManyConnectionRequest(); break;
            case Action::Event::MessageQueueOverflow: emit MessageQueueOverflow(); break;
            case Action::Event::Error: emit Error(a.number, a.text); break;
            }
            break;
        }
    }
}

void MessengerClient::startPassport(const QString& challenge)
{
    // Kept in a member because the Authorization header needs it in a later request, after the
    // nexus has answered and again after each redirect.
    m_challenge = challenge;
    passportGet(m_loginAddress.isEmpty() ? m_settings.nexusUrl : m_loginAddress);
}

void MessengerClient::passportGet(const QString& url)
{
    if (!m_http)
        return;
    const QUrl target(url);
    QNetworkRequest request(target);
    request.setSslConfiguration(m_ssl);
    // Redirects are followed by passportResponse, so that each new address passes the HTTPS test
    // below and gets its own Authorization header.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // An empty login address means the nexus is being asked, and that request carries no
    // credentials.
    if (!m_loginAddress.isEmpty()) {
        // The password goes only to an HTTPS address.
        if (target.scheme() != QLatin1String("https")) {
            emit Error(9900, QStringLiteral("0 Passport login address is not HTTPS"));
            return;
        }
        request.setRawHeader("Authorization",
                             Authorization(m_settings.siteUrl, m_s.account, m_password, m_challenge));
    }
    QNetworkReply* reply = m_http->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { passportResponse(reply); });
}

void MessengerClient::passportResponse(QNetworkReply* reply)
{
    // Deleted later, not now, because this runs inside the reply's own signal and its headers are
    // still read below.
    reply->deleteLater();
    if (m_s.state != 3)
        return; // logged off meanwhile
    auto header = [reply](const char* name) { return QString::fromUtf8(reply->rawHeader(name)); };
    // First round: the nexus reply only supplies the login address. Once that is stored, the same
    // method reads the next reply as the login result.
    if (m_loginAddress.isEmpty()) {
        m_loginAddress = Login_Address(header("PassportURLs"));
        if (m_loginAddress.isEmpty()) {
            if (reply->error() != QNetworkReply::NoError)
                emit Error(9900, QStringLiteral("%1 %2").arg(int(reply->error())).arg(reply->errorString()));
            return;
        }
        passportGet(m_loginAddress);
        return;
    }
    // The result is read from the headers and not from the error code, since a refused password
    // also arrives as a network error.
    const Passport_Step step =
        Read_Login_Response(header("Authentication-Info"), header("WWW-Authenticate"), header("Location"));
    switch (step.kind) {
    case Passport_Step::Kind::Failed:
        emit Error(9000, QStringLiteral("Invalid Username or Password"));
        break;
    case Passport_Step::Kind::Redirect:
        passportGet(step.text);
        break;
    case Passport_Step::Kind::Success:
        m_main->write(Ticket_Command(step.text));
        break;
    case Passport_Step::Kind::Nothing:
        // Codes below ContentAccessDenied (201) are connection and proxy troubles: a refused
        // connection, code 1, is reported, while a missing page, code 203, ends the step without a
        // signal.
        if (reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied)
            emit Error(9900, QStringLiteral("%1 %2").arg(int(reply->error())).arg(reply->errorString()));
        break;
    }
}
