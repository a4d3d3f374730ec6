#pragma once

#include "MessageRouter.h"
#include "RouterHost.h"
#include "WebQueueService.h"

#include <QWidget>
#include <array>

class QPushButton;
class QStackedWidget;
class QTimer;

// The automation services' host: the event queue's entry for the whole program and, on the
// services workstation, a one-second timer whose every 16th tick hands today's rows to the
// routers. Each router shows on its own tab page. The queue and the dispatch are RouterHost's.
class UCRouter : public QWidget, public Message_Router
{
    Q_OBJECT
public:
    // The height of the title's band above the tabs and pages.
    static constexpr int kHeaderBand = 28;
    // The tab pages, in button order.
    enum Page { WebPage, MailPage, FtpPage, SmsPage, PageCount };

    explicit UCRouter(RouterHost::Environment env, QWidget* parent = nullptr);

    // A router on its page (its tab button is enabled) and, for the three that take events,
    // its place in the dispatch.
    void Host_Router(Page page, QWidget* view, Queue_Service* service = nullptr);

    void Message_Routing(int code, long record, int oldStatus, int newStatus, bool immediate = false) override;
    void Start() override;
    bool IsZestroConnected() const override;
    QString Web_Router_Slowness() const override;
    Router_Report Mail_Router_State() const override { return m_mailState ? m_mailState() : Router_Report{}; }
    // Where the e-mail router's state is read (the router lives in another library).
    void Set_Mail_State(std::function<Router_Report()> state) { m_mailState = std::move(state); }
    void Set_Order_Changed_Handler(std::function<void(long order)> handler) override;
    // Passed on to the web router when it is hosted.
    void Pause_Sonexa() override;
    void Restart_Sonexa() override;
    void SetCallBack_Sonexa(std::function<void(int state)> progress) override;

    // Shows the page when its tab button is enabled.
    void OpenService(int index);
    int shownPage() const { return m_page; }
    QPushButton* tabButton(int index) const { return m_tabs.at(size_t(index)); }
    RouterHost& host() { return m_host; }
    // The one-second timer (running only on the services workstation after Start).
    QTimer* timer() const { return m_timer; }

signals:
    // The web ordering service changed an order's status.
    void OrderStatusChanged(long order);

private:
    RouterHost m_host;
    std::array<QPushButton*, PageCount> m_tabs{};
    std::array<Queue_Service*, PageCount> m_services{};
    QStackedWidget* m_pages;
    QTimer* m_timer;
    int m_page = 0;
    std::function<void(long)> m_orderChanged;
    std::function<Router_Report()> m_mailState;

    Web_Queue_Service* web() const;
};
