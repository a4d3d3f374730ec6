/*
 * Runs a pane at the container's right edge that a handle opens and collapses, with three buttons
 * choosing the report shown in the embedded monitor. m_width is the shared state: the handle and
 * Close change it, and Layout derives positions and button visibility from it. Nothing is visible
 * until Show.
 */
#include "MonitorPane.h"

#include "MainWindowLogic.h"
#include "PravikContext.h"
#include "UCMonitor.h"

#include <QFrame>
#include <QPushButton>

using namespace MainWindowLogic;

MonitorPane::MonitorPane(PravikContext& ctx, QWidget* container)
    : QObject(container), m_ctx(ctx), m_container(container), m_width(kMonitorClosedWidth)
{
    m_pane = new QFrame(container);
    m_pane->setObjectName(QStringLiteral("picMonitor"));
    m_pane->setStyleSheet(QStringLiteral("QFrame#picMonitor { border: 1px solid #909090; background: white; }"));
    const QString traces[] = {QStringLiteral("Sipariş İzleme"), QStringLiteral("Araç ve Teslimat İzleme"),
                              QStringLiteral("Depo ve Stok İzleme")};
    for (int i = 0; i < 3; ++i) {
        m_trace[size_t(i)] = new QPushButton(traces[i], m_pane);
        connect(m_trace[size_t(i)], &QPushButton::clicked, this, [this, i] { Trace_Click(i); });
    }
    m_monitor = new UCMonitor(ctx, {}, m_pane);
    m_monitor->hide();
    // A child of the container, not of the pane, so it can sit outside the pane's left edge.
    m_handle = new QPushButton(QStringLiteral("◀"), container);
    m_handle->setObjectName(QStringLiteral("picHandle"));
    m_handle->setFixedSize(kMonitorHandleWidth, 48);
    connect(m_handle, &QPushButton::clicked, this, &MonitorPane::Handle_Click);
    m_pane->hide();
    m_handle->hide();
}

void MonitorPane::Show()
{
    m_monitor->BuildControls();
    m_pane->show();
    m_handle->show();
    Layout();
}

void MonitorPane::Close()
{
    // Close only collapses the pane; the pane and its handle are not hidden.
    m_width = kMonitorClosedWidth;
    m_monitor->hide();
    Layout();
}

void MonitorPane::Layout()
{
    const int w = m_container->width();
    const int h = m_container->height();
    m_pane->setGeometry(w - kMonitorEdge - m_width, 4, m_width, std::max(0, h - 8));
    m_handle->move(m_pane->x() - kMonitorHandleWidth, 8);
    // Handle_Click tests the same 60 pixels, so both places must change together.
    const bool open = m_width >= 60;
    int top = 8;
    for (QPushButton* b : m_trace) {
        b->setGeometry(8, top, 150, 40);
        // The third button is left out in console mode; being last, it leaves no gap.
        b->setVisible(open && !(b == m_trace[2] && m_ctx.Is_Console_Mode));
        top += 48;
    }
    // 166 is the button column (8 + 150) plus a gap of 8, and 174 adds 8 on the right: a pane of
    // 700 leaves 526.
    m_monitor->setGeometry(166, 8, std::max(0, m_width - 174), std::max(0, m_pane->height() - 16));
    if (!open)
        m_monitor->hide();
    m_pane->raise();
    m_handle->raise();
}

void MonitorPane::Handle_Click()
{
    // Opening takes 70 percent of the container's width at the click: 1000 gives 700. Below 86 the
    // result stays under 60 and the pane remains closed.
    m_width = m_width < 60 ? int(m_container->width() * 0.7) : kMonitorClosedWidth;
    m_monitor->hide();
    Layout();
    if (m_width >= 60)
        Trace_Click(0);
}

void MonitorPane::Trace_Click(int index)
{
    for (QPushButton* b : m_trace)
        b->setStyleSheet(b == m_trace[size_t(index)] ? QStringLiteral("background: white;")
                                                     : QStringLiteral("background: #C0C0C0;"));
    m_monitor->show();
    // Runs after show() because Layout hides the monitor again when the pane is collapsed.
    Layout();
    m_monitor->SwitchReport(index);
}
