#pragma once
// What the call bar needs of the delivery platform's panel it hosts.

#include <QString>

class PlatformPanel
{
public:
    virtual ~PlatformPanel() = default;
    // The link works (the close question names the integration then).
    virtual bool Connected() const = 0;
    // Starts the link when it is not connected; failures are told by the panel itself.
    virtual void StartThis() = 0;
    // 1 when the platform took the status (or nothing needed sending); kNoAnswer when the
    // cashier stopped waiting (the platform may have taken it: the panel finds out at its next
    // poll); anything else: not sent.
    virtual int UpdateOrderStatus(const QString& platformOrderId, int status) = 0;
    static constexpr int kNoAnswer = -4;
};
