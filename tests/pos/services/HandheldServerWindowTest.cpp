// The handheld server's window: showing and hiding it in every way leaves the one server
// listening and the program running; "Durdur" asks the program to end; a port that cannot be
// had keeps the window in sight with the reason.
#include "FormHttpServer.h"
#include "SalesFixture.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTest>

namespace {

class HandheldServerWindowTest : public SalesTest
{
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        if (IsSkipped())
            return;
        ctx->Data_Folder = testDb().folder();
        limits.port = 0;
    }

    // The reply to GET /TVT, served by this thread's event loop while the test waits (up to a
    // minute) for the socket.
    static QByteArray loginPage(quint16 port)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        QByteArray reply;
        bool sent = false;
        const bool closed = QTest::qWaitFor(
            [&] {
                if (!sent && socket.state() == QAbstractSocket::ConnectedState) {
                    socket.write("GET /TVT HTTP/1.0\r\n\r\n");
                    sent = true;
                }
                reply += socket.readAll();
                return sent && socket.state() == QAbstractSocket::UnconnectedState;
            },
            60000);
        EXPECT_TRUE(closed) << "no whole reply from port " << port << " within a minute";
        return reply + socket.readAll();
    }
    static bool served(quint16 port) { return loginPage(port).startsWith("HTTP/1.0 200 OK\r\n"); }

    static QAction* menuAction(const QMenu* menu, const QString& text)
    {
        for (QAction* a : menu->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }
    static QAction* trayAction(const FormHttpServer& w, const QString& text) { return menuAction(w.trayMenu(), text); }
    // The log menu's entries that the user sees, as it opens.
    static QStringList shownLogEntries(const FormHttpServer& w)
    {
        emit w.logMenu()->aboutToShow();
        QStringList out;
        for (const QAction* a : w.logMenu()->actions())
            if (a->isVisible() && !a->isSeparator())
                out << a->text();
        return out;
    }

    TerminalHttpServer::Limits limits;
};

TEST_P(HandheldServerWindowTest, ShowingAndHidingLeaveTheServerListening)
{
    FormHttpServer w(*ctx, limits);
    w.Set_Tray_Available_For_Tests(true);
    QSignalSpy stops(&w, &FormHttpServer::stopRequested);
    ASSERT_TRUE(w.isListening());
    const quint16 port = w.port();
    ASSERT_NE(port, 0);
    w.show();
    QCoreApplication::processEvents(); // the first activation: hidden to the tray, or the address wait
    ASSERT_TRUE(served(port));
    if (w.isHidden())
        w.toggleShown();
    ASSERT_TRUE(w.isVisible());

    QAction* showHide = trayAction(w, QStringLiteral("Göster/Gizle"));
    ASSERT_NE(showHide, nullptr);
    struct Step {
        const char* name;
        std::function<void()> act;
        bool visibleAfter;
    };
    const Step steps[] = {
        {"tray entry hides", [&] { showHide->trigger(); }, false},
        {"tray entry shows", [&] { showHide->trigger(); }, true},
        {"toggle hides", [&] { w.toggleShown(); }, false},
        {"toggle shows", [&] { w.toggleShown(); }, true},
        {"Escape hides", [&] { QTest::keyClick(&w, Qt::Key_Escape); }, false},
        {"shown again", [&] { w.toggleShown(); }, true},
        {"title bar close hides", [&] { w.close(); }, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        QCoreApplication::processEvents();
        EXPECT_EQ(w.isVisible(), step.visibleAfter);
        EXPECT_TRUE(w.isListening());
        EXPECT_EQ(w.port(), port);
        EXPECT_TRUE(served(port));
    }
    EXPECT_EQ(stops.count(), 0);
    EXPECT_EQ(shownLogEntries(w), (QStringList{QStringLiteral("Mesajları Temizle"), QStringLiteral("Ekranı Gizle")}));

    QAction* stop = trayAction(w, QStringLiteral("Durdur"));
    ASSERT_NE(stop, nullptr);
    stop->trigger();
    EXPECT_EQ(stops.count(), 1);
}

// Without a tray icon to come back from, "hiding" minimises and showing restores, and the log
// menu offers the tray menu's ending.
TEST_P(HandheldServerWindowTest, WithoutATrayTheWindowMinimisesInsteadOfHiding)
{
    FormHttpServer w(*ctx, limits);
    w.Set_Tray_Available_For_Tests(false);
    QSignalSpy stops(&w, &FormHttpServer::stopRequested);
    w.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isMinimized());
    w.toggleShown();
    EXPECT_TRUE(w.isMinimized());
    EXPECT_FALSE(w.isHidden());
    w.toggleShown();
    EXPECT_FALSE(w.isMinimized());
    w.close();
    EXPECT_TRUE(w.isMinimized());
    EXPECT_FALSE(w.isHidden());
    EXPECT_TRUE(served(w.port()));

    EXPECT_EQ(shownLogEntries(w), (QStringList{QStringLiteral("Mesajları Temizle"), QStringLiteral("Ekranı Gizle"),
                                               QStringLiteral("Durdur"), QStringLiteral("Yeniden Başlat")}));
    menuAction(w.logMenu(), QStringLiteral("Durdur"))->trigger();
    EXPECT_EQ(stops.count(), 1);
}

