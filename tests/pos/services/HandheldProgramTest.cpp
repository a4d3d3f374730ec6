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
    QProcessEnvironment programEnvironment(quint16 port)
    {
        QDir(home.path()).mkpath(QStringLiteral("Documents"));
        QDir(home.path()).mkpath(QStringLiteral("tmp"));
        SettingsStore settings(QDir(home.path()).filePath(QStringLiteral("config/Marvane Software/Ordolin.ini")));
        const QString group = QStringLiteral("Ordolin/Tavlo");
        settings.setValue(group, QStringLiteral("ORDOLIN Database"), testDb().connectionString());
        settings.setValue(group, QStringLiteral("HttpPort"), QString::number(port));
        // A connection that waits unused through the walk is not closed for idling.
        settings.setValue(group, QStringLiteral("HttpIdleSeconds"), QStringLiteral("3600"));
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

    QTemporaryDir home;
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

    const quint16 port = freePort();
    ASSERT_NE(port, 0);
    QProcess program;
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.setProcessEnvironment(programEnvironment(port));
    program.start(QStringLiteral(TAVLO_PROGRAM), {QStringLiteral("HS")});
    ASSERT_TRUE(program.waitForStarted(60000)) << program.errorString().toStdString();
    const qint64 pid = program.processId();
    auto stopProgram = qScopeGuard([&program] {
        program.kill();
        program.waitForFinished(60000);
    });

    // Waits up to a minute for the program's start-up to open the port.
    QTcpSocket waiting;
    const bool listening = QTest::qWaitFor(
        [&] {
            if (program.state() != QProcess::Running)
                return true;
            waiting.abort();
            waiting.connectToHost(QHostAddress::LocalHost, port);
            return waiting.waitForConnected(1000);
        },
        60000);
    ASSERT_TRUE(listening && program.state() == QProcess::Running)
        << "the handheld server did not listen on port " << port << " within a minute\n"
        << program.readAll().toStdString() << programLogs().toStdString();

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

INSTANTIATE_TEST_SUITE_P(Engines, HandheldProgramTest, testing::Values(Engine::Sqlite), engineName);

} // namespace
