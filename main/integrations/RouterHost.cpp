#include "RouterHost.h"

#include "Database.h"
#include "DbError.h"

#include <QDir>
#include <QSqlQuery>
#include <vector>

namespace {

// The bits of the e-mail router, which waits for its server with its rows kept.
constexpr int kMailBits = RouterHost::Mail | RouterHost::Mail_Sending;

} // namespace

RouterHost::RouterHost(Environment env)
    : m_env(std::move(env))
{
}

void RouterHost::Set_Service(Service bit, Queue_Service* service)
{
    m_services[bit == Web ? 0 : bit == Sms ? 1 : 2] = service;
}

int RouterHost::Service_Set() const
{
    const Settings& s = m_env.Switches;
    return QueueRowWriter::Service_Set(s.Web_Enabled, s.Sms_Enabled, s.Mail_Enabled);
}

void RouterHost::Log(const QString& place, const QString& text) const
{
    if (m_env.Log)
        m_env.Log(place, 0, text);
}

void RouterHost::Message_Routing(int code, long record, int oldStatus, int newStatus, bool immediate)
{
    Insert_Message_To_Queue(Service_Set(), {code, record, oldStatus, newStatus, immediate});
}

void RouterHost::Insert_Message_To_Queue(int serviceSet, const Queue_Event& e)
{
    const QString failure = QueueRowWriter::Insert_Row(*m_env.Db, m_env.Now(), serviceSet, e);
    if (!failure.isEmpty())
        Log(QStringLiteral("Insert_Message_To_Queue()"), failure);
}

void RouterHost::Clear_Old_Messages()
{
    Database& db = *m_env.Db;
    try {
        db.execute(QStringLiteral("DELETE FROM MSGQUEUE WHERE (MSQ_Message_Time < ?) OR (MSQ_Try_Count > 128 AND "
                                  "(MSQ_Service_Set & ")
                       + QString::number(kMailBits) + QStringLiteral(") = 0)"),
                   {db.dialect().bindDate(m_env.Now().date())});
    } catch (const DbError& err) {
        Log(QStringLiteral("Clear_Old_Messages()"), err.message());
    }
}

void RouterHost::Trace_UnAnounced_Orders()
{
    // ORH_Live_Status 0 is the web ordering router's mark of an order the service has not
    // taken: only that router is owed the announcement. The mail and SMS routers had the order's
    // code 3 when it was made; queuing it for them on every start mailed "YENİ SİPARİŞ" again.
    if (!m_env.Switches.Web_Enabled)
        return;
    Database& db = *m_env.Db;
    try {
        QString sql = QStringLiteral("SELECT ORH_Sequence, ORH_Status FROM ORDERS_H WHERE ORH_Live_Status = 0 ");
        QVariantList binds;
        if (m_env.Switches.MassDispatch_Mode) {
            sql += QStringLiteral("AND ORH_MDP_Sequence > 0 ");
        } else {
            sql += QStringLiteral("AND ORH_Action_Date = ? ");
            binds << db.dialect().bindDate(m_env.Now().date());
        }
        sql += QStringLiteral("AND ORH_Porter_Employee > 0 AND ORH_Common_Sequence < 2000000000 ORDER BY ORH_Sequence");
        std::vector<long> orders;
        QSqlQuery q = db.query(sql, binds);
        while (q.next())
            orders.push_back(long(q.value(0).toLongLong()));
        for (long order : orders) {
            // A second start (or another workstation's) does not announce an order again while
            // a code 3 for the web router still waits in the queue.
            if (db.exists(QStringLiteral("SELECT MSQ_Sequence FROM MSGQUEUE WHERE MSQ_Message_Type = 3 AND "
                                         "MSQ_Node_Sequence = ? AND MSQ_Service_Set IN (1, 3, 5, 7)"),
                          {qlonglong(order)}))
                continue;
            Insert_Message_To_Queue(Web, {3, order, 0, 0, false});
        }
    } catch (const DbError& err) {
        Log(QStringLiteral("Trace_UnAnounced_Orders()"), err.message());
    }
}

void RouterHost::Start()
{
    m_ticking = false;
    m_ticks = 0;
    Clear_Old_Messages();
    Trace_UnAnounced_Orders();
    const Settings& s = m_env.Switches;
    if (s.Terminal_ID != s.Services_Terminal_ID)
        return;
    if (s.Run_As_Service && !s.Order_Services_Instance) {
        // The routers run in the order-services instance, watched by its watchdog.
        const QString instance = QDir(s.Program_Folder).filePath(QStringLiteral("Relayon"));
        const QString watchdog = QDir(s.Program_Folder).filePath(QStringLiteral("RelayonWD"));
        for (const auto& [program, arguments] :
             {std::pair{instance, QStringList{}}, std::pair{watchdog, QStringList{instance}}}) {
            if (!m_env.Start_Program || !m_env.Start_Program(program, arguments))
                Log(QStringLiteral("Start()"), QStringLiteral("Program başlatılamadı: ") + program);
        }
        return;
    }
    const std::pair<bool, Queue_Service*> order[] = {
        {s.Web_Enabled, m_services[0]}, {s.Sms_Enabled, m_services[1]}, {s.Mail_Enabled, m_services[2]}};
    for (const auto& [on, service] : order)
        if (on && service)
            service->AutoStart();
    m_ticking = true;
}

