/*
 * Keeps a session with the Zestro ordering service and uploads local events to it in timed passes.
 * Route_Message puts an accepted event on the intake, Tick counts toward the next pass, and
 * Trace_Queue moves the intake to the work list and sends what is due through m_orders or the
 * customer step. A login has to succeed before the timer starts, and one that got no answer is
 * tried again after growing pauses. Because message handlers can run in the middle of a pass or a
 * login, m_passing and m_connected decide who may start the timer and whether a pass may begin.
 */
#include "ZestroRouterLogic.h"

#include "Database.h"
#include "DbError.h"
#include "ModuleZestro.h"
#include "RetryPause.h"
#include "ZestroWire.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <algorithm>
#include <exception>

namespace {

// Whole seconds since the first call, which itself returns 0. Only differences between two values
// mean something; a change of the wall clock does not shift them where the platform has a
// monotonic clock.
qint64 steadySeconds()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed() / 1000;
}

// Pads to at least two digits and never cuts: 5 gives "05", 123 gives "123".
QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

} // namespace

// The hooks test m_env.dataFolder while m_transport is being built, so m_env must stay declared
// before m_transport in the class: members are initialised in declaration order, whatever the
// order written here. m_orders starts with an empty environment and gets its real one further
// down.
ZestroRouterLogic::ZestroRouterLogic(Environment env, QObject* parent)
    : QObject(parent),
      m_env(std::move(env)),
      m_transport(ZestroTransport::Hooks{
          // Without a log folder no log line is even built.
          m_env.dataFolder.isEmpty() ? std::function<void(const QString&)>()
                                     : [this](const QString& line) { Write_Comm_Log(m_env.dataFolder, m_env.now(), line); },
          // The tries of a login the service did not answer say nothing more than the first.
          [this](int type, const QString& text) {
              if (!m_retryingLogin)
                  Show_Router_Message(type, text);
          },
          [this] { ++m_packetsSent; },
          [this](const QString& text, bool error) {
              // The lamp depends on this exact text from the transport; with other wording there
              // it would no longer turn to 1. Texts that are neither this one nor an error leave
              // the lamp as it was.
              if (text == QLatin1String("Transfer Tamamlandı"))
                  m_lamp = 1;
              else if (error)
                  m_lamp = 0;
              setStatus(text, error);
          }}),
      m_orders(ZestroOrders::Environment{})
{
    // Due times and pauses are all measured with this clock, so a caller that supplies its own
    // controls them together.
    if (!m_env.monotonicSeconds)
        m_env.monotonicSeconds = steadySeconds;
    m_transport.shortWaitMs = m_env.shortWaitMs;
    m_transport.longWaitMs = m_env.longWaitMs;

    // Plain values such as the masks and massDispatchMode are copied here once; changing m_env
    // later does not reach m_orders. The call-backs hold this object's address.
    ZestroOrders::Environment o;
    o.db = m_env.db;
    o.send = [this](const QString& request) { return m_transport.Send_Order_Data(request); };
    o.lastFailure = [this] { return m_transport.lastFailure(); };
    o.payTypeNames = m_env.payTypeNames;
    o.phoneDisplayMask = m_env.phoneDisplayMask;
    o.phoneValidMasks = m_env.phoneValidMasks;
    o.massDispatchMode = m_env.massDispatchMode;
    o.now = m_env.now;
    o.setList = [this](const QString& text, qint32 order, const QString& customer, const QString* courier) {
        Set_List(text, order, customer, courier);
    };
    o.setErrorList = [this](const QString& text) { Set_Error_List(text); };
    o.notice = [this](int type, const QString& text) { Show_Router_Message(type, text); };
    o.log = m_env.log;
    o.orderStatusChanged = m_env.orderStatusChanged;
    // Storing a state only marks the statistics as out of date. The pass counts them again once at
    // its end, however many orders it sent.
    o.stateStored = [this](int liveStatus) {
        m_statsDirty = true;
        if (m_progress)
            m_progress(liveStatus);
    };
    m_orders = ZestroOrders(std::move(o));

    m_intake.reserve(kQueueSize);
    m_work.reserve(kQueueSize);
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &ZestroRouterLogic::Tick);
    // Single shot: each unanswered login has to arm the timer again, with its own longer pause.
    m_loginRetry.setSingleShot(true);
    connect(&m_loginRetry, &QTimer::timeout, this, &ZestroRouterLogic::Retry_Login);
}

