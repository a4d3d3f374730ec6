// The messenger protocol without sockets: ids, lines, the login's steps, presences, the
// switchboard blocks, the receive queue and the passport headers.
#include "MessengerProtocol.h"

#include <QCryptographicHash>
#include <gtest/gtest.h>

using namespace MessengerProtocol;
using Kind = Action::Kind;
using Event = Action::Event;

namespace {

const QString kAccount = QStringLiteral("kasa@ornek.example");

// A session as before the first server line, with its counter at 0. Tests of later stages set
// state, contacts or counter by hand instead of playing the whole login.
Session session()
{
    Session s;
    s.account = kAccount;
    s.keys = {QStringLiteral("PRD7QK2M9XZ4WB8T"), QStringLiteral("Kt4#pX9!vR2mZ7qL")};
    return s;
}

// The bytes to be written, in order, for the server and the channels alike. The first command of
// an Open_Channel action is not among them.
QList<QByteArray> sent(const QList<Action>& actions)
{
    QList<QByteArray> out;
    for (const Action& a : actions)
        if (a.kind == Kind::Send || a.kind == Kind::Send_Channel)
            out << a.bytes;
    return out;
}

QList<Event> events(const QList<Action>& actions)
{
    QList<Event> out;
    for (const Action& a : actions)
        if (a.kind == Kind::Event)
            out << a.event;
    return out;
}

// Runs the lines through one session, so each sees what the earlier ones left, and joins their
// actions in order.
QList<Action> feed(Session& s, const QStringList& lines)
{
    QList<Action> out;
    for (const QString& l : lines)
        out += Dispatch_Server_Line(s, l);
    return out;
}

} // namespace

TEST(MessengerIds, CountFromZeroAndAfterTheLastStartAgainAtOne)
{
    Transaction_Counter c;
    EXPECT_EQ(c.Take(), 0u);
    EXPECT_EQ(c.Take(), 1u);
    // Starts two below 2^32, so the third Take is the one that wraps: 4294967294, 4294967295, then
    // 1. The 0 is handed out only at the very start.
    Transaction_Counter end(4294967294ULL);
    EXPECT_EQ(end.Take(), 4294967294u);
    EXPECT_EQ(end.Take(), 4294967295u);
    EXPECT_EQ(end.Take(), 1u);
    // Every *%* in a template gets the same id, and the line end is added here.
    EXPECT_EQ(Build_Command(QStringLiteral("CHG *%* NLN *%*"), 7), QByteArray("CHG 7 NLN 7\r\n"));
}

TEST(MessengerLines, LinesCutBetweenReadsAreJoined)
{
    Line_Splitter split;
    EXPECT_TRUE(split.Feed("VER 0 MSN").isEmpty());
    // The second line's carriage return has come but not its line feed, so the line is held back
    // until the next Feed.
    EXPECT_EQ(split.Feed("P8 CVR0\r\nCVR 1 6.2\r"), (QList<QByteArray>{"VER 0 MSNP8 CVR0"}));
    EXPECT_EQ(split.Feed("\nUSR 2 OK\r\n"), (QList<QByteArray>{"CVR 1 6.2", "USR 2 OK"}));
    // An endless line is dropped rather than kept growing.
    Line_Splitter small(8);
    // Ten bytes without a line end exceed the limit of 8. They are thrown away, so the next line
    // comes out clean and not stuck to their remains.
    EXPECT_TRUE(small.Feed("0123456789").isEmpty());
    EXPECT_EQ(small.Feed("OUT\r\n"), (QList<QByteArray>{"OUT"}));
}

TEST(MessengerLines, SwitchboardMessagesCarryTheirPayloadWhole)
{
    Block_Splitter split;
    // "Çiçek" has five letters but seven bytes in UTF-8, so the declared length is 28 and not 26.
    const QByteArray payload = "MIME-Version: 1.0\r\n\r\nÇiçek";
    const QByteArray msg = "MSG ayse@ornek.example Ayse " + QByteArray::number(payload.size()) + "\r\n" + payload;
    // The first 20 bytes end inside the address, before the length is known.
    EXPECT_TRUE(split.Feed(msg.left(20)).isEmpty());
    EXPECT_TRUE(split.Feed(msg.mid(20, msg.size() - 21)).isEmpty()); // the payload's last byte missing
    // The last byte arrives together with the next command, and the two must come out as separate
    // blocks. Unlike Line_Splitter, this one keeps the line ends.
    EXPECT_EQ(split.Feed(msg.right(1) + "BYE ayse@ornek.example\r\n"),
              (QList<QByteArray>{msg, "BYE ayse@ornek.example\r\n"}));
}

