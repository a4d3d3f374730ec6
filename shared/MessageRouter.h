#pragma once

#include <QString>
#include <functional>

// What the main window and the order windows need of the message routers: the
// routing entry, the start on the services workstation, the web router's login
// state and the event the routers raise when they changed an order.
class Message_Router
{
public:
    virtual ~Message_Router() = default;
    // Queues the event for every enabled router; never fails towards the caller.
    virtual void Message_Routing(int code, long record, int oldStatus, int newStatus,
                                 bool immediate = false) = 0;
    virtual void Start() = 0;
    virtual bool IsZestroConnected() const = 0;
    virtual void Set_Order_Changed_Handler(std::function<void(long order)> handler) = 0;

    // What a router says of itself for the health panel: never started, running, stopped by
    // hand, or running while its last attempt failed (with that failure's text).
    struct Router_Report {
        enum Kind { Off, Running, Stopped, Failing } kind = Off;
        QString failure;
    };
    virtual Router_Report Mail_Router_State() const { return {}; }
    // What the health panel says of a web router that runs while its service is slow or an
    // upload is owed, or that tries its login again; empty while the service answers and
    // nothing is owed (or no web router runs here).
    virtual QString Web_Router_Slowness() const { return {}; }

    // Mass dispatch holds the web router's queue while it writes a dispatch and
    // follows the orders' live statuses (1 sent, 2 rejected, 3 not sendable) and
    // the end of each pass (9) through the progress call-back, on the UI thread.
    // Routers without a web queue do nothing.
    virtual void Pause_Sonexa() {}
    virtual void Restart_Sonexa() {}
    virtual void SetCallBack_Sonexa(std::function<void(int state)> progress) { (void)progress; }
};
