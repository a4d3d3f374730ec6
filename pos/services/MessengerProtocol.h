#pragma once
// The messenger protocol without sockets: command texts with their transaction ids, the server
// and switchboard dispatchers as functions from a session and one received line to the actions
// the client carries out, the receive queue, the challenge answer and the passport login's
// header work. Everything here is plain state; MessengerClient owns the sockets.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace MessengerProtocol {

constexpr int kChannels = 64;
constexpr int kQueueSize = 2048;
constexpr int kGroups = 8;
// The client-capabilities text sent with the first presence.
inline constexpr char kCapabilities[] = "805306412";

// Ids 0, 1, 2, ... and after 4294967295 again from 1.
class Transaction_Counter
{
public:
    // `next`: the id the first Take gives.
    explicit Transaction_Counter(quint64 next = 0) : m_next(next) {}
    quint32 Take();
    void Reset() { m_next = 0; }

private:
    quint64 m_next = 0;
};

// The text with every "*%*" replaced by the id, UTF-8, CR LF appended.
QByteArray Build_Command(const QString& text, quint32 id);

// Joins what arrives into whole lines (CR LF removed); a line cut between two reads waits for
// its end. A line longer than `maxLine` bytes without its end is dropped.
class Line_Splitter
{
public:
    explicit Line_Splitter(int maxLine = 64 * 1024) : m_max(maxLine) {}
    QList<QByteArray> Feed(const QByteArray& bytes);
    void Clear() { m_pending.clear(); }

private:
    QByteArray m_pending;
    int m_max;
};

// A switchboard connection's blocks: a command line, or for MSG its line and its payload of
// the length the line gives. Blocks cut between reads wait for their end.
class Block_Splitter
{
public:
    QList<QByteArray> Feed(const QByteArray& bytes);
    void Clear() { m_pending.clear(); }

private:
    QByteArray m_pending;
};

// 32 lower-case hexadecimal digits of the MD5 of the bytes.
QString Md5_Hex(const QByteArray& bytes);

struct Contact {
    QString address;
    QString nickname;
    quint8 list = 0;
    QString presence = QStringLiteral("FLN");
    bool inConversation = false;
};

// A switchboard channel as the protocol sees it; `open` is kept by the client (connecting or
// connected).
struct Channel {
    QString tag; // empty: free
    bool open = false;
    Transaction_Counter ids;
};

struct Settings_Keys {
    QString productId;
    QString clientKey;
};

struct Session {
    QString account;
    int state = 0;
    QString loginName, nickName;
    std::vector<Contact> contacts; // reserved to the announced count
    int announced = 0;
    std::array<QString, kGroups> groups;
    QString calling; // the contact being called until the switchboard confirms
    Transaction_Counter serverIds;
    std::array<Channel, kChannels> channels;
    Settings_Keys keys;

    // The highest channel that is free and closed; -1 when none.
    int Free_Channel() const;
    // The highest channel whose tag is the address; -1 when none.
    int Channel_Of(const QString& address) const;
};

// What the client does after a line.
struct Action {
    enum class Kind {
        Send,            // bytes on the server connection (ids already filled in)
        Send_Channel,    // bytes on `channel`
        Connect_Server,  // close the server connection and connect to host:port
        Start_Passport,  // the passport login with `text` as the challenge
        Open_Channel,    // close `channel` and connect it to host:port; then send `bytes`
                         // with *%* filled from the channel's ids
        Close_Channel,   // close `channel` (its tag is already empty)
        Disconnect,      // log off as DisConnect does
        Event,
    };
    enum class Event {
        None, LoggedOn, StateChanged, ContactListChanged, Ring, ContactConnected, ContactDisconnected,
        ContactJoined, ContactTyping, NewMessageReceived, TooManyConnectionRequest, MessageQueueOverflow, Error,
    };
    Kind kind = Kind::Event;
    Event event = Event::None;
    QByteArray bytes;
    QString host;
    quint16 port = 0;
    int channel = -1;
    int number = 0;   // Error: its number; NewMessageReceived: the queue position
    QString text, text2;
    bool operator==(const Action&) const = default;
};

// One whole line of the server connection (without CR LF).
QList<Action> Dispatch_Server_Line(Session& s, const QString& line);

struct Queue_Entry {
    QString contact;
    int channel = -1;
    QString message;
};

// The received messages: at most 2047 unread.
class Receive_Queue
{
public:
    void Clear();
    // The entry's position, or nullopt when 2047 are unread (the message is dropped).
    std::optional<int> Push(const Queue_Entry& e);
    std::optional<Queue_Entry> Fetch();
    quint32 unread() const { return m_write - m_read; }

private:
    std::array<Queue_Entry, kQueueSize> m_entries;
    quint32 m_write = 0, m_read = 0;
};

// One block of a switchboard channel.
QList<Action> Dispatch_Channel_Block(Session& s, Receive_Queue& queue, int channel, const QByteArray& block);

// "MSG *%* N <length>" CR LF and the block (header, then the message), UTF-8; the length is the
// block's bytes. An empty header is the plain-text one.
QString Plain_Text_Header();
QByteArray Message_Command(const QString& message, const QString& header, quint32 id);

// The presence code of a state name ("Online" NLN ...); nullopt for another name.
std::optional<QString> Presence_Code(const QString& stateName);

// The first presence, sent when the contact list is complete.
QString First_Presence_Command();

// ---- Passport login ------------------------------------------------------------------------

// "https://" and the text after "DALogin=" up to the next ","; empty when the header names none.
QString Login_Address(const QString& passportUrls);
// The authorisation header of the login request. The password is percent-encoded so that it
// cannot end the header or a field early.
QByteArray Authorization(const QString& siteUrlEncoded, const QString& account, const QString& password,
                         const QString& challenge);

struct Passport_Step {
    enum class Kind { Nothing, Failed, Redirect, Success };
    Kind kind = Kind::Nothing;
    QString text; // Redirect: the address; Success: the ticket
};
// What a login response (not the nexus's) means: its Authentication-Info, WWW-Authenticate and
// Location headers (empty when absent).
Passport_Step Read_Login_Response(const QString& authenticationInfo, const QString& wwwAuthenticate,
                                  const QString& location);
// "USR 4 TWN S " and the ticket, with the fixed id 4.
QByteArray Ticket_Command(const QString& ticket);

} // namespace MessengerProtocol
