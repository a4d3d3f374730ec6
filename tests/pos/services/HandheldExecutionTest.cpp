// The handheld's order execution, the bills it opens and leaves, its races with other
// terminals, and the kitchen display, on both engines.
#include "DbError.h"
#include "KitchenCooked.h"
#include "DineInLogic.h"
#include "HandheldFixture.h"
#include "HandheldWalk.h"
#include "LockWaits.h"
#include "LostCommitAnswer.h"
#include "ModuleWorkShopList.h"
#include "TavloContext.h"
#include "TcpProxy.h"
#include "TemplatePrinting.h"
#include "TerminalHttpServer.h"
#include "WriterTurn.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QTimer>
#include <atomic>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <functional>
#include <map>
#include <thread>

namespace {

using How = LostCommitAnswer::How;

class HandheldExecutionTest : public HandheldLoginTest
{
protected:
    void SetUp() override
    {
        HandheldLoginTest::SetUp();
        if (IsSkipped())
            return;
        addTwoTables();
        // The floor of another terminal, on its own connection.
        floor = std::make_unique<TavloContext>();
        floor->DB_Connection = testDb().openAnother();
        floor->Terminal_ID = QStringLiteral("KASA1");
        floor->Current_Operator.EMP_Sequence = 1;

        ModuleLocalization::Unit_Record portion;
        portion.Has_Buttons = true;
        portion.Range_Low = portion.Range_High = -999;
        portion.Buttons = {{QStringLiteral("Yarım"), 0.5}, {QStringLiteral("Tam"), 1}};
        portion.Range_Values[0] = 0.5;
        portion.Range_Values[1] = 1;
        profile.Units = {ModuleLocalization::Unit_Record{}, portion};

        tree.Categories.resize(1);
        tree.Categories[0].Items.resize(2);
        ModuleItemTree::Tree_Item& kebab = tree.Categories[0].Items[0];
        kebab.Sequence = 7;
        kebab.User_Code = QStringLiteral("K7");
        kebab.Prices[0] = Money::fromString(QStringLiteral("10"));
        kebab.Properties.resize(2);
        kebab.Properties[0].Description = QStringLiteral("Acılı");
        kebab.Properties[1].Description = QStringLiteral("Soğansız");
        kebab.Properties[1].Stock_Link = 41;
        ModuleItemTree::Tree_Item& ayran = tree.Categories[0].Items[1];
        ayran.Sequence = 8;
        ayran.User_Code = QStringLiteral("A8");
        ayran.Prices[0] = Money::fromString(QStringLiteral("4"));
        tree.By_Sequence.insert(7, {0, 0});
        tree.By_Sequence.insert(8, {0, 1});
        db().execute(QStringLiteral("INSERT INTO ITEMS (ITM_Sequence, ITM_User_Code, ITM_Description, ITM_Unit) VALUES "
                                    "(7, 'K7', 'Adana', 1), (8, 'A8', 'Ayran', 0)"));
        db().execute(QStringLiteral("INSERT INTO IPROPERTIES (IPR_Item_Sequence, IPR_Sub_Sequence, IPR_Description, "
                                    "IPR_Procedure, IPR_PriceOrRatio, IPR_Stock_Link) VALUES "
                                    "(7, 1, 'Acılı', 0, 0, 0), (7, 2, 'Soğansız', 0, 0, 41)"));

        ModuleTerminalServer::Services services;
        services.Open_Table_Bill = [this](const QString& code, const QDateTime& at) {
            ++opened;
            const DineInLogic::Opened_Bill bill = DineInLogic::Open_Table_Bill(*floor, code, at);
            return ModuleTerminalServer::Services::Opened_Bill{bill.Order, bill.Created};
        };
        services.Printing.Work_Orders = [this](qint32 order, int status,
                                               const Prepared_Work_Orders*) -> std::optional<QStringList> {
            printed << QStringLiteral("work %1 %2").arg(order).arg(status);
            return sheetsTaken ? QStringList() : QStringList{QStringLiteral("Mutfak")};
        };
        services.Printing.Order_Fiche = [this](qint32 order) { printed << QStringLiteral("fiche %1").arg(order); };
        services.Defer = [this](std::function<void()> task) { queued.push_back(std::move(task)); };
        services.Statement_Hook = [this] {
            if (++statements == failAt)
                throw DbError(QStringLiteral("kesildi"));
            if (onStatement)
                onStatement(statements);
        };
        server->Set_Services(std::move(services));
        cookie = get("/CHECKLOGIN?UNAME=ali&UPASS=x").setCookie;
        u = key(3);
    }
    void TearDown() override
    {
        server.reset();
        kitchen.reset();
        station.reset();
        floor.reset();
        HandheldLoginTest::TearDown();
    }

    QString page(const QByteArray& target, const QByteArray& withCookie = {}, const QString& client = QStringLiteral("10.0.0.5"))
    {
        return get(target, withCookie.isEmpty() ? cookie : withCookie, client).page;
    }
    QString open(const QByteArray& table = "000.000") { return page("/ORDEREDIT?USER=" + u + "&TABLE=" + table + "&PEEKORDER=1"); }
    QString append(const QByteArray& item, const QByteArray& rest, const QByteArray& table = "000.000")
    {
        return page("/APPENDITEM?USER=" + u + "&TABLE=" + table + "&ITM=" + item + "&" + rest);
    }
    QString execute(const QByteArray& table = "000.000") { return page("/EXECUTEORDER?USER=" + u + "&TABLE=" + table); }
    void runQueued()
    {
        const auto tasks = std::exchange(queued, {});
        for (const auto& task : tasks)
            task();
    }
    qint32 active(const QString& table = QStringLiteral("101"))
    {
        return db().scalar(QStringLiteral("SELECT TBL_Active_Order FROM TABLEDEFS WHERE TBL_Code = ?"), {table}).toInt();
    }
    int count(const QString& sql, const QVariantList& binds = {})
    {
        return db().scalar(sql, binds).toInt();
    }
    // Everything an execution may touch, as text.
    QString stored()
    {
        QString out;
        for (const char* sql :
             {"SELECT ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Qty_2, ORD_Total_Price, "
              "ORD_Unique_Identifier FROM ORDERS_D ORDER BY ORD_Sequence, ORD_Sub_Sequence",
              "SELECT OPR_Order_Sequence, OPR_OrdLine_Sequence, OPR_Sub_Sequence, OPR_Property_Index FROM OPROPERTIES "
              "ORDER BY OPR_Order_Sequence, OPR_OrdLine_Sequence, OPR_Sub_Sequence",
              "SELECT ORH_Sequence, ORH_Status, ORH_Grand_Total, ORH_Operator FROM ORDERS_H ORDER BY ORH_Sequence",
              "SELECT TBS_Table_Code, TBS_Sub_Sequence, TBS_Order_Sequence, TBS_Quantity_2, TBS_Record_Deleted "
              "FROM TBLBASKET ORDER BY TBS_Table_Code, TBS_Sub_Sequence",
              "SELECT TBL_Code, TBL_Active_Order FROM TABLEDEFS ORDER BY TBL_Code"}) {
            QSqlQuery q = db().query(QString::fromLatin1(sql));
            while (q.next()) {
                for (int i = 0; i < q.record().count(); ++i)
                    out += q.value(i).toString() + QLatin1Char(' ');
                out += QLatin1Char('\n');
            }
            out += QStringLiteral("--\n");
        }
        return out;
    }
    // Rows 1 (Adana, Soğansız), 2 (Ayran x2, deleted) and 3 (Ayran) in the basket of a bill the
    // handheld opened on Masa 1.
    qint32 fillBasket()
    {
        pos.Merge_Order_Items = false;
        EXPECT_FALSE(open().isEmpty());
        EXPECT_FALSE(append("000.000", "CNT=1&QTY=1&PRT=1&PRP=01").isEmpty());
        EXPECT_FALSE(append("000.001", "CNT=2&QTY=1&PRT=0&PRP=").isEmpty());
        EXPECT_FALSE(append("000.001", "CNT=1&QTY=1&PRT=0&PRP=").isEmpty());
        EXPECT_TRUE(page("/BASKETOPERATION?OP=DEL&TABLE=000.000&NODE=002").startsWith(QStringLiteral("NOD-DELETED")));
        return active();
    }

