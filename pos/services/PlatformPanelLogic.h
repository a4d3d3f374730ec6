#pragma once
// The delivery platform's link of the point of sale without its widget: the start, the poll
// and watchdog counters driven by one-second ticks, the import of each platform order into an
// order of type 3 with its customer, call, lines and options, the acknowledgements, the order
// status sent back and the restaurant's state. UI thread, the context's connection. The SOAP
// exchanges never wait on the thread: each call starts them and hands its result to a
// function once the platform answered or its limit ran out, so a platform that does not
// answer never holds the till's input. Each import is one transaction under the shared
// records' lock: an order is found or made by its platform id there, so two terminals never
// make two. An import that failed to write leaves nothing behind and its message is not
// acknowledged (the platform sends it again, and the next pass takes it). An order refused
// for good (its id empty, too long or another customer's, a number outside its column) can
// never be taken: it is said once, in the log and through orderRefused, and acknowledged so
// that the orders behind it come. A reply or message refused as too large or unreadable is
// not acknowledged (it may hold an order; the pass ends on it, and every later order waits
// behind it until the platform drops it): logged at each pass and said once through
// orderRefused, with the orders waiting behind it. A readable message without an order is
// answered "0" as the platform's "no message", not by its own id, and said the same way. Ids are stored
// and compared whole; names, addresses and the note are stored on one line.

#include "Money.h"
#include "ModuleYemekSepeti.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QVariantList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

struct TavloContext;

class PlatformPanelLogic
{
public:
    static constexpr int kPollTicks = 60;       // a pass on the tick after this many
    static constexpr int kPassLimit = 129;      // polls in one pass at the most
    static constexpr int kStatePasses = 5;      // the state is asked on the pass after this many
    static constexpr int kWatchdogTicks = 120;  // the link is down on the tick after this many
    // UpdateOrderStatus while the link is down: nothing was sent, the caller must not confirm.
    static constexpr int kNotSent = -3;

    enum class Start_Result {
        Started,
        Already,            // connected, or a start is waiting: nothing was asked
        Not_Configured,     // no password: nothing was asked
        Wrong_Credentials,  // GetMenu gave 0
        No_Link,            // GetMenu gave -1 or -2
        Unrelated,          // a product or option of the menu is not related
        No_Payment_Types,   // GetPaymentTypes failed: no message
        Unanswered,         // any other grade of GetMenu: no message
    };

    struct Hooks {
        std::function<void(qint32 order, qint32 call)> newOrder; // after an order was stored
        std::function<void()> importFailed;                      // an order could not be stored: asked again
        // An order or order message that can never be taken, once each, with the reason; a
        // message that cannot be read, once each, with the later orders waiting behind it.
        std::function<void(const QString& reason)> orderRefused;
        std::function<void()> stateChanged;                      // redraw the status icon
        std::function<QDateTime()> now;                          // the clock; the system's unless set
    };

    PlatformPanelLogic(TavloContext& ctx, ModuleYemekSepeti::Client& client, Hooks hooks = {});
    ~PlatformPanelLogic();

    // Every function that asks the platform gets its result through `done`, called once on
    // this thread when the exchanges ended (at once, before returning, when nothing is asked).
    // Nothing is called after the logic is gone.
    using Result_Done = std::function<void(int result)>;

    void StartThis(std::function<void(Start_Result)> done);
    bool Connected() const { return m_connected; }
    bool Restaurant_Open() const { return m_open; }
    // The timers run from the first good start on.
    bool Timers_On() const { return m_timersOn; }
    void ysClearWDT();

    // One tick of the poll timer and of the watchdog.
    void Poll_Tick();
    void Watchdog_Tick();
    // A whole pass: polls while another message may wait, kPassLimit at the most, then `done`.
    // Nothing (and no `done`) while a pass runs already.
    void Poll_Pass(std::function<void()> done = {});
    bool Passing() const { return m_inPass; }
    // An exchange is waiting for the platform's answer.
    bool Waiting() const { return m_client.Waiting(); }
    // One poll; `more` true when another message may be waiting.
    void Poll_Platform_Message(std::function<void(bool more)> done);
    // The order of Received_Platform_Order stored (its sequence), or -1 with nothing written
    // and the reason logged: a refused id, an id stored for another customer, a failed write.
    qint32 Import_Platform_Order();
    // Why an order is refused before any lookup (an empty id, an id longer than the stored
    // width, a number outside its column); empty when it may be imported.
    static QString Refusal_Of(const ModuleYemekSepeti::Platform_Order& order);

