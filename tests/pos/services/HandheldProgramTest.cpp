// The point of sale started as the handheld server ("Tavlo HS"), a process of its own on a
// prepared SQLite database: a browser walks its pages to an executed basket, the kitchen queue
// of a private CUPS server receives the work order, and the server that answered first still
// answers afterwards.
#include "AppSocketPeer.h"
#include "HandheldWalk.h"
#include "PasswordHash.h"
#include "PrintLayoutSupport.h"
#include "PrintedPdf.h"
#include "PrivateCups.h"
#include "SalesFixture.h"
#include "SettingsStore.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

class HandheldProgramTest : public SalesTest
{
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        if (IsSkipped())
            return;
        PasswordHash::useTestRounds(1000);
        db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_Program_Password, EMP_Is_User) "
                                    "VALUES (5, ?, ?, 1)"),
                     {QStringLiteral("Ayşe"), PasswordHash::hash(QStringLiteral("gül 1"))});
        db().execute(QStringLiteral("INSERT INTO TABLEDEFS (TBL_Code, TBL_Description, TBL_Level, TBL_Owner_Code) VALUES "
                                    "('001', ?, 1, ''), ('101', ?, 2, '001')"),
                     {QStringLiteral("Bahçe"), QStringLiteral("Masa 1")});
        category(QStringLiteral(".002"), QStringLiteral("10"));
        ItemRow kebab;
        kebab.sequence = 7;
        kebab.code = QStringLiteral("K7");
        kebab.category = QStringLiteral(".002");
        item(kebab);
        option(7, 1, QStringLiteral("Acılı"), 0, 0);
        option(7, 2, QStringLiteral("Soğansız"), 0, 0);

        // The kitchen: every sheet on one printer, a queue of the private CUPS server.
        PrintTemplate::Template sheet;
        sheet.Form_Type = 6; // "WorkShopOrder"
        sheet.Fields.fill(PrintTemplate::Empty_Field());
        sheet.Fields[0] = textField(607, 20, 5, 120, 150);
        sheet.Fields[1] = textField(619, 20, 130, 40, 150);
        const QString sheetPath = QDir(home.path()).filePath(QStringLiteral("IS_EMRI.PVF"));
        QFile file(sheetPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(PrintTemplate::Write(sheet));
        file.close();
        preference(308, sheetPath + QStringLiteral(";Dikey;1;A4"));
        preference(707, QStringLiteral("Mutfak"));
        preference(708, QStringLiteral("1"));
    }

    void preference(int number, const QString& value)
    {
        db().execute(QStringLiteral("DELETE FROM PREFERENCES WHERE PRF_Sequence = ?"), {number});
        db().execute(QStringLiteral("INSERT INTO PREFERENCES (PRF_Sequence, PRF_Description, PRF_Value) VALUES (?, '', ?)"),
                     {number, value});
    }

    // A port of 127.0.0.1 that nobody listened on a moment ago.
    static quint16 freePort()
    {
        QTcpServer probe;
        return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
    }

    // The program's home: settings naming the database and the server's port, documents and
    // a temporary folder; the private CUPS server is reached through CUPS_SERVER.
    // `patient`: a connection may wait unused and unfinished through a walk (the time-outs are an
    // hour); otherwise the server keeps its own limits.
    static constexpr int kRequestSeconds = 4;

    QProcessEnvironment programEnvironment(quint16 port, bool patient = true)
    {
        QDir(home.path()).mkpath(QStringLiteral("Documents"));
        QDir(home.path()).mkpath(QStringLiteral("tmp"));
        SettingsStore settings(QDir(home.path()).filePath(QStringLiteral("config/Marvane Software/Ordolin.ini")));
        const QString group = QStringLiteral("Ordolin/Tavlo");
        settings.setValue(group, QStringLiteral("ORDOLIN Database"), testDb().connectionString());
        settings.setValue(group, QStringLiteral("HttpPort"), QString::number(port));
        // A connection that waits unused through the walk is not closed for idling, nor for
        // its request coming late.
        if (patient) {
            settings.setValue(group, QStringLiteral("HttpIdleSeconds"), QStringLiteral("3600"));
            settings.setValue(group, QStringLiteral("HttpRequestSeconds"), QStringLiteral("3600"));
        } else {
            // A request deadline of a few seconds, so that a trickle reaches it soon.
            settings.setValue(group, QStringLiteral("HttpRequestSeconds"), QString::number(kRequestSeconds));
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home.path()).filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("TMPDIR"), QDir(home.path()).filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        return env;
    }

    QString programLogs()
    {
        QString out;
        for (const QString& name : {QStringLiteral("Documents/Ordolin/Logs/TAVLO.LOG"),
                                    QStringLiteral("Documents/Ordolin/Logs/HTSERVERERROR.LOG")}) {
            QFile f(QDir(home.path()).filePath(name));
            if (f.open(QIODevice::ReadOnly))
                out += name + QStringLiteral(":\n") + QString::fromUtf8(f.readAll()) + QLatin1Char('\n');
        }
        return out;
    }

    void TearDown() override
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished(60000);
        }
        SalesTest::TearDown();
    }

    // Starts `program` as "Tavlo HS" on a free `port` and waits up to a minute for it to listen;
    // `probe` is left connected to it. A port seen free can be taken (by another program's
    // connection, say) before the server binds it; the server logs that, and another port is tried.
    void startServer(bool patient, QTcpSocket& probe)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (program.state() != QProcess::NotRunning) {
                program.kill();
                program.waitForFinished(60000);
            }
            port = freePort();
            ASSERT_NE(port, 0);
            program.setProcessChannelMode(QProcess::MergedChannels);
            program.setProcessEnvironment(programEnvironment(port, patient));
            program.start(QStringLiteral(TAVLO_PROGRAM), {QStringLiteral("HS")});
            ASSERT_TRUE(program.waitForStarted(60000)) << program.errorString().toStdString();
            const QString portTaken = QStringLiteral("%1 numaralı kapı dinlenemedi").arg(port);
            bool taken = false;
            // Waits up to a minute for the program's start-up to open the port.
            const bool listening = QTest::qWaitFor(
                [&] {
                    if (program.state() != QProcess::Running)
                        return true;
                    probe.abort();
                    probe.connectToHost(QHostAddress::LocalHost, port);
                    if (probe.waitForConnected(1000))
                        return true;
                    taken = programLogs().contains(portTaken);
                    return taken;
                },
                60000);
            if (taken)
                continue;
            ASSERT_TRUE(listening && program.state() == QProcess::Running)
                << "the handheld server did not listen on port " << port << " within a minute\n"
                << program.readAll().toStdString() << programLogs().toStdString();
            return;
        }
        FAIL() << "three free ports were taken before the handheld server could listen\n"
               << programLogs().toStdString();
    }

    QTemporaryDir home;
    QProcess program;
    quint16 port = 0;
};

