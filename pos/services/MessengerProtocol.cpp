/*
 * Turns received messenger text into session changes and an ordered list of actions, and builds
 * the texts that go back, without touching a socket. The splitters cut the byte stream into whole
 * units; a server line then goes to Dispatch_Server_Line and a switchboard block to
 * Dispatch_Channel_Block. Both change the shared Session before they return, so it can be ahead of
 * what has been carried out. Login is a chain in which one answer triggers the next command while
 * the state goes through 2, 3, 4 and 5. A channel counts as taken through its tag or its open
 * flag, and the dispatchers set these as a conversation is set up.
 */
#include "MessengerProtocol.h"

#include <QCryptographicHash>
#include <QUrl>

namespace MessengerProtocol {

namespace {

// Takes an id from the server counter even if the text has no "*%*" in it, so it is for commands
// on the server connection only; channels count their own ids.
Action send(Session& s, const QString& text)
{
    Action a;
    a.kind = Action::Kind::Send;
    a.bytes = Build_Command(text, s.serverIds.Take());
    return a;
}

Action event(Action::Event e, const QString& text = {}, const QString& text2 = {}, int channel = -1, int number = 0)
{
    Action a;
    a.kind = Action::Kind::Event;
    a.event = e;
    a.text = text;
    a.text2 = text2;
    a.channel = channel;
    a.number = number;
    return a;
}

Action error(int number, const QString& text)
{
    return event(Action::Event::Error, text, {}, -1, number);
}

// A missing word reads as empty, so the dispatchers can index into a short line without checking
// its length first.
QString piece(const QStringList& pieces, int i)
{
    return i < pieces.size() ? pieces.at(i) : QString();
}

// "host:port" with a port of 1 to 65535; false otherwise.
bool hostPort(const QString& text, QString& host, quint16& port)
{
    // The last colon separates the port, and a colon at position 0 is refused because the host
    // would be empty. "ns.example:1863" gives "ns.example" and 1863; on failure host and port keep
    // their old values.
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    bool ok = false;
    const uint p = text.mid(colon + 1).toUInt(&ok);
    if (!ok || p == 0 || p > 65535)
        return false;
    host = text.left(colon);
    port = quint16(p);
    return true;
}

void changeState(Session& s, int state, QList<Action>& out)
{
    s.state = state;
    out << event(Action::Event::StateChanged);
}

// The end of the login, reached from SYN when no contacts are announced and otherwise from the
// last announced LST. The presence command comes first in the list, and state 5 is set before the
// LoggedOn event.
void logOn(Session& s, QList<Action>& out)
{
    out << send(s, First_Presence_Command());
    changeState(s, 5, out);
    out << event(Action::Event::LoggedOn) << event(Action::Event::ContactListChanged);
}

// The pointer leads into s.contacts and holds only until that vector is cleared or grows. Null
// means the address is not on the list.
Contact* listed(Session& s, const QString& address)
{
    Contact* found = nullptr;
    for (Contact& c : s.contacts)
        if (c.address.trimmed() == address)
            found = &c; // the last such entry
    return found;
}

} // namespace

quint32 Transaction_Counter::Take()
{
    const quint64 id = m_next;
    // The counter is 64 bits wide so that the comparison with the largest 32-bit id is exact.
    // After 4294967295 comes 1, so 0 is given only at the start or after Reset.
    m_next = id >= 4294967295ULL ? 1 : id + 1;
    return quint32(id);
}

QByteArray Build_Command(const QString& text, quint32 id)
{
    QString t = text;
    // "SYN *%* 0" with id 3 becomes "SYN 3 0" and CR LF. A text without the mark goes out
    // unchanged apart from the line end.
    t.replace(QStringLiteral("*%*"), QString::number(id));
    return t.toUtf8() + "\r\n";
}

QList<QByteArray> Line_Splitter::Feed(const QByteArray& bytes)
{
    m_pending += bytes;
    QList<QByteArray> out;
    // The loop only moves start forward, and the used bytes are removed once afterwards. Feeding
    // "VER 1\r\nCV" gives "VER 1" and keeps "CV" for the next call.
    qsizetype start = 0;
    for (qsizetype end; (end = m_pending.indexOf("\r\n", start)) >= 0; start = end + 2)
        out << m_pending.mid(start, end - start);
    m_pending.remove(0, start);
    // Whole lines are already out at this point, so the limit applies to the unfinished tail
    // alone.
    if (m_pending.size() > m_max)
        m_pending.clear();
    return out;
}

QList<QByteArray> Block_Splitter::Feed(const QByteArray& bytes)
{
    m_pending += bytes;
    QList<QByteArray> out;
    for (;;) {
        const qsizetype end = m_pending.indexOf("\r\n");
        if (end < 0)
            break;
        // The CR LF stays in the block, unlike in Line_Splitter. For "MSG a b 5\r\nhello" the line
        // end is at 9, length becomes 11, and with the payload of 5 the block is 16 bytes.
        qsizetype length = end + 2;
        if (m_pending.startsWith("MSG ")) {
            // The last word of the line is the payload's length in bytes.
            const QByteArray line = m_pending.left(end);
            bool ok = false;
            const qint64 payload = line.mid(line.lastIndexOf(' ') + 1).toLongLong(&ok);
            // A length that is unreadable, negative or above 1048576 is not waited for; the block
            // is then the command line alone.
            if (ok && payload >= 0 && payload <= 1 << 20) {
                // Nothing has been removed yet, so the next Feed parses the same line again with
                // more bytes behind it.
                if (m_pending.size() < length + payload)
                    break;
                length += payload;
            }
        }
        out << m_pending.left(length);
        m_pending.remove(0, length);
    }
    return out;
}

QString Md5_Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

int Session::Free_Channel() const
{
    // Both tests are needed: a channel opened for an outgoing call is open while its tag is still
    // empty, and after BYE the tag is empty while the channel may still be open.
    for (int i = kChannels - 1; i >= 0; --i)
        if (channels[size_t(i)].tag.isEmpty() && !channels[size_t(i)].open)
            return i;
    return -1;
}

// Pass a non-empty address, since an empty one equals the tag of a free channel.
int Session::Channel_Of(const QString& address) const
{
    for (int i = kChannels - 1; i >= 0; --i)
        if (channels[size_t(i)].tag == address)
            return i;
    return -1;
}

QString First_Presence_Command()
{
    return QStringLiteral("CHG *%* NLN ") + QLatin1String(kCapabilities) + QLatin1Char(' ');
}

QList<Action> Dispatch_Server_Line(Session& s, const QString& line)
{
    QList<Action> out;
    if (line.size() <= 2)
        return out;
    const QString command = line.left(3);
    const QString rest = line.mid(3);
    // The rest begins with the space after the command, so p[0] is empty and p[i] is the i-th word
    // after the command. In "XFR 3 NS host:1863", p[1] is "3" and p[3] is the address.
    const QStringList p = rest.split(QLatin1Char(' '));
    if (command == QLatin1String("VER")) {
        out << send(s, QStringLiteral("CVR *%* 0x0409 win 4.10 i386 MSNMSGR 6.2.0208 MSMSGS ") + s.account + QLatin1Char(' '));
    } else if (command == QLatin1String("CVR")) {
        out << send(s, QStringLiteral("USR *%* TWN I ") + s.account + QLatin1Char(' '));
    } else if (command == QLatin1String("XFR")) {
        // NS moves the client to a notification server, SB offers a switchboard for a call; if
        // both appear, NS is taken.
        const bool ns = rest.contains(QLatin1String("NS ")), sb = rest.contains(QLatin1String("SB "));
        if (!ns && !sb) {
            out << error(9004, QStringLiteral("Can't get NS or SB information"));
            return out;
        }
        QString host;
        quint16 port = 0;
        if (!hostPort(piece(p, 3).trimmed(), host, port))
            return out;
        if (ns) {
            Action a;
            a.kind = Action::Kind::Connect_Server;
            a.host = host;
            a.port = port;
            out << a;
            changeState(s, 2, out);
            return out;
        }
        const int ch = s.Free_Channel();
        if (ch < 0) {
            out << error(9002, QStringLiteral("Not enought free channel to connect"));
            return out;
        }
        Action a;
        a.kind = Action::Kind::Open_Channel;
        a.channel = ch;
        a.host = host;
        a.port = port;
        // The "*%*" stays in the text here because its id must come from the channel's counter,
        // not from serverIds.
        a.bytes = (QStringLiteral("USR *%* ") + s.account + QLatin1Char(' ') + piece(p, 5) + QLatin1Char(' ')).toUtf8();
        // Claims the channel at once, so that the next Free_Channel does not return it. Its tag is
        // set only when the switchboard answers USR with OK.
        s.channels[size_t(ch)].open = true;
        out << a;
    } else if (command == QLatin1String("USR")) {
        if (piece(p, 2) == QLatin1String("TWN")) {
            changeState(s, 3, out);
            Action a;
            a.kind = Action::Kind::Start_Passport;
            a.text = piece(p, 4);
            out << a;
        } else if (piece(p, 2) == QLatin1String("OK")) {
            out << send(s, QStringLiteral("SYN *%* 0"));
            s.loginName = piece(p, 3);
            s.nickName = piece(p, 4);
            changeState(s, 4, out);
        }
    } else if (command == QLatin1String("SYN")) {
        bool ok = false;
        const int count = piece(p, 3).trimmed().toInt(&ok);
        // A missing, unreadable or negative count becomes 0, which takes the path that finishes
        // the login at once.
        s.announced = ok && count > 0 ? count : 0;
        s.contacts.clear();
        s.contacts.reserve(size_t(s.announced));
        // No contacts means no LST line will finish the login: finish it here.
        if (s.announced == 0)
            logOn(s, out);
    } else if (command == QLatin1String("LSG")) {
        bool ok = false;
        const int group = piece(p, 1).toInt(&ok);
        // Only groups 0 to 7 have a place; another number leaves the names alone, yet the list
        // event is still sent.
        if (ok && group >= 0 && group < kGroups)
            s.groups[size_t(group)] = piece(p, 2);
        out << event(Action::Event::ContactListChanged);
    } else if (command == QLatin1String("LST")) {
        // The added "LST " and the rest's own leading space leave an empty word at index 1, so the
        // address is at 2, the nickname at 3 and the list number at 4.
        const QStringList w = (QStringLiteral("LST ") + rest).split(QLatin1Char(' '));
        // Lines beyond the announced count are dropped, so logOn runs once per SYN. Before the
        // first SYN the count is 0 and no LST is accepted.
        if (piece(w, 2).isEmpty() || int(s.contacts.size()) >= s.announced)
            return out;
        Contact c;
        c.address = piece(w, 2);
        c.nickname = piece(w, 3);
        c.list = quint8(piece(w, 4).toUInt());
        s.contacts.push_back(c);
        if (int(s.contacts.size()) == s.announced)
            logOn(s, out);
    } else if (command == QLatin1String("CHL")) {
        const QString challenge = piece(p, 2).trimmed();
        Action a;
        a.kind = Action::Kind::Send;
        // Built by hand because Build_Command would add CR LF at the end. The 32 is the length of
        // the hexadecimal digest, which follows the line with no line end of its own. The digest
        // covers the challenge first, then the client key.
        a.bytes = QStringLiteral("QRY %1 %2 32\r\n").arg(s.serverIds.Take()).arg(s.keys.productId).toUtf8() +
                  Md5_Hex((challenge + s.keys.clientKey).toUtf8()).toLatin1();
        out << a;
    } else if (command == QLatin1String("ILN") || command == QLatin1String("NLN")) {
        // ILN has a transaction id before the presence code and NLN does not, so its words sit one
        // place further on.
        const int at = command == QLatin1String("ILN") ? 2 : 1;
        if (Contact* c = listed(s, piece(p, at + 1))) {
            c->presence = piece(p, at);
            c->nickname = piece(p, at + 2);
            out << event(Action::Event::ContactListChanged);
        }
    } else if (command == QLatin1String("FLN")) {
        const QString address = piece(p, 1);
        if (Contact* c = listed(s, address)) {
            c->presence = QStringLiteral("FLN");
            c->nickname = address;
            out << event(Action::Event::ContactListChanged);
        }
    } else if (command == QLatin1String("RNG")) {
        // Ring is reported before a channel is sought, so the call is announced even if no channel
        // is free or the address is unusable.
        out << event(Action::Event::Ring, piece(p, 5), piece(p, 6));
        const int ch = s.Free_Channel();
        if (ch < 0) {
            out << event(Action::Event::TooManyConnectionRequest);
            return out;
        }
        QString host;
        quint16 port = 0;
        if (!hostPort(piece(p, 2), host, port))
            return out;
        Channel& c = s.channels[size_t(ch)];
        // Until IRO names the contact, the tag holds the words of the ANS command: account, p[4]
        // and p[1]. That also marks the channel as taken, and the same text is reused for the
        // bytes below.
        c.tag = s.account + QLatin1Char(' ') + piece(p, 4) + QLatin1Char(' ') + piece(p, 1);
        c.open = true;
        Action a;
        a.kind = Action::Kind::Open_Channel;
        a.channel = ch;
        a.host = host;
        a.port = port;
        a.bytes = (QStringLiteral("ANS *%* ") + c.tag).toUtf8();
        out << a;
    } else if (command == QLatin1String("OUT")) {
        Action a;
        a.kind = Action::Kind::Disconnect;
        out << a;
    } else {
        bool ok = false;
        const int number = command.toInt(&ok);
        // A three-digit command from 200 to 999 is an error reply if something follows it; other
        // unknown commands are ignored.
        if (ok && number >= 200 && number <= 999 && !rest.trimmed().isEmpty())
            out << error(number, QStringLiteral("WLM Error: See Documents"));
    }
    return out;
}

void Receive_Queue::Clear()
{
    for (Queue_Entry& e : m_entries)
        e = Queue_Entry{};
    m_write = m_read = 0;
}

std::optional<int> Receive_Queue::Push(const Queue_Entry& e)
{
    // The counters run on and wrap at 32 bits; their unsigned difference is still the unread
    // count. One place always stays unused, hence the limit of 2047.
    if (m_write - m_read >= kQueueSize - 1)
        return std::nullopt;
    // 2048 divides 2 to the 32nd, so positions continue without a jump when the counter wraps.
    // Count 2050 lands at position 2.
    const int at = int(m_write % kQueueSize);
    m_entries[size_t(at)] = e;
    ++m_write;
    return at;
}

std::optional<Queue_Entry> Receive_Queue::Fetch()
{
    if (m_read == m_write)
        return std::nullopt;
    // The entry is copied out and its slot is left as it was until a later Push overwrites it.
    return m_entries[size_t(m_read++ % kQueueSize)];
}

QList<Action> Dispatch_Channel_Block(Session& s, Receive_Queue& queue, int channel, const QByteArray& block)
{
    QList<Action> out;
    if (channel < 0 || channel >= kChannels)
        return out;
    Channel& c = s.channels[size_t(channel)];
    const QString text = QString::fromUtf8(block);
    // The block still carries its CR LF; cutting there keeps it out of the last word. Here w[0] is
    // the command itself, so words count from it.
    const QString firstLine = text.section(QStringLiteral("\r\n"), 0, 0);
    const QStringList w = firstLine.split(QLatin1Char(' '));
    const QString command = piece(w, 0);
    if (command == QLatin1String("USR")) {
        if (piece(w, 2) == QLatin1String("OK")) {
            // The switchboard has accepted the account, so the channel is now tagged with the
            // contact being called, and CAL invites that contact.
            c.tag = s.calling;
            Action a;
            a.kind = Action::Kind::Send_Channel;
            a.channel = channel;
            a.bytes = Build_Command(QStringLiteral("CAL *%* ") + s.calling + QLatin1Char(' '), c.ids.Take());
            out << a;
        }
    } else if (command == QLatin1String("IRO")) {
        c.tag = piece(w, 4);
        out << event(Action::Event::ContactConnected, c.tag, {}, channel);
    } else if (command == QLatin1String("MSG")) {
        // What is queued begins right after "MSG" and includes the rest of the command line, the
        // headers and the body.
        const QString rest = text.mid(3);
        if (rest.contains(QLatin1String("text/x-msmsgscontrol"))) {
            // Control messages are reported as typing and never take a place in the queue.
            out << event(Action::Event::ContactTyping, c.tag, {}, channel);
        } else if (const std::optional<int> at = queue.Push({c.tag, channel, rest})) {
            out << event(Action::Event::NewMessageReceived, {}, {}, channel, *at);
        } else {
            out << event(Action::Event::MessageQueueOverflow);
        }
    } else if (command == QLatin1String("BYE") || command == QLatin1String("JOI")) {
        const QString who = piece(w, 1);
        const bool joined = command == QLatin1String("JOI");
        // The contact matches when the word begins with its address, so text after the address
        // does not matter. The test for empty keeps an entry without an address from matching
        // everyone.
        for (Contact& contact : s.contacts)
            if (!contact.address.isEmpty() && who.startsWith(contact.address))
                contact.inConversation = joined;
        if (joined) {
            out << event(Action::Event::ContactJoined, who);
        } else {
            // The event must be built before the tag is cleared, because it carries the tag as the
            // contact's address.
            out << event(Action::Event::ContactDisconnected, c.tag, {}, channel);
            c.tag.clear();
            Action a;
            a.kind = Action::Kind::Close_Channel;
            a.channel = channel;
            out << a;
        }
    }
    return out;
}

QString Plain_Text_Header()
{
    return QStringLiteral("MIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
                          "X-MMS-IM-Format: FN=Arial; EF=; CO=0; CS=0; PF=22\r\n\r\n");
}

QByteArray Message_Command(const QString& message, const QString& header, quint32 id)
{
    // The length counts the bytes that go out, not the characters.
    const QByteArray block = ((header.isEmpty() ? Plain_Text_Header() : header) + message).toUtf8();
    // The id is put into the command line only, so "*%*" or "%1" typed in a message goes out as
    // written. The plain-text header is 113 bytes, so the message "Hé" (3 bytes) with id 7 gives
    // "MSG 7 N 116". No CR LF follows the block.
    return QStringLiteral("MSG %1 N %2\r\n").arg(id).arg(block.size()).toUtf8() + block;
}

std::optional<QString> Presence_Code(const QString& stateName)
{
    static const std::pair<const char*, const char*> codes[] = {
        {"Online", "NLN"}, {"Offline", "FLN"},  {"Hidden", "HDN"},           {"Busy", "BSY"},     {"Idle", "IDL"},
        {"BeRightBack", "BRB"}, {"AwayFromComputer", "AWY"}, {"OnThePhone", "PHN"}, {"OutToLunch", "LUN"},
    };
    // Names are compared exactly, including case, so "online" gives nullopt.
    for (const auto& [name, code] : codes)
        if (stateName == QLatin1String(name))
            return QString::fromLatin1(code);
    return std::nullopt;
}

QString Login_Address(const QString& passportUrls)
{
    const int at = passportUrls.indexOf(QLatin1String("DALogin="));
    if (at < 0)
        return {};
    const int start = at + 8;
    const int end = passportUrls.indexOf(QLatin1Char(','), start);
    const QString address = passportUrls.mid(start, end < 0 ? -1 : end - start).trimmed();
    return address.isEmpty() ? QString() : QStringLiteral("https://") + address;
}

QByteArray Authorization(const QString& siteUrlEncoded, const QString& account, const QString& password,
                         const QString& challenge)
{
    // In the account only "@" is rewritten. The site address goes in as given, so it must arrive
    // already encoded, while a password "a,b" becomes "a%2Cb". The challenge is appended unchanged
    // as the last part.
    QString signIn = account;
    signIn.replace(QLatin1Char('@'), QLatin1String("%40"));
    return "Passport1.4 OrgVerb=GET,OrgURL=" + siteUrlEncoded.toUtf8() + ",sign-in=" + signIn.toUtf8() +
           ",pwd=" + QUrl::toPercentEncoding(password) + "," + challenge.toUtf8();
}

Passport_Step Read_Login_Response(const QString& authenticationInfo, const QString& wwwAuthenticate,
                                  const QString& location)
{
    Passport_Step step;
    // Without Authentication-Info only an explicit failed status counts as Failed; anything else
    // stays Nothing.
    if (authenticationInfo.isEmpty()) {
        if (wwwAuthenticate.contains(QLatin1String("Passport1.4 da-status=failed")))
            step.kind = Passport_Step::Kind::Failed;
        return step;
    }
    if (authenticationInfo.contains(QLatin1String("Passport1.4 da-status=redir"))) {
        step.kind = Passport_Step::Kind::Redirect;
        step.text = location;
    } else if (authenticationInfo.contains(QLatin1String("Passport1.4 da-status=success"))) {
        // The ticket is what stands between the first and the last apostrophe: from-PP='t=1&p=2'
        // gives t=1&p=2. Without two apostrophes the step is still Success, but its text is empty.
        const int first = authenticationInfo.indexOf(QLatin1Char('\''));
        const int last = authenticationInfo.lastIndexOf(QLatin1Char('\''));
        step.kind = Passport_Step::Kind::Success;
        step.text = first >= 0 && last > first ? authenticationInfo.mid(first + 1, last - first - 1) : QString();
    }
    return step;
}

QByteArray Ticket_Command(const QString& ticket)
{
    // The id is part of the text, so serverIds does not advance here.
    return "USR 4 TWN S " + ticket.toUtf8() + "\r\n";
}

} // namespace MessengerProtocol
