// One exchange with the web ordering service against the test peer: what is posted, what is
// read back, and how every failure shows (empty reply, log line, notice), never a password.

#include "FileModes.h"
#include "TestZestroPeer.h"
#include "ZestroTransport.h"
#include "ZestroWire.h"

#include <QDateTime>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Sends requests through one ZestroTransport to a peer that answers from settable replies, delays
// and statuses and keeps what it was sent. The transport reports through four hooks, and the
// fixture stores what they pass in one Sink; a test sets the peer up, sends, then compares the
// reply, the sink and the peer's records. A test that sends several times puts a fresh Sink in
// place first where old lines could satisfy or spoil a check. The last two tests need no peer:
// they write daily logs into a temporary directory and check file names, bytes and modes.
struct Sink {
    QStringList log;
    QList<QPair<int, QString>> notices;
    int packets = 0;
    QString status;
    bool statusError = false;
};

class ZestroTransportTest : public testing::Test
{
protected:
    ZestroTransportTest()
        : transport(ZestroTransport::Hooks{
              [this](const QString& line) { sink.log << line; },
              [this](int type, const QString& text) { sink.notices.append({type, text}); },
              [this] { ++sink.packets; },
              [this](const QString& text, bool error) {
                  // An empty status text is dropped, so the sink keeps the last text that said
                  // something, with its error flag; a later empty one would otherwise wipe what
                  // the tests compare.
                  if (!text.isEmpty()) {
                      sink.status = text;
                      sink.statusError = error;
                  }
              }})
    {
        // The server is given with spaces on both sides, so every test that reaches the peer also
        // relies on the transport coping with them.
        transport.setServer(QStringLiteral("  ") + peer.server() + QStringLiteral(" "));
        TestZestroPeer::Set_Waits(transport, TestZestroPeer::kAnswerWaitMs);
    }

    // Finds the text anywhere inside a line, while sink.log.contains() matches only a line that is
    // equal as a whole. The checks that something is absent need this looser search.
    bool logMentions(const QString& text) const
    {
        for (const QString& line : sink.log)
            if (line.contains(text))
                return true;
        return false;
    }

    TestZestroPeer peer;
    // Declared before the transport, so it is built first and destroyed last: the hooks write into
    // it for as long as the transport lives.
    Sink sink;
    ZestroTransport transport;
};