TEST(MessengerLogin, TranscriptFromDispatchToLoggedOn)
{
    // One session runs through the whole test, so each step needs the ones before it. The ids
    // count on from 0 over the commands sent: CVR 0, USR 1, SYN 2, CHG 3. The numbers in the
    // server's own lines do not matter to them.
    Session s = session();
    EXPECT_EQ(sent(Dispatch_Server_Line(s, QStringLiteral("VER 0 MSNP8 CVR0"))),
              (QList<QByteArray>{"CVR 0 0x0409 win 4.10 i386 MSNMSGR 6.2.0208 MSMSGS kasa@ornek.example \r\n"}));
    EXPECT_EQ(sent(Dispatch_Server_Line(s, QStringLiteral("CVR 1 6.2.0208 6.2.0208 6.2.0208 http://x http://y"))),
              (QList<QByteArray>{"USR 1 TWN I kasa@ornek.example \r\n"}));

    QList<Action> a = Dispatch_Server_Line(s, QStringLiteral("XFR 2 NS 127.0.0.1:40001 0 127.0.0.1:1863"));
    ASSERT_FALSE(a.isEmpty());
    EXPECT_EQ(a[0].kind, Kind::Connect_Server);
    EXPECT_EQ(a[0].host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(a[0].port, 40001);
    EXPECT_EQ(s.state, 2);

    // Everything after the S is handed to the passport step unchanged, as it becomes part of the
    // login header.
    a = Dispatch_Server_Line(s, QStringLiteral("USR 5 TWN S lc=1033,id=507,tw=40,ct=1,kpp=1,kv=5"));
    EXPECT_EQ(s.state, 3);
    ASSERT_EQ(a.last().kind, Kind::Start_Passport);
    EXPECT_EQ(a.last().text, QStringLiteral("lc=1033,id=507,tw=40,ct=1,kpp=1,kv=5"));

    // The 4 is the fixed id with which Ticket_Command sends the ticket.
    a = Dispatch_Server_Line(s, QStringLiteral("USR 4 OK kasa@ornek.example Kasa%20Bir 1 0"));
    EXPECT_EQ(sent(a), (QList<QByteArray>{"SYN 2 0\r\n"}));
    EXPECT_EQ(s.loginName, kAccount);
    EXPECT_EQ(s.nickName, QStringLiteral("Kasa%20Bir"));
    EXPECT_EQ(s.state, 4);

    // The third number of SYN, 3, is the count of contacts to wait for. Two LST lines are
    // therefore not enough to end the login.
    a = feed(s, {QStringLiteral("SYN 6 12 3 2"), QStringLiteral("LSG 0 Arkadaşlar 0"), QStringLiteral("LSG 8 Fazla 0"),
                 QStringLiteral("LST ayse@ornek.example Ay%C5%9Fe 11 0"), QStringLiteral("LST mehmet@ornek.example Mehmet 3 0")});
    EXPECT_EQ(s.state, 4); // two of three
    EXPECT_EQ(s.groups[0], QStringLiteral("Arkadaşlar"));
    for (int i = 1; i < kGroups; ++i)
        EXPECT_TRUE(s.groups[size_t(i)].isEmpty()); // group 8 is no group
    a = Dispatch_Server_Line(s, QStringLiteral("LST zeynep@ornek.example Zeynep 11 0"));
    EXPECT_EQ(sent(a), (QList<QByteArray>{"CHG 3 NLN 805306412 \r\n"}));
    EXPECT_EQ(s.state, 5);
    // The order matters to whoever carries the actions out: the state changes first, then the
    // log-on is told, then the list.
    EXPECT_EQ(events(a), (QList<Event>{Event::StateChanged, Event::LoggedOn, Event::ContactListChanged}));
    ASSERT_EQ(s.contacts.size(), 3u);
    EXPECT_EQ(s.contacts[0].nickname, QStringLiteral("Ay%C5%9Fe"));
    EXPECT_EQ(s.contacts[0].list, 11);
    EXPECT_EQ(s.contacts[2].presence, QStringLiteral("FLN"));
    // A line past the announced count changes nothing.
    EXPECT_TRUE(Dispatch_Server_Line(s, QStringLiteral("LST fazla@ornek.example F 1 0")).isEmpty());
    EXPECT_EQ(s.contacts.size(), 3u);
}

TEST(MessengerLogin, AnEmptyContactListEndsTheLogin)
{
    Session s = session();
    // Skips the earlier steps; 4 is the state in which the contact list is awaited.
    s.state = 4;
    // With no contacts announced no LST line will follow, so SYN itself has to do what the last
    // LST does otherwise.
    const QList<Action> a = Dispatch_Server_Line(s, QStringLiteral("SYN 6 12 0 0"));
    EXPECT_EQ(s.state, 5);
    EXPECT_EQ(sent(a), (QList<QByteArray>{"CHG 0 NLN 805306412 \r\n"}));
    EXPECT_TRUE(events(a).contains(Event::LoggedOn));
}

TEST(MessengerLogin, ChallengeAnswerIsTheMd5OfChallengeAndKey)
{
    Session s = session();
    // The answer takes its id from this counter, hence QRY 9; the 0 in the CHL line is not used
    // for it.
    s.serverIds = Transaction_Counter(9);
    const QList<Action> a = Dispatch_Server_Line(s, QStringLiteral("CHL 0 29409134351025259292"));
    const QByteArray md5 =
        QCryptographicHash::hash("29409134351025259292Kt4#pX9!vR2mZ7qL", QCryptographicHash::Md5).toHex();
    // The first key names the client in the command, while the second goes into the hash only. No
    // line end follows the 32 digits.
    EXPECT_EQ(sent(a), (QList<QByteArray>{"QRY 9 PRD7QK2M9XZ4WB8T 32\r\n" + md5}));
    // RFC 1321's own examples.
    EXPECT_EQ(Md5_Hex(""), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(Md5_Hex("message digest"), QStringLiteral("f96b697d7cb7938d525a2f31aaf161d0"));
}

TEST(MessengerLogin, ServerErrorsAndUnknownTransfers)
{
    Session s = session();
    // A line that begins with a known error number becomes one error action. The number 199 gives
    // nothing, and neither does 911 without a second word.
    QList<Action> a = Dispatch_Server_Line(s, QStringLiteral("911 5"));
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0].number, 911);
    EXPECT_EQ(a[0].text, QStringLiteral("WLM Error: See Documents"));
    EXPECT_TRUE(Dispatch_Server_Line(s, QStringLiteral("199 5")).isEmpty());
    EXPECT_TRUE(Dispatch_Server_Line(s, QStringLiteral("911")).isEmpty());
    // XX is neither a notification server nor a switchboard, so the transfer is reported as error
    // 9004.
    a = Dispatch_Server_Line(s, QStringLiteral("XFR 3 XX 127.0.0.1:1 0"));
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0].number, 9004);
    // A blank or broken address does nothing.
    EXPECT_TRUE(Dispatch_Server_Line(s, QStringLiteral("XFR 3 NS  0")).isEmpty());
    // 99999 is above the highest port, 65535.
    EXPECT_TRUE(Dispatch_Server_Line(s, QStringLiteral("XFR 3 SB 127.0.0.1:99999 CKI c")).isEmpty());
    EXPECT_EQ(Dispatch_Server_Line(s, QStringLiteral("OUT")).value(0).kind, Kind::Disconnect);
}

