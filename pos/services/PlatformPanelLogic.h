#pragma once
// The delivery platform's link of the point of sale without its widget: the start, the poll
// and watchdog counters driven by one-second ticks, the import of each platform order into an
// order of type 3 with its customer, call, lines and options, the acknowledgements, the order
// status sent back and the restaurant's state. UI thread, the context's connection; the SOAP
// calls block it. Each import is one transaction under the shared records' lock: an order is
// found or made by its platform id there, so two terminals never make two. A failed import
// leaves nothing behind and its message is not acknowledged (the platform sends it again); so
// does an order refused for its id, and a reply or message refused as too large or unreadable
// (the reason logged, the pass ended). Ids are stored and compared whole; names, addresses and
// the note are stored on one line.

#include "Money.h"
#include "ModuleYemekSepeti.h"

#include <QDateTime>
#include <QHash>
#include <QVariantList>
#include <QString>
#include <functional>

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
        Already,            // connected: nothing was asked
        Not_Configured,     // no password: nothing was asked
        Wrong_Credentials,  // GetMenu gave 0
        No_Link,            // GetMenu gave -1 or -2
        Unrelated,          // a product or option of the menu is not related
        No_Payment_Types,   // GetPaymentTypes failed: no message
        Unanswered,         // any other grade of GetMenu: no message
    };

    struct Hooks {
        std::function<void(qint32 order, qint32 call)> newOrder; // after an order was stored
        std::function<void()> importFailed;                      // an order could not be stored
        std::function<void()> stateChanged;                      // redraw the status icon
        std::function<void()> letEventsRun;                      // between polls of a pass
        std::function<QDateTime()> now;                          // the clock; the system's unless set
    };

    PlatformPanelLogic(TavloContext& ctx, ModuleYemekSepeti::Client& client, Hooks hooks = {});

    Start_Result StartThis();
    bool Connected() const { return m_connected; }
    bool Restaurant_Open() const { return m_open; }
    // The timers run from the first good start on.
    bool Timers_On() const { return m_timersOn; }
    void ysClearWDT();

    // One tick of the poll timer and of the watchdog.
    void Poll_Tick();
    void Watchdog_Tick();
    // A whole pass: polls while another message may wait, kPassLimit at the most.
    void Poll_Pass();
    // True when another message may be waiting.
    bool Poll_Platform_Message();
    // The order of Received_Platform_Order stored (its sequence), or -1 with nothing written
    // and the reason logged: a refused id, an id stored for another customer, a failed write.
    qint32 Import_Platform_Order();
    // Why an order is refused before any lookup (an empty id, an id longer than the stored
    // width, a number outside its column); empty when it may be imported.
    static QString Refusal_Of(const ModuleYemekSepeti::Platform_Order& order);

    // 1 when nothing needed sending or the platform took it; kNotSent while the link is down;
    // else the platform call's result.
    int UpdateOrderStatus(const QString& platformOrderId, int status);
    // The state asked again; a failed question keeps the last known state.
    void Query_Restaurant_State();
    // The logo's question: IsRestaurantOpen's result, unstored; kNotSent while the link is down.
    int Ask_Restaurant_State();
    // A state button (0 "Open", 1 "Closed", 2 "HugeDemand"): the platform call's result.
    int Set_Restaurant_State(int button);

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
    // The client's reason for the refused reply, into the program's log.
    void logRefusal();
    // -1 with `reason` set when the id is stored for another customer's order.
    qint32 importOrder(qint32& call, bool& resent, QString& reason);
    void writeLines(qint32 order, Money& net, Money& vat);
    // `related`: the item option of each related platform option (sub-sequence, description,
    // procedure, price or ratio, stock link).
    void writeLineOptions(qint32 order, int line, const QString& orderIndex, const QHash<QString, QVariantList>& related);
    bool acknowledge(const QString& messageId);

    TavloContext& m_ctx;
    ModuleYemekSepeti::Client& m_client;
    Hooks m_hooks;
    bool m_connected = false;
    bool m_open = false;
    bool m_timersOn = false;
    bool m_inPass = false;
    int m_poll = 0;
    int m_state = 0;
    int m_watchdog = 0;
};
