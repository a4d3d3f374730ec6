// The point of sale's code that nothing calls yet: the event-queue writer, the poll of the
// terminals' requests (both engines) and the handheld server's text routines.
#include "HandheldTexts.h"
#include "ModuleOrderServices.h"
#include "ModuleTerminal.h"
#include "QueueRows.h"
#include "SalesFixture.h"

#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh fixture, so `printed` and the log folder start empty and whatever is
// found in them was made by that test's own calls.
class OrderServicesTest : public SalesTest
{
protected:
    void SetUp() override
    {
        SalesTest::SetUp();
        // A skip in the base's SetUp() only leaves that function. Without this check the lines
        // below would go on to use a context the base may not have set up.
        if (IsSkipped())
            return;
        // logText() looks for TAVLO.LOG in this folder, so the folder and the program name set
        // here have to stay in step with it.
        ctx->Data_Folder = logs.path();
        ctx->Executable_Name = QStringLiteral("Tavlo");
    }

    using Row = QueueRows::Row;
    std::vector<Row> queueRows() { return QueueRows::read(db()); }
    // A log that cannot be opened reads as empty text, so "nothing was logged" also holds when the
    // file was not even created.
    QString logText() const
    {
        QFile f(QDir(logs.path()).filePath(QStringLiteral("TAVLO.LOG")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    void order(int sequence, int status, int live, const QString& terminal = QStringLiteral("EL-3"))
    {
        db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Type, ORH_Status, ORH_Live_Status, "
                                    "ORH_Terminal) VALUES (?, 1, ?, ?, ?)"),
                     {sequence, status, live, terminal});
    }
    int live(int sequence)
    {
        return db().scalar(QStringLiteral("SELECT ORH_Live_Status FROM ORDERS_H WHERE ORH_Sequence = ?"), {sequence})
            .toInt();
    }

    // What the printings were asked for, in order.
    QStringList printed;
    // Both callbacks only append to `printed`, so its order is the order in which the poll asked
    // for printings. The work-order callback returns an empty list, and its third argument is
    // ignored. They capture this fixture and must not outlive it.
    ModuleTerminal::Printing printing()
    {
        return {[this](qint32 o, int status, const Prepared_Work_Orders*) -> std::optional<QStringList> {
                    printed << QStringLiteral("work %1/%2").arg(o).arg(status);
                    return QStringList();
                },
                [this](qint32 o) { printed << QStringLiteral("fiche %1").arg(o); }};
    }

    // The folder is deleted with the fixture, so no log lines carry over into the next test.
    QTemporaryDir logs;
};

// Each router adds its own bit to the row's set: web 1, SMS 2, mail 4. Web and mail together give
// 1 + 4 = 5, all three give 7, and with none on no row is written.
TEST_P(OrderServicesTest, TheSwitchedOnRoutersMakeTheRowsSet)
{
    struct Case {
        bool web, sms, mail;
        int set;
    };
    const Case cases[] = {{false, false, false, 0}, {true, false, false, 1}, {false, true, false, 2},
                          {false, false, true, 4}, {true, true, true, 7}, {true, false, true, 5}};
    std::vector<Row> expected;
    int record = 100;
    for (const Case& c : cases) {
        ctx->POS.Autostart_Sonexa = c.web;
        ctx->POS.SMS_Information_Enabled = c.sms;
        ctx->POS.Autostart_Mail_Router = c.mail;
        // The record number goes up for the case without a row too: 101 is used up by the first
        // case, so the expected rows run from 102 to 106. A row written by mistake for 101 would
        // break the comparison.
        ModuleOrderServices::Queue_Status_Message(*ctx, 4, ++record, 1, 2);
        if (c.set != 0)
            expected.push_back({4, record, 1, 2, c.set, 0, false});
    }
    EXPECT_EQ(queueRows(), expected);
}

TEST_P(OrderServicesTest, AnEmptyRouterSetWritesNothing)
{
    ModuleOrderServices::Insert_Queue_Row(*ctx, 0, 3, 55, 0, 0);
    EXPECT_TRUE(queueRows().empty());
    // The router set is the first number of the call but the fifth of the row: 6, 3, 55, 0, 1 is
    // read back as 3, 55, 0, 1, 6.
    ModuleOrderServices::Insert_Queue_Row(*ctx, 6, 3, 55, 0, 1);
    EXPECT_EQ(queueRows(), std::vector<Row>({{3, 55, 0, 1, 6, 0, false}}));
    // The time comes from the clock, so the test asks for its presence and not for its value.
    EXPECT_FALSE(db().scalar(QStringLiteral("SELECT MSQ_Message_Time FROM MSGQUEUE")).isNull());
    EXPECT_TRUE(logText().isEmpty());
}

TEST_P(OrderServicesTest, AFailedWriteLogsOneLineAndWritesNothing)
{
    // With the table gone the insert must fail on either engine. The call still has to return
    // normally, leaving the log as the one trace of the failure.
    db().execute(QStringLiteral("DROP TABLE MSGQUEUE"));
    ModuleOrderServices::Insert_Queue_Row(*ctx, 1, 3, 55, 0, 0);
    // The line break that ends a log line would otherwise count as a second, empty line.
    const QStringList lines = logText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains(QStringLiteral("Insert_Queue_Row()"))) << lines.first().toStdString();
}