TEST_F(ZestroTransportTest, PostsTheHexBodyToTheScript)
{
    peer.replies[QStringLiteral("ORDDEL")] = "<ORDER:SUCCESS:";
    // Ş, ş and ı are outside Latin-1, so finding the same text at the peer shows that the encoding
    // carries them through.
    const QString request = QStringLiteral("ORDDEL$${sx_orh_member_sequence=12}{sx_note=Şişli}");
    EXPECT_EQ(transport.SendTheData(request), QStringLiteral("<ORDER:SUCCESS:"));
    ASSERT_EQ(peer.exchanges.size(), 1);
    const TestZestroPeer::Exchange& e = peer.exchanges.first();
    EXPECT_TRUE(e.head.startsWith("POST /php/execute-query-v13.php "));
    EXPECT_EQ(e.headers.value("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(e.body, ZestroWire::Hex_Encode(request));
    EXPECT_EQ(e.text, request);
    EXPECT_EQ(e.fields.value(QStringLiteral("sx_orh_member_sequence")), QStringLiteral("12"));
    EXPECT_EQ(sink.packets, 1);
    EXPECT_TRUE(transport.linked());
    EXPECT_EQ(sink.status, QStringLiteral("Transfer Tamamlandı"));
    // The line is compared whole: label, tab, request text, tab, and the hex body as posted.
    EXPECT_TRUE(sink.log.contains(QStringLiteral("Inet1 POST:\t") + request + u'\t'
                                  + QString::fromLatin1(ZestroWire::Hex_Encode(request))));
    EXPECT_TRUE(sink.log.contains(QStringLiteral("Inet1 RECEIVED:\t<ORDER:SUCCESS:")));
    EXPECT_TRUE(sink.notices.isEmpty());
}

TEST_F(ZestroTransportTest, RepliesAreReadAsWindows1254)
{
    // In Windows-1254 the bytes DE and FD are Ş and ı; read as Latin-1 they would come out as Þ
    // and ý.
    peer.replies[QStringLiteral("CLRITM")] = "tResult:1 \xDE\xFD";
    EXPECT_EQ(transport.SendDataToZestro(QStringLiteral("CLRITM$$"), QStringLiteral("ClearItemRecords")),
              QStringLiteral("tResult:1 Şı"));
    // The long form logs no body.
    EXPECT_TRUE(sink.log.contains(QStringLiteral("Inet1 POST:\tCLRITM$$")));
}

TEST_F(ZestroTransportTest, FailuresGiveAnEmptyReplyLoggedAndNoticed)
{
    enum Failure { Stall, Late, HttpError, TooLong };
    // Each pass sets every knob again, so nothing is left from the pass before. Late, for example,
    // runs with no stall, a delay of 5000 ms, the short wait, status 200 and the large cap.
    for (Failure f : {Stall, Late, HttpError, TooLong}) {
        SCOPED_TRACE(int(f));
        peer.stall = f == Stall;
        peer.delayMs = f == Late ? 5000 : 0;
        TestZestroPeer::Set_Waits(transport, f == Stall || f == Late ? TestZestroPeer::kStallWaitMs
                                                                     : TestZestroPeer::kAnswerWaitMs);
        peer.status = f == HttpError ? 300 : 200;
        // The HttpError pass sends a readable "ok" with status 300, so only the status can make it
        // fail. The TooLong pass sends 4096 bytes against a cap of 1024.
        peer.replies[QStringLiteral("ORDDEL")] = f == TooLong ? QByteArray(4096, 'A') : QByteArray("ok");
        transport.replyCap = f == TooLong ? 1024 : 8 * 1024 * 1024;
        sink = Sink{};
        // Set by hand, so that the false found below comes from this failure and not from the pass
        // before.
        transport.setLinked(true);
        EXPECT_EQ(transport.SendTheData(QStringLiteral("ORDDEL$$")), QString());
        EXPECT_FALSE(transport.linked());
        EXPECT_EQ(sink.status, QStringLiteral("İletişim Hatası"));
        EXPECT_TRUE(sink.statusError);
        EXPECT_TRUE(sink.log.contains(QStringLiteral("Inet1 ERROR: SendTheData()")));
        EXPECT_FALSE(logMentions(QStringLiteral("Inet1 RECEIVED:")));

        // The long form meets the same failure with an empty sink. It adds a notice of type 0 and
        // a log line, both ending in the label given as the second argument.
        sink = Sink{};
        EXPECT_EQ(transport.SendDataToZestro(QStringLiteral("ORDDEL$$"), QStringLiteral("LoadItems")), QString());
        EXPECT_TRUE(sink.notices.contains(qMakePair(0, QStringLiteral("Internet Bağlantı Problemi : LoadItems"))));
        EXPECT_TRUE(sink.log.contains(QStringLiteral("Inet1 Receive ERROR : LoadItems")));
    }
}

TEST_F(ZestroTransportTest, ALateReplyNeverReachesTheNextExchange)
{
    // The first answer is held for 3000 ms, and the test needs kStallWaitMs to be shorter than
    // that, so that the first call gives up while its answer is still to come.
    peer.delayMs = 3000;
    TestZestroPeer::Set_Waits(transport, TestZestroPeer::kStallWaitMs);
    peer.replies[QStringLiteral("ORDDEL")] = "birinci";
    EXPECT_EQ(transport.SendTheData(QStringLiteral("ORDDEL$$")), QString());
    peer.delayMs = 0;
    TestZestroPeer::Set_Waits(transport, TestZestroPeer::kAnswerWaitMs);
    peer.replies[QStringLiteral("ORDDEL")] = "ikinci";
    // The two answers differ, so a leftover of the first exchange read as the reply to the second
    // would show here.
    EXPECT_EQ(transport.SendTheData(QStringLiteral("ORDDEL$$")), QStringLiteral("ikinci"));
    EXPECT_FALSE(logMentions(QStringLiteral("birinci")));
}

TEST_F(ZestroTransportTest, NoServerIsAFailureToo)
{
    // Takes the peer's place with port 1 of this machine, where nothing is expected to listen, so
    // the connection itself fails.
    transport.setServer(QStringLiteral("http://127.0.0.1:1"));
    EXPECT_EQ(transport.SendTheData(QStringLiteral("ORDDEL$$")), QString());
    EXPECT_TRUE(sink.log.contains(QStringLiteral("Inet1 ERROR: SendTheData()")));
}

TEST_F(ZestroTransportTest, LoginKeepsTheReplyAndNeverLogsThePassword)
{
    peer.accountRecords = {QStringLiteral("{sx_sequence=12}{sx_sub_sequence=0}{sx_user_password=gizli}"),
                           QStringLiteral("{sx_sequence=12}{sx_sub_sequence=1}{sx_user_name=K1}{sx_user_password=kurye}")};
    // answer is what the call returns, accepted is what Grade_Login_Reply() makes of the kept
    // reply. A refusal gives true and Refused, so a caller must grade the reply and not take the
    // returned true for a login.
    const struct { QString password; bool answer; bool accepted; } cases[] = {
        {QStringLiteral("gizli"), true, true},
        {QStringLiteral("yanlış"), true, false},   // a refusal still begins ":LOGIN:"
    };
    for (const auto& c : cases) {
        sink = Sink{};
        EXPECT_EQ(transport.Get_Parameters_From_Site(QStringLiteral("12"), QStringLiteral("firma"), c.password), c.answer);
        const ZestroWire::Result<QString> graded = ZestroWire::Grade_Login_Reply(transport.lastLoginReply());
        EXPECT_EQ(graded.status, c.accepted ? ZestroWire::Status::Ok : ZestroWire::Status::Refused);
        // The "=" is the character before the value in the request's field, so for a password of
        // plain letters this is the very run of hex digits the posted body contains.
        const QString hexPassword = QString::fromLatin1(ZestroWire::Hex_Encode(QStringLiteral("=") + c.password));
        for (const QString& line : sink.log) {
            EXPECT_FALSE(line.contains(c.password)) << line.toStdString();
            EXPECT_FALSE(line.contains(QStringLiteral("kurye"))) << line.toStdString();
            EXPECT_FALSE(line.contains(hexPassword)) << line.toStdString();
        }
        EXPECT_TRUE(sink.notices.isEmpty());
    }
    // The last exchange is the second case: ı and ş arrive as i and s, so a login value is reduced
    // to plain letters before it is encoded.
    EXPECT_EQ(peer.exchanges.last().fields.value(QStringLiteral("sx_user_password")), QStringLiteral("yanlis"));

    peer.stall = true;
    TestZestroPeer::Set_Waits(transport, TestZestroPeer::kStallWaitMs);
    sink = Sink{};
    EXPECT_FALSE(transport.Get_Parameters_From_Site(QStringLiteral("12"), QStringLiteral("firma"), QStringLiteral("gizli")));
    EXPECT_TRUE(sink.log.contains(QStringLiteral("Inet1 ERROR:Get_Parameters_From_Site()")));
    // Asserted, not expected, since first() on an empty list is not allowed.
    ASSERT_EQ(sink.notices.size(), 1);
    EXPECT_EQ(sink.notices.first().first, 0);
    EXPECT_FALSE(sink.notices.first().second.contains(QStringLiteral("gizli")));
}

// A service that echoes the request sends the password back as the hex body, in either case, as
// text or percent-encoded: no form of it reaches a line of the exchange log.
TEST_F(ZestroTransportTest, AnEchoedRequestLeavesNoPasswordInTheLog)
{
    // The space makes the percent-encoded form differ from the plain one: it becomes %20, while
    // the hyphen stays as it is.
    const QString password = QStringLiteral("Gizli Parola-77");
    const QString request = ZestroWire::Login_Request(QStringLiteral("12"), QStringLiteral("firma"), password);
    const QByteArray hex = ZestroWire::Hex_Encode(request);
    const struct { const char* name; QByteArray echo; } cases[] = {
        {"the hex body", "HATA: bilinmeyen istek " + hex},
        {"the hex body in small letters", "HATA: " + hex.toLower()},
        {"the request text", "HATA: " + request.toLatin1()},
        {"the password percent-encoded", "HATA: sx_user_password=" + QUrl::toPercentEncoding(password)},
        {"the password alone", ":LOGIN:ERROR:" + password.toLatin1() + " hatalı"},
    };
    const QStringList forms{password, QString::fromLatin1(password.toLatin1().toHex()),
                            QString::fromLatin1(password.toLatin1().toHex().toUpper()),
                            QString::fromLatin1(QUrl::toPercentEncoding(password))};
    for (const auto& c : cases) {
        peer.replies[QStringLiteral("LOGIN")] = c.echo;
        sink = Sink{};
        transport.Get_Parameters_From_Site(QStringLiteral("12"), QStringLiteral("firma"), password);
        // The received line has to be there, or the search below would pass on a log that holds no
        // reply at all.
        EXPECT_TRUE(logMentions(QStringLiteral("Inet1 RECEIVED:\t"))) << c.name;
        for (const QString& line : sink.log)
            for (const QString& form : forms)
                EXPECT_FALSE(line.contains(form, Qt::CaseInsensitive)) << c.name << ": " << line.toStdString();
    }
    // Other requests keep their lines whole.
    peer.replies[QStringLiteral("ORDDEL")] = "<ORDER:SUCCESS:";
    sink = Sink{};
    transport.SendTheData(QStringLiteral("ORDDEL$${sx_orh_sequence=77}"));
    EXPECT_TRUE(sink.log.contains(QStringLiteral("Inet1 RECEIVED:\t<ORDER:SUCCESS:")));
}

// Checks the peer's own bookkeeping of orders and changes, reached through the transport.
TEST_F(ZestroTransportTest, PeerKeepsOrdersAndChangesUntilAcknowledged)
{
    EXPECT_EQ(transport.SendTheData(QStringLiteral("ORDCRT$${sx_orh_sequence=5}{sx_orh_note=kapı}")),
              QStringLiteral(":ORDER:SUCCESS:"));
    EXPECT_EQ(transport.SendTheData(QStringLiteral("ORDDTL$${sx_ord_order_sequence=5}{sx_ord_qty_1=2.00}")),
              QStringLiteral(":DETAIL:SUCCESS:"));
    EXPECT_EQ(peer.orders.value(QStringLiteral("5")).value(QStringLiteral("sx_orh_note")), QStringLiteral("kapı"));
    EXPECT_EQ(peer.details.value(QStringLiteral("5")).size(), 1);

    const QString get = QStringLiteral("GETCHANGES$${sx_orh_member_sequence=12}");
    EXPECT_EQ(transport.SendTheData(get), QStringLiteral("{NO-RECORD-CHANGED}"));
    peer.pendingChanges = {QStringLiteral("{CHANGED-ORDER:(5)&NEW-STATUS:(4)}"),
                           QStringLiteral("{CHANGED-ORDER:(2000000001)&NEW-STATUS:(1)}")};
    // Pending changes come joined by carriage returns, and asking does not remove them: both are
    // still held when the acknowledgement follows.
    EXPECT_EQ(transport.SendTheData(get), peer.pendingChanges.join(u'\r'));
    // The list names one pending order and one the peer has no change for. It is recorded as sent,
    // only the change of 2000000001 goes, and that of order 5 stays.
    transport.SendTheData(QStringLiteral("SETCHANGES$${sx_orh_member_sequence=12}{sx_orh_order_sequence=2000000001,77}"));
    EXPECT_EQ(peer.acknowledged, QStringList{QStringLiteral("2000000001,77")});
    EXPECT_EQ(peer.pendingChanges, QStringList{QStringLiteral("{CHANGED-ORDER:(5)&NEW-STATUS:(4)}")});

    EXPECT_EQ(transport.SendTheData(QStringLiteral("ORDDEL$${sx_orh_sequence=5}")), QStringLiteral(":ORDER:SUCCESS:"));
    EXPECT_TRUE(peer.orders.isEmpty());
}

TEST_F(ZestroTransportTest, GarbageIsReturnedForTheGraders)
{
    // The length is given because the first byte is NUL, where a plain C string would end: 2
    // control bytes and 8 characters make 10.
    peer.garbage = QByteArray("\x00\x01Item:abc", 10);
    // Such a reply does not count as a login answer: the call returns false and lastLoginReply()
    // is still empty.
    EXPECT_FALSE(transport.Get_Parameters_From_Site(QStringLiteral("12"), QStringLiteral("firma"), QStringLiteral("gizli")));
    EXPECT_EQ(transport.lastLoginReply(), QString());
}

TEST(ZestroLogTest, DailyLogsAppendOneLinePerCallByDate)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Three seconds apart across midnight, so the file is chosen by the date passed in and not by
    // the clock of the machine.
    const QDateTime evening(QDate(2026, 5, 4), QTime(23, 59, 58));
    const QDateTime night(QDate(2026, 5, 5), QTime(0, 0, 1));
    ASSERT_TRUE(Write_Comm_Log(dir.path(), evening, QStringLiteral("Inet1 POST:\tŞişli")));
    ASSERT_TRUE(Write_Comm_Log(dir.path(), evening, QStringLiteral("Inet1 RECEIVED:\tok")));
    ASSERT_TRUE(Append_Daily_Log(dir.path(), QStringLiteral("QZR-ERR-LOG-"), night, QStringLiteral(" - "), QStringLiteral("hata")));
    QFile first(dir.filePath(QStringLiteral("QZR-COMM-LOG-2026-05-04.LOG")));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    // The file is opened without text translation, so the comparison also fixes the "\r\n" ends
    // and the UTF-8 letters.
    EXPECT_EQ(QString::fromUtf8(first.readAll()),
              QStringLiteral("04.05.2026 23:59:58\tInet1 POST:\tŞişli\r\n04.05.2026 23:59:58\tInet1 RECEIVED:\tok\r\n"));
    QFile second(dir.filePath(QStringLiteral("QZR-ERR-LOG-2026-05-05.LOG")));
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), QByteArray("05.05.2026 00:00:01 - hata\r\n"));
    // A missing directory is not created; the write reports false.
    EXPECT_FALSE(Write_Comm_Log(dir.filePath(QStringLiteral("yok/yok")), night, QStringLiteral("x")));
}

