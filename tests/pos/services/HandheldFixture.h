/*
 * Sets up the state that the handheld tests share and gives them short ways to use it. SetUp
 * stores the users, then builds and starts a server that works on the fixture's database, floor,
 * item tree and settings, so a test changes those members and the next request sees it. get()
 * passes a request straight to the server without a socket, while key() and isLogin() help to
 * build the target and to judge the page.
 */
#pragma once

#include "HandheldPages.h"
#include "ModuleTerminalServer.h"
#include "PasswordHash.h"
#include "TestDatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

// A handheld server over a fresh database: three users ("Ayşe"; "ali" twice, the later one
// wins), an empty page script, a clock the test sets and the window log in `log`.
class HandheldLoginTest : public NewDatabaseTest
{
protected:
    // The base class may skip the test, and a skip there ends just its own function; hence the
    // check before the database is used.
    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        PasswordHash::useTestRounds(1000);
        addUser(1, QStringLiteral("Ayşe"), QStringLiteral("gül 1"));
        addUser(2, QStringLiteral("ali"), QStringLiteral("x"));
        addUser(3, QStringLiteral("ali"), QStringLiteral("x"));
        ASSERT_TRUE(icons.isValid());
        QFile script(icons.filePath(QStringLiteral("TvtRes-Scripts.js")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.close();
        server = std::make_unique<ModuleTerminalServer>(
            db(), lounges, tree, profile, pos, icons.path() + QLatin1Char('/'), icons.filePath(QStringLiteral("logs")),
            [this](const QString& client, const QString& message) { log << client + QStringLiteral(" - ") + message; },
            [this] { return now; });
        server->InitializeServer();
    }

    // Lounge "Bahçe" with tables 101 "Masa 1" (000.000) and 102 "Masa 2" (000.001), loaded.
    void addTwoTables()
    {
    db().execute(QStringLiteral("INSERT INTO TABLEDEFS (TBL_Code, TBL_Description, TBL_Level, TBL_Owner_Code) VALUES "
                                "(?, ?, 1, ''), (?, ?, 2, ?), (?, ?, 2, ?)"),
                 {QStringLiteral("001"), QStringLiteral("Bahçe"), QStringLiteral("101"), QStringLiteral("Masa 1"),
                  QStringLiteral("001"), QStringLiteral("102"), QStringLiteral("Masa 2"), QStringLiteral("001")});
    ModuleLounges::Load_Lounges(db(), lounges, [](const QString&) {});
    }

    void addUser(int sequence, const QString& name, const QString& password)
    {
        db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_Program_Password, EMP_Is_User) "
                                    "VALUES (?, ?, ?, ?)"),
                     {sequence, name, PasswordHash::hash(password), 1});
    }

    TerminalHttpServer::Page_Reply get(const QByteArray& target, const QByteArray& cookie = {},
                                       const QString& client = QStringLiteral("10.0.0.5"))
    {
        return server->Handle(HttpRequestRoute::Route_Request("GET", "HTTP/1.1", target),
                              TerminalHttpServer::Client_Request{client, cookie});
    }
    // The page key of a user: its position in the loaded list (the seed rows come first).
    QByteArray key(int sequence) const
    {
        // Position 4 gives "004". An unknown user gives "---", which has no digits and so is no
        // valid page key.
        const auto& users = server->Users();
        for (qsizetype i = 0; i < users.size(); ++i)
            if (users[i].EMP_Sequence == sequence)
                return QByteArray::number(i).rightJustified(3, '0');
        return "---";
    }
    static bool isLogin(const TerminalHttpServer::Page_Reply& r, bool mark)
    {
        // The mark is 1 after a refused login and 0 on a plain login page; a page with
        // checkCookie(2), which carries a notice, matches neither.
        return r.page.contains(QStringLiteral("action='/CHECKLOGIN'"))
               && r.page.contains(mark ? QStringLiteral("checkCookie(1)") : QStringLiteral("checkCookie(0)"));
    }

    QTemporaryDir icons;
    ModuleLounges::Lounges lounges;
    ModuleItemTree::Item_Tree tree;
    ModuleLocalization::Localization profile;
    TavloPreferences::POS_Settings pos;
    QDateTime now = QDateTime(QDate(2026, 5, 1), QTime(12, 0));
    QStringList log;
    // Declared last and so destroyed first: its callbacks read `now` and append to `log` through
    // the fixture.
    std::unique_ptr<ModuleTerminalServer> server;
};