    // The server as the program makes it, on a connection of its own (`settings`), with the
    // kitchen comparison of each save and every sheet it is given kept in `sheets`.
    void serveThrough(const ConnectionSettings& settings)
    {
        server.reset();
        kitchen.reset();
        sheets.clear();
        station = std::make_unique<TavloContext>();
        station->DB_Connection = Database::open(settings);
        station->POS.Work_Order_Printing_Style = 1;
        station->POS.Work_Order_Printer = QStringLiteral("Mutfak");
        pos.Work_Order_Printing_Style = 1;
        engine = std::make_unique<TemplatePrinting>();
        kitchen = std::make_unique<ModuleWorkShopList>(*station, *engine);
        server = std::make_unique<ModuleTerminalServer>(
            station->db(), lounges, tree, profile, pos, icons.path() + QLatin1Char('/'),
            icons.filePath(QStringLiteral("logs")),
            [this](const QString& client, const QString& message) { log << client + QStringLiteral(" - ") + message; },
            [this] { return now; });
        server->InitializeServer();
        ModuleTerminalServer::Services services;
        services.Open_Table_Bill = [this](const QString& code, const QDateTime& at) {
            const DineInLogic::Opened_Bill bill = DineInLogic::Open_Table_Bill(*floor, code, at);
            return ModuleTerminalServer::Services::Opened_Bill{bill.Order, bill.Created};
        };
        services.Printing.Prepare_Work_Orders = [this](qint32 order, bool cancelled) {
            std::shared_ptr<const Prepared_Work_Orders> sheet = kitchen->Prepare_Work_Orders(order, cancelled);
            if (beforeCommit)
                beforeCommit();
            return sheet;
        };
        // A printer that takes every sheet it is given: an owed one once, as the work list takes it.
        services.Printing.Work_Orders = [this](qint32 order, int status,
                                               const Prepared_Work_Orders* prepared) -> std::optional<QStringList> {
            if (const auto* sheet = dynamic_cast<const Work_Order_Sheet*>(prepared)) {
                take(*sheet);
                return QStringList();
            }
            Kitchen_Take_Owed(*kitchen, station->db(), order, sheets);
            if (const auto made = kitchen->Prepare_Work_Orders(order, status == 9))
                take(*made);
            return QStringList();
        };
        services.Defer = [this](std::function<void()> task) { queued.push_back(std::move(task)); };
        server->Set_Services(std::move(services));
        cookie = get("/CHECKLOGIN?UNAME=ali&UPASS=x").setCookie;
        u = key(3);
    }
    // The page of a request that a waiter sends again until the server answers (a connection
    // given up is tried again only after its silence bound).
    QString onceTheServerAnswers(const std::function<QString()>& request)
    {
        QString reply;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                reply = request();
                return !reply.isEmpty();
            },
            60000))
            << "a request is answered once the server answers";
        return reply;
    }
    void take(const Work_Order_Sheet& sheet) { Kitchen_Take(*kitchen, station->db(), sheet, sheets); }
    // What the kitchen's sheets asked for, summed per item.
    std::map<qint32, double> cooked() const
    {
        std::map<qint32, double> out;
        for (const Work_Order_Sheet& sheet : sheets)
            for (const Work_Order_Sheet::Row& r : sheet.Rows)
                out[r.Item_Sequence] += r.Added ? r.Quantity : r.Qty_Changed ? r.Change : 0;
        return out;
    }
    // Every bill closed and every table free, for the next case.
    void closeBills()
    {
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 8"));
        db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 0"));
    }

    std::unique_ptr<TavloContext> floor;
    std::unique_ptr<TavloContext> station;
    std::unique_ptr<TemplatePrinting> engine;
    std::unique_ptr<ModuleWorkShopList> kitchen;
    std::vector<Work_Order_Sheet> sheets;
    std::function<void()> beforeCommit; // run after a save's kitchen comparison, before its commit
    QByteArray cookie;
    QByteArray u;
    int opened = 0;
    QStringList printed;
    std::vector<std::function<void()>> queued;
    int statements = 0;
    int failAt = 0;
    std::function<void(int statement)> onStatement;
    bool sheetsTaken = true; // the kitchen printers took the sheets
};