TEST(MessengerPresence, ContactsAndOwnState)
{
    Session s = session();
    // Sets count and contacts as a finished login would have left them.
    s.announced = 2;
    s.contacts = {Contact{QStringLiteral("ayse@ornek.example"), QStringLiteral("A"), 11},
                  Contact{QStringLiteral("ali@ornek.example"), QStringLiteral("B"), 11}};
    // ILN has an id before the presence code and NLN has none, so the address is the fourth word
    // in one and the third in the other.
    feed(s, {QStringLiteral("ILN 9 BSY ayse@ornek.example Ay%C5%9Fe 0"), QStringLiteral("NLN AWY ali@ornek.example Ali 0")});
    EXPECT_EQ(s.contacts[0].presence, QStringLiteral("BSY"));
    EXPECT_EQ(s.contacts[0].nickname, QStringLiteral("Ay%C5%9Fe"));
    EXPECT_EQ(s.contacts[1].presence, QStringLiteral("AWY"));
    Dispatch_Server_Line(s, QStringLiteral("FLN ali@ornek.example"));
    EXPECT_EQ(s.contacts[1].presence, QStringLiteral("FLN"));
    // FLN brings no nickname, so the address takes its place.
    EXPECT_EQ(s.contacts[1].nickname, QStringLiteral("ali@ornek.example"));
    EXPECT_TRUE(Dispatch_Server_Line(s, QStringLiteral("NLN NLN yabanci@ornek.example Y 0")).isEmpty());

    EXPECT_EQ(Presence_Code(QStringLiteral("OutToLunch")), QStringLiteral("LUN"));
    // The result is empty for a name that is not in the table, so the caller can refuse it instead
    // of sending a wrong code.
    EXPECT_EQ(Presence_Code(QStringLiteral("Away")), std::nullopt);
}