    // 1 when nothing needed sending or the platform took it; kNotSent while the link is down;
    // else the platform call's result. Sent after the exchange of a running pass, before its
    // next poll. Cancel_Order_Status ends it as -2 (dropped when not yet sent).
    void UpdateOrderStatus(const QString& platformOrderId, int status, Result_Done done);
    // Ends the wait for a status change. The platform may have taken it: the change is sent
    // again before the next poll until the platform answers; taken, a confirmation (state
    // "Accepted") marks the order confirmed (status 2) here, as the till would have.
    void Cancel_Order_Status();
    // A status change whose wait was given up, to be sent again at the next poll.
    bool Status_To_Recheck() const { return m_recheck.has_value(); }
    // The state asked again; a failed question keeps the last known state.
    void Query_Restaurant_State(std::function<void()> done = {});
    // The logo's question: IsRestaurantOpen's result, unstored; kNotSent while the link is down.
    void Ask_Restaurant_State(Result_Done done);
    // A state button (0 "Open", 1 "Closed", 2 "HugeDemand"): the platform call's result.
    void Set_Restaurant_State(int button, Result_Done done = {});

    // Amounts of one line, VAT included: net rounded to cents with ties to even.
    struct Line_Amounts {
        Money total, net, vat;
    };
    static Line_Amounts Amounts_Of(Money unitPrice, double quantity, double vatRatio);

    int pollCounter() const { return m_poll; }
    int watchdogCounter() const { return m_watchdog; }

private:
    QDateTime now() const;
    void changed();
    // The client's reason for the refused reply, into the program's log at each pass, and told
    // once for the same message: the platform's later orders wait behind it.
    void logRefusal();
    // A message kept in front by the platform, holding the later orders behind it: `line` into
    // the program's log at each pass, and once for the same message to the hook with `held`.
    void sayHeld(const QString& line, const QString& held);
    // Once for each refusal of the same message: the reason to the log, `told` (the reason when
    // empty) to the hook.
    void sayRefusal(const QString& key, const QString& reason, const QString& told = QString());
    // Starts an exchange whose result reaches `done` only while this logic lives.
    void ask(int operation, const QString& text1, const QString& text2, const QString& reason,
             std::function<void(qint16)> done);
    void acknowledge(const QString& messageId, std::function<void()> then);
    void nextPoll();
    void endPass();
    // Runs a status change that waited for the client; true when one was started.
    bool runQueuedStatus(std::function<void()> then);
    // Queues a status change given up unanswered, to be sent again.
    void queueRecheck();
    // -1 with `reason` set when the id is stored for another customer's order.
    qint32 importOrder(qint32& call, bool& resent, QString& reason);
    void writeLines(qint32 order, Money& net, Money& vat);
    // `related`: the item option of each related platform option (sub-sequence, description,
    // procedure, price or ratio, stock link).
    void writeLineOptions(qint32 order, int line, const QString& orderIndex, const QHash<QString, QVariantList>& related);

    TavloContext& m_ctx;
    ModuleYemekSepeti::Client& m_client;
    Hooks m_hooks;
    bool m_connected = false;
    bool m_open = false;
    bool m_timersOn = false;
    bool m_inPass = false;
    bool m_starting = false;
    int m_passPolls = 0;
    std::function<void()> m_passDone;
    struct Status_Change {
        QString id, state, reason;
        Result_Done done;
    };
    std::optional<Status_Change> m_queuedStatus;
    bool m_statusSending = false;
    Status_Change m_sending;                       // the change being sent (without its done)
    std::optional<Status_Change> m_recheck;        // given up while unanswered
    QSet<QString> m_told;                          // refusals said already, by message
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    // The refusal of the last import that can never pass; empty when it may.
    QString m_refusedForGood;
    int m_poll = 0;
    int m_state = 0;
    int m_watchdog = 0;
};