TEST_P(HandheldExecutionTest, ExecutionWritesLinesOptionsTotalsAndStatus)
{
    pos.AutoPrint_Terminal = true;
    pos.Work_Order_Printing_Style = 1;
    const qint32 order = fillBasket();
    ASSERT_GT(order, 0);
    EXPECT_TRUE(log.contains(QStringLiteral("10.0.0.5 - Adisyon açıldı : \"Masa 1\" (%1)").arg(order)));
    EXPECT_EQ(count(QStringLiteral("SELECT ORH_Status FROM ORDERS_H WHERE ORH_Sequence = ?"), {order}), 0);

    const QString reply = execute();
    EXPECT_TRUE(reply.contains(QStringLiteral("Salon ve Masalar"))) << reply.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("10.0.0.5 - Sipariş sevk edildi : \"Masa 1\" (%1)").arg(order)));
    // Rows 1, 2 (deleted) and 3 become lines 1 and 2.
    QSqlQuery q = db().query(QStringLiteral("SELECT ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Item_Code, ORD_Qty_1, "
                                            "ORD_Qty_2, ORD_Qty_6, ORD_Total_Price FROM ORDERS_D WHERE ORD_Sequence = ? "
                                            "ORDER BY ORD_Sub_Sequence"),
                             {order});
    const struct {
        int sub, item;
        const char* code;
        double qty2;
        const char* total;
    } lines[] = {{1, 7, "K7", 1, "10"}, {2, 8, "A8", 1, "4"}};
    for (const auto& l : lines) {
        ASSERT_TRUE(q.next()) << l.sub;
        EXPECT_EQ(q.value(0).toInt(), l.sub);
        EXPECT_EQ(q.value(1).toInt(), l.item) << l.sub;
        EXPECT_EQ(q.value(2).toString(), QString::fromLatin1(l.code)) << l.sub;
        EXPECT_EQ(q.value(4).toDouble(), l.qty2) << l.sub;
        EXPECT_EQ(q.value(5).toDouble(), q.value(3).toDouble() * l.qty2) << l.sub;
        EXPECT_EQ(Money::fromVariant(q.value(6)), Money::fromString(QString::fromLatin1(l.total))) << l.sub;
    }
    EXPECT_FALSE(q.next());
    q = db().query(QStringLiteral("SELECT OPR_OrdLine_Sequence, OPR_Sub_Sequence, OPR_Property_Index, OPR_Description, "
                                  "OPR_Stock_Link FROM OPROPERTIES WHERE OPR_Order_Sequence = ?"),
                   {order});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_EQ(q.value(1).toInt(), 1);
    EXPECT_EQ(q.value(2).toInt(), 2);
    EXPECT_EQ(q.value(3).toString().trimmed(), QStringLiteral("Soğansız"));
    EXPECT_EQ(q.value(4).toInt(), 41);
    EXPECT_FALSE(q.next());
    q = db().query(QStringLiteral("SELECT ORH_Status, ORH_Grand_Total, ORH_Order_Total, ORH_Order_VAT, ORH_Operator, "
                                  "ORH_Porter_Employee, ORH_Terminal FROM ORDERS_H WHERE ORH_Sequence = ?"),
                   {order});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
    EXPECT_EQ(Money::fromVariant(q.value(1)), Money::fromString(QStringLiteral("14")));
    EXPECT_EQ(Money::fromVariant(q.value(2)) + Money::fromVariant(q.value(3)), Money::fromString(QStringLiteral("14")));
    EXPECT_EQ(q.value(4).toInt(), 3);
    EXPECT_EQ(q.value(5).toInt(), 3);
    EXPECT_EQ(q.value(6).toString().trimmed(), QStringLiteral("10.0.0.5"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TBLBASKET")), 0);

    // Printed only after the reply, with the status as written.
    EXPECT_TRUE(printed.isEmpty());
    runQueued();
    EXPECT_EQ(printed, QStringList({QStringLiteral("work %1 2").arg(order), QStringLiteral("fiche %1").arg(order)}));

    // Opened again and executed again: the lines come back from the order, status 3 stays.
    db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 3 WHERE ORH_Sequence = ?"), {order});
    open();
    EXPECT_TRUE(page("/BASKETOPERATION?OP=INC&TABLE=000.000&NODE=002").startsWith(QStringLiteral("QTY-UPDATED")));
    EXPECT_TRUE(execute().contains(QStringLiteral("Salon ve Masalar")));
    EXPECT_EQ(count(QStringLiteral("SELECT ORH_Status FROM ORDERS_H WHERE ORH_Sequence = ?"), {order}), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT ORD_Qty_2 FROM ORDERS_D WHERE ORD_Sequence = ? AND ORD_Sub_Sequence = 2"),
                    {order}),
              2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OPROPERTIES WHERE OPR_Order_Sequence = ?"), {order}), 1);
}

TEST_P(HandheldExecutionTest, FicheAndWorkOrdersByTheSettings)
{
    struct Case {
        const char* name;
        bool autoPrint;
        int style;
        bool work, fiche;
    };
    const Case cases[] = {
        {"both", true, 1, true, true},
        {"no automatic fiche", false, 1, true, false},
        {"no work orders", true, 0, false, true},
    };
    for (const Case& c : cases) {
        pos.AutoPrint_Terminal = c.autoPrint;
        pos.Work_Order_Printing_Style = c.style;
        printed.clear();
        open();
        append("000.001", "CNT=1&QTY=1&PRT=0&PRP=");
        ASSERT_TRUE(execute().contains(QStringLiteral("Salon ve Masalar"))) << c.name;
        runQueued();
        EXPECT_EQ(printed.filter(QStringLiteral("work")).size(), c.work ? 1 : 0) << c.name;
        EXPECT_EQ(printed.filter(QStringLiteral("fiche")).size(), c.fiche ? 1 : 0) << c.name;
    }
    // The fiche button prints the fiche whatever the setting, never for a closed order.
    pos.AutoPrint_Terminal = false;
    const qint32 order = active();
    const struct {
        int status;
        bool fiche;
    } fiches[] = {{2, true}, {8, false}, {9, false}};
    for (const auto& f : fiches) {
        printed.clear();
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = ? WHERE ORH_Sequence = ?"), {f.status, order});
        EXPECT_EQ(page("/PRINTFICHE?TABLE=000.000"), QStringLiteral("OK")) << f.status;
        runQueued();
        EXPECT_EQ(printed, f.fiche ? QStringList{QStringLiteral("fiche %1").arg(order)} : QStringList()) << f.status;
    }
    // A table without a bill: no reply, the server's problem page.
    EXPECT_TRUE(page("/PRINTFICHE?TABLE=000.001").isEmpty());
    EXPECT_TRUE(queued.empty());
}

// The window's log says a kitchen sheet was printed only when the printers took it.
TEST_P(HandheldExecutionTest, TheLogSaysASheetWasPrintedOnlyWhenItWas)
{
    pos.Work_Order_Printing_Style = 1;
    for (const bool taken : {true, false}) {
        SCOPED_TRACE(taken ? "taken" : "missed");
        sheetsTaken = taken;
        log.clear();
        open();
        append("000.001", "CNT=1&QTY=1&PRT=0&PRP=");
        ASSERT_TRUE(execute().contains(QStringLiteral("Salon ve Masalar")));
        runQueued();
        const QString number = QString::number(active());
        EXPECT_EQ(log.contains(QStringLiteral("10.0.0.5 - Atölye İş Emri Yazdırıldı (") + number + QLatin1Char(')')),
                  taken)
            << log.join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(log.contains(QStringLiteral("10.0.0.5 - Atölye İş Emri yazdırılamadı (") + number
                               + QStringLiteral("): Mutfak")),
                  !taken)
            << log.join(QLatin1Char('\n')).toStdString();
        // The waiter's next page says the order is stored and its sheet owed, naming the printer;
        // the one after is the tables page again.
        const QString next = page("/TABLESELECT?USER=" + u);
        EXPECT_EQ(next.contains(QStringLiteral("Sipariş kaydedildi; iş emri aşağıdaki yazıcılara basılamadı. Yazıcı "
                                               "ve veri tabanı yeniden cevap verdiğinde kendiliğinden basılacak. Mutfak")),
                  !taken)
            << next.toStdString();
        EXPECT_TRUE(page("/TABLESELECT?USER=" + u).contains(QStringLiteral("Salon ve Masalar")));
    }
}

// The kitchen is owed what was stored, whoever is left to send it: an execution whose COMMIT
// was answered before the server hung (the waiter got the tables page; its sheet could not be
// taken), and one whose outcome was left unknown when the program ended and started again
// before the table was opened. Once the server answers, a sweep sends the sheet, nobody
// touching the bill: the kitchen's sheets summed per line are the bill, no line twice, and
// opening and sending the table again sends nothing more.
TEST_P(HandheldExecutionTest, WhatAStoredExecutionOwesReachesTheKitchenOnceWithoutTheBillTouched)
{
    struct Case {
        const char* name;
        How how;
        bool restart;
    };
    const Case cases[] = {
        {"answered, then the server hung", How::Answered_Then_Hang, false},
        {"unknown, then the program ended and started again", How::Hang, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LostCommitAnswer lost(testDb().settings());
        if (!lost.server())
            GTEST_SKIP() << "only a server hangs";
        serveThrough(lost.through());
        pos.AutoPrint_Terminal = false;
        ASSERT_FALSE(open().isEmpty());
        ASSERT_FALSE(append("000.001", "CNT=2&QTY=1&PRT=0&PRP=").isEmpty());
        lost.arm(station->db(), c.how);
        // The tables page after it reads the floor, which waits on the hung server too.
        const QString answer = execute();
        EXPECT_FALSE(answer.contains(QStringLiteral("hiçbir şey kaydedilmedi"))) << answer.toStdString();
        const qint32 order = active();
        ASSERT_GT(order, 0);
        runQueued();
        EXPECT_TRUE(sheets.empty()) << "nothing taken while the server hangs";
        lost.resume();
        if (c.restart)
            serveThrough(lost.through()); // the program ended; its memory is gone
        // The sweep, nobody touching the table.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                try {
                    Kitchen_Take_Owed(*kitchen, station->db(), 0, sheets);
                } catch (const DbError&) {
                }
                return !sheets.empty();
            },
            60000))
            << "the owed sheet goes out once the server answers";
        EXPECT_EQ(sheets.size(), 1u);
        EXPECT_EQ(cooked(), (std::map<qint32, double>{{8, 2}}));
        EXPECT_EQ(count(QStringLiteral("SELECT SUM(ORD_Qty_2) FROM ORDERS_D WHERE ORD_Sequence = ?"), {order}), 2);

        // The waiter opens the table and sends it again: nothing more reaches the kitchen.
        open();
        execute();
        runQueued();
        Kitchen_Take_Owed(*kitchen, station->db(), 0, sheets);
        EXPECT_EQ(cooked(), (std::map<qint32, double>{{8, 2}}));
        EXPECT_EQ(count(QStringLiteral("SELECT SUM(ORD_Qty_2) FROM ORDERS_D WHERE ORD_Sequence = ?"), {order}), 2);
        closeBills();
    }
}