TEST(MessengerSwitchboard, RingAnswerConversationAndGoodbye)
{
    Session s = session();
    s.announced = 1;
    s.contacts = {Contact{QStringLiteral("ayse@ornek.example"), QStringLiteral("A"), 11}};
    QList<Action> a = Dispatch_Server_Line(
        s, QStringLiteral("RNG 1175 127.0.0.1:40002 CKI 8491.5204 ayse@ornek.example Ay%C5%9Fe"));
    ASSERT_EQ(a.size(), 2);
    EXPECT_EQ(a[0].event, Event::Ring);
    EXPECT_EQ(a[0].text, QStringLiteral("ayse@ornek.example"));
    EXPECT_EQ(a[1].kind, Kind::Open_Channel);
    EXPECT_EQ(a[1].channel, kChannels - 1); // the highest free channel
    // The *%* stays in place because the id comes from the new channel's own counter, once its
    // connection is used.
    EXPECT_EQ(a[1].bytes, QByteArray("ANS *%* kasa@ornek.example 8491.5204 1175"));

    Receive_Queue q;
    // IRO ties the channel to the contact; from here on Channel_Of finds it by address.
    a = Dispatch_Channel_Block(s, q, 63, "IRO 1 1 1 ayse@ornek.example Ay%C5%9Fe\r\n");
    EXPECT_EQ(s.channels[63].tag, QStringLiteral("ayse@ornek.example"));
    EXPECT_EQ(s.Channel_Of(QStringLiteral("ayse@ornek.example")), 63);
    // A second channel with the same contact, set by hand to show which one wins.
    s.channels[2].tag = QStringLiteral("ayse@ornek.example");
    EXPECT_EQ(s.Channel_Of(QStringLiteral("ayse@ornek.example")), 63); // the higher of two
    s.channels[2].tag.clear();

    // Typing is told, not queued; a message is queued with its contact and channel.
    a = Dispatch_Channel_Block(s, q, 63, "MSG ayse@ornek.example A 40\r\nContent-Type: text/x-msmsgscontrol\r\n\r\n");
    EXPECT_EQ(events(a), (QList<Event>{Event::ContactTyping}));
    // Nothing may wait in the queue after a typing notice.
    EXPECT_EQ(q.unread(), 0u);
    a = Dispatch_Channel_Block(s, q, 63, "MSG ayse@ornek.example A 5\r\nSelam");
    EXPECT_EQ(events(a), (QList<Event>{Event::NewMessageReceived}));
    const std::optional<Queue_Entry> e = q.Fetch();
    ASSERT_TRUE(e);
    EXPECT_EQ(e->contact, QStringLiteral("ayse@ornek.example"));
    EXPECT_EQ(e->channel, 63);
    EXPECT_TRUE(e->message.endsWith(QStringLiteral("Selam")));

    Dispatch_Channel_Block(s, q, 63, "JOI ayse@ornek.example Ay%C5%9Fe\r\n");
    EXPECT_TRUE(s.contacts[0].inConversation);
    a = Dispatch_Channel_Block(s, q, 63, "BYE ayse@ornek.example\r\n");
    EXPECT_FALSE(s.contacts[0].inConversation);
    EXPECT_TRUE(s.channels[63].tag.isEmpty());
    // Closing comes last, so the contact's address can still be told in the first action after the
    // tag is cleared.
    EXPECT_EQ(a.last().kind, Kind::Close_Channel);
    EXPECT_EQ(a.first().text, QStringLiteral("ayse@ornek.example"));
}

TEST(MessengerSwitchboard, NoFreeChannel)
{
    Session s = session();
    // A channel counts as taken as soon as its tag is not empty, whatever it holds.
    for (Channel& c : s.channels)
        c.tag = QStringLiteral("x");
    // The ring is told even though it cannot be answered.
    EXPECT_EQ(events(Dispatch_Server_Line(s, QStringLiteral("RNG 1 127.0.0.1:40002 CKI 1.2 a@b A"))),
              (QList<Event>{Event::Ring, Event::TooManyConnectionRequest}));
    // For a call of our own the same shortage is an error, 9002, and not an event.
    const QList<Action> a = Dispatch_Server_Line(s, QStringLiteral("XFR 9 SB 127.0.0.1:40002 CKI 1.2"));
    ASSERT_EQ(a.size(), 1);
    EXPECT_EQ(a[0].number, 9002);
}