// The request needs two polls: the first moves the live status to 136 and prints nothing, the
// second finds 136, prints and sets 0. The third finds 0, so nothing is printed twice.
TEST_P(OrderServicesTest, AnExecuteRequestTakenOnTheNextPollRunsOnTheOneAfter)
{
    ctx->POS.AutoPrint_Terminal = true;
    order(5, 2, ModuleTerminal::Execute_Next_Poll);

    EXPECT_EQ(ModuleTerminal::Poll_Terminal_Orders(*ctx, printing()), QString());
    EXPECT_EQ(live(5), 136);
    EXPECT_TRUE(printed.isEmpty());

    const QString done = ModuleTerminal::Poll_Terminal_Orders(*ctx, printing());
    // The time in front differs from run to run, so the pattern fixes its form only. The anchors
    // also hold the blank after the action, which is part of the text.
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d\d:\d\d:\d\d - Term:EL-3 Sip:5 --> ExecuteOrder $)"))
                    .match(done)
                    .hasMatch())
        << done.toStdString();
    EXPECT_EQ(live(5), 0);
    EXPECT_EQ(printed, QStringList{QStringLiteral("fiche 5")});

    EXPECT_EQ(ModuleTerminal::Poll_Terminal_Orders(*ctx, printing()), QString());
    EXPECT_EQ(printed.size(), 1);
}

// For an execute request the work orders come before the fiche and depend on the printing style.
// The fiche needs the auto-print setting and is printed here for status 2 and 7, not for 8 or 9. A
// direct fiche request asks for neither: it prints with auto-print off and for status 9.
TEST_P(OrderServicesTest, EachRequestDoesWhatItsStatusAsks)
{
    struct Case {
        const char* name;
        int status;          // ORH_Status
        int live;
        int style;           // work-order printing style
        bool autoPrint;
        // A handled request ends at 0, a "next poll" request goes down by one (139 to 138, 137 to
        // 136), and the unknown 140 stays as it was.
        int liveAfter;
        QStringList printed;
        const char* action;  // of the description, "" when none
    };
    const Case cases[] = {
        {"execute, fiche and work orders", 2, 136, 1, true, 0, {"work 7/2", "fiche 7"}, "ExecuteOrder"},
        {"execute, no auto print", 2, 136, 1, false, 0, {"work 7/2"}, "ExecuteOrder"},
        {"execute, a cancelled order's work orders", 9, 136, 1, true, 0, {"work 7/9"}, "ExecuteOrder"},
        {"execute, no work-order style", 2, 136, 0, true, 0, {"fiche 7"}, "ExecuteOrder"},
        {"execute, status 8 prints no fiche", 8, 136, 0, true, 0, {}, "ExecuteOrder"},
        {"execute, status 7 prints its fiche", 7, 136, 0, true, 0, {"fiche 7"}, "ExecuteOrder"},
        {"fiche request", 9, 138, 1, false, 0, {"fiche 7"}, "PrintOrderFiche"},
        {"fiche request next poll", 2, 139, 1, true, 138, {}, ""},
        {"execute next poll", 2, 137, 1, true, 136, {}, ""},
        {"no request", 2, 0, 1, true, 0, {}, ""},
        {"status the poll does not know", 2, 140, 1, true, 140, {}, ""},
    };
    for (const Case& c : cases) {
        // All cases fail on the same source lines, so the name has to travel with each message.
        SCOPED_TRACE(c.name);
        // Every case uses sequence 7 again, so the row of the case before must go first.
        db().execute(QStringLiteral("DELETE FROM ORDERS_H"));
        printed.clear();
        ctx->POS.Work_Order_Printing_Style = c.style;
        ctx->POS.AutoPrint_Terminal = c.autoPrint;
        order(7, c.status, c.live, QStringLiteral("192.168.1.20"));
        const QString done = ModuleTerminal::Poll_Terminal_Orders(*ctx, printing());
        EXPECT_EQ(live(7), c.liveAfter);
        EXPECT_EQ(printed, c.printed);
        if (*c.action)
            EXPECT_TRUE(done.endsWith(QStringLiteral(" - Term:192.168.1.20 Sip:7 --> %1 ").arg(QLatin1String(c.action))))
                << done.toStdString();
        else
            EXPECT_EQ(done, QString());
    }
}