// The browser's back button after an execution: a line added to the basket of a bill already
// sent is refused with what happened, never with a server restart that did not happen.
TEST_P(HandheldExecutionTest, ALineAddedAfterTheExecutionSaysTheBillWasSentMeanwhile)
{
    open();
    append("000.001", "CNT=2&QTY=1&PRT=0&PRP=");
    ASSERT_TRUE(execute().contains(QStringLiteral("Salon ve Masalar")));
    append("000.001", "CNT=1&QTY=1&PRT=0&PRP=");
    const QString refused = execute();
    EXPECT_TRUE(refused.contains(QStringLiteral("Masanın adisyonu, sepet yüklendikten sonra bu terminalden sevk edildi; "
                                                "sonradan eklenenler için lütfen masayı yeniden açın. Sipariş sevk "
                                                "edilmedi. Gönderilmeyen: 1 x ")))
        << refused.toStdString();
    EXPECT_FALSE(refused.contains(QStringLiteral("yeniden başlatıldı")));
    EXPECT_EQ(count(QStringLiteral("SELECT SUM(ORD_Qty_2) FROM ORDERS_D WHERE ORD_Sequence = ?"), {active()}), 2);
}

// The answer to the execution's COMMIT is lost after the server stored it, by a cut (the
// connection closed as the answer comes; on SQLite the commit reports a failure) and by a hang
// (the server takes nothing more until it answers again, past the connection's silence bound):
// the page says the order may have been stored and to look at the bill, never that nothing was;
// the kitchen gets what was stored once (after a hang, once the basket can be looked at again),
// and sending again as the waiter would after opening the table stores nothing twice: the
// kitchen's sheets summed per line are the bill.
TEST_P(HandheldExecutionTest, AnExecutionWhoseCommitAnswerIsLostSendsTheKitchenWhatWasStoredOnce)
{
    for (const How how : {How::Cut, How::Hang}) {
        SCOPED_TRACE(how == How::Cut ? "cut" : "hang");
        LostCommitAnswer lost(testDb().settings());
        if (how == How::Hang && !lost.server())
            continue; // the embedded engine has no server to hang
        serveThrough(lost.through());
        pos.AutoPrint_Terminal = false;

        const int bills = count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H"));
        ASSERT_FALSE(open().isEmpty());
        ASSERT_FALSE(append("000.001", "CNT=2&QTY=1&PRT=0&PRP=").isEmpty());
        lost.arm(station->db(), how);
        const QString unknown = execute();
        EXPECT_EQ(lost.lost(), 1);
        EXPECT_TRUE(unknown.contains(QStringLiteral("siparişin kaydedilip kaydedilmediği bilinmiyor. Sipariş kaydedilmiş "
                                                    "olabilir: lütfen masayı yeniden açıp adisyona bakın.")))
            << unknown.toStdString();
        EXPECT_FALSE(unknown.contains(QStringLiteral("hiçbir şey kaydedilmedi")));
        EXPECT_FALSE(unknown.contains(QStringLiteral("Salon ve Masalar")));
        const qint32 order = active();
        ASSERT_GT(order, 0);
        EXPECT_EQ(count(QStringLiteral("SELECT SUM(ORD_Qty_2) FROM ORDERS_D WHERE ORD_Sequence = ?"), {order}), 2);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H")), bills + 1);
        runQueued();
        // A hang leaves the basket unread: nothing is printed while it may not be stored.
        EXPECT_EQ(sheets.size(), how == How::Cut ? 1u : 0u);

        // The waiter opens the table: the bill as stored, nothing left in the basket to send twice.
        if (how == How::Hang)
            lost.resume();
        const QString reopened = how == How::Hang ? onceTheServerAnswers([this] { return open(); }) : open();
        EXPECT_FALSE(reopened.contains(QStringLiteral("AlertBasketChanged(1,"))) << reopened.toStdString();
        EXPECT_EQ(count(QStringLiteral("SELECT SUM(TBS_Quantity_2) FROM TBLBASKET WHERE TBS_Record_Changed = 0")), 2);
        runQueued();
        ASSERT_EQ(sheets.size(), 1u) << "the kitchen hears of the stored lines once";
        EXPECT_TRUE(execute().contains(QStringLiteral("Salon ve Masalar")));
        runQueued();
        EXPECT_EQ(count(QStringLiteral("SELECT SUM(ORD_Qty_2) FROM ORDERS_D WHERE ORD_Sequence = ?"), {order}), 2);
        // Once more with a line of its own, to see the kitchen follow as usual.
        open();
        append("000.001", "CNT=1&QTY=1&PRT=0&PRP=");
        EXPECT_TRUE(execute().contains(QStringLiteral("Salon ve Masalar")));
        runQueued();

        EXPECT_EQ(count(QStringLiteral("SELECT SUM(ORD_Qty_2) FROM ORDERS_D WHERE ORD_Sequence = ?"), {order}), 3);
        EXPECT_EQ(cooked(), (std::map<qint32, double>{{8, 3}}));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H")), bills + 1);
        closeBills();
    }
}

// After a hang the waiter's first request is a line added on the page kept in the browser, not
// the table opened again: the execution is found stored before the basket is touched, so the
// kitchen hears of it once, the new line is refused as added after the bill was sent, and
// nothing stored is taken for a line the waiter removed.
TEST_P(HandheldExecutionTest, AnExecutionLeftUnknownIsSettledBeforeTheBasketIsTouchedAgain)
{
    if (GetParam() != Engine::Postgres)
        GTEST_SKIP() << "the embedded engine has no server to hang";
    LostCommitAnswer lost(testDb().settings());
    serveThrough(lost.through());
    ASSERT_FALSE(open().isEmpty());
    ASSERT_FALSE(append("000.001", "CNT=2&QTY=1&PRT=0&PRP=").isEmpty());
    lost.arm(station->db(), How::Hang);
    EXPECT_TRUE(execute().contains(QStringLiteral("Sipariş kaydedilmiş olabilir")));
    const qint32 order = active();
    runQueued();
    EXPECT_TRUE(sheets.empty());

    lost.resume();
    const QString added = onceTheServerAnswers([this] { return append("000.000", "CNT=1&QTY=1&PRT=1&PRP="); });
    EXPECT_FALSE(added.contains(QStringLiteral("kabul edilmedi"))) << added.toStdString();
    runQueued();
    EXPECT_EQ(cooked(), (std::map<qint32, double>{{8, 2}})) << "the stored lines reach the kitchen once";
    const QString refused = execute();
    EXPECT_TRUE(refused.contains(QStringLiteral("Masanın adisyonu, sepet yüklendikten sonra bu terminalden sevk edildi")))
        << refused.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT SUM(ORD_Qty_2) FROM ORDERS_D WHERE ORD_Sequence = ?"), {order}), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = ?"), {order}), 1);

    // Opened again, the line entered anew goes with the bill.
    open();
    append("000.000", "CNT=1&QTY=1&PRT=1&PRP=");
    EXPECT_TRUE(execute().contains(QStringLiteral("Salon ve Masalar")));
    runQueued();
    EXPECT_EQ(cooked(), (std::map<qint32, double>{{7, 1}, {8, 2}}));
    EXPECT_EQ(count(QStringLiteral("SELECT SUM(ORD_Qty_2) FROM ORDERS_D WHERE ORD_Sequence = ?"), {order}), 3);
}

