// Calls taken from the host while the database does not answer: shown at once, kept in order,
// stored once when it answers again; a call whose commit answer was lost is looked for first.
#include "IntakeFixture.h"
#include "SqliteDialect.h"
#include "TcpProxy.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <atomic>
#include <functional>
#include <optional>
#include <sqlite3.h>

namespace {

// On SQLite the commit's own hook reports a failure once after the commit was carried out.
std::atomic<bool> g_failAfterCommit{false};

int failingWalHook(void*, sqlite3*, const char*, int)
{
    return g_failAfterCommit.exchange(false) ? SQLITE_IOERR : SQLITE_OK;
}

class WaitingCallsTest : public IntakeFixture
{
protected:
    void SetUp() override
    {
        g_failAfterCommit = false;
        IntakeFixture::SetUp();
        if (IsSkipped())
            return;
        // The intake's own connection: through the proxy on the server, with a short bound; on
        // SQLite with a short wait for the write turn.
        ConnectionSettings s = testDb().settings();
        if (server()) {
            m_proxy = std::make_unique<TcpProxy>();
            s.host = QStringLiteral("127.0.0.1");
            s.port = m_proxy->port();
            s.serverSilenceMs = 1000;
        } else {
            s.busyTimeoutMs = 300;
        }
        m_intakeDb = Database::open(s);
        makeIntakeOn(*m_intakeDb);
        storeCustomer(7, QStringLiteral("Ayşe Kaya"), {QStringLiteral("5321234567")});
    }
    void TearDown() override
    {
        m_holder.reset();
        m_holderDb.reset();
        intake.reset();
        m_intakeDb.reset();
        m_proxy.reset();
        IntakeFixture::TearDown();
    }
    bool server() const { return GetParam() == Engine::Postgres; }

    void makeIntakeOn(Database& on)
    {
        makeIntake();
        // The same environment over the connection under test.
        intake = std::make_unique<ModuleCallManuplate::Intake>(on, intake->environment());
    }

    // Holds the embedded database's write turn on a connection of its own until released.
    void holdWriteTurn()
    {
        m_holderDb = testDb().openAnother();
        m_holder.emplace(*m_holderDb);
        m_holderDb->execute(QStringLiteral("UPDATE CUSTOMERS SET CST_Notes = 'tutuldu' WHERE CST_Sequence = 7"));
    }
    void releaseWriteTurn()
    {
        m_holder->commit();
        m_holder.reset();
    }

    // The database does not answer (the server stalled; the embedded write turn held), and
    // answers again.
    void away()
    {
        if (server())
            m_proxy->stall();
        else
            holdWriteTurn();
    }
    void back()
    {
        if (server())
            m_proxy->resume();
        else
            releaseWriteTurn();
    }
    // The answer to the next commit is lost after the engine stored it.
    void loseCommitAnswer()
    {
        if (server()) {
            m_proxy->loseAnswerTo("COMMIT");
        } else {
            sqlite3_wal_hook(SqliteDialect::engineHandle(m_intakeDb->qdb()), failingWalHook, nullptr);
            g_failAfterCommit = true;
        }
    }

    // Tries the waiting calls until the database takes them (a server coming back is waited
    // for, a minute at most).
    bool storedOnceServed()
    {
        return QTest::qWaitFor(
            [&] {
                intake->Store_Waiting_Calls();
                return intake->Waiting_Calls().isEmpty();
            },
            60000);
    }

    ModuleCallManuplate::Call_Record call(const QString& number, const QString& minute, const QString& id)
    {
        ModuleCallManuplate::Call_Record r = record(number, QStringLiteral("05"), QStringLiteral("17"),
                                                    QStringLiteral("09"), minute);
        r.uniqueCallId = id;
        r.lastStatus = QStringLiteral("RING");
        return r;
    }

    std::vector<char> kinds() const
    {
        std::vector<char> out;
        for (const Opened& o : opened)
            out.push_back(o.kind);
        return out;
    }