// A daily log of the next day is a new file: under the usual umask it is readable by its owner
// only, as is the one an older version left open once a line is added.
TEST(ZestroLogTest, DailyLogsArePrivateAcrossTheDateChange)
{
    // Lives to the end of the test, so the 0600 found below does not come from a stricter umask of
    // the account that runs it.
    const FileModes::UsualUmask usualUmask;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QDateTime evening(QDate(2026, 5, 4), QTime(23, 59, 58));
    const QDateTime night(QDate(2026, 5, 5), QTime(0, 0, 1));
    const QString first = dir.filePath(QStringLiteral("QZR-COMM-LOG-2026-05-04.LOG"));
    const QString second = dir.filePath(QStringLiteral("QZR-COMM-LOG-2026-05-05.LOG"));
    {
        // The inner block closes the empty file before its mode is changed and the log code opens
        // it by name.
        QFile old(first);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(first).constData(), 0644), 0);
    ASSERT_TRUE(Write_Comm_Log(dir.path(), evening, QStringLiteral("Inet1 POST:\tŞişli")));
    ASSERT_TRUE(Write_Comm_Log(dir.path(), night, QStringLiteral("Inet1 POST:\tKızılay")));
    // This file existed with 0644 and was narrowed by the added line; the second was created by
    // the write itself.
    EXPECT_EQ(FileModes::mode(first), 0600);
    EXPECT_EQ(FileModes::mode(second), 0600);
}

} // namespace