// The answer is lost while the COMMIT never reached the server (the server ended the session
// just before it): found unstored, the execution fails as after a cut, the kitchen hears
// nothing and the basket stays for the waiter's retry, which stores it once. When the server
// is still gone as the basket is looked at, the page says the order may have been stored, and
// until the basket can be read again nothing of the table is written; then the retry stores it
// once and the kitchen hears once.
TEST_P(HandheldExecutionTest, AnExecutionWhoseCommitNeverLandedKeepsTheBasketForOneRetry)
{
    if (GetParam() != Engine::Postgres)
        GTEST_SKIP() << "a session is ended before its commit on a server";
    for (const bool downAtCheck : {false, true}) {
        SCOPED_TRACE(downAtCheck ? "server still gone at the check" : "server back at the check");
        TcpProxy proxy;
        ConnectionSettings through = testDb().settings();
        through.host = QStringLiteral("127.0.0.1");
        through.port = proxy.port();
        through.serverSilenceMs = 1000;
        serveThrough(through);

        ASSERT_FALSE(open().isEmpty());
        ASSERT_FALSE(append("000.001", "CNT=2&QTY=1&PRT=0&PRP=").isEmpty());
        const QString before = stored();
        const int backend = station->db().scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
        // The last step before the commit: the server ends the session (and takes no new one).
        // The session ends before the proxy goes down: a backend that saw its client go first
        // could be gone before it was told to end, which the server answers with false.
        beforeCommit = [&] {
            EXPECT_TRUE(db().scalar(QStringLiteral("SELECT pg_terminate_backend(?, 60000)"), {backend}).toBool());
            if (downAtCheck)
                proxy.down();
        };
        const QString reply = execute();
        beforeCommit = nullptr;
        EXPECT_EQ(stored(), before) << "nothing written, the basket kept";
        EXPECT_FALSE(reply.contains(QStringLiteral("Salon ve Masalar")));
        if (downAtCheck)
            EXPECT_TRUE(reply.contains(QStringLiteral("Sipariş kaydedilmiş olabilir"))) << reply.toStdString();
        else
            EXPECT_TRUE(reply.isEmpty()) << "a failure, answered with the problem page: " << reply.toStdString();
        runQueued();
        EXPECT_TRUE(sheets.empty());

        QString retried;
        if (downAtCheck) {
            // Nothing of the table is written while its basket cannot be read.
            EXPECT_TRUE(open().isEmpty());
            EXPECT_TRUE(execute().isEmpty());
            EXPECT_EQ(stored(), before);
            proxy.up();
            const QString reopened = onceTheServerAnswers([this] { return open(); });
            EXPECT_TRUE(reopened.contains(QStringLiteral("AlertBasketChanged(1,"))) << reopened.toStdString();
            runQueued();
            EXPECT_TRUE(sheets.empty());
        }
        EXPECT_TRUE(execute().contains(QStringLiteral("Salon ve Masalar")));
        runQueued();
        ASSERT_EQ(sheets.size(), 1u);
        // Opened and sent again, as a waiter checking the bill would: nothing twice.
        open();
        EXPECT_TRUE(execute().contains(QStringLiteral("Salon ve Masalar")));
        runQueued();
        const qint32 order = active();
        EXPECT_EQ(count(QStringLiteral("SELECT SUM(ORD_Qty_2) FROM ORDERS_D WHERE ORD_Sequence = ?"), {order}), 2);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = ?"), {order}), 1);
        EXPECT_EQ(cooked(), (std::map<qint32, double>{{8, 2}}));
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TBLBASKET")), 0);
        closeBills();
    }
}

// Another terminal changed the bill after the basket was loaded. What it changed stays and the
// basket's changes join it; a line both changed, a closed bill or a freed table refuses the
// execution: nothing of the bill is lost, the waiter is told what was not sent, and the basket
// holds the bill as stored (or nothing, when the bill left the table), so that sending again
// does not loop on the same refusal.
TEST_P(HandheldExecutionTest, EditedElsewhereKeepsBothOrIsRefusedAndNothingIsLost)
{
    struct Case {
        const char* name;
        bool incrementLoadedLine; // the basket adds one to the sent line, else adds a line of its own
        const char* change;       // run on another connection between load and execute
        const char* reason;       // of the refusal; null: both changes are stored
        const char* storedLines;  // item x count of the stored lines after the execution
    };
    const Case cases[] = {
        {"line added", false,
         "INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Qty_2, "
         "ORD_Unique_Identifier) VALUES (?, 9, 8, 5, 99)",
         nullptr, "7x1 8x1 8x5"},
        {"count changed", false, "UPDATE ORDERS_D SET ORD_Qty_2 = 7 WHERE ORD_Sequence = ?", nullptr, "7x7 8x1"},
        {"option added", false,
         "INSERT INTO OPROPERTIES (OPR_Order_Sequence, OPR_OrdLine_Sequence, OPR_Sub_Sequence, "
         "OPR_Property_Index) VALUES (?, 1, 1, 1)",
         nullptr, "7x1 8x1"},
        {"count changed on both", true, "UPDATE ORDERS_D SET ORD_Qty_2 = 7 WHERE ORD_Sequence = ?", "başka bir terminalde",
         "7x7"},
        {"deleted elsewhere, changed here", true, "DELETE FROM ORDERS_D WHERE ORD_Sequence = ?", "başka bir terminalde",
         ""},
        {"bill closed", false, "UPDATE ORDERS_H SET ORH_Status = 8 WHERE ORH_Sequence = ?",
         "Adisyon bu arada başka bir terminalde kapatıldı.", "7x1"},
        {"table freed", false, "UPDATE TABLEDEFS SET TBL_Active_Order = 0 WHERE TBL_Active_Order = ?", "açık adisyonu yok",
         "7x1"},
    };
    const auto lines = [&](qint32 order) {
        QStringList out;
        QSqlQuery q = db().query(QStringLiteral("SELECT ORD_Item_Sequence, ORD_Qty_2 FROM ORDERS_D WHERE ORD_Sequence = ?"),
                                 {order});
        while (q.next())
            out << q.value(0).toString() + QLatin1Char('x') + QString::number(q.value(1).toInt());
        out.sort();
        return out.join(QLatin1Char(' '));
    };
    int refused = 0;
    for (const Case& c : cases) {
        // A sent order of one line, opened again and changed on the handheld.
        open();
        append("000.000", "CNT=1&QTY=1&PRT=1&PRP=");
        ASSERT_TRUE(execute().contains(QStringLiteral("Salon ve Masalar"))) << c.name;
        const qint32 order = active();
        open();
        if (c.incrementLoadedLine)
            ASSERT_TRUE(page("/BASKETOPERATION?OP=INC&TABLE=000.000&NODE=001").startsWith(QStringLiteral("QTY-UPDATED")))
                << c.name;
        else
            append("000.001", "CNT=1&QTY=1&PRT=0&PRP=");
        std::unique_ptr<Database> other = testDb().openAnother();
        other->execute(QString::fromLatin1(c.change), {order});
        const QString before = stored();

        const QString reply = execute();
        if (c.reason) {
            ++refused;
            EXPECT_TRUE(reply.contains(QString::fromUtf8(c.reason))) << c.name << reply.toStdString();
            EXPECT_TRUE(reply.contains(QStringLiteral("/OPENBASKET?USER=") + QString::fromLatin1(u)
                                       + QStringLiteral("&TABLE=000.000")))
                << c.name;
            EXPECT_TRUE(reply.contains(QStringLiteral("Sipariş sevk edilmedi. Gönderilmeyen: ")
                                       + (c.incrementLoadedLine ? QStringLiteral("1 x Adana") : QStringLiteral("1 x Ayran"))))
                << c.name << reply.toStdString();
            // The basket holds the stored bill (its lines, none changed) while the bill is the table's.
            const bool onTable = c.incrementLoadedLine;
            EXPECT_TRUE(reply.contains(onTable ? QStringLiteral("Sepette adisyonun kayıtlı hâli var")
                                               : QStringLiteral("Sepet boşaltıldı.")))
                << c.name << reply.toStdString();
            // Nothing stored changed but the basket.
            const auto withoutBasket = [](const QString& text) {
                QStringList parts = text.split(QStringLiteral("--\n"));
                parts.removeAt(3);
                return parts.join(QStringLiteral("--\n"));
            };
            EXPECT_EQ(withoutBasket(stored()), withoutBasket(before)) << c.name;
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TBLBASKET WHERE TBS_Record_Changed = 1")), 0) << c.name;
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TBLBASKET")),
                      onTable ? count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = ?"), {order}) : 0)
                << c.name;
            EXPECT_EQ(lines(order), QString::fromLatin1(c.storedLines)) << c.name;
            EXPECT_TRUE(open().contains(QStringLiteral("AlertBasketChanged(0,"))) << c.name;
            EXPECT_FALSE(page("/TABLESELECT?USER=" + u + "&CLRBASKET=000.000").isEmpty());
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TBLBASKET")), 0) << c.name;
        } else {
            EXPECT_TRUE(reply.contains(QStringLiteral("Salon ve Masalar"))) << c.name << reply.toStdString();
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TBLBASKET")), 0) << c.name;
            EXPECT_EQ(Money::fromVariant(db().scalar(QStringLiteral("SELECT ORH_Grand_Total FROM ORDERS_H "
                                                                    "WHERE ORH_Sequence = ?"),
                                                     {order})),
                      Money::fromVariant(db().scalar(QStringLiteral("SELECT COALESCE(SUM(ORD_Total_Price), 0) "
                                                                    "FROM ORDERS_D WHERE ORD_Sequence = ?"),
                                                     {order})))
                << c.name;
        }
        EXPECT_EQ(lines(order), QString::fromLatin1(c.storedLines)) << c.name;
        if (QLatin1String(c.name) == QLatin1String("option added"))
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OPROPERTIES WHERE OPR_Order_Sequence = ?"), {order}), 1);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H WHERE ORH_Sequence = ?"), {order}), 1) << c.name;
        // The next case starts on a free table.
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 8 WHERE ORH_Sequence = ?"), {order});
        db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 0"));
        runQueued();
    }
    EXPECT_EQ(refused, 4);
}

