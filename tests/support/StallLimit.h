#pragma once

#include <QTimer>
#include <functional>

// A product's exchange limit that runs out the moment a stalled peer has read the request:
// the time-out path runs without waiting on the clock, and never before the peer has it.
// Give started() to the product's limit hook and runOut() to the peer's stall callback.
class Stall_Limit
{
public:
    std::function<void(QTimer&)> started()
    {
        return [this](QTimer& limit) { m_limit = &limit; };
    }
    std::function<void()> runOut()
    {
        return [this] {
            if (m_limit)
                m_limit->start(0);
            m_limit = nullptr;
        };
    }

private:
    QTimer* m_limit = nullptr;
};