// Orders 3 and 4 are handled in one poll, yet the returned text describes order 4 alone. Order 6
// is merely moved on from 139 to 138 and leaves no text, so it does not replace that of order 4.
TEST_P(OrderServicesTest, OnePollTakesEveryRequestAndTellsTheLast)
{
    ctx->POS.AutoPrint_Terminal = true;
    order(3, 2, 138, QStringLiteral("EL-1"));
    order(4, 2, 136, QStringLiteral("EL-2"));
    order(6, 2, 139, QStringLiteral("EL-3"));
    const QString done = ModuleTerminal::Poll_Terminal_Orders(*ctx, printing());
    EXPECT_TRUE(done.endsWith(QStringLiteral(" - Term:EL-2 Sip:4 --> ExecuteOrder "))) << done.toStdString();
    EXPECT_EQ(printed, QStringList({QStringLiteral("fiche 3"), QStringLiteral("fiche 4")}));
    EXPECT_EQ(live(3), 0);
    EXPECT_EQ(live(4), 0);
    EXPECT_EQ(live(6), 138);
}

// A second point of sale polling at the same time finds the request taken and prints nothing.
TEST_P(OrderServicesTest, ARequestTakenByAnotherPollIsNotPrintedAgain)
{
    ctx->POS.AutoPrint_Terminal = true;
    order(8, 2, 136);
    auto other = std::make_unique<TavloContext>();
    // A connection of its own makes the second context a separate session, which sees the first
    // one's changes as another till would.
    other->DB_Connection = testDb().openAnother();
    other->POS.AutoPrint_Terminal = true;
    QStringList otherPrinted;
    // The inner poll runs in the middle of the outer one's printing. It can find nothing only if
    // the request was taken, visibly for other connections, before the fiche callback was called;
    // taking it after printing would give two fiches.
    ModuleTerminal::Printing otherPrinting{{}, [&](qint32 o) {
        otherPrinted << QString::number(o);
        // Meanwhile the first point of sale polls too.
        EXPECT_EQ(ModuleTerminal::Poll_Terminal_Orders(*ctx, printing()), QString());
    }};
    EXPECT_FALSE(ModuleTerminal::Poll_Terminal_Orders(*other, otherPrinting).isEmpty());
    EXPECT_EQ(otherPrinted, QStringList{QStringLiteral("8")});
    EXPECT_TRUE(printed.isEmpty());
}

TEST_P(OrderServicesTest, AMissingOrderPrintsNothing)
{
    // Work orders are switched on, so it is the missing row, not the setting, that keeps the
    // callbacks from being called.
    ctx->POS.Work_Order_Printing_Style = 2;
    ModuleTerminal::Print_Terminal_Order(*ctx, printing(), 404, true);
    EXPECT_TRUE(printed.isEmpty());
}

TEST_P(OrderServicesTest, AFailedPollLogsOneLine)
{
    db().execute(QStringLiteral("DROP TABLE ORDERS_H"));
    // A failed poll returns the same empty text as a poll with nothing to do, so the difference
    // shows in the log alone.
    EXPECT_EQ(ModuleTerminal::Poll_Terminal_Orders(*ctx, printing()), QString());
    const QStringList lines = logText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains(QStringLiteral("Poll_Terminal_Orders()"))) << lines.first().toStdString();
}

// gtest runs no TEST_P body until its suite is instantiated. The plain tests below use no database
// and need no such step.
ORDOLIN_ENGINE_TESTS(OrderServicesTest);