TEST_P(HandheldExecutionTest, AFailureAtAnyStatementOfTheExecutionChangesNothing)
{
    fillBasket();
    bool completed = false;
    for (int k = 1; k < 60 && !completed; ++k) {
        const QString before = stored();
        statements = 0;
        failAt = k;
        const QString reply = execute();
        if (statements < k) {
            completed = true;
            EXPECT_TRUE(reply.contains(QStringLiteral("Salon ve Masalar"))) << k;
            break;
        }
        EXPECT_TRUE(reply.isEmpty()) << k;
        EXPECT_EQ(stored(), before) << k;
    }
    EXPECT_TRUE(completed);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D")), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM OPROPERTIES")), 1);
}

// The point of sale saving the order while a handheld executes it: it waits for the execution
// (checked and written under one lock), then adds its line to the executed ones.
TEST_P(HandheldExecutionTest, AnotherTerminalWritingDuringTheExecutionWaitsForIt)
{
    const qint32 order = fillBasket();
    auto observer = testDb().openAnother();
    std::atomic<bool> started{false}, go{false}, done{false};
    std::atomic<qint64> backend{0};
    std::string failure;
    std::thread other([&] {
        try {
            // Opened before the execution begins: on the embedded engine opening waits for a writer.
            auto connection = testDb().openAnother();
            backend = LockWaits::backendOf(*connection);
            started = true;
            LockWaits::waitUntil([&] { return go.load(); }, [] { return false; });
            TransactionScope tx(*connection);
            connection->scalar(QStringLiteral("SELECT ORH_Status FROM ORDERS_H WHERE ORH_Sequence = ?")
                                   + connection->dialect().rowLockClause(),
                               {order});
            connection->execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, "
                                               "ORD_Qty_2, ORD_Unique_Identifier) VALUES (?, 9, 8, 1, 77)"),
                                {order});
            tx.commit();
        } catch (const std::exception& e) {
            failure = e.what();
        }
        started = true;
        done = true;
    });
    LockWaits::waitUntil([&] { return started.load(); }, [] { return false; });
    bool waited = false;
    // The fourth statement comes after the check against the loaded lines.
    onStatement = [&](int statement) {
        if (statement != 4)
            return;
        go = true;
        const bool sqlite = testDb().engine() == Engine::Sqlite;
        waited = LockWaits::waitUntil(
            [&] { return (sqlite || backend != 0) && LockWaits::waiting(testDb(), *observer, backend); },
            [&] { return done.load(); });
    };
    const QString reply = execute();
    onStatement = {};
    other.join();
    EXPECT_TRUE(reply.contains(QStringLiteral("Salon ve Masalar")));
    EXPECT_TRUE(waited);
    EXPECT_EQ(failure, std::string());
    QSqlQuery q = db().query(QStringLiteral("SELECT ORD_Sub_Sequence FROM ORDERS_D WHERE ORD_Sequence = ? "
                                            "ORDER BY ORD_Sub_Sequence"),
                             {order});
    QList<int> subs;
    while (q.next())
        subs << q.value(0).toInt();
    EXPECT_EQ(subs, QList<int>({1, 2, 9}));
}

TEST_P(HandheldExecutionTest, AFreshTableLeftIsFreedOnlyWhileItsBillIsUntouched)
{
    struct Case {
        const char* name;
        std::function<void(qint32 order)> meanwhile;
        bool freed;
    };
    const Case cases[] = {
        {"left at once", [](qint32) {}, true},
        {"items in the basket only", [this](qint32) { append("000.001", "CNT=1&QTY=1&PRT=0&PRP="); }, true},
        {"a line from the point of sale",
         [this](qint32 order) {
             testDb().openAnother()->execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, "
                                                            "ORD_Item_Sequence, ORD_Qty_2) VALUES (?, 1, 8, 1)"),
                                             {order});
         },
         false},
        {"sent", [this](qint32) {
             append("000.001", "CNT=1&QTY=1&PRT=0&PRP=");
             execute();
             open();
         },
         false},
    };
    for (const Case& c : cases) {
        open();
        const qint32 order = active();
        ASSERT_GT(order, 0) << c.name;
        c.meanwhile(order);
        EXPECT_FALSE(page("/TABLESELECT?USER=" + u + "&CLRBASKET=000.000").isEmpty()) << c.name;
        const bool gone = count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H WHERE ORH_Sequence = ?"), {order}) == 0;
        EXPECT_EQ(gone, c.freed) << c.name;
        EXPECT_EQ(active(), c.freed ? 0 : order) << c.name;
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TBLBASKET")), 0) << c.name;
        db().execute(QStringLiteral("UPDATE ORDERS_H SET ORH_Status = 8"));
        db().execute(QStringLiteral("UPDATE TABLEDEFS SET TBL_Active_Order = 0"));
    }

    // A bill the floor opened is the floor's: the handheld leaving it keeps it.
    const DineInLogic::Opened_Bill floorBill = DineInLogic::Open_Table_Bill(*floor, QStringLiteral("101"), now);
    ASSERT_TRUE(floorBill.Created);
    open();
    EXPECT_TRUE(log.contains(QStringLiteral("10.0.0.5 - Adisyon düzenleniyor : \"Masa 1\" (%1)").arg(floorBill.Order)));
    page("/TABLESELECT?USER=" + u + "&CLRBASKET=000.000");
    EXPECT_EQ(active(), floorBill.Order);
}

