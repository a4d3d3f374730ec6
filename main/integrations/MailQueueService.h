#pragma once
// The e-mail router as the dispatch pass and the health panel see it. Header only: it joins
// the router's logic and the queue host, which live in libraries that do not link each other.

#include "MailRouterLogic.h"
#include "MessageRouter.h"
#include "RouterHost.h"

// Hands the router whole rows: it claims, sends and settles them itself (Take_Queue_Row).
// The router must outlive this service. Used on the UI thread.
class Mail_Queue_Service : public Queue_Service
{
public:
    explicit Mail_Queue_Service(MailRouterLogic& router) : m_router(router) {}
    void AutoStart() override { m_router.AutoStart(); }
    bool Connected() override { return m_router.Connected(); }
    void Route_Message(const Queue_Event& e) override { m_router.Route_Message(e.Code, qint32(e.Record)); }
    bool Takes_Rows() const override { return true; }
    void Route_Row(const Queue_Row& row) override
    {
        m_router.Take_Queue_Row(row.Key, row.Event.Code, qint32(row.Event.Record), row.Set, row.Tries);
    }

private:
    MailRouterLogic& m_router;
};

// What the health panel shows of the router.
inline Message_Router::Router_Report Mail_Router_Report(const MailRouterLogic& router)
{
    using Report = Message_Router::Router_Report;
    switch (router.Router_State()) {
    case MailRouterLogic::State::Running:
        return {Report::Running, {}};
    case MailRouterLogic::State::Stopped:
        return {Report::Stopped, {}};
    case MailRouterLogic::State::Failing:
        return {Report::Failing, router.Last_Failure()};
    case MailRouterLogic::State::Off:
        break;
    }
    return {};
}