void RouterHost::Tick()
{
    if (!m_ticking)
        return;
    if (++m_ticks > 15) {
        m_ticks = 0;
        Trace_Message_Queue();
    }
}

bool RouterHost::Trace_Message_Queue()
{
    // Routers wait with the message loop running, so ticks arrive during a pass.
    if (m_passing)
        return false;
    m_passing = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{m_passing};
    ++m_passes;

    Database& db = *m_env.Db;
    std::vector<Queue_Row> rows;
    try {
        QSqlQuery q = db.query(QStringLiteral("SELECT MSQ_Sequence, MSQ_Message_Type, MSQ_Node_Sequence, MSQ_Old_Status, "
                                              "MSQ_New_Status, MSQ_Immediate_Send, MSQ_Service_Set, MSQ_Try_Count "
                                              "FROM MSGQUEUE WHERE MSQ_Message_Time >= ? "
                                              "ORDER BY MSQ_Message_Time, MSQ_Sequence"),
                               {db.dialect().bindDate(m_env.Now().date())});
        while (q.next())
            rows.push_back({q.value(0).toLongLong(),
                            {q.value(1).toInt(), long(q.value(2).toLongLong()), q.value(3).toInt(), q.value(4).toInt(),
                             q.value(5).toInt() != 0},
                            q.value(6).toInt(), q.value(7).toInt()});
    } catch (const DbError& err) {
        Log(QStringLiteral("Trace_Message_Queue()"), err.message());
        return true;
    }

    for (const Queue_Row& row : rows) {
        // The sends hold no lock: each row is written back by one statement of its own, which
        // clears only the bits of this pass, so a bit another router or host changed meanwhile
        // stays as it is now.
        int sent = 0;
        Queue_Service* web = m_services[0];
        Queue_Service* sms = m_services[1];
        Queue_Service* mail = m_services[2];
        try {
            if ((row.Set & Web) && web && web->Connected()) {
                web->Route_Message(row.Event);
                sent |= Web;
            }
            if ((row.Set & kMailBits) && mail && mail->Connected()) {
                if (mail->Takes_Rows()) {
                    mail->Route_Row(row);
                } else if (row.Set & Mail) {
                    mail->Route_Message(row.Event);
                    sent |= Mail;
                }
            }
            if ((row.Set & Sms) && sms) {
                sms->Route_Message(row.Event);
                sent |= Sms;
            }
        } catch (const DbError& err) {
            Log(QStringLiteral("Trace_Message_Queue()"), err.message());
        }
        try {
            db.execute(QStringLiteral("UPDATE MSGQUEUE SET MSQ_Try_Count = MSQ_Try_Count + 1, "
                                      "MSQ_Service_Set = MSQ_Service_Set & ")
                           + QString::number(~sent & 0xFF) + QStringLiteral(" WHERE MSQ_Sequence = ?"),
                       {row.Key});
        } catch (const DbError& err) {
            Log(QStringLiteral("Trace_Message_Queue()"), err.message());
        }
    }
    if (rows.empty())
        return true;
    try {
        // After 129 passes a row stops waiting for the routers that never took it; a mail
        // still to be sent keeps its row (the e-mail router retries it through an outage).
        const QString others = QString::number(0xFF & ~kMailBits);
        QSqlQuery dropped = db.query(QStringLiteral("SELECT MSQ_Message_Type, MSQ_Node_Sequence, MSQ_Service_Set "
                                                    "FROM MSGQUEUE WHERE (MSQ_Service_Set & ")
                                     + others + QStringLiteral(") <> 0 AND MSQ_Try_Count > 128"));
        while (dropped.next())
            Log(QStringLiteral("Trace_Message_Queue()"),
                QStringLiteral("Teslim edilemeyen olay silindi: kod %1, kayıt %2, servis %3")
                    .arg(dropped.value(0).toInt())
                    .arg(dropped.value(1).toLongLong())
                    .arg(dropped.value(2).toInt() & ~kMailBits));
        db.execute(QStringLiteral("UPDATE MSGQUEUE SET MSQ_Service_Set = MSQ_Service_Set & ") + QString::number(kMailBits)
                   + QStringLiteral(" WHERE MSQ_Try_Count > 128 AND (MSQ_Service_Set & ") + others + QStringLiteral(") <> 0"));
        db.execute(QStringLiteral("DELETE FROM MSGQUEUE WHERE MSQ_Service_Set = 0"));
    } catch (const DbError& err) {
        Log(QStringLiteral("Trace_Message_Queue()"), err.message());
    }
    return true;
}

void RouterHost::Web_Status_Changed(long order, int oldStatus, int newStatus)
{
    if (m_env.Switches.Sms_Enabled)
        Insert_Message_To_Queue(Sms, {4, order, oldStatus, newStatus, false});
    if (m_orderChanged)
        m_orderChanged(order);
}