// The sample holds "T=" twice, so searching from the front and from the back give different texts.
// A missing mark gives empty text by default; with the last argument false the whole text comes
// back instead.
TEST(HandheldTexts, MarksCutTheText)
{
    using namespace HandheldTexts;
    const QString t = QStringLiteral("GET /ORDER?T=5&T=6 HTTP/1.1");
    struct Case {
        const char* name;
        QString got;
        QString want;
    };
    // The backward search takes the last end mark first and then needs a whole start mark in front
    // of it. In "x||y" the last "|" is at index 2, inside the "||" that begins at 1, so nothing is
    // found.
    const Case cases[] = {
        {"between", Text_Between(t, QStringLiteral("GET "), QStringLiteral(" HTTP/1.")), QStringLiteral("/ORDER?T=5&T=6")},
        {"between, end before start ignored", Text_Between(QStringLiteral("]a[b]c"), QStringLiteral("["), QStringLiteral("]")),
         QStringLiteral("b")},
        {"between, no end", Text_Between(t, QStringLiteral("GET "), QStringLiteral("#")), QString()},
        {"between, no end, whole", Text_Between(t, QStringLiteral("GET "), QStringLiteral("#"), Qt::CaseSensitive, false), t},
        {"between, case", Text_Between(t, QStringLiteral("get "), QStringLiteral(" http"), Qt::CaseInsensitive),
         QStringLiteral("/ORDER?T=5&T=6")},
        {"between, case kept", Text_Between(t, QStringLiteral("get "), QStringLiteral(" http")), QString()},
        {"after", Text_After(t, QStringLiteral("T=")), QStringLiteral("5&T=6 HTTP/1.1")},
        {"after, missing, whole", Text_After(t, QStringLiteral("X="), Qt::CaseSensitive, false), t},
        {"after last", Text_After_Last(t, QStringLiteral("T=")), QStringLiteral("6 HTTP/1.1")},
        {"after last, mark at the end", Text_After_Last(QStringLiteral("a;"), QStringLiteral(";")), QString()},
        {"before", Text_Before(t, QStringLiteral("T=")), QStringLiteral("GET /ORDER?")},
        {"before, case", Text_Before(t, QStringLiteral("t="), Qt::CaseInsensitive), QStringLiteral("GET /ORDER?")},
        {"before, missing", Text_Before(t, QStringLiteral("X=")), QString()},
        {"before last", Text_Before_Last(t, QStringLiteral("T=")), QStringLiteral("GET /ORDER?T=5&")},
        {"before last, missing, whole", Text_Before_Last(t, QStringLiteral("#"), Qt::CaseSensitive, false), t},
        {"between last", Text_Between_Last(QStringLiteral("<a>1</a><a>2</a>"), QStringLiteral("<a>"), QStringLiteral("</a>")),
         QStringLiteral("2")},
        {"between last, no start before the end",
         Text_Between_Last(QStringLiteral("</a><a>"), QStringLiteral("<a>"), QStringLiteral("</a>")), QString()},
        {"between last, overlapping marks", Text_Between_Last(QStringLiteral("x||y"), QStringLiteral("||"), QStringLiteral("|")),
         QString()},
        {"between last, empty between", Text_Between_Last(QStringLiteral("[]"), QStringLiteral("["), QStringLiteral("]")),
         QString()},
        {"Turkish text", Text_After(QStringLiteral("Masa:Çardak-2"), QStringLiteral(":")), QStringLiteral("Çardak-2")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.name;
}

// Robert shows the usual path: R is kept as a letter, b gives 1, r 6, t 3, and the vowels leave no
// digit, hence R163. Lower-case i becomes İ and ı becomes I, so the first letter follows Turkish
// rules.
TEST(HandheldTexts, PhoneticKeys)
{
    struct Case {
        const char* text;
        // A longer key is filled with zeros (R16300 for 6) and a shorter one is cut (R1 for 2).
        // Length 0 still gives the first letter, while empty text stays empty without any filling.
        int length;
        const char* key;
    };
    const Case cases[] = {
        {"A", 4, "A000"},
        {"", 4, ""},
        {"Robert", 4, "R163"},
        {"Rupert", 4, "R163"},
        {"Tymczak", 4, "T522"},      // y takes no code; z repeats c's
        {"Ashcraft", 4, "A261"},     // h keeps the code of s
        {"Pfister", 4, "P123"},      // the first letter has no code, so f is written
        {"Lloyd", 4, "L430"},        // the first L has no code, so the second l is written
        {"Robert", 6, "R16300"},
        {"Robert", 2, "R1"},
        {"Robert", 1, "R"},
        {"Robert", 0, "R"},
        {"ismail", 4, "İ254"},
        {"İSMAİL", 4, "İ254"},
        {"ırmak", 4, "I652"},
        {"IŞIK", 4, "I200"},
        {"Işık", 4, "I200"},
        {"çiğdem", 4, "Ç350"},       // ğ is no letter of the table: it keeps the i's code
        {"Bb", 4, "B100"},
        {"Baba", 4, "B100"},         // the a before b is written, then dropped with the other 7s
        {"Ali-Can", 4, "A425"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HandheldTexts::Phonetic_Key(QString::fromUtf8(c.text), c.length), QString::fromUtf8(c.key))
            << c.text << " " << c.length;
}

} // namespace