ZestroRouterLogic::~ZestroRouterLogic() = default;

qint64 ZestroRouterLogic::monotonic() const
{
    return m_env.monotonicSeconds();
}

void ZestroRouterLogic::log(const QString& place, const QString& text) const
{
    if (m_env.log)
        m_env.log(place, 0, text);
}

// Handlers that run in here may queue events, pause, or stop the service. After a call, the caller
// must not assume that m_connected, m_paused or the intake are unchanged.
void ZestroRouterLogic::letMessagesRun()
{
    QCoreApplication::processEvents();
}

void ZestroRouterLogic::setStatus(const QString& text, bool error)
{
    m_status = text;
    m_statusError = error;
    emit changed();
}

void ZestroRouterLogic::Show_Router_Message(int type, const QString& text)
{
    if (m_env.notice)
        m_env.notice(type, text);
}

// ---- connection ----

void ZestroRouterLogic::Start_Stop_Service(bool start, const Login& login)
{
    if (start) {
        Connect_Service(login);
    } else {
        // The retry is cancelled before disconnecting, otherwise a waiting try would log in again
        // after the user stopped the service. The queued events are kept and go out after the next
        // connection.
        m_loginRetry.stop();
        m_loginPause = 0;
        m_loginTries = 0;
        Set_Connected(false);
    }
}

void ZestroRouterLogic::Retry_Login()
{
    // Covers a timeout that arrives after a login succeeded or after the service was stopped: a
    // pause of 0 means that no retry is owed.
    if (m_connected || m_loginPause == 0)
        return;
    m_retryingLogin = true;
    Connect_Service(m_retryLogin);
    m_retryingLogin = false;
}

// Ends in one of three ways: connected; failed without an answer, which arms a retry; or failed
// for another reason, such as a refusal or an empty password, which gives up until someone
// connects again.
bool ZestroRouterLogic::Connect_Service(const Login& login)
{
    const QString place = QStringLiteral("Connect_Service()");
    // A connect by hand replaces the waiting retry, so that two logins do not follow each other.
    m_loginRetry.stop();
    m_transport.setServer(m_env.server);
    setStatus(QString());
    bool ok = false;
    // The count is taken before the request and compared afterwards; a rise is how a silent
    // service is told from one that refused the login.
    const quint64 unanswered = m_transport.unanswered();
    if (login.Password.isEmpty())
        log(place, QStringLiteral("no password set: the service is not configured"));
    else if (m_transport.Get_Parameters_From_Site(login.Member_Id, login.User_Name, login.Password))
        ok = Start_Session(m_transport.lastLoginReply(), login);
    const bool notAnswered = !ok && !login.Password.isEmpty() && m_transport.unanswered() != unanswered;
    if (ok) {
        // m_loginTries counts the failed tries, so after two failures the successful one is logged
        // as number 3.
        if (m_loginPause > 0)
            log(place, QStringLiteral("Zestro girişi %1. denemede yapıldı.").arg(m_loginTries + 1));
        m_loginPause = 0;
        m_loginTries = 0;
        m_transport.setLinked(true);
        setStatus(QStringLiteral("Bağlantı sağlandı."));
        Get_Statistics();
    } else {
        // Stopped first, so that the failure stays readable on the status line.
        Set_Connected(false);
        setStatus(QStringLiteral("Bağlantı başarısız."), true);
        if (notAnswered) {
            // A service away when the router starts is no reason to stay stopped for good.
            if (m_loginPause == 0)
                log(place, QStringLiteral("Zestro girişi yanıtsız kaldı (%1); 30 sn sonra ve 5 dakikaya kadar artan "
                                          "aralarla yeniden denenecek.")
                               .arg(m_transport.lastFailure()));
            // The pause grows from its previous value and is in seconds, while the timer takes
            // milliseconds. It was tested for 0 just above, so that only the first failure of a
            // series is logged.
            m_loginPause = RetryPause::Next(m_loginPause);
            ++m_loginTries;
            // During a retry, login already refers to m_retryLogin, and this assigns the object to
            // itself without effect.
            m_retryLogin = login;
            m_loginRetry.start(m_loginPause * 1000);
        } else {
            m_loginPause = 0;
            m_loginTries = 0;
        }
    }
    emit changed();
    return ok;
}

