#pragma once

#include "QueueRowWriter.h"

#include <QDateTime>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class Database;

// One row of the queue as a dispatch pass read it.
struct Queue_Row {
    qlonglong Key = 0;
    Queue_Event Event;
    int Set = 0;   // MSQ_Service_Set
    int Tries = 0; // MSQ_Try_Count
};

// A router the dispatch pass hands events to (web ordering, SMS status messages, e-mail).
class Queue_Service
{
public:
    virtual ~Queue_Service() = default;
    virtual void AutoStart() = 0;
    // Whether events can be handed over now; a row waits for a router that is not.
    virtual bool Connected() = 0;
    // Takes one event; codes the router does not act on are ignored by it.
    virtual void Route_Message(const Queue_Event& event) = 0;
    // A router that clears its own bit once its work is done (the e-mail router, whose rows
    // wait through a server outage) takes the whole row, its claim bit too; the pass then
    // never touches those bits. The others get Route_Message and the pass clears their bit.
    virtual bool Takes_Rows() const { return false; }
    virtual void Route_Row(const Queue_Row& row) { Route_Message(row.Event); }
};

// The event queue MSGQUEUE and its dispatch, without a window: every workstation writes rows
// for the routers that are switched on; the services workstation hands today's rows to the
// routers on every 16th tick. Used on the UI thread.
class RouterHost
{
public:
    // The service-set bits of a row.
    enum Service {
        Web = QueueRowWriter::Web,
        Sms = QueueRowWriter::Sms,
        Mail = QueueRowWriter::Mail,
        Mail_Sending = QueueRowWriter::Mail_Sending,
    };

    struct Settings {
        bool Web_Enabled = false;      // "Autostart_Sonexa"
        bool Sms_Enabled = false;      // "SMS_Information_Enabled"
        bool Mail_Enabled = false;     // "Autostart_Mail_Router"
        bool Run_As_Service = false;   // the routers run in the order-services instance
        bool Order_Services_Instance = false; // this process is that instance
        bool MassDispatch_Mode = false;
        QString Terminal_ID;
        QString Services_Terminal_ID;
        QString Program_Folder;
    };
    struct Environment {
        Database* Db = nullptr;
        Settings Switches;
        std::function<QDateTime()> Now = [] { return QDateTime::currentDateTime(); };
        // Starts another program with an argument list; false when it could not be started.
        std::function<bool(const QString& program, const QStringList& arguments)> Start_Program =
            [](const QString& program, const QStringList& arguments) {
                return QProcess::startDetached(program, arguments);
            };
        // One line per failure: the procedure, the error number and its text.
        std::function<void(const QString& place, long number, const QString& text)> Log;
    };

    explicit RouterHost(Environment env);

    // The routers by service bit; a missing router never takes its rows.
    void Set_Service(Service bit, Queue_Service* service);

    // Writes one row for every router switched on; nothing when none is. Never fails towards
    // the caller (failures are logged).
    void Message_Routing(int code, long record, int oldStatus, int newStatus, bool immediate = false);
    void Insert_Message_To_Queue(int serviceSet, const Queue_Event& event);

    // Purges old rows, queues for the web router today's orders it has not announced (no other
    // router: they had the order's code 3 when it was made) and, on the services workstation,
    // starts the routers and the ticks (or, run as a service, the order-services instance and
    // its watchdog).
    void Start();
    bool Ticking() const { return m_ticking; }
    // One second: every 16th tick runs the dispatch pass, never while one is running.
    void Tick();
    // The dispatch pass over today's rows, oldest first; false when it did not run.
    bool Trace_Message_Queue();

    // The web ordering router's events.
    void Web_Status_Changed(long order, int oldStatus, int newStatus);
    void Web_New_Order(long order) { Message_Routing(3, order, 0, 0); }
    void Set_Order_Changed_Handler(std::function<void(long order)> handler) { m_orderChanged = std::move(handler); }

    int Passes() const { return m_passes; }

private:
    int Service_Set() const;
    void Clear_Old_Messages();
    void Trace_UnAnounced_Orders();
    void Log(const QString& place, const QString& text) const;

    Environment m_env;
    std::array<Queue_Service*, 3> m_services{}; // web, SMS, mail
    std::function<void(long)> m_orderChanged;
    int m_ticks = 0;
    bool m_ticking = false;
    bool m_passing = false;
    int m_passes = 0;
};
