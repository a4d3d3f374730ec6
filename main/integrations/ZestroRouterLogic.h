#pragma once
// The web ordering router without its page: the connection (LOGIN, then the registered
// connect steps), the 666 ms poll timer, the intake and the work list of events with their
// due times on a monotonic clock, the queue pass (due events, then the registered pass steps),
// pause and restart for mass dispatch, today's statistics and the sent and error lists.
//
// Runs on the UI thread. Sends wait in a local event loop (ZestroTransport) that handles input
// too, during which new events may arrive: they go to the intake, which the pass does not touch
// after moving it. An event the service did not answer stays in the work list until the service
// takes or refuses it, tried again after a pause that grows (RetryPause); the
// rest of that pass waits for the next one.
// Database failures are logged under the operation's name; nothing is thrown to the caller.

#include "ZestroOrders.h"
#include "ZestroTransport.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <vector>

class Database;

class ZestroRouterLogic : public QObject
{
    Q_OBJECT
public:
    static constexpr int kQueueSize = 2048;
    static constexpr int kTickMs = 666;
    static constexpr int kTries = 4;
    static constexpr int kSentLines = 249;  // the grid keeps this many after its 250th line
    static constexpr int kErrorLines = 199;

    struct Queue_Entry {
        int Message_Type = -1;
        qint32 Node_Sequence = -1;
        bool Done = false;
        int Try_Count = 0;   // tries the service answered
        qint64 Due_Time = 0; // seconds of the monotonic clock
        int Pause = 0;       // seconds of the pause after the last unanswered try; 0 after none
    };

    struct Login {
        QString Member_Id;   // preference 220
        QString User_Name;   // 221
        QString Password;    // 222; empty: the service is not configured
    };

    struct Environment {
        Database* db = nullptr;
        QString server;                // preference 225
        QString dataFolder;            // the three daily logs
        int interval = 120;            // ticks between passes
        int delaySeconds = 120;        // delay of an event that is not immediate
        bool massDispatchMode = false;
        std::array<QString, 9> payTypeNames;
        QString phoneDisplayMask;
        QStringList phoneValidMasks;
        // Seconds that never go back nor restart at midnight.
        std::function<qint64()> monotonicSeconds;
        std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
        std::function<void(int type, const QString& text)> notice;
        std::function<void(const QString& place, long number, const QString& text)> log;
        // Stores an accepted login's values (preferences 220 to 222).
        std::function<void(const Login&)> saveLogin;
        std::function<void(qint32 order, int oldStatus, int newStatus)> orderStatusChanged;
        int shortWaitMs = 9000;
        int longWaitMs = 39000;
    };

    // A step of the connect sequence, after LOGIN: its status line, then the step.
    struct Connect_Step {
        QString status;
        bool migrateOnly = false;
        std::function<void(ZestroRouterLogic&)> run;
    };

    explicit ZestroRouterLogic(Environment env, QObject* parent = nullptr);
    ~ZestroRouterLogic() override;

    // ---- the seams for the uploads and the change cycle ----
    void Add_Connect_Step(Connect_Step step) { m_connectSteps.push_back(std::move(step)); }
    // Runs after the work list on every pass (the change cycle).
    void Add_Pass_Step(std::function<void(ZestroRouterLogic&)> step) { m_passSteps.push_back(std::move(step)); }
    // Sends a changed customer (code 21); true when done.
    void Set_Customer_Step(std::function<bool(ZestroRouterLogic&, qint32 customer)> step)
    {
        m_customerStep = std::move(step);
    }

    // ---- state ----
    bool Connected() const { return m_connected; }
    bool Paused() const { return m_paused; }
    bool Migrate_Mode() const { return m_migrate; }
    bool Passing() const { return m_passing; }
    QTimer& timer() { return m_timer; }
    ZestroTransport& transport() { return m_transport; }
    ZestroOrders& orders() { return m_orders; }
    Database& db() { return *m_env.db; }
    const Environment& environment() const { return m_env; }

    // ---- connection ----
    // Start (true) connects; Stop (false) sets the stopped state. Entries stay queued.
    void Start_Stop_Service(bool start, const Login& login);
    // A login the service did not answer (no connection, a time-out, a failing server) is tried
    // again after pauses that grow as the mail router's (RetryPause), on this timer, until the
    // service answers; the first failure of such a run and the logon that ends it are logged, and
    // only the first try gives the transport's notices.
    // Start tries at once, Stop ends the run; a login the service refuses is not tried again.
    QTimer& loginRetryTimer() { return m_loginRetry; }
    bool Retrying_Login() const { return m_loginPause > 0; }
    // The timer's tick: the login tried again.
    void Retry_Login();
    bool Connect_Service(const Login& login);
    bool Start_Session(const QString& loginReply, const Login& login);
    void Set_Connected(bool connected);