// Grades the reply first, since a refusal carries a text for the user, and parses it only then.
// Returns true only when the reply could be parsed; failures of the steps in between are logged
// and do not undo the login.
bool ZestroRouterLogic::Start_Session(const QString& loginReply, const Login& login)
{
    setStatus(QStringLiteral("Sisteme giriş yapılıyor"));
    const ZestroWire::Result<QString> graded = ZestroWire::Grade_Login_Reply(loginReply);
    if (graded.status == ZestroWire::Status::Refused) {
        Show_Router_Message(0, QStringLiteral("Zestro Login Hatası : ") + graded.value);
        Set_Connected(false);
        return false;
    }
    const ZestroWire::Result<ZestroWire::Login_Result> parsed = ZestroWire::Parse_Login_Result(loginReply, m_env.now());
    if (parsed.ok()) {
        // Stored before the matching below, which reads the accounts from this shared place.
        ModuleZestro::Service_Accounts() = parsed.value.Service_Accounts;
        // Decides both whether the migrate-only connect steps run and whether Route_Message takes
        // events of code 21.
        m_migrate = parsed.value.Migrate_Mode;
        const QString expiry = ZestroWire::Expiry_Notice(parsed.value.Days_Left);
        if (!expiry.isEmpty())
            Show_Router_Message(1, expiry);
        if (m_env.saveLogin)
            m_env.saveLogin(login);
        // A database failure here costs only the notice about unbound couriers; the login goes on.
        try {
            const QString unbound = ZestroWire::Unbound_Couriers_Notice(
                ModuleZestro::Match_Porter_Accounts(*m_env.db, ModuleZestro::Service_Accounts()));
            if (!unbound.isEmpty())
                Show_Router_Message(1, unbound);
        } catch (const DbError& e) {
            log(QStringLiteral("Match_Porter_Accounts()"), e.message());
        }
        setStatus(QStringLiteral("Giriş tamamlandı"));
        for (const Connect_Step& step : m_connectSteps) {
            if (!step.status.isEmpty())
                setStatus(step.status);
            // Each step has its own try block, so one that throws does not keep the later steps
            // from running.
            try {
                if (step.run && (!step.migrateOnly || m_migrate))
                    step.run(*this);
            } catch (const std::exception& e) {
                log(QStringLiteral("Start_Session()"), QString::fromUtf8(e.what()));
            }
            letMessagesRun();
        }
        // Connected only after all the steps: a router that was stopped has no timer running until
        // now, so no pass can mix with them.
        Set_Connected(true);
    }
    setStatus(QStringLiteral("Migrasyon Başlatıldı"));
    return parsed.ok();
}

// Starts or stops the ticking that leads to passes. Neither list is touched, so events outlive a
// disconnection.
void ZestroRouterLogic::Set_Connected(bool connected)
{
    m_connected = connected;
    emit ConnectionStatusChanged();
    if (connected) {
        // A pass in progress starts the timer itself when it ends.
        if (!m_passing)
            m_timer.start(kTickMs);
    } else {
        m_timer.stop();
        m_lamp = -1;
    }
    // Clears the status line, so a caller that wants its text to stay must set it after this call.
    setStatus(QString());
}

// ---- mass dispatch ----

void ZestroRouterLogic::Pause()
{
    if (m_connected && m_timer.isActive()) {
        m_timer.stop();
        m_paused = true;
    }
}

void ZestroRouterLogic::Restart()
{
    if (!m_connected || !m_paused)
        return;
    // Brings the pass close without starting it here. With an interval of 30 this sets 28, and the
    // third tick makes 31, which exceeds the interval.
    m_elapsed = m_env.interval - 2;
    if (!m_passing)
        m_timer.start(kTickMs);
}

// ---- events and passes ----

void ZestroRouterLogic::updateQueueLabel()
{
    const qsizetype intake = qsizetype(m_intake.size());
    const qsizetype work = qsizetype(m_work.size());
    // Total first, then its parts: 2 in the intake and 3 in the work list give "5 (2 + 3)".
    m_queueLabel = QString::number(intake + work) + QStringLiteral(" (") + QString::number(intake)
                   + QStringLiteral(" + ") + QString::number(work) + u')';
    emit changed();
}