TEST_P(HandheldExecutionTest, TwoHandheldsOnOneTableMakeOneBill)
{
    const QByteArray other = get("/CHECKLOGIN?UNAME=Ay%FEe&UPASS=g%FCl+1", {}, QStringLiteral("10.0.0.6")).setCookie;
    const QByteArray ou = key(1);
    const auto openAs = [&](const QByteArray& user, const QByteArray& c, const QString& client) {
        return get("/ORDEREDIT?USER=" + user + "&TABLE=000.001&PEEKORDER=1", c, client).page;
    };
    EXPECT_FALSE(openAs(u, cookie, QStringLiteral("10.0.0.5")).isEmpty());
    EXPECT_FALSE(openAs(ou, other, QStringLiteral("10.0.0.6")).isEmpty());
    const qint32 order = active(QStringLiteral("102"));
    ASSERT_GT(order, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H WHERE ORH_Table_Code = '102'")), 1);

    // Each adds to a basket of their own; each sends only their own rows, under their own name.
    append("000.000", "CNT=1&QTY=1&PRT=1&PRP=", "000.001");
    EXPECT_FALSE(get("/APPENDITEM?USER=" + ou + "&TABLE=000.001&ITM=000.001&CNT=2&QTY=1&PRT=0&PRP=", other,
                     QStringLiteral("10.0.0.6"))
                     .page.isEmpty());
    // The second opening the table meanwhile keeps its own row.
    EXPECT_TRUE(openAs(ou, other, QStringLiteral("10.0.0.6")).contains(QStringLiteral("AlertBasketChanged(1,")));
    EXPECT_TRUE(get("/EXECUTEORDER?USER=" + ou + "&TABLE=000.001", other, QStringLiteral("10.0.0.6"))
                    .page.contains(QStringLiteral("Salon ve Masalar")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = ?"), {order}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT ORD_Item_Sequence FROM ORDERS_D WHERE ORD_Sequence = ?"), {order}), 8);
    EXPECT_EQ(count(QStringLiteral("SELECT ORH_Operator FROM ORDERS_H WHERE ORH_Sequence = ?"), {order}), 1);
    // The first is told truly: its own row is sent now, beside the other's.
    EXPECT_TRUE(execute("000.001").contains(QStringLiteral("Salon ve Masalar")));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_D WHERE ORD_Sequence = ?"), {order}), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT ORH_Operator FROM ORDERS_H WHERE ORH_Sequence = ?"), {order}), 3);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TBLBASKET")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ORDERS_H WHERE ORH_Table_Code = '102'")), 1);

    // The floor opening the same table now gets the same bill.
    const DineInLogic::Opened_Bill floorBill = DineInLogic::Open_Table_Bill(*floor, QStringLiteral("102"), now);
    EXPECT_FALSE(floorBill.Created);
    EXPECT_EQ(floorBill.Order, order);
    EXPECT_EQ(opened, 1);
}

TEST_P(HandheldExecutionTest, KitchenDisplayListsSentOrdersAndTheLinesOfOne)
{
    // No order sent yet: the headings alone, without a login.
    QString kitchen = get("/WSL").page;
    EXPECT_TRUE(kitchen.contains(QStringLiteral("BEKLEYEN SİPARİŞLER")));
    EXPECT_TRUE(kitchen.contains(QStringLiteral("SİPARİŞ DETAYI")));
    EXPECT_FALSE(kitchen.contains(QStringLiteral("/WSL?ORD=")));

    db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Type, ORH_Status, ORH_Order_Hour, "
                                "ORH_Order_Minute, ORH_Table_Code) VALUES (60, 1, 2, 9, 5, '101'), "
                                "(61, 2, 2, 12, 30, ''), (62, 1, 3, 13, 0, '102')"));
    db().execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, ORD_Item_Code, "
                                "ORD_Qty_1, ORD_Qty_2) VALUES (60, 1, 7, 'K7', 0.5, 2), (60, 2, 999, 'SİLİNDİ-9', 1, 3), "
                                "(62, 1, 8, 'A8', 1, 4), (60, 3, 8, 'A8', 0.5, 1)"));
    db().execute(QStringLiteral("INSERT INTO OPROPERTIES (OPR_Order_Sequence, OPR_OrdLine_Sequence, OPR_Sub_Sequence, "
                                "OPR_Property_Index, OPR_Description) VALUES (60, 1, 1, 2, 'Soğansız <az>')"));

    kitchen = get("/WSL").page;
    EXPECT_TRUE(kitchen.contains(QStringLiteral("09:05<br/>#60 <br/> Masa 1</div>")));
    EXPECT_TRUE(kitchen.contains(QStringLiteral("12:30<br/>#61 <br/> Paket (SS)</div>")));
    EXPECT_FALSE(kitchen.contains(QStringLiteral("#62")));
    EXPECT_EQ(kitchen.count(QStringLiteral("background:blue;")), 1);
    EXPECT_TRUE(kitchen.contains(QStringLiteral("<a href='/WSL?ORD=60'><div style='float:bottom;height:64px; "
                                                "margin-bottom:8px; border-radius:6px;background:blue;'>")));
    const QString half = QStringLiteral("0") + QLocale().decimalPoint() + QStringLiteral("5 Por</td>");
    EXPECT_TRUE(kitchen.contains(QStringLiteral("<td valign=top width=70%>Adana<br/>&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;- "
                                                "Soğansız &lt;az&gt;</td><td valign=top width=10% align=right>")
                                 + half))
        << kitchen.toStdString();
    EXPECT_TRUE(kitchen.contains(QStringLiteral("x</td><td valign=top width=5% align=left>2</td>")));
    // A line that is no portion shows its amount: half of one piece.
    EXPECT_TRUE(kitchen.contains(QStringLiteral("x</td><td valign=top width=5% align=left>0") + QLocale().decimalPoint()
                                 + QStringLiteral("500</td>")));
    // The line whose item is gone shows its code instead of failing the page.
    EXPECT_TRUE(kitchen.contains(QStringLiteral("<td valign=top width=70%>SİLİNDİ-9</td><td valign=top width=10% "
                                                "align=left>&nbsp;</td>")));

    // An order no longer sent shows its lines with nothing highlighted; a bad key the oldest.
    kitchen = get("/WSL?ORD=62").page;
    EXPECT_FALSE(kitchen.contains(QStringLiteral("background:blue;")));
    EXPECT_TRUE(kitchen.contains(QStringLiteral(">Ayran</td>")));
    EXPECT_FALSE(kitchen.contains(QStringLiteral(">Adana")));
    kitchen = get("/WSL?ORD=6x").page;
    EXPECT_TRUE(kitchen.contains(QStringLiteral("ORD=60'><div style='float:bottom;height:64px; margin-bottom:8px; "
                                                "border-radius:6px;background:blue;'>")));
}