    std::unique_ptr<TcpProxy> m_proxy;
    std::unique_ptr<Database> m_intakeDb;
    std::unique_ptr<Database> m_holderDb;
    std::optional<TransactionScope> m_holder;
};

} // namespace

// A known caller and an unknown number call while the database is away (the server stalled or
// restarting; on SQLite the write turn held by another program): each is kept and shown at once
// (its window and the list's row), nothing is stored; once the database answers, both are stored
// once, in the order they came, with the windows and routing of a stored call, and a line event
// that came meanwhile.
TEST_P(WaitingCallsTest, ACallTakenWhileTheDatabaseIsAwayIsShownAtOnceAndStoredOnceAfter)
{
    struct Case {
        const char* name;
        std::function<void()> away;
        std::function<void()> back;
    };
    std::vector<Case> cases;
    if (server()) {
        cases.push_back({"server stalled", [&] { m_proxy->stall(); }, [&] { m_proxy->resume(); }});
        cases.push_back({"server restarting", [&] { m_proxy->down(); }, [&] { m_proxy->up(); }});
    } else {
        cases.push_back({"write turn held", [&] { holdWriteTurn(); }, [&] { releaseWriteTurn(); }});
    }
    int round = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        closed.clear();
        lineEvents.clear();
        const QString known = QStringLiteral("C-%1-1").arg(round);
        const QString unknown = QStringLiteral("C-%1-2").arg(round);
        // A first call, so that the connection and its statements are in use.
        if (round == 1)
            ASSERT_TRUE(intake->Take_Call(call(QStringLiteral("5550000001"), QStringLiteral("01"), QStringLiteral("C-0"))));
        const int before = count(QStringLiteral("SELECT COUNT(*) FROM CALLS"));
        opened.clear();
        routes.clear();

        c.away();
        EXPECT_TRUE(intake->Take_Call(call(QStringLiteral("5321234567"), QStringLiteral("10"), known)));
        EXPECT_TRUE(intake->Take_Call(call(QStringLiteral("5559998877"), QStringLiteral("11"), unknown)));
        intake->Take_Line_Event({QStringLiteral("TESTCALL"), known, QStringLiteral("A"), QStringLiteral("ANSWER"), 0});

        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CALLS")), before) << "nothing stored while away";
        const QList<CallIntake::Waiting_Call> waiting = intake->Waiting_Calls();
        ASSERT_EQ(waiting.size(), 2);
        EXPECT_EQ(waiting[0].record.uniqueCallId, known);
        EXPECT_EQ(waiting[1].record.uniqueCallId, unknown);
        ASSERT_EQ(kinds(), (std::vector<char>{'W', 'W'}));
        EXPECT_EQ(opened[0].number, "5321234567");
        EXPECT_EQ(opened[0].timeText, "09:08");
        EXPECT_EQ(opened[1].number, "5559998877");
        ASSERT_EQ(lineEvents.size(), 1u) << "the waiting window follows the line";
        EXPECT_EQ(lineEvents.back().event, "ANSWER");
        EXPECT_TRUE(routes.empty());

        c.back();
        ASSERT_TRUE(storedOnceServed());
        EXPECT_EQ(closed.size(), 2u) << "the waiting windows give way to the stored call's";
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CALLS")), before + 2);
        QSqlQuery rows = db().query(QStringLiteral("SELECT CAL_Unique_Id, CAL_Caller_Customer, CAL_Last_Event, CAL_Minute "
                                                   "FROM CALLS WHERE CAL_Unique_Id IN (?, ?) ORDER BY CAL_Sequence"),
                                    {known, unknown});
        ASSERT_TRUE(rows.next());
        EXPECT_EQ(rows.value(0).toString(), known);
        EXPECT_EQ(rows.value(1).toLongLong(), 7);
        EXPECT_EQ(rows.value(2).toString(), "ANSWER");
        EXPECT_EQ(rows.value(3).toInt(), 10);
        ASSERT_TRUE(rows.next());
        EXPECT_EQ(rows.value(0).toString(), unknown);
        EXPECT_EQ(rows.value(1).toLongLong(), 0);
        EXPECT_EQ(rows.value(2).toString(), "RING");
        EXPECT_FALSE(rows.next());
        rows.finish();
        ASSERT_EQ(kinds(), (std::vector<char>{'W', 'W', 'P'})) << "the known caller's pop-up, once";
        EXPECT_EQ(opened[2].customer, 7);
        ASSERT_EQ(lineEvents.size(), 2u) << "the event that came meanwhile, to the stored call's window";
        EXPECT_EQ(lineEvents.back().event, "ANSWER");
        const long second = value(QStringLiteral("SELECT CAL_Sequence FROM CALLS WHERE CAL_Unique_Id = ?"), {unknown})
                                .toLongLong();
        EXPECT_EQ(routes, (std::vector<Route>{{ModuleCallManuplate::Route_Unknown_Number, second}}));

        // With the database back, a call is stored as it comes.
        EXPECT_TRUE(intake->Take_Call(call(QStringLiteral("5321234567"), QStringLiteral("12"), known + "b")));
        EXPECT_TRUE(intake->Waiting_Calls().isEmpty());
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CALLS")), before + 3);
        EXPECT_EQ(kinds().back(), 'P');
    }
}