// Takes an event whether or not the service is connected. Codes 3 and 4 need a suitable order, 5
// is taken whatever the order's suitability, and 21 only in migrate mode. The same record may be
// queued more than once.
void ZestroRouterLogic::Route_Message(int code, qint32 record, bool immediate)
{
    if (code != 3 && code != 4 && code != 5 && code != 21)
        return;
    bool take = false;
    if (code == 21)
        take = m_migrate;
    else
        take = m_orders.Is_Suitable_For_Send(record) || code == 5;
    if (take) {
        // A full intake drops the event, leaving only the notice and the log line.
        if (int(m_intake.size()) >= kQueueSize) {
            Show_Router_Message(0, QStringLiteral("Kuyruk Hatası : Kuyruk dolu : RouteMessage"));
            log(QStringLiteral("Route_Message()"), QStringLiteral("intake full, event %1 of %2 not taken").arg(code).arg(record));
        } else {
            Queue_Entry entry;
            entry.Message_Type = code;
            entry.Node_Sequence = record;
            // An immediate event is due at once, yet it still waits for the next pass; the delay
            // only keeps later events out of passes that come too early.
            entry.Due_Time = monotonic() + (immediate ? 0 : m_env.delaySeconds);
            m_intake.push_back(entry);
        }
    }
    updateQueueLabel();
}

void ZestroRouterLogic::Tick()
{
    m_angle = (m_angle + 10) % 360;
    setStatus(Countdown_Text());
    // The counters advance by ticks, and the timer is off during a pass or a pause, so that time
    // is not counted.
    if (++m_ticks >= 60) {
        m_ticks = 0;
        if (++m_minutes >= 60) {
            m_minutes = 0;
            ++m_hours;
        }
    }
    // The interval must be exceeded, not just reached: with 30, the pass starts on the 31st tick.
    // While a pass runs, the count stands still.
    if (!m_passing && ++m_elapsed > m_env.interval) {
        // Cleared first: a restart during the pass brings the next one near.
        m_elapsed = 0;
        Trace_Queue();
        // The unsent orders are checked after every third pass; in mass dispatch mode the count
        // goes on but the check is left out.
        if (++m_passCounter > 2) {
            if (!m_env.massDispatchMode)
                m_orders.Trace_Unsended_Datas();
            m_passCounter = 0;
        }
    }
    emit changed();
}

// The first case that applies wins, from the most serious to the mildest; an empty text means
// there is nothing to report.
QString ZestroRouterLogic::Slowness() const
{
    // Short enough for the panel's row, which cuts what does not fit.
    if (!m_connected)
        return m_loginPause > 0 ? QStringLiteral("Bağlanamadı; yeniden denenecek") : QString();
    // A request still waiting is said as such: the router is not idle and connected meanwhile.
    if (m_transport.waiting())
        return QStringLiteral("Çalışıyor; yanıt bekleniyor");
    if (m_transport.slow())
        return QStringLiteral("Çalışıyor; hizmet yavaş");
    // Between the tries of an upload the service did not answer, the service may answer other
    // requests: the upload is still owed.
    if (std::any_of(m_work.begin(), m_work.end(), [](const Queue_Entry& e) { return e.Pause > 0; }))
        return QStringLiteral("Çalışıyor; gönderim bekliyor");
    return {};
}