// A browser walks the pages over HTTP: the page script, the code page of the login form and
// the pages' links and calls working together.
TEST_P(HandheldExecutionTest, NumbersOutsideTheQuantityColumnAreRefusedWithTheMessagePage)
{
    pos.Merge_Order_Items = true;
    tree.Categories[0].Items[0].Unit = 1; // the kebab is sold by the portion buttons
    ASSERT_FALSE(open().isEmpty());
    const qint32 order = active();
    ASSERT_GT(order, 0);
    const QString before = stored();
    const QString empty = QStringLiteral("Değer girilmemiş.");
    const QString notNumber = QStringLiteral("Geçerli bir sayı değil.");
    const QString range = QStringLiteral("Değer izin verilen aralığın dışında.");
    const QString decimals = QStringLiteral("Değerin ondalık basamağı fazla.");
    const struct {
        const char* item; // "000.001" counts and measures, "000.000" has portion buttons
        const char* rest;
        const char* what;
        QString reason;
    } cases[] = {
        {"000.001", "CNT=-5&QTY=1&PRT=0&PRP=", "Adet", range},
        {"000.001", "CNT=0&QTY=1&PRT=0&PRP=", "Adet", range},
        {"000.001", "CNT=nan&QTY=1&PRT=0&PRP=", "Adet", notNumber},
        {"000.001", "CNT=inf&QTY=1&PRT=0&PRP=", "Adet", notNumber},
        {"000.001", "CNT=-inf&QTY=1&PRT=0&PRP=", "Adet", notNumber},
        {"000.001", "CNT=1e30&QTY=1&PRT=0&PRP=", "Adet", notNumber},
        {"000.001", "CNT=10000&QTY=1&PRT=0&PRP=", "Adet", range},
        {"000.001", "CNT=99999999999999999999&QTY=1&PRT=0&PRP=", "Adet", range},
        {"000.001", "CNT=abc&QTY=1&PRT=0&PRP=", "Adet", notNumber},
        {"000.001", "CNT=&QTY=1&PRT=0&PRP=", "Adet", empty},
        {"000.001", "QTY=1&PRT=0&PRP=", "Adet", empty},
        {"000.001", "CNT=0x10&QTY=1&PRT=0&PRP=", "Adet", notNumber},
        {"000.001", "CNT=1.5.1&QTY=1&PRT=0&PRP=", "Adet", notNumber},
        {"000.001", "CNT=%2D5&QTY=1&PRT=0&PRP=", "Adet", notNumber},
        {"000.001", "CNT=1&QTY=-5&PRT=0&PRP=", "Miktar", range},
        {"000.001", "CNT=1&QTY=nan&PRT=0&PRP=", "Miktar", notNumber},
        {"000.001", "CNT=1&QTY=1e30&PRT=0&PRP=", "Miktar", notNumber},
        {"000.001", "CNT=1&QTY=0.0001&PRT=0&PRP=", "Miktar", decimals},
        {"000.001", "CNT=1&QTY=0,0005&PRT=0&PRP=", "Miktar", decimals},
        {"000.001", "CNT=1&PRT=0&PRP=", "Miktar", empty},
        {"000.000", "CNT=1&QTY=1&PRT=nan&PRP=", "Porsiyon", notNumber},
        {"000.000", "CNT=1&QTY=1&PRT=2&PRP=", "Porsiyon", range},
        {"000.000", "CNT=1&QTY=1&PRT=1&PRP=01x", "Seçenekler", notNumber},
        {"000.000", "CNT=1&QTY=1&PRT=1&PRP=11111111111111111111111111111111111111111111111111111111111111111",
         "Seçenekler", notNumber},
    };
    for (const auto& c : cases) {
        const QString reply = append(c.item, c.rest);
        const QString expected = QString::fromUtf8(c.what) + QStringLiteral(" kabul edilmedi: ") + c.reason
                                 + QStringLiteral(" Sepete bir şey eklenmedi.");
        EXPECT_TRUE(reply.contains(expected)) << c.rest << "\n" << reply.toStdString();
        EXPECT_TRUE(reply.contains(QStringLiteral("'/OPENBASKET?USER=") + QString::fromLatin1(u)
                                   + QStringLiteral("&TABLE=000.000'>Sepete Dön</a>")))
            << c.rest;
        EXPECT_EQ(stored(), before) << c.rest;
    }

    // Good numbers go in, the comma as decimal mark too; an execution then sends only them.
    const auto taken = [](const QString& reply) { return !reply.isEmpty() && !reply.contains(QStringLiteral("kabul edilmedi")); };
    EXPECT_TRUE(taken(append("000.001", "CNT=2&QTY=1,5&PRT=0&PRP=")));
    EXPECT_TRUE(taken(append("000.000", "CNT=1&QTY=1&PRT=0.5&PRP=1")));
    // Merged into the first row, the count would leave the column's range: refused, nothing changes.
    const QString filled = stored();
    EXPECT_TRUE(append("000.001", "CNT=9998&QTY=1,5&PRT=0&PRP=").contains(QStringLiteral("Adet kabul edilmedi")));
    EXPECT_EQ(stored(), filled);
    EXPECT_TRUE(execute().contains(QStringLiteral("Salon ve Masalar")));
    QSqlQuery q = db().query(QStringLiteral("SELECT ORD_Item_Sequence, ORD_Qty_1, ORD_Qty_2, ORD_Total_Price FROM ORDERS_D "
                                            "WHERE ORD_Sequence = ? ORDER BY ORD_Sub_Sequence"),
                             {order});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 8);
    EXPECT_EQ(q.value(1).toDouble(), 1.5);
    EXPECT_EQ(q.value(2).toDouble(), 2);
    EXPECT_EQ(Money::fromVariant(q.value(3)), Money::fromString(QStringLiteral("12")));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 7);
    EXPECT_EQ(q.value(1).toDouble(), 0.5);
    EXPECT_EQ(q.value(2).toDouble(), 1);
    EXPECT_FALSE(q.next());
}

TEST_P(HandheldExecutionTest, ABasketCountStopsAtTheColumnsRange)
{
    ASSERT_FALSE(open().isEmpty());
    const QString added = append("000.001", "CNT=9999&QTY=1&PRT=0&PRP=");
    ASSERT_FALSE(added.isEmpty() || added.contains(QStringLiteral("kabul edilmedi")));
    const QString full = stored();
    const QString reply = page("/BASKETOPERATION?OP=INC&TABLE=000.000&NODE=001");
    EXPECT_TRUE(reply.startsWith(QStringLiteral("QTY-UPDATED\t001\t9999\t"))) << reply.toStdString();
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TBLBASKET WHERE TBS_Quantity_2 = 9999")), 1);
    EXPECT_EQ(stored(), full);
    EXPECT_TRUE(page("/BASKETOPERATION?OP=DEC&TABLE=000.000&NODE=001").startsWith(QStringLiteral("QTY-UPDATED\t001\t9998\t")));
}

TEST_P(HandheldExecutionTest, ABrowserWalksFromLoginToExecution)
{
    QFile::remove(icons.filePath(QStringLiteral("TvtRes-Scripts.js")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(HANDHELD_SCRIPT), icons.filePath(QStringLiteral("TvtRes-Scripts.js"))));
    TerminalHttpServer http(
        icons.path() + QLatin1Char('/'),
        [this](const HttpRequestRoute::Route& route, const TerminalHttpServer::Client_Request& request) {
            return server->Handle(route, request);
        },
        [](const QString&, const QString&) {});
    TerminalHttpServer::Limits limits;
    limits.port = 0;
    QString error;
    ASSERT_TRUE(http.start(limits, &error)) << error.toStdString();

    // Ayşe types her name: the form sends it in the page's code page.
    const QString output = Run_Handheld_Walk(http.port(), QStringLiteral("Ayşe"), QStringLiteral("gül 1"));
    ASSERT_TRUE(output.contains(QStringLiteral("WALK-OK"))) << output.toStdString();
    http.stop();

    const qint32 order = active();
    ASSERT_GT(order, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT ORH_Status FROM ORDERS_H WHERE ORH_Sequence = ?"), {order}), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT ORH_Operator FROM ORDERS_H WHERE ORH_Sequence = ?"), {order}), 1);
    QSqlQuery q = db().query(QStringLiteral("SELECT ORD_Item_Sequence, ORD_Qty_2 FROM ORDERS_D WHERE ORD_Sequence = ?"),
                             {order});
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 7);
    EXPECT_EQ(q.value(1).toDouble(), 2);
    EXPECT_FALSE(q.next());
    EXPECT_EQ(db().scalar(QStringLiteral("SELECT OPR_Description FROM OPROPERTIES WHERE OPR_Order_Sequence = ?"), {order})
                  .toString()
                  .trimmed(),
              QStringLiteral("Soğansız"));
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM TBLBASKET")), 0);
}

// While another program holds the embedded database's write turn, an execution is refused soon
// with the busy reply and nothing written, the basket kept; once the turn is free it goes through.
TEST_P(HandheldExecutionTest, AnExecutionRefusedForABusyDatabaseKeepsTheBasket)
{
    if (GetParam() != Engine::Sqlite)
        GTEST_SKIP() << "the write turn is the embedded file's";
    fillBasket();
    const QString before = stored();
    WriterTurn other(QFileInfo(testDb().settings().embeddedPath).canonicalFilePath());
    ASSERT_TRUE(other.acquire(std::chrono::milliseconds(0)));
    const TerminalHttpServer::Page_Reply refused = get("/EXECUTEORDER?USER=" + u + "&TABLE=000.000", cookie);
    other.release();
    EXPECT_TRUE(refused.busy);
    EXPECT_TRUE(refused.page.isEmpty());
    EXPECT_EQ(stored(), before);
    EXPECT_TRUE(queued.empty());
    EXPECT_TRUE(execute().contains(QStringLiteral("Salon ve Masalar")));
    EXPECT_NE(stored(), before);
    EXPECT_EQ(queued.size(), 1u);
}

ORDOLIN_ENGINE_TESTS(HandheldExecutionTest);

} // namespace