// "Tavlo HS" serves from its start to its end: the port answers once the program is up, a
// browser logs on, fills a table's basket and executes it, the kitchen printer receives the
// sheet, and afterwards the same process still serves a connection it accepted before the walk
// (a restarted server would have closed it).
TEST_P(HandheldProgramTest, TheServerProgramServesAWalkToTheKitchenWithoutRestarting)
{
    PrivateCups cups;
    ASSERT_TRUE(cups.started()) << cups.error().toStdString();
    AppSocketPeer kitchen;
    ASSERT_TRUE(kitchen.listening());
    ASSERT_EQ(cups.addQueue(QStringLiteral("Mutfak"), kitchen.deviceUri()), QString());

    QTcpSocket waiting;
    ASSERT_NO_FATAL_FAILURE(startServer(true, waiting));
    const qint64 pid = program.processId();

    const QString output = Run_Handheld_Walk(port, QStringLiteral("Ayşe"), QStringLiteral("gül 1"));
    ASSERT_TRUE(output.contains(QStringLiteral("WALK-OK")))
        << output.toStdString() << program.readAll().toStdString() << programLogs().toStdString();

    const qint32 order = db().scalar(QStringLiteral("SELECT TBL_Active_Order FROM TABLEDEFS WHERE TBL_Code = '101'")).toInt();
    ASSERT_GT(order, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT ORH_Status FROM ORDERS_H WHERE ORH_Sequence = ?"), {order}), 2);
    // The waiter who logged on, at the browser's address.
    EXPECT_EQ(row(QStringLiteral("SELECT ORH_Operator, ORH_Terminal FROM ORDERS_H WHERE ORH_Sequence = ?"), {order}),
              (QVariantList{5, QStringLiteral("127.0.0.1")}));
    EXPECT_EQ(count(QStringLiteral("SELECT ORD_Qty_2 FROM ORDERS_D WHERE ORD_Sequence = ? AND ORD_Item_Sequence = 7"),
                    {order}),
              2);

    // The kitchen's sheet, about 5 s after the job (the queue's backend probes the peer first).
    ASSERT_TRUE(kitchen.waitForJobs(1, 60000)) << cups.log().right(3000).toStdString() << programLogs().toStdString();
    QStringList words;
    for (const PrintedPdf::Word& w : PrintedPdf::words(kitchen.jobs().first()))
        words << w.text;
    EXPECT_TRUE(words.contains(QStringLiteral("K7"))) << words.join(QLatin1Char(' ')).toStdString();

    // The same process, and the connection accepted before the walk is served now.
    EXPECT_EQ(program.state(), QProcess::Running);
    EXPECT_EQ(program.processId(), pid);
    ASSERT_EQ(waiting.state(), QAbstractSocket::ConnectedState);
    waiting.write("GET /TVT HTTP/1.0\r\n\r\n");
    QByteArray reply;
    // Waits up to a minute for the program's reply and its close.
    const bool closed = QTest::qWaitFor(
        [&] {
            waiting.waitForReadyRead(1000);
            reply += waiting.readAll();
            return waiting.state() == QAbstractSocket::UnconnectedState;
        },
        60000);
    EXPECT_TRUE(closed) << "the program did not answer and close within a minute";
    reply += waiting.readAll();
    EXPECT_TRUE(reply.startsWith("HTTP/1.0 200 OK\r\n")) << reply.left(300).toStdString();
    EXPECT_TRUE(reply.contains("action='/CHECKLOGIN'")) << reply.left(3000).toStdString();
}

// "Tavlo HS" with its own limits keeps answering a terminal at 127.0.0.1 while 16 other
// addresses (127.0.0.2 to 127.0.0.17) hold 32 connections each that send one header line every
// second and come back when closed: each address gets only its share, and a connection whose
// request is not whole by its deadline (a few seconds here) is closed however steadily it trickles.
TEST_P(HandheldProgramTest, TheServerProgramAnswersItsTerminalWhileSlowClientsTrickle)
{
    QTcpSocket probe;
    ASSERT_NO_FATAL_FAILURE(startServer(false, probe));
    probe.abort();

    constexpr int addresses = 16;
    constexpr int perAddress = 32;
    bool attacking = true;
    std::vector<std::unique_ptr<QTcpSocket>> slow(size_t(addresses * perAddress));
    const auto open = [&](size_t i) {
        if (slow[i])
            slow[i].release()->deleteLater(); // it may be inside its own signal
        slow[i] = std::make_unique<QTcpSocket>();
        QTcpSocket* s = slow[i].get();
        const QString from = QStringLiteral("127.0.0.%1").arg(2 + int(i) / perAddress);
        if (!s->bind(QHostAddress(from), 0))
            ADD_FAILURE() << "cannot bind to " << from.toStdString() << ": " << s->errorString().toStdString();
        QObject::connect(s, &QTcpSocket::connected, s, [s] { s->write("GET /TVT HTTP/1.1\r\nHost: x\r\n"); });
        s->connectToHost(QHostAddress::LocalHost, port);
    };
    for (size_t i = 0; i < slow.size(); ++i)
        open(i);
    // Every second: one more header line on each open connection, the closed ones come back.
    int line = 0;
    QTimer trickle;
    QObject::connect(&trickle, &QTimer::timeout, [&] {
        ++line;
        for (size_t i = 0; i < slow.size(); ++i) {
            if (slow[i]->state() == QAbstractSocket::ConnectedState)
                slow[i]->write("X-Slow-" + QByteArray::number(line) + ": a\r\n");
            else if (attacking && slow[i]->state() == QAbstractSocket::UnconnectedState)
                open(i);
        }
    });
    trickle.start(1000);

    // Ten requests of the terminal, half a second apart (longer than the request deadline in
    // all), while the slow ones come and go.
    int answered = 0;
    for (int round = 0; round < 10; ++round) {
        QTest::qWait(kRequestSeconds * 1000 / 8); // the terminal's own pace, not a wait for the server
        QTcpSocket terminal;
        QByteArray reply;
        QObject::connect(&terminal, &QTcpSocket::connected, [&] { terminal.write("GET /TVT HTTP/1.0\r\n\r\n"); });
        terminal.connectToHost(QHostAddress::LocalHost, port);
        // Waits up to a minute for the program's reply and its close.
        QTest::qWaitFor(
            [&] {
                reply += terminal.readAll();
                return terminal.state() == QAbstractSocket::UnconnectedState;
            },
            60000);
        reply += terminal.readAll();
        if (!reply.contains("action='/CHECKLOGIN'"))
            break;
        ++answered;
    }
    EXPECT_EQ(answered, 10) << programLogs().toStdString();

    // The attack stops: every connection it still holds is closed by the server.
    attacking = false;
    const auto stillOpen = [&] {
        return std::count_if(slow.begin(), slow.end(),
                             [](const auto& s) { return s->state() != QAbstractSocket::UnconnectedState; });
    };
    // Waits up to a minute for the program to close the slow connections.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stillOpen() == 0; }, 60000))
        << stillOpen() << " slow connections still open after a minute";
    trickle.stop();
    EXPECT_EQ(program.state(), QProcess::Running) << program.readAll().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Engines, HandheldProgramTest, testing::Values(Engine::Sqlite), engineName);

} // namespace