// One pass: move the intake, send the due entries, drop the finished ones, run the extra steps,
// then start the timer again if still connected.
void ZestroRouterLogic::Trace_Queue()
{
    if (m_passing)
        return;
    m_passing = true;
    m_statsDirty = false;
    setStatus(QStringLiteral("İşlem kuyruğu kontrol ediliyor..."));
    m_timer.stop();

    // No messages run while the intake moves, so nothing can arrive half-way.
    size_t moved = 0;
    // Events that find no room in the work list stay in the intake, in order, for a later pass.
    while (moved < m_intake.size() && int(m_work.size()) < kQueueSize) {
        Queue_Entry entry = m_intake[moved++];
        entry.Try_Count = 0;
        m_work.push_back(entry);
    }
    m_intake.erase(m_intake.begin(), m_intake.begin() + qsizetype(moved));
    if (!m_intake.empty()) {
        Show_Router_Message(0, QStringLiteral("Kuyruk Hatası : İş listesi dolu : TraceQueue"));
        log(QStringLiteral("Trace_Queue()"), QStringLiteral("work list full, %1 events wait in the intake").arg(m_intake.size()));
    }
    letMessagesRun();

    // Only this pass changes the work list; new events go to the intake meanwhile.
    bool silent = false; // the service did not answer in this pass: the rest waits
    // After one unanswered request the loop ends, so the remaining entries do not each wait for a
    // silent service. They keep their due time and try count.
    for (size_t i = 0; i < m_work.size() && !silent; ++i) {
        // Reads in blocks at 0, 32, 64 and so on. The test stands before the due check, so that an
        // entry not yet due at a block's start does not skip the block's reading.
        if (i % ZestroOrders::kReadAhead == 0)
            readAhead(i);
        // The reference stays valid while messages run during the send, because Route_Message adds
        // to the intake and not to this list.
        Queue_Entry& entry = m_work[i];
        if (entry.Due_Time > monotonic())
            continue;
        const quint64 unanswered = m_transport.unanswered();
        bool done = false;
        try {
            if (entry.Message_Type == 21)
                done = m_customerStep && m_customerStep(*this, entry.Node_Sequence);
            else
                done = m_orders.OperasteRequestOrder({entry.Message_Type, entry.Node_Sequence, entry.Try_Count});
        } catch (const std::exception& e) {
            log(QStringLiteral("Trace_Queue()"), QString::fromUtf8(e.what()));
        }
        entry.Done = done;
        // Only a failure during which the unanswered count rose comes here. Other failures,
        // exceptions included, use up a try below.
        if (!done && m_transport.unanswered() != unanswered) {
            // Not delivered: kept, whatever the tries, until the service takes or refuses it.
            silent = true;
            entry.Pause = RetryPause::Next(entry.Pause);
            entry.Due_Time = monotonic() + entry.Pause;
            log(QStringLiteral("Trace_Queue()"), QStringLiteral("event %1 of record %2 not answered, tried again in %3 s")
                                                     .arg(entry.Message_Type)
                                                     .arg(entry.Node_Sequence)
                                                     .arg(entry.Pause));
        } else {
            ++entry.Try_Count;
        }
    }
    m_orders.Forget_Read_Ahead();
    // Removal waits until the loop is over, so that indexes and read-ahead blocks stay aligned. An
    // unanswered entry did not gain a try and therefore survives.
    m_work.erase(std::remove_if(m_work.begin(), m_work.end(),
                                [](const Queue_Entry& e) { return e.Done || e.Try_Count >= kTries; }),
                 m_work.end());
    updateQueueLabel();
    if (m_progress)
        m_progress(9);
    // A failing step is logged; the pass goes on, so that the timer always starts again.
    for (const auto& step : m_passSteps) {
        try {
            step(*this);
        } catch (const std::exception& e) {
            log(QStringLiteral("Trace_Queue()"), QString::fromUtf8(e.what()));
        }
    }
    if (m_statsDirty)
        Get_Statistics();
    // Cleared before the timer starts; until then Set_Connected and Restart leave starting it to
    // this function.
    m_passing = false;
    // Stopped during the pass: the timer stays off.
    if (m_connected)
        m_timer.start(kTickMs);
    emit changed();
}

// Collects the orders of one block that are due now. Code 5 and code 21 entries are left out, and
// an entry that falls due after this moment is read when it is sent.
void ZestroRouterLogic::readAhead(size_t first)
{
    QList<qint32> orders;
    const qint64 now = monotonic();
    for (size_t i = first; i < std::min(m_work.size(), first + ZestroOrders::kReadAhead); ++i) {
        const Queue_Entry& entry = m_work[i];
        if ((entry.Message_Type == 3 || entry.Message_Type == 4) && entry.Due_Time <= now)
            orders.append(entry.Node_Sequence);
    }
    m_orders.Read_Ahead(orders);
}