TEST(MessengerQueue, HoldsAtMost2047Unread)
{
    Receive_Queue q;
    // Push returns the position it used, and positions start at 0.
    for (int i = 0; i < 2047; ++i)
        ASSERT_EQ(q.Push({QStringLiteral("a"), 1, QString::number(i)}), i);
    EXPECT_EQ(q.Push({QStringLiteral("a"), 1, QStringLiteral("2048th")}), std::nullopt);
    EXPECT_EQ(q.Fetch()->message, QStringLiteral("0"));
    // After one fetch there is room again; positions run round the 2048 entries.
    EXPECT_EQ(q.Push({QStringLiteral("a"), 1, QStringLiteral("again")}), 2047);
    // The push before this one took position 2047 and brought the unread count back to 2047, so
    // the queue is full again.
    EXPECT_EQ(q.Push({QStringLiteral("a"), 1, QStringLiteral("more")}), std::nullopt);
    // Takes out messages 1 to 2046, which leaves "again" as the last one. The refused pushes left
    // no trace between them.
    for (int i = 1; i < 2047; ++i)
        q.Fetch();
    EXPECT_EQ(q.Fetch()->message, QStringLiteral("again"));
    EXPECT_EQ(q.Fetch(), std::nullopt);
}

TEST(MessengerSend, LengthIsTheEncodedBlocksBytes)
{
    const QString turkish = QStringLiteral("Sipariş yolda: çiğ köfte, ıspanak, üç ayran");
    // An empty header argument stands for the plain text header.
    const QByteArray cmd = Message_Command(turkish, {}, 3);
    const QByteArray block = (Plain_Text_Header() + turkish).toUtf8();
    EXPECT_EQ(cmd, "MSG 3 N " + QByteArray::number(block.size()) + "\r\n" + block);
    EXPECT_GT(block.size(), (Plain_Text_Header() + turkish).size()); // more bytes than characters
    // The six bytes are H, two line ends of two bytes each, and x.
    EXPECT_EQ(Message_Command(QStringLiteral("x"), QStringLiteral("H\r\n\r\n"), 0), QByteArray("MSG 0 N 6\r\nH\r\n\r\nx"));
}

TEST(MessengerPassport, HeadersOfTheLogin)
{
    EXPECT_EQ(Login_Address(QStringLiteral("DARealm=Passport.Net,DALogin=login.example/login2.srf,DAReg=x")),
              QStringLiteral("https://login.example/login2.srf"));
    EXPECT_EQ(Login_Address(QStringLiteral("DARealm=Passport.Net")), QString());
    // The site address comes already encoded and must not be encoded twice. The account and the
    // password are encoded here: the at sign becomes %40, the comma %2C and the space %20. The
    // server's own parameters follow as they are.
    EXPECT_EQ(Authorization(QStringLiteral("http%3A%2F%2Fsite%2F"), kAccount, QStringLiteral("p,w d"), QStringLiteral("ct=1")),
              QByteArray("Passport1.4 OrgVerb=GET,OrgURL=http%3A%2F%2Fsite%2F,sign-in=kasa%40ornek.example,"
                         "pwd=p%2Cw%20d,ct=1"));

    // The first two fields stand for the Authentication-Info and WWW-Authenticate headers; an
    // empty string means that the header was absent.
    struct Case {
        const char* info;
        const char* www;
        Passport_Step::Kind kind;
        const char* text;
    };
    const Case cases[] = {
        {"", "Passport1.4 da-status=failed,srealm=Passport.NET", Passport_Step::Kind::Failed, ""},
        {"", "", Passport_Step::Kind::Nothing, ""},
        {"Passport1.4 da-status=redir", "", Passport_Step::Kind::Redirect, "https://other.example/login.srf"},
        {"Passport1.4 da-status=success,tname=MSPAuth,from-PP='t=53*1hAu8&p=5',ru=http://x",
         "", Passport_Step::Kind::Success, "t=53*1hAu8&p=5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.info);
        // The same Location is passed in every case, so the table also shows that it is used for a
        // redirect and not for a success.
        const Passport_Step step = Read_Login_Response(QString::fromUtf8(c.info), QString::fromUtf8(c.www),
                                                       QStringLiteral("https://other.example/login.srf"));
        EXPECT_EQ(step.kind, c.kind);
        // Failed and Nothing carry no text that matters, so theirs is not compared.
        if (c.kind == Passport_Step::Kind::Redirect || c.kind == Passport_Step::Kind::Success) {
            EXPECT_EQ(step.text, QString::fromUtf8(c.text));
        }
    }
    EXPECT_EQ(Ticket_Command(QStringLiteral("t=1&p=2")), QByteArray("USR 4 TWN S t=1&p=2\r\n"));
}
