#pragma once

#include "RouterHost.h"

#include <QString>
#include <functional>

// The web ordering router as the services host sees it: a queue service that mass dispatch
// can also hold, restart and follow (states 1, 2, 3 per order, 9 at the end of each pass).
class Web_Queue_Service : public Queue_Service
{
public:
    virtual void Pause() = 0;
    virtual void Restart() = 0;
    virtual void SetCallBack(std::function<void(int state)> progress) = 0;
    // Message_Router::Web_Router_Slowness.
    virtual QString Slowness() const { return {}; }
};