    // ---- mass dispatch ----
    void Pause();
    void Restart();
    void SetCallBack(std::function<void(int state)> progress) { m_progress = std::move(progress); }

    // ---- events and passes ----
    void Route_Message(int code, qint32 record, bool immediate);
    // One poll tick: counters, then a pass when the interval has run out.
    void Tick();
    void Trace_Queue();
    void Get_Statistics();

    // ---- lists ----
    // An order's line reads its customer and courier, unless `courier` is given: then
    // `customer` is already "code - name".
    void Set_List(const QString& text, qint32 order, const QString& customer, const QString* courier = nullptr);
    void Set_Error_List(const QString& text);
    void Mark_Statistics_Dirty() { m_statsDirty = true; }
    void Count_Received_Packet() { ++m_receivedPackets; }
    void Show_Router_Message(int type, const QString& text);

    // ---- what the page shows ----
    struct Sent_Line {
        int number = 0;
        QString time, order, customer, courier, text;
    };
    const QList<Sent_Line>& Sent_Lines() const { return m_sent; }
    const QStringList& Error_Lines() const { return m_errors; } // number, time " - " text
    QList<int> Error_Numbers() const { return m_errorNumbers; }
    int Sent_Counter() const { return m_sentCounter; }
    int Error_Counter() const { return m_errorCounter; }
    const std::vector<Queue_Entry>& Intake() const { return m_intake; }
    const std::vector<Queue_Entry>& Work_List() const { return m_work; }
    QString Queue_Label() const { return m_queueLabel; }
    QString Status_Line() const { return m_status; }
    bool Status_Error() const { return m_statusError; }
    QString Countdown_Text() const;
    QString Uptime_Text() const;
    int Elapsed_Ticks() const { return m_elapsed; }
    int Interval() const { return m_env.interval; }
    int Angle() const { return m_angle; }
    int Packets_Sent() const { return m_packetsSent; }
    int Packets_Received() const { return m_receivedPackets; }
    struct Statistics {
        int open = 0, delivered = 0, cancelled = 0;
        int total() const { return open + delivered + cancelled; }
    };
    Statistics Today() const { return m_stats; }
    // The transfer lamps: -1 hidden, 0 failure, 1 success.
    int Lamp() const { return m_lamp; }
    // What the health panel says of a connected router while a request waits for its answer,
    // whose service did not answer its last request within the wait, or that keeps an upload the
    // service did not answer for its next try; of a stopped one that tries its login again.
    // Empty while it answers and owes nothing.
    QString Slowness() const;

signals:
    void ConnectionStatusChanged();
    // A list, a counter or the status line changed: the page redraws.
    void changed();

private:
    void setStatus(const QString& text, bool error = false);
    void log(const QString& place, const QString& text) const;
    void letMessagesRun();
    // Reads the orders of the work list from `first` on together, before they are sent.
    void readAhead(size_t first);
    void updateQueueLabel();
    qint64 monotonic() const;

    Environment m_env;
    ZestroTransport m_transport;
    ZestroOrders m_orders;
    QTimer m_timer;
    QTimer m_loginRetry;
    int m_loginPause = 0; // seconds of the pause after the last unanswered login; 0 after none
    int m_loginTries = 0;
    bool m_retryingLogin = false;
    Login m_retryLogin;
    std::vector<Connect_Step> m_connectSteps;
    std::vector<std::function<void(ZestroRouterLogic&)>> m_passSteps;
    std::function<bool(ZestroRouterLogic&, qint32)> m_customerStep;
    std::function<void(int)> m_progress;

    std::vector<Queue_Entry> m_intake;
    std::vector<Queue_Entry> m_work;
    bool m_connected = false;
    bool m_paused = false;
    bool m_passing = false;
    bool m_migrate = false;
    bool m_statsDirty = false;
    int m_elapsed = 0;
    int m_passCounter = 0;
    int m_angle = 0;
    int m_hours = 0, m_minutes = 0, m_ticks = 0;
    int m_packetsSent = 0;
    int m_receivedPackets = 0;
    int m_lamp = -1;
    QString m_status;
    QString m_queueLabel = QStringLiteral("0 (0+0)");
    bool m_statusError = false;
    Statistics m_stats;
    QList<Sent_Line> m_sent;
    QStringList m_errors;
    QList<int> m_errorNumbers;
    int m_sentCounter = 0;
    int m_errorCounter = 0;
};
