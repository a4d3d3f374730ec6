/*
 * Seeds a database and a test peer with records that match each other, then builds a router on top
 * of them. After SetUp a test calls makeLogic(), then usually connectLogic(), and adds rows with
 * order() and line(). Those two write only to the database, so the test announces the order to the
 * router itself. Results are read back from the peer's exchanges, from states(), from the log
 * files and from the members that the environment's callbacks fill.
 */
#pragma once
// The web router against the test peer on a fresh database: a fake monotonic clock and wall
// clock, an employee with a courier account (K1) and one without, a customer in a region,
// and sinks for notices, log lines, order status events and progress states.

#include "ModuleZestro.h"
#include "TestDatabase.h"
#include "TestZestroPeer.h"
#include "ZestroRouterLogic.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <memory>
#include <tuple>

class ZestroRouterFixture : public NewDatabaseTest
{
protected:
    static inline const QDateTime kNow = QDateTime(QDate(2026, 5, 4), QTime(10, 30, 0));
    static constexpr qint32 kCourier = 7;      // K1, courier account 1
    static constexpr qint32 kNoAccount = 8;    // an employee without a courier account
    static constexpr qint32 kCustomer = 40;

    void SetUp() override
    {
        NewDatabaseTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it is checked again here
        // before the database is used.
        if (IsSkipped())
            return;
        // The account list lives outside the fixture, so it is reset here and in TearDown to keep
        // one test's accounts from reaching the next.
        ModuleZestro::Service_Accounts() = {ZestroWire::Service_Account_Record{}};
        // Sub-sequence 0 carries the member id and user name that login() sends. Sub-sequence 1 is
        // named K1 like kCourier's EMP_LiveID, which ties the account to that employee; K8 has no
        // record.
        peer.accountRecords = {
            QStringLiteral("{sx_sequence=12}{sx_sub_sequence=0}{sx_user_name=firma}{sx_expire=2027-01-01}"),
            QStringLiteral("{sx_sequence=12}{sx_sub_sequence=1}{sx_user_name=K1}")};
        db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_LiveID) VALUES (?, ?, ?)"),
                     {kCourier, QStringLiteral("Ayşe Kurye"), QStringLiteral("K1")});
        db().execute(QStringLiteral("INSERT INTO EMPLOYEES (EMP_Sequence, EMP_Name, EMP_LiveID) VALUES (?, ?, ?)"),
                     {kNoAccount, QStringLiteral("Veli"), QStringLiteral("K8")});
        // The braces in the description are also the field delimiters of a request text.
        db().execute(QStringLiteral("INSERT INTO REGIONS (RGN_Code, RGN_Description) VALUES (?, ?)"),
                     {QStringLiteral("R-9"), QStringLiteral("Kadıköy {Moda}")});
        db().execute(QStringLiteral("INSERT INTO CUSTOMERS (CST_Sequence, CST_Subscriber_Code, CST_Name, CST_Region_Code, "
                                    "CST_Total_Debit, CST_Total_Credit, CST_Discount_Ratio_1) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {kCustomer, QStringLiteral("C-40"), QStringLiteral("Şişli Ev"), QStringLiteral("R-9"), 150.5, 20.25, 5});
    }

    void TearDown() override
    {
        // The router holds a pointer to db(), so it goes before the base class tears down.
        logic.reset();
        ModuleZestro::Service_Accounts() = {ZestroWire::Service_Account_Record{}};
        NewDatabaseTest::TearDown();
    }

    // A test may change the returned copy, for example its waits, before passing it to
    // makeLogic(). The callbacks capture this and read clock and now when called, so assigning
    // those members moves time for a running router.
    ZestroRouterLogic::Environment environment()
    {
        ZestroRouterLogic::Environment e;
        e.db = &db();
        e.server = peer.server();
        e.dataFolder = testDb().folder();
        // Empty names hold the places between, so the last name stays at index 8.
        e.payTypeNames = {QStringLiteral("Nakit"), QStringLiteral("Kredi Kartı"), QString(), QString(), QString(),
                          QString(), QString(), QString(), QStringLiteral("Açık Hesap")};
        e.monotonicSeconds = [this] { return clock; };
        e.now = [this] { return now; };
        e.notice = [this](int type, const QString& text) { notices.append({type, text}); };
        e.log = [this](const QString& place, long, const QString& text) { logLines << place + u' ' + text; };
        e.saveLogin = [this](const ZestroRouterLogic::Login& l) { saved.append(l); };
        e.orderStatusChanged = [this](qint32 order, int from, int to) { statusEvents.push_back({order, from, to}); };
        // A minute while the peer answers; tests that make it stall shorten the waits.
        e.shortWaitMs = e.longWaitMs = TestZestroPeer::kAnswerWaitMs;
        return e;
    }

    // A second call replaces the router, and the earlier reference dies with it. The recorded
    // notices, log lines and progress are kept, so a test that loops clears what it counts.
    ZestroRouterLogic& makeLogic(ZestroRouterLogic::Environment e)
    {
        logic = std::make_unique<ZestroRouterLogic>(std::move(e));
        logic->SetCallBack([this](int state) { progress.push_back(state); });
        return *logic;
    }
    ZestroRouterLogic& makeLogic() { return makeLogic(environment()); }

    static ZestroRouterLogic::Login login(const QString& password = QStringLiteral("gizli"))
    {
        return {QStringLiteral("12"), QStringLiteral("firma"), password};
    }

    // Needs makeLogic() first, as logic is null until then.
    bool connectLogic()
    {
        return logic->Connect_Service(login());
    }

    // The order is dated by now, at 10:05. A courier of 0 makes an order without one. A nonzero
    // common is the number the service sees: order 3 with common 2000000003 is sent as 2000000003.
    void order(qint32 sequence, int status = 0, qint32 courier = kCourier, qint64 common = 0, qint32 customer = kCustomer)
    {
        db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Customer, ORH_Status, ORH_Live_Status, "
                                    "ORH_Action_Date, ORH_Order_Hour, ORH_Order_Minute, ORH_Porter_Employee, "
                                    "ORH_Common_Sequence, ORH_Grand_Total, ORH_PayMethod, ORH_Toll_Collected, "
                                    "ORH_Total_Collected) VALUES (?, ?, ?, 0, ?, 10, 5, ?, ?, 12.3456, 0, 0, 0)"),
                     {sequence, customer, status, db().dialect().bindDate(now.date()), courier, common});
    }

    // The total fits the default quantity, 2 x 9.999 = 19.998, and stays the same when another
    // qty1 is given.
    void line(qint32 order, int sub, qint32 item, double qty1 = 2, double qty6 = 0)
    {
        db().execute(QStringLiteral("INSERT INTO ORDERS_D (ORD_Sequence, ORD_Sub_Sequence, ORD_Item_Sequence, "
                                    "ORD_Unit_Price, ORD_VAT_Ratio, ORD_VAT_Included, ORD_Total_VAT, ORD_Total_Price, "
                                    "ORD_Qty_1, ORD_Qty_6) VALUES (?, ?, ?, 9.999, 18, 1, 1.5, 19.998, ?, ?)"),
                     {order, sub, item, qty1, qty6});
    }

    // Status first, live status second, or -1 for both when the order has no row.
    std::pair<int, int> states(qint32 order)
    {
        QSqlQuery q = db().query(QStringLiteral("SELECT ORH_Status, ORH_Live_Status FROM ORDERS_H WHERE ORH_Sequence = ?"),
                                 {order});
        return q.next() ? std::pair{q.value(0).toInt(), q.value(1).toInt()} : std::pair{-1, -1};
    }

    QStringList verbs() const
    {
        QStringList out;
        for (const TestZestroPeer::Exchange& e : peer.exchanges)
            out << e.verb;
        return out;
    }

    // The fields of a request text, in order.
    static QList<QPair<QString, QString>> fieldsOf(const QString& request)
    {
        // A value ends at the first closing brace and may be empty: {sx_sequence=12} gives
        // sx_sequence and 12.
        static const QRegularExpression field(QStringLiteral("\\{(sx_[^=}]*)=([^}]*)\\}"));
        QList<QPair<QString, QString>> out;
        for (const QRegularExpressionMatch& m : field.globalMatch(request))
            out.append({m.captured(1), m.captured(2)});
        return out;
    }

    // Every line of the three daily logs.
    QString logFiles() const
    {
        QString text;
        const QDir dir(QFileInfo(const_cast<ZestroRouterFixture*>(this)->testDb().folder()).absoluteFilePath());
        for (const QString& name : dir.entryList({QStringLiteral("QZR-*.LOG")}, QDir::Files)) {
            QFile f(dir.filePath(name));
            // Opened without text mode, so the \r\n line ends that tests compare survive. A file
            // that does not open adds nothing.
            if (f.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(f.readAll());
        }
        return text;
    }

    TestZestroPeer peer;
    // In seconds, and independent of now: moving one leaves the other where it was.
    qint64 clock = 1000;
    QDateTime now = kNow;
    QList<QPair<int, QString>> notices;
    QStringList logLines;
    QList<ZestroRouterLogic::Login> saved;
    std::vector<std::tuple<qint32, int, int>> statusEvents;
    std::vector<int> progress;
    // Declared last so that it is destroyed first, while the peer and the lists its callbacks
    // write to still exist.
    std::unique_ptr<ZestroRouterLogic> logic;
};
