/*
 * Provides the fixture that opens the main window against a test database with its outside effects
 * replaced by recorders. SetUp fills the context, login() stores an employee's rights there, and
 * open() builds the window with services that note calls in the fixture's lists. The flags
 * realRouter, realLink, realUpdateCheck and desktopOpener are read inside open(), so a test sets
 * them first; answer, newerBuild, programsStart and categoriesFile are read when the window asks
 * and may change later.
 */
#pragma once

#include "FormCIDMain.h"
#include "MainWindowLogic.h"
#include "ModulePreferences.h"
#include "ModuleRights.h"
#include "PravikContext.h"
#include "TestDatabase.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// The main window after a login, on both engines, with what it starts and asks recorded.
namespace {

// A router that notes what it is asked.
class Recording_Router : public Message_Router
{
public:
    struct Call {
        int code;
        long record;
        int oldStatus;
        int newStatus;
        bool immediate;
    };
    void Message_Routing(int code, long record, int oldStatus, int newStatus, bool immediate) override
    {
        calls.push_back({code, record, oldStatus, newStatus, immediate});
    }
    void Start() override { ++starts; }
    bool IsZestroConnected() const override { return false; }
    // Kept so that a test can report a changed order itself by calling it.
    void Set_Order_Changed_Handler(std::function<void(long)> handler) override { changed = std::move(handler); }
    Router_Report Mail_Router_State() const override { return mail; }

    std::vector<Call> calls;
    Router_Report mail;
    int starts = 0;
    std::function<void(long)> changed;
};

class MainWindowDb : public NewDatabaseTest
{
protected:
    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        // The window works on a second connection, apart from the db() that the tests write
        // through.
        ctx.DB_Connection = testDb().openAnother();
        ctx.setRunMode(QStringLiteral("Pravik"));
        ctx.Program_Folder = dir.path();
        ctx.Terminal_ID = QStringLiteral("KASA");
        // Equal to Terminal_ID, which makes this machine the services workstation; a test changes
        // it to be another one.
        ctx.Decoded.Services_Terminal_ID = QStringLiteral("KASA");
        ctx.Decoded.Autostart_Mail_Router = true;
        ctx.Decoded.MassDispatch_Mode = true;
        ModulePreferences::Load_Preferences(*ctx.DB_Connection, ctx.Prefs);
    }
    void TearDown() override
    {
        // The window goes first, while the connection it was given still exists, and that
        // connection goes before the base cleans up.
        window.reset();
        ctx.DB_Connection.reset();
        NewDatabaseTest::TearDown();
    }

    // The employee logs in with these rights; the window opens for them.
    void login(const char* rights, bool console = false, bool showCalls = true)
    {
        // Removed first so that a test may log in again with other rights.
        db().execute(QStringLiteral("DELETE FROM EMPLOYEES WHERE EMP_Sequence = 3"));
        db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_Module_Rights) VALUES (3, 'Ali', ?)"),
                     {QString::fromLatin1(rights)});
        ctx.Is_Console_Mode = console;
        ctx.Operator_Sequence = 3;
        ctx.Module_Rights = ModuleRights::Load_Employee_Rights(*ctx.DB_Connection, 3, showCalls);
    }

    FormCIDMain& open()
    {
        FormCIDMain::Services s;
        // The services host of the program itself, or a router that records.
        s.Router = realRouter ? nullptr : &router;
        s.Run_Timer = false;
        // A fixed clock keeps the relative periods the same from run to run.
        s.Now = [] { return QDateTime(QDate(2024, 3, 5), QTime(10, 30)); };
        if (!realLink)
            s.Open_Client_Port = [this](const QString& host, qint32 port) {
                ports << host + QLatin1Char(':') + QString::number(port);
            };
        // Here answer is the callback parameter and hides the member of that name, which Ask
        // returns below.
        if (!realUpdateCheck)
            s.Newer_Build_Offered = [this](std::function<void(bool)> answer) {
                ++updateAsks;
                if (updateAnswersAtOnce)
                    answer(newerBuild);
                else
                    updateAnswer = std::move(answer);
            };
        s.Ask = [this](const QString& title, const QString&) {
            questions << title;
            return answer;
        };
        s.Inform = [this](const QString&, const QString& text) { messages << text; };
        s.Programs.Start = [this](const QString& p, const QStringList& a) {
            // Noted as program and arguments joined by spaces; without arguments the trailing
            // space remains.
            started << p + QLatin1Char(' ') + a.join(QLatin1Char(' '));
            return programsStart;
        };
        s.Programs.Start_Updater = [this] {
            started << QStringLiteral("updater");
            return programsStart;
        };
        s.Programs.End_Program = [this] { ++ends; };
        s.Categories_File = [this] { return categoriesFile; };
        if (!desktopOpener)
            s.Open_Document = [this](const QString& path) {
                documents << path;
                return true;
            };
        s.Desktop = desktop;
        // The new window is built before the assignment destroys an older one, so a test that
        // opens twice resets window first.
        window = std::make_unique<FormCIDMain>(ctx, s);
        window->show();
        return *window;
    }

    // One digit per panel in index order, 1 where its header is visible; with just panel 1 shown
    // the text starts 01.
    QString shownPanels() const
    {
        QString s;
        for (int i = 0; i < MainWindowLogic::kPanels; ++i)
            s += window->panelHeader(i)->isVisible() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    }

    QTemporaryDir dir;
    // The window opens help documents as the program does (the desktop's PDF viewer) instead of
    // noting them; `desktop` gives the folders it looks in.
    bool desktopOpener = false;
    std::function<PdfViewer::Environment()> desktop;
    PravikContext ctx;
    Recording_Router router;
    std::unique_ptr<FormCIDMain> window;
    QStringList ports, questions, messages, started, documents;
    bool answer = false;
    bool newerBuild = false;
    // The update check: answered at once, held until the test answers, or the program's own.
    bool updateAnswersAtOnce = true;
    std::function<void(bool)> updateAnswer;
    int updateAsks = 0;
    bool realUpdateCheck = false;
    bool programsStart = true;
    int ends = 0;
    QString categoriesFile;
    bool realLink = false;
    bool realRouter = false;
};

} // namespace
