#pragma once

#include "Database.h"
#include "QueueRows.h"
#include "RouterHost.h"
#include "TestDatabase.h"

#include <QSqlQuery>
#include <memory>
#include <vector>

// A router that records what it was handed; `connected` says whether it takes events now.
class Recording_Service final : public Queue_Service
{
public:
    void AutoStart() override { ++started; }
    bool Connected() override { return connected; }
    void Route_Message(const Queue_Event& event) override
    {
        events.push_back(event);
        if (during)
            during();
    }
    bool connected = true;
    int started = 0;
    std::vector<Queue_Event> events;
    std::function<void()> during;
};

// A fresh database per engine and a host whose clock, program starts and log the test holds.
class RouterFixture : public NewDatabaseTest
{
protected:
    static inline const QDateTime kToday = QDateTime(QDate(2026, 5, 4), QTime(10, 0));

    RouterHost::Environment environment(const RouterHost::Settings& s)
    {
        RouterHost::Environment e;
        e.Db = &db();
        e.Switches = s;
        e.Now = [this] { return now; };
        e.Start_Program = [this](const QString& program, const QStringList& args) {
            started.emplace_back(program, args);
            return true;
        };
        e.Log = [this](const QString& place, long, const QString& text) { log << place + QLatin1Char(' ') + text; };
        return e;
    }

    static RouterHost::Settings services(bool web, bool sms, bool mail, const QString& terminal = QStringLiteral("SRV"))
    {
        RouterHost::Settings s;
        s.Web_Enabled = web;
        s.Sms_Enabled = sms;
        s.Mail_Enabled = mail;
        s.Terminal_ID = terminal;
        s.Services_Terminal_ID = QStringLiteral("SRV");
        s.Program_Folder = QStringLiteral("/opt/ordolin/bin");
        return s;
    }

    using Row = QueueRows::Row;
    std::vector<Row> queue() { return QueueRows::read(db()); }

    // An order the host announces at start when its live status is 0, it has a courier and it
    // is today's (or routed, with dispatch groups).
    void order(long key, int liveStatus, const QDate& day, long courier, long routed = 0)
    {
        db().execute(QStringLiteral("INSERT INTO ORDERS_H (ORH_Sequence, ORH_Status, ORH_Live_Status, ORH_Action_Date, "
                                    "ORH_Porter_Employee, ORH_Common_Sequence, ORH_MDP_Sequence) "
                                    "VALUES (?, 1, ?, ?, ?, ?, ?)"),
                     {qlonglong(key), liveStatus, db().dialect().bindDate(day), qlonglong(courier), qlonglong(key),
                      qlonglong(routed)});
    }

    QDateTime now = kToday;
    std::vector<std::pair<QString, QStringList>> started;
    QStringList log;
};