// Under a starter that restarts the program (run.sh), "Yeniden Başlat" lets the port go and
// asks for the restart code, starting no successor of its own.
TEST_P(HandheldServerWindowTest, RestartUnderAStarterEndsWithTheRestartCodeInstead)
{
    qputenv("ORDOLIN_STARTER_RESTARTS", "1");
    FormHttpServer w(*ctx, limits);
    w.Set_Tray_Available_For_Tests(false);
    QSignalSpy stops(&w, &FormHttpServer::stopRequested);
    QSignalSpy restarts(&w, &FormHttpServer::restartRequested);
    const quint16 port = w.port();
    ASSERT_TRUE(served(port));
    menuAction(w.logMenu(), QStringLiteral("Yeniden Başlat"))->trigger();
    qunsetenv("ORDOLIN_STARTER_RESTARTS");
    EXPECT_EQ(restarts.count(), 1);
    EXPECT_EQ(stops.count(), 0);
    EXPECT_FALSE(w.isListening());
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_FALSE(probe.waitForConnected(60000)) << "the port is let go for the program started again";
}

// Settings that named the served database at the start and then name another (the database
// moved to a server) restart the program rather than let it serve on; settings that never
// named it (a context built by hand) leave it be.
TEST_P(HandheldServerWindowTest, SettingsNamingAnotherDatabaseRestartTheServer)
{
    qputenv("ORDOLIN_STARTER_RESTARTS", "1");
    ctx->Registry_Branch = QStringLiteral("Tavlo");
    const QString group = ctx->settingsGroup(), serverKey = QStringLiteral("SQL Server Connection String");
    for (const bool namedAtStart : {false, true}) {
        SCOPED_TRACE(namedAtStart ? "named at the start" : "never named");
        ctx->Settings = SettingsStore(QDir(testDb().folder()).filePath(QStringLiteral("Ordolin%1.ini").arg(int(namedAtStart))));
        if (namedAtStart && ctx->db().engine() == Engine::Postgres) {
            ctx->SQL_Connection_String = QStringLiteral("host=127.0.0.1 dbname=served");
            ASSERT_TRUE(ctx->Settings.setValue(group, serverKey, ctx->SQL_Connection_String));
        } else if (namedAtStart) {
            ASSERT_TRUE(ctx->Settings.setValue(group, QStringLiteral("ORDOLIN Database"), ctx->db().settings().embeddedPath));
        }
        FormHttpServer w(*ctx, limits);
        QSignalSpy restarts(&w, &FormHttpServer::restartRequested);
        ASSERT_TRUE(w.isListening());
        w.checkDatabaseNamed();
        EXPECT_EQ(restarts.count(), 0);
        ASSERT_TRUE(ctx->Settings.setValue(group, serverKey, QStringLiteral("host=127.0.0.1 dbname=elsewhere")));
        w.checkDatabaseNamed();
        EXPECT_EQ(restarts.count(), namedAtStart ? 1 : 0);
        EXPECT_EQ(w.isListening(), !namedAtStart);
        if (namedAtStart)
            EXPECT_TRUE(w.logText().contains(QStringLiteral("başka bir veri tabanını"))) << w.logText().toStdString();
    }
    qunsetenv("ORDOLIN_STARTER_RESTARTS");
}

// A second server on a port that the first holds: it stays in sight with the reason in its
// log and in the error log, and never hides.
TEST_P(HandheldServerWindowTest, APortThatCannotBeHadKeepsTheWindowShownWithTheReason)
{
    FormHttpServer first(*ctx, limits);
    ASSERT_TRUE(first.isListening());
    TerminalHttpServer::Limits taken = limits;
    taken.port = first.port();
    FormHttpServer second(*ctx, taken);
    second.Set_Tray_Available_For_Tests(true);
    EXPECT_FALSE(second.isListening());
    second.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(second.isVisible());
    EXPECT_FALSE(second.logText().isEmpty());
    QFile log(QDir(ctx->Data_Folder).filePath(QStringLiteral("HTSERVERERROR.LOG")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("InitializeServer"));
    EXPECT_TRUE(served(first.port()));

    // Long and many log lines are cut at the window's edge and never grow it.
    const QSize size = second.size();
    for (int i = 0; i < 40; ++i)
        second.LogTerminalEvent(QStringLiteral("10.0.0.5"), QString(300, QLatin1Char('x')));
    QCoreApplication::processEvents();
    EXPECT_EQ(second.width(), size.width());
    EXPECT_EQ(second.height(), size.height());
}

ORDOLIN_ENGINE_TESTS(HandheldServerWindowTest);

} // namespace