// The answer to the call's commit is lost after the engine stored it: the call waits as one whose
// outcome is unknown, is looked for before it is written again, found, and gets its window and
// routing once; no second row.
TEST_P(WaitingCallsTest, ACallWhoseCommitAnswerWasLostIsLookedForAndStoredOnce)
{
    loseCommitAnswer();
    EXPECT_TRUE(intake->Take_Call(call(QStringLiteral("5321234567"), QStringLiteral("10"), QStringLiteral("C-9"))));
    if (server())
        EXPECT_EQ(m_proxy->answersLost(), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CALLS")), 1) << "the commit landed";
    EXPECT_EQ(intake->Waiting_Calls().size(), 1) << "its outcome is unknown: kept";
    ASSERT_EQ(kinds(), (std::vector<char>{'W'}));

    ASSERT_TRUE(storedOnceServed());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CALLS")), 1) << "not written again";
    ASSERT_EQ(kinds(), (std::vector<char>{'W', 'P'}));
    EXPECT_EQ(opened[1].call, value(QStringLiteral("SELECT CAL_Sequence FROM CALLS")).toLongLong());
    EXPECT_EQ(opened[1].customer, 7);
    EXPECT_EQ(closed.size(), 1u);

    // The next call is stored as usual.
    EXPECT_TRUE(intake->Take_Call(call(QStringLiteral("5559998877"), QStringLiteral("11"), QStringLiteral("C-10"))));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CALLS")), 2);
    EXPECT_TRUE(intake->Waiting_Calls().isEmpty());
}

// Pop-ups off and unknown numbers only routed: a waiting call opens no window, it is still kept
// and listed; a record that is no call is not kept.
TEST_P(WaitingCallsTest, AWaitingCallOpensAWindowOnlyWhereAStoredCallCould)
{
    popups = false;
    makeIntakeOn(*m_intakeDb);
    away();
    EXPECT_TRUE(intake->Take_Call(call(QStringLiteral("5321234567"), QStringLiteral("10"), QStringLiteral("C-1"))));
    EXPECT_FALSE(intake->Take_Call(call(QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("C-2"))));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(intake->Waiting_Calls().size(), 1);
    back();
    ASSERT_TRUE(storedOnceServed());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CALLS WHERE CAL_Unique_Id = 'C-1'")), 1);
    EXPECT_TRUE(opened.empty());
}

// Calls waiting when the program ends are in its file: the next run reads them in order, shows
// them on the list (no window for a call of an earlier run) and stores each once; the file goes
// when none waits.
TEST_P(WaitingCallsTest, CallsWaitingWhenTheProgramEndsAreStoredByTheNextRun)
{
    const QString file = QDir(testDb().folder()).filePath(QStringLiteral("bekleyen.json"));
    EXPECT_EQ(intake->Keep_Waiting_Calls_In(file), 0);
    away();
    EXPECT_TRUE(intake->Take_Call(call(QStringLiteral("5321234567"), QStringLiteral("10"), QStringLiteral("C-1"))));
    EXPECT_TRUE(intake->Take_Call(call(QStringLiteral("5559998877"), QStringLiteral("11"), QStringLiteral("C-2"))));
    intake->Take_Line_Event({QStringLiteral("TESTCALL"), QStringLiteral("C-1"), QStringLiteral("A"),
                             QStringLiteral("BYE"), 65});
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(QFile(file).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());

    // The program ends; the next run reads what waits.
    makeIntakeOn(*m_intakeDb);
    opened.clear();
    EXPECT_EQ(intake->Keep_Waiting_Calls_In(file), 2);
    const QList<CallIntake::Waiting_Call> waiting = intake->Waiting_Calls();
    ASSERT_EQ(waiting.size(), 2);
    EXPECT_EQ(waiting[0].record.uniqueCallId, "C-1");
    EXPECT_EQ(waiting[0].taken, now);
    EXPECT_EQ(waiting[1].record.callerNumber, "5559998877");
    back();
    ASSERT_TRUE(storedOnceServed());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CALLS")), 2);
    EXPECT_LT(value(QStringLiteral("SELECT CAL_Sequence FROM CALLS WHERE CAL_Unique_Id = 'C-1'")).toLongLong(),
              value(QStringLiteral("SELECT CAL_Sequence FROM CALLS WHERE CAL_Unique_Id = 'C-2'")).toLongLong());
    EXPECT_EQ(value(QStringLiteral("SELECT CAL_Last_Event FROM CALLS WHERE CAL_Unique_Id = 'C-1'")).toString(), "BYE");
    EXPECT_FALSE(QFile::exists(file));
}

// A call whose commit's answer was lost when the program ended is looked for by the next run,
// found, and only leaves the file: no second row.
TEST_P(WaitingCallsTest, ACallWhoseStoreMayHaveLandedBeforeTheProgramEndedIsNotStoredTwice)
{
    const QString file = QDir(testDb().folder()).filePath(QStringLiteral("bekleyen.json"));
    intake->Keep_Waiting_Calls_In(file);
    loseCommitAnswer();
    EXPECT_TRUE(intake->Take_Call(call(QStringLiteral("5321234567"), QStringLiteral("10"), QStringLiteral("C-1"))));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CALLS")), 1);
    ASSERT_EQ(intake->Waiting_Calls().size(), 1);

    makeIntakeOn(*m_intakeDb);
    opened.clear();
    EXPECT_EQ(intake->Keep_Waiting_Calls_In(file), 1);
    ASSERT_TRUE(storedOnceServed());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM CALLS")), 1) << "found, not written again";
    EXPECT_TRUE(opened.empty()) << "its windows were the earlier run's";
    EXPECT_FALSE(QFile::exists(file));
}

// A file that is not ours is left as it is, and the calls are then kept in memory only.
TEST_P(WaitingCallsTest, AFileThatCannotBeReadIsLeftAsItIs)
{
    const QString file = QDir(testDb().folder()).filePath(QStringLiteral("bekleyen.json"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"calls\": [");
    }
    EXPECT_EQ(intake->Keep_Waiting_Calls_In(file), 0);
    EXPECT_TRUE(intake->Take_Call(call(QStringLiteral("5321234567"), QStringLiteral("10"), QStringLiteral("C-1"))));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "{\"calls\": [");
    EXPECT_FALSE(logged.filter(QStringLiteral("okunamadı")).isEmpty());
}

ORDOLIN_ENGINE_TESTS(WaitingCallsTest);