// Counts today's orders that have a live status, by order status. Rows of 4 in status 1, 2 in
// status 3 and 5 in status 8 give 6 open and 5 delivered; status 0 is not counted.
void ZestroRouterLogic::Get_Statistics()
{
    Statistics s;
    try {
        m_env.db->forEachRow(
            QStringLiteral("SELECT ORH_Status, COUNT(ORH_Sequence) AS CTX FROM ORDERS_H WHERE ORH_Action_Date = ? "
                           "AND ORH_Live_Status > 0 GROUP BY ORH_Status"),
            {m_env.db->dialect().bindDate(m_env.now().date())}, [&](const QSqlQuery& q) {
                const int status = q.value(0).toInt();
                const int count = q.value(1).toInt();
                if (status >= 1 && status <= 7)
                    s.open += count;
                else if (status == 8)
                    s.delivered += count;
                else if (status == 9)
                    s.cancelled += count;
            });
    } catch (const DbError& e) {
        log(QStringLiteral("Get_Statistics()"), e.message());
    }
    m_stats = s;
    emit changed();
}

// ---- lists ----

void ZestroRouterLogic::Set_List(const QString& text, qint32 order, const QString& customer, const QString* courier)
{
    const QDateTime now = m_env.now();
    Sent_Line line;
    line.number = ++m_sentCounter;
    line.time = now.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
    line.text = text;
    // Without an order number there is nothing to look up, and the given text stands as the
    // customer.
    if (order < 1) {
        line.customer = customer;
    } else if (courier) {
        // The sender read the order already.
        line.order = QString::number(order);
        line.customer = customer;
        line.courier = *courier;
    } else {
        try {
            bool found = false;
            qint32 courierKey = 0;
            m_env.db->forEachRow(
                QStringLiteral("SELECT CST_Subscriber_Code, CST_Name, ORH_Porter_Employee FROM ORDERS_H, CUSTOMERS "
                               "WHERE CUSTOMERS.CST_Sequence = ORDERS_H.ORH_Customer AND ORH_Sequence = ?"),
                {order}, [&](const QSqlQuery& q) {
                    // The row call-back cannot end the query, so rows after the first are skipped
                    // here.
                    if (found)
                        return;
                    found = true;
                    line.customer = q.value(0).toString() + QStringLiteral(" - ") + q.value(1).toString();
                    courierKey = q.value(2).toInt();
                });
            if (found) {
                line.order = QString::number(order);
                // Asked only after the first query has finished. An order without a matching
                // employee leaves the courier empty.
                const QVariant courier = m_env.db->scalar(
                    QStringLiteral("SELECT EMP_Name FROM EMPLOYEES WHERE EMP_Sequence = ?"), {courierKey});
                if (courier.isValid())
                    line.courier = courier.toString();
            }
        } catch (const DbError& e) {
            log(QStringLiteral("Set_List()"), e.message());
        }
    }
    m_sent.append(line);
    // One line in and at most one out keeps the list at its limit; the numbers go on rising, so
    // they stay unique after old lines leave.
    if (m_sent.size() > kSentLines)
        m_sent.removeFirst();
    if (!m_env.dataFolder.isEmpty())
        Append_Daily_Log(m_env.dataFolder, QStringLiteral("QZR-SEND-LOG-"), now, QStringLiteral("\t"),
                         text + QStringLiteral("\tMüşt : ") + line.customer + QStringLiteral("\tTeslimatçı : ")
                             + line.courier);
    emit changed();
}

void ZestroRouterLogic::Set_Error_List(const QString& text)
{
    const QDateTime now = m_env.now();
    // Numbers and texts are two lists matched by position, so they must grow and shrink together.
    m_errorNumbers.append(++m_errorCounter);
    m_errors.append(now.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")) + QStringLiteral(" - ") + text);
    if (m_errors.size() > kErrorLines) {
        m_errors.removeFirst();
        m_errorNumbers.removeFirst();
    }
    if (!m_env.dataFolder.isEmpty())
        Append_Daily_Log(m_env.dataFolder, QStringLiteral("QZR-ERR-LOG-"), now, QStringLiteral(" - "), text);
    emit changed();
}

// ---- what the page shows ----

QString ZestroRouterLogic::Countdown_Text() const
{
    // With 125 left this shows "02:05" when linked and "2:5" when not.
    const int remaining = m_env.interval - m_elapsed;
    if (m_transport.linked())
        return twoDigits(remaining / 60) + u':' + twoDigits(remaining % 60);
    return QString::number(remaining / 60) + u':' + QString::number(remaining % 60);
}

QString ZestroRouterLogic::Uptime_Text() const
{
    // Hours are not wrapped at 24 and simply grow wider from 100 on.
    return twoDigits(m_hours) + u':' + twoDigits(m_minutes) + u':' + twoDigits(m_ticks);
}
