#pragma once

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
};
