/*
 * Puts one tab button and one stacked page per service into a widget, and passes the program's
 * calls on to the RouterHost it holds or to the hosted web service. Pages start as blank widgets
 * behind disabled buttons until Host_Router swaps in a real view and registers its service. The
 * same Page number indexes the stack, m_tabs and m_services, so these must stay in step. Without a
 * hosted web service, the calls meant for it do nothing or give a false or empty answer.
 */
#include "UCRouter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

UCRouter::UCRouter(RouterHost::Environment env, QWidget* parent)
    : QWidget(parent), m_host(std::move(env)), m_pages(new QStackedWidget(this)), m_timer(new QTimer(this))
{
    auto* title = new QLabel(QStringLiteral("Otomasyon Servisleri"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    // The title stands in a header band of 28 pixels over the tabs and pages: the services
    // window hides exactly that band above its edge.
    title->setFixedHeight(kHeaderBand);
    title->setContentsMargins(8, 0, 0, 0);
    auto* buttons = new QVBoxLayout;
    const QString captions[PageCount] = {QStringLiteral("Zestro Enteg."), QStringLiteral("E-Mail Sip.Yön."),
                                         QStringLiteral("WEB Enteg."), QStringLiteral("SMS Bilgilendirme")};
    for (int i = 0; i < PageCount; ++i) {
        m_tabs[size_t(i)] = new QPushButton(captions[i], this);
        m_tabs[size_t(i)]->setEnabled(false);
        buttons->addWidget(m_tabs[size_t(i)]);
        m_pages->addWidget(new QWidget(m_pages));
        connect(m_tabs[size_t(i)], &QPushButton::clicked, this, [this, i] { OpenService(i); });
    }
    buttons->addStretch();
    m_pages->setStyleSheet(QStringLiteral("QStackedWidget { border: 1px solid #C0C0C0; background: white; }"));
    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(0, 0, 7, 8);
    whole->setSpacing(12);
    whole->addWidget(title);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(8, 0, 0, 0);
    row->addLayout(buttons);
    row->addWidget(m_pages, 1);
    whole->addLayout(row, 1);

    m_timer->setInterval(1000);
    connect(m_timer, &QTimer::timeout, this, [this] { m_host.Tick(); });
    // m_orderChanged is read at each call, so a handler set later still takes effect; it runs
    // before the signal is emitted.
    m_host.Set_Order_Changed_Handler([this](long order) {
        if (m_orderChanged)
            m_orderChanged(order);
        emit OrderStatusChanged(order);
    });
    OpenService(0);
}

// Inserting the view at `page` pushes the old widget to page + 1, and removing that one brings the
// later pages back to their own numbers: for MailPage (1) the view takes 1 and the old widget
// leaves from 2. The service is not owned here and must stay valid while this widget can use it.
void UCRouter::Host_Router(Page page, QWidget* view, Queue_Service* service)
{
    QWidget* old = m_pages->widget(page);
    m_pages->insertWidget(page, view);
    m_pages->removeWidget(old);
    old->deleteLater();
    m_tabs[size_t(page)]->setEnabled(true);
    m_services[size_t(page)] = service;
    if (page == WebPage)
        m_host.Set_Service(RouterHost::Web, service);
    else if (page == MailPage)
        m_host.Set_Service(RouterHost::Mail, service);
    else if (page == SmsPage)
        m_host.Set_Service(RouterHost::Sms, service);
    // Changing the stack can move its current index, so the chosen page is set again.
    OpenService(m_page);
}

void UCRouter::OpenService(int index)
{
    if (index < 0 || index >= PageCount)
        return;
    // A disabled tab leaves m_page alone, yet the colours and the stack are still refreshed below,
    // which Host_Router relies on.
    if (m_tabs[size_t(index)]->isEnabled())
        m_page = index;
    for (int i = 0; i < PageCount; ++i)
        m_tabs[size_t(i)]->setStyleSheet(i == m_page ? QStringLiteral("background: #FFFFFF;")
                                                     : QStringLiteral("background: #F0F0F0;"));
    m_pages->setCurrentIndex(m_page);
}

void UCRouter::Message_Routing(int code, long record, int oldStatus, int newStatus, bool immediate)
{
    m_host.Message_Routing(code, record, oldStatus, newStatus, immediate);
}

void UCRouter::Start()
{
    // Stopped first, so that after a repeated Start the timer runs only if the host still wants
    // ticks.
    m_timer->stop();
    m_host.Start();
    if (m_host.Ticking())
        m_timer->start();
}

bool UCRouter::IsZestroConnected() const
{
    Queue_Service* web = m_services[WebPage];
    return web && web->Connected();
}

QString UCRouter::Web_Router_Slowness() const
{
    const Web_Queue_Service* w = web();
    return w ? w->Slowness() : QString();
}

void UCRouter::Set_Order_Changed_Handler(std::function<void(long order)> handler)
{
    m_orderChanged = std::move(handler);
}

// An empty place and a service of another type both give null, so callers need a single test.
Web_Queue_Service* UCRouter::web() const
{
    return dynamic_cast<Web_Queue_Service*>(m_services[WebPage]);
}

void UCRouter::Pause_Sonexa()
{
    if (Web_Queue_Service* w = web())
        w->Pause();
}

void UCRouter::Restart_Sonexa()
{
    if (Web_Queue_Service* w = web())
        w->Restart();
}

// The callback is not kept here: with no web service hosted it is dropped, so Host_Router has to
// come first.
void UCRouter::SetCallBack_Sonexa(std::function<void(int state)> progress)
{
    if (Web_Queue_Service* w = web())
        w->SetCallBack(std::move(progress));
}
